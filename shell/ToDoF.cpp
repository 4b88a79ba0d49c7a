/*
 * Lists the to-do items of one database in a tool window and lets the user add, edit and delete
 * them. ShowToDoWindow creates or raises the single window and hands it a database; SetDatabase
 * rebuilds the rows and selects the matching combo entry, and a choice in the combo leads back to
 * SetDatabase. Row n of the tree stands for item n of the database's list, so each command changes
 * the list first and then the same row. The m_filling flag marks combo changes made by code, which
 * must not be taken for a user's choice.
 */
#include "shell/ToDoF.h"

#include "kit/KitImages.h"
#include "kit/SohoMessageDlg.h"
#include "platform/classes/Application.h"
#include "model/MySQLDatabase.h"
#include "platform/bars/ActionList.h"
#include "platform/bars/Bars.h"
#include "platform/bars/FormStorage.h"
#include "shell/CommonFuncs.h"
#include "shell/FormHost.h"
#include "shell/ImagesDm.h"
#include "shell/LocalizedMessage.h"
#include "shell/ToDoItemF.h"

#include <QHeaderView>
#include <QMdiArea>
#include <QMenu>
#include <QPointer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// FormClose frees the window, and the QPointer then becomes null, so the next ShowToDoWindow
// builds a new one.
QPointer<TfmToDo> g_toDo;

constexpr int kHelpContext = 600;

// The order must match the header labels set in the constructor, since showRow writes text c into
// column c.
QStringList rowTexts(const TToDoItem *Item)
{
    return {Item->Action, QString::number(Item->Priority), Item->UserName, Item->Category};
}

} // namespace

QString ToDoStorageKey()
{
    return QLatin1String(PRODUCT_KEY) + QStringLiteral("\\Forms\\Tools");
}

TfmToDo::TfmToDo(QWidget *Owner) : TBaseForm(Owner)
{
    setObjectName(QStringLiteral("fmToDo"));
    setWindowTitle(QStringLiteral("To Do Items"));
    resize(560, 320);

    bm = new TBarManager(this, QStringLiteral("bm"));
    if (dmImages)
        bm->SetImages(dmImages->MenuImages);
    TDockControl *dcTop = bm->AddDockControl(QStringLiteral("dcTop"), dsTop);
    bm->AddDockControl(QStringLiteral("dcBottom"), dsBottom);
    bm->AddDockControl(QStringLiteral("dcLeft"), dsLeft);
    bm->AddDockControl(QStringLiteral("dcRight"), dsRight);
    ToolBar = bm->AddBar(QStringLiteral("ToolBar"), QStringLiteral("ToolBar"), dcTop,
                         {.NotDocking = TDockingStyles{dsLeft, dsRight}});
    // The toolbar stays where it is.
    bm->OnDocking = [](TBarManager *, TBar *Bar, TDockControl *Dock, bool &Allow) {
        // The null test is needed besides the comparison: for a bar without a dock control, a null
        // Dock would otherwise compare equal and be allowed.
        Allow = Dock != nullptr && Dock == Bar->DockControl();
    };
    bm->UpdateDockingRules();

    ObjectActions = new TActionList(this, QStringLiteral("ObjectActions"));
    const auto action = [this](const char *Name, const QString &Caption, const QKeySequence &Key) {
        TAction *a = ObjectActions->AddAction(QLatin1String(Name), Caption, Key);
        a->SetCategory(QStringLiteral("ToDo"));
        return a;
    };
    aAdd = action("aAdd", QStringLiteral("Add Item"), QKeySequence(Qt::Key_Insert));
    aEdit = action("aEdit", QStringLiteral("Edit Item"), QKeySequence(Qt::Key_Return));
    aDelete = action("aDelete", QStringLiteral("Delete Item"), QKeySequence(Qt::Key_Delete));
    aDeleteAll = action("aDeleteAll", QStringLiteral("Delete All"), QKeySequence(Qt::CTRL | Qt::Key_Delete));
    aPrint = action("aPrint", QStringLiteral("Print"), QKeySequence(Qt::CTRL | Qt::Key_P));
    aAdd->OnExecute = [this](TAction *) { aAddExecute(); };
    aEdit->OnExecute = [this](TAction *) { aEditExecute(); };
    aDelete->OnExecute = [this](TAction *) { aDeleteExecute(); };
    aDeleteAll->OnExecute = [this](TAction *) { aDeleteAllExecute(); };
    // One call sets the state of all five actions, whichever action is passed in.
    ObjectActions->OnUpdate = [this](TAction *, bool &Handled) {
        ObjectActionsUpdate();
        Handled = true;
    };

    const auto button = [this](const char *Name, TAction *Action) {
        TBarButton *b = bm->AddItem<TBarButton>(QLatin1String(Name));
        b->SetAction(Action);
        return b;
    };
    bbAdd = button("bbAdd", aAdd);
    bbEdit = button("bbEdit", aEdit);
    bbDelete = button("bbDelete", aDelete);
    bbDeleteAll = button("bbDeleteAll", aDeleteAll);
    bbPrint = button("bbPrint", aPrint);
    bcbDatabases = bm->AddItem<TBarCombo>(QStringLiteral("bcbDatabases"));
    bcbDatabases->SetCaption(QStringLiteral("Database"));
    bcbDatabases->SetWidth(200);
    bcbDatabases->OnChange = [this](TBarCombo *) {
        // SetItemIndex and SetItems calls in this class are wrapped in m_filling, so filling the
        // combo does not switch the database.
        if (!m_filling)
            bcbDatabasesChange();
    };
    ToolBar->ItemLinks().Add(bbAdd);
    ToolBar->ItemLinks().Add(bbEdit);
    ToolBar->ItemLinks().Add(bbDelete);
    ToolBar->ItemLinks().Add(bbDeleteAll);
    ToolBar->ItemLinks().Add(bbPrint, true);
    ToolBar->ItemLinks().Add(bcbDatabases, true);

    tlActions = new QTreeWidget;
    tlActions->setObjectName(QStringLiteral("tlActions"));
    tlActions->setRootIsDecorated(false);
    tlActions->setSelectionBehavior(QAbstractItemView::SelectRows);
    tlActions->setSelectionMode(QAbstractItemView::SingleSelection);
    tlActions->setUniformRowHeights(true);
    tlActions->setHeaderLabels({QStringLiteral("Action"), QStringLiteral("Priority"), QStringLiteral("User"),
                                QStringLiteral("Category")});
    // The text takes the room the other columns leave.
    tlActions->header()->setStretchLastSection(false);
    tlActions->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    tlActions->header()->resizeSection(1, 60);
    tlActions->header()->resizeSection(2, 100);
    tlActions->header()->resizeSection(3, 110);
    tlActions->setContextMenuPolicy(Qt::CustomContextMenu);
    auto *layout = new QVBoxLayout(bm->ClientArea());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tlActions);

    pmToDo = new QMenu(this);
    pmToDo->setObjectName(QStringLiteral("pmToDo"));
    pmToDo->addActions({aAdd, aEdit, aDelete, aDeleteAll});
    pmToDo->addSeparator();
    pmToDo->addAction(aPrint);
    // Scroll areas such as the tree report this position in viewport coordinates, so it is mapped
    // from the viewport; mapping from the tree itself would shift the menu by the header's height.
    connect(tlActions, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &Pos) { pmToDo->popup(tlActions->viewport()->mapToGlobal(Pos)); });
    connect(tlActions, &QTreeWidget::itemDoubleClicked, this, [this] { tlActionsDblClick(); });

    FormStorage = new TFormStorage(this);
    FormStorage->SetIniFileName(ToDoStorageKey());
    FormStorage->SetIniSection(QLatin1String(TODO_STORAGE_SECTION));
    FormStorage->SetOptions({fpState, fpPosition});
}

TfmToDo::~TfmToDo()
{
    // Only a free-standing window whose placement was restored saves it. A window that never
    // reached the restore in SetDatabase would overwrite the stored placement with its initial
    // one.
    if (!IsMDIChild() && m_placementRestored)
        FormStorage->SaveFormPlacement();
    // Unticks the main window's toggle for this window however the window came to be destroyed.
    // Both the host and the action may be absent.
    if (IMainFormHost *host = MainFormHost())
        if (QAction *toggle = host->ToDoAction())
            toggle->setChecked(false);
}

void TfmToDo::InitHelpContext()
{
    SetHelpContext(this, kHelpContext);
}

void TfmToDo::FormCreate()
{
    TBaseForm::FormCreate();
    fillDatabases();
}

void TfmToDo::FormClose(TCloseAction &Action)
{
    TBaseForm::FormClose(Action);
    // Set after the base class has run, so this choice prevails: closing frees the window, which
    // runs the destructor and its saving of the placement.
    Action = caFree;
}

void TfmToDo::ApplyEnvironmentStyle()
{
    TBaseForm::ApplyEnvironmentStyle();
    ApplyToolWindowStyle(this);
}

// Null while no database is set. The callers test for that before they touch the list.
TToDoItems *TfmToDo::items() const
{
    return m_database ? m_database->ToDoItems() : nullptr;
}

void TfmToDo::fillDatabases()
{
    TDatabaseList entries;
    FillConnectedDatabases(entries);
    // m_listed and the combo texts are filled in the same pass, so a combo index is also an index
    // into m_listed.
    m_listed.clear();
    QStringList texts;
    for (const TDatabaseListEntry &entry : std::as_const(entries)) {
        m_listed << entry.Database;
        texts << entry.Text;
    }
    m_filling = true;
    bcbDatabases->SetItems(texts);
    // Nothing is selected yet; SetDatabase makes the selection once the window is given a
    // database.
    bcbDatabases->SetItemIndex(-1);
    m_filling = false;
}

// A null database gets the same image index, 1, as one that is not connected.
int TfmToDo::cbDatabasesGetImageIndex(const TMyDatabase *Database)
{
    return Database && Database->GetConnected() ? 0 : 1;
}

// Builds the rows in list order, which sets up the match between row and item index that editing
// and deleting rely on. Without a database the tree is left empty. Updates are off meanwhile, so
// the tree is not painted half filled.
void TfmToDo::rebuildRows()
{
    tlActions->setUpdatesEnabled(false);
    tlActions->clear();
    if (TToDoItems *list = items()) {
        QList<QTreeWidgetItem *> rows;
        for (int i = 0; i < list->Count(); ++i)
            rows << new QTreeWidgetItem(rowTexts(list->GetItem(i)));
        tlActions->addTopLevelItems(rows);
    }
    tlActions->setUpdatesEnabled(true);
}

// Rewrites one row in place after an edit, which keeps the selection and scroll position that a
// full rebuild would lose.
void TfmToDo::showRow(int Row)
{
    TToDoItems *list = items();
    QTreeWidgetItem *row = tlActions->topLevelItem(Row);
    if (!list || !row || Row >= list->Count())
        return;
    const QStringList texts = rowTexts(list->GetItem(Row));
    for (int c = 0; c < texts.size(); ++c)
        row->setText(c, texts.at(c));
}

// A database missing from m_listed gives index -1, and bcbDatabasesChange then falls back to the
// first entry. With A and B listed, a call with C selects index 0, finds that A differs from C and
// calls SetDatabase(A). That inner call finds A already selected and current, and the recursion
// ends.
void TfmToDo::SetDatabase(TMyDatabase *Database)
{
    m_database = Database;
    rebuildRows();
    m_filling = true;
    bcbDatabases->SetItemIndex(int(m_listed.indexOf(Database)));
    m_filling = false;
    bcbDatabasesChange();
    if (!m_placementRestored && !RunningMDIStyle()) {
        // The flag is set before the restore and stays set, so the placement is restored once per
        // window and later database changes do not move it.
        m_placementRestored = true;
        FormStorage->RestoreFormPlacement();
    }
}

void TfmToDo::bcbDatabasesChange()
{
    if (!m_listed.isEmpty() && bcbDatabases->ItemIndex() < 0) {
        m_filling = true;
        bcbDatabases->SetItemIndex(0);
        m_filling = false;
    }
    const int index = bcbDatabases->ItemIndex();
    TMyDatabase *selected = index >= 0 ? m_listed.value(index) : nullptr;
    // The comparison with m_database ends the mutual calls between this method and SetDatabase.
    if (selected && selected != m_database)
        SetDatabase(selected);
}

void TfmToDo::aAddExecute()
{
    TToDoItems *list = items();
    if (!list)
        return;
    // The dialog edits a temporary item, so cancelling leaves the database's list untouched.
    TToDoItem temporary(nullptr);
    if (!EditToDoItem(&temporary))
        return;
    list->AddItem(temporary.Action, temporary.ObjectName, temporary.UserName, temporary.Category, temporary.Priority);
    // The new row goes to the end of the tree, which keeps rows and items in step as long as
    // AddItem appends too.
    tlActions->addTopLevelItem(new QTreeWidgetItem(rowTexts(&temporary)));
}

void TfmToDo::aEditExecute()
{
    TToDoItems *list = items();
    // No current row gives -1. The check against Count() also stops a row that the list no longer
    // has an item for.
    const int row = tlActions->currentItem() ? tlActions->indexOfTopLevelItem(tlActions->currentItem()) : -1;
    if (!list || row < 0 || row >= list->Count())
        return;
    // The dialog works on the list's own item, so the row is refreshed only when it is accepted.
    if (EditToDoItem(list->GetItem(row)))
        showRow(row);
}

void TfmToDo::aDeleteExecute()
{
    TToDoItems *list = items();
    QTreeWidgetItem *current = tlActions->currentItem();
    const int row = current ? tlActions->indexOfTopLevelItem(current) : -1;
    if (!list || row < 0 || row >= list->Count())
        return;
    // The question ends with the text of the item's first column, so the user sees which item
    // would go.
    if (!ConfirmYesNo(GetLocalizedMessage(QStringLiteral("sAreYouSureDeleteItem"),
                                          QStringLiteral("Are you sure you want to delete this item?"))
                      + LinesShown({current->text(0).trimmed()})))
        return;
    list->Delete(row);
    // takeTopLevelItem hands over ownership of the row, so it must be deleted here. Removing item
    // and row at the same index keeps the later ones matched.
    delete tlActions->takeTopLevelItem(row);
}

void TfmToDo::aDeleteAllExecute()
{
    TToDoItems *list = items();
    if (!list)
        return;
    if (!ConfirmYesNo(GetLocalizedMessage(QStringLiteral("sAreYouSureDeleteAllItems"),
                                          QStringLiteral("Are you sure you want to delete all items?"))))
        return;
    list->Clear();
    tlActions->clear();
}

// Edit and Delete need a current row, and Delete All needs at least one row. Add stays enabled
// even without a database, where aAddExecute returns without doing anything.
void TfmToDo::ObjectActionsUpdate()
{
    const bool focused = tlActions->currentItem() != nullptr;
    aDelete->setEnabled(focused);
    aEdit->setEnabled(aDelete->isEnabled());
    aDeleteAll->setEnabled(tlActions->topLevelItemCount() > 0);
    aAdd->setEnabled(true);
    aPrint->setEnabled(false);
}

void TfmToDo::tlActionsDblClick()
{
    // Goes through the action, so a double click and the Edit command share one handler.
    aEdit->Execute();
}

// ---- opening ----

TfmToDo *ToDoWindow()
{
    return g_toDo;
}

// The database is set after the window has been created and shown, because SetDatabase needs the
// combo list from fillDatabases and may also restore the window's placement.
void ShowToDoWindow(TMyDatabase *Database)
{
    if (!g_toDo) {
        g_toDo = CreateForm<TfmToDo>();
        g_toDo->show();
    } else {
        g_toDo->BringToFront();
    }
    g_toDo->SetDatabase(Database);
}

void FreeToDoWindow()
{
    if (g_toDo) {
        TfmToDo *window = g_toDo;
        g_toDo = nullptr;
        // In MDI mode the sub-window contains the form, so deleting the sub-window frees both and
        // leaves no empty frame behind.
        if (window->IsMDIChild())
            delete window->MDISubWindow();
        else
            delete window;
    }
}
