/*
 * Maps result columns to field kinds, packs a record's values into one buffer and converts values
 * between the server's text form and typed values. A read takes the current record's bytes from
 * the data set through Raw, and the typed getters parse that text. A write goes the other way: a
 * setter passes its value through Encode, which checks it against the field's kind, and Store then
 * hands the resulting bytes to the data set. BIT columns are the exception to the text form, since
 * their bytes are a binary number, so both directions test for them separately.
 */
#include "platform/db/DbField.h"

#include "platform/Exception.h"
#include "platform/classes/DateTime.h"
#include "platform/classes/FloatFormat.h"
#include "platform/db/DbDataSet.h"
#include "platform/db/DbFilter.h"
#include "platform/db/DbText.h"

#include <QLocale>
#include <QtEndian>

#include <mysql.h>

#include <cmath>
#include <cstring>
#include <limits>

// Picks the narrowest kind that holds the column's whole range, so signedness matters just where
// it changes the answer. SMALLINT UNSIGNED reaches 65535 and becomes Word, INT UNSIGNED reaches
// 4294967295 and needs Largeint, while MEDIUMINT UNSIGNED ends at 16777215 and still fits Integer.
DbFieldType DbFieldTypeOf(const DbColumn &c)
{
    // Auto-increment is tested ahead of the width, so an integer key of whatever size becomes
    // AutoInc and its signedness has to be read from the column.
    const bool autoInc = c.IsAutoIncrement();
    switch (c.Type) {
    case MYSQL_TYPE_TINY:
        return autoInc ? DbFieldType::AutoInc : DbFieldType::Smallint;
    case MYSQL_TYPE_SHORT:
        return autoInc ? DbFieldType::AutoInc : c.IsUnsigned() ? DbFieldType::Word : DbFieldType::Smallint;
    case MYSQL_TYPE_INT24:
        return autoInc ? DbFieldType::AutoInc : DbFieldType::Integer;
    case MYSQL_TYPE_LONG:
        return autoInc ? DbFieldType::AutoInc : c.IsUnsigned() ? DbFieldType::Largeint : DbFieldType::Integer;
    case MYSQL_TYPE_LONGLONG:
        return autoInc ? DbFieldType::AutoInc : DbFieldType::Largeint;
    case MYSQL_TYPE_YEAR:
        return DbFieldType::Smallint;
    case MYSQL_TYPE_FLOAT:
    case MYSQL_TYPE_DOUBLE:
        return DbFieldType::Float;
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL:
        return DbFieldType::BCD;
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_NEWDATE:
        return DbFieldType::Date;
    case MYSQL_TYPE_TIME:
    case MYSQL_TYPE_TIME2:
        return DbFieldType::Time;
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_DATETIME2:
    case MYSQL_TYPE_TIMESTAMP:
    case MYSQL_TYPE_TIMESTAMP2:
        return DbFieldType::DateTime;
    // A BIT column counts as bytes here; the code that needs its number tests the column type
    // itself instead of this kind.
    case MYSQL_TYPE_BIT:
        return DbFieldType::Bytes;
    case MYSQL_TYPE_STRING:
    case MYSQL_TYPE_VAR_STRING:
    case MYSQL_TYPE_VARCHAR:
        return c.IsBinary() ? DbFieldType::Bytes : DbFieldType::String;
    case MYSQL_TYPE_ENUM:
    case MYSQL_TYPE_SET:
        return DbFieldType::String;
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
        return c.IsBinary() ? DbFieldType::Blob : DbFieldType::Memo;
    case MYSQL_TYPE_GEOMETRY:
        return DbFieldType::Blob;
    case MYSQL_TYPE_JSON:
        return DbFieldType::Memo;
    default:
        return DbFieldType::Unknown;
    }
}

// Boolean counts as a number because it is stored as 1 or 0. Date and time kinds do not, which is
// why Encode and DisplayText handle them after their numeric branch.
bool DbIsNumericFieldType(DbFieldType type)
{
    switch (type) {
    case DbFieldType::Smallint:
    case DbFieldType::Word:
    case DbFieldType::Integer:
    case DbFieldType::Largeint:
    case DbFieldType::AutoInc:
    case DbFieldType::Float:
    case DbFieldType::BCD:
    case DbFieldType::Boolean:
        return true;
    default:
        return false;
    }
}

bool DbIsBinaryFieldType(DbFieldType type)
{
    return type == DbFieldType::Blob || type == DbFieldType::Bytes;
}

namespace {
// The number a BIT value's bytes make (the first byte the highest), as the server writes it where
// a BIT value is used as a number.
quint64 DbBitNumber(QByteArrayView bytes)
{
    // Shifts the bytes in from the left: 0x01 0x2C gives 1 * 256 + 44 = 300. Eight bytes fill the
    // result, which matches the 64-bit limit of a BIT column.
    quint64 n = 0;
    for (const char byte : bytes)
        n = (n << 8) | quint8(byte);
    return n;
}
} // namespace

namespace {
// The numeric kinds without a fractional part. Encode rounds a double before it stores it in one
// of these.
bool IsIntegerType(DbFieldType type)
{
    return DbIsNumericFieldType(type) && type != DbFieldType::Float && type != DbFieldType::BCD &&
           type != DbFieldType::Boolean;
}

// QVariant learns once how to turn a DbDecimal into text and a number.
const bool kDecimalConverters = [] {
    // The text converter also serves writing: Encode has no case for DbDecimal, so such a value
    // arrives there through canConvert<QString>() and keeps its exact digits instead of passing
    // through a double.
    QMetaType::registerConverter<DbDecimal, QString>([](const DbDecimal &d) { return d.Text(); });
    QMetaType::registerConverter<DbDecimal, double>([](const DbDecimal &d) { return d.ToDouble(); });
    return true;
}();
} // namespace

// Compares the digits as text, so two long decimals that would round to the same double still
// differ.
bool DbDecimal::operator==(const DbDecimal &other) const
{
    return DbCompareNumberText(m_text.toLatin1(), other.m_text.toLatin1()) == 0;
}

// ---- rows -----------------------------------------------------------------------------------

template <class Source>
void DbRow::Build(int count, Source source)
{
    // source(i, &data, &length) answers false for NULL.
    const qsizetype header = 4 + 4 * qsizetype(count) + (count + 7) / 8;
    // The source is asked twice per value, first to add up the lengths and then to copy, so it
    // must give the same answers both times. For the values "ab", NULL, "c" the header takes 4 +
    // 12 + 1 = 17 bytes and the whole row 20.
    qsizetype total = header;
    for (int i = 0; i < count; ++i) {
        const char *data;
        qsizetype length;
        if (source(i, &data, &length))
            total += length;
    }
    // The buffer may start uninitialized because the count, the offsets, the NULL bits and the
    // values together fill all of it.
    m_buf = QByteArray(total, Qt::Uninitialized);
    char *p = m_buf.data();
    qToUnaligned<quint32>(quint32(count), p);
    // The NULL bits must be cleared first, since the loop below sets bits for NULL values and
    // leaves the others as they are.
    std::memset(p + 4 + 4 * count, 0, size_t((count + 7) / 8));
    // Offsets count from the start of the value area, not of the buffer. They are 32-bit, so the
    // values of one row together must stay below 4 GiB.
    quint32 end = 0;
    for (int i = 0; i < count; ++i) {
        const char *data;
        qsizetype length;
        if (source(i, &data, &length)) {
            // An empty value may come with any pointer, so nothing is copied for it.
            if (length)
                std::memcpy(p + header + end, data, size_t(length));
            end += quint32(length);
        } else {
            // Field 10, for example, is bit 2 of the second NULL byte.
            p[4 + 4 * count + i / 8] |= char(1 << (i % 8));
        }
        // A NULL gets an offset too, equal to the one before it. In the row "ab", NULL, "c" the
        // offsets are 2, 2, 3, so the value after the NULL still finds its start.
        qToUnaligned<quint32>(end, p + 4 + 4 * i);
    }
}

// Copies the bytes, so the row does not depend on the client library's buffers afterwards. A
// length is read just for values that are not NULL.
DbRow::DbRow(int count, const char *const *data, const unsigned long *lengths)
{
    Build(count, [&](int i, const char **d, qsizetype *n) {
        *d = data[i];
        *n = data[i] ? qsizetype(lengths[i]) : 0;
        return data[i] != nullptr;
    });
}

// An empty byte array stays distinct from nullopt: both take no room in the value area, but the
// second sets its NULL bit.
DbRow::DbRow(const std::vector<DbValue> &values)
{
    Build(int(values.size()), [&](int i, const char **d, qsizetype *n) {
        const DbValue &v = values[size_t(i)];
        *d = v ? v->constData() : nullptr;
        *n = v ? v->size() : 0;
        return v.has_value();
    });
}

// The result is a header alone, with zero offsets and a set NULL bit for each field.
DbRow DbRow::Nulls(int count)
{
    DbRow row;
    row.Build(count, [](int, const char **d, qsizetype *n) {
        *d = nullptr;
        *n = 0;
        return false;
    });
    return row;
}

// A default-constructed row has no buffer at all and therefore no stored count to read.
int DbRow::Count() const
{
    return m_buf.isEmpty() ? 0 : int(qFromUnaligned<quint32>(m_buf.constData()));
}

// Reads through qFromUnaligned because QByteArray data carries no promise of 32-bit alignment at
// this spot. The field index is not checked; callers keep it from 0 to Count() - 1.
quint32 DbRow::End(int field) const
{
    return qFromUnaligned<quint32>(m_buf.constData() + 4 + 4 * field);
}

// The NULL bits follow the count and the offsets, hence the start at 4 + 4 * count. The index is
// not checked here either.
bool DbRow::IsNull(int field) const
{
    const int count = Count();
    return (m_buf.constData()[4 + 4 * count + field / 8] >> (field % 8)) & 1;
}

// The value runs from the previous field's end to its own. The view points into the row's buffer
// and must not outlive it. NULL and an empty value both give an empty view, so ask IsNull to tell
// them apart.
QByteArrayView DbRow::Value(int field) const
{
    const int count = Count();
    const qsizetype header = 4 + 4 * qsizetype(count) + (count + 7) / 8;
    const quint32 start = field == 0 ? 0 : End(field - 1);
    return QByteArrayView(m_buf.constData() + header + start, qsizetype(End(field) - start));
}

// Returns a copy of the bytes that stays valid after the row is gone.
DbValue DbRow::Get(int field) const
{
    if (IsNull(field))
        return std::nullopt;
    return Value(field).toByteArray();
}

std::vector<DbValue> DbRow::Values() const
{
    std::vector<DbValue> out;
    out.reserve(size_t(Count()));
    for (int i = 0; i < Count(); ++i)
        out.push_back(Get(i));
    return out;
}

// ---- fields ---------------------------------------------------------------------------------

DbField::DbField(DbDataSet *dataSet, int index, const DbColumn &column, DbFieldType type)
    : m_dataSet(dataSet), m_index(index), m_column(column), m_type(type)
{
    // The server gives text lengths in bytes of the result's character set, other lengths in
    // characters.
    switch (m_type) {
    case DbFieldType::Memo:
    case DbFieldType::Blob:
        // Content of these kinds can be huge, so the width is a fixed default and not taken from
        // the column's length.
        m_displayWidth = 10;
        break;
    case DbFieldType::Boolean:
        // Enough for the word "False".
        m_displayWidth = 5;
        break;
    case DbFieldType::String:
    case DbFieldType::Bytes:
    case DbFieldType::Unknown:
        // Capped at 1048576 before narrowing, because a reported length can exceed the range of
        // int.
        m_displayWidth = int(std::min<qint64>(Size(), 1 << 20));
        break;
    default:
        m_displayWidth = int(std::min<unsigned long>(column.Length, 1000));
        break;
    }
}

qint64 DbField::Size() const
{
    // The server gives text lengths in bytes of the result's character set.
    const MARIADB_CHARSET_INFO *cs = m_column.CharsetNr ? mariadb_get_charset_by_nr(m_column.CharsetNr) : nullptr;
    // An unknown character set counts as one byte per character, which also keeps the division
    // below from dividing by zero.
    const unsigned maxLen = cs && cs->char_maxlen > 0 ? cs->char_maxlen : 1;
    return qint64(m_column.Length / maxLen);
}

// Notifies the data set just when the value really changes, so setting a property to what it
// already is costs nothing and cannot start a loop of notifications.
template <class T>
void DbField::Change(T &member, const T &value)
{
    if (value != member) {
        member = value;
        m_dataSet->FieldPropertyChanged();
    }
}

void DbField::SetReadOnly(bool readOnly)
{
    Change(m_readOnly, readOnly);
}

void DbField::SetVisible(bool visible)
{
    Change(m_visible, visible);
}

void DbField::SetDisplayLabel(const QString &label)
{
    Change(m_displayLabel, label);
}

void DbField::SetDisplayWidth(int width)
{
    Change(m_displayWidth, width);
}

void DbField::SetDisplayFormat(const QString &format)
{
    Change(m_displayFormat, format);
}

// The getters all reach the stored bytes through here. CurrentValue chooses the record and answers
// false for NULL; the view it fills belongs to the data set, so a caller that keeps the bytes has
// to copy them.
QByteArrayView DbField::Raw(bool *isNull) const
{
    QByteArrayView v;
    *isNull = !m_dataSet->CurrentValue(m_index, &v);
    return v;
}

bool DbField::IsNull() const
{
    bool isNull;
    Raw(&isNull);
    return isNull;
}

QByteArray DbField::AsBytes() const
{
    bool isNull;
    return Raw(&isNull).toByteArray();
}

QString DbField::AsString() const
{
    bool isNull;
    const QByteArrayView v = Raw(&isNull);
    if (isNull)
        return QString();
    // Bits are data as a number, not as the characters their bytes happen to be.
    if (m_column.Type == MYSQL_TYPE_BIT)
        return QString::number(DbBitNumber(v));
    return m_dataSet->TextOf(v);
}

// Apart from BIT values, the entire text must be a whole number: "12" converts, while "12.5" gives
// 0 with *ok false.
qint64 DbField::AsLargeInt(bool *ok) const
{
    bool isNull;
    const QByteArrayView v = Raw(&isNull);
    bool good = false;
    qint64 n = 0;
    if (!isNull && m_column.Type == MYSQL_TYPE_BIT) {
        const quint64 bits = DbBitNumber(v);
        // A BIT(64) value can exceed the signed range; with its top bit set it is reported as not
        // convertible instead of turning negative.
        good = bits <= quint64(std::numeric_limits<qint64>::max());
        n = qint64(bits);
    } else if (!isNull) {
        n = v.toByteArray().toLongLong(&good);
    }
    if (ok)
        *ok = good;
    return good ? n : 0;
}

int DbField::AsInteger(bool *ok) const
{
    bool good = false;
    const qint64 n = AsLargeInt(&good);
    // A value such as 3000000000 fits AsLargeInt but not int, so it is reported as a failure and
    // not cut off.
    good = good && n >= INT_MIN && n <= INT_MAX;
    if (ok)
        *ok = good;
    return good ? int(n) : 0;
}

double DbField::AsFloat(bool *ok) const
{
    bool isNull;
    const QByteArrayView v = Raw(&isNull);
    bool good = false;
    const double d = isNull ? 0 : v.toByteArray().toDouble(&good);
    if (ok)
        *ok = good;
    return good ? d : 0;
}

// Tests bytes first, then numbers, then words. NULL and text that is neither a number nor one of
// the accepted words are false.
bool DbField::AsBoolean() const
{
    bool isNull;
    const QByteArrayView v = Raw(&isNull);
    if (isNull)
        return false;
    // Binary kinds are judged by their bytes: the character "0" in a BINARY column is byte 0x30
    // and so true, while a BIT value of zero bytes is false.
    if (DbIsBinaryFieldType(m_type)) {
        for (char c : v)
            if (c != 0)
                return true;
        return false;
    }
    if (DbIsNumberText(v))
        return v.toByteArray().toDouble() != 0;
    const QString t = m_dataSet->TextOf(v).trimmed().toUpper();
    return t == QLatin1String("TRUE") || t == QLatin1String("T") || t == QLatin1String("YES") || t == QLatin1String("Y");
}

namespace {
// "yyyy-MM-dd", "HH:mm:ss[.ffffff]" or both joined by a blank, as the server writes them.
void SplitDateTime(const QString &text, QString *date, QString *time)
{
    // Writes just the part or parts it finds and leaves the other string alone, so callers pass in
    // two empty strings. A colon tells a lone time from a lone date.
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    if (blank >= 0) {
        *date = text.left(blank);
        *time = text.mid(blank + 1);
    } else if (text.contains(QLatin1Char(':'))) {
        *time = text;
    } else {
        *date = text;
    }
}

QTime ParseTime(const QString &text)
{
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    // QTime accepts hours 0 to 23, so a TIME value such as "30:00:00" or "-01:00:00" comes out
    // invalid.
    QTime t = QTime::fromString(dot < 0 ? text : text.left(dot), QStringLiteral("HH:mm:ss"));
    if (t.isValid() && dot >= 0) {
        // Padding before the cut gives the digits their right weight: "5" becomes "5000", then
        // "500", half a second. Digits past the third are dropped, because QTime holds
        // milliseconds; "123456" gives 123.
        const QString digits = (text.mid(dot + 1) + QStringLiteral("000")).left(3);
        bool ok = false;
        const int ms = digits.toInt(&ok);
        if (ok)
            t = t.addMSecs(ms);
    }
    return t;
}

// Digits written by hand: formatting by pattern costs more than the rest of a value's way to the
// server, and every date and time of an import passes here.
char *PutDigits(char *Out, int Value, int Width)
{
    // Fills from the last digit backwards, so 7 at width 2 becomes "07". The value must not be
    // negative, and digits beyond the width are lost. The return value is the place for the next
    // character.
    for (int i = Width - 1; i >= 0; --i, Value /= 10)
        Out[i] = char('0' + Value % 10);
    return Out + Width;
}

// Writes "07:08:09" for a full second and "07:08:09.500" when there are milliseconds.
QByteArray TimeText(const QTime &t)
{
    // An invalid time gives an empty text; the digits below would be meaningless for it.
    if (!t.isValid())
        return t.toString(QStringLiteral("HH:mm:ss")).toLatin1();
    const int ms = t.msec();
    QByteArray out(ms ? 12 : 8, Qt::Uninitialized);
    char *p = PutDigits(out.data(), t.hour(), 2);
    *p++ = ':';
    p = PutDigits(p, t.minute(), 2);
    *p++ = ':';
    p = PutDigits(p, t.second(), 2);
    if (ms) {
        *p++ = '.';
        PutDigits(p, ms, 3);
    }
    return out;
}

QByteArray DateText(const QDate &d)
{
    const int year = d.isValid() ? d.year() : -1;
    // The fast path has room for exactly four year digits, so invalid dates and years outside 0 to
    // 9999 go to Qt's own formatting.
    if (year < 0 || year > 9999)
        return d.toString(QStringLiteral("yyyy-MM-dd")).toLatin1();
    QByteArray out(10, Qt::Uninitialized);
    char *p = PutDigits(out.data(), year, 4);
    *p++ = '-';
    p = PutDigits(p, d.month(), 2);
    *p++ = '-';
    PutDigits(p, d.day(), 2);
    return out;
}
} // namespace

// A zero date such as "0000-00-00" is no QDate and comes back invalid, as does a text holding just
// a time.
QDate DbField::AsDate() const
{
    QString date, time;
    SplitDateTime(AsString(), &date, &time);
    return QDate::fromString(date, QStringLiteral("yyyy-MM-dd"));
}

QTime DbField::AsTime() const
{
    QString date, time;
    SplitDateTime(AsString(), &date, &time);
    return ParseTime(time);
}

// A date without a time means midnight, but a time that is present and does not parse makes the
// whole result invalid.
QDateTime DbField::AsDateTime() const
{
    QString date, time;
    SplitDateTime(AsString(), &date, &time);
    const QDate d = QDate::fromString(date, QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        return QDateTime();
    const QTime t = time.isEmpty() ? QTime(0, 0) : ParseTime(time);
    if (!t.isValid())
        return QDateTime();
    // UTC has no daylight-saving gaps, so the clock time from the server stays as it was written.
    return QDateTime(d, t, Qt::UTC);
}

// Reads the digits from the text because a QTime stops at milliseconds and a column can hold six
// digits. DisplayText relies on this for the part after the seconds.
QString DbField::SecondFraction() const
{
    QString date, time;
    SplitDateTime(AsString(), &date, &time);
    const qsizetype dot = time.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return QString();
    const QString digits = time.mid(dot + 1);
    // One character that is no digit discards the whole fraction.
    for (QChar c : digits)
        if (!c.isDigit())
            return QString();
    return digits;
}

QVariant DbField::Value() const
{
    bool isNull;
    const QByteArrayView v = Raw(&isNull);
    if (isNull)
        return QVariant();
    const QString text = m_dataSet->TextOf(v);
    bool ok = false;
    switch (m_type) {
    case DbFieldType::Smallint:
    case DbFieldType::Word:
    case DbFieldType::Integer:
    case DbFieldType::Largeint:
    case DbFieldType::AutoInc:
        // The column decides signedness, not the kind: Largeint and AutoInc cover both. A BIGINT
        // UNSIGNED of 18446744073709551615 fits quint64 but would fail as qint64.
        if (m_column.IsUnsigned()) {
            const quint64 n = text.toULongLong(&ok);
            return ok ? QVariant(n) : QVariant(text);
        } else {
            const qint64 n = text.toLongLong(&ok);
            return ok ? QVariant(n) : QVariant(text);
        }
    case DbFieldType::Boolean:
        return AsBoolean();
    case DbFieldType::Float: {
        const double d = text.toDouble(&ok);
        return ok ? QVariant(d) : QVariant(text);
    }
    case DbFieldType::BCD:
        // The decimal keeps the server's text, so scale and digits survive a round trip through
        // the QVariant.
        return QVariant::fromValue(DbDecimal(text));
    case DbFieldType::Date: {
        const QDate d = AsDate();
        return d.isValid() ? QVariant(d) : QVariant(text);
    }
    case DbFieldType::Time: {
        const QTime t = AsTime();
        return t.isValid() ? QVariant(t) : QVariant(text);
    }
    // A value QDateTime cannot hold, such as a zero date, is passed on as text so that it is not
    // mistaken for NULL.
    case DbFieldType::DateTime: {
        const QDateTime dt = AsDateTime();
        return dt.isValid() ? QVariant(dt) : QVariant(text);
    }
    case DbFieldType::Blob:
    case DbFieldType::Bytes:
        return v.toByteArray();
    default:
        return text;
    }
}

TNumberDigits DbField::TextDigits() const
{
    // An empty TNumberDigits sets no limit, since the text of other kinds is exact.
    if (m_type != DbFieldType::Float)
        return {};
    // Decimals from 31 (NOT_FIXED_DEC) up: no fixed scale.
    constexpr unsigned kNoFixedScale = 31;
    // The first number counts significant digits and the second decimals: a FLOAT(7,2) column has
    // a fixed scale and gives {0, 2}.
    if (m_column.Decimals < kNoFixedScale)
        return {0, int(m_column.Decimals)};
    // The server writes a single-precision value with FLT_DIG digits, a double in full.
    return m_column.Type == MYSQL_TYPE_FLOAT ? TNumberDigits{6, -1} : TNumberDigits{};
}

// Without a format the stored text is shown. With one, numbers and date values are formatted, and
// whatever the format cannot be applied to falls back to the stored text.
QString DbField::DisplayText() const
{
    if (IsNull())
        return QString();
    if (m_displayFormat.isEmpty())
        return AsString();
    if (DbIsNumericFieldType(m_type)) {
        bool ok = false;
        if (m_type == DbFieldType::Float || m_type == DbFieldType::BCD) {
            // From the value's own digits; a number its format would hide or spread past the
            // column comes in exponent form (the printed exports show it by the same rule).
            const QString text = FormatDisplayFloat(m_displayFormat, AsString(), m_displayWidth, &ok, TextDigits());
            if (ok)
                return text;
        }
        // Reached by the other numeric kinds, and by a float or decimal that FormatDisplayFloat
        // did not accept.
        const double d = AsFloat(&ok);
        return ok ? FormatFloat(m_displayFormat, d) : AsString();
    }
    // The date and time branches bring the value into the one number FormatDateTime takes; it is
    // used just when ok is set.
    TDateTime value = 0;
    bool ok = false;
    // Only a value with a time of day can show a fraction of its seconds.
    bool hasTime = false;
    switch (m_type) {
    case DbFieldType::Date: {
        const QDate d = AsDate();
        ok = d.isValid();
        value = DateToValue(d);
        break;
    }
    case DbFieldType::Time: {
        const QTime t = AsTime();
        ok = hasTime = t.isValid();
        value = TimeToValue(t);
        break;
    }
    case DbFieldType::DateTime: {
        const QDateTime dt = AsDateTime();
        ok = dt.isValid();
        value = DateTimeToValue(dt);
        hasTime = ok;
        break;
    }
    default:
        break;
    }
    // Covers text kinds that were given a format as well as values without a typed form, such as a
    // zero date or a TIME of 30 hours.
    if (!ok)
        return AsString();
    if (!hasTime)
        return FormatDateTime(m_displayFormat, value);
    // The fraction the column holds: DATETIME(3) shows three digits, even when they are zeros.
    QString digits = SecondFraction();
    // A value "07:08:09.5" in a DATETIME(3) column shows "500". A decimals count outside 1 to 6 is
    // no fraction length and adds no padding.
    if (m_column.Decimals >= 1 && m_column.Decimals <= 6 && digits.size() < int(m_column.Decimals))
        digits = digits.leftJustified(int(m_column.Decimals), QLatin1Char('0'));
    return FormatDateTime(m_displayFormat, value, TFormatSettings::Current(), digits);
}

// ---- server date and time texts -------------------------------------------------------------

namespace {
// Reads a number of MinDigits to MaxDigits digits, with no digit after them, at I of S.
bool readNumber(const QString &S, qsizetype &I, int MinDigits, int MaxDigits, int &Value)
{
    // Works on copies, so the position and the value stay untouched when the number is refused.
    qsizetype j = I;
    int v = 0;
    while (j < S.size() && S.at(j).isDigit() && j - I < MaxDigits)
        v = v * 10 + S.at(j++).digitValue();
    // A digit right after the longest allowed run means the number is too long: "20245" is not
    // read as the year 2024 followed by a 5.
    if (j - I < MinDigits || (j < S.size() && S.at(j).isDigit()))
        return false;
    Value = v;
    I = j;
    return true;
}

bool isLeapYear(int Year)
{
    // By the Gregorian rule 2000 is a leap year and 1900 is not.
    return (Year % 4 == 0 && Year % 100 != 0) || Year % 400 == 0;
}

// Leaves the position after the day, so the caller can go on with a time. After a failure the
// position may have moved, and callers give up then.
bool readDate(const QString &S, qsizetype &I, QString &Out)
{
    int year = 0, month = 0, day = 0;
    if (!readNumber(S, I, 4, 4, year) || I >= S.size())
        return false;
    // The first separator fixes the second: "2024/2/5" is read, "2024-2/5" is not.
    const QChar separator = S.at(I);
    if (separator != QLatin1Char('-') && separator != QLatin1Char('/') && separator != QLatin1Char('.'))
        return false;
    ++I;
    if (!readNumber(S, I, 1, 2, month) || I >= S.size() || S.at(I) != separator)
        return false;
    ++I;
    if (!readNumber(S, I, 1, 2, day) || month > 12 || day > 31)
        return false;
    // Zeros in the month or day are left to the server's sql_mode; a real day must exist.
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // 2024-02-29 passes because February gets a 29th day that year, while 2023-02-29 is refused.
    // Month 0 has no entry in the table and must be kept out of the lookup; the limit of 31 above
    // is then its sole check.
    if (month > 0 && day > days[month - 1] + (month == 2 && isLeapYear(year) ? 1 : 0))
        return false;
    Out = QString::asprintf("%04d-%02d-%02d", year, month, day);
    return true;
}

// A time of day (OfDay) or a TIME value, which may be negative and run to 838 hours.
bool readTime(const QString &S, qsizetype &I, bool OfDay, QString &Out)
{
    // A minus sign is read just for TIME values; in a time of day it makes the hours unreadable
    // and so the text is refused.
    const bool negative = !OfDay && I < S.size() && S.at(I) == QLatin1Char('-');
    if (negative)
        ++I;
    int hours = 0, minutes = 0, seconds = 0;
    if (!readNumber(S, I, 1, OfDay ? 2 : 3, hours) || I >= S.size() || S.at(I) != QLatin1Char(':'))
        return false;
    ++I;
    if (!readNumber(S, I, 1, 2, minutes))
        return false;
    QString fraction;
    // Seconds are optional: "7:08" becomes "07:08:00". A fraction is looked for just after
    // seconds.
    if (I < S.size() && S.at(I) == QLatin1Char(':')) {
        ++I;
        if (!readNumber(S, I, 1, 2, seconds))
            return false;
        if (I < S.size() && S.at(I) == QLatin1Char('.')) {
            const qsizetype start = ++I;
            while (I < S.size() && S.at(I).isDigit())
                ++I;
            // The fraction is kept as the digits that were typed, without padding or rounding, so
            // ".50" stays ".50".
            fraction = S.mid(start, I - start);
            if (fraction.isEmpty() || fraction.size() > 6)
                return false;
        }
    }
    if (hours > (OfDay ? 23 : 838) || minutes > 59 || seconds > 59)
        return false;
    Out = (negative ? QStringLiteral("-") : QString()) + QString::asprintf("%02d:%02d:%02d", hours, minutes, seconds);
    if (!fraction.isEmpty())
        Out += QLatin1Char('.') + fraction;
    return true;
}
} // namespace

// Reads the pieces from left to right with one shared position and builds the server's form along
// the way. Kinds other than Date, DateTime and Time are refused.
bool DbReadServerDateTime(const QString &Text, DbFieldType Type, QString *Canonical)
{
    const QString s = Text.trimmed();
    qsizetype i = 0;
    QString out;
    switch (Type) {
    case DbFieldType::Date:
        if (!readDate(s, i, out))
            return false;
        break;
    case DbFieldType::DateTime:
        if (!readDate(s, i, out))
            return false;
        if (i < s.size()) {
            if (s.at(i) != QLatin1Char(' ') && s.at(i) != QLatin1Char('T'))
                return false;
            QString time;
            // The increment steps over the blank or "T", and the time must follow at once; a
            // second blank is refused.
            if (!readTime(s, ++i, true, time))
                return false;
            out += QLatin1Char(' ') + time;
        } else {
            out += QStringLiteral(" 00:00:00");
        }
        break;
    case DbFieldType::Time:
        if (!readTime(s, i, false, out))
            return false;
        break;
    default:
        return false;
    }
    // Anything left after the value, as in "2024-02-05x", makes the whole text invalid.
    if (i != s.size())
        return false;
    // Canonical is written on success alone, so a caller's string keeps its content when the text
    // is refused.
    if (Canonical)
        *Canonical = out;
    return true;
}

// ---- writing --------------------------------------------------------------------------------

namespace {
// Does not return, which is why switch cases in Encode can end with this call without falling into
// the next case.
[[noreturn]] void NotSuitable(const DbField &field, const QString &value)
{
    throw EConvertError(QStringLiteral("'%1' is not a valid value for field '%2'").arg(value, field.FieldName()));
}
} // namespace

// Chooses by the type of the incoming value first and by the field's kind second, and changes
// nothing in the data set. Types without a case of their own are turned into text and checked like
// typed input.
DbValue DbField::Encode(const QVariant &value) const
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    const bool bit = m_column.Type == MYSQL_TYPE_BIT;
    const int typeId = value.typeId();

    // Whole numbers: as written, or the bytes of a BIT value.
    auto fromInteger = [&](const QByteArray &digits, bool isTrue) -> DbValue {
        if (m_type == DbFieldType::Boolean)
            return QByteArray(isTrue ? "1" : "0");
        if (bit) {
            // Rounds the bits up to whole bytes: BIT(10) takes 2 bytes.
            const int size = std::max<int>(1, int((m_column.Length + 7) / 8));
            // A BIT(M) column holds the numbers 0 to 2^M - 1.
            bool whole = false;
            const quint64 n = digits.toULongLong(&whole);
            // For BIT(10) the number 1024 is refused, since 1024 >> 10 leaves 1, while 1023 leaves
            // 0. The length test comes first because shifting a 64-bit number by 64 is undefined.
            // Negative numbers already fail the unsigned conversion.
            if (!whole || (m_column.Length < 64 && n >> m_column.Length != 0))
                NotSuitable(*this, QString::fromLatin1(digits));
            QByteArray out(size, '\0');
            // Writes the lowest byte last, the order DbBitNumber reads: 300 in BIT(10) becomes
            // 0x01 0x2C.
            for (int i = 0; i < size && i < 8; ++i)
                out[size - 1 - i] = char((n >> (8 * i)) & 0xff);
            return out;
        }
        switch (m_type) {
        case DbFieldType::Date:
        case DbFieldType::Time:
        case DbFieldType::DateTime:
            // A whole number given to a date or time field is a TDateTime value, so it takes the
            // same way as a double.
            return Encode(QVariant(digits.toDouble()));
        default:
            return digits;
        }
    };

    switch (typeId) {
    case QMetaType::Bool:
        // The bit test is needed besides the numeric one, because a BIT column's kind is Bytes.
        if (DbIsNumericFieldType(m_type) || bit)
            return fromInteger(value.toBool() ? "1" : "0", value.toBool());
        if (m_type == DbFieldType::String || m_type == DbFieldType::Memo || m_type == DbFieldType::Unknown)
            return m_dataSet->BytesOf(value.toBool() ? QStringLiteral("True") : QStringLiteral("False"));
        NotSuitable(*this, value.toString());
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::SChar:
        return fromInteger(QByteArray::number(value.toLongLong()), value.toLongLong() != 0);
    // Unsigned types have their own cases because values above 9223372036854775807 would turn
    // negative in a qint64.
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return fromInteger(QByteArray::number(value.toULongLong()), value.toULongLong() != 0);
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        // Infinity and NaN have no form in a column and would otherwise be written as words.
        if (!std::isfinite(d))
            NotSuitable(*this, value.toString());
        if (m_type == DbFieldType::Boolean)
            return QByteArray(d != 0 ? "1" : "0");
        // Rounds to the nearest whole number before storing: 2.6 is written as 3. A BIT column
        // then still checks its range in fromInteger.
        if (IsIntegerType(m_type) || bit)
            return fromInteger(QByteArray::number(qRound64(d)), d != 0);
        switch (m_type) {
        case DbFieldType::Date:
            return DateText(ValueToDate(d));
        case DbFieldType::Time:
            return TimeText(ValueToTime(d));
        case DbFieldType::DateTime: {
            const QDateTime dt = ValueToDateTime(d);
            return DateText(dt.date()) + ' ' + TimeText(dt.time());
        }
        default:
            // Writes the fewest digits that read back as the same double, so 0.1 is stored as
            // "0.1".
            return QByteArray::number(d, 'g', QLocale::FloatingPointShortest);
        }
    }
    // A date suits date, date-time and text fields. Numeric, binary and TIME fields refuse it.
    case QMetaType::QDate: {
        const QDate d = value.toDate();
        if (!d.isValid())
            NotSuitable(*this, value.toString());
        switch (m_type) {
        case DbFieldType::Date:
        case DbFieldType::String:
        case DbFieldType::Memo:
        case DbFieldType::Unknown:
            return DateText(d);
        case DbFieldType::DateTime:
            return DateText(d) + " 00:00:00";
        default:
            NotSuitable(*this, value.toString());
        }
    }
    case QMetaType::QTime: {
        const QTime t = value.toTime();
        if (!t.isValid())
            NotSuitable(*this, value.toString());
        switch (m_type) {
        case DbFieldType::Time:
        case DbFieldType::String:
        case DbFieldType::Memo:
        case DbFieldType::Unknown:
            return TimeText(t);
        default:
            NotSuitable(*this, value.toString());
        }
    }
    // The date and time are taken as the value shows them, without converting its time zone. A
    // Date field drops the time, a Time field drops the date.
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        if (!dt.isValid())
            NotSuitable(*this, value.toString());
        switch (m_type) {
        case DbFieldType::Date:
            return DateText(dt.date());
        case DbFieldType::Time:
            return TimeText(dt.time());
        case DbFieldType::DateTime:
        case DbFieldType::String:
        case DbFieldType::Memo:
        case DbFieldType::Unknown:
            return DateText(dt.date()) + ' ' + TimeText(dt.time());
        default:
            NotSuitable(*this, value.toString());
        }
    }
    case QMetaType::QByteArray:
        if (DbIsBinaryFieldType(m_type))
            return value.toByteArray();
        // Bytes for a field that is not binary are decoded and go through the text path, so a
        // numeric field still checks them as a number and blank input still becomes NULL there.
        return Encode(QVariant(m_dataSet->TextOf(value.toByteArray())));
    default:
        break;
    }

    QString text;
    if (typeId == QMetaType::QString)
        text = value.toString();
    else if (value.canConvert<QString>())
        text = value.toString();
    else
        NotSuitable(*this, QString::fromLatin1(value.typeName()));

    // Must come before the switch on the kind: a BIT column counts as Bytes, so a typed "5" would
    // otherwise be stored as the character, which is the number 53.
    if (bit) {
        // Typed as the grid shows it: the number.
        const QString t = text.trimmed();
        if (t.isEmpty())
            return std::nullopt;
        return fromInteger(t.toLatin1(), false);
    }
    switch (m_type) {
    case DbFieldType::String:
    case DbFieldType::Memo:
    case DbFieldType::Unknown:
    case DbFieldType::Blob:
    case DbFieldType::Bytes:
        // Stored untrimmed, and an empty text stays an empty value instead of becoming NULL.
        return m_dataSet->BytesOf(text);
    default:
        break;
    }
    // From here on blanks around the value carry no meaning, so a text of blanks alone also means
    // NULL.
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    if (DbIsNumericFieldType(m_type)) {
        if (m_type == DbFieldType::Boolean) {
            const QString u = t.toUpper();
            // The same words AsBoolean reads as true. Words outside these two lists must pass the
            // number test below.
            if (u == QLatin1String("TRUE") || u == QLatin1String("T") || u == QLatin1String("YES") || u == QLatin1String("Y"))
                return QByteArray("1");
            if (u == QLatin1String("FALSE") || u == QLatin1String("F") || u == QLatin1String("NO") || u == QLatin1String("N"))
                return QByteArray("0");
        }
        if (!DbIsNumberText(t))
            NotSuitable(*this, text);
        // A Boolean is reduced to 1 or 0, so "2.5" is stored as "1". Other numeric kinds keep the
        // typed digits, which saves a decimal from rounding.
        return m_type == DbFieldType::Boolean ? QByteArray(t.toDouble() != 0 ? "1" : "0") : t.toLatin1();
    }
    // Dates and times as the user wrote them: the server reads its own forms and refuses others.
    return m_dataSet->BytesOf(t);
}

// The one way from a field to the data set for Clear and the setters; SetFieldValue receives bytes
// that are already in stored form.
void DbField::Store(const DbValue &value)
{
    m_dataSet->SetFieldValue(m_index, value);
}

void DbField::Clear()
{
    Store(std::nullopt);
}

// Encode runs before Store, here and in the setters below, so a value that raises EConvertError
// leaves the field as it was.
void DbField::SetAsString(const QString &text)
{
    Store(Encode(QVariant(text)));
}

void DbField::SetAsLargeInt(qint64 value)
{
    Store(Encode(QVariant(value)));
}

void DbField::SetAsFloat(double value)
{
    Store(Encode(QVariant(value)));
}

void DbField::SetAsBoolean(bool value)
{
    Store(Encode(QVariant(value)));
}

void DbField::SetAsDate(const QDate &date)
{
    Store(Encode(QVariant(date)));
}

void DbField::SetAsTime(const QTime &time)
{
    Store(Encode(QVariant(time)));
}

void DbField::SetAsDateTime(const QDateTime &dateTime)
{
    Store(Encode(QVariant(dateTime)));
}

// Binary fields take the bytes as they are, a BIT column included, where they are the raw value
// and not a number in text.
void DbField::SetAsBytes(const QByteArray &bytes)
{
    Store(Encode(QVariant(bytes)));
}

void DbField::SetValue(const QVariant &value)
{
    Store(Encode(value));
}
