#pragma once

#include "shell/DlgForm.h"

#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QWidget;
class TMyUser;

// The account dialog: name, host, password with its confirmation, the global privileges (on
// "*.*") and, on servers that have them, the newer privileges and the hourly limits. It changes
// only the account object; the caller sends the changes to the server.
class TfmNewUser : public TfmDialog
{
    Q_OBJECT
public:
    // The boxes by privilege number (myprSelect .. myprReplicationClient).
    static constexpr int PrivilegeCount = 21;
    // The privileges without the grant option: 13 of the older servers, 20 with the newer ones.
    static constexpr int OldPrivilegeCount = 13;
    static constexpr int NewPrivilegeCount = 20;

    explicit TfmNewUser(QWidget *Owner = nullptr);

    QLabel *laName = nullptr;
    QLineEdit *edName = nullptr;
    QLabel *laPassword = nullptr;
    QLineEdit *edPassword = nullptr;
    QLabel *laPasswordConfirm = nullptr;
    QLineEdit *edPasswordConfirm = nullptr;
    QLabel *laHost = nullptr;
    QLineEdit *edHost = nullptr;
    QLabel *laGlobalPrivs = nullptr;
    QWidget *paPrivs = nullptr;
    std::array<QCheckBox *, PrivilegeCount> chPrivs{};
    QCheckBox *chGrantPriv = nullptr;
    QCheckBox *chAllPriv = nullptr;
    QLabel *laMaxQueries = nullptr;
    QSpinBox *edMaxQueries = nullptr;
    QLabel *laMaxUpdates = nullptr;
    QSpinBox *edMaxUpdates = nullptr;
    QLabel *laMaxConnections = nullptr;
    QSpinBox *edMaxConnections = nullptr;
    QPushButton *buOK = nullptr;
    QPushButton *buCancel = nullptr;
    QPushButton *buHelp = nullptr;

    TMyUser *User = nullptr;
    bool Updating = false;
    bool PasswordChanged = false;
    bool PrivilegesChanged = false;
    bool EditMode() const { return m_editMode; }
    bool NewPrivileges() const { return m_newPrivileges; }

    void InitHelpContext() override;
    // Edit mode: caption "Edit User 'name'@'host'", the password edits keep their placeholder;
    // add mode: caption "Add User", the password edits empty.
    void SetEditMode(bool Edit);
    // Enables the seven newer privileges and the limits.
    void SetNewPrivileges(bool Value);
    void FormShow() override;
    // OK checks the confirmation and, when adding, that the account is new; then writes the
    // name, host, password and privileges into the account.
    void FormCloseQuery(bool &CanClose) override;

    void PrivCChange();
    void chAllPrivChange();

    // The fixed text the password edits hold in edit mode; it is never sent.
    static QString PasswordPlaceholder();

private:
    void CreateControls();

    bool m_editMode = false;
    bool m_newPrivileges = false;
};

// The dialog on an account; True when it closed with OK.
bool UserDialog(TMyUser *User, bool Edit, bool NewPrivileges);
bool AddUserDialog(TMyUser *User, bool NewPrivileges);
bool EditUserDialog(TMyUser *User, bool NewPrivileges);
