/*
 * Shows one user-defined function in a window and carries the edits made there to the server
 * through the schema model. LoadUDF copies the model's function into the controls while m_loading
 * is set; a user's edit goes through pageEdited, which sets m_edited and the base's new-object
 * flag. That flag makes LoadUDF return early, so a refresh or page switch leaves pending edits
 * alone. Compile writes the controls into a model item, commits it and clears both flags;
 * ObjectExists decides whether it creates or changes. Closing with m_edited set asks first and may
 * run Compile.
 */
#include "editors/UDFViewF.h"

#include "kit/SohoBtns.h"
#include "kit/SohoMessageDlg.h"
#include "model/MySQLMeta.h"
#include "platform/bars/ActionList.h"
#include "platform/bars/Bars.h"
#include "platform/classes/Application.h"
#include "platform/classes/PageControl.h"
#include "shell/CommonFuncs.h"
#include "shell/InspF.h"
#include "shell/LocalizedMessage.h"
#include "shell/ShellOpeners.h"
#include "shell/WindowsManager.h"
#include "sql/DDLFm.h"
#include "sql/EditFm.h"
#include "sql/ManualTopics.h"
#include "sql/MySQLMemo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTabBar>
#include <QVBoxLayout>

namespace {

constexpr int kHelpContext = 160;
constexpr int kManualCreateFunction = 1;
// QLineEdit cuts longer text, also when code sets it, so the name field holds at most this many
// characters.
constexpr int kNameLength = 64;

using localized::msg;

} // namespace

TfmUDFView::TfmUDFView(QWidget *Owner) : TfmDBDepend(Owner)
{
    setObjectName(QStringLiteral("fmUDFView"));
    setWindowTitle(QStringLiteral("User-definable Function"));
    setMinimumSize(545, 227);
    resize(545, 260);
    BuildComponents();
    BuildToolBar();
}

TfmUDFView::~TfmUDFView()
{
    // The bars link actions that die with the window; the pages go before the window does.
    ToolBar->ItemLinks().Clear();
    // The handler calls RefreshObject on this window, so a page change signalled while the pages
    // are being destroyed would run on a half-destroyed object.
    Pages->OnChange = nullptr;
}

void TfmUDFView::BuildComponents()
{
    auto *client = new QVBoxLayout(bm->ClientArea());
    client->setContentsMargins(0, 0, 0, 0);
    Pages = new TPageControl(bm->ClientArea());
    Pages->setObjectName(QStringLiteral("Pages"));
    Pages->tabBar()->setProperty("HotTrack", true);
    client->addWidget(Pages);

    tsUDF = new QWidget;
    tsUDF->setObjectName(QStringLiteral("tsUDF"));
    auto *grid = new QGridLayout(tsUDF);
    const auto addRow = [&](int Row, QLabel *&Label, const char *LabelName, const QString &Caption, QWidget *Edit) {
        Label = new QLabel(Caption, tsUDF);
        Label->setObjectName(QLatin1String(LabelName));
        Label->setBuddy(Edit);
        grid->addWidget(Label, Row, 0);
        grid->addWidget(Edit, Row, 1);
    };
    edName = new QLineEdit(tsUDF);
    edName->setObjectName(QStringLiteral("edName"));
    edName->setMaxLength(kNameLength);
    addRow(0, laName, "laName", QStringLiteral("Name"), edName);
    edLibName = new QLineEdit(tsUDF);
    edLibName->setObjectName(QStringLiteral("edLibName"));
    addRow(1, laLibName, "laLibName", QStringLiteral("Library Name"), edLibName);
    cbReturns = new QComboBox(tsUDF);
    cbReturns->setObjectName(QStringLiteral("cbReturns"));
    cbReturns->setEditable(false);
    // The order must match the values of TMyUDFResType, because the combo index is cast to that
    // type and back: index 1, REAL, is stored as TMyUDFResType(1).
    cbReturns->addItems({QStringLiteral("STRING"), QStringLiteral("REAL"), QStringLiteral("INTEGER")});
    cbReturns->setCurrentIndex(0);
    addRow(2, laReturns, "laReturns", QStringLiteral("Returns"), cbReturns);
    chAggregate = new QCheckBox(QStringLiteral("Aggregate"), tsUDF);
    chAggregate->setObjectName(QStringLiteral("chAggregate"));
    grid->addWidget(chAggregate, 3, 1);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(4, 1);
    // The pages are added in the order of TPage, since RefreshObject compares the tab index with
    // pgUDF.
    Pages->addTab(tsUDF, QStringLiteral("&UDF"));

    tsDDL = new QWidget;
    tsDDL->setObjectName(QStringLiteral("tsDDL"));
    auto *ddl = new QVBoxLayout(tsDDL);
    ddl->setContentsMargins(0, 0, 0, 0);
    paDDL = new QWidget(tsDDL);
    paDDL->setObjectName(QStringLiteral("paDDL"));
    paDDL->setAutoFillBackground(true);
    paDDL->setBackgroundRole(QPalette::Base);
    auto *paLayout = new QVBoxLayout(paDDL);
    paLayout->setContentsMargins(0, 0, 0, 0);
    ddl->addWidget(paDDL);
    Pages->addTab(tsDDL, QStringLiteral("DD&L"));
    Pages->setCurrentIndex(pgUDF);

    // Every control of the page marks it edited, Aggregate too: a page switch must not load the
    // server's definition over a pending toggle.
    connect(edName, &QLineEdit::textChanged, this, &TfmUDFView::pageEdited);
    connect(edLibName, &QLineEdit::textChanged, this, &TfmUDFView::pageEdited);
    connect(cbReturns, &QComboBox::currentIndexChanged, this, &TfmUDFView::pageEdited);
    connect(chAggregate, &QCheckBox::toggled, this, &TfmUDFView::pageEdited);
    // Set last, after the tabs are added and the first one is chosen, so that building the pages
    // does not run RefreshObject.
    Pages->OnChange = [this](QObject *) { RunGuarded([this] { RefreshObject(); }); };
}

void TfmUDFView::BuildToolBar()
{
    // A function dropped elsewhere leaves the selector: it is refilled before switching, and the
    // window closes when no function is left.
    auto baseChange = bcbObject->OnChange;
    bcbObject->OnChange = [this, baseChange](TBarCombo *Sender) {
        TMyDatabase *database = GetDatabase();
        const int index = bcbObject->ItemIndex();
        // The base handler runs at once when there is nothing to check or the chosen name is still
        // in the model's list. Only a name missing from that list costs a reload of the names.
        if (!database || index < 0 || database->UDFs()->IndexOfName(bcbObject->Items().value(index)) >= 0) {
            if (baseChange)
                baseChange(Sender);
            return;
        }
        database->UDFs()->LoadNames();
        FillObjectCombo();
        if (bcbObject->Items().isEmpty())
            close();
        else if (baseChange)
            baseChange(Sender);
    };
    aCompile->setToolTip(QStringLiteral("Compile"));
    TBarItemLinks &links = ToolBar->ItemLinks();
    links.Clear();
    links.Add(bbDBList);
    links.Add(aCompile, true);
    links.Add(aSQLHelp, true);
    links.Add(bbDefaultSize, true);
    links.Add(bcbObject, true);
}

void TfmUDFView::FormCreate()
{
    // Handed over before the base FormCreate runs, so the base already knows the page control by
    // then.
    SetPluginPageControl(Pages);
    TfmDBDepend::FormCreate();
}

// ---- overridden ----

void TfmUDFView::InitHelpContext()
{
    TfmDBDepend::InitHelpContext();
    SetHelpContext(this, kHelpContext);
}

int TfmUDFView::GetObjectTypeCode() const
{
    return otUDF;
}

int TfmUDFView::GetPluginObjectKind() const
{
    return 2;
}

QString TfmUDFView::GetStorageKey() const
{
    return QLatin1String(DBFORMS_KEY);
}

QString TfmUDFView::GetStorageSection() const
{
    // An empty section stands for a window that has no database or no name yet.
    if (!GetDatabase() || GetObjectName().isEmpty())
        return QString();
    // One section per function: alias local and function f1 give local\UDFs\f1.
    return GetDatabase()->Alias() + QStringLiteral("\\UDFs\\") + GetObjectName();
}

QString TfmUDFView::GetBarsStorageKey() const
{
    // Holds neither alias nor function name, so the editors of all functions share one bar layout.
    return QLatin1String(FORMS_KEY) + QStringLiteral("\\CommonBars\\UDFs");
}

QString TfmUDFView::GetLocalizationName() const
{
    return QStringLiteral("fmUDFView");
}

void TfmUDFView::OpenNewObject(const QString &Name, TMyDatabase *Database)
{
    TfmDBDepend::OpenNewObject(Name, Database);
    // Setting the name fires textChanged; with m_loading set, pageEdited ignores it, and a new
    // function nobody has typed in does not count as edited.
    m_loading = true;
    edName->setText(Name);
    m_loading = false;
}

void TfmUDFView::ShowSQLHelp()
{
    ShowManualTopic(kManualCreateFunction);
}

void TfmUDFView::PrintObject() {}

void TfmUDFView::CompileObject()
{
    // Compile shows a server refusal itself, so its result is not needed here.
    Compile();
}

void TfmUDFView::RefreshObject()
{
    // The frame is dropped on each refresh and ShowDDL builds a new one, so text from an earlier
    // state cannot stay on the DDL page.
    FreeDDLFrame(DDLFrame);
    if (Pages->currentIndex() == pgUDF)
        LoadUDF();
    else
        ShowDDL();
    TfmDBDepend::RefreshObject();
}

// ---- the pages ----

void TfmUDFView::pageEdited()
{
    if (m_loading)
        return;
    m_edited = true;
    // Set for existing functions as well: here the flag means that the page must not be reloaded,
    // not that the server lacks the function. ObjectExists answers the latter.
    SetNewObject(true);
}

void TfmUDFView::LoadUDF()
{
    TMyDatabase *database = GetDatabase();
    if (NewObject() || !database)
        return;
    m_loading = true;
    // The guard resets the flag on each way out, also when the lookup throws; otherwise later
    // edits would go unnoticed.
    const auto done = qScopeGuard([this] { m_loading = false; });
    // If the model does not find the function, the page still shows its name, and the other
    // controls and both flags stay as they were.
    edName->setText(GetObjectName());
    if (TMyUDF *udf = database->FindUDF(GetObjectName(), true)) {
        edName->setText(udf->GetName());
        edLibName->setText(udf->LibName());
        // A type beyond the combo's entries selects nothing: with three entries, 2 shows INTEGER
        // and 3 gives -1.
        cbReturns->setCurrentIndex(int(udf->Returns()) < cbReturns->count() ? int(udf->Returns()) : -1);
        chAggregate->setChecked(udf->Aggregate());
        SetNewObject(false);
        m_edited = false;
    }
}

QString TfmUDFView::PageCreateSQL() const
{
    TMyDatabase *database = GetDatabase();
    if (!database)
        return QString();
    // A function of a private list, so that the model's text (quoting and escaping included) is
    // shown without touching the database's functions.
    TMyUDFs preview(database);
    TMyUDF *udf = preview.Add();
    udf->SetName(edName->text().trimmed());
    udf->SetLibName(edLibName->text());
    udf->SetAggregate(chAggregate->isChecked());
    // With nothing selected the index is -1, which is no result type, so the item keeps the type
    // it was created with.
    if (cbReturns->currentIndex() >= 0)
        udf->SetReturns(TMyUDFResType(cbReturns->currentIndex()));
    return udf->GetCreateSQL();
}

void TfmUDFView::ShowDDL()
{
    CreateDDLFrame(DDLFrame, this, paDDL);
    // A function that exists is shown by name, so pending edits are not passed on; one that does
    // not exist yet is shown as the statement the page would create.
    if (ObjectExists()) {
        DDLFrame->ShowObjectDDL(GetObjectName(), otUDF, GetDatabase());
    } else {
        DDLFrame->frmEdit->smmEdit->setText(PageCreateSQL());
        DDLFrame->frmEdit->SetDatabase(GetDatabase());
    }
    ApplyScheme(DDLFrame);
}

// ---- compiling ----

bool TfmUDFView::Compile()
{
    TMyDatabase *database = GetDatabase();
    if (!database)
        return false;
    // Taken before the commit, because SetObjectExists changes the answer further down.
    const bool creating = !ObjectExists();
    TMyUDFs *udfs = database->GetUDFs(false);
    // The item is looked up by the window's name, not by the name field, which may already hold a
    // new one. Opened as f1 and renamed to f2, it finds f1, sets f2 and commits.
    TMyUDF *udf = creating ? udfs->Add() : database->FindUDF(GetObjectName(), false);
    if (!udf)
        return false;
    udf->SetName(edName->text().trimmed());
    udf->SetAggregate(chAggregate->isChecked());
    // Without a selection an existing function keeps its return type.
    if (cbReturns->currentIndex() >= 0)
        udf->SetReturns(TMyUDFResType(cbReturns->currentIndex()));
    udf->SetLibName(edLibName->text());
    try {
        udf->Commit();
    } catch (const std::exception &e) {
        ShowErrorBox(QString::fromUtf8(e.what()));
        // The reload can fail as well, for example on a lost connection. The first error has been
        // shown by then, so the second is swallowed and the check below uses the list as it
        // stands.
        try {
            // A function that was never created leaves no item behind.
            udfs->LoadNames();
        } catch (const std::exception &) {
        }
        // A change whose drop ran and whose create was refused left no function: the next
        // Compile creates it.
        if (!creating && udfs->IndexOfName(GetObjectName()) < 0)
            SetObjectExists(false);
        // m_edited is left set, so the page keeps its edits and closing asks again.
        return false;
    }
    const QString name = udf->GetName();
    // Only a created function needs a new node; the sync below is scheduled in both cases.
    if (creating)
        if (TfmDBExplorer *explorer = TfmDBExplorer::Instance())
            explorer->InsertObjectNode(name, otUDF, database);
    ScheduleExplorerSync(name, otUDF, CHANGE_OBJECT);
    SetObjectExists(true);
    m_edited = false;
    // The server now holds what the page shows; the window follows a new name.
    SetNewObject(false);
    // Runs after both flags are cleared, so the window is no longer marked as edited when it takes
    // the new name.
    if (name != GetObjectName())
        SetObjectName(name);
    FillObjectCombo();
    return true;
}

void TfmUDFView::FormCloseQuery(bool &CanClose)
{
    // The base may already refuse the close; then the question about edits is not asked.
    TfmDBDepend::FormCloseQuery(CanClose);
    if (!CanClose || !m_edited)
        return;
    // The answer counts the buttons from 1: Commit is 1 and Rollback is 2. Rollback sends nothing
    // to the server; the edits go with the window.
    const int answer = ShowCustomButtonsDialog(
        windowTitle() + QStringLiteral(": ") + msg("sCompileChanges", "Compile changes?"), mtConfirmation,
        {QLatin1Char('&') + msg("sCommit", "Commit"), QLatin1Char('&') + msg("sRollback", "Rollback"),
         msg("sCancel", "Cancel")});
    // A refused Compile returns false and keeps the window open with the edits; an answer other
    // than 1 or 2 keeps it open too.
    if (answer == 1)
        CanClose = Compile();
    else
        CanClose = answer == 2;
}

// ---- opening ----

TfmUDFView *OpenUDFEditor(const QString &Name, TMyDatabase *Database)
{
    if (!Database)
        return nullptr;
    TMyUDFs *udfs = Database->UDFs();
    // Reloaded first, so that functions created or dropped elsewhere are judged by the current
    // list.
    udfs->LoadNames();
    if (udfs->IndexOfName(Name) < 0)
        return nullptr;
    // The cast gives nullptr should the window returned be of another class.
    return dynamic_cast<TfmUDFView *>(OpenObjectEditor(Name, otUDF, Database, [] { return CreateForm<TfmUDFView>(); }));
}

TfmUDFView *OpenNewUDFEditor(TMyDatabase *Database)
{
    if (!Database)
        return nullptr;
    auto *window = CreateForm<TfmUDFView>();
    window->OpenNewObject(msg("sonNewUDF", "new_udf"), Database);
    // This path does not go through OpenObjectEditor, so it applies the editor limit itself.
    LimitOpenEditors();
    return window;
}

void InstallUDFEditor()
{
    // The openers return nothing, so the window pointer is dropped here.
    ShellOpeners().OpenUDFEditor = [](const QString &Name, TMyDatabase *Database) { OpenUDFEditor(Name, Database); };
    ShellOpeners().OpenNewUDFEditor = [](TMyDatabase *Database) { OpenNewUDFEditor(Database); };
}
