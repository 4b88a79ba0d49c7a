#pragma once

#include "platform/Exception.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

class QFileDevice;

// Compound documents (OLE2 structured storage: a little file system of storages and streams in
// one file), read and written through libgsf. Only the top level of a document is reached: what
// the workbook reader and writer need.

// A file that cannot be opened, read or written as a compound document, with the reason.
class ECompoundFileError : public Exception
{
public:
    using Exception::Exception;
};

// A compound document opened for reading; its streams are read on demand.
class TCompoundFileReader
{
public:
    // The document in FileName, or nothing when the file is readable but no compound document
    // (libgsf refuses it). A file that cannot be read raises ECompoundFileError.
    static std::unique_ptr<TCompoundFileReader> Open(const QString &FileName);
    // The same for a document held in memory.
    static std::unique_ptr<TCompoundFileReader> OpenData(const QByteArray &Data);

    ~TCompoundFileReader();
    TCompoundFileReader(const TCompoundFileReader &) = delete;
    TCompoundFileReader &operator=(const TCompoundFileReader &) = delete;

    // The names of the top-level elements (streams and storages) in directory order.
    QStringList ElementNames() const;
    // The position of the first top-level element named exactly Name (case as written), or -1.
    int IndexOf(const QString &Name) const;
    // The whole of the top-level stream at Index. It is read in chunks of 64 KB for as long as
    // the document delivers data, so a size claimed by a damaged directory entry is never
    // allocated in advance. ECompoundFileError when the element is a storage or cannot be read.
    QByteArray ReadStream(int Index) const;

private:
    struct Impl;
    explicit TCompoundFileReader(std::unique_ptr<Impl> D);
    std::unique_ptr<Impl> d;
};

// A compound document being written: streams are added at the top level in order, and Commit
// finishes it. Written for a file name, it goes under a temporary name first (QSaveFile, with the
// permissions of the file it replaces) and Commit puts it in place, so a failed or abandoned write
// leaves an existing file as it was; written into a file someone else puts in place (a QSaveFile
// of several that go together), Commit only finishes the document.
class TCompoundFileWriter
{
public:
    // Starts a document for FileName; ECompoundFileError when its folder cannot be written.
    explicit TCompoundFileWriter(const QString &FileName);
    // Starts a document in File, open for writing, empty and seekable; File is not owned.
    explicit TCompoundFileWriter(QFileDevice *File);
    // Without Commit the temporary file is removed and FileName is left alone.
    ~TCompoundFileWriter();
    TCompoundFileWriter(const TCompoundFileWriter &) = delete;
    TCompoundFileWriter &operator=(const TCompoundFileWriter &) = delete;

    // Adds a top-level stream holding Data.
    void WriteStream(const QString &Name, const QByteArray &Data);
    // Adds a top-level stream whose bytes come in pieces, for streams too big to hold at once:
    // BeginStream, AppendStream as often as needed, EndStream. One stream is open at a time.
    void BeginStream(const QString &Name);
    void AppendStream(const char *Data, qsizetype Size);
    void EndStream();
    // Finishes the document and replaces FileName with it (the file given: finishes the document
    // in it). ECompoundFileError on failure.
    void Commit();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
