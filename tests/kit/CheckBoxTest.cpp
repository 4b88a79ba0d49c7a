/*
 * Checks the check box control: its state cycle, change events, radio grouping, mouse and keyboard
 * input, undo, accelerator and painting. Tests of pure state use a box without a window, while
 * those that need focus or shortcuts put boxes on a shown and active Form. Input goes through
 * QTest to the control's event handling, and the result is read back from State(), the focus or
 * the recorded callbacks. The painting test compares pixels grabbed from the control with cells
 * cut from the glyph strips.
 */
#include "kit/SohoCheckBox.h"

#include <QApplication>
#include <QEnterEvent>
#include <QLineEdit>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A shown window with an edit that can hold the focus away from the boxes.
class Form : public QWidget
{
public:
    // Focus and shortcuts work only in an active window, so the constructor waits for activation.
    // The check is an EXPECT_ because the fatal ASSERT_ macros cannot be used in a constructor.
    Form()
    {
        resize(300, 200);
        edit = new QLineEdit(this);
        // Placed below the area where the tests put their boxes, so a click on a box cannot land
        // on the edit.
        edit->move(0, 150);
        show();
        activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(this));
    }
    QLineEdit *edit;
};

// The parent owns the box, so tests do not delete it. The explicit show() is needed because a
// child added to a parent that is already visible stays hidden.
TsohoCheckBox *addBox(QWidget *Parent, const QString &Caption, int Y)
{
    auto *box = new TsohoCheckBox(Parent);
    box->SetCaption(Caption);
    box->setGeometry(10, Y, 120, 18);
    box->show();
    return box;
}

// The states in the order of the list, so a whole radio group can be compared at once.
std::vector<TCheckBoxState> states(const std::vector<TsohoCheckBox *> &Boxes)
{
    std::vector<TCheckBoxState> result;
    for (auto *b : Boxes)
        result.push_back(b->State());
    return result;
}

} // namespace

TEST(CheckBox, StartsUncheckedAndToggleCycles)
{
    TsohoCheckBox box;
    EXPECT_EQ(box.size(), QSize(75, 14));
    EXPECT_TRUE(box.TabStop());
    EXPECT_EQ(box.State(), cbUnchecked);

    struct Case {
        const char *name;
        bool allowGrayed;
        TsohoCheckBoxType style;
        // The states expected after each Toggle from unchecked. The length sets the number of
        // toggles, and the last entry must be cbUnchecked for the check after the loop.
        std::vector<TCheckBoxState> cycle;
    };
    // With grayed allowed, an unchecked box goes to grayed before checked. The radio row allows
    // grayed too, yet the style leaves that state out of the cycle. Toggle itself does uncheck a
    // radio button, unlike a click on a checked one.
    const std::vector<Case> cases = {
        {"two states", false, btCheckBox, {cbChecked, cbUnchecked}},
        {"three states", true, btCheckBox, {cbGrayed, cbChecked, cbUnchecked}},
        {"radio with grayed allowed", true, btRadioButton, {cbChecked, cbUnchecked}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TsohoCheckBox b;
        b.SetAllowGrayed(c.allowGrayed);
        b.SetStyle(c.style);
        std::vector<TCheckBoxState> seen;
        for (std::size_t i = 0; i < c.cycle.size(); ++i) {
            b.Toggle();
            seen.push_back(b.State());
        }
        EXPECT_EQ(seen, c.cycle);
        EXPECT_EQ(b.State(), cbUnchecked);
    }

    // Grayed set from outside goes on to checked even without AllowGrayed.
    box.SetState(cbGrayed);
    box.Toggle();
    EXPECT_EQ(box.State(), cbChecked);
}

TEST(CheckBox, ChangeEventOnlyForRealChanges)
{
    TsohoCheckBox box;
    std::vector<TCheckBoxState> changes;
    // The handler reads the state from the sender, which proves that the new state is already in
    // place when the event fires.
    box.OnChange = [&](TsohoCustomCheckBox *Sender) { changes.push_back(Sender->State()); };
    box.SetChecked(true);
    box.SetChecked(true);
    box.SetState(cbGrayed);
    box.SetChecked(false);
    // Four setter calls give three entries, since the second SetChecked(true) changes nothing.
    EXPECT_EQ(changes, (std::vector<TCheckBoxState>{cbChecked, cbGrayed, cbUnchecked}));
    EXPECT_FALSE(box.Checked());

    // A radio button is never grayed: refused, and a grayed box that becomes one is unchecked.
    box.SetState(cbGrayed);
    // Turning the box gray reported a change of its own. Clearing the list leaves just what the
    // switch of style causes, and the refused SetState(cbGrayed) after it must add nothing.
    changes.clear();
    box.SetStyle(btRadioButton);
    EXPECT_EQ(box.State(), cbUnchecked);
    box.SetState(cbGrayed);
    EXPECT_EQ(box.State(), cbUnchecked);
    EXPECT_EQ(changes, std::vector<TCheckBoxState>{cbUnchecked});
}

TEST(CheckBox, RadioButtonsOfOneParentExcludeEachOther)
{
    Form form;
    // The panels are declared after the form, so they are destroyed first and leave its list of
    // children. The other way round, the form would delete objects that live on the stack.
    QWidget panel(&form), otherPanel(&form);
    panel.setGeometry(0, 0, 150, 100);
    otherPanel.setGeometry(150, 0, 150, 100);
    panel.show();
    otherPanel.show();
    std::vector<TsohoCheckBox *> radios;
    for (int i = 0; i < 3; ++i) {
        radios.push_back(addBox(&panel, QStringLiteral("Choice %1").arg(i), 5 + 20 * i));
        radios.back()->SetStyle(btRadioButton);
    }
    auto *plain = addBox(&panel, "Plain box", 70);
    // This box and the radio button on the other panel are checked beforehand, so that the end of
    // the test can show that the group left them alone.
    plain->SetChecked(true);
    auto *farRadio = addBox(&otherPanel, "Elsewhere", 5);
    farRadio->SetStyle(btRadioButton);
    farRadio->SetChecked(true);

    std::vector<std::string> order;
    // The handlers are attached after the setup, so the list holds just what the steps below
    // cause. The index is captured by value because the loop variable is gone when they run.
    for (int i = 0; i < 3; ++i)
        radios[i]->OnChange = [&order, i](TsohoCustomCheckBox *b) {
            order.push_back(std::to_string(i) + (b->Checked() ? "+" : "-"));
        };

    QTest::mouseClick(radios[0], Qt::LeftButton);
    EXPECT_EQ(states(radios), (std::vector<TCheckBoxState>{cbChecked, cbUnchecked, cbUnchecked}));
    // Checking from code excludes the others just as a click does. The click before added "0+";
    // this call adds "0-" and then "2+".
    radios[2]->SetChecked(true);
    EXPECT_EQ(states(radios), (std::vector<TCheckBoxState>{cbUnchecked, cbUnchecked, cbChecked}));
    // The others hear of it before the one that was checked.
    EXPECT_EQ(order, (std::vector<std::string>{"0+", "0-", "2+"}));

    // A click on the checked one leaves it checked.
    QTest::mouseClick(radios[2], Qt::LeftButton);
    EXPECT_EQ(radios[2]->State(), cbChecked);
    EXPECT_TRUE(radios[2]->hasFocus());
    // Check-box style and other parents are not part of the group.
    EXPECT_TRUE(plain->Checked());
    EXPECT_TRUE(farRadio->Checked());
}

TEST(CheckBox, MouseTogglesAndFocusesWhenItIsATabStop)
{
    Form form;
    QLineEdit *edit = form.edit;
    auto *box = addBox(&form, "Keep alive", 10);

    // The focus starts in the edit, so finding it on the box afterwards shows that the click moved
    // it.
    edit->setFocus();
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_TRUE(box->Checked());
    EXPECT_TRUE(box->hasFocus());

    // Without a tab stop the click still toggles the box, but the focus stays where it was.
    box->SetTabStop(false);
    edit->setFocus();
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_FALSE(box->Checked());
    EXPECT_TRUE(edit->hasFocus());

    // Other buttons and disabled boxes do nothing.
    QTest::mouseClick(box, Qt::RightButton);
    EXPECT_FALSE(box->Checked());
    box->setEnabled(false);
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_FALSE(box->Checked());
}

TEST(CheckBox, SpaceTogglesAndUndoSwapsWithTheRememberedValue)
{
    Form form;
    auto *box = addBox(&form, "Compress", 10);
    box->setFocus();
    int undos = 0;
    box->OnUndo = [&](TsohoCustomCheckBox *) { ++undos; };

    QTest::keyClick(box, Qt::Key_Space);
    EXPECT_TRUE(box->Checked());
    QTest::keyClick(box, Qt::Key_Space, Qt::ShiftModifier);
    QTest::keyClick(box, Qt::Key_Space, Qt::ControlModifier);
    EXPECT_TRUE(box->Checked());

    // The remembered value starts False: undo unchecks and remembers True.
    QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_FALSE(box->Checked());
    // Undo swaps the shown value with the remembered one and does not step further back. After the
    // first undo the box is False and True is remembered, so Alt+Backspace brings True back, and
    // the next undo False again.
    QTest::keyClick(box, Qt::Key_Backspace, Qt::AltModifier);
    EXPECT_TRUE(box->Checked());
    QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(box->Checked());
    EXPECT_EQ(undos, 3);

    // Plain Z and a disabled box: nothing.
    QTest::keyClick(box, Qt::Key_Z);
    EXPECT_FALSE(box->Checked());
    box->setEnabled(false);
    QTest::keyClick(box, Qt::Key_Space);
    QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_FALSE(box->Checked());
    EXPECT_EQ(undos, 3);
}

TEST(CheckBox, AcceleratorFocusesAndToggles)
{
    Form form;
    QLineEdit *edit = form.edit;
    auto *box = addBox(&form, "Use &SSL", 10);
    edit->setFocus();
    // The key goes to the edit, not to the box: Alt+S reaches the box through the "&S" in its
    // caption.
    QTest::keyClick(edit, Qt::Key_S, Qt::AltModifier);
    EXPECT_TRUE(box->hasFocus());
    EXPECT_TRUE(box->Checked());

    box->setEnabled(false);
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_S, Qt::AltModifier);
    // The box is still checked from the first accelerator; while disabled it neither toggles nor
    // takes the focus.
    EXPECT_TRUE(box->Checked());
    EXPECT_TRUE(edit->hasFocus());
}

namespace {

// The glyph cell as painted: the box's picture at the glyph's place.
QImage paintedGlyph(TsohoCheckBox *Box, int X, int Y, int Width, int Height)
{
    // Converted to the format that stripCell uses, because comparing two QImages also compares
    // their formats.
    return Box->grab().toImage().copy(X, Y, Width, Height).convertToFormat(QImage::Format_RGB32);
}

// Cuts one cell out of a strip whose cells lie side by side: cell 3 at a width of 11 covers x = 33
// to 43. It is drawn over the control's background colour so that transparent pixels match what
// the control paints.
QImage stripCell(const QImage &Strip, int Cell, int Width, const QColor &Under)
{
    QImage cell(Width, Strip.height(), QImage::Format_RGB32);
    cell.fill(Under);
    QPainter painter(&cell);
    painter.drawImage(QPoint(0, 0), Strip, QRect(Cell * Width, 0, Width, Strip.height()));
    return cell;
}

} // namespace

TEST(CheckBox, PaintsTheGlyphCellOfItsStateHoverAndEnabling)
{
    // Cell numbers run from 0 to 6. A strip of another width would shift the cells, so the test
    // stops here.
    ASSERT_EQ(FlatChecksGlyphs().width(), 7 * FlatCheckCellWidth);
    ASSERT_EQ(FlatRadioGlyphs().width(), 7 * FlatRadioCellWidth);

    Form form;
    auto *box = addBox(&form, "Option", 10);
    // A height of 13 is the 11-pixel glyph plus one pixel of frame above and below, which puts the
    // glyph at y = 1.
    box->resize(120, 13);
    const QColor back = box->palette().color(box->backgroundRole());
    // Sends the enter and leave events directly, so the test does not depend on where the real
    // pointer is. They are handled before sendEvent returns.
    const auto hover = [&](bool On) {
        if (On) {
            QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), box->mapToGlobal(QPointF(1, 1)));
            QApplication::sendEvent(box, &enter);
        } else {
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(box, &leave);
        }
    };

    struct Case {
        TCheckBoxState state;
        bool hovered, enabled;
        int cell;
    };
    // Unchecked and checked use cells 0 and 1 when hovered, 2 and 3 when not, 4 and 5 when
    // disabled. Grayed has cell 6 of its own while hovered and enabled; otherwise it shares cell 5
    // with a disabled checked box.
    const std::vector<Case> cases = {
        {cbUnchecked, true, true, 0}, {cbChecked, true, true, 1},   {cbUnchecked, false, true, 2},
        {cbChecked, false, true, 3},  {cbUnchecked, false, false, 4}, {cbChecked, false, false, 5},
        {cbGrayed, true, true, 6},    {cbGrayed, false, true, 5},   {cbGrayed, true, false, 5},
    };
    box->SetAllowGrayed(true);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.cell);
        box->setEnabled(c.enabled);
        box->SetState(c.state);
        hover(c.hovered);
        // Inside the 13-pixel frame, at the left edge.
        EXPECT_EQ(paintedGlyph(box, 1, 1, 11, 11), stripCell(FlatChecksGlyphs(), c.cell, 11, back));
    }

    // Right alignment puts the glyph at the right edge; a radio glyph has no frame.
    box->setEnabled(true);
    // The last case left the box hovered and grayed, so hover and state are set anew. Checked
    // without hover is cell 3 in both strips.
    hover(false);
    box->SetAlignment(taRightJustify);
    box->SetChecked(true);
    // The glyph covers x = 108 to 118 and leaves column 119 to the frame. The radio glyph below is
    // 12 wide, so it starts at the same x and reaches the edge.
    EXPECT_EQ(paintedGlyph(box, 120 - 12, 1, 11, 11), stripCell(FlatChecksGlyphs(), 3, 11, back));
    box->SetStyle(btRadioButton);
    box->resize(120, 12);
    EXPECT_EQ(paintedGlyph(box, 120 - 12, 0, 12, 12), stripCell(FlatRadioGlyphs(), 3, 12, back));
}
