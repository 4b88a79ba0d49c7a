#pragma once

#include "shell/CommonFuncs.h"
#include "shell/OptClasses.h"

#include "platform/registry/Registry.h"
#include "tests/kit/ModalDriver.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace shellfixtures {

// A settings object of the test's own, installed as the program's while it lives.
struct SettingsScope {
    SettingsScope() { previous = SetAppSettings(&settings); }
    ~SettingsScope() { SetAppSettings(previous); }
    SettingsScope(const SettingsScope &) = delete;
    SettingsScope &operator=(const SettingsScope &) = delete;

    TAppSettings settings;
    TAppSettings *previous = nullptr;
};

// A list of registrations installed as the program's registered databases while it lives.
struct RegisteredScope {
    explicit RegisteredScope(TMyDatabases *databases) { SetRegisteredDatabases(databases); }
    ~RegisteredScope() { SetRegisteredDatabases(nullptr); }
};

// Every test starts with no product key in the test program's registry.
inline void ClearProductKey()
{
    DeleteRegistryKey(QLatin1String(PRODUCT_KEY));
}

inline bool KeyExists(const QString &key)
{
    return Registry().keyExists(key);
}

inline QStringList SubKeys(const QString &key)
{
    Registry reg;
    return reg.openKey(key, false) ? reg.getKeyNames() : QStringList{QStringLiteral("<no key>")};
}

inline QStringList ValueNames(const QString &key)
{
    Registry reg;
    return reg.openKey(key, false) ? reg.getValueNames() : QStringList{QStringLiteral("<no key>")};
}

inline void MakeKey(const QString &key, const QString &value = QString())
{
    Registry reg;
    ASSERT_TRUE(reg.openKey(key, true));
    if (!value.isEmpty())
        reg.writeInteger(value, 2);
}

inline QByteArray ReadFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

inline QString Scratch(const QString &name)
{
    return tidewell::test::ScratchDir() + QLatin1Char('/') + name;
}

} // namespace shellfixtures

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <functional>
#include <vector>

namespace shellfixtures {

// Runs Run, answering the modal dialogs it opens one step each, in order. A dialog beyond the
// steps fails the test and is cancelled; so is a dialog still open after kPatienceMs. Only dialogs that
// Which accepts are answered (all without it).
template <class Run>
auto AnswerDialogs(std::vector<std::function<void(QDialog *)>> Steps, Run &&run,
                   std::function<bool(QDialog *)> Which = {})
{
    auto remaining = std::make_shared<std::vector<std::function<void(QDialog *)>>>(std::move(Steps));
    auto last = std::make_shared<QPointer<QDialog>>();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [remaining, last, Which] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog || dialog == last->data() || !dialog->isVisible() || (Which && !Which(dialog)))
            return;
        *last = dialog;
        QTimer::singleShot(modaldriver::kPatienceMs, dialog, [dialog] { dialog->done(-1); });
        if (!QTest::qWaitForWindowActive(dialog, modaldriver::kPatienceMs))
            ADD_FAILURE() << "dialog not active";
        if (remaining->empty()) {
            ADD_FAILURE() << "unexpected dialog " << dialog->windowTitle().toStdString();
            dialog->reject();
            return;
        }
        const auto step = remaining->front();
        remaining->erase(remaining->begin());
        step(dialog);
    });
    poll.start(10);
    auto result = run();
    EXPECT_TRUE(remaining->empty()) << remaining->size() << " dialog(s) never came";
    return result;
}

// Runs Run, answering every message box it shows with Result (mrOk, mrYes ...); the boxes' texts
// in the order shown.
template <class Run>
QStringList AnswerMessageBoxes(int Result, Run &&run)
{
    QStringList texts;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        if (auto *label = dialog->findChild<QLabel *>(QStringLiteral("Message")))
            texts << label->text();
        dialog->done(Result);
    });
    poll.start(5);
    run();
    return texts;
}

// A key pressed where the dialog's focus is.
inline void PressKey(QDialog *Dialog, Qt::Key Key)
{
    QTest::keyClick(Dialog->focusWidget() ? Dialog->focusWidget() : static_cast<QWidget *>(Dialog), Key);
}

} // namespace shellfixtures
