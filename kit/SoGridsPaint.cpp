// Painting of the grid: lines, cells, the raised edges of fixed cells, the focus frame and the
// lines that follow a column or row being resized or moved.
#include "kit/SoGrids.h"

#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

#include <vector>

// The event's region lives in m_paintRegion just for the length of the paint, so that DrawCells
// can skip cells outside it. It is emptied at the end because DrawCells takes an empty region to
// mean that everything must be drawn. The drag lines come after Paint since they invert the pixels
// already on the viewport.
void TsohoCustomGrid::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    m_paintRegion = event->region();
    Paint(painter);
    DrawDragLines(painter);
    m_paintRegion = QRegion();
}

// The option for vertical lines decides the right or left edge, the one for horizontal lines the
// bottom or top edge. With both on, a trailing call gives feRight and feBottom and the other call
// feLeft and feTop; with both off the result is empty and DrawCells leaves out the raised edge.
TGridFrameEdges TsohoCustomGrid::FrameFlags(bool trailing) const
{
    TGridFrameEdges edges;
    if (m_layout.Options.testFlag(goFixedVertLine))
        edges |= trailing ? feRight : feLeft;
    if (m_layout.Options.testFlag(goFixedHorzLine))
        edges |= trailing ? feBottom : feTop;
    return edges;
}

// Works from back to front: lines, the four blocks of cells, the area beyond the cells, then the
// buttons. A later step may cover an earlier one, so the order matters.
void TsohoCustomGrid::Paint(QPainter &painter)
{
    const TGridDrawInfo info = CalcDrawInfo();
    const TGridOptions options = m_layout.Options;
    const int fixedX = info.Horz.FixedBoundary;
    const int fixedY = info.Vert.FixedBoundary;
    const int gridX = info.Horz.GridBoundary;
    const int gridY = info.Vert.GridBoundary;
    const int left = m_layout.TopLeft.X;
    const int top = m_layout.TopLeft.Y;

    if (info.Horz.EffectiveLineWidth > 0 || info.Vert.EffectiveLineWidth > 0) {
        const QColor silver(0xC0, 0xC0, 0xC0);
        // Silver lines would vanish on a silver grid, so that one colour gets the darker grey.
        const QColor lineColor = m_color.rgb() == silver.rgb() ? QColor(0x80, 0x80, 0x80) : silver;
        const bool fixedHorz = options.testFlag(goFixedHorzLine);
        const bool fixedVert = options.testFlag(goFixedVertLine);
        // The blocks are the fixed corner, the fixed rows above the scrolled columns, the fixed
        // columns beside the scrolled rows, and the data cells. Each gets the background of its
        // own cells as the off colour, so a line that is switched off still fills its gap and
        // leaves no old pixels there.
        DrawLines(painter, fixedHorz, fixedVert, 0, 0, {0, 0, fixedX, fixedY}, Qt::black, m_fixedColor, info);
        DrawLines(painter, fixedHorz, fixedVert, left, 0, {fixedX, 0, gridX, fixedY}, Qt::black, m_fixedColor, info);
        DrawLines(painter, fixedHorz, fixedVert, 0, top, {0, fixedY, fixedX, gridY}, Qt::black, m_fixedColor, info);
        DrawLines(painter, options.testFlag(goHorzLine), options.testFlag(goVertLine), left, top,
                  {fixedX, fixedY, gridX, gridY}, lineColor, m_color, info);
    }

    const TGridRect selection = Selection();
    const TGridFrameEdges frame1 = FrameFlags(true);
    const TGridFrameEdges frame2 = FrameFlags(false);
    bool drawFixed = true;
    DrawCells(painter, 0, 0, 0, 0, fixedX, fixedY, m_fixedColor, gdFixed, info, selection, frame1, frame2, drawFixed);
    DrawCells(painter, left, 0, fixedX - m_colOffset, 0, gridX, fixedY, m_fixedColor, gdFixed, info, selection, frame1,
              frame2, drawFixed);
    DrawCells(painter, 0, top, 0, fixedY, fixedX, gridY, m_fixedColor, gdFixed, info, selection, frame1, frame2,
              drawFixed);
    DrawCells(painter, left, top, fixedX - m_colOffset, fixedY, gridX, gridY, m_color, {}, info, selection, frame1,
              frame2, drawFixed);

    const int width = ClientWidth();
    const int height = ClientHeight();
    // The right strip ends at gridY and the bottom strip takes the full width, so the corner is
    // filled once. With cells up to 300 by 200 in a client area of 400 by 250, the strips are 100
    // by 200 and 400 by 50.
    if (gridX < width)
        painter.fillRect(QRect(gridX, 0, width - gridX, gridY), m_color);
    if (gridY < height)
        painter.fillRect(QRect(0, gridY, width, height - gridY), m_color);
    // Buttons spanning several title cells lie on top of the titles, wherever they were scrolled.
    DrawFixedButtons(painter);
}

void TsohoCustomGrid::DrawLines(QPainter &painter, bool DoHorz, bool DoVert, int ACol, int ARow,
                                const std::array<int, 4> &CellBounds, const QColor &OnColor, const QColor &OffColor,
                                const TGridDrawInfo &DrawInfo)
{
    // Named locals, not a structured binding: the lambdas below use them, which clang 14 refuses
    // for bindings.
    const int startX = CellBounds[0], startY = CellBounds[1], stopX = CellBounds[2], stopY = CellBounds[3];
    // A block without extent, such as the fixed columns of a grid that has none, gets no strokes;
    // otherwise the loop below could still place a line at its edge.
    if (startX == stopX || startY == stopY)
        return;

    // One axis: a line after every cell of the block, all strokes filled in one call.
    auto drawAxis = [&](const TGridAxisDrawInfo &axis, int cell, int majorStart, int majorStop, int minorStart,
                        int minorStop, bool vertical, const QColor &color) {
        const int lineWidth = axis.EffectiveLineWidth;
        if (lineWidth == 0)
            return;
        std::vector<QRect> strokes;
        int line = majorStart + lineWidth / 2 + axis.GetExtent(cell);
        while (line <= majorStop + lineWidth && cell < axis.GridCellCount) {
            const int from = line - lineWidth / 2;
            strokes.push_back(vertical ? QRect(from, minorStart, lineWidth, minorStop - minorStart)
                                       : QRect(minorStart, from, minorStop - minorStart, lineWidth));
            ++cell;
            line += axis.GetExtent(cell) + lineWidth;
        }
        if (strokes.empty())
            return;
        // Without a pen drawRects fills exactly the given rectangles; an outline would make the
        // strokes thicker than the line width.
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawRects(strokes.data(), int(strokes.size()));
    };
    auto rows = [&](const QColor &color) {
        drawAxis(DrawInfo.Vert, ARow, startY, stopY, startX, stopX, false, color);
    };
    auto columns = [&](const QColor &color) {
        drawAxis(DrawInfo.Horz, ACol, startX, stopX, startY, stopY, true, color);
    };
    // The lines an option switches off go first, so that the ones it shows lie on top.
    if (!DoHorz) {
        rows(OffColor);
        columns(DoVert ? OnColor : OffColor);
    } else {
        columns(DoVert ? OnColor : OffColor);
        rows(OnColor);
    }
}

// Dark edges go right and bottom, light ones left and top, all inside the rectangle. The light
// strips stop one pixel short, so the top right and bottom left corners stay dark: in a cell 20
// high the left strip is 19 long.
void TsohoCustomGrid::DrawRaisedInnerEdge(QPainter &painter, const QRect &rect, TGridFrameEdges edges) const
{
    const QColor light = palette().color(QPalette::Light);
    const QColor shadow = palette().color(QPalette::Dark);
    if (edges.testFlag(feRight))
        painter.fillRect(QRect(rect.right(), rect.top(), 1, rect.height()), shadow);
    if (edges.testFlag(feBottom))
        painter.fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), shadow);
    if (edges.testFlag(feLeft))
        painter.fillRect(QRect(rect.left(), rect.top(), 1, rect.height() - 1), light);
    if (edges.testFlag(feTop))
        painter.fillRect(QRect(rect.left(), rect.top(), rect.width() - 1, 1), light);
}

// Walks from the first cell of a block until the pixel stop or the last row or column is reached.
// A cell that starts before the stop is drawn at its full size, even where it reaches past it.
void TsohoCustomGrid::DrawCells(QPainter &painter, int ACol, int ARow, int StartX, int StartY, int StopX, int StopY,
                                const QColor &Color, TGridDrawState IncludeDrawState, const TGridDrawInfo &DrawInfo,
                                const TGridRect &Sel, TGridFrameEdges Frame1, TGridFrameEdges Frame2, bool &DrawFixed)
{
    const TGridOptions options = m_layout.Options;
    const bool active = IsActiveControl();
    const bool editorCoversCurrent = options.testFlag(goEditing) && m_editorMode;
    // When the editor is shown all the time it marks the current cell itself, so the focus frame
    // is left out.
    const bool focusFrame = !(options.testFlag(goEditing) && options.testFlag(goAlwaysShowEditor));
    const bool wholeRegion = m_paintRegion.isEmpty();
    int top = StartY;
    for (int row = ARow; top < StopY && row < m_layout.RowCount; ++row) {
        const int height = RowHeights(row);
        int left = StartX;
        for (int col = ACol; left < StopX && col < m_layout.ColCount; ++col) {
            const int width = ColWidths(col);
            const QRect rect(left, top, width, height);
            // The position moves on before the tests that may skip the cell, so hidden or
            // unpainted cells still take up their place. The rectangle was built from the old
            // value.
            left += width + DrawInfo.Horz.EffectiveLineWidth;
            if (rect.isEmpty() || (!wholeRegion && !m_paintRegion.intersects(rect)))
                continue;

            TGridDrawState state = IncludeDrawState;
            // The current cell counts as focused only while the grid is the active control.
            // Without focus it is coloured like the rest of the selection and gets no focus frame.
            if (active && col == m_current.X && row == m_current.Y)
                state |= gdFocused;
            if (Sel.Contains(col, row))
                state |= gdSelected;
            if (state.testFlag(gdFocused) && editorCoversCurrent)
                continue; // the in-place editor shows this cell

            if (m_defaultDrawing) {
                QColor background = Color;
                QColor text = palette().color(QPalette::Text);
                // The focused cell keeps its plain colours inside a selection, which sets it apart
                // from the other selected cells, unless goDrawFocusSelected asks for the highlight
                // there too.
                if (state.testFlag(gdSelected) &&
                    (!state.testFlag(gdFocused) || options.testFlag(goDrawFocusSelected))) {
                    background = palette().color(QPalette::Highlight);
                    text = palette().color(QPalette::HighlightedText);
                }
                // Font, pen and brush are also the input of DrawCell: TsohoStringGrid::DrawCell
                // reads its starting colours and font back from the painter.
                painter.setFont(font());
                painter.setPen(text);
                painter.setBrush(background);
                painter.fillRect(rect, background);
            }
            // Reset for each cell, because DrawCell may turn it off to suppress the raised edge,
            // as the string grid does for a pressed button.
            DrawFixed = true;
            DrawCell(painter, col, row, rect, state, DrawFixed);

            if (m_defaultDrawing && state.testFlag(gdFixed) && m_ctl3D && (Frame1 | Frame2) && DrawFixed) {
                QRect edge = rect;
                // Where one kind of fixed line is off, the edge grows over that gap so that
                // neighbouring cells meet: 64 wide with a line of 1 becomes 65. At most one kind
                // can be missing here, since with both off the two frames are empty and the test
                // above fails.
                if (!Frame1.testFlag(feRight))
                    edge.setWidth(edge.width() + DrawInfo.Horz.EffectiveLineWidth);
                else if (!Frame1.testFlag(feBottom))
                    edge.setHeight(edge.height() + DrawInfo.Vert.EffectiveLineWidth);
                DrawRaisedInnerEdge(painter, edge, Frame1);
                DrawRaisedInnerEdge(painter, edge, Frame2);
            }
            if (m_defaultDrawing && state.testFlag(gdFocused) && focusFrame) {
                QStyleOptionFocusRect option;
                option.initFrom(this);
                option.rect = rect;
                option.state |= QStyle::State_KeyboardFocusChange | QStyle::State_HasFocus;
                // Taken from the brush as DrawCell left it, so the style gets the colour that the
                // cell really ended up with.
                option.backgroundColor = painter.brush().color();
                style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
            }
        }
        top += height + DrawInfo.Vert.EffectiveLineWidth;
    }
}

// Empty for a grid without spanning buttons; TsohoStringGrid has its own version. Paint calls it
// last, so what it draws covers the titles.
void TsohoCustomGrid::DrawFixedButtons(QPainter &) {}

// ---------------------------------------------------------------------------------------------
// Drag lines: dotted, inverting what lies below them, so they show on any colour.

QRect TsohoCustomGrid::SizingLineRect(int pos) const
{
    const TGridDrawInfo info = CalcDrawInfo();
    // The band is three pixels thick with the line in its middle: position 100 gives 99 to 101.
    if (m_gridState == gsRowSizing)
        return QRect(0, pos - 1, info.Horz.GridBoundary, 3);
    return QRect(pos - 1, 0, 3, info.Vert.GridBoundary);
}

// The line marks the edge where the moved column or row would land. Moving column 2 onto 5 puts it
// at the right edge of 5, moving it onto 1 at the left edge of 1.
QRect TsohoCustomGrid::MoveLineRect(int pos) const
{
    const TGridDrawInfo info = CalcDrawInfo();
    const bool columns = m_gridState == gsColMoving;
    const QRect cell = columns ? m_layout.GridRectToScreenRect({pos, 0, pos, 0}, info, false)
                               : m_layout.GridRectToScreenRect({0, pos, 0, pos}, info, false);
    const bool after = pos > m_moveIndex;
    if (columns) {
        // Left plus width, not right(), which QRect places one pixel earlier. The band then
        // reaches three pixels to either side of that edge.
        const int x = after ? cell.left() + cell.width() : cell.left();
        return QRect(x - 3, 0, 7, ClientHeight());
    }
    const int y = after ? cell.top() + cell.height() : cell.top();
    return QRect(0, y - 3, ClientWidth(), 7);
}

void TsohoCustomGrid::DrawDragLines(QPainter &painter)
{
    if (!m_sizingLineShown && !m_moveLineShown)
        return;
    painter.save();
    // This mode inverts the destination and ignores the pen's colour; the pen just picks which
    // pixels are touched. The surrounding save and restore keep the mode from reaching later
    // drawing.
    painter.setCompositionMode(QPainter::RasterOp_NotDestination);
    if (m_sizingLineShown) {
        const QRect area = SizingLineRect(m_sizingPos);
        painter.setPen(QPen(Qt::black, 1, Qt::DotLine, Qt::FlatCap));
        if (m_gridState == gsRowSizing)
            painter.drawLine(area.left(), m_sizingPos, area.right(), m_sizingPos);
        else
            painter.drawLine(m_sizingPos, area.top(), m_sizingPos, area.bottom());
    }
    if (m_moveLineShown) {
        const QRect area = MoveLineRect(m_movePos);
        const QPoint centre = area.center();
        // Five pixels thick, so the stroke stays within the seven pixel band of MoveLineRect,
        // whose centre is the edge itself.
        painter.setPen(QPen(Qt::black, 5, Qt::DotLine, Qt::FlatCap));
        if (m_gridState == gsColMoving)
            painter.drawLine(centre.x(), area.top(), centre.x(), area.bottom());
        else
            painter.drawLine(area.left(), centre.y(), area.right(), centre.y());
    }
    painter.restore();
}
