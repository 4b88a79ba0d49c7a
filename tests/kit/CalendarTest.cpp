/*
 * Checks the calendar component, its modal date and time dialog, the month widget and the one-call
 * helpers. The component is driven directly for its range and time rules. The dialog is driven
 * through modaldriver::WhileModal, which takes one callback that works on the open form and a
 * second that opens it, and hands back the bool that tells picked from cancelled. Within a test
 * the steps build on each other: a date left by one dialog is the starting value of the next, so
 * reordering them changes the expected numbers.
 */
#include "kit/KitImages.h"
#include "kit/SoCalendar.h"
#include "kit/SohoBtns.h"
#include "kit/SohoLabel.h"
#include "tests/kit/ModalDriver.h"

#include <QScreen>
#include <QTimeEdit>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// A date value without a time of day, used for bounds and for comparing with Date() and EndDate().
TDateTime day(int Y, int M, int D)
{
    return DateToValue(QDate(Y, M, D));
}

// A date value with hours and minutes; the seconds are zero, so equal arguments give equal values.
TDateTime moment(int Y, int M, int D, int H, int Min)
{
    return DateTimeToValue(QDateTime(QDate(Y, M, D), QTime(H, Min)));
}

} // namespace

TEST(Calendar, RangeRules)
{
    TsohoCalendar calendar;
    calendar.SetDateTime(moment(2004, 3, 1, 14, 30));

    // A minimum after the date raises the date to it; the time stays.
    calendar.SetMinDate(day(2004, 3, 11));
    // The date of 1 March lies below the new minimum of 11 March, so the day moves up while 14:30
    // is kept.
    EXPECT_EQ(calendar.DateTime(), moment(2004, 3, 11, 14, 30));
    // A maximum before the minimum is refused, naming the minimum; nothing changes.
    try {
        // 5 March is before the minimum of 11 March, so the setter has to throw; reaching FAIL()
        // means that it took the value.
        calendar.SetMaxDate(day(2004, 3, 5));
        FAIL() << "a maximum before the minimum was taken";
    } catch (const EsohoCalendarException &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Selected date is less than range minimum 3/11/2004"));
    }
    // A bound of 0.0 means that none is set: the refused call stored nothing.
    EXPECT_EQ(calendar.MaxDate(), 0.0);

    calendar.SetMaxDate(day(2004, 3, 20));
    // The same rule from the other side: 21 March as a minimum would lie past the maximum of 20
    // March.
    EXPECT_THROW(calendar.SetMinDate(day(2004, 3, 21)), EsohoCalendarException);
    try {
        calendar.SetDate(day(2004, 3, 25));
        FAIL() << "a date past the maximum was taken";
    } catch (const EsohoCalendarException &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Selected date is not of permissible range 3/20/2004"));
    }
    // One day below the minimum is refused as well. After both refusals the date is still the 11
    // March that the minimum had forced.
    EXPECT_THROW(calendar.SetDate(day(2004, 3, 10)), EsohoCalendarException);
    EXPECT_EQ(calendar.Date(), day(2004, 3, 11));

    // Date keeps the time, Time keeps the date; DateTime is taken as it is.
    calendar.SetDate(day(2004, 3, 15));
    EXPECT_EQ(calendar.DateTime(), moment(2004, 3, 15, 14, 30));
    calendar.SetTime(TimeToValue(QTime(8, 0)));
    EXPECT_EQ(calendar.DateTime(), moment(2004, 3, 15, 8, 0));

    // The end of a range is kept only with MultiSelect; turning it on starts at DateTime.
    calendar.SetEndDate(day(2004, 3, 18));
    EXPECT_EQ(calendar.EndDate(), 0.0);
    calendar.SetMultiSelect(true);
    EXPECT_EQ(calendar.EndDate(), day(2004, 3, 15));
    // Noon is passed in on purpose: the end is kept as a bare day, and the start in DateTime keeps
    // its own 8:00.
    calendar.SetEndDate(moment(2004, 3, 18, 12, 0));
    EXPECT_EQ(calendar.EndDate(), day(2004, 3, 18));
    EXPECT_EQ(calendar.DateTime(), moment(2004, 3, 15, 8, 0));
    // A narrower range brings the end inside it.
    calendar.SetMaxDate(day(2004, 3, 16));
    // The end of 18 March is past the new maximum, so it is pulled back to 16 March. The start on
    // 15 March is still in range and does not move.
    EXPECT_EQ(calendar.EndDate(), day(2004, 3, 16));
    calendar.SetMultiSelect(false);
    EXPECT_EQ(calendar.EndDate(), 0.0);
}

TEST(Calendar, ColoursAssign)
{
    TsohoMonthCalColors a, b;
    // One colour is written by index and one through its named setter, so the comparison below
    // covers both ways of storing.
    a.SetColor(TsohoMonthCalColors::TitleBackIndex, QColor(Qt::darkGreen));
    a.SetTrailingTextColor(QColor(Qt::yellow));
    b.Assign(&a);
    for (int i = 0; i < TsohoMonthCalColors::Count; ++i)
        EXPECT_EQ(b.Color(i), a.Color(i)) << i;
    EXPECT_EQ(b.TitleBackColor(), QColor(Qt::darkGreen));
    // A source of an unrelated class has to be refused with a message that names both the source
    // and the target class.
    TBitmap bitmap;
    try {
        b.Assign(&bitmap);
        FAIL() << "a bitmap was assigned to the colours";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Cannot assign a TBitmap to a TsohoMonthCalColors"));
    }
}

TEST(Calendar, DialogLayoutCaptionsAndResults)
{
    TsohoCalendar calendar;
    calendar.SetDateTime(moment(2004, 3, 15, 14, 30));
    calendar.SetMinDate(day(2004, 3, 1));
    calendar.SetWeekNumbers(true);
    calendar.SetFirstDayOfWeek(dowMonday);

    // Picking a date: the date changes, the time stays.
    QString caption;
    // The form is used only inside the callback, so what it shows is copied out to locals. Their
    // starting values differ from the expected ones, so a callback that did not run would make the
    // checks fail.
    QDate minimum;
    bool timeShown = true;
    Qt::DayOfWeek firstDay = Qt::Sunday;
    QCalendarWidget::VerticalHeaderFormat weeks = QCalendarWidget::NoVerticalHeader;
    int height = 0;
    bool picked = modaldriver::WhileModal<TSoCalendarForm>(
        [&](TSoCalendarForm *form) {
            caption = form->windowTitle();
            minimum = form->MonthE->minimumDate();
            timeShown = form->TimeP->isVisible();
            firstDay = form->MonthE->firstDayOfWeek();
            weeks = form->MonthE->verticalHeaderFormat();
            height = form->height();
            // Nothing reaches the component until OK is clicked; the new day then replaces the
            // 15th in the calendar's value and 14:30 stays.
            form->MonthE->setSelectedDate(QDate(2004, 3, 20));
            QTest::mouseClick(form->OkB, Qt::LeftButton);
        },
        [&] { return calendar.ExecuteDate(); });
    EXPECT_TRUE(picked);
    EXPECT_EQ(caption, QStringLiteral("Select date"));
    EXPECT_EQ(minimum, QDate(2004, 3, 1));
    EXPECT_FALSE(timeShown);
    EXPECT_EQ(firstDay, Qt::Monday);
    EXPECT_EQ(weeks, QCalendarWidget::ISOWeekNumbers);
    EXPECT_GE(height, 157 + 32);
    EXPECT_EQ(calendar.DateTime(), moment(2004, 3, 20, 14, 30));

    // The time picker alone: the calendar panel is hidden, the height is that of the other two.
    QString label;
    picked = modaldriver::WhileModal<TSoCalendarForm>(
        [&](TSoCalendarForm *form) {
            caption = form->windowTitle();
            height = form->height();
            label = form->TimeL->Caption();
            EXPECT_FALSE(form->CalendarP->isVisible());
            EXPECT_EQ(form->TimeE->time(), QTime(14, 30));
            // The label is tied to the time edit, so its accelerator would lead there.
            EXPECT_EQ(form->TimeL->FocusControl(), form->TimeE);
            // The time is changed before Escape so that the check after the dialog shows the edit
            // being dropped: the component still holds 14:30, not 9:45.
            form->TimeE->setTime(QTime(9, 45));
            QTest::keyClick(form, Qt::Key_Escape);
        },
        [&] { return calendar.ExecuteTime(); });
    EXPECT_FALSE(picked);
    EXPECT_EQ(caption, QStringLiteral("Select time"));
    EXPECT_EQ(label, QStringLiteral("Time"));
    // (the time edit may be taller than designed: as tall as its font needs)
    EXPECT_GE(height, 29 + 32);
    // With the calendar panel hidden the form is at least 29 + 32 = 61 high, but below the 189
    // that the date dialog needs.
    EXPECT_LT(height, 157 + 32);
    EXPECT_EQ(calendar.DateTime(), moment(2004, 3, 20, 14, 30));

    // Both, under the component's own caption.
    calendar.SetCaption(QStringLiteral("Due"));
    picked = modaldriver::WhileModal<TSoCalendarForm>(
        [&](TSoCalendarForm *form) {
            caption = form->windowTitle();
            EXPECT_TRUE(form->CalendarP->isVisible() && form->TimeP->isVisible());
            form->MonthE->setSelectedDate(QDate(2004, 4, 2));
            form->TimeE->setTime(QTime(9, 45));
            // Return in the time edit accepts the dialog just as OK does, and both the day and the
            // time are taken over.
            QTest::keyClick(form->TimeE, Qt::Key_Return);
        },
        [&] { return calendar.ExecuteDateTime(); });
    EXPECT_TRUE(picked);
    EXPECT_EQ(caption, QStringLiteral("Due"));
    EXPECT_EQ(calendar.DateTime(), moment(2004, 4, 2, 9, 45));
}

TEST(Calendar, DialogPlacement)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QWidget window;
    // The window covers the whole screen, so a child can be put close to the screen's edge.
    window.setGeometry(0, 0, screen.width(), screen.height());
    auto *middle = new QWidget(&window);
    middle->setGeometry(100, 100, 120, 21);
    auto *corner = new QWidget(&window);
    // The anchor begins 50 pixels from the right and 30 from the bottom, which leaves no room for
    // the dialog under it.
    corner->setGeometry(screen.width() - 50, screen.height() - 30, 40, 21);
    window.show();
    // Global positions are compared below, so the window must be on the screen first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // Opens the dialog for an anchor, notes its position and, if asked, its size, then rejects it.
    // The size is needed because the expected corner and centre depend on it.
    const auto placedAt = [](QWidget *Anchor, QSize *Size = nullptr) {
        QPoint at;
        TDateTime value = Today();
        modaldriver::WhileModal<TSoCalendarForm>(
            [&](TSoCalendarForm *form) {
                at = form->pos();
                if (Size)
                    *Size = form->size();
                form->reject();
            },
            [&] { return SelectDate(Anchor, value); });
        return at;
    };
    // The anchor is 21 pixels high, so an offset of 22 from its top leaves a gap of one pixel.
    EXPECT_EQ(placedAt(middle), middle->mapToGlobal(QPoint(0, 22)));
    QSize size;
    const QPoint kept = placedAt(corner, &size);
    // QRect::right() is left + width - 1. On a screen 1920 wide that is 1919, so a dialog 300 wide
    // is expected at x = 1619.
    EXPECT_EQ(kept, QPoint(screen.right() - size.width(), screen.bottom() - size.height()));
    const QPoint centred = placedAt(nullptr, &size);
    // Without an anchor the dialog is centred. Each half is rounded down by itself: 1080 and 225
    // give 540 - 112 = 428, where (1080 - 225) / 2 would give 427.
    EXPECT_EQ(centred, QPoint(screen.width() / 2 - size.width() / 2, screen.height() / 2 - size.height() / 2));
}

TEST(Calendar, MonthCalendarRangeAndToday)
{
    TsohoMonthCalendar month;
    month.SetMultiSelect(true);
    month.SetMaxSelectRange(7);
    month.SetSelRange(QDate(2004, 3, 10), QDate(2004, 3, 12));
    EXPECT_EQ(month.SelStart(), QDate(2004, 3, 10));
    EXPECT_EQ(month.SelEnd(), QDate(2004, 3, 12));
    // A range wider than MaxSelectRange days is cut.
    month.SetSelRange(QDate(2004, 3, 10), QDate(2004, 3, 30));
    // Both ends count towards the seven days, so a range from the 10th ends on the 16th.
    EXPECT_EQ(month.SelEnd(), QDate(2004, 3, 16));
    month.SetSelRange(QDate(2004, 3, 10), QDate(2004, 2, 1));
    // With the ends reversed, the cut is counted back from the first argument: 4 to 10 March is
    // again seven days.
    EXPECT_EQ(month.SelStart(), QDate(2004, 3, 4));
    // A plain selection starts a new range.
    month.setSelectedDate(QDate(2004, 3, 20));
    EXPECT_EQ(month.SelStart(), QDate(2004, 3, 20));
    EXPECT_EQ(month.SelEnd(), QDate(2004, 3, 20));

    // The "Today" line selects today.
    EXPECT_TRUE(month.TodayButton()->text().startsWith(QStringLiteral("Today: ")));
    month.TodayButton()->click();
    EXPECT_EQ(month.selectedDate(), QDate::currentDate());
    month.SetShowToday(false);
    EXPECT_FALSE(month.ShowToday());

    // Without MultiSelect the range is the selected date.
    month.SetMultiSelect(false);
    month.SetSelRange(QDate(2004, 5, 1), QDate(2004, 5, 3));
    // The 3 May passed as the end is dropped, and the first argument becomes both ends.
    EXPECT_EQ(month.SelEnd(), QDate(2004, 5, 1));
}

TEST(Calendar, OneCallHelpers)
{
    // The helpers take the value by reference: it is the dialog's starting value and receives the
    // result after OK.
    TDateTime value = moment(2004, 3, 15, 14, 30);
    const bool picked = modaldriver::WhileModal<TSoCalendarForm>(
        [](TSoCalendarForm *form) {
            form->MonthE->setSelectedDate(QDate(2005, 6, 7));
            form->TimeE->setTime(QTime(23, 59));
            QTest::mouseClick(form->OkB, Qt::LeftButton);
        },
        [&] { return SelectDateTime(nullptr, value); });
    EXPECT_TRUE(picked);
    EXPECT_EQ(value, moment(2005, 6, 7, 23, 59));

    TDateTime time = TimeToValue(QTime(7, 15));
    const bool cancelled = modaldriver::WhileModal<TSoCalendarForm>(
        [](TSoCalendarForm *form) { QTest::mouseClick(form->CancelB, Qt::LeftButton); },
        [&] { return SelectTime(nullptr, time); });
    // The variable holds what SelectTime returned, so false is the cancelled outcome, and the
    // caller's time must be untouched.
    EXPECT_FALSE(cancelled);
    EXPECT_EQ(ValueToTime(time), QTime(7, 15));
}
