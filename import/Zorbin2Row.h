#pragma once

#include "platform/Exception.h"

#include <QString>
#include <memory>
#include <vector>

class TZorbin2;

// The failures of the import components' checks, raised before a run.
class EZorbinError : public Exception
{
public:
    using Exception::Exception;
};

// A column text that does not convert to its field's type; it fails the row it belongs to.
class EZorbinConvertError : public EZorbinError
{
public:
    using EZorbinError::EZorbinError;
};

// What a column's text stands for.
// - Text: a text of the source, converted with the run's formats.
// - Exact: a typed value of the source (a number, date, time or boolean cell or field) written
//   exactly: numbers with "." and no grouping, dates "yyyy-MM-dd", times "HH:mm:ss[.zzz]",
//   dates and times "yyyy-MM-dd HH:mm:ss[.zzz]", booleans "true" and "false". It reaches its field
//   as that value, whatever the run's formats.
// - Empty: the source holds no value there (an empty cell, a missing attribute); the text is
//   empty.
// - Bytes: a binary value of the source, its bytes as hexadecimal digits (two a byte); it reaches
//   its field as those bytes.
// - Blank: an empty field of a text file that writes no value and the empty text alike (an
//   unquoted one, where the file does not quote its values; a fixed-width slice of blanks). It is
//   the empty Text, but an ENUM or SET column that takes NULL takes NULL: the empty text is no
//   value such a column holds, as an empty number or date is none either.
// - Literal: a text the file marks as a text (a quoted field of a file that quotes every value
//   and leaves NULL unquoted): a Text, but never a null marker of the run's formats.
// A field format that changes the text makes it a Text.
enum class TZorbinValueKind : quint8 { Text, Exact, Empty, Bytes, Blank, Literal };

// One column of the row being imported.
class TZorbinCol
{
public:
    // The destination column's name as the Map gives it, trimmed.
    QString Name;
    // The column's text for the current row.
    QString Value;
    // The text was stored untrimmed.
    bool AsIs = false;
    TZorbinValueKind Kind = TZorbinValueKind::Text;
    // The destination column, -1 when there is none.
    int ColumnIndex = -1;
    // The Map line the column comes from, -1 for a column that only field formats fill
    // (generator, constant, default).
    int MapIndex = -1;
    // That Map line's source part (the text after "="), whose form is the reader's.
    QString Source;
};

// The columns of the row being imported: one per Map line whose destination column exists (or
// every Map line for a user-defined destination), then those that only field formats fill.
// Columns are found by name without regard to case; the first of two equal names is the one
// found. Columns stay where they are for the whole run, so readers may keep their positions.
class TZorbinRow
{
public:
    explicit TZorbinRow(TZorbin2 *Component) : m_component(Component) {}
    TZorbinRow(const TZorbinRow &) = delete;
    TZorbinRow &operator=(const TZorbinRow &) = delete;

    TZorbin2 *Component() const { return m_component; }
    int Count() const { return int(m_cols.size()); }
    TZorbinCol &Items(int Index) const { return *m_cols.at(size_t(Index)); }
    TZorbinCol &operator[](int Index) const { return Items(Index); }

    // Appends a column with the trimmed name.
    TZorbinCol &Add(const QString &Name);
    // Stores a text in the column of that name, trimmed of blanks and control characters at both
    // ends, or untrimmed (AsIs set) when AsIs is true; a name no column has is ignored.
    void SetValue(const QString &Name, const QString &Text, bool AsIs = false);
    // The same for the column at Index.
    void SetValue(int Index, const QString &Text, bool AsIs = false);
    // A typed value in its exact form (TZorbinValueKind::Exact), or no value (Empty).
    void SetExact(int Index, const QString &Text);
    // A binary value as hexadecimal digits (TZorbinValueKind::Bytes).
    void SetBytes(int Index, const QString &Hex);
    void SetEmpty(int Index);
    void SetBlank(int Index);
    // A text kept as it is (AsIs), of the kind Literal.
    void SetLiteral(int Index, const QString &Text);
    // Empties every Value (and AsIs, and the kind).
    void ClearValues();
    TZorbinCol *ColByName(const QString &Name) const;
    int IndexOf(const QString &Name) const;
    // Frees every column.
    void Clear();

    auto begin() const { return m_cols.begin(); }
    auto end() const { return m_cols.end(); }

private:
    TZorbin2 *m_component;
    std::vector<std::unique_ptr<TZorbinCol>> m_cols;
    // Column positions ordered by name without regard to case (stable for equal names).
    std::vector<int> m_sorted;
};

// The values of a generated column: each row takes the value before plus Step.
class TZorbinGenerator
{
public:
    TZorbinGenerator(const QString &FieldName, qint64 Value, qint64 Step);
    const QString &FieldName() const { return m_fieldName; }
    qint64 Value() const { return m_value; }
    qint64 Step() const { return m_step; }
    // Adds Step to Value and gives the new Value.
    qint64 NextValue();

private:
    QString m_fieldName;
    qint64 m_value;
    qint64 m_step;
};

class TZorbinGenerators
{
public:
    void Add(const QString &FieldName, qint64 Value, qint64 Step);
    // By the trimmed name, without regard to case; nullptr when none.
    TZorbinGenerator *Find(const QString &FieldName) const;
    int Count() const { return int(m_items.size()); }
    void Clear() { m_items.clear(); }

private:
    std::vector<std::unique_ptr<TZorbinGenerator>> m_items;
};
