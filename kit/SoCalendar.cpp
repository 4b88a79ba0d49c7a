/*
 * Turns date values into editable text and back, and lets the user pick a date, a time or both in
 * a modal dialog. TsohoCalendar holds the value and its limits; its execute copies them into a
 * fresh TSoCalendarForm, runs it and, on OK, takes the choice back through the setters that check
 * the limits. TsohoMonthCalendar keeps a range of days beside the single date that Qt's calendar
 * selects, and paints it itself. The one-call pickers at the end wrap a temporary TsohoCalendar.
 * Throughout, a day part of 0 stands for "no date" or "no limit".
 */
#include "kit/SoCalendar.h"
#include "kit/KitTexts.h"
#include "kit/SoUtils.h"
#include "kit/SohoBtns.h"
#include "kit/SohoLabel.h"

#include <QApplication>
#include <QBoxLayout>
#include <QPainter>
#include <QTextCharFormat>
#include <QTimeEdit>
#include <QToolButton>
#include <algorithm>
#include <cstdlib>

// ---- Date text ----

namespace {

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// The words of a date text or format: split at the separator and at blanks.
QStringList dateWords(const QString &S, QChar Separator)
{
    QStringList words;
    QString word;
    for (QChar c : S) {
        if (c == Separator || isBlank(c)) {
            // Runs of separators and blanks yield no empty words, so with '.' as separator "1.
            // 2.2024" still gives the three words 1, 2 and 2024.
            if (!word.isEmpty())
                words << word;
            word.clear();
        } else {
            word += c;
        }
    }
    // The last word has no separator after it to close it.
    if (!word.isEmpty())
        words << word;
    return words;
}

// On failure Value becomes 0, since toInt returns 0 then; the result tells a typed 0 from a word
// that is no number.
bool integerValue(const QString &Word, int &Value)
{
    bool ok = false;
    Value = Word.toInt(&ok, 10);
    return ok;
}

int letterCount(const QString &Word)
{
    return int(std::count_if(Word.begin(), Word.end(), [](QChar c) { return c.isLetter(); }));
}

// A one- or two-digit year taken into the century that keeps it within 50 years of today.
int completedYear(int Year)
{
    // The result lies in base..base + 99. With 2024 as the current year, base is 1974 and its
    // century 1900: 74 gives 1974, while 73 gives 1973, which is below base and so becomes 2073.
    const int base = QDate::currentDate().year() - 50;
    int year = Year + base / 100 * 100;
    if (year < base)
        year += 100;
    return year;
}

} // namespace

QString EmptyDateText(const TFormatSettings &Settings)
{
    // The year part has two digits even when the short date format has a four-digit year: with '.'
    // the text is "00.00.00".
    const QString zero = QStringLiteral("00");
    return zero + Settings.DateSeparator + zero + Settings.DateSeparator + zero;
}

bool IsEmptyDateText(const QString &S, const TFormatSettings &Settings)
{
    return S.trimmed().isEmpty() || S == EmptyDateText(Settings);
}

int DateOrderOf(const QString &Format)
{
    // The first matching letter settles the order, so characters before it, such as blanks or
    // quotes, are passed over.
    for (QChar c : Format) {
        switch (c.toUpper().unicode()) {
        case 'D':
            return doDMY;
        case 'M':
            return doMDY;
        case 'Y':
        case 'E':
            return doYMD;
        default:
            break;
        }
    }
    return doMDY;
}

TDateTime StrToDateText(const QString &S, const TFormatSettings &Settings)
{
    const QStringList words = dateWords(S, Settings.DateSeparator);
    if (words.size() != 3)
        return 0;
    const int order = DateOrderOf(Settings.ShortDateFormat);
    // The format is split by the same rule as the text, so a word and its format field share an
    // index. value() below gives an empty string for a field the format lacks, which then counts
    // as having no letters.
    const QStringList fields = dateWords(Settings.ShortDateFormat, Settings.DateSeparator);
    // These are the positions for day-month-year; the other two orders replace the ones that
    // differ.
    int dayAt = 0, monthAt = 1, yearAt = 2;
    if (order == doMDY) {
        monthAt = 0;
        dayAt = 1;
    } else if (order == doYMD) {
        yearAt = 0;
        dayAt = 2;
    }

    int year = 0;
    // A year that is no number gives 0, whereas a day or month that is no number is passed on as 0
    // and makes EncodeDate raise EConvertError.
    if (!integerValue(words.at(yearAt), year))
        return 0;
    // The word's length counts, not its value: under a two-letter year field "24" is completed,
    // but "0024" stays the year 24.
    if (letterCount(fields.value(yearAt)) == 2 && words.at(yearAt).size() <= 2 && year >= 0)
        year = completedYear(year);

    int month = 0;
    const int monthLetters = letterCount(fields.value(monthAt));
    if (monthLetters <= 2) {
        if (!integerValue(words.at(monthAt), month))
            month = 0; // no month: the date cannot be made
    } else {
        // Both lookups report an unknown name as 0, which ends the reading without an exception.
        month = monthLetters == 3
                    ? MonthOfShortName(words.at(monthAt), Settings)
                    : MonthOfLongName(words.at(monthAt), Settings);
        if (month == 0)
            return 0;
    }

    int day = 0;
    if (!integerValue(words.at(dayAt), day))
        day = 0;
    return EncodeDate(year, month, day);
}

TDateTime DateTextToDate(const QString &S, const TFormatSettings &Settings)
{
    return IsEmptyDateText(S, Settings) ? 0 : StrToDateText(S, Settings);
}

QString DateToText(TDateTime Date, const TFormatSettings &Settings)
{
    // A value with a time but no day, such as 0.75, has the day part 0 and so gives the empty date
    // text. The second test catches days that cannot be turned into a valid QDate.
    if (DatePart(Date) == 0 || !ValueToDate(Date).isValid())
        return EmptyDateText(Settings);
    return FormatDateTime(Settings.ShortDateFormat, DatePart(Date), Settings);
}

QString DateTimeToText(TDateTime DateTime, const TFormatSettings &Settings)
{
    // Without a date the time is left out too, so the result is the bare empty date text.
    if (DatePart(DateTime) == 0 || !ValueToDate(DateTime).isValid())
        return EmptyDateText(Settings);
    return DateToText(DateTime, Settings) + QLatin1Char(' ') +
           FormatDateTime(Settings.LongTimeFormat, DateTime, Settings);
}

bool TryDateTimeTextToDateTime(const QString &S, TDateTime &Result, const TFormatSettings &Settings)
{
    // The date is the blank-separated words up to its third date word; the time is the rest.
    const QStringList words = S.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Takes in one more blank-separated word until the part before timeAt holds three date words.
    // "01.02.2024 10:30" stops at timeAt 1 and "1 2 2024 10:30" at 3. With fewer than three date
    // words in all, the whole text becomes the date part and the time part is empty.
    qsizetype timeAt = 0;
    while (timeAt < words.size() &&
           dateWords(words.mid(0, timeAt).join(QLatin1Char(' ')), Settings.DateSeparator).size() < 3)
        ++timeAt;
    const QString datePart = words.mid(0, timeAt).join(QLatin1Char(' '));
    const QString timePart = words.mid(timeAt).join(QLatin1Char(' '));
    if (IsEmptyDateText(datePart, Settings)) {
        // A blank text and the empty date text both succeed with 0; a time written after the empty
        // date text is not looked at.
        if (!datePart.isEmpty() || timePart.isEmpty()) {
            Result = 0;
            return true;
        }
        return false;
    }
    TDateTime date = 0;
    try {
        // StrToDateText fails in two ways, by an exception and by returning 0. The catch handles
        // the first and the test on date below the second, so callers see just False. Result is
        // written on success alone.
        date = StrToDateText(datePart, Settings);
    } catch (const EConvertError &) {
        return false;
    }
    TDateTime time = 0;
    if (date == 0 || (!timePart.isEmpty() && !TryStrToTime(timePart, time, Settings)))
        return false;
    Result = ComposeDateTime(date, time);
    return true;
}

// ---- Colours ----

Qt::DayOfWeek CalendarDayOfWeek(TCalDayOfWeek Value)
{
    // dowLocaleDefault lies past dowSunday, so it takes this branch together with values outside
    // the enum.
    if (Value < dowMonday || Value > dowSunday)
        return QLocale().firstDayOfWeek();
    // Qt counts Monday as 1 and Sunday as 7, while dowMonday is 0 and dowSunday 6.
    return Qt::DayOfWeek(int(Value) + 1);
}

TsohoMonthCalColors::TsohoMonthCalColors()
{
    const QPalette palette = QApplication::palette();
    // The order must match the index enum in the class, as the accessors find each colour by its
    // position. The palette is read once, so a later change of the application palette does not
    // reach these colours.
    m_colors = {palette.color(QPalette::Base),
                palette.color(QPalette::Text),
                palette.color(QPalette::Highlight),
                QColor(Qt::white),
                QColor(Qt::white),
                palette.color(QPalette::Disabled, QPalette::Text)};
}

void TsohoMonthCalColors::Assign(const TPersistent *Source)
{
    // The cast also gives null for a null Source, so that case goes to the base class as well.
    const auto *colors = dynamic_cast<const TsohoMonthCalColors *>(Source);
    if (!colors) {
        TPersistent::Assign(Source);
        return;
    }
    for (int i = 0; i < Count; ++i)
        SetColor(i, colors->Color(i));
}

void TsohoMonthCalColors::SetColor(int Index, const QColor &Value)
{
    // An index out of range is ignored here, whereas Color throws std::out_of_range for it.
    if (Index >= 0 && Index < Count)
        m_colors[std::size_t(Index)] = Value;
}

// ---- Month calendar ----

TsohoMonthCalendar::TsohoMonthCalendar(QWidget *Parent) : QCalendarWidget(Parent)
{
    setVerticalHeaderFormat(NoVerticalHeader);
    setDateRange(QDate(1, 1, 1), QDate(9999, 12, 31));
    m_rangeEnd = selectedDate();
    m_today = new QToolButton(this);
    m_today->setObjectName(QStringLiteral("Today"));
    m_today->setAutoRaise(true);
    m_today->setFocusPolicy(Qt::NoFocus);
    // The date in the caption is fixed at construction; the click handler below reads the current
    // date anew.
    m_today->setText(KitString(KitText::CalendarToday).arg(DateToText(Today())));
    if (auto *box = qobject_cast<QBoxLayout *>(layout()))
        box->addWidget(m_today, 0, Qt::AlignLeft);
    connect(m_today, &QToolButton::clicked, this, [this] {
        const QDate today = QDate::currentDate();
        // Going through SetSelRange makes the range this one day even while Shift is held, because
        // it overwrites what selectionMoved has just set.
        SetSelRange(today, today);
    });
    connect(this, &QCalendarWidget::selectionChanged, this, [this] { selectionMoved(selectedDate()); });
    applyColors();
}

TsohoMonthCalendar::~TsohoMonthCalendar() = default;

QDate TsohoMonthCalendar::rangeEndFor(const QDate &End) const
{
    const qint64 span = m_rangeStart.daysTo(End);
    // The limit counts both end days, so 31 days allow 30 steps. From 1 March, an End of 10 April
    // is 40 steps away and becomes 31 March. Backwards the sign is kept: from 31 March, 10 January
    // becomes 1 March.
    const qint64 limit = m_maxSelectRange - 1;
    return std::abs(span) > limit ? m_rangeStart.addDays(span < 0 ? -limit : limit) : End;
}

void TsohoMonthCalendar::selectionMoved(QDate Date)
{
    // A selection made with Shift held extends the range from its start; any other starts a new
    // range.
    if (m_multiSelect && (QGuiApplication::keyboardModifiers() & Qt::ShiftModifier) && m_rangeStart.isValid()) {
        m_rangeEnd = rangeEndFor(Date);
    } else {
        m_rangeStart = Date;
        m_rangeEnd = Date;
    }
    updateCells();
}

void TsohoMonthCalendar::SetMultiSelect(bool Value)
{
    // Both ends return to the selected date, so no range from an earlier mode lives on.
    m_multiSelect = Value;
    m_rangeStart = selectedDate();
    m_rangeEnd = selectedDate();
    updateCells();
}

void TsohoMonthCalendar::SetMaxSelectRange(int Value)
{
    // At least one day, as rangeEndFor would otherwise work with a negative limit. A range already
    // selected is not shortened.
    m_maxSelectRange = std::max(1, Value);
}

QDate TsohoMonthCalendar::SelStart() const
{
    if (!m_multiSelect)
        return selectedDate();
    // A click with Shift may land before the start. m_rangeStart stays the fixed end for further
    // extending, so the two are put in order here and not where they are stored.
    return std::min(m_rangeStart, m_rangeEnd);
}

QDate TsohoMonthCalendar::SelEnd() const
{
    if (!m_multiSelect)
        return selectedDate();
    return std::max(m_rangeStart, m_rangeEnd);
}

void TsohoMonthCalendar::SetSelRange(const QDate &Start, const QDate &End)
{
    // This emits selectionChanged when the date changes, and selectionMoved then sets both ends;
    // the range must therefore be stored afterwards. The start is read back because the calendar
    // may hold another date than Start, for instance when Start is invalid. rangeEndFor measures
    // from m_rangeStart, so that has to come before the end.
    setSelectedDate(Start);
    m_rangeStart = selectedDate();
    m_rangeEnd = m_multiSelect && End.isValid() ? rangeEndFor(End) : m_rangeStart;
    updateCells();
}

void TsohoMonthCalendar::SetMinDate(const QDate &Value)
{
    setMinimumDate(Value.isValid() ? Value : QDate(1, 1, 1));
}

void TsohoMonthCalendar::SetMaxDate(const QDate &Value)
{
    setMaximumDate(Value.isValid() ? Value : QDate(9999, 12, 31));
}

bool TsohoMonthCalendar::ShowToday() const
{
    // isHidden tells whether the button itself was hidden. isVisible would be false as long as the
    // calendar's window is not shown.
    return !m_today->isHidden();
}

void TsohoMonthCalendar::SetShowToday(bool Value)
{
    m_today->setVisible(Value);
}

void TsohoMonthCalendar::SetShowTodayCircle(bool Value)
{
    m_showTodayCircle = Value;
    updateCells();
}

void TsohoMonthCalendar::SetColors(const TsohoMonthCalColors &Colors)
{
    m_colors.Assign(&Colors);
    applyColors();
}

void TsohoMonthCalendar::applyColors()
{
    // The navigation bar is reached by the object name Qt gives it inside QCalendarWidget; if no
    // such child is found, the title colours are not applied.
    if (auto *bar = findChild<QWidget *>(QStringLiteral("qt_calendar_navigationbar")))
        bar->setStyleSheet(QStringLiteral("#qt_calendar_navigationbar { background-color: %1; } "
                                          "QToolButton { color: %2; }")
                               .arg(m_colors.TitleBackColor().name(), m_colors.TitleTextColor().name()));
    QTextCharFormat header;
    header.setBackground(m_colors.BackColor());
    header.setForeground(m_colors.TextColor());
    setHeaderTextFormat(header);
    QPalette p = palette();
    p.setColor(QPalette::Base, m_colors.BackColor());
    p.setColor(QPalette::Window, m_colors.BackColor());
    setPalette(p);
    updateCells();
}

void TsohoMonthCalendar::paintCell(QPainter *Painter, const QRect &Rect, QDate Date) const
{
    Painter->save();
    // SelStart and SelEnd are in order and fall back to the selected date without MultiSelect, so
    // one test serves both modes.
    const bool inRange = Date >= SelStart() && Date <= SelEnd();
    const bool inMonth = Date.month() == monthShown() && Date.year() == yearShown();
    const bool allowed = Date >= minimumDate() && Date <= maximumDate();
    Painter->fillRect(Rect, inRange ? palette().color(QPalette::Highlight) : m_colors.MonthBackColor());
    // Later choices win: the range overrides the month's colours, and a day outside the limits
    // looks disabled even within the range.
    QColor text = inMonth ? m_colors.TextColor() : m_colors.TrailingTextColor();
    if (inRange)
        text = palette().color(QPalette::HighlightedText);
    if (!allowed)
        text = palette().color(QPalette::Disabled, QPalette::Text);
    Painter->setPen(text);
    Painter->drawText(Rect, Qt::AlignCenter, QString::number(Date.day()));
    if (m_showTodayCircle && Date == QDate::currentDate()) {
        Painter->setPen(QPen(QColor(Qt::red), 1));
        Painter->setRenderHint(QPainter::Antialiasing);
        // The inset keeps the one-pixel ring inside the cell, clear of its neighbours.
        Painter->drawEllipse(QRectF(Rect).adjusted(1.5, 1.5, -1.5, -1.5));
    }
    Painter->restore();
}

// ---- Dialog ----

namespace {
constexpr int kFormWidth = 194;
constexpr int kCalendarHeight = 157;
constexpr int kTimeHeight = 29;
constexpr int kButtonsHeight = 32;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 24;
} // namespace

TSoCalendarForm::TSoCalendarForm(QWidget *Parent) : QDialog(Parent, Qt::Tool)
{
    const auto panel = [this](const char *Name) {
        auto *p = new QWidget(this);
        p->setObjectName(QLatin1String(Name));
        return p;
    };
    CalendarP = panel("CalendarP");
    MonthE = new TsohoMonthCalendar(CalendarP);
    MonthE->setObjectName(QStringLiteral("MonthE"));

    TimeP = panel("TimeP");
    TimeL = new TsohoLabel(TimeP);
    TimeL->setObjectName(QStringLiteral("TimeL"));
    TimeE = new QTimeEdit(TimeP);
    TimeE->setObjectName(QStringLiteral("TimeE"));
    TimeE->setDisplayFormat(TFormatSettings::Current().LongTimeFormat);
    TimeE->resize(101, TimeE->height());
    TimeL->SetCaption(KitString(KitText::CalendarTime));
    // The width is measured from the caption, so the caption must be set before this.
    TimeL->setGeometry(8, 4, TimeL->fontMetrics().horizontalAdvance(TimeL->Caption()) + 8, 21);
    TimeL->SetFocusControl(TimeE);

    ButtonsP = panel("ButtonsP");
    OkB = new TsohoBitBtn(ButtonsP);
    OkB->setObjectName(QStringLiteral("OkB"));
    OkB->SetCaption(KitString(KitText::ButtonOK));
    OkB->SetDefault(true);
    // execute takes over the chosen values only when exec() returns mrOk.
    OkB->SetModalResult(mrOk);
    CancelB = new TsohoBitBtn(ButtonsP);
    CancelB->setObjectName(QStringLiteral("CancelB"));
    CancelB->SetCaption(KitString(KitText::ButtonCancel));
    CancelB->SetCancel(true);
    CancelB->SetModalResult(mrCancel);
    layoutPanels();
}

TSoCalendarForm::~TSoCalendarForm() = default;

void TSoCalendarForm::FitHeight()
{
    layoutPanels();
}

void TSoCalendarForm::layoutPanels()
{
    // The month calendar of this platform may need more room than the classic 194 x 157.
    const QSize month = MonthE->sizeHint();
    // The constants are minimums; the calendar's own size hint may enlarge the width and the first
    // panel.
    const int width = std::max(kFormWidth, month.width());
    const int heights[] = {std::max(kCalendarHeight, month.height()), kTimeHeight, kButtonsHeight};
    QWidget *panels[] = {CalendarP, TimeP, ButtonsP};
    int top = 0;
    for (int i = 0; i < 3; ++i) {
        panels[i]->setGeometry(0, top, width, heights[i]);
        // A hidden panel adds no height, so the next one moves up. With the minimum sizes all
        // three give 157 + 29 + 32 = 218, and without TimeP 189. isHidden works here before the
        // dialog is shown, when isVisible would be false for every panel.
        if (!panels[i]->isHidden())
            top += heights[i];
    }
    MonthE->setGeometry(0, 0, width, heights[0]);
    const int gap = 8;
    // The buttons stand either side of the middle with the gap between them: at width 194 OK spans
    // 18 to 93 and Cancel starts at 101.
    OkB->setGeometry(width / 2 - kButtonWidth - gap / 2, 4, kButtonWidth, kButtonHeight);
    CancelB->setGeometry(width / 2 + gap / 2, 4, kButtonWidth, kButtonHeight);
    setFixedSize(width, top);
}

// ---- Component ----

TsohoCalendar::TsohoCalendar(QObject *Owner) : TComponent(Owner), m_dateTime(Now()) {}

TsohoCalendar::~TsohoCalendar() = default;

void TsohoCalendar::checkInRange(TDateTime Value) const
{
    // Whole days are compared, so any time on the last allowed day passes: with a maximum of 45000
    // the value 45000.75 is in range.
    const TDateTime day = DatePart(Value);
    if (m_maxDate != 0 && day > m_maxDate)
        throw EsohoCalendarException(KitString(KitText::CalendarNotInRange).arg(DateToText(m_maxDate)));
    if (m_minDate != 0 && day < m_minDate)
        throw EsohoCalendarException(KitString(KitText::CalendarNotInRange).arg(DateToText(m_minDate)));
}

void TsohoCalendar::SetDate(TDateTime Value)
{
    // Checked before anything is stored, so an exception leaves the old value in place.
    checkInRange(Value);
    SetDateTime(ComposeDateTime(Value, Time()));
}

void TsohoCalendar::SetTime(TDateTime Value)
{
    const TDateTime value = ComposeDateTime(Date(), Value);
    // The date checked is the one already stored. SetDateTime accepts values outside the limits,
    // so setting just a time can raise after it.
    checkInRange(value);
    SetDateTime(value);
}

void TsohoCalendar::SetDateTime(TDateTime Value)
{
    m_dateTime = Value;
    // The start moves and the end day stays as it is.
    if (m_multiSelect)
        setRange(Value, m_endDate);
}

void TsohoCalendar::SetEndDate(TDateTime Value)
{
    const TDateTime day = DatePart(Value);
    // Without MultiSelect setRange drops the end, so m_endDate stays 0.
    if (day != m_endDate)
        setRange(m_dateTime, day);
}

void TsohoCalendar::setRange(TDateTime Start, TDateTime End)
{
    m_dateTime = Start;
    if (m_multiSelect)
        m_endDate = DatePart(End);
}

void TsohoCalendar::SetMultiSelect(bool Value)
{
    if (Value == m_multiSelect)
        return;
    // The flag has to be set before SetEndDate, because setRange stores an end only while it is
    // on.
    m_multiSelect = Value;
    if (Value)
        SetEndDate(m_dateTime);
    else
        m_endDate = 0;
}

void TsohoCalendar::applyRange()
{
    const auto clamp = [this](TDateTime Day) {
        if (m_minDate != 0 && Day < m_minDate)
            return m_minDate;
        if (m_maxDate != 0 && Day > m_maxDate)
            return m_maxDate;
        return Day;
    };
    // Only the day is moved, the time stays: with a minimum of 45000 the value 44990.25 becomes
    // 45000.25.
    m_dateTime = ComposeDateTime(clamp(Date()), Time());
    if (m_multiSelect)
        m_endDate = clamp(m_endDate);
}

void TsohoCalendar::SetMaxDate(TDateTime Value)
{
    const TDateTime day = DatePart(Value);
    // A day of 0 removes the limit, so it is not compared with the other one. This check keeps the
    // minimum from passing the maximum, which the clamping in applyRange relies on.
    if (m_minDate != 0 && day != 0 && day < m_minDate)
        throw EsohoCalendarException(KitString(KitText::CalendarBelowMinimum).arg(DateToText(m_minDate)));
    if (day == m_maxDate)
        return;
    // Stored before applyRange, which clamps against the member.
    m_maxDate = day;
    applyRange();
}

void TsohoCalendar::SetMinDate(TDateTime Value)
{
    const TDateTime day = DatePart(Value);
    if (m_maxDate != 0 && day != 0 && day > m_maxDate)
        throw EsohoCalendarException(KitString(KitText::CalendarAboveMaximum).arg(DateToText(m_maxDate)));
    if (day == m_minDate)
        return;
    m_minDate = day;
    applyRange();
}

bool TsohoCalendar::ExecuteDate()
{
    return execute(Pick::Date);
}

bool TsohoCalendar::ExecuteTime()
{
    return execute(Pick::Time);
}

bool TsohoCalendar::ExecuteDateTime()
{
    return execute(Pick::DateTime);
}

bool TsohoCalendar::execute(Pick What)
{
    TSoCalendarForm form(QApplication::activeWindow());
    TsohoMonthCalendar *month = form.MonthE;
    if (What == Pick::Time) {
        form.CalendarP->hide();
    } else {
        // The limits, the range length and MultiSelect must be set before SetSelRange, which
        // depends on them; SetMultiSelect would also reset a range set earlier.
        month->SetMinDate(m_minDate != 0 ? ValueToDate(m_minDate) : QDate());
        month->SetMaxDate(m_maxDate != 0 ? ValueToDate(m_maxDate) : QDate());
        month->setFirstDayOfWeek(CalendarDayOfWeek(m_firstDayOfWeek));
        month->SetMaxSelectRange(m_maxSelectRange);
        month->SetMultiSelect(m_multiSelect);
        month->SetShowToday(m_showToday);
        month->SetShowTodayCircle(m_showTodayCircle);
        month->setVerticalHeaderFormat(m_weekNumbers ? QCalendarWidget::ISOWeekNumbers
                                                     : QCalendarWidget::NoVerticalHeader);
        // An invalid end date makes the range the start day alone.
        month->SetSelRange(ValueToDate(Date()), m_multiSelect ? ValueToDate(m_endDate) : QDate());
        month->SetColors(m_colors);
    }
    if (What == Pick::Date)
        form.TimeP->hide();
    else
        form.TimeE->setTime(ValueToTime(m_dateTime));

    KitText caption = KitText::CalendarSelectDateTime;
    if (What == Pick::Date)
        caption = KitText::CalendarSelectDate;
    else if (What == Pick::Time)
        caption = KitText::CalendarSelectTime;
    form.setWindowTitle(m_caption.isEmpty() ? KitString(caption) : m_caption);
    // The height follows from the panels hidden above, and the position below from the final size,
    // so this order matters.
    form.FitHeight();
    if (!PlaceBelowControl(&form, m_anchor, true))
        CentreOnScreen(&form);
    // Any other way of closing leaves the component unchanged.
    if (form.exec() != mrOk)
        return false;
    // SetDate keeps the stored time and SetTime the stored date, so running both joins the two
    // choices, and running one leaves the other part alone.
    if (What != Pick::Time)
        SetDate(DateToValue(month->SelStart()));
    if (What != Pick::Date)
        SetTime(TimeToValue(form.TimeE->time()));
    return true;
}

// ---- One-call pickers ----

namespace {
void prepare(TsohoCalendar &Calendar, QWidget *Anchor, const QString &Caption, TCalDayOfWeek FirstDayOfWeek)
{
    Calendar.SetAnchor(Anchor);
    Calendar.SetCaption(Caption);
    Calendar.SetFirstDayOfWeek(FirstDayOfWeek);
}
} // namespace

bool SelectDate(QWidget *Anchor, TDateTime &Date, const QString &Caption, TCalDayOfWeek FirstDayOfWeek)
{
    TsohoCalendar calendar;
    prepare(calendar, Anchor, Caption, FirstDayOfWeek);
    // SetDateTime keeps the time as well, but the caller gets back the day only: 45000.75
    // confirmed unchanged returns 45000.
    calendar.SetDateTime(Date);
    if (!calendar.ExecuteDate())
        return false;
    Date = calendar.Date();
    return true;
}

bool SelectTime(QWidget *Anchor, TDateTime &Time, const QString &Caption)
{
    TsohoCalendar calendar;
    prepare(calendar, Anchor, Caption, dowLocaleDefault);
    // A new calendar has no limits, so the range check in SetTime cannot raise here. The time is
    // joined to the current date, which is dropped again when Time() is read.
    calendar.SetTime(Time);
    if (!calendar.ExecuteTime())
        return false;
    Time = calendar.Time();
    return true;
}

bool SelectDateTime(QWidget *Anchor, TDateTime &DateTime, const QString &Caption, TCalDayOfWeek FirstDayOfWeek)
{
    TsohoCalendar calendar;
    prepare(calendar, Anchor, Caption, FirstDayOfWeek);
    calendar.SetDateTime(DateTime);
    if (!calendar.ExecuteDateTime())
        return false;
    // Date and time are read after both setters have run; on Cancel the caller's variable is not
    // touched.
    DateTime = ComposeDateTime(calendar.Date(), calendar.Time());
    return true;
}
