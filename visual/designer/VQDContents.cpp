// What the diagram holds and the commands that edit it: tables become boxes, foreign keys become
// links kept in step with the schema, boxes and links leave, and the selection is aligned and
// spaced. Nothing here changes the database; the owner is asked through the events for that.
#include "visual/designer/VQDWorkArea.h"

#include "visual/designer/VQDLink.h"
#include "visual/designer/VQDSchema.h"
#include "visual/designer/VQDTable.h"

#include <QScrollBar>

#include <algorithm>
#include <memory>
#include <utility>


// ---- names and colours ----

bool TvQDWorkArea::SameTableName(const QString &A, const QString &B) const
{
    // Without a database to ask, names are compared case-sensitively.
    const bool cs = !m_database || m_database->NamesCaseSensitive();
    return A.compare(B, cs ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0;
}

// Goes through Tables from the front, so the first match wins. Boxes of other kinds fail the cast
// and are passed over.
TvQDTable *TvQDWorkArea::FindTable(const QString &Name) const
{
    for (TvQDPlotObject *box : Tables)
        if (auto *table = dynamic_cast<TvQDTable *>(box); table && SameTableName(table->Name(), Name))
            return table;
    return nullptr;
}

// Color is written only on a match, so a caller can load it with a fallback first, as AddLink does
// with the default colour. Link names match whatever their case.
bool TvQDWorkArea::RememberedLinkColor(const QString &Name, TColor &Color) const
{
    // Lines are "colour=link name": a link's name may hold '=' itself.
    for (int i = 0; i < LinkColorMemory.Count(); ++i)
        if (LinkColorMemory.ValueFromIndex(i).compare(Name, Qt::CaseInsensitive) == 0) {
            Color = TColor(LinkColorMemory.Names(i).toUInt());
            return true;
        }
    return false;
}

// ---- tables ----

TvQDTable *TvQDWorkArea::AddTable(const QString &Name)
{
    // An unknown table is reported before the selection is touched, so this exit leaves the
    // diagram as it was.
    if (!m_database || !m_database->HasTable(Name)) {
        DoError(QStringLiteral("Table %1 not found in %2").arg(Name, m_database ? m_database->Alias() : QString()));
        return nullptr;
    }
    // Kept so that the catch block can give the user's selection back if the new box fails.
    const QList<TvQDPlotObject *> before = Selection;
    ClearSelection();
    // Compared by the server's rule, so that a server that ignores case never gets a second box.
    if (TvQDTable *existing = FindTable(Name)) {
        ScrollIntoView(existing);
        existing->SetSelected(true);
        Selection.append(existing);
        // Null here means that no box was made, not that something failed. CreateTable relies on
        // this and scrolls only to a box it gets back.
        return nullptr;
    }
    auto box = std::make_unique<TvQDTable>(this);
    // The plain pointer stays usable after release() hands the box over to the diagram.
    TvQDTable *raw = box.get();
    try {
        box->SetName(Name);
        PlaceNewTable(raw);
        // The diagram holds the box from here on.
        box.release();
        LoadTableLinks(raw);
    } catch (...) {
        // A refusing handler or server leaves the diagram as it was; a box it never took is freed.
        if (Tables.contains(raw)) {
            // PlaceNewTable can throw after it has put the box into Tables, while the smart
            // pointer still owns it. Ownership is dropped first because RemoveTable deletes the
            // box, which would otherwise be freed twice. If it was released already, this call
            // does nothing.
            box.release();
            RemoveTable(raw);
        } else {
            box.reset();
        }
        RestoreSelection(before);
        throw;
    }
    return raw;
}

// The saved pointers may be out of date, so each is looked up in Tables before it is used, and a
// box that has since left the diagram is dropped. The saved order is kept, which matters because
// AlignSelection takes the first box as its reference.
void TvQDWorkArea::RestoreSelection(const QList<TvQDPlotObject *> &Saved)
{
    for (TvQDPlotObject *box : std::as_const(Selection))
        if (!Saved.contains(box))
            box->SetSelected(false);
    Selection.clear();
    for (TvQDPlotObject *box : Saved)
        if (Tables.contains(box)) {
            box->SetSelected(true);
            Selection.append(box);
        }
}

void TvQDWorkArea::PlaceNewTable(TvQDPlotObject *Box)
{
    if (auto *listBox = dynamic_cast<TvQDListPlotObject *>(Box)) {
        listBox->TuneSize();
        const QRect content = listBox->GetContentRect(true);
        // The width only grows here: a box already wider than its content keeps its size.
        if (content.width() > listBox->Width())
            listBox->SetWidth(content.width());
    }
    QRect r = m_placeAt ? QRect(*m_placeAt, Box->GetBounds().size()) : Box->GetBounds().translated(20, 20);
    // The place moves right past the first box, in drawing order, that it overlaps, until none
    // does. Only boxes across its rows can be in the way; sorted by left edge, those that reach
    // into the place join a small active set, and one passed on the left never returns, so the
    // first box in drawing order is found without scanning every box after each move.
    struct Candidate {
        QRect Bounds;
        qsizetype Order;
    };
    // The place moves only sideways, so the test for shared rows is made once. Boxes that merely
    // touch don't count: one covering rows 0 to 99 is not in the way of a place whose top is 100.
    QList<Candidate> inRow;
    for (qsizetype i = 0; i < Tables.size(); ++i) {
        const QRect b = Tables.at(i)->GetBounds();
        if (!b.isEmpty() && b.top() < r.top() + r.height() && r.top() < b.top() + b.height())
            inRow.append({b, i});
    }
    std::sort(inRow.begin(), inRow.end(),
              [](const Candidate &A, const Candidate &B) { return A.Bounds.left() < B.Bounds.left(); });
    QList<Candidate> active;
    qsizetype next = 0;
    for (;;) {
        // The left edge of the place only grows, so next never has to step back. With a place at
        // 20 and 100 wide, a box at 0 that is 150 wide moves it to 160. A box at 200, also 100
        // wide, now lies under its right end and moves it on to 310.
        while (next < inRow.size() && inRow.at(next).Bounds.left() < r.left() + r.width())
            active.append(inRow.at(next++));
        active.removeIf([&r](const Candidate &C) { return C.Bounds.left() + C.Bounds.width() <= r.left(); });
        if (active.isEmpty())
            break;
        const Candidate *first = &active.first();
        for (const Candidate &c : std::as_const(active))
            if (c.Order < first->Order)
                first = &c;
        // An active box ends to the right of the place's left edge, so each move goes forward and
        // passes at least that box. This is what ends the loop.
        r.moveLeft(first->Bounds.left() + first->Bounds.width() + 10);
    }
    Box->SetLeft(r.left());
    Box->SetTop(r.top());
    // A new box goes to the front of the list; one that is already there keeps its position.
    if (!Tables.contains(Box))
        Tables.insert(0, Box);
    Box->SetSelected(true);
    if (!Selection.contains(Box))
        Selection.append(Box);
    UpdateExtent();
    DoChange();
}

// ---- links ----

void TvQDWorkArea::LoadTableLinks(TvQDTable *Box)
{
    // Cleared before the schema is asked, so that a table whose keys can't be read is left with
    // none instead of old ones. Neither loop below looks for an existing link, so calling this
    // again for a box that still has its links would add them a second time.
    Box->ForeignKeys.clear();
    const auto keys = m_database ? m_database->TableForeignKeys(Box->Name(), true) : std::nullopt;
    if (!keys)
        return;
    Box->ForeignKeys = *keys;
    // PlaceNewTable has already put Box into this list, so a key that refers to its own table
    // finds its target in the first loop.
    const QList<TvQDPlotObject *> boxes = Tables;
    for (const TvQDSchemaForeignKey &key : std::as_const(Box->ForeignKeys)) {
        // A key into another database names a table that no box here stands for.
        if (key.ForeignDatabase)
            continue;
        for (TvQDPlotObject *other : boxes)
            if (auto *table = dynamic_cast<TvQDTable *>(other); table && SameTableName(table->Name(), key.ReferenceTable))
                AddLink(key.Name, Box, table, key.FieldList, key.ReferenceFieldList);
    }
    // The other direction: keys of the tables already shown that refer to Box, taken from the
    // lists stored with them. Box itself is skipped, or a key to its own table would be linked
    // twice.
    for (TvQDPlotObject *other : boxes) {
        auto *table = dynamic_cast<TvQDTable *>(other);
        if (!table || table == Box)
            continue;
        for (const TvQDSchemaForeignKey &key : std::as_const(table->ForeignKeys))
            if (!key.ForeignDatabase && SameTableName(key.ReferenceTable, Box->Name()))
                AddLink(key.Name, table, Box, key.FieldList, key.ReferenceFieldList);
    }
}

TvQDLink *TvQDWorkArea::AddLink(const QString &Name, TvQDTable *First, TvQDTable *Second, const QString &FirstFields,
                                const QString &SecondFields)
{
    // A link can be edited only where the database is able to drop a foreign key.
    const bool readOnly = !m_database || !m_database->SupportsDropForeignKey();
    auto *link = new TvQDLink(this, Name, First, Second, FirstFields, SecondFields, readOnly);
    TColor color = DefaultLinkColor;
    RememberedLinkColor(Name, color);
    link->SetColor(color);
    Links.append(link);
    viewport()->update(link->GetRegion());
    // One call serves both ends: Second is a neighbour of First through the new link, so its other
    // links are laid again as well, except during an outline drag.
    RefreshLinks(First);
    if (First == Second)
        UpdateExtent();
    return link;
}

// The direction counts, and names must match exactly here, case included, unlike in FindTable.
TvQDLink *TvQDWorkArea::FindLink(const QString &FirstName, const QString &SecondName) const
{
    for (TvQDFloatObject *obj : Links)
        if (auto *link = dynamic_cast<TvQDLink *>(obj); link && link->FromTable && link->ToTable
            && link->FromTable->Name() == FirstName && link->ToTable->Name() == SecondName)
            return link;
    return nullptr;
}

// Lays the routes of Box's links again, and also those of the links at the boxes on their other
// ends, since routes at a shared box depend on each other. While an outline is dragged only the
// box's own links are done.
void TvQDWorkArea::RefreshLinks(TvQDTable *Box)
{
    if (!Box)
        return;
    QList<TvQDLink *> own;
    QList<TvQDTable *> neighbours;
    for (TvQDFloatObject *obj : std::as_const(Links)) {
        TvQDLink *link = obj->AsLink();
        if (!link || (link->FromTable != Box && link->ToTable != Box))
            continue;
        own.append(link);
        // Null ends are left out, so the contains() tests further down can't match a link that
        // lacks an end.
        for (TvQDTable *end : {link->FromTable, link->ToTable})
            if (end && end != Box && !neighbours.contains(end))
                neighbours.append(end);
    }
    QList<TvQDLink *> routed = own;
    if (!m_dragOutline)
        for (TvQDFloatObject *obj : std::as_const(Links)) {
            TvQDLink *link = obj->AsLink();
            if (!link || routed.contains(link) || link->Dragging)
                continue;
            if (neighbours.contains(link->FromTable) || neighbours.contains(link->ToTable))
                routed.append(link);
        }
    // Every side is chosen before any route is laid: a route spreads its ends over the others'.
    for (TvQDLink *link : std::as_const(routed))
        link->ChooseSides();
    for (TvQDLink *link : std::as_const(routed)) {
        // The region is repainted before and after the route changes: first to erase the old line,
        // then to show the new one.
        viewport()->update(link->GetRegion());
        link->BuildRoute();
        viewport()->update(link->GetRegion());
    }
}

// Takes away every link of Box and remembers the colours that differ from the default, so that
// AddLink can restore them when the table is added again. The memory is emptied first and so
// covers only the table removed last.
void TvQDWorkArea::RemoveTableLinks(TvQDTable *Box)
{
    LinkColorMemory.Clear();
    // A copy, because RemoveLink takes entries out of Links during the second loop.
    const QList<TvQDFloatObject *> links = Links;
    for (TvQDFloatObject *obj : links) {
        auto *link = dynamic_cast<TvQDLink *>(obj);
        if (link && (link->FromTable == Box || link->ToTable == Box))
            Box->RemoveLinkEnd(link);
    }
    for (TvQDFloatObject *obj : links) {
        auto *link = dynamic_cast<TvQDLink *>(obj);
        if (!link || (link->FromTable != Box && link->ToTable != Box))
            continue;
        TvQDTable *other = link->FromTable == Box ? link->ToTable : link->FromTable;
        if (other)
            other->RemoveLinkEnd(link);
        TColor kept;
        // A link named FK_A with colour 255 is stored as "255=FK_A". Default colours need no
        // entry, and the first of several links with one name is the one kept.
        if (link->Color() != DefaultLinkColor && !RememberedLinkColor(link->Name(), kept))
            LinkColorMemory.Add(QString::number(quint32(link->Color())) + QLatin1Char('=') + link->Name());
        RemoveLink(link);
    }
}

// ---- removal ----

void TvQDWorkArea::RemoveTable(TvQDTable *Box)
{
    // The links go first because they point at the box. Every list and the hot object must let go
    // of it before the delete.
    RemoveTableLinks(Box);
    Selection.removeAll(Box);
    Tables.removeAll(Box);
    if (HotObject == Box)
        HotObject = nullptr;
    delete Box;
}

void TvQDWorkArea::RemoveLink(TvQDLink *Link)
{
    // The selection holds plot objects, so the two pointers are compared as their common base
    // type.
    Selection.removeIf([Link](TvQDPlotObject *Box) { return static_cast<TvQDFloatObject *>(Box) == Link; });
    // The region has to be read while the link still exists. No repaint is asked for while the
    // work area is being destroyed.
    if (!Destroying)
        viewport()->update(Link->GetRegion());
    Links.removeAll(Link);
    if (HotObject == Link)
        HotObject = nullptr;
    delete Link;
}

// Tables and links go through their own removal, which also cleans up what refers to them. Another
// box is deleted only if the diagram holds it.
void TvQDWorkArea::DeleteObject(TvQDFloatObject *Obj)
{
    if (auto *table = dynamic_cast<TvQDTable *>(Obj)) {
        RemoveTable(table);
    } else if (auto *link = dynamic_cast<TvQDLink *>(Obj)) {
        RemoveLink(link);
    } else if (auto *box = dynamic_cast<TvQDPlotObject *>(Obj); box && Tables.contains(box)) {
        Selection.removeAll(box);
        Tables.removeAll(box);
        delete box;
    }
}

void TvQDWorkArea::Clear()
{
    // Takes the first box afresh each time, since every removal changes the list. The tables'
    // links disappear along with them.
    while (!Tables.isEmpty()) {
        TvQDPlotObject *box = Tables.first();
        if (auto *table = dynamic_cast<TvQDTable *>(box))
            RemoveTable(table);
        else
            DeleteObject(box);
    }
    // Links between boxes of other kinds, if any, go too.
    while (!Links.isEmpty())
        DeleteObject(Links.first());
    SetDiagramWidth(0);
    SetDiagramHeight(0);
    viewport()->update();
}

// ---- commands ----

void TvQDWorkArea::CreateTable()
{
    // A table created from a right click's menu goes where the user clicked.
    const std::optional<QPoint> at = std::exchange(m_menuPoint, std::nullopt);
    QString name;
    if (!DoCreateTable(name))
        return;
    // Set only around AddTable and reset on both ways out, so that later boxes go back to the
    // usual offset of 20 units.
    m_placeAt = at;
    TvQDTable *box = nullptr;
    try {
        box = AddTable(name);
    } catch (...) {
        m_placeAt.reset();
        throw;
    }
    m_placeAt.reset();
    if (box)
        ScrollIntoView(box);
}

void TvQDWorkArea::CreateLink()
{
    auto *first = dynamic_cast<TvQDTable *>(SingleSelected());
    if (!first)
        return;
    // With no target chosen, the table is linked to itself.
    if (!LinkTarget)
        LinkTarget = first;
    auto *second = dynamic_cast<TvQDTable *>(LinkTarget);
    if (!second)
        return;
    QString name, pkFields, fkFields;
    if (DoCreateLink(name, first, second, pkFields, fkFields))
        AddLink(name, first, second, pkFields, fkFields);
}

void TvQDWorkArea::DropSelected()
{
    if (!DoDropObjectList())
        return;
    while (!Selection.isEmpty()) {
        // Taken out of the selection before it is closed, so the loop ends whatever closing does
        // with the box.
        TvQDPlotObject *box = Selection.takeFirst();
        if (auto *listBox = dynamic_cast<TvQDListPlotObject *>(box))
            listBox->Close();
        else
            PostCloseObject(box);
    }
}

// Boxes already selected keep their places and the others are added behind them, so an existing
// reference box for AlignSelection stays first.
void TvQDWorkArea::SelectAll()
{
    const QList<TvQDPlotObject *> boxes = Tables;
    for (TvQDPlotObject *box : boxes)
        if (!Selection.contains(box)) {
            Selection.append(box);
            box->SetSelected(true);
        }
}

void TvQDWorkArea::ClearSelection()
{
    while (!Selection.isEmpty()) {
        TvQDPlotObject *box = Selection.first();
        box->SetSelected(false);
        Selection.removeAll(box);
    }
}

// The first selected box is the reference and stays put. Kinds 0 to 3 align left, right, top and
// bottom edges, 4 and 5 the centres across and down; other values do nothing. For kind 4, a
// reference at 100 with width 200 puts a box of width 50 at 100 + 100 - 25 = 175.
void TvQDWorkArea::AlignSelection(int Kind)
{
    if (Selection.isEmpty() || Kind < 0 || Kind > 5)
        return;
    TvQDUpdateBlock block(this);
    const QList<TvQDPlotObject *> boxes = Selection;
    const TvQDPlotObject *ref = boxes.first();
    const int refLeft = ref->Left();
    const int refTop = ref->Top();
    const int refWidth = ref->Width();
    const int refHeight = ref->GetHeight();
    for (qsizetype i = 1; i < boxes.size(); ++i) {
        TvQDPlotObject *box = boxes.at(i);
        switch (Kind) {
        case 0: box->SetLeft(refLeft); break;
        case 1: box->SetLeft(refLeft + refWidth - box->Width()); break;
        case 2: box->SetTop(refTop); break;
        case 3: box->SetTop(refTop + refHeight - box->GetHeight()); break;
        case 4: box->SetLeft(refLeft + refWidth / 2 - box->Width() / 2); break;
        default: box->SetTop(refTop + refHeight / 2 - box->GetHeight() / 2); break;
        }
    }
}

// Spaces the left or top edges evenly, not the gaps between boxes. The two outermost boxes stay
// where they are.
void TvQDWorkArea::SpaceEqually(int Direction)
{
    if (Selection.size() < 2 || (Direction != 0 && Direction != 1))
        return;
    auto coord = [Direction](const TvQDPlotObject *B) { return Direction == 0 ? B->Left() : B->Top(); };
    QList<TvQDPlotObject *> sorted;
    for (TvQDPlotObject *box : std::as_const(Selection)) {
        qsizetype at = 0;
        // Boxes at equal coordinates keep the order in which they were selected.
        while (at < sorted.size() && coord(sorted.at(at)) < coord(box))
            ++at;
        sorted.insert(at, box);
    }
    const int lo = coord(sorted.first());
    const int hi = coord(sorted.last());
    if (lo >= hi)
        return;
    TvQDUpdateBlock block(this);
    const qsizetype n = sorted.size();
    for (qsizetype i = 1; i + 1 < n; ++i) {
        // Each position is worked out from lo, so rounding doesn't add up: four boxes from 0 to
        // 100 land at 0, 33, 66 and 100. The product is taken in 64 bits so that it can't
        // overflow.
        const int v = int(lo + qint64(hi - lo) * i / (n - 1));
        if (Direction == 0)
            sorted.at(i)->SetLeft(v);
        else
            sorted.at(i)->SetTop(v);
    }
}

void TvQDWorkArea::ScrollIntoView(TvQDPlotObject *Box)
{
    if (!Box)
        return;
    const QSize client = viewport()->size();
    const QRect v = m_mapping.ToDiagram(QRect(QPoint(0, 0), client));
    const int vRight = v.left() + v.width();
    const int vBottom = v.top() + v.height();
    const int left = Box->Left();
    const int top = Box->Top();
    const int right = left + Box->Width();
    const int bottom = top + Box->GetHeight();
    int dx = 0;
    if (right > vRight) {
        // dx is how far the content shifts, and the scroll position moves the opposite way. At
        // zoom 1 with a view from 0 to 800, a box at 900 that is 100 wide gives -100 - 800 + 20 =
        // -880, so the position rises by 880 and the box appears 20 from the left edge.
        dx = vRight - left;
        if (right > client.width())
            dx += -client.width() + 20;
        else
            dx -= Box->Width() + 20;
    } else if (left < v.left()) {
        // Leaves a margin of 10: with the view starting at 500 and a box at 450, dx is 60 and the
        // position goes down by 60.
        dx = v.left() - left + 10;
    }
    int dy = 0;
    if (bottom > vBottom) {
        dy = vBottom - top;
        if (bottom > client.height())
            dy += -client.height() + 20;
        else
            dy -= Box->GetHeight() + 20;
    } else if (top < v.top()) {
        dy = v.top() - top + 10;
    }
    if (dx != 0)
        SetScrollPosition(Qt::Horizontal, HorzPosition() - dx);
    if (dy != 0)
        SetScrollPosition(Qt::Vertical, VertPosition() - dy);
    if (dx != 0 || dy != 0)
        viewport()->update();
}

void TvQDWorkArea::SetLinkColor(TColor Colour)
{
    if (Colour == DefaultLinkColor)
        return;
    // Links still in the old default colour follow the new one, while those with a colour of their
    // own keep it. This must run before DefaultLinkColor changes, because the old value is what
    // identifies them.
    for (TvQDFloatObject *obj : std::as_const(Links))
        if (auto *link = dynamic_cast<TvQDLink *>(obj); link && link->Color() == DefaultLinkColor)
            link->SetColor(Colour);
    DefaultLinkColor = Colour;
}
