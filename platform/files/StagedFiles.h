#pragma once

// The files of one run that writes one or several (an export and its memo file, a report's pages,
// style sheet and pictures), put in place together only when the run ends well. Each is written under a temporary name beside its
// target, so that putting it in place is a rename within one file system, with the permissions of
// the file it replaces (a new one gets the user's usual ones). Commit renames them into place;
// Discard, or the end of the set without Commit, removes them and the folders the run made, so
// that an aborted or failed run leaves every target byte for byte as it was and nothing of its own.
//
// Unlike a QSaveFile, a file is closed once it is written (Close) and stays pending closed: a run
// of thousands of pages holds one descriptor at a time. Commit flushes them to disk before the
// first rename: a few file by file, many at once.

#include <QList>
#include <QString>
#include <memory>

class QFile;
class QIODevice;

class TStagedFiles
{
public:
    TStagedFiles();
    // Discards what was not committed.
    ~TStagedFiles();
    TStagedFiles(const TStagedFiles &) = delete;
    TStagedFiles &operator=(const TStagedFiles &) = delete;

    // Makes Folder with every missing parent; EFCreateError "Cannot create folder ..." when it
    // cannot be made. The folders made are removed again by Discard when they are empty then.
    void MakeFolder(const QString &Folder);
    // A new empty file for Target, open for writing (and seeking); the file already open for it
    // when it is opened again. EFCreateError "Cannot create file ..." when Target is a folder or a
    // file that may not be written, or its folder takes no new file.
    QFile *Open(const QString &Target);
    // The file open for Target; nullptr when none.
    QFile *File(const QString &Target) const;
    // Target is not written after all: its pending file goes, and a file of that name from before
    // is removed when the set commits.
    void Withdraw(const QString &Target);
    // Closes a file of Open, which stays pending; EFCreateError "Cannot write file ..." when a
    // write to it failed.
    void Close(QFile *File);
    // Closes the files still open, then puts every file in place, the one opened last first (the
    // pages before the index that links them). EFCreateError "Cannot write file ..." names the
    // file that could not be written or put in place; the files not yet in place are then left
    // to Discard. The withdrawn targets are removed last.
    void Commit();
    // Removes every pending file and the folders made that are empty.
    void Discard();

private:
    struct TEntry;
    QList<std::shared_ptr<TEntry>> m_entries;
    QStringList m_madeFolders;
    QStringList m_withdrawn;
};

// What a run that did not write FileName tells the user: "The file "X" was not written." and,
// when Existed, that the file that was there is kept as it was. A Cause goes first: "The export
// was aborted: the file "X" was not written."
QString FileNotWrittenText(const QString &FileName, bool Existed, const QString &Cause = {});

// Writes Size bytes of Data to Device, all of them: a short write is followed by another for the
// rest. False when they could not be written, the device's errorString() then naming the system's
// reason ("No space left on device"), where a file short of room reports its first short write
// as an "Unknown error".
bool WriteWhole(QIODevice &Device, const char *Data, qint64 Size);
inline bool WriteWhole(QIODevice &Device, const QByteArray &Bytes)
{
    return WriteWhole(Device, Bytes.constData(), Bytes.size());
}
