// The compound-document layer: what the writer puts in, the reader gets back.
#include "platform/cfb/CompoundFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// The i / 251 term keeps the data from repeating every 256 bytes: byte 0 is 0 but byte 256 is 1. A
// reader that returns blocks in the wrong order therefore fails the comparison.
QByteArray Pattern(int size)
{
    QByteArray data(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        data[i] = char((i * 7 + i / 251) & 0xFF);
    return data;
}

QByteArray ReadFile(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

TEST(CompoundFile, StreamsReadBackAsWritten)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("doc.bin"));
    // A small stream (mini-stream), an empty one, and one over several 64 KB chunks.
    const QByteArray small = Pattern(100), large = Pattern(200000);
    {
        // The block destroys the writer before the file is read.
        TCompoundFileWriter writer(path);
        writer.WriteStream(QStringLiteral("Small"), small);
        writer.WriteStream(QStringLiteral("Empty"), QByteArray());
        writer.WriteStream(QStringLiteral("Workbook"), large);
        writer.Commit();
    }
    // The same checks run on the file opened by path and on its bytes held in memory.
    for (const auto &doc : {TCompoundFileReader::Open(path), TCompoundFileReader::OpenData(ReadFile(path))}) {
        ASSERT_NE(doc, nullptr);
        QStringList names = doc->ElementNames();
        names.sort();
        EXPECT_EQ(names, QStringList({QStringLiteral("Empty"), QStringLiteral("Small"), QStringLiteral("Workbook")}));
        // Stream names match by exact case, and -1 means not found.
        EXPECT_EQ(doc->IndexOf(QStringLiteral("workbook")), -1);
        EXPECT_EQ(doc->ReadStream(doc->IndexOf(QStringLiteral("Small"))), small);
        EXPECT_EQ(doc->ReadStream(doc->IndexOf(QStringLiteral("Empty"))), QByteArray());
        EXPECT_EQ(doc->ReadStream(doc->IndexOf(QStringLiteral("Workbook"))), large);
    }
}

TEST(CompoundFile, OtherFilesAreNoDocumentAndMissingOnesFail)
{
    QTemporaryDir dir;
    const QString plain = dir.filePath(QStringLiteral("plain.txt"));
    QFile f(plain);
    f.open(QIODevice::WriteOnly);
    f.write(QByteArray(4096, 'x'));
    f.close();
    // A readable file of another format gives nullptr, while a file that cannot be opened throws.
    EXPECT_EQ(TCompoundFileReader::Open(plain), nullptr);
    EXPECT_EQ(TCompoundFileReader::OpenData(QByteArray()), nullptr);
    EXPECT_THROW(TCompoundFileReader::Open(dir.filePath(QStringLiteral("missing"))), ECompoundFileError);
}

TEST(CompoundFile, AnAbandonedWriteLeavesTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("doc.bin"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("old");
    f.close();
    {
        // The writer goes out of scope without Commit, so the old content must survive.
        TCompoundFileWriter writer(path);
        writer.WriteStream(QStringLiteral("A"), Pattern(10));
    }
    EXPECT_EQ(ReadFile(path), QByteArray("old"));
    // The directory listing also proves that no temporary file stays behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("doc.bin")});
    // A folder that does not exist is reported by the constructor, before any stream is written.
    EXPECT_THROW(TCompoundFileWriter(dir.filePath(QStringLiteral("no/such/folder/doc.bin"))), ECompoundFileError);
}

} // namespace
