/*
 * Implements a child window that shows one object of one database, such as a table or a function,
 * with a toolbar for switching to another. OpenObject and OpenNewObject set the state flags, the
 * database and the name; SetDatabase and SetObjectName then update the selector, the plugin
 * entries and the caption. Picks in the selector and the database menu come back through the same
 * two setters. A flag silences the selector while code changes it, so that filling it opens
 * nothing. The free functions build the database menu, connect a picked database and open or reuse
 * tool windows.
 */
#include "shell/DBDependF.h"

#include "kit/KitImages.h"
#include "kit/SohoBtns.h"
#include "kit/SohoMessageDlg.h"
#include "model/MySQLMeta.h"
#include "platform/bars/ActionList.h"
#include "platform/bars/Bars.h"
#include "shell/CommonFuncs.h"
#include "shell/FormHost.h"
#include "shell/GlobalDm.h"
#include "shell/ImagesDm.h"
#include "shell/LocalizedMessage.h"
#include "shell/OptClasses.h"
#include "shell/QFormLocal.h"
#include "shell/WindowsManager.h"

#include <QHash>
#include <QTabWidget>

namespace {

QImage objectImage(int Index)
{
    if (!dmImages || !dmImages->ImageList || Index >= dmImages->ImageList->Count())
        return QImage();
    return dmImages->ImageList->GetImage(Index);
}

// An empty result tells UpdateCaption to leave the title as it is.
QString kindCaption(int TypeCode)
{
    switch (TypeCode) {
    case otTable:
        return GetLocalizedMessage(QStringLiteral("sTable"), QStringLiteral("Table"));
    case otUDF:
        return GetLocalizedMessage(QStringLiteral("sFunction"), QStringLiteral("Function"));
    case otIndex:
        return GetLocalizedMessage(QStringLiteral("sIndex"), QStringLiteral("Index"));
    case otField:
        return GetLocalizedMessage(QStringLiteral("sField"), QStringLiteral("Field"));
    default:
        return QString();
    }
}

} // namespace

// The order matters: docks and actions come before the buttons, menus and the bar that link to
// them.
TfmDBDepend::TfmDBDepend(QWidget *Owner) : TfmChild(Owner)
{
    // The caption is built by the window; the language never overwrites it.
    KeepOwnCaption();

    bm = new TBarManager(this, QStringLiteral("bm"));
    if (dmImages)
        bm->SetImages(dmImages->MenuImages);
    dcTop = bm->AddDockControl(QStringLiteral("dcTop"), dsTop);
    dcLeft = bm->AddDockControl(QStringLiteral("dcLeft"), dsLeft);
    dcBottom = bm->AddDockControl(QStringLiteral("dcBottom"), dsBottom);
    dcRight = bm->AddDockControl(QStringLiteral("dcRight"), dsRight);

    TActionList *actions = ObjectActions();
    aCompile = actions->AddAction(QStringLiteral("aCompile"), QStringLiteral("Compile..."),
                                  QKeySequence(Qt::CTRL | Qt::Key_F9));
    aCompile->OnExecute = [this](TAction *) {
        if (!CompileLocked())
            CompileObject();
    };
    aSaveDesc = actions->AddAction(QStringLiteral("aSaveDesc"), QStringLiteral("Save Description"),
                                   QKeySequence(Qt::Key_F2));
    aSaveDesc->OnExecute = [](TAction *) {};
    // F2 is the window's key only while its description page is shown (SetDescriptionPage):
    // elsewhere it opens the focused grid cell's editor. Nothing is unsaved yet.
    removeAction(aSaveDesc);
    aSaveDesc->setEnabled(!m_descriptionSaved);
    aPrint = actions->AddAction(QStringLiteral("aPrint"), QStringLiteral("Print..."), {}, MenuImage::Print);
    aPrint->OnExecute = [this](TAction *) { PrintObject(); };
    aSQLHelp = actions->AddAction(QStringLiteral("aSQLHelp"), QStringLiteral("Help on SQL"));
    aSQLHelp->OnExecute = [this](TAction *) { ShowSQLHelp(); };
    actions->OnUpdate = [this](TAction *, bool &) { UpdateObjectActions(); };

    pmDBList = bm->AddPopupMenu(QStringLiteral("pmDBList"));
    // Built at each opening, so the menu shows the databases and their connection states of that
    // moment.
    pmDBList->OnPopup = [this](TBarPopupMenu *) { BuildDBList(); };
    bbDBList = bm->AddButton(QStringLiteral("bbDBList"), QStringLiteral("Databases"), 0, MenuImage::DatabaseConnected);
    bbDBList->SetButtonStyle(TBarButtonStyle::DropDown);
    bbDBList->SetDropDownMenu(pmDBList);
    bbDBList->SetShowCaption(true);
    bbDBList->SetDropDownOnClick(true);
    bbDefaultSize = bm->AddButton(QStringLiteral("bbDefaultSize"), QStringLiteral("Default Size"));
    bbDefaultSize->SetAction(aDefaultSize());
    bcbObject = bm->AddItem<TBarCombo>(QStringLiteral("bcbObject"));
    bcbObject->SetCaption(QStringLiteral("Object"));
    bcbObject->SetWidth(160);
    // Leaving the selector counts like a change. When both fire for the same name, the second
    // finds the name unchanged and loads nothing again.
    bcbObject->OnChange = [this](TBarCombo *) { comboChanged(); };
    bcbObject->OnExit = [this](TBarCombo *) { comboChanged(); };

    ToolBar = bm->AddBar(QStringLiteral("ToolBar"), QStringLiteral("Tools"), dcTop,
                         {.NotDocking = {dsLeft, dsRight}, .AllowClose = false});
    ToolBar->ItemLinks().Add(bbDBList);
    ToolBar->ItemLinks().Add(bbDefaultSize);
    ToolBar->ItemLinks().Add(bcbObject);

    pmObject = bm->AddPopupMenu(QStringLiteral("pmObject"));
    siPlugins = bm->AddItem<TBarSubItem>(QStringLiteral("siPlugins"));
    siPlugins->SetCaption(QStringLiteral("Plugins"));
    pmObject->ItemLinks().Add(siPlugins);
    pmCompile = bm->AddPopupMenu(QStringLiteral("pmCompile"));
    pmCompile->ItemLinks().Add(aCompile);

    bm->OnBarVisibleChange = [this](TBarManager *, TBar *Bar) {
        if (Bar == GetToolBar())
            updateViewToolbarCheck();
    };

    // The title holds a translated word, so it is rebuilt after a language change.
    Localizer()->OnLanguageChanged = [this](QObject *) {
        LocalizerLanguageChanged();
        UpdateCaption();
    };
}

TfmDBDepend::~TfmDBDepend()
{
    // The plugin items are taken off the window before the plugin list is deleted.
    if (GetDatabase() && ShellOpeners().RemovePluginItems)
        ShellOpeners().RemovePluginItems(this);
    qDeleteAll(m_pluginList);
    m_pluginList.clear();
}

// ---- the virtual operations ----

void TfmDBDepend::UpdateCaption()
{
    // A table "orders" in the database with alias "shop" gives "Table - [orders] - [shop]". Both
    // names go into one arg call, so a "%2" inside an object name is not replaced.
    const QString kind = kindCaption(GetObjectTypeCode());
    if (!kind.isEmpty()) {
        if (TMyDatabase *database = GetDatabase())
            setWindowTitle(kind + QStringLiteral(" - [%1] - [%2]").arg(GetObjectName(), database->Alias()));
        else
            setWindowTitle(kind + QStringLiteral(" - [%1]").arg(GetObjectName()));
    }
    if (TBar *bar = GetToolBar())
        bar->SetCaption(windowTitle());
}

void TfmDBDepend::SetNewObject(bool Value)
{
    if (Value == m_newObject)
        return;
    m_newObject = Value;
    FillObjectCombo();
}

int TfmDBDepend::GetPluginObjectKind() const
{
    return 0;
}

QString TfmDBDepend::GetObjectKeyword() const
{
    switch (GetObjectTypeCode()) {
    case otTable:
        return QStringLiteral("TABLE");
    case otUDF:
        return QStringLiteral("EXTERNAL FUNCTION");
    case otIndex:
        return QStringLiteral("INDEX");
    case otField:
        return QStringLiteral("ALTER TABLE");
    default:
        return QString();
    }
}

TBar *TfmDBDepend::GetToolBar() const
{
    return bm ? bm->BarByName(QStringLiteral("ToolBar")) : nullptr;
}

void TfmDBDepend::OpenObject(const QString &Name, TMyDatabase *Database)
{
    // The flags are set before SetDatabase because it fills the selector, and FillObjectCombo
    // offers names only for an existing object that is not new.
    m_objectExists = true;
    m_newObject = false;
    SetDescriptionSaved(true);
    // The database goes before the name: SetObjectName selects and refreshes only when a database
    // is set.
    SetDatabase(Database);
    SetObjectName(Name);
    show();
    const int type = GetObjectTypeCode();
    if ((type == otTable || type == otUDF) && ShellOpeners().AddRecentObject)
        ShellOpeners().AddRecentObject(GetDatabase(), GetObjectName(), type);
}

void TfmDBDepend::OpenNewObject(const QString &Name, TMyDatabase *Database)
{
    SetDatabase(Database);
    // Cleared before SetNewObject, which refills the selector and so finds that it must be
    // disabled.
    m_objectExists = false;
    SetDescriptionSaved(true);
    SetNewObject(true);
    SetObjectName(Name);
    show();
}

void TfmDBDepend::RefreshObject()
{
    if (ShellOpeners().RefreshPluginControls)
        ShellOpeners().RefreshPluginControls(this);
}

// ---- overridden ----

void TfmDBDepend::SetObjectName(const QString &Name)
{
    // The comparison needs the old name, so it is read before the base class takes the new one.
    const bool changed = Name != GetObjectName();
    const bool stateLoaded = StateLoaded();
    TfmChild::SetObjectName(Name);
    // The window state loads once; the plugin entries carry the object's name, so they follow it.
    if (changed && stateLoaded && GetDatabase() && ShellOpeners().AddPluginItems) {
        m_pluginObjectKind = GetPluginObjectKind();
        ShellOpeners().AddPluginItems(this);
    }
    if (changed && !Name.isEmpty() && GetDatabase()) {
        // The selector follows without reporting back, since selectInCombo detaches it.
        selectInCombo(Name);
        RefreshObject();
    }
    UpdateCaption();
}

void TfmDBDepend::SetDatabase(TMyDatabase *Database)
{
    if (Database == GetDatabase())
        return;
    // The steps below read the database back through GetDatabase, so the base class must store it
    // first.
    TfmChild::SetDatabase(Database);
    RefreshWindowsPageIfShown();
    UpdateCaption();
    FillObjectCombo();
    if (HasObjectName())
        LoadWindowState();
}

bool TfmDBDepend::HasObjectName() const
{
    return GetDatabase() && TfmChild::HasObjectName();
}

void TfmDBDepend::ObjectChanged(const QString &Name, int TypeCode, int ChangeKind)
{
    // Any kind of change leads to the same refresh; only the name and the type decide.
    Q_UNUSED(ChangeKind)
    if (Name == GetObjectName() && TypeCode == GetObjectTypeCode())
        RefreshObject();
}

void TfmDBDepend::LoadWindowState()
{
    TfmChild::LoadWindowState();
    // SetObjectName adds no plugin items until the state is loaded, so the first set is added
    // here.
    if (GetDatabase() && ShellOpeners().AddPluginItems) {
        m_pluginObjectKind = GetPluginObjectKind();
        ShellOpeners().AddPluginItems(this);
    }
}

void TfmDBDepend::FormActivate()
{
    TfmChild::FormActivate();
    IMainFormHost *host = MainFormHost();
    // One toolbar action of the main window serves the active child, so its text and check mark
    // are set anew at each activation, such as Toolbar - "orders".
    if (QAction *view = host ? host->ViewToolbarAction() : nullptr)
        view->setText(GetLocalizedMessage(QStringLiteral("sToolbar"), QStringLiteral("Toolbar"))
                      + QStringLiteral(" - \"%1\"").arg(GetObjectName()));
    updateViewToolbarCheck();
}

void TfmDBDepend::FormCloseQuery(bool &CanClose)
{
    TfmChild::FormCloseQuery(CanClose);
    // Overrides whatever answer the base class gave: the window does not hold up its closing.
    CanClose = true;
}

void TfmDBDepend::FormClose(TCloseAction &Action)
{
    TfmChild::FormClose(Action);
    const QString key = GetStorageKey();
    const QString section = GetStorageSection();
    // The reopen flag is stored with the window's other state; with no key or section there is no
    // place for it.
    if (!key.isEmpty() && !section.isEmpty())
        WriteRegistryBool(key + QLatin1Char('\\') + section, QString::fromLatin1(IS_ACTIVE_VALUE), m_reopenOnConnect);
}

// ---- the object selector ----

void TfmDBDepend::FillObjectCombo()
{
    TMyDatabase *database = GetDatabase();
    TBar *bar = GetToolBar();
    // With the toolbar hidden the selector keeps its old items.
    if (!database || !bar || !bar->Visible())
        return;
    const int type = GetObjectTypeCode();
    bcbObject->setVisible(type == otTable || type == otUDF);
    const bool enabled = m_objectExists && !m_newObject;
    bcbObject->setEnabled(enabled);
    if (!enabled)
        return;
    QStringList names;
    if (type == otTable) {
        if (TMyTables *tables = database->Tables())
            for (int i = 0; i < tables->Count(); ++i)
                names << tables->GetItem(i)->GetName();
    } else if (type == otUDF) {
        if (TMyUDFs *udfs = database->UDFs())
            for (int i = 0; i < udfs->Count(); ++i)
                names << udfs->GetItem(i)->GetName();
    }
    // Setting items or index can raise OnChange, and comboChanged would then open an object in the
    // middle of filling.
    m_comboDetached = true;
    bcbObject->SetItems(names);
    const int index = int(names.indexOf(GetObjectName()));
    // With customers and orders listed, "orders" gives 1. A name not in the list selects 0, so the
    // text can differ from the window's object until dbListItemClick opens it; an empty list gives
    // -1.
    bcbObject->SetItemIndex(index >= 0 ? index : (names.isEmpty() ? -1 : 0));
    if (bcbObject->ItemIndex() < 0)
        bcbObject->SetText(QString());
    m_comboDetached = false;
}

void TfmDBDepend::selectInCombo(const QString &Name)
{
    const int index = int(bcbObject->Items().indexOf(Name));
    if (index < 0)
        return;
    m_comboDetached = true;
    bcbObject->SetItemIndex(index);
    m_comboDetached = false;
}

void TfmDBDepend::comboChanged()
{
    if (m_comboDetached || bcbObject->ItemIndex() < 0)
        return;
    const QString name = bcbObject->Items().value(bcbObject->ItemIndex());
    if (!name.isEmpty())
        SetObjectName(name);
}

void TfmDBDepend::SetDescriptionSaved(bool Value)
{
    m_descriptionSaved = Value;
    aSaveDesc->setEnabled(!Value);
}

void TfmDBDepend::SetDescriptionPage(QWidget *Page)
{
    if (m_descriptionPage)
        m_descriptionPage->removeEventFilter(this);
    m_descriptionPage = Page;
    if (Page)
        Page->installEventFilter(this);
    // A page that is shown already sends no Show event, so its present state is applied at once; a
    // null page gives the key up.
    updateDescriptionKey(Page && Page->isVisible());
}

void TfmDBDepend::updateDescriptionKey(bool PageShown)
{
    if (PageShown)
        addAction(aSaveDesc);
    else
        removeAction(aSaveDesc);
}

bool TfmDBDepend::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == m_descriptionPage && (Event->type() == QEvent::Show || Event->type() == QEvent::Hide))
        updateDescriptionKey(Event->type() == QEvent::Show);
    return TfmChild::eventFilter(Watched, Event);
}

int TfmDBDepend::DatabaseIndex() const
{
    TMyDatabase *database = GetDatabase();
    TMyDatabases *databases = RegisteredDatabases();
    return database && databases ? databases->IndexOf(database) : -1;
}

// ---- the database list ----

void TfmDBDepend::BuildDBList()
{
    BuildDatabaseMenu(bm, pmDBList, m_dbListItems, [this](TMyDatabase *Database) { dbListItemClick(Database); });
}

void BuildDatabaseMenu(TBarManager *Bars, TBarPopupMenu *Menu, QList<QPointer<TBarItem>> &Items,
                       const std::function<void(TMyDatabase *Database)> &OnPick)
{
    // An item may have been deleted elsewhere; its pointer is then null and the delete does
    // nothing. Host submenus are in the list too.
    for (const QPointer<TBarItem> &item : std::as_const(Items))
        delete item.data();
    Items.clear();
    Menu->ItemLinks().Clear();
    const int category = Bars->AddCategory(GetLocalizedMessage(QStringLiteral("sDatabases"), QStringLiteral("Databases")));
    TMyDatabases *databases = RegisteredDatabases();
    if (!databases)
        return;
    const bool showHosts = AppSettings().GetShowHosts();
    const bool connectedOnly = AppSettings().GetShowConnectedDBs();
    QHash<QString, TBarSubItem *> hosts;
    for (int i = 0; i < databases->Count(); ++i) {
        TMyDatabase *database = databases->GetItem(i);
        const bool connected = database->GetConnected();
        if (connectedOnly && !connected)
            continue;
        auto *item = Bars->AddItem<TBarButton>(QStringLiteral("biDatabase%1").arg(i), category);
        item->SetCaption(database->Alias() + QStringLiteral(" [") + database->GetName() + QLatin1Char(']'));
        item->SetGlyph(objectImage(connected ? ObjectImage::DatabaseConnected : ObjectImage::DatabaseDisconnected));
        item->setData(QVariant::fromValue<void *>(database));
        // The handler outlives this call, so it keeps its own copy of OnPick. The database is held
        // as a bare pointer, which ConnectPickedDatabase looks up in the list before using it.
        item->OnClick = [OnPick, database](TBarItem *) { OnPick(database); };
        Items << item;
        if (!showHosts) {
            Menu->ItemLinks().Add(item);
            continue;
        }
        const QString port = database->GetPort();
        // The usual MySQL port is left out: host db1 with port 3306 gives "db1", with 3307
        // "db1:3307", so servers on one host get separate submenus.
        const QString host = port == QLatin1String("3306") ? database->GetHost()
                                                           : database->GetHost() + QLatin1Char(':') + port;
        // The lookup inserts a null entry for a new host and sub refers to it, so the assignment
        // below fills the table. That entry is counted already, which makes the first name
        // siHost1.
        TBarSubItem *&sub = hosts[host];
        if (!sub) {
            sub = Bars->AddItem<TBarSubItem>(QStringLiteral("siHost%1").arg(hosts.size()), category);
            sub->SetCaption(host);
            sub->SetGlyph(objectImage(ObjectImage::Host));
            // Listed with the buttons so that the next build deletes it as well.
            Items << sub;
            Menu->ItemLinks().Add(sub);
        }
        sub->ItemLinks().Add(item);
    }
}

bool ConnectPickedDatabase(TMyDatabase *Database)
{
    // The list may have changed since the menu was built.
    TMyDatabases *databases = RegisteredDatabases();
    // The pointer is looked up before anything is read through it, since the database may have
    // been removed.
    if (!databases || databases->IndexOf(Database) < 0)
        return false;
    if (!Database->GetConnected()) {
        const QString question = FormatMessage(
            GetLocalizedMessage(QStringLiteral("sNotActiveConnect"),
                                QStringLiteral("The database '%s' is not active. Do you wish to connect to this database right now?")),
            {Database->GetName()});
        if (SohoMessageDlg(question, mtConfirmation, {mbYes, mbNo}, 0) != mrYes)
            return false;
        if (ShellOpeners().ConnectDatabase)
            ShellOpeners().ConnectDatabase(Database);
    }
    // Asked again, since connecting can fail or no connector may be set.
    return Database->GetConnected();
}

QList<TBarItem *> TfmDBDepend::DBListItems() const
{
    QList<TBarItem *> items;
    for (const QPointer<TBarItem> &item : m_dbListItems)
        if (item && !qobject_cast<TBarSubItem *>(item.data()))
            items << item.data();
    return items;
}

void TfmDBDepend::dbListItemClick(TMyDatabase *Database)
{
    if (!ConnectPickedDatabase(Database))
        return;
    SetDatabase(Database);
    if (bcbObject->isVisible()) {
        // After SetDatabase the selector shows the old name if the new database has it, otherwise
        // the first one. An equal name needs RefreshObject, because SetObjectName would see no
        // change and load nothing; a different one is opened through SetObjectName.
        if (bcbObject->Text().compare(GetObjectName(), Qt::CaseInsensitive) != 0)
            SetObjectName(bcbObject->Text());
        else
            RefreshObject();
    }
}

void TfmDBDepend::UpdateObjectActions()
{
    TMyDatabases *databases = RegisteredDatabases();
    // With one database there is nothing to switch to.
    bbDBList->setEnabled(databases && databases->Count() > 1);
    aSaveDesc->setEnabled(!m_descriptionSaved);
}

void TfmDBDepend::updateViewToolbarCheck()
{
    // The check mark belongs to the active window; a change in another window's toolbar must not
    // alter it.
    if (WindowsManager && WindowsManager->ActiveWindow() != this)
        return;
    IMainFormHost *host = MainFormHost();
    QAction *view = host ? host->ViewToolbarAction() : nullptr;
    if (!view)
        return;
    TBar *bar = GetToolBar();
    view->setCheckable(true);
    view->setChecked(bar && bar->Visible());
}

// ---- tool windows ----

TMyDatabase *GetToolDatabase()
{
    // The current database is taken even if it is not connected; the search below accepts the
    // first connected one.
    if (dmGlobal && dmGlobal->CurrentDatabase())
        return dmGlobal->CurrentDatabase();
    if (TMyDatabases *databases = RegisteredDatabases())
        for (int i = 0; i < databases->Count(); ++i)
            if (databases->GetItem(i)->GetConnected())
                return databases->GetItem(i);
    return nullptr;
}

TfmDBDepend *OpenDBToolWindow(const TDBToolClass &FormClass, bool AlwaysNew)
{
    if (!FormClass)
        return nullptr;
    TMyDatabase *database = GetToolDatabase();
    if (!AlwaysNew) {
        // The cast down works because the test accepts nothing but a TfmDBDepend of the wanted
        // class.
        auto *open = static_cast<TfmDBDepend *>(FindFormIf([&FormClass](QWidget *w) {
            auto *child = dynamic_cast<TfmDBDepend *>(w);
            return child && FormClass.IsInstance(child);
        }));
        // An open window is reused only if there is a database for it; it is switched over,
        // restored if minimised and brought to the front.
        if (open && database) {
            if (open->GetDatabase() != database)
                open->SetDatabase(database);
            if (open->WindowState() == wsMinimized)
                open->SetWindowState(wsNormal);
            open->BringToFront();
            return open;
        }
    }
    if (!database)
        return nullptr;
    TfmDBDepend *window = FormClass.Create();
    // Set before show, so the window appears with its database already in place.
    window->SetDatabase(database);
    window->show();
    return window;
}
