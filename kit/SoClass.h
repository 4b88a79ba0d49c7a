#pragma once

#include "platform/Exception.h"

#include <QChar>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

class QFontMetrics;

// The kit's lowest layer: two growable lists that report every change through events, and
// free helpers for texts, words, paths, number texts and rounding.
//
// Paths use '/' as the folder separator. Text positions of the word helpers count from 1.

// ---- Growable lists with change events ----

// The shared body of TsohoList and TsohoIntegerList; the two are separate classes, neither
// derives from the other. Self is the list class handed to the events as the sender.
template <class Item, class Self>
class TsohoListBase
{
public:
    // Capacity (and Count) stays below this.
    static constexpr int MaxListSize = 134217728;

    TsohoListBase() = default;
    virtual ~TsohoListBase() = default;
    TsohoListBase(const TsohoListBase &) = delete;
    TsohoListBase &operator=(const TsohoListBase &) = delete;

    // Raised after every change of the contents (add, insert, delete, clear).
    std::function<void(Self *Sender)> OnChange;
    // Raised after an item was added or inserted.
    std::function<void(Self *Sender, Item Item_)> OnInsert;
    // Raised after an item was removed.
    std::function<void(Self *Sender, Item Item_)> OnDelete;
    // Raised after the list was emptied.
    std::function<void(Self *Sender)> OnClear;

    // Every range violation ends here: an exception with an empty message; the list is unchanged.
    [[noreturn]] virtual void Error() { throw Exception(QString()); }

    // Raises the capacity by 4 up to a capacity of 4, by 8 from 5 to 8, by 16 beyond.
    virtual void Grow()
    {
        const int delta = m_capacity <= 4 ? 4 : m_capacity <= 8 ? 8 : 16;
        SetCapacity(m_capacity + delta);
    }

    // Appends Item and returns its index.
    virtual int Add(Item Item_)
    {
        if (m_count == m_capacity)
            Grow();
        const int index = m_count;
        m_items[std::size_t(index)] = Item_;
        ++m_count;
        Inserted(Item_);
        return index;
    }

    // Empties the list and frees its storage.
    virtual void Clear()
    {
        SetCount(0);
        SetCapacity(0);
        if (OnClear)
            OnClear(self());
        Changed();
    }

    virtual void Delete(int Index)
    {
        CheckIndex(Index);
        const Item item = m_items[std::size_t(Index)];
        --m_count;
        for (int i = Index; i < m_count; ++i)
            m_items[std::size_t(i)] = m_items[std::size_t(i) + 1];
        if (OnDelete)
            OnDelete(self(), item);
        Changed();
    }

    // Swaps two entries; raises no event.
    virtual void Exchange(int Index1, int Index2)
    {
        CheckIndex(Index1);
        CheckIndex(Index2);
        std::swap(m_items[std::size_t(Index1)], m_items[std::size_t(Index2)]);
    }

    // Index may equal Count (append).
    virtual void Insert(int Index, Item Item_)
    {
        if (Index < 0 || Index > m_count)
            Fail();
        if (m_count == m_capacity)
            Grow();
        for (int i = m_count; i > Index; --i)
            m_items[std::size_t(i)] = m_items[std::size_t(i) - 1];
        m_items[std::size_t(Index)] = Item_;
        ++m_count;
        Inserted(Item_);
    }

    // Delete at CurIndex and Insert at NewIndex, with their events.
    virtual void Move(int CurIndex, int NewIndex)
    {
        if (CurIndex == NewIndex)
            return;
        if (NewIndex < 0 || NewIndex >= m_count)
            Fail();
        const Item item = Items(CurIndex);
        Delete(CurIndex);
        Insert(NewIndex, item);
    }

    // Deletes the first entry holding Item; returns its index, or -1 when absent.
    virtual int Remove(Item Item_)
    {
        const int index = IndexOf(Item_);
        if (index >= 0)
            Delete(index);
        return index;
    }

    Item Items(int Index) const
    {
        CheckIndex(Index);
        return m_items[std::size_t(Index)];
    }
    Item operator[](int Index) const { return Items(Index); }

    int IndexOf(Item Item_) const
    {
        for (int i = 0; i < m_count; ++i)
            if (m_items[std::size_t(i)] == Item_)
                return i;
        return -1;
    }

    int Count() const { return m_count; }
    int Capacity() const { return m_capacity; }

    void SetCapacity(int Value)
    {
        if (Value < m_count || Value >= MaxListSize)
            Fail();
        if (Value == m_capacity)
            return;
        std::vector<Item> items(std::size_t(Value), Item{});
        std::copy_n(m_items.begin(), m_count, items.begin());
        m_items.swap(items);
        m_capacity = Value;
    }

    // Sets the count directly; new entries are zero. Raises no event.
    void SetCount(int Value)
    {
        if (Value < 0 || Value >= MaxListSize)
            Fail();
        if (Value > m_capacity)
            SetCapacity(Value);
        for (int i = m_count; i < Value; ++i)
            m_items[std::size_t(i)] = Item{};
        m_count = Value;
    }

protected:
    Self *self() { return static_cast<Self *>(this); }

private:
    // Error is virtual; should an override return, the operation still must not go on.
    [[noreturn]] void Fail() const
    {
        const_cast<TsohoListBase *>(this)->Error();
        throw Exception(QString());
    }
    void CheckIndex(int Index) const
    {
        if (Index < 0 || Index >= m_count)
            Fail();
    }
    void Inserted(Item Item_)
    {
        if (OnInsert)
            OnInsert(self(), Item_);
        Changed();
    }
    void Changed()
    {
        if (OnChange)
            OnChange(self());
    }

    std::vector<Item> m_items; // always Capacity entries
    int m_count = 0;
    int m_capacity = 0;
};

// A list of pointers it does not own.
class TsohoList : public TsohoListBase<void *, TsohoList>
{
public:
    TsohoList() = default;
    // Clears first, so OnClear and OnChange are raised once more.
    ~TsohoList() override;
};

// A list of signed 32-bit integers.
class TsohoIntegerList : public TsohoListBase<int, TsohoIntegerList>
{
public:
    TsohoIntegerList() = default;
    ~TsohoIntegerList() override;

    // Clear, then Add of each of Source's items in order (each with its events).
    virtual void Assign(const TsohoIntegerList *Source);
};

// ---- Texts ----

// The share of characters of S that are not blanks (32), in percent; 0 for an empty S.
double NonBlankPercent(const QString &S);
QString ReplaceChar(const QString &S, QChar OldChar, QChar NewChar);
// Replaces the first occurrence of OldPart in S, compared through UpperCaseCyrillic.
QString ReplaceFirstNoCase(const QString &S, const QString &OldPart, const QString &NewPart);
// Ch repeated Count times; empty for Count <= 0.
QString RepeatChar(QChar Ch, int Count);
// Upper case for a-z and the Cyrillic letters а-я only; no locale is consulted.
QChar UpCaseCyrillicChar(QChar Ch);
QString UpperCaseCyrillic(const QString &S);
// S without every character that occurs in Chars.
QString DeleteChars(const QString &S, const QString &Chars);
// The index of the first element equal to S ignoring case, or -1.
int IndexOfText(const QString &S, const QStringList &Texts);

// ---- Words ----

// The characters that separate words, for every word helper (empty at start).
void SetWordDelimiters(const QString &Delims);
QString WordDelimiters();

struct TWordInfo {
    int Start = 0;  // position of the first character, from 1
    int End = 0;    // position of the last character
    int Length = 0;
    QString Text;
};

int WordCount(const QString &S);
// The N-th word (from 1); all zero or empty when there is none.
void GetWordInfo(const QString &S, int N, TWordInfo &Info);
// Words First to Last joined by single blanks; empty unless 1 <= First <= Last <= WordCount(S).
QString ExtractWords(const QString &S, int First, int Last);

// ---- Paths ----

inline constexpr QChar PathDelim = u'/';

bool IsExistingDirectory(const QString &Path);
// Creates Path and every missing parent. An empty Path raises "Unable to create directory".
bool CreateDirectoryPath(const QString &Path);
// Path with leading folders replaced by "..." until its width fits MaxWidth; at worst the bare name.
QString ShortenPathToWidth(const QString &Path, const QFontMetrics &Canvas, int MaxWidth);

// ---- Number texts (the decimal separator is the user's locale's) ----

// True for the empty text; else a blank, '-' or digit first and only digits after it.
bool IsIntegerText(const QString &S);
// Digits, '-', one exponent letter not at the end and one decimal separator before it;
// blanks are ignored and '.' counts as the decimal separator.
bool IsFloatText(const QString &S);
// Never raise: IsError is set and the result is 0 when the text is no number.
int StrToIntChecked(const QString &S, bool &IsError);
double StrToFloatChecked(const QString &S, bool &IsError);

// ---- Arithmetic ----

void SwapIntegers(int &A, int &B);
int MaxOf(int A, int B);
// Halves round away from zero. Values outside the 32-bit range give its nearest end.
int RoundHalfAway(double X);
// Rounds to Digits decimals (negative: to tens, hundreds, ...).
double RoundToDigits(int Digits, double X);
// A * B / C rounded to the nearest integer, halves away from zero; -1 when C is 0. The product
// is kept in 64 bits. Dialogs scale their dialog units with it.
int MulDivRound(int A, int B, int C);
