// The criteria panels on screen: layout, painting, hit testing, the mouse, the keys, the menus,
// the in-place editor, the field picker and field drops.
#include "platform/Exception.h"
#include "platform/classes/RunCommand.h"
#include "platform/classes/DragDrop.h"
#include "platform/classes/Graphics.h"
#include "visual/querybuilder/QBCriteria.h"
#include "visual/querybuilder/QBCriteriaPanel.h"
#include "visual/querybuilder/QBPanelTools.h"
#include "visual/querybuilder/QBParser.h"
#include "visual/querybuilder/QBUtils.h"
#include "visual/querybuilder/QBWorkArea.h"

#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextBlock>
#include <QTreeWidget>

namespace {
// PaintButton takes these as a plain int. The flat look is one grey outline. The raised and sunken
// looks share one drawing and differ in which half is white and which is black.
enum TButtonLook { blFlat, blRaised, blSunken };

// The sunken frame one pixel outside R: grey top and left, white bottom and right.
void SunkenFrame(QPainter &P, const QRect &R)
{
    // Callers pass areas that start one pixel below the row's top and are RowHeight - 2 high, so
    // the frame grown by one pixel still lies within the row's band and leaves the neighbouring
    // rows untouched.
    const QRect f = R.adjusted(-1, -1, 1, 1);
    P.setPen(QColor(128, 128, 128));
    P.drawLine(f.topLeft(), f.topRight());
    P.drawLine(f.topLeft(), f.bottomLeft());
    // The white lines come second, so the two corner pixels they share with the grey lines, bottom
    // left and top right, end up white.
    P.setPen(Qt::white);
    P.drawLine(f.bottomLeft(), f.bottomRight());
    P.drawLine(f.topRight(), f.bottomRight());
}
} // namespace

// ---- the in-place editor ----

TQBConditionEditor::TQBConditionEditor(TQBCriterionPanel *Panel) : QPlainTextEdit(Panel->viewport()), m_panel(Panel)
{
    setObjectName(QStringLiteral("ConditionEditor"));
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setWordWrapMode(QTextOption::NoWrap);
    setFrameShape(QFrame::Box);
    setLineWidth(1);
    // FitEditor resizes the editor to its text after a change, so scroll bars would just take room
    // from an editor that is one line high.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFont(QFont(QStringLiteral("Arial")));
    document()->setDocumentMargin(1);
    setToolTip(tr("Press Shift+Enter to insert field"));
    setContextMenuPolicy(Qt::CustomContextMenu);
    auto *menu = new QMenu(this);
    menu->addAction(tr("Insert field"), this, [this] { m_panel->ShowFieldPicker(); });
    connect(this, &QWidget::customContextMenuRequested, this, [this, menu](const QPoint &P) {
        menu->popup(mapToGlobal(P));
    });
    // Activate fills the text while the editor is hidden and calls FitEditor itself after showing
    // it, so changes to a hidden editor are passed over here.
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (isVisible())
            m_panel->FitEditor();
    });
    hide();
}

// Escape drops the edit, plain Enter commits it, Shift+Enter opens the picker, and Enter with Ctrl
// or Alt inserts a line break, also when Shift is held as well. Enter does not reach the base
// class, which would add a line of its own.
void TQBConditionEditor::keyPressEvent(QKeyEvent *Event)
{
    const int key = Event->key();
    // Enter on the number pad carries Qt's keypad modifier. Without the mask it would not equal
    // NoModifier and would fail to commit.
    const Qt::KeyboardModifiers mods = Event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (key == Qt::Key_Escape) {
        m_panel->CancelEditor();
        return;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (mods == Qt::NoModifier)
            QBRun([this] { m_panel->CommitEditor(); });
        else if (mods == Qt::ShiftModifier)
            m_panel->ShowFieldPicker();
        else if (mods & (Qt::ControlModifier | Qt::AltModifier))
            insertPlainText(QStringLiteral("\n"));
        return;
    }
    // Some other key combinations, such as Ctrl+M, can also arrive with a line end as their text.
    // They are swallowed here, so that they do not break the line.
    if (Event->text() == QLatin1String("\r") || Event->text() == QLatin1String("\n"))
        return;
    QPlainTextEdit::keyPressEvent(Event);
}

// Leaving the editor commits it, with two exceptions: a popup such as the editor's own menu took
// the focus, or the field picker is showing. ShowFieldPicker therefore shows the picker before it
// moves the focus there. After Escape or Enter m_edited is already null, so the commit called from
// here does nothing.
void TQBConditionEditor::focusOutEvent(QFocusEvent *Event)
{
    QPlainTextEdit::focusOutEvent(Event);
    if (Event->reason() != Qt::PopupFocusReason && !m_panel->FieldPicker()->isVisible())
        QBRun([this] { m_panel->CommitEditor(); });
}

// ---- the panel ----

TQBCriterionPanel::TQBCriterionPanel(QWidget *Owner, bool Having)
    : QAbstractScrollArea(Owner), m_having(Having), m_rows(std::make_unique<TQBCriterionRows>(this, nullptr))
{
    if (!Owner)
        throw Exception(tr("Invalid parent for conditions panel"));
    setObjectName(Having ? QStringLiteral("HavingPanel") : QStringLiteral("WherePanel"));
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::NoFrame);
    // Without tracking, Qt reports moves only while a button is held, and neither the raised look
    // under the mouse nor the pointing hand would follow the mouse.
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    m_font = QFont(QStringLiteral("Arial"));
    // LayoutRow measures captions and values with this font and PaintRow draws them with it. The
    // two must stay the same, or the texts would no longer fit their areas.
    m_boldFont = m_font;
    m_boldFont.setBold(true);
    m_boldFont.setUnderline(true);

    m_editor = new TQBConditionEditor(this);
    TCustomQueryBuilder *builder = Builder();
    // The picker may reach beyond the panel: it lies on the builder.
    m_picker = new QTreeWidget(builder ? static_cast<QWidget *>(builder) : Owner);
    m_picker->setObjectName(Having ? QStringLiteral("HavingFieldPicker") : QStringLiteral("WhereFieldPicker"));
    m_picker->setHeaderHidden(true);
    m_picker->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_picker->setSortingEnabled(true);
    m_picker->sortByColumn(0, Qt::AscendingOrder);
    m_picker->setFrameShape(QFrame::WinPanel);
    m_picker->hide();
    // The filter gives filterEvent the tree's Enter, Escape and loss of focus, which the tree's
    // signals do not tell apart.
    m_picker->installEventFilter(this);
    connect(m_picker, &QTreeWidget::itemDoubleClicked, this, [this] { ChooseField(); });

    // The actions carry no area of their own. Both ways into them set m_clicked first:
    // mouseReleaseEvent before it opens this menu, and keyPressEvent before it calls the same
    // methods directly.
    m_rowMenu = new QMenu(this);
    m_addAction = m_rowMenu->addAction(tr("Add condition"), this, [this] { QBRun([this] { AddCondition(); }); });
    m_composeAction = m_rowMenu->addAction(tr("Make compose condition"), this,
                                           [this] { QBRun([this] { MakeComposeCondition(); }); });
    m_deleteAction = m_rowMenu->addAction(tr("Delete condition"), this,
                                          [this] { QBRun([this] { DeleteCondition(); }); });
    m_rowMenu->addSeparator();
    m_expandAction = m_rowMenu->addAction(tr("Expand condition"), this,
                                          [this] { QBRun([this] { ToggleCondition(); }); });
    m_kindMenu = new QMenu(this);
    m_aggregateMenu = new QMenu(this);
    m_operatorMenu = new QMenu(this);

    // Positions arrive relative to the panel and are mapped to the viewport here. ControlAt adds
    // the scroll offsets later, so they must not be added at this point.
    m_drag = TDragControl::Attach(this, viewport());
    m_drag->OnDragOver = [this](QWidget *, QWidget *Source, const QPoint &Pos, TDragState State, bool &Accept) {
        DragOver(Source, viewport()->mapFrom(this, Pos), State, Accept);
    };
    m_drag->OnDragDrop = [this](QWidget *, QWidget *Source, const QPoint &Pos) {
        DragDrop(Source, viewport()->mapFrom(this, Pos));
    };
}

TQBCriterionPanel::~TQBCriterionPanel()
{
    // The model may be gone already: nothing is committed from here on.
    m_editorBusy = true;
    m_edited = nullptr;
    // The picker is a child of the builder or the owner, so Qt does not delete it along with this
    // panel.
    if (m_picker && m_picker->parent() != this)
        delete m_picker;
}

// Where this is false, LayoutRow gives the aggregate areas, 1 and 4, no width, and hit testing,
// painting and the arrow keys then pass over them.
bool TQBCriterionPanel::ShowAggregates() const
{
    return m_having && m_query && m_query->Aggregates().Count() > 0;
}

// ---- layout ----

namespace {
// The characters of numbers and row numbers, by their index in the table of widths.
int NumberCharIndex(QChar C)
{
    // The indexes must match the order of the characters in TextWidth's table: the digits at 0 to
    // 9, the point at 10 and the minus sign at 11. Other characters give -1, which sends the text
    // to the cache.
    const char16_t u = C.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    return u == '.' ? 10 : u == '-' ? 11 : -1;
}
} // namespace

// A width comes from one of three places: the sum of character advances for numbers, the cache for
// texts seen before, or a fresh measurement, which is then cached. Bold and plain have their own
// tables, since their widths differ.
int TQBCriterionPanel::TextWidth(const QString &Text, bool Bold) const
{
    // Numbers are mostly new texts: where the font sets every pair of their characters at the sum
    // of the two advances (no kerning between them), a number's width is its characters' sum.
    TNumberWidths &digits = m_numberWidths[Bold ? 1 : 0];
    if (!digits.Known) {
        const QFontMetrics metrics(Bold ? m_boldFont : m_font);
        const QFontMetricsF exact(Bold ? m_boldFont : m_font);
        const QString chars = QStringLiteral("0123456789.-");
        digits.Known = true;
        digits.Additive = true;
        for (qsizetype i = 0; i < chars.size(); ++i)
            digits.Width[i] = exact.horizontalAdvance(chars.at(i));
        // All 144 ordered pairs of the twelve characters are measured, until one differs from its
        // rounded sum. One such pair turns the shortcut off for this font, and numbers then go
        // through the cache like other texts.
        for (qsizetype i = 0; i < chars.size() && digits.Additive; ++i)
            for (qsizetype k = 0; k < chars.size() && digits.Additive; ++k)
                digits.Additive = metrics.horizontalAdvance(QString(chars.at(i)) + chars.at(k)) ==
                                  qRound(digits.Width[i] + digits.Width[k]);
    }
    if (digits.Additive && !Text.isEmpty()) {
        qreal width = 0;
        bool number = true;
        for (const QChar c : Text) {
            const int index = NumberCharIndex(c);
            if (index < 0) {
                number = false;
                break;
            }
            width += digits.Width[index];
        }
        if (number)
            return qRound(width);
    }
    QHash<QString, int> &widths = m_widths[Bold ? 1 : 0];
    if (const auto it = widths.constFind(Text); it != widths.cend())
        return *it;
    // Texts other than numbers mostly repeat; the cache keeps a bounded number of them.
    if (widths.size() > 200000)
        widths.clear();
    const int width = QFontMetrics(Bold ? m_boldFont : m_font).horizontalAdvance(Text);
    widths.insert(Text, width);
    return width;
}

void TQBCriterionPanel::Layout(TQBCriterionRow *Row, int X)
{
    LayoutRow(Row, X, Row->Path());
}

// Places a row and everything below it, in coordinates of the unscrolled content; the scroll
// offsets are taken off when painting. The path is handed down, so that Path() is asked just once,
// by Layout. If RowHeight were 20, a number 12 pixels wide at X = 10 would get a width of 32, and
// the next area would start at 10 + 32 + 5 = 47.
void TQBCriterionPanel::LayoutRow(TQBCriterionRow *Row, int X, const QString &Path)
{
    TQBControl *number = Row->Controls[0].get();
    number->SetText(Path);
    number->Left = X;
    number->Width = RowHeight + TextWidth(Path, true);
    int next = X + number->Width + 5;
    if (Row->IsGroup()) {
        TQBControl *caption = Row->Controls[1].get();
        // A collapsed group keeps a blank caption. Its width is that of one space, so the caption
        // can still be hit and reached by the keys, and the group can be opened again.
        caption->SetText(Row->Expanded ? Row->GroupCaption : QStringLiteral(" "));
        caption->Left = next;
        caption->Width = TextWidth(caption->Text(), true);
        // A group uses just its number and its caption. The remaining areas are closed up behind
        // the caption with no width, so that nothing paints or hits them.
        for (size_t i = 2; i < Row->Controls.size(); ++i) {
            Row->Controls[i]->Left = caption->Left + caption->Width;
            Row->Controls[i]->Width = 0;
        }
    } else {
        const bool aggregates = ShowAggregates();
        const QString texts[] = {Row->LeftAggregate, Row->LeftText,
                                 Row->Operator ? Row->Operator->Caption : QStringLiteral(" "), Row->RightAggregate};
        for (int i = 1; i <= 4; ++i) {
            TQBControl *c = Row->Controls[size_t(i)].get();
            c->SetText(texts[i - 1]);
            c->Left = next;
            // A hidden aggregate gets its text but neither a width nor the gap of 5, so the left
            // text moves up directly behind the number.
            const bool shown = (i != 1 && i != 4) || aggregates;
            c->Width = shown ? TextWidth(c->Text(), true) : 0;
            if (shown)
                next += c->Width + 5;
        }
        // The relation text stands between two values. Even a missing one counts as a space, and
        // it is measured in the plain font because PaintRow draws it in that font.
        const QString relate = Row->Operator && !Row->Operator->Relate.isEmpty() ? Row->Operator->Relate
                                                                                 : QStringLiteral(" ");
        const int relateWidth = TextWidth(relate, false);
        // The values start at control 5. The loop ends at the shorter of the two lists, so a row
        // whose controls and values differ in number is not read past its end.
        for (int i = 0; i < Row->Values.size() && 5 + i < int(Row->Controls.size()); ++i) {
            TQBControl *c = Row->Controls[size_t(5 + i)].get();
            c->SetText(Row->Values[i]);
            c->Left = next;
            c->Width = TextWidth(c->Text(), true);
            next += c->Width + relateWidth + 5;
        }
    }
    // The children's numbers extend this one (the top row's own is a blank).
    const QString base = Row->IsTop() ? QString() : Path;
    // The second child of the row numbered 1. becomes 1.2. and stands one Indent further right.
    // Rows under a collapsed group are laid out too; VisibleRows leaves them out afterwards.
    for (int i = 0; i < Row->Rows()->Count(); ++i)
        LayoutRow(Row->Rows()->Items(i), X + Indent, base + QString::number(i + 1) + QLatin1Char('.'));
}

// This sets positions but neither scroll ranges nor a repaint. Follow it with UpdateScrollRanges,
// which does both.
void TQBCriterionPanel::LayoutAll()
{
    for (int i = 0; i < m_rows->Count(); ++i)
        Layout(m_rows->Items(i), Indent);
}

// Lists the rows from top to bottom as they appear, parents before children, leaving out what lies
// under a collapsed row. A row's index here times RowHeight is its top in the content. Painting,
// hit testing, scrolling and the arrow keys all depend on this order.
QList<TQBCriterionRow *> TQBCriterionPanel::VisibleRows() const
{
    QList<TQBCriterionRow *> rows;
    std::function<void(TQBCriterionRows *)> walk = [&](TQBCriterionRows *Rows) {
        for (int i = 0; i < Rows->Count(); ++i) {
            TQBCriterionRow *row = Rows->Items(i);
            rows << row;
            if (row->Expanded)
                walk(row->Rows());
        }
    };
    walk(m_rows.get());
    return rows;
}

int TQBCriterionPanel::RowTop(const TQBCriterionRow *Row) const
{
    const int index = int(VisibleRows().indexOf(const_cast<TQBCriterionRow *>(Row)));
    // A row that is not visible is placed one row above the content, out of the viewport. If
    // RowHeight were 20 and the panel scrolled by 30, the third visible row would have its top at
    // 2 * 20 - 30 = 10.
    return index < 0 ? -RowHeight - verticalScrollBar()->value() : index * RowHeight - verticalScrollBar()->value();
}

QRect TQBCriterionPanel::AreaRect(const TQBControl *Area) const
{
    return QRect(Area->Left - horizontalScrollBar()->value(), RowTop(Area->Row()), Area->Width, RowHeight);
}

TQBControl *TQBCriterionPanel::ControlAt(const QPoint &P) const
{
    const int y = P.y() + verticalScrollBar()->value();
    const int x = P.x() + horizontalScrollBar()->value();
    // Integer division rounds towards zero, so without this test a point just above the content
    // would count as being in the first row.
    if (y < 0)
        return nullptr;
    const QList<TQBCriterionRow *> rows = VisibleRows();
    const int index = y / RowHeight;
    if (index >= rows.size())
        return nullptr;
    // An area includes its left edge and excludes its right one. The gaps between areas belong to
    // none and give null.
    for (const auto &c : rows[index]->Controls)
        if (c->Width > 0 && x >= c->Left && x < c->Left + c->Width)
            return c.get();
    return nullptr;
}

// The range is what does not fit: 30 rows of 20 pixels in a viewport 400 high give 0 to 200. Qt
// pulls the current value into the new range. Call this after a change of layout or of expanded
// rows, as it also asks for the repaint.
void TQBCriterionPanel::UpdateScrollRanges()
{
    const QList<TQBCriterionRow *> rows = VisibleRows();
    int right = 0;
    for (const TQBCriterionRow *row : rows)
        for (const auto &c : row->Controls)
            right = std::max(right, c->Left + c->Width);
    const int height = int(rows.size()) * RowHeight;
    verticalScrollBar()->setRange(0, std::max(0, height - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(RowHeight);
    horizontalScrollBar()->setRange(0, std::max(0, right - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setSingleStep(RowHeight);
    viewport()->update();
}

void TQBCriterionPanel::resizeEvent(QResizeEvent *Event)
{
    QAbstractScrollArea::resizeEvent(Event);
    UpdateScrollRanges();
}

// ---- painting ----

void TQBCriterionPanel::PaintButton(QPainter &P, const QRect &R, const QString &Text, int Look)
{
    QPainterPath outline;
    const qreal radius = R.height() / 2.0;
    // The half pixel puts the one-pixel pen on pixel centres, so the smoothed outline stays sharp.
    // A radius of half the height makes the ends round.
    outline.addRoundedRect(QRectF(R).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    P.save();
    P.setRenderHint(QPainter::Antialiasing);
    P.setBrush(Qt::NoBrush);
    if (Look == blFlat) {
        P.setPen(QColor(128, 128, 128));
        P.drawPath(outline);
    } else {
        // Light falls from the top left: the upper-left half of the outline in one colour, the
        // lower-right half in the other.
        const QColor upper = Look == blRaised ? QColor(Qt::white) : QColor(Qt::black);
        const QColor lower = Look == blRaised ? QColor(Qt::black) : QColor(Qt::white);
        // The two triangles share the diagonal from bottom left to top right and reach one pixel
        // beyond the button, so that the clip does not cut the outer edge of the outline.
        const QPolygon upperLeft({R.topLeft() - QPoint(1, 1), R.topRight() + QPoint(1, -1), R.bottomLeft() + QPoint(-1, 1)});
        const QPolygon lowerRight({R.topRight() + QPoint(1, -1), R.bottomRight() + QPoint(1, 1), R.bottomLeft() + QPoint(-1, 1)});
        P.setClipRegion(QRegion(upperLeft));
        P.setPen(upper);
        P.drawPath(outline);
        P.setClipRegion(QRegion(lowerRight));
        P.setPen(lower);
        P.drawPath(outline);
        P.setClipping(false);
    }
    // Brings back the caller's clip, brush and smoothing. The font and pen for the text are set
    // after this, since the restore would undo them.
    P.restore();
    P.setFont(m_font);
    P.setPen(Qt::black);
    P.drawText(R, Qt::AlignCenter, Text);
}

void TQBCriterionPanel::PaintRow(QPainter &P, TQBCriterionRow *Row, int Top)
{
    TCustomQueryBuilder *builder = Builder();
    const TQBPalette *palette = builder ? builder->Palette() : nullptr;
    // A panel without a builder still paints, with these fixed colours. The palette is used
    // further down only behind a test of the builder.
    const QColor itemText = palette ? ColorToQColor(palette->ConditionItemText()) : QColor(0, 0, 128);
    const QColor plainText = palette ? ColorToQColor(palette->ConditionText()) : QColor(Qt::black);
    const int hs = horizontalScrollBar()->value();
    const QRect band(0, Top, viewport()->width(), RowHeight);
    P.fillRect(band, this->palette().window());
    if (builder && builder->Options().contains(qboRowSelect) && m_active && m_active->Row() == Row) {
        P.fillRect(band, ColorToQColor(palette->ActiveCondition()));
        P.setPen(Qt::black);
        P.drawRect(band.adjusted(0, 0, -1, -1));
    }

    const TQBControl *number = Row->Controls[0].get();
    const TQBButtonStyle style = builder ? builder->Style()->ButtonStyle() : qbsFlat;
    int look = style == qbsFlat ? blFlat : style == qbs3DLook ? blRaised : blSunken;
    // The pressed look comes before the one under the mouse, as a pressed button usually has the
    // mouse over it too. Only the flat style lifts a button under the mouse; the other styles keep
    // their look.
    if (m_pressedButton == number)
        look = blSunken;
    else if (style == qbsFlat && m_hot == number)
        look = blRaised;
    PaintButton(P, QRect(number->Left - hs, Top + 1, number->Width, RowHeight - 2), number->Text(), look);

    const auto areaRect = [&](const TQBControl *C) { return QRect(C->Left - hs, Top + 1, C->Width, RowHeight - 2); };
    if (Row->IsGroup()) {
        const TQBControl *caption = Row->Controls[1].get();
        if (m_active == caption || m_dropTarget == caption)
            SunkenFrame(P, areaRect(caption));
        // A collapsed group shows no more than its number and, where it is active or a drop
        // target, the frame around its blank caption.
        if (Row->Expanded) {
            P.setFont(m_boldFont);
            P.setPen(itemText);
            P.drawText(QRect(caption->Left - hs, Top, caption->Width + 1, RowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                       caption->Text());
            P.setFont(m_font);
            P.setPen(plainText);
            P.drawText(QRect(caption->Left - hs + caption->Width, Top, viewport()->width(), RowHeight),
                       Qt::AlignLeft | Qt::AlignVCenter, tr(" of following are met"));
        }
        return;
    }
    const QString relate = Row->Operator ? Row->Operator->Relate : QString();
    for (size_t i = 1; i < Row->Controls.size(); ++i) {
        const TQBControl *c = Row->Controls[i].get();
        if (c->Width <= 0)
            continue;
        if (m_active == c || m_dropTarget == c)
            SunkenFrame(P, areaRect(c));
        P.setFont(m_boldFont);
        P.setPen(itemText);
        P.drawText(QRect(c->Left - hs, Top, c->Width + 1, RowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                   c->Text().isEmpty() ? QStringLiteral(" ") : c->Text());
        // LayoutRow left room for the relation text behind each value. It is drawn only where
        // another control follows, so the last value has none after it.
        if (i >= 5 && i + 1 < Row->Controls.size() && !relate.isEmpty()) {
            const TQBControl *next = Row->Controls[i + 1].get();
            P.setFont(m_font);
            P.setPen(plainText);
            P.drawText(QRect(c->Left + c->Width - hs, Top, next->Left - c->Left - c->Width, RowHeight),
                       Qt::AlignCenter, relate);
        }
    }
}

void TQBCriterionPanel::paintEvent(QPaintEvent *)
{
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), palette().window());
    p.setBackgroundMode(Qt::TransparentMode);
    // The position moves on for rows outside the viewport as well. Skipping that step together
    // with the painting would draw the later rows too high.
    int top = -verticalScrollBar()->value();
    for (TQBCriterionRow *row : VisibleRows()) {
        if (top + RowHeight > 0 && top < viewport()->height())
            PaintRow(p, row, top);
        top += RowHeight;
    }
    if (hasFocus()) {
        QPen pen(Qt::black, 1, Qt::DotLine);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRect(viewport()->rect().adjusted(0, 0, -1, -1));
    }
}

void TQBCriterionPanel::focusInEvent(QFocusEvent *Event)
{
    QAbstractScrollArea::focusInEvent(Event);
    viewport()->update();
}

void TQBCriterionPanel::focusOutEvent(QFocusEvent *Event)
{
    QAbstractScrollArea::focusOutEvent(Event);
    viewport()->update();
}

// False tells Qt that the focus stays here, so Tab does not leave the panel and goes on to
// keyPressEvent as an ordinary key.
bool TQBCriterionPanel::focusNextPrevChild(bool)
{
    return false;
}

void TQBCriterionPanel::SetActiveControl(TQBControl *Control)
{
    m_active = Control;
    viewport()->update();
}

// ---- the mouse ----

void TQBCriterionPanel::mouseMoveEvent(QMouseEvent *Event)
{
    TQBControl *c = ControlAt(Event->position().toPoint());
    if (c != m_hot) {
        m_hot = c;
        // While the left button is held, the number button keeps its pressed look even when the
        // mouse leaves it; mouseReleaseEvent clears it.
        if (!(Event->buttons() & Qt::LeftButton))
            m_pressedButton = nullptr;
        viewport()->update();
    }
    if (c)
        viewport()->setCursor(Qt::PointingHandCursor);
    else
        viewport()->unsetCursor();
}

void TQBCriterionPanel::mousePressEvent(QMouseEvent *Event)
{
    if (Event->button() != Qt::LeftButton)
        return;
    // The order matters. With the picker hidden, moving the focus to the panel makes the editor
    // commit, since a visible picker would hold that back. ControlAt is asked only after that, so
    // it sees the rows as the commit left them.
    HideFieldPicker(false);
    setFocus(Qt::MouseFocusReason);
    m_editor->hide();
    TQBControl *c = ControlAt(Event->position().toPoint());
    m_hot = c;
    // A number button can be pressed but does not become the active area, so the keyboard position
    // stays where it was.
    if (c && c->Index() != 0 && c != m_active)
        m_active = c;
    if (c && c->Index() == 0)
        m_pressedButton = c;
    viewport()->update();
}

void TQBCriterionPanel::mouseReleaseEvent(QMouseEvent *Event)
{
    if (Event->button() != Qt::LeftButton)
        return;
    TQBControl *c = ControlAt(Event->position().toPoint());
    m_pressedButton = nullptr;
    viewport()->update();
    if (!c || c != m_hot) {
        m_hot = c;
        return;
    }
    m_clicked = c;
    if (c->Index() == 0) {
        TQBCriterionRow *row = c->Row();
        // The top row can be neither deleted nor collapsed, and only a plain condition can be
        // turned into a composed one. The states are set anew before each popup because one menu
        // serves every row.
        m_composeAction->setEnabled(!row->IsGroup());
        m_deleteAction->setEnabled(!row->IsTop());
        m_expandAction->setEnabled(!row->IsTop() && row->IsGroup());
        m_expandAction->setText(row->IsGroup() && row->Expanded ? tr("Collapse condition") : tr("Expand condition"));
        const QRect r = AreaRect(c);
        m_rowMenu->popup(viewport()->mapToGlobal(QPoint(r.left(), r.bottom() + 1)));
        return;
    }
    Activate(c);
}

void TQBCriterionPanel::PopupAt(QMenu *Menu, const QRect &Area)
{
    if (!Menu->isEmpty())
        Menu->popup(viewport()->mapToGlobal(QPoint(Area.left(), Area.bottom() + 1)));
}

// Opens what belongs to an area, for a click and for Enter alike: the kind menu or the expansion
// of a group, the aggregate or operator menu, or the editor over the left text or a value.
// m_clicked is set first because the menus open without blocking and their handlers run later.
void TQBCriterionPanel::Activate(TQBControl *Area)
{
    m_clicked = Area;
    TQBCriterionRow *row = Area->Row();
    const int index = Area->Index();
    const QRect r = AreaRect(Area);
    viewport()->unsetCursor();
    if (row->IsGroup()) {
        if (row->Expanded)
            PopupAt(m_kindMenu, r);
        else if (row->Rows()->Count() > 0) {
            row->Expanded = true;
            // Expanding changes the caption from a blank to the group's text, and with it the
            // widths, so the rows must be laid out before the scroll ranges are worked out.
            LayoutAll();
            UpdateScrollRanges();
        }
        return;
    }
    if (index == 1 || index == 4) {
        PopupAt(m_aggregateMenu, r);
        return;
    }
    if (index == 3) {
        // The menu is built anew on each opening, so it follows the query's current operators. The
        // action keeps the index by value, since it runs long after the loop has ended.
        m_operatorMenu->clear();
        if (m_query)
            for (int i = 0; i < m_query->Operators()->Count(); ++i)
                m_operatorMenu->addAction(m_query->Operators()->Items(i)->Caption, this,
                                          [this, i] { QBRun([&] { ChooseOperator(i); }); });
        PopupAt(m_operatorMenu, r);
        return;
    }
    if (index != 2 && index < 5)
        return;
    // The picker is filled now, so that Shift+Enter shows it at once.
    m_picker->clear();
    // The picker is at least 150 wide and widens to its longest column name plus 85: a name of 120
    // pixels gives 205.
    int width = 150;
    if (TCustomQueryBuilder *builder = Builder()) {
        const QFontMetrics fm(m_picker->font());
        const QList<QPixmap> &images = builder->Images();
        for (const TQBTable *box : builder->WorkArea()->Tables()) {
            auto *node = new QTreeWidgetItem(m_picker, {box->GetName()});
            if (!images.isEmpty())
                node->setIcon(0, images.value(0));
            for (const TQBListItem *line : box->Lines()) {
                if (line->Kind() != TQBListItem::KindColumn)
                    continue;
                auto *field = new QTreeWidgetItem(node, {line->Name()});
                field->setIcon(0, images.value(1));
                width = std::max(width, fm.horizontalAdvance(line->Name()) + 85);
            }
        }
    }
    m_picker->expandAll();
    m_picker->resize(width, 150);
    m_edited = Area;
    m_editor->setGeometry(r.left(), r.top() + 2, std::max(Area->Width, 10), RowHeight);
    // m_edited already names the new area while the editor may still hold the old text. The flag
    // keeps a commit from writing that text into the new area.
    m_editorBusy = true;
    // QList's value() gives an empty string for an index beyond the list, so an area without a
    // stored value opens empty.
    m_editor->setPlainText(index == 2 ? row->LeftText : row->Values.value(index - 5));
    m_editorBusy = false;
    m_editor->show();
    FitEditor();
    m_editor->setFocus();
    m_editor->selectAll();
}

// ---- the in-place editor and the field picker ----

void TQBCriterionPanel::FitEditor()
{
    if (!m_edited)
        return;
    const QString text = m_editor->toPlainText();
    const QStringList lines = text.split(QLatin1Char('\n'));
    const QFontMetrics fm(m_editor->font());
    int widest = 0;
    for (const QString &line : lines)
        widest = std::max(widest, fm.horizontalAdvance(line));
    const int height = 4 + fm.lineSpacing() * int(std::max<qsizetype>(1, lines.size()));
    const int width = widest + 10;
    m_editor->resize(width, height);
    const int diff = width - m_edited->Width;
    if (diff != 0) {
        // The areas after the edited one make room for the editor.
        for (auto &c : m_edited->Row()->Controls)
            if (c->Index() > m_edited->Index())
                c->Left += diff;
        m_edited->Width = width;
        viewport()->update();
    }
}

// The area is taken out of m_edited before the editor is hidden, because hiding it takes its focus
// away and focusOutEvent calls this again. The second call then finds nothing to do, and the text
// is set once.
void TQBCriterionPanel::CommitEditor()
{
    if (!m_edited || m_editorBusy)
        return;
    m_editorBusy = true;
    TQBControl *area = std::exchange(m_edited, nullptr);
    QString text = m_editor->toPlainText().trimmed();
    if (text.isEmpty())
        text = QStringLiteral("         ");
    m_editor->hide();
    m_editorBusy = false;
    SetAreaText(area, text);
}

// Hides the editor without reading its text. FitEditor has changed the area's width and moved the
// ones behind it, so the row is reported as changed even though its values are not.
void TQBCriterionPanel::CancelEditor()
{
    if (m_editorBusy)
        return;
    m_editorBusy = true;
    TQBControl *area = std::exchange(m_edited, nullptr);
    m_editor->hide();
    m_editorBusy = false;
    if (area)
        RowChanged(area->Row());
    setFocus();
}

void TQBCriterionPanel::ShowFieldPicker()
{
    if (!m_edited || !m_editor->isVisible())
        return;
    // The picker is a child of the builder or the owner, not of the viewport, so the editor and
    // the panel's bottom edge are both mapped to that widget before they are compared.
    QWidget *host = m_picker->parentWidget();
    const QRect editor(m_editor->mapTo(host, QPoint(0, 0)), m_editor->size());
    const int panelBottom = mapTo(host, QPoint(0, height())).y();
    int top = editor.bottom() + 1;
    // The picker goes below the editor unless it would pass the panel's bottom. With the editor
    // ending at 180, a picker 150 high and the panel ending at 300, 181 + 150 is too much, so it
    // goes above.
    if (top + m_picker->height() > panelBottom)
        top = editor.top() - m_picker->height();
    m_picker->move(editor.left(), top);
    // Show before moving the focus: the editor's focusOutEvent looks at the picker's visibility
    // and would otherwise commit and close the editor.
    m_picker->show();
    m_picker->raise();
    m_picker->setFocus();
    if (!m_picker->currentItem() && m_picker->topLevelItemCount() > 0)
        m_picker->setCurrentItem(m_picker->topLevelItem(0));
}

QString TQBCriterionPanel::QuoteReference(const QString &Box, const QString &Field) const
{
    if (!m_query)
        return Box + QLatin1Char('.') + Field;
    // Box and field are converted and quoted separately, and the dot between them is added last,
    // so it remains the one separator between the two parts.
    return m_query->QuoteName(DotsToTabs(Box)) + QLatin1Char('.') + m_query->QuoteName(DotsToTabs(Field));
}

void TQBCriterionPanel::ChooseField()
{
    // Hiding the picker can take its focus away, which leads back here through filterEvent. A
    // hidden picker ends that second call, so the field is not inserted twice.
    if (!m_picker->isVisible())
        return;
    QTreeWidgetItem *item = m_picker->currentItem();
    m_picker->hide();
    // Only a field has a parent and no children. A box without columns has no children either, but
    // it stands at the top level and inserts nothing.
    if (item && item->childCount() == 0 && item->parent()) {
        const QString ref = QuoteReference(item->parent()->text(0), item->text(0));
        QTextCursor cursor = m_editor->textCursor();
        const QString text = m_editor->toPlainText();
        const int start = cursor.selectionStart();
        const int end = cursor.selectionEnd();
        // The whole text after the selection stays.
        m_editor->setPlainText(text.left(start) + ref + text.mid(end));
        cursor = m_editor->textCursor();
        // setPlainText puts the cursor at the start, so it is moved behind the inserted reference,
        // where typing can go on.
        cursor.setPosition(start + int(ref.size()));
        m_editor->setTextCursor(cursor);
    }
    if (m_editor->isVisible())
        m_editor->setFocus();
}

void TQBCriterionPanel::HideFieldPicker(bool FocusEditor)
{
    m_picker->hide();
    if (FocusEditor && m_editor->isVisible())
        m_editor->setFocus();
}

// The handlers' errors are shown here: between the panel's own handlers, a filter or the viewport
// and the application object lie Qt's event frames, built without exception support, which free
// nothing an exception passes.
bool TQBCriterionPanel::event(QEvent *Event)
{
    return HandledShowingErrors([&] { return QAbstractScrollArea::event(Event); });
}

bool TQBCriterionPanel::eventFilter(QObject *Watched, QEvent *Event)
{
    return HandledShowingErrors([&] { return filterEvent(Watched, Event); });
}

bool TQBCriterionPanel::viewportEvent(QEvent *Event)
{
    return HandledShowingErrors([&] { return QAbstractScrollArea::viewportEvent(Event); });
}

// Enter and leaving the tree both take the current field, while Escape goes back to the editor
// without inserting. The two keys return true, so that the tree does not handle them as well.
bool TQBCriterionPanel::filterEvent(QObject *Watched, QEvent *Event)
{
    if (Watched == m_picker) {
        if (Event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(Event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                ChooseField();
                return true;
            }
            if (key == Qt::Key_Escape) {
                HideFieldPicker(true);
                return true;
            }
        } else if (Event->type() == QEvent::FocusOut && static_cast<QFocusEvent *>(Event)->reason() != Qt::PopupFocusReason) {
            ChooseField();
        }
    }
    return QAbstractScrollArea::eventFilter(Watched, Event);
}

// ---- the keys ----

TQBControl *TQBCriterionPanel::Step(TQBControl *From, int Key, Qt::KeyboardModifiers)
{
    // Finds the neighbouring area without asking whether it can be used; keyPressEvent repeats the
    // step until one can. Left and Right run on into the previous or next visible row and pass
    // over the number button at index 0. Null means there is no row that way.
    TQBCriterionRow *row = From->Row();
    const int index = From->Index();
    const QList<TQBCriterionRow *> rows = VisibleRows();
    const int at = int(rows.indexOf(row));
    TQBCriterionRow *prev = at > 0 ? rows[at - 1] : nullptr;
    TQBCriterionRow *next = at >= 0 && at + 1 < rows.size() ? rows[at + 1] : nullptr;
    switch (Key) {
    case Qt::Key_Left:
        if (index > 1)
            return row->Control(index - 1);
        return prev ? prev->Controls.back().get() : nullptr;
    case Qt::Key_Right:
        if (index + 1 < int(row->Controls.size()))
            return row->Control(index + 1);
        return next ? next->Control(1) : nullptr;
    case Qt::Key_Up:
    case Qt::Key_Down: {
        TQBCriterionRow *target = Key == Qt::Key_Up ? prev : next;
        if (!target)
            return nullptr;
        if (target->IsGroup())
            return target->Control(1);
        // The column is kept where the target row has it. From index 6 to a row with six controls,
        // the step lands on its last one, index 5.
        return target->Control(std::min(index, int(target->Controls.size()) - 1));
    }
    default:
        return nullptr;
    }
}

void TQBCriterionPanel::ScrollIntoView(TQBControl *Area)
{
    const int index = int(VisibleRows().indexOf(Area->Row()));
    const int top = index * RowHeight;
    QScrollBar *v = verticalScrollBar();
    // The bottom and right edges are dealt with first, the top and left ones last, so an area
    // larger than the viewport shows its beginning. If RowHeight were 20, row index 7 in an
    // unscrolled viewport 100 high would scroll to 160 - 100 = 60.
    if (top + RowHeight > v->value() + viewport()->height())
        v->setValue(top + RowHeight - viewport()->height());
    if (top < v->value())
        v->setValue(top);
    QScrollBar *h = horizontalScrollBar();
    if (Area->Left + Area->Width > h->value() + viewport()->width())
        h->setValue(Area->Left + Area->Width - viewport()->width());
    if (Area->Left < h->value())
        h->setValue(Area->Left);
}

void TQBCriterionPanel::keyPressEvent(QKeyEvent *Event)
{
    if (!m_active) {
        QAbstractScrollArea::keyPressEvent(Event);
        return;
    }
    int key = Event->key();
    const Qt::KeyboardModifiers mods = Event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    TQBCriterionRow *row = m_active->Row();
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Activate(m_active);
        return;
    case Qt::Key_Insert:
        m_clicked = m_active;
        // Ctrl+Insert on a plain condition makes it a composed one. On a group it adds a
        // condition, as Insert without Ctrl does.
        if (!row->IsGroup() && mods == Qt::ControlModifier)
            MakeComposeCondition();
        else
            AddCondition();
        return;
    case Qt::Key_Delete:
        // Delete needs Ctrl to take effect. Alone it is swallowed and changes nothing.
        if (mods == Qt::ControlModifier) {
            m_clicked = m_active;
            DeleteCondition();
        }
        return;
    case Qt::Key_Left:
    case Qt::Key_Right:
        // Ctrl with either arrow toggles a group. On a plain condition Ctrl makes no difference,
        // and the arrow moves as usual.
        if (row->IsGroup() && mods == Qt::ControlModifier) {
            m_clicked = m_active;
            ToggleCondition();
            return;
        }
        [[fallthrough]];
    case Qt::Key_Up:
    case Qt::Key_Down: {
        TQBControl *c = m_active;
        // Areas without width and group number buttons are passed over; the walk ends at the
        // first or last area.
        for (int guard = 0; guard < 10000; ++guard) {
            TQBControl *n = Step(c, key, mods);
            if (!n)
                return;
            c = n;
            // For example, with aggregates hidden, Left from the left text first meets area 1,
            // which has no width, and goes on to the last area of the row above.
            if (c->Width > 0 && (!c->Row()->IsGroup() || c->Index() == 1)) {
                SetActiveControl(c);
                ScrollIntoView(c);
                return;
            }
            // After a vertical step onto an area that cannot be used, the search goes on to the
            // right. Repeating the vertical step would skip the whole row.
            if (key == Qt::Key_Up || key == Qt::Key_Down)
                key = Qt::Key_Right;
        }
        return;
    }
    default:
        QAbstractScrollArea::keyPressEvent(Event);
    }
}

// ---- field drops ----

void TQBCriterionPanel::SetDropTarget(TQBControl *Target)
{
    // Drag events keep coming while the mouse moves, so the viewport is repainted only when the
    // target changes.
    if (Target == m_dropTarget)
        return;
    m_dropTarget = Target;
    viewport()->update();
}

void TQBCriterionPanel::DragOver(QWidget *Source, const QPoint &P, TDragState State, bool &Accept)
{
    Accept = false;
    if (State == TDragState::dsDragLeave) {
        SetDropTarget(nullptr);
        return;
    }
    TQBControl *c = QBDraggedField(Source) ? ControlAt(P) : nullptr;
    // Fields can be dropped on the left text and on the values of a plain condition. Accepting and
    // framing go together, so the frame appears just where a drop will work. DragDrop makes the
    // same test, and the two must stay alike.
    if (c && !c->Row()->IsGroup() && (c->Index() == 2 || c->Index() >= 5)) {
        Accept = true;
        SetDropTarget(c);
    } else {
        SetDropTarget(nullptr);
    }
}

void TQBCriterionPanel::DragDrop(QWidget *Source, const QPoint &P)
{
    // The source and the area are looked up afresh from the drop position instead of being taken
    // from m_dropTarget, which is cleared whether or not the drop succeeds.
    TQBListItem *line = QBDraggedField(Source);
    TQBControl *c = ControlAt(P);
    SetDropTarget(nullptr);
    if (!line || !c || c->Row()->IsGroup() || (c->Index() != 2 && c->Index() < 5))
        return;
    // A drop replaces the whole text of the area, unlike ChooseField, which inserts at the
    // editor's selection. The new text changes widths, so layout and scroll ranges follow, in that
    // order.
    SetAreaText(c, QuoteReference(line->Table()->GetName(), line->Name()));
    LayoutAll();
    UpdateScrollRanges();
    setFocus();
}
