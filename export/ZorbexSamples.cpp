// Editing and drawing of Excel cell formats for the export wizard's format pages.

#include "export/ZorbexCommon.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTreeWidget>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdlib>

// ---- list items ----

TZorbexListItem::TZorbexListItem(const QString &Caption, int ImageIndex, std::unique_ptr<TxlsFormat> Format)
    : m_format(std::move(Format))
{
    setText(0, Caption);
    SetImageIndex(ImageIndex);
}

TZorbexListItem::~TZorbexListItem() = default;

// Gives -1 when the role holds nothing valid, as when MoveListItem has put the empty image of a
// plain tree item here.
int TZorbexListItem::ImageIndex() const
{
    const QVariant v = data(0, ImageIndexRole);
    return v.isValid() ? v.toInt() : -1;
}

void TZorbexListItem::SetImageIndex(int Value)
{
    setData(0, ImageIndexRole, Value);
}

// Takes ownership and destroys the format held before, so a pointer got earlier from FieldFormat
// must not be used after this call. Null is accepted and leaves the item without a format.
void TZorbexListItem::SetFormat(std::unique_ptr<TxlsFormat> Value)
{
    m_format = std::move(Value);
}

TxlsFieldFormat *TZorbexListItem::FieldFormat() const
{
    // Null both for an item without a format and for one whose format is of another class.
    return dynamic_cast<TxlsFieldFormat *>(m_format.get());
}

namespace {

TxlsFormat *itemFormat(QTreeWidgetItem *Item)
{
    // The cast gives null for a null Item as well as for a plain tree item, so the SetItem
    // functions can be handed either and simply do nothing.
    auto *item = dynamic_cast<TZorbexListItem *>(Item);
    return item ? item->Format() : nullptr;
}

} // namespace

// ---- format editing ----

void SetFontStyle(TFont &Font, TFontStyle Style, bool On)
{
    if (On)
        Font.Style.include(Style);
    else
        Font.Style.exclude(Style);
}

void SetXlsFontStyle(TxlsFont &XlsFont, TxlsFontStyle Style, bool On)
{
    if (On)
        XlsFont.Style.include(Style);
    else
        XlsFont.Style.exclude(Style);
}

void SetItemFontStyle(QTreeWidgetItem *Item, TxlsFontStyle Style, bool On)
{
    if (TxlsFormat *f = itemFormat(Item))
        SetXlsFontStyle(*f->Font(), Style, On);
}

void SetItemUnderline(QTreeWidgetItem *Item, TxlsFontUnderline Value)
{
    if (TxlsFormat *f = itemFormat(Item))
        f->Font()->Underline = Value;
}

void SetItemHorizontal(QTreeWidgetItem *Item, TxlsHorizontalAlignment Value)
{
    if (TxlsFormat *f = itemFormat(Item))
        f->Alignment()->Horizontal = Value;
}

void SetItemVertical(QTreeWidgetItem *Item, TxlsVerticalAlignment Value)
{
    if (TxlsFormat *f = itemFormat(Item))
        f->Alignment()->Vertical = Value;
}

void ResetFormatBold(TxlsFormat &Format)
{
    // Bold is added after the reset, so it holds whatever style SetDefault leaves.
    Format.SetDefault();
    Format.Font()->Style.include(xfsBold);
}

// Shifts the control one pixel right and down. ReleaseControl undoes exactly that, so each press
// needs one release; an unpaired call leaves the control displaced.
void PressControl(QWidget *Control)
{
    if (Control)
        Control->move(Control->pos() + QPoint(1, 1));
}

void ReleaseControl(QWidget *Control)
{
    if (Control)
        Control->move(Control->pos() - QPoint(1, 1));
}

// Moves a top-level item's caption, image and format to NewIndex and shifts those in between one
// place towards the old index. With A B C D, moving 0 to 2 gives B C A D. Null, an item outside a
// tree, a child item (its top-level index is -1) and an index out of range are ignored. Text in
// other columns and other data roles stay where they are.
void MoveListItem(QTreeWidgetItem *Item, int NewIndex)
{
    if (!Item || NewIndex < 0)
        return;
    QTreeWidget *list = Item->treeWidget();
    if (!list)
        return;
    const int oldIndex = list->indexOfTopLevelItem(Item);
    if (oldIndex < 0 || oldIndex == NewIndex || NewIndex >= list->topLevelItemCount())
        return;

    // The payload moves; the items (and so their selection) keep their places.
    struct Payload {
        QString caption;
        QVariant image;
        std::unique_ptr<TxlsFormat> format;
    };
    // Caption and image are copied, but the format is moved out, so the slot has none until put
    // fills it again.
    auto take = [list](int Index) {
        QTreeWidgetItem *item = list->topLevelItem(Index);
        Payload p{item->text(0), item->data(0, TZorbexListItem::ImageIndexRole), nullptr};
        if (auto *own = dynamic_cast<TZorbexListItem *>(item))
            p.format = own->TakeFormat();
        return p;
    };
    auto put = [list](int Index, Payload &p) {
        QTreeWidgetItem *item = list->topLevelItem(Index);
        item->setText(0, p.caption);
        item->setData(0, TZorbexListItem::ImageIndexRole, p.image);
        if (auto *own = dynamic_cast<TZorbexListItem *>(item))
            own->SetFormat(std::move(p.format));
    };
    // Held aside first, because the first pass of the loop writes over the slot at oldIndex. From
    // 0 to 2 the loop brings 1 into 0 and 2 into 1, and the last put fills 2.
    Payload moved = take(oldIndex);
    const int step = NewIndex < oldIndex ? -1 : 1;
    for (int i = oldIndex; i != NewIndex; i += step) {
        Payload next = take(i + step);
        put(i, next);
    }
    put(NewIndex, moved);
}

// ---- drawing ----

QColor XlsQColor(TxlsColor Color)
{
    return ColorToQColor(XlsColorRGB(Color));
}

namespace {

// The pixels of a line from A to B without B, each a square of Width pixels, as the canvas draws.
void canvasLine(QPainter &P, int X1, int Y1, int X2, int Y2, int Width, const QColor &Color)
{
    if (X1 == X2 && Y1 == Y2)
        return;
    const int w = std::max(Width, 1);
    // An odd width is centred on the pixel; an even one has its extra pixel to the right and
    // below. Width 3 gives off 1, width 2 gives off 0.
    const int off = (w - 1) / 2;
    if (Y1 == Y2) {
        // from and to are the first and last pixel, both included, whichever way the line runs.
        // From 5 to 2 they are 3 and 5: the start pixel is drawn and the end pixel 2 is not.
        const int from = X2 > X1 ? X1 : X2 + 1;
        const int to = X2 > X1 ? X2 - 1 : X1;
        P.fillRect(QRect(from - off, Y1 - off, to - from + w, w), Color);
        return;
    }
    if (X1 == X2) {
        const int from = Y2 > Y1 ? Y1 : Y2 + 1;
        const int to = Y2 > Y1 ? Y2 - 1 : Y1;
        P.fillRect(QRect(X1 - off, from - off, w, to - from + w), Color);
        return;
    }
    // Bresenham's algorithm, with dy kept negative so that err holds both distances in one number.
    // Testing for the end before drawing leaves B out: (0, 0) to (4, 4) draws (0, 0), (1, 1), (2,
    // 2) and (3, 3).
    const int dx = std::abs(X2 - X1), dy = -std::abs(Y2 - Y1);
    const int sx = X1 < X2 ? 1 : -1, sy = Y1 < Y2 ? 1 : -1;
    int err = dx + dy, x = X1, y = Y1;
    while (x != X2 || y != Y2) {
        P.fillRect(QRect(x - off, y - off, w, w), Color);
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

// DrawBorderLine picks its width by the same styles; a change here has to be made there too, or
// the sample and the drawn border differ in thickness.
int sampleWidth(int Style)
{
    switch (Style) {
    case 2: case 8: case 10: case 12: case 13:
        return 2;
    case 5:
        return 3;
    default:
        return 1;
    }
}

// A painter with the state the samples expect, restored afterwards.
struct PainterState {
    explicit PainterState(QPainter &P) : p(P)
    {
        p.save();
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setRenderHint(QPainter::TextAntialiasing, true);
    }
    // Undoes pen, font, clip and translation on every way out of a sample, early returns included.
    ~PainterState() { p.restore(); }
    QPainter &p;
};

} // namespace

void PaintColorBar(QPainter &Canvas, const QRect &Rect, TxlsColor Color)
{
    Canvas.fillRect(Rect, XlsQColor(Color));
}

void DrawFontSample(QPainter &Canvas, const QRect &Rect, const TFont &Font, bool KeepColor)
{
    PainterState state(Canvas);
    Canvas.fillRect(Rect, Qt::white);
    Canvas.setPen(Qt::black);
    Canvas.setBrush(Qt::NoBrush);
    // One less in width and height, because a one-pixel pen draws the right and bottom edges just
    // outside the given rectangle.
    Canvas.drawRect(Rect.adjusted(0, 0, -1, -1));
    const QFont font = ZorbexQFont(Font);
    Canvas.setFont(font);
    Canvas.setPen(KeepColor ? ColorToQColor(Font.Color) : QColor(Qt::black));
    const QFontMetrics m(font, Canvas.device());
    const QString text = QStringLiteral("AaBbCc XxYyZz");
    const int x = Rect.left() + (Rect.width() - m.horizontalAdvance(text)) / 2;
    const int y = Rect.top() + (Rect.height() - m.height()) / 2;
    // drawText takes the baseline, so the ascent is added to the top of the centred text.
    Canvas.drawText(x, y + m.ascent(), text);
}

// Draws in the colour of the canvas's pen, which the caller sets beforehand. Style 0 writes a word
// instead of a line, and an unknown style draws nothing.
void DrawBorderStyleSample(QPainter &Canvas, const QRect &Rect, int Style)
{
    PainterState state(Canvas);
    const QColor color = Canvas.pen().color();
    if (Style == 0) {
        Canvas.drawText(Rect, Qt::AlignCenter, QStringLiteral("None"));
        return;
    }
    const int w = sampleWidth(Style);
    const int y = Rect.top() + Rect.height() / 2;
    const int left = Rect.left();
    // Ten pixels stay free at both ends, and e is the first pixel not drawn. In a rectangle from 0
    // with width 100 a one-pixel line covers 10 to 89.
    const int e = left + Rect.width() - 10;
    auto dash = [&](int From, int Length) {
        // A later dash of a pattern can start beyond e although its period starts before it;
        // without the test canvasLine would draw it backwards from there to e.
        if (From < e)
            canvasLine(Canvas, From, y, std::min(From + Length, e), y, w, color);
    };
    // Pattern: dash lengths at offsets within one period.
    auto repeat = [&](int Period, std::initializer_list<std::pair<int, int>> Dashes) {
        for (int x = left + 10; x < e; x += Period)
            for (const auto &[offset, length] : Dashes)
                dash(x + offset, length);
    };
    // Styles in one case share a pattern and differ, if at all, in the width from sampleWidth: 9
    // is one pixel thick, 10 and 13 are two.
    switch (Style) {
    case 1: case 2: case 5:
        canvasLine(Canvas, left + 10, y, e, y, w, color);
        break;
    case 3: case 8:
        repeat(14, {{0, 7}});
        break;
    case 4:
        repeat(6, {{0, 3}});
        break;
    case 6:
        // Two one-pixel lines, with the row y between them left blank.
        canvasLine(Canvas, left + 10, y - 1, e, y - 1, w, color);
        canvasLine(Canvas, left + 10, y + 1, e, y + 1, w, color);
        break;
    case 7:
        repeat(4, {{0, 2}});
        break;
    case 9: case 10: case 13:
        // 7 drawn, 4 blank, 3 drawn and 4 blank make the period of 18; the next case adds another
        // 3 and 4 for 25.
        repeat(18, {{0, 7}, {11, 3}});
        break;
    case 11: case 12:
        repeat(25, {{0, 7}, {11, 3}, {18, 3}});
        break;
    default:
        break;
    }
}

// Draws one 4 by 4 tile in the pen's colour and leaves the background between its pixels alone, so
// tiles may run into each other without erasing anything. Ends passed to line are exclusive: (0,
// 0, 4, 0) is the four pixels of the top row.
void DrawPatternTile(QPainter &Canvas, int Pattern, int X, int Y)
{
    const QColor c = Canvas.pen().color();
    auto line = [&](int X1, int Y1, int X2, int Y2) { canvasLine(Canvas, X + X1, Y + Y1, X + X2, Y + Y2, 1, c); };
    switch (Pattern) {
    case 2:
        // Single pixels in a checkerboard: columns 0 and 2 on even rows, 1 and 3 on odd ones.
        for (int r : {0, 2})
            for (int k : {0, 1})
                for (int col : {0, 2})
                    line(k + col, r + k, k + col + 1, r + k);
        break;
    case 3:
        // Three pixels of each four: column 0 is blank on even rows, column 2 on odd ones.
        for (int r : {0, 2}) {
            line(1, r, 4, r);
            line(0, r + 1, 2, r + 1);
            line(3, r + 1, 4, r + 1);
        }
        break;
    case 4:
        for (int r : {0, 2}) {
            line(0, r, 1, r);
            line(2, r + 1, 3, r + 1);
        }
        break;
    case 5:
        for (int k : {0, 1})
            line(0, k, 4, k);
        break;
    case 6:
        for (int k : {0, 1})
            line(k, 0, k, 4);
        break;
    case 7:
        // Half of a stripe two pixels wide. Its pixel (4, 3) lies in column 0 of the tile to the
        // right, where it carries the stripe on.
        line(1, 0, 5, 4);
        line(0, 0, 4, 4);
        break;
    case 8:
        // The mirrored stripe: for k = 1 it starts at (4, 0), again in the next tile, and ends at
        // (1, 3).
        for (int k : {0, 1})
            line(3 + k, 0, k - 1, 4);
        break;
    case 9:
        // Two-by-two blocks at the top left and bottom right of the tile.
        for (int r : {0, 2})
            for (int k : {0, 1})
                line(r, r + k, r + 2, r + k);
        break;
    case 10:
        // Rows 0 and 3 are full; row 1 has columns 0 and 1, row 2 has columns 2 and 3.
        for (int r : {0, 2}) {
            line(r, r, 4, r);
            line(0, r + 1, r + 2, r + 1);
        }
        break;
    case 11:
        line(0, 0, 4, 0);
        break;
    case 12:
        line(0, 0, 0, 4);
        break;
    case 13:
        line(0, 0, 4, 4);
        break;
    case 14:
        line(4, 0, 0, 4);
        break;
    case 15:
        line(0, 0, 4, 0);
        line(0, 0, 0, 4);
        break;
    case 16:
        line(0, 0, 4, 4);
        // Only (2, 0) is new here, since (1, 1) is already on the diagonal.
        line(2, 0, 0, 2);
        break;
    case 17:
        for (int r : {0, 2})
            line(r, r, r + 1, r);
        break;
    case 18:
        line(0, 0, 1, 0);
        // Column 4 is column 0 of the next tile, so across a row of tiles the dots stand below
        // each other on rows 0 and 2.
        line(4, 2, 5, 2);
        break;
    default: // 0, 1 and unknown patterns: nothing over the background
        break;
    }
}

// Draws from the start up to but not including the end. Inward is a unit step towards the inside
// of the cell and matters only for style 6.
void DrawBorderLine(QPainter &Canvas, int X1, int Y1, int X2, int Y2, const TxlsBorder &Border, QPoint Inward)
{
    const int style = Border.Style;
    const QColor color = XlsQColor(Border.Color);
    int w = 1;
    if (style == 2 || style == 8 || style == 10 || style == 12 || style == 13)
        w = 2;
    else if (style == 5)
        w = 3;
    const int length = std::max(std::abs(X2 - X1), std::abs(Y2 - Y1));
    // One step per axis keeps the dashes on a line that is horizontal, vertical or at 45 degrees;
    // DrawXlsFormatSample passes the first two.
    const int dx = X2 > X1 ? 1 : (X2 < X1 ? -1 : 0);
    const int dy = Y2 > Y1 ? 1 : (Y2 < Y1 ? -1 : 0);
    // A dash from position From of Length along the line, cut at its end.
    auto dash = [&](int From, int Length) {
        const int to = std::min(From + Length, length);
        if (to > From)
            canvasLine(Canvas, X1 + dx * From, Y1 + dy * From, X1 + dx * to, Y1 + dy * to, w, color);
    };
    switch (style) {
    case 1: case 2: case 5:
        canvasLine(Canvas, X1, Y1, X2, Y2, w, color);
        break;
    case 3: case 8: case 9: case 10: case 11: case 12: case 13:
        // A new group starts only with more than 5 pixels left. Style 9 over 40 pixels draws 0 to
        // 9, 15 to 16, 22 to 31 and 37 to 38; then pos is 44 and the loop ends.
        for (int pos = 0; length - pos > 5;) {
            dash(pos, 10);
            pos += 15;
            // Styles from 9 up follow the long dash with a short one; 11 and 12 add a second,
            // which makes the period 29 instead of 22.
            if (style >= 9) {
                dash(pos, 2);
                pos += 7;
            }
            if (style == 11 || style == 12) {
                dash(pos, 2);
                pos += 7;
            }
        }
        break;
    case 4:
    case 7: {
        // 2 drawn and 3 blank for style 4, 1 drawn and 2 blank for style 7.
        const int len = style == 4 ? 2 : 1;
        const int period = style == 4 ? 5 : 3;
        for (int pos = 0; length - pos > len; pos += period)
            dash(pos, len);
        break;
    }
    case 6:
        canvasLine(Canvas, X1, Y1, X2, Y2, w, color);
        // The second line lies two pixels further in: a top border at y 2 gets its partner at y 4,
        // with row 3 blank.
        canvasLine(Canvas, X1 + 2 * Inward.x(), Y1 + 2 * Inward.y(), X2 + 2 * Inward.x(), Y2 + 2 * Inward.y(), w, color);
        break;
    default:
        break;
    }
}

// Paints in layers, each over the last: background, pattern, text, underline, borders. After the
// translation all positions count from the rectangle's top left corner.
void DrawXlsFormatSample(QPainter &Canvas, const QRect &Rect, const TxlsFormat &Format)
{
    PainterState state(Canvas);
    // Set before the translation, because Rect is in the caller's coordinates. The clip cuts off
    // pattern tiles that start at x = W and text too large for the sample.
    Canvas.setClipRect(Rect);
    Canvas.translate(Rect.topLeft());
    const int W = Rect.width(), H = Rect.height();

    const TxlsFill &fill = *Format.Fill();
    Canvas.fillRect(QRect(0, 0, W, H), XlsQColor(fill.Background));
    // DrawPatternTile takes its colour from this pen.
    Canvas.setPen(QPen(XlsQColor(fill.Foreground), 1));
    // Only whole tiles are drawn downwards: with H = 22 the last starts at 16, and rows 20 and 21
    // show plain background.
    for (int x = 0; x <= W; x += 4)
        for (int y = 0; y <= H - 4; y += 4)
            DrawPatternTile(Canvas, fill.Pattern, x, y);

    const TxlsFont &xf = *Format.Font();
    QFont font(xf.Name);
    // Qt requires a point size greater than zero.
    font.setPointSize(std::clamp(xf.Size, 1, 409));
    font.setBold(xf.Style.contains(xfsBold));
    font.setItalic(xf.Style.contains(xfsItalic));
    font.setStrikeOut(xf.Style.contains(xfsStrikeOut));
    // Measured on the device drawn on: an image's resolution may differ from the screen's.
    const QFontMetricsF m(font, Canvas.device());
    const QString text = QStringLiteral("Aa Zz");
    const int tw = qRound(m.horizontalAdvance(text));
    const int th = qRound(m.height());
    // At least 1, since a thin line rounded to 0 would leave halves without its gap.
    const int t = std::max(1, qRound(m.lineWidth()));
    int x = 5;
    switch (Format.Alignment()->Horizontal) {
    case halCenter:
        // With W = 100 and a text 40 wide this gives 30, and halRight gives 55; other alignments
        // keep 5.
        x = (W - tw) / 2;
        break;
    case halRight:
        x = W - 5 - tw;
        break;
    default:
        break;
    }
    const bool twoLines = xf.Underline == fulDouble || xf.Underline == fulDoubleAccounting;
    // Room for the second underline: its thickness and a blank row. With a double underline, t =
    // 1, H = 50 and th = 20, the text starts at 14 when centred and at 23 at the bottom.
    const int raise = twoLines ? t + 1 : 0;
    int y = 5;
    switch (Format.Alignment()->Vertical) {
    case valCenter:
        y = (H - th - raise) / 2;
        break;
    case valBottom:
        y = H - 5 - th - raise;
        break;
    case valJustify:
        y = 0;
        break;
    default:
        break;
    }
    const QColor fontColor = XlsQColor(xf.Color);
    Canvas.setFont(font);
    Canvas.setPen(fontColor);
    Canvas.drawText(QPointF(x, y + m.ascent()), text);

    // The underline is drawn by hand at the font's own underline position, because QFont has no
    // double or accounting form.
    const int u = y + qRound(m.ascent() + m.underlinePos());
    auto whole = [&](int At) { canvasLine(Canvas, x, At, x + tw, At, t, fontColor); };
    auto halves = [&](int At) {
        // Leaves a gap around the middle that grows with t. With x = 10, tw = 40 and t = 1 the
        // halves cover 10 to 27 and 32 to 49.
        canvasLine(Canvas, x, At, x + tw / 2 - 2 * t, At, t, fontColor);
        canvasLine(Canvas, x + tw / 2 + 2 * t, At, x + tw, At, t, fontColor);
    };
    switch (xf.Underline) {
    case fulSingle:
        whole(u);
        break;
    case fulDouble:
        whole(u);
        whole(u + t + 1);
        break;
    case fulSingleAccounting:
        halves(u);
        break;
    case fulDoubleAccounting:
        halves(u);
        halves(u + t + 1);
        break;
    default:
        break;
    }

    const TxlsBorders &b = *Format.Borders();
    // The end point is not drawn, so with one-pixel lines the corner at (W - 2, 2) belongs to the
    // right border, not to this one.
    if (b.Top.Style != bstNone)
        DrawBorderLine(Canvas, 2, 2, W - 2, 2, b.Top, QPoint(0, 1));
    if (b.Bottom.Style != bstNone)
        DrawBorderLine(Canvas, 2, H - 2, W - 2, H - 2, b.Bottom, QPoint(0, -1));
    if (b.Left.Style != bstNone)
        DrawBorderLine(Canvas, 2, 2, 2, H - 2, b.Left, QPoint(1, 0));
    if (b.Right.Style != bstNone)
        DrawBorderLine(Canvas, W - 2, 2, W - 2, H - 2, b.Right, QPoint(-1, 0));
}
