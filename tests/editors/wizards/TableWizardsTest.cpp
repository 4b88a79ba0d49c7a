// The table maintenance wizards: host and database choice, the picker, and runs on the test
// server with the statements the session sent and the result rows shown.
#include "editors/wizards/TableExpertF.h"

#include "kit/SoExpertTree.h"
#include "platform/bars/ActionList.h"
#include "platform/db/DbMonitor.h"
#include "shell/SelectObjectsFr.h"
#include "tests/editors/EditorDialogFixtures.h"
#include "tests/editors/wizards/ServiceWizardFixtures.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QTreeWidget>

#include <memory>

namespace {

// The statements of the maintenance kinds that the test server was sent while it lives.
struct SentStatements {
    QStringList sql;
    int id = 0;
    SentStatements()
    {
        // The callback holds this object's address, so the object must stay in place while
        // subscribed, and the destructor must end the subscription.
        id = DbMonitor::Instance().Subscribe([this](const DbMonitorEvent &e) {
            // Only statements that begin with one of these verbs are kept; the queries that list
            // tables or databases would otherwise upset the exact comparisons.
            for (const char *verb : {"CHECK TABLE", "REPAIR TABLE", "ANALYZE TABLE", "OPTIMIZE TABLE"})
                if (e.Sql.startsWith(QLatin1String(verb)))
                    sql << e.Sql;
        });
    }
    ~SentStatements() { DbMonitor::Instance().Unsubscribe(id); }
};

// Adds to the connected database three tables with awkward names and two more registrations, so
// that the wizards can be tested for quoting, for host choice and for connecting on demand.
class TableWizardsTest : public ConnectedDatabaseTest
{
protected:
    void SetUp() override
    {
        // The base must run first: db, repository and database are used right after it.
        ConnectedDatabaseTest::SetUp();
        // The doubled backtick stands for one, so the table is named a`b. The engines differ on
        // purpose, since InnoDB answers REPAIR and OPTIMIZE with notes that MyISAM does not give.
        db.exec("CREATE TABLE `a``b` (id INT PRIMARY KEY) ENGINE=MyISAM");
        db.exec("CREATE TABLE `c'd` (id INT PRIMARY KEY) ENGINE=MyISAM");
        db.exec("CREATE TABLE `e f` (id INT PRIMARY KEY) ENGINE=InnoDB");
        // A second registration of the same server database, not connected, and one of another
        // server that is never reached.
        second = repository.AddDatabase();
        second->SetAlias(QStringLiteral("second"));
        ConfigureRegistration(second, db.name());
        far = repository.AddDatabase();
        far->SetAlias(QStringLiteral("far"));
        // The top-level domain .invalid is reserved and never resolves, so no real host can be
        // reached by accident.
        far->SetHost(QStringLiteral("far.invalid"));
        far->SetPort(QStringLiteral("3306"));
        far->SetName(QStringLiteral("x"));
    }
    void TearDown() override
    {
        // A test may have left this registration connected, so it is closed before the base cleans
        // up.
        second->Disconnect();
        ConnectedDatabaseTest::TearDown();
    }

    template <class TWizard>
    static std::unique_ptr<TWizard> Open(TMyDatabase *Database)
    {
        return OpenServiceWizard<TWizard>(Database);
    }
    // Moves to the tables step and lets the 400 ms timer list them.
    static void ToTables(TfmTableExpert &Form)
    {
        Form.ExpertTree->SetItemIndex(1);
        EXPECT_EQ(Form.pcWizard->currentWidget(), Form.tsTables);
        EXPECT_TRUE(Form.Timer->isActive());
        // The timer stopping is the sign that the delayed listing has run; reading the picker
        // earlier would find it unfilled.
        EXPECT_TRUE(modaldriver::WaitUntil([&] { return !Form.Timer->isActive(); }));
    }
    // Picks the named tables in one move (the picker keeps one move's picks in list order).
    static void Pick(TfmTableExpert &Form, const QStringList &Names)
    {
        QTreeWidget *available = Form.frmSelectTables->tlAvailable;
        available->clearSelection();
        for (const QString &name : Names) {
            const auto found = available->findItems(name, Qt::MatchExactly);
            ASSERT_EQ(found.size(), 1) << name.toStdString();
            // NoUpdate moves the current item without touching the selection. A plain
            // setCurrentItem could drop the names selected in earlier rounds, and only the last
            // one would be moved.
            available->setCurrentItem(found.first(), 0, QItemSelectionModel::NoUpdate);
            found.first()->setSelected(true);
        }
        Form.frmSelectTables->buSelectClick();
    }
    static QStringList Column(const QTreeWidget *List, int Column)
    {
        QStringList out;
        for (int i = 0; i < List->topLevelItemCount(); ++i)
            out << List->topLevelItem(i)->text(Column);
        return out;
    }
    // Every text shows whole; the last column reaches at least the list's right edge, exactly
    // when the texts leave room.
    static void ExpectFittedColumns(QTreeWidget *List, bool Room)
    {
        const int last = List->columnCount() - 1;
        const QFontMetrics metrics(List->font());
        for (int column = 0; column <= last; ++column)
            for (int row = 0; row < List->topLevelItemCount(); ++row) {
                const QString text = List->topLevelItem(row)->text(column);
                // The comparison is strict because a cell needs some room beyond the bare text; a
                // column exactly as wide as its text would cut it.
                EXPECT_LT(metrics.horizontalAdvance(text), List->columnWidth(column)) << text.toStdString();
            }
        // Start of the last column plus its width gives its right edge: a column at 300 that is
        // 200 wide ends at 500, which fills a viewport of 500.
        const int right = List->header()->sectionViewportPosition(last) + List->columnWidth(last);
        if (Room)
            EXPECT_EQ(right, List->viewport()->width()) << "the last column fills the list";
        else
            EXPECT_GT(right, List->viewport()->width()) << "the texts are wider than the list";
    }

    const QStringList tables{QStringLiteral("a`b"), QStringLiteral("c'd"), QStringLiteral("e f")};
    // The same tables in the same order as above, as they must appear in a statement. Only the
    // backtick is doubled; the apostrophe and the space need nothing inside backticks.
    const QString quoted = QStringLiteral("`a``b`, `c'd`, `e f`");
    TMyDatabase *second = nullptr;
    TMyDatabase *far = nullptr;
};

QString Address(const TMyDatabase *Database)
{
    return FormatHostAndPort(Database->GetHost(), Database->GetPort());
}

TEST_F(TableWizardsTest, HostAndDatabaseFollowTheHandedInDatabase)
{
    // Without a given database the wizard is expected to fall back to the connected one.
    const struct {
        TMyDatabase *given;
        TMyDatabase *expected;
    } cases[] = {{second, second}, {far, far}, {nullptr, database}};
    for (const auto &c : cases) {
        auto form = Open<TfmTableAnalyze>(c.given);
        const QString name = c.given ? c.given->Alias() : QStringLiteral("none");
        EXPECT_EQ(form->Database(), c.expected) << name.toStdString();
        EXPECT_EQ(form->cbHosts->currentText(), Address(c.expected)) << name.toStdString();
        EXPECT_EQ(DatabaseOfItem(form->cbDatabases, form->cbDatabases->currentIndex()), c.expected) << name.toStdString();
        EXPECT_EQ(form->frmSelectTables->Database(), c.expected) << name.toStdString();
    }
    auto form = Open<TfmTableAnalyze>(nullptr);
    // Three registrations give two hosts, as the host box lists each address once.
    EXPECT_EQ(form->cbHosts->count(), 2);
    EXPECT_EQ(form->cbDatabases->count(), 2) << "ed and second share the server";
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Analyze Tables"));
    // The space after "Select Tables" belongs to the expected caption, because the lists are
    // compared exactly.
    EXPECT_EQ(form->ExpertTree->ItemList(),
              (QStringList{"Location", "Select Tables ", "Analyze Tables"}));
    EXPECT_EQ(form->buFinish->text(), QStringLiteral("&Analyze"));
}

TEST_F(TableWizardsTest, HostChangeEmptiesThePickerAndFinishNeedsATable)
{
    auto form = Open<TfmTableCheck>(database);
    ToTables(*form);
    EXPECT_EQ(Column(form->frmSelectTables->tlAvailable, 0), tables);
    EXPECT_FALSE(form->buFinish->isEnabled()) << "no table picked";
    Pick(*form, {tables.at(0)});
    EXPECT_TRUE(form->buFinish->isEnabled());

    // The host box belongs to the first step, so the test goes back there with a table already
    // picked. The change must then empty both sides of the picker and disable Finish again.
    form->ExpertTree->SetItemIndex(0);
    form->cbHosts->setCurrentIndex(form->cbHosts->findText(Address(far)));
    EXPECT_EQ(form->Database(), far);
    EXPECT_EQ(form->frmSelectTables->tlAvailable->topLevelItemCount(), 0);
    EXPECT_EQ(form->frmSelectTables->tlSelected->topLevelItemCount(), 0);
    EXPECT_FALSE(form->buFinish->isEnabled());
    EXPECT_TRUE(database->GetConnected()) << "a database connected before stays connected";
}

TEST_F(TableWizardsTest, DisconnectedDatabaseIsConnectedAtTheTablesStepAndDisconnectedAtClose)
{
    ASSERT_FALSE(second->GetConnected());
    auto form = Open<TfmTableOptimize>(second);
    EXPECT_FALSE(second->GetConnected()) << "nothing is connected before the tables step";
    ToTables(*form);
    EXPECT_TRUE(second->GetConnected());
    EXPECT_EQ(form->frmSelectTables->tlAvailable->topLevelItemCount(), 3);
    // Destroying the wizard stands for closing it. It disconnects what it connected itself,
    // whereas the test above shows that a database connected beforehand is left alone.
    form.reset();
    EXPECT_FALSE(second->GetConnected());
}

TEST_F(TableWizardsTest, CheckOptionsBecomeWordsInTheirOrder)
{
    // The last case lists the boxes in reverse, so the words must follow a fixed order and not the
    // order of ticking.
    const struct {
        QStringList boxes;
        QString words;
    } cases[] = {
        {{}, ""},
        {{"chQuick"}, " QUICK"},
        {{"chFast"}, " FAST"},
        {{"chMedium"}, " MEDIUM"},
        {{"chExtended"}, " EXTENDED"},
        {{"chChanged"}, " CHANGED"},
        {{"chChanged", "chExtended", "chMedium", "chFast", "chQuick"}, " QUICK FAST MEDIUM EXTENDED CHANGED"},
    };
    for (const auto &c : cases) {
        // Each case needs a new wizard, since a finished run cannot be repeated in the same one.
        auto form = Open<TfmTableCheck>(database);
        for (const QString &box : c.boxes)
            form->findChild<QCheckBox *>(box)->setChecked(true);
        ToTables(*form);
        Pick(*form, tables);
        SentStatements sent;
        form->buFinish->click();
        // For chFast this gives CHECK TABLE `a``b`, `c'd`, `e f` FAST; as a single statement for
        // all three tables.
        EXPECT_EQ(sent.sql, QStringList{QStringLiteral("CHECK TABLE %1%2;").arg(quoted, c.words)})
            << c.boxes.join(',').toStdString();
        EXPECT_EQ(Column(form->frmLog->tlResult, 0).size(), 3);
        EXPECT_EQ(form->buFinish->text(), QStringLiteral("Close"));
        EXPECT_FALSE(form->buBack->isEnabled()) << "a run is one-shot";
        EXPECT_FALSE(form->buNext->isEnabled());
        EXPECT_EQ(form->pcWizard->currentWidget(), form->tsOutput);
    }
}

TEST_F(TableWizardsTest, RepairSendsQuickBeforeExtendedAndShowsTheServersNotes)
{
    auto form = Open<TfmTableRepair>(database);
    // Extended is ticked before Quick, yet QUICK must come first in the statement.
    form->chExtended->setChecked(true);
    form->chQuick->setChecked(true);
    ToTables(*form);
    Pick(*form, tables);
    SentStatements sent;
    form->buFinish->click();
    EXPECT_EQ(sent.sql, QStringList{QStringLiteral("REPAIR TABLE %1 QUICK EXTENDED;").arg(quoted)});
    const QStringList texts = Column(form->frmLog->tlResult, 3);
    // Of the three tables only `e f` is InnoDB, which has no REPAIR, so exactly one row carries
    // this note.
    EXPECT_TRUE(texts.filter(QStringLiteral("doesn't support repair")).size() == 1) << texts.join('|').toStdString();
    ExpectFittedColumns(form->frmLog->tlResult, false);
}

TEST_F(TableWizardsTest, AnalyzeAndOptimizeRunAndFitTheirResultList)
{
    for (const bool optimize : {false, true}) {
        // Both wizards are held through their common base, so that one body serves both. Deleting
        // them this way relies on the base having a virtual destructor.
        std::unique_ptr<TfmTableExpert> form;
        if (optimize)
            form = Open<TfmTableOptimize>(database);
        else
            form = Open<TfmTableAnalyze>(database);
        ToTables(*form);
        // One MyISAM and one InnoDB table are enough here, and leaving out c'd shows that unpicked
        // tables stay out of the statement.
        Pick(*form, {QStringLiteral("a`b"), QStringLiteral("e f")});
        SentStatements sent;
        form->buFinish->click();
        const QString verb = optimize ? QStringLiteral("OPTIMIZE") : QStringLiteral("ANALYZE");
        EXPECT_EQ(sent.sql, QStringList{QStringLiteral("%1 TABLE `a``b`, `e f`;").arg(verb)});
        QTreeWidget *list = form->frmLog->tlResult;
        EXPECT_TRUE(list->isVisible());
        const QStringList names = Column(list, 0);
        // At least one row is asked for, not exactly one, because the server may answer with
        // several rows for a table.
        EXPECT_TRUE(names.filter(QStringLiteral("e f")).size() >= 1) << names.join('|').toStdString();
        if (optimize) {
            // InnoDB carries out OPTIMIZE by rebuilding the table and says so in a note; the
            // MyISAM table gives none, hence one match.
            EXPECT_EQ(Column(list, 3).filter(QStringLiteral("recreate + analyze")).size(), 1)
                << Column(list, 3).join('|').toStdString();
        }
        // Analyze's short answers leave room; Optimize's notes are wider than the list.
        ExpectFittedColumns(list, !optimize);
    }
}

} // namespace
