// The data view's Import command: after the wizard the view holds no transaction open on the
// table (other sessions' TRUNCATE does not wait for it), or says that imported rows wait for a
// commit.
#include "import/widgets/MyImportF.h"
#include "import/widgets/fuZorbin2ProgressDlg.h"
#include "kit/SohoMessageDlg.h"
#include "shell/RegControls.h"
#include "sql/DataViews.h"
#include "tests/kit/ModalDriver.h"
#include "tests/support/DbTestSupport.h"
#include "tests/sql/DataViewFixtures.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>

namespace {

using dataviewfixtures::DataViewTest;

class ImportDataView : public DataViewTest
{
protected:
    // A data view of the empty table items (id, name, born, score) with the program's Import
    // command.
    void SetUp() override
    {
        DataViewTest::SetUp();
        InstallImportOpeners();
        MakeTable(QStringLiteral("items"), 0);
        MakeFrame();
        frame->SetTableName(QStringLiteral("items"));
        frame->OpenData();
    }
    // Imports two rows of a CSV file through the view's Import command by keys and mouse; the
    // wizard's last page gets Options before Finish. AtEnd runs while the progress box shows the
    // run's end, before its OK; AfterBox once the box is closed, with the wizard still open.
    void Import(const std::function<void(TfmMyImportWizard *)> &Options,
                const std::function<void(TfmMyImportWizard *)> &AtEnd = {},
                const std::function<void(TfmMyImportWizard *)> &AfterBox = {})
    {
        const QString csv = dir.filePath(QStringLiteral("rows.csv"));
        QFile f(csv);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("1,one,2024-01-15,1.5\n2,two,,\n");
        f.close();
        modaldriver::OnNextModal<TfmMyImportWizard>([csv, Options, AtEnd, AfterBox](TfmMyImportWizard *w) {
            QTest::mouseClick(w->raCSV, Qt::LeftButton, {}, QPoint(6, w->raCSV->height() / 2));
            w->edImportFile->clear();
            QTest::keyClicks(w->edImportFile, csv);
            QTest::mouseClick(w->buNext, Qt::LeftButton);
            QTest::mouseClick(w->buCSVAutoFill, Qt::LeftButton);
            for (int guard = 0; guard < 5 && w->buNext->isEnabled(); ++guard)
                QTest::mouseClick(w->buNext, Qt::LeftButton);
            Options(w);
            QTimer close;
            QObject::connect(&close, &QTimer::timeout, [w, &close, AtEnd] {
                TfmZorbin2ProgressDlg *progress = w->ProgressDlg();
                if (progress && progress->bCancel->text() == QLatin1String("OK")) {
                    close.stop();
                    if (AtEnd)
                        AtEnd(w);
                    QTest::mouseClick(progress->bCancel, Qt::LeftButton);
                }
            });
            close.start(20);
            QTest::mouseClick(w->buFinish, Qt::LeftButton);
            if (AfterBox)
                AfterBox(w);
            w->close();
        });
        DataViewOpeners().ImportData(frame, QStringLiteral("items"));
    }
    // What another session sees, and whether its TRUNCATE gets the table within 2 seconds.
    QString OtherCount() { return db.scalar(QStringLiteral("SELECT COUNT(*) FROM items")); }
    QString TruncateFromAnotherSession()
    {
        DbConnection other;
        tidewell::test::ConfigureConnection(other, db.name());
        DbSession session(&other);
        session.Connect();
        DbQuery q(&session);
        try {
            q.Execute(QStringLiteral("SET SESSION lock_wait_timeout = 2"));
            q.Execute(QStringLiteral("TRUNCATE TABLE items"));
        } catch (const EDatabaseError &e) {
            return e.Message();
        }
        return QStringLiteral("truncated");
    }

    QTemporaryDir dir;
};

TEST_F(ImportDataView, AfterACommittedImportTheViewHoldsNoTransaction)
{
    Import([](TfmMyImportWizard *) {});
    EXPECT_EQ(OtherCount(), QStringLiteral("2"));
    EXPECT_EQ(frame->FetchedCount(), 2) << "the view shows the rows";
    EXPECT_EQ(TruncateFromAnotherSession(), QStringLiteral("truncated"));
}

// The run's transaction ends with the run: while its "Import finished" box is open, and then while
// the wizard waits for the user, another session's TRUNCATE gets the table at once (within its
// lock wait of 2 seconds).
TEST_F(ImportDataView, AfterTheRunTheTableIsFreeWhileTheBoxAndTheWizardAreOpen)
{
    QString countAtEnd, atEnd, afterBox;
    bool wizardOpen = false;
    Import([](TfmMyImportWizard *) {},
           [&](TfmMyImportWizard *) {
               countAtEnd = OtherCount();
               atEnd = TruncateFromAnotherSession();
           },
           [&](TfmMyImportWizard *w) {
               wizardOpen = w->isVisible();
               afterBox = TruncateFromAnotherSession();
           });
    EXPECT_EQ(countAtEnd, QStringLiteral("2")) << "the run committed its rows";
    EXPECT_EQ(atEnd, QStringLiteral("truncated"));
    EXPECT_TRUE(wizardOpen);
    EXPECT_EQ(afterBox, QStringLiteral("truncated"));
    EXPECT_EQ(OtherCount(), QStringLiteral("0"));
}

TEST_F(ImportDataView, RowsLeftUncommittedAreToldOf)
{
    QString told;
    modaldriver::OnNextModal<TMessageForm>([&told](TMessageForm *box) {
        for (QLabel *label : box->findChildren<QLabel *>())
            told += label->text();
        box->accept();
    });
    // Without the final commit, and fewer rows than one commit takes.
    Import([](TfmMyImportWizard *w) { QTest::mouseClick(w->chCommitAfterDone, Qt::LeftButton); });
    EXPECT_TRUE(told.contains(QStringLiteral("The imported rows are not committed yet"))) << told.toStdString();
    EXPECT_EQ(OtherCount(), QStringLiteral("0"));
    frame->CommitTransaction();
    EXPECT_EQ(OtherCount(), QStringLiteral("2"));
}

// While a view's wizard is open, the view's Import command opens no second one for it (which would
// reopen the query the first imports into): the first stays the one; once it is closed, the
// command opens a wizard again.
TEST_F(ImportDataView, OneWizardAViewAtATime)
{
    int opened = 0, others = 0;
    modaldriver::OnNextModal<TfmMyImportWizard>([&](TfmMyImportWizard *first) {
        ++opened;
        modaldriver::ModalAnswerer<TfmMyImportWizard> second([&, first](TfmMyImportWizard *w) {
            if (w != first) {
                ++others;
                w->close();
            }
        });
        DataViewOpeners().ImportData(frame, QStringLiteral("items"));
        QTest::qWait(50);
        EXPECT_TRUE(first->isVisible());
        first->close();
    });
    DataViewOpeners().ImportData(frame, QStringLiteral("items"));
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(others, 0);

    modaldriver::OnNextModal<TfmMyImportWizard>([&](TfmMyImportWizard *w) {
        ++opened;
        w->close();
    });
    DataViewOpeners().ImportData(frame, QStringLiteral("items"));
    EXPECT_EQ(opened, 2);
}

} // namespace
