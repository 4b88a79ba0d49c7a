/*
 * Implements a diagram box that shows a database table's columns and keeps track of where relation
 * links attach to it. Each of the four sides has a list of link ends sorted by their order key,
 * and a link's position along a side is worked out from its place in that list, so adding or
 * removing one end shifts its neighbours. The field list reads columns through the work area's
 * schema and turns each into a row that paints itself. Refresh, primary key changes and display
 * mode changes all go through the work area, which rebuilds the box's links later from the event
 * loop.
 */
#include "visual/designer/VQDTable.h"

#include "platform/Exception.h"
#include "visual/designer/VQDLink.h"
#include "visual/designer/VQDWorkArea.h"

#include <QFontMetrics>
#include <QMenu>
#include <QPainter>
#include <QPointer>

namespace {

// Runs while the base class is still being initialised, so a wrong owner throws before any part of
// the box exists. A null owner fails the cast and throws as well.
TvQDWorkArea *CheckedWorkArea(QObject *Owner)
{
    auto *wa = qobject_cast<TvQDWorkArea *>(Owner);
    if (!wa)
        throw Exception(QStringLiteral("Invalid parent for table object!"));
    return wa;
}

// Guards every use of Side - 1 as an index into the four-element m_linkEnds: sides 1 to 4 map to 0
// to 3, and sideNone would otherwise wrap round as a size_t.
bool ValidSide(int Side)
{
    return Side >= vqd::sideLeft && Side <= vqd::sideBottom;
}

} // namespace

// ---- table box ----

TvQDTable::TvQDTable(QObject *Owner) : TvQDListPlotObject(CheckedWorkArea(Owner))
{
}

TvQDTable::~TvQDTable()
{
    // Links that still point here forget the box, so they never reach a freed one.
    for (auto &side : m_linkEnds)
        for (const TvQDLinkEnd &end : std::as_const(side))
            if (end.Link)
                end.Link->TableGone(this);
}

const QList<TvQDLinkEnd> &TvQDTable::LinkEnds(int Side) const
{
    // The method returns a reference, so the empty result for an invalid side has to outlive the
    // call.
    static const QList<TvQDLinkEnd> none;
    return ValidSide(Side) ? m_linkEnds[size_t(Side - 1)] : none;
}

void TvQDTable::AddLinkEnd(TvQDLink *Link, quint8 Side, double Order)
{
    if (!ValidSide(Side))
        return;
    // Dropping the link from all sides first leaves it with a single end here. For a link from the
    // box to itself, the second end must therefore go in through InsertLinkEnd, or the first is
    // lost.
    ForgetLink(Link);
    InsertLinkEnd(Link, Side, Order);
}

void TvQDTable::InsertLinkEnd(TvQDLink *Link, quint8 Side, double Order)
{
    if (!ValidSide(Side))
        return;
    TvQDLinkEnd end{Link, Side, Order};
    QList<TvQDLinkEnd> &list = m_linkEnds[size_t(Side - 1)];
    qsizetype at = 0;
    // Using <= puts a new end after those with an equal key, so ties keep their insertion order:
    // adding 2 to keys 1, 2, 3 inserts at index 2.
    while (at < list.size() && list.at(at).Order <= Order)
        ++at;
    list.insert(at, end);
}

int TvQDTable::LinkEndOffset(const TvQDLink *Link, quint8 Side) const
{
    if (!ValidSide(Side))
        return 0;
    const QList<TvQDLinkEnd> &list = m_linkEnds[size_t(Side - 1)];
    const int length = Side == vqd::sideLeft || Side == vqd::sideRight ? m_height : m_width;
    // Ends are spread evenly and never sit on a corner of a reasonably long side: with length 100
    // and three ends the offsets are 25, 50 and 75. The division truncates, and if a link has two
    // ends on this side the first one found decides.
    for (qsizetype k = 0; k < list.size(); ++k)
        if (list.at(k).Link == Link)
            return int((k + 1) * length / (list.size() + 1));
    return 0;
}

void TvQDTable::RemoveLinkEnd(const TvQDLink *Link)
{
    ForgetLink(Link);
}

void TvQDTable::ForgetLink(const TvQDLink *Link)
{
    // Every side is searched: a dragged segment can change the link's side without re-registering.
    for (auto &side : m_linkEnds)
        side.removeIf([Link](const TvQDLinkEnd &E) { return E.Link == Link; });
}

TvQDFieldsList *TvQDTable::FieldsList() const
{
    // The cast is unchecked and relies on CreateList making a TvQDFieldsList; a different list
    // type there would break it.
    return static_cast<TvQDFieldsList *>(List());
}

TvQDField *TvQDTable::Items(int Index) const
{
    return static_cast<TvQDField *>(List()->Item(Index));
}

void TvQDTable::Refresh()
{
    // A box that showed every row keeps doing so when columns were added elsewhere (in the table
    // editor), as it does when they are added from the diagram; a box made smaller stays so.
    const bool fitted = DisplayMode() != 0 && m_height >= FittedHeight();
    // This only queues the link rebuild, so it runs after the rows and the height below have been
    // brought up to date.
    WorkArea()->PostReloadTable(this);
    TvQDListPlotObject::Refresh();
    if (fitted && m_height < FittedHeight())
        SetHeight(FittedHeight());
}

void TvQDTable::MouseMove(TvQDMouseMsg &Msg, int Hit)
{
    // Hint is set before the base handler runs, so GetHint already gives the new text there. An
    // unselected box's icon or close button, and a caption being dragged, fall through to the
    // list's hint.
    if (Hit == vqd::htIcon && m_selected)
        Hint = QStringLiteral("Table menu");
    else if (Hit == vqd::htCloseButton && m_selected)
        Hint = QStringLiteral("Close table");
    else if (Hit == vqd::htCaption && !(Msg.Buttons & Qt::LeftButton))
        Hint = Name();
    else
        Hint = List()->Hint();
    TvQDListPlotObject::MouseMove(Msg, Hit);
}

void TvQDTable::FillMenu(QMenu *Menu, int X, int Y, int Hit)
{
    TvQDListPlotObject::FillMenu(Menu, X, Y, Hit);
    TvQDWorkArea *wa = WorkArea();
    QPointer<TvQDWorkArea> guard = wa;
    // The menu can outlive the box: each command checks that it is still on the diagram.
    auto alive = [guard, this] { return guard && guard->Tables.contains(this); };
    // Creates the action without placing it in the menu; the caller does that. The menu owns the
    // action, and the action is also the connection's context, so both go away with the menu.
    auto add = [&](QMenu *M, const QString &Caption, const QKeySequence &Keys, auto Command) {
        QAction *a = new QAction(Caption, M);
        if (!Keys.isEmpty())
            a->setShortcut(Keys);
        QObject::connect(a, &QAction::triggered, a, [alive, Command] {
            if (alive())
                Command();
        });
        return a;
    };
    if (Hit == vqd::htCaption) {
        Menu->addAction(add(Menu, QStringLiteral("Close table"), QKeySequence(Qt::Key_Delete), [this] { Close(); }));
        Menu->addAction(add(Menu, QStringLiteral("Refresh table"), QKeySequence(Qt::Key_F5), [this] { Refresh(); }));
        Menu->addSeparator();
        Menu->addAction(add(Menu, QStringLiteral("New table"), QKeySequence(), [wa] { wa->CreateTable(); }));
        QAction *edit = add(Menu, QStringLiteral("Edit table"), QKeySequence(Qt::SHIFT | Qt::Key_Return), [this] { Edit(); });
        Menu->addAction(edit);
        Menu->setDefaultAction(edit);
        Menu->addAction(
            add(Menu, QStringLiteral("Drop table"), QKeySequence(Qt::SHIFT | Qt::Key_Delete), [this] { DropObject(); }));
        Menu->addSeparator();
        Menu->addAction(add(Menu, QStringLiteral("Create link"), QKeySequence(), [wa] { wa->CreateLink(); }));
    } else if (Hit == vqd::htRows) {
        // Field commands go ahead of whatever the base class has already put in the menu. With an
        // empty menu, first is null and insertActions appends instead.
        const QList<QAction *> before = Menu->actions();
        QAction *first = before.isEmpty() ? nullptr : before.first();
        TvQDList *list = List();
        QList<QAction *> items;
        items << add(Menu, QStringLiteral("Add field"), QKeySequence(Qt::Key_Insert), [list] { list->AddItem(); });
        items << add(Menu, QStringLiteral("Edit field"), QKeySequence(Qt::Key_Return), [list] { list->EditItem(); });
        items << add(Menu, QStringLiteral("Drop field(s)"), QKeySequence(Qt::CTRL | Qt::Key_Delete),
                     [list] { list->DropItem(); });
        auto *sep1 = new QAction(Menu);
        sep1->setSeparator(true);
        items << sep1;
        items << add(Menu, QStringLiteral("Set selected fields as primary key"), QKeySequence(), [this] { SetPrimaryKey(); });
        auto *sep2 = new QAction(Menu);
        sep2->setSeparator(true);
        items << sep2;
        Menu->insertActions(first, items);
    }
}

void TvQDTable::SetPrimaryKey()
{
    // Without a handler for the event, DoSetPrimaryKey returns false and the box is left as it is.
    if (WorkArea()->DoSetPrimaryKey(this))
        Refresh();
}

TvQDList *TvQDTable::CreateList()
{
    return new TvQDFieldsList(this);
}

QImage TvQDTable::GetIconBitmap() const
{
    return WorkArea()->TableIcon().Image;
}

QBitmap TvQDTable::GetIconMask() const
{
    return WorkArea()->TableIcon().Mask;
}

void TvQDTable::SetDisplayMode(int Mode)
{
    TvQDListPlotObject::SetDisplayMode(Mode);
    if (!WorkArea()->Updating())
        WorkArea()->PostReloadTable(this);
}

// ---- field list ----

TvQDFieldsList::TvQDFieldsList(TvQDFloatObject *Owner) : TvQDList(Owner)
{
}

TvQDFieldsList::~TvQDFieldsList()
{
    ClearItems();
}

void TvQDFieldsList::SetColumns(quint8 Value)
{
    if (Value == m_columns)
        return;
    m_columns = Value;
    // In other modes the new set is just stored and takes effect the next time CreateHeader runs.
    if (Mode() == 2) {
        CreateHeader();
        Reload();
    }
}

void TvQDFieldsList::CreateHeader()
{
    TvQDList::CreateHeader();
    if (m_columns & colName)
        Header()->Add(QStringLiteral("Field name"), 30);
    if (m_columns & colType)
        Header()->Add(QStringLiteral("Field type"), 30);
}

void TvQDFieldsList::Reload()
{
    // Cleared up front, so a missing database or a failed column lookup leaves an empty list
    // rather than stale columns.
    m_fields.clear();
    if (IvQDSchema *db = Owner()->WorkArea()->Database())
        if (auto columns = db->TableColumns(Owner()->Name(), true))
            m_fields = *columns;
    ClearItems();
    for (const TvQDSchemaColumn &column : std::as_const(m_fields)) {
        // Each row gets its own copy of the column, so it does not depend on m_fields, which the
        // next reload replaces.
        auto row = std::make_unique<TvQDField>(this, column, column.Name);
        row->IsKey = column.IsKey;
        Items.push_back(std::move(row));
    }
    TvQDList::Reload();
}

// ---- field row ----

TvQDField::TvQDField(TvQDList *List, TvQDSchemaColumn Field, QString Name)
    : TvQDListItem(List), m_field(std::move(Field)), m_name(std::move(Name))
{
}

QString TvQDField::GetCaption() const
{
    // The star stands in for the key picture when icons are off: a key column ID reads "ID *".
    // Column 0 of the full mode shows the same text, so code needing the bare name must use
    // Name().
    if (IsKey && !List()->Owner()->WorkArea()->Options()->GetShowIcons())
        return m_name + QStringLiteral(" *");
    return m_name;
}

QImage TvQDField::GetImage() const
{
    const TvQDWorkArea *wa = List()->Owner()->WorkArea();
    return (IsKey ? wa->KeyFieldPicture() : wa->FieldPicture()).Image;
}

QString TvQDField::GetColumnText(int Column) const
{
    switch (Column) {
    case 0: return GetCaption();
    case 1: return m_field.NativeType;
    default: return {};
    }
}

void TvQDField::PaintColumns(QPainter &DC, const QBrush &Brush, const QRect &Rect)
{
    const TvQDList *list = List();
    DC.fillRect(Rect, Brush);
    for (int i = 0; i < list->Header()->Count(); ++i) {
        const auto [left, right] = list->ColumnEdges(i, Rect);
        // The right edge is exclusive, so the width is simply right - left.
        const QRect cell(left, Rect.top(), right - left, Rect.height());
        DrawCellLines(DC, cell);
        const QRect text = cell.adjusted(2, 0, 0, 0);
        // A very narrow column can leave a negative text width, hence the clamp: edges 10 and 11
        // give a cell 1 wide, and the inset of 2 makes it -1, which is passed on as 0.
        DC.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                    DC.fontMetrics().elidedText(GetColumnText(i), Qt::ElideRight, std::max(0, text.width())));
    }
}
