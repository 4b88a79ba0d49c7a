/*
 * Collects a new database's name, server and account, shows the SQL statement and commits it
 * through the TMyDatabase the caller supplies. CreateDatabaseWizard presets that object, FormShow
 * copies it into the edits, and ApplyTexts writes the edits back when the step changes or Create
 * is pressed. UpdateFinish keeps the Create button in line with the required texts, and the step
 * list reads that same button to decide whether a move is allowed. The modal result tells the
 * caller whether the commit succeeded.
 */
#include "editors/wizards/CreateDBF.h"

#include "kit/SoExpertTree.h"
#include "kit/SohoBtns.h"
#include "kit/SohoMessageDlg.h"
#include "model/MySQLDatabase.h"
#include "platform/classes/Application.h"
#include "shell/CommonFuncs.h"
#include "shell/GlobalDm.h"
#include "shell/RegControls.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>

namespace {

constexpr int kHelpContext = 10;
// Serves both as the preset without a current database and as the text put back into an emptied
// port box.
const QString kDefaultPort = QStringLiteral("3306");

} // namespace

using regcontrols::Named;

TfmCreateDB::TfmCreateDB(QWidget *Owner) : TfmExpert(Owner)
{
    setObjectName(QStringLiteral("fmCreateDB"));
    setWindowTitle(QStringLiteral("Create Database"));
    buFinish->setText(QStringLiteral("C&reate"));
    buFinish->setEnabled(false);
    ExpertTree->SetItemList({QStringLiteral("General Options"), QStringLiteral("Create Database")});
    ExpertTree->SetItemIndex(0);

    pcWizard = AddPageStack();
    tsGeneral = AddWizardPage(pcWizard, "tsGeneral");
    tsCreateDB = AddWizardPage(pcWizard, "tsCreateDB");
    ExpertTree->SetNotebook(pcWizard);

    edDBName = Named(new QLineEdit(tsGeneral), "edDBName", QRect(8, 26, 300, 22));
    regcontrols::Label(tsGeneral, "laDBName", QStringLiteral("Set new database name:"), edDBName, 8, 8, 300);
    auto *laProperties = new QLabel(QStringLiteral("Set database properties:"), tsGeneral);
    laProperties->setObjectName(QStringLiteral("laProperties"));
    laProperties->setGeometry(8, 60, 300, 16);
    cbHost = Named(new QComboBox(tsGeneral), "cbHost", QRect(8, 98, 220, 22));
    // Editable, so a host that is not in the remembered list can be typed; the code therefore
    // reads currentText, not the index.
    cbHost->setEditable(true);
    regcontrols::Label(tsGeneral, "laHost", QStringLiteral("Host"), cbHost, 8, 80);
    edPort = Named(new QLineEdit(tsGeneral), "edPort", QRect(238, 98, 70, 22));
    regcontrols::Label(tsGeneral, "laPort", QStringLiteral("Port"), edPort, 238, 80, 70);
    edLogin = Named(new QLineEdit(tsGeneral), "edLogin", QRect(8, 146, 145, 22));
    regcontrols::Label(tsGeneral, "laLogin", QStringLiteral("Login"), edLogin, 8, 128, 145);
    edPassword = Named(new QLineEdit(tsGeneral), "edPassword", QRect(163, 146, 145, 22));
    edPassword->setEchoMode(QLineEdit::Password);
    regcontrols::Label(tsGeneral, "laPassword", QStringLiteral("Password"), edPassword, 163, 128, 145);
    cbRegister = Named(new QCheckBox(QStringLiteral("&Register After Creating"), tsGeneral), "cbRegister",
                       QRect(8, 182, 300, 19));
    cbRegister->setChecked(true);

    mmRes = Named(new QPlainTextEdit(tsCreateDB), "mmRes", QRect(8, 26, 390, 230));
    mmRes->setReadOnly(true);
    mmRes->setLineWrapMode(QPlainTextEdit::NoWrap);
    mmRes->setProperty("Tag", TAG_SYSTEM_FONT_MEMO);
    regcontrols::Label(tsCreateDB, "laRes", QStringLiteral("Result SQL statement:"), mmRes, 8, 8, 300);

    // The port box alone is watched, for the moment it loses focus while empty; see eventFilter.
    edPort->installEventFilter(this);
    for (QLineEdit *edit : {edDBName, edPort, edLogin, edPassword})
        connect(edit, &QLineEdit::textChanged, this, [this] { UpdateFinish(); });
    connect(cbHost, &QComboBox::editTextChanged, this, [this] { UpdateFinish(); });
    ExpertTree->OnChanging = [this](QObject *Sender, int &NextPage) { return CreateDBChanging(Sender, NextPage); };
    // The step list also asks while the mouse merely moves over a step: the texts go into the
    // database object once the step has really changed.
    ExpertTree->OnChange = [this](QObject *) { ApplyTexts(); };
    connect(buFinish, &QPushButton::clicked, this, [this] { FinishBClick(); });
}

void TfmCreateDB::InitHelpContext()
{
    SetHelpContext(this, kHelpContext);
}

void TfmCreateDB::FormCreate()
{
    TfmExpert::FormCreate();
    // Read before the form is shown, because FormShow checks whether any host is remembered.
    LoadMRUList(m_hosts, QLatin1String(MRU_HOSTS_KEY));
    cbHost->addItems(m_hosts);
}

void TfmCreateDB::FormShow()
{
    TfmExpert::FormShow();
    if (!Database)
        return;
    edDBName->setText(Database->GetName());
    // Without a current database, the first remembered host is preferred to the preset one: with
    // "db1" and "db2" remembered, the box shows "db1" and not "localhost". With a current
    // database, or with nothing remembered, the preset host is shown.
    const bool current = dmGlobal && dmGlobal->CurrentDatabase();
    if (!current && !m_hosts.isEmpty())
        cbHost->setCurrentIndex(0);
    else
        cbHost->setEditText(Database->GetHost());
    edPort->setText(Database->GetPort());
    edLogin->setText(Database->GetLogin());
    edPassword->setText(Database->GetPassword());
    edDBName->setFocus();
    // textChanged comes only when a text really differs, so the button is also brought up to date
    // here.
    UpdateFinish();
}

bool TfmCreateDB::eventFilter(QObject *Watched, QEvent *Event)
{
    // Clearing "3307" and leaving the box puts "3306" there, and the change of text runs
    // UpdateFinish again. The event is not consumed; it still goes on to the base class.
    if (Watched == edPort && Event->type() == QEvent::FocusOut && edPort->text().isEmpty())
        edPort->setText(kDefaultPort);
    return TfmExpert::eventFilter(Watched, Event);
}

void TfmCreateDB::UpdateFinish()
{
    // Not trimmed: the texts are taken as they stand; the password may be empty.
    buFinish->setEnabled(!edDBName->text().isEmpty() && !cbHost->currentText().isEmpty() &&
                         !edPort->text().isEmpty() && !edLogin->text().isEmpty());
}

bool TfmCreateDB::CreateDBChanging(QObject *Sender, int &NextPage)
{
    // Brings the button up to date first, since its enabled state is part of the answer below.
    UpdateFinish();
    // Noted before the base handler gets NextPage by reference and may change it. With the login
    // empty on step 0, a move to 1 is answered with false and NextPage back at 0.
    const int current = ExpertTree->ItemIndex();
    const bool allowed = ExpertTreeChanging(Sender, NextPage) && buFinish->isEnabled();
    if (!allowed)
        NextPage = current;
    return allowed;
}

void TfmCreateDB::ApplyTexts()
{
    if (!Database)
        return;
    Database->SetName(edDBName->text());
    Database->SetHost(cbHost->currentText());
    Database->SetPort(edPort->text());
    Database->SetLogin(edLogin->text());
    Database->SetPassword(edPassword->text());
    // Asked for after the setters, so the memo shows the statement for the texts just stored.
    mmRes->setPlainText(Database->GetAlterSQL());
}

void TfmCreateDB::FinishBClick()
{
    // Having no database object to commit, or a required text still missing, makes the click do
    // nothing.
    if (!Database || !buFinish->isEnabled())
        return;
    // The texts as they are now, also when Create is pressed on the first step.
    ApplyTexts();
    try {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        Database->Commit();
        // The wait cursor is taken off on both routes, and on the failing one before the error box
        // opens.
        QApplication::restoreOverrideCursor();
        SetModalResult(mrOk);
    } catch (const std::exception &e) {
        QApplication::restoreOverrideCursor();
        ShowErrorBox(QString::fromUtf8(e.what()));
        // Any result other than mrOk makes CreateDatabaseWizard answer false and keeps FormClose
        // from remembering the host.
        SetModalResult(mrCancel);
    }
}

void TfmCreateDB::FormClose(TCloseAction &Action)
{
    TfmExpert::FormClose(Action);
    // Only a host on which the database was created joins the remembered list.
    if (ModalResult() == mrOk)
        AddToMRUList(m_hosts, cbHost->currentText(), QLatin1String(MRU_HOSTS_KEY));
}

bool CreateDatabaseWizard(TMyDatabase *Database, bool &RegisterAfter)
{
    if (!Database)
        return false;
    Database->SetName(QStringLiteral("new_db"));
    if (TMyDatabase *current = dmGlobal ? dmGlobal->CurrentDatabase() : nullptr) {
        Database->SetHost(current->GetHost());
        Database->SetPort(current->GetPort());
        Database->SetLogin(current->GetLogin());
        Database->SetPassword(current->GetPassword());
    } else {
        Database->SetHost(QStringLiteral("localhost"));
        Database->SetPort(kDefaultPort);
        Database->SetLogin(QStringLiteral("root"));
        Database->SetPassword(QString());
    }
    TfmCreateDB form;
    // Must be set before ShowModal, because FormShow fills the edits from it and returns early
    // when it is null.
    form.Database = Database;
    form.Create();
    const bool created = form.ShowModal() == mrOk;
    // Read while the form still exists. It is written after a cancelled run too, so the caller has
    // to look at the return value first; the early return for a null database leaves RegisterAfter
    // untouched.
    RegisterAfter = form.cbRegister->isChecked();
    return created;
}
