#include "kit/SohoBtns.h"
#include "kit/SohoLabel.h"
#include "kit/SohoMessageDlg.h"
#include "platform/Exception.h"
#include "tests/kit/ModalDriver.h"

#include <QLabel>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>

namespace {

// Answers the next error box with OK and keeps its message; counts the boxes shown.
struct ErrorBoxes {
    QStringList messages;
    void expectOne()
    {
        modaldriver::OnNextModal<TMessageForm>([this](TMessageForm *form) {
            const auto *label = form->findChild<QLabel *>(QStringLiteral("Message"));
            messages << (label ? label->text() : QStringLiteral("<no message label>"));
            QTest::keyClick(form, Qt::Key_Return);
        });
    }
};

// Each of the kit's clickable controls, with a click handler connected that throws on its first run.
struct Clickable {
    const char *name;
    std::function<QWidget *(QWidget *Parent, const std::function<void()> &Handler)> make;
};

// Test names carry the control's name.
void PrintTo(const Clickable &Control, std::ostream *Out)
{
    *Out << Control.name;
}

template <class T> QWidget *MakeClickable(QWidget *Parent, const std::function<void()> &Handler)
{
    auto *control = new T(Parent);
    control->SetCaption(QStringLiteral("Go"));
    QObject::connect(control, &T::clicked, Handler);
    return control;
}

class ClickHandlerErrors : public ::testing::TestWithParam<Clickable>
{
};

} // namespace

// The handler's exception is shown in the error box and the control goes on working. Under the
// sanitizers this also checks that the exception leaves nothing behind on its way.
TEST_P(ClickHandlerErrors, AnExceptionFromAClickHandlerIsShownAndTheProgramGoesOn)
{
    QWidget window;
    int clicks = 0;
    QWidget *control = GetParam().make(&window, [&clicks] {
        if (++clicks == 1)
            throw EConvertError(QStringLiteral("'abc' is not a valid number"));
    });
    control->setGeometry(10, 10, 80, 30);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    ErrorBoxes boxes;
    boxes.expectOne();
    QTest::mouseClick(control, Qt::LeftButton);
    ASSERT_TRUE(modaldriver::WaitUntil([&] { return !boxes.messages.isEmpty() && !QApplication::activeModalWidget(); }));
    EXPECT_EQ(boxes.messages, QStringList{QStringLiteral("'abc' is not a valid number")});
    EXPECT_EQ(clicks, 1);

    // The next click runs the handler again, once, with no box.
    QTest::mouseClick(control, Qt::LeftButton);
    EXPECT_EQ(clicks, 2);
    QTest::qWait(50);
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(boxes.messages.size(), 1);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(ApplicationErrors, ClickHandlerErrors,
                         ::testing::Values(Clickable{"BitBtn", &MakeClickable<TsohoBitBtn>},
                                           Clickable{"SpeedButton", &MakeClickable<TsohoSpeedButton>},
                                           Clickable{"Label", &MakeClickable<TsohoLabel>}),
                         [](const ::testing::TestParamInfo<Clickable> &Info) { return std::string(Info.param.name); });

TEST(ApplicationErrors, AnExceptionFromATimerShowsItsText)
{
    ErrorBoxes boxes;
    boxes.expectOne();
    bool after = false;
    QTimer::singleShot(0, [] { throw std::runtime_error("disk full"); });
    QTimer::singleShot(20, [&after] { after = true; });
    ASSERT_TRUE(modaldriver::WaitUntil([&] { return after && !boxes.messages.isEmpty(); }));
    EXPECT_EQ(boxes.messages, QStringList{QStringLiteral("disk full")});
}
