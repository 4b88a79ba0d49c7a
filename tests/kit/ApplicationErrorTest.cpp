#include "kit/SohoBtns.h"
#include "kit/SohoMessageDlg.h"
#include "platform/Exception.h"
#include "tests/kit/ModalDriver.h"

#include <QLabel>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <stdexcept>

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

} // namespace

TEST(ApplicationErrors, AnExceptionFromAClickHandlerIsShownAndTheProgramGoesOn)
{
    QWidget window;
    auto *button = new TsohoBitBtn(&window);
    button->setText(QStringLiteral("Go"));
    button->setGeometry(10, 10, 80, 30);
    int clicks = 0;
    QObject::connect(button, &TsohoBitBtn::clicked, [&clicks] {
        if (++clicks == 1)
            throw EConvertError(QStringLiteral("'abc' is not a valid number"));
    });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    ErrorBoxes boxes;
    boxes.expectOne();
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(modaldriver::WaitUntil([&] { return !boxes.messages.isEmpty() && !QApplication::activeModalWidget(); }));
    EXPECT_EQ(boxes.messages, QStringList{QStringLiteral("'abc' is not a valid number")});

    // The next click runs the handler again, with no box.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 2);
    QTest::qWait(50);
    EXPECT_EQ(boxes.messages.size(), 1);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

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
