// The hot-tracking panel, the OK/Cancel/Help and Close/Help button frames and the centred
// animation.
#include "kit/SohoBtns.h"
#include "platform/classes/Application.h"
#include "shell/CenteredAnim.h"
#include "shell/DlgForm.h"
#include "shell/OkCancelFr.h"
#include "shell/VPanel.h"
#include "tests/shell/ShellFixtures.h"

#include <QEnterEvent>
#include <QLineEdit>
#include <QMovie>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

using shellfixtures::SettingsScope;

namespace {

// Records the requests that reach the application's help command.
struct HelpRecorder {
    // Installs a handler that captures this, so the recorder has to stay at its address until the
    // destructor removes the handler. Returning true tells the application that the request was
    // handled.
    HelpRecorder()
    {
        SetApplicationHelpHandler([this](int Command, int Data) {
            requests.push_back({Command, Data});
            return true;
        });
    }
    // Clears the handler rather than restoring an earlier one, so two recorders must not overlap
    // in one test.
    ~HelpRecorder() { SetApplicationHelpHandler(nullptr); }
    std::vector<std::pair<int, int>> requests;
};

// Hosts one button frame on a form next to a line edit. The edit gives the tests a focusable
// control that is not a button, so a Return or Escape sent to it has to reach the buttons through
// the dialog. Both widgets are children of the dialog and go with it.
template <class TButtons>
class FrameDialog : public TfmDialog
{
public:
    explicit FrameDialog(int Context) : m_context(Context)
    {
        setObjectName(QStringLiteral("fmFrameDialog"));
        edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("edText"));
        edit->setGeometry(8, 8, 200, 22);
        frame = new TButtons(this);
        frame->move(280, 310);
    }
    // Supplies the topic given to the constructor; the tests expect that number back when Help is
    // clicked, and 0 stands for a form without a topic.
    void InitHelpContext() override { SetHelpContext(this, m_context); }
    QLineEdit *edit;
    TButtons *frame;

private:
    int m_context;
};

} // namespace

// Sends the events straight to the panel, with no real mouse movement. sendEvent is synchronous,
// so the log is complete as soon as each lambda returns.
TEST(VPanel, ReportsEachEntryAndLeaveOnce)
{
    QWidget parent;
    auto *panel = new TVPanel(&parent);
    EXPECT_EQ(panel->cursor().shape(), Qt::PointingHandCursor);
    std::vector<std::string> log;
    panel->OnMouseEnter = [&](QObject *Sender) { log.push_back(Sender == panel ? "enter" : "enter?"); };
    panel->OnMouseLeave = [&](QObject *Sender) { log.push_back(Sender == panel ? "leave" : "leave?"); };
    auto enter = [&] {
        QEnterEvent event(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(panel, &event);
    };
    auto leave = [&] {
        QEvent event(QEvent::Leave);
        QApplication::sendEvent(panel, &event);
    };
    leave(); // a leave before any entry is not reported
    enter();
    enter();
    EXPECT_TRUE(panel->MouseInside());
    leave();
    leave();
    EXPECT_FALSE(panel->MouseInside());
    // Five events leave two entries: the first leave, the repeated enter and the repeated leave
    // change nothing, because the panel was already in that state.
    EXPECT_EQ(log, (std::vector<std::string>{"enter", "leave"}));
}

TEST(OkCancelFrame, ButtonsEndTheDialogAndHelpGoesToTheFormsTopic)
{
    SettingsScope scope;
    HelpRecorder help;
    std::unique_ptr<FrameDialog<TOkCancelFrame>> dialog(CreateForm<FrameDialog<TOkCancelFrame>>(440));
    TOkCancelFrame *frame = dialog->frame;
    EXPECT_EQ(frame->size(), QSize(246, 26));
    // Left edges step by 85, a 75 pixel button and a 10 pixel gap; the last button ends at 170 +
    // 75 = 245, inside the 246 pixel frame.
    const std::pair<QPushButton *, int> layout[] = {{frame->buOK, 0}, {frame->buCancel, 85}, {frame->buHelp, 170}};
    for (const auto &[button, left] : layout) {
        EXPECT_EQ(button->geometry(), QRect(left, 0, 75, 24)) << button->objectName().toStdString();
        EXPECT_EQ(button->cursor().shape(), Qt::PointingHandCursor);
    }
    EXPECT_EQ(frame->buOK->text(), QStringLiteral("&OK"));
    EXPECT_EQ(frame->buCancel->text(), QStringLiteral("&Cancel"));
    EXPECT_EQ(frame->buHelp->text(), QStringLiteral("&Help"));

    // ShowModal blocks until the dialog ends, so the key press is queued beforehand and runs
    // inside the modal event loop. The same dialog is shown again for each way of ending it.
    QTimer::singleShot(0, [&] { QTest::keyClick(dialog->edit, Qt::Key_Return); });
    EXPECT_EQ(dialog->ShowModal(), mrOk) << "OK is the default button";
    QTimer::singleShot(0, [&] { QTest::keyClick(dialog->edit, Qt::Key_Escape); });
    EXPECT_EQ(dialog->ShowModal(), mrCancel) << "Cancel answers Escape";
    QTimer::singleShot(0, [&] { QTest::mouseClick(frame->buCancel, Qt::LeftButton); });
    EXPECT_EQ(dialog->ShowModal(), mrCancel);

    // Help leaves the dialog open and asks for its topic.
    QTimer::singleShot(0, [&] {
        // Help does not end the modal loop, so a second timer checks that the dialog is still
        // there and then clicks OK; without that click ShowModal would not return.
        QTest::mouseClick(frame->buHelp, Qt::LeftButton);
        QTimer::singleShot(20, [&] {
            EXPECT_TRUE(dialog->isVisible());
            QTest::mouseClick(frame->buOK, Qt::LeftButton);
        });
    });
    EXPECT_EQ(dialog->ShowModal(), mrOk);
    // The recorder has been listening since before the first ShowModal, so a single entry also
    // shows that OK, Cancel, Return and Escape asked for no help.
    EXPECT_EQ(help.requests, (std::vector<std::pair<int, int>>{{HELP_CONTEXT, 440}}));
}

TEST(OkCancelFrame, HelpOnAFormWithoutContextDoesNothing)
{
    SettingsScope scope;
    HelpRecorder help;
    std::unique_ptr<FrameDialog<TOkCancelFrame>> dialog(CreateForm<FrameDialog<TOkCancelFrame>>(0));
    dialog->frame->buHelp->click();
    // A frame that is not on a form has no topic either.
    TOkCancelFrame loose;
    // The frame has no parent here, so the click must cope with finding no form at all.
    loose.buHelp->click();
    EXPECT_TRUE(help.requests.empty());
}

// Uses a bare QDialog instead of the shell's own form class, so the buttons must also end a dialog
// through Qt's standard result codes.
TEST(OkCancelFrame, PlainDialogAcceptsAndRejects)
{
    QDialog dialog;
    auto *frame = new TOkCancelFrame(&dialog);
    QTimer::singleShot(0, [&] { frame->buOK->click(); });
    EXPECT_EQ(dialog.exec(), int(QDialog::Accepted));
    QTimer::singleShot(0, [&] { frame->buCancel->click(); });
    EXPECT_EQ(dialog.exec(), int(QDialog::Rejected));
}

// The frame has no Cancel button; buOK carries the Close caption and sits in the middle slot at
// 85, with Help at 170 as in the three-button frame.
TEST(CloseBtnFrame, CloseAnswersEscapeAndIsNotTheDefault)
{
    SettingsScope scope;
    HelpRecorder help;
    std::unique_ptr<FrameDialog<TCloseBtnFrame>> dialog(CreateForm<FrameDialog<TCloseBtnFrame>>(470));
    TCloseBtnFrame *frame = dialog->frame;
    EXPECT_EQ(frame->buCancel, nullptr);
    EXPECT_EQ(frame->buOK->text(), QStringLiteral("&Close"));
    EXPECT_EQ(frame->buOK->geometry(), QRect(85, 0, 75, 24));
    EXPECT_EQ(frame->buHelp->geometry(), QRect(170, 0, 75, 24));
    EXPECT_FALSE(frame->buOK->isDefault());

    QTimer::singleShot(0, [&] {
        // Return goes first and its effect is checked 20 ms later, while Escape comes last because
        // it ends the modal loop.
        QTest::keyClick(dialog->edit, Qt::Key_Return);
        QTimer::singleShot(20, [&] {
            EXPECT_TRUE(dialog->isVisible()) << "Enter does not close";
            QTest::mouseClick(frame->buHelp, Qt::LeftButton);
            QTest::keyClick(dialog->edit, Qt::Key_Escape);
        });
    });
    // Escape yields mrOk here, not mrCancel, because it acts through the Close button.
    EXPECT_EQ(dialog->ShowModal(), mrOk);
    EXPECT_EQ(help.requests, (std::vector<std::pair<int, int>>{{HELP_CONTEXT, 470}}));
}

TEST(CenteredAnimation, CentredInTheParentAndPlaying)
{
    // The find-folder frames are 96 x 48; halves round to the even neighbour.
    struct Case {
        // The expected corner is half the difference in size: (400 - 96) / 2 = 152 and (100 - 48)
        // / 2 = 26. The two odd sizes belong together: 0.5 going to 0 rules out rounding halves
        // up, and 1.5 going to 2 rules out truncation. A parent smaller than the animation gives a
        // negative corner, (50 - 96) / 2 = -23.
        QSize parent;
        QPoint topLeft;
    } cases[] = {
        {{400, 100}, {152, 26}},
        {{97, 49}, {0, 0}},  // 0.5 and 0.5
        {{99, 51}, {2, 2}},  // 1.5 and 1.5
        {{50, 20}, {-23, -14}}, // narrower and lower than the animation: clipped
    };
    for (const Case &c : cases) {
        QWidget parent;
        parent.resize(c.parent);
        TAnimate *animation = CreateCenteredAnimation(&parent, &parent, aviFindFolder);
        // Stops the test on a mismatch, since the expected positions are worked out from this
        // frame size.
        ASSERT_EQ(animation->FrameSize(), QSize(96, 48));
        EXPECT_EQ(animation->size(), QSize(96, 48));
        EXPECT_EQ(animation->pos(), c.topLeft) << c.parent.width() << "x" << c.parent.height();
        EXPECT_EQ(animation->parentWidget(), &parent);
        EXPECT_TRUE(animation->Active());
    }
}

TEST(CenteredAnimation, PlaysItsFramesAndIsFreedWithItsOwner)
{
    QWidget parent;
    parent.resize(200, 80);
    QPointer<TAnimate> animation;
    {
        // The owner is a separate object in an inner scope while the parent widget lives on, so
        // the pointer turning null afterwards can be put down to the owner and not to the parent.
        QObject owner;
        animation = CreateCenteredAnimation(&owner, &parent, aviFindFolder);
        EXPECT_GT(animation->FrameCount(), 1);
        const int first = animation->Movie()->currentFrameNumber();
        // Runs the event loop for up to two seconds so the movie can advance. It tests for a
        // different frame, not a higher one, so wrapping round to the start does no harm.
        EXPECT_TRUE(QTest::qWaitFor([&] { return animation->Movie()->currentFrameNumber() != first; }, 2000));
        animation->SetActive(false);
        EXPECT_FALSE(animation->Active());
    }
    EXPECT_TRUE(animation.isNull()) << "the owner frees it";
    // Without frames nothing plays.
    TAnimate none(&parent);
    none.SetCommonAVI(aviNone);
    // Asking for playback is not enough: with no frames loaded, Active stays false.
    none.SetActive(true);
    EXPECT_FALSE(none.Active());
}
