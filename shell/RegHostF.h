#pragma once

#include "platform/db/DbConnection.h"
#include "shell/ExpertF.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QStackedWidget;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TBrowseEdit;
class TMyDualList;

// The Register Host wizard: the connection to a server (optionally through the SSH tunnel), the
// databases picked from the server's list, and the alias and options of each. It registers
// nothing itself: after OK the caller reads the connection from Database (host, port, user name,
// password), the SSH settings from the connection page, and one row of tlDatabases per database.

// The values of a row of tlDatabases, by column.
namespace HostRow {
inline constexpr int Name = 0;
inline constexpr int Alias = 1;
inline constexpr int Charset = 2;
inline constexpr int LoginPrompt = 3;
inline constexpr int MetaDir = 4;
inline constexpr int ExportDir = 5;
inline constexpr int MetaLog = 6;
inline constexpr int MetaLogFile = 7;
inline constexpr int SQLLog = 8;
inline constexpr int SQLLogFile = 9;
inline constexpr int SSL = 10;
inline constexpr int Compress = 11;
inline constexpr int Interactive = 12;
inline constexpr int ImportDir = 13;
inline constexpr int HTMLDir = 14;
inline constexpr int Count = 15;
} // namespace HostRow

class TfmRegisterHost : public TfmExpert
{
    Q_OBJECT
public:
    explicit TfmRegisterHost(QWidget *Owner = nullptr);
    ~TfmRegisterHost() override;

    void FormCreate() override;
    void InitHelpContext() override;
    void FormCloseQuery(bool &CanClose) override;

    void ExpertTreeChange();
    // Runs before the wizard moves to page NewPage; False keeps it where it is.
    bool pcWizardChanging(int NewPage);
    void FinishBClick();
    void cbHostChange();
    void chSSHEnabledChange();
    void dlDatabasesAddItem(const QString &Item);
    void dlDatabasesRemoveItem(const QString &Item);
    void tlDatabasesChangeNode();
    void tlDatabasesSelectedCountChange();
    // Enter writes the edit's text into its value of the selected rows; Escape restores the edit
    // from the focused row. True when the key was taken.
    bool EditKeyDown(QLineEdit *Edit, int Key);

    // The value index an option edit writes (-1 for other controls).
    int ValueIndexOf(const QWidget *Edit) const;

    QStackedWidget *pcWizard = nullptr;
    QWidget *tsConnectionInfo = nullptr;
    QWidget *tsDatabases = nullptr;
    QWidget *tsOptions = nullptr;

    QComboBox *cbHost = nullptr;
    QSpinBox *edPort = nullptr;
    QLineEdit *edLogin = nullptr;
    QLineEdit *edPassword = nullptr;
    QCheckBox *chSSHEnabled = nullptr;
    QLineEdit *edSSHHost = nullptr;
    QSpinBox *edRemotePort = nullptr;
    QLineEdit *edSSHLogin = nullptr;
    QLineEdit *edSSHPassword = nullptr;
    QLineEdit *edRemoteHost = nullptr;

    TMyDualList *dlDatabases = nullptr;

    QTreeWidget *tlDatabases = nullptr;
    QTabWidget *pcOptions = nullptr;
    QLabel *laAlias = nullptr;
    QLineEdit *edAlias = nullptr;
    QComboBox *cbCharset = nullptr;
    QCheckBox *chLogin = nullptr;
    QCheckBox *chUseSSL = nullptr;
    QCheckBox *chUseCompress = nullptr;
    QCheckBox *chInteractive = nullptr;
    TBrowseEdit *edMetaDir = nullptr;
    TBrowseEdit *edExportDir = nullptr;
    TBrowseEdit *edImportDir = nullptr;
    TBrowseEdit *edHTMLDir = nullptr;
    QCheckBox *chMetaLog = nullptr;
    QLabel *laMetaLog = nullptr;
    TBrowseEdit *edMetaLog = nullptr;
    QCheckBox *chSQLLog = nullptr;
    QLabel *laSQLLog = nullptr;
    TBrowseEdit *edSQLLog = nullptr;

    // The server connection; Database.Session() is its transaction.
    DbConnection Database;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    struct TSSHValues {
        bool Enabled = false;
        QString Login, Password, Host, RemoteHost;
        int RemotePort = 0;
        bool operator==(const TSSHValues &) const = default;
    };
    TSSHValues sshValues() const;
    void loadDatabases();
    void buildRows();
    // Writes Value into column Index of every selected row.
    void writeSelected(int Index, const QString &Value);
    void writeCheck(QCheckBox *Box, int Index);
    void writeEdit(QLineEdit *Edit);
    void updateNext();

    bool m_updating = false;
    bool m_loaded = false;
    bool m_changingStep = false;
    TSSHValues m_loadedSSH;
    QStringList m_hosts;
};
