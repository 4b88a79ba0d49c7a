/*
 * Runs a service wizard with a real table check against the test server, and a file list frame
 * against a temporary folder. The wizard tests give the wizard a database, finish it by its button
 * or by calling the action, and then read the outcome from the log frame and the connection state
 * of the registration. What they pin down is who closes a connection: the wizard leaves a database
 * connected if it found it so and disconnects it otherwise. The file list test needs no server.
 */
#include "editors/ServiceExpertF.h"
#include "kit/MyDualList.h"
#include "kit/SohoBtns.h"
#include "model/MySQLMeta.h"
#include "platform/db/DbSession.h"
#include "tests/kit/DualListFixtures.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

using tidewell::test::Server;

namespace {

// A wizard of the check service with the log frame, as the table wizards are made.
class TCheckWizard : public TfmServiceExpert
{
public:
    explicit TCheckWizard(QWidget *Owner = nullptr) : TfmServiceExpert(Owner)
    {
        Log = new TOperationLogFrame(this);
        AddToWorkArea(Log);
        // A handler the service had before the frame took it over keeps being called.
        Service()->OnBeforeExecute = [this](TMyBaseService *) { ++Runs; };
        // Comes after the counting handler is set: the frame puts its own handler in and calls the
        // earlier one from it, while an assignment made afterwards would push the frame's handler
        // out.
        Log->SetService(Service());
    }
    TOperationLogFrame *Log = nullptr;
    QStringList TablesToCheck;
    int Runs = 0;

protected:
    std::unique_ptr<TMyBaseService> CreateService() override { return std::make_unique<TMyCheckService>(); }
    // Hands over the table list at each setup, so a test can change TablesToCheck between two
    // runs. The cast holds because CreateService makes a TMyCheckService.
    void SetupService() override
    {
        TfmServiceExpert::SetupService();
        static_cast<TMyCheckService *>(Service())->Tables = TablesToCheck;
    }
};

class ServiceWizard : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here makes the test framework skip the test body, so no test runs on a
        // null db.
        ASSERT_TRUE(tidewell::test::HaveServer());
        sandbox = std::make_unique<tidewell::test::TestDatabase>();
        sandbox->exec("CREATE TABLE a (id INT) ENGINE=MyISAM");
        sandbox->exec("CREATE TABLE b (id INT) ENGINE=MyISAM");
        db = Register("sandbox");
    }

    // Every registration points at the same sandbox database and differs in its alias alone; none
    // is connected yet. It reads the sandbox's name, so the sandbox must exist first.
    TMyDatabase *Register(const QString &alias)
    {
        TMyDatabase *d = databases.Add();
        d->SetAlias(alias);
        d->SetHost(Server().host);
        d->SetPort(QString::number(Server().port));
        d->SetLogin(Server().user);
        d->SetPassword(Server().password);
        d->SetName(sandbox->name());
        return d;
    }

    QStringList LogLines(const TCheckWizard &w) const
    {
        return w.Log->mmOutput->toPlainText().split('\n', Qt::SkipEmptyParts);
    }

    // Held by pointer so that it is created in SetUp, after the check for a server, and not
    // together with the fixture.
    std::unique_ptr<tidewell::test::TestDatabase> sandbox;
    TMyDatabases databases{PublishedObject{}};
    TMyDatabase *db = nullptr;
};

TEST_F(ServiceWizard, FinishRunsOnceAndThenCloses)
{
    ASSERT_TRUE(db->Connect());
    auto *w = CreateForm<TCheckWizard>();
    w->TablesToCheck = QStringList{"a", "b"};
    w->SetDatabase(db);
    EXPECT_EQ(w->buFinish->text(), "&Finish");

    int result = -1;
    // ShowModal blocks, so the clicks are queued beforehand. The second is queued only once the
    // first has returned: the first runs the service, the second meets the button as Close and
    // ends the dialog.
    QTimer::singleShot(0, w, [w] {
        w->buFinish->click();
        QTimer::singleShot(0, w, [w] { w->buFinish->click(); });
    });
    result = w->ShowModal();
    EXPECT_EQ(result, mrCancel);
    EXPECT_EQ(w->Runs, 1);
    EXPECT_EQ(w->buFinish->text(), "Close");
    EXPECT_FALSE(w->buFirst->isEnabled());
    EXPECT_FALSE(w->buNext->isEnabled());
    EXPECT_EQ(LogLines(*w).first(), "Operation started!");
    EXPECT_EQ(LogLines(*w).last(), "End of operation!");
    ASSERT_EQ(w->Log->tlResult->topLevelItemCount(), 2);
    EXPECT_EQ(w->Log->tlResult->topLevelItem(0)->text(0), sandbox->name() + ".a");
    EXPECT_EQ(w->Log->tlResult->topLevelItem(0)->text(1), "check");
    // The run went through the wizard's own session; the database's stays as it was.
    EXPECT_NE(w->ServiceSession(), &db->Transaction());
    EXPECT_FALSE(w->ServiceSession()->Connected());
    delete w;
    EXPECT_TRUE(db->GetConnected()); // a connected database is never disconnected
}

TEST_F(ServiceWizard, ADisconnectedDatabaseIsDisconnectedAgain)
{
    ASSERT_FALSE(db->GetConnected());
    auto *w = CreateForm<TCheckWizard>();
    w->TablesToCheck = QStringList{"a"};
    w->SetDatabase(db);
    EXPECT_TRUE(w->DisconnectOnClose);
    EXPECT_TRUE(w->Service()->DisconnectAfterRun);
    w->show();
    w->aFinishExecute();
    EXPECT_EQ(w->Log->tlResult->topLevelItemCount(), 1);
    // The connection the run had to open is closed after it.
    EXPECT_FALSE(db->GetConnected());
    // A wizard's own pages may connect the database; it is disconnected when the wizard goes.
    ASSERT_TRUE(db->Connect());
    delete w;
    EXPECT_FALSE(db->GetConnected());

    // Switching to another database disconnects the previous one only when the wizard found it
    // disconnected.
    TMyDatabase *other = Register("other");
    // Connected before the wizard sees it, so it must survive both the switch away and the
    // wizard's end. The other database was still disconnected when the wizard took it, so leaving
    // it closes even the connection made in between.
    ASSERT_TRUE(db->Connect());
    auto *w2 = CreateForm<TCheckWizard>();
    w2->SetDatabase(db);
    w2->SetDatabase(other);
    EXPECT_TRUE(db->GetConnected());
    ASSERT_TRUE(other->Connect()); // connected for the wizard's pages
    w2->SetDatabase(db);
    EXPECT_FALSE(other->GetConnected());
    delete w2;
    EXPECT_TRUE(db->GetConnected());
}

TEST_F(ServiceWizard, TheLogEmptiesPerRunAndTheResultPanelStays)
{
    ASSERT_TRUE(db->Connect());
    auto *w = CreateForm<TCheckWizard>();
    w->SetDatabase(db);
    w->show();
    EXPECT_TRUE(w->Log->paResult->isHidden());
    EXPECT_EQ(w->Log->paLogCaption->text(), "Operation log");

    // A run without tables has no rows; the panel is shown all the same.
    w->aFinishExecute();
    EXPECT_EQ(LogLines(*w), (QStringList{"Operation started!", "End of operation!"}));
    EXPECT_FALSE(w->Log->paResult->isHidden());

    w->TablesToCheck = QStringList{"b"};
    w->aFinishExecute();
    const QStringList second = LogLines(*w);
    // A log that was not emptied would hold the line twice by now.
    EXPECT_EQ(second.count("Operation started!"), 1);
    EXPECT_EQ(w->Log->tlResult->topLevelItemCount(), 1);
    EXPECT_FALSE(w->Log->paResult->isHidden());

    // Taking another service gives the first its handlers back.
    TMyAnalyzeService other;
    w->Log->SetService(&other);
    w->Service()->OnBeforeExecute(w->Service());
    // Two finished runs and the direct call above make three. The unchanged log shows that the
    // frame no longer listens to this service.
    EXPECT_EQ(w->Runs, 3);
    EXPECT_EQ(LogLines(*w), second);
    delete w;
}

TEST(FilesDualListFrame, ListsTheFilesOfTheMasks)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char *name : {"a.frm", "a.txt", "b.FRM", "c.MYD", ".hidden.frm", "noext"}) {
        QFile f(QDir(dir.path()).filePath(QLatin1String(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // A folder whose name fits the mask; it appears in none of the expected lists, as only files
    // are listed.
    QDir(dir.path()).mkdir("sub.frm");

    TFilesDualListFrame frame;
    QTreeWidget *left = frame.dlFiles->LeftList();
    frame.SetPath(dir.path());
    EXPECT_EQ(frame.Path(), dir.path() + "/");
    // Masks ignore case, so frm finds b.FRM, and hidden files are included. Files come mask by
    // mask in the order given, sorted within each: MYD before frm puts c ahead of .hidden. No
    // masks at all list every file.
    const struct {
        QStringList masks;
        bool extensions;
        QStringList listed;
    } cases[] = {
        {{"frm"}, false, {".hidden", "a", "b"}},
        {{"frm"}, true, {".hidden.frm", "a.frm", "b.FRM"}},
        {{"MYD", "frm"}, false, {"c", ".hidden", "a", "b"}},
        {{}, true, {".hidden.frm", "a.frm", "a.txt", "b.FRM", "c.MYD", "noext"}},
    };
    for (const auto &c : cases) {
        frame.Masks = c.masks;
        frame.SetShowExtensions(c.extensions);
        frame.RefreshFiles();
        EXPECT_EQ(Captions(left), c.listed) << c.masks.join(',').toStdString();
    }

    // The last case left the extensions on, so the items are named by their full file names.
    frame.dlFiles->AddItemByText("a.txt");
    frame.dlFiles->AddItemByText("noext");
    // The leftover entry shows that the list is replaced, not added to.
    QStringList chosen{"stale"};
    frame.GetSelectedFiles(chosen);
    EXPECT_EQ(chosen, (QStringList{"a.txt", "noext"}));
    frame.SetImageIndex(3);
    EXPECT_EQ(TMyDualList::NodeImage(frame.dlFiles->RightList()->topLevelItem(0)), 3);
    EXPECT_EQ(TMyDualList::NodeSelectedImage(left->topLevelItem(0)), 3);
    frame.RefreshFiles(); // the right list stays
    EXPECT_EQ(frame.dlFiles->RightList()->topLevelItemCount(), 2);

    // A folder that does not exist empties the left list and does not leave the old files
    // standing.
    frame.SetPath(dir.path() + "/missing");
    frame.RefreshFiles();
    EXPECT_EQ(left->topLevelItemCount(), 0);

    // Paths that already end in a slash or backslash stay as given; the temporary folder above had
    // one added.
    for (const QString &path : {QString("/srv/x/"), QString("C:\\x\\")}) {
        frame.SetPath(path);
        EXPECT_EQ(frame.Path(), path);
    }
}

} // namespace
