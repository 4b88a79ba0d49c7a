/*
 * Turns a QLineEdit into a flat edit with its own border and display text, then builds on it an
 * edit typed as string, number, date or time. The value lives in the text: the read helpers parse
 * it and setTypedText writes it. While the edit is not its window's focus widget, paintEvent draws
 * the display text instead of the raw one. Leaving runs focusOutEvent, then validateExit and, on
 * refusal, refuseExit, which takes the focus back; m_oldText holds the text to restore or compare.
 * The side button is a sibling widget, so PlaceButton must run whenever the edit's geometry,
 * visibility or parent changes.
 */
#include "kit/SohoEdit.h"
#include "kit/KitImages.h"
#include "kit/KitTexts.h"
#include "kit/SoCalculator.h"
#include "kit/SoCalendar.h"
#include "kit/SoClass.h"
#include "kit/SoGraph.h"
#include "kit/SoMultimedia.h"
#include "kit/SoUtils.h"
#include "kit/SohoBtns.h"
#include "kit/SohoMessageDlg.h"
#include "platform/classes/FloatFormat.h"
#include "platform/classes/Locale.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QTimer>
#include <cmath>
#include <limits>

// ---- Display masks ----

QString FormatMaskText(const QString &EditMask, const QString &Value)
{
    // The fields: the mask, whether the value holds the literals, the blank character. A ';'
    // after a backslash belongs to the mask.
    QStringList fields;
    // The mask "00/00;0;_" splits into "00/00", "0" and "_": the value comes without the slash and
    // missing characters show as "_". The value "1234" then gives "12/34", and "1" gives "1_/__".
    QString field;
    for (qsizetype i = 0; i < EditMask.size(); ++i) {
        const QChar c = EditMask.at(i);
        if (c == QLatin1Char('\\') && i + 1 < EditMask.size()) {
            // The backslash stays in the field, because the second pass over the mask needs it to
            // tell an escaped character from a placeholder.
            field += c;
            field += EditMask.at(++i);
        } else if (c == QLatin1Char(';') && fields.size() < 2) {
            // Only the first two semicolons split. Later ones stay in the third field, of which
            // only the first character is used.
            fields << field;
            field.clear();
        } else {
            field += c;
        }
    }
    fields << field;
    const QString mask = fields.at(0);
    const bool valueHasLiterals = fields.size() < 2 || fields.at(1) != QLatin1String("0");
    const QChar blank = fields.size() >= 3 && !fields.at(2).isEmpty() ? fields.at(2).at(0) : QLatin1Char('_');

    // These stand for one character of the value each. The kind of character is not checked: a
    // letter under "0" is shown as it is.
    static const QString placeholders = QStringLiteral("LlAaCc09#");
    QString result;
    qsizetype next = 0;
    int letterCase = 0; // 1 upper, -1 lower
    for (qsizetype i = 0; i < mask.size(); ++i) {
        const QChar c = mask.at(i);
        if (c == QLatin1Char('\\') && i + 1 < mask.size()) {
            const QChar literal = mask.at(++i);
            result += literal;
            // The value's own copy of a literal is stepped over only when it matches. With the
            // mask "00/00" the value "1234" therefore still gives "12/34": "3" is not "/", so it
            // stays for the next placeholder.
            if (valueHasLiterals && next < Value.size() && Value.at(next) == literal)
                ++next;
        } else if (c == QLatin1Char('>')) {
            // A ">" directly followed by "<" ends the forced case, just as "<>" does below; the
            // second character is skipped so that it does not start a new case.
            letterCase = (i + 1 < mask.size() && mask.at(i + 1) == QLatin1Char('<')) ? 0 : 1;
            if (letterCase == 0)
                ++i;
        } else if (c == QLatin1Char('<')) {
            letterCase = (i + 1 < mask.size() && mask.at(i + 1) == QLatin1Char('>')) ? 0 : -1;
            if (letterCase == 0)
                ++i;
        } else if (c == QLatin1Char('!')) {
            // This mark adds nothing to the output, and takes no character from the value.
            continue;
        } else if (placeholders.contains(c)) {
            // A value that is too short is filled up with the blank character, which goes through
            // the case change too.
            QChar ch = next < Value.size() ? Value.at(next++) : blank;
            if (letterCase > 0)
                ch = ch.toUpper();
            else if (letterCase < 0)
                ch = ch.toLower();
            result += ch;
        } else {
            result += c;
            if (valueHasLiterals && next < Value.size() && Value.at(next) == c)
                ++next;
        }
    }
    // Characters of the value left over after the end of the mask are dropped.
    return result;
}

// ---- Flat edit ----

namespace {

Qt::Alignment qtAlignment(TAlignment Value)
{
    switch (Value) {
    case taRightJustify:
        return Qt::AlignRight;
    case taCenter:
        return Qt::AlignHCenter;
    default:
        return Qt::AlignLeft;
    }
}

// QLineEdit keeps this much room between its contents rectangle and the text.
constexpr int kTextMargin = 2;

} // namespace

TsohoFlatEdit::TsohoFlatEdit(QWidget *Parent) : QLineEdit(Parent)
{
    // PaintBorder draws the border, so Qt's own frame is off. The margins keep the text clear of
    // it: three pixels at each side are the columns that PaintBorder fills.
    setFrame(false);
    setContentsMargins(3, 2, 3, 2);
    setAlignment(qtAlignment(m_alignment) | Qt::AlignVCenter);
    m_highLight = BtnShadowColor();
    m_shadow = BtnHighlightColor();
    resize(121, 21);
    // This must follow resize(), since it enlarges the 21 pixels just set when the font needs
    // more.
    adjustHeight();
}

TsohoFlatEdit::~TsohoFlatEdit() = default;

void TsohoFlatEdit::SetAlignment(TAlignment Value)
{
    m_alignment = Value;
    setAlignment(qtAlignment(Value) | Qt::AlignVCenter);
    update();
}

void TsohoFlatEdit::SetDisplayFormat(const QString &Value)
{
    m_displayFormat = Value;
    update();
}

void TsohoFlatEdit::SetHeightAuto(bool Value)
{
    m_heightAuto = Value;
    adjustHeight();
}

// Only ever enlarges the edit, never shrinks it. With a line height of 20 the least height is 25,
// so 21 becomes 25. The resize() leads back here through resizeEvent, where the height is now
// sufficient and the recursion ends.
void TsohoFlatEdit::adjustHeight()
{
    if (!m_heightAuto)
        return;
    // The font's line height, four border heights and one pixel.
    const int least = fontMetrics().height() + 4 + 1;
    if (height() < least)
        resize(width(), least);
}

// The handler called by DoGetDisplayText has the last word, as it gets the formatted text by
// reference. The stored text is not touched.
QString TsohoFlatEdit::GetDisplayText() const
{
    QString result = m_displayFormat.isEmpty() || m_multiLine ? text() : FormatMaskText(m_displayFormat, text());
    DoGetDisplayText(result);
    return result;
}

void TsohoFlatEdit::DoGetDisplayText(QString &Text) const
{
    if (OnGetDisplayText)
        OnGetDisplayText(const_cast<TsohoFlatEdit *>(this), Text);
}

// Here the text is already undone when OnUndo runs. On Ctrl+Z the order is reversed, see
// keyPressEvent.
void TsohoFlatEdit::Undo()
{
    undo();
    DoUndo();
}

void TsohoFlatEdit::DoUndo()
{
    if (OnUndo)
        OnUndo(this);
}

bool TsohoFlatEdit::ShowsDisplayText() const
{
    // Asks the window for its focus widget instead of calling hasFocus(). The edit being worked in
    // thus keeps showing its raw text while another window is active.
    return window()->focusWidget() != this;
}

void TsohoFlatEdit::setLight(bool On)
{
    // Switching on needs a label that is Alive, switching off does not. A label whose Alive is
    // turned off while it is lit still goes dark.
    if (m_lightLabel && (!On || m_lightLabel->Alive()))
        m_lightLabel->SetActive(On);
}

void TsohoFlatEdit::paintEvent(QPaintEvent *Event)
{
    if (ShowsDisplayText()) {
        // This painter lives in the inner block so that it has ended before the border's painter
        // starts; two painters must not be active on one widget at the same time.
        QPainter canvas(this);
        canvas.fillRect(rect(), palette().color(isEnabled() ? QPalette::Base : QPalette::Window));
        canvas.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
        canvas.setFont(font());
        canvas.drawText(contentsRect().adjusted(kTextMargin, 0, -kTextMargin, 0),
                        int(qtAlignment(m_alignment) | Qt::AlignVCenter | Qt::TextSingleLine), GetDisplayText());
    } else {
        QLineEdit::paintEvent(Event);
    }
    QPainter canvas(this);
    PaintBorder(canvas);
}

void TsohoFlatEdit::PaintBorder(QPainter &Canvas)
{
    const QRect r = rect();
    const int right = r.width() - 1;
    const int bottom = r.height() - 1;
    const bool active = hasFocus() || m_hover ||
                        ((ComponentState(this) & csDesigning) && isEnabled());
    const QColor face = BtnFaceColor();
    // Both ends are inclusive, hence the + 1. The fixed coordinate comes first: y for hline, x for
    // vline.
    const auto hline = [&](int y, int x0, int x1, const QColor &c) { Canvas.fillRect(x0, y, x1 - x0 + 1, 1, c); };
    const auto vline = [&](int x, int y0, int y1, const QColor &c) { Canvas.fillRect(x, y0, 1, y1 - y0 + 1, c); };
    if (m_editStyle == weFlat) {
        const QColor inside = palette().color(isEnabled() ? QPalette::Base : QPalette::Window);
        // Repaints the side margins, three pixels each. At a width of 121, right is 120 and the
        // second strip covers columns 118 to 120. The lines that follow are drawn over these
        // strips, so the fills have to come first.
        Canvas.fillRect(0, 0, 3, r.height(), inside);
        Canvas.fillRect(right - 2, 0, 3, r.height(), inside);
        vline(0, 0, bottom, face);
        vline(right, 0, bottom, face);
        hline(0, 0, right, face);
        hline(1, 0, right, face);
        // The two bottom rows exchange their colours when the edit becomes active; this exchange
        // is the whole hover and focus effect of the flat style.
        hline(bottom - 1, 0, right, active ? m_shadow : m_highLight);
        hline(bottom, 0, right, active ? m_highLight : m_shadow);
        return;
    }
    // A sunken outer edge.
    hline(0, 0, right, BtnShadowColor());
    vline(0, 0, bottom, BtnShadowColor());
    // The bottom and right lines come after the top and left ones and therefore own the two
    // corners they share with them.
    hline(bottom, 0, right, BtnHighlightColor());
    vline(right, 0, bottom, BtnHighlightColor());
    // The ring: black while active; the light line of a sunken inner edge at right and bottom.
    const QColor ring = active ? QColor(Qt::black) : face;
    hline(1, 1, right - 1, ring);
    vline(1, 1, bottom - 1, ring);
    const QColor light = palette().color(QPalette::Midlight);
    hline(bottom - 1, 1, right - 1, light);
    vline(right - 1, 1, bottom - 1, light);
    // A frame in the window colour at the left and right.
    const QColor window = isEnabled() ? palette().color(QPalette::Base) : face;
    // Column 0 is the outer edge, column 1 the ring and column 2 this frame, which together fill
    // the left margin of three pixels; the right side mirrors it.
    vline(2, 2, bottom - 2, window);
    vline(right - 2, 2, bottom - 2, window);
}

void TsohoFlatEdit::keyPressEvent(QKeyEvent *Event)
{
    // Other modifiers, such as the keypad flag, are masked out so that they do not spoil the exact
    // comparisons below.
    const auto modifiers = Event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (Event->key() == Qt::Key_Z && modifiers == Qt::ControlModifier) {
        // The edit window undoes; the handler hears of it first.
        DoUndo();
        // QLineEdit carries out the undo for this key itself. Calling Undo() here would undo
        // twice.
        QLineEdit::keyPressEvent(Event);
        return;
    }
    if (Event->key() == Qt::Key_Backspace && modifiers == Qt::AltModifier) {
        // Undo() does the whole work, so the key is accepted here and not passed on to QLineEdit.
        Undo();
        Event->accept();
        return;
    }
    QLineEdit::keyPressEvent(Event);
}

void TsohoFlatEdit::focusInEvent(QFocusEvent *Event)
{
    QLineEdit::focusInEvent(Event);
    setLight(true);
    // Selects the text however the focus arrived. The update() below is needed because painting
    // changes from the display text to the raw text.
    if (!m_multiLine)
        selectAll();
    update();
}

void TsohoFlatEdit::focusOutEvent(QFocusEvent *Event)
{
    setLight(false);
    QLineEdit::focusOutEvent(Event);
    update();
}

void TsohoFlatEdit::enterEvent(QEnterEvent *Event)
{
    QLineEdit::enterEvent(Event);
    m_hover = true;
    update();
}

void TsohoFlatEdit::leaveEvent(QEvent *Event)
{
    QLineEdit::leaveEvent(Event);
    m_hover = false;
    update();
}

void TsohoFlatEdit::resizeEvent(QResizeEvent *Event)
{
    QLineEdit::resizeEvent(Event);
    // A resize below the least height is corrected at once, so with m_heightAuto on a layout or
    // caller cannot make the edit too low for its font.
    adjustHeight();
}

void TsohoFlatEdit::changeEvent(QEvent *Event)
{
    QLineEdit::changeEvent(Event);
    if (Event->type() == QEvent::FontChange)
        adjustHeight();
}

// ---- Typed edit ----

namespace {

// Set while an edit takes the focus back after a refused exit: the control that had just
// received the focus loses it again without having been entered.
bool refocusing = false;

// The hidden characters of a password edit.
class PasswordStyle : public QProxyStyle
{
public:
    explicit PasswordStyle(QChar Ch) : m_ch(Ch) {}
    int styleHint(StyleHint Hint, const QStyleOption *Option, const QWidget *Widget,
                  QStyleHintReturn *Return) const override
    {
        // Just this one hint is replaced; the proxy passes the others on to the underlying style.
        if (Hint == SH_LineEdit_PasswordCharacter)
            return m_ch.unicode();
        return QProxyStyle::styleHint(Hint, Option, Widget, Return);
    }

private:
    QChar m_ch;
};

// Takes the mouse press that moved the focus away from a refused edit, so that the control
// clicked does not act on it (a button pressed while the value was being refused).
class PressSwallower : public QObject
{
public:
    explicit PressSwallower(QWidget *Target) : m_target(Target)
    {
        // Installed on the application because the press goes to some other widget. Qt moves the
        // focus before it delivers the press, so the filter is in place in time. The zero timer
        // removes it on the next turn of the event loop, before it could catch a later, unrelated
        // click.
        qApp->installEventFilter(this);
        QTimer::singleShot(0, this, [this] { deleteLater(); });
    }

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        if ((Event->type() == QEvent::MouseButtonPress || Event->type() == QEvent::MouseButtonDblClick) &&
            Watched->isWidgetType() && m_target &&
            (Watched == m_target || m_target->isAncestorOf(static_cast<QWidget *>(Watched)))) {
            // Clearing the target limits the filter to one press. A press on a child of the target
            // counts as well.
            m_target = nullptr;
            return true;
        }
        return false;
    }

private:
    QPointer<QWidget> m_target;
};

// A value rounded for display; the kit's rounding keeps its scaled value within 32 bits.
double roundedForDisplay(double Value, int Digits)
{
    // The scaled value decides whether rounding is possible. 3.14159 with 2 digits scales to
    // 314.159 and is rounded; 30000000 with 2 digits scales to 3000000000, above the limit of
    // 2147483647, and comes back unrounded. Negative digits divide: 12345 with -3 gives 12.345.
    const double scaled = Digits >= 0 ? Value * std::pow(10.0, Digits) : Value / std::pow(10.0, -Digits);
    if (std::fabs(scaled) < double(std::numeric_limits<int>::max()))
        return RoundToDigits(Digits, Value);
    return Value;
}

} // namespace

TsohoCustomEdit::TsohoCustomEdit(QWidget *Parent) : TsohoFlatEdit(Parent) {}

TsohoCustomEdit::~TsohoCustomEdit()
{
    // The button is a child of the edit's parent, not of the edit, so Qt would not delete it along
    // with the edit.
    delete m_button.data();
}

bool TsohoCustomEdit::loading() const
{
    return ComponentState(this) & csLoading;
}

void TsohoCustomEdit::SetValueKind(TValueKind Value)
{
    if (Value == m_valueKind)
        return;
    saveOldText();
    // Must be set before the SetAs calls below: setTypedText refuses a value whose kind differs
    // from m_valueKind.
    m_valueKind = Value;
    const bool isLoading = loading();
    switch (Value) {
    case vkString:
        if (!isLoading)
            SetAlignment(taLeftJustify);
        break;
    case vkInteger: {
        bool isError = false;
        const int value = StrToIntChecked(text(), isError);
        // Text that is no number becomes 0, so "abc" turns into "0". While loading, the text is
        // "0" whatever it was, and the alignment is left alone.
        setText(isLoading ? QStringLiteral("0") : QString::number(isError ? 0 : value));
        if (!isLoading)
            SetAlignment(taRightJustify);
        break;
    }
    case vkFloat: {
        bool isError = false;
        const double value = StrToFloatChecked(text(), isError);
        setText(isLoading ? QStringLiteral("0") : FloatToStr(isError ? 0 : value));
        if (!isLoading)
            SetAlignment(taRightJustify);
        break;
    }
    case vkDate:
    case vkTime:
    case vkDateTime:
        // Without m_autoFill the old text stays, even if it is not a date or time; it is then
        // judged when the edit is left.
        if (m_autoFill) {
            if (Value == vkDate)
                SetAsDate(Today());
            else if (Value == vkTime)
                SetAsTime(CurrentTime());
            else
                SetAsDateTime(Now());
        }
        if (!isLoading)
            SetAlignment(taCenter);
        break;
    }
    HideButton();
    UpdateButton();
}

void TsohoCustomEdit::Loaded()
{
    // Overwrites any text the edit has by now with the current date or time.
    if (m_autoFill) {
        if (m_valueKind == vkDate)
            SetAsDate(Today());
        else if (m_valueKind == vkTime)
            SetAsTime(CurrentTime());
        else if (m_valueKind == vkDateTime)
            SetAsDateTime(Now());
    }
    setGeometry(geometry());
    UpdateButton();
}

void TsohoCustomEdit::SetMayBeEmpty(bool Value)
{
    // The rule is stored even when the present text breaks it: the error is just reported, and the
    // empty text stays until the edit is left.
    m_mayBeEmpty = Value;
    if (!Value && !loading() && text().isEmpty())
        ReportError(KitString(KitText::EditValueEmpty));
}

void TsohoCustomEdit::SetEditStyle(TsohoEditStyle Value)
{
    m_editStyle = Value;
    update();
}

void TsohoCustomEdit::SetHighLight(const QColor &Value)
{
    m_highLight = Value;
    update();
}

void TsohoCustomEdit::SetShadow(const QColor &Value)
{
    m_shadow = Value;
    update();
}

TsohoSound *TsohoCustomEdit::Sound() const
{
    // m_soundSet tells "never assigned" from "assigned null". After SetSound(nullptr) there is no
    // sound component, whereas an untouched edit looks for one on its form.
    return m_soundSet ? m_sound.data() : FindSoundComponent(OwnerForm(this));
}

void TsohoCustomEdit::SetSound(TsohoSound *Value)
{
    m_sound = Value;
    m_soundSet = true;
}

void TsohoCustomEdit::SetRoundValue(bool Value)
{
    m_roundValue = Value;
    update();
}

void TsohoCustomEdit::SetRoundDigits(int Value)
{
    m_roundDigits = Value;
    update();
}

void TsohoCustomEdit::SetPasswordChar(QChar Value)
{
    m_passwordChar = Value;
    setEchoMode(Value.isNull() ? QLineEdit::Normal : QLineEdit::Password);
    if (m_passwordStyle) {
        // The widget has to let go of the old style before it is deleted, or it would go on using
        // a destroyed object.
        setStyle(nullptr);
        delete m_passwordStyle;
        m_passwordStyle = nullptr;
    }
    if (!Value.isNull()) {
        m_passwordStyle = new PasswordStyle(Value);
        // setStyle() does not take ownership, so the edit is made the parent and the style is
        // destroyed with it.
        m_passwordStyle->setParent(this);
        setStyle(m_passwordStyle);
    }
    update();
}

void TsohoCustomEdit::ReportError(const QString &Msg)
{
    // With m_showMessage off neither the sound nor the box appears. With it on, the beep for "#"
    // also needs a sound component, even though that component does not play it.
    if (!m_showMessage)
        return;
    TsohoSound *sound = Sound();
    if (sound && !m_errorSound.isEmpty()) {
        if (m_errorSound.startsWith(QLatin1Char('#')))
            QApplication::beep();
        else
            sound->PlayFile(m_errorSound);
    }
    ShowErrorBox(Msg);
}

// ---- Typed values ----

bool TsohoCustomEdit::useMaskFormat() const
{
    // One of these letters anywhere is enough. "dd.MM.yyyy" is used as a format, while
    // "00.00.0000" has none and leaves the current settings in force.
    static const QString letters = QStringLiteral("dMyhms");
    return m_useMask && std::any_of(m_mask.begin(), m_mask.end(), [](QChar c) { return letters.contains(c); });
}

TFormatSettings TsohoCustomEdit::conversionSettings(bool Date, bool Time) const
{
    TFormatSettings settings = TFormatSettings::Current();
    // A mask written with date and time letters is the format of the text it holds.
    if (!useMaskFormat())
        return settings;
    if (Date && Time) {
        // The first word is the date format and the rest is the time format: "dd.MM.yyyy hh:mm"
        // splits into "dd.MM.yyyy" and "hh:mm". A date format with a space inside would be cut at
        // that space.
        const QStringList words = m_mask.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        return settings.WithDateFormat(words.value(0)).WithTimeFormat(words.mid(1).join(QLatin1Char(' ')));
    }
    return Date ? settings.WithDateFormat(m_mask) : settings.WithTimeFormat(m_mask);
}

bool TsohoCustomEdit::readInteger(int &Value) const
{
    bool isError = false;
    Value = StrToIntChecked(text(), isError);
    return !isError;
}

bool TsohoCustomEdit::readFloat(double &Value) const
{
    bool isError = false;
    Value = StrToFloatChecked(text(), isError);
    return !isError;
}

// There are three outcomes: true with a date, true with 0 for an empty text, and false with 0 for
// a text that cannot be read. Callers must look at both the result and Value.
bool TsohoCustomEdit::readDate(TDateTime &Value) const
{
    Value = 0;
    const QString t = text();
    const TFormatSettings settings = conversionSettings(true, false);
    if ((m_useMask && t == m_emptyMaskText) || IsEmptyDateText(t, settings))
        return true;
    try {
        Value = DatePart(StrToDateText(t, settings));
    } catch (const EConvertError &) {
        Value = 0;
    }
    // Zero stands for "no date", so a text that parses to day zero counts as unreadable.
    return Value != 0;
}

// Zero is ambiguous here: a blank text and midnight both give true with 0. Callers that need the
// difference look at the text itself, as GetDisplayText and ButtonClick do.
bool TsohoCustomEdit::readTime(TDateTime &Value) const
{
    Value = 0;
    const QString t = text();
    if (t.trimmed().isEmpty() || (m_useMask && t == m_emptyMaskText))
        return true;
    if (TryStrToTime(t, Value, conversionSettings(false, true)))
        return true;
    Value = 0;
    return false;
}

bool TsohoCustomEdit::readDateTime(TDateTime &Value) const
{
    Value = 0;
    const QString t = text();
    if (m_useMask && t == m_emptyMaskText)
        return true;
    if (TryDateTimeTextToDateTime(t, Value, conversionSettings(true, true)))
        return true;
    Value = 0;
    return false;
}

int TsohoCustomEdit::AsInteger()
{
    int value = 0;
    if (!readInteger(value))
        ReportError(KitString(KitText::EditNotInteger));
    // The value is returned even after an error was reported, so the caller is not told by the
    // result that the text was unreadable.
    return value;
}

// Text is a function so that the string is built only after the kind has been accepted. A value of
// the wrong kind is reported and the present text stays.
void TsohoCustomEdit::setTypedText(TValueKind Kind, KitText Error, const std::function<QString()> &Text)
{
    if (m_valueKind != Kind) {
        ReportError(KitString(Error));
        return;
    }
    saveOldText();
    setText(Text());
}

void TsohoCustomEdit::SetAsInteger(int Value)
{
    setTypedText(vkInteger, KitText::EditCannotSetInteger, [Value] { return QString::number(Value); });
}

double TsohoCustomEdit::AsFloat()
{
    double value = 0;
    if (!readFloat(value))
        ReportError(KitString(KitText::EditNotFloat));
    return value;
}

void TsohoCustomEdit::SetAsFloat(double Value)
{
    setTypedText(vkFloat, KitText::EditCannotSetFloat, [Value] { return FloatToStr(Value); });
}

// Unlike AsInteger and AsFloat this reports nothing: an empty and an unreadable text both come
// back as 0.
TDateTime TsohoCustomEdit::AsDate() const
{
    TDateTime value = 0;
    readDate(value);
    return value;
}

void TsohoCustomEdit::SetAsDate(TDateTime Value)
{
    setTypedText(vkDate, KitText::EditCannotSetDate, [this, Value] {
        // With a mask, "no date" is written as the empty mask text, which readDate turns back into
        // 0.
        return m_useMask && DatePart(Value) == 0 ? m_emptyMaskText : DateToText(Value, conversionSettings(true, false));
    });
}

TDateTime TsohoCustomEdit::AsTime() const
{
    TDateTime value = 0;
    readTime(value);
    return TimePart(value);
}

void TsohoCustomEdit::SetAsTime(TDateTime Value)
{
    setTypedText(vkTime, KitText::EditCannotSetTime, [this, Value] {
        // Zero is midnight, a real time, so there is no case for the empty mask text as in
        // SetAsDate.
        const TFormatSettings settings = conversionSettings(false, true);
        return FormatDateTime(settings.LongTimeFormat, TimePart(Value), settings);
    });
}

TDateTime TsohoCustomEdit::AsDateTime() const
{
    TDateTime value = 0;
    readDateTime(value);
    return value;
}

void TsohoCustomEdit::SetAsDateTime(TDateTime Value)
{
    setTypedText(vkDateTime, KitText::EditCannotSetDateTime, [this, Value] {
        // The day alone decides: a value with a time but no day is also written as the empty mask
        // text.
        return m_useMask && DatePart(Value) == 0 ? m_emptyMaskText
                                                 : DateTimeToText(Value, conversionSettings(true, true));
    });
}

// ---- Display ----

QString TsohoCustomEdit::GetDisplayText() const
{
    const QString t = text();
    QString result = t;
    const bool number = m_valueKind == vkInteger || m_valueKind == vkFloat;
    double value = 0;
    bool isNumber = false;
    if (number) {
        int integer = 0;
        isNumber = m_valueKind == vkInteger ? readInteger(integer) : readFloat(value);
        if (m_valueKind == vkInteger)
            value = integer;
        // Rounding affects the drawing alone; text() keeps all digits. With 2 digits "3.14159" is
        // shown as 3.14, and AsFloat still reads 3.14159.
        if (isNumber && m_roundValue)
            value = roundedForDisplay(value, m_roundDigits);
    }
    if (!DisplayFormat().isEmpty()) {
        TDateTime moment = 0;
        switch (m_valueKind) {
        case vkString:
            result = MultiLine() ? t : FormatMaskText(DisplayFormat(), t);
            break;
        case vkInteger:
        case vkFloat:
            // A number that cannot be read is shown as typed instead of being formatted as 0.
            if (isNumber)
                result = FormatFloat(DisplayFormat(), value);
            break;
        case vkDate:
            if (readDate(moment) && moment != 0)
                result = FormatDateTime(DisplayFormat(), moment);
            break;
        case vkTime:
            // readTime accepts a blank text as 0, so without this test an empty edit would display
            // midnight.
            if (!t.trimmed().isEmpty() && readTime(moment))
                result = FormatDateTime(DisplayFormat(), moment);
            break;
        case vkDateTime:
            if (readDateTime(moment) && moment != 0)
                result = FormatDateTime(DisplayFormat(), moment);
            break;
        }
    } else if (number && m_roundValue && isNumber) {
        result = FloatToStr(value);
    }
    // Comes after the formatting, so the length shown is that of the formatted text, and before
    // the handler, which is thus given the hidden characters.
    if (!m_passwordChar.isNull())
        result = QString(result.size(), m_passwordChar);
    DoGetDisplayText(result);
    return result;
}

// ---- Side button ----

void TsohoCustomEdit::SetRightControl(bool Value)
{
    m_rightControl = Value;
    UpdateButton();
}

void TsohoCustomEdit::SetBtnGlyph(const QImage &Value)
{
    m_btnGlyph = Value;
    UpdateButton();
}

void TsohoCustomEdit::SetBtnNumGlyphs(int Value)
{
    m_btnNumGlyphs = Value;
    UpdateButton();
}

void TsohoCustomEdit::SetBtnHint(const QString &Value)
{
    m_btnHint = Value;
    UpdateButton();
}

void TsohoCustomEdit::SetImages(TCustomImageList *Value)
{
    m_images = Value;
    UpdateButton();
}

void TsohoCustomEdit::SetImageIndex(int Value)
{
    m_imageIndex = Value;
    UpdateButton();
}

void TsohoCustomEdit::ensureButton()
{
    // Without a parent there is nowhere to put the button. A later UpdateButton tries again.
    if (m_button || !parentWidget())
        return;
    m_button = new TsohoBitBtn(parentWidget());
    m_button->setObjectName(objectName() + QLatin1String("Button"));
    // The edit places its button beside itself whenever it moves or resizes: the font fit
    // leaves it alone.
    m_button->setProperty("FontFitFollows", true);
    // A click on the button must not take the focus, or it would count as leaving the edit and
    // start the check of its text.
    m_button->setFocusPolicy(Qt::NoFocus);
    m_button->SetDrawFocus(false);
    m_button->SetParentColor(true);
    m_button->SetSound(nullptr);
    m_button->hide();
    connect(m_button, &QPushButton::clicked, this, [this] { ButtonClick(); });
}

void TsohoCustomEdit::UpdateButton()
{
    if (!m_rightControl) {
        HideButton();
        return;
    }
    ensureButton();
    if (!m_button)
        return;
    QImage glyph = m_btnGlyph;
    if (glyph.isNull() && m_valueKind != vkString) {
        // The built-in images come in pairs: 0 and 1 for numbers, 2 and 3 for a date with or
        // without time, 4 and 5 for a time. The two are drawn side by side, so images 16 pixels
        // wide give a glyph of 32.
        const int first = m_valueKind == vkInteger || m_valueKind == vkFloat ? 0 : m_valueKind == vkTime ? 4 : 2;
        TCustomImageList *images = SohoEditImages();
        glyph = QImage(2 * images->Width(), images->Height(), QImage::Format_RGB32);
        glyph.fill(QColor(0, 255, 255));
        QPainter painter(&glyph);
        images->Draw(painter, 0, 0, first);
        images->Draw(painter, images->Width(), 0, first + 1);
    }
    m_button->SetGlyph(glyph);
    m_button->SetNumGlyphs(m_btnNumGlyphs);
    m_button->SetImages(m_images);
    m_button->SetImageIndex(m_imageIndex);
    m_button->setToolTip(m_btnHint);
    m_button->setEnabled(isEnabled());
    PlaceButton();
}

void TsohoCustomEdit::HideButton()
{
    if (m_button)
        m_button->hide();
}

void TsohoCustomEdit::PlaceButton()
{
    if (!m_button)
        return;
    if (!m_rightControl) {
        m_button->hide();
        return;
    }
    // The button follows the edit to a new parent, since its position is given in that parent's
    // coordinates. setParent() hides a widget; setVisible() below shows it again.
    if (m_button->parentWidget() != parentWidget()) {
        m_button->setParent(parentWidget());
        if (!parentWidget())
            return;
    }
    const QRect bounds = geometry();
    // A square as high as the edit, two pixels to its right: an edit at x 10, 121 wide and 21
    // high, gets a 21 by 21 button at x 133.
    m_button->setGeometry(bounds.x() + bounds.width() + 2, bounds.y(), bounds.height(), bounds.height());
    // isHidden() looks at the edit itself, not at its ancestors, so a hidden window does not mark
    // the button as hidden.
    m_button->setVisible(!isHidden());
}

int TsohoCustomEdit::VisibleSideButtonWidth() const
{
    // The 2 is the gap that PlaceButton leaves, so this is the full room taken beside the edit.
    return m_button && m_rightControl && !m_button->isHidden() ? m_button->width() + 2 : 0;
}

void TsohoCustomEdit::ButtonClick()
{
    QWidget *anchor = m_centerDialog ? nullptr : this;
    switch (m_valueKind) {
    case vkInteger:
    case vkFloat: {
        TsohoCalculator calculator;
        calculator.SetAnchor(anchor);
        // AsInteger and AsFloat report an unreadable text first; the calculator opens afterwards
        // all the same.
        calculator.SetValue(m_valueKind == vkInteger ? AsInteger() : AsFloat());
        if (calculator.Execute()) {
            if (m_valueKind == vkFloat)
                SetAsFloat(calculator.Value());
            else
                SetAsInteger(RoundHalfAway(calculator.Value()));
        }
        break;
    }
    case vkDate: {
        TDateTime value = AsDate();
        if (value == 0)
            value = Today();
        if (SelectDate(anchor, value))
            SetAsDate(value);
        break;
    }
    case vkTime: {
        // Tests the text, not the value, because 0 is also midnight: an edit holding midnight
        // opens at midnight, a blank one at the current time.
        TDateTime value = text().trimmed().isEmpty() ? CurrentTime() : AsTime();
        if (SelectTime(anchor, value))
            SetAsTime(value);
        break;
    }
    case vkDateTime: {
        TDateTime value = AsDateTime();
        if (value == 0)
            value = Now();
        if (SelectDateTime(anchor, value))
            SetAsDateTime(value);
        break;
    }
    case vkString:
        break;
    }
    // Runs for every kind and after a cancelled dialog too, and so does the handler below. For
    // vkString the handler is the only kind-specific thing a click can offer.
    setFocus();
    if (OnRightClick)
        OnRightClick(this);
}

void TsohoCustomEdit::moveEvent(QMoveEvent *Event)
{
    TsohoFlatEdit::moveEvent(Event);
    PlaceButton();
}

void TsohoCustomEdit::resizeEvent(QResizeEvent *Event)
{
    TsohoFlatEdit::resizeEvent(Event);
    PlaceButton();
}

void TsohoCustomEdit::showEvent(QShowEvent *Event)
{
    TsohoFlatEdit::showEvent(Event);
    PlaceButton();
}

void TsohoCustomEdit::hideEvent(QHideEvent *Event)
{
    TsohoFlatEdit::hideEvent(Event);
    PlaceButton();
}

void TsohoCustomEdit::changeEvent(QEvent *Event)
{
    TsohoFlatEdit::changeEvent(Event);
    // The button belongs to the old parent until PlaceButton moves it over.
    if (Event->type() == QEvent::ParentChange)
        PlaceButton();
    else if (Event->type() == QEvent::EnabledChange && m_button)
        m_button->setEnabled(isEnabled());
}

// ---- Leaving ----

void TsohoCustomEdit::focusInEvent(QFocusEvent *Event)
{
    TsohoFlatEdit::focusInEvent(Event);
    saveOldText();
}

bool TsohoCustomEdit::validateExit(QString &Message)
{
    const QString t = text();
    // An empty text is skipped here if it is allowed, and the empty mask text always is. Whatever
    // else is present must parse as the edit's kind.
    if ((!t.isEmpty() || !m_mayBeEmpty) && t != EmptyMaskText()) {
        bool valid = true;
        TDateTime moment = 0;
        switch (m_valueKind) {
        case vkString:
            break;
        case vkInteger: {
            int value = 0;
            valid = readInteger(value);
            // Set before the outcome is known; the caller reads Message only when this method
            // returns false.
            Message = KitString(KitText::EditNotInteger);
            break;
        }
        case vkFloat: {
            double value = 0;
            valid = readFloat(value);
            Message = KitString(KitText::EditNotFloat);
            break;
        }
        case vkDate:
            valid = readDate(moment);
            Message = KitString(KitText::EditEnterDate);
            break;
        case vkTime:
            valid = readTime(moment);
            Message = KitString(KitText::EditEnterTime);
            break;
        case vkDateTime:
            valid = readDateTime(moment);
            Message = KitString(KitText::EditEnterDateTime);
            break;
        }
        if (!valid) {
            // An unreadable entry is replaced by the text kept earlier, so the edit never keeps it
            // after a refusal.
            setText(m_oldText);
            return false;
        }
    }
    if (!m_fromChars.isEmpty()) {
        QString translated = text();
        for (QChar &c : translated) {
            // Characters are paired by position. From ",;" to "." turns a comma into a point,
            // while ";" has no partner and stays. This runs after the parse above, so it cannot
            // make an unreadable text acceptable.
            const qsizetype at = m_fromChars.indexOf(c);
            if (at >= 0 && at < m_toChars.size())
                c = m_toChars.at(at);
        }
        // setText() is avoided when nothing changed, because it clears the undo history.
        if (translated != text())
            setText(translated);
    }
    // The handler receives this verdict and may turn it either way: let an empty edit go or hold a
    // filled one.
    bool canExit = m_mayBeEmpty || !text().isEmpty();
    if (CanExit)
        CanExit(this, canExit);
    if (!canExit) {
        // A handler that keeps a filled edit says why itself.
        Message = text().isEmpty() ? KitString(KitText::EditValueEmpty) : QString();
        return false;
    }
    return true;
}

void TsohoCustomEdit::refuseExit(const QString &Message, Qt::FocusReason Reason)
{
    // Read before setFocus(), which changes it. During the focus-out event Qt already names the
    // widget that is receiving the focus.
    QWidget *taker = QApplication::focusWidget();
    // The flag is shared by all typed edits: if the taker is one too, its focusOutEvent sees it
    // and does not check its own text while the focus is handed back.
    refocusing = true;
    setFocus(Qt::OtherFocusReason);
    refocusing = false;
    if (Reason == Qt::MouseFocusReason && taker && taker != this)
        new PressSwallower(taker);
    // Delayed until the focus change is finished, since an error box opened inside the event would
    // disturb it. With the edit as context, the call is dropped if the edit is destroyed first.
    if (!Message.isEmpty())
        QTimer::singleShot(0, this, [this, Message] { ReportError(Message); });
}

void TsohoCustomEdit::focusOutEvent(QFocusEvent *Event)
{
    // Only a move of the focus inside the window leaves the edit; a window that is deactivated
    // keeps it.
    const Qt::FocusReason reason = Event->reason();
    // A hidden or disabled edit cannot take the focus back, so its text is not checked.
    const bool leaving = !refocusing && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason &&
                         isVisible() && isEnabled();
    if (leaving) {
        QString message;
        if (!validateExit(message)) {
            refuseExit(message, reason);
            // Skips the base handler, so the label's light is not switched off for an edit that
            // keeps the focus.
            return;
        }
    }
    TsohoFlatEdit::focusOutEvent(Event);
    if (leaving) {
        // m_oldText is moved on before the handler runs, so a handler that causes another leave
        // does not get the same change reported again. Leaving with an unchanged text calls
        // nothing.
        const QString oldText = m_oldText;
        m_oldText = text();
        if (OnModify && oldText != m_oldText)
            OnModify(this, oldText, m_oldText);
    }
}
