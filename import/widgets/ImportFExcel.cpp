// The Excel page of the import wizard: building each field's cell ranges on the sheet grids with
// the mouse and the keys, painting them, and filling them automatically.
#include "import/widgets/ImportF.h"

#include "import/XLSFile.h"
#include "import/XLSMapParser.h"
#include "platform/classes/Application.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>

#include <algorithm>
#include <set>

using namespace XLSFile;

namespace {

// The colours of the ranges: applied ones green on a pale green, the selection blue on a pale
// yellow; both outlines 3 pixels wide.
const QColor kRangeBack(192, 220, 192);
const QColor kRangePen(0, 128, 0);
const QColor kSelectionBack(240, 251, 255);
const QColor kSelectionPen(0, 0, 255);

// Gives one cell as range text, so row 5 of column 2 on sheet Data reads "[Data]B5;". The closing
// semicolon lets such texts be joined end to end and handed to SetAsString as one list.
QString CellText(const QString &Sheet, int Row, int Col)
{
    return QStringLiteral("[%1]%2%3;").arg(Sheet, ColumnLetters(Col)).arg(Row);
}

// Draws the chosen edges of a cell with a wide pen, inside the cell so that neighbours do not
// paint over them; the lines run the whole side, so that a run of cells shows one outline.
void DrawEdges(QPainter &Canvas, const QRect &Rect, const QColor &Color, bool Left, bool Top, bool Right, bool Bottom)
{
    // The pen is 3 pixels wide, so its centre line sits one pixel inside the side. With
    // Rect.left() at 10, l is 11 and the stroke covers 10 to 12, all within the cell.
    const int l = Rect.left() + 1, t = Rect.top() + 1, r = Rect.right() - 1, b = Rect.bottom() - 1;
    // A flat cap ends a stroke exactly at its end point, which is why the lines below run to one
    // past bottom() or right().
    Canvas.setPen(QPen(Color, 3, Qt::SolidLine, Qt::FlatCap));
    if (Left)
        Canvas.drawLine(l, Rect.top(), l, Rect.bottom() + 1);
    if (Right)
        Canvas.drawLine(r, Rect.top(), r, Rect.bottom() + 1);
    if (Top)
        Canvas.drawLine(Rect.left(), t, Rect.right() + 1, t);
    if (Bottom)
        Canvas.drawLine(Rect.left(), b, Rect.right() + 1, b);
}

} // namespace

// ---- the grids ---------------------------------------------------------------------------

TXLSPreviewGrid *TfmImportWizard::CurrentXLSGrid() const
{
    // Gives null when there is no tab at all or when the current page holds no grid, so callers
    // must test the result.
    QWidget *page = pcXLSFile->currentWidget();
    return page ? page->findChild<TXLSPreviewGrid *>() : nullptr;
}

// Pages count from 1, and 0 means that no tab holds the grid. The grid has to sit inside the page
// widget, as a widget is not its own ancestor.
int TfmImportWizard::XLSPageNumber(const TXLSPreviewGrid *Grid) const
{
    for (int i = 0; i < pcXLSFile->count(); ++i)
        if (pcXLSFile->widget(i)->isAncestorOf(Grid))
            return i + 1;
    return 0;
}

void TfmImportWizard::RepaintXLSGrid()
{
    if (TXLSPreviewGrid *grid = CurrentXLSGrid())
        grid->viewport()->update();
}

// Routes the grid's callbacks and events to the wizard. An event filter runs before the grid
// handles the event, so XLSGridEvent has already noted the modifier keys when XLSGridSelectCell is
// called.
void TfmImportWizard::AttachXLSGrid(TXLSPreviewGrid *Grid)
{
    Grid->OnSelectCell = [this, Grid](QObject *, int ACol, int ARow, bool &CanSelect) {
        XLSGridSelectCell(Grid, ACol, ARow, CanSelect);
    };
    Grid->OnMouseDown = [this, Grid](QObject *, Qt::MouseButton Button, Qt::KeyboardModifiers, int X, int Y) {
        XLSGridMouseDown(Grid, Button, X, Y);
    };
    Grid->OnDrawCell = [this, Grid](QObject *, QPainter &Canvas, int ACol, int ARow, const QRect &Rect,
                                    TGridDrawState State) { XLSGridDrawCell(Grid, Canvas, ACol, ARow, Rect, State); };
    // Enter, Esc and the loss of the focus (eventFilter).
    Grid->installEventFilter(this);
    // Mouse presses go to the viewport, while keys and focus changes go to the grid itself, so
    // both are watched.
    Grid->viewport()->installEventFilter(this);
}

// Returning true keeps an event from the grid, which happens just for the Enter or Esc that ends a
// selection. Everything else is only noted here and goes on to the grid.
bool TfmImportWizard::XLSGridEvent(TXLSPreviewGrid *Grid, QObject *Watched, QEvent *Event)
{
    switch (Event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // A new click: whatever the grid asked before belongs to the last one.
        m_xlsAsked = false;
        // The select callback carries no modifiers, so they are kept here for XLSGridSelectCell to
        // tell a plain move from one with Shift or Ctrl.
        m_xlsKeys = static_cast<QInputEvent *>(Event)->modifiers();
        return false;
    case QEvent::KeyPress: {
        m_xlsAsked = false;
        m_xlsKeys = static_cast<QInputEvent *>(Event)->modifiers();
        if (Watched != Grid)
            return false;
        auto *key = static_cast<QKeyEvent *>(Event);
        const int code = key->key();
        // Only a selection in the making keeps Enter and Esc from the window's buttons.
        if (!m_xlsSelecting || key->modifiers() & ~Qt::KeypadModifier ||
            (code != Qt::Key_Return && code != Qt::Key_Enter && code != Qt::Key_Escape))
            return false;
        // XLSGridKeyDown takes the key by reference and so needs a variable that is not const.
        int k = code;
        XLSGridKeyDown(Grid, k, key->modifiers());
        return true;
    }
    // Leaving the grid abandons an unfinished selection without applying it, which also gives
    // Enter and Esc back to the window's buttons.
    case QEvent::FocusOut:
        if (Watched == Grid && m_xlsSelecting)
            DropXLSSelection();
        return false;
    default:
        return false;
    }
}

// Enter turns the selection into ranges of the current field and Esc discards it. The keypad flag
// is tolerated because the Enter of the number pad carries it.
void TfmImportWizard::XLSGridKeyDown(TXLSPreviewGrid *Grid, int &Key, Qt::KeyboardModifiers Shift)
{
    Q_UNUSED(Grid)
    if (Shift & ~Qt::KeypadModifier)
        return;
    if (Key == Qt::Key_Return || Key == Qt::Key_Enter)
        ApplyXLSSelection();
    else if (Key == Qt::Key_Escape)
        DropXLSSelection();
}

// Enters selection mode, in which the list of ranges gives way to the list of the selection. A
// call while the mode is on changes nothing, so each step of a selection may call it.
void TfmImportWizard::StartXLSSelection()
{
    if (m_xlsSelecting)
        return;
    m_xlsSelecting = true;
    lstXLSRanges->hide();
    // The labels are looked up by object name, so these names must match the ones the labels are
    // given when they are made.
    findChild<QLabel *>(QStringLiteral("laXLSRanges"))->hide();
    lstXLSSelection->show();
    findChild<QLabel *>(QStringLiteral("laXLSSelection"))->show();
    // Enter and Esc are the grid's while the selection is made.
    buNext->setDefault(false);
    // Qt may let an auto-default button answer Enter although it is not the default, so both
    // properties are switched off.
    buNext->setAutoDefault(false);
    SetCancelButton(nullptr);
}

// Leaves selection mode and empties the selection, whether it was applied or given up. It may also
// be called when no selection is being made. Whoever needs the selected ranges must copy them
// before the call.
void TfmImportWizard::DropXLSSelection()
{
    // The buttons are handed Enter and Esc again only if StartXLSSelection had taken them away, so
    // the old state is read before it is reset.
    const bool was = m_xlsSelecting;
    m_xlsSelecting = false;
    m_xlsSelection->Clear();
    lstXLSSelection->clear();
    lstXLSSelection->hide();
    findChild<QLabel *>(QStringLiteral("laXLSSelection"))->hide();
    lstXLSRanges->show();
    findChild<QLabel *>(QStringLiteral("laXLSRanges"))->show();
    if (was) {
        SetDefaultButton(buNext);
        SetCancelButton(buFirst);
    }
    RepaintXLSGrid();
}

void TfmImportWizard::ShowXLSSelectionList()
{
    lstXLSSelection->clear();
    for (int i = 0; i < m_xlsSelection->RangeCount(); ++i)
        new QTreeWidgetItem(lstXLSSelection, {m_xlsSelection->Items(i)->AsString()});
    importf::FocusFirst(lstXLSSelection);
}

// Adds a cell by writing the whole selection out as text and parsing it again. Only the last range
// can grow; the earlier ones are copied unchanged. Callers first check that the cell is not
// selected yet, as no test for duplicates is made here.
void TfmImportWizard::AppendXLSSelectionCell(const QString &Sheet, int Row, int Col)
{
    // The cell joins the last range when it continues it, so that cells picked one after
    // another along a column or a row make one range.
    QString text;
    const int count = m_xlsSelection->RangeCount();
    for (int i = 0; i + 1 < count; ++i)
        text += m_xlsSelection->Items(i)->AsString();
    if (count > 0) {
        // A copy is extended, so the selection itself stays untouched until the complete new text
        // is set.
        TMapRange last = *m_xlsSelection->Items(count - 1);
        const bool sameSheet = last.SheetName.compare(Sheet, Qt::CaseInsensitive) == 0;
        bool joined = false;
        if (sameSheet && (last.RangeType == mrtCell || last.RangeType == mrtColumn) && last.Col1 == Col &&
            last.Row2 > 0) {
            // A single cell can grow either way, a run only onward from its Row2 end. After a cell
            // in row 5, row 4 gives step -1 and joins, while row 7 gives step 2 and does not. An
            // ascending run from 2 to 4 takes row 5 but not row 1.
            const int step = last.RangeType == mrtCell ? Row - last.Row2 : (last.Direction == mrdDescending ? -1 : 1);
            if ((step == 1 || step == -1) && Row == last.Row2 + step) {
                last.Row2 = Row;
                joined = true;
            }
        }
        if (!joined && sameSheet && (last.RangeType == mrtCell || last.RangeType == mrtRow) && last.Row1 == Row &&
            last.Col2 > 0) {
            // The same rule along a row, with Col2 as the growing end.
            const int step = last.RangeType == mrtCell ? Col - last.Col2 : (last.Direction == mrdDescending ? -1 : 1);
            if ((step == 1 || step == -1) && Col == last.Col2 + step) {
                last.Col2 = Col;
                joined = true;
            }
        }
        if (joined) {
            last.Normalize();
            // The direction has to follow the new bounds, because the next cell takes its step
            // from it once the range is a run.
            last.SetDirectionFromBounds();
            m_xlsSelection->SetAsString(text + last.AsString());
            return;
        }
        // The cell did not continue the last range, so that range is kept as it is and the cell
        // follows as a range of its own.
        text += m_xlsSelection->Items(count - 1)->AsString();
    }
    m_xlsSelection->SetAsString(text + CellText(Sheet, Row, Col));
}

// Turns one move of the grid's current cell into one step of the selection. A plain move ends the
// selection, Ctrl toggles the target cell, and Shift extends or shortens a run along one column or
// row. With both keys down Ctrl wins. The move itself is always allowed.
void TfmImportWizard::XLSGridSelectCell(TXLSPreviewGrid *Grid, int ACol, int ARow, bool &CanSelect)
{
    CanSelect = true;
    // The grid asks again as it moves and when the button is released: one press or key is one
    // step of the selection.
    if (m_xlsAsked)
        return;
    // Stays set until XLSGridEvent sees the next press or key. Without it a repeated question
    // would run a Ctrl step twice and undo the toggle.
    m_xlsAsked = true;
    // The question comes before the move, so the grid still reports the cell being left, which
    // serves as the start of a Shift run.
    const int fromCol = Grid->Col(), fromRow = Grid->Row();

    const Qt::KeyboardModifiers keys = m_xlsKeys;
    const bool shift = keys.testFlag(Qt::ShiftModifier);
    const bool ctrl = keys.testFlag(Qt::ControlModifier);
    if (!shift && !ctrl) {
        if (m_xlsSelecting)
            DropXLSSelection();
        return;
    }
    // A Shift move that changes both column and row cannot form a single run, so it discards the
    // selection.
    if (shift && !ctrl && ACol != fromCol && ARow != fromRow) {
        DropXLSSelection();
        return;
    }
    StartXLSSelection();
    // Without a move there is no step to take: selection mode is on, but no cell is added or
    // removed.
    if (ACol == fromCol && ARow == fromRow) {
        RepaintXLSGrid();
        return;
    }
    if (!Grid->Sheet())
        return;
    const QString sheet = Grid->Sheet()->SheetName();
    const int page = XLSPageNumber(Grid);
    // Rows and columns of the sheet count from 1, as the grid's do past its titles.
    if (ctrl) {
        // Ctrl on a selected cell takes it out again, and on any other cell adds it.
        if (MapContainsCell(*m_xlsSelection, sheet, page, ARow, ACol))
            MapExcludeCell(*m_xlsSelection, sheet, page, ARow, ACol);
        else
            AppendXLSSelectionCell(sheet, ARow, ACol);
    } else {
        // Exactly one coordinate differs by now, so an unchanged column means a run down or up the
        // rows.
        const bool column = ACol == fromCol;
        const int from = column ? fromRow : fromCol;
        const int to = column ? ARow : ACol;
        const int step = to > from ? 1 : -1;
        const int count = m_xlsSelection->RangeCount();
        TMapRange *last = count > 0 ? m_xlsSelection->Items(count - 1) : nullptr;
        // Checks whether the move goes back over the last range: it must be a run of the same kind
        // and hold every cell after the start up to the target. With B2 to B6 selected and the
        // cursor on B6, a Shift move to B4 tests rows 5 and 4, then moves Row2 by -2, which leaves
        // B2 to B4.
        bool within = last && last->RangeType == (column ? mrtColumn : mrtRow);
        for (int i = from + step; within && i != to + step; i += step)
            within = column ? last->ContainsCell(sheet, page, i, ACol) : last->ContainsCell(sheet, page, ARow, i);
        if (within) {
            // Back over the run: its end follows the mouse.
            TMapRange moved = *last;
            (column ? moved.Row2 : moved.Col2) += step * (to > from ? to - from : from - to);
            moved.Normalize();
            moved.SetDirectionFromBounds();
            QString text;
            for (int i = 0; i + 1 < count; ++i)
                text += m_xlsSelection->Items(i)->AsString();
            m_xlsSelection->SetAsString(text + moved.AsString());
        } else {
            // Walks from the start cell to the target with both included, in either direction.
            // From B2 to B5 with nothing selected, four cells are appended one by one and
            // AppendXLSSelectionCell joins them into a single range.
            for (int i = from;; i += step) {
                const int row = column ? i : ARow;
                const int col = column ? ACol : i;
                // Cells already selected are passed over, so that no cell is listed twice.
                if (!MapContainsCell(*m_xlsSelection, sheet, page, row, col))
                    AppendXLSSelectionCell(sheet, row, col);
                if (i == to)
                    break;
            }
        }
    }
    ShowXLSSelectionList();
    RepaintXLSGrid();
}

// A left click on a column or row title gives the current field that whole column or row, in place
// of the ranges highlighted in the list. Clicks on ordinary cells and on the corner are left to
// the grid's own selection.
void TfmImportWizard::XLSGridMouseDown(TXLSPreviewGrid *Grid, Qt::MouseButton Button, int X, int Y)
{
    if (Button != Qt::LeftButton || !Grid->Sheet())
        return;
    // The starting value -1 matches neither title test below.
    int col = -1, row = -1;
    Grid->MouseToCell(X, Y, col, row);
    QString text;
    const QString sheet = Grid->Sheet()->SheetName();
    // Column 3 of sheet Data gives "[Data]C-COLFINISH;".
    if (row == 0 && col >= 1)
        text = QStringLiteral("[%1]%2-COLFINISH;").arg(sheet, ColumnLetters(col));
    else if (col == 0 && row >= 1)
        text = QStringLiteral("[%1]%2-ROWFINISH;").arg(sheet).arg(row);
    else
        return;
    const int field = lstXLSFields->indexOfTopLevelItem(lstXLSFields->currentItem());
    TMapRow *ranges = XLSFieldRanges(field);
    if (!ranges)
        return;
    // A click on a title gives up a selection in the making; the highlighted rows of lstXLSRanges
    // are not touched and still decide what is replaced.
    DropXLSSelection();
    try {
        SetXLSFieldRanges(*ranges, text, true);
    } catch (const std::exception &e) {
        // A column or row without cells has no whole range to give.
        ApplicationShowException(e);
    }
}

// Rebuilds a field's ranges as text: the ones kept, then the added ones at the end. If the second
// of three ranges is highlighted and ReplaceSelected is set, the result is first, third, added.
// Field must be the field shown in lstXLSRanges, as rows and ranges are matched by index. A text
// that cannot be parsed throws, and callers catch it.
void TfmImportWizard::SetXLSFieldRanges(TMapRow &Field, const QString &Added, bool ReplaceSelected)
{
    QString text;
    for (int i = 0; i < Field.RangeCount(); ++i) {
        QTreeWidgetItem *item = lstXLSRanges->topLevelItem(i);
        if (!(ReplaceSelected && item && item->isSelected()))
            text += Field.Items(i)->AsString();
    }
    // Parsed on a row of its own first: a range the sheet cannot resolve leaves the field as it was.
    TMapRow check;
    // The trial row needs the same workbook as the field, since the ranges are resolved against
    // it.
    check.SetXLSFile(Field.XLSFile());
    check.SetAsString(text + Added);
    Field.SetAsString(text + Added);
    ShowXLSFieldRanges();
    if (lstXLSRanges->selectedItems().isEmpty())
        importf::FocusFirst(lstXLSRanges);
    // The list was refilled with its signals blocked, so the repaint and the button update are
    // asked for here.
    RepaintXLSGrid();
    UpdateButtons();
}

// Moves the selection into the current field, replacing its highlighted ranges. Selection mode
// ends in every case: with nothing selected, with no field, and after an error has been shown.
void TfmImportWizard::ApplyXLSSelection()
{
    const int field = lstXLSFields->indexOfTopLevelItem(lstXLSFields->currentItem());
    TMapRow *ranges = XLSFieldRanges(field);
    if (m_xlsSelection->RangeCount() > 0 && ranges) {
        // The ranges are gathered as text first, because DropXLSSelection empties the selection
        // afterwards.
        QString added;
        for (int i = 0; i < m_xlsSelection->RangeCount(); ++i)
            added += m_xlsSelection->Items(i)->AsString();
        try {
            SetXLSFieldRanges(*ranges, added, true);
        } catch (const std::exception &e) {
            ApplicationShowException(e);
        }
    }
    DropXLSSelection();
}

// ---- lists and buttons -------------------------------------------------------------------

void TfmImportWizard::ShowXLSFieldRanges()
{
    // Blocked so that clearing and refilling the list does not run its handlers on a half-built
    // state. Row i always stands for range i, which SetXLSFieldRanges and XLSGridDrawCell rely on.
    const QSignalBlocker block(lstXLSRanges);
    lstXLSRanges->clear();
    TMapRow *ranges = XLSFieldRanges(lstXLSFields->indexOfTopLevelItem(lstXLSFields->currentItem()));
    if (!ranges)
        return;
    for (int i = 0; i < ranges->RangeCount(); ++i)
        new QTreeWidgetItem(lstXLSRanges, {ranges->Items(i)->AsString()});
}

// Also called directly after ranges have been changed by code, as the common refresh of the list,
// the grid and the buttons.
void TfmImportWizard::lstXLSFieldsSelectItem(QObject *Sender)
{
    Q_UNUSED(Sender)
    ShowXLSFieldRanges();
    {
        const QSignalBlocker block(lstXLSRanges);
        importf::FocusFirst(lstXLSRanges);
    }
    RepaintXLSGrid();
    UpdateButtons();
}

// The grid paints only highlighted ranges, so a change of highlight needs a repaint.
void TfmImportWizard::lstXLSRangesSelectItem(QObject *Sender)
{
    Q_UNUSED(Sender)
    RepaintXLSGrid();
}

void TfmImportWizard::lstXLSRangesChange(QObject *Sender)
{
    Q_UNUSED(Sender)
    UpdateButtons();
}

// Gives each field at most one whole column, or one whole row when Columns is false. It finds the
// lines that hold cells, reads their headings, lets AutoFillColumns match them to the field names,
// and overwrites the ranges of every field.
void TfmImportWizard::AutoFillXLS(bool Columns)
{
    TXLSPreviewGrid *grid = CurrentXLSGrid();
    if (!grid || !grid->Sheet())
        return;
    TxlsWorkSheet *sheet = grid->Sheet();
    // The columns (or rows) that hold cells, in order, counted from 1, and the first row (or
    // column) that holds any, whose cells may name the fields as a CSV file's first line does.
    std::set<int> used;
    // Zero means that no cell has been found yet; real lines count from 1.
    int first = 0;
    for (int r = 0; r < std::min(sheet->RowCount(), kMaxRows); ++r) {
        const TxlsRow &row = sheet->Rows(r);
        for (int i = 0; i < row.Count(); ++i)
            if (row.Slots(i).Col() < kMaxCols) {
                const int line = Columns ? r + 1 : row.Slots(i).Col() + 1;
                first = first == 0 ? line : std::min(first, line);
                used.insert((Columns ? row.Slots(i).Col() : r) + 1);
            }
    }
    QStringList fields, header;
    const std::vector<int> lines(used.begin(), used.end());
    for (int i = 0; i < lstXLSFields->topLevelItemCount(); ++i)
        fields << lstXLSFields->topLevelItem(i)->text(0);
    // CellText takes the column first, then the row. The headings stay in step with lines, one for
    // each entry.
    for (int line : lines)
        header << (Columns ? grid->CellText(line, first) : grid->CellText(first, line));
    bool named = false;
    // The result holds a line of the sheet for each field in list order, with 0 for a field that
    // got none; named reports whether the headings were used as names.
    const std::vector<int> taken = importf::AutoFillColumns(fields, lines, header, named);
    const QString name = sheet->SheetName();
    for (int i = 0; i < lstXLSFields->topLevelItemCount(); ++i) {
        TMapRow *ranges = XLSFieldRanges(i);
        // Cleared before the test, so a field without a match ends up empty and does not keep its
        // old ranges.
        ranges->Clear();
        if (const int line = taken[size_t(i)])
            ranges->SetAsString(Columns ? QStringLiteral("[%1]%2-COLFINISH;").arg(name, ColumnLetters(line))
                                        : QStringLiteral("[%1]%2-ROWFINISH;").arg(name).arg(line));
    }
    // The header is not imported.
    QSpinBox *skip = Columns ? edXLSSkipRows : edXLSSkipCols;
    // The value is only ever raised. With headings in row 3 the first 3 rows are skipped, and a
    // larger number already entered stays.
    if (named && skip->value() < first)
        skip->setValue(first);
    lstXLSFieldsSelectItem(lstXLSFields);
}

void TfmImportWizard::buXLSFillColsClick(QObject *Sender)
{
    Q_UNUSED(Sender)
    AutoFillXLS(true);
}

void TfmImportWizard::buAutoFillRowsClick(QObject *Sender)
{
    Q_UNUSED(Sender)
    AutoFillXLS(false);
}

void TfmImportWizard::buXLSClearFieldRangesClick(QObject *Sender)
{
    Q_UNUSED(Sender)
    if (TMapRow *ranges = XLSFieldRanges(lstXLSFields->indexOfTopLevelItem(lstXLSFields->currentItem())))
        ranges->Clear();
    // The field itself has not changed; its handler is reused to refresh the list, the grid and
    // the buttons.
    lstXLSFieldsSelectItem(lstXLSFields);
}

void TfmImportWizard::buXLSClearAllRangesClick(QObject *Sender)
{
    Q_UNUSED(Sender)
    for (int i = 0; i < lstXLSFields->topLevelItemCount(); ++i)
        XLSFieldRanges(i)->Clear();
    lstXLSFieldsSelectItem(lstXLSFields);
}

// ---- painting ----------------------------------------------------------------------------

void TfmImportWizard::XLSGridDrawCell(TXLSPreviewGrid *Grid, QPainter &Canvas, int ACol, int ARow, const QRect &Rect,
                                      TGridDrawState State)
{
    const QPalette &pal = Grid->palette();
    const QString text = Grid->CellText(ACol, ARow);
    Canvas.save();
    // Keeps long texts and wide outlines from spilling into neighbouring cells. The clip is undone
    // by restore(), which therefore has to run on both ways out.
    Canvas.setClipRect(Rect);
    if (State.testFlag(gdFixed)) {
        // The titles of the current column and row are set off in bold on a darker ground.
        const bool current = (ARow == 0 && ACol == Grid->Col()) || (ACol == 0 && ARow == Grid->Row());
        QFont font = Grid->font();
        font.setBold(current);
        Canvas.setFont(font);
        Canvas.fillRect(Rect, pal.color(current ? QPalette::Dark : QPalette::Button));
        Canvas.setPen(pal.color(current ? QPalette::HighlightedText : QPalette::WindowText));
        Canvas.drawText(Rect, Qt::AlignCenter, text);
        Canvas.restore();
        return;
    }
    QColor back = pal.color(QPalette::Base);
    const QString sheet = Grid->Sheet() ? Grid->Sheet()->SheetName() : QString();
    const int page = XLSPageNumber(Grid);
    // The cell's sheet row and column count from 1, as the grid's past its titles.
    const int row = ARow, col = ACol;
    const TMapRange *range = nullptr;
    bool inSelection = false;
    // While a selection is being made only its cells are coloured and the field's ranges are not.
    // Otherwise the highlighted ranges show, except in skipped rows and columns: with 3 rows
    // skipped, colouring starts at row 4.
    if (m_xlsSelecting) {
        inSelection = MapContainsCell(*m_xlsSelection, sheet, page, row, col);
        if (inSelection)
            back = kSelectionBack;
    } else if ((m_xlsSkipRows <= 0 || row > m_xlsSkipRows) && (m_xlsSkipCols <= 0 || col > m_xlsSkipCols)) {
        if (TMapRow *ranges = XLSFieldRanges(lstXLSFields->indexOfTopLevelItem(lstXLSFields->currentItem())))
            for (int i = 0; i < ranges->RangeCount() && !range; ++i) {
                QTreeWidgetItem *item = lstXLSRanges->topLevelItem(i);
                // The loop stops at the first match, so where highlighted ranges overlap the
                // earlier one decides the outline.
                if (item && item->isSelected() && ranges->Items(i)->ContainsCell(sheet, page, row, col))
                    range = ranges->Items(i);
            }
        if (range)
            back = kRangeBack;
    }
    Canvas.fillRect(Rect, back);
    if (range) {
        // A range may run backwards, with its second bound below the first, so the ends are taken
        // by size.
        const int first = range->RangeType == mrtColumn ? qMin(range->Row1, range->Row2) : qMin(range->Col1, range->Col2);
        const int last = range->RangeType == mrtColumn ? qMax(range->Row1, range->Row2) : qMax(range->Col1, range->Col2);
        // A run gets its long sides on each cell and its short sides only at the ends. For rows 2
        // to 5 of a column, row 2 has the top edge, row 5 the bottom one, and rows 3 and 4 just
        // left and right.
        if (range->RangeType == mrtColumn)
            DrawEdges(Canvas, Rect, kRangePen, true, row == first, true, row == last);
        else if (range->RangeType == mrtRow)
            DrawEdges(Canvas, Rect, kRangePen, col == first, true, col == last, true);
        else
            DrawEdges(Canvas, Rect, kRangePen, true, true, true, true);
    } else if (inSelection) {
        // An edge is drawn only where no selected cell adjoins, so cells picked in any order share
        // one outline even across separate ranges.
        const int around = MapNeighbours(*m_xlsSelection, sheet, page, row, col);
        DrawEdges(Canvas, Rect, kSelectionPen, !(around & mnLeft), !(around & mnAbove), !(around & mnRight),
                  !(around & mnBelow));
    }
    Canvas.setPen(pal.color(QPalette::Text));
    Canvas.setFont(Grid->font());
    if (!text.isEmpty())
        Canvas.drawText(Rect.adjusted(2, 0, -2, 0), int(Qt::AlignLeft | Qt::AlignVCenter), text);
    if (State.testFlag(gdSelected) || State.testFlag(gdFocused)) {
        QPen pen(pal.color(QPalette::Text), 1, Qt::DotLine);
        Canvas.setPen(pen);
        Canvas.setBrush(Qt::NoBrush);
        // A one-pixel outline reaches one pixel past the rectangle's width and height, so it is
        // made smaller by one to stay inside the cell.
        Canvas.drawRect(Rect.adjusted(0, 0, -1, -1));
    }
    Canvas.restore();
}
