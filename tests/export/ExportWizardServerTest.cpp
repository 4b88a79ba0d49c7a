// The export wizard reached from the program: the data view's export command on a table of the
// test server, and the shell's tree-list opener.
#include "editors/FieldsAddFr.h"
#include "export/ExportF.h"
#include "export/ZorbexDialogProgress.h"
#include "platform/bars/ActionList.h"
#include "kit/MyDualList.h"
#include "platform/bars/ActionList.h"
#include "platform/db/DbQueryDataSet.h"
#include "shell/ShellOpeners.h"
#include "sql/DataViews.h"
#include "tests/kit/ModalDriver.h"
#include "tests/sql/DataViewFixtures.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QFile>
#include <QTreeWidget>

namespace {

class ExportWizardOpeners : public dataviewfixtures::DataViewTest
{
protected:
    void SetUp() override
    {
        DataViewTest::SetUp();
        InstallExportOpeners();
    }
    void TearDown() override
    {
        DataViewOpeners().ExportData = nullptr;
        DataViewOpeners().CopyAllToClipboard = nullptr;
        ShellOpeners().ExportTreeList = nullptr;
        DataViewTest::TearDown();
    }
};

TEST_F(ExportWizardOpeners, TheDataViewsExportOpensTheWizardOnItsRowsAndKeepsTheRecord)
{
    QTemporaryDir dir;
    database->ExportDir = dir.path();
    MakeTable(QStringLiteral("orders"), 4);
    TDataFrame *f = MakeFrame();
    f->SetTableName(QStringLiteral("orders"));
    f->OpenData();
    f->Query()->SetRecNo(3);
    auto *views = static_cast<TDataFrameViews *>(f->Views());
    views->UpdateActions();
    ASSERT_TRUE(views->aExportData->isEnabled());

    QStringList fields;
    QString fileName, caption;
    int count = -1;
    modaldriver::WhileModal<TfmExport>(
        [&](TfmExport *Wizard) {
            fields = Wizard->AvailableFields();
            fileName = Wizard->Settings().FileName;
            caption = Wizard->windowTitle();
            count = Wizard->Settings().ExportRecCount;
            Wizard->SourceDataSet()->First();
            Wizard->buCancel->click();
        },
        [&] { views->aExportData->trigger(); });
    EXPECT_EQ(fields, (QStringList{QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("born"),
                                   QStringLiteral("score")}));
    EXPECT_EQ(fileName, dir.path() + QLatin1Char('/') + f->Title() + QStringLiteral(".xls"));
    EXPECT_EQ(caption, QStringLiteral("Export Data from ") + f->Title());
    EXPECT_EQ(count, 4);
    EXPECT_EQ(f->Query()->RecNo(), 3);
}

// A table's view holds one page of the table; Export Data writes every row of the table.
TEST_F(ExportWizardOpeners, ExportDataFromATablesViewWritesEveryRowOfTheTable)
{
    QTemporaryDir dir;
    database->ExportDir = dir.path();
    MakeTable(QStringLiteral("big"), 100000);
    TDataFrame *f = MakeFrame();
    f->SetTableName(QStringLiteral("big"));
    f->OpenData();
    ASSERT_LT(f->Query()->RecordCount(), 100000);
    auto *views = static_cast<TDataFrameViews *>(f->Views());
    views->UpdateActions();
    int proposed = -1;
    QString path;
    modaldriver::WhileModal<TfmExport>(
        [&](TfmExport *Wizard) {
            proposed = Wizard->Settings().ExportRecCount;
            Wizard->SetExportType(tgCSV);
            path = Wizard->ExpandFileName(QStringLiteral("big.csv"));
            Wizard->ExportPages()->Write(Wizard->Settings().FileName, path);
            QTimer ok;
            QObject::connect(&ok, &QTimer::timeout, [Wizard] {
                TZorbexDialogProgressF *d = Wizard->ProgressDialog();
                if (d && d->Status() == TZorbexDialogProgressF::psFinished)
                    d->bButton->click();
            });
            ok.start(10);
            Wizard->aStartExport->trigger();
            Wizard->buCancel->click();
        },
        [&] { views->aExportData->trigger(); });
    EXPECT_EQ(proposed, 100000);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    int lines = 0;
    QByteArray last;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine();
        if (!line.trimmed().isEmpty()) {
            ++lines;
            last = line;
        }
    }
    EXPECT_EQ(lines, 100001);
    EXPECT_TRUE(last.startsWith("\"100000\"")) << last.toStdString();
}

TEST_F(ExportWizardOpeners, CopyAllPutsEveryRowOnTheClipboardInFixedColumns)
{
    MakeTable(QStringLiteral("orders"), 3);
    TDataFrame *f = MakeFrame();
    f->SetTableName(QStringLiteral("orders"));
    f->OpenData();
    f->Query()->SetRecNo(2);
    auto *views = static_cast<TDataFrameViews *>(f->Views());
    views->UpdateActions();
    ASSERT_TRUE(views->aClipCopy->isEnabled());
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    views->aClipCopy->trigger();
    const QStringList lines = QGuiApplication::clipboard()->text().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4) << QGuiApplication::clipboard()->text().toStdString();
    EXPECT_EQ(lines[0].split(QLatin1Char(' '), Qt::SkipEmptyParts),
              (QStringList{QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("born"), QStringLiteral("score")}));
    for (int i = 1; i <= 3; ++i) {
        EXPECT_TRUE(lines[i].contains(QStringLiteral("row %1").arg(i))) << lines[i].toStdString();
        EXPECT_FALSE(lines[i].contains(QLatin1Char('\t'))) << "fixed columns, no separators";
    }
    EXPECT_EQ(f->Query()->RecNo(), 2);
}

TEST_F(ExportWizardOpeners, TheShellsTreeListOpenerShowsTheColumns)
{
    ASSERT_TRUE(ShellOpeners().ExportTreeList);
    QTreeWidget tree;
    tree.setHeaderLabels({QStringLiteral("Field"), QStringLiteral("Type")});
    new QTreeWidgetItem(&tree, {QStringLiteral("id"), QStringLiteral("int")});
    QStringList fields;
    QString caption;
    modaldriver::WhileModal<TfmExport>(
        [&](TfmExport *Wizard) {
            fields = Wizard->AvailableFields();
            caption = Wizard->windowTitle();
            Wizard->buCancel->click();
        },
        [&] { ShellOpeners().ExportTreeList(&tree, 1, QStringLiteral("t_fields"), QStringLiteral("Export fields of [t]")); });
    EXPECT_EQ(fields, (QStringList{QStringLiteral("Field"), QStringLiteral("Type")}));
    EXPECT_EQ(caption, QStringLiteral("Export fields of [t]"));
}

} // namespace
