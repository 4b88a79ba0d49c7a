/*
 * Shows the select list as an editable grid with a DISTINCT check box, and turns typing, dropping
 * and deleting into events for the builder. LoadFromQuery fills the rows from the parser's field
 * defs, and grid row n stands for shown entry n - 1, a match that loading, row moves and
 * QBSelectionField all rely on. Cell edits, field drops and deletions run inside a TReport, during
 * which a requested reload is put off until the outermost report ends. Moving a row within the
 * grid is the exception: it sets the field def's position in the query directly. Call SetQuery
 * before LoadFromQuery, as the grid and the panel both read the model from there.
 */
#include "visual/querybuilder/QBSelectPanel.h"

#include "platform/Exception.h"
#include "platform/classes/DragDrop.h"
#include "visual/querybuilder/QBCriteria.h"
#include "visual/querybuilder/QBPanelTools.h"
#include "visual/querybuilder/QBParser.h"
#include "visual/querybuilder/QBUtils.h"
#include "visual/querybuilder/QBWorkArea.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QVBoxLayout>
#include <cmath>

// ---- the grid ----

TQBSelectGrid::TQBSelectGrid(QWidget *Owner) : TsohoStringGrid(Owner)
{
    if (!Owner)
        throw Exception(tr("Invalid parent for selection grid"));
    SetColCount(3);
    SetFixedCols(0);
    SetFixedRows(1);
    // The header and the empty last row, the smallest grid the other methods expect.
    SetRowCount(2);
    SetDefaultRowHeight(20);
    SetScrollBars(ssVertical);
    SetSelectRow(false);
    SetOptions(TGridOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goDrawFocusSelected));
    SetCells(colName, 0, tr("Name of output field"));
    SetCells(colAggregate, 0, tr("Aggregate"));
    SetCells(colSource, 0, tr("Source field name"));

    // The editors lie over the grid as its siblings, so they are not clipped by its viewport.
    m_combo = new QComboBox(Owner);
    m_combo->setObjectName(QStringLiteral("cbSelect"));
    m_combo->setEditable(true);
    // Integer division: the open list shows six entries before it scrolls.
    m_combo->setMaxVisibleItems(100 / 16);
    m_combo->hide();
    m_combo->installEventFilter(this);
    // In an editable combo box the inner line edit has the keyboard focus, so keys and focus
    // changes must be watched there too.
    m_combo->lineEdit()->installEventFilter(this);
    m_edit = new QLineEdit(Owner);
    m_edit->setObjectName(QStringLiteral("edSelect"));
    m_edit->hide();
    m_edit->installEventFilter(this);

    m_menu = new QMenu(this);
    m_menu->addAction(tr("Delete current row"), this, [this] { QBRun([this] { DeleteCurrentRow(false); }); });
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint &P) {
        // The menu acts on the row it was opened on.
        int col = -1;
        int row = -1;
        const QPoint at = viewport()->mapFrom(this, P);
        MouseToCell(at.x(), at.y(), col, row);
        // Over the header or outside the rows the current row stays as it was, and the menu acts
        // on that one.
        if (row >= 1) {
            CloseEditor(true);
            SetRow(row);
            if (col >= 0)
                SetCol(col);
        }
        m_menu->popup(mapToGlobal(P));
    });

    OnDblClick = [this](QObject *) { OpenEditor(); };

    m_drag = TDragControl::Attach(this, viewport());
    m_drag->OnStartDrag = [this](QWidget *) {
        // The grid's own selecting ends here: the release goes to the drag.
        QMouseEvent release(QEvent::MouseButtonRelease, m_pressPos, mapToGlobal(m_pressPos), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        TsohoStringGrid::mouseReleaseEvent(&release);
    };
    m_drag->OnDragOver = [this](QWidget *, QWidget *Source, const QPoint &Pos, TDragState State, bool &Accept) {
        if (State != TDragState::dsDragLeave)
            DragOver(Source, viewport()->mapFrom(this, Pos), Accept);
    };
    m_drag->OnDragDrop = [this](QWidget *, QWidget *Source, const QPoint &Pos) {
        DragDrop(Source, viewport()->mapFrom(this, Pos));
    };
    // No own row is under way once the drag ends, so DragOver refuses this grid as a source until
    // mouseMoveEvent notes another row.
    m_drag->OnEndDrag = [this](QWidget *, QWidget *, const QPoint &) { m_dragRow = -1; };
}

void TQBSelectGrid::ClearRows()
{
    // The text of an open editor is dropped, as the row it belongs to is about to go.
    CloseEditor(false);
    SetRowCount(2);
    // Cutting the row count keeps row 1 with its old contents, so it is blanked to become the
    // empty last row.
    for (int c = 0; c < 3; ++c)
        SetCells(c, 1, QString());
    SetRow(1);
}

// Fills the row that was the empty last one and puts a new empty row below it. With a fresh grid
// of 2 rows the data goes to row 1 and row 2 becomes the empty one.
void TQBSelectGrid::AddRow(const QString &OutputName, const QString &Aggregate, const QString &Source)
{
    const int row = RowCount() - 1;
    SetRowCount(RowCount() + 1);
    SetCells(colName, row, OutputName);
    SetCells(colAggregate, row, Aggregate);
    SetCells(colSource, row, Source);
    for (int c = 0; c < 3; ++c)
        SetCells(c, row + 1, QString());
}

// A scope guard that may be nested: it counts the open reports and remembers the outer report's
// row, so an inner report gives that row back when it ends.
TQBSelectGrid::TReport::TReport(TQBSelectGrid *Grid, int Row) : Grid(Grid), OuterRow(Grid->m_reportRow)
{
    ++Grid->m_reporting;
    Grid->m_reportRow = Row;
}

TQBSelectGrid::TReport::~TReport()
{
    Grid->m_reportRow = OuterRow;
    // The count is down to 0 before OnReported runs, so a reload started from there is carried out
    // and not put off again.
    if (--Grid->m_reporting == 0 && Grid->OnReported)
        Grid->OnReported();
}

void TQBSelectGrid::AppendEmptyRow()
{
    SetRowCount(RowCount() + 1);
    for (int c = 0; c < 3; ++c)
        SetCells(c, RowCount() - 1, QString());
}

void TQBSelectGrid::RenameTable(const QString &NewName, const QString &OldName)
{
    if (NewName == OldName)
        return;
    // Without a query there is no dialect to ask, and the backquote is assumed.
    const QChar quote = Query ? Query->Scanner()->IdentQuoteChar() : QLatin1Char('`');
    for (int row = 1; row < RowCount(); ++row)
        SetCells(colSource, row, QBRenameQualifier(Cells(colSource, row), OldName, NewName, quote));
    viewport()->update();
}

// Compares the source texts exactly, and an aggregate of blanks counts as none. If rows 1 and 2
// both show o.id and row 2 has no aggregate, the result for row 1 is False; with SUM in row 2 it
// is True. The aggregate of Row itself plays no part.
bool TQBSelectGrid::FlagFor(int Row) const
{
    const QString source = Cells(colSource, Row);
    for (int r = 1; r < RowCount(); ++r)
        if (r != Row && Cells(colSource, r) == source && Cells(colAggregate, r).trimmed().isEmpty())
            return false;
    return true;
}

// Reads the cells at the moment of the call, so the order around SetCells matters: OnFieldChanging
// goes out before the cells are written and carries the old values, OnFieldSet after it with the
// new ones.
void TQBSelectGrid::FieldEvent(const TFieldEvent &Event, int Row, bool Flag) const
{
    if (Event)
        Event(Cells(colSource, Row), Cells(colAggregate, Row), Cells(colName, Row), Flag);
}

void TQBSelectGrid::OpenEditor()
{
    const int col = Col();
    const int row = Row();
    if (row < 1 || col < 0)
        return;
    CloseEditor(true);
    QRect r = CellRect(col, row);
    // The cell rectangle is in viewport coordinates, but the editors are children of the grid's
    // parent and need its coordinates.
    r.translate(viewport()->mapTo(parentWidget(), QPoint(0, 0)));
    r.setWidth(r.width() + 1);
    m_editCol = col;
    m_editRow = row;
    if (col == colName) {
        // A row is 20 pixels high by default, which can be less than the edit box needs; it then
        // overlaps the row below.
        m_edit->setGeometry(r.x(), r.y(), r.width(), std::max(r.height(), m_edit->sizeHint().height()));
        m_edit->setText(Cells(col, row));
        m_edit->show();
        m_edit->raise();
        m_edit->setFocus();
        m_edit->selectAll();
    } else {
        m_combo->clear();
        m_combo->addItems(col == colAggregate ? Aggregates : Sources);
        // The list shows whole names however narrow the column is.
        QAbstractItemView *list = m_combo->view();
        list->setMinimumWidth(list->sizeHintForColumn(0) + list->verticalScrollBar()->sizeHint().width() + 8);
        // Set after the items, because filling an empty combo box selects its first entry and
        // would overwrite the text.
        m_combo->setEditText(Cells(col, row));
        m_combo->setGeometry(r.x(), r.y(), r.width(), std::max(r.height(), m_combo->sizeHint().height()));
        m_combo->show();
        m_combo->raise();
        m_combo->setFocus();
        m_combo->lineEdit()->selectAll();
    }
}

// Hiding an editor that has the focus sends a FocusOut, which eventFilter would answer with
// another commit. m_closing and the early reset of the edited cell make such a nested call return
// at once. The cell and text are held in locals, so the commit does not depend on the editors any
// more.
void TQBSelectGrid::CloseEditor(bool Commit)
{
    if (m_editRow < 0 || m_closing)
        return;
    m_closing = true;
    const int col = std::exchange(m_editCol, -1);
    const int row = std::exchange(m_editRow, -1);
    const bool combo = col != colName;
    const QString text = combo ? m_combo->currentText() : m_edit->text();
    m_combo->hide();
    m_edit->hide();
    m_closing = false;
    // The row may have gone while the editor was open; its text is then dropped.
    if (Commit && row < RowCount()) {
        // The event handlers may ask for a reload, which must wait until the new text is in the
        // cell and a new last row has been added.
        const TReport report(this, row);
        if (combo) {
            FieldEvent(OnFieldChanging, row, FlagFor(row));
            SetCells(col, row, text);
            FieldEvent(OnFieldSet, row, true);
        } else {
            QString name = text;
            // The handler gets the name by reference and may change it; what it leaves there goes
            // into the cell.
            if (OnOutputNameChange)
                OnOutputNameChange(Cells(colSource, row), Cells(colName, row), name);
            SetCells(col, row, name);
        }
        // A source entered in the empty last row makes it a data row, so a new empty one has to
        // follow.
        if (col == colSource && IsLastRow(row) && !Cells(col, row).isEmpty())
            AppendEmptyRow();
    }
    setFocus();
}

void TQBSelectGrid::DeleteCurrentRow(bool Ask)
{
    if (Ask && !QBConfirm(this, tr("Are you sure you want to delete current row?")))
        return;
    const int row = Row();
    if (IsLastRow(row))
        throw Exception(tr("Can't delete last row!"));
    if (row < 1)
        return;
    // The event comes after the row is gone, so its values and flag are taken while the row still
    // exists.
    const QString source = Cells(colSource, row);
    const QString aggregate = Cells(colAggregate, row);
    const QString name = Cells(colName, row);
    const bool flag = FlagFor(row);
    const TReport report(this, row);
    DeleteRow(row);
    if (OnFieldDeleted)
        OnFieldDeleted(source, aggregate, name, flag);
}

void TQBSelectGrid::DropField(const QString &BoxName, const QString &FieldName, int Row)
{
    // The header can't take a field: row 0 becomes 1, and a row past the end becomes the empty
    // last row.
    Row = std::clamp(Row, 1, RowCount() - 1);
    const TReport report(this, Row);
    SetRow(Row);
    // A drop on the empty last row adds a field. A drop on a data row replaces one, so the old
    // field is announced first, while the cells still show it.
    if (IsLastRow(Row))
        AppendEmptyRow();
    else
        FieldEvent(OnFieldChanging, Row, true);
    SetCells(colAggregate, Row, QString());
    SetCells(colName, Row, FieldName);
    SetCells(colSource, Row, BoxName + QLatin1Char('.') + FieldName);
    SetRow(Row);
    FieldEvent(OnFieldSet, Row, true);
}

void TQBSelectGrid::DropRow(int From, int To)
{
    // Both ends must be data rows; the header and the empty last row stay where they are.
    if (From < 1 || IsLastRow(From) || To < 1 || IsLastRow(To))
        return;
    if (Query) {
        // The entry takes the place of the one the target row shows.
        TQBFieldDef *d = QBSelectionField(Query->TableDefs(), From - 1);
        const TQBFieldDef *target = QBSelectionField(Query->TableDefs(), To - 1);
        // The target's own position is used and not To - 1, because positions also count entries
        // that the grid does not show. With a hidden entry at position 0, grid row 1 stands for
        // position 1.
        if (d && target)
            d->SetPosition(target->Position());
    }
    MoveRow(From, To);
    SetRow(To);
}

int TQBSelectGrid::DropRowAt(const QPoint &P) const
{
    int col = -1;
    int row = -1;
    MouseToCell(P.x(), P.y(), col, row);
    return row < 0 ? RowCount() - 1 : row;
}


// One of the grid's own rows may go to another data row but not to the empty last one, where there
// is no entry to take the place of. A field from a box may go to the last row as well, which adds
// it.
void TQBSelectGrid::DragOver(QWidget *Source, const QPoint &P, bool &Accept)
{
    const int row = DropRowAt(P);
    if (Source == this)
        Accept = m_dragRow > 0 && row >= 1 && !IsLastRow(row);
    else
        Accept = QBDraggedField(Source) && row >= 1;
}

void TQBSelectGrid::DragDrop(QWidget *Source, const QPoint &P)
{
    const int row = DropRowAt(P);
    if (Source == this) {
        // The dragged row is used up here, so one drag moves one row.
        DropRow(std::exchange(m_dragRow, -1), row);
        return;
    }
    if (TQBListItem *line = QBDraggedField(Source)) {
        SetCol(colSource);
        DropField(line->Table()->GetName(), line->Name(), row);
    }
    setFocus();
}

void TQBSelectGrid::KeyDown(int &Key, Qt::KeyboardModifiers Shift)
{
    if (Key == Qt::Key_Return || Key == Qt::Key_Enter) {
        // A zero key marks the key as handled.
        Key = 0;
        OpenEditor();
        return;
    }
    // The modifiers must match exactly: Ctrl+Shift+Delete goes on to the base class.
    if (Key == Qt::Key_Delete && Shift == Qt::ControlModifier) {
        Key = 0;
        DeleteCurrentRow(true);
        return;
    }
    TsohoStringGrid::KeyDown(Key, Shift);
}

void TQBSelectGrid::resizeEvent(QResizeEvent *Event)
{
    TsohoStringGrid::resizeEvent(Event);
    const int w = ClientWidth();
    // Rounded half to even, as the columns were always sized.
    const int name = int(std::nearbyint(0.4 * w));
    const int aggregate = int(std::nearbyint(0.1 * w));
    SetColWidths(colName, name);
    SetColWidths(colAggregate, aggregate);
    // The source column takes what is left, less 2 pixels. For a width of 405 the columns get 162,
    // 40 (40.5 goes to the even side) and 201. The lower limit of 1 keeps the width positive in a
    // very narrow grid.
    SetColWidths(colSource, std::max(1, w - name - aggregate - 2));
}

void TQBSelectGrid::mousePressEvent(QMouseEvent *Event)
{
    // Commits before the base class handles the press and may move the current cell.
    CloseEditor(true);
    TsohoStringGrid::mousePressEvent(Event);
    m_pressPos = Event->position().toPoint();
    int col = -1;
    // Stays -1 when the press hits no row, and mouseMoveEvent then starts no drag.
    m_pressRow = -1;
    MouseToCell(m_pressPos.x(), m_pressPos.y(), col, m_pressRow);
}

void TQBSelectGrid::mouseMoveEvent(QMouseEvent *Event)
{
    // One pixel of movement with the left button down starts the drag. The header and the empty
    // last row can't be dragged.
    if ((Event->buttons() & Qt::LeftButton) && !m_drag->Dragging() && m_pressRow >= 1 && !IsLastRow(m_pressRow)
        && (Event->position().toPoint() - m_pressPos).manhattanLength() >= 1) {
        // m_dragRow must be set before the drag begins, since DragOver reads it; clearing
        // m_pressRow lets one press start one drag at most.
        m_dragRow = m_pressRow;
        m_pressRow = -1;
        m_drag->BeginDrag();
        return;
    }
    TsohoStringGrid::mouseMoveEvent(Event);
}

bool TQBSelectGrid::eventFilter(QObject *Watched, QEvent *Event)
{
    const bool editor = Watched == m_combo || Watched == m_edit || Watched == m_combo->lineEdit();
    if (editor && Event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(Event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            QBRun([this] { CloseEditor(true); });
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            CloseEditor(false);
            return true;
        }
    }
    // A FocusOut caused by CloseEditor hiding the editors is passed over through m_closing.
    if (editor && Event->type() == QEvent::FocusOut && !m_closing) {
        // Leaving the editor commits it, unless the focus only went into the combo's own list.
        auto *focus = static_cast<QFocusEvent *>(Event);
        if (focus->reason() != Qt::PopupFocusReason && m_editRow >= 0) {
            // The combo's open list takes the focus as well: choosing there is still editing.
            QWidget *now = QApplication::focusWidget();
            // The open list lives in a window of its own, so comparing windows also covers its
            // inner widgets, such as the scroll bar.
            const bool inList = now && now->window() == m_combo->view()->window();
            if (now != m_combo && now != m_combo->lineEdit() && now != m_edit && !inList)
                QBRun([this] { CloseEditor(true); });
        }
    }
    return TsohoStringGrid::eventFilter(Watched, Event);
}

// ---- the panel ----

TQBSelectPanel::TQBSelectPanel(QWidget *Owner) : QWidget(Owner)
{
    if (!Owner)
        throw Exception(tr("Invalid parent for selection grid"));
    setObjectName(QStringLiteral("SelectPanel"));
    setFocusPolicy(Qt::NoFocus);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_distinct = new QCheckBox(tr("Select only unique records"), this);
    m_distinct->setObjectName(QStringLiteral("cbDistinct"));
    layout->addWidget(m_distinct);
    m_grid = new TQBSelectGrid(this);
    m_grid->setObjectName(QStringLiteral("SelectGrid"));
    layout->addWidget(m_grid, 1);
    m_grid->OnReported = [this] {
        // The flag is cleared before loading, and several requests made during one report end in a
        // single reload.
        if (std::exchange(m_reloadPending, false))
            LoadFromQuery();
    };
    connect(m_distinct, &QCheckBox::toggled, this, [this](bool On) {
        if (m_query && !m_loading)
            m_query->SetDistinct(On);
    });
}

// Hands the query to the grid and takes the aggregates it offers; the rows stay as they are until
// LoadFromQuery runs.
void TQBSelectPanel::SetQuery(TQBSelectParser *Query)
{
    m_query = Query;
    m_grid->Query = Query;
    m_grid->Aggregates = Query ? Query->Aggregates().List() : QStringList();
}

void TQBSelectPanel::Clear()
{
    m_grid->ClearRows();
    // m_loading keeps the toggled handler from writing the unchecked state into the query:
    // clearing the page must not change the statement.
    m_loading = true;
    m_distinct->setChecked(false);
    m_loading = false;
}

namespace {
// The first argument of a call, depth first, that is not itself a call.
const TQBFunctionDef *FirstPlainArgument(const TQBFunctionDef *Call)
{
    for (int i = 0; i < Call->Args()->Count(); ++i) {
        const TQBFunctionDef *arg = Call->Args()->Items(i);
        if (arg->Kind() != qfkFunction)
            return arg;
        // A nested call without plain arguments, such as NOW(), gives nullptr, and the search goes
        // on with the next argument. For SUM(ROUND(price, 2)) the result is price.
        if (const TQBFunctionDef *inner = FirstPlainArgument(arg))
            return inner;
    }
    return nullptr;
}
} // namespace

bool QBShownInSelection(const TQBFieldDef *Field)
{
    return Field && !Field->Name().trimmed().isEmpty();
}

// Index counts down over the shown entries. If positions 0 and 2 are shown and 1 is hidden, Index
// 1 returns the entry at position 2. A negative Index gives nullptr.
TQBFieldDef *QBSelectionField(const TQBTableDefs *Defs, int Index)
{
    for (int pos = 0; pos < Defs->GetFieldCount() && Index >= 0; ++pos) {
        TQBFieldDef *f = Defs->FieldByPosition(pos);
        if (QBShownInSelection(f) && Index-- == 0)
            return f;
    }
    return nullptr;
}

// Splits an entry into the three cells. SUM(o.price) AS total gives the aggregate SUM, a source
// made from o and price, and the output name total. A call that is not in the aggregate list goes
// into the source column whole.
TQBSelectionRow QBSelectionRowOf(const TQBSelectParser *Query, const TQBFieldDef *Field)
{
    const TQBTableDef *t = Field->TableDef();
    const QString tablePrefix = t && !t->Alias().trimmed().isEmpty() ? t->Alias() + QLatin1Char('.') : QString();
    // A column's own qualifier goes before its table def's; a column kept bare has none.
    const auto prefix = [&](const TQBFunctionDef *Column) {
        // HasQualifier with an empty text means that the column was kept bare, which differs from
        // having no qualifier of its own: that one falls back on the table alias.
        if (!Column->HasQualifier())
            return tablePrefix;
        return Column->Qualifier().isEmpty() ? QString() : Column->Qualifier() + QLatin1Char('.');
    };
    TQBSelectionRow row;
    if (Field->Kind() == qfkFunction && Query->Aggregates().Find(Field->Name())) {
        row.Aggregate = Field->Name();
        // For COUNT(*) the source is the bare star. An aggregate without a plain argument leaves
        // the source empty.
        if (const TQBFunctionDef *arg = FirstPlainArgument(Field)) {
            if (arg->Kind() == qfkField && arg->Name() != QLatin1String("*"))
                row.Source = prefix(arg) + Field->QuoteIdentifier(arg->Name());
            else
                row.Source = arg->Name();
        }
    } else if (Field->Kind() == qfkField) {
        row.Source = prefix(Field) + Field->Name();
    } else {
        // The expression without its output name.
        row.Source = Field->TQBFunctionDef::GetText();
    }
    // Without an alias the output name repeats the source alone, without the aggregate.
    row.OutputName = Field->Alias().isEmpty() ? row.Source : Field->Alias();
    return row;
}

void TQBSelectPanel::LoadFromQuery()
{
    // Rebuilding now would take away the row being reported on; OnReported calls this method again
    // afterwards.
    if (m_grid->Reporting()) {
        m_reloadPending = true;
        return;
    }
    // Read before Clear, which moves the current row to 1.
    const int row = m_grid->Row();
    const int col = m_grid->Col();
    Clear();
    if (!m_query)
        return;
    const TQBTableDefs *defs = m_query->TableDefs();
    for (int pos = 0; pos < defs->GetFieldCount(); ++pos) {
        const TQBFieldDef *f = defs->FieldByPosition(pos);
        // Skips the same entries as QBSelectionField, or the grid rows would no longer match their
        // field defs.
        if (!QBShownInSelection(f))
            continue;
        const TQBSelectionRow shown = QBSelectionRowOf(m_query, f);
        m_grid->AddRow(shown.OutputName, shown.Aggregate, shown.Source);
    }
    // Showing the query's own DISTINCT must not be written back to it as a change by the user.
    m_loading = true;
    m_distinct->setChecked(m_query->GetDistinct());
    m_loading = false;
    // The user keeps their place.
    m_grid->SetRow(std::clamp(row, 1, m_grid->RowCount() - 1));
    m_grid->SetCol(std::clamp(col, 0, 2));
}

void TQBSelectPanel::ShowOutputName(const QString &Name)
{
    // Writes the cell directly, so no event goes back to the builder.
    if (m_grid->Row() >= 1)
        m_grid->SetCells(TQBSelectGrid::colName, m_grid->Row(), Name);
}
