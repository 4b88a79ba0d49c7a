/*
 * Polls every 10 ms for an active modal message box, records its text and closes it; the timer
 * keeps firing inside the box's own event loop, so code blocked on the box carries on.
 */
#pragma once

#include "kit/SohoBtns.h"
#include "kit/SohoMessageDlg.h"

#include <QApplication>
#include <QLabel>
#include <QStringList>
#include <QTimer>

// Answers every message box while it lives with Answer and keeps their texts.
class MessageBoxes
{
public:
    explicit MessageBoxes(int Answer = mrYes) : m_answer(Answer)
    {
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            auto *box = qobject_cast<TMessageForm *>(QApplication::activeModalWidget());
            // done() hides the box, so one already answered isn't recorded twice.
            if (!box || box->isHidden())
                return;
            auto *label = box->findChild<QLabel *>(QStringLiteral("Message"));
            texts << (label ? label->text() : QString());
            box->done(m_answer);
        });
        m_poll.start(10);
    }
    QStringList texts;

private:
    QTimer m_poll;
    int m_answer;
};

