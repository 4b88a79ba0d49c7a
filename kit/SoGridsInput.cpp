// Keyboard and mouse input of the grid: moving the current cell, selecting, resizing and moving
// columns and rows, scrolling while dragging, the cursor and the focus.
#include "kit/SoGrids.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimerEvent>
#include <QWheelEvent>

#include <algorithm>

// ---------------------------------------------------------------------------------------------
// Keyboard

void TsohoCustomGrid::keyPressEvent(QKeyEvent *event)
{
    int key = event->key();
    Qt::KeyboardModifiers shift = event->modifiers();
    // Qt reports Shift+Tab as a key of its own; folding it into Tab plus Shift leaves
    // KeyDownNavigation a single Tab case.
    if (key == Qt::Key_Backtab) {
        key = Qt::Key_Tab;
        shift |= Qt::ShiftModifier;
    }
    // Taken before KeyDown, which may change key or set it to 0; the accept decision at the end
    // needs the key that was really pressed.
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    KeyDown(key, shift);

    // The Delete key is a key, not a character to type.
    const QString text = event->text();
    if (!text.isEmpty() && text.at(0).unicode() != 0x7F) {
        QChar ch = text.at(0);
        // Backspace and characters from 32 up open the editor and are posted to it. The editor
        // calls KeyPress itself when the character arrives, so calling it here too would raise
        // OnKeyPress twice. Lower codes such as Enter (13) go straight to KeyPress.
        if (m_layout.Options.testFlag(goEditing) && (ch == QLatin1Char('\b') || ch.unicode() >= 32))
            ShowEditorChar(ch);
        else
            KeyPress(ch);
    }
    // Enter belongs to the grid only while it edits; Escape never: both go on to the window
    // (default and cancel buttons) otherwise.
    if ((enter && !m_layout.Options.testFlag(goEditing)) || event->key() == Qt::Key_Escape)
        event->ignore();
    else
        event->accept();
}

void TsohoCustomGrid::keyReleaseEvent(QKeyEvent *event)
{
    int key = event->key();
    if (OnKeyUp)
        OnKeyUp(this, key, event->modifiers());
    event->accept();
}

// Qt asks this before it delivers Tab as a key press; false lets the key go on to keyPressEvent
// and so to the Tab case of KeyDownNavigation.
bool TsohoCustomGrid::focusNextPrevChild(bool next)
{
    // With goTabs the grid keeps Tab and Shift+Tab for moving between cells.
    if (m_layout.Options.testFlag(goTabs))
        return false;
    return QAbstractScrollArea::focusNextPrevChild(next);
}

// Key works both ways: the handler may set it to 0 to swallow the key, or to another key that is
// then navigated instead, and a refusal by CanGridAcceptKey also reports 0 to the caller. The
// editor sends its Up, Down, Tab and similar keys through here as well.
void TsohoCustomGrid::KeyDown(int &Key, Qt::KeyboardModifiers Shift)
{
    if (OnKeyDown)
        OnKeyDown(this, Key, Shift);
    if (Key == 0)
        return;
    if (!CanGridAcceptKey(Key, Shift)) {
        Key = 0;
        return;
    }
    KeyDownNavigation(Key, Shift);
}

// Works on two copies, the wanted current cell and the wanted top left cell. The key changes one
// or both without regard to the grid's ends; the code after the switch clamps them and applies
// only what differs.
void TsohoCustomGrid::KeyDownNavigation(int Key, Qt::KeyboardModifiers Shift)
{
    const TsohoGridLayout &layout = m_layout;
    const TGridDrawInfo info = CalcDrawInfo();
    // The last full cell minus the first is one less than the number of cells in view, so a page
    // keeps one cell of the old view: with rows 1 to 10 visible the step is 9 and row 10 becomes
    // the top one. At least 1, so that paging still moves when hardly anything fits.
    const int pageWidth = std::max(1, info.Horz.LastFullVisibleCell - layout.TopLeft.X);
    const int pageHeight = std::max(1, info.Vert.LastFullVisibleCell - layout.TopLeft.Y);
    const bool ctrl = Shift.testFlag(Qt::ControlModifier);
    bool extend = Shift.testFlag(Qt::ShiftModifier);
    TGridCoord topLeft = layout.TopLeft;
    TGridCoord cell = m_current;

    switch (Key) {
    case Qt::Key_Up:
        // With Ctrl only the view is asked to scroll; the wanted cell stays the current one.
        ctrl ? --topLeft.Y : --cell.Y;
        break;
    case Qt::Key_Down:
        ctrl ? ++topLeft.Y : ++cell.Y;
        break;
    case Qt::Key_Left:
        // Ctrl+Left and Ctrl+Right are the sideways counterpart of the page keys: cell and view
        // shift by the same amount.
        if (ctrl) {
            cell.X -= pageWidth;
            topLeft.X -= pageWidth;
        } else {
            --cell.X;
        }
        break;
    case Qt::Key_Right:
        if (ctrl) {
            cell.X += pageWidth;
            topLeft.X += pageWidth;
        } else {
            ++cell.X;
        }
        break;
    case Qt::Key_PageUp:
        // Ctrl picks the first row in view, and for PageDown the last full one, without scrolling;
        // the plain keys shift cell and view together.
        if (ctrl) {
            cell.Y = layout.TopLeft.Y;
        } else {
            cell.Y -= pageHeight;
            topLeft.Y -= pageHeight;
        }
        break;
    case Qt::Key_PageDown:
        if (ctrl) {
            cell.Y = info.Vert.LastFullVisibleCell;
        } else {
            cell.Y += pageHeight;
            topLeft.Y += pageHeight;
        }
        break;
    case Qt::Key_Home:
        if (ctrl)
            cell = {layout.FixedCols, layout.FixedRows};
        else
            cell.X = layout.FixedCols;
        break;
    case Qt::Key_End:
        if (ctrl)
            cell = {layout.ColCount - 1, layout.RowCount - 1};
        else
            cell.X = layout.ColCount - 1;
        break;
    case Qt::Key_Tab:
        if (!ctrl && !Shift.testFlag(Qt::AltModifier)) {
            // Step to the next (Shift: previous) column that is a tab stop, wrapping at the row
            // ends and at the grid's ends; a full round ends back on the current column.
            do {
                // With one fixed column and row, 4 columns and 3 rows, Tab from column 3, row 2
                // steps to column 4, wraps to column 1, then row 3 wraps to row 1. If no other
                // column is a tab stop, the loop ends on the starting column one row further on.
                // That end test counts on the current column not being a fixed one.
                if (extend) {
                    if (--cell.X < layout.FixedCols) {
                        cell.X = layout.ColCount - 1;
                        if (--cell.Y < layout.FixedRows)
                            cell.Y = layout.RowCount - 1;
                    }
                } else if (++cell.X >= layout.ColCount) {
                    cell.X = layout.FixedCols;
                    if (++cell.Y >= layout.RowCount)
                        cell.Y = layout.FixedRows;
                }
            } while (!TabStops(cell.X) && cell.X != m_current.X);
            // For Tab, Shift gave the direction. It must not reach FocusCell as a wish to extend
            // the selection.
            extend = false;
        }
        break;
    case Qt::Key_F2:
        if (!ctrl)
            SetEditorMode(true);
        break;
    default:
        break;
    }

    const TGridCoord maxTopLeft = layout.CalcMaxTopLeft({layout.ColCount - 1, layout.RowCount - 1}, info);
    // When everything fits, the highest top left cell can lie below the first movable one;
    // std::max keeps the upper bound from falling under the lower, which std::clamp does not
    // allow.
    topLeft.X = std::clamp(topLeft.X, layout.FixedCols, std::max(layout.FixedCols, maxTopLeft.X));
    topLeft.Y = std::clamp(topLeft.Y, layout.FixedRows, std::max(layout.FixedRows, maxTopLeft.Y));
    if (!(topLeft == layout.TopLeft))
        MoveTopLeft(topLeft.X, topLeft.Y);
    // Steps past an end land on the last cell: row 15 plus a page of 9 is 24, which becomes 19 in
    // a grid of 20 rows. This needs at least one column and one row that are not fixed.
    cell.X = std::clamp(cell.X, layout.FixedCols, layout.ColCount - 1);
    cell.Y = std::clamp(cell.Y, layout.FixedRows, layout.RowCount - 1);
    if (!(cell == m_current))
        FocusCell(cell.X, cell.Y, !extend);
}

// A null Key on return tells the caller that the character is used up. Enter is tested after the
// handler, so a handler can suppress the switch of the editor by clearing Key. With
// goAlwaysShowEditor Enter stays in Key, and the editor uses it in KeyPressAllowed to flip its
// selection.
void TsohoCustomGrid::KeyPress(QChar &Key)
{
    if (OnKeyPress)
        OnKeyPress(this, Key);
    if (!m_layout.Options.testFlag(goAlwaysShowEditor) && Key == QLatin1Char('\r')) {
        if (m_editorMode)
            HideEditor();
        else
            ShowEditor();
        Key = QChar();
    }
}

// ---------------------------------------------------------------------------------------------
// Mouse

void TsohoCustomGrid::mousePressEvent(QMouseEvent *event)
{
    // MouseDown goes first because it may create the very editor that is given the click time
    // below.
    MouseDown(event->button(), event->modifiers(), event->position().toPoint(), false);
    // A press on the cell that opened the editor and a second one on the editor make a
    // double click there.
    if (m_inplaceEdit && event->button() == Qt::LeftButton)
        m_inplaceEdit->SetClickTime(event->timestamp());
}

// Qt sends this in place of the second press, so the whole press handling has to run here too.
void TsohoCustomGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    MouseDown(event->button(), event->modifiers(), event->position().toPoint(), true);
}

void TsohoCustomGrid::mouseMoveEvent(QMouseEvent *event)
{
    MouseMove(event->buttons(), event->modifiers(), event->position().toPoint());
}

void TsohoCustomGrid::mouseReleaseEvent(QMouseEvent *event)
{
    MouseUp(event->button(), event->modifiers(), event->position().toPoint());
}

// Decides what a left press starts, testing for a sizing line first, then a normal cell, then a
// fixed row or column title. The result is kept in m_gridState, which steers MouseMove, MouseUp
// and timerEvent until the release.
void TsohoCustomGrid::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, const QPoint &pos,
                                bool doubleClick)
{
    m_lastMouse = pos;
    // Writes the editor's text back to the cell it was loaded from before the press can change the
    // current cell.
    HideEdit();
    if (isEnabled() && (focusPolicy() & Qt::ClickFocus) && !hasFocus())
        setFocus(Qt::MouseFocusReason);
    if (!IsActiveControl())
        return;
    if (button == Qt::LeftButton && doubleClick)
        DblClick();

    if (button == Qt::LeftButton) {
        const TsohoGridLayout &layout = m_layout;
        const TGridDrawInfo info = CalcDrawInfo();
        const TGridSizing sizing = layout.CalcSizingState(pos.x(), pos.y(), info, layout.Options);
        // A press that starts sizing returns early, without selecting a cell or raising
        // OnMouseDown.
        if (sizing.State != gsNormal) {
            m_gridState = sizing.State;
            m_sizingIndex = sizing.Index;
            m_sizingPos = sizing.Pos;
            // Added to the mouse position on every move: with an offset of 2, a pointer at 150
            // puts the line at 152.
            m_sizingOffset = sizing.Offset;
            ShowSizingLine(true);
            return;
        }
        const TGridCoord cell = layout.CalcCoordFromPoint(pos.x(), pos.y(), info);
        if (cell.X >= layout.FixedCols && cell.Y >= layout.FixedRows) {
            // When the hook refuses the cell, the current cell stays and no drag begins, but
            // OnMouseDown is still raised.
            if (SelectCell(cell.X, cell.Y)) {
                // With goEditing a press does not start a drag selection: the state stays gsNormal
                // and Click comes on the press. Otherwise Click waits for the release in MouseUp.
                if (layout.Options.testFlag(goEditing)) {
                    if (cell == m_current) {
                        ShowEditor();
                    } else {
                        MoveCurrent(cell.X, cell.Y, true, true);
                        UpdateEdit();
                    }
                    Click();
                } else {
                    m_gridState = gsSelecting;
                    m_scrollTimer.start(ScrollTimerInterval, this);
                    if (shift.testFlag(Qt::ShiftModifier))
                        MoveAnchor(cell);
                    else
                        MoveCurrent(cell.X, cell.Y, true, true);
                }
            }
        } else if (layout.Options.testFlag(goRowMoving) && cell.X >= 0 && cell.X < layout.FixedCols &&
                   cell.Y >= layout.FixedRows) {
            // m_moveIndex keeps the row picked up and m_movePos the row it would drop on. They
            // start equal, so a press and release without a drag moves nothing.
            m_gridState = gsRowMoving;
            m_moveIndex = m_movePos = cell.Y;
            ShowMoveLine(true);
            m_scrollTimer.start(ScrollTimerInterval, this);
        } else if (layout.Options.testFlag(goColMoving) && cell.Y >= 0 && cell.Y < layout.FixedRows &&
                   cell.X >= layout.FixedCols) {
            m_gridState = gsColMoving;
            m_moveIndex = m_movePos = cell.X;
            ShowMoveLine(true);
            m_scrollTimer.start(ScrollTimerInterval, this);
        }
    }

    // A handler that throws must not leave the move line on the grid; the exception still goes on
    // to the caller.
    try {
        if (OnMouseDown)
            OnMouseDown(this, button, shift, pos.x(), pos.y());
    } catch (...) {
        ShowMoveLine(false);
        throw;
    }
}

// MouseUp calls this too, to bring a selection up to the point of release, so OnMouseMove is
// raised once more there.
void TsohoCustomGrid::MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, const QPoint &pos)
{
    m_lastMouse = pos;
    m_hitTest = pos;
    const TsohoGridLayout &layout = m_layout;
    TGridDrawInfo info = CalcDrawInfo();
    switch (m_gridState) {
    case gsSelecting: {
        const TGridCoord cell = layout.CalcCoordFromPoint(pos.x(), pos.y(), info);
        // One cell past the last full one is allowed, so that a partly visible cell can be
        // reached; beyond that timerEvent takes over. The test against m_anchor spares a
        // MoveAnchor call for each pixel moved inside the same cell.
        if (cell.X >= layout.FixedCols && cell.Y >= layout.FixedRows &&
            cell.X <= info.Horz.LastFullVisibleCell + 1 && cell.Y <= info.Vert.LastFullVisibleCell + 1 &&
            !(cell == m_anchor))
            MoveAnchor(cell);
        break;
    }
    case gsColMoving:
    case gsRowMoving: {
        // Only the axis of the move counts: a column title is dragged along the title row.
        const bool columns = m_gridState == gsColMoving;
        const TGridCoord cell = layout.CalcCoordFromPoint(pos.x(), pos.y(), info);
        const int hit = columns ? cell.X : cell.Y;
        const int fixed = columns ? layout.FixedCols : layout.FixedRows;
        const int lastFull = columns ? info.Horz.LastFullVisibleCell : info.Vert.LastFullVisibleCell;
        // Positions outside this range are left to timerEvent, which calls MoveAndScroll without
        // the test, so the grid goes on scrolling at the timer's pace.
        if (hit >= fixed && hit <= lastFull + 1)
            MoveAndScroll(columns ? pos.x() : pos.y(), hit, info, columns);
        break;
    }
    case gsColSizing:
        SetSizingPos(pos.x() + m_sizingOffset);
        break;
    case gsRowSizing:
        SetSizingPos(pos.y() + m_sizingOffset);
        break;
    case gsNormal:
        UpdateCursor(pos);
        break;
    }
    if (OnMouseMove)
        OnMouseMove(this, buttons, shift, pos.x(), pos.y());
}

void TsohoCustomGrid::MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, const QPoint &pos)
{
    m_lastMouse = pos;
    // Resets the state when the function ends, even if a handler throws. The cases below and
    // OnMouseUp therefore still run with the state of the drag.
    struct BackToNormal {
        TsohoCustomGrid *grid;
        ~BackToNormal() { grid->m_gridState = gsNormal; }
    } backToNormal{this};

    switch (m_gridState) {
    case gsSelecting:
        // Has to come while the state is still gsSelecting, or the last stretch of the drag would
        // be lost.
        MouseMove(Qt::NoButton, shift, pos);
        m_scrollTimer.stop();
        UpdateEdit();
        Click();
        break;
    case gsColSizing:
    case gsRowSizing: {
        ShowSizingLine(false);
        const bool columns = m_gridState == gsColSizing;
        const TGridDrawInfo info = CalcDrawInfo();
        const TGridAxisDrawInfo &axis = columns ? info.Horz : info.Vert;
        // Finds where the sized cell begins by adding up the cells before it. With a fixed
        // boundary of 50, first cell 3, extents of 64 and lines of 1, cell 5 starts at 50 + 65 +
        // 65 = 180; a line dropped at 260 then gives a size of 80.
        int start = axis.FixedBoundary;
        for (int i = axis.FirstGridCell; i < m_sizingIndex; ++i)
            start += axis.GetExtent(i) + axis.EffectiveLineWidth;
        const int size = m_sizingPos - start;
        // A line dropped at or before the cell's start leaves the old size, so a drag cannot
        // shrink a cell to nothing.
        if (size > 1) {
            if (columns)
                SetColWidths(m_sizingIndex, size);
            else
                SetRowHeights(m_sizingIndex, size);
        }
        break;
    }
    case gsColMoving:
    case gsRowMoving:
        ShowMoveLine(false);
        m_scrollTimer.stop();
        if (m_movePos != m_moveIndex) {
            if (m_gridState == gsColMoving)
                MoveColumn(m_moveIndex, m_movePos);
            else
                MoveRow(m_moveIndex, m_movePos);
        }
        UpdateEdit();
        break;
    case gsNormal:
        // The press hid the editor through HideEdit; the release brings it back where CanEditShow
        // allows.
        UpdateEdit();
        break;
    }
    if (OnMouseUp)
        OnMouseUp(this, button, shift, pos.x(), pos.y());
}

// Moves the drop position after the mouse, scrolling one step when the mouse is beyond the cells
// in view. Both MouseMove and timerEvent call it, so a pointer held still outside keeps the grid
// scrolling.
void TsohoCustomGrid::MoveAndScroll(int mouse, int hit, TGridDrawInfo &info, bool columns)
{
    // A reference into info, so recalculating info after a scroll also renews axis. A copy would
    // go on giving the old first and last cells.
    const TGridAxisDrawInfo &axis = columns ? info.Horz : info.Vert;
    const int count = columns ? m_layout.ColCount : m_layout.RowCount;
    const int fixed = columns ? m_layout.FixedCols : m_layout.FixedRows;
    // Stops when the target is unchanged, or is already the last possible one on the side the
    // mouse points to; otherwise each timer tick would take the line off and put it back.
    if (hit == m_movePos || (m_movePos == fixed && mouse < axis.FixedBoundary) ||
        (m_movePos == count - 1 && mouse > axis.GridBoundary))
        return;
    const Qt::Orientation bar = columns ? Qt::Horizontal : Qt::Vertical;
    // Must precede both the scroll and the change of m_movePos, because the area to repaint is
    // worked out from the old position.
    ShowMoveLine(false);
    int pos = m_movePos;
    if (mouse < axis.FixedBoundary) {
        if (m_movePos > fixed) {
            ModifyScrollBar(bar, scLineUp, 0);
            info = CalcDrawInfo();
        }
        pos = axis.FirstGridCell;
    } else if (mouse >= axis.FullVisBoundary) {
        // Going forward, the line first jumps to the last full cell and only the next call
        // scrolls. With cell 8 last and the line at 5, the first call gives 8; the second scrolls
        // and takes the new last full cell, such as 9.
        if (m_movePos == axis.LastFullVisibleCell && m_movePos < count - 1) {
            ModifyScrollBar(bar, scLineDown, 0);
            info = CalcDrawInfo();
        }
        pos = axis.LastFullVisibleCell;
    } else if (hit >= 0) {
        pos = hit;
    }
    m_movePos = pos;
    ShowMoveLine(true);
}

void TsohoCustomGrid::ShowSizingLine(bool show)
{
    if (show == m_sizingLineShown)
        return;
    m_sizingLineShown = show;
    viewport()->update(SizingLineRect(m_sizingPos));
}

// The old strip and the new one are both marked before the position changes; the painting itself
// comes later and finds the new position.
void TsohoCustomGrid::SetSizingPos(int pos)
{
    if (m_sizingLineShown) {
        viewport()->update(SizingLineRect(m_sizingPos));
        viewport()->update(SizingLineRect(pos));
    }
    m_sizingPos = pos;
}

void TsohoCustomGrid::ShowMoveLine(bool show)
{
    if (show == m_moveLineShown)
        return;
    // Set before the repaint, which paints at once and has to find the line already off.
    m_moveLineShown = show;
    // Taken off at once: the grid may scroll next, and the line must not move with the pixels.
    if (show)
        viewport()->update(MoveLineRect(m_movePos));
    else
        viewport()->repaint(MoveLineRect(m_movePos));
}

// Uses the same sizing test as MouseDown, so the split cursors appear just where a press would
// start sizing.
void TsohoCustomGrid::UpdateCursor(const QPoint &pos)
{
    const TGridSizing sizing = m_layout.CalcSizingState(pos.x(), pos.y(), CalcDrawInfo(), m_layout.Options);
    if (sizing.State == gsRowSizing)
        viewport()->setCursor(Qt::SplitVCursor);
    else if (sizing.State == gsColSizing)
        viewport()->setCursor(Qt::SplitHCursor);
    else
        viewport()->unsetCursor();
}

void TsohoCustomGrid::wheelEvent(QWheelEvent *event)
{
    // Each notch scrolls as many lines as the desktop asks for, like the scroll bar's arrows.
    const QPoint angle = event->angleDelta();
    // A turn without a vertical part, or any turn with Alt held, scrolls sideways. With Alt the
    // movement may come in either axis, so x is used unless it is 0.
    const bool horizontal = angle.y() == 0 || event->modifiers().testFlag(Qt::AltModifier);
    m_wheelDelta += horizontal ? (angle.x() != 0 ? angle.x() : angle.y()) : angle.y();
    // Fine-grained wheels send parts of a notch, which add up here. A full step is 120, so three
    // turns of 50 make 150: one notch, with 30 kept for the next event. Division rounds towards
    // zero, so backward turns behave the same way.
    const int notches = m_wheelDelta / QWheelEvent::DefaultDeltasPerStep;
    m_wheelDelta -= notches * QWheelEvent::DefaultDeltasPerStep;
    const Qt::Orientation bar = horizontal ? Qt::Horizontal : Qt::Vertical;
    const int lines = std::abs(notches) * QApplication::wheelScrollLines();
    for (int i = 0; i < lines; ++i)
        ScrollCommand(bar, notches > 0 ? scLineUp : scLineDown, 0);
    event->accept();
}

// Repeats the drag step with the last known mouse position, since a pointer that is held still
// sends no move events.
void TsohoCustomGrid::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_scrollTimer.timerId()) {
        QAbstractScrollArea::timerEvent(event);
        return;
    }
    TGridDrawInfo info = CalcDrawInfo();
    const QPoint pos = m_lastMouse;
    if (m_gridState == gsColMoving || m_gridState == gsRowMoving) {
        const bool columns = m_gridState == gsColMoving;
        const TGridCoord cell = m_layout.CalcCoordFromPoint(pos.x(), pos.y(), info);
        MoveAndScroll(columns ? pos.x() : pos.y(), columns ? cell.X : cell.Y, info, columns);
    } else if (m_gridState == gsSelecting) {
        TGridScrollDirections direction;
        // The two axes are tested apart, so a pointer beyond a corner scrolls diagonally.
        if (pos.x() < info.Horz.FixedBoundary)
            direction |= sdLeft;
        else if (pos.x() > info.Horz.FullVisBoundary)
            direction |= sdRight;
        if (pos.y() < info.Vert.FixedBoundary)
            direction |= sdUp;
        else if (pos.y() > info.Vert.FullVisBoundary)
            direction |= sdDown;
        if (direction)
            TimedScroll(direction);
    } else {
        // No drag that needs the timer is under way any more, so it stops itself.
        m_scrollTimer.stop();
    }
}

// Moves the selection's anchor by at most one cell per axis and tick, keeping it off the fixed
// cells and inside the grid. With 5 columns, an anchor in column 3 goes right to 4 and stays
// there; once nothing changes, MoveAnchor is not called.
void TsohoCustomGrid::TimedScroll(TGridScrollDirections Direction)
{
    TGridCoord anchor = m_anchor;
    if (Direction.testFlag(sdLeft) && anchor.X > m_layout.FixedCols)
        --anchor.X;
    if (Direction.testFlag(sdRight) && anchor.X < m_layout.ColCount - 1)
        ++anchor.X;
    if (Direction.testFlag(sdUp) && anchor.Y > m_layout.FixedRows)
        --anchor.Y;
    if (Direction.testFlag(sdDown) && anchor.Y < m_layout.RowCount - 1)
        ++anchor.Y;
    if (!(anchor == m_anchor))
        MoveAnchor(anchor);
}

// ---------------------------------------------------------------------------------------------
// Focus, size and other window events

void TsohoCustomGrid::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    // Taken back from the editor while it hides: nothing to show again.
    if (m_focusFromEditor) {
        // Set by the editor's focusOutEvent, which Qt delivers before this one, and good for one
        // use. Without it UpdateEdit could show the editor again in the middle of its own Hide.
        m_focusFromEditor = false;
        return;
    }
    InvalidateRect(Selection());
    UpdateEdit();
}

void TsohoCustomGrid::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    InvalidateRect(Selection());
    const QWidget *to = QApplication::focusWidget();
    // Focus passing to the editor stays within the grid, so the editing goes on.
    if (m_inplaceEdit && to == m_inplaceEdit)
        return;
    // Saves the text and hides the editor but leaves m_editorMode alone, so after a switch of
    // windows focusInEvent can bring the editor back.
    HideEdit();
    // Leaving the grid for another control ends the editing; switching windows does not.
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason)
        LeaveGrid();
}

// Shared by the focusOutEvent of the grid and that of the editor, so leaving from either one ends
// the editing alike.
void TsohoCustomGrid::LeaveGrid()
{
    if (!m_layout.Options.testFlag(goAlwaysShowEditor))
        HideEditor();
}

void TsohoCustomGrid::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The new size changes how many cells fit, and the scroll range depends on that.
    UpdateScrollRange();
}

void TsohoCustomGrid::showEvent(QShowEvent *event)
{
    QAbstractScrollArea::showEvent(event);
    UpdateScrollRange();
}

void TsohoCustomGrid::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // The editor lies over a cell and has to match its text, so it takes the new font as well;
        // it may not have been created yet.
        if (m_inplaceEdit)
            m_inplaceEdit->setFont(font());
        InvalidateGrid();
    }
}
