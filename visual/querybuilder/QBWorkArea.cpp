#include "visual/querybuilder/QBWorkArea.h"

#include "visual/designer/VQDArrange.h"

#include "platform/Exception.h"
#include "platform/classes/Graphics.h"
#include "visual/querybuilder/QBLinkPropF.h"
#include "visual/querybuilder/QBModel.h"
#include "visual/querybuilder/QBUtils.h"
#include "visual/querybuilder/QueryBuilder.h"

#include <algorithm>
#include <utility>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSet>

TQBEdit::TQBEdit(QWidget *Parent) : QLineEdit(Parent)
{
    setFrame(false);
}

void TQBEdit::paintEvent(QPaintEvent *Event)
{
    QLineEdit::paintEvent(Event);
    // The thin window border the edit keeps even without a frame of its own.
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TQBBitmap::Load(const QString &Resource)
{
    Image = QPixmap(Resource);
    Mask = Image.mask();
    if (Mask.isNull())
        Mask = QBitmap::fromPixmap(QPixmap(Image.size()));
}

void TQBBitmap::Draw(QPainter &DC, int X, int Y) const
{
    DrawTransparentBitmap(DC, X, Y, Image.width(), Image.height(), Image, 0, 0, Mask, 0, 0);
}

TQBWorkArea::TQBWorkArea(QWidget *Owner)
    : QAbstractScrollArea(Owner), m_builder(qobject_cast<TCustomQueryBuilder *>(Owner))
{
    if (!m_builder)
        throw Exception(QStringLiteral("Given parent is not valid for work area!"));
    horizontalScrollBar()->setPageStep(100);
    verticalScrollBar()->setPageStep(100);
    UpdateScrollRanges();
    Pen = QPen(Qt::black, 1);
    m_font = QApplication::font();
    // The viewport paints everything itself, from the boxes to the background.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    m_scrollBar = new QScrollBar(Qt::Vertical, viewport());
    m_scrollBar->setObjectName(QStringLiteral("ScrollBar"));
    m_scrollBar->hide();
    m_aliasEdit = new QLineEdit(viewport());
    m_aliasEdit->setObjectName(QStringLiteral("AliasEdit"));
    m_aliasEdit->setFrame(false);
    m_aliasEdit->setAutoFillBackground(true);
    {
        QPalette pal = m_aliasEdit->palette();
        pal.setColor(QPalette::Base, ColorToQColor(m_builder->Palette() ? m_builder->Palette()->ActiveCaption() : clSilver));
        m_aliasEdit->setPalette(pal);
    }
    m_aliasEdit->hide();
    m_searchEdit = new TQBEdit(viewport());
    m_searchEdit->setObjectName(QStringLiteral("SearchEdit"));
    m_searchEdit->setFixedHeight(15);
    m_searchEdit->setPalette(viewport()->palette());
    m_searchEdit->hide();
    m_hintWindow = new QLabel(this, Qt::ToolTip);
    m_hintWindow->setObjectName(QStringLiteral("HintWindow"));
    m_hintWindow->setAutoFillBackground(true);
    m_hintWindow->setBackgroundRole(QPalette::ToolTipBase);
    m_hintWindow->setForegroundRole(QPalette::ToolTipText);
    m_hintWindow->setMargin(2);
    m_hintWindow->hide();
    m_popupMenu = new QMenu(this);
    m_popupMenu->setObjectName(QStringLiteral("PopupMenu"));

    static const char *const buttons[] = {":/querybuilder/BTN1", ":/querybuilder/BTN2", ":/querybuilder/BTN3"};
    static const char *const boxes[] = {":/querybuilder/BOX1", ":/querybuilder/BOX2", ":/querybuilder/BOX3"};
    for (int i = 0; i < 3; ++i) {
        ButtonBitmaps[i].Load(QLatin1String(buttons[i]));
        BoxBitmaps[i].Load(QLatin1String(boxes[i]));
    }
    UncheckedBitmap.Load(QStringLiteral(":/querybuilder/UNCHECKBMP"));
    CheckedBitmap.Load(QStringLiteral(":/querybuilder/CHECKBMP"));
    ParamNullBitmap.Load(QStringLiteral(":/querybuilder/INPUTNULL"));
    ParamSetBitmap.Load(QStringLiteral(":/querybuilder/INPUTPARAM"));
    SavedDragCursor = QCursor(Qt::DragMoveCursor);
    DragCursor = QCursor(QPixmap(QStringLiteral(":/querybuilder/DragCursor")), 0, 0);
    FieldDragCursor = DragCursor;

    m_linkProp = new TfmLinkProp(this);
    SetupInput();
}

void TQBWorkArea::UpdateScrollRanges()
{
    horizontalScrollBar()->setRange(0, qMax(0, Extent - viewport()->width()));
    verticalScrollBar()->setRange(0, qMax(0, Extent - viewport()->height()));
    horizontalScrollBar()->setPageStep(qMax(1, viewport()->width()));
    verticalScrollBar()->setPageStep(qMax(1, viewport()->height()));
}

void TQBWorkArea::resizeEvent(QResizeEvent *Event)
{
    QAbstractScrollArea::resizeEvent(Event);
    UpdateScrollRanges();
}

void TQBWorkArea::scrollContentsBy(int, int)
{
    // Boxes and links are held in work-area coordinates: everything moves on the screen.
    if (auto *box = dynamic_cast<TQBTable *>(SelectedObject))
        box->PlaceScrollBar();
    viewport()->update();
}

TQBWorkArea::~TQBWorkArea()
{
    // The builder has freed its model already: nothing here touches it. The fields' focus changes
    // while they go no longer reach the work area.
    m_aliasEdit->removeEventFilter(this);
    m_searchEdit->removeEventFilter(this);
    SelectedObject = nullptr;
    HotObject = nullptr;
    qDeleteAll(m_links);
    qDeleteAll(m_joins);
    qDeleteAll(m_tables);
}

QPoint TQBWorkArea::ToWorkArea(const QPoint &P) const
{
    return P + QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

QPoint TQBWorkArea::ToClient(const QPoint &P) const
{
    return P - QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

void TQBWorkArea::InvalidateWorkRect(const QRect &R)
{
    if (!m_locked)
        viewport()->update(R.translated(ToClient(QPoint(0, 0))).adjusted(-1, -1, 1, 1));
}

void TQBWorkArea::paintEvent(QPaintEvent *Event)
{
    if (m_locked)
        return;
    QPainter painter(viewport());
    PaintTo(painter, Event->region());
}

void TQBWorkArea::PaintTo(QPainter &DC, const QRegion &Clip)
{
    DC.setBackgroundMode(Qt::TransparentMode);
    DC.setPen(Qt::NoPen);
    DC.setClipRegion(Clip);
    // Front first: each box takes its rectangle out of the clipping, so nothing drawn later
    // (boxes behind it, the background, the links) covers it.
    for (TQBTable *t : m_tables)
        t->Paint(DC);
    const QRegion rest = DC.clipRegion();
    if (rest.isEmpty())
        return;
    DC.fillRect(rest.boundingRect(), viewport()->palette().color(QPalette::Base));
    DC.setBrush(Qt::black);
    DC.setPen(Pen);
    const QPoint offset = ToClient(QPoint(0, 0));
    for (TQBLink *l : m_links)
        if (rest.intersects(l->GetExtent().translated(offset)))
            l->Paint(DC);
    DC.setBrush(Qt::NoBrush);
}

QString TQBWorkArea::UniqueName(QString Name, const QString &Base, int &N) const
{
    QSet<QString> names;
    for (const TQBTable *t : m_tables)
        names.insert(t->GetName());
    // A free name is found by counting up from the base: orders, orders1, orders2 ...
    N = 0;
    while (names.contains(Name)) {
        ++N;
        Name = Base + QString::number(N);
    }
    return Name;
}

TQBTable *TQBWorkArea::PlaceNewBox(TQBTable *Box, int N, const QString &Name, bool AliasAlways)
{
    if (N > 0 || AliasAlways)
        Box->SetAlias(Name);
    if (!m_builder->DoAddRemoveTable(Box, TQBAction::Add)) {
        delete Box;
        return nullptr;
    }
    // Wide enough for the whole caption in the bold box font.
    QFont bold = m_font;
    bold.setBold(true);
    const int textWidth = QFontMetrics(bold).horizontalAdvance(Box->GetCaption());
    const int wanted = Box->Width() - Box->CaptionTextRect().width() + textWidth + 2;
    if (wanted > Box->Width())
        Box->SetWidth(wanted);

    // The first free place right of (50, 20); a row that would pass the right edge of the area
    // starts again at the left, below every box placed so far.
    QRect r(50, 20, Box->Width(), Box->Height());
    for (bool moved = true; moved;) {
        moved = false;
        for (const TQBTable *t : m_tables) {
            const QRect other = t->BoundsRect();
            if (!r.intersects(other))
                continue;
            r.moveLeft(other.right() + 1 + 10);
            if (r.right() + 1 > Extent) {
                int below = r.top();
                for (const TQBTable *u : m_tables)
                    below = qMax(below, u->BoundsRect().bottom() + 1);
                r.moveTo(50, below + 20);
            }
            moved = true;
            break;
        }
    }
    Box->Move(r.left() - Box->Left(), r.top() - Box->Top());
    m_tables.insert(0, Box);
    if (OnTableAdded)
        OnTableAdded(this, Box);
    Box->SetSelected(true);
    SelectedObject = Box;
    return Box;
}

TQBTable *TQBWorkArea::AddTable(const QString &TableName, const QString &Alias, const TQBColumns *Columns)
{
    QString name = Alias.trimmed().isEmpty() ? TableName : Alias;
    QString base = name.mid(name.lastIndexOf(QLatin1Char('.')) + 1);
    if (name.endsWith(QLatin1Char('.')))
        base = name.left(name.size() - 1).mid(name.left(name.size() - 1).lastIndexOf(QLatin1Char('.')) + 1);
    int n = 0;
    name = UniqueName(name, base, n);
    DeselectAll();
    SelectedObject = nullptr;
    auto *box = new TQBTable(this, TableName, Columns);
    return PlaceNewBox(box, n, name, name != TableName);
}

TQBTable *TQBWorkArea::AddStoredProc(const QString &ProcName, const QString &Alias, const TQBColumns &Params,
                                     const TQBColumns *Columns)
{
    QString name = Alias.trimmed().isEmpty() ? ProcName : Alias;
    int n = 0;
    name = UniqueName(name, ProcName, n);
    DeselectAll();
    SelectedObject = nullptr;
    auto *box = new TQBStoredProc(this, Params, ProcName, Columns);
    return PlaceNewBox(box, n, name, false);
}

TQBTableDef *TQBWorkArea::TableDefOf(const TQBTable *Box) const
{
    const TQBSelectParser *parser = m_builder->Parser();
    return parser ? parser->TableDefs()->FindByAlias(Box->GetName()) : nullptr;
}

bool TQBWorkArea::ClosesCycle(const TQBTableDef *Owner, const TQBTableDef *Target) const
{
    // A join from Owner to Target closes a cycle when Owner is already reached from Target by
    // following join targets; a cycle would leave the statement without a FROM root.
    const TQBTableDefs *defs = Owner->TableDefs();
    QList<const TQBTableDef *> todo{Target};
    QSet<const TQBTableDef *> seen;
    while (!todo.isEmpty()) {
        const TQBTableDef *t = todo.takeLast();
        if (t == Owner)
            return true;
        if (seen.contains(t))
            continue;
        seen.insert(t);
        for (int i = 0; i < t->JoinDefs()->Count(); ++i)
            if (const TQBTableDef *next = defs->FindByAlias(t->JoinDefs()->Items(i)->TargetTable()))
                todo.append(next);
    }
    return false;
}

TQBLink *TQBWorkArea::AddLink(TQBTable *Box1, TQBTable *Box2, TQBListItem *Line1, TQBListItem *Line2)
{
    if (!Box1 || !Box2 || !m_tables.contains(Box1) || !m_tables.contains(Box2))
        return nullptr;
    bool reversed = false;
    TQBJoin *join = FindPairJoin(Box1, Box2, reversed);
    const bool newJoin = !join;
    if (newJoin) {
        join = new TQBJoin(this, Box1, Box2);
        m_joins.append(join);
    }
    if (reversed)
        std::swap(Line1, Line2);
    auto *link = new TQBLink(this, join, Line1, Line2);
    if (!m_builder->DoAddRemoveLink(link, TQBAction::Add)) {
        delete link;
        if (newJoin) {
            m_joins.removeOne(join);
            delete join;
        }
        return nullptr;
    }
    m_links.append(link);

    // The model follows: an item the model already has for these two fields is the link's own;
    // else a new one goes to the first box's table def, or to the second's when that would close
    // a cycle of joins.
    TQBTableDef *def1 = TableDefOf(join->Table1());
    TQBTableDef *def2 = TableDefOf(join->Table2());
    const QString name1 = join->Table1()->GetName();
    const QString name2 = join->Table2()->GetName();
    if (def1 && QBFindJoinItem(def1->JoinDefs(), Line1->Name(), name2, Line2->Name())) {
        link->SetItemReversed(false);
    } else if (def2 && QBFindJoinItem(def2->JoinDefs(), Line2->Name(), name1, Line1->Name())) {
        link->SetItemReversed(true);
    } else if (def1 || def2) {
        const bool onSecond = !def1 || (def2 && ClosesCycle(def1, def2) && !ClosesCycle(def2, def1));
        link->SetItemReversed(onSecond);
        TQBTableDef *owner = onSecond ? def2 : def1;
        TQBJoinDef *item = owner->JoinDefs()->Add();
        item->SetSourceField(onSecond ? Line2->Name() : Line1->Name());
        item->SetTargetTable(onSecond ? name1 : name2);
        item->SetTargetField(onSecond ? Line1->Name() : Line2->Name());
        // A further link of a joined pair takes the pair's kind, seen from the item's owner.
        quint8 kind = join->Kind;
        if (onSecond && (kind == 1 || kind == 2))
            kind = 3 - kind;
        item->SetJoinType(kind);
    }
    if (OnLinkAdded)
        OnLinkAdded(this, link);
    return link;
}

void TQBWorkArea::FreeLink(TQBLink *Link)
{
    if (HotObject == Link)
        HotObject = nullptr;
    if (SelectedObject == Link) {
        Link->SetSelected(false);
        SelectedObject = nullptr;
    }
}

void TQBWorkArea::RemoveLink(TQBLink *Link, int Index, bool Repaint)
{
    FreeLink(Link);
    if (Repaint)
        InvalidateWorkRect(Link->GetExtent());
    if (TQBJoinDef *item = Link->JoinItem())
        item->Free();
    if (Index < 0 || Index >= m_links.size() || m_links.at(Index) != Link)
        Index = int(m_links.indexOf(Link));
    if (Index >= 0)
        m_links.removeAt(Index);
    if (OnLinkRemoved)
        OnLinkRemoved(this, Link);
    TQBJoin *join = Link->Join();
    TQBListItem *line1 = Link->Line1();
    TQBListItem *line2 = Link->Line2();
    delete Link;
    for (const TQBLink *other : m_links)
        if (other->Join() == join)
            return;
    m_joins.removeOne(join);
    delete join;
    if (Repaint && line1 && line2) {
        line1->SetLinkMark(false);
        line2->SetLinkMark(false);
    }
}

TQBTable *TQBWorkArea::FindTable(const QString &Name) const
{
    if (Name.trimmed().isEmpty())
        return m_tables.size() == 1 ? m_tables.first() : nullptr;
    for (TQBTable *t : m_tables)
        if (t->GetName() == Name)
            return t;
    return nullptr;
}

TQBJoin *TQBWorkArea::FindPairJoin(TQBTable *Box1, TQBTable *Box2, bool &Reversed) const
{
    for (TQBJoin *j : m_joins) {
        if (j->Table1() == Box1 && j->Table2() == Box2) {
            Reversed = false;
            return j;
        }
        if (j->Table1() == Box2 && j->Table2() == Box1) {
            Reversed = true;
            return j;
        }
    }
    return nullptr;
}

bool TQBWorkArea::LinkExists(TQBTable *Box1, TQBTable *Box2, TQBListItem *Line1, TQBListItem *Line2) const
{
    bool reversed = false;
    const TQBJoin *join = FindPairJoin(Box1, Box2, reversed);
    if (!join)
        return false;
    if (reversed)
        std::swap(Line1, Line2);
    for (const TQBLink *l : m_links)
        if (l->Join() == join && l->Line1() == Line1 && l->Line2() == Line2)
            return true;
    return false;
}

void TQBWorkArea::Clear()
{
    HotObject = nullptr;
    SelectedObject = nullptr;
    DropBox = nullptr;
    DropLine = nullptr;
    MarkedLine = nullptr;
    m_searchBox = nullptr;
    m_scrollBar->hide();
    HideAliasEdit(false);
    m_searchEdit->hide();
    qDeleteAll(m_links);
    m_links.clear();
    qDeleteAll(m_joins);
    m_joins.clear();
    qDeleteAll(m_tables);
    m_tables.clear();
}

void TQBWorkArea::BeginUpdate()
{
    m_locked = true;
}

void TQBWorkArea::EndUpdate()
{
    m_locked = false;
    viewport()->update();
}

void TQBWorkArea::BringToFront(TQBFloatObject *Box)
{
    // Links are selected too: only a table moves, found without casting Box to one.
    const auto it = std::find_if(m_tables.cbegin(), m_tables.cend(),
                                 [Box](const TQBTable *Table) { return Table == Box; });
    if (it != m_tables.cend() && it != m_tables.cbegin())
        m_tables.move(it - m_tables.cbegin(), 0);
}

void TQBWorkArea::DeselectAll()
{
    for (TQBTable *t : m_tables)
        if (t->Selected())
            t->SetSelected(false);
    for (TQBLink *l : m_links)
        if (l->Selected())
            l->SetSelected(false);
}

bool TQBWorkArea::IsDragFieldName() const
{
    return m_builder->Options().contains(qboDragFieldName);
}

void TQBWorkArea::EnterProcParameter(TQBTable *Box, TQBListItem *Line)
{
    if (m_builder->OnEnterProcParameter)
        m_builder->OnEnterProcParameter(m_builder, Box, Line);
    if (const TQBSelectParser *parser = m_builder->Parser())
        if (const TQBTableDef *t = parser->TableDefs()->FindByName(Box->TableName()))
            if (TQBFieldDef *f = t->FieldDefs()->FindByName(Line->Name()))
                f->SetValue(Line->Value());
}

void TQBWorkArea::FieldCheckChanged(TQBTable *Box, TQBListItem *Line)
{
    if (OnFieldChecked)
        OnFieldChecked(Box, Line);
}

void TQBWorkArea::LinkSelectChanged(TQBListItem *Line1, TQBListItem *Line2, bool Selected)
{
    if (OnLinkSelected)
        OnLinkSelected(this, Line1->Table(), Line2->Table(), Line1, Line2, Selected);
}

void TQBWorkArea::BoxMoved(TQBTable *Box)
{
    // Only the part of a link that leaves the moved box changes; a link without bend points
    // changes as a whole.
    for (TQBLink *l : m_links) {
        const bool first = l->Join()->Table1() == Box;
        const bool second = l->Join()->Table2() == Box;
        if (!first && !second)
            continue;
        const int part = l->GetPointCount() <= 4 || (first && second) ? 0 : first ? 1 : 2;
        l->InvalidatePart(part);
        l->Recalc();
        l->InvalidatePart(part);
    }
}

void TQBWorkArea::BoxResized(TQBTable *Box)
{
    for (TQBLink *l : m_links)
        if (l->Join()->Table1() == Box || l->Join()->Table2() == Box) {
            l->InvalidatePart(0);
            l->Recalc();
            l->InvalidatePart(0);
        }
}

void TQBWorkArea::CloseBox(TQBTable *Box)
{
    if (!m_builder->DoAddRemoveTable(Box, TQBAction::Remove))
        return;
    UnlinkBox(Box);
    if (Box->Selected())
        m_scrollBar->hide();
    m_tables.removeOne(Box);
    if (HotObject == Box)
        HotObject = nullptr;
    if (SelectedObject == Box)
        SelectedObject = nullptr;
    // Nothing keeps pointing into the box or its lines.
    if (m_searchBox == Box) {
        m_searchBox = nullptr;
        m_searchEdit->hide();
    }
    if (DropBox == Box)
        DropBox = nullptr;
    if (DropLine && DropLine->Table() == Box)
        DropLine = nullptr;
    if (MarkedLine && MarkedLine->Table() == Box)
        MarkedLine = nullptr;
    delete Box;
}

void TQBWorkArea::UnlinkBox(TQBTable *Box)
{
    for (int i = int(m_links.size()) - 1; i >= 0; --i) {
        TQBLink *l = m_links.at(i);
        if (l->Join()->Table1() == Box || l->Join()->Table2() == Box)
            RemoveLink(l, i, true);
    }
}

void TQBWorkArea::PostDeleteLink(TQBLink *Link)
{
    // Runs once the menu that asked for it has closed; a link removed meanwhile is left alone.
    QMetaObject::invokeMethod(
        this,
        [this, Link] {
            const int index = int(m_links.indexOf(Link));
            if (index >= 0 && m_builder->DoAddRemoveLink(Link, TQBAction::Remove))
                RemoveLink(Link, index, true);
        },
        Qt::QueuedConnection);
}

// ---- arrangement ----

namespace {
// A box as the arrangement engine sees it: only its size counts, the area places the box itself.
class TQBArrangeBox : public IvArrBox
{
public:
    explicit TQBArrangeBox(TQBTable *Box) : Box(Box) {}
    int Left() const override { return Box->Left(); }
    int Top() const override { return Box->Top(); }
    int Width() const override { return Box->Width(); }
    int Height() const override { return Box->BoundsRect().height(); }
    void SetLeft(int) override {}
    void SetTop(int) override {}
    TQBTable *Box;
};

// Where the first box goes, as for a new box; the room between columns (the join lines run
// there) and between rows.
constexpr QPoint kArrangeOrigin{50, 20};
constexpr int kColumnGap = 60;
constexpr int kRowGap = 40;

// A block of boxes laid out together: a linked group on its cells, or one unlinked box.
struct TQBArrangeBlock {
    QList<QPair<TQBTable *, QPoint>> Boxes; // each box at its offset in the block
    QSize Size;
};

// The boxes of a linked group on its cells, the cells' columns and rows as wide and high as
// their boxes. Join lines leave a box at its sides, so a group that the engine laid out taller
// than wide is turned on its side: linked boxes then stand beside each other, not in a column
// whose lines would run over one another.
TQBArrangeBlock blockOf(const TvArrGroup &Group)
{
    const bool turn = Group.BoundsBottom - Group.BoundsTop > Group.BoundsRight - Group.BoundsLeft;
    QMap<int, int> widths, heights;
    QList<QPair<TQBTable *, QPoint>> cells;
    for (int k = 0; k < Group.Members.Count(); ++k) {
        const TvArrTable *node = Group.Members.GetItem(k);
        QPoint cell(node->Col - Group.BoundsLeft, node->Row - Group.BoundsTop);
        if (turn)
            cell = cell.transposed();
        TQBTable *box = static_cast<TQBArrangeBox *>(node->Table)->Box;
        widths[cell.x()] = std::max(widths.value(cell.x()), box->Width());
        heights[cell.y()] = std::max(heights.value(cell.y()), box->BoundsRect().height());
        cells.append({box, cell});
    }
    // Each used column and row starts where the ones before it end.
    QMap<int, int> xs, ys;
    int x = 0, y = 0;
    for (auto it = widths.cbegin(); it != widths.cend(); ++it, x += kColumnGap)
        xs[it.key()] = std::exchange(x, x + it.value());
    for (auto it = heights.cbegin(); it != heights.cend(); ++it, y += kRowGap)
        ys[it.key()] = std::exchange(y, y + it.value());
    TQBArrangeBlock block;
    for (const auto &[box, cell] : std::as_const(cells))
        block.Boxes.append({box, QPoint(xs[cell.x()], ys[cell.y()])});
    block.Size = QSize(x - kColumnGap, y - kRowGap);
    return block;
}
} // namespace

void TQBWorkArea::Arrange()
{
    std::vector<std::unique_ptr<TQBArrangeBox>> adapters;
    QHash<const TQBTable *, IvArrBox *> byBox;
    QList<IvArrBox *> boxes;
    // Back to front, so that the first box read is laid out first.
    for (auto it = m_tables.crbegin(); it != m_tables.crend(); ++it) {
        adapters.push_back(std::make_unique<TQBArrangeBox>(*it));
        boxes.append(adapters.back().get());
        byBox.insert(*it, adapters.back().get());
    }
    QList<TvArrLink> links;
    for (const TQBLink *l : std::as_const(m_links)) {
        IvArrBox *first = byBox.value(l->Join()->Table1(), nullptr);
        IvArrBox *second = byBox.value(l->Join()->Table2(), nullptr);
        if (first && second)
            links.append(TvArrLink{first, second});
    }
    TvQDArrange engine(boxes, links);
    if (!engine.LayOutGroups())
        return;
    // The linked groups, then the unlinked boxes one by one, side by side in rows as wide as the
    // visible area (a block wider than that has a row of its own).
    QList<TQBArrangeBlock> blocks;
    for (const auto &group : engine.Groups) {
        if (!group->Isolated) {
            blocks.append(blockOf(*group));
            continue;
        }
        for (int k = 0; k < group->Members.Count(); ++k) {
            TQBTable *box = static_cast<TQBArrangeBox *>(group->Members.GetItem(k)->Table)->Box;
            blocks.append({{{box, QPoint()}}, QSize(box->Width(), box->BoundsRect().height())});
        }
    }
    const int right = kArrangeOrigin.x() + std::max(viewport()->width() - 2 * kArrangeOrigin.x(), 0);
    QPoint at = kArrangeOrigin;
    int rowHeight = 0;
    for (const TQBArrangeBlock &block : std::as_const(blocks)) {
        if (at.x() > kArrangeOrigin.x() && at.x() + block.Size.width() > right) {
            at = QPoint(kArrangeOrigin.x(), at.y() + rowHeight + kRowGap);
            rowHeight = 0;
        }
        for (const auto &[box, offset] : block.Boxes) {
            box->SetLeft(at.x() + offset.x());
            box->SetTop(at.y() + offset.y());
        }
        at.rx() += block.Size.width() + kColumnGap;
        rowHeight = std::max(rowHeight, block.Size.height());
    }
    // The layout starts at the area's top left corner: that is what shows.
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
    viewport()->update();
}
