// The Extract Metadata wizard: its steps and option rules, its templates, and scripts written from
// a database on the test server and run back by the command-line client.
#include "editors/wizards/ExtractMetaF.h"

#include "kit/SoExpertTree.h"
#include "platform/bars/ActionList.h"
#include "shell/RegControls.h"
#include "shell/SplashF.h"
#include "shell/SelectObjectsFr.h"
#include "sql/EditFm.h"
#include "sql/SQLScriptF.h"
#include "tests/editors/EditorDialogFixtures.h"
#include "tests/editors/wizards/DatabaseObjectsFixtures.h"
#include "tests/support/ClientScript.h"
#include "tests/support/OwnServer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <memory>

namespace {

class ExtractMetaTest : public ConnectedDatabaseTest
{
protected:
    void SetUp() override
    {
        ConnectedDatabaseTest::SetUp();
        ASSERT_TRUE(folder.isValid());
        form = std::make_unique<TfmExtractMeta>();
        form->Create();
    }
    void TearDown() override
    {
        form.reset();
        if (TfmSQLScript *window = SQLScriptWindow()) {
            window->SetSaved(true);
            delete window;
        }
        ConnectedDatabaseTest::TearDown();
    }

    QStringList StepCaptions() const { return form->ExpertTree->ItemList(); }
    // The pages Next shows from the first step to the last.
    QStringList PagesByNext()
    {
        QStringList pages{form->pcWizard->currentWidget()->objectName()};
        while (form->buNext->isEnabled()) {
            form->buNext->click();
            pages << form->pcWizard->currentWidget()->objectName();
        }
        return pages;
    }
    void BackToStart()
    {
        while (form->buBack->isEnabled())
            form->buBack->click();
    }
    // Moves the named entries of a picker's Available list to Selected.
    static void Pick(TSelectObjectsFrame *Frame, const QStringList &Names)
    {
        for (const QString &name : Names) {
            const auto found = Frame->tlAvailable->findItems(name, Qt::MatchExactly);
            ASSERT_EQ(found.size(), 1) << name.toStdString();
            Frame->tlAvailable->clearSelection();
            Frame->tlAvailable->setCurrentItem(found.first());
            found.first()->setSelected(true);
            Frame->buSelectClick();
        }
    }
    // The picks of a picker made exactly the named entries (the data page starts with every table
    // picked).
    static void PickOnly(TSelectObjectsFrame *Frame, const QStringList &Names)
    {
        Frame->buRemoveAllClick();
        Pick(Frame, Names);
    }
    // Lets the 400 ms timer list the objects.
    void WaitForObjects()
    {
        EXPECT_TRUE(modaldriver::WaitUntil([this] { return !form->Timer->isActive(); }));
    }
    QString ToFile(const QString &Name) const { return folder.filePath(Name); }
    // On the options page with every object and every table's rows chosen, the script to File
    // (none: into the SQL Script window).
    void ToOptionsWithEverything(const QString &File)
    {
        if (File.isEmpty()) {
            form->SetScriptOption(0);
        } else {
            form->edFileName->setText(File);
            form->chLoadToEditor->setChecked(false);
        }
        form->chExtractData->click();
        form->buNext->click();
        form->chSelAll->setChecked(true);
        form->buNext->click();
        ASSERT_EQ(form->pcWizard->currentWidget(), form->tsDataObjects);
        form->fmSelectDataTables->buSelectAllClick();
        form->buNext->click();
        ASSERT_EQ(form->pcWizard->currentWidget(), form->tsExtractOptions);
    }
    // Runs Extract, answering the end message; the texts of the message boxes.
    QStringList Extract(int Answer = mrOk)
    {
        form->aExtract->Update();
        EXPECT_TRUE(form->aExtract->isEnabled());
        MessageBoxes boxes(Answer);
        form->buFinish->click();
        return boxes.texts;
    }

    QTemporaryDir folder;
    std::unique_ptr<TfmExtractMeta> form;
};

QByteArray ReadAll(const QString &Path)
{
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The accounts an end message names as DEFINERs, each as "account: objects" with its objects sorted.
QStringList DefinerAccountsOf(const QString &Message)
{
    static const QRegularExpression paragraph(
        QStringLiteral("\n\nThe script's objects name these DEFINER accounts, which the server that loads it must have \\(an "
                       "object whose definer is missing fails when it is used\\): (.*)\\.$"));
    const QRegularExpressionMatch m = paragraph.match(Message);
    if (!m.hasMatch())
        return {QStringLiteral("<no paragraph>")};
    QStringList out;
    for (const QString &entry : m.captured(1).split(QStringLiteral("; "))) {
        QStringList objects = entry.section(QStringLiteral(" ("), 1).chopped(1).split(QStringLiteral(", "));
        objects.sort();
        out << entry.section(QStringLiteral(" ("), 0, 0) + QStringLiteral(": ") + objects.join(QStringLiteral(", "));
    }
    out.sort();
    return out;
}

// The account the test's session makes objects under, as a CREATE text names it.
QString SessionAccount(tidewell::test::TestDatabase &Db)
{
    const QString user = Db.scalar(QStringLiteral("SELECT CURRENT_USER()"));
    const qsizetype at = user.lastIndexOf(QLatin1Char('@'));
    return QStringLiteral("`%1`@`%2`").arg(user.left(at), user.mid(at + 1));
}


// The objects of databaseobjects::Create as the end message names them, sorted.
const QString kFixtureObjects = QStringLiteral("event `purge_audit`, function `doubled`, procedure `add_order`, "
                                               "trigger `orders_audit`, view `all_big`, view `big_orders`");

// A table's row count and checksum on the server.
QString Checksum(const QString &Database, const QString &Table)
{
    MYSQL *mysql = tidewell::test::ConnectRaw(Database);
    if (!mysql)
        return QStringLiteral("<no connection>");
    QString out;
    const QByteArray sql = QStringLiteral("CHECKSUM TABLE `%1` EXTENDED").arg(Table).toUtf8();
    if (mysql_query(mysql, sql.constData()) == 0) {
        if (MYSQL_RES *res = mysql_store_result(mysql)) {
            if (MYSQL_ROW row = mysql_fetch_row(res))
                out = QString::fromUtf8(row[1] ? row[1] : "<null>");
            mysql_free_result(res);
        }
    } else {
        out = QString::fromUtf8(mysql_error(mysql));
    }
    mysql_close(mysql);
    return out;
}

TEST_F(ExtractMetaTest, StepsAndPagesFollowTheExtractTypeBoxes)
{
    EXPECT_EQ(form->cbDatabases->count(), 1);
    EXPECT_EQ(form->Database, database) << "the only connected database";
    form->rbAutoLoad->setChecked(true);
    const QString type = QStringLiteral("Select Extract Type");
    const QString meta = QStringLiteral("Select Meta Objects");
    const QString data = QStringLiteral("Select Data Tables");
    const QString options = QStringLiteral("Set Extract Options");
    const struct {
        bool meta, data;
        QStringList steps, pages;
    } cases[] = {
        {true, false, {type, meta, options}, {"tsExtractType", "tsMetaObjects", "tsExtractOptions"}},
        {true, true, {type, meta, data, options}, {"tsExtractType", "tsMetaObjects", "tsDataObjects", "tsExtractOptions"}},
        {false, true, {type, data, options}, {"tsExtractType", "tsDataObjects", "tsExtractOptions"}},
        {true, true, {type, meta, data, options}, {"tsExtractType", "tsMetaObjects", "tsDataObjects", "tsExtractOptions"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("meta %1 data %2").arg(c.meta).arg(c.data).toStdString());
        BackToStart();
        // Clicked as the user does: on first, then off.
        for (QCheckBox *box : {form->chExtractMeta, form->chExtractData})
            if (!box->isChecked() && (box == form->chExtractMeta ? c.meta : c.data))
                box->click();
        for (QCheckBox *box : {form->chExtractMeta, form->chExtractData})
            if (box->isChecked() && !(box == form->chExtractMeta ? c.meta : c.data))
                box->click();
        EXPECT_EQ(StepCaptions(), c.steps);
        EXPECT_EQ(PagesByNext(), c.pages);
    }

    // The last box that is on stays on: clicking it off turns the other one on.
    BackToStart();
    form->chExtractMeta->click();
    ASSERT_FALSE(form->chExtractMeta->isChecked());
    ASSERT_TRUE(form->chExtractData->isChecked());
    form->chExtractData->click();
    EXPECT_FALSE(form->chExtractData->isChecked());
    EXPECT_TRUE(form->chExtractMeta->isChecked());
    EXPECT_EQ(StepCaptions(), (QStringList{type, meta, options}));
}

TEST_F(ExtractMetaTest, BlankOrAllSpaceFileNameHoldsNextAndExtract)
{
    form->chSelAll->setChecked(true);
    const struct {
        int option;
        QString name;
        bool enabled;
    } cases[] = {
        {1, "", false}, {1, "   ", false}, {1, " x.sql ", true}, {0, "", true}, {0, "   ", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("option %1 name '%2'").arg(c.option).arg(c.name).toStdString());
        form->SetScriptOption(c.option);
        form->edFileName->setText(c.name);
        form->aExtract->Update();
        EXPECT_EQ(form->buNext->isEnabled(), c.enabled);
        EXPECT_EQ(form->aExtract->isEnabled(), c.enabled);
        EXPECT_EQ(form->buFinish->isEnabled(), c.enabled);
        EXPECT_EQ(form->edFileName->isEnabled(), c.option == 1);
    }
    // Nothing picked and not everything: no extraction either.
    form->chSelAll->setChecked(false);
    form->aExtract->Update();
    EXPECT_FALSE(form->aExtract->isEnabled());
}

TEST_F(ExtractMetaTest, DataOnlyScriptHasNoDatabaseOrDropStatements)
{
    db.exec("CREATE TABLE t (id INT PRIMARY KEY, v VARCHAR(10))");
    db.exec("INSERT INTO t VALUES (1, 'a'), (2, 'b')");
    form->edFileName->setText(ToFile(QStringLiteral("data.sql")));
    form->chLoadToEditor->setChecked(false);
    form->chExtractData->click();
    form->chExtractMeta->click();
    ASSERT_EQ(PagesByNext().last(), QStringLiteral("tsExtractOptions"));
    for (QCheckBox *box : {form->chAddCreate, form->chUseDropDB, form->chUseDropObjects}) {
        EXPECT_FALSE(box->isChecked()) << box->objectName().toStdString();
        EXPECT_FALSE(box->isEnabled()) << box->objectName().toStdString();
    }
    form->buBack->click();
    ASSERT_EQ(form->pcWizard->currentWidget(), form->tsDataObjects);
    PickOnly(form->fmSelectDataTables, {QStringLiteral("t")});
    EXPECT_EQ(Extract(), QStringList{QStringLiteral("Extracting completed successfully!")});
    const QString script = QString::fromUtf8(ReadAll(ToFile(QStringLiteral("data.sql"))));
    EXPECT_TRUE(script.contains(QStringLiteral("INSERT INTO `t`"))) << script.toStdString();
    for (const char *absent : {"CREATE DATABASE", "DROP ", "CREATE TABLE"})
        EXPECT_FALSE(script.contains(QLatin1String(absent))) << absent;
    EXPECT_EQ(form->ModalResult(), mrOk) << "the wizard closes after the run";
}

TEST_F(ExtractMetaTest, ScriptRunByTheClientRebuildsTheDatabase)
{
    // Every function of the server goes into the script, which creates them again.
    const tidewell::test::ServerFunctionsLock everyFunction(tidewell::test::ServerFunctionsLock::Mode::Exclusive);
    db.exec("CREATE TABLE c (id INT PRIMARY KEY, name VARCHAR(40)) ENGINE=InnoDB");
    db.exec("CREATE TABLE b (id INT PRIMARY KEY, c_id INT, FOREIGN KEY (c_id) REFERENCES c (id)) ENGINE=InnoDB");
    db.exec("CREATE TABLE a (id INT PRIMARY KEY, b_id INT, note TEXT, FOREIGN KEY (b_id) REFERENCES b (id)) ENGINE=InnoDB");
    db.exec("CREATE TABLE tree (id INT PRIMARY KEY, parent INT, FOREIGN KEY (parent) REFERENCES tree (id)) ENGINE=InnoDB");
    db.exec("INSERT INTO c VALUES (1, 'it''s'), (2, 'say \"hi\"\\\\ back\\\\slash'), (3, NULL)");
    db.exec("INSERT INTO b VALUES (10, 1), (20, 2)");
    db.exec("INSERT INTO a VALUES (100, 10, 'line one\\nline two\\r\\nthree'), (200, NULL, 'Grüße ✓')");
    db.exec("INSERT INTO tree VALUES (1, NULL), (3, 1)");
    db.exec("INSERT INTO tree VALUES (2, 3)");
    const QStringList tables{"a", "b", "c", "tree"};
    QStringList before;
    for (const QString &t : tables)
        before << Checksum(db.name(), t);

    form->edFileName->setText(ToFile(QStringLiteral("whole.sql")));
    form->chLoadToEditor->setChecked(false);
    form->chExtractData->click();
    form->buNext->click();
    form->buNext->click();
    WaitForObjects();
    ASSERT_EQ(form->pcWizard->currentWidget(), form->tsDataObjects);
    PickOnly(form->fmSelectDataTables, tables);
    form->buBack->click();
    // Everything, as the server has it when the run starts: a table made after the lists were filled
    // is in the script.
    form->chSelAll->setChecked(true);
    EXPECT_FALSE(form->paObjects->isEnabled());
    db.exec("CREATE TABLE later (id INT)");
    form->buNext->click();
    form->buNext->click();
    ASSERT_EQ(form->pcWizard->currentWidget(), form->tsExtractOptions);
    EXPECT_TRUE(form->chDisableForeignChecks->isChecked());
    form->chUseDropDB->setChecked(true);
    form->edRecsInBlock->setValue(2);
    EXPECT_EQ(Extract(), QStringList{QStringLiteral("Extracting completed successfully!")});
    EXPECT_TRUE(form->laExtracting->text().isEmpty());

    const QString script = QString::fromUtf8(ReadAll(ToFile(QStringLiteral("whole.sql"))));
    const QStringList lines = script.split(QStringLiteral("\r\n"));
    ASSERT_GT(lines.size(), 7);
    EXPECT_EQ(lines.at(0), QStringLiteral("# Korvane Tidewell ") + GetAppFileVersion());
    EXPECT_EQ(lines.at(1), QStringLiteral("# ") + QString(39, QLatin1Char('-')));
    EXPECT_EQ(lines.at(2), QStringLiteral("# Host     : ") + database->GetHost());
    EXPECT_EQ(lines.at(3), QStringLiteral("# Port     : ") + database->GetPort());
    EXPECT_EQ(lines.at(4), QStringLiteral("# Database : ") + db.name());
    EXPECT_EQ(lines.at(5), QString());
    EXPECT_EQ(lines.at(6), QString());
    EXPECT_TRUE(script.contains(QStringLiteral("CREATE TABLE `later`")));
    EXPECT_TRUE(script.contains(QStringLiteral("DROP DATABASE IF EXISTS `%1`;").arg(db.name())));

    // The script drops the database and builds it again, rows and all.
    database->Disconnect();
    EXPECT_EQ(tidewell::test::RunClientScript(ToFile(QStringLiteral("whole.sql"))), QString());
    QStringList after;
    for (const QString &t : tables)
        after << Checksum(db.name(), t);
    EXPECT_EQ(after, before);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT note FROM a WHERE id = 100")), QStringLiteral("line one\nline two\r\nthree"));
}

// Every object with its rows, without CREATE DATABASE: the command-line client loads the script into
// an empty database of another name on a second server.
TEST_F(ExtractMetaTest, EveryObjectLoadsByTheClientIntoADatabaseOfAnotherNameOnASecondServer)
{
    // Every function of the server goes into the script, which creates them again.
    const tidewell::test::ServerFunctionsLock everyFunction(tidewell::test::ServerFunctionsLock::Mode::Exclusive);
    databaseobjects::Create(db);
    const tidewell::test::OwnServer peer;
    ASSERT_TRUE(peer.Running());
    const QString file = ToFile(QStringLiteral("objects.sql"));
    ASSERT_NO_FATAL_FAILURE(ToOptionsWithEverything(file));
    form->chAddCreate->setChecked(false);
    const QStringList texts = Extract();
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts.first().startsWith(QStringLiteral("Extracting completed successfully!\n\n"))) << texts.first().toStdString();
    EXPECT_EQ(DefinerAccountsOf(texts.first()), QStringList{SessionAccount(db) + QStringLiteral(": ") + kFixtureObjects});

    const QString script = QString::fromUtf8(ReadAll(file));
    EXPECT_EQ(script.count(db.name()), 1) << "only the header names the database";
    EXPECT_FALSE(script.contains(QStringLiteral("\r\nUSE ")));
    tidewell::test::TestDatabase copy(peer.Settings());
    ASSERT_EQ(tidewell::test::RunClientScript(peer.Settings(), file, {copy.name()}), QString());
    databaseobjects::ExpectSameDatabase(copy, db);
}

// A second server without the library of the database's user-defined function: the command-line
// client, without --force, stops at the function, which the script makes after everything else
// (only settings are restored after it), so every table's rows, the views, routines, trigger and
// event are there. The end message says which libraries the target server needs.
TEST_F(ExtractMetaTest, AScriptRunOnAServerWithoutAFunctionsLibraryLosesOnlyTheFunction)
{
    const tidewell::test::ServerFunctionsLock everyFunction(tidewell::test::ServerFunctionsLock::Mode::Exclusive);
    databaseobjects::Create(db);
    const databaseobjects::LibraryFunction function(db);
    const tidewell::test::OwnServer peer;
    ASSERT_TRUE(peer.Running());
    const QString file = ToFile(QStringLiteral("udf.sql"));
    ASSERT_NO_FATAL_FAILURE(ToOptionsWithEverything(file));
    form->chAddCreate->setChecked(false);
    const QStringList texts = Extract();
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts.first().startsWith(QStringLiteral("Extracting completed successfully!\n\nThe script creates user-defined "
                                                        "functions whose libraries the target server must have in its plugin "
                                                        "folder: `twudf_one` (twtestudf.so).\n\n")))
        << texts.first().toStdString();
    EXPECT_EQ(DefinerAccountsOf(texts.first()), QStringList{SessionAccount(db) + QStringLiteral(": ") + kFixtureObjects});

    const QString script = QString::fromUtf8(ReadAll(file));
    tidewell::test::TestDatabase copy(peer.Settings());
    const QString error = tidewell::test::RunClientScript(peer.Settings(), file, {copy.name()});
    // The client's one error (it may echo the statement first).
    static const QRegularExpression refused(
        QStringLiteral("^ERROR 1126 \\(HY000\\) at line (\\d+): Can't open shared library 'twtestudf.so'"),
        QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = refused.match(error);
    ASSERT_TRUE(error.startsWith(QLatin1String("exit 1: ")) && m.hasMatch()) << error.toStdString();
    EXPECT_EQ(error.count(QRegularExpression(QStringLiteral("^ERROR "), QRegularExpression::MultilineOption)), 1)
        << error.toStdString();
    // The client names the line of the function's statement; after it come only the settings restored.
    const QStringList lines = script.split(QLatin1Char('\n'));
    const int at = m.captured(1).toInt();
    ASSERT_GE(at, 1);
    ASSERT_LE(at, lines.size());
    EXPECT_TRUE(lines.at(at - 1).startsWith(QLatin1String("CREATE FUNCTION `twudf_one` RETURNS INTEGER SONAME 'twtestudf.so';")))
        << lines.at(at - 1).toStdString();
    for (const QString &line : lines.mid(at))
        EXPECT_TRUE(line.trimmed().isEmpty() || line.startsWith(QLatin1String("SET "))) << line.toStdString();
    databaseobjects::ExpectSameDatabase(copy, db);
    EXPECT_EQ(copy.scalar(QStringLiteral("SELECT COUNT(*) FROM mysql.func")), QStringLiteral("0"));
}

namespace {
// The captions of an explorer node's children.
QStringList Children(QTreeWidgetItem *Node)
{
    QStringList out;
    for (int i = 0; Node && i < Node->childCount(); ++i)
        out << Node->child(i)->text(0);
    return out;
}
} // namespace

// The script of every object, loaded into the SQL Script window: its statement explorer files each
// statement as what it creates, the function under UDFs, and nothing under Unknown.
TEST_F(ExtractMetaTest, TheScriptWindowsExplorerFilesEveryStatementOfAnExtractedScript)
{
    const tidewell::test::ServerFunctionsLock everyFunction(tidewell::test::ServerFunctionsLock::Mode::Exclusive);
    databaseobjects::Create(db);
    const databaseobjects::LibraryFunction function(db);
    ASSERT_NO_FATAL_FAILURE(ToOptionsWithEverything(QString()));
    ASSERT_EQ(Extract().size(), 1);
    TfmSQLScript *window = SQLScriptWindow();
    ASSERT_NE(window, nullptr);
    window->Engine.TimerTimer();
    QTreeWidget *explorer = window->tlExplorer;
    ASSERT_EQ(explorer->topLevelItemCount(), 6);
    const auto group = [explorer](int Index) { return explorer->topLevelItem(Index); };
    EXPECT_EQ(Children(group(0)), QStringList{db.name()});
    EXPECT_EQ(Children(group(0)->child(0)), (QStringList{"Create " + db.name(), "Use " + db.name()}));
    EXPECT_EQ(Children(group(1)), (QStringList{"audit", "orders"}));
    EXPECT_EQ(Children(group(1)->child(1)), (QStringList{"Create orders", "Insert into orders"}));
    // The library's function carries its statement itself: its kind has no verb.
    EXPECT_EQ(group(2)->text(0), QStringLiteral("UDFs"));
    EXPECT_EQ(Children(group(2)), QStringList{"twudf_one"});
    EXPECT_EQ(Children(group(3)), QStringList{});
    EXPECT_EQ(group(5)->text(0), QStringLiteral("Unknown"));
    EXPECT_EQ(Children(group(5)), QStringList{});
    // The views, routines, trigger and event, which no group names, are known statements.
    const QStringList known = Children(group(4));
    for (const char *created : {"VIEW `?all_big`? ", "VIEW `?big_orders`? ", "FUNCTION `?doubled`?\\(",
                                "PROCEDURE `?add_order`?\\(", "TRIGGER `?orders_audit`? ", "EVENT `?purge_audit`? "}) {
        const QRegularExpression statement(QStringLiteral("^CREATE .*") + QLatin1String(created));
        EXPECT_EQ(known.filter(statement).size(), 1) << created << "\n" << known.join('\n').toStdString();
    }
}

// Picked tables leave the views, routines, triggers and events out: the end message names each and
// says that the script is incomplete.
TEST_F(ExtractMetaTest, PickedTablesLeaveTheOtherObjectsOutAndTheEndSaysSo)
{
    databaseobjects::Create(db);
    form->edFileName->setText(ToFile(QStringLiteral("picked.sql")));
    form->chLoadToEditor->setChecked(false);
    form->buNext->click();
    WaitForObjects();
    for (const char *view : {"all_big", "big_orders"})
        EXPECT_TRUE(form->fmSelectExtractObjects->tlAvailable->findItems(view, Qt::MatchExactly).isEmpty())
            << view << ": a view is no table to pick";
    Pick(form->fmSelectExtractObjects, {QStringLiteral("audit"), QStringLiteral("orders")});
    const QStringList texts = Extract();
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts.first().startsWith(QStringLiteral(
        "Extracting completed, but the script is incomplete: 6 of the database's objects are not in it.\n")))
        << texts.first().toStdString();
    EXPECT_EQ(databaseobjects::LeftOutLinesOf(texts.first()), databaseobjects::LeftOutLines());
    const QString script = QString::fromUtf8(ReadAll(ToFile(QStringLiteral("picked.sql"))));
    EXPECT_TRUE(script.contains(QStringLiteral("CREATE TABLE `orders`")));
    for (const char *absent : {"VIEW", "PROCEDURE", "TRIGGER", "EVENT", "DELIMITER"})
        EXPECT_FALSE(script.contains(QLatin1String(absent))) << absent;
    // With CREATE DATABASE the script opens its database.
    EXPECT_TRUE(script.contains(QStringLiteral("\r\nUSE `%1`;\r\n").arg(db.name())));
}

TEST_F(ExtractMetaTest, CancelDuringRowsInterruptsAndTheTemporaryScriptStaysPrivate)
{
    db.exec("CREATE TABLE big (id INT PRIMARY KEY, v VARCHAR(20))");
    db.exec("INSERT INTO big SELECT seq, CONCAT('row ', seq) FROM seq_1_to_3000");
    // A link planted where a shared temporary file would be: its target must stay as it is.
    const QString planted = QDir::temp().filePath(QStringLiteral("extract.sql"));
    const QString target = ToFile(QStringLiteral("victim.txt"));
    {
        QFile victim(target);
        ASSERT_TRUE(victim.open(QIODevice::WriteOnly));
        victim.write("precious");
    }
    QFile::remove(planted);
    const bool linked = QFile::link(target, planted);

    form->SetScriptOption(0);
    form->chExtractData->click();
    form->buNext->click();
    form->buNext->click();
    PickOnly(form->fmSelectDataTables, {QStringLiteral("big")});
    // The user presses Cancel while the rows are read. The script goes meanwhile to a folder of
    // the run's own, readable by the user only.
    int cancels = 0;
    QString file;
    QFileDevice::Permissions folderPermissions;
    const int id = DbMonitor::Instance().Subscribe([&](const DbMonitorEvent &e) {
        if (e.Sql.contains(QLatin1String("FROM `big`")) && cancels++ == 0) {
            file = form->ScriptFile();
            folderPermissions = QFileInfo(QFileInfo(file).absolutePath()).permissions();
            form->buFirst->click();
        }
    });
    const QStringList texts = Extract();
    DbMonitor::Instance().Unsubscribe(id);
    EXPECT_EQ(texts, QStringList{QStringLiteral("Interrupted by user!")});
    EXPECT_GE(cancels, 1);

    EXPECT_NE(QFileInfo(file).absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
    EXPECT_EQ(QFileInfo(file).fileName(), QStringLiteral("extract.sql"));
    EXPECT_EQ(folderPermissions & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions{});

    // The partial script is in the SQL Script window, marked changed, named by what it holds and
    // without a file: the temporary one is gone, and Save asks for a name.
    TfmSQLScript *window = SQLScriptWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(file).absolutePath()));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("SQL Script [Extract of %1]").arg(db.name()));
    EXPECT_TRUE(window->FileName().isEmpty());
    EXPECT_FALSE(window->Saved());
    const QString text = window->frmEdit->GetEditorText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("# Korvane Tidewell "))) << text.left(80).toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("'row 3000'"))) << "stopped before the end";
    if (linked) {
        EXPECT_EQ(ReadAll(target), QByteArray("precious"));
        QFile::remove(planted);
    }
}

TEST_F(ExtractMetaTest, ExistingFileIsReplacedOnlyAfterYesAndAFailedRunKeepsIt)
{
    db.exec("CREATE TABLE t (id INT PRIMARY KEY, v VARCHAR(200))");
    db.exec("INSERT INTO t SELECT seq, REPEAT('x', 200) FROM seq_1_to_20000");
    const QString file = ToFile(QStringLiteral("old.sql"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("-- the user's own script");
    }
    form->chLoadToEditor->setChecked(false);
    form->edFileName->setText(file);
    form->chExtractData->click();
    form->chExtractMeta->click();
    form->buNext->click();
    PickOnly(form->fmSelectDataTables, {QStringLiteral("t")});

    // No: nothing is written and the wizard stays.
    EXPECT_EQ(Extract(mrNo), QStringList{QStringLiteral("The file \"%1\" already exists.\nDo you want to replace it?").arg(file)});
    EXPECT_EQ(ReadAll(file), QByteArray("-- the user's own script"));
    EXPECT_EQ(form->ModalResult(), mrNone);

    // Yes, but the run fails (the server drops the connection while the rows come): the old file
    // stays, the wizard too.
    bool killed = false;
    const int id = DbMonitor::Instance().Subscribe([&](const DbMonitorEvent &e) {
        if (killed || !e.Sql.contains(QLatin1String("FROM `t`")))
            return;
        killed = true;
        for (const QString &thread : db.column(QStringLiteral("SELECT ID FROM information_schema.PROCESSLIST WHERE DB = '%1' "
                                                             "AND ID <> CONNECTION_ID()")
                                                  .arg(db.name())))
            db.exec(QStringLiteral("KILL CONNECTION %1").arg(thread));
    });
    const QStringList texts = Extract(mrYes);
    DbMonitor::Instance().Unsubscribe(id);
    ASSERT_EQ(texts.size(), 2) << texts.join('|').toStdString();
    EXPECT_NE(texts.at(1), QStringLiteral("Extracting completed successfully!"));
    // The server's error, then what became of the file.
    EXPECT_TRUE(texts.at(1).endsWith(
        QStringLiteral("\n\nThe file \"%1\" was not written. The file that was there is kept as it was.").arg(file)))
        << texts.at(1).toStdString();
    EXPECT_EQ(ReadAll(file), QByteArray("-- the user's own script"));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"old.sql"}) << "no file of the run left";
    EXPECT_EQ(form->ModalResult(), mrNone);
    EXPECT_TRUE(form->buBack->isEnabled());
    form->aExtract->Update();
    EXPECT_TRUE(form->aExtract->isEnabled());
}

// Cancel while the rows are read, the script going to a file of the user's: the file that was
// there stays byte for byte with its permissions (a new one is not made), no file of the run is
// left, nothing goes to the Script window, and the end message says the file was not written.
TEST_F(ExtractMetaTest, CancelWithAScriptToAFileKeepsTheFileThatWasThere)
{
    db.exec("CREATE TABLE big (id INT PRIMARY KEY, v VARCHAR(20))");
    db.exec("INSERT INTO big SELECT seq, CONCAT('row ', seq) FROM seq_1_to_3000");
    for (const bool existed : {true, false}) {
        SCOPED_TRACE(existed ? "over a file" : "a new file");
        const QString file = ToFile(existed ? QStringLiteral("kept.sql") : QStringLiteral("new.sql"));
        if (existed) {
            tidewell::test::WriteFile(file, "-- the user's own script\n");
            ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        }
        const QFileDevice::Permissions permissions = QFileInfo(file).permissions();
        const QStringList before = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
        // A wizard of its own for each run: a run closes it.
        form = std::make_unique<TfmExtractMeta>();
        form->Create();
        form->edFileName->setText(file);
        form->chLoadToEditor->setChecked(true);
        form->chExtractData->click();
        form->buNext->click();
        form->buNext->click();
        PickOnly(form->fmSelectDataTables, {QStringLiteral("big")});
        int cancels = 0;
        const int id = DbMonitor::Instance().Subscribe([&](const DbMonitorEvent &e) {
            if (e.Sql.contains(QLatin1String("FROM `big`")) && cancels++ == 0)
                form->buFirst->click();
        });
        const QStringList texts = Extract(mrYes);
        DbMonitor::Instance().Unsubscribe(id);
        EXPECT_GE(cancels, 1);
        QString end = QStringLiteral("Interrupted by user!\n\nThe file \"%1\" was not written.").arg(file);
        if (existed)
            end += QStringLiteral(" The file that was there is kept as it was.");
        EXPECT_EQ(texts.value(texts.size() - 1), end) << texts.join('|').toStdString();
        EXPECT_EQ(ReadAll(file), existed ? QByteArray("-- the user's own script\n") : QByteArray("<missing>"));
        EXPECT_EQ(QFileInfo(file).permissions(), permissions);
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), before);
        EXPECT_EQ(SQLScriptWindow(), nullptr);
    }
}

TEST_F(ExtractMetaTest, TemplateKeysAndExactCaseLoading)
{
    db.exec("CREATE TABLE Alpha (id INT)");
    db.exec("CREATE TABLE beta (id INT)");
    db.exec("CREATE TABLE gamma (id INT)");
    form->chExtractData->click();
    form->edFileName->setText(QStringLiteral("/tmp/out.sql"));
    form->buNext->click();
    WaitForObjects();
    Pick(form->fmSelectExtractObjects, {QStringLiteral("beta"), QStringLiteral("Alpha")});
    form->buNext->click();
    PickOnly(form->fmSelectDataTables, {QStringLiteral("gamma")});
    form->buNext->click();
    form->edRecsInBlock->setValue(77);
    form->chUseDropObjects->setChecked(true);
    const QString saved = ToFile(QStringLiteral("t.emt"));
    form->SaveTemplate(saved);

    const QStringList expected{
        "[General]", "ExtractMetadata=1", "ExtractData=1", "ExtractAll=0", "ScriptOptions=1", "FileName=/tmp/out.sql",
        "", "[Options]", "GenerateCreateDB=1", "GenerateDropStatements=1", "GenerateDropDBStatements=0", "CommitAfter=77",
        "InsertCommit=1", "DataAfterDefinition=0", "LoadToEditor=1",
        "", "[Tables]", "Count=2", "Table_0=Alpha", "Table_1=beta",
        "", "[UDFs]", "Count=0",
        "", "[DataTables]", "Count=1", "DataTable_0=gamma", ""};
    EXPECT_EQ(QString::fromUtf8(ReadAll(saved)).split(QStringLiteral("\r\n")), expected + QStringList{""});

    // Loading into a fresh wizard: names match only in their exact case; a missing Count is none.
    const QString edited = ToFile(QStringLiteral("edited.emt"));
    {
        QFile f(edited);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[General]\r\nExtractData=0\r\nFileName=\r\n[Tables]\r\nCount=3\r\nTable_0=alpha\r\nTable_1=gamma\r\n"
                "Table_2=nothing\r\n[DataTables]\r\nDataTable_0=beta\r\n");
    }
    TfmExtractMeta fresh;
    fresh.Create();
    fresh.edFileName->setText(QStringLiteral("before.sql"));
    fresh.LoadTemplate(edited);
    QStringList picks;
    fresh.fmSelectExtractObjects->GetSelectedObjects(TSelectObjectsFrame::otTables, &picks);
    EXPECT_EQ(picks, QStringList{QStringLiteral("gamma")});
    fresh.fmSelectDataTables->GetSelectedObjects(TSelectObjectsFrame::otTables, &picks);
    EXPECT_EQ(picks, QStringList{});
    EXPECT_TRUE(fresh.edFileName->text().isEmpty()) << "an empty FileName empties the box";
    EXPECT_FALSE(fresh.chExtractData->isChecked());

    // The whole saved template comes back.
    fresh.LoadTemplate(saved);
    fresh.fmSelectExtractObjects->GetSelectedObjects(TSelectObjectsFrame::otTables, &picks);
    EXPECT_EQ(QSet<QString>(picks.begin(), picks.end()), (QSet<QString>{"beta", "Alpha"}));
    EXPECT_EQ(fresh.edRecsInBlock->value(), 77);
    EXPECT_TRUE(fresh.chExtractData->isChecked());
    EXPECT_EQ(fresh.ExpertTree->Items()->Count(), 4);

    // A missing template, and a target that cannot be deleted (a folder), change nothing.
    try {
        fresh.LoadTemplate(ToFile(QStringLiteral("none.emt")));
        ADD_FAILURE() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Could not find the template file %1!").arg(ToFile("none.emt")));
    }
    EXPECT_EQ(fresh.edRecsInBlock->value(), 77);
    const QString blocked = ToFile(QStringLiteral("blocked.emt"));
    ASSERT_TRUE(QDir().mkpath(blocked + QStringLiteral("/inside")));
    try {
        fresh.SaveTemplate(blocked);
        ADD_FAILURE() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("File write error!"));
    }
    EXPECT_TRUE(QFileInfo(blocked + QStringLiteral("/inside")).isDir());
}

} // namespace

// The end message names each account the script's objects are made under, with its objects: the
// server that loads the script must have them.
TEST_F(ExtractMetaTest, TheEndNamesTheDefinerAccountsTheScriptsObjectsNeed)
{
    // Every function of the server goes into the script: no other test's function may be there meanwhile.
    const tidewell::test::ServerFunctionsLock everyFunction(tidewell::test::ServerFunctionsLock::Mode::Exclusive);
    const databaseobjects::ForeignDefinerObjects owned(db);
    db.exec("CREATE VIEW mine AS SELECT id FROM stock");
    const QString file = ToFile(QStringLiteral("definers.sql"));
    ASSERT_NO_FATAL_FAILURE(ToOptionsWithEverything(file));
    const QStringList texts = Extract();
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts.first().startsWith(QStringLiteral("Extracting completed successfully!\n\n"))) << texts.first().toStdString();
    QStringList objects = databaseobjects::ForeignDefinerObjects::Objects();
    objects.sort();
    QStringList expected{owned.Definer() + QStringLiteral(": ") + objects.join(QStringLiteral(", ")),
                         SessionAccount(db) + QStringLiteral(": view `mine`")};
    expected.sort();
    EXPECT_EQ(DefinerAccountsOf(texts.first()), expected) << texts.first().toStdString();
    const QString script = QString::fromUtf8(ReadAll(file));
    EXPECT_EQ(script.count(QStringLiteral("DEFINER=") + owned.Definer()), 4) << script.toStdString();

    // Picked tables carry no such object: no paragraph.
    form.reset();
    form = std::make_unique<TfmExtractMeta>();
    form->Create();
    form->edFileName->setText(ToFile(QStringLiteral("tables.sql")));
    form->chLoadToEditor->setChecked(false);
    form->buNext->click();
    WaitForObjects();
    Pick(form->fmSelectExtractObjects, {QStringLiteral("stock")});
    const QStringList picked = Extract();
    ASSERT_EQ(picked.size(), 1);
    EXPECT_FALSE(picked.first().contains(QLatin1String("DEFINER"))) << picked.first().toStdString();
}

// With Extract Data on, every table's rows are in the script unless the user takes tables out; the
// data page need not even be shown. None picked is said before anything is written.
TEST_F(ExtractMetaTest, EveryTablesRowsByDefaultAndNonePickedIsSaidBeforeTheRun)
{
    // Every function of the server goes into the script: no other test's function may be there meanwhile.
    const tidewell::test::ServerFunctionsLock everyFunction(tidewell::test::ServerFunctionsLock::Mode::Exclusive);
    db.exec("CREATE TABLE one (id INT PRIMARY KEY)");
    db.exec("CREATE TABLE two (id INT PRIMARY KEY, v VARCHAR(5))");
    db.exec("INSERT INTO one VALUES (1), (2)");
    db.exec("INSERT INTO two VALUES (7, 'x')");
    const QString file = ToFile(QStringLiteral("rows.sql"));
    form->edFileName->setText(file);
    form->chLoadToEditor->setChecked(false);
    form->chExtractData->click();
    form->buNext->click();
    WaitForObjects();
    Pick(form->fmSelectExtractObjects, {QStringLiteral("one"), QStringLiteral("two")});
    form->buNext->click();
    ASSERT_EQ(form->pcWizard->currentWidget(), form->tsDataObjects);
    QStringList picks;
    form->fmSelectDataTables->GetSelectedObjects(TSelectObjectsFrame::otTables, &picks);
    picks.sort();
    EXPECT_EQ(picks, (QStringList{"one", "two"}));
    EXPECT_EQ(form->fmSelectDataTables->tlAvailable->topLevelItemCount(), 0);

    // None picked: the run is asked about before it starts; No writes nothing and keeps the wizard.
    form->fmSelectDataTables->buRemoveAllClick();
    form->buNext->click();
    const QString ask = QStringLiteral("Extract Data is on, but no table is picked on the \"Select Data Tables\" page: the "
                                       "script will hold no rows.\nExtract the definitions without rows?");
    EXPECT_EQ(Extract(mrNo), QStringList{ask});
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_EQ(form->ModalResult(), mrNone);
    // Without the definitions there is nothing to write: said, and nothing runs.
    form->chExtractMeta->click();
    ASSERT_FALSE(form->chExtractMeta->isChecked());
    form->ExpertTree->SetItemIndex(form->ExpertTree->Items()->Count() - 1);
    ASSERT_EQ(form->pcWizard->currentWidget(), form->tsExtractOptions);
    form->fmSelectDataTables->buRemoveAllClick();
    form->chSelAll->setChecked(true); // keeps Extract enabled
    EXPECT_EQ(Extract(), QStringList{QStringLiteral("Extract Data is on, but no table is picked on the \"Select Data "
                                                    "Tables\" page: the script would hold nothing.")});
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_EQ(form->ModalResult(), mrNone);

    // A fresh wizard, straight to its last step without showing the data page: every table's rows.
    form.reset();
    form = std::make_unique<TfmExtractMeta>();
    form->Create();
    form->edFileName->setText(file);
    form->chLoadToEditor->setChecked(false);
    form->chExtractData->click();
    form->chSelAll->setChecked(true);
    form->ExpertTree->SetItemIndex(form->ExpertTree->Items()->Count() - 1);
    ASSERT_EQ(form->pcWizard->currentWidget(), form->tsExtractOptions);
    EXPECT_EQ(Extract(), QStringList{QStringLiteral("Extracting completed successfully!")});
    const QString script = QString::fromUtf8(ReadAll(file));
    EXPECT_TRUE(script.contains(QStringLiteral("INSERT INTO `one` (`id`) VALUES \r\n  (1),\r\n  (2);"))) << script.toStdString();
    EXPECT_TRUE(script.contains(QStringLiteral("INSERT INTO `two` (`id`, `v`) VALUES \r\n  (7,'x');"))) << script.toStdString();
}

// The script's CREATE DATABASE carries the database's character set and collation: loaded into a
// server whose default differs, the database has the source's, and loaded again, the same.
TEST_F(ExtractMetaTest, CreateDatabaseCarriesTheSourcesCharacterSetAndCollation)
{
    // Every function of the server goes into the script: no other test's function may be there meanwhile.
    const tidewell::test::ServerFunctionsLock everyFunction(tidewell::test::ServerFunctionsLock::Mode::Exclusive);
    db.exec(QStringLiteral("ALTER DATABASE `%1` CHARACTER SET latin1 COLLATE latin1_german2_ci").arg(db.name()));
    db.exec("CREATE TABLE t (id INT PRIMARY KEY, v VARCHAR(10))");
    db.exec("INSERT INTO t VALUES (1, 'a')");
    const QString defaults = QStringLiteral("SELECT CONCAT(DEFAULT_CHARACTER_SET_NAME, ' ', DEFAULT_COLLATION_NAME) FROM "
                                            "information_schema.SCHEMATA WHERE SCHEMA_NAME = '%1'");
    const QString source = db.scalar(defaults.arg(db.name()));
    ASSERT_EQ(source, QStringLiteral("latin1 latin1_german2_ci"));
    const tidewell::test::OwnServer peer;
    ASSERT_TRUE(peer.Running());
    tidewell::test::TestDatabase probe(peer.Settings());
    ASSERT_NE(probe.scalar(QStringLiteral("SELECT CONCAT(@@character_set_server, ' ', @@collation_server)")), source)
        << "the second server's default must differ";

    const QString file = ToFile(QStringLiteral("charset.sql"));
    ASSERT_NO_FATAL_FAILURE(ToOptionsWithEverything(file));
    EXPECT_TRUE(form->chAddCreate->isChecked());
    EXPECT_FALSE(form->chUseDropDB->isChecked());
    form->chUseDropObjects->setChecked(true);
    EXPECT_EQ(Extract(), QStringList{QStringLiteral("Extracting completed successfully!")});
    const QString script = QString::fromUtf8(ReadAll(file));
    // Without DROP DATABASE the script keeps a database that is there: it runs again over it.
    EXPECT_TRUE(script.contains(QStringLiteral("CREATE DATABASE IF NOT EXISTS `%1` /*!40100 DEFAULT CHARACTER SET latin1 "
                                               "COLLATE latin1_german2_ci */;\r\n")
                                    .arg(db.name())))
        << script.toStdString();

    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        ASSERT_EQ(tidewell::test::RunClientScript(peer.Settings(), file), QString());
        EXPECT_EQ(probe.scalar(defaults.arg(db.name())), source);
        EXPECT_EQ(probe.rows(QStringLiteral("SELECT * FROM `%1`.t").arg(db.name())), QStringList{"1|a"});
    }
    probe.exec(QStringLiteral("DROP DATABASE `%1`").arg(db.name()));
}
