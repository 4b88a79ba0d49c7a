/*
 * Runs the kit's file, shell, file-type, timing, cursor and control helpers against real files,
 * processes and widgets. Tests that touch the disk get a fresh temporary folder from a fixture,
 * and the registration tests also redirect two environment variables and delete registry keys, so
 * that they start with nothing registered. The test program doubles as the child process: started
 * with --tidewell-child writeArgs, it records the arguments it got, and the parent compares the
 * recorded text. The cursor stack is shared by the process, so the test that fills it also empties
 * it.
 */
#include "kit/SoUtils.h"
#include "platform/classes/Classes.h"
#include "platform/registry/Registry.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Creates missing parent folders first, so callers can name nested paths, and replaces the content
// of an existing file. ASSERT_TRUE needs a function returning void and leaves only this helper:
// after a failed open the calling test goes on, with the failure recorded.
void writeFile(const QString &path, const QByteArray &data = "x")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(data);
}

// A file that cannot be opened reads as an empty string, so a missing file fails a comparison with
// text, and a test can poll for a file that does not exist yet.
QString readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Sorts its own copy, so the caller's list keeps its order and no test depends on the order of a
// folder listing. Comparison goes by character code: "." comes before "[", and "[" before small
// letters.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// A folder of its own per test, below the test program's scratch folder.
class KitFiles : public ::testing::Test
{
protected:
    // QTemporaryDir replaces the X characters to get a unique name and removes the folder with its
    // contents when the fixture is destroyed.
    QTemporaryDir m_dir{tidewell::test::ScratchDir() + "/kit-XXXXXX"};
    QString path(const QString &name) const { return m_dir.path() + '/' + name; }
};

} // namespace

// ---- Files and folders ----

TEST_F(KitFiles, FileAndFolderTests)
{
    writeFile(path("a.txt"));
    writeFile(path(".hidden.txt"));
    writeFile(path("read only.sql"));
    QFile::setPermissions(path("read only.sql"), QFileDevice::ReadOwner);
    // A folder with a file-like name, so neither check can pass by judging the name alone.
    QDir().mkpath(path("sub.txt"));

    // The last part of a name may be a mask. "?.txt" is met by a.txt alone, since "?" stands for
    // one character; "*.TXT" finds nothing because case counts. A trailing slash asks for a
    // folder, so "a.txt/" is no file.
    const std::pair<QString, bool> files[] = {
        {path("a.txt"), true},         {path(".hidden.txt"), true}, {path("read only.sql"), true},
        {path("sub.txt"), false},      {path("missing"), false},    {"", false},
        {path("*.sql"), true},         {path("?.txt"), true},       {path("*.none"), false},
        {path("*.TXT"), false},        {path("a.txt/"), false},
    };
    for (const auto &[name, expected] : files)
        EXPECT_EQ(IsExistingFile(name), expected) << "IsExistingFile " << name.toStdString();

    // A trailing slash makes no difference for a folder, and an empty name is not taken for the
    // current folder.
    const std::pair<QString, bool> folders[] = {
        {m_dir.path(), true}, {m_dir.path() + '/', true}, {path("sub.txt"), true}, {"/", true},
        {"", false},          {path("a.txt"), false},     {path("missing"), false},
    };
    for (const auto &[name, expected] : folders)
        EXPECT_EQ(FolderExists(name), expected) << "FolderExists " << name.toStdString();
}

TEST_F(KitFiles, ListFilesByMaskAndAttributes)
{
    writeFile(path("one.txt"));
    writeFile(path("two.txt"));
    writeFile(path(".three.txt"));
    writeFile(path("[x].txt"));
    writeFile(path("noext"));
    QDir().mkpath(path("dir.txt"));

    // Starts with an entry so that a list left alone can be told from one that was cleared.
    TStringList list(QStringList{"kept"});
    ListFiles(list, path("*.none"), faAnyFile);
    EXPECT_EQ(list.List(), QStringList{"kept"}) << "no match leaves the list as it was";

    // Once something matches, the old content is replaced: "kept" is gone. With attributes 0,
    // neither the dot file nor the folder is listed.
    ListFiles(list, path("*.txt"), 0);
    EXPECT_EQ(sorted(list.List()), (QStringList{"[x].txt", "one.txt", "two.txt"}));
    ListFiles(list, path("*.txt"), faHidden);
    EXPECT_EQ(sorted(list.List()), (QStringList{".three.txt", "[x].txt", "one.txt", "two.txt"}));
    // The flags add to the plain files and do not carry over between calls: dir.txt appears, while
    // .three.txt from the call before is gone again.
    ListFiles(list, path("*.txt"), faDirectory);
    EXPECT_EQ(sorted(list.List()), (QStringList{"[x].txt", "dir.txt", "one.txt", "two.txt"}));
    // Read as a character class, this mask would ask for x.txt, which does not exist, and the four
    // names from the call before would stay in the list.
    ListFiles(list, path("[x].txt"), 0);
    EXPECT_EQ(list.List(), QStringList{"[x].txt"}) << "a bracket is a plain character";
    // "noext" is listed although it has no dot. The file .three.txt stays out because faHidden is
    // not given, even though "." and ".." are listed.
    ListFiles(list, path("*.*"), faDirectory);
    EXPECT_EQ(sorted(list.List()), (QStringList{".", "..", "[x].txt", "dir.txt", "noext", "one.txt", "two.txt"}))
        << "*.* lists every name, the dot entries too when folders are asked for";
}

TEST(KitPaths, NameAndFolderHelpers)
{
    // Only the part after the last dot goes, so dump.tar.gz gives dump.tar. Dots in folder names
    // do not count, and a name whose only dot comes first, such as .bashrc, leaves nothing.
    const std::pair<QString, QString> names[] = {
        {"/data/dump.tar.gz", "dump.tar"}, {"/data/name", "name"}, {"/data/.bashrc", ""},
        {"/a.b/file", "file"},             {"", ""},               {"скрипт.sql", "скрипт"},
        {"relative/x.", "x"},
    };
    for (const auto &[path, expected] : names)
        EXPECT_EQ(ExtractFileNameNoExt(path), expected) << path.toStdString();

    // The empty string stays empty, since a slash added to it would name the root folder.
    const std::pair<QString, QString> trailing[] = {
        {"", ""}, {"/", "/"}, {"/tmp", "/tmp/"}, {"/tmp/", "/tmp/"}, {"папка", "папка/"},
    };
    for (const auto &[path, expected] : trailing)
        EXPECT_EQ(AddTrailingBackslash(path), expected) << path.toStdString();

    // The folder comes with its trailing slash, so callers can append a file name directly.
    EXPECT_EQ(GetAppFolder(), QFileInfo(tidewell::test::TestProgram()).absolutePath() + '/');
    EXPECT_TRUE(GetTempFolder().endsWith('/'));
    EXPECT_TRUE(FolderExists(GetTempFolder()));
}

// ---- Shell ----

TEST(KitShell, ErrorTexts)
{
    // Besides 0, 2, 3, 11 and 21, the codes tried here, negative and large ones included, share
    // one fallback text.
    const std::pair<int, QString> texts[] = {
        {0, "No memory"},         {2, "File is not found"}, {3, "Directory is not found"},
        {11, "Corrupted file"},   {21, "Need 32-bits support"},
        {1, "Uknown error!"},     {7, "Uknown error!"},     {9, "Uknown error!"}, {17, "Uknown error!"},
        {18, "Uknown error!"},    {1000, "Uknown error!"},  {-1, "Uknown error!"},
    };
    for (const auto &[code, text] : texts)
        EXPECT_EQ(ShellErrorText(code), text) << code;
}

TEST(KitShell, SplitsParamsLikeACommandLine)
{
    // Backslashes are special only in front of a double quote: a\\b keeps both of its own, while
    // four before a closing quote become two and the quote still closes. Inside quotes a doubled
    // quote gives one quote character. Single quotes group nothing, "" yields an empty argument,
    // and empty input yields no arguments at all.
    const std::pair<QString, QStringList> cases[] = {
        {"a b", {"a", "b"}},
        {"  a \t b  ", {"a", "b"}},
        {"\"two words\" c", {"two words", "c"}},
        {"say \\\"hi\\\"", {"say", "\"hi\""}},
        {"\"say \\\"hi\\\"\"", {"say \"hi\""}},
        {"\"he said \"\"yes\"\"\"", {"he said \"yes\""}},
        {"\"\" x", {"", "x"}},
        {"a\\\\b c\\", {"a\\\\b", "c\\"}},
        {"\"end\\\\\\\\\" next", {"end\\\\", "next"}},
        {"'single quotes' $HOME;rm", {"'single", "quotes'", "$HOME;rm"}},
        {"\"ünï code\" ж", {"ünï code", "ж"}},
        {"", {}},
    };
    for (const auto &[params, args] : cases)
        EXPECT_EQ(SplitShellParams(params), args) << params.toStdString();
}

namespace {
// Writes its arguments after the first, one a line, to the file named by the first, after a
// pause that the caller must wait out; exits with 7.
int writeArgsChild(const QStringList &args)
{
    QThread::msleep(300);
    // value(0) gives an empty name when no argument came. The open then fails and the exit code is
    // 1, which the parent can tell from the 7 of a complete run.
    QFile out(args.value(0));
    if (!out.open(QIODevice::WriteOnly))
        return 1;
    out.write(args.mid(1).join('\n').toUtf8());
    return 7;
}
// The tests pass this name after --tidewell-child, so both places must change together.
TIDEWELL_TEST_CHILD(writeArgs, writeArgsChild);
} // namespace

TEST_F(KitFiles, ShellRunProgramWaitsForTheProgramAndItsExitCode)
{
    const QString out = path("with space/args.txt");
    QDir().mkpath(QFileInfo(out).absolutePath());
    // The output path contains a space and therefore needs its quotes. The child drops that path
    // and writes the other six arguments one a line; the last is empty, so the expected text ends
    // with a line break.
    const QString params = "--tidewell-child writeArgs \"" + out +
                           "\" \"two words\" \"say \\\"hi\\\"\" $HOME;id ünï '' \"\"";

    bool eventsRan = false;
    // A zero timer fires only when events are processed. Nothing else here does so before the
    // check, so the flag shows that the wait itself did.
    QTimer::singleShot(0, [&eventsRan] { eventsRan = true; });
    // Both results start with values a successful run must replace: the text has to be cleared and
    // the 0 has to become 7.
    QString error = "unchanged";
    int exitCode = 0;
    ShellRunProgram(tidewell::test::TestProgram(), params, true, error, &exitCode);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(exitCode, 7);
    EXPECT_TRUE(eventsRan) << "events are processed while waiting";
    EXPECT_EQ(readFile(out), QStringList({"two words", "say \"hi\"", "$HOME;id", "ünï", "''", ""}).join('\n'))
        << "the arguments arrive whole, nothing expanded by a shell";
}

TEST_F(KitFiles, ShellRunProgramFindsBareProgramNamesAndStartsWithoutWaiting)
{
    QString error;
    int exitCode = 0;
    // The quotes keep "exit 3" as one argument of -c. Split in two, the shell would run a plain
    // "exit", and the code would be 0 instead of 3.
    ShellRunProgram("sh", "-c \"exit 3\"", true, error, &exitCode);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(exitCode, 3);

    const QString out = path("detached.txt");
    // exitCode still holds 3 from the run before, so the -1 below shows that it is set even when
    // nobody waits.
    ShellRunProgram(tidewell::test::TestProgram(), "--tidewell-child writeArgs \"" + out + "\" done", false, error,
                    &exitCode);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(exitCode, -1) << "nothing waited for";
    // The child sleeps before it writes, so the file is polled for up to ten seconds. Waiting here
    // also keeps the temporary folder in place until the child has written its file.
    EXPECT_TRUE(QTest::qWaitFor([&] { return readFile(out) == "done"; }, 10000));
}

TEST_F(KitFiles, ShellHelpersReportWhatCannotStart)
{
    // A missing folder is told apart from a missing file inside an existing one. A bare name not
    // found on the search path and an empty name both count as a missing file.
    const std::pair<QString, QString> cases[] = {
        {path("missing.exe"), "File is not found"},
        {path("no folder/missing.exe"), "Directory is not found"},
        {"tidewell-no-such-program-on-path", "File is not found"},
        {"", "File is not found"},
    };
    for (const auto &[file, text] : cases) {
        QString error, opened;
        ShellRunProgram(file, "", true, error);
        EXPECT_EQ(error, text) << file.toStdString();
        ShellExecuteFile(file, "", SW_SHOWNORMAL, true, opened);
        EXPECT_EQ(opened, text) << file.toStdString();
    }

    // An executable that is no program the system can run, and a file without the execute bit.
    writeFile(path("broken.bin"), "\x7f" "ELF garbage");
    QFile::setPermissions(path("broken.bin"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    writeFile(path("plain.txt"), "text");
    for (const QString &file : {path("broken.bin"), path("plain.txt")}) {
        // A failed start is reported in both modes, so a caller that does not wait still learns of
        // it.
        for (bool wait : {true, false}) {
            QString error;
            ShellRunProgram(file, "", wait, error);
            EXPECT_EQ(error, "Corrupted file") << file.toStdString();
        }
    }
}

namespace {
// Stands in for the desktop's handler of local files: records what it was asked to open.
class FileHandler : public QObject
{
    Q_OBJECT
public:
    // The handler is set for the whole process and finds the slot by its name, so "open" must stay
    // a slot of that name. The destructor ends the diversion, which limits it to the object's
    // lifetime.
    FileHandler() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    ~FileHandler() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QList<QUrl> opened;

public slots:
    void open(const QUrl &url) { opened << url; }
};
} // namespace

TEST_F(KitFiles, ShellExecuteFileOpensDocumentsAndNeverRunsThem)
{
    // A script with the execute bit, as every file on a FAT or NTFS mount has it.
    const QString marker = path("ran.txt");
    const QString script = path("query.sql");
    // If the script were run, touch would leave the marker before the shell reached the SQL line,
    // so the marker reveals a run even though that line is no shell command.
    writeFile(script, ("#!/bin/sh\ntouch '" + marker + "'\nSELECT 1;\n").toUtf8());
    QFile::setPermissions(script, QFile::permissions(script) | QFileDevice::ExeOwner | QFileDevice::ExeUser);
    ASSERT_TRUE(QFileInfo(script).isExecutable());

    FileHandler handler;
    QString error = "unchanged";
    int exitCode = 0;
    // Waiting is requested, yet the exit code comes back as -1: a document handed to the desktop
    // leaves no process to wait for. The parameters do not reach the handler, which sees only the
    // file's URL.
    ShellExecuteFile(script, "--some params", SW_SHOWNORMAL, true, error, &exitCode);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(exitCode, -1) << "nothing waited for";
    EXPECT_EQ(handler.opened, QList<QUrl>{QUrl::fromLocalFile(script)});
    // The test program itself is a document to open too.
    ShellExecuteFile(tidewell::test::TestProgram(), "", SW_SHOWNORMAL, false, error);
    EXPECT_EQ(handler.opened.size(), 2);
    // Gives a script started by mistake time to create the marker; checked at once, its absence
    // would prove little.
    QTest::qWait(300);
    EXPECT_FALSE(QFile::exists(marker)) << "the script was run";
}

// ---- File-type registration ----

namespace {

// Points the desktop's data and configuration folders at scratch folders for one test.
class FileTypeRegistration : public KitFiles
{
protected:
    // Registering without overwrite refuses an extension that is already taken, so an association
    // left by an earlier test would make the first registration fail. The keys are deleted because
    // they are not part of the temporary folder's visible files.
    void SetUp() override
    {
        m_oldData = qgetenv("XDG_DATA_HOME");
        m_oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_DATA_HOME", path("data").toUtf8());
        qputenv("XDG_CONFIG_HOME", path("config").toUtf8());
        Registry reg(HKEY_CLASSES_ROOT);
        reg.deleteKey("\\.sql");
        reg.deleteKey("\\Tidewell.Script");
    }
    // A variable that was unset before comes back as empty, which the XDG base directory rules
    // treat the same way.
    void TearDown() override
    {
        qputenv("XDG_DATA_HOME", m_oldData);
        qputenv("XDG_CONFIG_HOME", m_oldConfig);
    }

    // Reads the unnamed value of a key. The two marker texts tell a key that does not exist from
    // one that exists without such a value, and passing false keeps the lookup from creating the
    // key.
    static QString value(const QString &key)
    {
        Registry reg(HKEY_CLASSES_ROOT);
        if (!reg.openKey(key, false))
            return "<no key>";
        return reg.tryReadString("").value_or("<no value>");
    }
    QString desktopFile() const { return path("data/applications/Tidewell.Script.desktop"); }
    QString dataMimeApps() const { return path("data/applications/mimeapps.list"); }

    bool registerSql(bool overwrite)
    {
        return RegisterFileType(m_exe, "Tidewell.Script", "Tidewell SQL Script", "sql", 0, overwrite);
    }

    // The space and the dollar sign are there to exercise quoting in the registry commands and in
    // the desktop entry.
    const QString m_exe = "/opt/tide well/bin/tidewell$1";
    QByteArray m_oldData, m_oldConfig;
};

} // namespace

TEST_F(FileTypeRegistration, WritesKeysDesktopEntryAndAssociation)
{
    // An association of another type is in place first, to check that the new line joins the
    // existing group and leaves the old one standing.
    writeFile(dataMimeApps(), "[Default Applications]\ntext/plain=editor.desktop;\n");
    ASSERT_TRUE(registerSql(false));

    EXPECT_EQ(value("\\Tidewell.Script"), "Tidewell SQL Script");
    // The icon index follows outside the quotes, which belong to the path with its space.
    EXPECT_EQ(value("\\Tidewell.Script\\DefaultIcon"), "\"" + m_exe + "\",0");
    EXPECT_EQ(value("\\Tidewell.Script\\shell"), "open");
    EXPECT_EQ(value("\\Tidewell.Script\\shell\\Open\\Command"), "\"" + m_exe + "\" \"%1\"");
    EXPECT_EQ(value("\\.sql"), "Tidewell.Script");

    const QString entry = readFile(desktopFile());
    EXPECT_TRUE(entry.startsWith("[Desktop Entry]\n")) << entry.toStdString();
    EXPECT_TRUE(entry.contains("\nName=Tidewell SQL Script\n"));
    // Inside a quoted Exec argument a dollar sign needs a backslash, and the general string
    // escaping of desktop entries doubles that backslash. So tidewell$1 is stored with two
    // backslashes before the dollar.
    EXPECT_TRUE(entry.contains("\nExec=\"/opt/tide well/bin/tidewell\\\\$1\" %f\n")) << entry.toStdString();
    EXPECT_TRUE(entry.contains("\nMimeType=application/sql;\n"));

    const QString list = readFile(dataMimeApps());
    EXPECT_TRUE(list.contains("[Default Applications]\ntext/plain=editor.desktop;\napplication/sql=Tidewell.Script.desktop;\n"))
        << list.toStdString();
    EXPECT_TRUE(list.contains("[Added Associations]\napplication/sql=Tidewell.Script.desktop;\n")) << list.toStdString();
}

TEST_F(FileTypeRegistration, RefusesToOverwriteUnlessAsked)
{
    ASSERT_TRUE(registerSql(false));
    // Another program took the extension since; without Overwrite nothing of it changes.
    {
        Registry reg(HKEY_CLASSES_ROOT);
        ASSERT_TRUE(reg.openKey("\\.sql", false));
        reg.writeString("", "Other.Type");
        // The leading backslash makes this path start at the root key, not below the .sql key
        // opened just before.
        ASSERT_TRUE(reg.openKey("\\Tidewell.Script\\shell", false));
        reg.writeString("", "edit");
    }
    writeFile(desktopFile(), "other");
    // The false result goes with two registry values and a desktop file that all keep their
    // changed content, so the refusal comes before any of them is written.
    EXPECT_FALSE(registerSql(false));
    EXPECT_EQ(value("\\.sql"), "Other.Type");
    EXPECT_EQ(value("\\Tidewell.Script\\shell"), "edit");
    EXPECT_EQ(readFile(desktopFile()), "other");

    EXPECT_TRUE(registerSql(true));
    EXPECT_EQ(value("\\.sql"), "Tidewell.Script");
    EXPECT_EQ(value("\\Tidewell.Script\\shell"), "open");
    EXPECT_TRUE(readFile(desktopFile()).contains("MimeType=application/sql;"));
}

TEST_F(FileTypeRegistration, AnExistingDesktopDefaultCountsAsRegistered)
{
    const QString userList = "[Default Applications]\napplication/sql=editor.desktop;\n";
    writeFile(path("config/mimeapps.list"), userList.toUtf8());
    // The user's default for application/sql blocks the registration although the registry has no
    // .sql key yet, and neither that key nor the desktop file is created.
    EXPECT_FALSE(registerSql(false));
    EXPECT_EQ(value("\\.sql"), "<no key>");
    EXPECT_FALSE(QFile::exists(desktopFile()));

    // Overwriting adds the association to the list in the data folder, while the list in the
    // configuration folder stays as it was, byte for byte.
    EXPECT_TRUE(registerSql(true));
    EXPECT_EQ(readFile(path("config/mimeapps.list")), userList) << "the user's own choices are not edited";
    EXPECT_TRUE(readFile(dataMimeApps()).contains("application/sql=Tidewell.Script.desktop;"));
}

TEST_F(FileTypeRegistration, ReportsKeysAndFilesThatCouldNotBeWritten)
{
    // A file where the applications folder belongs: the keys are written, the entry is not.
    writeFile(path("data/applications"));
    // The result covers the whole job, and nothing is rolled back: false can mean that the keys
    // are in place and only the files are missing.
    EXPECT_FALSE(registerSql(false));
    EXPECT_EQ(value("\\.sql"), "Tidewell.Script");
    EXPECT_EQ(value("\\Tidewell.Script\\shell\\Open\\Command"), "\"" + m_exe + "\" \"%1\"");

    // A key name too long for the store: those keys are passed over, the others still written.
    QFile::remove(path("data/applications"));
    // The 300 characters are too long only as a key name. As the value of .twlong the same text
    // fits, so the extension is written while the key for the type is not.
    const QString longId = QString(300, 'p');
    EXPECT_FALSE(RegisterFileType(m_exe, longId, "Long", "twlong", 0, false));
    EXPECT_EQ(value("\\.twlong"), longId);
    EXPECT_EQ(value("\\" + longId), "<no key>");

    // An empty type id is refused even with overwrite, and no key for the extension is left
    // behind.
    EXPECT_FALSE(RegisterFileType(m_exe, "", "No id", "twnone", 0, true));
    EXPECT_EQ(value("\\.twnone"), "<no key>");
}

TEST_F(FileTypeRegistration, DeclaresAMimeTypeForAnUnknownExtension)
{
    // With no known type for the extension, one is built from the id in small letters:
    // Tidewell.Script becomes application/x-tidewell.script, which also names the package file.
    ASSERT_TRUE(RegisterFileType(m_exe, "Tidewell.Script", "Tidewell <SQL> & more", "twtest", 2, false));
    EXPECT_EQ(value("\\Tidewell.Script\\DefaultIcon"), "\"" + m_exe + "\",2");
    const QString package = readFile(path("data/mime/packages/x-tidewell.script.xml"));
    EXPECT_TRUE(package.contains("<mime-type type=\"application/x-tidewell.script\">")) << package.toStdString();
    EXPECT_TRUE(package.contains("<glob pattern=\"*.twtest\"/>"));
    // The description goes into XML, so its angle brackets and ampersand must arrive escaped.
    EXPECT_TRUE(package.contains("<comment>Tidewell &lt;SQL&gt; &amp; more</comment>"));
    EXPECT_TRUE(readFile(dataMimeApps()).contains("application/x-tidewell.script=Tidewell.Script.desktop;"));
}

// ---- Timing and cursors ----

TEST(KitTiming, WaitMilliseconds)
{
    int ran = 0;
    QTimer::singleShot(0, [&ran] { ++ran; });
    // Without event processing the timer stays pending, and the next call, which does process
    // events, is the one that runs it.
    WaitMilliseconds(0, false);
    EXPECT_EQ(ran, 0) << "a plain sleep processes nothing";
    WaitMilliseconds(0, true);
    EXPECT_EQ(ran, 1) << "pending events are processed once, also for 0 ms";

    QElapsedTimer clock;
    clock.start();
    // Due after 10 ms, well within the 80 ms wait. The elapsed time is checked too, because
    // handling an event must not end the wait early.
    QTimer::singleShot(10, [&ran] { ++ran; });
    WaitMilliseconds(80, true);
    EXPECT_GE(clock.elapsed(), 80);
    EXPECT_EQ(ran, 2) << "events arriving during the wait are processed";
}

TEST(KitCursors, RestoreCursorPopsTheSavedStack)
{
    SetScreenCursor(Qt::WaitCursor);
    ASSERT_EQ(ScreenCursor(), Qt::WaitCursor);
    RestoreCursor();
    EXPECT_EQ(ScreenCursor(), crDefault) << "an empty stack gives the default cursor";
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    // The last cursor added comes back first: the wait cursor, then the I-beam, then the default
    // once the stack is empty.
    SavedCursors().Add(Qt::IBeamCursor);
    SavedCursors().Add(Qt::WaitCursor);
    RestoreCursor();
    EXPECT_EQ(ScreenCursor(), Qt::WaitCursor);
    EXPECT_EQ(SavedCursors().Count(), 1);
    RestoreCursor();
    EXPECT_EQ(ScreenCursor(), Qt::IBeamCursor);
    RestoreCursor();
    EXPECT_EQ(ScreenCursor(), crDefault);
    EXPECT_EQ(SavedCursors().Count(), 0);

    EXPECT_FALSE(LoadCursorResource("NOSUCHCURSOR").has_value());
}

// ---- Control helpers ----

TEST(KitControls, ColoursOwnersStateAndClickHandlers)
{
    QWidget form;
    QPalette red;
    // The role comes from the widget itself, because a button and a plain form paint their
    // backgrounds with different palette roles.
    red.setColor(form.backgroundRole(), Qt::red);
    form.setPalette(red);
    auto *frame = new QFrame(&form);
    auto *button = new QPushButton("b", frame);
    QPalette blue = button->palette();
    blue.setColor(button->backgroundRole(), Qt::blue);
    button->setPalette(blue);

    EXPECT_EQ(ControlColor(button), QColor(Qt::blue));
    EXPECT_EQ(ParentColorOf(frame), QColor(Qt::red));
    EXPECT_EQ(ParentColorOf(&form), QColor(Qt::red)) << "no parent: the control's own colour";
    // A null control falls back to the application's button colour.
    EXPECT_EQ(ControlColor(nullptr), QGuiApplication::palette().color(QPalette::Button));

    EXPECT_EQ(OwnerForm(button), &form) << "through the frame to the form";
    EXPECT_EQ(OwnerForm(&form), nullptr) << "never the component itself";
    // A dialog is a window of its own, yet its form is still found: the search starts at the
    // parent, not at the component.
    auto *dialog = new QDialog(&form);
    EXPECT_EQ(OwnerForm(dialog), &form);
    EXPECT_EQ(OwnerForm(nullptr), nullptr);

    EXPECT_EQ(ComponentState(button), 0u);
    // The value replaces the whole state, so setting 0 clears both flags.
    SetComponentStateValue(button, csLoading | csDesigning);
    EXPECT_EQ(ComponentState(button), unsigned(csLoading | csDesigning));
    SetComponentStateValue(button, 0);
    EXPECT_EQ(ComponentState(button), 0u);

    EXPECT_FALSE(HasOnClick(button));
    // An empty handler is enough, since the check asks whether anything is connected and not what
    // it does.
    QObject::connect(button, &QPushButton::clicked, [] {});
    EXPECT_TRUE(HasOnClick(button));
    QLabel label;
    EXPECT_FALSE(HasOnClick(&label)) << "a control without a click signal";
}

#include "SoUtilsTest.moc"
