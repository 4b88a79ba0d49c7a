/*
 * Lists the connected databases, their tables and columns from the host, and fills a table with
 * generated rows. A run builds one INSERT with a marker per field, then for each row makes the
 * values, binds them by position, executes the statement and reports the outcome. All random
 * choices draw on one engine, so the order of calls decides the data. A string value only points
 * at its UTF-8 bytes, so the list holding them must keep them until the query is reset. Dates and
 * times travel as doubles: whole days, with the time of day as the fraction.
 */
#include "plugins/seedmill/RowGenerator.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>
#include <QTime>
#include <chrono>
#include <cmath>

namespace {

// The conversion keeps the low 32 bits of the tick count, the ones that change fastest.
uint32_t clockSeed()
{
    return uint32_t(std::chrono::high_resolution_clock::now().time_since_epoch().count());
}

TPluginValue nullValue()
{
    TPluginValue value{};
    value.Type = TIDEWELL_VALUE_NULL;
    return value;
}

TPluginValue intValue(int32_t N)
{
    TPluginValue value{};
    value.Type = TIDEWELL_VALUE_INT32;
    value.Int = N;
    return value;
}

TPluginValue doubleValue(double D, uint32_t Type = TIDEWELL_VALUE_DOUBLE)
{
    TPluginValue value{};
    value.Type = Type;
    value.Double = D;
    return value;
}

TPluginValue stringValue(const QString &Text, QList<QByteArray> &RowStrings)
{
    // The value borrows these bytes. Appending further strings may move the list's entries but not
    // the bytes they own, so earlier pointers stay good until the list is cleared. The length
    // counts bytes, not characters: "é" gives 2.
    RowStrings.append(Text.toUtf8());
    TPluginValue value{};
    value.Type = TIDEWELL_VALUE_STRING;
    value.Text = RowStrings.constLast().constData();
    value.Length = size_t(RowStrings.constLast().size());
    return value;
}

// Seconds since midnight of a time of day, as the whole hours, minutes and seconds it shows.
int32_t secondsOfDay(double Days)
{
    const double fraction = Days - std::floor(Days);
    // Rounding to milliseconds first keeps a fraction that falls just short of a whole second from
    // losing that second: 23:59:59 comes back as 86399. A fraction that rounds up to a full day
    // would give 86400, hence the cap.
    const qint64 ms = std::llround(fraction * 86400000.0);
    return int32_t(std::min<qint64>(ms / 1000, 86399));
}

int32_t lineAsInteger(const QString &Line)
{
    bool ok = false;
    const int32_t n = Line.trimmed().toInt(&ok, 10);
    // Text that is no decimal number, or one outside 32 bits such as 3000000000, counts as 0; so
    // does an empty line.
    return ok ? n : 0;
}

double lineAsFloat(const QString &Line)
{
    const QString text = Line.trimmed();
    bool ok = false;
    double d = QLocale().toDouble(text, &ok);
    // The user's locale has the first say and the C locale is the fallback. Where the decimal sign
    // is a comma, "1,5" is read by the first attempt and "1.5" by the second.
    if (!ok)
        d = QLocale::c().toDouble(text, &ok);
    return ok ? d : 0;
}

// A year written with two digits lies within 50 years of now, not in the 1900s.
QDate withCentury(const QDate &Date, const QString &Format)
{
    if (!Date.isValid() || Format.contains(QLatin1String("yyyy")) || !Format.contains(QLatin1String("yy")))
        return Date;
    // The window runs from 50 years back to 49 years ahead. If the current year is 2025, start is
    // 1975: a parsed 1924 gives (24 - 75 + 100) % 100 = 49 and so 2024, while 75 stays 1975.
    // Adding 100 keeps the remainder from going negative.
    const int start = QDate::currentDate().year() - 50;
    const int year = start + ((Date.year() % 100 - start % 100) + 100) % 100;
    return QDate(year, Date.month(), Date.day());
}

// A date-time typed in the user's regional formats (ISO accepted too); 0 when it is not one.
double lineAsDateTime(const QString &Line, bool WithTime)
{
    const QString text = Line.trimmed();
    const QLocale locale;
    for (const QLocale::FormatType type : {QLocale::ShortFormat, QLocale::LongFormat}) {
        if (WithTime) {
            const QDateTime dateTime = locale.toDateTime(text, type);
            if (dateTime.isValid())
                return DateToDays(withCentury(dateTime.date(), locale.dateTimeFormat(type))) +
                       TimeToDays(dateTime.time());
        }
        // Tried after the date-time in the same format, so a line with a date alone is still
        // accepted in a column with times and means midnight.
        const QDate date = locale.toDate(text, type);
        if (date.isValid())
            return DateToDays(withCentury(date, locale.dateFormat(type)));
    }
    if (WithTime) {
        const QDateTime dateTime = QDateTime::fromString(text, Qt::ISODate);
        if (dateTime.isValid())
            return DateToDays(dateTime.date()) + TimeToDays(dateTime.time());
    }
    const QDate date = QDate::fromString(text, Qt::ISODate);
    return date.isValid() ? DateToDays(date) : 0;
}

double lineAsTime(const QString &Line)
{
    const QString text = Line.trimmed();
    const QLocale locale;
    for (const QLocale::FormatType type : {QLocale::ShortFormat, QLocale::LongFormat}) {
        const QTime time = locale.toTime(text, type);
        if (time.isValid())
            return TimeToDays(time);
    }
    const QTime time = QTime::fromString(text, Qt::ISODate);
    // The result is a fraction of a day, noon being 0.5. An unreadable line gives 0, which is the
    // same value as midnight.
    return time.isValid() ? TimeToDays(time) : 0;
}

} // namespace

void IGenerationProgress::ProcessMessages()
{
    // Without an application object there are no events to deliver, so a run can also work without
    // one.
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

TRowGenerator::TRowGenerator(const TPluginProcs &Procs) : TRowGenerator(Procs, clockSeed())
{
}

// A fixed seed repeats the same draws as long as the calls come in the same order.
TRowGenerator::TRowGenerator(const TPluginProcs &Procs, uint32_t Seed) : m_host(Procs), m_random(Seed)
{
}

// ---- loading ----

QList<TDatabaseItem> TRowGenerator::LoadDatabases() const
{
    QList<TDatabaseItem> items;
    const int32_t count = m_host.GetDatabaseCount();
    for (int32_t i = 0; i < count; ++i) {
        // Only connected databases are offered: the plugin never connects one.
        if (!m_host.IsDatabaseConnected(i))
            continue;
        const QString name = m_host.GetDatabaseName(i);
        const QString alias = m_host.GetDatabaseAlias(i);
        // The item keeps the host's index, not its place in this list: with databases 0 and 2
        // connected, the second item carries 2. Later calls to the host need that number.
        items.append({alias + QStringLiteral(" [") + name + QLatin1Char(']'), i});
    }
    return items;
}

QStringList TRowGenerator::LoadTables(int32_t DBIndex) const
{
    QStringList names;
    int32_t count = 0;
    void *tables = m_host.GetTables(DBIndex, count);
    for (int32_t i = 0; i < count; ++i)
        names << m_host.GetTableName(tables, i);
    // Freed only after the loop, because each name is read through this handle.
    m_host.FreeTables(tables);
    return names;
}

std::vector<TTestField> TRowGenerator::LoadFields(int32_t DBIndex, const QString &TableName, const QDate &Today) const
{
    std::vector<TTestField> fields;
    int32_t count = 0;
    void *list = m_host.GetFields(DBIndex, TableName, count);
    fields.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        TPluginFieldInfo info{};
        // A column the host cannot describe is left out, so the result may be shorter than count.
        // The record copies the texts that info points to, and so does not depend on the list
        // freed below.
        if (m_host.GetFieldInfo(list, i, info))
            fields.push_back(TTestField::FromFieldInfo(info, Today));
    }
    m_host.FreeFields(list);
    return fields;
}

// ---- the statement ----

QString TRowGenerator::QuoteIdentifier(int32_t DBIndex, const QString &Name) const
{
    if (Name.trimmed().isEmpty())
        return Name;
    return m_host.QuoteName(Name, DBIndex);
}

QString TRowGenerator::BuildInsertSQL(int32_t DBIndex, const QString &TableName,
                                      const std::vector<TTestField *> &Fields) const
{
    QStringList columns;
    QStringList markers;
    for (size_t i = 0; i < Fields.size(); ++i) {
        columns << QuoteIdentifier(DBIndex, Fields[i]->Name);
        // The number in the marker is the field's position, the same index under which Run binds
        // its value. Both must walk the fields in the same order.
        markers << QStringLiteral(":P%1").arg(i);
    }
    return QStringLiteral("INSERT INTO ") + QuoteIdentifier(DBIndex, TableName) + QStringLiteral(" (") +
           columns.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") + markers.join(QStringLiteral(", ")) +
           QStringLiteral(");");
}

// ---- values ----

uint32_t TRowGenerator::Random(uint32_t Range)
{
    // Range - 1 would wrap around to 4294967295 here. Returning early also makes an empty range in
    // RandomInRange give its lower bound.
    if (Range == 0)
        return 0;
    return std::uniform_int_distribution<uint32_t>(0, Range - 1)(m_random);
}

int32_t TRowGenerator::RandomInRange(int32_t A, int32_t B)
{
    // Unsigned arithmetic avoids signed overflow when the bounds lie far apart. From -128 to 127
    // the range is 255, giving -128 to 126. With the bounds reversed, as in 10 and 5, the range
    // wraps to 4294967291 and the result can be any integer except 5 to 9.
    return int32_t(uint32_t(A) + Random(uint32_t(B) - uint32_t(A)));
}

double TRowGenerator::RandomReal()
{
    // 53 random bits: never 1.0, which the library's distributions can round to.
    const uint64_t high = m_random() >> 5;
    const uint64_t low = m_random() >> 6;
    // The two draws supply 27 and 26 bits, joined into an integer below 2^53, which is the
    // divisor. The largest result is therefore (2^53 - 1) / 2^53. A double holds such an integer
    // exactly.
    return double((high << 26) | low) / 9007199254740992.0;
}

QString TRowGenerator::randomLine(const TTestField &Field)
{
    // A missing or empty list gives an empty string, which the number and date readers turn into
    // 0. A line that occurs twice in the list is twice as likely.
    if (!Field.ValueList || Field.ValueList->isEmpty())
        return QString();
    return Field.ValueList->at(qsizetype(Random(uint32_t(Field.ValueList->size()))));
}

QString TRowGenerator::randomString(const TTestField &Field)
{
    // A range upside down gives its minimum and a negative length none: the modulo rule of the
    // integers would ask for billions of characters.
    const int32_t minLength = std::max(Field.MinLength, 0);
    const int32_t maxLength = std::max(Field.MaxLength, 0);
    // The upper bound is left out when the range is real: 5 and 10 give lengths 5 to 9, while 5
    // and 5 give exactly 5.
    const int32_t length = maxLength > minLength ? RandomInRange(minLength, maxLength) : minLength;
    const bool single = Field.EndChar <= Field.StartChar;
    std::u32string codes(size_t(length), U' ');
    for (char32_t &code : codes)
        code = char32_t(single ? Field.StartChar : RandomInRange(Field.StartChar, Field.EndChar));
    // Codes are code points (32..255 the Latin-1 ones); the host gets them as UTF-8.
    return QString::fromUcs4(codes.data(), qsizetype(codes.size()));
}

// Field is not const because an enum column may have its list of members filled in here.
TPluginValue TRowGenerator::MakeValue(TTestField &Field, QList<QByteArray> &RowStrings)
{
    const bool fromList = Field.GenType == TTestField::gtFromList;
    switch (Field.FieldType) {
    case pftTinyInt:
    case pftSmallInt:
    case pftMediumInt:
    case pftInteger:
    case pftBigInt:
        return intValue(fromList ? lineAsInteger(randomLine(Field)) : RandomInRange(Field.MinInt, Field.MaxInt));
    case pftFloat:
    case pftDouble:
    case pftDecimal:
        // Digits sets the scale: 3 gives 10^2 times a number in [0, 1), so values from 0 up to but
        // not including 100.
        return doubleValue(fromList ? lineAsFloat(randomLine(Field))
                                    : std::pow(10.0, double(Field.Digits) - 1) * RandomReal());
    case pftDate:
    case pftDateTime:
    case pftTimestamp: {
        if (fromList)
            return doubleValue(lineAsDateTime(randomLine(Field), Field.IncludeTime), TIDEWELL_VALUE_DATE);
        const double first = std::floor(Field.MinDate);
        const double span = std::floor(Field.MaxDate) - first;
        double day = first;
        // The day of MaxDate itself is not drawn, and a range that is empty or reversed gives the
        // day of MinDate. The cap comes before the cast because converting a double too large for
        // 32 bits is undefined.
        if (span > 0)
            day += double(Random(uint32_t(std::min(span, 4294967295.0))));
        if (Field.IncludeTime)
            day += RandomReal();
        return doubleValue(day, TIDEWELL_VALUE_DATE);
    }
    case pftTime: {
        if (fromList)
            return doubleValue(lineAsTime(randomLine(Field)));
        const int32_t s0 = secondsOfDay(Field.MinTime);
        const int32_t s1 = secondsOfDay(Field.MaxTime);
        // Works in whole seconds and leaves out MaxTime, so 00:00:00 to 23:59:59 yields 23:59:58
        // at the latest.
        const int32_t second = s1 > s0 ? RandomInRange(s0, s1) : s0;
        return doubleValue(second / 86400.0);
    }
    case pftChar:
    case pftVarChar:
    case pftTinyBlob:
    case pftBlob:
    case pftMediumBlob:
    case pftLongBlob:
    case pftTinyText:
    case pftText:
    case pftMediumText:
    case pftLongText:
        return stringValue(fromList ? randomLine(Field) : randomString(Field), RowStrings);
    case pftEnum:
        // Enum columns ignore GenType and pick from the list, which must exist before randomLine
        // reads it. With no members the value is an empty string.
        Field.EnsureValueList();
        return stringValue(randomLine(Field), RowStrings);
    default:
        return nullValue();
    }
}

// ---- the run ----

TGenerationResult TRowGenerator::Run(int32_t DBIndex, const QString &TableName,
                                     const std::vector<TTestField *> &Fields, int Count,
                                     IGenerationProgress &Progress)
{
    if (Fields.empty()) {
        m_host.ShowError(QStringLiteral("There are no any fields selected!"));
        return TGenerationResult::NoFields;
    }
    // A database without tables leaves no table to name.
    if (TableName.trimmed().isEmpty())
        return TGenerationResult::NoTable;

    const QString sql = BuildInsertSQL(DBIndex, TableName, Fields);
    void *transaction = m_host.CreateTransaction(DBIndex);
    void *query = m_host.CreateQuery(DBIndex, transaction);
    QList<QByteArray> rowStrings;
    rowStrings.reserve(qsizetype(Fields.size()));
    // The query and transaction are freed however the run ends; one freed without a commit is
    // rolled back by the host.
    struct TCleanup {
        const THostProcs &Host;
        void *Query;
        void *Transaction;
        QList<QByteArray> &RowStrings;
        ~TCleanup()
        {
            // This object is declared last and so destroyed first, while the list and the host
            // table it refers to still exist. The query goes before the transaction it was created
            // in.
            RowStrings.clear();
            Host.FreeQuery(Query);
            Host.FreeTransaction(Transaction);
        }
    } cleanup{m_host, query, transaction, rowStrings};

    m_host.SetQuerySQL(query, sql);
    m_host.StartTransaction(transaction);
    Progress.ShowGenerationProgress(Count);
    TGenerationResult result = TGenerationResult::Completed;
    // Counted from the server's answers: a row it refused is not one written.
    int refused = 0;
    for (int row = 1; row <= Count; ++row) {
        // Events are handled before the test for cancelling, so a click made during the previous
        // row stops the run before another row is sent.
        Progress.ProcessMessages();
        if (Progress.Cancelled()) {
            result = TGenerationResult::Interrupted;
            // Leaving the loop, rather than returning, leads to the commit below, which keeps the
            // rows already written.
            break;
        }
        if (Progress.IsComplete())
            break;
        // The previous row's bytes can go now, because the query was reset right after it was
        // executed.
        rowStrings.clear();
        for (size_t i = 0; i < Fields.size(); ++i) {
            TTestField &field = *Fields[i];
            const TPluginValue value = MakeValue(field, rowStrings);
            m_host.SetParamByType(query, int32_t(i), field.FieldType, value);
        }
        const THostProcs::TExecResult executed = m_host.ExecQuery(query);
        m_host.ResetQuery(query);
        // The row that stopped the run counts as refused too: stopping at row 5 after one earlier
        // refusal reports 5 tried and 2 refused, so 3 were undone.
        if (executed == THostProcs::TExecResult::Stopped) {
            // Nothing is committed: the cleanup frees the transaction, which rolls it back.
            Progress.RunUndone(row, refused + 1);
            return TGenerationResult::Declined;
        }
        if (executed == THostProcs::TExecResult::Refused)
            ++refused;
        Progress.SetProgress(row, refused);
    }
    m_host.CommitTransaction(transaction);
    return result;
}
