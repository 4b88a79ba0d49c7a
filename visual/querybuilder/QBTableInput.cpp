// What a table box does with the mouse, keys and right clicks its work area passes on: focusing
// and checking lines, the caption buttons and check box, hints, starting a column drag, keyboard
// navigation, the incremental search, renaming and the caption's menu.
#include "visual/querybuilder/QBObjects.h"

#include "visual/querybuilder/QBWorkArea.h"

#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>

// Handles input in the work area's client coordinates; MouseDown, MouseMove and MouseUp then pass
// the base class a copy of the event in box coordinates, made by Local. A gesture is carried in
// members: MouseDown sets PressedButton, FocusedLine and m_pressBeyondMark, MouseMove starts a
// drag from the last two, and MouseUp acts on the button or check mark. Keyboard navigation and
// the search both end in FocusLine, which scrolls the line into view. Search and rename make the
// box the selected one before they show the work area's edit field.
QMouseEvent TQBTable::Local(const QMouseEvent &Event) const
{
    const QPoint local = m_workArea->ToWorkArea(Event.position().toPoint()) - QPoint(m_left, m_top);
    return QMouseEvent(Event.type(), QPointF(local), Event.globalPosition(), Event.button(), Event.buttons(),
                       Event.modifiers());
}

// ButtonAt looks at x alone, so the rectangle test is what rules out points above or below the
// buttons.
bool TQBTable::OnButton(const QPoint &P, int Button) const
{
    return ButtonRect().translated(m_workArea->ToClient(QPoint(0, 0))).contains(P) && ButtonAt(P.x()) == Button;
}

// Null is allowed, so callers can pass FocusedLine without a test.
void TQBTable::InvalidateLine(const TQBListItem *Line) const
{
    if (Line)
        InvalidateRect(Line->GetRect());
}

void TQBTable::ToggleCheck(TQBListItem *Line)
{
    const bool value = !Line->Checked();
    Line->SetChecked(value);
    Line->UpdateCheck(value);
}

// Index must be a valid place in m_lines; KeyDown clamps it before the call. A line that already
// has the focus is not scrolled to.
void TQBTable::FocusLine(int Index)
{
    TQBListItem *line = m_lines.at(Index);
    if (line == FocusedLine)
        return;
    int top = m_topRow;
    if (Index >= m_topRow + m_visibleRows)
        top += Index - m_topRow - m_visibleRows + 1;
    else if (Index < m_topRow)
        top -= m_topRow - Index;
    if (top != m_topRow) {
        // The shared scroll bar scrolls the selected box; a box without it scrolls itself.
        if (m_selected && PlaceScrollBar()) {
            m_workArea->ScrollBar()->setValue(top);
        } else {
            ScrollTo(top);
            m_workArea->BoxResized(this);
        }
    }
    InvalidateLine(FocusedLine);
    FocusedLine = line;
    InvalidateLine(line);
}

void TQBTable::MouseDown(const QMouseEvent &Event, int HitCode)
{
    const QPoint p = Event.position().toPoint();
    switch (HitCode) {
    case hcCheckBox:
        // State 2 means every line is checked, so a click clears them all; from any other state it
        // checks them all.
        SetAllChecked(m_selectState == 2 ? 0 : 2);
        break;
    case hcButtons:
        // The pressed button is also made the hot one, so it is drawn sunken at once, without
        // waiting for a mouse move.
        PressedButton = ButtonAt(p.x());
        HotButton = PressedButton;
        InvalidateRect(ButtonRect());
        break;
    case hcLines: {
        InvalidateLine(FocusedLine);
        // A press where there is no line gives null and so takes the focus away.
        FocusedLine = LineUnderMouse(p.y());
        InvalidateLine(FocusedLine);
        // The check mark takes a square of one row height at the left. With left 10 and height 16,
        // a press from x 27 on may start a drag, while MouseUp toggles for x 10 to 25.
        m_pressBeyondMark = FocusedLine && p.x() > LineRect(IndexOfLine(FocusedLine)).left() + m_rowHeight;
        break;
    }
    default: break;
    }
    TQBFloatObject::MouseDown(Local(Event), HitCode);
}

void TQBTable::MouseMove(const QMouseEvent &Event, int HitCode)
{
    Hint.clear();
    const QPoint p = Event.position().toPoint();
    const bool leftButton = Event.buttons() & Qt::LeftButton;
    switch (HitCode) {
    case hcButtons: {
        if (!m_selected)
            break;
        const int button = ButtonRect().translated(m_workArea->ToClient(QPoint(0, 0))).contains(p) ? ButtonAt(p.x()) : -1;
        // The index is the button number MouseUp acts on: 0 expands or collapses, 1 unlinks, 2
        // closes.
        static const char *const hints[] = {"Collapse/Expand table", "Unlink table", "Close table"};
        if (button >= 0)
            Hint = QLatin1String(hints[button]);
        if (button != HotButton) {
            // The painting shows the hot button raised, or the held one sunken while it is hot.
            HotButton = button;
            InvalidateRect(ButtonRect());
        }
        break;
    }
    // Press and pointer must both be right of the mark, so a press on a check mark that slides
    // onto the name drags nothing.
    case hcLines:
        // A press right of the check marks on the focused column, held and moved, drags it.
        if (FocusedLine && FocusedLine->Kind() == TQBListItem::KindColumn && leftButton && m_pressBeyondMark &&
            p.x() > LineRect(IndexOfLine(FocusedLine)).left() + m_rowHeight) {
            m_workArea->viewport()->update();
            m_workArea->BeginFieldDrag(p);
            break;
        }
        if (const TQBListItem *line = LineUnderMouse(p.y()))
            Hint = line->Name() + QStringLiteral(" (") + line->GetTypeName() + QLatin1Char(')');
        break;
    case hcCheckBox:
        if (!leftButton)
            Hint = m_selectState == 2 ? QStringLiteral("Unselect all fields") : QStringLiteral("Select all fields");
        break;
    case hcCaption:
        if (!leftButton)
            Hint = QStringLiteral("Double click to edit alias");
        break;
    default: break;
    }
    TQBFloatObject::MouseMove(Local(Event), HitCode);
}

void TQBTable::MouseUp(const QMouseEvent &Event, int HitCode)
{
    const QPoint p = Event.position().toPoint();
    switch (HitCode) {
    case hcButtons: {
        // Only a release on the button that was pressed acts.
        const int pressed = std::exchange(PressedButton, -1);
        InvalidateRect(ButtonRect());
        if (pressed >= 0 && OnButton(p, pressed)) {
            // Close must be the last thing done here: the return skips the flag and the base class
            // call below, which would use the freed box.
            if (pressed == 2) {
                Close(); // frees the box
                return;
            }
            if (pressed == 1)
                Unlink();
            else
                SetExpanded(!Expanded());
        }
        break;
    }
    case hcLines: {
        TQBListItem *line = LineUnderMouse(p.y());
        // The release must be on the line the press focused, so sliding to another line before
        // letting go changes no check mark.
        if (line && line == FocusedLine && line->Kind() == TQBListItem::KindColumn) {
            const QRect r = LineRect(IndexOfLine(line));
            if (p.x() >= r.left() && p.x() < r.left() + m_rowHeight)
                ToggleCheck(line);
        }
        break;
    }
    default: break;
    }
    m_pressBeyondMark = false;
    TQBFloatObject::MouseUp(Local(Event), HitCode);
}

void TQBTable::MouseLeave(const QMouseEvent &, int HitCode)
{
    // PressedButton stays as it is, so a held button becomes hot again when the pointer comes back
    // to it.
    if (HitCode == hcButtons && m_selected && HotButton >= 0) {
        HotButton = -1;
        InvalidateRect(ButtonRect());
    }
}

void TQBTable::DblClick(const QMouseEvent &, int HitCode)
{
    if (HitCode == hcCaption)
        BeginRename();
    else if (HitCode == hcLines && FocusedLine)
        ToggleCheck(FocusedLine);
}

void TQBTable::KeyDown(int &Key, Qt::KeyboardModifiers Shift)
{
    // The base class sees the key first, and the switch works on Key as that call leaves it.
    TQBFloatObject::KeyDown(Key, Shift);
    switch (Key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (FocusedLine)
            ToggleCheck(FocusedLine);
        return;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_End:
    case Qt::Key_Home:
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down: {
        if (m_lines.isEmpty())
            return;
        // Without a focused line, movement starts from the top row shown.
        int i = FocusedLine ? IndexOfLine(FocusedLine) : m_topRow;
        switch (Key) {
        case Qt::Key_Right:
        case Qt::Key_Down: ++i; break;
        case Qt::Key_Left:
        case Qt::Key_Up: --i; break;
        case Qt::Key_PageUp: i += 1 - m_visibleRows; break;
        case Qt::Key_PageDown: i += m_visibleRows - 1; break;
        case Qt::Key_Home: i = 0; break;
        default: i = int(m_lines.size()) - 1; break;
        }
        // Clamping makes Up on the first line and Down on the last stay where they are. The empty
        // list was turned away above, as it has no valid index.
        FocusLine(qBound(0, i, int(m_lines.size()) - 1));
        return;
    }
    default: break;
    }
    if (Key < Qt::Key_0 || Key > Qt::Key_Z)
        return;
    // A digit or letter opens the search field under the box with that character.
    TQBWorkArea *area = m_workArea;
    // The old object is deselected before this one takes its place, so the selected flags and
    // SelectedObject stay in step.
    if (area->SelectedObject != this) {
        if (area->SelectedObject)
            area->SelectedObject->SetSelected(false);
        SetSelected(true);
        area->SelectedObject = this;
    }
    TQBEdit *edit = area->SearchEdit();
    const QRect bounds = ClientBounds();
    edit->move(bounds.left(), bounds.bottom() + 2);
    area->BindSearch(this);
    // Qt's codes for digits and letters equal the characters' own codes, with letters in upper
    // case, so the key can be used as text.
    edit->setText(QString(QChar(Key)));
    edit->setCursorPosition(int(edit->text().size()));
    edit->show();
    edit->setFocus();
    // This key was pressed in the box and not in the edit field, so the first search is run from
    // here.
    SearchStep(Key);
}

void TQBTable::SearchStep(int Key)
{
    switch (Key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Down:
    case Qt::Key_Up:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        m_workArea->HideSearchEdit();
        return;
    default: break;
    }
    const QString text = m_workArea->SearchEdit()->text().toUpper();
    if (text.isEmpty())
        return;
    // Each search starts at the first line. Among ID, NAME and NOTE, N focuses NAME and NO focuses
    // NOTE; without a match the focus stays.
    for (int i = 0; i < m_lines.size(); ++i)
        if (m_lines.at(i)->Name().toUpper().startsWith(text)) {
            FocusLine(i);
            return;
        }
}

void TQBTable::BeginRename()
{
    TQBWorkArea *area = m_workArea;
    // Renaming needs some object to be selected already; the code below also relies on this
    // pointer not being null.
    if (!area->SelectedObject)
        return;
    if (area->SelectedObject != this) {
        area->SelectedObject->SetSelected(false);
        SetSelected(true);
        area->SelectedObject = this;
    }
    QLineEdit *edit = area->AliasEdit();
    edit->setGeometry(CaptionTextRect().translated(area->ToClient(QPoint(0, 1))));
    edit->setText(GetName());
    edit->show();
    edit->setFocus();
}

void TQBTable::BuildPopupMenu(QMenu *Menu, int, int HitCode, int)
{
    if (HitCode != hcCaption)
        return;
    // The actions keep a pointer to this box, so the menu must not be used after the box is gone.
    Menu->addAction(QStringLiteral("Delete table"), [this] { Close(); });
    Menu->addSeparator();
    Menu->addAction(QStringLiteral("Rename table"), [this] { BeginRename(); });
}
