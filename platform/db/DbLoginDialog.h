#pragma once

#include <QDialog>
#include <QString>

class DbConnection;
class QLabel;
class QLineEdit;

// The database login question: a modal dialog that names the database (or the host), holds the
// user name (prefilled) and an empty password field, and OK and Cancel. The cursor starts in the
// user name when that is empty, else in the password.
class TDbLoginForm : public QDialog
{
    Q_OBJECT
public:
    TDbLoginForm(const QString &DatabaseName, const QString &UserName, QWidget *Parent = nullptr);

    QString UserName() const;
    QString Password() const;

    QLabel *lbDatabaseName = nullptr;
    QLineEdit *edUserName = nullptr;
    QLineEdit *edPassword = nullptr;
};

// Shows the form for DatabaseName with UserName prefilled. Confirmed: true, and UserName and
// Password take the entered values. Cancelled: false, and both stay as they were.
bool DbLoginDialog(const QString &DatabaseName, QString &UserName, QString &Password);

// The connection layer's login prompt on this dialog: the connection's database as caption, or
// its host when it opens none.
bool DbConnectionLoginPrompt(DbConnection &Connection, QString &Login, QString &Password);
