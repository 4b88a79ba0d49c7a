/*
 * Runs the modal dialog that edits one database registration, new or existing.
 * ShowRegisterDBDialog creates the form, passes the caller's registration to Prepare and, after
 * OK, has ApplyTo write the result back. In between the form works on its own copy, m_database:
 * LoadFromDatabase spreads a registration over the controls and copyConnectionTo gathers most of
 * them up again. The server is reached in two ways, through DataB for the list of database names
 * and through the working copy for Test Connect, each behind an SSH tunnel when that is enabled.
 * FormCloseQuery has the last word on whether OK may close the dialog.
 */
#include "shell/RegisterDB.h"

#include "kit/SohoBtns.h"
#include "kit/SohoMessageDlg.h"
#include "model/MySQLMeta.h"
#include "platform/Paths.h"
#include "platform/bars/ActionList.h"
#include "platform/classes/Application.h"
#include "platform/db/DbQuery.h"
#include "shell/RegControls.h"
#include "shell/CommonFuncs.h"
#include "shell/LocalizedMessage.h"
#include "shell/QFormLocal.h"
#include "shell/SSHFwd.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>

// Points to the running dialog without owning it: ShowRegisterDBDialog sets it and the form's
// destructor resets it.
TfmRegisterDB *fmRegisterDB = nullptr;

namespace {

constexpr int kHelpContext = 20;
// What the password edits show in info mode, so that the real password's length is not shown.
const QString kPasswordPlaceholder(25, QLatin1Char('*'));
// cbDBNameDropDown cuts host, port, user name and password to this many characters before giving
// them to DataB; scbHostExit does the same with the host.
constexpr int kMaxConnectionText = 255;

QCheckBox *checkBox(QWidget *Parent, const char *Name, const QString &Caption, const QRect &Bounds)
{
    return regcontrols::Named(new QCheckBox(Caption, Parent), Name, Bounds);
}

} // namespace

using regcontrols::Named;
using regcontrols::Label;
using regcontrols::PortEdit;
using regcontrols::LogEdit;

// Qt keeps override cursors on a stack, so each object must push once here and pop once in its
// destructor. Tied to a scope, the cursor also comes back when an exception leaves that scope.
TWaitCursor::TWaitCursor()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

TWaitCursor::~TWaitCursor()
{
    QApplication::restoreOverrideCursor();
}

// Appends to Names without clearing it, and works on the caller's list directly, so the names read
// before an exception are still there for the caller. The connection stays open afterwards;
// cbDBNameDropDown closes it.
void ReadServerDatabases(DbConnection &Connection, QStringList &Names)
{
    Connection.Connect();
    DbQuery query(&Connection.Session());
    for (query.Open(QStringLiteral("SHOW DATABASES;")); !query.Eof(); query.Next())
        Names << query.AsString(0);
    query.Close();
}

// The hook runs before the base class opens the list, so items it adds are already there when the
// list appears. The call may take as long as a server round trip.
void TPickEdit::showPopup()
{
    if (OnDropDown)
        OnDropDown();
    QComboBox::showPopup();
}

// The hosts come from one of two sources. If a file named after the executable exists in the user
// data folder, for example app.hst for app.exe, its trimmed non-blank lines are taken over and the
// file is removed, so the next call finds none and reads the list stored under MRU_HOSTS_KEY.
void LoadHostHistory(QStringList &Hosts)
{
    Hosts.clear();
    const QString legacy = UserDataFolder() + QLatin1Char('/')
                           + QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName()
                           + QStringLiteral(".hst");
    QFile file(legacy);
    if (file.exists()) {
        if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n')))
                if (!line.trimmed().isEmpty())
                    Hosts << line.trimmed();
            file.close();
        }
        if (!Hosts.isEmpty()) {
            // A copy, because the list it comes from is passed along in the same call: a reference
            // into the list could dangle if the list were reordered.
            const QString first = Hosts.first();
            AddToMRUList(Hosts, first, QString::fromLatin1(MRU_HOSTS_KEY));
        }
        file.remove();
        return;
    }
    LoadMRUList(Hosts, QString::fromLatin1(MRU_HOSTS_KEY));
}

// ---- the form ------------------------------------------------------------------------------

TfmRegisterDB::TfmRegisterDB(QWidget *Owner) : TBaseForm(Owner)
{
    setObjectName(QStringLiteral("fmRegisterDB"));
    setWindowTitle(QStringLiteral("Register Database"));
    SetBorderStyle(TFormBorderStyle::Dialog);
    SetPosition(poScreenCenter);
    // The controls below sit at absolute coordinates without layouts, so the size is fixed; a
    // larger caption or a new control needs its rectangle worked out by hand.
    setFixedSize(479, 391);

    Pages = Named(new QTabWidget(this), "Pages", QRect(8, 8, 463, 340));
    // The four pages are created without a parent; addTab gives them to Pages, which then deletes
    // them.
    tsGeneral = new QWidget;
    tsGeneral->setObjectName(QStringLiteral("tsGeneral"));
    tsDirectories = new QWidget;
    tsDirectories->setObjectName(QStringLiteral("tsDirectories"));
    tsLogs = new QWidget;
    tsLogs->setObjectName(QStringLiteral("tsLogs"));
    tsSSH = new QWidget;
    tsSSH->setObjectName(QStringLiteral("tsSSH"));
    Pages->addTab(tsGeneral, QStringLiteral("General"));
    Pages->addTab(tsDirectories, QStringLiteral("Directories"));
    Pages->addTab(tsLogs, QStringLiteral("Logs"));
    Pages->addTab(tsSSH, QStringLiteral("SSH"));

    // General
    cbDBName = Named(new TPickEdit(tsGeneral), "cbDBName", QRect(8, 24, 212, 22));
    cbDBName->setEditable(true);
    // Without this, pressing Enter in the edit would add the typed text to the list, mixing it
    // with the names read from the server.
    cbDBName->setInsertPolicy(QComboBox::NoInsert);
    cbDBName->setMaxVisibleItems(14);
    cbDBName->OnDropDown = [this] { cbDBNameDropDown(); };
    Label(tsGeneral, "laDBName", QStringLiteral("Database Name"), cbDBName, 8, 6);
    edAlias = Named(new QLineEdit(tsGeneral), "edAlias", QRect(232, 24, 215, 22));
    Label(tsGeneral, "laAlias", QStringLiteral("Database Alias"), edAlias, 232, 6);
    cbCharset = Named(new QComboBox(tsGeneral), "cbCharset", QRect(8, 68, 212, 22));
    Label(tsGeneral, "laCharset", QStringLiteral("Database Font Charset"), cbCharset, 8, 50);

    gbConnection = Named(new QGroupBox(QStringLiteral(" Connection Info "), tsGeneral), "gbConnection",
                         QRect(8, 98, 439, 112));
    cbHost = Named(new QComboBox(gbConnection), "cbHost", QRect(10, 38, 300, 22));
    cbHost->setEditable(true);
    cbHost->setInsertPolicy(QComboBox::NoInsert);
    Label(gbConnection, "laHost", QStringLiteral("Host"), cbHost, 10, 20);
    edPort = PortEdit(gbConnection, "edPort", QRect(322, 38, 105, 22));
    Label(gbConnection, "laPort", QStringLiteral("Port"), edPort, 322, 20, 100);
    edUserName = Named(new QLineEdit(gbConnection), "edUserName", QRect(10, 82, 205, 22));
    Label(gbConnection, "laUserName", QStringLiteral("User Name"), edUserName, 10, 64);
    edPassword = Named(new QLineEdit(gbConnection), "edPassword", QRect(222, 82, 205, 22));
    edPassword->setEchoMode(QLineEdit::Password);
    edPassword->setText(kPasswordPlaceholder);
    Label(gbConnection, "laPassword", QStringLiteral("Password"), edPassword, 222, 64);

    chLoginPrompt = checkBox(tsGeneral, "chLoginPrompt", QStringLiteral("Login prompt before connection"),
                             QRect(8, 218, 220, 20));
    chUseSSL = checkBox(tsGeneral, "chUseSSL", QStringLiteral("Use SSL protocol"), QRect(8, 240, 220, 20));
    chUseCompress = checkBox(tsGeneral, "chUseCompress", QStringLiteral("Use compression protocol"),
                             QRect(8, 262, 220, 20));
    chUseQuotes = checkBox(tsGeneral, "chUseQuotes", QStringLiteral("Quote identifiers"), QRect(8, 284, 220, 20));
    chInteractive = checkBox(tsGeneral, "chInteractive", QStringLiteral("Interactive mode"), QRect(232, 218, 215, 20));
    chAutoConnect = checkBox(tsGeneral, "chAutoConnect", QStringLiteral("Autoconnect on startup"),
                             QRect(232, 240, 215, 20));
    chKeepAlive = checkBox(tsGeneral, "chKeepAlive", QStringLiteral("Keep connection alive"), QRect(232, 262, 215, 20));

    // Directories
    const auto folder = [this](const char *Name, const char *LabelName, const QString &Caption, int Top) {
        // The label stands at Top and the edit 18 pixels lower: for Top 8 the edit is at 26. The
        // calls below step Top by 48, which leaves room for the 22 pixel edit and a gap.
        auto *e = Named(new TBrowseEdit(TBrowseEdit::TKind::Folder, tsDirectories), Name, QRect(8, Top + 18, 439, 22));
        Label(tsDirectories, LabelName, Caption, e, 8, Top, 400);
        return e;
    };
    edMetaDir = folder("edMetaDir", "laMetaDir", QStringLiteral("Default Directory for Extract Metadata"), 8);
    edExportDir = folder("edExportDir", "laExportDir", QStringLiteral("Default Directory for Export Data"), 56);
    edImportDir = folder("edImportDir", "laImportDir", QStringLiteral("Default Directory for Import Data"), 104);
    edHTMLDir = folder("edHTMLDir", "laHTMLDir", QStringLiteral("Default Directory for HTML Report"), 152);

    // Logs
    auto *gbMetaLog = Named(new QGroupBox(QStringLiteral(" Metadata Changes "), tsLogs), "gbMetaLog",
                            QRect(8, 8, 439, 100));
    chMetaLog = checkBox(gbMetaLog, "chMetaLog", QStringLiteral("Enable log of metadata changes"), QRect(10, 22, 300, 20));
    edMetaLog = LogEdit(gbMetaLog, "edMetaLog", QRect(10, 66, 417, 22));
    laMetaLog = Label(gbMetaLog, "laMetaLog", QStringLiteral("Metadata log file"), edMetaLog, 10, 48);
    // The toggled signal comes only when a box changes, so the look that goes with an unchecked
    // box has to be set here by hand. The same holds for the SQL log label and the SSH group.
    laMetaLog->setEnabled(false);
    auto *gbSQLLog = Named(new QGroupBox(QStringLiteral(" SQL Editor  "), tsLogs), "gbSQLLog", QRect(8, 116, 439, 100));
    chSQLLog = checkBox(gbSQLLog, "chSQLLog", QStringLiteral("Enable log of SQL Editor queries"), QRect(10, 22, 300, 20));
    edSQLLog = LogEdit(gbSQLLog, "edSQLLog", QRect(10, 66, 417, 22));
    laSQLLog = Label(gbSQLLog, "laSQLLog", QStringLiteral("SQL Editor log file"), edSQLLog, 10, 48);
    laSQLLog->setEnabled(false);

    // SSH
    chSSHEnabled = checkBox(tsSSH, "chSSHEnabled", QStringLiteral("Enable SSH tunneling"), QRect(8, 8, 300, 20));
    gbSSH = Named(new QGroupBox(QStringLiteral(" SSH Tunneling "), tsSSH), "gbSSH", QRect(8, 34, 439, 160));
    edSSHHost = Named(new QLineEdit(gbSSH), "edSSHHost", QRect(10, 38, 205, 22));
    Label(gbSSH, "laSSHHost", QStringLiteral("SSH Host"), edSSHHost, 10, 20);
    edSSHLogin = Named(new QLineEdit(gbSSH), "edSSHLogin", QRect(10, 82, 205, 22));
    Label(gbSSH, "laSSHLogin", QStringLiteral("SSH User Name"), edSSHLogin, 10, 64);
    edSSHPassword = Named(new QLineEdit(gbSSH), "edSSHPassword", QRect(222, 82, 205, 22));
    edSSHPassword->setEchoMode(QLineEdit::Password);
    edSSHPassword->setText(kPasswordPlaceholder);
    Label(gbSSH, "laSSHPassword", QStringLiteral("SSH Password"), edSSHPassword, 222, 64);
    edRemoteHost = Named(new QLineEdit(gbSSH), "edRemoteHost", QRect(10, 126, 205, 22));
    Label(gbSSH, "laRemoteHost", QStringLiteral("Remote Host"), edRemoteHost, 10, 108);
    edRemotePort = PortEdit(gbSSH, "edRemotePort", QRect(222, 126, 105, 22));
    Label(gbSSH, "laRemotePort", QStringLiteral("Remote Port"), edRemotePort, 222, 108);
    EnableChildControls(gbSSH, false);

    // Buttons and the action
    alMain = new TActionList(this, QStringLiteral("alMain"));
    aTestConnect = alMain->AddAction(QStringLiteral("aTestConnect"), QStringLiteral("Test Connect"),
                                     QKeySequence(QStringLiteral("Ctrl+Shift+T")));
    aTestConnect->setEnabled(false);
    // The action carries the test itself, so the shortcut and the button below share one path and
    // one enabled state.
    aTestConnect->OnExecute = [this](TAction *) { aTestConnectExecute(); };
    aTestConnect->OnUpdate = [this](TAction *) { ActionListUpdate(); };
    addAction(aTestConnect);

    buTestConnect = Named(new QPushButton(QStringLiteral("Test Connect"), this), "buTestConnect", QRect(8, 358, 100, 25));
    buTestConnect->setEnabled(false);
    connect(buTestConnect, &QPushButton::clicked, aTestConnect, [this] { aTestConnect->Execute(); });
    // Copies the action's state to the button whenever the action changes, so code that enables or
    // disables the action need not know about the button.
    connect(aTestConnect, &QAction::changed, buTestConnect, [this] { buTestConnect->setEnabled(aTestConnect->isEnabled()); });
    buCopyAlias = Named(new QPushButton(QStringLiteral("Copy Alias from..."), this), "buCopyAlias", QRect(116, 358, 130, 25));
    // setMenu does not take ownership of a menu; the button as its parent is what deletes it.
    pmAliases = new QMenu(buCopyAlias);
    pmAliases->setObjectName(QStringLiteral("pmAliases"));
    buCopyAlias->setMenu(pmAliases);
    // aboutToShow comes before the menu is displayed, so the aliases are read afresh for each
    // opening.
    connect(pmAliases, &QMenu::aboutToShow, this, [this] { pmAliasesPopup(); });
    buRegister = Named(new QPushButton(QStringLiteral("Register"), this), "buRegister", QRect(308, 358, 75, 25));
    buRegister->setEnabled(false);
    buCancel = Named(new QPushButton(QStringLiteral("Cancel"), this), "buCancel", QRect(396, 358, 75, 25));
    SetDefaultButton(buRegister);
    SetCancelButton(buCancel);
    SetButtonResult(buRegister, mrOk);
    SetButtonResult(buCancel, mrCancel);

    // Handlers
    connect(edUserName, &QLineEdit::textEdited, this, [this] { edUserNameChange(); });
    connect(edPassword, &QLineEdit::textEdited, this, [this] { edPasswordChange(); });
    connect(edSSHLogin, &QLineEdit::textEdited, this, [this] { edSSHLoginChange(); });
    connect(edSSHPassword, &QLineEdit::textEdited, this, [this] { edSSHPasswordChange(); });
    connect(chMetaLog, &QCheckBox::toggled, this, [this] { chMetaLogChange(); });
    connect(chSQLLog, &QCheckBox::toggled, this, [this] { chSQLLogChange(); });
    connect(chSSHEnabled, &QCheckBox::toggled, this, [this] { chSSHEnabledChange(); });
    for (QComboBox *c : {static_cast<QComboBox *>(cbDBName), cbHost})
        connect(c, &QComboBox::currentTextChanged, this, [this] { ActionListUpdate(); });
    connect(edAlias, &QLineEdit::textChanged, this, [this] { ActionListUpdate(); });
    // The spin edit's own signal stays silent while its text is blank.
    connect(edPort->findChild<QLineEdit *>(), &QLineEdit::textChanged, this, [this] { ActionListUpdate(); });

    // Entering and leaving the host, database-name and port fields (a drop-down list opening
    // is no leaving).
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *Old, QWidget *Now) {
        // isAncestorOf does not count the widget itself, hence the separate comparison. The test
        // for null makes a missing focus widget count as outside every field.
        const auto in = [](QWidget *Field, QWidget *w) { return w && (w == Field || Field->isAncestorOf(w)); };
        for (QWidget *field : {static_cast<QWidget *>(cbHost), static_cast<QWidget *>(cbDBName),
                               static_cast<QWidget *>(edPort)}) {
            const bool wasIn = in(field, Old);
            const bool isIn = in(field, Now);
            // The list of a combo box is a window of its own, so focus moving there looks like
            // leaving the field. When Now is null, as when the application loses focus, this test
            // does not apply and the exit handler runs.
            if (Now && !isIn && Now->window() != window() && wasIn)
                continue; // the field's own pop-up
            if (wasIn && !isIn) {
                if (field == cbHost)
                    scbHostExit();
                else if (field == cbDBName)
                    cbDBNameExit();
                else
                    edPortExit();
            } else if (isIn && !wasIn) {
                if (field == cbHost)
                    scbHostEnter();
                else if (field == cbDBName)
                    cbDBNameEnter();
            }
        }
    });

    // The password edits keep their placeholder whatever the language.
    if (Localizer()) {
        TStringList excluded;
        excluded.Add(QStringLiteral("edPassword"));
        excluded.Add(QStringLiteral("edSSHPassword"));
        Localizer()->SetExcluded(&excluded);
    }

    DataB.SetPort(QStringLiteral("3306"));
    DataB.SetLoginPrompt(false);
    // The tunnel must stand before DataB opens its connection and may go only after it has closed,
    // so both steps hang on the connection's own events and cbDBNameDropDown need not deal with
    // them.
    DataB.BeforeConnect = [this](DbConnection &) { DataBBeforeConnect(); };
    DataB.AfterDisconnect = [this](DbConnection &) { DataBAfterDisconnect(); };
}

TfmRegisterDB::~TfmRegisterDB()
{
    // Done here rather than left to the member's destructor: the disconnect handler captures this
    // form and uses its members, which are all still alive while this body runs.
    if (DataB.Connected())
        DataB.Disconnect();
    if (fmRegisterDB == this)
        fmRegisterDB = nullptr;
}

void TfmRegisterDB::InitHelpContext()
{
    SetHelpContext(this, kHelpContext);
}

// The charset rows are added in the order of TEncodingType, and LoadFromDatabase and
// copyConnectionTo convert between row and value by a plain cast. Sorting the list, leaving out a
// row or putting one in front would store the wrong charset.
void TfmRegisterDB::FormCreate()
{
    TBaseForm::FormCreate();
    for (int i = etNone; i <= etCp1250; ++i)
        cbCharset->addItem(CharsetName(TEncodingType(i)));
    ApplyEnvironmentOptions(this, nullptr);
    LoadHostHistory(m_hosts);
    cbHost->addItems(m_hosts);
    // Adding items to an empty combo box selects the first one; this undoes that, so a remembered
    // host is not taken for the user's choice.
    cbHost->setCurrentIndex(-1);
    Pages->setCurrentIndex(0);
    m_passwordChanged = false;
}

// Fills the controls from the working copy a second time, after Prepare has already done so.
// Values put straight into the controls between Prepare and showing are lost unless they are also
// in m_database.
void TfmRegisterDB::FormShow()
{
    TBaseForm::FormShow();
    ApplyEnvironmentOptions(this, nullptr);
    if (m_database)
        LoadFromDatabase(m_database.get());
    ActionListUpdate();
}

// Must be called before the dialog is shown, since testing and saving work on the copy made here.
// The caller's object is kept in m_original for telling it apart from other registrations and for
// the disconnect step; its values change only in ApplyTo. m_infoMode has to be set before
// LoadFromDatabase, which reads it.
void TfmRegisterDB::Prepare(TMyDatabase *Database, bool InfoMode, const TDisconnectStep &Disconnect)
{
    m_infoMode = InfoMode;
    m_original = Database;
    m_disconnect = Disconnect;
    if (InfoMode) {
        buRegister->setText(GetLocalizedMessage(QStringLiteral("sOK"), QStringLiteral("OK")));
        setWindowTitle(GetLocalizedMessage(QStringLiteral("sDBProps"), QStringLiteral("Database Registration Info")));
        KeepOwnCaption();
    } else {
        // A new registration has no stored password to hide, so the placeholder set in the
        // constructor goes, and LoadFromDatabase shows the real value behind the edit's password
        // echo.
        edPassword->clear();
        edSSHPassword->clear();
    }
    m_database = std::make_unique<TMyDatabase>(nullptr);
    m_database->Assign(Database);
    LoadFromDatabase(m_database.get());
    ActionListUpdate();
}

// Meant for after OK, when FormCloseQuery has filled m_database. The disconnect comes before
// Assign, so the open connection is closed with the settings it was opened with. It also covers
// callers that gave no disconnect step, for whom FormCloseQuery asks nothing.
void TfmRegisterDB::ApplyTo(TMyDatabase *Database)
{
    if (Database->GetConnected())
        Database->Disconnect();
    Database->Assign(m_database.get());
}

// Db is either the working copy or, from the Copy Alias menu, another registration. In the second
// case its alias is taken over as well, and FormCloseQuery refuses OK until the user changes it.
// Nothing is written to m_database here.
void TfmRegisterDB::LoadFromDatabase(const TMyDatabase *Db)
{
    cbHost->setEditText(Db->GetHost());
    // A blank port converts to 0, which the spin edit cannot tell from a number, so the edit is
    // emptied afterwards. ActionListUpdate then sees a blank port and keeps the buttons disabled.
    edPort->setValue(Db->GetPort().trimmed().toInt());
    if (Db->GetPort().trimmed().isEmpty())
        edPort->clear();
    cbDBName->setEditText(Db->GetName());
    cbCharset->setCurrentIndex(int(Db->GetCharset()));

    // A stored alias wins. Without one, a name and host are enough to propose "name on server",
    // made unique among the registrations; with either missing the alias stays empty, which the
    // exit handlers later take as leave to fill it.
    if (!Db->Alias().isEmpty())
        edAlias->setText(Db->Alias());
    else if (!Db->GetHost().isEmpty() && !Db->GetName().isEmpty())
        edAlias->setText(MakeUniqueAlias(Db->GetName() + QStringLiteral(" on ")
                                         + FormatHostAndPort(Db->GetHost(), Db->GetPort())));
    else
        edAlias->clear();

    edUserName->setText(Db->GetLogin());
    // In info mode the edit keeps its asterisks and the real password goes only to
    // m_storedPassword, where chosenPassword finds it. The SSH password further down is treated
    // alike.
    if (!m_infoMode) {
        edPassword->setText(Db->GetPassword());
        m_passwordChanged = false;
    }
    m_storedPassword = Db->GetPassword();

    chLoginPrompt->setChecked(Db->GetLoginPrompt());
    chUseSSL->setChecked(Db->GetSSL());
    chUseCompress->setChecked(Db->GetCompress());
    chInteractive->setChecked(Db->GetInteractive());
    chUseQuotes->setChecked(Db->UseQuotes);
    chAutoConnect->setChecked(Db->AutoConnect);
    chKeepAlive->setChecked(Db->KeepAlive);

    edMetaDir->setText(Db->MetaDir);
    edExportDir->setText(Db->ExportDir);
    edImportDir->setText(Db->ImportDir);
    edHTMLDir->setText(Db->HTMLDir);
    chMetaLog->setChecked(Db->MetaLog);
    // Called directly because setChecked sends no signal when the box already has that state, and
    // the edit and label must match it in any case.
    chMetaLogChange();
    edMetaLog->setText(Db->MetaLogFile);
    chSQLLog->setChecked(Db->SQLLog);
    chSQLLogChange();
    edSQLLog->setText(Db->SQLLogFile);

    if (!m_infoMode) {
        edSSHPassword->setText(Db->SSHPassword);
        m_sshPasswordChanged = false;
    }
    m_storedSSHPassword = Db->SSHPassword;
    chSSHEnabled->setChecked(Db->SSHEnabled);
    chSSHEnabledChange();
    edSSHLogin->setText(Db->SSHLogin);
    edSSHHost->setText(Db->SSHRemoteHost);
    edRemoteHost->setText(Db->SSHForwardHost);
    edRemotePort->setValue(Db->SSHRemotePort);
}

// A Base equal to the working copy's alias is returned as it is, since the registration would
// otherwise collide with itself. Otherwise a number is appended until no registration has the
// result: if "shop on db1" and "shop on db1(1)" are taken, the answer is "shop on db1(2)". Without
// a list of registrations Base is returned unchanged.
QString TfmRegisterDB::MakeUniqueAlias(const QString &Base) const
{
    if (m_database && Base == m_database->Alias())
        return Base;
    TMyDatabases *databases = RegisteredDatabases();
    QString candidate = Base;
    for (int n = 1; databases && databases->FindByAlias(candidate); ++n)
        candidate = Base + QStringLiteral("(%1)").arg(n);
    return candidate;
}

// ---- the automatic alias ----

void TfmRegisterDB::scbHostEnter()
{
    // scbHostExit needs the host as it was before editing, to recognise an alias that was built
    // from it.
    m_oldHost = cbHost->currentText();
}

void TfmRegisterDB::cbDBNameEnter()
{
    m_oldDBName = cbDBName->currentText();
}

// Replaces the alias only if it is empty or still equals the name joined with the previous host.
// With name "shop" and the host changed from db1 to db2, "shop on db1" becomes "shop on db2",
// while an alias such as "Live shop" typed by the user stays.
void TfmRegisterDB::scbHostExit()
{
    const QString host = cbHost->currentText();
    const QString name = cbDBName->currentText();
    if (!host.isEmpty() && !name.isEmpty()) {
        const QString alias = edAlias->text();
        if (alias.isEmpty() || alias == name + QStringLiteral(" on ") + m_oldHost)
            edAlias->setText(MakeUniqueAlias(name + QStringLiteral(" on ") + host));
    }
    if (!host.isEmpty())
        DataB.SetHost(host.left(kMaxConnectionText));
}

// The counterpart for the name: the server part is taken from the present fields and only the name
// may differ. After "shop" is changed to "crm", an alias that reads "shop on" that server is
// rebuilt with "crm"; one the user wrote is left alone.
void TfmRegisterDB::cbDBNameExit()
{
    const QString host = cbHost->currentText();
    const QString name = cbDBName->currentText();
    if (host.isEmpty() || name.isEmpty())
        return;
    const QString server = FormatHostAndPort(host, edPort->cleanText());
    const QString alias = edAlias->text();
    if (alias.isEmpty() || alias == m_oldDBName + QStringLiteral(" on ") + server)
        edAlias->setText(MakeUniqueAlias(name + QStringLiteral(" on ") + server));
}

void TfmRegisterDB::edPortExit()
{
    // A blank port leaves DataB with the port it had.
    if (!edPort->cleanText().isEmpty())
        DataB.SetPort(edPort->cleanText());
}

// ---- passwords ----

namespace {
// A changed user name empties its password edit, once, and marks the password as changed.
void EmptyPasswordOnce(QLineEdit *Password, bool &Changed)
{
    // Once the password has been typed or emptied, further changes of the user name must not wipe
    // it. The flag is set by hand below because clear does not raise textEdited.
    if (Changed)
        return;
    Password->clear();
    Changed = true;
}
} // namespace

void TfmRegisterDB::edUserNameChange()
{
    EmptyPasswordOnce(edPassword, m_passwordChanged);
}

void TfmRegisterDB::edPasswordChange()
{
    m_passwordChanged = true;
}

void TfmRegisterDB::edSSHLoginChange()
{
    EmptyPasswordOnce(edSSHPassword, m_sshPasswordChanged);
}

void TfmRegisterDB::edSSHPasswordChange()
{
    m_sshPasswordChanged = true;
}

// The edit's text counts only once the user has touched it, as in info mode it holds asterisks
// until then. An emptied edit counts as touched, so clearing it yields an empty password and not
// the stored one.
QString TfmRegisterDB::chosenPassword() const
{
    return m_passwordChanged ? edPassword->text() : m_storedPassword;
}

QString TfmRegisterDB::chosenSSHPassword() const
{
    return m_sshPasswordChanged ? edSSHPassword->text() : m_storedSSHPassword;
}

// ---- dependent controls and actions ----

void TfmRegisterDB::chMetaLogChange()
{
    edMetaLog->setEnabled(chMetaLog->isChecked());
    laMetaLog->setEnabled(chMetaLog->isChecked());
}

void TfmRegisterDB::chSQLLogChange()
{
    edSQLLog->setEnabled(chSQLLog->isChecked());
    laSQLLog->setEnabled(chSQLLog->isChecked());
}

void TfmRegisterDB::chSSHEnabledChange()
{
    EnableChildControls(gbSSH, chSSHEnabled->isChecked());
}

// Host, port and database name are required for a test, and registering needs an alias on top; a
// blank user name blocks neither. Fields of nothing but spaces count as empty, in line with the
// trimming in copyConnectionTo.
void TfmRegisterDB::ActionListUpdate()
{
    const bool canTest = !cbHost->currentText().trimmed().isEmpty() && !edPort->cleanText().trimmed().isEmpty()
                         && !cbDBName->currentText().trimmed().isEmpty();
    aTestConnect->setEnabled(canTest);
    buTestConnect->setEnabled(canTest);
    buRegister->setEnabled(canTest && !edAlias->text().trimmed().isEmpty());
}

// ---- the server: database list and test ----

void TfmRegisterDB::copySSHTo(TMyDatabase *Db) const
{
    Db->SSHEnabled = chSSHEnabled->isChecked();
    Db->SSHLogin = edSSHLogin->text();
    Db->SSHPassword = chosenSSHPassword();
    // The names cross over here: the Remote Host edit belongs to SSHForwardHost, and the SSH Host
    // edit to SSHRemoteHost. LoadFromDatabase uses the same pairing, so the two must be changed
    // together.
    Db->SSHForwardHost = edRemoteHost->text();
    Db->SSHRemoteHost = edSSHHost->text();
    Db->SSHRemotePort = edRemotePort->value();
}

// Gathers the connection, the options and the SSH settings, but not the directories and logs,
// which FormCloseQuery adds itself. Text is trimmed except for the password and the SSH fields,
// where spaces are kept as typed.
void TfmRegisterDB::copyConnectionTo(TMyDatabase *Db) const
{
    Db->SetHost(cbHost->currentText().trimmed());
    Db->SetPort(edPort->cleanText());
    Db->SetName(cbDBName->currentText().trimmed());
    Db->SetAlias(edAlias->text().trimmed());
    Db->SetLogin(edUserName->text().trimmed());
    // With no row selected the index is -1, which is no charset; the copy then keeps the one it
    // has.
    if (cbCharset->currentIndex() >= 0)
        Db->SetCharset(TEncodingType(cbCharset->currentIndex()));
    Db->SetPassword(chosenPassword());
    Db->SetLoginPrompt(chLoginPrompt->isChecked());
    Db->SetSSL(chUseSSL->isChecked());
    Db->SetCompress(chUseCompress->isChecked());
    Db->SetInteractive(chInteractive->isChecked());
    Db->UseQuotes = chUseQuotes->isChecked();
    Db->AutoConnect = chAutoConnect->isChecked();
    Db->KeepAlive = chKeepAlive->isChecked();
    copySSHTo(Db);
}

void TfmRegisterDB::DataBBeforeConnect()
{
    if (!chSSHEnabled->isChecked())
        return;
    // A temporary registration carries just the port and the SSH settings to the tunnel, so
    // listing the databases leaves the working copy untouched.
    TMyDatabase values(nullptr);
    values.SetPort(edPort->cleanText());
    copySSHTo(&values);
    // A failing tunnel ends the list's filling silently (the caller swallows it).
    ConnectDatabaseSSH(&values);
    // Set only after the tunnel call has returned, so that DataBAfterDisconnect closes a tunnel
    // opened for DataB and leaves alone one it did not open.
    m_dataBTunnel = true;
}

void TfmRegisterDB::DataBAfterDisconnect()
{
    if (m_dataBTunnel) {
        m_dataBTunnel = false;
        DisconnectSSH();
    }
}

void TfmRegisterDB::cbDBNameDropDown()
{
    // Clearing an editable combo box empties its edit too, and adding items puts the first one
    // there. The typed name is saved here and put back at the end, so opening the list never
    // changes the user's entry.
    const QString typed = cbDBName->currentText();
    cbDBName->clear();
    // DataB is given all settings anew on each opening, as the user may have changed fields since
    // the last one.
    DataB.SetHost(cbHost->currentText().left(kMaxConnectionText));
    DataB.SetPort(edPort->cleanText().left(kMaxConnectionText));
    DataB.SetLogin(edUserName->text().left(kMaxConnectionText));
    DataB.SetPassword(chosenPassword().left(kMaxConnectionText));
    QStringList names;
    try {
        TWaitCursor wait;
        ReadServerDatabases(DataB, names);
    } catch (const std::exception &) {
        // The list keeps what it got.
    }
    if (DataB.Connected())
        DataB.Disconnect();
    cbDBName->addItems(names);
    cbDBName->setEditText(typed);
}

void TfmRegisterDB::aTestConnectExecute()
{
    // The test runs on the working copy with the values now in the controls. The caller's
    // registration is not touched, so a test followed by Cancel changes nothing there.
    copyConnectionTo(m_database.get());
    const bool ssh = chSSHEnabled->isChecked();
    bool connected = false;
    QString failure;
    {
        // The block ends before the message boxes, so the wait cursor is gone by the time the user
        // has to click one.
        TWaitCursor wait;
        // The tunnel's own errors go to the application's error box.
        if (ssh)
            ConnectDatabaseSSH(m_database.get());
        try {
            connected = m_database->Connect();
            m_database->Disconnect();
        } catch (const std::exception &e) {
            // An exception may also come from Disconnect, after connected was already set;
            // resetting it keeps the two results from contradicting each other.
            connected = false;
            failure = QString::fromUtf8(e.what());
        }
        if (ssh)
            DisconnectSSH();
    }
    if (!failure.isEmpty())
        ShowErrorBox(failure);
    else if (connected)
        ShowInfoBox(GetLocalizedMessage(QStringLiteral("sConnected"), QStringLiteral("Connected!")));
}

// ---- Copy Alias from ----

void TfmRegisterDB::pmAliasesPopup()
{
    pmAliases->clear();
    TMyDatabases *databases = RegisteredDatabases();
    if (!databases)
        return;
    for (int i = 0; i < databases->Count(); ++i) {
        TMyDatabase *db = databases->GetItem(i);
        // The registration being edited is left out, since copying it onto itself would only
        // discard the user's changes.
        if (db == m_original)
            continue;
        QAction *item = pmAliases->addAction(db->Alias());
        item->setData(i);
        // The lambda keeps the index and not the pointer, and looks the registration up again when
        // clicked. The range check covers a list that has become shorter in the meantime.
        connect(item, &QAction::triggered, this, [this, i] {
            TMyDatabases *list = RegisteredDatabases();
            if (list && i < list->Count())
                LoadFromDatabase(list->GetItem(i));
            ActionListUpdate();
        });
    }
}

// ---- saving ----

void TfmRegisterDB::FormCloseQuery(bool &CanClose)
{
    TBaseForm::FormCloseQuery(CanClose);
    // Cancel passes without any checks; only OK has to validate and save.
    if (ModalResult() != mrOk || !m_database)
        return;
    try {
        // Project folders, desktop state and layouts are kept per alias: two registrations with
        // one alias would overwrite each other's.
        const QString alias = edAlias->text().trimmed();
        if (TMyDatabases *databases = RegisteredDatabases()) {
            // Compared by address with m_original, so a registration may keep its own alias. The
            // exception lands in the handler below, which shows it and keeps the dialog open.
            const TMyDatabase *owner = databases->FindByAlias(alias);
            if (owner && owner != m_original)
                throw Exception(QStringLiteral("Database with alias '%1' is already registered.").arg(alias));
        }
        // Comes after the alias check, so a refused alias does not reach the working copy from
        // here. From this point m_database holds what ApplyTo will hand to the caller.
        copyConnectionTo(m_database.get());
        m_database->MetaDir = edMetaDir->text();
        m_database->ExportDir = edExportDir->text();
        m_database->ImportDir = edImportDir->text();
        m_database->HTMLDir = edHTMLDir->text();
        m_database->MetaLog = chMetaLog->isChecked();
        m_database->MetaLogFile = edMetaLog->text();
        m_database->SQLLog = chSQLLog->isChecked();
        m_database->SQLLogFile = edSQLLog->text();
        AddToMRUList(m_hosts, cbHost->currentText().trimmed(), QString::fromLatin1(MRU_HOSTS_KEY));
        // A connected registration disconnects before it changes, while the dialog is still open:
        // its windows are asked first, and a window the user keeps (Cancel) keeps the dialog
        // open, the connection and the registration as they were.
        if (m_original && m_original->GetConnected() && m_disconnect && !m_disconnect(m_original)) {
            CanClose = false;
            // The result is still mrOk from the button; taking it back stops a dialog that stays
            // open from counting as accepted.
            SetModalResult(mrNone);
            return;
        }
    } catch (const std::exception &e) {
        ShowErrorBox(QString::fromUtf8(e.what()));
        CanClose = false;
        SetModalResult(mrNone);
    }
}

// ---- running it ----

bool ShowRegisterDBDialog(TMyDatabase *Database, bool InfoMode, const TDisconnectStep &Disconnect)
{
    std::unique_ptr<TfmRegisterDB> form(CreateForm<TfmRegisterDB>());
    // Set before Prepare, so the pointer is valid while the dialog loads and runs. It is reset
    // when the form is destroyed on return, which is why ApplyTo has to be called before that.
    fmRegisterDB = form.get();
    form->Prepare(Database, InfoMode, Disconnect);
    const bool ok = form->ShowModal() == mrOk;
    if (ok)
        form->ApplyTo(Database);
    return ok;
}

// Gives no disconnect step, so FormCloseQuery does not ask about open windows. True means that
// Database now holds the entered values; after Cancel it is unchanged.
bool RegisterDBDialog(TMyDatabase *Database)
{
    return ShowRegisterDBDialog(Database, false);
}

// Disconnect is called when OK is pressed on a connected registration, and its False keeps the
// dialog open.
bool DBRegistrationInfoDialog(TMyDatabase *Database, const TDisconnectStep &Disconnect)
{
    return ShowRegisterDBDialog(Database, true, Disconnect);
}
