/*
 * Turns single key characters into arithmetic on a stack of values, shows the result in a dialog,
 * and hands the accepted value back to a caller. Buttons and typed keys meet in SendKey, which
 * passes them to the engine's Key; that looks operators up in a table and runs them at once or
 * leaves them waiting. Operations work on the value stack and report failure through a shared
 * error state, which Key checks before it accepts anything. Every change the engine announces
 * makes the dialog rewrite its display from FormatValue. Execute must hand over the settings
 * before the starting value, because setting the value already draws the display.
 */
#include "kit/SoCalculator.h"
#include "kit/KitTexts.h"
#include "kit/SoClass.h"
#include "kit/SoUtils.h"
#include "kit/SohoBtns.h"
#include "platform/classes/Locale.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <cmath>

// ---- Engine ----

namespace {
// Below this a divisor or a reciprocal's argument counts as zero.
constexpr double kTiny = 1E-30;
// Shared by the operator table and the Backspace handling, so both must mean the same character.
constexpr QChar kLineFeed = QChar(10);
} // namespace

// Keys are matched exactly, so letter case matters: 'R' takes a root while 'r' recalls the memory.
// An operator marked false in the second column is put on the operator stack by Key and runs only
// when ApplyPending takes it off.
const std::vector<TsohoCalculating::Operator> &TsohoCalculating::programTable()
{
    static const std::vector<Operator> table{
        {QLatin1Char('+'), false, 1, &TsohoCalculating::Add},
        {QLatin1Char('-'), false, 1, &TsohoCalculating::Subtract},
        {QLatin1Char('*'), false, 2, &TsohoCalculating::Multiply},
        {QLatin1Char('/'), false, 2, &TsohoCalculating::Divide},
        {QLatin1Char(' '), true, 0, &TsohoCalculating::Clear},
        {QLatin1Char('='), true, 0, &TsohoCalculating::Equals},
        {QLatin1Char('R'), true, 3, &TsohoCalculating::SquareRoot},
        {QLatin1Char('~'), true, 3, &TsohoCalculating::ChangeSign},
        {kLineFeed, true, 0, &TsohoCalculating::UndoKey},
        {QLatin1Char('('), true, 0, &TsohoCalculating::PushX},
        {QLatin1Char(')'), true, 0, &TsohoCalculating::ApplyPending},
        {QLatin1Char('X'), true, 3, &TsohoCalculating::Reciprocal},
        {QLatin1Char('%'), true, 3, &TsohoCalculating::Percent},
        {QLatin1Char('c'), false, 0, &TsohoCalculating::MemoryClear},
        {QLatin1Char('r'), true, 0, &TsohoCalculating::MemoryRecall},
        {QLatin1Char('s'), true, 0, &TsohoCalculating::MemoryStore},
        {QLatin1Char('p'), true, 0, &TsohoCalculating::MemoryAdd},
    };
    return table;
}

TsohoCalculating::TsohoCalculating() : m_table(programTable()) {}

TsohoCalculating::~TsohoCalculating() = default;

// OnChange may be unset, and calling an empty std::function throws, hence the test.
void TsohoCalculating::changed()
{
    if (OnChange)
        OnChange(this);
}

// Records X and the typing state only; the stacks, the memory and the error are not part of an
// entry. The newest entry goes to the front, and beyond HistorySize the oldest is dropped from the
// back.
void TsohoCalculating::saveEntry()
{
    m_history.push_front({m_values[0], m_decimalPlaces, m_entering});
    if (m_history.size() > std::size_t(HistorySize))
        m_history.pop_back();
}

// With an empty history nothing changes, so undoing past the first key is harmless to X.
void TsohoCalculating::restoreEntry()
{
    if (m_history.empty())
        return;
    const Entry entry = m_history.front();
    m_history.pop_front();
    m_values[0] = entry.X;
    m_decimalPlaces = entry.DecimalPlaces;
    m_entering = entry.Entering;
}

// FormatValue uses this test too, so the characters accepted while typing are also the ones
// recognised in the formatted text.
bool TsohoCalculating::isPoint(QChar Ch) const
{
    return Ch == QLatin1Char(',') || Ch == QLatin1Char('.') || Ch == DecimalSeparator();
}

// Null means the character is no operator; Key then ignores it.
const TsohoCalculating::Operator *TsohoCalculating::findOperator(QChar Ch) const
{
    for (const Operator &op : m_table)
        if (op.Key == Ch)
            return &op;
    return nullptr;
}

// Digits and points edit X directly and return early; anything else must be an operator. In the
// error state an ignored key returns before saveEntry, so it leaves no trace in the history.
void TsohoCalculating::Key(QChar Ch)
{
    // After a failure only clear brings a value back.
    if (Error() && Ch != QLatin1Char(' '))
        return;
    // Must come before any change to X, and before the operator runs: UndoKey counts on finding
    // its own entry at the front.
    saveEntry();
    if (Ch >= QLatin1Char('0') && Ch <= QLatin1Char('9')) {
        // After an operator X still shows the old value or a result, so the first digit starts a
        // new number instead of extending it.
        if (!m_entering) {
            m_values[0] = 0;
            m_decimalPlaces = 0;
        }
        const int digit = Ch.unicode() - '0';
        // Zero places means the whole part is being typed; otherwise this is the position of the
        // next decimal. For 1.25 the point sets it to 1, the 2 adds 2 x 0.1 and moves it to 2, and
        // the 5 adds 5 x 0.01.
        if (m_decimalPlaces == 0) {
            m_values[0] = m_values[0] * 10 + digit;
        } else {
            m_values[0] += digit * std::pow(10.0, -m_decimalPlaces);
            ++m_decimalPlaces;
        }
        m_entering = true;
        changed();
        return;
    }
    if (isPoint(Ch)) {
        if (!m_entering)
            m_values[0] = 0;
        m_decimalPlaces = 1;
        m_entering = true;
        changed();
        return;
    }
    const Operator *op = findOperator(Ch);
    // An unknown character leaves a number being typed open and raises no change.
    if (!op)
        return;
    if (op->Immediate) {
        (this->*op->Run)();
    } else if (m_operatorDepth < StackSize) {
        // A full operator stack takes no further operator.
        m_operators[std::size_t(m_operatorDepth++)] = Ch;
        // Leaves a copy of X below it as the first operand; the next digit then replaces X. With 2
        // + 3 the stack goes from 2, 2 to 3, 2. Without a second number the copy serves as one: 5
        // + = gives 10.
        push();
    }
    // Catches overflow and the square root of a negative number in one place. An error already set
    // is kept, so a division by zero retains its own message.
    if (!Error() && !std::isfinite(m_values[0]))
        fail(Failure::Invalid);
    m_entering = false;
    changed();
}

// Clears an earlier error before testing the new value, so a usable number ends the error state
// and an infinite one starts it again. Values waiting below X stay where they are.
void TsohoCalculating::SetValue(double Value)
{
    saveEntry();
    m_values[0] = Value;
    m_error = Failure::None;
    if (!std::isfinite(Value))
        fail(Failure::Invalid);
    changed();
}

// X and the memory are left alone. Setting the operator depth to 0 also ends the loop in Equals.
void TsohoCalculating::fail(Failure Why)
{
    // The computation cannot go on: what waited for this result is dropped.
    m_error = Why;
    m_operatorDepth = 0;
    m_valueDepth = 1;
    m_decimalPlaces = 0;
}

// Copies from the deep end upwards, so that no entry is overwritten before it has been moved. X
// keeps its value and now also stands in the second place.
void TsohoCalculating::push()
{
    // The deepest entry falls off a full stack.
    for (int i = StackSize - 1; i > 0; --i)
        m_values[std::size_t(i)] = m_values[std::size_t(i) - 1];
    m_valueDepth = std::min(m_valueDepth + 1, StackSize);
}

// Runs in the opposite direction to push for the same reason, and fills the freed deepest place
// with 0.
void TsohoCalculating::pop()
{
    for (int i = 0; i < StackSize - 1; ++i)
        m_values[std::size_t(i)] = m_values[std::size_t(i) + 1];
    m_values[StackSize - 1] = 0;
    m_valueDepth = std::max(m_valueDepth - 1, 1);
}

// Callers compute Result in the argument, so both operands are read before pop moves them. With 3,
// 2, 7 on the stack an addition passes 5; pop leaves 2, 7 and the 2 is overwritten, giving 5, 7.
void TsohoCalculating::binary(double Result)
{
    // The two operands (X and Y) give way to the result; the entries below them stay.
    pop();
    m_values[0] = Result;
}

void TsohoCalculating::Add()
{
    binary(m_values[1] + m_values[0]);
}

void TsohoCalculating::Subtract()
{
    binary(m_values[1] - m_values[0]);
}

void TsohoCalculating::Multiply()
{
    binary(m_values[1] * m_values[0]);
}

void TsohoCalculating::Divide()
{
    // Tested before binary, so that this failure gets its own message; an infinite quotient would
    // otherwise be reported by Key as an invalid result.
    if (std::fabs(m_values[0]) < kTiny)
        return fail(Failure::DivideByZero);
    binary(m_values[1] / m_values[0]);
}

// Resetting the error here is what makes Key accept other characters again; blank is the one key
// it lets through after a failure.
void TsohoCalculating::Clear()
{
    m_values[0] = 0;
    m_valueDepth = 1;
    m_decimalPlaces = 0;
    m_error = Failure::None;
}

// Applies the newest operator first, without regard to priority: 8 - 3 - 2 sent straight to the
// engine gives 8 - (3 - 2) = 7. Each round takes one operator off, so the loop ends.
void TsohoCalculating::Equals()
{
    while (m_operatorDepth >= 1 && !Error())
        ApplyPending();
}

// Works on X alone and leaves waiting operators waiting: 9 + 16 and then the root makes X 4, and
// "=" gives 13. A negative X yields NaN, which Key turns into the error state.
void TsohoCalculating::SquareRoot()
{
    m_values[0] = std::sqrt(m_values[0]);
}

void TsohoCalculating::ChangeSign()
{
    m_values[0] = -m_values[0];
}

// The second restore brings back the state before the previous key; if there was none, it does
// nothing.
void TsohoCalculating::UndoKey()
{
    // The first restore takes back the entry this key saved itself.
    restoreEntry();
    restoreEntry();
}

void TsohoCalculating::PushX()
{
    push();
}

// With nothing waiting this does nothing, so a surplus ")" leaves X as it is.
void TsohoCalculating::ApplyPending()
{
    if (m_operatorDepth < 1)
        return;
    // Taken off first: a failing operation drops the rest of the stack.
    const QChar key = m_operators[std::size_t(--m_operatorDepth)];
    if (const Operator *op = findOperator(key))
        (this->*op->Run)();
}

// Finishes the waiting operators first, so the reciprocal is that of the whole result: 1 + 3 and
// then this key gives 1 / 4 = 0.25.
void TsohoCalculating::Reciprocal()
{
    Equals();
    if (Error())
        return;
    if (std::fabs(m_values[0]) < kTiny)
        return fail(Failure::DivideByZero);
    m_values[0] = 1 / m_values[0];
}

// Takes the value below X as the base once nothing is waiting: 200, "(", 5, "%" gives 200 x 5 /
// 100 = 10, which replaces both.
void TsohoCalculating::Percent()
{
    Equals();
    if (!Error())
        binary(m_values[1] * m_values[0] / 100);
}

void TsohoCalculating::MemoryClear()
{
    m_memory = 0;
}

// Overwrites X without pushing, so the memory can serve as a second operand: with 7 stored, 2 +
// recall = gives 9.
void TsohoCalculating::MemoryRecall()
{
    m_values[0] = m_memory;
}

// X does not change, but Key ends the number being typed, so the next digit starts a new one.
void TsohoCalculating::MemoryStore()
{
    m_memory = m_values[0];
}

void TsohoCalculating::MemoryAdd()
{
    m_memory += m_values[0];
}

// The error texts come first because X holds no result then. Without AutoPrecision the formatted
// text is returned untouched.
QString TsohoCalculating::FormatValue() const
{
    if (m_error == Failure::DivideByZero)
        return KitString(KitText::CalculatorDivideByZero);
    if (m_error == Failure::Invalid)
        return KitString(KitText::CalculatorInvalidResult);
    const double x = m_values[0];
    if (!AutoPrecision)
        return DisplayFormat.isEmpty() ? FloatToStrF(x, Format, Precision, Digits) : FormatFloat(DisplayFormat, x);
    QString text = FloatToStrF(x, Format, 13, 50);
    // The exponent is set aside so that its own zeros survive the trimming: 1.500E+10 becomes 1.5
    // and then 1.5E+10.
    const qsizetype e = text.indexOf(QLatin1Char('E'));
    const QString exponent = e < 0 ? QString() : text.mid(e);
    if (e >= 0)
        text.truncate(e);
    qsizetype lead = 0;
    while (lead < text.size() && text.at(lead) == QLatin1Char(' '))
        ++lead;
    text.remove(0, lead);
    // Zeros are removed only behind a point, or 100 would shrink to 1. The loop stops at the point
    // at the latest, which then goes too: 3.000 becomes 3. and then 3.
    if (std::any_of(text.begin(), text.end(), [this](QChar c) { return isPoint(c); })) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (!text.isEmpty() && isPoint(text.back()))
            text.chop(1);
    }
    return text + exponent;
}

// ---- Dialog ----

namespace {

enum class Look { Plain, Memory, Operator, Clear, Command };

// Positions are pixels in the fixed-size dialog. Columns and rows are 32 apart and the keys 25
// wide and high, which leaves gaps of 7.
struct KeyDef {
    const char *caption; // nullptr: the locale's decimal separator
    char16_t key;
    int left;
    int top;
    Look look;
};

// The same character as kLineFeed, in the type KeyDef holds.
constexpr char16_t kUndo = 10;

// The caption is only what the button shows; the second column is what the engine receives. The
// point key sends '.' whatever separator it displays, since the engine accepts both.
constexpr KeyDef kKeys[] = {
    {"<-", kUndo, 136, 32, Look::Plain},      {"CE", u' ', 168, 32, Look::Clear},
    {"C", u' ', 200, 32, Look::Clear},

    {"MC", u'c', 8, 64, Look::Memory},        {"7", u'7', 40, 64, Look::Plain},
    {"8", u'8', 72, 64, Look::Plain},         {"9", u'9', 104, 64, Look::Plain},
    {"/", u'/', 136, 64, Look::Operator},     {"sqrt", u'R', 168, 64, Look::Operator},
    {"(", u'(', 200, 64, Look::Plain},

    {"MR", u'r', 8, 96, Look::Memory},        {"4", u'4', 40, 96, Look::Plain},
    {"5", u'5', 72, 96, Look::Plain},         {"6", u'6', 104, 96, Look::Plain},
    {"*", u'*', 136, 96, Look::Operator},     {"%", u'%', 168, 96, Look::Operator},
    {")", u')', 200, 96, Look::Plain},

    {"MS", u's', 8, 128, Look::Memory},       {"1", u'1', 40, 128, Look::Plain},
    {"2", u'2', 72, 128, Look::Plain},        {"3", u'3', 104, 128, Look::Plain},
    {"-", u'-', 136, 128, Look::Operator},    {"1/x", u'X', 168, 128, Look::Operator},

    {"M+", u'p', 8, 160, Look::Memory},       {"0", u'0', 40, 160, Look::Plain},
    {"+/-", u'~', 72, 160, Look::Operator},   {nullptr, u'.', 104, 160, Look::Plain},
    {"+", u'+', 136, 160, Look::Operator},    {"=", u'=', 168, 160, Look::Plain},
};

void setLook(TsohoSpeedButton *Button, Look How)
{
    QFont font = Button->font();
    QColor color;
    switch (How) {
    case Look::Plain:
        return;
    case Look::Memory:
        color = QColor(0x00, 0x00, 0x80);
        break;
    case Look::Operator:
        color = QColor(0x80, 0x80, 0x80);
        font.setBold(true);
        break;
    case Look::Clear:
        color = QColor(Qt::red);
        font.setBold(true);
        break;
    case Look::Command:
        font.setBold(true);
        break;
    }
    Button->setFont(font);
    // Command sets no colour, so color is still invalid here and the button keeps its palette.
    if (color.isValid()) {
        QPalette palette = Button->palette();
        palette.setColor(QPalette::ButtonText, color);
        Button->setPalette(palette);
    }
}

} // namespace

// The child widgets get the dialog or the panel as parent, and Qt deletes them with it.
TsohoCalculatorForm::TsohoCalculatorForm(QWidget *Parent) : QDialog(Parent, Qt::Tool)
{
    setWindowTitle(KitString(KitText::CalculatorCaption));
    setFixedSize(234, 191);

    DispP = new QFrame(this);
    DispP->setObjectName(QStringLiteral("DispP"));
    DispP->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    DispP->setGeometry(8, 8, 217, 20);
    DispL = new QLabel(QStringLiteral("0 "), DispP);
    DispL->setObjectName(QStringLiteral("DispL"));
    DispL->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    DispL->setGeometry(DispP->contentsRect());

    // OkB and CancelB pass a null character, so their Tag is 0 and their clicks are connected
    // separately. They are still listed in m_keys, so that Execute can change their flat look with
    // the others.
    const auto makeKey = [this](const QString &Caption, QChar Key, int Left, int Top, int Width, int Height, Look How) {
        auto *button = new TsohoSpeedButton(this);
        button->SetCaption(Caption);
        button->SetFlat(true);
        button->setProperty("Tag", int(Key.unicode()));
        button->setGeometry(Left, Top, Width, Height);
        setLook(button, How);
        m_keys.push_back(button);
        return button;
    };
    OkB = makeKey(KitString(KitText::ButtonOK), QChar(), 8, 32, 57, 24, Look::Command);
    OkB->setObjectName(QStringLiteral("OkB"));
    CancelB = makeKey(KitString(KitText::ButtonCancel), QChar(), 72, 32, 57, 24, Look::Command);
    CancelB->setObjectName(QStringLiteral("CancelB"));
    connect(OkB, &TsohoSpeedButton::clicked, this, &TsohoCalculatorForm::AcceptValue);
    connect(CancelB, &TsohoSpeedButton::clicked, this, [this] { done(mrCancel); });
    for (const KeyDef &def : kKeys) {
        const QString caption = def.caption ? QString::fromLatin1(def.caption) : QString(DecimalSeparator());
        const QChar key(def.key);
        TsohoSpeedButton *button = makeKey(caption, key, def.left, def.top, 25, 25, def.look);
        // The key is captured by value, because the loop variable is gone by the time of the
        // click.
        connect(button, &TsohoSpeedButton::clicked, this, [this, key] { SendKey(key); });
    }

    ClipMenu = new QMenu(this);
    ClipMenu->setObjectName(QStringLiteral("ClipMenu"));
    const auto addItem = [this](KitText Caption, const QKeySequence &Shortcut, void (TsohoCalculatorForm::*Slot)()) {
        QAction *action = ClipMenu->addAction(KitString(Caption));
        action->setShortcut(Shortcut);
        // The menu is never popped up by itself; its shortcuts belong to the dialog.
        addAction(action);
        connect(action, &QAction::triggered, this, Slot);
    };
    addItem(KitText::CalculatorCut, QKeySequence(Qt::CTRL | Qt::Key_Delete), &TsohoCalculatorForm::CutValue);
    addItem(KitText::CalculatorCopy, QKeySequence(Qt::CTRL | Qt::Key_Insert), &TsohoCalculatorForm::CopyValue);
    addItem(KitText::CalculatorPaste, QKeySequence(Qt::SHIFT | Qt::Key_Insert), &TsohoCalculatorForm::PasteValue);

    // Until the first change the display shows the literal set above, which has the same trailing
    // blank. The engine is a member of the dialog, so it cannot outlive the captured pointer.
    m_calc.OnChange = [this](TsohoCalculating *Sender) { DispL->setText(Sender->FormatValue() + QLatin1Char(' ')); };
}

TsohoCalculatorForm::~TsohoCalculatorForm() = default;

// The added "=" makes the dialog work from left to right: 8 - 3 - 2 gives 3, and 2 + 3 * 4 gives
// 20. It is a key of its own in the undo history.
void TsohoCalculatorForm::SendKey(QChar Ch)
{
    if (Ch == QLatin1Char('+') || Ch == QLatin1Char('-') || Ch == QLatin1Char('*') || Ch == QLatin1Char('/'))
        m_calc.Key(QLatin1Char('='));
    m_calc.Key(Ch);
}

void TsohoCalculatorForm::AcceptValue()
{
    if (m_calc.Error()) {
        QApplication::beep();
        return;
    }
    done(mrOk);
}

void TsohoCalculatorForm::CutValue()
{
    QGuiApplication::clipboard()->setText(DispL->text());
    DispL->setText(QStringLiteral("0 "));
}

void TsohoCalculatorForm::CopyValue()
{
    QGuiApplication::clipboard()->setText(DispL->text());
}

// Text copied from the display ends in a blank, hence the trimming. A number pasted in the error
// state ends that state, because SetValue clears it.
void TsohoCalculatorForm::PasteValue()
{
    const QString text = QGuiApplication::clipboard()->text();
    if (text.isEmpty())
        return;
    bool isError = false;
    const double value = StrToFloatChecked(text.trimmed(), isError);
    if (!isError)
        m_calc.SetValue(value);
}

// Escape and Enter are handled here and not passed on, since QDialog would act on them itself.
void TsohoCalculatorForm::keyPressEvent(QKeyEvent *Event)
{
    const int key = Event->key();
    if (key == Qt::Key_Escape) {
        done(mrCancel);
        return;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (Event->modifiers() & Qt::ControlModifier)
            AcceptValue();
        else
            SendKey(QLatin1Char('='));
        return;
    }
    if (key == Qt::Key_Backspace) {
        SendKey(kLineFeed);
        return;
    }
    const QString text = Event->text();
    // Keys that yield no single printable character, such as the arrows, go to the base class.
    if (text.size() != 1 || !text.at(0).isPrint()) {
        QDialog::keyPressEvent(Event);
        return;
    }
    // The letters are translated before the engine sees them, so a typed c clears X and not the
    // memory. Letters not translated keep their engine meaning: a typed r recalls the memory.
    QChar ch = text.at(0);
    if (ch == QLatin1Char('Q') || ch == QLatin1Char('q'))
        ch = QLatin1Char('R');
    else if (ch == QLatin1Char('C') || ch == QLatin1Char('c'))
        ch = QLatin1Char(' ');
    else if (ch == QLatin1Char('I') || ch == QLatin1Char('i'))
        ch = QLatin1Char('X');
    SendKey(ch);
}

// ---- Component ----

TsohoCalculator::TsohoCalculator(QObject *Owner)
    : TComponent(Owner), m_caption(KitString(KitText::CalculatorCaption)),
      m_color(QApplication::palette().color(QPalette::Button))
{
}

TsohoCalculator::~TsohoCalculator() = default;

// The engine belongs to the local dialog, so its value has to be read before this returns. Value
// changes only when the dialog closes with OK.
bool TsohoCalculator::Execute()
{
    TsohoCalculatorForm form(QApplication::activeWindow());
    TsohoCalculating *calc = form.Calculating();
    calc->AutoCalc = m_autoCalc;
    calc->AutoPrecision = m_autoPrecision;
    calc->Format = m_format;
    calc->Precision = m_precision;
    calc->Digits = m_digits;
    calc->DisplayFormat = m_displayFormat;
    // Comes after the settings because it raises OnChange, which formats the first display with
    // them.
    calc->SetValue(m_value);
    QPalette palette = form.palette();
    palette.setColor(QPalette::Window, m_color);
    form.setPalette(palette);
    // The dialog creates its buttons flat, so only the other look needs work.
    if (!m_flatButtons)
        for (TsohoSpeedButton *button : form.KeyButtons())
            button->SetFlat(false);
    if (!PlaceBelowControl(&form, m_anchor, false))
        CentreOnScreen(&form);
    if (form.exec() != mrOk)
        return false;
    m_value = calc->X();
    return true;
}
