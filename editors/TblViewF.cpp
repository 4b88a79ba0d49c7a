/*
 * Runs the window that shows and edits one MySQL table, with pages for fields, indices, foreign
 * keys, data, description and DDL beside an explorer tree of fields and indices. RefreshObject is
 * the hub: a page change or an accepted property edit leads there, and it frees the frames of the
 * pages not shown and fills the current one. Page changes are ignored while m_suppressPageChange
 * is set or the window state is not loaded yet. The data view holds rows in a transaction, so
 * leaving its page, loading a file or closing the window deals with those rows first. The typed
 * description has its own saved flag and is written before the table, the database or the window
 * goes. InstallTableEditor puts the functions that open the window into ShellOpeners.
 */
#include "editors/TblViewF.h"

#include "editors/PrintParamsF.h"
#include "editors/TableEditorOpeners.h"
#include "editors/TableListFrames.h"
#include "kit/SoUtils.h"
#include "kit/SohoMessageDlg.h"
#include "model/MySQLTypeText.h"
#include "model/MySQLMeta.h"
#include "platform/Exception.h"
#include "platform/bars/ActionList.h"
#include "platform/bars/Bars.h"
#include "platform/bars/FormStorage.h"
#include "platform/classes/Application.h"
#include "platform/classes/PageControl.h"
#include "platform/classes/StatusBar.h"
#include "platform/db/DbError.h"
#include "platform/db/DbQueryDataSet.h"
#include "shell/CommonFuncs.h"
#include "shell/FormControls.h"
#include "shell/ImagesDm.h"
#include "shell/LocalizedMessage.h"
#include "shell/OptClasses.h"
#include "shell/ShellOpeners.h"
#include "shell/WindowsManager.h"
#include "sql/DDLFm.h"
#include "sql/DataFm.h"
#include "sql/DataViews.h"
#include "sql/ManualTopics.h"

#include <QKeyEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <utility>

namespace {

using localized::msg;

// Adds a borderless container to a tab page for a frame to be created in later. The page must
// already have a layout, because the panel is added to it without a test; the page owns the panel.
QWidget *addPanel(QWidget *Page, const QString &Name)
{
    auto *panel = new QWidget(Page);
    panel->setObjectName(Name);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    Page->layout()->addWidget(panel);
    return panel;
}

// Key of the stored active page. Its first part matches the object name given to the page control
// in BuildComponents, so the two have to change together.
const char kActivePage[] = "Pages.ActivePage";

} // namespace

// The build order matters: BuildActions hands over tsDescription, which BuildComponents creates,
// and BuildToolBar links the actions that BuildActions creates.
TfmTableView::TfmTableView(QWidget *Owner) : TfmChildWithExplorer(Owner)
{
    setObjectName(QStringLiteral("fmTableView"));
    resize(640, 440);
    // The pane's width until the user's is stored.
    tlExplorer->resize(170, tlExplorer->height());
    BuildComponents();
    BuildActions();
    BuildToolBar();
    FormStorage()->AddStoredProp(QLatin1String(kActivePage));
}

TfmTableView::~TfmTableView()
{
    // Committing the view's edits may show an error box, whose end activates windows again.
    MarkGoingAway();
    // The bars link actions that die with the window.
    ToolBar->ItemLinks().Clear();
    // The view's edits are committed before the window goes (an error can no longer keep it).
    try {
        // FormClose has normally released the view by now; this covers a window destroyed without
        // passing through it. An exception that left a destructor would end the program, so it is
        // shown here instead.
        FreeDataFrame(DataFrame);
    } catch (const std::exception &e) {
        ApplicationShowException(e);
    }
}

// ---- creation ----

void TfmTableView::BuildComponents()
{
    auto *client = new QVBoxLayout(bm->ClientArea());
    client->setContentsMargins(0, 0, 0, 0);
    Pages = new TPageControl(bm->ClientArea());
    Pages->setObjectName(QStringLiteral("Pages"));
    Pages->tabBar()->setProperty("HotTrack", true);
    client->addWidget(Pages);

    // The pg constants are used as tab indexes throughout the class (currentIndex, setTabVisible),
    // so the pages have to be created in the order those constants number them.
    tsFields = formcontrols::tabPage(Pages, QStringLiteral("tsFields"), QStringLiteral("&Fields"));
    paFields = addPanel(tsFields, QStringLiteral("paFields"));
    tsIndices = formcontrols::tabPage(Pages, QStringLiteral("tsIndices"), QStringLiteral("I&ndices"));
    paIndices = addPanel(tsIndices, QStringLiteral("paIndices"));
    tsForeign = formcontrols::tabPage(Pages, QStringLiteral("tsForeign"), QStringLiteral("Foreign &Keys"));
    paForeign = addPanel(tsForeign, QStringLiteral("paForeign"));
    tsData = formcontrols::tabPage(Pages, QStringLiteral("tsData"), QStringLiteral("D&ata"));
    tsDescription = formcontrols::tabPage(Pages, QStringLiteral("tsDescription"), QStringLiteral("Descr&iption"));
    mmDesc = new QPlainTextEdit(tsDescription);
    mmDesc->setObjectName(QStringLiteral("mmDesc"));
    mmDesc->setFont(QFont(QStringLiteral("Tahoma"), 8));
    mmDesc->setProperty("Tag", TAG_SYSTEM_FONT_MEMO);
    mmDesc->setContextMenuPolicy(Qt::CustomContextMenu);
    tsDescription->layout()->addWidget(mmDesc);
    tsDDL = formcontrols::tabPage(Pages, QStringLiteral("tsDDL"), QStringLiteral("DD&L"));
    paDDL = addPanel(tsDDL, QStringLiteral("paDDL"));
    // Set before OnChange is assigned below, so choosing the first page here loads nothing.
    Pages->setCurrentIndex(pgFields);
    // Says what leaving the Data page did with its rows; shown only while it says something.
    stStatus = new TStatusBar(bm->ClientArea());
    stStatus->setObjectName(QStringLiteral("stStatus"));
    stStatus->AddPanel(0);
    stStatus->hide();
    client->addWidget(stStatus);

    pmDesc = new QMenu(this);
    pmDesc->setObjectName(QStringLiteral("pmDesc"));
    miWordWrapDesc = pmDesc->addAction(QStringLiteral("Word Wrap"));
    miWordWrapDesc->setObjectName(QStringLiteral("miWordWrapDesc"));
    miWordWrapDesc->setCheckable(true);
    connect(miWordWrapDesc, &QAction::triggered, this, [this](bool On) { SetWordWrapDesc(On); });
    connect(mmDesc, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &Pos) { pmDesc->popup(mmDesc->viewport()->mapToGlobal(Pos)); });
    // The signal also fires when LoadDescription fills the memo. The flag tells that apart from
    // typing, so text just read from the table does not count as unsaved.
    connect(mmDesc, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_loadingDescription)
            SetDescriptionSaved(false);
    });

    Pages->OnChange = [this](QObject *) { RunGuarded([this] { PagesChange(); }); };
    // No page change while the Data page fetches rows; leaving it posts the row in edit, and a
    // post the server refuses (shown) keeps the page with the row.
    Pages->OnChanging = [this](QObject *, bool &AllowChange) {
        AllowChange = !DataFrame || !DataFrame->Fetching();
        // The current index is still the page being left at this point. PostDataPageRow returns
        // false when the row could not be posted, and that cancels the change.
        if (AllowChange && DataFrame && Pages->currentIndex() == pgData)
            AllowChange = PostDataPageRow();
    };

    miNew = pmExplorer->addAction(QStringLiteral("New"));
    miNew->setObjectName(QStringLiteral("miNew"));
    miEdit = pmExplorer->addAction(QStringLiteral("Edit"));
    miEdit->setObjectName(QStringLiteral("miEdit"));
    miDelete = pmExplorer->addAction(QStringLiteral("Delete"));
    miDelete->setObjectName(QStringLiteral("miDelete"));
    pmExplorer->addSeparator();
    miDuplicate = pmExplorer->addAction(QStringLiteral("Duplicate"));
    miDuplicate->setObjectName(QStringLiteral("miDuplicate"));
    pmExplorer->setDefaultAction(miEdit);
    // ExplorerPopupPopup records in m_explorerKind whether the focused node stands for a field or
    // an index. New, Edit and Delete read that value when they run, so it has to be set before the
    // menu appears.
    connect(pmExplorer, &QMenu::aboutToShow, this, [this] { RunGuarded([this] { ExplorerPopupPopup(); }); });
    connect(miNew, &QAction::triggered, this, [this] { RunGuarded([this] { ExplorerNew(); }); });
    connect(miEdit, &QAction::triggered, this, [this] { RunGuarded([this] { ExplorerEdit(); }); });
    connect(miDelete, &QAction::triggered, this, [this] { RunGuarded([this] { ExplorerDelete(); }); });
    connect(miDuplicate, &QAction::triggered, this, [this] { RunGuarded([this] { ExplorerDuplicate(); }); });
    connect(tlExplorer, &QTreeWidget::itemDoubleClicked, this, [this] { RunGuarded([this] { tlExplorerDblClick(); }); });
}

void TfmTableView::BuildActions()
{
    TActionList *actions = ObjectActions();
    // Creates one action and stores its handler. The action argument is dropped, as the handlers
    // here need only the window; an empty hint leaves the tooltip as AddAction made it.
    auto add = [actions](const char *Name, const QString &Caption, const QString &Hint, std::function<void()> Run) {
        TAction *a = actions->AddAction(QLatin1String(Name), Caption);
        if (!Hint.isEmpty())
            a->setToolTip(Hint);
        a->OnExecute = [Run = std::move(Run)](TAction *) { Run(); };
        return a;
    };
    aSaveDesc->OnExecute = [this](TAction *) { SaveDescription(); };
    SetDescriptionPage(tsDescription);
    aPrint->setToolTip(QStringLiteral("Print Table Metadata"));
    // The opener hooks are filled in elsewhere and may be empty, so each is tested when the
    // command runs as well as when ActionList1Update sets the enabled state.
    aGrants = add("aGrants", QStringLiteral("Grants On Table"), QString(), [this] {
        if (TableEditorOpeners().ShowObjectGrants)
            TableEditorOpeners().ShowObjectGrants(GetDatabase(), GetObjectName());
    });
    // The properties may change the table's engine, and with it whether the Foreign Keys page
    // applies: a table turned into InnoDB gains the page, one turned away from it loses the page.
    // Nothing is reread when the opener returns false.
    aProps = add("aProps", QStringLiteral("Properties..."), QStringLiteral("Table Properties"), [this] {
        if (TableEditorOpeners().EditTableProperties && TableEditorOpeners().EditTableProperties(GetObjectName(), GetDatabase())) {
            RefreshObject();
            UpdateForeignPage();
        }
    });
    aCommit = add("aCommit", QStringLiteral("Commit"), QStringLiteral("Commit Transaction"), [this] { Commit(); });
    aRollback = add("aRollback", QStringLiteral("Rollback"), QStringLiteral("Rollback Transaction"), [this] { Rollback(); });
    // The data commands reach the server first: a lost connection is made again, once.
    aExportData = add("aExportData", QStringLiteral("Export Data"), QString(), [this] {
        // The connection check stands last, so the server is not contacted when there is no view
        // or no export hook. Any result but Failed goes on, including a session that had to be
        // made again.
        if (DataFrame && DataViewOpeners().ExportData && DataFrame->CheckConnection() != TSessionCheck::Failed)
            DataViewOpeners().ExportData(DataFrame, GetObjectName());
    });
    aExportAsInsert = add("aExportAsInsert", QStringLiteral("Export As INSERT"), QStringLiteral("Export Data as INSERT Statements"), [this] {
        if (DataFrame && DataViewOpeners().ExportDataAsInsert && DataFrame->CheckConnection() != TSessionCheck::Failed)
            DataViewOpeners().ExportDataAsInsert(DataFrame, GetObjectName());
    });
    aImport = add("aImport", QStringLiteral("Import Data"), QString(), [this] {
        if (DataFrame && DataViewOpeners().ImportData && DataFrame->CheckConnection() != TSessionCheck::Failed)
            DataViewOpeners().ImportData(DataFrame, GetObjectName());
    });
    aLoadData = add("aLoadData", QStringLiteral("Load Data Infile..."), QStringLiteral("Load Data"), [this] {
        // The view's open transaction holds a metadata lock that LOCK TABLES ... WRITE of the
        // load would wait on: its edits are committed first, as leaving the page does.
        if (!ShellOpeners().ShowLoadDataWizard || !CommitDataEdits())
            return;
        ShellOpeners().ShowLoadDataWizard(GetDatabase(), GetObjectName());
        // The wizard works on the table and not through this view, so an open view is reread
        // afterwards to show the loaded rows. This happens whatever the wizard's outcome was.
        if (DataFrame)
            DataFrame->RefreshData();
    });
    aBlobEditor = add("aBlobEditor", QStringLiteral("BLOB Editor"), QString(), [this] {
        // A null data frame and views of another type both end in a null pointer here, and the
        // command then does nothing.
        if (auto *views = DataFrame ? dynamic_cast<TDataFrameViews *>(DataFrame->Views()) : nullptr)
            views->EditBlob();
    });

    // The handler already installed is kept and called first, since assigning OnUpdate alone would
    // drop the base's updates. ActionList1Update runs after it and so has the last word on the
    // actions it sets.
    auto baseUpdate = actions->OnUpdate;
    actions->OnUpdate = [this, baseUpdate](TAction *Action, bool &Handled) {
        if (baseUpdate)
            baseUpdate(Action, Handled);
        ActionList1Update();
    };
}

void TfmTableView::BuildToolBar()
{
    // A table dropped elsewhere leaves the selector: it is refilled before switching, and the
    // window closes when no table is left.
    auto baseChange = bcbObject->OnChange;
    bcbObject->OnChange = [this, baseChange](TBarCombo *Sender) {
        TMyDatabase *database = GetDatabase();
        const int index = bcbObject->ItemIndex();
        // The plain case goes straight to the base handler: the chosen table still exists, or
        // there is nothing to check it against (no database, no table list, no selection). A call
        // that arrives during the refill below also ends here, so the refill cannot start itself
        // again.
        if (m_refillingSelector || !database || index < 0 || !database->Tables()
            || database->Tables()->IndexOfName(bcbObject->Items().value(index)) >= 0) {
            if (baseChange)
                baseChange(Sender);
            return;
        }
        // Filling the selector can fire OnChange once more; the flag sends that nested call down
        // the short path above.
        m_refillingSelector = true;
        FillObjectCombo();
        m_refillingSelector = false;
        if (bcbObject->Items().isEmpty())
            close();
        else if (baseChange)
            baseChange(Sender);
    };

    TBarItemLinks &links = ToolBar->ItemLinks();
    // The bar is put together from scratch, so links it already had do not appear twice.
    links.Clear();
    links.Add(bbDBList);
    links.Add(aGrants, true);
    links.Add(aSaveDesc);
    links.Add(aSQLHelp, true);
    links.Add(aPrint, true);
    links.Add(bbDefaultSize, true);
    links.Add(bcbObject, true);
    links.Add(aProps, true);
    links.Add(aCommit, true);
    links.Add(aRollback);
    links.Add(aExportData, true);
    links.Add(aExportAsInsert);
    links.Add(aImport);
    links.Add(aLoadData);
    links.Add(aBlobEditor);
}

void TfmTableView::FormCreate()
{
    SetPluginPageControl(Pages);
    TfmChildWithExplorer::FormCreate();
    // Goes through the setter so that the menu check mark, the wrap mode and the scroll bars agree
    // from the start. The setter also writes the same value back to the settings.
    SetWordWrapDesc(AppSettings().GetWordWrapDesc());
}

void TfmTableView::ActionList1Update()
{
    // A session the server ended keeps the commands on: the first one makes it again.
    const bool transaction = DataFrame && DataFrame->IsTransactionConnected();
    // Commit and Rollback need a transaction-safe table on top of the connection; without one
    // there is nothing to undo or confirm. Rollback copies the state of Commit so the pair cannot
    // differ.
    aCommit->setEnabled(transaction && DataFrame->IsTransactSafe());
    aRollback->setEnabled(aCommit->isEnabled());
    aExportData->setEnabled(transaction && DataViewOpeners().ExportData);
    aExportAsInsert->setEnabled(transaction && DataViewOpeners().ExportDataAsInsert);
    aImport->setEnabled(transaction && DataViewOpeners().ImportData);
    aLoadData->setEnabled(transaction && ShellOpeners().ShowLoadDataWizard);
    aBlobEditor->setEnabled(transaction && DataFrame->HasBlobFields());
    aSaveDesc->setEnabled(!DescriptionSaved());
    aGrants->setEnabled(bool(TableEditorOpeners().ShowObjectGrants));
    aProps->setEnabled(bool(TableEditorOpeners().EditTableProperties));
}

// ---- the virtual operations ----

void TfmTableView::InitHelpContext()
{
    TfmChildWithExplorer::InitHelpContext();
    SetHelpContext(this, 207);
    SetHelpContext(tlExplorer, 207);
    SetHelpContext(Pages, 207);
}

// Switches the window to another table, but first saves an unsaved description to the old one. If
// that save fails, the switch is given up. SaveDescription returns true when the old table no
// longer exists, so a dropped table does not hold the window back.
void TfmTableView::SetObjectName(const QString &Name)
{
    const QString previous = GetObjectName();
    if (Name != previous && !previous.isEmpty() && !DescriptionSaved() && !SaveDescription()) {
        // The typed comment belongs to the table shown: the window stays on it.
        FillObjectCombo();
        return;
    }
    if (Name != previous) {
        // The Foreign Keys page shows for the new table before its stored page is restored; the
        // page is built once, for the new name.
        m_suppressPageChange = true;
        // The new name is passed in because GetObjectName still returns the old table until the
        // base call below. Hiding the current tab makes the tab widget select another one, and
        // that page change must not load anything yet.
        SetPageVisible(pgForeign, ForeignPageAvailable(Name));
        m_suppressPageChange = false;
    }
    TfmChildWithExplorer::SetObjectName(Name);
}

int TfmTableView::GetObjectTypeCode() const
{
    return otTable;
}

// Moves the window to another database, or gives it its first one. Only a move from one database
// to a different one refills the table selector and checks for tables; the page visibility at the
// end is set in both cases.
void TfmTableView::SetDatabase(TMyDatabase *Database)
{
    TMyDatabase *old = GetDatabase();
    // The first assignment has no old database and does not count as a change, so the selector is
    // left alone then.
    const bool changed = old && Database && old != Database;
    // The typed comment is the shown table's, in the database shown.
    if (changed && !DescriptionSaved() && !SaveDescription())
        return;
    TfmChildWithExplorer::SetDatabase(Database);
    if (changed) {
        // The selector still lists the tables of the old database and has to be refilled before
        // its count and selection are tested below.
        FillObjectCombo();
        TMyTables *tables = Database->Tables();
        if (!tables || tables->Count() == 0) {
            ShowInfoBox(msg("sDatabaseWoTablesPrev", "The database has no tables. Previous database will be applied!"));
            // The nested call goes through the whole switch again in the other direction,
            // refilling the selector and setting the page visibility for the old database, so
            // nothing is left to do after it.
            SetDatabase(old);
            return;
        }
        if (bcbObject->Items().size() > 0 && bcbObject->ItemIndex() < 0)
            bcbObject->SetItemIndex(0);
    }
    // A null database hides both the Description and the Foreign Keys page, the latter through
    // ForeignPageAvailable.
    SetPageVisible(pgDescription, Database && Database->SupportsTableComment());
    UpdateForeignPage();
}

QString TfmTableView::GetStorageKey() const
{
    return QLatin1String(DBFORMS_KEY);
}

// Names the section that holds the state of this one table: alias "shop" and table "orders" give
// shop\Tables\orders. Without a database or a name the section is empty.
QString TfmTableView::GetStorageSection() const
{
    if (!GetDatabase() || GetObjectName().isEmpty())
        return QString();
    return GetDatabase()->Alias() + QStringLiteral("\\Tables\\") + GetObjectName();
}

// Holds no table name, unlike GetStorageSection, so table windows share one bar layout.
QString TfmTableView::GetBarsStorageKey() const
{
    return QLatin1String(FORMS_KEY) + QStringLiteral("\\CommonBars\\Tables");
}

QString TfmTableView::GetLocalizationName() const
{
    return QStringLiteral("fmTableView");
}

void TfmTableView::ObjectChanged(const QString &Name, int TypeCode, int ChangeKind)
{
    // The base rebuilds the active page for a notice of this table.
    TfmChildWithExplorer::ObjectChanged(Name, TypeCode, ChangeKind);
    if (Name != GetObjectName() || TypeCode != otTable)
        return;
    // A new foreign key brings the index the server makes for its columns.
    if (ChangeKind == CHANGE_INDICES || ChangeKind == CHANGE_FOREIGN_KEYS) {
        // Folder 0 holds the fields and folder 1 the indices, in the order BuildExplorerTree adds
        // them.
        RefreshExplorerTree(GetExplorerFolder(1));
    } else if (ChangeKind == CHANGE_FIELDS) {
        // A field change refreshes the indices too, because their nodes carry the list of columns
        // they cover, which a renamed or dropped column alters.
        RefreshExplorerTree(GetExplorerFolder(0));
        RefreshExplorerTree(GetExplorerFolder(1));
    }
}

// Restores the stored state with page loading held back, so that the page restored first does not
// fetch its content before the rest of the state is in place.
void TfmTableView::LoadWindowState()
{
    const bool fieldsFirst = AppSettings().GetOpenFieldsTab();
    // With the option on, the active page is taken off the stored properties before the base reads
    // them, and the window stays on the Fields page chosen in BuildComponents.
    if (fieldsFirst)
        FormStorage()->RemoveStoredProp(QLatin1String(kActivePage));
    m_suppressPageChange = true;
    try {
        TfmChildWithExplorer::LoadWindowState();
    } catch (...) {
        // The flag must be cleared on failure as well; left set, it would make PagesChange ignore
        // every later page change.
        m_suppressPageChange = false;
        throw;
    }
    // The stored page may be hidden for this table, for instance Foreign Keys when the table is
    // not InnoDB.
    if (!fieldsFirst && (Pages->currentIndex() < 0 || !Pages->isTabVisible(Pages->currentIndex()))) {
        // Each visible page in turn: the last one ends active.
        for (int i = 0; i < Pages->count(); ++i)
            if (Pages->isTabVisible(i))
                Pages->setCurrentIndex(i);
    }
    m_suppressPageChange = false;
}

void TfmTableView::SaveWindowState()
{
    // LoadWindowState removes the property while the option is on. If the user turned the option
    // off since then and stands on another page than Fields, the property is put back so that this
    // page is saved.
    if (!AppSettings().GetOpenFieldsTab() && Pages->currentIndex() != pgFields
        && !FormStorage()->StoredProps().contains(QLatin1String(kActivePage)))
        FormStorage()->AddStoredProp(QLatin1String(kActivePage));
    TfmChildWithExplorer::SaveWindowState();
}

int TfmTableView::GetPluginObjectKind() const
{
    return 1;
}

void TfmTableView::ShowSQLHelp()
{
    ShowManualTopic(0);
}

void TfmTableView::CompileObject()
{
    // Columns, indices and keys are committed by their dialogs, the comment by Save Description.
}

void TfmTableView::PrintObject()
{
    ShowPrintParams(GetObjectName(), GetDatabase());
}

// Frees the frames of the pages not shown, then fills the current page. A page left behind is
// therefore read anew on its next visit, while an existing Fields, Indices or Foreign Keys frame
// is kept and told to show the table again.
void TfmTableView::RefreshObject()
{
    const int page = Pages->currentIndex();
    // The Free calls have to leave their pointer null, since the switch below chooses between
    // ShowTable and creating a frame by testing it.
    if (page != pgFields)
        FreeFieldsFrame(FieldsFrame);
    if (page != pgIndices)
        FreeIndicesFrame(IndicesFrame);
    if (page != pgForeign)
        FreeForeignFrame(ForeignFrame);
    // The data view goes through FreeDataPage and not straight to FreeDataFrame, so that a row in
    // edit is posted and the user is told about it.
    if (page != pgData)
        FreeDataPage();
    if (page != pgDDL)
        FreeDDLFrame(DDLFrame);

    TMyDatabase *database = GetDatabase();
    const QString table = GetObjectName();
    switch (page) {
    case pgFields:
        if (FieldsFrame)
            FieldsFrame->ShowTable(table, database);
        else
            CreateFieldsFrame(FieldsFrame, this, paFields, table, database);
        ApplyScheme(FieldsFrame);
        break;
    case pgIndices:
        if (IndicesFrame)
            IndicesFrame->ShowTable(table, database);
        else
            CreateIndicesFrame(IndicesFrame, this, paIndices, table, database);
        ApplyScheme(IndicesFrame);
        break;
    case pgForeign:
        if (ForeignFrame)
            ForeignFrame->ShowTable(table, database);
        else
            CreateForeignFrame(ForeignFrame, this, paForeign, table, database);
        ApplyScheme(ForeignFrame);
        break;
    case pgData:
        if (!database)
            break;
        // Every visit gets a new view.
        FreeDataPage();
        CreateDataFrame(DataFrame, this, tsData, true, database);
        // Set before the data is opened, so notes the view gives while connecting or opening
        // already reach the status bar.
        DataFrame->OnStatusNote = [this](const QString &Text) { ShowStatus(Text); };
        DataFrame->SetTableName(table);
        // A failed connection leaves the new view in place without rows. The break leaves just the
        // switch, so the base refresh below still runs.
        if (DataFrame->CheckConnection() == TSessionCheck::Failed)
            break;
        try {
            DataFrame->OpenData();
        } catch (const Exception &e) {
            // An empty grid would read as an empty table.
            ShowErrorBox(e.Message());
        }
        ApplyScheme(DataFrame);
        break;
    case pgDescription:
        LoadDescription();
        break;
    case pgDDL:
        CreateDDLFrame(DDLFrame, this, paDDL);
        DDLFrame->ShowObjectDDL(table, otTable, database);
        ApplyScheme(DDLFrame);
        break;
    default:
        break;
    }
    TfmChildWithExplorer::RefreshObject();
}

// Posts the row in edit on the Data page. True means no row is left waiting, which includes having
// no view, a closed query or no edit at all; false means the row could not be posted.
bool TfmTableView::PostDataPageRow()
{
    DbQueryDataSet *query = DataFrame ? DataFrame->Query() : nullptr;
    if (!query || !query->Active() || !query->IsEditing())
        return true;
    // A row put into edit and left unchanged has nothing to post.
    const bool modified = query->Modified();
    if (!query->CheckBrowseMode())
        return false;
    // Keeps an earlier true. Leaving the Data page posts the row in OnChanging and sets the flag;
    // FreeDataPage then calls this method again and finds no edit, and must not lose what the
    // first call noted.
    m_dataRowPosted = m_dataRowPosted || modified;
    return true;
}

void TfmTableView::FreeDataPage()
{
    if (!DataFrame)
        return;
    // A row in edit goes with the others that the commit keeps.
    PostDataPageRow();
    FreeDataFrame(DataFrame);
    // Reads and clears the flag in one step, so a posted row is reported once. The message comes
    // after FreeDataFrame because it also says that the row was committed.
    if (std::exchange(m_dataRowPosted, false))
        ShowStatus(GetLocalizedMessage(QStringLiteral("sDataRowPosted"),
                                       QStringLiteral("The row in edit on the Data page was posted and committed.")));
}

// Shows a note in the status bar; an empty text hides the bar again.
void TfmTableView::ShowStatus(const QString &Text)
{
    stStatus->SetPanelText(0, Text);
    stStatus->setVisible(!Text.isEmpty());
}

void TfmTableView::PagesChange()
{
    if (m_suppressPageChange || !StateLoaded())
        return;
    // What the last page change did is old news at the next.
    ShowStatus(QString());
    // Comes after the old note is cleared, because this refresh may free the data view and put up
    // a new note about its row.
    RefreshObject();
}

void TfmTableView::keyPressEvent(QKeyEvent *Event)
{
    // Escape is taken over only while rows are being fetched; at other times the base handles it
    // as usual.
    if (Event->key() == Qt::Key_Escape && DataFrame && DataFrame->Fetching()) {
        DataFrame->AbortFetch();
        return;
    }
    TfmChildWithExplorer::keyPressEvent(Event);
}

void TfmTableView::SetPageVisible(int Page, bool Visible)
{
    if (Pages->isTabVisible(Page) != Visible)
        Pages->setTabVisible(Page, Visible);
}

void TfmTableView::UpdateForeignPage()
{
    SetPageVisible(pgForeign, ForeignPageAvailable());
}

bool TfmTableView::ForeignPageAvailable()
{
    return ForeignPageAvailable(GetObjectName());
}

// Tells whether the named table can have a Foreign Keys page: it must exist, the database must
// support foreign keys and the engine must be InnoDB. The tests that need no table status come
// first, so the status is not loaded in vain.
bool TfmTableView::ForeignPageAvailable(const QString &TableName)
{
    TMyDatabase *database = GetDatabase();
    if (TableName.trimmed().isEmpty() || !database)
        return false;
    TMyTable *table = database->FindTable(TableName, false);
    if (!table || !database->SupportsForeignKeys())
        return false;
    try {
        // Loaded before TableType is read below, as the engine is part of the table's status.
        table->LoadStatus();
    } catch (const Exception &) {
        // A table whose status cannot be read shows no keys.
        return false;
    }
    return table->TableType() == myttInnoDB;
}

void TfmTableView::ExecuteDataAction(int Action)
{
    // Moving to the Data page loads it through PagesChange. If it is already current, setting the
    // index again would signal no change, so the refresh is called directly.
    if (Pages->currentIndex() != pgData)
        Pages->setCurrentIndex(pgData);
    else
        RefreshObject();
    // The actions may still be disabled from before the data view existed, so their state is
    // brought up to date before one is executed.
    ObjectActions()->UpdateActions();
    TAction *actions[] = {aExportData, aExportAsInsert, aImport, aLoadData};
    // Action is an index into the array above: 0 exports, 1 exports as INSERT, 2 imports and 3
    // loads a file. Any other value just opens or refreshes the Data page.
    if (Action >= 0 && Action < 4)
        actions[Action]->Execute();
}

// ---- closing ----

bool TfmTableView::CommitDataEdits()
{
    // The result tells the caller whether it may go on: true when there is no view or its edits
    // are settled, false when the user or the server keeps them. The load command and
    // FormCloseQuery both stop on false.
    if (!DataFrame)
        return true;
    // A row the user has not posted reaches the server only on the user's word; a table that is
    // gone (dropped through the program) has no row left to post it into.
    TMyDatabase *database = GetDatabase();
    if (!database || !database->FindTable(GetObjectName(), false))
        DataFrame->DiscardEdit();
    else if (!DataFrame->AskPostEdit())
        return false; // kept by the user, or refused by the server (which the data view showed)
    // A row put into edit and left unchanged has nothing to post.
    if (DbQueryDataSet *query = DataFrame->Query(); query && query->Active() && query->IsEditing())
        query->Cancel();
    try {
        DataFrame->CommitBeforeClose();
    } catch (const Exception &e) {
        ShowErrorBox(e.Message());
        // A commit the server refused keeps the window with its rows. A lost session has nothing
        // more to commit: what it lost is told, and the window goes.
        return DataFrame->IsTransactionLost();
    }
    return true;
}

void TfmTableView::FormCloseQuery(bool &CanClose)
{
    // The base may refuse first, and then nothing is committed. After that the data comes before
    // the description, so refused rows also leave the typed description unsaved and the window
    // open.
    TfmChildWithExplorer::FormCloseQuery(CanClose);
    if (!CanClose)
        return;
    if (!CommitDataEdits() || (!DescriptionSaved() && !SaveDescription()))
        CanClose = false;
}

void TfmTableView::FormClose(TCloseAction &Action)
{
    // An error while the view is released is shown and does not stop the close, since
    // FormCloseQuery was the place to refuse it.
    try {
        FreeDataPage();
    } catch (const std::exception &e) {
        ApplicationShowException(e);
    }
    TfmChildWithExplorer::FormClose(Action);
}

// ---- description ----

void TfmTableView::LoadDescription()
{
    // Unsaved edits stay as they are.
    if (!DescriptionSaved() || !GetDatabase())
        return;
    try {
        TMyTable *table = GetDatabase()->FindTable(GetObjectName(), false);
        if (!table)
            return;
        table->LoadStatus();
        // Keeps the textChanged handler from marking the loaded text as unsaved. It is cleared on
        // the error path too, or later typing would go unnoticed.
        m_loadingDescription = true;
        mmDesc->setPlainText(table->Comment());
        m_loadingDescription = false;
        SetDescriptionSaved(true);
    } catch (const Exception &e) {
        m_loadingDescription = false;
        ShowErrorBox(e.Message());
    }
}

// Writes the typed comment to the table. True also covers the cases with nothing to write, that
// is, no unsaved text or no such table; false means that the database refused, and the text then
// stays marked as unsaved.
bool TfmTableView::SaveDescription()
{
    TMyDatabase *database = GetDatabase();
    TMyTable *table = database ? database->FindTable(GetObjectName(), false) : nullptr;
    if (!table || DescriptionSaved())
        return true;
    try {
        table->SetComment(mmDesc->toPlainText());
        table->Commit();
    } catch (const EDatabaseError &e) {
        ShowErrorBox(e.Message());
        return false;
    }
    SetDescriptionSaved(true);
    // Shows the comment as the table now reports it. The saved mark has to be set first, because
    // LoadDescription returns at once while there is unsaved text.
    if (Pages->currentIndex() == pgDescription)
        LoadDescription();
    return true;
}

void TfmTableView::SetWordWrapDesc(bool Value)
{
    // Setting the check mark from code does not emit triggered, so this does not call the method
    // again through the menu action.
    miWordWrapDesc->setChecked(Value);
    AppSettings().SetWordWrapDesc(Value);
    mmDesc->setLineWrapMode(Value ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    mmDesc->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Wrapped lines fit the width of the memo, so the horizontal bar is needed only without
    // wrapping.
    mmDesc->setHorizontalScrollBarPolicy(Value ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
}

// ---- data ----

void TfmTableView::Commit()
{
    // A session made again holds nothing to commit: the message said what was lost.
    if (!DataFrame || DataFrame->CheckConnection() != TSessionCheck::Alive || !DataFrame->IsTransactionActive())
        return;
    // The windows that share the transaction are named: it ends for all of them.
    if (!ConfirmYesNo(TransactionQuestion(msg("sCommitTransaction", "Commit transaction?"), DataFrame, TTransactionEnd::Commit)))
        return;
    DataFrame->CommitTransaction();
    // On the Data page the refresh replaces the view with a new one; on any other page the view is
    // simply released.
    if (Pages->currentIndex() == pgData)
        RefreshObject();
    else
        FreeDataPage();
}

void TfmTableView::Rollback()
{
    if (!DataFrame || DataFrame->CheckConnection() != TSessionCheck::Alive || !DataFrame->IsTransactionActive())
        return;
    if (!ConfirmYesNo(TransactionQuestion(msg("sRollbackTransaction", "Rollback transaction?"), DataFrame,
                                          TTransactionEnd::Rollback)))
        return;
    // The row in edit must be cancelled before the view is replaced or freed below. FreeDataPage
    // posts such a row, and the change the user wanted undone would reach the table after the
    // rollback.
    if (DbQueryDataSet *query = DataFrame->Query(); query && query->Active() && query->IsEditing())
        query->Cancel();
    DataFrame->RollbackTransaction();
    if (Pages->currentIndex() == pgData)
        RefreshObject();
    else
        FreeDataPage();
}

// ---- explorer pane ----

void TfmTableView::BuildExplorerTree()
{
    TfmChildWithExplorer::BuildExplorerTree();
    TExplorerNode *root = GetExplorerRoot();
    root->SetImageIndex(ObjectImage::Table);
    root->SetCaption(GetObjectName());
    // The folders are made anew, so old ones are deleted first. takeChild only detaches a node,
    // and the delete frees it.
    while (root->childCount() > 0)
        delete root->takeChild(0);
    // The order fixes the folder numbers: Fields becomes GetExplorerFolder(0) and Indices
    // GetExplorerFolder(1), as the other methods expect.
    AddExplorerNode(root, msg("sFields", "Fields"), ObjectImage::Folder, nullptr);
    AddExplorerNode(root, msg("sIndices", "Indices"), ObjectImage::Folder, nullptr);
}

// Rereads the fields, the indices or both: a null Node refreshes both folders, one of the two
// folders just itself. Any other node rereads nothing. Without a database or before the tree is
// built, only the base call takes place.
void TfmTableView::RefreshExplorerTree(TExplorerNode *Node)
{
    TfmChildWithExplorer::RefreshExplorerTree(Node);
    TMyDatabase *database = GetDatabase();
    if (!database || !ExplorerBuilt())
        return;
    TExplorerNode *fieldsFolder = GetExplorerFolder(0);
    TExplorerNode *indicesFolder = GetExplorerFolder(1);
    if (!fieldsFolder || !indicesFolder)
        return;
    SetScreenCursor(Qt::WaitCursor);
    tlExplorer->BeginUpdate();
    auto clear = [](TExplorerNode *Folder) {
        while (Folder->childCount() > 0)
            delete Folder->takeChild(0);
    };
    try {
        if (!Node || Node == fieldsFolder) {
            // Kept in a member because ExplorerDuplicate passes the list on. The fields are
            // fetched before the old nodes are cleared, so a failing fetch leaves the tree as it
            // was; a null list gives an empty folder.
            ExplorerFields = database->GetTableFields(GetObjectName(), true);
            clear(fieldsFolder);
            for (int i = 0; ExplorerFields && i < ExplorerFields->Count(); ++i) {
                const TMyField *f = ExplorerFields->GetItem(i);
                auto record = std::make_unique<TExplObject>();
                record->Name = f->GetName();
                record->Detail = TypeTextForDisplay(f->GetNativeType());
                record->Kind = ObjectImage::Field;
                // The record moves into the node's keeping, so it must not be used after this
                // call.
                AddExplorerNode(fieldsFolder, f->GetName(), ObjectImage::Field, std::move(record));
            }
            fieldsFolder->SetCaption(msg("sFields", "Fields"));
        }
        if (!Node || Node == indicesFolder) {
            TMyIndices *indices = database->GetTableIndices(GetObjectName(), true);
            clear(indicesFolder);
            for (int i = 0; indices && i < indices->Count(); ++i) {
                const TMyIndex *index = indices->GetItem(i);
                auto record = std::make_unique<TExplObject>();
                record->Name = index->GetName();
                record->Detail = index->GetFieldList();
                record->Kind = ObjectImage::Index;
                AddExplorerNode(indicesFolder, index->GetName(), ObjectImage::Index, std::move(record));
            }
            indicesFolder->SetCaption(msg("sIndices", "Indices"));
        }
    } catch (...) {
        // The paused tree and the wait cursor have to be restored on failure too, before the
        // exception goes on to the caller.
        tlExplorer->EndUpdate();
        SetScreenCursor(crDefault);
        throw;
    }
    tlExplorer->EndUpdate();
    SetScreenCursor(crDefault);
    tlExplorer->expandAll();
}

// Prepares the explorer's menu for the focused node. The root is level 0, the two folders are
// level 1 and the fields and indices level 2. On the root or with no node, the commands are
// disabled and their texts left alone.
void TfmTableView::ExplorerPopupPopup()
{
    TExplorerNode *node = tlExplorer->FocusedNode();
    const bool onPart = node && node->Level() > 0;
    const bool onItem = onPart && node->Level() == 2;
    m_explorerKind = 0;
    if (onPart) {
        // A folder has the folder image, so its kind follows from which folder it is; a field or
        // index carries its kind as its own image.
        if (node->Level() == 1)
            m_explorerKind = node == GetExplorerFolder(0) ? ObjectImage::Field : ObjectImage::Index;
        else
            m_explorerKind = node->ImageIndex();
    }
    const TTableEditorOpeners &open = TableEditorOpeners();
    const bool field = m_explorerKind == ObjectImage::Field;
    // The last column of a table cannot be dropped here.
    const bool deletable = onItem && (!field || node->ParentNode()->childCount() >= 2);
    miNew->setEnabled(onPart && (field ? bool(open.AddTableField) : bool(open.AddTableIndex)));
    miEdit->setEnabled(onItem && (field ? bool(open.EditTableField) : bool(open.EditTableIndex)));
    miDelete->setEnabled(deletable);
    // Off unless the node turns out to be a field below; a folder or an index cannot be
    // duplicated.
    miDuplicate->setEnabled(false);
    if (!onPart)
        return;
    const QString caption = QLatin1Char('\'') + node->Caption() + QLatin1Char('\'');
    if (field) {
        miNew->setText(QLatin1Char('&') + msg("sNewField", "New Field..."));
        miEdit->setText(QLatin1Char('&') + FormatMessage(msg("sEditField", "Edit Field %s..."), {caption}));
        miDelete->setText(QLatin1Char('&') + FormatMessage(msg("sDropField", "Drop Field %s"), {caption}));
        miDuplicate->setEnabled(node->Level() > 1);
    } else {
        miNew->setText(QLatin1Char('&') + msg("sNewIndex", "New Index..."));
        miEdit->setText(QLatin1Char('&') + FormatMessage(msg("sEditIndex", "Edit Index %s..."), {caption}));
        miDelete->setText(QLatin1Char('&') + FormatMessage(msg("sDropIndex", "Drop Index %s"), {caption}));
    }
}

// Adds a field or an index according to the kind the popup menu recorded. A kind of 0, or a
// missing hook, does nothing.
void TfmTableView::ExplorerNew()
{
    const TTableEditorOpeners &open = TableEditorOpeners();
    if (m_explorerKind == ObjectImage::Field && open.AddTableField)
        open.AddTableField(GetObjectName(), GetDatabase(), -1);
    else if (m_explorerKind == ObjectImage::Index && open.AddTableIndex)
        open.AddTableIndex(GetObjectName(), QString(), GetDatabase());
}

void TfmTableView::ExplorerEdit()
{
    TExplorerNode *node = tlExplorer->FocusedNode();
    if (!node)
        return;
    const TTableEditorOpeners &open = TableEditorOpeners();
    if (m_explorerKind == ObjectImage::Field && open.EditTableField) {
        // The tree is brought up to date only when the editor reports a change by returning true.
        if (open.EditTableField(GetObjectName(), node->Caption(), GetDatabase()))
            ScheduleExplorerSync(GetObjectName(), otTable, CHANGE_FIELDS);
    } else if (m_explorerKind == ObjectImage::Index && open.EditTableIndex) {
        open.EditTableIndex(GetObjectName(), node->Caption(), GetDatabase());
    }
}

void TfmTableView::ExplorerDelete()
{
    TExplorerNode *node = tlExplorer->FocusedNode();
    TMyDatabase *database = GetDatabase();
    if (!node || !database || (m_explorerKind != ObjectImage::Field && m_explorerKind != ObjectImage::Index))
        return;
    const bool field = m_explorerKind == ObjectImage::Field;
    const QString word = field ? msg("sField", "Field") : msg("sIndex", "Index");
    const QString question = FormatMessage(msg("sAreYouSureDropObj", "Are you sure to drop %s %s?"),
                                           {word.toLower(), QuoteName(node->Caption(), database)});
    // The question is asked only if the user's settings include confirming drops; with that option
    // off, the drop goes ahead at once.
    if (AppSettings().GetConfirmations().contains(OptTypes::encDropObject) && !ConfirmDestructive(question))
        return;
    TMyTable *table = database->FindTable(GetObjectName(), false);
    if (!table)
        return;
    // Fields and indices are separate collection types; the cast gives both branches the common
    // base type that the lookup and the deletion need.
    TMetaCollection *collection = field ? static_cast<TMetaCollection *>(table->Fields()) : table->Indices();
    // Looked up by name and not by the node's position, so if the tree is out of step with the
    // table, the named item is deleted or nothing is.
    const int at = collection->IndexOfName(node->Caption());
    if (at < 0)
        return;
    collection->DeleteItem(at, true);
    // Carries out the deletion on the table. The tree is scheduled to follow afterwards, so an
    // exception here leaves it unchanged.
    table->Commit();
    ScheduleExplorerSync(GetObjectName(), otTable, field ? CHANGE_FIELDS : CHANGE_INDICES);
}

void TfmTableView::ExplorerDuplicate()
{
    if (TExplorerNode *node = tlExplorer->FocusedNode())
        DuplicateTableField(GetDatabase(), GetObjectName(), node->Caption(), ExplorerFields);
}

void TfmTableView::tlExplorerDblClick()
{
    TExplorerNode *node = tlExplorer->FocusedNode();
    if (!node || node->Level() < 2)
        return;
    const TTableEditorOpeners &open = TableEditorOpeners();
    // Decides by the node's own image and not by m_explorerKind, which is set when the popup menu
    // opens and may belong to a different node.
    if (node->ImageIndex() == ObjectImage::Field && open.EditTableField)
        open.EditTableField(GetObjectName(), node->Caption(), GetDatabase());
    else if (node->ImageIndex() == ObjectImage::Index && open.EditTableIndex)
        open.EditTableIndex(GetObjectName(), node->Caption(), GetDatabase());
}

// ---- opening ----

TfmTableView *OpenTableEditor(const QString &TableName, TMyDatabase *Database)
{
    if (!Database)
        return nullptr;
    TMyTables *tables = Database->Tables();
    // The names are loaded before the lookup below, which would otherwise miss tables not yet in
    // the list.
    tables->LoadNames();
    // Matches the way the server stores names: with lower-case names in force, "Orders" is looked
    // up and opened as "orders".
    const QString name = Database->LowerCaseNames() ? TableName.toLower() : TableName;
    if (tables->IndexOfName(name) < 0)
        return nullptr;
    // The lambda creates the window if OpenObjectEditor needs a new one. The cast gives null when
    // no window or one of another class comes back, so callers have to test the result.
    return dynamic_cast<TfmTableView *>(
        OpenObjectEditor(name, otTable, Database, [] { return CreateForm<TfmTableView>(); }));
}

// Registers the two entry points through which the rest of the program reaches this window without
// depending on its class. The data action opens the table first and is dropped if that fails; its
// number has the meaning given in ExecuteDataAction.
void InstallTableEditor()
{
    ShellOpeners().OpenTableEditor = [](const QString &Name, TMyDatabase *Database) { OpenTableEditor(Name, Database); };
    ShellOpeners().ExecuteTableDataAction = [](const QString &Name, TMyDatabase *Database, int Action) {
        if (TfmTableView *window = OpenTableEditor(Name, Database))
            window->ExecuteDataAction(Action);
    };
}
