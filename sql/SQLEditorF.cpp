/*
 * The SQL editor window: stored queries on history tabs, a results page, a log page and a hidden
 * script page. One text editor serves the query tabs: leaving a tab stores its text for the
 * current database, entering one loads it. m_currentHistory tells which tab the text in the editor
 * belongs to, and m_historyEventsDetached silences the tab bar while code changes it. DataFrame
 * holds the result and its transaction, so changing the database or closing the window first asks
 * about a row in edit and an open transaction.
 */
#include "sql/SQLEditorF.h"

#include "platform/Paths.h"
#include "platform/Abort.h"

#include "kit/SohoInputQuery.h"
#include "kit/SohoMessageDlg.h"
#include "model/MySQLDatabase.h"
#include "platform/bars/ActionList.h"
#include "platform/bars/Bars.h"
#include "platform/classes/Application.h"
#include "platform/classes/DateTime.h"
#include "platform/classes/StatusBar.h"
#include "platform/Exception.h"
#include "platform/db/DbError.h"
#include "platform/db/DbQueryDataSet.h"
#include "shell/CommonFuncs.h"
#include "shell/FormControls.h"
#include "shell/LocalizedMessage.h"
#include "shell/OptClasses.h"
#include "shell/ShellOpeners.h"
#include "sql/DataFm.h"
#include "sql/DataViews.h"
#include "sql/EditFm.h"
#include "sql/ManualTopics.h"
#include "sql/MySQLMemo.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QTabBar>
#include <QTabWidget>
#include <QTime>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <optional>

namespace {

using localized::msg;

} // namespace

TfmSQLEditor::TfmSQLEditor(QWidget *Owner) : TfmChildWithError(Owner)
{
    setObjectName(QStringLiteral("fmSQLEditor"));
    resize(640, 480);
    // The order is fixed: BuildActions puts its actions into the menu of frmEdit, and BuildToolBar
    // links those actions together with the edit frame's own.
    BuildComponents();
    BuildActions();
    BuildToolBar();
}

TfmSQLEditor::~TfmSQLEditor()
{
    // The bars link actions that die with the window; unlinked first, they are not rebuilt meanwhile.
    ToolBar->ItemLinks().Clear();
    pmRun->ItemLinks().Clear();
    if (DataFrame)
        FreeDataFrame(DataFrame);
}

TMySQLMemo *TfmSQLEditor::Editor() const
{
    return frmEdit->smmEdit;
}

QString TfmSQLEditor::LogText() const
{
    return frmLog->GetEditorText();
}

// ---- creation ----

void TfmSQLEditor::BuildComponents()
{
    auto *client = new QVBoxLayout(bm->ClientArea());
    client->setContentsMargins(0, 0, 0, 0);
    Pages = new QTabWidget(bm->ClientArea());
    Pages->setObjectName(QStringLiteral("Pages"));
    Pages->tabBar()->setProperty("HotTrack", true);
    client->addWidget(Pages);

    tsEdit = formcontrols::tabPage(Pages, QStringLiteral("tsEdit"), QStringLiteral("&Edit"));
    paEditor = new QWidget(tsEdit);
    paEditor->setObjectName(QStringLiteral("paEditor"));
    tsEdit->layout()->addWidget(paEditor);
    auto *editorLayout = new QVBoxLayout(paEditor);
    editorLayout->setContentsMargins(0, 0, 0, 0);
    editorLayout->setSpacing(0);
    frmEdit = new TEditFrame(paEditor);
    frmEdit->setObjectName(QStringLiteral("frmEdit"));
    editorLayout->addWidget(frmEdit, 1);
    paEditorBottom = new QWidget(paEditor);
    paEditorBottom->setObjectName(QStringLiteral("paEditorBottom"));
    paEditorBottom->setFixedHeight(3);
    editorLayout->addWidget(paEditorBottom);
    tcHistory = new QTabBar(paEditor);
    tcHistory->setObjectName(QStringLiteral("tcHistory"));
    tcHistory->setShape(QTabBar::RoundedSouth);
    tcHistory->setFixedHeight(22);
    tcHistory->setDrawBase(false);
    tcHistory->setExpanding(false);
    tcHistory->setFocusPolicy(Qt::NoFocus);
    // Added before the signal below is connected, so that this tab becoming current stores and
    // loads nothing.
    tcHistory->addTab(QStringLiteral("&1"));
    editorLayout->addWidget(tcHistory);
    stEditor = new TStatusBar(paEditor);
    stEditor->setObjectName(QStringLiteral("stEditor"));
    stEditor->AddPanel(200);
    stEditor->AddPanel(80);
    stEditor->AddPanel(80);
    editorLayout->addWidget(stEditor);
    // This serves a tab picked in the bar. Code that adds, removes or selects tabs sets the flag
    // and does its own storing and loading.
    connect(tcHistory, &QTabBar::currentChanged, this, [this](int Index) {
        if (m_historyEventsDetached)
            return;
        // The tab that was left keeps its text under its own caption.
        LeaveQueryTab();
        // The bar already shows the new tab when the signal comes, while m_currentHistory still
        // names the old one, under which LeaveQueryTab stores the text. Set any earlier, it would
        // put the old text under the new caption.
        m_currentHistory = Index;
        EnterQueryTab();
    });

    tsResults = formcontrols::tabPage(Pages, QStringLiteral("tsResults"), QStringLiteral("Res&ults"));
    tsLogs = formcontrols::tabPage(Pages, QStringLiteral("tsLogs"), QStringLiteral("&Logs"));
    frmLog = new TEditFrame(tsLogs);
    frmLog->setObjectName(QStringLiteral("frmLog"));
    tsLogs->layout()->addWidget(frmLog);
    tsScript = formcontrols::tabPage(Pages, QStringLiteral("tsScript"), QStringLiteral("Script"));
    frmScriptEdit = new TEditFrame(tsScript);
    frmScriptEdit->setObjectName(QStringLiteral("frmScriptEdit"));
    tsScript->layout()->addWidget(frmScriptEdit);
    // The page is hidden, not removed, so it keeps its index; cyclePages has to step over it.
    Pages->setTabVisible(Pages->indexOf(tsScript), false);
    // Connected after the pages are added: the first page becomes current at once, and
    // RefreshObject would then reach RouteFindAction before BuildActions has made aFindText.
    connect(Pages, &QTabWidget::currentChanged, this, [this] { RefreshObject(); });

    // The query editor's menu: the run commands in front.
    miClearLogs = new QAction(QStringLiteral("Clear Logs"), frmLog->pmEdit);
    miClearLogs->setObjectName(QStringLiteral("miClearLogs"));
    connect(miClearLogs, &QAction::triggered, this, [this] { ClearLogs(); });
    // For an empty menu value(0) is null, and insertAction then appends.
    frmLog->pmEdit->insertAction(frmLog->pmEdit->actions().value(0), miClearLogs);

    // The query has no session yet; SetDatabase gives it one.
    m_query = std::make_unique<DbQueryDataSet>();
    m_query->SetReadOnly(true);
    m_query->SetStoreResult(true);
    m_debugPlugin = std::make_unique<TDebugSupportPlugin>(this);
    // The filter sees the editor's keys before the editor does; eventFilter sorts out the
    // navigation keys.
    Editor()->installEventFilter(this);
}

void TfmSQLEditor::BuildActions()
{
    TActionList *actions = ObjectActions();
    // Makes an action and gives it its handler. The handler may be nullptr, as for aFindText,
    // which UpdateActions keeps disabled until it has one.
    auto add = [actions](const char *Name, const QString &Caption, const QKeySequence &Key,
                         std::function<void(TAction *)> Run) {
        TAction *a = actions->AddAction(QLatin1String(Name), Caption, Key);
        a->OnExecute = std::move(Run);
        return a;
    };
    aRunQuery = add("aRunQuery", QStringLiteral("Execute"), QKeySequence(Qt::Key_F9), [this](TAction *) { RunQuery(); });
    aRunQuery->setToolTip(QStringLiteral("Execute"));
    aRunSelected = add("aRunSelected", QStringLiteral("Execute Selected Only"), QKeySequence(Qt::ALT | Qt::Key_F9),
                       [this](TAction *) { RunSelected(); });
    // A second key for RunSelected; it has no caption of its own.
    aRunQueryCtrlE = add("aRunQueryCtrlE", QString(), QKeySequence(Qt::CTRL | Qt::Key_E), [this](TAction *) { RunSelected(); });
    aVisualBuilder = add("aVisualBuilder", QStringLiteral("Visual Query Builder"), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_B),
                         [](TAction *) { OpenDBToolWindow(ShellOpeners().SQLBuilder, false); });
    aNewQuery = add("aNewQuery", QStringLiteral("New Query"), QKeySequence(Qt::CTRL | Qt::Key_N), [this](TAction *) { NewQuery(); });
    // Ctrl+R is the editor's Replace: a key that might delete a query instead has no place here.
    aDeleteQuery = add("aDeleteQuery", QStringLiteral("Delete Query"), {},
                       [this](TAction *) { DeleteQueryTab(tcHistory->currentIndex()); });
    aDeleteQuery->setToolTip(QStringLiteral("Delete Current Query"));
    aClearHistory = add("aClearHistory", QStringLiteral("Clear All History"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R),
                        [this](TAction *) { ClearHistory(); });
    aRenameTab = add("aRenameTab", QStringLiteral("Rename Tab"), QKeySequence(Qt::CTRL | Qt::Key_F2), [this](TAction *) { RenameTab(); });
    aCommit = add("aCommit", QStringLiteral("Commit"), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_C), [this](TAction *) { Commit(); });
    aCommit->setToolTip(QStringLiteral("Commit Transaction"));
    aRollback = add("aRollback", QStringLiteral("Rollback"), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_R), [this](TAction *) { Rollback(); });
    aRollback->setToolTip(QStringLiteral("Rollback Transaction"));
    // The export wizard is not part of the program yet: both commands stay disabled.
    // Both export the shown result through the data view's openers (the export windows install them).
    aExportData = add("aExportData", QStringLiteral("Export Data"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E), [this](TAction *) {
        // The opener is looked up when the command runs, so one installed after this window was
        // built is found too. A connection check that returns Failed ends the command here; other
        // outcomes go on to the export.
        if (DataFrame && DataViewOpeners().ExportData && DataFrame->CheckConnection() != TSessionCheck::Failed)
            DataViewOpeners().ExportData(DataFrame, DataFrame->Title());
    });
    aExportAsInsert = add("aExportAsInsert", QStringLiteral("Export As INSERT"), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_E), [this](TAction *) {
        if (DataFrame && DataViewOpeners().ExportDataAsInsert && DataFrame->CheckConnection() != TSessionCheck::Failed)
            DataViewOpeners().ExportDataAsInsert(DataFrame, DataFrame->Title());
    });
    aExportAsInsert->setToolTip(QStringLiteral("Export Data As INSERT Statement"));
    aSaveAllToFile = add("aSaveAllToFile", QStringLiteral("Save All..."), {}, [this](TAction *) { SaveAllQueries(); });
    aSaveAllToFile->setToolTip(QStringLiteral("Save All Queries To File"));
    // The handler comes from RouteFindAction and changes with the page in front.
    aFindText = add("aFindText", QStringLiteral("Find Text"), {}, nullptr);
    // Without a handler it keeps no key: Ctrl+Shift+D is the main window's Disconnect.
    aSelectDB = add("aSelectDB", QStringLiteral("Select Database"), {}, nullptr);
    aCompile->setToolTip(QStringLiteral("Prepare Query"));
    aCompile->setVisible(false);
    aPrint->setText(QStringLiteral("Print"));

    // Page and history navigation keys, wherever the focus is in the window.
    auto nav = [add](const char *Name, const QKeySequence &Key, std::function<void()> Run) {
        add(Name, QString(), Key, [Run](TAction *) { Run(); });
    };
    auto cyclePages = [this](int Step) {
        const int count = Pages->count();
        int index = Pages->currentIndex();
        // Every page counts, the hidden Script page included, as the page index runs.
        for (int i = 0; i < count; ++i) {
            // Adding count keeps the index from going negative when Step is -1. With the four
            // pages built here, going back from Edit (0) gives (0 - 1 + 4) % 4 = 3, the hidden
            // Script page, and then 2, Logs. After count steps the search is back at the page it
            // began with, so it ends even when no other page is visible.
            index = (index + Step + count) % count;
            if (Pages->isTabVisible(index))
                break;
        }
        Pages->setCurrentIndex(index);
    };
    nav("aNextPage", QKeySequence(Qt::CTRL | Qt::Key_Tab), [cyclePages] { cyclePages(1); });
    // Qt reports Tab with Shift held as Key_Backtab, so that is the key to register.
    nav("aPrevPage", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), [cyclePages] { cyclePages(-1); });

    auto baseUpdate = actions->OnUpdate;
    actions->OnUpdate = [this, baseUpdate](TAction *Action, bool &Handled) {
        if (baseUpdate)
            baseUpdate(Action, Handled);
        // Runs after the inherited update, so the states set by this window have the last word.
        UpdateActions();
    };

    // The editor's menu: the run commands in front.
    QAction *first = frmEdit->pmEdit->actions().value(0);
    // Both actions go in front of the entry that was first before either was added, which leaves
    // Execute above Execute Selected Only.
    frmEdit->pmEdit->insertAction(first, aRunQuery);
    frmEdit->pmEdit->insertAction(first, aRunSelected);
    // The editor's save command remembers its file name between saves.
    frmEdit->aSaveToFile->OnExecute = [this](TAction *) { SaveToFileWrapped(); };
}

void TfmSQLEditor::BuildToolBar()
{
    pmRun = bm->AddPopupMenu(QStringLiteral("pmRun"));
    bbSwitch = bm->AddButton(QStringLiteral("bbSwitch"), QStringLiteral("Switch to Results Tab"));
    bbSwitch->SetButtonStyle(TBarButtonStyle::Checked);
    bbSwitch->SetDown(true);
    // The click and the toggled signal below write the same flag, so SwitchToResults follows the
    // button whether it is clicked or set from code.
    bbSwitch->OnClick = [this](TBarItem *) { SwitchToResults = bbSwitch->Down(); };
    connect(bbSwitch, &QAction::toggled, this, [this](bool On) { SwitchToResults = On; });
    pmRun->ItemLinks().Add(aRunSelected);
    pmRun->ItemLinks().Add(bbSwitch, true);
    bbRun = bm->AddButton(QStringLiteral("bbRun"), QStringLiteral("Execute"));
    bbRun->SetAction(aRunQuery);
    bbRun->SetButtonStyle(TBarButtonStyle::DropDown);
    bbRun->SetDropDownMenu(pmRun);

    TBarItemLinks &links = ToolBar->ItemLinks();
    // Starts from an empty bar, so the links that follow are the whole of it and their order is
    // the order shown.
    links.Clear();
    links.Add(bbDBList);
    links.Add(frmEdit->aLoadFromFile, true);
    links.Add(frmEdit->aSaveToFile);
    links.Add(aSaveAllToFile);
    links.Add(aSQLHelp, true);
    links.Add(bbRun, true);
    links.Add(bbDefaultSize, true);
    links.Add(aVisualBuilder, true);
    links.Add(aNewQuery, true);
    links.Add(aDeleteQuery);
    links.Add(aClearHistory);
    links.Add(aCommit, true);
    links.Add(aRollback);
    links.Add(aFindText, true);
    links.Add(aExportData, true);
    links.Add(aExportAsInsert);
}

void TfmSQLEditor::FormCreate()
{
    SetPluginPageControl(Pages);
    TfmChildWithError::FormCreate();
    SetObjectName(msg("sSQLEditor", "SQL Editor"));
    SwitchToResults = true;
    ShowResultsTab(false);
    frmLog->SetEditorText(QString());
    frmLog->SetReadOnly(true);
    frmEdit->StatusBar = stEditor;
    frmEdit->ShowModified = false;
    // A change that comes without a sender does not mark the text as modified; the status bar is
    // refreshed either way.
    Editor()->OnChange = [this](QObject *Sender) {
        if (Sender)
            frmEdit->SetModified(true);
        EditChange();
    };
    // The database may still be null at this point; SetDatabase passes the frame its database
    // later.
    CreateDataFrame(DataFrame, this, tsResults, false, GetDatabase());
    UpdateCaption();
}

void TfmSQLEditor::InitHelpContext()
{
    TfmChildWithError::InitHelpContext();
    SetHelpContext(this, 265);
}

int TfmSQLEditor::GetObjectTypeCode() const
{
    return otSQLEditor;
}

QString TfmSQLEditor::GetStorageKey() const
{
    return QLatin1String(DBFORMS_KEY);
}

QString TfmSQLEditor::GetStorageSection() const
{
    // Without a database or an object name there is no section to store under. With an alias of
    // Shop the section is Shop\DBTools\SQLEditor, so each alias keeps its own settings.
    if (!GetDatabase() || GetObjectName().isEmpty())
        return QString();
    return GetDatabase()->Alias() + QStringLiteral("\\DBTools\\SQLEditor");
}

QString TfmSQLEditor::GetBarsStorageKey() const
{
    // Unlike the storage section this key has no alias in it, so the bar layout is shared by the
    // SQL editors of different databases.
    return QLatin1String(FORMS_KEY) + QStringLiteral("\\CommonBars\\SQLEditor");
}

QString TfmSQLEditor::GetLocalizationName() const
{
    return QStringLiteral("fmSQLEditor");
}

void TfmSQLEditor::UpdateCaption()
{
    TMyDatabase *database = GetDatabase();
    // The alias is part of the title, so SetDatabase has to call this again. AskPendingTransaction
    // puts the same title in front of its question.
    setWindowTitle(FormatMessage(msg("sSQLEditorCaption", "SQL Editor - [%s]"), {database ? database->Alias() : QString()}));
    if (TBar *bar = GetToolBar())
        bar->SetCaption(windowTitle());
}

int TfmSQLEditor::GetPluginObjectKind() const
{
    return 0;
}

void TfmSQLEditor::ShowSQLHelp()
{
    ShowManualTopic(2);
}

void TfmSQLEditor::CompileObject()
{
    CompileText();
}

void TfmSQLEditor::PrintObject() {}

// Also runs on a change of page, so that the focus and the Find command follow the page in front.
void TfmSQLEditor::RefreshObject()
{
    TfmChildWithError::RefreshObject();
    HideCodeInsight();
    FocusActivePage();
    RouteFindAction();
}

void TfmSQLEditor::ApplyMessageText(const QString &Text)
{
    frmLog->SetEditorText(Text);
}

// Besides the editor's own change event, code that replaces the text or clears the line marks
// calls this directly, to bring the status bar and the debug plug-in up to date.
void TfmSQLEditor::EditChange()
{
    frmEdit->UpdateStatusBar();
    if (m_debugPlugin)
        m_debugPlugin->AfterPaint();
}

void TfmSQLEditor::UpdateActions()
{
    const bool view = DataFrame != nullptr;
    // A session the server ended keeps Commit and Rollback on: the first makes it again and says
    // what was lost.
    const bool transaction = view && DataFrame->IsTransactSafe() && DataFrame->IsTransactionConnected();
    aCommit->setEnabled(transaction);
    aRollback->setEnabled(transaction);
    // Export needs a result that is open as well as an installed opener; either one missing turns
    // the command off.
    const bool data = view && DataFrame->IsDataActive();
    aExportData->setEnabled(data && bool(DataViewOpeners().ExportData));
    aExportAsInsert->setEnabled(data && bool(DataViewOpeners().ExportDataAsInsert));
    aFindText->setEnabled(view && bool(aFindText->OnExecute));
    // Only a selection enables this action. Its twin on Ctrl+E is not touched here, so RunSelected
    // can be called without one.
    aRunSelected->setEnabled(view && Editor()->GetSelLength() > 0);
    aVisualBuilder->setEnabled(bool(ShellOpeners().SQLBuilder) && GetDatabase());
}

// ---- database ----

void TfmSQLEditor::SetDatabase(TMyDatabase *Database)
{
    // Setting the same database again must do nothing: going on would close its result and reload
    // the tabs.
    if (Database == GetDatabase())
        return;
    // The row in edit comes first, since posting it can add to the transaction asked about next. A
    // refusal throws before anything has changed, so the window keeps its database and the caller
    // stops.
    if (!AskPostResultEdit() || !AskPendingTransaction())
        throw EAbort();
    // The text belongs to the old database, and StoreCurrentQuery asks GetDatabase() where to put
    // it. It therefore has to run before the base class takes the new one.
    if (GetDatabase())
        LeaveQueryTab();
    if (m_query->Active())
        m_query->Close();
    // The old result and transaction are closed while the frame still has the old database.
    if (DataFrame)
        DataFrame->CloseDataAndTransaction();
    ShowResultsTab(false);
    Pages->setCurrentWidget(tsEdit);
    TfmChildWithError::SetDatabase(Database);
    HideCodeInsight();
    frmEdit->SetDatabase(Database);
    UpdateCaption();
    if (DataFrame)
        DataFrame->SetDatabase(Database);
    HideExplain();
    ClearErrorIndicator();
    // Reads the names through GetDatabase(), and so needs the new database to be in place.
    LoadQueryTabs();
    frmLog->SetEditorText(QString());
    // The log page starts empty, and shows the log file when the database keeps one. A file that
    // can't be opened leaves the page empty without a message.
    if (Database && Database->SQLLog && !Database->SQLLogFile.isEmpty()) {
        QFile file(Database->SQLLogFile);
        if (file.open(QIODevice::ReadOnly))
            frmLog->SetEditorText(QString::fromUtf8(file.readAll()));
    }
    Editor()->update();
    frmLog->smmEdit->update();
    const QString folder = Database ? Database->MetaDir : QString();
    // Both file dialogs start in the database's own folder, or get an empty path when there is no
    // database.
    FileDialogStartIn(frmEdit->dlgOpen, folder);
    FileDialogStartIn(frmEdit->dlgSave, folder);
    // The query was closed above, so its session changes while it is not active.
    if (Database)
        m_query->SetSession(&Database->Transaction());
}

void TfmSQLEditor::FormActivate()
{
    TfmChildWithError::FormActivate();
    frmEdit->SetDatabase(GetDatabase());
}

// ---- query tabs ----

QStringList TfmSQLEditor::TabCaptions() const
{
    QStringList captions;
    for (int i = 0; i < tcHistory->count(); ++i)
        captions << tcHistory->tabText(i);
    return captions;
}

// Selects a tab without the signal handler storing or loading. A caller that wants to keep the
// editor's text must call LeaveQueryTab first. With Enter false the text in the editor stays, for
// the caller to replace.
void TfmSQLEditor::SetHistoryIndex(int Index, bool Enter)
{
    m_historyEventsDetached = true;
    tcHistory->setCurrentIndex(Index);
    m_historyEventsDetached = false;
    // Read back from the bar, which ignores an index out of range, so the two can't drift apart.
    m_currentHistory = tcHistory->currentIndex();
    if (Enter)
        EnterQueryTab();
    tcHistory->update();
}

void TfmSQLEditor::LoadQueryTabs()
{
    QStringList names;
    GetEditorQueryNames(GetDatabase(), names);
    // Removing tabs moves the current one. Unless silenced, each move would store the editor's
    // text under a caption from the list being taken down.
    m_historyEventsDetached = true;
    while (tcHistory->count() > 0)
        tcHistory->removeTab(0);
    for (const QString &name : std::as_const(names))
        tcHistory->addTab(QLatin1Char('&') + name);
    if (names.isEmpty())
        tcHistory->addTab(QStringLiteral("&1"));
    m_historyEventsDetached = false;
    // With no stored names there is nothing to load, and the editor keeps the text it has.
    SetHistoryIndex(0, !names.isEmpty());
}

void TfmSQLEditor::StoreCurrentQuery()
{
    // The caption is taken at m_currentHistory, not at the bar's current index, which may already
    // be on the next tab.
    const QString caption = tcHistory->tabText(m_currentHistory);
    try {
        SaveEditorQuery(GetDatabase(), caption, frmEdit->GetEditorText());
    } catch (const std::exception &) {
        // A failure is shown and not passed on, so changing tabs, changing the database and
        // closing the window go on after it.
        ShowErrorBox(FormatMessage(msg("sCantSaveQuery", "Can't save the query from '%s'! Perhaps the query is too large."),
                                   {caption}));
    }
}

void TfmSQLEditor::LeaveQueryTab()
{
    HideCodeInsight();
    if (GetDatabase())
        StoreCurrentQuery();
}

void TfmSQLEditor::EnterQueryTab()
{
    HideCodeInsight();
    QString text;
    LoadEditorQuery(GetDatabase(), tcHistory->tabText(tcHistory->currentIndex()), text);
    // The modified mark is cleared after the text is set, because setting it can raise OnChange
    // and set the mark.
    frmEdit->SetEditorText(text);
    frmEdit->SetModified(false);
    EditChange();
    ClearErrorIndicator();
}

void TfmSQLEditor::NewQuery()
{
    LeaveQueryTab();
    QString digits;
    for (const QChar c : tcHistory->tabText(tcHistory->count() - 1))
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
    // The new number is one more than the digits in the last caption: &7 gives 8, Report2024 gives
    // 2025. A caption without digits gives 1, and so do digits too large for an int, which toInt
    // turns into 0.
    const int number = digits.isEmpty() ? 1 : digits.toInt() + 1;
    m_historyEventsDetached = true;
    const int index = tcHistory->addTab(QLatin1Char('&') + QString::number(number));
    m_historyEventsDetached = false;
    // Nothing is stored under the new caption yet, so the tab is selected without loading and the
    // editor is emptied below. The old text was stored at the start.
    SetHistoryIndex(index, false);
    frmEdit->SetEditorText(QString());
    // A new query is for typing: the command may come from the tool bar or the menu.
    FocusActivePage();
}

void TfmSQLEditor::DeleteQueryTab(int Index)
{
    if (Index < 0 || Index >= tcHistory->count())
        return;
    // The editor's text is not stored first: the Delete command passes the current tab, whose text
    // is meant to go. For another tab the caller must store the edited text itself, because a
    // stored query is loaded over it at the end.
    DeleteEditorQuery(GetDatabase(), tcHistory->tabText(Index));
    // The last tab is not removed but emptied and named &1 again, so that the bar has a tab for
    // the editor's text.
    if (tcHistory->count() < 2) {
        frmEdit->SetEditorText(QString());
        Editor()->SetErrorLine(-1);
        Editor()->SetHighlightLine(-1);
        Editor()->SetCaretPos(1, 1);
        tcHistory->setTabText(0, QStringLiteral("&1"));
    } else {
        m_historyEventsDetached = true;
        tcHistory->removeTab(Index);
        m_historyEventsDetached = false;
    }
    RenumberQueryTabs();
    // The tab to the left is shown, or the first one. Deleting index 1 of 1, 2, 3 leaves 1 and 3,
    // which become 1 and 2, and loads the query of tab 1.
    SetHistoryIndex(Index > 0 ? Index - 1 : 0, true);
}

void TfmSQLEditor::ClearHistory()
{
    if (!ConfirmYesNo(msg("sAreYouSureClearHistory", "Are you sure to clear all History?")))
        return;
    // The stored queries are found through the captions, so they are deleted before the tabs are
    // taken down.
    for (int i = tcHistory->count() - 1; i >= 0; --i)
        DeleteEditorQuery(GetDatabase(), tcHistory->tabText(i));
    m_historyEventsDetached = true;
    while (tcHistory->count() > 0)
        tcHistory->removeTab(0);
    tcHistory->addTab(QStringLiteral("&1"));
    m_historyEventsDetached = false;
    // The editor still holds the text of a deleted query. Selecting through here skips
    // LeaveQueryTab, which would store it again.
    SetHistoryIndex(0, true);
    frmEdit->SetEditorText(QString());
    Editor()->SetErrorLine(-1);
    Editor()->SetHighlightLine(-1);
}

void TfmSQLEditor::RenameTab()
{
    QString name = tcHistory->tabText(tcHistory->currentIndex());
    if (!ShowInputQuery(msg("sRenameTab", "Rename Tab"), msg("sEnterNewTabName", "Enter new tab name"), name))
        return;
    // Only the caption changes here; the text is stored under it the next time the tab is left.
    // RenumberQueryTabs later replaces the name with the tab's number.
    tcHistory->setTabText(tcHistory->currentIndex(), name);
    frmEdit->SetModified(true);
}

void TfmSQLEditor::RenumberQueryTabs()
{
    // Going upwards closes gaps without a clash: for 1, 3, 4 the 3 becomes 2 first, which frees 3
    // for the 4. The names passed for renaming have no ampersand, while the captions have one to
    // mark the shortcut key.
    for (int i = 0; i < tcHistory->count(); ++i) {
        const QString number = QString::number(i + 1);
        QString old = tcHistory->tabText(i);
        if (old.startsWith(QLatin1Char('&')))
            old.remove(0, 1);
        RenameEditorQuery(GetDatabase(), old, number);
        tcHistory->setTabText(i, QLatin1Char('&') + number);
    }
}

// Direction is 0 for the next tab, 1 for the previous, 2 for the first and 3 for the last. The
// ends do not wrap: there the same tab is stored and loaded again. Another value stores the text
// and stays on the tab.
void TfmSQLEditor::NavigateHistory(int Direction)
{
    LeaveQueryTab();
    const int count = tcHistory->count();
    int index = tcHistory->currentIndex();
    switch (Direction) {
    case 0:
        if (index + 1 < count)
            ++index;
        break;
    case 1:
        if (index > 0)
            --index;
        break;
    case 2:
        index = 0;
        break;
    case 3:
        index = count - 1;
        break;
    default:
        return;
    }
    SetHistoryIndex(index, true);
}

// ---- transactions ----

QString TfmSQLEditor::TransactionEntry(const QString &Time, const QString &Statement) const
{
    // The time stands in an SQL comment, so the entry still reads as a statement: a line with the
    // time between dashes, then COMMIT; or ROLLBACK;.
    return QStringLiteral("\r\n/*------ ") + Time + QStringLiteral(" --------*/\r\n\r\n") + Statement + QStringLiteral("\r\n");
}

void TfmSQLEditor::MarkIdle()
{
    aRunQuery->setToolTip(msg("sExecute", "Execute"));
    Editor()->MarkLine(-1, -1);
    EditChange();
}

void TfmSQLEditor::Commit()
{
    EndTransaction(true);
}

void TfmSQLEditor::Rollback()
{
    EndTransaction(false);
}

void TfmSQLEditor::EndTransaction(bool Commit)
{
    MarkIdle();
    // A commit would drop a result row still in edit with the result: it is posted first on the
    // user's word (a rollback drops it as it drops the rest).
    if (Commit && !AskPostResultEdit())
        return;
    // A session the server ended is made again first; the new one holds nothing to end, and the
    // message said what was lost.
    if (DataFrame && DataFrame->CheckConnection() != TSessionCheck::Alive)
        return;
    // The windows that share the transaction are named: it ends for all of them.
    if (!ConfirmYesNo(Commit ? TransactionQuestion(msg("sCommitTransaction", "Commit transaction?"), DataFrame,
                                                   TTransactionEnd::Commit)
                             : TransactionQuestion(msg("sRollbackTransaction", "Rollback transaction?"), DataFrame,
                                                   TTransactionEnd::Rollback)))
        return;
    // From here on DataFrame must exist; UpdateActions enables both commands only while it does.
    if (Commit)
        DataFrame->CommitTransaction();
    else
        DataFrame->RollbackTransaction();
    // What the result shows belonged to the transaction that has ended, so it is closed and its
    // page hidden before the edit page comes to the front.
    if (DataFrame->IsDataActive())
        DataFrame->CloseDataAndTransaction();
    ShowResultsTab(false);
    const TFormatSettings f = TFormatSettings::Current();
    // Logged after the call, so a commit or rollback that throws leaves no entry.
    AppendToLog(TransactionEntry(FormatDateTime(f.ShortDateFormat + QLatin1Char(' ') + f.LongTimeFormat, Now(), f),
                                 Commit ? QStringLiteral("COMMIT;") : QStringLiteral("ROLLBACK;")));
    Pages->setCurrentWidget(tsEdit);
    HideExplain();
    ClearErrorIndicator();
}

bool TfmSQLEditor::AskPostResultEdit()
{
    // True means the caller may go on, which holds too when there is no data frame.
    return !DataFrame || DataFrame->AskPostEdit();
}

// True lets the caller go on, because there was no open transaction, its session was lost, or it
// has now been ended. False means the user cancelled, and the caller must leave the window as it
// is.
bool TfmSQLEditor::AskPendingTransaction()
{
    TMyDatabase *database = GetDatabase();
    if (!database || !database->SupportsTransactions() || !DataFrame)
        return true;
    if (DataFrame->IsTransactionActive()) {
        try {
            // A session can have gone without the frame knowing; the ping makes that show before
            // the state is tested below.
            DataFrame->PingConnection();
        } catch (const std::exception &) {
            // A session that is gone shows as lost below.
        }
    }
    if (DataFrame->IsTransactionLost()) {
        // A session that is gone has nothing left to commit: what it lost is told (once), and it is
        // dropped, so that neither closing nor the next run tries to end its transaction.
        try {
            DataFrame->CommitBeforeClose();
        } catch (const Exception &e) {
            ShowErrorBox(e.Message());
        }
        try {
            DataFrame->CloseDataAndTransaction();
        } catch (const std::exception &) {
        }
        return true;
    }
    if (!DataFrame->IsTransactionActive())
        return true;
    bool commit;
    // With the confirmation turned off in the settings, the default action decides and no dialog
    // appears.
    if (AppSettings().GetDisableTransactConfirm()) {
        commit = AppSettings().GetTransactDefaultAction() == tcCommit;
    } else {
        const int answer = ShowCustomButtonsDialog(
            TransactionQuestion(windowTitle() + QStringLiteral(": ") + msg("sCommitTransaction", "Commit transaction?"),
                                DataFrame, TTransactionEnd::Either),
            mtConfirmation,
            {QLatin1Char('&') + msg("sCommit", "Commit"), QLatin1Char('&') + msg("sRollback", "Rollback"),
             msg("sCancel", "Cancel")});
        // The buttons count from 1: Commit is 1 and Rollback is 2. Cancel, or an answer that is
        // neither, stops the caller.
        if (answer != 1 && answer != 2)
            return false;
        commit = answer == 1;
    }
    const QString time = QTime::currentTime().toString(QStringLiteral("hh:mm:ss"));
    // Unlike in EndTransaction the entry is written before the call, so it is in the log even if
    // the commit then throws.
    AppendToLog(TransactionEntry(time, commit ? QStringLiteral("COMMIT;") : QStringLiteral("ROLLBACK;")));
    if (commit)
        DataFrame->CommitTransaction();
    else
        DataFrame->RollbackTransaction();
    return true;
}

// ---- closing ----

void TfmSQLEditor::FormCloseQuery(bool &CanClose)
{
    // The second question is skipped when the first is refused, so a cancelled close leaves the
    // transaction open.
    if (!AskPostResultEdit() || !AskPendingTransaction()) {
        CanClose = false;
        return;
    }
    TfmChildWithError::FormCloseQuery(CanClose);
}

void TfmSQLEditor::FormClose(TCloseAction &Action)
{
    // Comes before the text is stored, so that StoreCurrentQuery uses the tab's final number as
    // its name.
    RenumberQueryTabs();
    // A refused commit must not keep the window open half torn down nor lose the query text: the
    // close goes on and the error is shown once it is done.
    std::optional<QString> failure;
    try {
        // EAbort is swallowed without a message; other errors are kept as text until the window
        // has closed.
        FreeDataFrame(DataFrame);
    } catch (const EAbort &) {
    } catch (const Exception &e) {
        failure = e.Message();
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    if (GetDatabase())
        StoreCurrentQuery();
    TfmChildWithError::FormClose(Action);
    // The message is copied into the timer's function and the timer hangs on the application, not
    // on this window, so it can still be shown when the window is gone.
    if (failure)
        QTimer::singleShot(0, qApp, [message = *failure] { ApplicationShowException(Exception(message)); });
}

// ---- pages, find, files ----

void TfmSQLEditor::ShowResultsTab(bool Show)
{
    Pages->setTabVisible(Pages->indexOf(tsResults), Show);
}

bool TfmSQLEditor::ResultsTabShown() const
{
    return Pages->isTabVisible(Pages->indexOf(tsResults));
}

void TfmSQLEditor::FocusActivePage()
{
    // Before the window is shown there is nothing to focus, so openers call this after show().
    if (!isVisible())
        return;
    QWidget *current = Pages->currentWidget();
    if (current == tsLogs)
        frmLog->smmEdit->setFocus();
    else if (current == tsEdit)
        Editor()->setFocus();
    else if (current == tsResults && ResultsTabShown() && DataFrame && DataFrame->Pages && DataFrame->Pages->currentWidget())
        DataFrame->Pages->currentWidget()->setFocus();
}

void TfmSQLEditor::RouteFindAction()
{
    aFindText->setVisible(true);
    QWidget *current = Pages->currentWidget();
    // A page without an edit frame, such as the results, leaves the action without a handler, and
    // UpdateActions then disables it.
    TEditFrame *frame = current == tsEdit ? frmEdit : current == tsLogs ? frmLog : current == tsScript ? frmScriptEdit : nullptr;
    if (frame)
        aFindText->OnExecute = [frame](TAction *) { frame->aFind->Execute(); };
    else
        aFindText->OnExecute = nullptr;
}

void TfmSQLEditor::SaveToFileWrapped()
{
    frmEdit->dlgSave->selectFile(SaveFileName);
    HideCodeInsight();
    if (frmEdit->dlgSave->exec() == QDialog::Accepted && !frmEdit->dlgSave->selectedFiles().isEmpty())
        frmEdit->SaveToFile(frmEdit->dlgSave->selectedFiles().constFirst());
    // Taken after a cancelled dialog too; an empty selection gives an empty name.
    SaveFileName = frmEdit->dlgSave->selectedFiles().value(0);
}

void TfmSQLEditor::SaveAllQueries()
{
    // Uses the same dialog as the single save, but leaves SaveFileName alone.
    QFileDialog *dialog = frmEdit->dlgSave;
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return;
    SaveAllToFile(dialog->selectedFiles().constFirst());
}

void TfmSQLEditor::SaveAllToFile(const QString &FileName)
{
    // The text being edited is stored first, so that the file holds it too.
    LeaveQueryTab();
    QString text = QStringLiteral("# Korvane Tidewell\r\n#\r\n# SQL Editor queries \r\n\r\n");
    // Each query is read from the store and not from the editor, which holds just one of them.
    for (int i = 0; i < tcHistory->count(); ++i) {
        QString query;
        LoadEditorQuery(GetDatabase(), tcHistory->tabText(i), query);
        text += QStringLiteral("# DataFm.DataD from page ") + tcHistory->tabText(i) + QStringLiteral("\r\n\r\n") + query
                + QStringLiteral("\r\n\r\n");
    }
    // QSaveFile writes to a temporary file and replaces the target on commit, so a failure leaves
    // an existing file as it was. An error in write is also reported by commit, which is why its
    // result is the one tested.
    QSaveFile file(FileName);
    if (!file.open(QIODevice::WriteOnly))
        throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(FileName, file.errorString()));
    file.write(text.toUtf8());
    if (!file.commit())
        throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(FileName, file.errorString()));
}

void TfmSQLEditor::ClearLogs()
{
    if (!ConfirmYesNo(msg("sAreYouSureClearLogs", "Are you sure that you want to clear logs?")))
        return;
    frmLog->SetEditorText(QString());
    TMyDatabase *database = GetDatabase();
    // The log file is emptied along with the page, otherwise the next SetDatabase would load the
    // old entries again. Afterwards only the owner may read and write it.
    if (database && database->SQLLog && !database->SQLLogFile.isEmpty()) {
        QFile file(database->SQLLogFile);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
}

// ---- keys ----

void TfmSQLEditor::keyPressEvent(QKeyEvent *Event)
{
    TfmChildWithError::keyPressEvent(Event);
}

bool TfmSQLEditor::eventFilter(QObject *Watched, QEvent *Event)
{
    // The editor takes Ctrl+Tab and Ctrl+Alt+arrows for itself otherwise.
    if (Watched == Editor() && (Event->type() == QEvent::ShortcutOverride || Event->type() == QEvent::KeyPress)) {
        auto *key = static_cast<QKeyEvent *>(Event);
        // Other modifiers are masked out, because arrow keys can carry the keypad modifier, and
        // the exact comparison for tabKey would then fail.
        const Qt::KeyboardModifiers mods = key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
        const bool pageKey = (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && (mods & Qt::ControlModifier);
        const bool tabKey = mods == (Qt::ControlModifier | Qt::AltModifier)
                            && (key->key() == Qt::Key_Left || key->key() == Qt::Key_Right || key->key() == Qt::Key_Up
                                || key->key() == Qt::Key_Down);
        if (pageKey && Event->type() == QEvent::ShortcutOverride) {
            // Qt sends ShortcutOverride before the key itself. Ignoring it, and keeping it from
            // the editor, lets Qt go on to the shortcuts of aNextPage and aPrevPage.
            Event->ignore();
            return true;
        }
        if (tabKey && Event->type() == QEvent::ShortcutOverride) {
            // Accepting the override has the opposite effect: the key is not matched as a shortcut
            // but comes back as a KeyPress, which is handled below.
            Event->accept();
            return true;
        }
        if (tabKey) {
            // The values are NavigateHistory's directions: Left goes to the previous tab, Right to
            // the next, Up to the last and Down to the first.
            static const QHash<int, int> direction{
                {Qt::Key_Left, 1}, {Qt::Key_Right, 0}, {Qt::Key_Up, 3}, {Qt::Key_Down, 2}};
            NavigateHistory(direction.value(key->key()));
            return true;
        }
    }
    return TfmChildWithError::eventFilter(Watched, Event);
}

// ---- openers ----

TfmSQLEditor *OpenSQLEditor(TMyDatabase *Database, bool AlwaysNew)
{
    if (!Database)
        return nullptr;
    if (!AlwaysNew) {
        // The cast is sound because the test accepts a widget only if it is a TfmSQLEditor; when
        // none matches, the null pointer stays null.
        auto *open = static_cast<TfmSQLEditor *>(FindFormIf([Database](QWidget *w) {
            auto *editor = dynamic_cast<TfmSQLEditor *>(w);
            return editor && editor->GetDatabase() == Database;
        }));
        if (open) {
            // A minimized window is restored first, since FocusActivePage does nothing while the
            // window is not visible.
            if (open->WindowState() == wsMinimized)
                open->SetWindowState(wsNormal);
            open->BringToFront();
            open->FocusActivePage();
            return open;
        }
    }
    auto *window = CreateForm<TfmSQLEditor>();
    // The tabs and the log are loaded before the window is shown, so it appears filled.
    window->SetDatabase(Database);
    window->show();
    // Typing goes to the editor, not to the command that opened the window.
    window->FocusActivePage();
    return window;
}

void InstallSQLEditor()
{
    // Registers the window class and an opener with the shell, so other code can open the editor
    // through ShellOpeners. The opener leaves AlwaysNew at its default.
    ShellOpeners().SQLEditor = DBToolClassOf<TfmSQLEditor>();
    ShellOpeners().OpenSQLEditor = [](TMyDatabase *Database) { OpenSQLEditor(Database); };
}
