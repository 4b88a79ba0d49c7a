#include "kit/SoCalculator.h"
#include "kit/SohoBtns.h"
#include "tests/kit/ModalDriver.h"
#include "tests/support/LocaleScope.h"

#include <QAction>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <gtest/gtest.h>

namespace {

// Keys as the engine's table names them: "B" for blank (clear), "U" for line feed (undo).
void keys(TsohoCalculating &Calc, const char *Keys)
{
    for (const char *k = Keys; *k; ++k)
        Calc.Key(*k == 'B' ? QChar(' ') : *k == 'U' ? QChar(10) : QChar(QLatin1Char(*k)));
}

// The same through the dialog, which completes a waiting operator before the next one.
QString dialogShows(const char *Keys)
{
    TsohoCalculatorForm form;
    for (const char *k = Keys; *k; ++k)
        form.SendKey(*k == 'B' ? QChar(' ') : *k == 'U' ? QChar(10) : QChar(QLatin1Char(*k)));
    return form.DispL->text();
}

TsohoSpeedButton *keyButton(const TsohoCalculatorForm &Form, const QString &Caption)
{
    for (TsohoSpeedButton *b : Form.KeyButtons())
        if (b->Caption() == Caption)
            return b;
    return nullptr;
}

} // namespace

TEST(Calculator, KeySequencesAndTheirDisplay)
{
    struct Case {
        const char *keys;
        const char *shows;
    };
    // Through the dialog (each binary key completes the waiting one first).
    const std::vector<Case> dialog = {
        {"12.5=", "12.5 "},
        {"2+3=", "5 "},
        {"2+3*4=", "20 "},       // chained: (2 + 3) x 4
        {"8/2/2=", "2 "},
        {"2-5=", "-3 "},
        {"1.2.5", "1.7 "},       // a second point restarts the fraction at its first place
        {"123U", "12 "},         // undo the last digit
        {"123U4", "4 "},         // ... which ended the entry: a new number starts
        {"3X", "0.3333333333333 "},
        {"2.5*2=", "5 "},        // a lone decimal point is removed
        {"9R", "3 "},
        {"5~", "-5 "},
        {"7B", "0 "},
        {"200(10%", "20 "},      // Y x X / 100
        {"5s9r", "5 "},          // store, type, recall
        {"5p3pr", "8 "},         // memory add twice
        {"99999999999999*99999999999999=", "1E+28 "}, // 13 significant digits
    };
    for (const Case &c : dialog)
        EXPECT_EQ(dialogShows(c.keys), QLatin1String(c.shows)) << c.keys;
}

TEST(Calculator, EngineStacksAndMemory)
{
    // Without the dialog's "=" before each operator, waiting operators stack up and "=" applies
    // them from the top: 2 + (3 x 4).
    TsohoCalculating chained;
    keys(chained, "2+3*4=");
    EXPECT_EQ(chained.X(), 14);
    EXPECT_EQ(chained.OperatorDepth(), 0);

    // "(" keeps a value below a bracketed operation, which ")" completes.
    TsohoCalculating bracket;
    keys(bracket, "2(3+4)");
    EXPECT_EQ(bracket.X(), 7);
    EXPECT_EQ(bracket.StackValue(1), 2);

    // Memory clear waits like an operator until the next "=" reduces it.
    TsohoCalculating memory;
    keys(memory, "7s");
    EXPECT_EQ(memory.Memory(), 7);
    keys(memory, "c");
    EXPECT_EQ(memory.Memory(), 7);
    keys(memory, "=");
    EXPECT_EQ(memory.Memory(), 0);

    // The operator stack holds 20; a further operator is not taken.
    TsohoCalculating deep;
    for (int i = 0; i < 25; ++i)
        keys(deep, "1+");
    EXPECT_EQ(deep.OperatorDepth(), TsohoCalculating::StackSize);

    int changes = 0;
    TsohoCalculating notified;
    notified.OnChange = [&changes](TsohoCalculating *) { ++changes; };
    keys(notified, "1+2=Q"); // Q is no key: no change
    notified.SetValue(4);
    EXPECT_EQ(changes, 5);
}

TEST(Calculator, AFailedComputationIsAnErrorUntilCleared)
{
    struct Case {
        const char *keys;
        const char *shows;
        bool error;
    };
    const std::vector<Case> cases = {
        {"5/0=", "Cannot divide by zero ", true},
        {"5/.=", "Cannot divide by zero ", true},
        {"0X", "Cannot divide by zero ", true},
        {"6/2=4/0=", "Cannot divide by zero ", true},
        {"5/0=7+2=U", "Cannot divide by zero ", true}, // every key but clear is ignored
        {"5/0=B", "0 ", false},
        {"5/0=B7+2=", "9 ", false},                    // nothing of the failed computation waits
        {"1~R", "Invalid result ", true},
        {"1~RB4R", "2 ", false},
    };
    for (const Case &c : cases) {
        TsohoCalculatorForm form;
        for (const char *k = c.keys; *k; ++k)
            form.SendKey(*k == 'B' ? QChar(' ') : *k == 'U' ? QChar(10) : QChar(QLatin1Char(*k)));
        EXPECT_EQ(form.DispL->text(), QLatin1String(c.shows)) << c.keys;
        EXPECT_EQ(form.Calculating()->Error(), c.error) << c.keys;
    }

    // Waiting operators stacked in the engine are dropped by the failure, not applied after it.
    TsohoCalculating stacked;
    keys(stacked, "1+5/0=");
    EXPECT_TRUE(stacked.Error());
    EXPECT_EQ(stacked.OperatorDepth(), 0);
    keys(stacked, "B3=");
    EXPECT_EQ(stacked.X(), 3);

    // A value put in from outside ends the error too.
    keys(stacked, "0X");
    stacked.SetValue(2.5);
    EXPECT_FALSE(stacked.Error());
    EXPECT_EQ(stacked.FormatValue(), QStringLiteral("2.5"));
}

TEST(Calculator, DisplayFormats)
{
    TsohoCalculating calc;
    calc.Format = ffGeneral;
    calc.SetValue(100);
    EXPECT_EQ(calc.FormatValue(), QStringLiteral("100"));
    calc.SetValue(1234.5);
    calc.Format = ffNumber;
    EXPECT_EQ(calc.FormatValue(), QStringLiteral("1,234.5"));
    calc.AutoPrecision = false;
    calc.Format = ffFixed;
    calc.Precision = 6;
    calc.Digits = 3;
    EXPECT_EQ(calc.FormatValue(), QStringLiteral("1234.500"));
    calc.DisplayFormat = QStringLiteral("0.0");
    EXPECT_EQ(calc.FormatValue(), QStringLiteral("1234.5"));

    tidewell::test::LocaleScope german("de_DE");
    TsohoCalculating comma;
    keys(comma, "2,5*2=");
    EXPECT_EQ(comma.X(), 5);
    comma.SetValue(0.25);
    EXPECT_EQ(comma.FormatValue(), QStringLiteral("0,25"));
}

TEST(Calculator, DialogKeyboardButtonsAndClipboard)
{
    TsohoCalculatorForm form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Calculator"));
    EXPECT_EQ(form.size(), QSize(234, 191));
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));

    // Typed keys: digits, operators, Enter for "=", q for the square root, c to clear.
    QTest::keyClicks(&form, QStringLiteral("12+4"));
    QTest::keyClick(&form, Qt::Key_Return);
    EXPECT_EQ(form.DispL->text(), QStringLiteral("16 "));
    QTest::keyClick(&form, Qt::Key_Q);
    EXPECT_EQ(form.DispL->text(), QStringLiteral("4 "));
    QTest::keyClicks(&form, QStringLiteral("i"));
    EXPECT_EQ(form.DispL->text(), QStringLiteral("0.25 "));
    QTest::keyClicks(&form, QStringLiteral("c"));
    EXPECT_EQ(form.DispL->text(), QStringLiteral("0 "));
    QTest::keyClicks(&form, QStringLiteral("98"));
    QTest::keyClick(&form, Qt::Key_Backspace);
    EXPECT_EQ(form.DispL->text(), QStringLiteral("9 "));

    // Buttons send the character in their Tag.
    QTest::mouseClick(keyButton(form, QStringLiteral("*")), Qt::LeftButton);
    QTest::mouseClick(keyButton(form, QStringLiteral("3")), Qt::LeftButton);
    QTest::mouseClick(keyButton(form, QStringLiteral("=")), Qt::LeftButton);
    EXPECT_EQ(form.DispL->text(), QStringLiteral("27 "));
    EXPECT_EQ(keyButton(form, QStringLiteral("sqrt"))->property("Tag").toInt(), int('R'));

    // The clipboard menu is not shown; its shortcuts work.
    QStringList captions;
    for (QAction *action : form.ClipMenu->actions())
        captions << action->text() + QLatin1Char(' ') + action->shortcut().toString();
    EXPECT_EQ(captions, QStringList({QStringLiteral("Cu&t Ctrl+Del"), QStringLiteral("&Copy Ctrl+Ins"),
                                     QStringLiteral("&Paste Shift+Ins")}));
    QClipboard *clipboard = QGuiApplication::clipboard();
    QTest::keyClick(&form, Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text(), QStringLiteral("27 "));
    QTest::keyClick(&form, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(form.DispL->text(), QStringLiteral("0 "));
    EXPECT_EQ(form.Calculating()->X(), 27); // cut clears the display only
    clipboard->setText(QStringLiteral(" 2.5 "));
    QTest::keyClick(&form, Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(form.DispL->text(), QStringLiteral("2.5 "));
    clipboard->setText(QStringLiteral("not a number"));
    QTest::keyClick(&form, Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(form.Calculating()->X(), 2.5);
}

TEST(Calculator, ComponentReturnsTheValueOnlyOnOk)
{
    TsohoCalculator calculator;
    EXPECT_EQ(calculator.Caption(), QStringLiteral("Calculator"));
    calculator.SetValue(6);
    calculator.SetFlatButtons(false);
    bool flat = true;
    QPoint position;
    QSize size;
    const bool accepted = modaldriver::WhileModal<TsohoCalculatorForm>(
        [&](TsohoCalculatorForm *form) {
            flat = form->KeyButtons().front()->Flat();
            position = form->pos();
            size = form->size();
            QTest::keyClicks(form, QStringLiteral("*7="));
            QTest::keyClick(form, Qt::Key_Return, Qt::ControlModifier);
        },
        [&] { return calculator.Execute(); });
    EXPECT_TRUE(accepted);
    EXPECT_EQ(calculator.Value(), 42);
    EXPECT_FALSE(flat);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Centred at the size it shows at: the designed one or more where its font needs it.
    EXPECT_GE(size.width(), 234);
    EXPECT_GE(size.height(), 191);
    EXPECT_EQ(position, QPoint(screen.width() / 2 - size.width() / 2, screen.height() / 2 - size.height() / 2));

    // Escape and Cancel leave the value; under an anchor the dialog opens below it.
    QWidget window;
    window.setGeometry(100, 100, 300, 200);
    auto *anchor = new QWidget(&window);
    anchor->setGeometry(10, 20, 80, 21);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    calculator.SetAnchor(anchor);
    const bool escaped = modaldriver::WhileModal<TsohoCalculatorForm>(
        [&](TsohoCalculatorForm *form) {
            position = form->pos();
            QTest::keyClicks(form, QStringLiteral("+1"));
            QTest::keyClick(form, Qt::Key_Escape);
        },
        [&] { return calculator.Execute(); });
    EXPECT_FALSE(escaped);
    EXPECT_EQ(calculator.Value(), 42);
    EXPECT_EQ(position, anchor->mapToGlobal(QPoint(0, 22)));
    // OK gives no value while the display shows an error; after clearing it does.
    calculator.SetAnchor(nullptr);
    bool openAfterOk = false;
    const bool afterError = modaldriver::WhileModal<TsohoCalculatorForm>(
        [&](TsohoCalculatorForm *form) {
            QTest::keyClicks(form, QStringLiteral("/0"));
            QTest::keyClick(form, Qt::Key_Return);
            QTest::mouseClick(form->OkB, Qt::LeftButton);
            QTest::keyClick(form, Qt::Key_Return, Qt::ControlModifier);
            openAfterOk = form->isVisible();
            QTest::keyClicks(form, QStringLiteral("c7"));
            QTest::mouseClick(form->OkB, Qt::LeftButton);
        },
        [&] { return calculator.Execute(); });
    EXPECT_TRUE(openAfterOk);
    EXPECT_TRUE(afterError);
    EXPECT_EQ(calculator.Value(), 7);

    const bool cancelled = modaldriver::WhileModal<TsohoCalculatorForm>(
        [](TsohoCalculatorForm *form) { QTest::mouseClick(form->CancelB, Qt::LeftButton); },
        [&] { return calculator.Execute(); });
    EXPECT_FALSE(cancelled);
}
