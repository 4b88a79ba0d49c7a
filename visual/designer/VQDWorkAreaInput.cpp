// The work area's mouse, keys and timers: which object gets the input and with which hit code,
// hover hints, selection by click and band, moving and resizing with scrolling at the edges, the
// zoom tools, context menus, and the drag of a field row onto another box to make a link.
#include "visual/designer/VQDWorkArea.h"

#include "platform/classes/DragDrop.h"
#include "platform/classes/HintWindow.h"
#include "visual/designer/VQDLink.h"
#include "visual/designer/VQDLists.h"
#include "visual/designer/VQDTable.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QRubberBand>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {
// A rectangle from two corners given in any order, right and bottom exclusive.
QRect Span(const QPoint &A, const QPoint &B)
{
    // Corners (30, 10) and (5, 40) give left 5, top 10, width 25 and height 30. Two equal corners
    // give an empty rectangle, which is how ZoomAt sees a plain click.
    const int l = std::min(A.x(), B.x());
    const int t = std::min(A.y(), B.y());
    return QRect(l, t, std::max(A.x(), B.x()) - l, std::max(A.y(), B.y()) - t);
}
} // namespace

// The numbers 10, 11 and 12 stand for the hover delay, the hint's display time and the edge
// scrolling. Timer() and TimerOf() use the same numbers, so the three places must change together.
// The timers repeat, so whatever starts one relies on a later stop.
void TvQDWorkArea::SetupInput()
{
    auto makeTimer = [this](int Id, int Interval) {
        auto *t = new QTimer(this);
        t->setInterval(Interval);
        connect(t, &QTimer::timeout, this, [this, Id] { Timer(Id); });
        return t;
    };
    m_hoverTimer = makeTimer(10, 500);
    m_hintTimer = makeTimer(11, 2000);
    m_scrollTimer = makeTimer(12, 20);
    m_rubberBand = new QRubberBand(QRubberBand::Rectangle, viewport());
    m_rubberBand->hide();

    // The work area is the source of its own field drags and a target for other controls' drags.
    m_drag = TDragControl::Attach(this, viewport());
    // Drag positions come in the work area's own coordinates and are mapped to the viewport's,
    // which the mouse handlers use as well. A foreign drag is refused unless the owner's handler
    // sets Accept.
    m_drag->OnDragOver = [this](QWidget *, QWidget *Source, const QPoint &Pos, TDragState State, bool &Accept) {
        const QPoint p = viewport()->mapFrom(this, Pos);
        Accept = false;
        if (Source != this) {
            if (OnDragOver)
                OnDragOver(this, Source, p.x(), p.y(), State, Accept);
        } else if (State != TDragState::dsDragLeave) {
            // Leaving keeps the last target: the drop and the create-link command use it.
            FieldDragOver(p, Accept);
        }
    };
    m_drag->OnDragDrop = [this](QWidget *, QWidget *Source, const QPoint &Pos) {
        if (Source == this) {
            FieldDrop();
        } else if (OnDragDrop) {
            const QPoint p = viewport()->mapFrom(this, Pos);
            OnDragDrop(this, Source, p.x(), p.y());
        }
    };
    m_drag->OnEndDrag = [this](QWidget *, QWidget *, const QPoint &) { EndFieldDrag(); };
}

// ---- hit codes and cursors ----

bool TvQDWorkArea::InDragSet(int Hit)
{
    // The first test is a numeric range, so the codes from htLeft to htCaption must stay together:
    // a new code placed between them would move or resize boxes.
    return (Hit >= vqd::htLeft && Hit <= vqd::htCaption) || Hit == 11;
}

Qt::CursorShape TvQDWorkArea::HitCursor(int Hit)
{
    switch (Hit) {
    case vqd::htLeft:
    case vqd::htRight: return Qt::SizeHorCursor;
    case vqd::htTop:
    case vqd::htBottom: return Qt::SizeVerCursor;
    case vqd::htTopLeft:
    case vqd::htBottomRight: return Qt::SizeFDiagCursor;
    case vqd::htBottomLeft:
    case vqd::htTopRight: return Qt::SizeBDiagCursor;
    case 11: return Qt::UpArrowCursor;
    case vqd::htHeaderDivider: return Qt::SplitHCursor;
    case vqd::htHorzSegment: return Qt::SplitVCursor;
    default:
        if (Hit >= vqd::htUpArrow && Hit <= vqd::htVThumb)
            return Qt::PointingHandCursor;
        return Qt::ArrowCursor;
    }
}

void TvQDWorkArea::UpdateCursor(int Hit)
{
    viewport()->setCursor(HitCursor(Hit));
}

// ---- selection geometry ----

QRect TvQDWorkArea::SelectionBounds() const
{
    // An empty selection gives a null rectangle, which the callers catch with isEmpty().
    QRect s;
    for (const TvQDPlotObject *box : Selection)
        s = s.united(m_mapping.ToPixels(box->GetBounds()));
    return s;
}

void TvQDWorkArea::MoveSelection(int DX, int DY)
{
    const QList<TvQDPlotObject *> boxes = Selection;
    for (TvQDPlotObject *box : boxes)
        box->MoveBy(DX, DY);
}

void TvQDWorkArea::StopAutoScroll()
{
    m_scrollTimer->stop();
}

QTimer *TvQDWorkArea::TimerOf(int Id) const
{
    switch (Id) {
    case 10: return m_hoverTimer;
    case 11: return m_hintTimer;
    case 12: return m_scrollTimer;
    default: return nullptr;
    }
}

bool TvQDWorkArea::FieldDragging() const
{
    return m_drag && m_drag->Dragging();
}

// ---- mouse ----

TvQDMouseMsg TvQDWorkArea::MouseMsg(const QMouseEvent *Event) const
{
    // Pos is in diagram units, while LastMouse, DownPoint and m_bandOrigin are in viewport pixels.
    // Mixing the two goes unnoticed until the zoom is not 100 or the view is scrolled.
    TvQDMouseMsg msg;
    msg.Pos = m_mapping.MouseToDiagram(Event->position().toPoint());
    msg.Buttons = Event->buttons();
    msg.Modifiers = Event->modifiers();
    return msg;
}

// Boxes are asked before links, so a box lying over a link gets the input, and of overlapping
// boxes the one earlier in Tables wins. Hit carries the winner's code, or 0 together with a null
// result.
TvQDFloatObject *TvQDWorkArea::ObjectAt(const QPoint &P, int &Hit) const
{
    for (TvQDPlotObject *box : Tables)
        if ((Hit = box->HitTest(P)) != 0)
            return box;
    for (TvQDFloatObject *link : Links)
        if ((Hit = link->HitTest(P)) != 0)
            return link;
    Hit = 0;
    return nullptr;
}

void TvQDWorkArea::HideHint()
{
    if (m_hintWindow->isVisible())
        m_hintWindow->hide();
}

// Keeps HotObject and HitCode up to date; the press, drag, release, double click and hint code
// rely on them. When the pointer goes to empty space HotObject becomes null but HitCode keeps its
// last value, so readers must test HotObject as well.
void TvQDWorkArea::HoverAt(const TvQDMouseMsg &Msg)
{
    viewport()->setCursor(Qt::ArrowCursor);
    TvQDMouseMsg msg = Msg;
    int hit = 0;
    TvQDFloatObject *obj = ObjectAt(msg.Pos, hit);
    if (!obj) {
        TvQDFloatObject *previous = std::exchange(HotObject, nullptr);
        if (previous)
            previous->MouseLeave(msg, HitCode);
        return;
    }
    UpdateCursor(hit);
    if (obj == HotObject && hit == HitCode) {
        obj->MouseMove(msg, hit);
        return;
    }
    // Also reached when the pointer passes to another part of the same object, which then gets
    // MouseLeave with the old code and MouseMove with the new one.
    if (HotObject) {
        TvQDMouseMsg leave = Msg;
        HotObject->MouseLeave(leave, HitCode);
    }
    HotObject = obj;
    HitCode = quint8(hit);
    obj->MouseMove(msg, hit);
}

void TvQDWorkArea::mouseMoveEvent(QMouseEvent *Event)
{
    const QPoint px = Event->position().toPoint();
    // The band takes the move before the objects can. A move without the left button means the
    // release did not arrive here, so the band is finished now instead of following the pointer.
    if (m_banding) {
        if (Event->buttons() & Qt::LeftButton)
            m_rubberBand->setGeometry(Span(m_bandOrigin, px));
        else
            FinishRubberBand(px, Event->modifiers());
        return;
    }
    // A repeated position would hide the hint and restart the hover delay though the pointer has
    // not moved.
    if (px == LastMouse)
        return;
    LastMouse = px;
    HideHint();
    m_hoverTimer->start(500);
    if (ToolMode == 1 || ToolMode == 2) {
        HotObject = nullptr;
        HitCode = 0;
        viewport()->setCursor(Cursor(ToolMode == 1 ? crZoomIn : crZoomOut));
        return;
    }
    TvQDMouseMsg msg = MouseMsg(Event);
    if (!(Event->buttons() & Qt::LeftButton)) {
        HoverAt(msg);
        return;
    }
    int x = px.x();
    int y = px.y();
    const int zoom = Zoom();
    auto *box = dynamic_cast<TvQDPlotObject *>(HotObject);
    if (InDragSet(HitCode) && HotObject) {
        // DownPoint is here the grab offset from the selection's corner, in pixels. At zoom 200,
        // unscrolled, an offset of 30 is 15 diagram units; with the pointer at diagram x 10 the
        // left edge would land at -5, so x becomes 30 and the edge stops at 0.
        const QRect s = SelectionBounds();
        if (!s.isEmpty()) {
            // The selection's left and top edges stop at the diagram's origin.
            if (msg.Pos.x() - DownPoint.x() * 100 / zoom < 0)
                x = DownPoint.x() - zoom * HorzPosition() / 100;
            if (msg.Pos.y() - DownPoint.y() * 100 / zoom < 0)
                y = DownPoint.y() - zoom * VertPosition() / 100;
        }
        const int code = HitCode;
        if (box) {
            // ResizeLeft and ResizeTop get the edge's shift in pixels, less the grab offset, while
            // SetWidth and SetHeight get a size in diagram units. A corner code appears in two of
            // the four tests, so both of its sides follow the pointer.
            if (code == vqd::htLeft || code == vqd::htTopLeft || code == vqd::htBottomLeft)
                box->ResizeLeft(x - (box->Left() - HorzPosition()) * zoom / 100 - DownPoint.x());
            if (code == vqd::htTop || code == vqd::htTopLeft || code == vqd::htTopRight)
                box->ResizeTop(y - (box->Top() - VertPosition()) * zoom / 100 - DownPoint.y());
            if (code == vqd::htRight || code == vqd::htTopRight || code == vqd::htBottomRight)
                box->SetWidth(x * 100 / zoom - box->Left() + HorzPosition());
            if (code == vqd::htBottom || code == vqd::htBottomLeft || code == vqd::htBottomRight)
                box->SetHeight(y * 100 / zoom - box->Top() + VertPosition());
            if (code == vqd::htCaption || code == 11) {
                MoveSelection(x - s.left() - DownPoint.x(), y - s.top() - DownPoint.y());
                // A pointer resting outside the viewport sends no moves, so timer 12 takes over
                // and sends them itself until the pointer is back inside.
                if (!viewport()->rect().contains(px))
                    m_scrollTimer->start(20);
                viewport()->repaint();
            }
        }
        return;
    }
    // Pulling at a row starts the field drag instead of passing the move on. The drag handlers
    // from SetupInput() then do the work, and EndFieldDrag() stands in for the release.
    if (HitCode == vqd::htRows && box) {
        m_drag->BeginDrag();
        return;
    }
    if (HotObject)
        HotObject->MouseMove(msg, HitCode);
}

void TvQDWorkArea::mousePressEvent(QMouseEvent *Event)
{
    if (Event->button() != Qt::LeftButton)
        return;
    const QPoint px = Event->position().toPoint();
    HideHint();
    m_hoverTimer->stop();
    setFocus(Qt::MouseFocusReason);
    if (ToolMode == 1 || ToolMode == 2) {
        HotObject = nullptr;
        HitCode = 0;
    } else if (px != LastMouse) {
        // A press where no move has gone before: the hover there runs first, as it would have.
        LastMouse = px;
        TvQDMouseMsg hover = MouseMsg(Event);
        hover.Buttons = Qt::NoButton;
        HoverAt(hover);
    }
    // This must come before the hot box is added below: a click without Shift on one of several
    // selected boxes leaves that box alone selected, while with Shift it joins the others.
    if (!(Event->modifiers() & Qt::ShiftModifier))
        ClearSelection();
    TvQDMouseMsg msg = MouseMsg(Event);
    DownPoint = px;
    if (HotObject) {
        Dragging = true;
        if (auto *box = dynamic_cast<TvQDPlotObject *>(HotObject)) {
            box->SetSelected(true);
            if (!Selection.contains(box))
                Selection.append(box);
        }
        HotObject->MouseDown(msg, HitCode);
        // From here DownPoint is relative to the selection, so the bounds are taken after the
        // clicked box has joined it. A press at (130, 90) with the bounds at (100, 80) gives (30,
        // 10); a move to (150, 95) then shifts the boxes by 150 - 100 - 30 = 20 and 95 - 80 - 10 =
        // 5.
        if (InDragSet(HitCode)) {
            const QRect s = SelectionBounds();
            if (!s.isEmpty())
                DownPoint = px - s.topLeft();
        }
        return;
    }
    Dragging = false;
    SetDragOutline(false);
    m_banding = true;
    m_bandOrigin = px;
    m_rubberBand->setGeometry(QRect(px, QSize(0, 0)));
    m_rubberBand->show();
}

void TvQDWorkArea::mouseReleaseEvent(QMouseEvent *Event)
{
    if (Event->button() == Qt::RightButton) {
        RightClick(Event);
        return;
    }
    if (Event->button() != Qt::LeftButton)
        return;
    if (m_banding) {
        FinishRubberBand(Event->position().toPoint(), Event->modifiers());
        return;
    }
    Dragging = false;
    SetDragOutline(false);
    TvQDMouseMsg msg = MouseMsg(Event);
    if (HotObject) {
        StopAutoScroll();
        const int code = HitCode;
        HotObject->MouseUp(msg, code);
        // The flag goes by the code that was pressed, not by movement, so a plain click on a
        // caption sets it too. It is settled before UpdateExtent() runs.
        ShrinkExtent = code >= vqd::htLeft && code <= vqd::htCaption;
        UpdateExtent();
    }
}

void TvQDWorkArea::mouseDoubleClickEvent(QMouseEvent *Event)
{
    if (Event->button() != Qt::LeftButton)
        return;
    // Qt sends the second press of a double click here and not to mousePressEvent, so it does not
    // set DownPoint again and starts no band over empty space.
    TvQDMouseMsg msg = MouseMsg(Event);
    if (HotObject)
        HotObject->DblClick(msg, HitCode);
}

void TvQDWorkArea::RightClick(const QMouseEvent *Event)
{
    m_hoverTimer->stop();
    const QPoint p = m_mapping.MouseToDiagram(Event->position().toPoint());
    const QPoint global = Event->globalPosition().toPoint();
    int hit = 0;
    // The point stays while the menu is open, for a table created from it; it is forgotten once
    // the chosen command has run (that runs before queued calls).
    const auto popup = [this, p, global](QMenu *Menu) {
        m_menuPoint = p;
        // The menus are opened many times, so the connection ends after one signal; otherwise each
        // opening would leave one more handler behind.
        connect(
            Menu, &QMenu::aboutToHide, this,
            [this] { QTimer::singleShot(0, this, [this] { m_menuPoint.reset(); }); }, Qt::SingleShotConnection);
        Menu->popup(global);
    };
    // The object is looked up here because HotObject is empty while a zoom tool is on. If the
    // object offers no menu entries nothing opens; the background menu is for empty space.
    if (TvQDFloatObject *obj = ObjectAt(p, hit)) {
        m_objectMenu->clear();
        obj->FillMenu(m_objectMenu, p.x(), p.y(), hit);
        if (!m_objectMenu->actions().isEmpty())
            popup(m_objectMenu);
    } else if (BackgroundMenu) {
        popup(BackgroundMenu);
    }
}

// ---- rubber band and zoom tools ----

void TvQDWorkArea::FinishRubberBand(const QPoint &End, Qt::KeyboardModifiers)
{
    m_banding = false;
    m_rubberBand->hide();
    const QPoint start = m_mapping.MouseToDiagram(m_bandOrigin);
    const QRect r = Span(start, m_mapping.MouseToDiagram(End));
    switch (ToolMode) {
    case 0:
        // A band under 2 units both ways counts as a click and selects nothing; without Shift the
        // press has already cleared the selection.
        if (r.width() >= 2 || r.height() >= 2)
            SelectInBand(r, start);
        break;
    case 1:
    case 2: ZoomAt(r); break;
    default: break;
    }
}

void TvQDWorkArea::SelectInBand(const QRect &R, const QPoint &Start)
{
    // Selection is ordered by each box's corner nearest to where the band began, so the box the
    // user started at is the reference of the align and link commands.
    const bool rightwards = R.left() == Start.x();
    const bool downwards = R.top() == Start.y();
    // For a band drawn to the left, a box is measured at its right edge. Starting at (10, 10) and
    // going right and down, a box at (20, 30) scores 10 * 10 + 20 * 20 = 500. The squares are
    // formed in 64 bits because they could overflow an int.
    auto distance = [&](const TvQDPlotObject *Box) {
        const QRect b = Box->GetBounds();
        const qint64 cx = rightwards ? b.left() : b.left() + b.width();
        const qint64 cy = downwards ? b.top() : b.top() + b.height();
        return (cx - Start.x()) * (cx - Start.x()) + (cy - Start.y()) * (cy - Start.y());
    };
    const QList<TvQDPlotObject *> boxes = Tables;
    for (TvQDPlotObject *box : boxes) {
        if (!box->GetBounds().intersects(R))
            continue;
        box->SetSelected(true);
        if (Selection.contains(box))
            continue;
        const qint64 d = distance(box);
        qsizetype at = 0;
        // With distances 100 and 400 already there, 250 goes in at index 1; an equal distance goes
        // after the earlier box. Boxes kept by Shift are measured too but not sorted again.
        while (at < Selection.size() && distance(Selection.at(at)) <= d)
            ++at;
        Selection.insert(at, box);
    }
}

void TvQDWorkArea::ZoomAt(const QRect &R)
{
    const int w = viewport()->width();
    const int h = viewport()->height();
    // Puts the band's left top corner, for a click the clicked point, in the middle of the view.
    // Zoom() is read inside because SetZoom() has run by then: 800 pixels at zoom 200 show 400
    // units, so the view starts 200 to the left.
    auto centreOn = [&] {
        const int z = Zoom();
        SetScrollPosition(Qt::Horizontal, R.left() - w * 100 / (2 * z));
        SetScrollPosition(Qt::Vertical, R.top() - h * 100 / (2 * z));
    };
    if (ToolMode == 2) {
        SetZoom(Zoom() - 10);
        centreOn();
        return;
    }
    // Below 5 units in either direction the band is taken for a click, which also keeps a zero
    // width or height out of the divisions below.
    if (R.width() < 5 || R.height() < 5) {
        SetZoom(Zoom() + 10);
        centreOn();
        return;
    }
    // The smaller ratio wins, so the whole band fits: in an 800 by 600 view at zoom 100, a band of
    // 200 by 100 gives 4 and 6, and the zoom becomes 400.
    const double f = std::min(double(w) * 100.0 / (double(R.width()) * Zoom()),
                              double(h) * 100.0 / (double(R.height()) * Zoom()));
    // A band smaller than the largest zoom shows still goes to the largest zoom.
    SetZoom(std::clamp(int(std::lround(Zoom() * f)), 10, 1000));
    SetScrollPosition(Qt::Horizontal, R.left());
    SetScrollPosition(Qt::Vertical, R.top());
}

// ---- keys ----

void TvQDWorkArea::keyPressEvent(QKeyEvent *Event)
{
    HideHint();
    m_hoverTimer->stop();
    Event->accept();
    int key = Event->key();
    const Qt::KeyboardModifiers mods = Event->modifiers();
    // A single box handles its keys itself, Delete included; the code below is for two or more.
    if (Selection.size() == 1) {
        Selection.first()->KeyDown(key, mods);
        return;
    }
    if (Selection.size() >= 2 && key == Qt::Key_Delete) {
        if (mods & Qt::ShiftModifier) {
            DropSelected();
        } else {
            // The boxes leave the diagram; the database keeps its tables.
            const QList<TvQDPlotObject *> boxes = Selection;
            for (TvQDPlotObject *box : boxes)
                PostCloseObject(box);
        }
    }
}

void TvQDWorkArea::keyReleaseEvent(QKeyEvent *Event)
{
    Event->accept();
    int key = Event->key();
    if (Selection.size() == 1)
        Selection.first()->KeyUp(key, Event->modifiers());
}

// Qt asks this before it treats Tab as a change of focus. With false the focus stays here and Tab
// arrives in keyPressEvent.
bool TvQDWorkArea::focusNextPrevChild(bool)
{
    return false;
}

// ---- timers ----

void TvQDWorkArea::Timer(int Id)
{
    switch (Id) {
    case 10: {
        if (HitCode == 0 || !HotObject)
            return;
        m_hoverTimer->stop();
        const QPoint global = QCursor::pos();
        // The pointer has gone elsewhere without a move reaching the viewport. The timer is
        // already stopped, so the hint waits for the next move.
        if (viewport()->mapFromGlobal(global) != LastMouse)
            return;
        const QString hint = HotObject->GetHint();
        if (hint.isEmpty())
            return;
        ActivateHint(m_hintWindow, hint, global + QPoint(10, 20), 200);
        m_hintTimer->start(2000);
        return;
    }
    case 11:
        m_hintTimer->stop();
        HideHint();
        return;
    case 12: {
        const QPoint global = QCursor::pos();
        const QPoint cursor = viewport()->mapFromGlobal(global);
        const QRect client = viewport()->rect();
        if (client.contains(cursor)) {
            StopAutoScroll();
            return;
        }
        int dx = 0;
        int dy = 0;
        if (cursor.x() < 0)
            dx = cursor.x();
        else if (cursor.x() > client.width())
            dx = cursor.x() - client.width();
        if (cursor.y() < 0)
            dy = cursor.y();
        else if (cursor.y() > client.height())
            dy = cursor.y() - client.height();
        // In a viewport 800 wide, x 800 is outside by contains() yet 0 pixels beyond the edge, so
        // nothing scrolls and the timer keeps waiting.
        if (dx == 0 && dy == 0)
            return;
        // The step grows with the distance: 40 pixels beyond the edge at zoom 200 add 20 units per
        // tick. Both targets are worked out before the move is sent and the view scrolls.
        const int h = HorzPosition() + dx * 100 / Zoom();
        const int v = VertPosition() + dy * 100 / Zoom();
        // The selection follows the pointer before the view moves under it.
        LastMouse.setX(cursor.x() + 1);
        // The left button is given as held, or mouseMoveEvent would take this for hovering.
        // LastMouse was put one pixel off because a move to an unchanged position is dropped
        // there.
        QMouseEvent move(QEvent::MouseMove, QPointF(cursor), QPointF(global), Qt::NoButton, Qt::LeftButton,
                         QApplication::keyboardModifiers());
        QCoreApplication::sendEvent(viewport(), &move);
        if (dx != 0)
            SetScrollPosition(Qt::Horizontal, h);
        if (dy != 0)
            SetScrollPosition(Qt::Vertical, v);
        return;
    }
    default: return;
    }
}

// ---- the field drag ----

void TvQDWorkArea::FieldDragOver(const QPoint &Pixel, bool &Accept)
{
    Accept = false;
    TvQDPlotObject *dragged = SingleSelected();
    if (!dragged)
        return;
    // Cleared on each pass over the diagram, so moving from a row to a place that refuses the drop
    // leaves no old target for FieldDrop().
    LinkTarget = nullptr;
    const QPoint p = m_mapping.MouseToDiagram(Pixel);
    TvQDPlotObject *target = nullptr;
    for (TvQDPlotObject *box : std::as_const(Tables))
        if (box->HitTest(p) != 0) {
            target = box;
            break;
        }
    if (!target || target == dragged)
        return;
    auto *table = dynamic_cast<TvQDTable *>(target);
    if (!table)
        return;
    TvQDList *list = table->List();
    const QPoint local = p - QPoint(table->Left(), table->Top());
    TvQDListItem *row = list->ItemAtPoint(local.x(), local.y());
    if (!row)
        return;
    LinkTarget = table;
    // Two or more selected rows are kept, which allows a link over several columns. With fewer,
    // the row under the pointer becomes the only selected one and changes as the pointer moves.
    int selected = 0;
    for (const auto &item : list->Items)
        selected += item->Selected();
    if (selected < 2) {
        for (const auto &item : list->Items)
            if (item.get() != row && item->Selected())
                item->SetSelected(false);
        row->SetSelected(true);
    }
    Accept = true;
}

void TvQDWorkArea::FieldDrop()
{
    // The drag ends even when the owner's handler refuses with an exception.
    struct End {
        TvQDWorkArea *wa;
        ~End() { wa->EndFieldDrag(); }
    } end{this};
    auto *first = dynamic_cast<TvQDTable *>(SingleSelected());
    auto *second = dynamic_cast<TvQDTable *>(LinkTarget);
    if (!first || !second)
        return;
    QString name, pkFields, fkFields;
    if (!DoCreateLink(name, first, second, pkFields, fkFields))
        return;
    // The handler may have rebuilt the diagram meanwhile.
    if (Tables.contains(first) && Tables.contains(second))
        AddLink(name, first, second, pkFields, fkFields);
}

void TvQDWorkArea::EndFieldDrag()
{
    // Both the drop and the drag's end come here; the first one ends it.
    if (!Dragging)
        return;
    // Cleared before MouseUp runs, so a further call returns at the test above and the object gets
    // one release per drag.
    Dragging = false;
    SetDragOutline(false);
    if (HotObject) {
        // The release went to the drag: the row list hears the button go up all the same.
        TvQDMouseMsg msg;
        msg.Pos = m_mapping.MouseToDiagram(LastMouse);
        HotObject->MouseUp(msg, HitCode);
    }
}
