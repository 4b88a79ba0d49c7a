/*
 * Shows the start of a text file in fixed-width character cells and lets the user cut it into
 * columns with vertical separators. Loading fills the line list and the widest line, the font
 * gives the cell size, and painting draws only what is in view. Separators are kept as pixel
 * positions in the viewport, so scrolling moves them together with the text offset, and
 * conversions between pixels and columns link them to the column numbers that callers see. Mouse
 * presses drag a separator or select the column between two, and double clicks add or remove one.
 * The selection and the drag point at separators owned by the list, so both must let go of one
 * before it is deleted.
 */
#include "import/widgets/Zorbin2TXTView.h"

#include "import/Zorbin2Consts.h"
#include "import/ZorbinTextReader.h"
#include "platform/Exception.h"

#include <QFile>
#include <QFontInfo>
#include <QFileInfo>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <climits>

namespace {

constexpr int kRulerHeight = 16;
// How close to a separator the mouse must be to take it.
constexpr int kNearPixels = 3;

// The length of Text without the blanks and control characters at its end: leading blanks are
// part of a right-aligned column's place.
int TrimmedRightLength(const QString &Text)
{
    int n = int(Text.size());
    while (n > 0 && Text.at(n - 1).unicode() <= 32)
        --n;
    return n;
}

// Delphi's div: truncation toward zero.
int Div(int A, int B) { return B == 0 ? 0 : A / B; }

} // namespace

// The families are tried in order, so a desktop without the first still finds a monospaced face;
// the style hint and the fixed-pitch flag steer the font matching when none of them is installed.
QFont FixedPitchFont(int Points)
{
    QFont font;
    font.setFamilies({QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"), QStringLiteral("DejaVu Sans Mono"),
                      QStringLiteral("Noto Mono"), QStringLiteral("Monospace")});
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPointSize(Points);
    return font;
}

// ---- separators ------------------------------------------------------------------------

TViewArrow *TViewArrows::Add()
{
    // Each separator is a heap object of its own, so the pointer returned here, and those held by
    // the selection and the drag, stay valid when the vector grows or another separator is erased.
    m_items.push_back(std::make_unique<TViewArrow>(this));
    return m_items.back().get();
}

int TViewArrows::IndexOf(const TViewArrow *Arrow) const
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].get() == Arrow)
            return int(i);
    return -1;
}

// Destroys the separator, so the caller first takes it out of the selection and the drag. Index
// must be a valid one: the -1 that IndexOf gives for an unknown separator is not checked here.
void TViewArrows::Delete(int Index)
{
    m_items.erase(m_items.begin() + Index);
}

// Both ends are inclusive, and the first match in list order wins, not the nearest. Except leaves
// out one index, so that a dragged separator doesn't find itself; Index stays untouched when
// nothing is found.
bool TViewArrows::FindInRange(int Low, int High, int &Index, int Except) const
{
    for (int i = 0; i < Count(); ++i) {
        if (i == Except)
            continue;
        const int p = m_items[size_t(i)]->Position;
        if (p >= Low && p <= High) {
            Index = i;
            return true;
        }
    }
    return false;
}

// Finds the closest separators strictly on each side of X, in whatever order the list holds them.
// With positions 80, 16 and 40 and X = 50, Left becomes 2 (at 40) and Right becomes 0 (at 80). On
// false one of the two may still be set, so callers must reset them before using them for
// something else.
bool TViewArrows::FindNeighbours(int X, int &Left, int &Right) const
{
    Left = -1;
    Right = -1;
    if (Count() < 2)
        return false;
    for (int i = 0; i < Count(); ++i) {
        const int p = m_items[size_t(i)]->Position;
        if (p < X && (Left < 0 || p > m_items[size_t(Left)]->Position))
            Left = i;
        if (p > X && (Right < 0 || p < m_items[size_t(Right)]->Position))
            Right = i;
    }
    return Left >= 0 && Right >= 0;
}

bool TViewArrows::Exists(int X) const
{
    for (const auto &a : m_items)
        if (a->Position == X)
            return true;
    return false;
}

// ---- selection -------------------------------------------------------------------------

QRect TViewSelection::ComputeRect() const
{
    if (!IsValid())
        return {};
    const int width = m_viewer->viewport()->width();
    // A separator scrolled out of view has a position below 0 or beyond the width; it is held to
    // the edge so that the visible part of its column is still highlighted.
    auto limit = [width](int X) { return X < 1 ? 0 : qMin(X, width); };
    int left = limit(m_left->Position);
    int right = m_right ? limit(m_right->Position) : width;
    // One separator can be dragged past the other, so the left one may stand on the right.
    if (left > right)
        std::swap(left, right);
    const int top = m_viewer->m_topRuler->height();
    const int bottom = m_viewer->viewport()->height() - m_viewer->m_bottomRuler->height();
    // A QRect built from two corner points includes both of them, hence the -1 on the right and at
    // the bottom.
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

// Setting the same pair again does nothing, so OnChange isn't called for it. When only a position
// changed, Update has to be called directly.
void TViewSelection::SetArrows(TViewArrow *Left, TViewArrow *Right)
{
    if (Left == m_left && Right == m_right)
        return;
    m_left = Left;
    m_right = Right;
    Update();
}

// The rectangle is cached, so this must run after anything that moves a selected separator or
// resizes the viewport. OnChange is called each time, even if the selected columns are still the
// same ones.
void TViewSelection::Update()
{
    m_rect = ComputeRect();
    m_shown = IsValid();
    m_viewer->viewport()->update();
    if (OnChange)
        OnChange(this);
}

// ---- rulers ----------------------------------------------------------------------------

TViewRuler::TViewRuler(QWidget *Parent, int Orientation) : QWidget(Parent), m_orientation(Orientation)
{
    resize(16, kRulerHeight);
    m_color = palette().color(QPalette::Button);
}

void TViewRuler::SetPhase(int Value)
{
    if (Value == m_phase)
        return;
    m_phase = Value;
    update();
}

void TViewRuler::SetCharWidth(int Value)
{
    if (Value == m_charWidth)
        return;
    m_charWidth = Value;
    update();
}

void TViewRuler::SetColor(const QColor &Value)
{
    m_color = Value;
    update();
}

bool TViewRuler::LongTick(int I) const
{
    return I == m_phase || (m_phase + I - 1) % 5 == 0;
}

void TViewRuler::paintEvent(QPaintEvent *Event)
{
    Q_UNUSED(Event)
    QPainter p(this);
    const int w = width();
    const int h = height();
    p.fillRect(rect(), m_color);
    const QColor light = m_color.lighter(150);
    const QColor dark = m_color.darker(160);
    p.setPen(light);
    p.drawLine(0, 0, w - 1, 0);
    p.drawLine(0, 0, 0, h - 1);
    p.setPen(dark);
    p.drawLine(0, h - 1, w - 1, h - 1);
    p.drawLine(w - 1, 0, w - 1, h - 1);
    if (m_charWidth <= 0)
        return;
    // With a height of 16, the top ruler's ticks rise from y = 13 to 1 when long and to 9 when
    // short; the bottom ruler's run from 2 down to 15 or 7. The white line one pixel to the right
    // gives each tick an engraved look.
    for (int i = 1; i <= (2 * w - 1) / m_charWidth; ++i) {
        const int x = m_charWidth * i;
        const int d = LongTick(i) ? 1 : 2;
        int y1, y2;
        if (m_orientation == 0) {
            y1 = h - 3;
            y2 = h - (h - 1) / d;
        } else {
            y1 = 2;
            y2 = (h - 1) / d;
        }
        p.setPen(dark);
        p.drawLine(x, y1, x, y2);
        p.setPen(Qt::white);
        p.drawLine(x + 1, y1, x + 1, y2);
    }
}

// ---- the viewer ------------------------------------------------------------------------

TZorbin2TXTViewer::TZorbin2TXTViewer(QWidget *Owner)
    : QAbstractScrollArea(Owner), m_arrows(this), m_selection(this)
{
    resize(240, 120);
    QPalette pal = viewport()->palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::Base, Qt::white);
    viewport()->setPalette(pal);
    viewport()->setAutoFillBackground(true);
    setFont(FixedPitchFont(10));
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    viewport()->setMouseTracking(true);
    SetScrollBars(0);
    m_topRuler = new TViewRuler(viewport(), 0);
    m_bottomRuler = new TViewRuler(viewport(), 1);
    m_topRuler->SetCharWidth(m_charWidth);
    m_bottomRuler->SetCharWidth(m_charWidth);
    horizontalScrollBar()->setSingleStep(1);
    horizontalScrollBar()->setPageStep(10);
    verticalScrollBar()->setSingleStep(1);
    verticalScrollBar()->setPageStep(10);
    horizontalScrollBar()->setRange(0, 0);
    verticalScrollBar()->setRange(0, 0);
    // The selection reports to the viewer, which passes it on; OnSelectionChange is looked up at
    // each call, so it may be assigned after construction.
    m_selection.OnChange = [this](TViewSelection *) {
        if (OnSelectionChange)
            OnSelectionChange(this);
    };
    PlaceRulers();
}

TZorbin2TXTViewer::~TZorbin2TXTViewer()
{
    // The members are destroyed after this body, and by then nothing may reach the owner's handler
    // through a half-destroyed viewer.
    m_selection.OnChange = nullptr;
}

void TZorbin2TXTViewer::SetScrollBars(int Value)
{
    // Bit 1 is the horizontal bar and bit 2 the vertical, so 3 shows both. The value is stored
    // before the policies change, because a new policy can resize the viewport and come back
    // through resizeEvent to UpdateScrollRanges, which must already see it.
    m_scrollBars = Value;
    setHorizontalScrollBarPolicy((Value & 1) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy((Value & 2) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

void TZorbin2TXTViewer::SetCharMetrics(int Width, int Height)
{
    m_charWidth = Width;
    m_charHeight = Height;
    // From here on a font change no longer measures the cell: the size given by the caller stays.
    m_metricsSet = true;
    m_topRuler->SetCharWidth(Width);
    m_bottomRuler->SetCharWidth(Width);
    UpdateScrollRanges();
    viewport()->update();
}

void TZorbin2TXTViewer::changeEvent(QEvent *Event)
{
    QAbstractScrollArea::changeEvent(Event);
    if (Event->type() != QEvent::FontChange)
        return;
    // Every character takes one cell of the width of "A": a proportional face (the desktop's,
    // which the font options give every component) would leave gaps after narrow characters.
    // The size given is kept.
    if (!QFontInfo(font()).fixedPitch()) {
        // A font sized in pixels reports a point size of -1, so whichever of the two sizes is set
        // gets carried over.
        const QFont given = font();
        QFont fixed = FixedPitchFont(10);
        if (given.pointSizeF() > 0)
            fixed.setPointSizeF(given.pointSizeF());
        else if (given.pixelSize() > 0)
            fixed.setPixelSize(given.pixelSize());
        setFont(fixed);
        return; // the change to the fixed face measures it
    }
    // Before the rulers are there (the constructor's own font) there is nothing to measure yet.
    if (!m_metricsSet && m_topRuler) {
        // ComputeCharMetrics fills in only values that are 0, so the old font's measures must be
        // cleared first.
        m_charWidth = m_charHeight = 0;
        ComputeCharMetrics();
        m_topRuler->SetCharWidth(m_charWidth);
        m_bottomRuler->SetCharWidth(m_charWidth);
        UpdateScrollRanges();
        viewport()->update();
    }
}

void TZorbin2TXTViewer::ComputeCharMetrics()
{
    if (m_charWidth != 0 && m_charHeight != 0)
        return;
    const QFontMetrics fm(font());
    if (m_charHeight == 0)
        m_charHeight = fm.height();
    if (m_charWidth == 0)
        m_charWidth = fm.horizontalAdvance(QLatin1Char('A'));
}

void TZorbin2TXTViewer::LoadFromFile(const QString &FileName)
{
    if (FileName.isEmpty())
        throw Exception(QString::fromLatin1(Zorbin2Consts::sFileNameNotSpecified));
    const QFileInfo info(FileName);
    if (!info.exists() || info.isDir())
        throw Exception(QString::fromLatin1(Zorbin2Consts::sFileNotExists).arg(FileName));
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("Cannot open file \"%1\": %2").arg(FileName, file.errorString()));
    // The lines go into a local list first: if a check, the opening or the reading throws, the
    // text shown before stays whole. Separators and selection are not touched by a load.
    QStringList lines = ReadLinesPreview(file, m_maxLines, m_encoding);
    file.close();
    m_lines = std::move(lines);
    // Blanks at the end of a line don't count towards the width that can be scrolled.
    m_maxLineLength = 0;
    for (const QString &line : std::as_const(m_lines))
        m_maxLineLength = qMax(m_maxLineLength, TrimmedRightLength(line));
    ComputeCharMetrics();
    UpdateScrollRanges();
    viewport()->update();
}

// The inverse of XOfColumn: cell 0 starts one character width to the right of the offset. With a
// width of 8 and no scrolling, x = 48 gives column 5, x = 8 gives 0, and x = 0 gives -1, which
// callers take as lying before the text. An unmeasured width of 0 also gives -1.
int TZorbin2TXTViewer::ColumnOf(int X) const
{
    return Div(X - m_xOffset, m_charWidth) - 1;
}

int TZorbin2TXTViewer::XOfColumn(int Column) const
{
    return (Column + 1) * m_charWidth + m_xOffset;
}

// Rounds to the nearest cell edge, with an exact half going down: at a width of 8, 13 becomes 16
// and 12 becomes 8. The scroll offset can be left out because scrolling moves by whole cells.
// Anything below 1 becomes 0, which paintEvent relies on.
int TZorbin2TXTViewer::Snap(int X) const
{
    if (m_charWidth < 1 || X < 1)
        return 0;
    const int below = (X / m_charWidth) * m_charWidth;
    const int rest = X - below;
    return 2 * rest > m_charWidth ? below + m_charWidth : below;
}

int TZorbin2TXTViewer::ArrowNear(int X) const
{
    for (int i = 0; i < m_arrows.Count(); ++i)
        if (qAbs(m_arrows.Items(i)->Position - X) <= kNearPixels)
            return i;
    return -1;
}

// Columns count from 0. With a width of 8 and separators at 16 and 48, Position is 1 and Size 4.
// Without a right separator Size is TXTColumnToLineEnd, and without a selection both are -1.
void TZorbin2TXTViewer::GetSelection(int &Position, int &Size) const
{
    if (!m_selection.IsValid()) {
        Position = -1;
        Size = -1;
        return;
    }
    Position = ColumnOf(m_selection.LeftArrow()->Position);
    Size = m_selection.RightArrow() ? ColumnOf(m_selection.RightArrow()->Position) - Position : TXTColumnToLineEnd;
}

// Selects only between separators that already stand exactly at both ends and adds none itself, so
// they have to be placed first, for instance with AddArrowAt. The old selection is cleared at the
// start, so a request that finds no match leaves nothing selected.
void TZorbin2TXTViewer::SetSelection(int Position, int Size)
{
    m_selection.Clear();
    if (Position < 0 || Size < 1)
        return;
    int left = -1, right = -1;
    const int xl = XOfColumn(Position);
    const bool toEnd = Size >= TXTColumnToLineEnd;
    const int xr = toEnd ? 0 : XOfColumn(Position + Size);
    bool after = false;
    for (int i = 0; i < m_arrows.Count(); ++i) {
        const int x = m_arrows.Items(i)->Position;
        if (left < 0 && x == xl)
            left = i;
        if (right < 0 && !toEnd && x == xr)
            right = i;
        // A column to the line's end is accepted only if no separator follows its start, which
        // matches what a mouse press can select.
        after = after || x > xl;
    }
    if (left >= 0 && toEnd && !after)
        m_selection.SetArrows(m_arrows.Items(left), nullptr);
    else if (left >= 0 && right >= 0 && left != right)
        m_selection.SetArrows(m_arrows.Items(left), m_arrows.Items(right));
}

void TZorbin2TXTViewer::AddArrowAt(int Column)
{
    const int x = XOfColumn(Column);
    // Separators are drawn by inversion, so a second one at the same place would make both
    // invisible.
    if (m_arrows.Exists(x))
        return;
    m_arrows.Add()->Position = x;
    viewport()->update();
}

void TZorbin2TXTViewer::PlaceRulers()
{
    const int w = viewport()->width();
    m_topRuler->setGeometry(0, 0, w, kRulerHeight);
    m_bottomRuler->setGeometry(0, viewport()->height() - kRulerHeight, w, kRulerHeight);
}

// The bars count columns and lines, not pixels. With a longest line of 120 characters, a cell
// width of 8 and a viewport 240 wide, the text takes 960 pixels and the horizontal range becomes 0
// to 119, so the last column can be scrolled to the left edge.
void TZorbin2TXTViewer::UpdateScrollRanges()
{
    m_textHeight = int(m_lines.size()) * m_charHeight;
    m_textWidth = m_charWidth * m_maxLineLength;
    int bars = m_scrollBars;
    if (m_textWidth > viewport()->width()) {
        bars |= 1;
        horizontalScrollBar()->setRange(0, m_charWidth == 0 ? 0 : qMax(0, m_maxLineLength - 1));
    }
    if (m_textHeight > viewport()->height()) {
        bars |= 2;
        verticalScrollBar()->setRange(0, m_charHeight == 0 ? 0 : qMax(0, m_textHeight / m_charHeight - 1));
    }
    if (bars != m_scrollBars)
        SetScrollBars(bars);
}

void TZorbin2TXTViewer::resizeEvent(QResizeEvent *Event)
{
    QAbstractScrollArea::resizeEvent(Event);
    PlaceRulers();
    UpdateScrollRanges();
    // The highlight's rectangle depends on the viewport's width and height, so it is worked out
    // again.
    if (m_selection.IsValid())
        m_selection.Update();
}

void TZorbin2TXTViewer::DrawLine(QPainter &Painter, const QString &Line, int Y, int Left, int Right) const
{
    // Only the characters in view: a 4 MB line costs no more than a short one.
    const int first = qMax(0, Div(Left - m_xOffset, m_charWidth) - 1);
    // For a clip from 80 to 159 at a width of 8 without scrolling, the cells run from 9, which
    // starts at x = 80, to 19. The last one may lie just outside, and the painter clips it.
    const int last = qMin(int(Line.size()) - 1, Div(Right - m_xOffset, m_charWidth));
    const QColor text = palette().color(QPalette::Text);
    const QColor mark = QColor(160, 160, 160);
    for (int k = first; k <= last; ++k) {
        const QChar c = Line.at(k);
        const QRect cell(m_xOffset + m_charWidth * (k + 1), Y, m_charWidth, m_charHeight);
        if (c.isLowSurrogate())
            continue; // drawn with its high surrogate
        if (c.unicode() < 32 || c.unicode() == 127) {
            // A tab or control character takes one cell like any other, shown as a mark.
            Painter.setPen(mark);
            Painter.drawText(cell, Qt::AlignLeft | Qt::AlignTop,
                             c == QLatin1Char('\t') ? QStringLiteral("\u2192") : QStringLiteral("\u00B7"));
            continue;
        }
        Painter.setPen(text);
        // A surrogate pair keeps two cells, as it has two positions in the string: the glyph is
        // drawn in the first and the second stays blank. This keeps the string index and the
        // column number equal.
        QString glyph(c);
        if (c.isHighSurrogate() && k + 1 < Line.size())
            glyph.append(Line.at(k + 1));
        // A wide character is clipped to its cell, so that the columns stay aligned.
        Painter.save();
        Painter.setClipRect(cell);
        // This form of drawText takes the baseline, so the ascent is added to the top of the cell.
        Painter.drawText(cell.topLeft() + QPoint(0, QFontMetrics(font()).ascent()), glyph);
        Painter.restore();
    }
}

void TZorbin2TXTViewer::paintEvent(QPaintEvent *Event)
{
    QPainter p(viewport());
    p.setFont(font());
    const QRect clip = Event->rect();
    ComputeCharMetrics();
    // A ruler whose width is still 0 draws no ticks; it gets the width as soon as the font has
    // been measured.
    if (m_topRuler->CharWidth() == 0)
        m_topRuler->SetCharWidth(m_charWidth);
    if (m_bottomRuler->CharWidth() == 0)
        m_bottomRuler->SetCharWidth(m_charWidth);
    m_textHeight = int(m_lines.size()) * m_charHeight;
    m_textWidth = m_charWidth * m_maxLineLength;

    const int h = viewport()->height();
    const int topH = m_topRuler->height();
    const int bottomH = m_bottomRuler->height();
    if (m_charWidth > 0) {
        for (int i = 0; i < m_lines.size(); ++i) {
            // Lines start 3 pixels below the top ruler and have one pixel between them: with a
            // character height of 15 and no scrolling, they stand at 19, 35 and 51.
            const int y = topH + m_yOffset + 3 + (m_charHeight + 1) * i;
            if (y > 0 && y < h - bottomH - topH)
                DrawLine(p, m_lines.at(i), y, clip.left(), clip.right());
        }
    }

    // The highlight and the separators invert what lies under them; a separator standing on
    // another one cancels it out, as both are drawn.
    p.setCompositionMode(QPainter::RasterOp_NotDestination);
    if (m_selection.IsValid() && m_selection.Shown())
        p.fillRect(m_selection.Rect(), Qt::black);
    if (!m_dragged) {
        for (int i = 0; i < m_arrows.Count(); ++i) {
            TViewArrow *a = m_arrows.Items(i);
            // Snap gives 0 for positions at or left of the viewport's edge. Storing that would
            // pull separators that are scrolled out of view back to the edge and lose their
            // columns, so 0 is never written.
            const int snapped = Snap(a->Position);
            if (snapped != 0)
                a->Position = snapped;
        }
    }
    for (int i = 0; i < m_arrows.Count(); ++i) {
        const int x = m_arrows.Items(i)->Position;
        p.drawLine(x, kRulerHeight, x, h - kRulerHeight);
    }
    // The painter is finished first, since UpdateScrollRanges can show a scroll bar and so lay out
    // the viewport again.
    p.end();
    UpdateScrollRanges();
}

// Without the left button this only picks the cursor. During a drag the separator follows the
// mouse in whole cells, and OnMoveArrow gets the old and the new column on each move, even when
// they are equal.
void TZorbin2TXTViewer::mouseMoveEvent(QMouseEvent *Event)
{
    const int x = Event->position().toPoint().x();
    if (!(Event->buttons() & Qt::LeftButton)) {
        viewport()->setCursor(ArrowNear(x) >= 0 ? Qt::SplitHCursor : Qt::ArrowCursor);
        return;
    }
    if (!m_dragged)
        return;
    const int oldX = m_dragged->Position;
    const int newX = Snap(x);
    m_dragged->Position = newX;
    const int self = m_arrows.IndexOf(m_dragged);
    if (OnMoveArrow)
        OnMoveArrow(this, ColumnOf(oldX), ColumnOf(newX));
    int other = -1;
    // Standing on another separator only clears the selection and reports the overlap. Nothing is
    // deleted until the button is released, so a separator can be dragged across others.
    if (m_arrows.FindInRange(newX, newX, other, self)) {
        m_selection.Clear();
        if (OnArrowOverlap)
            OnArrowOverlap(this, ColumnOf(newX));
    } else if (m_selection.LeftArrow() == m_dragged || m_selection.RightArrow() == m_dragged) {
        m_selection.Update();
    }
    viewport()->update();
}

void TZorbin2TXTViewer::mousePressEvent(QMouseEvent *Event)
{
    if (Event->button() != Qt::LeftButton)
        return;
    const int x = Event->position().toPoint().x();
    const int near = ArrowNear(x);
    if (near >= 0) {
        m_dragged = m_arrows.Items(near);
        return;
    }
    // The start of the lines bounds a column too: a press before the first separator puts a
    // separator there, so that the text before it can be taken.
    const int start = XOfColumn(0);
    // With a width of 8, a single separator at 48 and a press at 20, a separator is added at 8;
    // the search below then finds 8 and 48, and the selection covers columns 0 to 4.
    if (x > start && !m_arrows.Exists(start)) {
        bool before = false, after = false;
        for (int i = 0; i < m_arrows.Count(); ++i) {
            before = before || m_arrows.Items(i)->Position < x;
            after = after || m_arrows.Items(i)->Position > x;
        }
        if (after && !before) {
            m_arrows.Add()->Position = start;
            viewport()->update();
        }
    }
    int left = -1, right = -1;
    if (!m_arrows.FindNeighbours(x, left, right)) {
        // The text after the last separator is a column to the end of the line.
        left = right = -1;
        // The last column needs a separator on its left and none on its right. A separator to the
        // right of the press means that the left one is missing, so there is nothing to select.
        for (int i = 0; i < m_arrows.Count(); ++i) {
            const int p = m_arrows.Items(i)->Position;
            if (p > x)
                return;
            if (p < x && (left < 0 || p > m_arrows.Items(left)->Position))
                left = i;
        }
        if (left < 0)
            return;
    }
    // The old pair is read before Clear drops it, so that a second click on the same column can be
    // recognised. Sharing either side is enough to count as the same column.
    TViewArrow *oldLeft = m_selection.LeftArrow();
    TViewArrow *oldRight = m_selection.RightArrow();
    const bool wasShown = m_selection.IsValid();
    m_selection.Clear();
    TViewArrow *l = m_arrows.Items(left);
    TViewArrow *r = right >= 0 ? m_arrows.Items(right) : nullptr;
    // A click on the selected column takes the selection away.
    if (!(wasShown && (l == oldLeft || r == oldRight)))
        m_selection.SetArrows(l, r);
}

// Ends a drag. A separator dropped on another one merges into it, and one dropped left of the
// text's start is removed; in both cases it is the dragged one that goes, without a call to
// OnDeleteArrow.
void TZorbin2TXTViewer::mouseReleaseEvent(QMouseEvent *Event)
{
    if (Event->button() != Qt::LeftButton || !m_dragged)
        return;
    const int x = Snap(Event->position().toPoint().x());
    const int self = m_arrows.IndexOf(m_dragged);
    int other = -1;
    const bool merged = m_arrows.FindInRange(x, x, other, self);
    if (merged || ColumnOf(x) < 0) {
        // A deleted separator must not stay in the selection.
        if (m_selection.LeftArrow() == m_dragged || m_selection.RightArrow() == m_dragged)
            m_selection.Clear();
        m_arrows.Delete(self);
    }
    // Cleared on both paths: after the deletion above the pointer would dangle, and while it is
    // set paintEvent doesn't snap the separators.
    m_dragged = nullptr;
    viewport()->update();
}

// A double click on a separator removes it, and one elsewhere adds one at the nearest cell edge.
// Qt sends an ordinary press and release first, so the first click may already have changed the
// selection.
void TZorbin2TXTViewer::mouseDoubleClickEvent(QMouseEvent *Event)
{
    if (Event->button() != Qt::LeftButton)
        return;
    m_dragged = nullptr;
    const int mx = Event->position().toPoint().x();
    const int near = ArrowNear(mx);
    if (near >= 0) {
        TViewArrow *a = m_arrows.Items(near);
        if (m_selection.LeftArrow() == a || m_selection.RightArrow() == a)
            m_selection.Clear();
        const int column = ColumnOf(a->Position);
        if (OnDeleteArrow)
            OnDeleteArrow(this, column);
        // The index is looked up again by pointer, because the handler just called may have
        // changed the list. It must leave this separator in place, or Delete would get -1.
        m_arrows.Delete(m_arrows.IndexOf(a));
        viewport()->setCursor(Qt::ArrowCursor);
        viewport()->update();
        return;
    }
    const int x = Snap(mx);
    if (ColumnOf(x) < 0)
        return;
    m_arrows.Add()->Position = x;
    // A new separator inside the selected column splits it, so the selection goes: with 16 and 48
    // selected, one at 32 clears it and one at 64 doesn't. INT_MAX stands for the open end of a
    // last column.
    if (m_selection.IsValid()) {
        const int a = m_selection.LeftArrow()->Position;
        const int b = m_selection.RightArrow() ? m_selection.RightArrow()->Position : INT_MAX;
        if (x > qMin(a, b) && x < qMax(a, b))
            m_selection.Clear();
    }
    viewport()->update();
}

// Moves the stored positions instead of the viewport's pixels, so the rulers, which are its
// children, stay where they are. Scrolling right by 2 at a width of 8 gives Dx = -2: the offset
// goes from 0 to -16 and a separator from 48 to 32, and ColumnOf still gives 5. Offset and
// separators must move by the same amount, or the columns would shift under the user.
void TZorbin2TXTViewer::scrollContentsBy(int Dx, int Dy)
{
    if (Dx != 0) {
        const int n = -Dx; // columns moved to the right
        m_xOffset -= n * m_charWidth;
        for (int i = 0; i < m_arrows.Count(); ++i)
            m_arrows.Items(i)->Position -= n * m_charWidth;
        m_topRuler->SetPhase(m_topRuler->Phase() + n * (m_charWidth + 1));
        m_bottomRuler->SetPhase(m_bottomRuler->Phase() + n * (m_charWidth + 1));
        if (m_selection.IsValid())
            m_selection.Update();
    }
    if (Dy != 0)
        m_yOffset += Dy * m_charHeight;
    viewport()->update();
}
