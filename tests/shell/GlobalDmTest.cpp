/*
 * Exercises the global data module and the free functions around it: the SQL log, the current
 * database, saving and loading of registrations, the language list, editor colours and the
 * completion timer. The module tests use a fixture that creates the module over an emptied product
 * key and destroys it before emptying the key again. Statements reach the log through the shared
 * database monitor, as the module listens there, and the settings in force decide whether and how
 * they are written. The remaining tests call their functions directly on local objects.
 */
#include "tests/shell/ShellFixtures.h"

#include "kit/SohoMessageDlg.h"
#include "model/MySQLMeta.h"
#include "platform/classes/Application.h"
#include "model/MySQLRepository.h"
#include "platform/db/DbMonitor.h"
#include "shell/GlobalDm.h"
#include "shell/LocalizedMessage.h"
#include "shell/MySQLSyn.h"
#include "shell/QLocalSource.h"

#include <QDir>
#include <QPlainTextEdit>
#include <Qsci/qscilexersql.h>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

using namespace shellfixtures;

namespace {

// Matches the header only at the very start of the text, so the log has to begin with the entry
// being checked. The header opens with a line break and ends with an empty line; minutes and
// seconds have two digits, while the hour may have one.
const QRegularExpression kHeader(QStringLiteral("^\r\n/\\*------ \\d+/\\d+/\\d{4} \\d+:\\d\\d:\\d\\d [AP]M --------\\*/\r\n\r\n"));

// The global data module over a clean product key, with the test's own settings.
class GlobalModule : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Must come before the module is created, since its constructor loads saved registrations
        // from this key.
        ClearProductKey();
        module = std::make_unique<TdmGlobal>();
    }
    void TearDown() override
    {
        // Destroying the module writes its registrations to the key. Clearing first would leave
        // them there for the next test.
        module.reset();
        ClearProductKey();
    }

    TAppSettings &Settings() { return scope.settings; }
    // Reports a statement as a session does.
    static void Sent(const QString &sql) { DbMonitor::Instance().Report(nullptr, sql, true, 0, QString()); }
    // Deletes what an earlier run left and then switches logging on, so a test can compare the
    // whole content of the file with what it has sent.
    QString LogFile(const char *name)
    {
        const QString path = Scratch(QLatin1String(name));
        QFile::remove(path);
        Settings().SetLogSQLEvents(true);
        Settings().SetSQLLogFile(path);
        return path;
    }

    // Declared before the module, so the test's settings are in place when the module is made and
    // outlive it.
    SettingsScope scope;
    std::unique_ptr<TdmGlobal> module;
};

} // namespace

TEST(GlobalLog, StatementTerminators)
{
    // The semicolon goes directly after the last visible character and trailing blanks are kept
    // behind it: "SELECT 1 " becomes "SELECT 1; ", followed by the line end. A statement that
    // already ends in a semicolon gets a second one, while a lone semicolon or an empty text gets
    // just the line end.
    const std::pair<const char *, const char *> cases[] = {
        {"SELECT 1", "SELECT 1;\r\n"},
        {"SELECT 1 \r\n\t", "SELECT 1; \r\n\t\r\n"},
        {"SELECT 1;", "SELECT 1;;\r\n"},
        {" ;\r\n", " ;\r\n\r\n"},
        {"", "\r\n"},
    };
    for (const auto &[sql, expected] : cases)
        EXPECT_EQ(TerminatedStatement(QLatin1String(sql)), QLatin1String(expected)) << sql;
}

TEST_F(GlobalModule, SQLLogWithoutTimeHoldsTheStatementsOnly)
{
    const QString path = LogFile("sql-plain.log");
    Settings().SetMonitorShowTime(false);
    Sent(QStringLiteral("SELECT 1"));
    // The text in PASSWORD() must be replaced by asterisks before it gets to the file, while the
    // rest of the statement stays as sent.
    Sent(QStringLiteral("SET PASSWORD FOR 'u'@'%' = PASSWORD('s3cret')"));
    Sent(QStringLiteral("COMMIT"));
    EXPECT_EQ(ReadFile(path), QByteArray("SELECT 1;\r\nSET PASSWORD FOR 'u'@'%' = PASSWORD('***');\r\nCOMMIT;\r\n"));

    // With the time each entry opens with the header.
    Settings().SetMonitorShowTime(true);
    // Without this the plain entries would come first and the header pattern, which is tied to the
    // start, could not match.
    QFile::remove(path);
    Sent(QStringLiteral("SELECT 2"));
    const QString text = QString::fromUtf8(ReadFile(path));
    EXPECT_TRUE(kHeader.match(text).hasMatch()) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QLatin1String(" --------*/\r\n\r\nSELECT 2;\r\n")));

    // Logging off, or no file named: nothing is written.
    QFile::remove(path);
    Settings().SetLogSQLEvents(false);
    Sent(QStringLiteral("SELECT 3"));
    Settings().SetLogSQLEvents(true);
    // A name made of blanks counts as no name.
    Settings().SetSQLLogFile(QStringLiteral("   "));
    Sent(QStringLiteral("SELECT 4"));
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(GlobalModule, SQLLogLimit)
{
    const QString path = LogFile("sql-limit.log");
    Settings().SetMonitorShowTime(false);
    Settings().SetSQLLogLimit(1);
    // Chosen to sit just under the limit of 1 KB. With "SELECT 1;" and its line end, 11 bytes, the
    // file grows to 1031 bytes and passes 1024, which the second half of the test needs.
    const QByteArray filler(1020, 'x');

    // ClearSQLLog off: the limit is not used, the log grows.
    Settings().SetClearSQLLog(false);
    AppendToLogFile(path, QString::fromLatin1(filler), 0);
    Sent(QStringLiteral("SELECT 1"));
    EXPECT_EQ(ReadFile(path), filler + "SELECT 1;\r\n");

    // ClearSQLLog on: the file passing 1 KB is emptied before the entry.
    Settings().SetClearSQLLog(true);
    // The check comes before writing: the 1031 bytes are dropped and the new entry is the first in
    // the emptied file, so it is not lost itself.
    Sent(QStringLiteral("SELECT 2"));
    EXPECT_EQ(ReadFile(path), QByteArray("SELECT 2;\r\n"));
}

TEST_F(GlobalModule, CurrentDatabaseCaptionLinksAndSession)
{
    TMyDatabase *sales = module->Repository->AddDatabase();
    sales->SetAlias(QStringLiteral("Sales"));
    sales->SetName(QStringLiteral("sales_db"));
    // A table and a function, as the names of both kinds are expected among the highlighter's
    // links.
    sales->Tables()->Add()->SetName(QStringLiteral("orders"));
    sales->UDFs()->Add()->SetName(QStringLiteral("tax"));
    TMyDatabase *other = module->Repository->AddDatabase();
    other->SetAlias(QStringLiteral("Other"));

    QSignalSpy captions(module.get(), &TdmGlobal::MainCaptionChanged);
    // This is a copy of the options, so a change takes effect only when it is handed back with
    // SetEditorOptions.
    TEditorOptions options = Settings().GetEditorOptions();
    options.include(myeoShowHyperlinks);
    Settings().SetEditorOptions(options);

    EXPECT_EQ(module->MainCaption(), "Korvane Tidewell");
    module->SetCurrentDatabase(sales);
    EXPECT_EQ(module->MainCaption(), "Korvane Tidewell - Sales [sales_db]");
    EXPECT_EQ(module->SQLPars->Links(), QStringList({"orders", "tax"}));
    // The transaction object follows the current database: it points to that database's connection
    // and goes back to null when there is none.
    EXPECT_EQ(module->Transact.Connection(), &sales->Connection());
    EXPECT_TRUE(module->Transact.AutoCommit());
    module->SetCurrentDatabase(sales);
    EXPECT_EQ(captions.count(), 1) << "the current one again changes nothing";

    // Without object links in the editors the links stay as they were.
    options.exclude(myeoShowHyperlinks);
    Settings().SetEditorOptions(options);
    module->SetCurrentDatabase(other);
    // The brackets stay even when the database has no name, only an alias.
    EXPECT_EQ(module->MainCaption(), "Korvane Tidewell - Other []");
    EXPECT_EQ(module->SQLPars->Links(), QStringList({"orders", "tax"}));

    module->SetCurrentDatabase(nullptr);
    EXPECT_EQ(module->MainCaption(), "Korvane Tidewell");
    EXPECT_EQ(module->Transact.Connection(), nullptr);
    // One signal each for Sales, Other and no database. The repeated selection of Sales adds none.
    EXPECT_EQ(captions.count(), 3);
    // Called directly with no database it empties the links, although the option for links is
    // still off.
    module->FillHighlighterLinks(nullptr);
    EXPECT_TRUE(module->SQLPars->Links().isEmpty());
}

TEST_F(GlobalModule, CreationInstallsAndDestructionPrunesAndSaves)
{
    EXPECT_EQ(dmGlobal, module.get());
    EXPECT_EQ(RegisteredDatabases(), module->Repository->Databases());
    EXPECT_EQ(LocalizedMessageSource(), module->LangSource);
    EXPECT_EQ(module->Repository->Key(), QLatin1String(REPOSITORY_KEY));
    EXPECT_EQ(module->LangSource->OriginalName(), "Default");
    EXPECT_EQ(module->LangSource->DefaultFileExt(), "lng");
    EXPECT_EQ(module->escGlobal.BorderStyle, SchemeTypes::xbsFlat);
    EXPECT_EQ(module->cscGlobal.ButtonStyle, SchemeTypes::btsFlat);

    // The component's own properties never reach the registry; registrations' do.
    bool accept = true;
    // Calls the module's handler by hand. It answers through the reference, so accept is set to
    // true before each call to tell a refusal from an untouched value.
    module->Repository->OnSaveProperty()(PublishedObject(module->Repository), QStringLiteral("keywords"), accept);
    EXPECT_FALSE(accept);
    accept = true;
    TMyDatabase *kept = module->Repository->AddDatabase();
    module->Repository->OnSaveProperty()(PublishedObject(kept), QStringLiteral("Name"), accept);
    EXPECT_TRUE(accept);

    kept->SetAlias(QStringLiteral("Kept"));
    kept->SetName(QStringLiteral("kept_db"));
    // The subkeys carry the alias and not the database name. "Kept" belongs to a registration and
    // has to survive, "Gone" belongs to none and has to be removed.
    MakeKey(QLatin1String(DBFORMS_KEY) + QStringLiteral("\\Kept\\DBTools\\SQLEditor"));
    MakeKey(QLatin1String(DBFORMS_KEY) + QStringLiteral("\\Gone\\DBTools\\SQLEditor"));
    // The destructor does the pruning and saving and also withdraws the global pointers, so the
    // checks that follow must not go through the module.
    module.reset();
    EXPECT_EQ(dmGlobal, nullptr);
    EXPECT_EQ(RegisteredDatabases(), nullptr);
    EXPECT_EQ(SubKeys(QLatin1String(DBFORMS_KEY)), QStringList{"Kept"});

    // The next start loads what this one saved.
    module = std::make_unique<TdmGlobal>();
    // Stops the test if nothing was loaded, as the next lines take item 0.
    ASSERT_EQ(module->Repository->Databases()->Count(), 1);
    EXPECT_EQ(module->Repository->Databases()->GetItem(0)->Alias(), "Kept");
    EXPECT_EQ(module->Repository->Databases()->GetItem(0)->GetName(), "kept_db");
}

TEST(GlobalFunctions, SyncLanguageSourceCollapsesEqualNames)
{
    TAppLanguages languages;
    // "German" and "german" differ only in case and count as one. The first keeps its place and
    // spelling, and the later file replaces its own, giving German with de2.lng and French.
    const std::pair<const char *, const char *> items[] = {
        {"German", "/l/de.lng"}, {"French", "/l/fr.lng"}, {"german", "/l/de2.lng"}};
    for (const auto &[name, file] : items) {
        TAppLanguage *l = languages.Add();
        l->Name = QLatin1String(name);
        l->FileName = QLatin1String(file);
    }
    TQLanguageSource source;
    // An entry that is not in the application's list, to show that the source's list is replaced
    // and not added to.
    source.Languages()->Add(QStringLiteral("Old=/l/old.lng"));

    SyncLanguageSource(&source, &languages, 1);
    EXPECT_EQ(source.Languages()->List(), QStringList({"German=/l/de2.lng", "French=/l/fr.lng"}));
    EXPECT_EQ(source.ActiveLanguage(), 1);
    // The application's own list is shortened too, so an index means the same language in both
    // lists.
    ASSERT_EQ(languages.Count(), 2);
    EXPECT_EQ(languages.Items(0)->Name, "German");
    EXPECT_EQ(languages.Items(0)->FileName, "/l/de2.lng");
    EXPECT_EQ(languages.Items(1)->Name, "French");

    // An active language outside the list leaves the source's as it is.
    SyncLanguageSource(&source, &languages, 2);
    EXPECT_EQ(source.ActiveLanguage(), 1);
    SyncLanguageSource(&source, &languages, -1);
    EXPECT_EQ(source.ActiveLanguage(), 1);
}

TEST_F(GlobalModule, AChosenLanguageWhoseFileCannotBeReadIsSaid)
{
    QStringList shown;
    // Collects the messages in a list, so that their number and text can be checked.
    SetApplicationErrorBox([&](const QString &Message) { shown << Message; });
    const QString folder = Scratch(QStringLiteral("langs-unreadable"));
    // Makes a folder with the name of a language file: the path exists but cannot be read as a
    // file, which is a different failure from a missing one.
    QDir().mkpath(folder + QStringLiteral("/dir.lng"));
    tidewell::test::WriteFile(folder + QStringLiteral("/de.lng"), "[General Settings]\r\nLanguageName=Deutsch\r\n");
    TAppLanguages languages;
    const std::pair<const char *, const char *> items[] = {
        {"Deutsch", "de.lng"}, {"Gone", "gone.lng"}, {"Folder", "dir.lng"}};
    for (const auto &[name, file] : items) {
        TAppLanguage *l = languages.Add();
        l->Name = QLatin1String(name);
        l->FileName = folder + QLatin1Char('/') + QLatin1String(file);
    }
    struct Case {
        int language;
        QString said; // empty: nothing
    } cases[] = {
        {0, {}},
        {1, QStringLiteral("The language file \"%1/gone.lng\" cannot be read (it does not exist). "
                           "The program's own texts are shown.").arg(folder)},
        {-1, {}},
        {2, QStringLiteral("The language file \"%1/dir.lng\" cannot be read").arg(folder)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.language);
        // Each case is judged on its own messages, so those of the one before are dropped.
        shown.clear();
        SyncLanguageSource(module->LangSource, &languages, c.language);
        // Said once the change is through.
        QCoreApplication::processEvents();
        if (c.said.isEmpty()) {
            EXPECT_TRUE(shown.isEmpty()) << shown.join('\n').toStdString();
        } else {
            ASSERT_EQ(shown.size(), 1);
            // Only the beginning is compared, so whatever follows it in the message may vary.
            EXPECT_TRUE(shown[0].startsWith(c.said)) << shown[0].toStdString();
        }
    }
    // The kit's box again, as the rest of the program has it.
    SetApplicationErrorBox(&ShowErrorBox);
}

TEST(GlobalFunctions, EditorColorsReachTheHighlighter)
{
    TEditorColors colors;
    colors.SetDefaults();
    // Two distinct default colours, so that the checks below can tell an inherited colour from an
    // attribute's own.
    colors.DefaultAttri.Foreground = 0x111111;
    colors.DefaultAttri.Background = 0x222222;
    colors.KeyAttri.Foreground = clRed;
    colors.KeyAttri.Background = clYellow;
    colors.KeyAttri.UseDefForeground = false;
    colors.KeyAttri.UseDefBackground = true;
    colors.KeyAttri.Style = {fsBold, fsUnderline};
    colors.WrongAttri.Foreground = clMaroon;
    colors.WrongAttri.UseDefForeground = false;
    colors.LinkAttri.Foreground = clBlue;
    colors.LinkAttri.UseDefForeground = true;

    TMySQLSyn syn;
    QSignalSpy changed(&syn, &TMySQLSyn::Changed);
    ApplyEditorColors(&syn, &colors);
    EXPECT_EQ(changed.count(), 1) << "one change for the whole set";

    // The foreground is the attribute's own red, as it does not use the default. The background
    // does, so 0x222222 wins over the yellow that was set.
    const TSynAttribute key{clRed, 0x222222, {fsBold, fsUnderline}};
    EXPECT_EQ(syn.Attribute(TSynAttributeKind::Key), key);
    // One editor setting can feed several highlighter kinds: data types take the keyword colours,
    // and exceptions take those for wrong text.
    EXPECT_EQ(syn.Attribute(TSynAttributeKind::DataType), key);
    EXPECT_EQ(syn.Attribute(TSynAttributeKind::Exception).Foreground, clMaroon);
    // The link attribute asks for the default foreground, so its own blue is passed over.
    EXPECT_EQ(syn.LinkAttri().Foreground, 0x111111u);

    // A null on either side has to be accepted and to do nothing. The count below covers these
    // calls too.
    ApplyEditorColors(&syn, nullptr);
    ApplyEditorColors(nullptr, &colors);
    ApplyEditorColors(&syn, &colors);
    EXPECT_EQ(changed.count(), 1) << "the same colours again change nothing";
}

TEST(GlobalFunctions, HighlighterLinksMatchExactly)
{
    TMySQLSyn syn;
    EXPECT_EQ(syn.DefaultFilter(), "SQL files (*.sql)|*.sql");
    EXPECT_EQ(syn.LinkAttri().Foreground, clNone);
    // "table" is also an SQL word, yet it has to work as a link. Upper case and the mere beginning
    // "tab" must not match.
    syn.SetLinks({QStringLiteral("table"), QStringLiteral("tax")});
    EXPECT_TRUE(syn.IsLink(QStringLiteral("table")));
    EXPECT_FALSE(syn.IsLink(QStringLiteral("TABLE")));
    EXPECT_FALSE(syn.IsLink(QStringLiteral("tab")));
    syn.ClearLinks();
    EXPECT_FALSE(syn.IsLink(QStringLiteral("table")));
}

TEST(GlobalFunctions, AttributesOnAnEditorLexer)
{
    QsciLexerSQL lexer;
    const int style = QsciLexerSQL::Keyword;
    const QColor paper = lexer.paper(style);
    // clNone as a colour means that the lexer's own is left alone. Here it is the background, in
    // the second call the foreground, which therefore keeps the red set by this call.
    ApplySynAttribute(&lexer, style, {clRed, clNone, {fsBold, fsItalic}});
    EXPECT_EQ(lexer.color(style), QColor(255, 0, 0));
    EXPECT_EQ(lexer.paper(style), paper) << "no colour of its own: the editor's stays";
    EXPECT_TRUE(lexer.font(style).bold());
    EXPECT_TRUE(lexer.font(style).italic());
    ApplySynAttribute(&lexer, style, {clNone, clYellow, {}});
    EXPECT_EQ(lexer.color(style), QColor(255, 0, 0));
    EXPECT_EQ(lexer.paper(style), QColor(255, 255, 0));
    // Unlike the colours, an empty style set is applied: it takes the bold away again.
    EXPECT_FALSE(lexer.font(style).bold());
}

namespace {
// Serves as a window with an SQL editor in it and records each completion request, so the test
// sees which editor was asked for and with what kind.
class CompletionFrame : public QWidget, public ICodeCompletionFrame
{
public:
    // The second base marks the text field as an SQL editor; a plain QPlainTextEdit would not have
    // that type.
    struct Editor : QPlainTextEdit, ISQLEditorControl {
        using QPlainTextEdit::QPlainTextEdit;
    };
    CompletionFrame() : editor(new Editor(this)) {}
    void CodeCompletionRequest(QWidget *Editor, int Kind) override { requests.emplace_back(Editor, Kind); }
    Editor *editor;
    std::vector<std::pair<QWidget *, int>> requests;
};
} // namespace

TEST_F(GlobalModule, SmartTimerAsksTheFocusedEditorForPlainCompletion)
{
    CompletionFrame frame;
    frame.show();
    // Keyboard focus needs an active window. Without waiting, the timer could fire while no editor
    // has the focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    frame.editor->setFocus();

    // A delay of 0 is raised to 1 millisecond. Setting a delay changes only the interval and does
    // not start the timer, as the check after the second call shows.
    module->SetSmartTimerDelay(0);
    EXPECT_EQ(module->SmartTimer->interval(), 1);
    module->SetSmartTimerDelay(300);
    EXPECT_EQ(module->SmartTimer->interval(), 300);
    EXPECT_FALSE(module->SmartTimer->isActive());

    module->SetSmartTimerDelay(0);
    module->SmartTimer->start();
    // Keeps the event loop running until a request arrives, since the timer cannot fire without
    // it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !frame.requests.empty(); }));
    EXPECT_FALSE(module->SmartTimer->isActive()) << "it fires once per start";
    // Must hold before the first request is read. More than one would mean that the timer had
    // repeated.
    ASSERT_EQ(frame.requests.size(), 1u);
    EXPECT_EQ(frame.requests[0], std::make_pair(static_cast<QWidget *>(frame.editor), int(ckPlain)));
}
