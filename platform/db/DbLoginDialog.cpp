/*
 * Asks for a user name and password in a modal dialog and hands them back through reference
 * parameters. DbConnectionLoginPrompt picks the caption from the connection and passes on to
 * DbLoginDialog, which runs the form and copies its fields out after OK. Cancel leaves the
 * caller's strings untouched.
 */
#include "platform/db/DbLoginDialog.h"

#include "platform/db/DbConnection.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

TDbLoginForm::TDbLoginForm(const QString &DatabaseName, const QString &UserName, QWidget *Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("LoginDialog"));
    setWindowTitle(QStringLiteral("Database Login"));
    setModal(true);

    auto *layout = new QVBoxLayout(this);
    auto *database = new QGroupBox(this);
    auto *form = new QFormLayout(database);
    lbDatabaseName = new QLabel(DatabaseName, database);
    lbDatabaseName->setObjectName(QStringLiteral("lbDatabaseName"));
    // A label otherwise guesses the format, and a name that looks like markup would be rendered
    // instead of shown as it is.
    lbDatabaseName->setTextFormat(Qt::PlainText);
    form->addRow(QStringLiteral("Database:"), lbDatabaseName);
    edUserName = new QLineEdit(UserName, database);
    edUserName->setObjectName(QStringLiteral("edUserName"));
    edUserName->setMaxLength(255);
    // The form layout makes the label the edit's buddy, so the "&" shortcut moves the focus into
    // the edit.
    form->addRow(QStringLiteral("&User Name:"), edUserName);
    edPassword = new QLineEdit(database);
    edPassword->setObjectName(QStringLiteral("edPassword"));
    edPassword->setEchoMode(QLineEdit::Password);
    edPassword->setMaxLength(255);
    form->addRow(QStringLiteral("&Password:"), edPassword);
    layout->addWidget(database);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("Buttons"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // The window keeps to the size the layout asks for and cannot be resized, so the minimum width
    // set next decides how wide the edits are.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    edUserName->setMinimumWidth(fontMetrics().averageCharWidth() * 30);

    (UserName.isEmpty() ? edUserName : edPassword)->setFocus();
}

QString TDbLoginForm::UserName() const
{
    return edUserName->text();
}

QString TDbLoginForm::Password() const
{
    return edPassword->text();
}

bool DbLoginDialog(const QString &DatabaseName, QString &UserName, QString &Password)
{
    // Without an active window the parent is null and the dialog stands on its own.
    TDbLoginForm form(DatabaseName, UserName, QApplication::activeWindow());
    if (form.exec() != QDialog::Accepted)
        return false;
    UserName = form.UserName();
    Password = form.Password();
    return true;
}

bool DbConnectionLoginPrompt(DbConnection &Connection, QString &Login, QString &Password)
{
    // Both conditions matter: a database name without the flag, or the flag without a name, shows
    // the host instead.
    const bool opensDatabase = Connection.HasClientFlag(dbcfConnectWithDb) && !Connection.Database().isEmpty();
    const QString caption = opensDatabase ? Connection.Database() : Connection.Host();
    return DbLoginDialog(caption, Login, Password);
}
