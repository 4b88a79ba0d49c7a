/*
 * Checks the sparse containers through their public calls: a pointer array split into sections, a
 * pointer list, and a string list that holds a text and an object per index. The pointer tests use
 * small integers cast to void *, so a whole list can be compared with a row of numbers. The tests
 * build their own lists and share no state. Reading an index that was never written gives nothing
 * rather than an error, and the count is followed through writes, inserts and deletions.
 */
#include "kit/SparseList.h"

#include <QBuffer>
#include <QDataStream>
#include <gtest/gtest.h>

#include <vector>

namespace {

void *ptr(qintptr v)
{
    return reinterpret_cast<void *>(v);
}

// The values of a list from 0 to Count - 1, as numbers (0 for nothing).
std::vector<qintptr> values(TSparseList &list)
{
    std::vector<qintptr> result;
    // Count sets the length of the result, so comparing with a literal list checks the count as
    // well as the values.
    for (int i = 0; i < list.Count(); ++i)
        result.push_back(reinterpret_cast<qintptr>(list.Get(i)));
    return result;
}

using V = std::vector<qintptr>;

} // namespace

TEST(SparseList, CountFollowsTheHighestValue)
{
    TSparseList list(TsohoSparseQuantum::Small);
    EXPECT_EQ(list.Count(), 0);
    list.Put(10, ptr(1));
    EXPECT_EQ(list.Count(), 11);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(list.Get(i), nullptr);
    EXPECT_EQ(list.Get(500), nullptr) << "beyond the count";

    list.Put(3, ptr(2));
    // Index 10 was the top. With it empty the highest value left is at 3, so the count is 3 + 1 =
    // 4.
    list.Put(10, nullptr);
    EXPECT_EQ(list.Count(), 4) << "emptying the top shrinks to the highest value left";
    list.Put(3, nullptr);
    EXPECT_EQ(list.Count(), 0);
}

TEST(SparseList, NegativeIndexesRaiseExceptInDelete)
{
    TSparseList list(TsohoSparseQuantum::Small);
    list.Put(0, ptr(1));
    try {
        list.Get(-1);
        // Reached only when Get returns; without it a missing exception would let the test pass.
        ADD_FAILURE() << "no exception";
    } catch (const EListError &e) {
        EXPECT_EQ(e.Message(), "List index out of bounds (-1)");
    }
    EXPECT_THROW(list.Put(-1, ptr(2)), EListError);
    EXPECT_THROW(list.Insert(-2, ptr(2)), EListError);
    EXPECT_THROW(list.Exchange(0, -1), EListError);
    EXPECT_THROW(list.Move(0, -1), EListError) << "and the item stays where it was";
    list.Delete(-1);
    list.Delete(5);
    // The single item shows that the refused calls changed nothing and that Delete ignores both a
    // negative index and one beyond the count.
    EXPECT_EQ(values(list), (V{1}));
}

TEST(SparseList, InsertDeleteMoveAndExchange)
{
    TSparseList list(TsohoSparseQuantum::Small);
    for (int i = 0; i < 3; ++i)
        list.Insert(i, ptr(i + 1));
    list.Insert(1, ptr(9));
    EXPECT_EQ(values(list), (V{1, 9, 2, 3}));
    list.Insert(6, ptr(7));
    EXPECT_EQ(values(list), (V{1, 9, 2, 3, 0, 0, 7})) << "an insert beyond the count leaves a gap";

    list.Delete(1);
    EXPECT_EQ(values(list), (V{1, 2, 3, 0, 0, 7}));
    // Deleting the last index takes the count from 6 to 5, although 3 and 4 are empty; a Put of
    // null there would shrink it to the highest value left, 2 + 1 = 3.
    list.Delete(5);
    EXPECT_EQ(values(list), (V{1, 2, 3, 0, 0})) << "the count drops, empty slots stay below it";
    list.Insert(1, nullptr);
    EXPECT_EQ(values(list), (V{1, 0, 2, 3, 0, 0}));

    // The target counts after the removal: taking 1 out gives 0, 2, 3, 0, 0, and putting it in at
    // 3 gives 0, 2, 3, 1, 0, 0.
    list.Move(0, 3);
    EXPECT_EQ(values(list), (V{0, 2, 3, 1, 0, 0}));
    list.Exchange(1, 3);
    EXPECT_EQ(values(list), (V{0, 1, 3, 2})) << "writes through the items, so the count follows the top value";

    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Get(1), nullptr);
}

TEST(SparseList, SectionsSpanTheWholeSupportedRange)
{
    for (const auto quantum : {TsohoSparseQuantum::Small, TsohoSparseQuantum::Large}) {
        TSparsePointerArray array(quantum);
        const int max = array.MaxIndex();
        // Both limits come to 65536 sections: 65536 * 16 - 1 = 1048575 and 65536 * 256 - 1 =
        // 16777215.
        EXPECT_EQ(max, quantum == TsohoSparseQuantum::Small ? 1048575 : 16777215);
        EXPECT_EQ(array.SectionSize(), quantum == TsohoSparseQuantum::Small ? 16 : 256);

        array.Put(0, ptr(1));
        array.Put(max, ptr(2));
        EXPECT_EQ(array.Get(max), ptr(2));
        EXPECT_EQ(array.HighBound(), max);
        EXPECT_THROW(array.Put(max + 1, ptr(3)), EListError) << "would wrap onto section 0";
        EXPECT_EQ(array.Get(0), ptr(1));
        EXPECT_EQ(array.Get(max + 1), nullptr);

        // A read is cached; a later write must not be hidden by it.
        EXPECT_EQ(array.Get(77), nullptr);
        // With 16 values to a section 77 falls in section 4; with 256 it shares section 0 with
        // index 0.
        array.Put(77, ptr(4));
        EXPECT_EQ(array.Get(77), ptr(4));
        array.Put(max, nullptr);
        EXPECT_EQ(array.HighBound(), 77);
        array.Put(0, nullptr);
        array.Put(77, nullptr);
        EXPECT_EQ(array.HighBound(), -1);

        TSparseList list(quantum);
        list.Put(max, ptr(5));
        EXPECT_THROW(list.Insert(0, ptr(6)), EListError) << "the top value has nowhere to move";
        EXPECT_EQ(list.Get(max), ptr(5));
        EXPECT_EQ(list.Get(0), nullptr);
    }
}

TEST(SparseList, ForAllVisitsValuesInIndexOrderAndStops)
{
    TSparseList list(TsohoSparseQuantum::Large);
    // Written out of order and across section borders: with 256 to a section, 255 ends section 0,
    // 256 starts section 1 and 700 lies in section 2.
    for (int i : {700, 3, 256, 255})
        list.Put(i, ptr(i));
    std::vector<int> seen;
    EXPECT_EQ(list.ForAll([&seen](int index, void *value) {
        EXPECT_EQ(value, ptr(index));
        seen.push_back(index);
        return 0;
    }), 0);
    EXPECT_EQ(seen, (std::vector<int>{3, 255, 256, 700}));
    seen.clear();
    // A result other than 0 ends the walk and becomes ForAll's own result, so 256 and 700 are not
    // visited.
    EXPECT_EQ(list.ForAll([&seen](int index, void *) {
        seen.push_back(index);
        return index == 255 ? 42 : 0;
    }), 42);
    EXPECT_EQ(seen, (std::vector<int>{3, 255}));
}

TEST(StringSparseList, TextsObjectsAndNotifications)
{
    TStringSparseList list(TsohoSparseQuantum::Small);
    int changes = 0;
    list.OnChange = [&changes](TStringSparseList *) { ++changes; };
    int object = 0;

    list.Put(4, "Zoë");
    EXPECT_EQ(list.Count(), 5);
    EXPECT_EQ(list.Strings(4), "Zoë");
    EXPECT_EQ(list.Strings(2), "");
    EXPECT_EQ(list.Objects(2), nullptr);

    list.PutObject(6, &object);
    EXPECT_EQ(list.Count(), 7) << "an object makes an item with an empty text";
    list.Put(6, "");
    EXPECT_EQ(list.Objects(6), &object) << "an item with an object stays";
    EXPECT_EQ(list.Count(), 7);
    list.Put(6, "six");
    EXPECT_EQ(list.Objects(6), &object) << "a new text keeps the object";

    list.Put(4, "");
    list.PutObject(6, nullptr);
    list.Put(6, "");
    EXPECT_EQ(list.Count(), 0) << "empty texts without objects remove their items";
    // Seven calls, seven notifications: four while filling and three while emptying, including the
    // Put of an empty text at 6 that changed nothing.
    EXPECT_EQ(changes, 7);

    list.Add("a");
    list.Add("b");
    list.Insert(1, "x");
    list.Delete(0);
    EXPECT_EQ(list.Strings(0), "x");
    EXPECT_EQ(list.Strings(1), "b");
    EXPECT_EQ(list.Count(), 2);

    changes = 0;
    list.Exchange(0, 1);
    EXPECT_EQ(changes, 0) << "Exchange notifies nobody";
    EXPECT_EQ(list.Strings(0), "b");
    list.Clear();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(list.Count(), 0);

    try {
        list.Error();
    } catch (const EStringSparseListError &e) {
        EXPECT_EQ(e.Message(), "PutObject to undefined item");
    }
}

TEST(StringSparseList, StreamsTextsAtTheirIndexes)
{
    QByteArray data;
    {
        TStringSparseList list(TsohoSparseQuantum::Large);
        int object = 0;
        list.Put(0, "first");
        list.Put(300, "Привет, мир");
        list.Put(70000, "far");
        list.PutObject(5, &object); // an item with an empty text
        QDataStream out(&data, QIODevice::WriteOnly);
        list.WriteData(out);
    }
    // The copy uses the other quantum, so the stream must not depend on the section size.
    TStringSparseList copy(TsohoSparseQuantum::Small);
    QDataStream in(data);
    copy.ReadData(in);
    EXPECT_EQ(in.status(), QDataStream::Ok);
    EXPECT_EQ(copy.Count(), 70001);
    EXPECT_EQ(copy.Strings(0), "first");
    EXPECT_EQ(copy.Strings(300), "Привет, мир");
    EXPECT_EQ(copy.Strings(70000), "far");
    EXPECT_EQ(copy.Strings(5), "");
    EXPECT_EQ(copy.Objects(5), nullptr) << "objects are not streamed";
    EXPECT_EQ(copy.Strings(1), "");

    // A truncated stream stops the reading without harm.
    TStringSparseList partial(TsohoSparseQuantum::Small);
    // The lost bytes belong to the last entry, so those before it are already in the list when the
    // reading stops.
    QDataStream cut(data.left(data.size() - 4));
    partial.ReadData(cut);
    EXPECT_EQ(partial.Strings(300), "Привет, мир");
    EXPECT_EQ(partial.Strings(70000), "");
}
