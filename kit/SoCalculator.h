#pragma once

#include "platform/classes/Classes.h"
#include "platform/classes/FloatFormat.h"

#include <QColor>
#include <QDialog>
#include <QPointer>
#include <array>
#include <deque>
#include <functional>
#include <vector>

class QFrame;
class QLabel;
class QMenu;
class TsohoSpeedButton;

// The kit's pocket calculator: the engine TsohoCalculating, its dialog TsohoCalculatorForm and
// the component TsohoCalculator that shows the dialog and returns the value computed.

// The engine. X is the shown value and the top of a stack of values; binary operators wait on a
// stack of operators until "=", ")" or the next operator applies them.
//
// Keys: digits and the point characters ("," "." and the locale's decimal separator) type a
// number; "+" "-" "*" "/" wait for their second operand; blank clears; "=" applies every waiting
// operator; "R" square root; "~" change of sign; line feed undoes the last key; "(" pushes X;
// ")" applies the waiting operator; "X" reciprocal; "%" percent (Y x X / 100); "c" (waiting like a
// binary operator) clears the memory; "r" recalls, "s" stores, "p" adds X to the memory.
// A binary operation replaces its two operands by the result.
//
// Division by (nearly) zero, the reciprocal of zero and a result that is no number (the square root
// of a negative number, an overflow) put the engine in an error state: the display shows what
// went wrong, the waiting operators are dropped, and every key but clear (blank) is ignored until
// clear or SetValue gives it a value again.
class TsohoCalculating
{
public:
    static constexpr int StackSize = 20;
    static constexpr int HistorySize = 100;

    TsohoCalculating();
    ~TsohoCalculating();
    TsohoCalculating(const TsohoCalculating &) = delete;
    TsohoCalculating &operator=(const TsohoCalculating &) = delete;

    // Handles one key character (see above); every key ends a number being typed, except
    // digits and points.
    void Key(QChar Ch);
    // Puts Value into X (the entry state is saved to the history first).
    void SetValue(double Value);
    // The display text of X.
    QString FormatValue() const;

    double X() const { return m_values[0]; }
    // Entry Index of the value stack (0 is X, 1 the value below it, ...).
    double StackValue(int Index) const { return m_values.at(std::size_t(Index)); }
    int OperatorDepth() const { return m_operatorDepth; }
    double Memory() const { return m_memory; }
    bool Entering() const { return m_entering; }
    // In the error state X holds no value.
    bool Error() const { return m_error != Failure::None; }
    int DecimalPlaces() const { return m_decimalPlaces; }

    // Display settings. With AutoPrecision X is written in Format with 13 significant digits,
    // trailing fraction zeros (and then a lone decimal point) removed; else with DisplayFormat
    // (FormatFloat) when it is set, else with Format, Precision and Digits.
    TFloatFormat Format = ffFixed;
    int Precision = 6;
    int Digits = 10;
    QString DisplayFormat;
    bool AutoPrecision = true;
    // Carried for the component; it changes nothing.
    bool AutoCalc = true;

    // Raised after every key and value change.
    std::function<void(TsohoCalculating *Sender)> OnChange;

    // One operator: its key, whether it acts at once, its priority (carried, never consulted) and
    // what it does.
    struct Operator {
        QChar Key;
        bool Immediate;
        int Priority;
        void (TsohoCalculating::*Run)();
    };

private:
    enum class Failure { None, DivideByZero, Invalid };
    struct Entry {
        double X;
        int DecimalPlaces;
        bool Entering;
    };

    void saveEntry();
    void restoreEntry();
    void changed();
    bool isPoint(QChar Ch) const;
    const Operator *findOperator(QChar Ch) const;
    void push();
    void pop();
    void binary(double Result);
    void fail(Failure Why);
    // The program-wide operator table, built once; each engine copies it.
    static const std::vector<Operator> &programTable();

    // The operations.
    void Add();
    void Subtract();
    void Multiply();
    void Divide();
    void Clear();
    void Equals();
    void SquareRoot();
    void ChangeSign();
    void UndoKey();
    void PushX();
    void ApplyPending();
    void Reciprocal();
    void Percent();
    void MemoryClear();
    void MemoryRecall();
    void MemoryStore();
    void MemoryAdd();

    std::array<double, StackSize> m_values{};
    int m_valueDepth = 1;
    std::array<QChar, StackSize> m_operators{};
    int m_operatorDepth = 0;
    double m_memory = 0;
    bool m_entering = false;
    int m_decimalPlaces = 0;
    Failure m_error = Failure::None;
    std::deque<Entry> m_history; // newest first
    std::vector<Operator> m_table;
};

// The calculator dialog: the display DispL in the sunken panel DispP, key buttons (each with its
// key character in the property "Tag"), OkB and CancelB, and the clipboard menu ClipMenu whose
// shortcuts work without showing it (cut Ctrl+Del, copy Ctrl+Ins, paste Shift+Ins).
// Typed keys: Q/q square root, Backspace undo, C/c clear, I/i reciprocal, Enter "=", Ctrl+Enter
// OK, Escape Cancel; "+" "-" "*" "/" complete the waiting operator first.
class TsohoCalculatorForm : public QDialog
{
    Q_OBJECT
public:
    explicit TsohoCalculatorForm(QWidget *Parent = nullptr);
    ~TsohoCalculatorForm() override;

    TsohoCalculating *Calculating() { return &m_calc; }
    // The dialog's key buttons, OkB and CancelB included.
    const std::vector<TsohoSpeedButton *> &KeyButtons() const { return m_keys; }

    // Sends one key character to the engine ("=" first before a binary operator).
    void SendKey(QChar Ch);
    // Closes the dialog with OK; while the engine shows an error there is no value, and the dialog
    // stays open.
    void AcceptValue();
    void CutValue();
    void CopyValue();
    void PasteValue();

    QFrame *DispP;
    QLabel *DispL;
    TsohoSpeedButton *OkB;
    TsohoSpeedButton *CancelB;
    QMenu *ClipMenu;

protected:
    void keyPressEvent(QKeyEvent *Event) override;

private:
    TsohoCalculating m_calc;
    std::vector<TsohoSpeedButton *> m_keys;
};

// The component: shows the dialog with Value and returns the value computed.
class TsohoCalculator : public TComponent
{
    Q_OBJECT
    Q_PROPERTY(bool AutoCalc READ AutoCalc WRITE SetAutoCalc)
    Q_PROPERTY(bool AutoPrecision READ AutoPrecision WRITE SetAutoPrecision)
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(double Value READ Value WRITE SetValue)
    Q_PROPERTY(int Format READ FormatValue WRITE SetFormatValue)
    Q_PROPERTY(int Precision READ Precision WRITE SetPrecision)
    Q_PROPERTY(int Digits READ Digits WRITE SetDigits)
    Q_PROPERTY(QString DisplayFormat READ DisplayFormat WRITE SetDisplayFormat)
    Q_PROPERTY(QColor Color READ Color WRITE SetColor)
    Q_PROPERTY(bool FlatButtons READ FlatButtons WRITE SetFlatButtons)
public:
    explicit TsohoCalculator(QObject *Owner = nullptr);
    ~TsohoCalculator() override;

    bool AutoCalc() const { return m_autoCalc; }
    void SetAutoCalc(bool Value) { m_autoCalc = Value; }
    bool AutoPrecision() const { return m_autoPrecision; }
    void SetAutoPrecision(bool Value) { m_autoPrecision = Value; }
    // Kept for the forms; the dialog's caption stays "Calculator".
    QString Caption() const { return m_caption; }
    void SetCaption(const QString &Value) { m_caption = Value; }
    double Value() const { return m_value; }
    void SetValue(double Value) { m_value = Value; }
    TFloatFormat Format() const { return m_format; }
    void SetFormat(TFloatFormat Value) { m_format = Value; }
    int Precision() const { return m_precision; }
    void SetPrecision(int Value) { m_precision = Value; }
    int Digits() const { return m_digits; }
    void SetDigits(int Value) { m_digits = Value; }
    QString DisplayFormat() const { return m_displayFormat; }
    void SetDisplayFormat(const QString &Value) { m_displayFormat = Value; }
    QColor Color() const { return m_color; }
    void SetColor(const QColor &Value) { m_color = Value; }
    bool FlatButtons() const { return m_flatButtons; }
    void SetFlatButtons(bool Value) { m_flatButtons = Value; }

    // The dialog opens with its top-left corner one pixel under this control's left edge; without
    // one, or while it has no parent, it opens centred on the screen.
    QWidget *Anchor() const { return m_anchor; }
    void SetAnchor(QWidget *Value) { m_anchor = Value; }

    // Shows the dialog; True, and Value the computed value, when it was closed with OK.
    bool Execute();

private:
    int FormatValue() const { return m_format; }
    void SetFormatValue(int Value) { m_format = TFloatFormat(Value); }

    bool m_autoCalc = true;
    bool m_autoPrecision = true;
    QString m_caption;
    double m_value = 0;
    TFloatFormat m_format = ffFixed;
    int m_precision = 6;
    int m_digits = 0;
    QString m_displayFormat;
    QColor m_color;
    bool m_flatButtons = true;
    QPointer<QWidget> m_anchor;
};
