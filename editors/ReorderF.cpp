/*
 * Lets the user rearrange a table's column names in a list and applies the result when the dialog
 * closes with OK. FormShow fills the list through LoadColumns, drags and the two arrow buttons
 * both go through MoveColumn, and FormCloseQuery hands the final order to ApplyOrder. The list
 * itself is the only record of the new order, and ColumnOrder reads it back from there. Database
 * and table name must be set before the dialog is shown, because the first show reads the columns.
 */
#include "editors/ReorderF.h"

#include "editors/ValuesEditorF.h"
#include "kit/SohoBtns.h"
#include "model/MySQLMeta.h"
#include "platform/classes/Application.h"
#include "shell/CommonFuncs.h"
#include "shell/ImagesDm.h"

#include <QApplication>
#include <QHeaderView>
#include <QScopeGuard>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

TfmReorder::TfmReorder(QWidget *Owner) : TBaseForm(Owner)
{
    setObjectName(QStringLiteral("fmReorder"));
    setWindowTitle(QStringLiteral("Re-order Columns"));
    SetBorderStyle(TFormBorderStyle::Dialog);
    SetPosition(poScreenCenter);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setFixedSize(236, 300);

    laTip = new QLabel(QStringLiteral("Drag to Re-Order Columns"), this);
    laTip->setObjectName(QStringLiteral("laTip"));
    laTip->setGeometry(8, 6, 200, 16);

    tlColumns = new QTreeWidget(this);
    tlColumns->setObjectName(QStringLiteral("tlColumns"));
    tlColumns->setGeometry(8, 24, 190, 236);
    tlColumns->setColumnCount(1);
    tlColumns->setHeaderLabels({QStringLiteral("Column Name")});
    tlColumns->header()->resizeSection(0, 160);
    tlColumns->setRootIsDecorated(false);
    tlColumns->setEditTriggers(QAbstractItemView::NoEditTriggers);
    AttachRowDrag(tlColumns, [this](int From, int To) { MoveColumn(From, To); });
    // The handler uses buUp and buDown, which are created further down, so the list must stay
    // without a current row until they exist.
    connect(tlColumns, &QTreeWidget::currentItemChanged, this, [this] { UpdateButtons(); });

    const auto speedButton = [this](const char *Name, int Image, int Top) {
        auto *b = new TsohoSpeedButton(this);
        b->setObjectName(QLatin1String(Name));
        b->SetImages(dmImages ? dmImages->MenuImages : nullptr);
        b->SetImageIndex(Image);
        b->setGeometry(204, Top, 23, 22);
        return b;
    };
    buUp = speedButton("buUp", MenuImage::MoveUp, 100);
    buDown = speedButton("buDown", MenuImage::MoveDown, 126);
    // UpdateButtons enables this button only for rows above index 0, so at - 1 cannot fall below
    // 0; buDown is limited at the other end in the same way.
    connect(buUp, &TsohoSpeedButton::clicked, this, [this] {
        const int at = tlColumns->indexOfTopLevelItem(tlColumns->currentItem());
        MoveColumn(at, at - 1);
    });
    connect(buDown, &TsohoSpeedButton::clicked, this, [this] {
        const int at = tlColumns->indexOfTopLevelItem(tlColumns->currentItem());
        MoveColumn(at, at + 1);
    });

    buOK = new QPushButton(QStringLiteral("&OK"), this);
    buOK->setObjectName(QStringLiteral("buOK"));
    buOK->setGeometry(40, 268, 75, 24);
    buCancel = new QPushButton(QStringLiteral("Cancel"), this);
    buCancel->setObjectName(QStringLiteral("buCancel"));
    buCancel->setGeometry(122, 268, 75, 24);
    SetDefaultButton(buOK);
    SetButtonResult(buOK, mrOk);
    SetCancelButton(buCancel);
    SetButtonResult(buCancel, mrCancel);
    UpdateButtons();
}

void TfmReorder::SetDatabase(TMyDatabase *Database)
{
    m_database = Database;
    ApplyEnvironmentOptions(this, Database);
}

// Looks among the known names first and reloads the name list only after a miss, so the extra read
// is spent just on tables that are new or absent.
TMyTable *FindTableFresh(TMyDatabase *Database, const QString &Name)
{
    if (!Database)
        return nullptr;
    if (TMyTable *table = Database->FindTable(Name, true))
        return table;
    if (!Database->Tables())
        return nullptr;
    Database->Tables()->LoadNames();
    return Database->FindTable(Name, true);
}

void TfmReorder::LoadColumns()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The guard puts the cursor back even when reading the columns throws.
    const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    tlColumns->clear();
    TMyTable *table = FindTableFresh(m_database, m_tableName);
    TMyFields *fields = table ? table->Fields() : nullptr;
    for (int i = 0; fields && i < fields->Count(); ++i) {
        auto *row = new QTreeWidgetItem(tlColumns, QStringList{fields->GetItem(i)->GetName()});
        row->setIcon(0, ObjectImageIcon(ObjectImage::Field));
    }
    if (tlColumns->topLevelItemCount() > 0)
        tlColumns->setCurrentItem(tlColumns->topLevelItem(0));
    // Needed for an empty list, where no row is made current above and both buttons must go grey.
    UpdateButtons();
}

QStringList TfmReorder::ColumnOrder() const
{
    QStringList names;
    for (int i = 0; i < tlColumns->topLevelItemCount(); ++i)
        names << tlColumns->topLevelItem(i)->text(0);
    return names;
}

// A moved row can stay the current one while its index changes, so the buttons are updated here
// and not left to the current-item signal.
void TfmReorder::MoveColumn(int From, int To)
{
    MoveTreeRow(tlColumns, From, To);
    UpdateButtons();
}

void TfmReorder::UpdateButtons()
{
    // No current row gives -1, which disables both buttons. With three columns, row 0 allows only
    // down (0 < 2), row 1 allows both, and row 2 allows only up.
    const int at = tlColumns->indexOfTopLevelItem(tlColumns->currentItem());
    buUp->setEnabled(at > 0);
    buDown->setEnabled(at >= 0 && at < tlColumns->topLevelItemCount() - 1);
}

void TfmReorder::FormShow()
{
    TBaseForm::FormShow();
    // Read once: a refused OK keeps the user's order on the next show of the same run.
    if (!m_loaded) {
        m_loaded = true;
        LoadColumns();
    }
}

// The base class may veto the close first. Only an OK that it accepts reaches the server; Cancel
// closes without applying anything.
void TfmReorder::FormCloseQuery(bool &CanClose)
{
    TBaseForm::FormCloseQuery(CanClose);
    if (CanClose && ModalResult() == mrOk)
        CanClose = ApplyOrder();
}

bool TfmReorder::ApplyOrder()
{
    // The application's error display shows a refusal; the user's order stays for another try.
    bool done = false;
    RunGuarded([&] {
        if (TMyTable *table = FindTableFresh(m_database, m_tableName)) {
            const TStringList names(ColumnOrder());
            ReorderTableFields(table, &names);
        }
        // Reached only when nothing above threw, so a refused change leaves done false and
        // FormCloseQuery keeps the dialog open.
        done = true;
    });
    return done;
}

bool ShowReorderColumnsDialog(const QString &TableName, TMyDatabase *Database)
{
    std::unique_ptr<TfmReorder> dialog(CreateForm<TfmReorder>());
    dialog->SetDatabase(Database);
    dialog->SetTableName(TableName);
    return dialog->ShowModal() == mrOk;
}
