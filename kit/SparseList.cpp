/*
 * Stores pointers, and on top of them strings with objects, under widely scattered indexes without
 * allocating the gaps. TSparsePointerArray splits an index into a section number and a slot and
 * allocates a section on the first write to it. TSparseList adds a count and the shifting insert,
 * delete and move. TStringSparseList keeps heap-allocated items in such a list, owns them, and
 * reports changes through OnChange. An empty slot is a null pointer at each level, so null cannot
 * be told from absent.
 */
#include "kit/SparseList.h"
#include "kit/KitTexts.h"

#include <QDataStream>

#include <algorithm>

namespace {

// The directory addresses sections by a 16-bit number.
constexpr int kMaxSections = 65536;

[[noreturn]] void indexError(int Index)
{
    throw EListError(KitString(KitText::ListIndexOutOfBounds).arg(Index));
}

} // namespace

// ---- TSparsePointerArray ----

TSparsePointerArray::TSparsePointerArray(TsohoSparseQuantum Quantum)
{
    // The shift, mask and section size must agree. With Small, index 37 is section 37 >> 4 = 2 and
    // slot 37 & 15 = 5; with the large quantum it is section 0, slot 37.
    const bool small = Quantum == TsohoSparseQuantum::Small;
    m_indexMask = small ? 15 : 255;
    m_shift = small ? 4 : 8;
    m_sectionSize = small ? 16 : 256;
}

TSparsePointerArray::~TSparsePointerArray() = default;

int TSparsePointerArray::MaxIndex() const
{
    // 65536 sections give a highest index of 1048575 with 16 slots each and 16777215 with 256.
    return (kMaxSections << m_shift) - 1;
}

void *TSparsePointerArray::Get(int Index)
{
    // Repeated reads of one index are answered from the last lookup. The test for a non-negative
    // index matters because -1 marks the cache as empty.
    if (Index == m_cachedIndex && Index >= 0)
        return m_cachedValue;
    void *value = nullptr;
    if (Index >= 0 && Index <= MaxIndex()) {
        const std::size_t section = std::size_t(Index) >> m_shift;
        if (section < m_directory.size() && m_directory[section])
            value = m_directory[section][std::size_t(Index) & m_indexMask];
    }
    // Misses are cached too, as null.
    m_cachedIndex = Index;
    m_cachedValue = value;
    return value;
}

// Returns the address of the slot, creating directory entries and section as needed. It does no
// range check, so the caller must have done it.
void **TSparsePointerArray::MakeSlot(int Index)
{
    const std::size_t section = std::size_t(Index) >> m_shift;
    if (section >= m_directory.size())
        m_directory.resize(section + 1);
    // make_unique zeroes the array, so the untouched slots of a new section read as empty.
    if (!m_directory[section])
        m_directory[section] = std::make_unique<void *[]>(std::size_t(m_sectionSize));
    if (m_highBound < Index)
        m_highBound = Index;
    // The caller is about to change the slot, which would leave a cached value stale.
    m_cachedIndex = -1;
    return &m_directory[section][std::size_t(Index) & m_indexMask];
}

void TSparsePointerArray::Put(int Index, void *Item)
{
    // Clearing a slot that is already empty returns before MakeSlot(), so it allocates no section,
    // and an index out of range is no error in this case.
    if (!Item && !Get(Index))
        return;
    // A section number wider than 16 bits would wrap onto a low section and overwrite it.
    if (Index < 0 || Index > MaxIndex())
        indexError(Index);
    *MakeSlot(Index) = Item;
    // Emptying a slot below the high bound leaves the bound where it is.
    if (!Item && Index == m_highBound)
        RecomputeHighBound();
}

// Searches backwards from the last section for the highest filled slot and gives -1 when there is
// none. Emptied sections stay allocated, so they are searched as well.
void TSparsePointerArray::RecomputeHighBound()
{
    for (std::size_t s = m_directory.size(); s-- > 0;) {
        if (!m_directory[s])
            continue;
        for (int slot = m_sectionSize; slot-- > 0;)
            if (m_directory[s][std::size_t(slot)]) {
                m_highBound = int((s << m_shift) + std::size_t(slot));
                return;
            }
    }
    m_highBound = -1;
}

int TSparsePointerArray::SectionCount() const
{
    // Counts allocated sections, including those whose slots have all been emptied.
    return int(std::count_if(m_directory.begin(), m_directory.end(), [](const Section &s) { return bool(s); }));
}

// Visits the filled slots in ascending index order and stops at the first non-zero result of
// Apply, which it returns; 0 means that all were visited.
int TSparsePointerArray::ForAll(const TSparseApply &Apply) const
{
    for (std::size_t s = 0; s < m_directory.size(); ++s) {
        if (!m_directory[s])
            continue;
        for (int slot = 0; slot < m_sectionSize; ++slot)
            if (void *value = m_directory[s][std::size_t(slot)])
                if (const int result = Apply(int((s << m_shift) + std::size_t(slot)), value))
                    return result;
    }
    return 0;
}

// ---- TSparseList ----

TSparseList::TSparseList(TsohoSparseQuantum Quantum)
    : m_list(std::make_unique<TSparsePointerArray>(Quantum)), m_quantum(Quantum)
{
}

TSparseList::~TSparseList() = default;

// Only negative indexes are refused here: reading past the end gives null, and writing there
// extends the list.
void TSparseList::CheckIndex(int Index) const
{
    if (Index < 0)
        indexError(Index);
}

void *TSparseList::Get(int Index)
{
    CheckIndex(Index);
    return Index < m_count ? m_list->Get(Index) : nullptr;
}

void TSparseList::Put(int Index, void *Item)
{
    CheckIndex(Index);
    m_list->Put(Index, Item);
    // The count follows the highest filled slot, so clearing the last item shrinks the list past
    // any empty slots before it. With items at 0 and 5, Put(5, nullptr) takes the count from 6 to
    // 1.
    m_count = m_list->HighBound() + 1;
}

void TSparseList::Insert(int Index, void *Item)
{
    CheckIndex(Index);
    // Checked before anything moves, so a refused insert leaves the list as it was.
    if (std::max(m_count, Index) > m_list->MaxIndex())
        indexError(Index);
    // Runs from the top down so that no item is overwritten before it has been moved. Inserting at
    // 1 into a, b, c copies c to 3 and b to 2, then fills 1. With an index past the end nothing
    // moves and the gap stays empty: inserting at 5 into three items gives a count of 6.
    for (int i = m_count; i > Index; --i)
        m_list->Put(i, m_list->Get(i - 1));
    m_list->Put(Index, Item);
    // Not taken from the high bound, so a null inserted at the end still counts as a position.
    m_count = std::max(m_count, Index) + 1;
}

void TSparseList::Delete(int Index)
{
    if (Index < 0 || Index >= m_count)
        return;
    // Closes the gap from the bottom up; the last step copies the empty slot at m_count over the
    // last item.
    for (int i = Index; i < m_count; ++i)
        m_list->Put(i, m_list->Get(i + 1));
    m_list->Put(m_count, nullptr);
    --m_count;
}

void TSparseList::Exchange(int Index1, int Index2)
{
    // Both items are read before either is written, since the first Put() may overwrite one and
    // change the count.
    void *first = Get(Index1);
    void *second = Get(Index2);
    Put(Index1, second);
    Put(Index2, first);
}

void TSparseList::Move(int CurIndex, int NewIndex)
{
    if (CurIndex == NewIndex)
        return;
    void *item = Get(CurIndex);
    // The target is checked before the item leaves its place, so a refused move loses nothing.
    CheckIndex(NewIndex);
    if (NewIndex > m_list->MaxIndex())
        indexError(NewIndex);
    Delete(CurIndex);
    // NewIndex is the position after the removal: moving 0 to 2 in a, b, c gives b, c, a.
    Insert(NewIndex, item);
}

void TSparseList::Clear()
{
    // A new array with the same quantum frees all sections at once. The items themselves are not
    // freed; that is left to their owner.
    m_list = std::make_unique<TSparsePointerArray>(m_quantum);
    m_count = 0;
}

int TSparseList::ForAll(const TSparseApply &Apply) const
{
    return m_list->ForAll(Apply);
}

// ---- TStringSparseList ----

TStringSparseList::TStringSparseList(TsohoSparseQuantum Quantum) : m_list(Quantum) {}

TStringSparseList::~TStringSparseList()
{
    Clear();
}

QString TStringSparseList::Get(int Index)
{
    const Item *item = ItemOf(m_list.Get(Index));
    return item ? item->Text : QString();
}

void *TStringSparseList::GetObject(int Index)
{
    const Item *item = ItemOf(m_list.Get(Index));
    return item ? item->Object : nullptr;
}

void TStringSparseList::Put(int Index, const QString &S)
{
    // Takes over the old item, which is freed on leaving, after the slot has been given its
    // replacement.
    std::unique_ptr<Item> old(ItemOf(m_list.Get(Index)));
    // An empty string with no object needs no item, so the slot is emptied. If there is an object,
    // the item stays in order to keep it.
    if (S.isEmpty() && (!old || !old->Object)) {
        m_list.Put(Index, nullptr);
    } else {
        auto item = std::make_unique<Item>(Item{old ? old->Object : nullptr, S});
        m_list.Put(Index, item.get());
        // Ownership passes to the list only after Put() has succeeded; if it throws, item still
        // frees the memory.
        item.release();
    }
    Changed();
}

void TStringSparseList::PutObject(int Index, void *AObject)
{
    if (Item *item = ItemOf(m_list.Get(Index))) {
        // An existing item keeps its text, and a null AObject just clears its object. Where there
        // is no item, null creates none.
        item->Object = AObject;
    } else if (AObject) {
        auto fresh = std::make_unique<Item>(Item{AObject, QString()});
        m_list.Put(Index, fresh.get());
        fresh.release();
    }
    Changed();
}

int TStringSparseList::Add(const QString &S)
{
    const int index = Count();
    Insert(index, S);
    return index;
}

void TStringSparseList::Insert(int Index, const QString &S)
{
    // Unlike Put(), this creates an item even for an empty string, so the position counts in
    // ItemCount().
    auto item = std::make_unique<Item>(Item{nullptr, S});
    m_list.Insert(Index, item.get());
    item.release();
    Changed();
}

void TStringSparseList::Delete(int Index)
{
    // Holds the item so that it is freed once the list has dropped its pointer. Past the end it is
    // null and the list does not change.
    std::unique_ptr<Item> item(ItemOf(m_list.Get(Index)));
    m_list.Delete(Index);
    Changed();
}

void TStringSparseList::Exchange(int Index1, int Index2)
{
    m_list.Exchange(Index1, Index2);
}

void TStringSparseList::Move(int CurIndex, int NewIndex)
{
    m_list.Move(CurIndex, NewIndex);
    Changed();
}

// Counts the filled positions, not the length: items at 2 and 5 give 2, while Count() is 6.
int TStringSparseList::ItemCount() const
{
    int items = 0;
    m_list.ForAll([&items](int, void *) {
        ++items;
        return 0;
    });
    return items;
}

void TStringSparseList::Clear()
{
    // The items are freed first, because clearing the list drops the only pointers to them.
    m_list.ForAll([](int, void *value) {
        delete ItemOf(value);
        return 0;
    });
    m_list.Clear();
    Changed();
}

void TStringSparseList::Changed()
{
    if (OnChange)
        OnChange(this);
}

void TStringSparseList::Error()
{
    throw EStringSparseListError(KitString(KitText::PutObjectToUndefinedItem));
}

// Writes the number of items, then index and text of each in ascending order. Objects are not
// stored.
void TStringSparseList::WriteData(QDataStream &Stream) const
{
    Stream << qint32(ItemCount());
    m_list.ForAll([&Stream](int index, void *value) {
        Stream << qint32(index) << ItemOf(value)->Text;
        return 0;
    });
}

void TStringSparseList::ReadData(QDataStream &Stream)
{
    qint32 present = 0;
    Stream >> present;
    for (qint32 i = 0; i < present && Stream.status() == QDataStream::Ok; ++i) {
        qint32 index = 0;
        QString text;
        Stream >> index >> text;
        if (Stream.status() != QDataStream::Ok)
            break;
        // Ascending indexes land at or past the end of an empty list, so nothing shifts: 2 and
        // then 5 give counts of 3 and 6. The list is not cleared first, and items already in it
        // would be pushed up by an insert below the count.
        Insert(index, text);
    }
}
