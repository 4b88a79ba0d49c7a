/*
 * Keeps ordered collections that own their items, string lists with name=value and comma text, and
 * a text to integer reader. SetCollection ties an item to its list: RemoveItem and InsertItem
 * change the list and the item's back pointer together. An item leaves its list in its own
 * destructor, so the collection frees items and never erases them itself. List changes report
 * through Changed, which stays quiet while a BeginUpdate is open; the last EndUpdate reports once.
 * String lists load comma text, plain text or another list through the virtual Clear and Add, so
 * overrides see those lines.
 */
#include "platform/classes/Classes.h"

#include <algorithm>

// ---- TPersistent ----

void TPersistent::Assign(const TPersistent *source)
{
    AssignError(source);
}

// A null source is named nil in the message, so callers may pass one here without a check.
void TPersistent::AssignError(const TPersistent *source) const
{
    const QString from = source ? source->ClassName() : QStringLiteral("nil");
    throw Exception(QStringLiteral("Cannot assign a %1 to a %2").arg(from, ClassName()));
}

// ---- TCollectionItem ----

TCollectionItem::TCollectionItem(TCollection *collection)
{
    SetCollection(collection);
}

TCollectionItem::~TCollectionItem()
{
    SetCollection(nullptr);
}

// Leaves the old list before joining the new one, since InsertItem overwrites the back pointer and
// the ID that RemoveItem's list still relies on. Joining the present collection again changes
// nothing, so the item keeps its ID and place.
void TCollectionItem::SetCollection(TCollection *collection)
{
    if (collection == m_collection)
        return;
    if (m_collection)
        m_collection->RemoveItem(this);
    if (collection)
        collection->InsertItem(this);
}

int TCollectionItem::Index() const
{
    return m_collection ? m_collection->IndexOf(this) : -1;
}

// An item outside any collection has index -1 and is left alone. Out of range targets are not
// refused; MoveItem clamps them.
void TCollectionItem::SetIndex(int index)
{
    const int current = Index();
    if (current >= 0 && current != index)
        m_collection->MoveItem(current, index);
}

TPersistent *TCollectionItem::GetOwner() const
{
    return m_collection;
}

// BeforeDestruction has to run ahead of delete: once the base destructor runs, virtual calls no
// longer reach a descendant's overrides.
void TCollectionItem::Free()
{
    BeforeDestruction();
    delete this;
}

// While an update is open nothing is recorded about this item; the closing EndUpdate reports the
// whole list instead.
void TCollectionItem::Changed(bool allItems)
{
    if (m_collection && m_collection->UpdateCount() == 0)
        m_collection->Update(allItems ? nullptr : this);
}

// ---- TCollection ----

TCollection::TCollection(ItemFactory factory) : m_factory(std::move(factory)) {}

// Virtual calls made from here resolve to this class, so a descendant's Clear or Update override
// does not run at this point.
TCollection::~TCollection()
{
    Clear();
}

void TCollection::CheckIndex(int index) const
{
    if (index < 0 || index >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

TCollectionItem *TCollection::Items(int index) const
{
    CheckIndex(index);
    return m_items[size_t(index)];
}

TCollectionItem *TCollection::Add()
{
    if (!m_factory)
        throw Exception(QStringLiteral("The collection has no item class"));
    // The item's constructor may already have joined this collection, as TCollectionItem's does
    // when given one; joining again is needed only for a factory that made it elsewhere.
    TCollectionItem *item = m_factory(this);
    if (item->Collection() != this)
        item->SetCollection(this);
    item->AfterConstruction();
    return item;
}

// Appends first and then moves, so the new item gets the next ID whatever its position. An index
// past the end leaves it last and a negative one puts it first.
TCollectionItem *TCollection::Insert(int index)
{
    TCollectionItem *item = Add();
    item->SetIndex(index);
    return item;
}

void TCollection::Delete(int index)
{
    CheckIndex(index);
    m_items[size_t(index)]->Free();
}

void TCollection::Clear()
{
    if (m_items.empty())
        return;
    BeginUpdate();
    // Each Free runs the item's destructor, which calls RemoveItem and shortens the list; that is
    // what ends this loop.
    while (!m_items.empty())
        m_items.back()->Free();
    EndUpdate();
}

int TCollection::IndexOf(const TCollectionItem *item) const
{
    const auto it = std::find(m_items.begin(), m_items.end(), item);
    return it == m_items.end() ? -1 : int(it - m_items.begin());
}

// IDs come from a counter that only goes up, so the ID of a removed item is not given out again by
// this collection, and positions may change without affecting a search.
TCollectionItem *TCollection::FindItemID(int id) const
{
    for (TCollectionItem *item : m_items)
        if (item->m_id == id)
            return item;
    return nullptr;
}

void TCollection::Assign(const TPersistent *source)
{
    const auto *other = dynamic_cast<const TCollection *>(source);
    if (!other) {
        TPersistent::Assign(source);
        return;
    }
    // Assigning a collection to itself must stop here, because Clear would free the very items
    // about to be copied.
    if (other == this)
        return;
    BeginUpdate();
    try {
        Clear();
        for (TCollectionItem *item : other->m_items)
            Add()->Assign(item);
    } catch (...) {
        // The update count is restored on failure too, or the collection would stay silent from
        // then on. Items copied before the error remain.
        EndUpdate();
        throw;
    }
    EndUpdate();
}

// Calls nest: after two BeginUpdate calls the first EndUpdate only lowers the count to 1 and the
// second one reports. A surplus EndUpdate is ignored, so the count never goes below zero.
void TCollection::EndUpdate()
{
    if (m_updateCount > 0 && --m_updateCount == 0)
        Changed();
}

void TCollection::Update(TCollectionItem *item)
{
    if (OnUpdate)
        OnUpdate(this, item);
}

void TCollection::Changed()
{
    if (m_updateCount == 0)
        Update(nullptr);
}

void TCollection::InsertItem(TCollectionItem *item)
{
    m_items.push_back(item);
    item->m_collection = this;
    item->m_id = m_nextId++;
    Changed();
}

void TCollection::RemoveItem(TCollectionItem *item)
{
    // From the back: Clear frees the last item first, so emptying a list stays linear.
    const auto it = std::find(m_items.rbegin(), m_items.rend(), item);
    // A reverse iterator's base lies one place after its element, so the step by one gives the
    // forward iterator of the item itself. For the last of three items, base is the end and the
    // stepped base is index 2.
    if (it != m_items.rend())
        m_items.erase(std::next(it).base());
    item->m_collection = nullptr;
    Changed();
}

// The target is the position in the finished list. Moving 0 to 2 in A B C D first leaves B C D,
// then gives B C A D. Clamping to Count - 1 keeps the insertion valid, as the list is one shorter
// by then.
void TCollection::MoveItem(int from, int to)
{
    if (to < 0)
        to = 0;
    if (to >= Count())
        to = Count() - 1;
    TCollectionItem *item = m_items[size_t(from)];
    m_items.erase(m_items.begin() + from);
    m_items.insert(m_items.begin() + to, item);
    Changed();
}

// ---- TStrings ----

const QString &TStrings::operator[](int index) const
{
    if (index < 0 || index >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return m_list[index];
}

// The bare element access is there for its range check, which raises EListError before anything is
// written.
void TStrings::SetStrings(int index, const QString &value)
{
    (void)(*this)[index];
    m_list[index] = value;
}

int TStrings::Add(const QString &s)
{
    m_list.append(s);
    return Count() - 1;
}

void TStrings::Insert(int index, const QString &s)
{
    // Unlike the other indexed calls, an index equal to Count is accepted and appends.
    if (index < 0 || index > Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    m_list.insert(index, s);
}

void TStrings::Delete(int index)
{
    (void)(*this)[index];
    m_list.removeAt(index);
}

void TStrings::Clear()
{
    m_list.clear();
}

int TStrings::IndexOf(const QString &s) const
{
    for (int i = 0; i < Count(); ++i)
        if (QString::compare(m_list[i], s, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void TStrings::AddStrings(const TStrings &other)
{
    for (const QString &s : other.m_list)
        Add(s);
}

void TStrings::Assign(const TPersistent *source)
{
    if (const auto *other = dynamic_cast<const TStrings *>(source)) {
        if (other != this) {
            Clear();
            AddStrings(*other);
        }
        return;
    }
    TPersistent::Assign(source);
}

// Only the first equals sign divides a line: a=b=c has the name a and the value b=c.
QString TStrings::Names(int index) const
{
    const QString &line = (*this)[index];
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : line.left(eq);
}

QString TStrings::ValueFromIndex(int index) const
{
    const QString &line = (*this)[index];
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : line.mid(eq + 1);
}

int TStrings::IndexOfName(const QString &name) const
{
    for (int i = 0; i < Count(); ++i) {
        const QString &line = m_list[i];
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq >= 0 && QStringView(line).left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString TStrings::Values(const QString &name) const
{
    const int i = IndexOfName(name);
    return i < 0 ? QString() : ValueFromIndex(i);
}

// A replaced line takes the spelling of the name passed in: setting COLOR to 2 turns color=1 into
// COLOR=2. Removal takes the first matching line only.
void TStrings::SetValues(const QString &name, const QString &value)
{
    const int i = IndexOfName(name);
    if (value.isEmpty()) {
        if (i >= 0)
            Delete(i);
        return;
    }
    const QString line = name + QLatin1Char('=') + value;
    if (i < 0)
        Add(line);
    else
        m_list[i] = line;
}

QString TStrings::QuoteCommaItem(const QString &item)
{
    // An empty item is quoted so that it still shows up between the commas.
    bool needsQuotes = item.isEmpty();
    for (QChar c : item) {
        if (c.unicode() <= ' ' || c == QLatin1Char(',') || c == QLatin1Char('"')) {
            needsQuotes = true;
            break;
        }
    }
    if (!needsQuotes)
        return item;
    QString quoted = item;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString TStrings::CommaText() const
{
    // A list of one empty string is written as "" so that it reads back as one item.
    if (m_list.isEmpty())
        return QString();
    QStringList parts;
    parts.reserve(m_list.size());
    for (const QString &s : m_list)
        parts << QuoteCommaItem(s);
    return parts.join(QLatin1Char(','));
}

// Reads one item per turn, then skips blanks and at most one comma, so blanks alone also separate.
// The text a "b,c" d, gives four items: a, then b,c, then d and an empty one for the closing
// comma. Empty text gives none, and an unclosed quote runs to the end.
QStringList TStrings::SplitCommaText(const QString &text)
{
    QStringList out;
    const int n = int(text.size());
    int i = 0;
    // Control characters count as blanks, the same test QuoteCommaItem uses to decide on quoting;
    // the two must agree for items to read back whole.
    auto isSpace = [&](int k) { return text[k].unicode() <= ' '; };
    while (i < n && isSpace(i))
        ++i;
    while (i < n) {
        QString item;
        if (text[i] == QLatin1Char('"')) {
            ++i;
            while (i < n) {
                if (text[i] == QLatin1Char('"')) {
                    // A doubled quote inside quotes stands for one quote character and does not
                    // end the item.
                    if (i + 1 < n && text[i + 1] == QLatin1Char('"')) {
                        item += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text[i++];
            }
            // Text right after the closing quote belongs to the same item.
            while (i < n && !isSpace(i) && text[i] != QLatin1Char(','))
                item += text[i++];
        } else {
            while (i < n && !isSpace(i) && text[i] != QLatin1Char(','))
                item += text[i++];
        }
        out << item;
        while (i < n && isSpace(i))
            ++i;
        if (i < n && text[i] == QLatin1Char(',')) {
            ++i;
            if (i == n)
                out << QString();
            while (i < n && isSpace(i))
                ++i;
        }
    }
    return out;
}

void TStrings::SetCommaText(const QString &text)
{
    Clear();
    for (const QString &s : SplitCommaText(text))
        Add(s);
}

QString TStrings::Text() const
{
    QString text;
    for (const QString &s : m_list)
        text += s + QStringLiteral("\r\n");
    return text;
}

// Pairs of carriage return and line feed are reduced before lone carriage returns, or each pair
// would become two breaks. The empty piece after a final break is dropped, so two lines written by
// Text read back as two, and empty text gives no lines.
void TStrings::SetText(const QString &text)
{
    Clear();
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = t.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (const QString &s : lines)
        Add(s);
}

// ---- TStringList ----

void TStringList::Sort()
{
    std::stable_sort(m_list.begin(), m_list.end(), [](const QString &a, const QString &b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
}

bool TryStrToInt64(const QString &S, qint64 &Value)
{
    const QString t = S.trimmed();
    bool ok = false;
    qint64 n = 0;
    if (t.startsWith(QLatin1Char('$')))
        n = t.mid(1).toLongLong(&ok, 16);
    else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        n = t.mid(2).toLongLong(&ok, 16);
    else
        n = t.toLongLong(&ok, 10);
    // Value is written only on success, so a caller can preset a default. A number too large for
    // 64 signed bits also fails.
    if (ok)
        Value = n;
    return ok;
}
