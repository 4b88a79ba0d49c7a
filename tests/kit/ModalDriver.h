#pragma once

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <functional>

// Drives the modal dialogs that the kit shows from inside a call.

namespace modaldriver {

// How long a test waits for a dialog, a window or a condition before it gives up. Only a failing
// test ever reaches it; it is long so that a machine under heavy load (the suite runs with many
// jobs beside other work) never fails a sound test, and short enough that a failing one ends.
inline constexpr int kPatienceMs = 60000;

// Hands the next modal dialog of type Form to Act once it is active. A dialog still open
// kPatienceMs after Act returned is ended with -1, so a failing test cannot hang; the time counts
// from Act's end because an Act that drives further dialogs can take long on a loaded machine. A
// dialog that has not appeared within kPatienceMs is no longer waited for.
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
        EXPECT_TRUE(QTest::qWaitForWindowActive(form, kPatienceMs));
        QPointer<Form> guard(form);
        Act(form);
        if (guard && guard->isVisible())
            QTimer::singleShot(kPatienceMs, form, [guard] {
                if (guard && guard->isVisible())
                    guard->done(-1);
            });
    });
    poll->start(10);
    QTimer::singleShot(kPatienceMs, poll, [poll] {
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
inline bool WaitUntil(const std::function<bool()> &Condition, int TimeoutMs = kPatienceMs)
{
    const QDeadlineTimer deadline(TimeoutMs);
    while (!Condition()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(10);
    }
    return true;
}

} // namespace modaldriver
