#pragma once

#include "tests/shell/ShellFixtures.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QTest>

namespace regfixtures {

// The text of a message box.
inline QString MessageOf(QDialog *Box)
{
    auto *label = Box->findChild<QLabel *>(QStringLiteral("Message"));
    return label ? label->text() : QStringLiteral("<no message>");
}

// Clicks a button once the current handler has returned (the click may open a nested dialog).
inline void ClickLater(QAbstractButton *Button)
{
    QMetaObject::invokeMethod(Button, [Button] { QTest::mouseClick(Button, Qt::LeftButton); }, Qt::QueuedConnection);
}

// Runs Run, which shows one message box; the box's text (it is closed with OK).
template <class Run>
QString BoxShownBy(Run &&run)
{
    QString shown;
    shellfixtures::AnswerDialogs({[&](QDialog *Box) {
                                     shown = MessageOf(Box);
                                     Box->accept();
                                 }},
                                 [&] {
                                     run();
                                     return 0;
                                 });
    return shown;
}

} // namespace regfixtures
