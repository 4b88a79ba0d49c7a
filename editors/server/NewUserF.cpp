/*
 * Shows a dialog that adds or edits a database account: its name, host, password, global
 * privileges and hourly limits. The caller hands over the user object and sets the mode and the
 * privilege range before showing the form; FormShow then copies the object into the controls.
 * Nothing is written back until the form closes with OK, when FormCloseQuery checks the input and
 * stores it in the object. Two flags record whether the password or the privileges were touched,
 * so untouched parts are not written. A third flag, Updating, keeps the "All privileges" box and
 * the single boxes from driving each other in a loop.
 */
#include "editors/server/NewUserF.h"

#include "kit/KitImages.h"
#include "kit/SohoBtns.h"
#include "kit/SohoMessageDlg.h"
#include "model/MySQLMeta.h"
#include "platform/classes/Application.h"
#include "shell/LocalizedMessage.h"
#include "shell/QFormLocal.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

constexpr int kHelpContext = 1170;
// The tag sorts the boxes on the panel: 0 is a privilege that counts towards "All privileges", and
// the two values below mark the boxes that stay out of the count.
const char kTag[] = "Tag";
constexpr int kAllTag = 1;
constexpr int kGrantTag = 2;
// The level that covers every table of every database.
const QString kGlobal = QStringLiteral("*.*");

using localized::msg;

// The "All privileges" box: shown grayed by the program, but a click only checks or unchecks it.
class TAllCheckBox : public QCheckBox
{
public:
    using QCheckBox::QCheckBox;

protected:
    // A grayed box goes to checked, as an unchecked one does. The standard three-state cycle would
    // also stop at grayed, which has no meaning as a user's choice.
    void nextCheckState() override { setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked); }
};

struct BoxInfo {
    const char *Name;
    const char *Caption;
};

// By privilege number.
constexpr BoxInfo kBoxes[TfmNewUser::PrivilegeCount] = {
    {"chSelectPriv", "Select"},        {"chInsertPriv", "Insert"},         {"chUpdatePriv", "Update"},
    {"chDeletePriv", "Delete"},        {"chCreatePriv", "Create"},         {"chDropPriv", "Drop"},
    {"chReloadPriv", "Reload"},        {"chShutdownPriv", "Shutdown"},     {"chProcessPriv", "Process"},
    {"chFilePriv", "File"},            {"chGrantPriv", "With Grant Option"}, {"chReferencesPriv", "References"},
    {"chIndexPriv", "Index"},          {"chAlterPriv", "Alter"},           {"chShowDB", "Show Databases"},
    {"chSuper", "Super"},              {"chTmpTable", "Create Temp. Tables"}, {"chLock", "Lock Tables"},
    {"chExecute", "Execute"},          {"chReplSlave", "Repl. Slave"},     {"chReplClient", "Repl. Client"},
};

// A box without the property reads as 0 and so counts as a privilege; a box added to the panel for
// another purpose needs a tag of its own.
int TagOf(const QObject *Box)
{
    return Box->property(kTag).toInt();
}

} // namespace

TfmNewUser::TfmNewUser(QWidget *Owner) : TfmDialog(Owner)
{
    setObjectName(QStringLiteral("fmNewUser"));
    setWindowTitle(QStringLiteral("Add User"));
    KeepOwnCaption();
    resize(518, 441);
    CreateControls();
    // The password edits hold what was typed or the placeholder, never a text to translate.
    Localizer()->Excluded()->Add(QStringLiteral("edPassword"));
    // The confirmation edit holds the same placeholder, so it needs the same exclusion.
    Localizer()->Excluded()->Add(QStringLiteral("edPasswordConfirm"));
}

void TfmNewUser::CreateControls()
{
    const auto label = [this](const char *Name, const QString &Caption) {
        auto *l = new QLabel(Caption, this);
        l->setObjectName(QLatin1String(Name));
        return l;
    };
    const auto edit = [this](const char *Name, bool Password) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(Name));
        if (Password)
            e->setEchoMode(QLineEdit::Password);
        return e;
    };
    laName = label("laName", QStringLiteral("Name"));
    edName = edit("edName", false);
    laPassword = label("laPassword", QStringLiteral("Password"));
    edPassword = edit("edPassword", true);
    laPasswordConfirm = label("laPasswordConfirm", QStringLiteral("Confirm Password"));
    edPasswordConfirm = edit("edPasswordConfirm", true);
    laHost = label("laHost", QStringLiteral("Host"));
    edHost = edit("edHost", false);
    laName->setBuddy(edName);
    laPassword->setBuddy(edPassword);
    laPasswordConfirm->setBuddy(edPasswordConfirm);
    laHost->setBuddy(edHost);
    // Typing alone counts: the placeholder set by the program is never taken for a password.
    connect(edPassword, &QLineEdit::textEdited, this, [this] { PasswordChanged = true; });

    auto *top = new QGridLayout;
    top->addWidget(laName, 0, 0);
    top->addWidget(edName, 1, 0);
    top->addWidget(laHost, 0, 1);
    top->addWidget(edHost, 1, 1);
    top->addWidget(laPassword, 2, 0);
    top->addWidget(edPassword, 3, 0);
    top->addWidget(laPasswordConfirm, 2, 1);
    top->addWidget(edPasswordConfirm, 3, 1);

    laGlobalPrivs = label("laGlobalPrivs", QStringLiteral("Global privileges"));
    laGlobalPrivs->setAutoFillBackground(true);
    laGlobalPrivs->setBackgroundRole(QPalette::Mid);
    laGlobalPrivs->setForegroundRole(QPalette::BrightText);
    laGlobalPrivs->setContentsMargins(4, 2, 4, 2);
    QFont bold = laGlobalPrivs->font();
    bold.setBold(true);
    laGlobalPrivs->setFont(bold);

    paPrivs = new QWidget(this);
    paPrivs->setObjectName(QStringLiteral("paPrivs"));
    auto *grid = new QGridLayout(paPrivs);
    grid->setContentsMargins(8, 4, 8, 4);
    grid->setVerticalSpacing(2);
    // The classic privileges down the first two columns, the newer ones in the third.
    const int order[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 10};
    int slot = 0;
    // Seven boxes go to a column: References has slot 10, so it lands in row 10 % 7 = 3 of column
    // 10 / 7 = 1. The grant option is listed last and ends that column.
    for (int p : order) {
        auto *box = new QCheckBox(QLatin1String(kBoxes[p].Caption), paPrivs);
        box->setObjectName(QLatin1String(kBoxes[p].Name));
        box->setProperty(kTag, p == myprGrant ? kGrantTag : 0);
        chPrivs[std::size_t(p)] = box;
        grid->addWidget(box, slot % 7, slot / 7);
        ++slot;
    }
    for (int p = myprShowDatabases; p < PrivilegeCount; ++p) {
        auto *box = new QCheckBox(QLatin1String(kBoxes[p].Caption), paPrivs);
        box->setObjectName(QLatin1String(kBoxes[p].Name));
        box->setProperty(kTag, 0);
        // These start disabled; SetNewPrivileges enables them for servers that know the newer
        // privileges.
        box->setEnabled(false);
        chPrivs[std::size_t(p)] = box;
        grid->addWidget(box, p - myprShowDatabases, 2);
    }
    chGrantPriv = chPrivs[myprGrant];
    chAllPriv = new TAllCheckBox(QStringLiteral("All privileges"), paPrivs);
    chAllPriv->setObjectName(QStringLiteral("chAllPriv"));
    chAllPriv->setProperty(kTag, kAllTag);
    // The third state shows that some of the privileges are checked, but not all.
    chAllPriv->setTristate(true);
    QFont allFont = chAllPriv->font();
    allFont.setBold(true);
    chAllPriv->setFont(allFont);
    grid->addWidget(chAllPriv, 7, 0, 1, 3);
    for (QCheckBox *box : chPrivs) {
        // The grant option isn't part of the count, so it only marks the privileges as changed and
        // leaves the "All privileges" box alone.
        if (box == chGrantPriv)
            connect(box, &QCheckBox::toggled, this, [this] { PrivilegesChanged = true; });
        else
            connect(box, &QCheckBox::toggled, this, [this] { PrivCChange(); });
    }
    // Qt treats a grayed box as checked, so toggled would stay silent on the step from grayed to
    // checked; stateChanged reports it.
    connect(chAllPriv, &QCheckBox::stateChanged, this, [this] { chAllPrivChange(); });

    const auto spin = [this](const char *Name) {
        auto *s = new QSpinBox(this);
        s->setObjectName(QLatin1String(Name));
        // The upper end is the largest 32-bit int. A spin box otherwise stops at 99 and would cut
        // larger limits down when they are loaded.
        s->setRange(0, 2147483647);
        s->setEnabled(false);
        // This also fires when the program sets a value, which is why FormShow clears the flag
        // after filling the form.
        connect(s, &QSpinBox::valueChanged, this, [this] { PrivilegesChanged = true; });
        return s;
    };
    laMaxQueries = label("laMaxQueries", QStringLiteral("Max. Queries Per Hour"));
    edMaxQueries = spin("edMaxQueries");
    laMaxUpdates = label("laMaxUpdates", QStringLiteral("Max. Updates Per Hour"));
    edMaxUpdates = spin("edMaxUpdates");
    laMaxConnections = label("laMaxConnections", QStringLiteral("Max. Connections Per Hour"));
    edMaxConnections = spin("edMaxConnections");
    for (QLabel *l : {laMaxQueries, laMaxUpdates, laMaxConnections})
        l->setEnabled(false);
    auto *limits = new QGridLayout;
    limits->addWidget(laMaxQueries, 0, 0);
    limits->addWidget(edMaxQueries, 1, 0);
    limits->addWidget(laMaxUpdates, 0, 1);
    limits->addWidget(edMaxUpdates, 1, 1);
    limits->addWidget(laMaxConnections, 0, 2);
    limits->addWidget(edMaxConnections, 1, 2);

    buOK = new QPushButton(QStringLiteral("OK"), this);
    buOK->setObjectName(QStringLiteral("buOK"));
    buCancel = new QPushButton(QStringLiteral("Cancel"), this);
    buCancel->setObjectName(QStringLiteral("buCancel"));
    buHelp = new QPushButton(QStringLiteral("Help"), this);
    buHelp->setObjectName(QStringLiteral("buHelp"));
    SetDefaultButton(buOK);
    // FormCloseQuery looks for mrOk before it checks or stores anything, so Cancel closes the form
    // with the user object unchanged.
    SetButtonResult(buOK, mrOk);
    SetCancelButton(buCancel);
    SetButtonResult(buCancel, mrCancel);
    connect(buHelp, &QPushButton::clicked, this, [] { ApplicationHelpContext(kHelpContext); });
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(buOK);
    buttons->addWidget(buCancel);
    buttons->addWidget(buHelp);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addSpacing(6);
    layout->addWidget(laGlobalPrivs);
    layout->addWidget(paPrivs);
    layout->addLayout(limits);
    layout->addStretch();
    layout->addLayout(buttons);
    // The host edit is created last but stands beside the name, so the order is set by hand to
    // follow the layout.
    setTabOrder(edName, edHost);
    setTabOrder(edHost, edPassword);
    setTabOrder(edPassword, edPasswordConfirm);
}

void TfmNewUser::InitHelpContext()
{
    SetHelpContext(this, kHelpContext);
}

QString TfmNewUser::PasswordPlaceholder()
{
    // Both edits get this same text, so an untouched pair passes the comparison in FormCloseQuery,
    // and PasswordChanged keeps it from being stored as a password.
    return QStringLiteral("********");
}

void TfmNewUser::SetEditMode(bool Edit)
{
    // User has to be assigned before this call, because the caption is built from its name and
    // host; without a user both are left empty.
    m_editMode = Edit;
    if (Edit) {
        setWindowTitle(FormatMessage(msg("sEditUser", "Edit User '%s'@'%s'"),
                                     {User ? User->GetName() : QString(), User ? User->GetHost() : QString()}));
        edPassword->setText(PasswordPlaceholder());
        edPasswordConfirm->setText(PasswordPlaceholder());
    } else {
        setWindowTitle(msg("sAddUser", "Add User"));
        edPassword->clear();
        edPasswordConfirm->clear();
    }
}

void TfmNewUser::SetNewPrivileges(bool Value)
{
    if (Value == m_newPrivileges)
        return;
    // Has to be settled before the form is shown: FormShow and FormCloseQuery take the range of
    // privileges they handle from this value, and PrivCChange the number that makes up "all".
    m_newPrivileges = Value;
    for (int p = myprShowDatabases; p < PrivilegeCount; ++p)
        chPrivs[std::size_t(p)]->setEnabled(Value);
    for (QWidget *w : std::initializer_list<QWidget *>{edMaxQueries, edMaxUpdates, edMaxConnections, laMaxQueries,
                                                       laMaxUpdates, laMaxConnections})
        w->setEnabled(Value);
}

void TfmNewUser::FormShow()
{
    TfmDialog::FormShow();
    // Name and host identify an existing account, so they are locked in edit mode; FormCloseQuery
    // stores them only when adding.
    edName->setEnabled(!m_editMode);
    edHost->setEnabled(!m_editMode);
    edName->setText(User ? User->GetName() : QString());
    edHost->setText(User ? User->GetHost() : QString());
    // Without a user the set is empty and the boxes in range end up unchecked.
    const TMyPrivileges privileges = User ? User->GetGlobalPrivileges() : TMyPrivileges();
    // The privilege numbers run without gaps, so the last one is enough to bound the loop; the
    // newer boxes stay unchecked when they don't apply.
    const int last = m_newPrivileges ? myprReplicationClient : myprAlter;
    for (int p = 0; p <= last; ++p)
        chPrivs[std::size_t(p)]->setChecked(privileges.contains(TMyPrivilege(p)));
    // The "All privileges" box follows the boxes even when none changed.
    PrivCChange();
    if (m_newPrivileges && User) {
        edMaxQueries->setValue(User->Grants()->MaxQuestionsPerHour());
        edMaxUpdates->setValue(User->Grants()->MaxUpdatesPerHour());
        edMaxConnections->setValue(User->Grants()->MaxConnectionsPerHour());
    }
    if (edName->isEnabled())
        edName->setFocus();
    // Cleared last, because filling the boxes and limits above raises the same signals as the
    // user's clicks. Cleared earlier, OK would rewrite the privileges of an account nobody
    // changed.
    PasswordChanged = false;
    PrivilegesChanged = false;
}

void TfmNewUser::PrivCChange()
{
    if (Updating)
        return;
    // Setting the "All privileges" box below raises stateChanged. Without the flag, checking a
    // single box would gray that box, chAllPrivChange would read grayed as "not all" and clear the
    // very privilege just checked.
    Updating = true;
    const int applicable = m_newPrivileges ? NewPrivilegeCount : OldPrivilegeCount;
    int checked = 0;
    // The search also finds the "All privileges" box and the grant option, as they sit on the same
    // panel; the tag test skips them.
    for (QCheckBox *box : paPrivs->findChildren<QCheckBox *>())
        if (TagOf(box) == 0 && box->isChecked())
            ++checked;
    // No box checked gives unchecked, the full applicable number gives checked, and a number
    // between them gives grayed.
    chAllPriv->setCheckState(checked == applicable ? Qt::Checked
                             : checked > 0 && checked < applicable ? Qt::PartiallyChecked
                                                                   : Qt::Unchecked);
    Updating = false;
    PrivilegesChanged = true;
}

void TfmNewUser::chAllPrivChange()
{
    if (Updating)
        return;
    Updating = true;
    // Read before the loop, so every box gets the same value.
    const bool all = chAllPriv->checkState() == Qt::Checked;
    for (QCheckBox *box : paPrivs->findChildren<QCheckBox *>())
        if (TagOf(box) == 0 && box->isEnabled())
            box->setChecked(all);
    Updating = false;
    PrivilegesChanged = true;
}

void TfmNewUser::FormCloseQuery(bool &CanClose)
{
    TfmDialog::FormCloseQuery(CanClose);
    if (ModalResult() != mrOk || !User)
        return;
    // Both tests that can refuse the input come before the first write, so a refused OK leaves the
    // user object as it was.
    if (edPassword->text() != edPasswordConfirm->text()) {
        ShowErrorBox(msg("sPasswordDoesNotMatch", "Password confirmation doesn't match password!"));
        CanClose = false;
        return;
    }
    if (!m_editMode) {
        // Trimmed before the comparison, so " bob " is caught as a duplicate of "bob", and the
        // trimmed values are the ones stored.
        const QString name = edName->text().trimmed(), host = edHost->text().trimmed();
        if (const auto *users = dynamic_cast<const TMyUsers *>(User->Collection())) {
            // The new account is in the list already, under the values it was made with.
            for (int i = 0; i < users->Count(); ++i) {
                const TMyUser *other = users->GetItem(i);
                // Name and host count together: bob at localhost and bob at % are two accounts.
                // The comparison respects case.
                if (other != User && other->GetName() == name && other->GetHost() == host) {
                    ShowErrorBox(FormatMessage(msg("sUserAlreadyExists", "User '%s'@'%s' already exists!"), {name, host}));
                    CanClose = false;
                    return;
                }
            }
        }
        User->SetName(name);
        User->SetHost(host);
    }
    // Without this test the placeholder's asterisks would become the password of an edited
    // account.
    if (PasswordChanged)
        User->SetPassword(edPassword->text());
    if (PrivilegesChanged) {
        // Every global privilege is written out one by one, so the server gets the list shown,
        // never ALL PRIVILEGES (which grants more on current servers).
        const int last = m_newPrivileges ? myprReplicationClient : myprAlter;
        // The grant option lies within this range, so it is granted or revoked here like the rest.
        // Without the newer privileges the loop ends at myprAlter, and those are neither granted
        // nor revoked.
        for (int p = 0; p <= last; ++p) {
            if (chPrivs[std::size_t(p)]->isChecked())
                User->GrantPrivilege(TMyPrivilege(p), kGlobal);
            else
                User->RevokePrivilege(TMyPrivilege(p), kGlobal);
        }
        if (m_newPrivileges) {
            User->Grants()->SetMaxQuestionsPerHour(edMaxQueries->value());
            User->Grants()->SetMaxUpdatesPerHour(edMaxUpdates->value());
            User->Grants()->SetMaxConnectionsPerHour(edMaxConnections->value());
        }
    }
}

bool UserDialog(TMyUser *User, bool Edit, bool NewPrivileges)
{
    std::unique_ptr<TfmNewUser> form(CreateForm<TfmNewUser>());
    // The order matters: SetEditMode reads User for the caption, and FormShow, run by ShowModal,
    // needs the user, the mode and the range in place.
    form->User = User;
    form->SetEditMode(Edit);
    form->SetNewPrivileges(NewPrivileges);
    // True means that OK passed the checks and the edits are in User; after Cancel it holds what
    // it held before.
    return form->ShowModal() == mrOk;
}

bool AddUserDialog(TMyUser *User, bool NewPrivileges)
{
    // The user passed in may already belong to its collection, since the duplicate test leaves the
    // object itself out.
    return UserDialog(User, false, NewPrivileges);
}

bool EditUserDialog(TMyUser *User, bool NewPrivileges)
{
    return UserDialog(User, true, NewPrivileges);
}
