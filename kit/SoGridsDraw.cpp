// The draw grid: the grid's hooks as events.
#include "kit/SoGrids.h"

// Passes the base grid's hooks on to optional event handlers. The query hooks hand a local
// variable to the handler and return whatever it left there, so texts and masks start out empty
// and permission starts out granted. The other hooks do nothing more when their handler is unset.
TsohoDrawGrid::TsohoDrawGrid(QWidget *parent) : TsohoCustomGrid(parent) {}

void TsohoDrawGrid::ColumnMoved(int FromIndex, int ToIndex)
{
    if (OnColumnMoved)
        OnColumnMoved(this, FromIndex, ToIndex);
}

void TsohoDrawGrid::RowMoved(int FromIndex, int ToIndex)
{
    if (OnRowMoved)
        OnRowMoved(this, FromIndex, ToIndex);
}

QString TsohoDrawGrid::GetEditMask(int ACol, int ARow)
{
    QString value;
    if (OnGetEditMask)
        OnGetEditMask(this, ACol, ARow, value);
    return value;
}

QString TsohoDrawGrid::GetEditText(int ACol, int ARow)
{
    QString value;
    if (OnGetEditText)
        OnGetEditText(this, ACol, ARow, value);
    return value;
}

// No text is kept here: without a handler the edited text is dropped, and GetEditText has to
// supply it again on the next load.
void TsohoDrawGrid::SetEditText(int ACol, int ARow, const QString &Value)
{
    if (OnSetEditText)
        OnSetEditText(this, ACol, ARow, Value);
}

bool TsohoDrawGrid::SelectCell(int ACol, int ARow)
{
    bool canSelect = true;
    if (OnSelectCell)
        OnSelectCell(this, ACol, ARow, canSelect);
    return canSelect;
}

bool TsohoDrawGrid::CanEditCell(int ACol, int ARow)
{
    bool canEdit = true;
    if (OnCanEdit)
        OnCanEdit(this, ACol, ARow, canEdit);
    return canEdit;
}

void TsohoDrawGrid::DrawCell(QPainter &painter, int ACol, int ARow, const QRect &ARect, TGridDrawState AState, bool &)
{
    if (OnDrawCell)
        OnDrawCell(this, painter, ACol, ARow, ARect, AState);
}

void TsohoDrawGrid::TopLeftChanged()
{
    // Base handling comes first, so the handler runs after it.
    TsohoCustomGrid::TopLeftChanged();
    if (OnTopLeftChanged)
        OnTopLeftChanged(this);
}
