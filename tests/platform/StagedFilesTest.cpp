#include "platform/Exception.h"
#include "platform/files/StagedFiles.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

QString Folder(const QString &Name)
{
    const QString path = tidewell::test::ScratchDir() + QStringLiteral("/staged-") + Name;
    QDir(path).removeRecursively();
    EXPECT_TRUE(QDir().mkpath(path));
    return path;
}

QByteArray Read(const QString &Path)
{
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The names in Path, links and hidden ones too, in byte order.
QStringList Entries(const QString &Path)
{
    QStringList names = QDir(Path).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    names.sort(Qt::CaseSensitive);
    return names;
}

void Write(TStagedFiles &Files, const QString &Target, const QByteArray &Bytes)
{
    QFile *file = Files.Open(Target);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->write(Bytes), Bytes.size());
    Files.Close(file);
}

} // namespace

// Until Commit the targets are as they were and the new files wait beside them; Commit puts
// each in place (a link's target is replaced, the link stays), and nothing else is left.
TEST(StagedFiles, CommitPutsEveryFileInPlaceAtOnceAndLeavesNothingElse)
{
    const QString dir = Folder(QStringLiteral("commit"));
    tidewell::test::WriteFile(dir + QStringLiteral("/old.txt"), "old");
    tidewell::test::WriteFile(dir + QStringLiteral("/real.txt"), "real");
    ASSERT_TRUE(QFile::link(dir + QStringLiteral("/real.txt"), dir + QStringLiteral("/link.txt")));
    {
        TStagedFiles files;
        files.MakeFolder(dir + QStringLiteral("/a/b"));
        Write(files, dir + QStringLiteral("/old.txt"), "new");
        Write(files, dir + QStringLiteral("/link.txt"), "through the link");
        Write(files, dir + QStringLiteral("/a/b/page.html"), "page");
        // One left open is closed by Commit.
        files.Open(dir + QStringLiteral("/open.txt"))->write("open");
        EXPECT_EQ(Read(dir + QStringLiteral("/old.txt")), QByteArray("old"));
        EXPECT_FALSE(QFileInfo::exists(dir + QStringLiteral("/a/b/page.html")));
        EXPECT_EQ(Entries(dir).size(), 7) << "three waiting beside three and a folder";
        files.Commit();
    }
    EXPECT_EQ(Read(dir + QStringLiteral("/old.txt")), QByteArray("new"));
    EXPECT_EQ(Read(dir + QStringLiteral("/real.txt")), QByteArray("through the link"));
    EXPECT_TRUE(QFileInfo(dir + QStringLiteral("/link.txt")).isSymLink());
    EXPECT_EQ(Read(dir + QStringLiteral("/a/b/page.html")), QByteArray("page"));
    EXPECT_EQ(Read(dir + QStringLiteral("/open.txt")), QByteArray("open"));
    EXPECT_EQ(Entries(dir), (QStringList{"a", "link.txt", "old.txt", "open.txt", "real.txt"}));
    EXPECT_EQ(Entries(dir + QStringLiteral("/a/b")), QStringList{"page.html"});
}

// Without Commit every target stays byte for byte with its permissions, no file of the set is
// left, and the folders it made go unless something else was put in them meanwhile.
TEST(StagedFiles, WithoutCommitEveryTargetStaysAndTheSetLeavesNothing)
{
    const QString dir = Folder(QStringLiteral("discard"));
    tidewell::test::WriteFile(dir + QStringLiteral("/kept.txt"), "kept");
    ASSERT_TRUE(QFile::setPermissions(dir + QStringLiteral("/kept.txt"), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    const QFileDevice::Permissions permissions = QFileInfo(dir + QStringLiteral("/kept.txt")).permissions();
    const auto stage = [&dir](TStagedFiles &Files) {
        Files.MakeFolder(dir + QStringLiteral("/made/deeper"));
        Files.MakeFolder(dir + QStringLiteral("/used/deeper"));
        tidewell::test::WriteFile(dir + QStringLiteral("/used/users.txt"), "the user's");
        Write(Files, dir + QStringLiteral("/kept.txt"), "replacement");
        Write(Files, dir + QStringLiteral("/made/deeper/page.html"), "page");
        Files.Open(dir + QStringLiteral("/open.txt"))->write("open");
    };
    for (const bool byDiscard : {true, false}) {
        SCOPED_TRACE(byDiscard ? "Discard" : "the set ends");
        {
            TStagedFiles files;
            stage(files);
            if (byDiscard)
                files.Discard();
        }
        EXPECT_EQ(Read(dir + QStringLiteral("/kept.txt")), QByteArray("kept"));
        EXPECT_EQ(QFileInfo(dir + QStringLiteral("/kept.txt")).permissions(), permissions);
        EXPECT_EQ(Entries(dir), (QStringList{"kept.txt", "used"}));
        EXPECT_EQ(Entries(dir + QStringLiteral("/used")),
                  QStringList{"users.txt"});
        QDir(dir + QStringLiteral("/used")).removeRecursively();
    }
}

// A target that is a folder, or whose folder is a file, is refused when it is opened.
TEST(StagedFiles, ATargetThatCannotBeAFileIsRefusedAtOnce)
{
    const QString dir = Folder(QStringLiteral("refused"));
    ASSERT_TRUE(QDir().mkpath(dir + QStringLiteral("/page.html")));
    tidewell::test::WriteFile(dir + QStringLiteral("/Tables"), "a file");
    TStagedFiles files;
    EXPECT_THROW(files.Open(dir + QStringLiteral("/page.html")), EFCreateError);
    EXPECT_THROW(files.Open(dir + QStringLiteral("/Tables/t.html")), EFCreateError);
    EXPECT_THROW(files.MakeFolder(dir + QStringLiteral("/Tables/deeper")), EFCreateError);
    EXPECT_EQ(Entries(dir), (QStringList{"Tables", "page.html"}));
}

// A target opened again gets the file it has; a withdrawn one is not written, and a file of its
// name from before goes only when the set commits.
TEST(StagedFiles, AWithdrawnTargetGoesOnlyWithTheCommit)
{
    const QString dir = Folder(QStringLiteral("withdrawn"));
    const QString base = dir + QStringLiteral("/base.html");
    for (const bool commit : {false, true}) {
        SCOPED_TRACE(commit ? "committed" : "discarded");
        tidewell::test::WriteFile(base, "from before");
        TStagedFiles files;
        QFile *first = files.Open(base);
        EXPECT_EQ(files.Open(base), first);
        EXPECT_EQ(files.File(base), first);
        first->write("half");
        files.Withdraw(base);
        EXPECT_EQ(files.File(base), nullptr);
        Write(files, dir + QStringLiteral("/page.html"), "page");
        if (commit)
            files.Commit();
        else
            files.Discard();
        EXPECT_EQ(Read(base), commit ? QByteArray("<missing>") : QByteArray("from before"));
        EXPECT_EQ(Entries(dir), commit ? QStringList{"page.html"} : (QStringList{"base.html"}));
        QFile::remove(dir + QStringLiteral("/page.html"));
    }
}
