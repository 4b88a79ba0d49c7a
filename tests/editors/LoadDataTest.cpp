/*
 * Checks the wizard that builds and runs a LOAD DATA statement, first without a server and then
 * with one. The LoadDataWizard tests set controls on a probe subclass and compare their enabled
 * state or the SQL text made from them. The LoadDataOnServer tests press Load on a real file and
 * read back the wizard's log and the table's rows. There the wizard works through db, while
 * sandbox is a separate connection that prepares and inspects the same database.
 */
#include "editors/FieldsAddFr.h"
#include "editors/LoadDataF.h"
#include "kit/MyDualList.h"
#include "kit/SoExpertTree.h"
#include "kit/SohoBtns.h"
#include "shell/RegControls.h"
#include "model/MySQLMeta.h"
#include "platform/bars/ActionList.h"
#include "tests/editors/ScratchFile.h"
#include "tests/kit/DualListFixtures.h"
#include "tests/support/TestSupport.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

using tidewell::test::Server;

namespace {

// The wizard with its service set-up callable, to read the statement it would send.
class TProbe : public TfmLoadData
{
public:
    using TfmLoadData::SetupService;
    // SetupService carries the controls' state into the service, so it has to run before the SQL
    // is read. Each call does this afresh, which lets a test change controls and ask again. The
    // SQL is built for version 101106 whatever version was given to ApplyServerVersion.
    QString Statement()
    {
        SetupService();
        return LoadService()->LoadDataSQL(101106);
    }
};

void Click(QCheckBox *Box)
{
    // Clicks near the left edge, where the indicator is. A check box wider than its label ignores
    // clicks on the empty space to the right, and the default click point is the centre.
    QTest::mouseClick(Box, Qt::LeftButton, {}, QPoint(6, Box->height() / 2));
}

TEST(LoadDataWizard, FlagBoxesFollowTheServerVersionAndEachOther)
{
    std::unique_ptr<TProbe> w(CreateForm<TProbe>());
    w->show();
    EXPECT_EQ(w->windowTitle(), "Load Data Wizard");
    EXPECT_EQ(w->buFinish->text(), "&Load");

    struct Gate {
        int version;
        bool local, lowPriority, concurrent;
    };
    // The values sit on both sides of a limit: 32205 and 32206 for Local, 32337 and 32338 for
    // Concurrent. Low priority is off at 32206 and on at 32300.
    for (const Gate &g : {Gate{32205, false, false, false}, Gate{32206, true, false, false},
                          Gate{32300, true, true, false}, Gate{32337, true, true, false},
                          Gate{32338, true, true, true}, Gate{101106, true, true, true}}) {
        SCOPED_TRACE(g.version);
        w->ApplyServerVersion(g.version);
        EXPECT_EQ(w->chLocal->isEnabled(), g.local);
        EXPECT_EQ(w->chLowPrior->isEnabled(), g.lowPriority);
        EXPECT_EQ(w->chConcurrent->isEnabled(), g.concurrent);
    }

    // At 32337 Concurrent stays off whatever Low priority does; at 32338 it follows it.
    for (const int version : {32337, 32338}) {
        SCOPED_TRACE(version);
        // Applied again for each version, so that both rounds start from that version's own state
        // with Low priority unticked.
        w->ApplyServerVersion(version);
        Click(w->chLowPrior);
        ASSERT_TRUE(w->chLowPrior->isChecked());
        EXPECT_FALSE(w->chConcurrent->isEnabled());
        Click(w->chLowPrior);
        // Unticking Low priority must not enable Concurrent blindly: the version limit still
        // counts, so it comes back at 32338 and stays off at 32337.
        EXPECT_EQ(w->chConcurrent->isEnabled(), version == 32338);
    }
    // The wizard is still at 32338 from the loop, so both boxes can be clicked.
    Click(w->chConcurrent);
    EXPECT_FALSE(w->chLowPrior->isEnabled());
    Click(w->chConcurrent);
    EXPECT_TRUE(w->chLowPrior->isEnabled());

    Click(w->chReplace);
    EXPECT_FALSE(w->chIgnore->isEnabled());
    Click(w->chReplace);
    EXPECT_TRUE(w->chIgnore->isEnabled());
    Click(w->chIgnore);
    EXPECT_FALSE(w->chReplace->isEnabled());
    Click(w->chIgnore);
    EXPECT_TRUE(w->chReplace->isEnabled());

    // A box the server version disables still passes its state.
    w->ApplyServerVersion(32205);
    // Set from code, because a disabled box doesn't respond to a mouse click.
    w->chLocal->setChecked(true);
    EXPECT_TRUE(w->Statement().contains(QStringLiteral("LOCAL INFILE")));
    EXPECT_TRUE(w->LoadService()->Local);
}

TEST(LoadDataWizard, TheStatementFollowsThePages)
{
    std::unique_ptr<TProbe> w(CreateForm<TProbe>());
    w->show();
    w->ApplyServerVersion(101106);
    w->SetTableName(QStringLiteral("t"));
    TMyDualList *list = w->frmFields->dlFieldsList;
    // The columns a, b and c start on the left, which means none is chosen yet.
    for (int i = 0; i < 3; ++i)
        TMyDualList::SetNodeData(list->AddLeftItem(QString(QChar('a' + i)), 4), i);
    // All four move buttons are there.
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(list->Button(i)->isHidden()) << i;

    // Load needs a file and a column.
    EXPECT_FALSE(w->buFinish->isEnabled());
    w->edFileName->setText(QStringLiteral("/tmp/x.csv"));
    EXPECT_FALSE(w->buFinish->isEnabled());
    list->AddItemByText(QStringLiteral("c"));
    EXPECT_TRUE(w->buFinish->isEnabled());
    w->edFileName->clear();
    EXPECT_FALSE(w->buFinish->isEnabled());
    w->edFileName->setText(QStringLiteral("/tmp/x.csv"));
    // Puts c back on the left. The file name is still set, so the missing column alone must
    // disable Load.
    list->RemoveItems(true);
    EXPECT_FALSE(w->buFinish->isEnabled());

    // The defaults: no FIELDS, LINES or IGNORE clause; the columns in the right list's order,
    // which the user changes.
    EXPECT_EQ(w->edFieldsTerm->text(), "\\t");
    EXPECT_EQ(w->edFieldsEsc->text(), "\\\\");
    EXPECT_EQ(w->edLinesTerm->text(), "\\n");
    EXPECT_TRUE(w->edFieldsEnc->text().isEmpty());
    // Added in an order that is neither alphabetical nor the table's, so a statement that used
    // either of those would fail the check.
    for (const char *name : {"c", "a", "b"})
        list->AddItemByText(QLatin1String(name));
    QTreeWidget *right = list->RightList();
    right->setFocus();
    right->setCurrentItem(right->topLevelItem(2));
    // Ctrl+Alt+Up moves the current item up one place: c, a, b with b selected becomes c, b, a.
    QTest::keyClick(right, Qt::Key_Up, Qt::ControlModifier | Qt::AltModifier);
    const QString plain = w->Statement();
    EXPECT_EQ(w->LoadService()->Fields.Columns, (QStringList{"c", "b", "a"}));
    // The double spaces are where optional words would stand: a priority before INFILE, and
    // REPLACE or IGNORE before INTO.
    EXPECT_EQ(plain, "LOAD DATA  INFILE '/tmp/x.csv'  INTO TABLE `t` (`c`, `b`, `a`);");

    // An empty contains or absent means that side isn't checked.
    struct Case {
        const char *name;
        std::function<void(TProbe &)> set;
        QString contains;
        QString absent;
    };
    // All cases run on one wizard and their settings add up, so the order matters. "ignore 0"
    // undoes "ignore 1", and it has to come before the last case, which puts the word IGNORE into
    // the statement for another reason.
    const Case cases[] = {
        {"ignore 1", [](TProbe &p) { p.edIgnoreLines->setValue(1); }, "IGNORE 1 LINES", ""},
        {"ignore 0", [](TProbe &p) { p.edIgnoreLines->setValue(0); }, "", "IGNORE"},
        {"separators", [](TProbe &p) {
             p.edFieldsTerm->setText(",");
             p.edFieldsEnc->setText("\"");
             p.chOptionally->setChecked(true);
             // The edit holds the four characters \r\n as typed, not a line break, and the
             // statement must contain them in the same form. The escape character is left at its
             // default, so no ESCAPED clause appears.
             p.edLinesTerm->setText("\\r\\n");
         },
         "FIELDS TERMINATED BY ',' OPTIONALLY ENCLOSED BY '\"' LINES TERMINATED BY '\\r\\n'", "ESCAPED"},
        {"both priorities: concurrent", [](TProbe &p) {
             // setChecked gets past the mutual disabling that stops a user from ticking both, so
             // this shows which one wins when both are set.
             p.chLowPrior->setChecked(true);
             p.chConcurrent->setChecked(true);
         },
         "LOAD DATA CONCURRENT INFILE", "LOW_PRIORITY"},
        {"both duplicates: ignore", [](TProbe &p) {
             p.chReplace->setChecked(true);
             p.chIgnore->setChecked(true);
         },
         "' IGNORE INTO TABLE", "REPLACE"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.set(*w);
        const QString sql = w->Statement();
        if (!c.contains.isEmpty()) {
            EXPECT_TRUE(sql.contains(c.contains)) << sql.toStdString();
        }
        if (!c.absent.isEmpty()) {
            EXPECT_FALSE(sql.contains(c.absent)) << sql.toStdString();
        }
    }
}

class LoadDataOnServer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed assertion here ends the test before its body runs, so no test goes on without a
        // server.
        ASSERT_TRUE(tidewell::test::HaveServer());
        sandbox = std::make_unique<tidewell::test::TestDatabase>();
        sandbox->exec("CREATE TABLE goods (id INT PRIMARY KEY, title VARCHAR(40), price DECIMAL(8,2), made DATE, "
                      "note VARCHAR(60)) ENGINE=MyISAM");
        // Only registered, not connected; connecting is left to the wizard, and a test below
        // relies on that.
        db = databases.Add();
        db->SetAlias("sandbox");
        db->SetHost(Server().host);
        db->SetPort(QString::number(Server().port));
        db->SetLogin(Server().user);
        db->SetPassword(Server().password);
        db->SetName(sandbox->name());
    }

    // A wizard on goods, the file and the chosen columns set, Load pressed on the first page.
    QStringList Load(const QString &path, bool local, const QStringList &columns)
    {
        std::unique_ptr<TfmLoadData> w(CreateForm<TfmLoadData>());
        w->SetDatabase(db);
        w->SetTableName("goods");
        w->show();
        for (const QString &c : columns)
            w->frmFields->dlFieldsList->AddItemByText(c);
        w->edFileName->setText(path);
        w->chLocal->setChecked(local);
        w->edFieldsTerm->setText(",");
        w->edFieldsEnc->setText("\"");
        w->chOptionally->setChecked(true);
        // Load is pressed without visiting the other pages; a file and a column are enough to
        // enable it.
        EXPECT_EQ(w->ExpertTree->ItemIndex(), 0);
        EXPECT_TRUE(w->buFinish->isEnabled());
        // The click returns after the load has ended, so the log can be read straight away.
        w->buFinish->click();
        // The outcome is in view: the log page, and the steps stay there.
        EXPECT_EQ(w->ExpertTree->ItemIndex(), 3);
        EXPECT_EQ(w->pcWizard->currentWidget(), w->tsOutput);
        EXPECT_TRUE(w->mmOutput->isVisible());
        EXPECT_FALSE(w->buBack->isEnabled());
        EXPECT_FALSE(w->buNext->isEnabled());
        EXPECT_EQ(w->buFinish->text(), "Close");
        return w->mmOutput->toPlainText().split('\n', Qt::SkipEmptyParts);
    }

    // Declared before databases and therefore destroyed after it.
    std::unique_ptr<tidewell::test::TestDatabase> sandbox;
    TMyDatabases databases{PublishedObject{}};
    TMyDatabase *db = nullptr;
};

TEST_F(LoadDataOnServer, AFileWithAnOddPathLoadsChosenColumnsInFileOrder)
{
    // Columns in file order: note, id, made; quotes doubled inside an enclosed text, a tab, \N.
    const QByteArray csv = "\"say \"\"hi\"\"\",1,2024-01-31\n"
                           "\"tab\there\",2,\\N\n"
                           "\\N,3,1999-12-01\n";
    // The apostrophe in the name has to be escaped in the statement, or it would end the file
    // literal early.
    const QString path = WriteFile("it's a load file.csv", csv);
    // The query lists id, made, note while the file holds note, id, made, so values put in the
    // wrong columns would show. The doubled quotes of the first line are read as single ones, and
    // \N is read as NULL.
    const QStringList expected{"1|2024-01-31|say \"hi\"", "2|NULL|tab\there", "3|1999-12-01|NULL"};
    for (const bool local : {true, false}) {
        SCOPED_TRACE(local ? "local" : "read by the server");
        // Both rounds load the same ids into a primary key, so the rows of the first have to go
        // before the second.
        sandbox->exec("DELETE FROM goods");
        const QStringList log = Load(path, local, {"note", "id", "made"});
        EXPECT_TRUE(log.filter("Failed").isEmpty()) << log.join('\n').toStdString();
        EXPECT_EQ(log.last(), "End of operation!");
        // The server's counts of the load.
        EXPECT_EQ(log.filter(QRegularExpression("^Records: 3 +Deleted: 0 +Skipped: 0 +Warnings: \\d+$")).size(), 1)
            << log.join('\n').toStdString();
        EXPECT_EQ(sandbox->column("SELECT CONCAT_WS('|', id, IFNULL(made, 'NULL'), IFNULL(note, 'NULL')) FROM goods "
                                  "WHERE title IS NULL AND price IS NULL ORDER BY id"),
                  expected);
    }
    // The database was not connected: the wizard connected it for its pages and is gone.
    EXPECT_FALSE(db->GetConnected());
}

TEST_F(LoadDataOnServer, AMissingFileGivesAFailedLine)
{
    const QString missing = QDir(tidewell::test::ScratchDir()).filePath("no such file.csv");
    for (const bool local : {true, false}) {
        SCOPED_TRACE(local ? "local" : "read by the server");
        const QStringList log = Load(missing, local, {"id"});
        // Whether the client or the server opens the file, one failure line is logged and the
        // closing line still follows.
        EXPECT_EQ(log.filter(QRegularExpression("^Failed: ")).size(), 1) << log.join('\n').toStdString();
        EXPECT_EQ(log.last(), "End of operation!");
    }
    EXPECT_EQ(sandbox->scalar("SELECT COUNT(*) FROM goods"), "0");
}

} // namespace
