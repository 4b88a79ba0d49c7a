#pragma once

#include "shell/ExpertF.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QStackedWidget;
class TMyDatabase;

// The Create Database wizard: the new database's name and the account that creates it, then the
// CREATE DATABASE statement the database object will run; Create runs it through the object's
// commit (on a connection that opens no database).
class TfmCreateDB : public TfmExpert
{
    Q_OBJECT
public:
    explicit TfmCreateDB(QWidget *Owner = nullptr);

    void InitHelpContext() override;
    void FormCreate() override;
    void FormShow() override;
    void FormClose(TCloseAction &Action) override;

    // The new database (not owned).
    TMyDatabase *Database = nullptr;

    QStackedWidget *pcWizard = nullptr;
    QWidget *tsGeneral = nullptr;
    QWidget *tsCreateDB = nullptr;
    QLineEdit *edDBName = nullptr;
    QComboBox *cbHost = nullptr;
    QLineEdit *edPort = nullptr;
    QLineEdit *edLogin = nullptr;
    QLineEdit *edPassword = nullptr;
    QCheckBox *cbRegister = nullptr;
    QPlainTextEdit *mmRes = nullptr;

    // The step list's veto: the wizard base's, and only while the four texts are filled in.
    bool CreateDBChanging(QObject *Sender, int &NextPage);
    // The five texts into the database object, and the statement it would run into the memo.
    void ApplyTexts();
    void UpdateFinish();
    void FinishBClick();

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    QStringList m_hosts;
};

// Presets Database (name "new_db"; the current database's server and account, else localhost,
// 3306, root), runs the wizard on it and answers whether it created the database; RegisterAfter
// tells whether the user asked to register it. False at once without a database.
bool CreateDatabaseWizard(TMyDatabase *Database, bool &RegisterAfter);
