/*
 * Runs a window in which one SELECT statement is drawn as a diagram or typed as text, then
 * executed into a result page. Builder and editor each hold a copy of it: LeavePage carries the
 * statement across on a page change, and the editor's modified flag decides whether its text has
 * to be parsed. Checks and runs share the session Tr until it is committed or rolled back, while
 * Tr2 and QTable read table columns. The diagram is also kept in the registry for each database,
 * so a change of database settles the transaction first, then deals with the diagram.
 */
#include "visual/querybuilder/SQLBuilder.h"

#include "kit/SohoBtns.h"
#include "kit/SohoMessageDlg.h"
#include "model/MySQLDatabase.h"
#include "model/MySQLHelpers.h"
#include "model/MySQLMeta.h"
#include "platform/Abort.h"
#include "platform/Exception.h"
#include "platform/Paths.h"
#include "kit/KitImages.h"
#include "model/MySQLTables.h"
#include "platform/bars/ActionList.h"
#include "platform/bars/Bars.h"
#include "platform/bars/FormStorage.h"
#include "platform/classes/Application.h"
#include "platform/classes/DateTime.h"
#include "platform/classes/DragDrop.h"
#include "platform/classes/PageControl.h"
#include "platform/db/DbParams.h"
#include "platform/db/DbPrepare.h"
#include "platform/db/DbQueryDataSet.h"
#include "platform/registry/Registry.h"
#include "shell/CommonFuncs.h"
#include "shell/FormControls.h"
#include "shell/ImagesDm.h"
#include "shell/RegisterDB.h"
#include "shell/LocalizedMessage.h"
#include "shell/OptClasses.h"
#include "shell/OptionsF.h"
#include "sql/DataFm.h"
#include "sql/DataViews.h"
#include "sql/EditFm.h"
#include "sql/ManualTopics.h"
#include "sql/MySQLMemo.h"
#include "visual/querybuilder/QBParserError.h"
#include "visual/querybuilder/QBWorkArea.h"
#include "visual/querybuilder/QueryBuilder.h"

#include <QCursor>
#include <QDir>
#include <QDockWidget>
#include <QFileDialog>
#include <QFileInfo>
#include <QMainWindow>
#include <QHeaderView>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>
#include <QToolButton>
#include <QTime>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>

namespace {

using localized::msg;

// An item of a drop-down button's menu whose command opens a dialog. The command runs once the
// menu has closed; the dialog takes the pointer's leaving of the button, which the button would
// otherwise go on waiting for, drawn pressed, so it is told afterwards.
class TMenuCommand : public TBarButton
{
public:
    using TBarButton::TBarButton;

protected:
    // A zero timer puts the command off until control is back in the event loop. The button is the
    // timer's context object, so the call is dropped if the button is destroyed first.
    void Click() override
    {
        QTimer::singleShot(0, this, [this] {
            TBarButton::Click();
            const QPoint pointer = QCursor::pos();
            // underMouse only reads the WA_UnderMouse flag, so a stale flag shows as a button that
            // claims the pointer while the pointer's real position lies outside its rectangle.
            // Buttons the pointer is really over are left alone.
            for (QToolButton *button : Manager()->Form()->findChildren<QToolButton *>())
                if (button->underMouse() && !button->rect().contains(button->mapFromGlobal(pointer))) {
                    button->setAttribute(Qt::WA_UnderMouse, false);
                    button->update();
                }
        });
    }
};

// The text the server checks: parameter markers, which the data view fills in before it runs the
// statement, become placeholders of the prepared statement.
QString ProbeText(const QString &SQL)
{
    if (!AppSettings().GetAllowParams())
        return SQL;
    QString text = SQL;
    // Replaced from last to first, because each replacement changes the length of the text behind
    // it. With markers of length 3 at 10 and 20, doing 20 first leaves 10 valid; doing 10 first
    // would move the other to 18. This relies on the list being in text order.
    const QList<DbParamMarker> markers = DbFindParamMarkers(SQL);
    for (auto m = markers.crbegin(); m != markers.crend(); ++m)
        text.replace(m->Start, m->Length, QLatin1Char('?'));
    return text;
}

} // namespace

TfmSQLBuilder::TfmSQLBuilder(QWidget *Owner) : TfmDBDepend(Owner)
{
    setObjectName(QStringLiteral("fmSQLBuilder"));
    resize(760, 540);
    Tr.SetAutoCommit(true);
    Tr.SetTransactSafe(false);
    Tr2.SetAutoCommit(true);
    Tr2.SetTransactSafe(false);
    // The order matters: BuildBars links the actions and puts tlTables into its container, so the
    // components and the actions must exist by then.
    BuildComponents();
    BuildActions();
    BuildBars();
}

TfmSQLBuilder::~TfmSQLBuilder()
{
    // The bars link actions that die with the window; unlinked first, they are not rebuilt meanwhile.
    ToolBar->ItemLinks().Clear();
    for (TBarPopupMenu *m : {pmLoad, pmSave, pmView})
        m->ItemLinks().Clear();
    // An exception that leaves a destructor ends the program, so a failure to free the frame stops
    // here.
    try {
        FreeDataFrame(DataFrame);
    } catch (const std::exception &) {
        // The window is gone; the server ends what the session left.
    }
    QTable.Close();
}

// ---- creation ----

void TfmSQLBuilder::BuildComponents()
{
    auto *client = new QVBoxLayout(bm->ClientArea());
    client->setContentsMargins(0, 0, 0, 0);
    Pages = new TPageControl(bm->ClientArea());
    Pages->setObjectName(QStringLiteral("Pages"));
    Pages->setMinimumSize(50, 100);
    client->addWidget(Pages);
    tsBuilder = formcontrols::tabPage(Pages, QStringLiteral("tsBuilder"), QStringLiteral("Builder"));
    tsEdit = formcontrols::tabPage(Pages, QStringLiteral("tsEdit"), QStringLiteral("Edit"));
    tsResult = formcontrols::tabPage(Pages, QStringLiteral("tsResult"), QStringLiteral("Result"));
    // A negative index becomes a null target. LeavePage treats that like any page other than the
    // builder, so a text that fails to parse does not hold the change back.
    Pages->OnChanging = [this](QObject *, bool &Allow) {
        const int target = Pages->NewPageIndex();
        LeavePage(Pages->currentWidget(), target >= 0 ? Pages->widget(target) : nullptr, Allow);
    };

    qbBuilder = new TMySQLQueryBuilder(tsBuilder);
    qbBuilder->setObjectName(QStringLiteral("qbBuilder"));
    tsBuilder->layout()->addWidget(qbBuilder);
    qbBuilder->Loaded();
    // With this handler set, parse errors arrive as a call to ParserError, which raises
    // m_parseFailed. ParseEditorText and the diagram loaders read that flag to learn how the parse
    // went.
    qbBuilder->SetOnParserError([this](TPersistent *, const QString &ErrorMsg, const QString &, int LineNo, int LinePos) {
        ParserError(ErrorMsg, LineNo, LinePos);
    });
    qbBuilder->OnGetTableFields = [this](const QString &Table, std::optional<TQBColumns> &DataSet,
                                         std::optional<TQBColumns> &) { GetTableFields(Table, DataSet); };
    // Tables come from the list only; the work area hands the builder the drags of other controls.
    TDragControl *builderDrag = TDragControl::Attach(qbBuilder);
    builderDrag->OnDragOver = [this](QWidget *, QWidget *Source, const QPoint &, TDragState, bool &Accept) {
        Accept = Source == tlTables;
    };
    builderDrag->OnDragDrop = [this](QWidget *, QWidget *Source, const QPoint &Pos) {
        if (Source == tlTables)
            AddTableFromList(Pos);
    };

    frmEdit = new TEditFrame(tsEdit);
    frmEdit->setObjectName(QStringLiteral("frmEdit"));
    tsEdit->layout()->addWidget(frmEdit);
    frmEdit->ShowModified = false;
    frmEdit->smmEdit->OnChange = [this](QObject *Sender) {
        // Typing changes the text; setting it by code does not.
        if (Sender)
            frmEdit->SetModified(true);
    };
    // A loaded file is parsed at the next page change.
    frmEdit->aLoadFromFile->OnExecute = [this, load = frmEdit->aLoadFromFile->OnExecute](TAction *Sender) {
        if (load)
            load(Sender);
        frmEdit->SetModified(true);
    };

    tlTables = new QTreeWidget(this);
    tlTables->setObjectName(QStringLiteral("tlTables"));
    tlTables->setColumnCount(1);
    tlTables->setHeaderHidden(true);
    tlTables->setRootIsDecorated(false);
    tlTables->setSelectionBehavior(QAbstractItemView::SelectRows);
    tlTables->setFrameShape(QFrame::NoFrame);
    tlTables->setSortingEnabled(true);
    tlTables->sortByColumn(0, Qt::AscendingOrder);
    tlTables->header()->setSectionResizeMode(QHeaderView::Stretch);
    tlTables->setMinimumWidth(120);
    // Typing a name's first letters goes to that table.
    tlTables->setAllColumnsShowFocus(true);
    // An item view receives its mouse events on its viewport, so the drag control is given that
    // widget too. The builder's handlers compare the drag's Source with tlTables itself.
    TDragControl *listDrag = TDragControl::Attach(tlTables, tlTables->viewport());
    listDrag->DragAutomatic = true;
    // The default QPoint is (0, 0), which AddTableFromList takes as no drop position, so the box
    // stays where the work area puts it.
    connect(tlTables, &QTreeWidget::itemDoubleClicked, this, [this] {
        RunGuarded([this] { AddTableFromList(QPoint()); });
    });

    dlgOpen = new QFileDialog(this, QStringLiteral("Load diagram"));
    dlgOpen->setObjectName(QStringLiteral("dlgOpen"));
    dlgOpen->setNameFilters({QStringLiteral("Visual Query Builder diagrams (*.vqb)"), QStringLiteral("All files (*)")});
    dlgOpen->setDefaultSuffix(QStringLiteral("vqb"));
    dlgOpen->setFileMode(QFileDialog::ExistingFile);
    dlgOpen->setAcceptMode(QFileDialog::AcceptOpen);
    dlgSave = new QFileDialog(this, QStringLiteral("Save diagram as"));
    dlgSave->setObjectName(QStringLiteral("dlgSave"));
    dlgSave->setNameFilters({QStringLiteral("Visual Query Builder diagram (*.vqb)"), QStringLiteral("All files (*)")});
    dlgSave->setDefaultSuffix(QStringLiteral("vqb"));
    dlgSave->setAcceptMode(QFileDialog::AcceptSave);
    dlgSave->setFileMode(QFileDialog::AnyFile);
    dlgSave->setSizeGripEnabled(true);
    // All four dialogs start without a folder. SetDatabase later points the editor's two at the
    // database's MetaDir; the two diagram dialogs are not changed there.
    for (QFileDialog *dialog : {dlgOpen, dlgSave, frmEdit->dlgOpen, frmEdit->dlgSave})
        FileDialogStartIn(dialog, QString());

    FormStorage()->AddStoredProp(QStringLiteral("Pages.ActivePage"));
    FormStorage()->AddStoredProp(QStringLiteral("qbBuilder.TabHeight"));
}

void TfmSQLBuilder::BuildActions()
{
    TActionList *actions = ObjectActions();
    auto add = [actions](const char *Name, const QString &Caption, const QString &Hint, const QKeySequence &Key,
                         std::function<void(TAction *)> Run) {
        TAction *a = actions->AddAction(QLatin1String(Name), Caption, Key);
        a->setToolTip(Hint);
        a->OnExecute = std::move(Run);
        return a;
    };
    aRunQuery = add("aRunQuery", QStringLiteral("Execute"), QStringLiteral("Execute"), QKeySequence(Qt::Key_F9),
                    [this](TAction *) { RunQuery(); });
    aCompile->setToolTip(QStringLiteral("Compile"));
    aCommitTransaction = add("aCommitTransaction", QStringLiteral("Commit"), QStringLiteral("Commit Transaction"),
                             QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_C), [this](TAction *) { EndTransaction(true); });
    aRollbackTransaction = add("aRollbackTransaction", QStringLiteral("Rollback"), QStringLiteral("Rollback Transaction"),
                               QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_R), [this](TAction *) { EndTransaction(false); });
    aCommitTransaction->setEnabled(false);
    aRollbackTransaction->setEnabled(false);
    aExportData = add("aExportData", QStringLiteral("Export"), QStringLiteral("Export Data"), QKeySequence(Qt::CTRL | Qt::Key_E),
                      [this](TAction *) {
                          // The tests run from left to right, so the connection is checked only
                          // when there is a result and an exporter has been installed to take it.
                          if (DataFrame && DataViewOpeners().ExportData && DataFrame->CheckConnection() != TSessionCheck::Failed)
                              DataViewOpeners().ExportData(DataFrame, QStringLiteral("Query Builder"));
                      });
    aExportAsInsert = add("aExportAsInsert", QStringLiteral("Export As Insert"), QStringLiteral("Export Data As INSERT Statements"),
                          QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_E), [this](TAction *) {
                              if (DataFrame && DataViewOpeners().ExportDataAsInsert &&
                                  DataFrame->CheckConnection() != TSessionCheck::Failed)
                                  DataViewOpeners().ExportDataAsInsert(DataFrame, msg("sQueryResult", "Query_Result"));
                          });
    aLoadQuery = add("aLoadQuery", QStringLiteral("Load"), QStringLiteral("Load Query"), {}, [this](TAction *) { LoadQuery(); });
    aSaveQuery = add("aSaveQuery", QStringLiteral("Save"), QStringLiteral("Save Query"), {}, [this](TAction *) { SaveQuery(); });
    aClearQuery = add("aClearQuery", QStringLiteral("Clear"), QStringLiteral("Clear Query"), {}, [this](TAction *) { ClearQuery(); });
    aLoadDiagram = add("aLoadDiagram", QStringLiteral("Load Diagram"), QStringLiteral("Load Diagram"), {}, [this](TAction *) {
        if (dlgOpen->exec() == QDialog::Accepted && !dlgOpen->selectedFiles().isEmpty())
            LoadDiagramFile(dlgOpen->selectedFiles().constFirst());
    });
    aSaveDiagram = add("aSaveDiagram", QStringLiteral("Save Diagram"), QStringLiteral("Save Diagram"), {}, [this](TAction *) {
        if (dlgSave->exec() == QDialog::Accepted && !dlgSave->selectedFiles().isEmpty())
            SaveDiagramFile(dlgSave->selectedFiles().constFirst());
    });

    // The handler already in place is kept and runs first. UpdateActions sets the state of all the
    // window's own actions whichever Action is being asked about, so it runs often and should stay
    // cheap.
    auto baseUpdate = actions->OnUpdate;
    actions->OnUpdate = [this, baseUpdate](TAction *Action, bool &Handled) {
        if (baseUpdate)
            baseUpdate(Action, Handled);
        UpdateActions();
    };
}

void TfmSQLBuilder::BuildBars()
{
    pmLoad = bm->AddPopupMenu(QStringLiteral("pmLoad"));
    pmSave = bm->AddPopupMenu(QStringLiteral("pmSave"));
    pmView = bm->AddPopupMenu(QStringLiteral("pmView"));
    auto dropDown = [this](const char *Name, const QString &Caption, TBarPopupMenu *Menu) {
        TBarButton *b = bm->AddButton(QLatin1String(Name), Caption);
        b->SetButtonStyle(TBarButtonStyle::DropDown);
        b->SetDropDownMenu(Menu);
        b->SetDropDownOnClick(true);
        return b;
    };
    // The items' captions differ from those of their actions, for example "Load SQL" against
    // "Load", so the caption is given to the item separately and the text is set once more after
    // the action is attached.
    auto bound = [this](const char *Name, const QString &Caption, TAction *Action) {
        TBarButton *b = bm->AddItem<TMenuCommand>(QLatin1String(Name));
        b->SetCaption(Caption);
        b->SetAction(Action);
        b->setText(Caption);
        return b;
    };
    bbLoad = dropDown("bbLoad", QStringLiteral("Load"), pmLoad);
    bbSave = dropDown("bbSave", QStringLiteral("Save"), pmSave);
    bbView = dropDown("bbView", QStringLiteral("View"), pmView);
    bbLoadDiagram = bound("bbLoadDiagram", QStringLiteral("Load Diagram"), aLoadDiagram);
    bbSaveDiagram = bound("bbSaveDiagram", QStringLiteral("Save Diagram"), aSaveDiagram);
    TBarButton *bbLoadSQL = bound("bbLoadSQL", QStringLiteral("Load SQL"), aLoadQuery);
    TBarButton *bbSaveSQL = bound("bbSaveSQL", QStringLiteral("Save SQL"), aSaveQuery);
    pmLoad->ItemLinks().Add(bbLoadSQL);
    pmLoad->ItemLinks().Add(bbLoadDiagram);
    pmSave->ItemLinks().Add(bbSaveSQL);
    pmSave->ItemLinks().Add(bbSaveDiagram);
    miViewTables = bm->AddButton(QStringLiteral("miViewTables"), QStringLiteral("View Table List"));
    miViewTables->SetButtonStyle(TBarButtonStyle::Checked);
    miViewTables->SetDown(true);
    // The item's own down state is the wish; SetTableListVisible then sets it again from what the
    // bar reports.
    miViewTables->OnClick = [this](TBarItem *) { SetTableListVisible(miViewTables->Down()); };
    pmView->ItemLinks().Add(miViewTables);

    ToolBar->SetAllowClose(false);
    TBarItemLinks &links = ToolBar->ItemLinks();
    links.Clear();
    links.Add(bbDBList);
    links.Add(aClearQuery, true);
    links.Add(aSQLHelp, true);
    links.Add(bbLoad, true);
    links.Add(bbSave);
    links.Add(aRunQuery, true);
    links.Add(aCompile);
    links.Add(aCommitTransaction);
    links.Add(aRollbackTransaction);
    links.Add(aExportData, true);
    links.Add(aExportAsInsert);
    links.Add(bbView, true);
    links.Add(bbDefaultSize);

    bccTables = bm->AddItem<TBarContainerItem>(QStringLiteral("bccTables"));
    bccTables->SetCaption(QStringLiteral("Tables"));
    bccTables->SetControl(tlTables);
    TableWindow = bm->AddBar(QStringLiteral("TableWindow"), QStringLiteral("Tables"), dcRight,
                             {.Kind = TBarKind::Container, .NotDocking = {dsTop, dsBottom}, .ShowMark = false});
    TableWindow->ItemLinks().Add(bccTables);
    // The list starts narrow beside the builder.
    if (QDockWidget *dock = TableWindow->DockWidget())
        bm->Host()->resizeDocks({dock}, {160}, Qt::Horizontal);

    auto baseVisible = bm->OnBarVisibleChange;
    // The list can also be shown or hidden without the menu item, so its check mark follows the
    // bar from here. The earlier handler is called first so that its work is not lost.
    bm->OnBarVisibleChange = [this, baseVisible](TBarManager *Sender, TBar *Bar) {
        if (baseVisible)
            baseVisible(Sender, Bar);
        if (Bar == TableWindow)
            miViewTables->SetDown(Bar->Visible());
    };
}

void TfmSQLBuilder::FormCreate()
{
    SetPluginPageControl(Pages);
    TfmDBDepend::FormCreate();
    SetObjectName(msg("sSQLBuilder", "Visual Query Builder"));
    // This lowers the editor's modified flag as well, so the switch to the builder page below has
    // nothing to parse.
    EditorFromBuilder();
    ShowResultTab(false);
    Pages->setCurrentWidget(tsBuilder);
    ApplyOptions();
    UpdateCaption();
}

void TfmSQLBuilder::InitHelpContext()
{
    TfmDBDepend::InitHelpContext();
    SetHelpContext(this, 287);
}

int TfmSQLBuilder::GetObjectTypeCode() const
{
    return otQueryBuilder;
}

QString TfmSQLBuilder::GetStorageKey() const
{
    return QLatin1String(DBFORMS_KEY);
}

QString TfmSQLBuilder::GetStorageSection() const
{
    if (!GetDatabase())
        return QString();
    return GetDatabase()->Alias() + QStringLiteral("\\DBTools\\SQLBuilder");
}

QString TfmSQLBuilder::GetBarsStorageKey() const
{
    return QLatin1String(FORMS_KEY) + QStringLiteral("\\CommonBars\\SQLBuilder");
}

QString TfmSQLBuilder::GetLocalizationName() const
{
    return QStringLiteral("fmSQLBuilder");
}

// The path is made of the same parts as GetStorageKey and GetStorageSection, so diagram and window
// placement share one key. For the alias shop it is DBFORMS_KEY, then \shop\DBTools\SQLBuilder.
// Without a database it is empty, and callers take that as nowhere to store.
QString TfmSQLBuilder::StoredDiagramKey() const
{
    if (!GetDatabase())
        return QString();
    return QLatin1String(DBFORMS_KEY) + QLatin1Char('\\') + GetDatabase()->Alias() + QStringLiteral("\\DBTools\\SQLBuilder");
}

void TfmSQLBuilder::UpdateCaption()
{
    TMyDatabase *database = GetDatabase();
    setWindowTitle(FormatMessage(msg("sQueryBuilderCaption", "Query Builder - [%s]"), {database ? database->Alias() : QString()}));
    if (TBar *bar = GetToolBar())
        bar->SetCaption(windowTitle());
}

int TfmSQLBuilder::GetPluginObjectKind() const
{
    return 0;
}

void TfmSQLBuilder::ShowSQLHelp()
{
    ShowManualTopic(3);
}

void TfmSQLBuilder::CompileObject()
{
    Compile();
}

void TfmSQLBuilder::PrintObject() {}

void TfmSQLBuilder::RefreshObject()
{
    TfmDBDepend::RefreshObject();
}

// Runs when the window is created and again, through the hook in InstallSQLBuilder, when options
// change. Quoting also depends on the database, so SetDatabase sets that one again by itself.
void TfmSQLBuilder::ApplyOptions()
{
    TAppSettings &s = AppSettings();
    qbBuilder->SetQuoteIdentifiers(GetDatabase() && GetDatabase()->UseQuotes);
    qbBuilder->SetOptions(s.GetQBOptions());
    qbBuilder->Palette()->Assign(s.GetQBPalette());
    qbBuilder->Style()->Assign(s.GetQBStyle());
    qbBuilder->SetVisibleTabs(s.GetQBVisibleTabs());
    qbBuilder->ScriptFormat()->Assign(s.GetQBScriptFormat());
}

void TfmSQLBuilder::UpdateActions()
{
    const bool text = Pages->currentWidget() == tsBuilder || Pages->currentWidget() == tsEdit;
    aRunQuery->setEnabled(text);
    aCompile->setEnabled(text);
    // Tr is connected by a mere check as well as by a run, so both actions become available after
    // Compile too, and stay so until the session is disconnected.
    aCommitTransaction->setEnabled(Tr.Connected());
    aRollbackTransaction->setEnabled(Tr.Connected());
    const bool data = DataFrame && DataFrame->IsDataActive();
    aExportData->setEnabled(data && bool(DataViewOpeners().ExportData));
    aExportAsInsert->setEnabled(data && bool(DataViewOpeners().ExportDataAsInsert));
    const bool offResult = Pages->currentWidget() != tsResult;
    aLoadQuery->setEnabled(offResult);
    aSaveQuery->setEnabled(offResult);
    aClearQuery->setEnabled(!frmEdit->GetEditorText().isEmpty());
}

// ---- database ----

void TfmSQLBuilder::SetDatabase(TMyDatabase *Database)
{
    if (Database == GetDatabase())
        return;
    // This comes before anything is changed: if the user cancels, EAbort leaves the window bound
    // to the old database with its result and diagram as they were.
    if (!FinishTransaction())
        throw EAbort();
    frmEdit->SetDatabase(Database);
    Tr.Disconnect();
    Tr2.Disconnect();
    QTable.Close();
    Tr.SetConnection(Database ? &Database->Connection() : nullptr);
    Tr2.SetConnection(Database ? &Database->Connection() : nullptr);
    FreeFrame();
    ShowResultTab(false);
    if (Pages->currentWidget() == tsResult)
        Pages->setCurrentWidget(tsBuilder);

    // An empty work area counts as cleared, so the new database's stored diagram is loaded without
    // a question.
    bool cleared = true;
    if (!qbBuilder->WorkArea()->Tables().isEmpty()) {
        std::unique_ptr<TMessageForm> box(BuildMessageDialog(msg("sClearContents", "Clear contents?"), mtWarning, {mbYes, mbNo}));
        box->setWindowTitle(msg("sWarning", "Warning"));
        if (box->exec() == mrYes) {
            // GetDatabase still returns the old database here, because the base class learns of
            // the new one further down. The diagram is therefore stored under the old alias, and
            // it has to be stored before Clear empties it.
            SaveStoredDiagram();
            qbBuilder->Clear();
            qbBuilder->update();
            EditorFromBuilder();
        } else {
            // The kept work is not replaced by the new database's stored diagram.
            cleared = false;
        }
    }
    const QString folder = Database ? Database->MetaDir : QString();
    FileDialogStartIn(frmEdit->dlgOpen, folder);
    FileDialogStartIn(frmEdit->dlgSave, folder);
    qbBuilder->SetQuoteIdentifiers(Database && Database->UseQuotes);
    // Forgetting the last load lets the test at the end tell whether the base call below has
    // already loaded a diagram for this database.
    m_diagramLoadedFor = nullptr;
    // The first binding loads the window state, and with it the stored diagram, unless the work
    // is kept.
    m_keepContent = !cleared;
    try {
        TfmDBDepend::SetDatabase(Database);
    } catch (...) {
        // Left raised after a failure, the flag would make a later LoadWindowState skip the stored
        // diagram.
        m_keepContent = false;
        throw;
    }
    m_keepContent = false;
    FillTableList();
    // LoadStoredDiagram notes the database it ran for, so a load made through LoadWindowState
    // during the base call is not repeated. If the base call loaded nothing, it happens here.
    if (cleared && Database && m_diagramLoadedFor != Database)
        LoadStoredDiagram();
}

void TfmSQLBuilder::FormActivate()
{
    TfmDBDepend::FormActivate();
    frmEdit->SetDatabase(GetDatabase());
}

void TfmSQLBuilder::FillTableList()
{
    // The list is emptied before the tests below, so without a database no old names remain to be
    // dragged in.
    tlTables->clear();
    TMyDatabase *database = GetDatabase();
    if (!database)
        return;
    QIcon icon;
    if (dmImages && dmImages->ImageList && ObjectImage::Table < dmImages->ImageList->Count())
        icon = QIcon(QPixmap::fromImage(dmImages->ImageList->GetImage(ObjectImage::Table)));
    TMyTables *tables = database->Tables();
    if (!tables)
        return;
    // The items are gathered first and handed over in one call, as the list has sorting switched
    // on. The tree owns them from then on.
    QList<QTreeWidgetItem *> items;
    for (int i = 0; i < tables->Count(); ++i) {
        auto *item = new QTreeWidgetItem({tables->GetItem(i)->GetName()});
        item->setIcon(0, icon);
        items << item;
    }
    tlTables->addTopLevelItems(items);
}

void TfmSQLBuilder::SetTableListVisible(bool Visible)
{
    TableWindow->SetVisible(Visible);
    // Reads back what the bar says instead of trusting Visible, so the check mark shows the state
    // actually reached.
    miViewTables->SetDown(TableWindow->Visible());
}

// ---- tables ----

void TfmSQLBuilder::GetTableFields(const QString &NameOfTable, std::optional<TQBColumns> &DataSet)
{
    const TWaitCursor wait;
    // The columns' read ends its work on Tr2 however it goes; errors go on to the builder.
    struct TCommit {
        DbSession &Session;
        // Failures are swallowed because a throw from here, while a read error is already
        // unwinding the stack, would end the program. The test covers a Connect that did not
        // succeed.
        ~TCommit()
        {
            try {
                if (Session.Connected())
                    Session.Commit();
            } catch (const std::exception &) {
            }
        }
    } commit{Tr2};
    if (!Tr2.Connected())
        Tr2.Connect();
    QTable.Close();
    // In this mode a failed query throws, so DataSet is filled only after a successful open.
    QTable.SetMode(DbQuery::ErrorMode::Raise);
    // LIMIT 0 brings the column descriptions without any rows. The two-argument form of arg fills
    // both places in one pass, so a table name that itself contains %2 is not filled in a second
    // time.
    QTable.Open(QStringLiteral("SELECT * FROM %1 %2;").arg(QuoteName(NameOfTable, GetDatabase()), QStringLiteral("LIMIT 0")));
    DataSet = QBColumnsOf(QTable);
}

void TfmSQLBuilder::AddTableFromList(const QPoint &DropPoint)
{
    QTreeWidgetItem *node = tlTables->currentItem();
    if (!node || !GetDatabase())
        return;
    const QString name = node->text(0);
    std::optional<TQBColumns> columns;
    // The columns are read before the box is made, so an error here leaves the diagram untouched.
    GetTableFields(name, columns);
    QTable.Close();
    TQBWorkArea *area = qbBuilder->WorkArea();
    if (TQBTable *box = area->AddTable(name, QString(), columns ? &*columns : nullptr)) {
        // The place is applied only when both coordinates differ from zero; otherwise the box
        // keeps the one AddTable gave it.
        if (DropPoint.x() != 0 && DropPoint.y() != 0) {
            // The drop point is relative to the builder, so it is first made relative to the
            // viewport: with the viewport at (30, 40) inside the builder, a drop at (100, 90)
            // becomes (70, 50). ToWorkArea then turns that into the box's own coordinates.
            const QPoint at = area->ToWorkArea(area->viewport()->mapFrom(qbBuilder, DropPoint));
            box->SetLeft(at.x());
            box->SetTop(at.y());
            area->viewport()->update();
        }
    }
    EditorFromBuilder();
}

// ---- pages ----

void TfmSQLBuilder::EditorFromBuilder()
{
    frmEdit->SetEditorText(qbBuilder->GetSQL());
    // A new statement is shown from its start, not where the old one was scrolled to.
    frmEdit->smmEdit->setCursorPosition(0, 0);
    frmEdit->smmEdit->SendScintilla(QsciScintillaBase::SCI_SETXOFFSET, 0);
    // Lowered after the text is set: the editor now equals the builder, and LeavePage will not
    // parse it until something changes it.
    frmEdit->SetModified(false);
}

// Leaving the builder copies its statement to the editor; leaving the editor parses only changed
// text. After a failed parse only the way to the builder is barred, as it would show a diagram
// that does not match the text. Towards another page the change goes on with the flag still up, so
// the text is parsed again next time.
void TfmSQLBuilder::LeavePage(QWidget *Current, QWidget *Target, bool &Allow)
{
    if (Current == tsBuilder) {
        EditorFromBuilder();
    } else if (Current == tsEdit && frmEdit->Modified()) {
        if (ParseEditorText(false))
            frmEdit->SetModified(false);
        else if (Target == tsBuilder)
            Allow = false;
    }
}

// Feeds the editor's text to the builder and tells whether all of it was understood. Errors come
// in two ways, through the handler or as EQBParserError, and both end in ParserError. Success
// needs no reported error and a valid parser. The modified flag is left to the caller.
bool TfmSQLBuilder::ParseEditorText(bool Quiet)
{
    m_parseFailed = false;
    const bool wasQuiet = std::exchange(m_quietParse, Quiet);
    try {
        qbBuilder->SetSQL(frmEdit->GetEditorText());
    } catch (const EQBParserError &e) {
        // An unterminated string is raised even with a handler.
        ParserError(e.Message(), e.LineNo(), e.LinePos());
    } catch (...) {
        // Any other exception goes on to the caller, but the quiet setting is put back first, or
        // later errors would stay hidden.
        m_quietParse = wasQuiet;
        throw;
    }
    m_quietParse = wasQuiet;
    return !m_parseFailed && qbBuilder->Parser()->Valid();
}

void TfmSQLBuilder::ParserError(const QString &ErrorMsg, int LineNo, int LinePos)
{
    // Set before the quiet test, so that a silent parse still reports its failure to the caller.
    m_parseFailed = true;
    if (m_quietParse)
        return;
    // The handler is taken off while the page is switched. Coming from the builder, as after
    // LoadQuery, LeavePage would otherwise copy the builder's statement over the very text that
    // has the error. It is put back even if the switch throws.
    const auto changing = std::exchange(Pages->OnChanging, nullptr);
    try {
        Pages->setCurrentWidget(tsEdit);
    } catch (...) {
        Pages->OnChanging = changing;
        throw;
    }
    Pages->OnChanging = changing;
    frmEdit->smmEdit->SetCaretPos(LineNo, LinePos);
    if (isVisible())
        frmEdit->smmEdit->setFocus();
    ShowErrorBox(ErrorMsg);
}

void TfmSQLBuilder::ShowResultTab(bool Show)
{
    Pages->setTabVisible(Pages->indexOf(tsResult), Show);
}

bool TfmSQLBuilder::ResultTabShown() const
{
    return Pages->isTabVisible(Pages->indexOf(tsResult));
}

// ---- running ----

bool TfmSQLBuilder::StatementText(QString &SQL) const
{
    // The statement comes from the page in view, and typed text is taken as it stands, without
    // going through the builder. On the result page there is none, so Compile and RunQuery do
    // nothing there.
    if (Pages->currentWidget() == tsBuilder)
        SQL = qbBuilder->GetSQL();
    else if (Pages->currentWidget() == tsEdit)
        SQL = frmEdit->GetEditorText();
    else
        return false;
    return true;
}

bool TfmSQLBuilder::TryOpenSelect(const QString &SQL)
{
    // Blanks and control characters may come before the word, in any letter case, and at least one
    // must follow it. A line break followed by "select 1" passes; "selection" does not, nor does a
    // statement that opens with a comment or a bracket.
    static const QRegularExpression select(QStringLiteral("^[\\x01-\\x20]*(?i)SELECT[\\x01-\\x20]+"));
    if (!select.match(SQL).hasMatch()) {
        ShowErrorBox(msg("sQBSelectOnly", "Only SELECT statements can be executed in the Query Builder."));
        return false;
    }
    try {
        const TWaitCursor wait;
        if (!Tr.Connected())
            Tr.Connect();
        // The shown result may still stream on the session; it stays as it is.
        if (DataFrame && DataFrame->IsDataActive())
            DataFrame->Query()->FetchAll();
        // Preparing lets the server check the statement without running it, so no rows come back.
        // Tr stays connected afterwards, whether the check succeeded or not.
        DbPrepareOnly(Tr, ProbeText(SQL));
    } catch (const std::exception &e) {
        ApplicationShowException(e);
        return false;
    }
    return true;
}

bool TfmSQLBuilder::Compile()
{
    QString sql;
    if (!StatementText(sql))
        return false;
    return TryOpenSelect(sql);
}

void TfmSQLBuilder::RunQuery()
{
    QString sql;
    if (!StatementText(sql))
        return;
    // Logged before the check, so a statement that is then refused appears in the log as well.
    WriteLog(TLogEntry::Run, sql);
    if (!TryOpenSelect(sql))
        return;
    CreateDataFrame(DataFrame, this, tsResult, false, GetDatabase());
    // The statement runs once, on the window's session that Commit and Rollback end.
    DataFrame->SetTransaction(&Tr);
    try {
        DataFrame->CloseData();
        DataFrame->SetReadOnly(true);
        DataFrame->SetSQLText(sql);
        DataFrame->SetQueryAllRecords(AppSettings().GetSQLEditorOptions().contains(sqleFetchAll));
        // When the parameters are not supplied the run ends here, before anything is opened and
        // without a switch to the result page.
        if (!DataFrame->RequestParams())
            return;
        DataFrame->OpenData();
        ShowResultTab(true);
        // The answer is not read afterwards: a statement the server has run is shown even if the
        // builder cannot parse it. The null target says that the builder is not where the change
        // leads.
        bool allow = true;
        LeavePage(Pages->currentWidget(), nullptr, allow);
        Pages->setCurrentWidget(tsResult);
    } catch (const EDatabaseError &e) {
        ShowErrorBox(e.Message());
    }
}

QString TfmSQLBuilder::LogEntry(TLogEntry Kind, const QString &Statement)
{
    const TFormatSettings f = TFormatSettings::Current();
    const QString stamp = FormatDateTime(f.ShortDateFormat + QLatin1Char(' ') + f.LongTimeFormat, Now(), f);
    // A run of SELECT 1 thus gives an empty line, the stamped comment, another empty line and the
    // statement. The stamp follows the current date and time formats.
    const QString header = QStringLiteral("\r\n/*------ ") + stamp + QStringLiteral(" --------*/\r\n\r\n");
    switch (Kind) {
    case TLogEntry::Run:
        return header + Statement + QStringLiteral("\r\n");
    case TLogEntry::Commit:
        return header + QStringLiteral("COMMIT;\r\n");
    case TLogEntry::CloseCommit:
        // Committing on close has always been stamped with the time alone.
        return QStringLiteral("\r\n/*------ ") + QTime::currentTime().toString(QStringLiteral("hh:mm:ss"))
               + QStringLiteral(" --------*/\r\nCOMMIT;\r\n");
    case TLogEntry::Rollback:
    case TLogEntry::CloseRollback:
        return header + QStringLiteral("ROLLBACK;\r\n");
    }
    return QString();
}

void TfmSQLBuilder::WriteLog(TLogEntry Kind, const QString &Statement)
{
    TMyDatabase *database = GetDatabase();
    if (!database || !database->SQLLog)
        return;
    AppendToLogFile(database->SQLLogFile, LogEntry(Kind, Statement), 0);
}

void TfmSQLBuilder::FreeFrame()
{
    if (!DataFrame)
        return;
    DataFrame->CloseData();
    FreeDataFrame(DataFrame);
}

void TfmSQLBuilder::EndTransaction(bool Commit)
{
    if (!ConfirmYesNo(Commit ? msg("sCommitTransaction", "Commit transaction?")
                             : msg("sRollbackTransaction", "Rollback transaction?")))
        return;
    if (Commit)
        Tr.Commit();
    else
        Tr.Rollback();
    // The result was read over Tr, so it goes together with the session. Once Tr is disconnected,
    // UpdateActions below disables Commit and Rollback.
    FreeFrame();
    Tr.Disconnect();
    if (ResultTabShown())
        ShowResultTab(false);
    // Reached only when the commit or rollback has returned without throwing, so a failed one
    // leaves no entry here.
    WriteLog(Commit ? TLogEntry::Commit : TLogEntry::Rollback);
    Pages->setCurrentWidget(tsBuilder);
    UpdateActions();
}

// Returns true when the caller may go on and false only when the user cancels. SetDatabase and
// FormCloseQuery both ask it before they change anything.
bool TfmSQLBuilder::FinishTransaction()
{
    if (!Tr.Connected())
        return true;
    try {
        // A session that no longer answers has nothing left to commit or roll back, so it counts
        // as finished and the user is not asked.
        Tr.Ping();
    } catch (const std::exception &) {
        return true;
    }
    bool commit;
    if (AppSettings().GetDisableTransactConfirm()) {
        commit = AppSettings().GetTransactDefaultAction() == tcCommit;
    } else {
        const int answer = ShowCustomButtonsDialog(
            windowTitle() + QStringLiteral(": ") + msg("sCommitTransaction", "Commit transaction?"), mtConfirmation,
            {QLatin1Char('&') + msg("sCommit", "Commit"), QLatin1Char('&') + msg("sRollback", "Rollback"),
             msg("sCancel", "Cancel")});
        // Answers count from 1 in the order of the buttons: 1 commits, 2 rolls back. Cancel, or
        // any other value, leaves the transaction open and stops the caller.
        if (answer != 1 && answer != 2)
            return false;
        commit = answer == 1;
    }
    if (commit) {
        WriteLog(TLogEntry::CloseCommit);
        Tr.Commit();
    } else {
        WriteLog(TLogEntry::CloseRollback);
        Tr.Rollback();
    }
    return true;
}

// ---- files ----

void TfmSQLBuilder::LoadQuery()
{
    if (Pages->currentWidget() == tsResult)
        return;
    frmEdit->aLoadFromFile->Execute();
    // On the builder page the loaded text is parsed at once. If that fails, ParserError has moved
    // to the editor and the flag stays up; on the editor page parsing waits for the next page
    // change.
    if (Pages->currentWidget() == tsBuilder && ParseEditorText(false))
        frmEdit->SetModified(false);
}

void TfmSQLBuilder::SaveQuery()
{
    if (Pages->currentWidget() == tsResult)
        return;
    // The file is written from the editor, so on the builder page the editor is brought up to date
    // first.
    if (Pages->currentWidget() == tsBuilder)
        EditorFromBuilder();
    frmEdit->aSaveToFile->Execute();
}

void TfmSQLBuilder::ClearQuery()
{
    // Both copies are emptied and the flag lowered, so no page change can bring the old statement
    // back.
    qbBuilder->SetSQL(QString());
    frmEdit->SetEditorText(QString());
    frmEdit->SetModified(false);
}

bool TfmSQLBuilder::LoadDiagramFile(const QString &FileName)
{
    // Loading reports a bad statement only through the handler, so the flag must start lowered to
    // speak for this file alone.
    m_parseFailed = false;
    if (!qbBuilder->LoadFromIniFile(FileName, true))
        return false;
    // The editor is refreshed only while it is in view; from the builder page, LeavePage does it
    // on the way out. After a parse error its text is left as it is.
    if (Pages->currentWidget() == tsEdit && !m_parseFailed)
        EditorFromBuilder();
    return true;
}

bool TfmSQLBuilder::SaveDiagramFile(const QString &FileName)
{
    // A changed text that does not parse would be stored cut short: nothing is saved.
    if (Pages->currentWidget() == tsEdit && frmEdit->Modified()) {
        if (!ParseEditorText(false))
            return false;
        frmEdit->SetModified(false);
    }
    return qbBuilder->SaveToIniFile(FileName, true);
}

// ---- stored diagram ----

void TfmSQLBuilder::SaveStoredDiagram()
{
    const QString key = StoredDiagramKey();
    bool ownText = false;
    // The builder is what gets stored, so changed text is parsed into it first. The parse is quiet
    // because this runs while the window closes or changes database, where an error box and a jump
    // to the editor would be in the way.
    if (Pages->currentWidget() == tsEdit && frmEdit->Modified())
        ownText = !ParseEditorText(true);
    if (key.isEmpty())
        return;
    qbBuilder->SaveToRegistry(HKEY_CURRENT_USER, key, true);
    // A text the builder cannot read is kept as the user wrote it, not as far as it was read.
    if (ownText) {
        // This must follow SaveToRegistry, whose SQL value it replaces. The text goes in as UTF-8
        // bytes, which LoadStoredDiagram recognises by the value's type.
        Registry reg;
        if (reg.openKey(key, true))
            reg.writeBinaryData(QStringLiteral("SQL"), frmEdit->GetEditorText().toUtf8());
    }
}

void TfmSQLBuilder::LoadStoredDiagram()
{
    const QString key = StoredDiagramKey();
    QString stored;
    bool hasText = false;
    if (!key.isEmpty()) {
        Registry reg;
        if (reg.openKey(key, false) && reg.valueExists(QStringLiteral("SQL"))) {
            hasText = true;
            // The value may be a registry string or UTF-8 bytes, so its type decides how it is
            // read.
            stored = reg.getDataType(QStringLiteral("SQL")) == RegDataType::String
                         ? reg.readString(QStringLiteral("SQL"))
                         : QString::fromUtf8(reg.readBinaryData(QStringLiteral("SQL")));
        }
        m_parseFailed = false;
        qbBuilder->LoadFromRegistry(HKEY_CURRENT_USER, key, true);
        // Noted even when nothing was stored, so that SetDatabase does not load a second time.
        m_diagramLoadedFor = GetDatabase();
    }
    // Without a stored text an invalid parser is no error, hence the first test. The early return
    // matters: EditorFromBuilder would replace the user's text with only what the parser had
    // understood.
    if (hasText && (m_parseFailed || !qbBuilder->Parser()->Valid())) {
        // The stored text stays whole for the user to mend; the next page change parses it.
        frmEdit->SetEditorText(stored);
        frmEdit->SetModified(true);
        return;
    }
    EditorFromBuilder();
}

void TfmSQLBuilder::LoadWindowState()
{
    TfmDBDepend::LoadWindowState();
    // A page stored while a result showed has no result to show now.
    if (Pages->currentWidget() == tsResult && !DataFrame)
        Pages->setCurrentWidget(tsBuilder);
    // SetDatabase raises m_keepContent when the user chose to keep the diagram, and loading the
    // stored one here would overwrite it.
    if (GetDatabase() && !m_keepContent)
        LoadStoredDiagram();
}

void TfmSQLBuilder::SaveWindowState()
{
    // The diagram's key is rewritten whole, so it goes before the placement stored beside it.
    SaveStoredDiagram();
    TfmDBDepend::SaveWindowState();
}

// ---- closing ----

void TfmSQLBuilder::FormCloseQuery(bool &CanClose)
{
    // The transaction is settled before the base class is asked, so a cancel keeps the window open
    // with its session untouched.
    if (!FinishTransaction()) {
        CanClose = false;
        return;
    }
    TfmDBDepend::FormCloseQuery(CanClose);
}

void TfmSQLBuilder::FormClose(TCloseAction &Action)
{
    try {
        FreeFrame();
    } catch (const std::exception &) {
        // The window closes all the same.
    }
    TfmDBDepend::FormClose(Action);
}

// ---- installation ----

void InstallSQLBuilder()
{
    ShellOpeners().SQLBuilder = DBToolClassOf<TfmSQLBuilder>();
    // The hook is handed windows of other kinds too; the cast gives null for those, so only query
    // builder windows take the new options, and they do so while open.
    OptionsChangedHooks().WindowOptions.push_back([](QWidget *Form) {
        if (auto *builder = qobject_cast<TfmSQLBuilder *>(Form))
            builder->ApplyOptions();
    });
}
