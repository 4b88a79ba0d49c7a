#pragma once

#include "platform/Exception.h"
#include "platform/classes/Classes.h"
#include "platform/classes/DateTime.h"

#include <QCalendarWidget>
#include <QColor>
#include <QDialog>
#include <QPointer>
#include <array>

class QTimeEdit;
class QToolButton;
class TsohoBitBtn;
class TsohoLabel;

// The kit's date texts (what a typed edit of a date kind shows and reads) and its modal date and
// time picker: the component TsohoCalendar, its dialog TSoCalendarForm and three one-call helpers.

// ---- Date text ----

// The orders of day, month and year in a date text.
enum TDateOrder : int { doMDY = 0, doDMY = 1, doYMD = 2 };

// "00" + separator + "00" + separator + "00", with the date separator of Settings.
QString EmptyDateText(const TFormatSettings &Settings = TFormatSettings::Current());
// True when S holds nothing but blanks, or is the empty date text.
bool IsEmptyDateText(const QString &S, const TFormatSettings &Settings = TFormatSettings::Current());
// The first of the letters D, M, Y (any case; E counts as Y) in Format decides: D day-month-year,
// M or none month-day-year, Y year-month-day.
int DateOrderOf(const QString &Format);

// Reads S by the short date format of Settings: three words (split at the date separator and at
// blanks) in the format's order. A year stays as written (3 is the year 3), except that a
// format with a two-letter year field completes one- and two-digit years to the century that
// keeps them within 50 years of today. The month is a number when the format's month field has
// up to two letters; with three, a short month name; with more, a long month name in full or
// by a prefix that only one month starts with (any case). Gives 0 when S has not that shape (word
// count, year or month name); raises EConvertError when day, month and year make no date.
TDateTime StrToDateText(const QString &S, const TFormatSettings &Settings = TFormatSettings::Current());
// 0 for the empty date text, else StrToDateText.
TDateTime DateTextToDate(const QString &S, const TFormatSettings &Settings = TFormatSettings::Current());
// The empty date text when the whole-day part is 0, else the date in the short date format.
QString DateToText(TDateTime Date, const TFormatSettings &Settings = TFormatSettings::Current());
// The same followed by a blank and the time in the long time format.
QString DateTimeToText(TDateTime DateTime, const TFormatSettings &Settings = TFormatSettings::Current());
// Reads what DateTimeToText writes: a date text (the words up to the third date word), then an
// optional time. An empty date text gives 0. False when either part does not read.
bool TryDateTimeTextToDateTime(const QString &S, TDateTime &Result,
                               const TFormatSettings &Settings = TFormatSettings::Current());

// ---- Calendar ----

// Range violations of TsohoCalendar.
class EsohoCalendarException : public Exception
{
public:
    using Exception::Exception;
};

enum TCalDayOfWeek : int {
    dowMonday,
    dowTuesday,
    dowWednesday,
    dowThursday,
    dowFriday,
    dowSaturday,
    dowSunday,
    dowLocaleDefault
};
// The first day of the week that Value stands for (the locale's for dowLocaleDefault).
Qt::DayOfWeek CalendarDayOfWeek(TCalDayOfWeek Value);

// The six colours of the month calendar.
class TsohoMonthCalColors : public TPersistent
{
    Q_GADGET
    TW_GADGET
    Q_PROPERTY(QColor BackColor READ BackColor WRITE SetBackColor)
    Q_PROPERTY(QColor TextColor READ TextColor WRITE SetTextColor)
    Q_PROPERTY(QColor TitleBackColor READ TitleBackColor WRITE SetTitleBackColor)
    Q_PROPERTY(QColor TitleTextColor READ TitleTextColor WRITE SetTitleTextColor)
    Q_PROPERTY(QColor MonthBackColor READ MonthBackColor WRITE SetMonthBackColor)
    Q_PROPERTY(QColor TrailingTextColor READ TrailingTextColor WRITE SetTrailingTextColor)
public:
    // The indexes of the colours, in this order.
    enum : int { BackIndex, TextIndex, TitleBackIndex, TitleTextIndex, MonthBackIndex, TrailingTextIndex, Count };

    TsohoMonthCalColors();
    ~TsohoMonthCalColors() override = default;

    // Copies the six colours of another TsohoMonthCalColors; anything else is refused.
    void Assign(const TPersistent *Source) override;

    QColor Color(int Index) const { return m_colors.at(std::size_t(Index)); }
    // The one setter of all six.
    void SetColor(int Index, const QColor &Value);

    QColor BackColor() const { return Color(BackIndex); }
    void SetBackColor(const QColor &Value) { SetColor(BackIndex, Value); }
    QColor TextColor() const { return Color(TextIndex); }
    void SetTextColor(const QColor &Value) { SetColor(TextIndex, Value); }
    QColor TitleBackColor() const { return Color(TitleBackIndex); }
    void SetTitleBackColor(const QColor &Value) { SetColor(TitleBackIndex, Value); }
    QColor TitleTextColor() const { return Color(TitleTextIndex); }
    void SetTitleTextColor(const QColor &Value) { SetColor(TitleTextIndex, Value); }
    QColor MonthBackColor() const { return Color(MonthBackIndex); }
    void SetMonthBackColor(const QColor &Value) { SetColor(MonthBackIndex, Value); }
    QColor TrailingTextColor() const { return Color(TrailingTextIndex); }
    void SetTrailingTextColor(const QColor &Value) { SetColor(TrailingTextIndex, Value); }

private:
    std::array<QColor, Count> m_colors;
};

// The month calendar of the picker: a range of days with MultiSelect (a click starts it, a click
// with Shift ends it, at most MaxSelectRange days), the "Today" line under the month, today's day
// ringed, and the six colours.
class TsohoMonthCalendar : public QCalendarWidget
{
    Q_OBJECT
public:
    explicit TsohoMonthCalendar(QWidget *Parent = nullptr);
    ~TsohoMonthCalendar() override;

    bool MultiSelect() const { return m_multiSelect; }
    void SetMultiSelect(bool Value);
    int MaxSelectRange() const { return m_maxSelectRange; }
    void SetMaxSelectRange(int Value);
    // The selected range; both the selected date without MultiSelect.
    QDate SelStart() const;
    QDate SelEnd() const;
    // Start becomes the selected date; End (kept within MaxSelectRange) counts with MultiSelect.
    void SetSelRange(const QDate &Start, const QDate &End);
    // An invalid date removes the limit.
    void SetMinDate(const QDate &Value);
    void SetMaxDate(const QDate &Value);
    bool ShowToday() const;
    void SetShowToday(bool Value);
    bool ShowTodayCircle() const { return m_showTodayCircle; }
    void SetShowTodayCircle(bool Value);
    void SetColors(const TsohoMonthCalColors &Colors);
    const TsohoMonthCalColors &Colors() const { return m_colors; }
    // The button of the "Today" line.
    QToolButton *TodayButton() const { return m_today; }

protected:
    void paintCell(QPainter *Painter, const QRect &Rect, QDate Date) const override;

private:
    void selectionMoved(QDate Date);
    // End moved to within MaxSelectRange days of the range start.
    QDate rangeEndFor(const QDate &End) const;
    void applyColors();

    bool m_multiSelect = false;
    int m_maxSelectRange = 31;
    QDate m_rangeStart; // where the range began (Shift extends from here)
    QDate m_rangeEnd;
    bool m_showTodayCircle = true;
    QToolButton *m_today = nullptr;
    TsohoMonthCalColors m_colors;
};

// The picker dialog. The panels stand from the top: CalendarP with the month calendar MonthE,
// TimeP with the label TimeL and the time picker TimeE, ButtonsP with OkB and CancelB.
class TSoCalendarForm : public QDialog
{
    Q_OBJECT
public:
    explicit TSoCalendarForm(QWidget *Parent = nullptr);
    ~TSoCalendarForm() override;

    QWidget *CalendarP;
    TsohoMonthCalendar *MonthE;
    QWidget *TimeP;
    TsohoLabel *TimeL;
    QTimeEdit *TimeE;
    QWidget *ButtonsP;
    TsohoBitBtn *OkB;
    TsohoBitBtn *CancelB;

    // The client height becomes that of the shown panels.
    void FitHeight();

private:
    void layoutPanels();
};

// The picker component. Limits of 0 mean none.
class TsohoCalendar : public TComponent
{
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(double Date READ Date WRITE SetDate STORED false)
    Q_PROPERTY(double Time READ Time WRITE SetTime STORED false)
    Q_PROPERTY(double DateTime READ DateTime WRITE SetDateTime)
    Q_PROPERTY(double EndDate READ EndDate WRITE SetEndDate)
    Q_PROPERTY(int FirstDayOfWeek READ FirstDayOfWeekValue WRITE SetFirstDayOfWeekValue)
    Q_PROPERTY(double MaxDate READ MaxDate WRITE SetMaxDate)
    Q_PROPERTY(int MaxSelectRange READ MaxSelectRange WRITE SetMaxSelectRange)
    Q_PROPERTY(double MinDate READ MinDate WRITE SetMinDate)
    Q_PROPERTY(bool MultiSelect READ MultiSelect WRITE SetMultiSelect)
    Q_PROPERTY(bool ShowToday READ ShowToday WRITE SetShowToday)
    Q_PROPERTY(bool ShowTodayCircle READ ShowTodayCircle WRITE SetShowTodayCircle)
    Q_PROPERTY(bool WeekNumbers READ WeekNumbers WRITE SetWeekNumbers)
public:
    explicit TsohoCalendar(QObject *Owner = nullptr);
    ~TsohoCalendar() override;

    // Empty: the dialog shows the caption of the operation.
    QString Caption() const { return m_caption; }
    void SetCaption(const QString &Value) { m_caption = Value; }

    // The date part of DateTime. Setting it keeps the time; a value outside MinDate..MaxDate
    // raises EsohoCalendarException and changes nothing.
    TDateTime Date() const { return DatePart(m_dateTime); }
    void SetDate(TDateTime Value);
    // The time part of DateTime. Setting it keeps the date (which is checked like Date).
    TDateTime Time() const { return TimePart(m_dateTime); }
    void SetTime(TDateTime Value);
    TDateTime DateTime() const { return m_dateTime; }
    // Stored as it is; with MultiSelect it starts the selected range.
    void SetDateTime(TDateTime Value);
    // The end of the selected range (whole days), kept only with MultiSelect.
    TDateTime EndDate() const { return m_endDate; }
    void SetEndDate(TDateTime Value);
    TCalDayOfWeek FirstDayOfWeek() const { return m_firstDayOfWeek; }
    void SetFirstDayOfWeek(TCalDayOfWeek Value) { m_firstDayOfWeek = Value; }
    // Setting a limit past the other raises EsohoCalendarException; otherwise Date and EndDate
    // are brought inside the new range first.
    TDateTime MaxDate() const { return m_maxDate; }
    void SetMaxDate(TDateTime Value);
    TDateTime MinDate() const { return m_minDate; }
    void SetMinDate(TDateTime Value);
    int MaxSelectRange() const { return m_maxSelectRange; }
    void SetMaxSelectRange(int Value) { m_maxSelectRange = Value; }
    // On: EndDate := DateTime; off: EndDate := 0.
    bool MultiSelect() const { return m_multiSelect; }
    void SetMultiSelect(bool Value);
    bool ShowToday() const { return m_showToday; }
    void SetShowToday(bool Value) { m_showToday = Value; }
    bool ShowTodayCircle() const { return m_showTodayCircle; }
    void SetShowTodayCircle(bool Value) { m_showTodayCircle = Value; }
    bool WeekNumbers() const { return m_weekNumbers; }
    void SetWeekNumbers(bool Value) { m_weekNumbers = Value; }

    TsohoMonthCalColors &Colors() { return m_colors; }

    // The dialog opens with its top-left corner one pixel under this control's left edge (kept
    // on the screen); without one, or while it has no parent, it opens centred on the screen.
    QWidget *Anchor() const { return m_anchor; }
    void SetAnchor(QWidget *Value) { m_anchor = Value; }

    // Show the dialog; True (and the value taken) when it was closed with OK.
    bool ExecuteDate();
    bool ExecuteTime();
    bool ExecuteDateTime();

private:
    enum class Pick { Date, Time, DateTime };
    bool execute(Pick What);
    int FirstDayOfWeekValue() const { return m_firstDayOfWeek; }
    void SetFirstDayOfWeekValue(int Value) { m_firstDayOfWeek = TCalDayOfWeek(Value); }
    void checkInRange(TDateTime Value) const;
    void setRange(TDateTime Start, TDateTime End);
    void applyRange();

    QString m_caption;
    TDateTime m_dateTime;
    TDateTime m_endDate = 0;
    TCalDayOfWeek m_firstDayOfWeek = dowLocaleDefault;
    TDateTime m_maxDate = 0;
    TDateTime m_minDate = 0;
    int m_maxSelectRange = 31;
    bool m_multiSelect = false;
    bool m_showToday = true;
    bool m_showTodayCircle = true;
    bool m_weekNumbers = false;
    TsohoMonthCalColors m_colors;
    QPointer<QWidget> m_anchor;
};

// One-call pickers; True and the value replaced when closed with OK. SelectDateTime joins the
// chosen date's day with the chosen time.
bool SelectDate(QWidget *Anchor, TDateTime &Date, const QString &Caption = QString(),
                TCalDayOfWeek FirstDayOfWeek = dowLocaleDefault);
bool SelectTime(QWidget *Anchor, TDateTime &Time, const QString &Caption = QString());
bool SelectDateTime(QWidget *Anchor, TDateTime &DateTime, const QString &Caption = QString(),
                    TCalDayOfWeek FirstDayOfWeek = dowLocaleDefault);
