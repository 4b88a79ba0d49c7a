#pragma once

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <functional>

// Drives the modal dialogs that the kit shows from inside a call.

namespace modaldriver {

// Hands the next modal dialog of type Form to Act once it is active. A dialog still open 5 s
// after Act returned is ended with -1, so a failing test cannot hang; the time counts from Act's
// end because an Act that drives further dialogs can take longer than that on a loaded machine.
// A dialog that has not appeared within 10 s is no longer waited for.
template <class Form>
void OnNextModal(std::function<void(Form *)> Act)
{
    auto *poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, Act] {
        auto *form = qobject_cast<Form *>(QApplication::activeModalWidget());
        if (!form)
            return;
        poll->stop();
        poll->deleteLater();
        EXPECT_TRUE(QTest::qWaitForWindowActive(form));
        QPointer<Form> guard(form);
        Act(form);
        if (guard && guard->isVisible())
            QTimer::singleShot(5000, form, [guard] {
                if (guard && guard->isVisible())
                    guard->done(-1);
            });
    });
    poll->start(10);
    QTimer::singleShot(10000, poll, [poll] {
        poll->stop();
        poll->deleteLater();
    });
}

// Runs Show, which opens a modal dialog of type Form and returns once it closed, with Act
// answering the dialog.
template <class Form, class Show>
auto WhileModal(std::function<void(Form *)> Act, Show &&show)
{
    OnNextModal<Form>(std::move(Act));
    return show();
}

// Answers, with Act, every modal dialog of type Form that is active while it lives: for a dialog
// that may or may not come, without a poll that outlives the test and answers another one.
template <class Form>
class ModalAnswerer
{
public:
    explicit ModalAnswerer(std::function<void(Form *)> Act)
    {
        QObject::connect(&m_poll, &QTimer::timeout, [this, Act] {
            if (auto *form = qobject_cast<Form *>(QApplication::activeModalWidget()); form && form->isVisible()) {
                ++Count;
                Act(form);
            }
        });
        m_poll.start(10);
    }
    int Count = 0;

private:
    QTimer m_poll;
};

// Processes events until Condition holds; False after TimeoutMs.
inline bool WaitUntil(const std::function<bool()> &Condition, int TimeoutMs = 5000)
{
    for (int waited = 0; !Condition(); waited += 10) {
        if (waited >= TimeoutMs)
            return false;
        QTest::qWait(10);
    }
    return true;
}

} // namespace modaldriver
