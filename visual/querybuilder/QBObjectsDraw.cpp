// How boxes, their lines and links look and answer the mouse: painting, hit codes, the link's
// regions and bend points, and the link's commands.
#include "visual/querybuilder/QBObjects.h"

#include "kit/SohoBtns.h"
#include "kit/SohoMessageDlg.h"
#include "platform/classes/Graphics.h"
#include "visual/designer/VQDDraw.h"
#include "visual/querybuilder/QBLinkPropF.h"
#include "visual/querybuilder/QBModel.h"
#include "visual/querybuilder/QBUtils.h"
#include "visual/querybuilder/QBWorkArea.h"
#include "visual/querybuilder/QueryBuilder.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>

#include <cstdlib>
#include <memory>

// Types outside the listed cases end in Other, among them Unknown, which is what a TQBColumn
// starts with.
TQBTypeGroup QBTypeGroup(DbFieldType Type)
{
    switch (Type) {
    case DbFieldType::Float:
        return TQBTypeGroup::Float;
    case DbFieldType::Smallint:
    case DbFieldType::Word:
    case DbFieldType::Integer:
    case DbFieldType::Largeint:
    case DbFieldType::AutoInc:
        return TQBTypeGroup::Integer;
    case DbFieldType::String:
    case DbFieldType::Memo:
        return TQBTypeGroup::String;
    case DbFieldType::Date:
    case DbFieldType::Time:
    case DbFieldType::DateTime:
        return TQBTypeGroup::Date;
    default:
        return TQBTypeGroup::Other;
    }
}

// The lookup ignores blanks around the operator, but an operator not in the table comes back as it
// was passed: " < " gives ">", while " = " keeps its blanks. Symmetric comparisons such as = need
// no entry.
QString QBMirrorOperator(const QString &Op)
{
    static const QHash<QString, QString> mirrored{{QStringLiteral("<"), QStringLiteral(">")},
                                                  {QStringLiteral(">"), QStringLiteral("<")},
                                                  {QStringLiteral("<="), QStringLiteral(">=")},
                                                  {QStringLiteral(">="), QStringLiteral("<=")}};
    const QString op = Op.trimmed();
    return mirrored.value(op, Op);
}

// ---- TQBFloatObject: the mouse and key steps raise the events ----

void TQBFloatObject::MouseDown(const QMouseEvent &Event, int)
{
    // An unset handler is an empty std::function, and calling one throws, so each event is tested
    // first. Handlers get the position rounded to whole pixels.
    if (OnMouseDown)
        OnMouseDown(this, Event.button(), Event.buttons(), Event.modifiers(), Event.position().toPoint().x(),
                    Event.position().toPoint().y());
}

void TQBFloatObject::MouseMove(const QMouseEvent &Event, int)
{
    if (OnMouseMove)
        OnMouseMove(this, Event.buttons(), Event.modifiers(), Event.position().toPoint().x(),
                    Event.position().toPoint().y());
}

void TQBFloatObject::MouseUp(const QMouseEvent &Event, int)
{
    if (OnMouseUp)
        OnMouseUp(this, Event.button(), Event.buttons(), Event.modifiers(), Event.position().toPoint().x(),
                  Event.position().toPoint().y());
}

void TQBFloatObject::KeyDown(int &Key, Qt::KeyboardModifiers Shift)
{
    // Key goes on by reference, so a change the handler makes to it reaches the caller.
    if (OnKeyDown)
        OnKeyDown(this, Key, Shift);
}

void TQBFloatObject::KeyUp(int &Key, Qt::KeyboardModifiers Shift)
{
    if (OnKeyUp)
        OnKeyUp(this, Key, Shift);
}

// There is no event for leaving, so the base does nothing; a box overrides this step.
void TQBFloatObject::MouseLeave(const QMouseEvent &, int) {}

// ---- TQBListItem ----

void TQBListItem::Draw(QPainter &DC, QRect R, bool Fill, int State) const
{
    TQBWorkArea *area = m_table->WorkArea();
    const TQBPalette *palette = area->Builder()->Palette();
    // Moving only the top edge makes the rectangle one pixel lower in height and leaves its bottom
    // in place.
    R.setTop(R.top() + 1);
    QFont font = area->GetFont();
    // A line with the link mark shows its name in bold.
    font.setBold(m_linkMark);
    DC.setFont(font);
    QColor background;
    // Without Fill the colour stays invalid unless a state below sets one, and then no background
    // is painted. The box's own painting relies on this, as it has already filled the list.
    if (Fill)
        background = m_table->GetClientColor();
    QColor text = ColorToQColor(palette->ItemText());
    if (State & dsCurrent) {
        // The current line in the selection colour, dark enough for the selected text (white by
        // default) to be read on it.
        text = ColorToQColor(palette->SelectedItemText());
        background = area->viewport()->palette().color(QPalette::Highlight);
        // Lightness runs from 0 to 255. White text (255) on a highlight of 180 differs by only 75,
        // so the background becomes dark grey; dark text would get silver instead.
        if (std::abs(background.lightness() - text.lightness()) < 100)
            background = text.lightness() > 127 ? QColor(0x40, 0x40, 0x40) : ColorToQColor(clSilver);
    }
    // Tested after the current line's state, so the drop target's colours win when a line is both.
    if (State & dsDropTarget) {
        background = QColor(0x00, 0x80, 0x80);
        text = ColorToQColor(palette->SelectedItemText());
    }
    // A column line shows the checked or unchecked mark; a parameter line shows whether its value
    // is set.
    const TQBBitmap &mark = m_kind == KindColumn ? (m_checked ? area->CheckedBitmap : area->UncheckedBitmap)
                                                 : (m_checked ? area->ParamSetBitmap : area->ParamNullBitmap);
    mark.Draw(DC, R.left(), R.top());
    // The mark takes a column as wide as a row is high. The background starts to the right of it,
    // so the selection colour never covers the mark.
    R.setLeft(R.left() + m_table->RowHeight());
    if (background.isValid())
        DC.fillRect(R, background);
    QString caption = QLatin1Char(' ') + m_name;
    if (area->Builder()->Options().contains(qboShowFieldTypes))
        caption += QStringLiteral(" (") + GetTypeName() + QLatin1Char(')');
    DC.setPen(text);
    // A name longer than the box shows where it is cut.
    DC.drawText(R, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                DC.fontMetrics().elidedText(caption, Qt::ElideRight, R.width()));
    // The painter is not saved here, so the pen goes back to black rather than keeping the text
    // colour. The font set above stays.
    DC.setPen(Qt::black);
    // The focus frame needs both bits: the current line of an unselected box may have the
    // selection colour but gets no frame.
    if ((State & dsBoxSelected) && (State & dsCurrent))
        DrawFocusFrame(DC, R);
}

// ---- TQBTable ----

QRect TQBTable::ClientBounds() const
{
    // The client position of the work area's origin is the offset between the two coordinate
    // systems. The other paint methods of the box shift their rectangles the same way.
    return BoundsRect().translated(m_workArea->ToClient(QPoint(0, 0)));
}

// Only x is looked at and the answer is 0, 1 or 2 for every x, so the caller must first know that
// the point is on the buttons. With a button rectangle from 100 to 139 and bitmaps 12 wide, x up
// to 112 gives 0, x from 127 gives 2 and the rest 1.
int TQBTable::ButtonAt(int X) const
{
    const QRect r = ButtonRect().translated(m_workArea->ToClient(QPoint(0, 0)));
    const int w = m_workArea->ButtonBitmaps[0].Image.width();
    if (X < r.left() + w + 1)
        return 0;
    if (X > r.right() + 1 - w - 2)
        return 2;
    return 1;
}

void TQBTable::DrawButton(QPainter &DC, int Index, int State) const
{
    const QRect r = ButtonRect().translated(m_workArea->ToClient(QPoint(0, 0)));
    const TQBBitmap &bitmap = m_workArea->ButtonBitmaps[qBound(0, Index, 2)];
    const int w = bitmap.Image.width();
    // A frame covers w + 1 pixels, so the next one starts right beside it: with w = 12, button 1
    // starts 13 pixels from the left, which is also where ButtonAt stops answering 0.
    const int x0 = r.left() + (w + 1) * Index;
    // Buttons count as square, so the bitmap's width also serves as the height when centring.
    const int y0 = r.top() + (r.height() - w - 2) / 2;
    const bool flat = m_workArea->Builder()->Style()->ObjectStyle()->FlatButtons();
    const QColor gray(0x80, 0x80, 0x80);
    // The first colour draws the left and top edges, the second the right and bottom ones. White
    // over grey looks raised, black over white sunken, and grey on all sides is the plain look of
    // flat buttons.
    QColor first = Qt::white;
    QColor second = gray;
    if (State == 0) {
        first = Qt::black;
        second = Qt::white;
    } else if (State == 1 && flat) {
        first = gray;
    }
    DC.save();
    DC.setBrush(Qt::NoBrush);
    DC.setPen(QPen(first, 1));
    DC.drawLine(x0, y0 + w, x0, y0);
    DC.drawLine(x0, y0, x0 + w, y0);
    DC.setPen(QPen(second, 1));
    DC.drawLine(x0 + w, y0, x0 + w, y0 + w);
    DC.drawLine(x0 + w, y0 + w, x0, y0 + w);
    DC.restore();
    bitmap.Draw(DC, x0 + 1, y0 + 1);
}

// Boxes must be painted from front to back with the same painter: each one takes its rectangle out
// of the clip when done, so whatever follows is kept off it.
void TQBTable::Paint(QPainter &DC)
{
    const QPoint offset = m_workArea->ToClient(QPoint(0, 0));
    const QRect bounds = ClientBounds();
    // A box wholly outside the clip is skipped, before the painter's state is saved, so save and
    // restore stay paired.
    if (DC.hasClipping() && !DC.clipRegion().intersects(bounds))
        return;
    const TQBPalette *palette = m_workArea->Builder()->Palette();
    const TQBObjectStyle *style = m_workArea->Builder()->Style()->ObjectStyle();
    DC.save();
    DC.fillRect(QRect(bounds.left(), bounds.top(), bounds.width(), m_captionHeight),
                ColorToQColor(m_selected ? palette->ActiveCaption() : palette->InactiveCaption()));
    DrawBorderEdge(DC, bounds, TBorderKind(int(style->BorderKind())), style->Flat());
    if (Expanded()) {
        QRect inner = bounds.adjusted(m_border, m_border, -m_border, -m_border);
        // The sunken frame starts below the caption and encloses only the list area.
        inner.setTop(bounds.top() + m_captionHeight);
        DrawBorderEdge(DC, inner, edgeSunken, style->Flat());
    }

    QFont bold = m_workArea->GetFont();
    bold.setBold(true);
    DC.setFont(bold);
    DC.setPen(Qt::black);
    const QRect textRect = CaptionTextRect().translated(offset);
    QString caption = GetCaption();
    if (caption.isEmpty())
        caption = QStringLiteral(" ");
    DC.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                DC.fontMetrics().elidedText(caption, Qt::ElideRight, textRect.width()));
    // While a button is held only it changes its look: sunken under the mouse, plain off it.
    for (int i = 0; i < 3; ++i)
        DrawButton(DC, i,
                   PressedButton >= 0 ? (i == PressedButton && i == HotButton ? 0 : 1) : i == HotButton ? 2 : 1);
    const QRect check = CheckBoxRect().translated(offset);
    m_workArea->BoxBitmaps[qBound(0, m_selectState, 2)].Draw(DC, check.left(), check.top());

    if (Expanded()) {
        const QRect list = ListRect().translated(offset);
        if (list.width() > 0 && list.height() > 0) {
            // The lines are drawn off screen and copied at once, so the list never flickers.
            QPixmap image(list.size());
            image.fill(GetClientColor());
            QPainter lines(&image);
            // With qboHideSelection an unselected box draws its focused line like the others;
            // FocusedLine itself is kept.
            const bool showFocus =
                m_selected || !m_workArea->Builder()->Options().contains(qboHideSelection);
            // One row more than the fully visible ones, for the line cut off at the bottom, but
            // never past the last line.
            const int last = qMin(int(m_lines.size()), m_topRow + m_visibleRows + 1);
            for (int i = m_topRow; i < last; ++i) {
                // The bits are independent: a line can be current, in the selected box and the
                // drop target at once.
                int state = m_lines.at(i) == FocusedLine && showFocus ? TQBListItem::dsCurrent : 0;
                if (m_selected)
                    state |= TQBListItem::dsBoxSelected;
                if (m_lines.at(i) == m_workArea->MarkedLine)
                    state |= TQBListItem::dsDropTarget;
                // LineRect is in client coordinates, while the image starts at the list's corner,
                // so that corner is subtracted. Fill is false because the image already has the
                // list's colour.
                m_lines.at(i)->Draw(lines, LineRect(i).translated(-list.topLeft()), false, state);
            }
            // Drawing on the image has to end before the image itself is drawn.
            lines.end();
            DC.drawPixmap(list.topLeft(), image);
        }
    }
    // Restoring also brings back the old clip, so the smaller clip must be set after this line or
    // it would be lost.
    DC.restore();
    // Nothing painted later covers the box.
    const QRegion clip = DC.hasClipping() ? DC.clipRegion() : QRegion(DC.viewport());
    DC.setClipRegion(clip - QRegion(bounds));
}

// The order of the tests decides overlaps: the resize border comes before the caption, so the top
// four pixels of an expanded box's caption resize it. A collapsed box has no resize border.
int TQBTable::HitTest(const QPoint &P) const
{
    const QPoint p = m_workArea->ToWorkArea(P);
    const QRect bounds = BoundsRect();
    if (!bounds.contains(p))
        return hcNone;
    if (Expanded()) {
        // The border is four pixels deep on each side: with left at 10, x from 10 to 13 counts.
        // QRect's right and bottom are the last pixels inside, so the same 3 fits there.
        const bool left = p.x() <= bounds.left() + 3;
        const bool right = p.x() >= bounds.right() - 3;
        const bool top = p.y() <= bounds.top() + 3;
        const bool bottom = p.y() >= bounds.bottom() - 3;
        // The left and right edges also settle the corners, so the top and bottom tests below only
        // see the stretch between them.
        if (left)
            return top ? hcTopLeft : bottom ? hcBottomLeft : hcLeft;
        if (right)
            return top ? hcTopRight : bottom ? hcBottomRight : hcRight;
        if (top)
            return hcTop;
        if (bottom)
            return hcBottom;
    }
    if (p.y() >= m_top + m_captionHeight)
        return hcLines;
    if (ButtonRect().contains(p))
        return hcButtons;
    if (CheckBoxHitRect().contains(p))
        return hcCheckBox;
    return hcCaption;
}

// ---- TQBLink ----

TQBLink::~TQBLink()
{
    // EditedLink is set by ShowProperties and stays set afterwards, so a dying link must clear it
    // or it would point to freed memory.
    if (EditedLink == this)
        EditedLink = nullptr;
}

QString TQBLink::Comparison() const
{
    if (ConditionIndex >= 0 && ConditionIndex < Conditions().size())
        return Conditions().at(ConditionIndex);
    // A comparison typed freely lives only in the model's item, seen from the item's owner.
    if (const TQBJoinDef *item = JoinItem())
        return m_itemReversed ? QBMirrorOperator(item->Operator()) : item->Operator();
    return QString();
}

// Point 0 and the last point are the ends at the boxes, points 1 and n - 2 the outer ends of the
// stubs, and 2 to n - 3 the bend points. The code counts on at least four points; with exactly
// four there is no bend point.
void TQBLink::Paint(QPainter &DC)
{
    const int n = int(m_points.size());
    QList<QPoint> p(n);
    for (int i = 0; i < n; ++i)
        p[i] = m_workArea->ToClient(m_points.at(i));
    QPen pen = m_workArea->Pen;
    pen.setWidth(m_selected ? 2 : 1);
    DC.setPen(pen);
    // The signs tell which way the link runs at each end. A start at x = 100 with its stub going
    // to 120 gives dS = 6, so its mark spans 100 to 106; an end at 200 reached from 180 has its
    // mark from 194 to 200.
    const int dS = p[0].x() >= p[1].x() ? -6 : 6;
    const int dE = p[n - 2].x() >= p[n - 1].x() ? -6 : 6;
    QPolygon line(p);
    if (dS < 1)
        line[0].rx() -= 1;
    DC.drawPolyline(line);
    for (int i = 2; i <= n - 3; ++i)
        DC.drawEllipse(QRect(p[i].x() - 3, p[i].y() - 3, 6, 6));
    // The end marks keep a thin pen even when the link is selected.
    pen.setWidth(1);
    DC.setPen(pen);
    const QPoint s = p[0];
    const QPoint e = p[n - 1];
    const auto arrow = [&DC](const QPoint &Tip, int BaseX) {
        DC.drawPolygon(QPolygon{Tip, QPoint(BaseX, Tip.y() - 3), QPoint(BaseX, Tip.y() + 3)});
    };
    // The two x values may come in either order. QRect built from two points includes both
    // corners, hence the - 1 and + 2 that give a circle box of 6 by 6 pixels.
    const auto circle = [&DC](int X1, int Y, int X2) {
        DC.drawEllipse(QRect(QPoint(qMin(X1, X2), Y - 3), QPoint(qMax(X1, X2) - 1, Y + 2)));
    };
    const quint8 kind = m_join->Kind;
    // An arrow points into the box whose rows are all included.
    if (kind == 1 || kind == 3)
        arrow(s, s.x() + dS);
    else
        circle(s.x(), s.y(), s.x() + dS);
    if (kind == 2 || kind == 3)
        arrow(e, e.x() - dE);
    else
        circle(e.x() - dE, e.y(), e.x());

    // While dragging, ClickPoint is in client coordinates like p, and the stored point stays where
    // it was until the button is released.
    if (m_rubber && DragPoint >= 2 && DragPoint <= n - 3) {
        // The dragged bend point's two segments, inverted over whatever lies below.
        DC.save();
        DC.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        DC.setPen(QPen(Qt::white, 1));
        DC.drawPolyline(QPolygon{p[DragPoint - 1], ClickPoint, p[DragPoint + 1]});
        DC.restore();
    }
}

// The region is built in client coordinates from thin strips along the segments, squares at the
// bend points and a larger square at each end the part includes.
QRegion TQBLink::GetRegion(int Part) const
{
    const int n = int(m_points.size());
    QList<QPoint> p(n);
    for (int i = 0; i < n; ++i)
        p[i] = m_workArea->ToClient(m_points.at(i));
    QRegion region;
    const auto endSquare = [&region](const QPoint &End, bool Right) {
        // The square is 8 by 8 pixels and lies on the side the stub leaves to, where Paint puts
        // the arrow or circle.
        region += Right ? QRegion(QRect(QPoint(End.x() - 1, End.y() - 4), QPoint(End.x() + 6, End.y() + 3)))
                        : QRegion(QRect(QPoint(End.x() - 7, End.y() - 4), QPoint(End.x(), End.y() + 3)));
    };
    if (Part == 0 || Part == 1)
        endSquare(p[0], p[1].x() > p[0].x());
    else
        region += QRegion(0, 0, 1, 1);
    // Segment i runs from point i to point i + 1. With six points the whole link is segments 0 to
    // 4, its start 0 and 1, its end 3 and 4.
    const int from = Part == 2 ? n - 3 : 0;
    const int to = Part == 1 ? 1 : n - 2;
    for (int i = from; i <= to; ++i) {
        const QPoint a = p[i];
        const QPoint b = p[i + 1];
        const int dx = b.x() - a.x();
        const int dy = b.y() - a.y();
        // Whole-number division gives 0 when the segment is flatter than 45 degrees: dx = 100, dy
        // = 60 gives 0, dx = 50, dy = -60 gives -1. Flat segments are widened up and down, steep
        // ones sideways, so the strip never collapses. The 2 for a vertical segment avoids
        // dividing by zero.
        const int slope = dx == 0 ? 2 : dy / dx;
        QPolygon quad;
        if (slope != 0)
            quad << QPoint(a.x() - 1, a.y()) << QPoint(b.x() - 1, b.y()) << QPoint(b.x() + 1, b.y())
                 << QPoint(a.x() + 1, a.y());
        else
            quad << QPoint(a.x(), a.y() - 1) << QPoint(b.x(), b.y() - 1) << QPoint(b.x(), b.y() + 1)
                 << QPoint(a.x(), a.y() + 1);
        region += QRegion(quad);
        // The first point of the part is left out, as it is no joint between two of its segments.
        if (i > from)
            region += QRegion(QRect(a.x() - 3, a.y() - 3, 6, 6));
    }
    if (Part == 0 || Part == 2)
        endSquare(p[n - 1], p[n - 2].x() > p[n - 1].x());
    return region;
}

void TQBLink::InvalidatePart(int Part) const
{
    // While the work area is locked no repaint is asked for.
    if (m_workArea->Locked())
        return;
    // The region's shapes are thin; the pen of a selected link and the end marks reach a little
    // further.
    QRegion dirty;
    for (const QRect &r : GetRegion(Part))
        dirty += r.adjusted(-4, -4, 4, 4);
    m_workArea->viewport()->update(dirty);
}

int TQBLink::HitTest(const QPoint &P) const
{
    const int n = int(m_points.size());
    // The line is tested in work-area coordinates, in which the points are stored; the loop below
    // compares client points and may replace this code with a more precise one.
    int code = PointOnPolyline(m_points, m_workArea->ToWorkArea(P), n) >= 0 ? hcLines : hcNone;
    for (int i = 0; i < n; ++i) {
        // The stub corners cannot be dragged or deleted, so a hit there stays a hit on the line.
        if (i == 1 || i == n - 2)
            continue;
        const QPoint d = GetPoint(i) - P;
        // Less than 4 is the same reach as the 3 pixels in MouseDown and DeletePoint, so a point
        // reported here is also found there. Of points lying close together the last one decides.
        if (qAbs(d.x()) < 4 && qAbs(d.y()) < 4)
            code = i == 0 || i == n - 1 ? hcLinkEnd : hcBendPoint;
    }
    return code;
}

void TQBLink::MouseDown(const QMouseEvent &Event, int HitCode)
{
    TQBFloatObject::MouseDown(Event, HitCode);
    // The event is raised for every press, but only a press on a bend point prepares a drag.
    if (HitCode != hcBendPoint)
        return;
    const QPoint mouse = Event.position().toPoint();
    for (int i = 2; i <= int(m_points.size()) - 3; ++i) {
        const QPoint d = GetPoint(i) - mouse;
        if (qAbs(d.x()) <= 3 && qAbs(d.y()) <= 3) {
            DragPoint = i;
            // The drag starts from the point's own place, not the mouse's, so a press and release
            // without a move leaves the point where it was.
            ClickPoint = GetPoint(i);
        }
    }
}

void TQBLink::MouseMove(const QMouseEvent &Event, int HitCode)
{
    TQBFloatObject::MouseMove(Event, HitCode);
    const int n = int(m_points.size());
    // DragPoint is -1 unless MouseDown found a bend point, so moving over a point without such a
    // press does nothing.
    if (HitCode != hcBendPoint || !(Event.buttons() & Qt::LeftButton) || DragPoint < 2 || DragPoint > n - 3)
        return;
    // The rubber segments at the old and at the new place are repainted; the paint draws them.
    const auto segments = [this](const QPoint &At) {
        const QPoint before = GetPoint(DragPoint - 1);
        const QPoint after = GetPoint(DragPoint + 1);
        // The point may be dragged to the left of or above its neighbours, so the rectangles are
        // normalized; the 2 extra pixels leave room for the pen.
        return QRegion(QRect(before, At).normalized().adjusted(-2, -2, 2, 2)) +
               QRegion(QRect(At, after).normalized().adjusted(-2, -2, 2, 2));
    };
    // The old place must be taken before ClickPoint changes, or the last rubber segments would
    // stay on screen.
    QRegion dirty = m_rubber ? segments(ClickPoint) : QRegion();
    ClickPoint = Event.position().toPoint();
    m_rubber = true;
    dirty += segments(ClickPoint);
    if (!m_workArea->Locked())
        m_workArea->viewport()->update(dirty);
}

void TQBLink::MouseUp(const QMouseEvent &Event, int HitCode)
{
    TQBFloatObject::MouseUp(Event, HitCode);
    const int n = int(m_points.size());
    m_rubber = false;
    // No drag was under way, as after a plain click on the line; nothing moves.
    if (DragPoint < 2 || DragPoint > n - 3) {
        DragPoint = -1;
        return;
    }
    // Recalc replaces the extent, so the area of the old line has to be repainted first.
    m_workArea->InvalidateWorkRect(m_extent);
    // ClickPoint was kept in client coordinates during the drag, but the points are stored in
    // work-area coordinates.
    ClickPoint = m_workArea->ToWorkArea(ClickPoint);
    m_points[DragPoint] = ClickPoint;
    // The stubs follow the first and last bend points, and the extent holds the new point.
    Recalc();
    InvalidatePart(0);
    DragPoint = -1;
}

void TQBLink::BuildPopupMenu(QMenu *Menu, int X, int HitCode, int Y)
{
    // The link ends and empty places add nothing to the menu.
    if (HitCode != hcLines && HitCode != hcBendPoint)
        return;
    // Kept in client coordinates, as InsertPoint and DeletePoint both expect; they run later, when
    // an entry is chosen.
    ClickPoint = QPoint(X, Y);
    if (HitCode == hcLines)
        Menu->addAction(QStringLiteral("Insert point"), [this] { InsertPoint(); });
    else
        Menu->addAction(QStringLiteral("Delete point"), [this] { DeletePoint(); });
    Menu->addSeparator();
    Menu->addAction(QStringLiteral("Delete link"), [this] { DeleteWithConfirmation(); });
    Menu->addAction(QStringLiteral("Property"), [this] { ShowProperties(); });
}

void TQBLink::InsertPoint()
{
    // This overwrites the client point, so ClickPoint has to be set anew before another call.
    ClickPoint = m_workArea->ToWorkArea(ClickPoint);
    const int n = int(m_points.size());
    const int segment = PointOnPolyline(m_points, ClickPoint, n);
    // The stubs at the boxes take no point.
    if (segment < 1 || segment > n - 3)
        return;
    // The repaint is asked for before and after the change, since the old and the new line cover
    // different places.
    InvalidatePart(0);
    // The new point goes between the two ends of its segment: on segment 1 of four points it
    // becomes point 2, the one bend point of five.
    m_points.insert(segment + 1, ClickPoint);
    Recalc();
    InvalidatePart(0);
}

void TQBLink::DeletePoint()
{
    const int n = int(m_points.size());
    for (int i = 2; i <= n - 3; ++i) {
        const QPoint d = GetPoint(i) - ClickPoint;
        if (qAbs(d.x()) <= 3 && qAbs(d.y()) <= 3) {
            // As in MouseUp, the old extent is repainted before Recalc replaces it.
            m_workArea->InvalidateWorkRect(m_extent);
            m_points.removeAt(i);
            Recalc();
            InvalidatePart(0);
            // Only the first point within reach is removed; going on would use indexes and a count
            // that no longer fit the list.
            return;
        }
    }
}

void TQBLink::DeleteWithConfirmation()
{
    const QString text = QStringLiteral("Do you really want to delete the link between \r\n") +
                         m_join->GetTableName(0) + QStringLiteral(" and ") + m_join->GetTableName(1);
    std::unique_ptr<TMessageForm> box(BuildMessageDialog(text, mtConfirmation, {mbYes, mbNo}));
    box->setWindowTitle(QStringLiteral("Attention!"));
    // The message box is a window of its own, so it is centred over the work area in screen
    // coordinates.
    const QRect over(m_workArea->mapToGlobal(QPoint(0, 0)), m_workArea->size());
    box->move(over.center() - QPoint(box->width() / 2, box->height() / 2));
    // The deletion is only posted, because this method is still running on the link that is to go.
    if (box->exec() != mrNo)
        m_workArea->PostDeleteLink(this);
}

void TQBLink::ShowProperties()
{
    // Set before the dialog opens, so that EditedLink already names this link while the work
    // area's dialog is shown.
    EditedLink = this;
    if (m_workArea->LinkPropDialog()->ShowModal() == mrOk)
        InvalidatePart(0);
}
