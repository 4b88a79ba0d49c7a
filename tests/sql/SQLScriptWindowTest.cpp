// The SQL Script window: its files and recent-file list, its database tree, runs from the editor
// and from a file against the test server, and its texts after a language change.
#include "kit/SohoBtns.h"
#include "kit/SohoMessageDlg.h"
#include "model/MySQLMeta.h"
#include "model/MySQLRepository.h"
#include "platform/classes/StatusBar.h"
#include "platform/bars/ActionList.h"
#include "platform/db/DbMonitor.h"
#include "platform/registry/Registry.h"
#include "shell/GlobalDm.h"
#include "shell/LocalizedMessage.h"
#include "shell/QLocalSource.h"
#include "shell/ShellOpeners.h"
#include "sql/EditFm.h"
#include "sql/MySQLMemo.h"
#include "sql/SQLMonF.h"
#include "sql/SQLScriptF.h"
#include "sql/StatementRun.h"
#include "tests/kit/ModalDriver.h"
#include "tests/model/MySQLFixtures.h"
#include "tests/shell/LanguageFixtures.h"
#include "tests/shell/ShellFixtures.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <memory>

using namespace shellfixtures;

namespace {

// Where the window keeps LastDir and, in a subkey, its recent files; the test on recent files
// reads both back after the window has closed.
const QString kScriptSection = QStringLiteral("\\Software\\Korvane\\Tidewell\\Forms\\Tools\\SQLScript");

// ASSERT_TRUE needs a function that returns void. Its failure leaves only this function, so the
// calling test still goes on.
void WriteFile(const QString &Path, const QByteArray &Bytes)
{
    QFile f(Path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(Bytes);
}

// A dialog step: the file dialog takes Path and is accepted.
std::function<void(QDialog *)> ChooseFile(const QString &Path)
{
    // Path is captured by value because the step runs later, when the dialog is up and the
    // caller's string may be gone.
    return [Path](QDialog *Dialog) {
        auto *files = qobject_cast<QFileDialog *>(Dialog);
        ASSERT_NE(files, nullptr) << Dialog->metaObject()->className();
        // Typed as a user would, over any name the window suggested.
        auto *name = files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setText(Path);
        // Reads the name back through the dialog, so a path it resolves differently fails here and
        // not later as a wrong file.
        ASSERT_EQ(files->selectedFiles(), QStringList{Path});
        // done is protected in QFileDialog but public in QDialog, hence the cast. Calling it
        // directly also passes over accept, with its questions about overwriting or missing files.
        static_cast<QDialog *>(files)->done(QDialog::Accepted);
    };
}

// Closes a message box with the given result, as if the matching button had been pressed.
std::function<void(QDialog *)> Answer(int Result)
{
    return [Result](QDialog *Dialog) { Dialog->done(Result); };
}

// Gives each test an empty product key, a scratch folder of its own and no window left from the
// test before. The window is a single instance that SQLScriptWindow finds again, so one left open
// would be reused by the next test with its text and its recent files.
class SQLScriptWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ClearProductKey();
        // The serial is shared by the tests of the process, so two tests never write into the same
        // folder.
        folder = Scratch(QStringLiteral("scripts-%1").arg(++serial));
        QDir().mkpath(folder);
    }
    void TearDown() override
    {
        if (TfmSQLScript *window = SQLScriptWindow()) {
            // Marked as saved first, so that no unsaved script is left to ask about while the
            // window goes.
            window->SetSaved(true);
            delete window;
        }
        // Cleared after the window is gone, so that anything it stored on the way out does not
        // reach the next test.
        ClearProductKey();
    }
    QString File(const QString &Name, const QByteArray &Text)
    {
        const QString path = folder + QLatin1Char('/') + Name;
        WriteFile(path, Text);
        return path;
    }
    static QString EditorText(TfmSQLScript *Window) { return Window->frmEdit->GetEditorText(); }

    SettingsScope scope;
    QString folder;
    static inline int serial = 0;
};

TEST_F(SQLScriptWindowTest, FileShownWhileMinimisedRestoresAndLoadsAsSaved)
{
    const QString file = File(QStringLiteral("one.sql"), "SELECT 1;\r\n");
    TfmSQLScript *window = ShowSQLScriptFile(QString(), false);
    // The header and the window state are checked on a window that is really on the screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // The message list's first caption is shown whole.
    const QHeaderView *header = window->tlMessages->header();
    EXPECT_GT(header->sectionSize(0), header->fontMetrics().horizontalAdvance(QStringLiteral("Statement #")));
    window->SetWindowState(wsMinimized);
    // Showing a file while the window exists must reuse that window: the same pointer comes back,
    // restored and with the file loaded.
    EXPECT_EQ(ShowSQLScriptFile(file, false), window) << "one window";
    EXPECT_NE(window->WindowState(), wsMinimized);
    EXPECT_EQ(EditorText(window).trimmed(), QStringLiteral("SELECT 1;"));
    EXPECT_TRUE(window->Saved());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("SQL Script [%1]").arg(file));
}

TEST_F(SQLScriptWindowTest, HandedTextIsAnUntitledScriptThatSaveAsksANameFor)
{
    const QString original = File(QStringLiteral("user.sql"), "DROP TABLE keep_me;\r\n");
    const QString chosen = folder + QStringLiteral("/inserts.sql");
    // The second round starts with a file open. The handed text must drop that file's name, or
    // Save would overwrite the file with a script that has nothing to do with it.
    for (const bool fileOpen : {false, true}) {
        SCOPED_TRACE(fileOpen ? "a file was open" : "no file was open");
        TfmSQLScript *window = ShowSQLScriptFile(fileOpen ? original : QString(), false);
        // The second argument marks the text as unsaved; with false the window takes it as saved.
        ShowSQLScriptText(QStringLiteral("INSERT INTO t VALUES (1);"), true);
        EXPECT_FALSE(window->Saved());
        EXPECT_TRUE(window->FileName().isEmpty());
        // Save asks for a name only because FileName is empty, and the chosen path then becomes
        // the window's file.
        AnswerDialogs({ChooseFile(chosen)}, [&] { return window->aSave->Execute(); });
        EXPECT_TRUE(window->Saved());
        EXPECT_EQ(window->FileName(), chosen);
        // Saving ends the last line with CR LF, which the handed text did not have.
        EXPECT_EQ(ReadFile(chosen), QByteArray("INSERT INTO t VALUES (1);\r\n"));
        EXPECT_EQ(ReadFile(original), QByteArray("DROP TABLE keep_me;\r\n")) << "the user's file is not written";
        // Without the file the next round again has to create it, so its contents cannot be left
        // over from this one.
        QFile::remove(chosen);
        window->SetSaved(true);
        delete window;
    }
}

TEST_F(SQLScriptWindowTest, HandedTextOrFileAsksAboutAnUnsavedScriptFirst)
{
    const QString file = File(QStringLiteral("theirs.sql"), "SELECT 'theirs';");
    // Both ways of bringing in another script must ask the same question, so they run through the
    // same steps: Cancel keeps the old script, No discards it.
    const struct {
        const char *Name;
        std::function<TfmSQLScript *()> Show;
    } entries[] = {
        {"text", [] { return ShowSQLScriptText(QStringLiteral("SELECT 'theirs';"), false); }},
        {"file", [&] { return ShowSQLScriptFile(file, false); }},
    };
    for (const auto &entry : entries) {
        SCOPED_TRACE(entry.Name);
        // A fresh unsaved script for each entry; the window is deleted at the end of the round.
        TfmSQLScript *window = ShowSQLScriptText(QStringLiteral("SELECT 'mine';"), true);
        AnswerDialogs({Answer(mrCancel)}, entry.Show);
        EXPECT_EQ(EditorText(window).trimmed(), QStringLiteral("SELECT 'mine';")) << "Cancel keeps the script";
        EXPECT_FALSE(window->Saved());
        // The menu command only brings the window forward: the script stays unsaved.
        EXPECT_EQ(ShowSQLScriptFile(QString(), false), window);
        EXPECT_FALSE(window->Saved());
        AnswerDialogs({Answer(mrNo)}, entry.Show);
        EXPECT_EQ(EditorText(window).trimmed(), QStringLiteral("SELECT 'theirs';"));
        EXPECT_TRUE(window->Saved());
        delete window;
    }
}

TEST_F(SQLScriptWindowTest, FailedLoadKeepsTheOldNameAndText)
{
    const QString good = File(QStringLiteral("good.sql"), "SELECT 2;");
    TfmSQLScript *window = ShowSQLScriptFile(good, false);
    // The load has to fail before the window takes over the new name. Otherwise the next Save
    // would write the old text to a path the user never saw loaded.
    EXPECT_THROW(window->LoadScriptFile(folder + QStringLiteral("/missing.sql")), EFOpenError);
    EXPECT_EQ(window->FileName(), good);
    EXPECT_EQ(EditorText(window), QStringLiteral("SELECT 2;"));
    // Save now writes what the window shows to the file it names.
    window->SetSaved(false);
    window->aSave->Execute();
    // The file was written without a line end, so the added CR LF also proves that Save has really
    // written it again.
    EXPECT_EQ(ReadFile(good), QByteArray("SELECT 2;\r\n"));
}

TEST_F(SQLScriptWindowTest, ScriptsAreReadAsUtf8OrLocal8BitAndWrittenAsUtf8)
{
    const QString utf8 = File(QStringLiteral("utf8.sql"), "SELECT 'Grüße';");
    // 0xE9 starts a three-byte sequence in UTF-8 and a quote cannot continue it, so these bytes
    // fail as UTF-8 and take the second way of reading.
    const QString latin = File(QStringLiteral("latin.sql"), "SELECT 'caf\xe9';");
    TfmSQLScript *window = ShowSQLScriptFile(utf8, false);
    EXPECT_EQ(EditorText(window), QStringLiteral("SELECT 'Grüße';"));
    window->LoadScriptFile(latin);
    EXPECT_EQ(EditorText(window), QStringLiteral("SELECT 'café';")) << "not valid UTF-8, still read";
    window->frmEdit->SetEditorText(QStringLiteral("SELECT 'Grüße';"));
    window->aSave->Execute();
    // The literal is split because "e" is a hex digit and would otherwise be read as part of the
    // \x9f escape. The file that was read as 8-bit text now holds UTF-8: two bytes each for ü and
    // ß.
    EXPECT_EQ(ReadFile(latin), QByteArray("SELECT 'Gr\xc3\xbc\xc3\x9f" "e';\r\n"));
}

TEST_F(SQLScriptWindowTest, RecentFilesKeepElevenWithoutRepeatsAndSurviveClosing)
{
    TfmSQLScript *window = ShowSQLScriptFile(QString(), false);
    QStringList files;
    // Twelve files for a list of eleven: f12 ends up first and f01 falls out.
    for (int i = 1; i <= 12; ++i) {
        files << File(QStringLiteral("f%1.sql").arg(i, 2, 10, QLatin1Char('0')), "SELECT 1;");
        AnswerDialogs({ChooseFile(files.last())}, [&] { return window->aOpen->Execute(); });
    }
    QStringList recent = window->RecentFiles();
    EXPECT_EQ(recent.size(), 11);
    EXPECT_EQ(recent.first(), files.last());
    EXPECT_FALSE(recent.contains(files.first())) << "the oldest is dropped";
    EXPECT_EQ(window->LastDir(), folder);

    // files[5] is f06, which is already listed. Opening it neither adds it nor moves it to the
    // front, so the whole list compares equal to the earlier copy.
    AnswerDialogs({ChooseFile(files[5])}, [&] { return window->aOpen->Execute(); });
    EXPECT_EQ(window->RecentFiles(), recent) << "a listed file is not added again";
    EXPECT_EQ(window->FileName(), files[5]);

    // Reopening from the list loads that file.
    window->pmReopenScripts->ItemLinks().Item(3)->trigger();
    EXPECT_EQ(window->FileName(), recent[1]);

    window->close();
    // The closed window is deleted from the event loop, so the loop has to turn before the window
    // can be found missing.
    QTest::qWait(20);
    EXPECT_EQ(SQLScriptWindow(), nullptr);
    Registry reg;
    ASSERT_TRUE(reg.openKey(kScriptSection, false));
    EXPECT_EQ(reg.readString(QStringLiteral("LastDir")), folder);
    // The files are stored as value names, whose order is not that of the list; both sides are
    // therefore sorted before they are compared.
    QStringList stored = ValueNames(kScriptSection + QStringLiteral("\\ScriptFiles"));
    stored.sort();
    recent.sort();
    EXPECT_EQ(stored, recent);
    // A new window has nothing but the registry to fill its list from, so this checks the reading
    // side.
    TfmSQLScript *again = ShowSQLScriptFile(QString(), false);
    QStringList reloaded = again->RecentFiles();
    reloaded.sort();
    EXPECT_EQ(reloaded, recent);
}

TEST_F(SQLScriptWindowTest, CancelOnCloseKeepsWindowAndText)
{
    TfmSQLScript *window = ShowSQLScriptFile(QString(), false);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    window->frmEdit->smmEdit->setFocus();
    // Real key strokes, so that the editor itself marks the script as unsaved; setting the text
    // from code would not show that.
    QTest::keyClicks(window->frmEdit->smmEdit, "SELECT 42");
    EXPECT_FALSE(window->Saved());
    AnswerDialogs({Answer(mrCancel)}, [&] { return window->close(); });
    QTest::qWait(20);
    // The wait above gives a wrongly scheduled deletion time to happen. ASSERT stops the test
    // here, because the lines below would use a deleted window.
    ASSERT_EQ(SQLScriptWindow(), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(EditorText(window), QStringLiteral("SELECT 42"));
    AnswerDialogs({Answer(mrNo)}, [&] { return window->close(); });
    QTest::qWait(20);
    EXPECT_EQ(SQLScriptWindow(), nullptr);
}

// Without a registered database the tree still offers a server to run on, and the script's
// transaction is tied to the window's own connection, dbScript, with the default port.
TEST_F(SQLScriptWindowTest, NoRegistrationGivesOneLocalhostNode)
{
    TfmSQLScript *window = ShowSQLScriptFile(QString(), false);
    QStandardItemModel *model = window->btvDatabases->Model();
    ASSERT_EQ(model->rowCount(), 1);
    EXPECT_EQ(model->item(0)->text(), QStringLiteral("localhost"));
    EXPECT_EQ(model->item(0)->rowCount(), 0);
    EXPECT_EQ(window->btvDatabases->Text(), QStringLiteral("localhost"));
    EXPECT_EQ(window->trScript.Connection(), &window->dbScript) << "a host alone is the bare server";
    EXPECT_EQ(window->dbScript.Host(), QStringLiteral("localhost"));
    EXPECT_EQ(window->dbScript.Port(), QStringLiteral("3306"));
}

TEST_F(SQLScriptWindowTest, LanguageChangeRenamesMessageColumnsAndKeepsTheCaption)
{
    langfixtures::LanguageFolder languages;
    const QString english = languages.write(QStringLiteral("en.lng"), "[Message Strings]\r\nsTables=\"Tables\"\r\n");
    // The German file has no text for the second message column, so that column is expected to
    // keep its English caption. The window's caption has %s where the file name goes.
    const QString german = languages.write(QStringLiteral("de.lng"),
                                           "[Message Strings]\r\nsLine=\"Zeile\"\r\nsSQLScriptCaption=\"Skript [%s]\"\r\n"
                                           "sTables=\"Tabellen\"\r\n");
    TQLanguageSource source;
    langfixtures::SetLanguages(source, {QStringLiteral("English=") + english, QStringLiteral("Deutsch=") + german});
    SetLocalizedMessageSource(&source);
    source.SetActiveLanguage(0);
    const QString file = File(QStringLiteral("lang.sql"), "CREATE TABLE a (i INT);");
    TfmSQLScript *window = ShowSQLScriptFile(file, false);
    // The window is already open here: its headers, its caption and the explorer's group names
    // have to follow without reopening.
    source.SetActiveLanguage(1);
    QTreeWidget *messages = window->tlMessages;
    EXPECT_EQ(messages->headerItem()->text(0), QStringLiteral("Zeile"));
    EXPECT_EQ(messages->headerItem()->text(1), QStringLiteral("Count"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Skript [%1]").arg(file));
    EXPECT_EQ(window->tlExplorer->topLevelItem(1)->text(0), QStringLiteral("Tabellen"));
    source.SetActiveLanguage(-1);
    // The source is a local object while the window lives on until TearDown, so it must be taken
    // out before it is destroyed.
    SetLocalizedMessageSource(nullptr);
}

TEST_F(SQLScriptWindowTest, ParsingSwitchAndExplorerFollowEachOther)
{
    TfmSQLScript *window = ShowSQLScriptText(QStringLiteral("CREATE TABLE a (i INT);\r\nDROP TABLE a, b;\r\nSHOW TABLES;"), false);
    // Ticks the engine by hand, so that the tree is there without waiting for the timer.
    window->Engine.TimerTimer();
    QTreeWidget *tree = window->tlExplorer;
    // The six groups have fixed places whether they are filled or not: 1 is Tables and 4 is
    // Miscellaneous. Under Tables the DROP adds b beside a, and its caption names both tables.
    ASSERT_EQ(tree->topLevelItemCount(), 6);
    QTreeWidgetItem *tables = tree->topLevelItem(1);
    ASSERT_EQ(tables->childCount(), 2);
    EXPECT_EQ(tables->child(0)->text(0), QStringLiteral("a"));
    EXPECT_EQ(tables->child(1)->child(0)->text(0), QStringLiteral("Drop a, b"));
    EXPECT_EQ(tree->topLevelItem(4)->child(0)->text(0), QStringLiteral("SHOW TABLES"));

    // A click on a leaf selects its statement in the editor.
    tree->setCurrentItem(tables->child(0)->child(0));
    EXPECT_EQ(window->frmEdit->smmEdit->selectedText(), QStringLiteral("CREATE TABLE a (i INT)"));

    // The button and the menu item are two switches for one state. Each is used once, and both of
    // them, the tree's visibility and the parsing must agree after it.
    window->bbShowHideTree->trigger();
    EXPECT_FALSE(window->bbShowHideTree->Down());
    EXPECT_FALSE(window->ExplorerWindow->Visible());
    EXPECT_FALSE(window->miExplorer->isChecked());
    EXPECT_FALSE(window->Engine.ParsingEnabled);
    window->miExplorer->trigger();
    EXPECT_TRUE(window->bbShowHideTree->Down());
    EXPECT_TRUE(window->ExplorerWindow->Visible());
    EXPECT_TRUE(window->Engine.ParsingEnabled);
}

// ---- against the test server ----

class SQLScriptServerTest : public SQLScriptWindowTest
{
protected:
    // Registers two databases that point at the same test database under different aliases. Only
    // the first is connected and made current, so a new window starts on it; a test that needs the
    // second connects it itself.
    void SetUp() override
    {
        SQLScriptWindowTest::SetUp();
        module = std::make_unique<TdmGlobal>();
        database = module->Repository->AddDatabase();
        database->SetAlias(QStringLiteral("scripted"));
        // A failing statement does not end the batch unless a test says so.
        scope.settings.SetSQLScriptOptions({});
        ConfigureRegistration(database, db.name());
        other = module->Repository->AddDatabase();
        other->SetAlias(QStringLiteral("Another"));
        ConfigureRegistration(other, db.name());
        ASSERT_TRUE(database->Connect());
        module->SetCurrentDatabase(database);
    }
    void TearDown() override
    {
        // The window goes first: its transaction may point at a connection that belongs to the
        // module's repository. The monitor follows, and the module is freed last.
        SQLScriptWindowTest::TearDown();
        FreeSQLMonitor();
        module.reset();
    }
    // The statuses of the next run.
    void RecordStatuses(TfmSQLScript *Window)
    {
        // The window's own handler is kept and called after the recording, because the status bar
        // that the tests read is fed through it.
        auto shown = Window->Engine.OnStatus;
        Window->Engine.OnStatus = [this, shown](const QString &Text) {
            statuses << Text;
            shown(Text);
        };
    }

    tidewell::test::TestDatabase db;
    std::unique_ptr<TdmGlobal> module;
    TMyDatabase *database = nullptr;
    TMyDatabase *other = nullptr;
    QStringList statuses;
};

TEST_F(SQLScriptServerTest, RunFromTheEditorReportsProgressAndAFailingStatement)
{
    const QString script = QStringLiteral("CREATE TABLE a (i INT);\r\nINSERT INTO a VALUES (1);\r\n"
                                          "/* check */ SELECT * FROM b;\r\nINSERT INTO a VALUES (2);");
    TfmSQLScript *window = ShowSQLScriptText(script, true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_EQ(window->GetDatabase(), database);
    EXPECT_EQ(window->trScript.Connection(), &database->Connection());
    EXPECT_FALSE(window->MessageWindow->Visible()) << "hidden until a message comes";
    window->activateWindow();
    // The F9 shortcut reaches only the active window, so both the activation and the focus in the
    // editor have to come before the key.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    window->frmEdit->smmEdit->setFocus();
    RecordStatuses(window);
    QTest::keyClick(window->frmEdit->smmEdit, Qt::Key_F9);

    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM a")), QStringLiteral("2")) << "the run went on";
    EXPECT_TRUE(statuses.contains(QStringLiteral("Creating table `a`... (0/4)"))) << statuses.join('|').toStdString();
    // The fourth statement reads 3/4, so the run passed the failure at the third and went on
    // counting.
    EXPECT_TRUE(statuses.contains(QStringLiteral("Inserting data into `a`... (3/4)")));
    EXPECT_TRUE(window->stScript->PanelText(0).startsWith(QStringLiteral("Done with errors! (")));

    QTreeWidgetItem *tables = window->tlExplorer->topLevelItem(1);
    ASSERT_EQ(tables->childCount(), 2);
    EXPECT_EQ(tables->child(0)->text(0), QStringLiteral("a"));
    // One CREATE and two INSERT statements; b has its own node although no such table exists,
    // because the tree is built from the text alone.
    EXPECT_EQ(tables->child(0)->childCount(), 3);
    EXPECT_EQ(tables->child(1)->child(0)->text(0), QStringLiteral("Select from b"));

    EXPECT_TRUE(window->MessageWindow->Visible());
    ASSERT_EQ(window->tlMessages->topLevelItemCount(), 1);
    QTreeWidgetItem *message = window->tlMessages->topLevelItem(0);
    QTest::qWait(20);
    EXPECT_EQ(message->text(0), QStringLiteral("3"));
    EXPECT_TRUE(message->text(1).contains(QStringLiteral("doesn't exist")));
    // visualItemRect is given in viewport coordinates, so the click goes to the viewport and not
    // to the tree widget.
    const QRect row = window->tlMessages->visualItemRect(message);
    QTest::mouseClick(window->tlMessages->viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_EQ(window->frmEdit->smmEdit->selectedText(), QStringLiteral("SELECT * FROM b")) << "without its comment";
    EXPECT_FALSE(window->frmEdit->ReadOnly()) << "writable again";

    // The copy commands of the message list.
    window->miCopyAllMessages->trigger();
    // The clipboard gets the message text without the statement number.
    EXPECT_EQ(QApplication::clipboard()->text(), message->text(1));

    // The abort option ends the batch at the failure with an error box.
    scope.settings.SetSQLScriptOptions({sqlsAbortOnError});
    // The rows of the first run have to go, so that the count below shows only what the aborted
    // run inserted: 1, since the third statement is not reached.
    db.exec(QStringLiteral("DELETE FROM a"));
    window->ReplaceScript(QStringLiteral("INSERT INTO a VALUES (1);\r\nSELECT * FROM b;\r\nINSERT INTO a VALUES (2);"));
    AnswerDialogs({Answer(mrOk)}, [&] { return window->aExecute->Execute(); });
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM a")), QStringLiteral("1"));
}

TEST_F(SQLScriptServerTest, RunFromAFileWritesTheResultFileAndLeavesTheEditor)
{
    const QString script = File(QStringLiteral("run.sql"), "CREATE TABLE f (i INT);\nINSERT INTO f VALUES (7);\n"
                                                           "INSERT INTO nowhere VALUES (1);\n");
    const QString results = folder + QStringLiteral("/results.txt");
    TfmSQLScript *window = ShowSQLScriptText(QStringLiteral("SELECT 'editor';"), false);
    // The log is switched on before the run: the results tab appears and the button now offers to
    // disable it.
    window->bbResults->trigger();
    ASSERT_TRUE(window->bbResults->Down());
    EXPECT_TRUE(window->Pages->isTabVisible(window->Pages->indexOf(window->tsResults)));
    EXPECT_EQ(window->bbResults->Caption(), QStringLiteral("Disable Result Log"));
    // The answers follow the order of the dialogs: the script file, Yes to the question that comes
    // next, then the result file.
    AnswerDialogs({ChooseFile(script), Answer(mrYes), ChooseFile(results)},
                  [&] { return window->aExecuteFromFile->Execute(); });

    EXPECT_EQ(db.scalar(QStringLiteral("SELECT i FROM f")), QStringLiteral("7"));
    EXPECT_EQ(EditorText(window), QStringLiteral("SELECT 'editor';"));
    EXPECT_TRUE(window->stScript->PanelText(0).startsWith(QStringLiteral("Done with errors!")));
    ASSERT_EQ(window->tlMessages->topLevelItemCount(), 1);
    // The number is the statement's place in the file, not in the editor, whose script has only
    // one statement and stays as it was.
    EXPECT_EQ(window->tlMessages->topLevelItem(0)->text(0), QStringLiteral("3"));
    const QByteArray written = ReadFile(results);
    EXPECT_TRUE(written.contains("INSERT INTO f VALUES (7)")) << written.toStdString();
    EXPECT_TRUE(written.contains("\"Table '")) << "the quoted error";
    EXPECT_TRUE(window->mmRes->toPlainText().contains(QStringLiteral("CREATE TABLE f (i INT)")));
}

TEST_F(SQLScriptServerTest, DatabaseTreeChoosesADatabaseOrTheBareServer)
{
    // Only connected databases appear in the tree, and both share a host and port, so they are
    // expected under a single host node.
    ASSERT_TRUE(other->Connect());
    TfmSQLScript *window = ShowSQLScriptFile(QString(), false);
    window->FillDatabaseTree();
    QStandardItemModel *model = window->btvDatabases->Model();
    ASSERT_EQ(model->rowCount(), 1);
    QStandardItem *host = model->item(0);
    EXPECT_EQ(host->text(), FormatHostAndPort(database->GetHost(), database->GetPort()));
    ASSERT_EQ(host->rowCount(), 2);
    EXPECT_EQ(host->child(0)->text(), QStringLiteral("Another")) << "sorted without regard to case";
    EXPECT_EQ(host->child(1)->text(), QStringLiteral("scripted"));
    EXPECT_EQ(window->btvDatabases->Selected(), host->child(1)) << "the window's database";

    window->btvDatabases->SetSelected(host->child(0));
    EXPECT_EQ(window->GetDatabase(), other);
    other->Disconnect();
    window->FillDatabaseTree();
    // host is used again after the refill, so FillDatabaseTree has to keep the host item and
    // change its children; a rebuilt model would leave this pointer dangling.
    EXPECT_EQ(host->rowCount(), 1) << "a disconnected database leaves the tree";

    // The host alone: the script runs on the bare server after the login question.
    window->btvDatabases->SetSelected(host);
    EXPECT_EQ(window->GetDatabase(), nullptr);
    EXPECT_EQ(window->trScript.Connection(), &window->dbScript);
    int prompts = 0;
    const tidewell::test::ServerSettings server = tidewell::test::Server();
    // Stands in for the login box. Returning true lets the connection go on with the values filled
    // in here.
    window->dbScript.OnLoginPrompt = [&](DbConnection &, QString &Login, QString &Password) {
        ++prompts;
        Login = server.user;
        Password = server.password;
        return true;
    };
    // The bare server has no current database, so the script names it in front of each table.
    window->ReplaceScript(QStringLiteral("CREATE TABLE `%1`.bare (i INT);\nINSERT INTO `%1`.bare VALUES (5);").arg(db.name()));
    window->aExecute->Execute();
    // Two statements but one question: the connection is kept for the whole run and dropped after
    // it.
    EXPECT_EQ(prompts, 1);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT i FROM bare")), QStringLiteral("5"));
    EXPECT_FALSE(window->dbScript.Connected()) << "the bare server is left after the run";
    EXPECT_EQ(window->tlMessages->topLevelItemCount(), 0);
}

TEST_F(SQLScriptServerTest, TheMonitorShowsEveryStatementTheScriptSent)
{
    scope.settings.SetSQLMonitorOperations({sqlmExecute});
    // Without times the operation's text follows its label in a known form, which the checks below
    // look for.
    scope.settings.SetMonitorShowTime(false);
    // The monitor has to be open before the run, as it is expected to show the statements while
    // they are sent.
    TfmSQLMonitor *monitor = ShowSQLMonitor(&DbMonitor::Instance());
    TfmSQLScript *window = ShowSQLScriptText(QStringLiteral("CREATE TABLE m (i INT);\nINSERT INTO m VALUES (1);"), false);
    window->aExecute->Execute();
    const QString text = monitor->frmEdit->GetEditorText();
    EXPECT_TRUE(text.contains(QStringLiteral("Operation : CREATE TABLE m (i INT)"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Operation : INSERT INTO m VALUES (1)")));
}

// A script of thirty one-second statements, stopped from the run's box while the third runs: the
// script ends after that statement and says where, in the status bar and the message list, and the
// log keeps what ran; the program kept going meanwhile.
TEST_F(SQLScriptServerTest, AStoppedScriptEndsAfterTheStatementThatRunsAndSaysWhere)
{
    QStringList lines;
    for (int i = 1; i <= 30; ++i)
        lines << QStringLiteral("DO SLEEP(1);");
    TfmSQLScript *window = ShowSQLScriptText(lines.join(QStringLiteral("\r\n")), false);
    window->bbResults->trigger();
    ASSERT_TRUE(window->bbResults->Down());
    QElapsedTimer clock;
    qint64 stoppedAt = -1;
    int ticks = 0;
    bool clicked = false;
    // Execute returns only when the run has ended, so the click on Stop has to come from a timer
    // that fires while it runs.
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        ++ticks;
        TStatementRun *run = TStatementRun::Current();
        // Acts once, and not before 2.5 s: with one second for each statement the third then runs
        // from about 2 s to 3 s, and the box shows two done, "(2/30)".
        if (!run || stoppedAt >= 0 || clock.elapsed() < 2500)
            return;
        ASSERT_TRUE(run->ProgressBox() && run->ProgressBox()->isVisible());
        EXPECT_TRUE(run->ProgressBox()->laStatement->text().contains(QStringLiteral("(2/30)"))) << run->ProgressBox()->laStatement->text().toStdString();
        // Set before the click, so that a timer tick during the click finds it and does not press
        // Stop again.
        stoppedAt = clock.elapsed();
        QTest::mouseClick(run->ProgressBox()->buStop, Qt::LeftButton);
        clicked = true;
    });
    driver.start(20);
    clock.start();
    window->aExecute->Execute();
    const qint64 ended = clock.elapsed();
    driver.stop();

    ASSERT_TRUE(clicked);
    // The third statement ends about 0.5 s after the click. One more would bring the end to about
    // 1.5 s, so the limit tells the two apart.
    EXPECT_LT(ended - stoppedAt, 1500) << "the statement that ran when Stop came ends the run";
    // Three seconds at 20 ms are about 150 ticks; 50 leaves room for a slow machine but fails if
    // the statements block the event loop.
    EXPECT_GT(ticks, 50) << "the program kept going while statements ran";
    EXPECT_EQ(TStatementRun::Current(), nullptr);
    const QString status = window->stScript->PanelText(0);
    EXPECT_TRUE(status.startsWith(QStringLiteral("Stopped by the user after statement 3 of 30! ("))) << status.toStdString();
    ASSERT_EQ(window->tlMessages->topLevelItemCount(), 1);
    // The status names the last statement that ran, 3, while the message points at the first that
    // did not, 4.
    EXPECT_EQ(window->tlMessages->topLevelItem(0)->text(0), QStringLiteral("4"));
    EXPECT_TRUE(window->tlMessages->topLevelItem(0)->text(1).startsWith(QStringLiteral("Stopped by the user after statement 3 of 30")));
    EXPECT_EQ(window->mmRes->toPlainText().count(QStringLiteral("DO SLEEP(1)")), 3) << window->mmRes->toPlainText().toStdString();
    EXPECT_FALSE(window->frmEdit->ReadOnly());
}

// Closing the window while its script runs asks first: No lets the run go on, Yes stops it and
// the window closes once the statement that ran has ended, its messages shown until then.
TEST_F(SQLScriptServerTest, ClosingDuringARunAsksWhetherToStopIt)
{
    QStringList lines;
    for (int i = 1; i <= 30; ++i)
        lines << QStringLiteral("DO SLEEP(1);");
    TfmSQLScript *window = ShowSQLScriptText(lines.join(QStringLiteral("\r\n")), false);
    // With nothing unsaved, the question about the running statement is the only one that closing
    // can raise, and the count of two below depends on that.
    window->SetSaved(true);
    // The window may be deleted while the timer still fires, so the timer looks at it only through
    // this pointer.
    QPointer<TfmSQLScript> guard(window);
    QStringList asked;
    int answer = mrNo;
    modaldriver::ModalAnswerer<TMessageForm> answers([&](TMessageForm *Box) {
        if (auto *label = Box->findChild<QLabel *>(QStringLiteral("Message")))
            asked << label->text();
        // answer is read when a box appears, so the timer can change it from No to Yes between the
        // two closes.
        Box->done(answer);
    });
    QElapsedTimer clock;
    int step = 0;
    bool stillRunningAfterNo = false;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        if (!guard)
            return;
        if (step == 0 && clock.elapsed() > 1200) {
            // The step moves on before close, because the question's own event loop lets this
            // timer fire again and would otherwise close the window twice.
            step = 1;
            guard->Frame()->close();
        } else if (step == 1 && clock.elapsed() > 2400) {
            // Taken 1.2 s after the No, so at least one more statement boundary has passed and the
            // run is seen to have gone on.
            stillRunningAfterNo = TStatementRun::Current() && guard->isVisible();
            step = 2;
            answer = mrYes;
            guard->Frame()->close();
        }
    });
    driver.start(20);
    clock.start();
    window->aExecute->Execute();
    const qint64 ended = clock.elapsed();
    QTest::qWait(50);
    // Deletions put off with deleteLater are carried out here, so the guard is empty if the window
    // was scheduled to go.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    driver.stop();

    ASSERT_EQ(asked.size(), 2) << asked.join('|').toStdString();
    EXPECT_TRUE(asked[0].startsWith(QStringLiteral("A statement is running in"))) << asked[0].toStdString();
    EXPECT_TRUE(stillRunningAfterNo);
    // The Yes comes at about 2.4 s and the third statement ends at about 3 s; the whole script
    // would take thirty.
    EXPECT_LT(ended, 5000) << "stopped after the statement that ran";
    EXPECT_TRUE(!guard || !guard->isVisible()) << "closed once the run had ended";
}

} // namespace
