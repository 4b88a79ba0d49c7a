/*
 * Runs a wizard of three steps: connection data, choice of databases, options for the chosen ones.
 * loadDatabases reads the names from the server into the left list, the user moves some to the
 * right list, and buildRows turns those into rows of tlDatabases. The cells of these rows, most of
 * them in hidden columns, hold the options as text; the option controls show the current row and
 * write to the selected ones. A step changes through ExpertTreeChange, which asks pcWizardChanging
 * to prepare the new page or refuse it. Two flags stop handlers from answering the form's own
 * changes: m_changingStep for steps, m_updating for option controls.
 */
#include "shell/RegHostF.h"

#include "kit/MyDualList.h"
#include "kit/SoExpertTree.h"
#include "kit/SohoBtns.h"
#include "kit/SohoMessageDlg.h"
#include "model/MySQLMeta.h"
#include "platform/classes/Application.h"
#include "shell/RegControls.h"
#include "shell/CommonFuncs.h"
#include "shell/ImagesDm.h"
#include "shell/RegisterDB.h"
#include "shell/SSHFwd.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTreeWidget>

namespace {

constexpr int kHelpContext = 750;
// loadDatabases cuts the texts to this length before storing them in Database, and
// pcWizardChanging cuts the same way before it compares. Without the second cut a longer host
// would never compare equal, and the list would be read again on every visit.
constexpr int kMaxConnectionText = 255;
// Cell texts of the check box columns. tlDatabasesChangeNode compares with Yes exactly, so a cell
// with other text shows as unchecked.
const QString Yes = QStringLiteral("Yes");
const QString No = QStringLiteral("No");

} // namespace

using regcontrols::Named;
using regcontrols::Label;
using regcontrols::PortEdit;
using regcontrols::LogEdit;

TfmRegisterHost::TfmRegisterHost(QWidget *Owner) : TfmExpert(Owner)
{
    setObjectName(QStringLiteral("fmRegisterHost"));
    setWindowTitle(QStringLiteral("Register Host Wizard"));
    // The items stand in the order in which the pages are added to pcWizard below, since
    // ExpertTreeChange uses the item index as the page index.
    ExpertTree->SetItemList({QStringLiteral("Connection Info"), QStringLiteral("Databases"),
                             QStringLiteral("Registration Options")});
    ExpertTree->SetItemIndex(0);
    buFinish->setText(QStringLiteral("&Register"));
    buFinish->setEnabled(false);
    buNext->setEnabled(false);

    pcWizard = new QStackedWidget;
    pcWizard->setObjectName(QStringLiteral("pcWizard"));
    tsConnectionInfo = new QWidget;
    tsConnectionInfo->setObjectName(QStringLiteral("tsConnectionInfo"));
    tsDatabases = new QWidget;
    tsDatabases->setObjectName(QStringLiteral("tsDatabases"));
    tsOptions = new QWidget;
    tsOptions->setObjectName(QStringLiteral("tsOptions"));
    pcWizard->addWidget(tsConnectionInfo);
    pcWizard->addWidget(tsDatabases);
    pcWizard->addWidget(tsOptions);
    AddToWorkArea(pcWizard);

    // Connection Info
    QWidget *p = tsConnectionInfo;
    cbHost = Named(new QComboBox(p), "cbHost", QRect(8, 26, 290, 22));
    cbHost->setEditable(true);
    // A typed host is not added to the list by Enter; the history is written in FormCloseQuery.
    cbHost->setInsertPolicy(QComboBox::NoInsert);
    Label(p, "laHost", QStringLiteral("Host"), cbHost, 8, 8);
    edPort = PortEdit(p, "edPort", QRect(310, 26, 90, 22));
    Label(p, "laPort", QStringLiteral("Port"), edPort, 310, 8, 90);
    edLogin = Named(new QLineEdit(p), "edLogin", QRect(8, 70, 190, 22));
    Label(p, "laLogin", QStringLiteral("User Name"), edLogin, 8, 52);
    edPassword = Named(new QLineEdit(p), "edPassword", QRect(210, 70, 190, 22));
    edPassword->setEchoMode(QLineEdit::Password);
    Label(p, "laPassword", QStringLiteral("Password"), edPassword, 210, 52);
    chSSHEnabled = Named(new QCheckBox(QStringLiteral("Enable SSH tunneling"), p), "chSSHEnabled", QRect(8, 104, 250, 20));
    edSSHHost = Named(new QLineEdit(p), "edSSHHost", QRect(8, 148, 290, 22));
    Label(p, "laSSHHost", QStringLiteral("SSH Host"), edSSHHost, 8, 130);
    edRemotePort = PortEdit(p, "edRemotePort", QRect(310, 148, 90, 22));
    Label(p, "laRemotePort", QStringLiteral("Port"), edRemotePort, 310, 130, 90);
    edSSHLogin = Named(new QLineEdit(p), "edSSHLogin", QRect(8, 192, 190, 22));
    Label(p, "laSSHLogin", QStringLiteral("SSH User Name"), edSSHLogin, 8, 174);
    edSSHPassword = Named(new QLineEdit(p), "edSSHPassword", QRect(210, 192, 190, 22));
    edSSHPassword->setEchoMode(QLineEdit::Password);
    Label(p, "laSSHPassword", QStringLiteral("SSH Password"), edSSHPassword, 210, 174);
    edRemoteHost = Named(new QLineEdit(p), "edRemoteHost", QRect(8, 236, 290, 22));
    Label(p, "laRemoteHost", QStringLiteral("Remote Host"), edRemoteHost, 8, 218);
    // Called by hand because the toggled signal is connected further down. It has to follow the
    // SSH controls and their labels, which it looks up.
    chSSHEnabledChange();

    // Databases
    dlDatabases = Named(new TMyDualList(tsDatabases), "dlDatabases", QRect(4, 4, 400, 262));
    dlDatabases->SetLeftCaption(QStringLiteral("Available Databases"));
    dlDatabases->SetRightCaption(QStringLiteral("Selected Databases"));
    dlDatabases->OnAddItem = [this](QObject *, const QString &Item) { dlDatabasesAddItem(Item); };
    dlDatabases->OnRemoveItem = [this](QObject *, const QString &Item) { dlDatabasesRemoveItem(Item); };

    // Registration Options
    tlDatabases = Named(new QTreeWidget(tsOptions), "tlDatabases", QRect(4, 4, 400, 112));
    tlDatabases->setColumnCount(HostRow::Count);
    tlDatabases->setHeaderLabels({QStringLiteral("Database"), QStringLiteral("Alias"), QStringLiteral("Charset")});
    // The columns after Charset are storage for the option controls and are never shown.
    for (int i = HostRow::Charset + 1; i < HostRow::Count; ++i)
        tlDatabases->setColumnHidden(i, true);
    tlDatabases->setColumnWidth(0, 110);
    tlDatabases->setColumnWidth(1, 190);
    tlDatabases->setColumnWidth(2, 80);
    tlDatabases->setRootIsDecorated(false);
    tlDatabases->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tlDatabases->setSelectionBehavior(QAbstractItemView::SelectRows);
    // A row can move when its text in the sorted column changes, so code that writes cells should
    // hold items and not row numbers.
    tlDatabases->setSortingEnabled(true);
    tlDatabases->sortByColumn(0, Qt::AscendingOrder);
    // A click can change the current row, the selection or both, and the option controls depend on
    // the two together, hence both signals.
    connect(tlDatabases, &QTreeWidget::currentItemChanged, this, [this] { tlDatabasesChangeNode(); });
    connect(tlDatabases, &QTreeWidget::itemSelectionChanged, this, [this] { tlDatabasesSelectedCountChange(); });

    pcOptions = Named(new QTabWidget(tsOptions), "pcOptions", QRect(4, 122, 400, 146));
    auto *tsDatabase = new QWidget;
    tsDatabase->setObjectName(QStringLiteral("tsDatabase"));
    auto *tsDirectories = new QWidget;
    tsDirectories->setObjectName(QStringLiteral("tsDirectories"));
    auto *tsLogs = new QWidget;
    tsLogs->setObjectName(QStringLiteral("tsLogs"));
    pcOptions->addTab(tsDatabase, QStringLiteral("Database"));
    pcOptions->addTab(tsDirectories, QStringLiteral("Directories"));
    pcOptions->addTab(tsLogs, QStringLiteral("Logs"));

    edAlias = Named(new QLineEdit(tsDatabase), "edAlias", QRect(8, 22, 230, 22));
    laAlias = Label(tsDatabase, "laAlias", QStringLiteral("Alias"), edAlias, 8, 4);
    cbCharset = Named(new QComboBox(tsDatabase), "cbCharset", QRect(250, 22, 136, 22));
    Label(tsDatabase, "laCharset", QStringLiteral("Charset"), cbCharset, 250, 4, 130);
    chLogin = Named(new QCheckBox(QStringLiteral("Login prompt before connection"), tsDatabase), "chLogin",
                    QRect(8, 50, 230, 20));
    chUseSSL = Named(new QCheckBox(QStringLiteral("Use SSL connection"), tsDatabase), "chUseSSL", QRect(8, 72, 230, 20));
    chUseCompress = Named(new QCheckBox(QStringLiteral("Use compression connection"), tsDatabase), "chUseCompress",
                          QRect(8, 94, 230, 20));
    chInteractive = Named(new QCheckBox(QStringLiteral("Interactive mode"), tsDatabase), "chInteractive",
                          QRect(250, 50, 136, 20));

    // Top is the place of the caption; the edit sits 18 below it, so a Top of 52 puts the edit at
    // 70.
    const auto folder = [&](const char *Name, const char *LabelName, const QString &Caption, int Left, int Top) {
        auto *e = Named(new TBrowseEdit(TBrowseEdit::TKind::Folder, tsDirectories), Name, QRect(Left, Top + 18, 185, 22));
        Label(tsDirectories, LabelName, Caption, e, Left, Top);
        return e;
    };
    edMetaDir = folder("edMetaDir", "laMetaDir", QStringLiteral("Metadata directory"), 8, 4);
    edExportDir = folder("edExportDir", "laExportDir", QStringLiteral("Export directory"), 200, 4);
    edImportDir = folder("edImportDir", "laImportDir", QStringLiteral("Import directory"), 8, 52);
    edHTMLDir = folder("edHTMLDir", "laHTMLDir", QStringLiteral("HTML directory"), 200, 52);

    chMetaLog = Named(new QCheckBox(QStringLiteral("Enable log of metadata changes"), tsLogs), "chMetaLog",
                      QRect(8, 6, 185, 20));
    edMetaLog = LogEdit(tsLogs, "edMetaLog", QRect(8, 48, 185, 22));
    laMetaLog = Label(tsLogs, "laMetaLog", QStringLiteral("Metadata log file"), edMetaLog, 8, 30);
    laMetaLog->setEnabled(false);
    chSQLLog = Named(new QCheckBox(QStringLiteral("Enable log of SQL Editor queries"), tsLogs), "chSQLLog",
                     QRect(200, 6, 190, 20));
    edSQLLog = LogEdit(tsLogs, "edSQLLog", QRect(200, 48, 185, 22));
    laSQLLog = Label(tsLogs, "laSQLLog", QStringLiteral("SQL Editor log file"), edSQLLog, 200, 30);
    laSQLLog->setEnabled(false);

    // Handlers
    for (QObject *o : {static_cast<QObject *>(edSSHHost), static_cast<QObject *>(edRemoteHost)})
        connect(static_cast<QLineEdit *>(o), &QLineEdit::textChanged, this, [this] { cbHostChange(); });
    connect(cbHost, &QComboBox::currentTextChanged, this, [this] { cbHostChange(); });
    connect(chSSHEnabled, &QCheckBox::toggled, this, [this] { chSSHEnabledChange(); });
    // Neither clearing the combo (index -1) nor showing a row's value (under m_updating) may be
    // written back into the selected rows.
    connect(cbCharset, &QComboBox::currentIndexChanged, this, [this](int Index) {
        if (!m_updating && Index >= 0)
            writeSelected(HostRow::Charset, cbCharset->itemText(Index));
    });
    const std::pair<QCheckBox *, int> boxes[] = {{chLogin, HostRow::LoginPrompt}, {chUseSSL, HostRow::SSL},
                                                 {chUseCompress, HostRow::Compress}, {chInteractive, HostRow::Interactive},
                                                 {chMetaLog, HostRow::MetaLog}, {chSQLLog, HostRow::SQLLog}};
    // The captures are spelled box = box because C++17 does not let a lambda capture a structured
    // binding directly.
    for (const auto &[box, index] : boxes)
        connect(box, &QCheckBox::stateChanged, this, [this, box = box, index = index] { writeCheck(box, index); });
    for (QLineEdit *e : {edAlias, static_cast<QLineEdit *>(edMetaDir), static_cast<QLineEdit *>(edExportDir),
                         static_cast<QLineEdit *>(edMetaLog), static_cast<QLineEdit *>(edSQLLog),
                         static_cast<QLineEdit *>(edImportDir), static_cast<QLineEdit *>(edHTMLDir)}) {
        // An edit's value is taken when the user leaves it (Enter and Escape: EditKeyDown).
        connect(e, &QLineEdit::editingFinished, this, [this, e] { writeEdit(e); });
        // The filter sees a key before the edit does, which lets eventFilter take Enter and
        // Escape.
        e->installEventFilter(this);
    }

    Database.SetPort(QStringLiteral("3306"));
    Database.SetLoginPrompt(false);

    // Set last on purpose: SetItemIndex(0) above ran when pcWizard did not exist yet, and
    // ExpertTreeChange needs it.
    ExpertTree->OnChange = [this](QObject *) { ExpertTreeChange(); };
    connect(buFinish, &QPushButton::clicked, this, [this] { FinishBClick(); });
    SetButtonResult(buFinish, mrOk);
}

TfmRegisterHost::~TfmRegisterHost()
{
    if (Database.Connected())
        Database.Disconnect();
}

void TfmRegisterHost::InitHelpContext()
{
    SetHelpContext(this, kHelpContext);
}

void TfmRegisterHost::FormCreate()
{
    TfmExpert::FormCreate();
    m_updating = false;
    LoadHostHistory(m_hosts);
    cbHost->addItems(m_hosts);
    // Filling an empty combo makes its first entry current. Index -1 also empties the edit text,
    // so the wizard opens without a host.
    cbHost->setCurrentIndex(-1);
    if (dmImages)
        dlDatabases->SetImages(dmImages->ImageList);
    pcWizard->setCurrentIndex(0);
    // Rows keep the character set by name and tlDatabasesChangeNode finds it with findText, so
    // these names, not their positions, link the combo to the rows.
    for (int i = etNone; i <= etCp1250; ++i)
        cbCharset->addItem(CharsetName(TEncodingType(i)));
    cbCharset->setCurrentIndex(-1);
    updateNext();
}

void TfmRegisterHost::FormCloseQuery(bool &CanClose)
{
    TfmExpert::FormCloseQuery(CanClose);
    // The inherited handler has its say first: a refused close, a cancelled wizard or a blank host
    // leaves the history as it was.
    if (CanClose && ModalResult() != mrCancel && !cbHost->currentText().trimmed().isEmpty())
        AddToMRUList(m_hosts, cbHost->currentText().trimmed(), QString::fromLatin1(MRU_HOSTS_KEY));
}

// ---- connection page ----

void TfmRegisterHost::cbHostChange()
{
    // Off the connection page the host does not decide about Next; updateNext does.
    if (pcWizard->currentIndex() == 0)
        buNext->setEnabled(!cbHost->currentText().trimmed().isEmpty());
}

void TfmRegisterHost::chSSHEnabledChange()
{
    const bool on = chSSHEnabled->isChecked();
    for (QWidget *w : {static_cast<QWidget *>(edSSHHost), static_cast<QWidget *>(edRemotePort),
                       static_cast<QWidget *>(edSSHLogin), static_cast<QWidget *>(edSSHPassword),
                       static_cast<QWidget *>(edRemoteHost)}) {
        w->setEnabled(on);
        // Captions are found through their buddy, so a further SSH control needs an entry in the
        // list above and a Label with that control as buddy.
        for (QLabel *l : tsConnectionInfo->findChildren<QLabel *>())
            if (l->buddy() == w)
                l->setEnabled(on);
    }
}

// ---- moving between steps ----

void TfmRegisterHost::updateNext()
{
    // Next needs a host on the first page and at least one chosen database on the second; the last
    // page has no next step.
    switch (pcWizard->currentIndex()) {
    case 0:
        buNext->setEnabled(!cbHost->currentText().trimmed().isEmpty());
        break;
    case 1:
        buNext->setEnabled(dlDatabases->RightList()->topLevelItemCount() > 0);
        break;
    default:
        buNext->setEnabled(false);
        break;
    }
}

// By the time this runs the tree has already moved. The page follows if pcWizardChanging agrees;
// otherwise the tree is set back to the page still shown. m_changingStep makes a nested call,
// caused by that SetItemIndex, return at once.
void TfmRegisterHost::ExpertTreeChange()
{
    if (m_changingStep)
        return;
    const int target = ExpertTree->ItemIndex();
    if (target != pcWizard->currentIndex()) {
        m_changingStep = true;
        if (pcWizardChanging(target))
            pcWizard->setCurrentIndex(target);
        else
            ExpertTree->SetItemIndex(pcWizard->currentIndex());
        m_changingStep = false;
    }
    // updateNext runs after UpdateNavButtons so that its rule for Next is the one that stands.
    ExpertTree->UpdateNavButtons();
    updateNext();
}

TfmRegisterHost::TSSHValues TfmRegisterHost::sshValues() const
{
    // The four texts go in the order login, password, host, remote host. Swapping two of them
    // would still compile, but loadDatabases would then open the tunnel with wrong values.
    return {chSSHEnabled->isChecked(), edSSHLogin->text(), edSSHPassword->text(), edSSHHost->text(),
            edRemoteHost->text(), edRemotePort->value()};
}

// Decides whether the step may change and prepares the page to be shown. Page 1 loads the database
// list, page 2 brings the option rows up to date, and going back to page 0 needs nothing. Returns
// false only when loading failed, after showing the message.
bool TfmRegisterHost::pcWizardChanging(int NewPage)
{
    if (NewPage == 1) {
        // With unchanged connection data the list is kept, and with it the user's choice:
        // loadDatabases would begin by clearing both.
        const bool same = m_loaded && Database.Host() == cbHost->currentText().left(kMaxConnectionText)
                          && Database.Port() == edPort->cleanText().left(kMaxConnectionText)
                          && Database.Login() == edLogin->text().left(kMaxConnectionText)
                          && Database.Password() == edPassword->text().left(kMaxConnectionText)
                          && m_loadedSSH == sshValues();
        if (same)
            return true;
        try {
            loadDatabases();
            m_loaded = true;
        } catch (const std::exception &e) {
            // loadDatabases stores the new values before it connects. If the flag stayed set, a
            // second try with the same data would compare equal and open the page with an empty
            // list.
            m_loaded = false;
            ShowErrorBox(QString::fromUtf8(e.what()));
            return false;
        }
    } else if (NewPage == 2) {
        buildRows();
    }
    return true;
}

// Reads the names of the server's databases into the left list, through an SSH tunnel when that is
// enabled. The connection lasts just for the reading and is closed on success and on failure;
// errors go on to pcWizardChanging as exceptions.
void TfmRegisterHost::loadDatabases()
{
    dlDatabases->Clear();
    Database.SetHost(cbHost->currentText().left(kMaxConnectionText));
    Database.SetPort(edPort->cleanText().left(kMaxConnectionText));
    Database.SetLogin(edLogin->text().left(kMaxConnectionText));
    Database.SetPassword(edPassword->text().left(kMaxConnectionText));
    m_loadedSSH = sshValues();

    // Becomes true after ConnectDatabaseSSH has returned, so a tunnel that failed to open is not
    // closed below.
    bool tunnel = false;
    if (m_loadedSSH.Enabled) {
        // One tunnel at a time: the connected SSH registrations must use this very one.
        if (TMyDatabases *databases = RegisteredDatabases()) {
            for (int i = 0; i < databases->Count(); ++i) {
                const TMyDatabase *db = databases->GetItem(i);
                if (!db->GetConnected() || !db->SSHEnabled)
                    continue;
                // One difference in these six values is enough to stop, before anything has been
                // opened here.
                if (db->GetPort() != Database.Port() || db->SSHRemoteHost != m_loadedSSH.Host
                    || db->SSHRemotePort != m_loadedSSH.RemotePort || db->SSHLogin != m_loadedSSH.Login
                    || db->SSHPassword != m_loadedSSH.Password || db->SSHForwardHost != m_loadedSSH.RemoteHost)
                    throw Exception(CantConnect2SSHMessage());
            }
        }
        // ConnectDatabaseSSH takes a registration, so a temporary one carries the values of the
        // page; it ends with this block.
        TMyDatabase values(nullptr);
        values.SetPort(Database.Port());
        values.SSHRemoteHost = m_loadedSSH.Host;
        values.SSHRemotePort = m_loadedSSH.RemotePort;
        values.SSHLogin = m_loadedSSH.Login;
        values.SSHPassword = m_loadedSSH.Password;
        values.SSHForwardHost = m_loadedSSH.RemoteHost;
        ConnectDatabaseSSH(&values);
        tunnel = true;
    }
    QStringList names;
    try {
        // Destroyed when the try block is left, so on an error it is gone before the message box
        // appears.
        TWaitCursor wait;
        ReadServerDatabases(Database, names);
    } catch (...) {
        // The database connection is closed before the tunnel opened for it, here as on the normal
        // way out. The bare throw then passes the original exception on.
        if (Database.Connected())
            Database.Disconnect();
        if (tunnel)
            DisconnectSSH();
        throw;
    }
    Database.Disconnect();
    if (tunnel)
        DisconnectSSH();
    dlDatabases->BeginUpdate();
    for (const QString &name : names)
        dlDatabases->AddLeftItem(name, 0);
    dlDatabases->EndUpdate();
}

// Brings the rows in line with the right list and keeps the options already entered. With rows a
// and b and the choice a and c, b is deleted, a stays as edited and c is added with default
// options.
void TfmRegisterHost::buildRows()
{
    tlDatabases->setUpdatesEnabled(false);
    // Deleting rows can fire tlDatabasesChangeNode, which refills the option controls; the flag
    // keeps those values from being written into rows.
    m_updating = true;
    QStringList chosen;
    for (int i = 0; i < dlDatabases->RightList()->topLevelItemCount(); ++i)
        chosen << dlDatabases->RightList()->topLevelItem(i)->text(0);
    QStringList existing;
    // Going backwards, taking out a row does not shift the ones still to be visited.
    // takeTopLevelItem hands the item over, so it is deleted here.
    for (int i = tlDatabases->topLevelItemCount() - 1; i >= 0; --i) {
        const QString name = tlDatabases->topLevelItem(i)->text(HostRow::Name);
        if (chosen.contains(name))
            existing << name;
        else
            delete tlDatabases->takeTopLevelItem(i);
    }
    const QString server = FormatHostAndPort(cbHost->currentText(), edPort->cleanText());
    for (const QString &name : chosen) {
        if (existing.contains(name))
            continue;
        // Starts with an empty text for every column; the directories and log files keep that
        // until the user enters them.
        QStringList values(HostRow::Count, QString());
        values[HostRow::Name] = name;
        values[HostRow::Alias] = QStringLiteral("%1 on %2").arg(name, server);
        values[HostRow::Charset] = QStringLiteral("NONE");
        for (int i : {HostRow::LoginPrompt, HostRow::MetaLog, HostRow::SQLLog, HostRow::SSL, HostRow::Compress,
                      HostRow::Interactive})
            values[i] = No;
        tlDatabases->addTopLevelItem(new QTreeWidgetItem(values));
    }
    m_updating = false;
    tlDatabases->setUpdatesEnabled(true);
    if (tlDatabases->topLevelItemCount() > 0) {
        tlDatabases->clearSelection();
        tlDatabases->setCurrentItem(tlDatabases->topLevelItem(0));
        // Makes the option controls show the first row whether or not the two calls above raised a
        // signal.
        tlDatabasesChangeNode();
    }
}

// Register can be pressed before the options page was opened. The rows are then built here, so
// that they match the right list.
void TfmRegisterHost::FinishBClick()
{
    if (pcWizard->currentIndex() != 2) {
        // The result can be ignored: for page 2 the answer is always true.
        pcWizardChanging(2);
        pcWizard->setCurrentIndex(2);
        // Keeps ExpertTreeChange from handling a change of page that has already been made.
        m_changingStep = true;
        ExpertTree->SetItemIndex(2);
        m_changingStep = false;
    }
}

// ---- the chosen databases ----

void TfmRegisterHost::dlDatabasesAddItem(const QString &Item)
{
    Q_UNUSED(Item)
    buNext->setEnabled(true);
    // One chosen database is enough to register; the options page need not be visited first, see
    // FinishBClick.
    buFinish->setEnabled(true);
}

void TfmRegisterHost::dlDatabasesRemoveItem(const QString &Item)
{
    Q_UNUSED(Item)
    // The node is still in the list while it is being removed.
    const bool left = dlDatabases->RightList()->topLevelItemCount() > 1;
    // With two nodes, one of them leaving, 2 > 1 keeps the buttons on; when the last one leaves, 1
    // > 1 turns them off.
    buNext->setEnabled(left);
    buFinish->setEnabled(left);
}

// ---- options of the selected rows ----

void TfmRegisterHost::tlDatabasesChangeNode()
{
    // The old value is put back at the end instead of false, because buildRows may be running with
    // the flag already set.
    const bool was = m_updating;
    m_updating = true;
    const int selected = int(tlDatabases->selectedItems().size());
    // An alias belongs to one database, so it can be edited for a single row only; writeSelected
    // holds to the same rule.
    edAlias->setEnabled(selected == 1);
    laAlias->setEnabled(selected == 1);
    if (selected != 1)
        edAlias->clear();
    for (QWidget *w : {static_cast<QWidget *>(chLogin), static_cast<QWidget *>(cbCharset),
                       static_cast<QWidget *>(chUseSSL), static_cast<QWidget *>(chUseCompress),
                       static_cast<QWidget *>(chInteractive)})
        w->setEnabled(selected >= 1);
    if (selected < 1)
        chLogin->setChecked(false);
    // Cleared first, so that nothing of an earlier row remains when there is no current row to
    // fill the controls from.
    if (selected != 1) {
        cbCharset->setCurrentIndex(-1);
        edMetaDir->clear();
        edExportDir->clear();
        chMetaLog->setChecked(false);
        chSQLLog->setChecked(false);
        edMetaLog->clear();
        edSQLLog->clear();
    }
    // With several rows selected the controls show the values of the current one, except for the
    // alias, which stays empty.
    if (QTreeWidgetItem *row = tlDatabases->currentItem()) {
        const auto value = [row](int Index) { return row->text(Index); };
        if (selected == 1)
            edAlias->setText(value(HostRow::Alias));
        // A name that is not in the combo gives -1 and shows as blank; the cell keeps its text.
        cbCharset->setCurrentIndex(cbCharset->findText(value(HostRow::Charset)));
        chLogin->setChecked(selected >= 1 && value(HostRow::LoginPrompt) == Yes);
        chUseSSL->setChecked(value(HostRow::SSL) == Yes);
        chUseCompress->setChecked(value(HostRow::Compress) == Yes);
        chInteractive->setChecked(value(HostRow::Interactive) == Yes);
        edMetaDir->setText(value(HostRow::MetaDir));
        edExportDir->setText(value(HostRow::ExportDir));
        edImportDir->setText(value(HostRow::ImportDir));
        edHTMLDir->setText(value(HostRow::HTMLDir));
        chMetaLog->setChecked(value(HostRow::MetaLog) == Yes);
        edMetaLog->setText(value(HostRow::MetaLogFile));
        chSQLLog->setChecked(value(HostRow::SQLLog) == Yes);
        edSQLLog->setText(value(HostRow::SQLLogFile));
    }
    // setChecked sends no signal when the state stays the same, so the log edits and captions are
    // set here as well.
    for (const auto &[box, edit, lab] : {std::tuple{chMetaLog, edMetaLog, laMetaLog}, std::tuple{chSQLLog, edSQLLog, laSQLLog}}) {
        edit->setEnabled(box->isChecked());
        lab->setEnabled(box->isChecked());
    }
    m_updating = was;
}

void TfmRegisterHost::tlDatabasesSelectedCountChange()
{
    tlDatabasesChangeNode();
}

// Writes one value into the same column of all selected rows; this is how an option is set for
// several databases at once. Without a selection nothing is written.
void TfmRegisterHost::writeSelected(int Index, const QString &Value)
{
    // The items are collected before the first write, since writing to the sorted column can
    // reorder the rows.
    const QList<QTreeWidgetItem *> rows = tlDatabases->selectedItems();
    if (Index == HostRow::Alias && rows.size() != 1)
        return;
    for (QTreeWidgetItem *row : rows)
        row->setText(Index, Value);
    tlDatabases->viewport()->update();
}

void TfmRegisterHost::writeCheck(QCheckBox *Box, int Index)
{
    // Comes before the m_updating test, so the log edit also follows a box that was set from a
    // row.
    if (Box == chMetaLog || Box == chSQLLog) {
        const bool on = Box->isChecked();
        (Box == chMetaLog ? edMetaLog : edSQLLog)->setEnabled(on);
        (Box == chMetaLog ? laMetaLog : laSQLLog)->setEnabled(on);
    }
    if (m_updating || Box->checkState() == Qt::PartiallyChecked)
        return;
    writeSelected(Index, Box->isChecked() ? Yes : No);
}

// Maps an option edit to its column. A further edit needs a line here as well as a place in the
// constructor's loop: writeEdit uses the result unchecked, while EditKeyDown takes -1 as "not an
// option edit" and lets the key through.
int TfmRegisterHost::ValueIndexOf(const QWidget *Edit) const
{
    if (Edit == edAlias)
        return HostRow::Alias;
    if (Edit == edMetaDir)
        return HostRow::MetaDir;
    if (Edit == edExportDir)
        return HostRow::ExportDir;
    if (Edit == edMetaLog)
        return HostRow::MetaLogFile;
    if (Edit == edSQLLog)
        return HostRow::SQLLogFile;
    if (Edit == edImportDir)
        return HostRow::ImportDir;
    if (Edit == edHTMLDir)
        return HostRow::HTMLDir;
    return -1;
}

void TfmRegisterHost::writeEdit(QLineEdit *Edit)
{
    const QString text = Edit->text().trimmed();
    // Leaving a blank edit keeps the stored value. To empty a cell the user presses Enter in the
    // empty edit, which goes through EditKeyDown.
    if (m_updating || text.isEmpty())
        return;
    writeSelected(ValueIndexOf(Edit), text);
}

// Enter stores the text in the selected rows, Escape brings back the value of the current row.
// True means the key is used up, even when Escape found nothing to restore.
bool TfmRegisterHost::EditKeyDown(QLineEdit *Edit, int Key)
{
    const int index = ValueIndexOf(Edit);
    if (index < 0)
        return false;
    if (Key == Qt::Key_Return || Key == Qt::Key_Enter) {
        writeSelected(index, Edit->text());
        return true;
    }
    if (Key == Qt::Key_Escape) {
        QTreeWidgetItem *row = tlDatabases->currentItem();
        // With several rows selected the alias edit is meant to be empty, so the current row's
        // alias is not put into it.
        if (row && (index != HostRow::Alias || tlDatabases->selectedItems().size() == 1)) {
            const bool was = m_updating;
            m_updating = true;
            Edit->setText(row->text(index));
            m_updating = was;
        }
        return true;
    }
    return false;
}

bool TfmRegisterHost::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Event->type() == QEvent::KeyPress) {
        if (auto *edit = qobject_cast<QLineEdit *>(Watched)) {
            // Enter and Escape stay in the option edits instead of pressing Next or Cancel.
            if (EditKeyDown(edit, static_cast<QKeyEvent *>(Event)->key()))
                return true;
        }
    } else if (Event->type() == QEvent::ShortcutOverride) {
        // Qt sends this event before it looks for a shortcut. Accepting it makes the key arrive as
        // an ordinary key press, which the branch above handles.
        const int key = static_cast<QKeyEvent *>(Event)->key();
        if (qobject_cast<QLineEdit *>(Watched)
            && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape)) {
            Event->accept();
            return true;
        }
    }
    return TfmExpert::eventFilter(Watched, Event);
}
