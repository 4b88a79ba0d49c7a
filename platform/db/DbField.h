#pragma once

#include "platform/classes/FloatFormat.h"
#include "platform/db/DbQuery.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QTime>
#include <QVariant>
#include <optional>
#include <vector>

class DbDataSet;

// The kind of a data-set field, chosen from the result column's description (or given by a memory
// data set's field definition).
enum class DbFieldType {
    Unknown,
    String,   // CHAR, VARCHAR, ENUM, SET and other text
    Smallint, // TINYINT, SMALLINT, YEAR
    Word,     // SMALLINT UNSIGNED
    Integer,  // MEDIUMINT, INT
    Largeint, // INT UNSIGNED, BIGINT
    AutoInc,  // an AUTO_INCREMENT integer
    Float,    // FLOAT, DOUBLE
    BCD,      // DECIMAL (exact)
    Date,
    Time,
    DateTime, // DATETIME, TIMESTAMP
    Memo,     // TEXT types
    Blob,     // BLOB types, GEOMETRY
    Bytes,    // BINARY, VARBINARY, BIT
    Boolean,  // memory data sets only; stored as 1 or 0
};

// Reads Text as a value of a DATE (Type Date), DATETIME or TIMESTAMP (DateTime) or TIME (Time)
// column in the forms the server reads and writes: a date as year-month-day (4, 1 or 2 and 1 or 2
// digits, joined by "-", "/" or "."), a time as [-]hours:minutes[:seconds[.fraction]] (hours up
// to 838, up to six fraction digits), a date-time as the date, then a blank or "T" and the time
// of day (a date alone is midnight). Every date the server can hold is taken: the years 0 to
// 9999 and the zero date, or zeros in the month or day (whether the server stores them is up to
// its sql_mode). The value in the server's own form goes to Canonical ("2024-02-05 07:08:09.5");
// false when Text is no such value.
bool DbReadServerDateTime(const QString &Text, DbFieldType Type, QString *Canonical = nullptr);

DbFieldType DbFieldTypeOf(const DbColumn &column);
// The kinds whose values are numbers: Smallint, Word, Integer, Largeint, AutoInc, Float, BCD, Boolean.
bool DbIsNumericFieldType(DbFieldType type);
// The kinds whose values are bytes rather than text: Blob, Bytes.
bool DbIsBinaryFieldType(DbFieldType type);

// An exact decimal number, kept as the text the server writes ("-12.50"): the typed value of a
// DECIMAL field. Converts to QString and double inside a QVariant.
class DbDecimal
{
public:
    DbDecimal() = default;
    explicit DbDecimal(QString text) : m_text(std::move(text)) {}
    const QString &Text() const { return m_text; }
    double ToDouble() const { return m_text.toDouble(); }
    // Equal in value ("1.50" equals "1.5").
    bool operator==(const DbDecimal &other) const;

private:
    QString m_text;
};
Q_DECLARE_METATYPE(DbDecimal)

// One value as stored: its exact bytes, or nullopt for NULL.
using DbValue = std::optional<QByteArray>;

// The values of one record in one allocation: exact bytes with their lengths, or NULL.
class DbRow
{
public:
    DbRow() = default;
    // count values from the client library's row: data[i] nullptr is NULL.
    DbRow(int count, const char *const *data, const unsigned long *lengths);
    explicit DbRow(const std::vector<DbValue> &values);
    // count NULLs.
    static DbRow Nulls(int count);

    int Count() const;
    bool IsNull(int field) const;
    QByteArrayView Value(int field) const;
    DbValue Get(int field) const;
    std::vector<DbValue> Values() const;
    // The row's heap size in bytes.
    qsizetype ByteSize() const { return m_buf.size(); }

private:
    template <class Source>
    void Build(int count, Source source);
    quint32 End(int field) const;
    // [count][end offset of each value][NULL bits][values], counts and offsets as 32-bit numbers.
    QByteArray m_buf;
};

// One column of an open data set. Reading gives the current record's value (or the record a
// DbRecordScope names); writing needs the data set in edit or insert state and puts the value into
// its edit buffer, which Post writes.
//
// Values are kept in the server's own text form (numbers with a point, dates as yyyy-MM-dd,
// times as HH:mm:ss), so AsString and every setter are independent of the user's locale; only
// DisplayText follows a display format.
class DbField
{
public:
    DbDataSet *DataSet() const { return m_dataSet; }
    int Index() const { return m_index; }
    const QString &FieldName() const { return m_column.Name; }
    DbFieldType DataType() const { return m_type; }
    const DbColumn &Column() const { return m_column; }
    // The column's length in characters: a text column's bytes over the longest character of its
    // character set (VARCHAR(40) on utf8mb4 is 40), other columns' display length as the server
    // gives it (bytes for binary columns).
    qint64 Size() const;
    // A BLOB or TEXT field (the class library's BLOB field class, memo included).
    bool IsBlob() const { return m_type == DbFieldType::Blob || m_type == DbFieldType::Memo; }

    // Editing is refused for a read-only field (an expression, another table's column).
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly);
    bool Visible() const { return m_visible; }
    void SetVisible(bool visible);
    // The caption of the field; its name until one is set.
    QString DisplayLabel() const { return m_displayLabel.isEmpty() ? m_column.Name : m_displayLabel; }
    void SetDisplayLabel(const QString &label);
    // Width in characters that views give the field by default.
    int DisplayWidth() const { return m_displayWidth; }
    void SetDisplayWidth(int width);
    // A picture for numbers (FormatFloat) or for dates and times (FormatDateTime); empty for none.
    const QString &DisplayFormat() const { return m_displayFormat; }
    void SetDisplayFormat(const QString &format);
    // How much of a number the text of the field's values holds (FormatDisplayFloat): a FLOAT's
    // 6 significant digits, a fixed scale's decimals; exact for every other field.
    TNumberDigits TextDigits() const;
    // The value as views show it: by the display format when there is one, else AsString; empty
    // for NULL. A float shows no digit that its text does not hold (TextDigits). A time or date-time shown with its seconds shows their fraction right after them,
    // as many digits as the column holds (a format that shows milliseconds itself keeps its own).
    QString DisplayText() const;

    bool IsNull() const;
    // The stored bytes without a copy, valid until the data set moves or changes; false for NULL.
    bool RawValue(QByteArrayView &value) const
    {
        bool isNull;
        value = Raw(&isNull);
        return !isNull;
    }
    // The exact bytes; empty for NULL.
    QByteArray AsBytes() const;
    // The value as text in the server's form; empty for NULL.
    QString AsString() const;
    // Conversions answer 0 or an invalid value (and *ok false) when the text does not convert.
    qint64 AsLargeInt(bool *ok = nullptr) const;
    int AsInteger(bool *ok = nullptr) const;
    double AsFloat(bool *ok = nullptr) const;
    // Numbers other than 0, "True", "T", "Yes", "Y" (any case) and bytes other than zero are true.
    bool AsBoolean() const;
    QDate AsDate() const;
    // The time of day of a TIME or date-time value (TIME values outside one day give an invalid time).
    QTime AsTime() const;
    // A date-time value as written, without time-zone conversion (the result is in UTC form).
    QDateTime AsDateTime() const;
    // The digits after the seconds' decimal point of a time or date-time value ("" when none).
    QString SecondFraction() const;
    // The typed value: an invalid QVariant for NULL; qint64 for integers (quint64 for unsigned
    // columns), bool, double, DbDecimal for DECIMAL, QDate, QTime, QDateTime, QByteArray for
    // binary kinds, QString for text. A value that has no such form (a zero date, a TIME beyond one
    // day) is given as its text.
    QVariant Value() const;

    // Setters. Each raises EDatabaseError when the data set is not in edit or insert state or the
    // field is read-only, and EConvertError when the value does not suit the field (text that is no
    // number for a numeric field). Empty text sets a field that is not text to NULL.
    void Clear();
    void SetAsString(const QString &text);
    void SetAsInteger(int value) { SetAsLargeInt(value); }
    void SetAsLargeInt(qint64 value);
    void SetAsFloat(double value);
    void SetAsCurrency(double value) { SetAsFloat(value); }
    void SetAsBoolean(bool value);
    void SetAsDate(const QDate &date);
    void SetAsTime(const QTime &time);
    void SetAsDateTime(const QDateTime &dateTime);
    void SetAsBytes(const QByteArray &bytes);
    // Any of the typed values above; an invalid or null QVariant sets NULL.
    void SetValue(const QVariant &value);

    // The stored form that a value takes in this field (nullopt for NULL), as the setters write it;
    // raises EConvertError when the value does not suit the field.
    DbValue Encode(const QVariant &value) const;

private:
    friend class DbDataSet;
    DbField(DbDataSet *dataSet, int index, const DbColumn &column, DbFieldType type);
    QByteArrayView Raw(bool *isNull) const;
    void Store(const DbValue &value);
    // Sets a display property and tells the data set's views.
    template <class T>
    void Change(T &member, const T &value);

    DbDataSet *m_dataSet;
    int m_index;
    DbColumn m_column;
    DbFieldType m_type;
    bool m_readOnly = false;
    bool m_visible = true;
    QString m_displayLabel;
    int m_displayWidth = 0;
    QString m_displayFormat;
};
