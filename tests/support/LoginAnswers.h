#pragma once

#include "platform/db/DbLoginDialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

// Answers every login dialog shown while it lives as a user would: notes what it showed, types
// into its fields (the user name only when TypeUser is set: it replaces what is there) and presses
// OK or Cancel.
class LoginAnswers
{
public:
    struct Seen {
        QString database;
        QString user;
        QString password;
        QString focused; // the object name of the field that had the cursor
        bool passwordHidden = false;
    };

    LoginAnswers(bool Confirm, const QString &Password, const QString *TypeUser = nullptr)
        : m_confirm(Confirm), m_password(Password), m_typeUser(TypeUser ? *TypeUser : QString()),
          m_replaceUser(TypeUser != nullptr)
    {
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            auto *form = qobject_cast<TDbLoginForm *>(QApplication::activeModalWidget());
            if (!form || !form->isVisible() || form->property("answered").toBool())
                return;
            form->setProperty("answered", true);
            Seen seen;
            seen.database = form->lbDatabaseName->text();
            seen.user = form->edUserName->text();
            seen.password = form->edPassword->text();
            seen.passwordHidden = form->edPassword->echoMode() == QLineEdit::Password;
            if (QWidget *focus = form->focusWidget())
                seen.focused = focus->objectName();
            shown << seen;
            if (m_replaceUser) {
                form->edUserName->setFocus();
                form->edUserName->selectAll();
                QTest::keyClick(form->edUserName, Qt::Key_Delete);
                QTest::keyClicks(form->edUserName, m_typeUser);
            }
            QTest::keyClicks(form->edPassword, m_password);
            auto *buttons = form->findChild<QDialogButtonBox *>(QStringLiteral("Buttons"));
            QTest::mouseClick(buttons->button(m_confirm ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel),
                              Qt::LeftButton);
        });
        m_poll.start(10);
    }

    QList<Seen> shown;

private:
    QTimer m_poll;
    bool m_confirm;
    QString m_password;
    QString m_typeUser;
    bool m_replaceUser;
};
