#pragma once

#include "platform/Exception.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QDataStream;

// Storage for large, mostly empty index spaces: memory is spent only on sections of 16 or 256
// slots that hold something. The string grid keeps its rows, cells and views in these lists.

// Slots per section: 16 (small) or 256 (large).
enum class TsohoSparseQuantum { Small, Large };

// Called for every value present with its index; a non-zero result stops the walk.
using TSparseApply = std::function<int(int Index, void *Value)>;

// Maps a non-negative index to a pointer. Sections are made on first write and kept until the
// array is destroyed. The directory holds at most 65536 sections, so indexes up to
// MaxIndex() are kept: 1048575 with small sections, 16777215 with large ones.
class TSparsePointerArray
{
public:
    explicit TSparsePointerArray(TsohoSparseQuantum Quantum);
    ~TSparsePointerArray();
    TSparsePointerArray(const TSparsePointerArray &) = delete;
    TSparsePointerArray &operator=(const TSparsePointerArray &) = delete;

    // The value at Index; nullptr when nothing is there (also beyond MaxIndex()).
    void *Get(int Index);
    // Writing nullptr over nothing does nothing. Beyond MaxIndex() raises EListError.
    void Put(int Index, void *Item);
    // Visits the values present in index order.
    int ForAll(const TSparseApply &Apply) const;

    // The highest index holding a value, -1 when none.
    int HighBound() const { return m_highBound; }
    int MaxIndex() const;
    int SectionSize() const { return m_sectionSize; }
    // The sections made so far: what the array costs beside its directory.
    int SectionCount() const;

private:
    using Section = std::unique_ptr<void *[]>;
    void **MakeSlot(int Index);
    void RecomputeHighBound();

    std::vector<Section> m_directory;
    unsigned m_indexMask;
    unsigned m_shift;
    int m_highBound = -1;
    int m_sectionSize;
    int m_cachedIndex = -1;
    void *m_cachedValue = nullptr;
};

// A sparse array with a count and list operations. Every operation but Delete raises EListError
// for a negative index; the list may hold empty slots below its count.
class TSparseList
{
public:
    explicit TSparseList(TsohoSparseQuantum Quantum);
    ~TSparseList();
    TSparseList(const TSparseList &) = delete;
    TSparseList &operator=(const TSparseList &) = delete;

    // One past the highest index in use.
    int Count() const { return m_count; }
    // nullptr beyond the count.
    void *Get(int Index);
    // The count then follows the highest value present, so writing nullptr at the top shrinks it.
    void Put(int Index, void *Item);
    void *operator[](int Index) { return Get(Index); }

    // Later slots move up; Index may lie beyond the count, which then becomes Index + 1.
    void Insert(int Index, void *Item);
    // Nothing for an index outside 0 .. Count - 1; later slots move down.
    void Delete(int Index);
    void Exchange(int Index1, int Index2);
    void Move(int CurIndex, int NewIndex);
    void Clear();
    int ForAll(const TSparseApply &Apply) const;
    int SectionCount() const { return m_list->SectionCount(); }

private:
    void CheckIndex(int Index) const;

    std::unique_ptr<TSparsePointerArray> m_list;
    int m_count = 0;
    TsohoSparseQuantum m_quantum;
};

class EStringSparseListError : public Exception
{
public:
    using Exception::Exception;
};

// A string list with an object for each text, kept in a TSparseList: an index without text and
// object costs nothing. Objects are not owned.
class TStringSparseList
{
public:
    explicit TStringSparseList(TsohoSparseQuantum Quantum);
    virtual ~TStringSparseList();
    TStringSparseList(const TStringSparseList &) = delete;
    TStringSparseList &operator=(const TStringSparseList &) = delete;

    // Raised by Changed.
    std::function<void(TStringSparseList *Sender)> OnChange;

    int Count() const { return m_list.Count(); }
    // '' and nullptr where there is no item.
    QString Get(int Index);
    void *GetObject(int Index);
    QString Strings(int Index) { return Get(Index); }
    void *Objects(int Index) { return GetObject(Index); }

    // An empty text on an item without object removes the item.
    virtual void Put(int Index, const QString &S);
    // An object on an empty slot makes an item with an empty text.
    virtual void PutObject(int Index, void *AObject);
    void SetStrings(int Index, const QString &S) { Put(Index, S); }
    void SetObjects(int Index, void *AObject) { PutObject(Index, AObject); }

    // Appends at Count; returns the index.
    int Add(const QString &S);
    virtual void Insert(int Index, const QString &S);
    virtual void Delete(int Index);
    // Swaps two items without notification.
    virtual void Exchange(int Index1, int Index2);
    // Takes the item (or the empty slot) at CurIndex out and puts it at NewIndex; the ones
    // between shift toward the gap.
    void Move(int CurIndex, int NewIndex);
    virtual void Clear();

    virtual void Changed();
    // Raises EStringSparseListError "PutObject to undefined item".
    [[noreturn]] virtual void Error();

    // The streamed form: the number of items present, then index and text of each in order.
    void WriteData(QDataStream &Stream) const;
    // Reads that form, inserting each text at its index without object.
    void ReadData(QDataStream &Stream);

    // The items present and the sections that hold them.
    int ItemCount() const;
    int SectionCount() const { return m_list.SectionCount(); }

private:
    struct Item {
        void *Object = nullptr;
        QString Text;
    };
    static Item *ItemOf(void *p) { return static_cast<Item *>(p); }

    TSparseList m_list;
};
