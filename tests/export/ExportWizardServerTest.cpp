// The export wizard reached from the program: the data view's export command on a table of the
// test server, and the shell's tree-list opener.
#include "editors/FieldsAddFr.h"
#include "export/ExportF.h"
#include "kit/MyDualList.h"
#include "platform/bars/ActionList.h"
#include "platform/db/DbQueryDataSet.h"
#include "shell/ShellOpeners.h"
#include "sql/DataViews.h"
#include "tests/kit/ModalDriver.h"
#include "tests/sql/DataViewFixtures.h"

#include <QPushButton>
#include <QTemporaryDir>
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
