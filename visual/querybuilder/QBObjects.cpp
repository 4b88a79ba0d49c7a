/*
 * Holds the objects of the query builder's work area: boxes for tables and stored procedures, the
 * lines inside them, and the links that join two lines. Boxes and links keep their geometry in
 * work area coordinates and translate it with ToClient where client coordinates are needed.
 * Changes of position, size, checks and selection are reported to the work area, which also takes
 * the repaint requests. The selected box borrows the work area's scroll bar, so every change that
 * affects its place or range has to go through PlaceScrollBar. Links derive their end points from
 * the line rectangles, so Recalc must run again after a box has changed.
 */
#include "visual/querybuilder/QBObjects.h"

#include "platform/Exception.h"
#include "platform/db/DbQuery.h"
#include "visual/querybuilder/QBModel.h"
#include "visual/querybuilder/QBWorkArea.h"
#include "visual/querybuilder/QueryBuilder.h"

#include <QFontInfo>
#include <QScrollBar>
#include <climits>

// Takes over name and type only; Value and IsNull keep the defaults of TQBColumn.
TQBColumns QBColumnsOf(const DbQuery &Query)
{
    TQBColumns columns;
    for (const DbColumn &c : Query.Columns()) {
        TQBColumn column;
        column.Name = c.Name;
        column.DataType = DbFieldTypeOf(c);
        columns.append(column);
    }
    return columns;
}

// Finds a join by its fields, with an exact match first so that two fields differing only in case
// are told apart. The second pass ignores case for the field names but still wants the target
// table spelled exactly, and its first hit wins.
TQBJoinDef *QBFindJoinItem(const TQBJoinDefs *Joins, const QString &SourceField, const QString &TargetTable,
                           const QString &TargetField)
{
    if (TQBJoinDef *exact = Joins->FindJoin(SourceField, TargetTable, TargetField))
        return exact;
    for (int i = 0; i < Joins->Count(); ++i) {
        TQBJoinDef *j = Joins->Items(i);
        if (j->TargetTable() == TargetTable && j->SourceField().compare(SourceField, Qt::CaseInsensitive) == 0 &&
            j->TargetField().compare(TargetField, Qt::CaseInsensitive) == 0)
            return j;
    }
    return nullptr;
}

// ---- TQBFloatObject ----

TQBFloatObject::TQBFloatObject(TQBWorkArea *WorkArea) : m_workArea(WorkArea) {}

TQBFloatObject::~TQBFloatObject() = default;

// Gaining the selection also raises the object; losing it leaves the stacking order as it is.
void TQBFloatObject::SetSelected(bool Value)
{
    m_selected = Value;
    if (Value && m_workArea)
        m_workArea->BringToFront(this);
}

// ---- TQBListItem ----

TQBListItem::TQBListItem(TQBTable *Box, quint8 Kind, DbFieldType DataType, const QString &Name,
                         const QString &FieldName)
    : m_table(Box), m_name(Name), m_dataType(DataType), m_kind(Kind), m_fieldName(FieldName)
{
}

// Uses the anchor rectangle, so a line that is scrolled out or inside a collapsed box still has a
// place where a link can end.
QRect TQBListItem::GetRect() const
{
    return m_table->GetLineAnchorRect(m_table->IndexOfLine(this));
}

// Groups the field types under a few display names: all whole-number types read as Integer, and
// Memo and Unknown read as String. A value outside the listed ones gives a null string.
QString TQBListItem::GetTypeName() const
{
    switch (m_dataType) {
    case DbFieldType::Float:
        return QStringLiteral("Float");
    case DbFieldType::Smallint:
    case DbFieldType::Integer:
    case DbFieldType::Word:
    case DbFieldType::AutoInc:
    case DbFieldType::Largeint:
        return QStringLiteral("Integer");
    case DbFieldType::String:
    case DbFieldType::Memo:
    case DbFieldType::Unknown:
        return QStringLiteral("String");
    case DbFieldType::Boolean:
        return QStringLiteral("Boolean");
    case DbFieldType::BCD:
        return QStringLiteral("BCD");
    case DbFieldType::Date:
        return QStringLiteral("Date");
    case DbFieldType::Time:
        return QStringLiteral("Time");
    case DbFieldType::DateTime:
        return QStringLiteral("DateTime");
    case DbFieldType::Bytes:
        return QStringLiteral("Bytes");
    case DbFieldType::Blob:
        return QStringLiteral("Blob");
    }
    return QString();
}

// The full change of a check, with notifications. A parameter line first asks the work area for
// its value; m_busy keeps a nested SetChecked from asking again, and the stored procedure
// constructor sets it to skip the question altogether. Only column lines are reported through
// FieldCheckChanged.
void TQBListItem::SetChecked(bool Value)
{
    TQBWorkArea *area = m_table->WorkArea();
    if (m_kind == KindParam && !m_busy) {
        m_busy = true;
        area->EnterProcParameter(m_table, this);
        m_busy = false;
    }
    m_checked = Value;
    area->InvalidateWorkRect(GetRect());
    if (m_kind == KindColumn)
        area->FieldCheckChanged(m_table, this);
    UpdateCheck(Value);
}

// Sets the check without telling the work area of a field change, and brings the box's overall
// state up to date: 0 for no column checked, 1 for some, 2 for all.
void TQBListItem::UpdateCheck(bool Value)
{
    m_checked = Value;
    m_table->WorkArea()->InvalidateWorkRect(GetRect());
    if (m_kind != KindColumn)
        return;
    int state = Value ? 2 : 0;
    // One column that differs from the new value is enough for the mixed state. Checking the first
    // of three columns gives 1, and checking the last open one gives 2. Parameter lines do not
    // count.
    for (const TQBListItem *line : m_table->Lines())
        if (line->Kind() == KindColumn && line->Checked() != Value) {
            state = 1;
            break;
        }
    if (state != m_table->SelectState())
        m_table->SetSelectState(state);
}

void TQBListItem::SetLinkMark(bool Value)
{
    m_linkMark = Value;
    m_table->WorkArea()->InvalidateWorkRect(GetRect());
}

// ---- TQBTable ----

TQBTable::TQBTable(TQBWorkArea *WorkArea, const QString &TableName, const TQBColumns *Columns)
    : TQBFloatObject(WorkArea), m_tableName(TableName)
{
    // Every later method uses the work area without testing it, so a box cannot exist without one.
    if (!WorkArea)
        throw Exception(QStringLiteral("Invalid parent for table object!"));
    // Metrics follow the work area's font: its pixel height, within the least sizes a box needs.
    const int fontHeight = QFontInfo(WorkArea->GetFont()).pixelSize();
    // A 12 pixel font gives the least sizes, caption 20 and rows 16; a 24 pixel font gives 28 and
    // 24. A height of 0 keeps the default sizes.
    if (fontHeight != 0) {
        m_captionHeight = qMax(qAbs(fontHeight) + 4, 20);
        m_rowHeight = qMax(qAbs(fontHeight), 16);
    }
    if (Columns) {
        // A new box shows at most six rows; further columns are reached by scrolling.
        m_visibleRows = qMin(int(Columns->size()), 6);
        for (const TQBColumn &c : *Columns)
            m_lines.append(new TQBListItem(this, TQBListItem::KindColumn, c.DataType, c.Name, c.Name));
    }
    ComputeHeight();
}

TQBTable::~TQBTable()
{
    // The box owns its lines, so pointers to them, such as those held by links, end with it.
    qDeleteAll(m_lines);
}

// Each row takes one pixel more than its height, as a gap. LineRect and GetLineAnchorRect use the
// same step and must change together with this.
void TQBTable::ComputeHeight()
{
    m_height = (m_rowHeight + 1) * m_visibleRows + m_captionHeight + m_border + 2 * m_margin;
}

// The name the box goes by in the query. A blank alias counts as none, but a used alias is
// returned untrimmed.
QString TQBTable::GetName() const
{
    return m_alias.trimmed().isEmpty() ? m_tableName : m_alias;
}

QString TQBTable::GetCaption() const
{
    return m_alias.trimmed().isEmpty() ? m_tableName : m_tableName + QStringLiteral(" (") + m_alias + QLatin1Char(')');
}

QString TQBTable::GetHint() const
{
    return Hint;
}

// The base call comes first because PlaceScrollBar tests m_selected. Deselecting hides the shared
// bar whichever box used it, so the old box must be deselected before the new one is selected.
void TQBTable::SetSelected(bool Value)
{
    TQBFloatObject::SetSelected(Value);
    InvalidateRect(BoundsRect());
    if (QScrollBar *bar = m_workArea->ScrollBar()) {
        if (Value && PlaceScrollBar())
            bar->show();
        else
            bar->hide();
    }
}

TQBListItem *TQBTable::FindLine(const QString &Name) const
{
    for (TQBListItem *line : m_lines)
        if (line->Name() == Name)
            return line;
    return nullptr;
}

// The exact spelling wins over an earlier line that differs only in case.
TQBListItem *TQBTable::FindLineNoCase(const QString &Name) const
{
    if (TQBListItem *exact = FindLine(Name))
        return exact;
    for (TQBListItem *line : m_lines)
        if (line->Name().compare(Name, Qt::CaseInsensitive) == 0)
            return line;
    return nullptr;
}

// Takes Y in client coordinates, as LineRect returns them. Only the lower edge is compared, so a Y
// above the rows gives the first visible line.
TQBListItem *TQBTable::LineAt(int, int Y) const
{
    for (int i = m_topRow; i < qMin(m_topRow + m_visibleRows, int(m_lines.size())); ++i)
        if (Y < LineRect(i).bottom() + 1)
            return m_lines.at(i);
    return nullptr;
}

// Like LineAt, but includes one row more: the one that may be partly visible at the lower edge.
TQBListItem *TQBTable::LineUnderMouse(int Y) const
{
    for (int i = m_topRow; i < qMin(m_topRow + m_visibleRows + 1, int(m_lines.size())); ++i)
        if (Y < LineRect(i).bottom() + 1)
            return m_lines.at(i);
    return nullptr;
}

void TQBTable::InvalidateRect(const QRect &R) const
{
    m_workArea->InvalidateWorkRect(R);
}

void TQBTable::Moved()
{
    m_workArea->BoxMoved(this);
}

void TQBTable::Resized()
{
    m_workArea->BoxResized(this);
}

void TQBTable::SetLeft(int X)
{
    if (X != m_left)
        Move(X - m_left, 0);
}

void TQBTable::SetTop(int Y)
{
    if (Y != m_top)
        Move(0, Y - m_top);
}

// Invalidates both the old and the new place, or the box would leave its image behind. The scroll
// bar is a separate widget and has to be moved along.
void TQBTable::Move(int DX, int DY)
{
    if (DX == 0 && DY == 0)
        return;
    InvalidateRect(BoundsRect());
    m_left += DX;
    m_top += DY;
    InvalidateRect(BoundsRect());
    if (m_selected)
        PlaceScrollBar();
    Moved();
}

void TQBTable::SetWidth(int W)
{
    // Limiting comes before the comparison, so narrowing a box that is already at its least width
    // neither repaints nor notifies.
    W = qMax(W, MinWidth());
    if (W == m_width)
        return;
    InvalidateRect(BoundsRect());
    m_width = W;
    InvalidateRect(BoundsRect());
    if (m_selected)
        PlaceScrollBar();
    Resized();
}

// Derives the row count from the height and must run after each change of m_height. The count has
// to be set before ScrollTo, which limits the top row by it and so avoids empty rows at the end
// when the box grows.
void TQBTable::RedoRows()
{
    m_visibleRows = (m_height - m_captionHeight - m_border - 2 * m_margin - 1) / (m_rowHeight + 1);
    if (m_topRow + m_visibleRows > m_lines.size())
        ScrollTo(int(m_lines.size()) - m_visibleRows);
    if (QScrollBar *bar = m_workArea->ScrollBar())
        if (m_selected)
            bar->setVisible(PlaceScrollBar());
}

void TQBTable::SetHeight(int H)
{
    H = qMax(H, MinHeight());
    if (H == m_height)
        return;
    InvalidateRect(BoundsRect());
    m_height = H;
    RedoRows();
    InvalidateRect(BoundsRect());
    Resized();
}

// Moves the left edge while the right one stays. With width 100, least width 80 and DX 30, DX is
// cut to 20, so the box ends 80 wide. The scroll bar hangs on the right edge and needs no new
// place.
void TQBTable::ResizeLeft(int DX)
{
    if (m_width - DX < MinWidth())
        DX = m_width - MinWidth();
    if (DX == 0)
        return;
    InvalidateRect(BoundsRect());
    m_left += DX;
    m_width -= DX;
    InvalidateRect(BoundsRect());
    Resized();
}

// Moves the top edge while the bottom one stays. RedoRows follows because both the row count and
// the scroll bar's place change.
void TQBTable::ResizeTop(int DY)
{
    if (m_height - DY < MinHeight())
        DY = m_height - MinHeight();
    if (DY == 0)
        return;
    InvalidateRect(BoundsRect());
    m_top += DY;
    m_height -= DY;
    RedoRows();
    InvalidateRect(BoundsRect());
    Resized();
}

void TQBTable::SetExpanded(bool Value)
{
    if (Value == (m_expanded != 0))
        return;
    InvalidateRect(BoundsRect());
    m_expanded = Value ? -1 : 0;
    // PlaceScrollBar does not look at the expanded state, so a collapsed box has to be ruled out
    // here. m_height is kept while collapsed, and expanding restores the old size.
    if (m_selected)
        if (QScrollBar *bar = m_workArea->ScrollBar())
            bar->setVisible(Value && PlaceScrollBar());
    InvalidateRect(BoundsRect());
    Resized();
}

void TQBTable::ScrollTo(int NewTop)
{
    // With 10 lines and 6 visible rows the top row ranges from 0 to 4. With fewer lines than rows
    // the upper limit is negative, and the outer qMax makes it 0.
    NewTop = qMax(0, qMin(NewTop, int(m_lines.size()) - m_visibleRows));
    if (NewTop == m_topRow)
        return;
    m_topRow = NewTop;
    InvalidateRect(ListRect());
}

QRect TQBTable::BoundsRect() const
{
    const int bottom = Expanded() ? m_top + m_height : m_top + m_captionHeight;
    return QRect(QPoint(m_left, m_top), QPoint(m_left + m_width, bottom) - QPoint(1, 1));
}

// Rectangles are given by their edges as the box's geometry speaks of them (right and bottom
// outside); QRect keeps the last pixel inside, hence the -1.
static QRect Edges(int Left, int Top, int Right, int Bottom)
{
    return QRect(QPoint(Left, Top), QPoint(Right - 1, Bottom - 1));
}

QRect TQBTable::CaptionTextRect() const
{
    const int right = m_left + m_width;
    return Edges(m_left + m_captionHeight + m_border, m_top + m_border, right - m_buttonsWidth - m_border,
                 m_top + m_captionHeight - m_border);
}

QRect TQBTable::ButtonRect() const
{
    const int right = m_left + m_width - m_border;
    return Edges(right - m_buttonsWidth, m_top + m_border, right, m_top + m_captionHeight);
}

QRect TQBTable::ListRect() const
{
    // In a collapsed box the bottom edge comes out above the top one, which leaves an empty
    // rectangle.
    const int bottom = Expanded() ? m_top + m_height : m_top + m_captionHeight;
    return Edges(m_left + m_border + m_margin, m_top + m_captionHeight + m_margin,
                 m_left + m_width - m_border - m_margin, bottom - m_border - m_margin);
}

// Unlike the other rectangles of the box, this one is already in client coordinates; translating
// it again would shift it twice.
QRect TQBTable::LineRect(int Index) const
{
    const QRect list = ListRect();
    const int top = (Index - m_topRow) * (m_rowHeight + 1) + m_top + m_captionHeight + 1;
    return Edges(list.left(), top, list.right() + 1, top + m_rowHeight).translated(m_workArea->ToClient(QPoint(0, 0)));
}

QRect TQBTable::CheckBoxRect() const
{
    return QRect(m_left + m_border + 4, m_top + m_border + 2, 12, 12);
}

QRect TQBTable::CheckBoxHitRect() const
{
    return QRect(m_left + m_border + 2, m_top + m_border + 2, 12, 12);
}

QRect TQBTable::GetLineAnchorRect(int Index) const
{
    const QRect bounds = BoundsRect();
    const int left = bounds.left();
    const int right = bounds.right() + 1;
    const int boundsBottom = bounds.bottom() + 1;
    if (!Expanded())
        return Edges(left, bounds.top(), right, boundsBottom);
    if (Index < m_topRow)
        return Edges(left, m_top, right, m_top + m_captionHeight);
    const int top = (Index - m_topRow) * (m_rowHeight + 1) + m_top + m_captionHeight + 1;
    if (Index < m_topRow + m_visibleRows)
        return Edges(left, top, right, top + m_rowHeight);
    if (Index == m_topRow + m_visibleRows)
        return Edges(left, top, right, m_top + m_height - m_border - m_margin);
    return Edges(left, boundsBottom - m_border, right, boundsBottom);
}

void TQBTable::SetSelectState(int State)
{
    State = qBound(0, State, 2);
    if (State == m_selectState)
        return;
    InvalidateRect(QRect(m_left, m_top, m_captionHeight, m_captionHeight));
    m_selectState = State;
}

// Only state 2 checks the columns; 0 and 1 both uncheck them. Each SetChecked works out the
// overall state again, so it may pass through 1 before the last column settles it.
void TQBTable::SetAllChecked(int State)
{
    SetSelectState(State);
    for (TQBListItem *line : m_lines)
        if (line->Kind() == TQBListItem::KindColumn)
            line->SetChecked(State == 2);
}

void TQBTable::Close()
{
    // Set before the notifications below, so that code they reach can already see the box as
    // closing.
    m_closing = true;
    for (TQBListItem *line : m_lines)
        if (line->Checked()) {
            // UpdateCheck is used instead of SetChecked because the latter would ask for a
            // parameter's value. The report to the work area is therefore made here, for
            // parameters too.
            line->UpdateCheck(false);
            m_workArea->FieldCheckChanged(this, line);
        }
    if (m_workArea->OnTableRemoved)
        m_workArea->OnTableRemoved(m_workArea, this);
    InvalidateRect(BoundsRect());
    // Must stay last: the handler and the repaint above still need the box in place.
    m_workArea->CloseBox(this);
}

void TQBTable::Unlink()
{
    m_workArea->UnlinkBox(this);
}

// Fits the bar to the right edge of the list and returns whether the box needs it; showing or
// hiding is left to the caller. It returns false without a bar, without the selection, or when all
// lines fit.
bool TQBTable::PlaceScrollBar()
{
    QScrollBar *bar = m_workArea->ScrollBar();
    if (!bar || !m_selected || m_visibleRows >= m_lines.size())
        return false;
    const QRect list = ListRect().translated(m_workArea->ToClient(QPoint(0, 0)));
    bar->setGeometry(list.right() + 1 - m_scrollBarWidth, list.top(), m_scrollBarWidth, qMax(0, list.height()));
    // Setting range and value would emit valueChanged, and a connected handler would take that for
    // scrolling by the user. The range is set before the value, which Qt limits to it.
    const QSignalBlocker quiet(bar);
    bar->setRange(0, int(m_lines.size()) - m_visibleRows);
    bar->setValue(m_topRow);
    bar->setPageStep(m_visibleRows - 1);
    return true;
}

QColor TQBTable::GetClientColor() const
{
    return ColorToQColor(m_workArea->Builder()->Palette()->TableClient());
}

// ---- TQBStoredProc ----

TQBStoredProc::TQBStoredProc(TQBWorkArea *WorkArea, const TQBColumns &Params, const QString &ProcName,
                             const TQBColumns *Columns)
    : TQBTable(WorkArea, ProcName, Columns), m_params(Params)
{
    // Parameter lines come after the columns that the base constructor has added.
    for (const TQBColumn &p : m_params) {
        auto *line = new TQBListItem(this, TQBListItem::KindParam, p.DataType, p.Name, p.Name);
        AppendLine(line);
        if (p.Value.isValid() || !p.IsNull) {
            // A parameter that has a value shows checked without asking for one.
            line->SetBusy(true);
            line->SetChecked(true);
            line->SetBusy(false);
            line->SetIsNull(p.IsNull);
            if (!p.IsNull)
                line->SetValue(p.Value);
        }
    }
    // Two columns and three parameters show five rows; four and five are cut to six. The base
    // constructor computed the height without the parameters, so it is computed again below.
    if (VisibleRows() <= 6)
        SetVisibleRows(qMin(VisibleRows() + int(m_params.size()), 6));
    ComputeHeight();
}

QColor TQBStoredProc::GetClientColor() const
{
    return ColorToQColor(WorkArea()->Builder()->Palette()->ProcClient());
}

// ---- TQBJoin ----

TQBJoin::TQBJoin(TQBWorkArea *Owner, TQBTable *Table1, TQBTable *Table2)
    : m_owner(Owner), m_table1(Table1), m_table2(Table2)
{
}

// An index other than 0 or 1 gives nullptr, which GetTableName turns into a null string.
TQBTable *TQBJoin::GetTable(int Index) const
{
    return Index == 0 ? m_table1 : Index == 1 ? m_table2 : nullptr;
}

QString TQBJoin::GetTableName(int Index) const
{
    const TQBTable *t = GetTable(Index);
    return t ? t->TableName() : QString();
}

// ---- TQBLink ----

const QStringList &TQBLink::Conditions()
{
    static const QStringList list{QStringLiteral("="),  QStringLiteral(">"),  QStringLiteral("<"),
                                  QStringLiteral(">="), QStringLiteral("<="), QStringLiteral("<>")};
    return list;
}

// Four points are the least a link may have, two at each end. Recalc fills them in at once.
TQBLink::TQBLink(TQBWorkArea *WorkArea, TQBJoin *Join, TQBListItem *Line1, TQBListItem *Line2)
    : TQBFloatObject(WorkArea), m_join(Join), m_line1(Line1), m_line2(Line2), m_points(4)
{
    Recalc();
}

void TQBLink::Recalc()
{
    QRect extent;
    Recalc(extent);
}

// Places both ends of the link on their lines and computes the area it covers. Points between the
// first two and the last two are bend points and stay untouched.
QRect TQBLink::Recalc(QRect &Extent)
{
    if (!m_join->Table1())
        throw Exception(QStringLiteral("Invalid table %1 in Link control").arg(QString()));
    if (!m_join->Table2())
        throw Exception(QStringLiteral("Invalid table %1 in Link control").arg(QString()));
    // Edges as the geometry speaks of them: right is one past the last pixel.
    const QRect r1 = m_line1->GetRect();
    const QRect r2 = m_line2->GetRect();
    const int r1Right = r1.right() + 1;
    const int r2Right = r2.right() + 1;
    const int n = int(m_points.size());
    const int startRef = n < 5 ? r2Right : m_points.at(2).x();
    int x0, x1;
    // Each end leaves its box on the side facing the next bend point, or the other box if there is
    // none. With boxes at 100 to 200 and 300 to 400, the first end runs from 200 to 210 and the
    // second from 290 to 300. Boxes that overlap sideways both use their right edges.
    if (startRef >= r1.left()) {
        x0 = r1Right;
        x1 = x0 + 10;
    } else {
        x0 = r1.left();
        x1 = x0 - 10;
    }
    const int endRef = n < 5 ? r1Right : m_points.at(n - 3).x();
    int xe, xs;
    if (endRef >= r2.left()) {
        xe = r2Right;
        xs = xe + 10;
    } else {
        xe = r2.left();
        xs = xe - 10;
    }
    const int y1 = r1.top() + (r1.bottom() + 1 - r1.top()) / 2;
    const int y2 = r2.top() + (r2.bottom() + 1 - r2.top()) / 2;
    // These four writes need at least four points; with fewer, the two ends would overwrite each
    // other.
    m_points[0] = QPoint(x0, y1);
    m_points[1] = QPoint(x1, y1);
    m_points[n - 2] = QPoint(xs, y2);
    m_points[n - 1] = QPoint(xe, y2);
    int left = INT_MAX, top = INT_MAX, right = 0, bottom = 0;
    for (const QPoint &p : m_points) {
        left = qMin(left, p.x());
        top = qMin(top, p.y());
        right = qMax(right, p.x());
        bottom = qMax(bottom, p.y());
    }
    Extent = QRect(QPoint(left - 3, top - 3), QPoint(right + 3, bottom + 3));
    SetExtent(Extent);
    return Extent;
}

// Returns client coordinates, while SetPoint stores work area coordinates, so a point read here
// cannot be written back unchanged.
QPoint TQBLink::GetPoint(int Index) const
{
    if (Index < 0 || Index >= m_points.size())
        throw Exception(QStringLiteral("Invalid index = %1 ").arg(Index));
    return m_workArea->ToClient(m_points.at(Index));
}

// Only stores the point. Extent and repaint are up to the caller, and the next Recalc replaces the
// two points at either end.
void TQBLink::SetPoint(int Index, const QPoint &P)
{
    if (Index < 0 || Index >= m_points.size())
        throw Exception(QStringLiteral("Invalid index = %1 ").arg(Index));
    m_points[Index] = P;
}

void TQBLink::SetPoints(const QList<QPoint> &Points)
{
    if (Points.size() < 2)
        return;
    // Stored points keep their bend points; a link always has its four fixed points.
    QList<QPoint> points = Points;
    // Two points A and B become A, B, B, B. The padding needs no real position because Recalc
    // rewrites all four; only from five points on does a bend point survive.
    while (points.size() < 4)
        points.append(points.last());
    // The old extent is repainted before the points change and the new one after Recalc, since
    // m_extent holds just one of them at a time.
    m_workArea->InvalidateWorkRect(m_extent);
    m_points = points;
    Recalc();
    m_workArea->InvalidateWorkRect(m_extent);
}

// Built from table names, not aliases, so links between the same fields of two boxes of one table
// share a name. GetHint uses the aliases instead.
QString TQBLink::LinkName() const
{
    return m_line1->Table()->TableName() + QLatin1Char('_') + m_line1->Name() + QLatin1Char('-') +
           m_line2->Table()->TableName() + QLatin1Char('_') + m_line2->Name();
}

QString TQBLink::GetHint() const
{
    return m_line1->Table()->GetName() + QLatin1Char('.') + m_line1->Name() + Comparison() + m_line2->Table()->GetName() +
           QLatin1Char('.') + m_line2->Name();
}

// Also marks the lines at both ends, so that the joined fields stand out along with the link.
void TQBLink::SetSelected(bool Value)
{
    TQBFloatObject::SetSelected(Value);
    m_line1->SetLinkMark(Value);
    m_line2->SetLinkMark(Value);
    m_workArea->LinkSelectChanged(m_line1, m_line2, Value);
    m_workArea->InvalidateWorkRect(m_extent);
}

// Looks the join up in the parser on each call, so no pointer outlives a new parse. The join is
// stored with its source table, and m_itemReversed tells that this is the box of the second line.
// Without a parser, table or matching join the result is nullptr.
TQBJoinDef *TQBLink::JoinItem() const
{
    const TQBSelectParser *parser = m_workArea->Builder()->Parser();
    if (!parser)
        return nullptr;
    const TQBListItem *source = m_itemReversed ? m_line2 : m_line1;
    const TQBListItem *target = m_itemReversed ? m_line1 : m_line2;
    const TQBTableDef *owner = parser->TableDefs()->FindByAlias(source->Table()->GetName());
    if (!owner)
        return nullptr;
    return QBFindJoinItem(owner->JoinDefs(), source->Name(), target->Table()->GetName(), target->Name());
}
