// The string grid: a text and an object per cell in sparse lists, row and column views, column
// alignments, the highlighted current cell or row, fixed cells as buttons, and rows continued
// to the control's right edge.
#include "kit/KitTexts.h"
#include "kit/SoGrids.h"
#include "kit/SparseList.h"
#include "platform/classes/Classes.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {

// Above these counts the lists take the large sections (256 slots instead of 16).
constexpr int LargeColumnCount = 512;
constexpr int LargeRowCount = 256;

// The comparison is strict: 256 rows still take the small sections, 257 the large ones.
TsohoSparseQuantum QuantumFor(int count, int threshold)
{
    return count > threshold ? TsohoSparseQuantum::Large : TsohoSparseQuantum::Small;
}

// The sparse lists hold untyped pointers and this cast checks nothing, so m_data may hold nothing
// but TStringSparseList objects. The same goes for ViewOf and the two lists of views.
TStringSparseList *RowList(void *p)
{
    return static_cast<TStringSparseList *>(p);
}

TsohoStringGridStrings *ViewOf(void *p)
{
    return static_cast<TsohoStringGridStrings *>(p);
}

[[noreturn]] void ListIndexError(int index)
{
    throw EListError(KitString(KitText::ListIndexOutOfBounds).arg(index));
}

// Rejects negative indexes only; a cell beyond the current counts can be read and written, which
// DeleteRow and DeleteColumn have to reckon with. The row is tested first, so (-1, -2) reports -2.
void CheckCell(int ACol, int ARow)
{
    if (ARow < 0)
        ListIndexError(ARow);
    if (ACol < 0)
        ListIndexError(ACol);
}

// Writes into the row list of ARow. A row without a list gets one only when the write stores
// something, and only once the write succeeded.
template <typename Write>
void WriteRow(TSparseList &data, int ARow, int colCount, bool storesNothing, Write write)
{
    // A row that has a list takes every write, empty values included, since these may have to
    // replace something stored.
    if (TStringSparseList *row = RowList(data.Get(ARow))) {
        write(*row);
        return;
    }
    if (storesNothing)
        return;
    // The pointer stays owned here until Put has taken it. If the write or Put throws, the new
    // list is freed and the row has none, as before.
    auto fresh = std::make_unique<TStringSparseList>(QuantumFor(colCount, LargeColumnCount));
    write(*fresh);
    data.Put(ARow, fresh.get());
    fresh.release();
}

// Draws a text at the top of a rectangle, placed left, right or centred, clipped and without
// wrapping; line breaks in the text start new lines. Unlike captions, cell data shows "&" as it is.
void drawCellText(QPainter &painter, const QString &text, const QRect &rect, TAlignment alignment)
{
    int flags = Qt::AlignTop;
    switch (alignment) {
    case taRightJustify:
        flags |= Qt::AlignRight;
        break;
    case taCenter:
        flags |= Qt::AlignHCenter;
        break;
    // Covers taLeftJustify and also any unknown number, which ReadColAligns can bring in through
    // its cast.
    default:
        flags |= Qt::AlignLeft;
        break;
    }
    painter.drawText(rect, flags, text);
}

// An update of a line (or, through a view of no line, of the whole grid) for a scope: writes
// only mark the grid, which repaints once at the end.
struct LineUpdate
{
    // A reference, so the view must outlive this object. Callers with a local view declare it
    // first, because locals are destroyed in reverse order.
    TsohoStringGridStrings &line;
    explicit LineUpdate(TsohoStringGridStrings &l) : line(l) { line.BeginUpdate(); }
    ~LineUpdate() { line.EndUpdate(); }
};

// Copies text and object position by position, up to the shorter line, repainting once.
template <typename Item>
void CopyLine(TsohoStringGridStrings &target, int sourceCount, Item item)
{
    LineUpdate update(target);
    // Target cells past the end of the source keep their contents: with 5 cells and 3 source
    // items, positions 0 to 2 are written and 3 and 4 stay.
    const int count = std::min(target.Count(), sourceCount);
    for (int i = 0; i < count; ++i) {
        const auto [text, object] = item(i);
        target.SetStrings(i, text);
        target.SetObjects(i, object);
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Row and column views

int TsohoStringGridStrings::Count() const
{
    // The sign of m_index picks the kind of line: positive is row m_index - 1, negative is column
    // -m_index - 1, zero is no line. Rows(3) makes a view with 4 and Cols(3) one with -4. A row is
    // as long as the grid has columns, and a column as long as it has rows.
    if (m_index > 0)
        return m_grid->ColCount();
    if (m_index < 0)
        return m_grid->RowCount();
    return 0;
}

// The view keeps no texts of its own; it turns its position into a cell and asks the grid. In a
// row view Index is the column, in a column view the row.
QString TsohoStringGridStrings::Strings(int Index) const
{
    if (m_index > 0)
        return m_grid->Cells(Index, m_index - 1);
    if (m_index < 0)
        return m_grid->Cells(-m_index - 1, Index);
    return {};
}

// A view of no line ignores the write, as it does in SetObjects.
void TsohoStringGridStrings::SetStrings(int Index, const QString &S)
{
    if (m_index > 0)
        m_grid->SetCells(Index, m_index - 1, S);
    else if (m_index < 0)
        m_grid->SetCells(-m_index - 1, Index, S);
}

void *TsohoStringGridStrings::Objects(int Index) const
{
    if (m_index > 0)
        return m_grid->Objects(Index, m_index - 1);
    if (m_index < 0)
        return m_grid->Objects(-m_index - 1, Index);
    return nullptr;
}

void TsohoStringGridStrings::SetObjects(int Index, void *AObject)
{
    if (m_index > 0)
        m_grid->SetObjects(Index, m_index - 1, AObject);
    else if (m_index < 0)
        m_grid->SetObjects(-m_index - 1, Index, AObject);
}

// The length of a line is fixed by the grid, so the text goes into the first cell with an empty
// text instead of being appended. With "a", "", "c" it lands at position 1. A cell that holds just
// an object counts as empty and keeps that object. The result is -1 when no cell is empty.
int TsohoStringGridStrings::Add(const QString &S)
{
    const int count = Count();
    for (int i = 0; i < count; ++i)
        if (Strings(i).isEmpty()) {
            SetStrings(i, S);
            return i;
        }
    return -1;
}

// Empties the cells but keeps the line's length. Objects are merely detached: the pointer is set
// to null and whatever it pointed to is not deleted here.
void TsohoStringGridStrings::Clear()
{
    auto blank = [this](int i) {
        SetObjects(i, nullptr);
        SetStrings(i, QString());
    };
    if (m_index > 0) {
        // Only the cells the row holds; emptying them from the top keeps the indexes valid.
        if (TStringSparseList *row = m_grid->DataRow(m_index - 1))
            for (int i = row->Count() - 1; i >= 0; --i)
                if (!row->Get(i).isEmpty() || row->GetObject(i))
                    blank(i);
    } else if (m_index < 0) {
        // A column view has no list of its own, so it visits every row. Rows without a list stay
        // that way, because WriteRow stores nothing for a null object or an empty text.
        for (int i = Count() - 1; i >= 0; --i)
            blank(i);
    }
}

// One line cannot gain or lose a cell without the rest of the grid, so Insert and Delete both end
// in InvalidGridOperation.
void TsohoStringGridStrings::Insert(int, const QString &)
{
    InvalidGridOperation(sGridInsertDeleteLine);
}

void TsohoStringGridStrings::Delete(int)
{
    InvalidGridOperation(sGridInsertDeleteLine);
}

void TsohoStringGridStrings::Assign(const TsohoStringGridStrings &Source)
{
    CopyLine(*this, Source.Count(), [&](int i) { return std::pair(Source.Strings(i), Source.Objects(i)); });
}

// Plain strings bring texts only: the null passed for each position also clears the object that
// the target cell held.
void TsohoStringGridStrings::Assign(const TStrings &Source)
{
    CopyLine(*this, Source.Count(), [&](int i) { return std::pair(Source.Strings(i), static_cast<void *>(nullptr)); });
}

// Calls on the same view may nest; the outermost pair alone reaches the grid.
void TsohoStringGridStrings::BeginUpdate()
{
    if (m_updateCount++ == 0)
        m_grid->SetUpdateState(true);
}

void TsohoStringGridStrings::EndUpdate()
{
    // An EndUpdate without a matching BeginUpdate is ignored, so the count cannot go below zero.
    if (m_updateCount > 0 && --m_updateCount == 0)
        m_grid->SetUpdateState(false);
}

// ---------------------------------------------------------------------------------------------
// Construction and cells

TsohoStringGrid::TsohoStringGrid(QWidget *parent) : TsohoDrawGrid(parent)
{
    m_selectColor = QColor(0x00, 0xFF, 0xFF); // aqua
    const TsohoGridFont gridFont{font(), palette().color(QPalette::Text)};
    // Both fonts start as the grid's own font and text colour. They are separate copies, which
    // changeEvent brings up to date while the grid follows its parent's font.
    m_selectFont = gridFont;
    m_fixedFont = gridFont;
    m_fixHighLight = palette().color(QPalette::Light);
    m_fixShadow = Qt::black;
    m_colViews = std::make_unique<TSparseList>(QuantumFor(ColCount(), LargeColumnCount));
    m_rowViews = std::make_unique<TSparseList>(QuantumFor(RowCount(), LargeRowCount));
    m_data = std::make_unique<TSparseList>(QuantumFor(RowCount(), LargeRowCount));
    // While the base constructor runs, virtual calls do not reach this class, so its part of the
    // work is done here. An old column count of 0 makes SizeChanged set up the alignments for the
    // columns that exist already.
    SizeChanged(0, 0);
}

TsohoStringGrid::~TsohoStringGrid()
{
    // The editor reads and writes cells: it goes before them.
    FreeEditor();
    // The lists hold bare pointers, so what they point to is deleted here, before the lists
    // themselves go with their unique_ptr members. Views handed out by Rows and Cols therefore end
    // with the grid.
    m_colViews->ForAll([](int, void *p) {
        delete ViewOf(p);
        return 0;
    });
    m_rowViews->ForAll([](int, void *p) {
        delete ViewOf(p);
        return 0;
    });
    m_data->ForAll([](int, void *p) {
        delete RowList(p);
        return 0;
    });
}

// Null for a row in which nothing was ever stored; callers read that as a row of empty cells.
TStringSparseList *TsohoStringGrid::DataRow(int ARow) const
{
    return RowList(m_data->Get(ARow));
}

QString TsohoStringGrid::Cells(int ACol, int ARow) const
{
    CheckCell(ACol, ARow);
    TStringSparseList *row = DataRow(ARow);
    return row ? row->Get(ACol) : QString();
}

void TsohoStringGrid::SetCells(int ACol, int ARow, const QString &Value)
{
    CheckCell(ACol, ARow);
    // An empty text in a row that holds nothing stores nothing: the row stays without a list.
    WriteRow(*m_data, ARow, ColCount(), Value.isEmpty(), [&](TStringSparseList &row) { row.Put(ACol, Value); });
    // Runs even when WriteRow had nothing to store, so the caller need not know whether the row
    // has a list.
    UpdateCell(ACol, ARow);
}

void *TsohoStringGrid::Objects(int ACol, int ARow) const
{
    CheckCell(ACol, ARow);
    TStringSparseList *row = DataRow(ARow);
    return row ? row->GetObject(ACol) : nullptr;
}

void TsohoStringGrid::SetObjects(int ACol, int ARow, void *Value)
{
    CheckCell(ACol, ARow);
    WriteRow(*m_data, ARow, ColCount(), Value == nullptr,
             [&](TStringSparseList &row) { row.PutObject(ACol, Value); });
    UpdateCell(ACol, ARow);
}

// Between SetUpdateState(true) and SetUpdateState(false) a write leaves just a mark behind. The
// editor is not held back by that: if its cell changed it is refreshed at once, unless SetEditText
// raised m_editUpdate because the text came from the editor.
void TsohoStringGrid::UpdateCell(int ACol, int ARow)
{
    if (m_updating)
        m_needsUpdate = true;
    else
        InvalidateCell(ACol, ARow);
    if (ACol == Col() && ARow == Row() && m_editUpdate == 0)
        InvalidateEditor();
}

// However many cells were written in between, the end of the update invalidates the grid once, and
// not at all when nothing was written.
void TsohoStringGrid::SetUpdateState(bool updating)
{
    m_updating = updating;
    if (!updating && m_needsUpdate) {
        InvalidateGrid();
        m_needsUpdate = false;
    }
}

// Views are made on first request and kept, so repeated calls for one index return the same
// object. It belongs to the list; callers must not delete it. Ownership is released after Put, so
// a failing Put frees the new view.
TsohoStringGridStrings *TsohoStringGrid::View(TSparseList &views, int Index, int viewIndex)
{
    if (void *view = views.Get(Index))
        return ViewOf(view);
    auto view = std::make_unique<TsohoStringGridStrings>(this, viewIndex);
    views.Put(Index, view.get());
    return view.release();
}

TsohoStringGridStrings *TsohoStringGrid::Rows(int Index)
{
    if (Index < 0)
        ListIndexError(Index);
    // One is added so that row 0 gets a nonzero number, as zero stands for no line. The negative
    // numbers in Cols keep columns apart from rows in the same way.
    return View(*m_rowViews, Index, int(qint64(Index) + 1));
}

TsohoStringGridStrings *TsohoStringGrid::Cols(int Index)
{
    if (Index < 0)
        ListIndexError(Index);
    return View(*m_colViews, Index, int(-(qint64(Index) + 1)));
}

// ---------------------------------------------------------------------------------------------
// Alignments, structure and editing

TAlignment TsohoStringGrid::GetColAlign(int ACol) const
{
    // Stricter than Cells: the column must exist, so with 5 columns the valid indexes are 0 to 4.
    if (ACol < 0 || ACol > ColCount() - 1)
        InvalidGridOperation(sGridIndexOutOfRange);
    return TAlignment(m_colAligns.Value(ACol, taLeftJustify));
}

void TsohoStringGrid::SetColAlign(int ACol, TAlignment Value)
{
    if (ACol < 0 || ACol > ColCount() - 1)
        InvalidGridOperation(sGridIndexOutOfRange);
    m_colAligns.Set(ACol, Value);
    InvalidateGrid();
}

void TsohoStringGrid::SizeChanged(int OldColCount, int OldRowCount)
{
    TsohoDrawGrid::SizeChanged(OldColCount, OldRowCount);
    // Alignments belong to columns, so a change of the row count alone leaves them untouched.
    if (ColCount() != OldColCount)
        m_colAligns.Update(ColCount(), taLeftJustify);
}

// Texts and objects are stored by row, so the move is repeated in the list of every stored row;
// rows without a list have nothing to move. The alignment travels with its column.
void TsohoStringGrid::ColumnMoved(int FromIndex, int ToIndex)
{
    m_data->ForAll([&](int, void *p) {
        RowList(p)->Move(FromIndex, ToIndex);
        return 0;
    });
    InvalidateGrid();
    m_colAligns.Move(FromIndex, ToIndex);
    TsohoDrawGrid::ColumnMoved(FromIndex, ToIndex);
}

void TsohoStringGrid::RowMoved(int FromIndex, int ToIndex)
{
    // One entry holds the whole row, so moving it takes all texts and objects along. Views from
    // Rows stay tied to their position: after the move Rows(2) shows whatever row now lies at 2.
    m_data->Move(FromIndex, ToIndex);
    InvalidateGrid();
    TsohoDrawGrid::RowMoved(FromIndex, ToIndex);
}

void TsohoStringGrid::DeleteColumn(int ACol)
{
    if (ACol < 0 || ACol >= ColCount())
        InvalidGridOperation(sGridIndexOutOfRange);
    const int last = ColCount() - 1;
    if (ACol <= last - 1) {
        // A view of no line, used just for its update count, so that the many writes below cause a
        // single repaint.
        TsohoStringGridStrings whole(this, 0);
        LineUpdate update(whole);
        // The row numbers are collected first, so that the cells are written after ForAll has
        // finished walking the list, not during the walk.
        std::vector<int> rows;
        m_data->ForAll([&rows](int index, void *) {
            rows.push_back(index);
            return 0;
        });
        for (const int row : rows) {
            // Goes from left to right so that each text is read before it is overwritten. Deleting
            // column 1 of 5 copies 2 to 1, 3 to 2 and 4 to 3, after which column 4 is emptied.
            for (int col = ACol + 1; col <= last; ++col)
                SetCells(col - 1, row, Cells(col, row));
            // The last column's texts moved left; left behind they would come back as a second
            // copy when the column count grows again.
            SetCells(last, row, QString());
        }
    }
    SetColCount(ColCount() - 1);
}

void TsohoStringGrid::DeleteRow(int ARow)
{
    // Taken before the base call, which changes the count; it gives both the test for a real
    // deletion and the index of the row to drop.
    const int oldCount = RowCount();
    TsohoDrawGrid::DeleteRow(ARow);
    // The deleted row now lies just past the last one; its cells go, so that a row added
    // later starts empty instead of bringing them back.
    if (RowCount() < oldCount) {
        if (TStringSparseList *row = DataRow(oldCount - 1)) {
            // The entry is cleared before the list is deleted, so m_data does not hold a pointer
            // to freed memory.
            m_data->Put(oldCount - 1, nullptr);
            delete row;
        }
    }
}

QString TsohoStringGrid::GetEditText(int ACol, int ARow)
{
    // The handler gets the stored text in a local, and the local is returned afterwards; the cell
    // itself is not written.
    QString value = Cells(ACol, ARow);
    if (OnGetEditText)
        OnGetEditText(this, ACol, ARow, value);
    return value;
}

void TsohoStringGrid::SetEditText(int ACol, int ARow, const QString &Value)
{
    // The editor already shows this text: the write must not reload it.
    ++m_editUpdate;
    try {
        // An unchanged text is not written again, which spares the repaint.
        if (Value != Cells(ACol, ARow))
            SetCells(ACol, ARow, Value);
    } catch (...) {
        // The count has to come down on the failing path too. If it stayed up, UpdateCell would
        // stop refreshing the editor for good.
        --m_editUpdate;
        throw;
    }
    --m_editUpdate;
    // The base is told in either case, and only after m_editUpdate is back to its earlier value.
    TsohoDrawGrid::SetEditText(ACol, ARow, Value);
}

TsohoInplaceEdit *TsohoStringGrid::CreateEditor()
{
    TsohoInplaceEdit *edit = TsohoDrawGrid::CreateEditor();
    ApplyEditorLook(edit);
    return edit;
}

void TsohoStringGrid::ApplyEditorLook(TsohoInplaceEdit *edit)
{
    // Null as long as no editor exists, so the setters for colour and font can call this at any
    // time; CreateEditor applies the look once there is one.
    if (!edit)
        return;
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, m_selectColor);
    palette.setColor(QPalette::Window, m_selectColor);
    palette.setColor(QPalette::Text, m_selectFont.Color);
    edit->setPalette(palette);
    edit->setFont(m_selectFont.Font);
}

void TsohoStringGrid::KeyDown(int &Key, Qt::KeyboardModifiers Shift)
{
    // The whole row is highlighted: a key that changes the row repaints both rows.
    InvalidateCurrentRow();
    TsohoDrawGrid::KeyDown(Key, Shift);
    InvalidateCurrentRow();
}

// ---------------------------------------------------------------------------------------------
// Colours and fonts

void TsohoStringGrid::InvalidateCurrentRow()
{
    // Only the top and height of this rectangle are used. The update runs from 0 to the client
    // width because the highlight may continue through DrawSmashColumn to the right edge. A
    // current row scrolled out of view gives an empty rectangle and no update.
    const QRect row = Layout().GridRectToScreenRect({0, Row(), ColCount() - 1, Row()}, CalcDrawInfo(), true);
    if (!row.isEmpty())
        viewport()->update(QRect(0, row.top(), ClientWidth(), row.height())); // with the filler
}

void TsohoStringGrid::SetSelectRow(bool value)
{
    m_selectRow = value;
    InvalidateCurrentRow();
}

void TsohoStringGrid::SetSelectColor(const QColor &value)
{
    m_selectColor = value;
    ApplyEditorLook(m_inplaceEdit);
    InvalidateCurrentRow();
}

void TsohoStringGrid::SetSelectFont(const TsohoGridFont &value)
{
    m_selectFont = value;
    ApplyEditorLook(m_inplaceEdit);
    // A font set from outside ends the following of the parent's font. When changeEvent is the
    // caller the flag is set and the link stays; without it the first change from the parent would
    // also be the last.
    if (!m_fontChanging)
        SetParentFont(false);
    InvalidateCurrentRow();
}

void TsohoStringGrid::SetFixedFont(const TsohoGridFont &value)
{
    m_fixedFont = value;
    if (!m_fontChanging)
        SetParentFont(false);
    // The whole grid, since fixed cells lie along the top and the left and the spanning buttons
    // use this font as well.
    InvalidateGrid();
}

// The light side of the button frame; for a pressed button DrawButtonFrame swaps it with the
// shadow colour.
void TsohoStringGrid::SetFixHighLight(const QColor &value)
{
    m_fixHighLight = value;
    InvalidateGrid();
}

void TsohoStringGrid::SetFixShadow(const QColor &value)
{
    m_fixShadow = value;
    InvalidateGrid();
}

void TsohoStringGrid::SetSmashColumn(bool value)
{
    m_smashColumn = value;
    InvalidateGrid();
}

bool TsohoStringGrid::ParentFont() const
{
    // Qt sets this attribute when a widget is given a font of its own, so the state is read from
    // the widget and needs no separate field.
    return !testAttribute(Qt::WA_SetFont);
}

void TsohoStringGrid::SetParentFont(bool value)
{
    if (value == ParentFont())
        return;
    if (value) {
        // A default QFont has no property set explicitly, which makes the widget take its font
        // from the parent again.
        setFont(QFont());
    } else {
        // The grid keeps the font it has now, whatever its parent changes to.
        QFont own = font();
        // Marks all properties as set explicitly. Any that were left unmarked would still be
        // filled in from the parent's font.
        own.setResolveMask(QFont::AllPropertiesResolved);
        setFont(own);
    }
}

void TsohoStringGrid::changeEvent(QEvent *event)
{
    TsohoDrawGrid::changeEvent(event);
    if (event->type() != QEvent::FontChange)
        return;
    if (ParentFont()) {
        // Both setters pass on the new font with the old colour, so a font change does not reset
        // colours chosen earlier.
        m_fontChanging = true;
        SetSelectFont({font(), m_selectFont.Color});
        SetFixedFont({font(), m_fixedFont.Color});
        m_fontChanging = false;
    }
    // The editor shows the current cell: it keeps the select font whatever the grid's is.
    ApplyEditorLook(m_inplaceEdit);
}

// ---------------------------------------------------------------------------------------------
// Painting

void TsohoStringGrid::DrawButtonFrame(QPainter &painter, const QRect &rect, bool sunken) const
{
    // Swapping the two colours is all that makes the frame look pressed. The dark strips are drawn
    // last and win the top right and bottom left corners.
    const QColor light = sunken ? m_fixShadow : m_fixHighLight;
    const QColor dark = sunken ? m_fixHighLight : m_fixShadow;
    painter.fillRect(QRect(rect.left(), rect.top(), rect.width(), 1), light);
    painter.fillRect(QRect(rect.left(), rect.top(), 1, rect.height()), light);
    painter.fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), dark);
    painter.fillRect(QRect(rect.right(), rect.top(), 1, rect.height()), dark);
}

void TsohoStringGrid::DrawCell(QPainter &painter, int ACol, int ARow, const QRect &ARect, TGridDrawState AState,
                               bool &DrawFixed)
{
    const bool fixed = AState.testFlag(gdFixed);
    if (!DefaultDrawing()) {
        TsohoDrawGrid::DrawCell(painter, ACol, ARow, ARect, AState, DrawFixed);
    } else {
        // The starting values come from the painter, so the caller must have set brush, font and
        // pen; DrawCells and DrawSmashColumn both do. OnCalcCellColors may then change them, but
        // is asked for data cells only.
        QColor color = painter.brush().color();
        TsohoGridFont cellFont{painter.font(), painter.pen().color()};
        if (fixed) {
            color = FixedColor();
            cellFont = m_fixedFont;
        } else if (OnCalcCellColors) {
            OnCalcCellColors(this, ACol, ARow, cellFont, color, AState);
        }
        // The current cell, or its whole row, shows in the select colours, with or without focus.
        if (!fixed && ARow == Row() && (m_selectRow || ACol == Col())) {
            // Applied last, so the select colours win over whatever OnCalcCellColors chose for the
            // cell.
            color = m_selectColor;
            cellFont = m_selectFont;
        }
        // The rectangle is filled again because the colour may differ from the one the caller
        // filled it with. Brush, font and pen are left set for OnDrawDataCell, and the brush also
        // for the focus frame in DrawCells.
        painter.fillRect(ARect, color);
        painter.setBrush(color);
        painter.setFont(cellFont.Font);
        painter.setPen(cellFont.Color);
        if (!m_suppressText) {
            DrawCellText(painter, ACol, ARow, ARect);
            if (OnDrawDataCell)
                OnDrawDataCell(this, painter, ACol, ARow, ARect, AState, DrawFixed);
        }
    }
    // Applies with and without default drawing, so fixed cells that a handler draws get the button
    // frame too, unless DrawFixed was turned off.
    if (fixed && DrawFixed) {
        const bool pressed = m_buttonPressed && m_pressed == TGridCoord{ACol, ARow};
        DrawButtonFrame(painter, ARect, pressed);
        // The grid's raised edge would cover the pressed look.
        if (pressed)
            DrawFixed = false;
    }
}

void TsohoStringGrid::DrawCellText(QPainter &painter, int ACol, int ARow, const QRect &ARect)
{
    // Cells throws on a negative index, so such a cell is left without text.
    if (ACol < 0 || ARow < 0)
        return;
    // The text keeps two pixels from every side: a cell of 64 by 24 leaves 60 by 20 for it.
    drawCellText(painter, Cells(ACol, ARow), ARect.adjusted(2, 2, -2, -2),
                   TAlignment(m_colAligns.Value(ACol, taLeftJustify)));
}

void TsohoStringGrid::Paint(QPainter &painter)
{
    TsohoDrawGrid::Paint(painter); // ends with the spanning title buttons
    // Must follow the base call, which fills the strip right of the last column with the plain
    // grid colour and would wipe out the continued rows.
    DrawSmashColumn(painter);
}

// Continues the visible rows from the last column to the right edge, first the lines and then one
// cell per row. It works out positions itself and paints through DrawCell, so colours and
// highlight match the real cells.
void TsohoStringGrid::DrawSmashColumn(QPainter &painter)
{
    if (!m_smashColumn)
        return;
    const int lineWidth = GridLineWidth();
    const int width = ClientWidth();
    int x = 0;
    for (int col = 0; col < FixedCols(); ++col)
        x += ColWidths(col) + lineWidth;
    // Counts from the first scrolled column and stops once the edge is reached. A fixed column of
    // 20 and two of 64 with lines of 1 give 21 + 65 + 65 = 151, which in a client width of 400
    // leaves a strip 249 wide.
    for (int col = LeftCol(); col < ColCount() && x < width; ++col)
        x += ColWidths(col) + lineWidth;
    if (x > width)
        return;

    // The rows that show, with their tops; the one past the last row gives the closing line.
    const TGridDrawInfo info = CalcDrawInfo();
    const int rowLine = info.Vert.EffectiveLineWidth;
    std::vector<std::pair<int, int>> rows; // row index, top
    int y = 0;
    for (int row = 0; row < FixedRows(); ++row) {
        rows.emplace_back(row, y);
        y += RowHeights(row) + rowLine;
    }
    // Goes one step beyond the last row. That extra entry has no height and is not asked for one;
    // it just marks where the closing line lies.
    for (int row = TopRow(); row <= RowCount() && y <= ClientHeight(); ++row) {
        rows.emplace_back(row, y);
        if (row < RowCount())
            y += RowHeights(row) + rowLine;
    }

    const QColor silver(0xC0, 0xC0, 0xC0);
    for (const auto &[row, top] : rows) {
        // Each line lies directly above the top of its row. With one fixed row, the lines above
        // rows 0 and 1 are black and drawn whatever goHorzLine says, so the titles stay separated;
        // from row 2 on they are silver and depend on the option.
        if (row > FixedRows() && !Options().testFlag(goHorzLine))
            continue;
        painter.fillRect(QRect(x, top - lineWidth, width - x, lineWidth), row <= FixedRows() ? QColor(Qt::black) : silver);
    }

    // The strip is drawn as column ColCount(), which does not exist. The flag keeps DrawCell from
    // fetching a text for it and from calling OnDrawDataCell. OnCalcCellColors is still called,
    // with that column number.
    m_suppressText = true;
    for (const auto &[row, top] : rows) {
        if (row >= RowCount())
            continue;
        const QRect rect(x, top, width - x, RowHeights(row));
        // Prepares the painter as DrawCells does for a normal cell, since DrawCell starts from
        // these values.
        painter.setFont(font());
        painter.setPen(palette().color(QPalette::Text));
        painter.setBrush(Color());
        painter.fillRect(rect, Color());
        bool drawFixed = true;
        DrawCell(painter, ColCount(), row, rect, row < FixedRows() ? TGridDrawState(gdFixed) : TGridDrawState(),
                 drawFixed);
    }
    m_suppressText = false;
}

void TsohoStringGrid::DrawFixedButtons(QPainter &painter)
{
    for (const TGridRect &button : m_spanningButtons) {
        // One rectangle over all the cells that the button spans. Its text comes from the top left
        // cell; the texts of the others are covered by the fill.
        const QRect rect = BoxRect(button.Left, button.Top, button.Right, button.Bottom);
        if (rect.isEmpty())
            continue;
        painter.fillRect(rect, FixedColor());
        painter.setFont(m_fixedFont.Font);
        painter.setPen(m_fixedFont.Color);
        drawCellText(painter, Cells(button.Left, button.Top), rect.adjusted(2, 2, -2, -2), taCenter);
        DrawButtonFrame(painter, rect, false);
    }
}

// ---------------------------------------------------------------------------------------------
// Fixed cells as buttons

bool TsohoStringGrid::IsFixedCell(int ACol, int ARow) const
{
    // The range is tested too, so that ButtonAt can pass on any coordinate it gets for a point,
    // even one that is no cell.
    return ACol >= 0 && ARow >= 0 && ACol < ColCount() && ARow < RowCount() &&
           (ACol < FixedCols() || ARow < FixedRows());
}

// Whether a press at pos would push a fixed cell: FixedButtons is on, the grid is idle and the
// point lies on a fixed cell away from any sizing edge.
bool TsohoStringGrid::ButtonAt(const QPoint &pos, TGridCoord &cell) const
{
    if (!m_fixedButtons || GridState() != gsNormal)
        return false;
    const TGridDrawInfo info = CalcDrawInfo();
    // An edge that can be dragged takes precedence over the button, so columns and rows can still
    // be resized from their fixed cells.
    if (Layout().CalcSizingState(pos.x(), pos.y(), info, Options()).State != gsNormal)
        return false;
    // The coordinate is stored before it is judged, so callers may use it only when the result is
    // true.
    cell = Layout().CalcCoordFromPoint(pos.x(), pos.y(), info);
    return IsFixedCell(cell.X, cell.Y);
}

void TsohoStringGrid::mouseMoveEvent(QMouseEvent *event)
{
    TsohoDrawGrid::mouseMoveEvent(event);
    TGridCoord cell;
    // Set after the base call, so the hand replaces any cursor chosen there.
    if (ButtonAt(event->position().toPoint(), cell))
        viewport()->setCursor(Qt::PointingHandCursor);
}

void TsohoStringGrid::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    TGridCoord cell;
    if (ButtonAt(pos, cell)) {
        // The press is kept here and not passed to the base class, so it does not start a
        // selection or a move. DrawCell compares its cell with m_pressed to draw the frame sunken.
        m_pressed = cell;
        m_buttonPressed = true;
        InvalidateCell(cell.X, cell.Y);
        event->accept();
        return;
    }
    // Worked out before the base call, which may change the current cell. The row is then marked
    // twice, as the old current row before the call and as the new one after it.
    const bool elsewhere = !CellRect(Col(), Row()).contains(pos);
    if (elsewhere)
        InvalidateCurrentRow();
    TsohoDrawGrid::mousePressEvent(event);
    if (elsewhere)
        InvalidateCurrentRow();
}

void TsohoStringGrid::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_buttonPressed) {
        // Cleared before the handler runs, so a repaint during the handler already shows the
        // button raised. The click is reported for the cell that was pressed, wherever the pointer
        // is released.
        m_buttonPressed = false;
        if (OnButtonClick)
            OnButtonClick(this, m_pressed.X, m_pressed.Y);
        InvalidateCell(m_pressed.X, m_pressed.Y);
    }
    TsohoDrawGrid::mouseReleaseEvent(event);
}

// ---------------------------------------------------------------------------------------------
// Keeping the cells with a form, and what they cost

QList<QStringList> TsohoStringGrid::WriteGridCells() const
{
    // The outer list runs over columns and the inner one over rows, so the text of column 2, row 5
    // is at [2][5]. Empty cells are written as empty strings, which gives every column RowCount()
    // entries.
    QList<QStringList> columns;
    columns.reserve(ColCount());
    for (int col = 0; col < ColCount(); ++col) {
        QStringList texts;
        texts.reserve(RowCount());
        for (int row = 0; row < RowCount(); ++row)
            texts.append(Cells(col, row));
        columns.append(texts);
    }
    return columns;
}

void TsohoStringGrid::ReadGridCells(const QList<QStringList> &columns)
{
    TsohoStringGridStrings whole(this, 0);
    LineUpdate update(whole);
    // The grid keeps its size: surplus columns and texts are dropped, and cells for which the list
    // has no entry keep what they hold. With 3 stored columns and 5 in the grid, columns 3 and 4
    // are untouched.
    const int colCount = std::min(int(columns.size()), ColCount());
    for (int col = 0; col < colCount; ++col) {
        const int rowCount = std::min(int(columns[col].size()), RowCount());
        for (int row = 0; row < rowCount; ++row)
            SetCells(col, row, columns[col][row]);
    }
}

QList<int> TsohoStringGrid::WriteColAligns() const
{
    QList<int> aligns;
    aligns.reserve(ColCount());
    for (int col = 0; col < ColCount(); ++col)
        aligns.append(GetColAlign(col));
    return aligns;
}

void TsohoStringGrid::ReadColAligns(const QList<int> &aligns)
{
    // Runs over the whole list without trimming it, so an entry beyond the last column ends in the
    // range check of SetColAlign. The column count has to be set before the alignments are read.
    for (int col = 0; col < aligns.size(); ++col)
        SetColAlign(col, TAlignment(aligns[col]));
}

// Counts rows that have a list, not rows with text. A row whose cells were emptied one by one
// still counts, because WriteRow does not take its list away.
int TsohoStringGrid::AllocatedDataRows() const
{
    int rows = 0;
    m_data->ForAll([&rows](int, void *) {
        ++rows;
        return 0;
    });
    return rows;
}

int TsohoStringGrid::StoredCellCount() const
{
    int cells = 0;
    m_data->ForAll([&cells](int, void *p) {
        cells += RowList(p)->ItemCount();
        return 0;
    });
    return cells;
}

int TsohoStringGrid::AllocatedSections() const
{
    // Sums the sections of the three outer lists and of each row's own list, so it shows the
    // effect of the size picked by QuantumFor.
    int sections = m_data->SectionCount() + m_rowViews->SectionCount() + m_colViews->SectionCount();
    m_data->ForAll([&sections](int, void *p) {
        sections += RowList(p)->SectionCount();
        return 0;
    });
    return sections;
}
