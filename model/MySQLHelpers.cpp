/*
 * Builds MySQL text from names, field values, column types, table options and foreign key actions,
 * and reads the server's text for several of these back into enums and lists. The functions keep
 * no changing state; they work from their arguments and from constant tables, many indexed by enum
 * value, so an enum and its table must change together. A field value goes through
 * FieldToSQLValue, which picks a literal by data type and hands what it does not write itself to
 * EscapeSQLValue. The server version steers the rest: while it is unknown (0, or no database),
 * names that need backticks still get them, but option clauses and foreign key actions are held
 * back.
 */
#include "model/MySQLHelpers.h"

#include "platform/db/DbScanner.h"
#include "platform/db/DbSession.h"
#include "platform/db/DbText.h"

#include <cmath>
#include <iterator>

// ---- identifiers --------------------------------------------------------------------------

QString BacktickName(const QString &name, int serverVersion)
{
    // Version 0 means not yet known: quoting is then the safe choice.
    if (name.isEmpty() || (serverVersion > 0 && serverVersion < MyVersion::Quotes))
        return name;
    return DbQuoteIdentifier(name);
}

namespace {
// With quote false only names that are not plain identifiers go on to BacktickName. That call
// still has the last word: on a known server older than MyVersion::Quotes even such a name comes
// back bare.
QString QuoteByChoice(const QString &name, bool quote, int serverVersion)
{
    if (!quote && DbIsPlainIdentifier(name))
        return name;
    return BacktickName(name, serverVersion);
}
} // namespace

QString QuoteName(const QString &name, const IMyDatabaseTraits *database)
{
    // Without a database there is no quoting preference and no version, so only a name that needs
    // backticks gets them.
    if (!database)
        return QuoteByChoice(name, false, 0);
    return QuoteByChoice(name, database->GetUseQuotes(), database->GetServerVersion());
}

// The name of a referenced table or column. It differs from QuoteName in one point: the database's
// wish to quote everything counts only where the server takes backticks in a REFERENCES clause.
QString QuoteReferenceName(const QString &name, const IMyDatabaseTraits *database)
{
    if (!database)
        return QuoteByChoice(name, false, 0);
    const int version = database->GetServerVersion();
    // An older server turns off only the optional quoting; a name that is not a plain identifier
    // is still passed on for backticks.
    const bool accepts = version == 0 || version >= MyVersion::ReferenceQuotes;
    return QuoteByChoice(name, database->GetUseQuotes() && accepts, version);
}

QString QuoteOptionName(const QString &name)
{
    return QuoteByChoice(name, false, 0);
}

// ---- values -------------------------------------------------------------------------------

QString EscapeSQLChar(QChar c)
{
    // One character as it must stand inside a quoted MySQL string. The codes without a letter of
    // their own are the control characters MySQL has short escapes for; other characters pass
    // unchanged.
    switch (c.unicode()) {
    case '\\':
        return QStringLiteral("\\\\");
    case '\'':
        return QStringLiteral("\\'");
    case '"':
        return QStringLiteral("\\\"");
    case 0:
        return QStringLiteral("\\0");
    case 8:
        return QStringLiteral("\\b");
    case 9:
        return QStringLiteral("\\t");
    case 10:
        return QStringLiteral("\\n");
    case 13:
        return QStringLiteral("\\r");
    case 26:
        return QStringLiteral("\\Z");
    default:
        return QString(c);
    }
}

QString EscapeSQLValue(const QString &value, DbFieldType type, bool quote, const DbSession *session)
{
    // Both tests are needed for a bare number: a numeric column with the text 12 gives 12, while
    // 12abc in the same column is escaped and quoted like any string. A bare number ignores the
    // quote argument.
    if (DbIsNumericFieldType(type) && DbIsNumberText(value))
        return value;
    const QString escaped = DbEscapeString(value, session);
    return quote ? QLatin1Char('\'') + escaped + QLatin1Char('\'') : escaped;
}

QString EscapeSQLValue(const QByteArray &value, DbFieldType type, bool quote, const DbSession *session)
{
    // Text columns arrive as bytes in the connection's character set, so the session decodes them
    // before the string overload escapes them; without a session they are read as UTF-8.
    if (!DbIsBinaryFieldType(type))
        return EscapeSQLValue(session ? session->Decode(value) : QString::fromUtf8(value), type, quote, session);
    if (quote)
        return DbHexLiteral(value);
    return QString::fromUtf8(DbEscapeBytes(value, session));
}

// Two layers of escaping, in this order: first the wildcards and the backslash for LIKE, then the
// whole pattern as a string literal. The text 50%_a becomes the pattern 50\%\_a, which matches
// those characters literally. Swapping the layers would let the string parser use up backslashes
// meant for LIKE.
QString LikeLiteral(const QString &text, const DbSession *session)
{
    QString pattern;
    pattern.reserve(text.size() + 4);
    for (QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('_') || c == QLatin1Char('%'))
            pattern += QLatin1Char('\\');
        pattern += c;
    }
    return DbQuoteString(pattern, session);
}

QString UnquoteSQLString(const QString &literal)
{
    // The length test keeps a lone quote from counting as both the opening and the closing one.
    // Text that is not enclosed in single quotes is returned untouched.
    if (literal.size() < 2 || !literal.startsWith(QLatin1Char('\'')) || !literal.endsWith(QLatin1Char('\'')))
        return literal;
    return DbUnescapeString(QStringView(literal).mid(1, literal.size() - 2));
}

namespace {
// The fraction of a second as written, or "" when it is absent or zero.
QString Fraction(const DbField *field)
{
    // One digit other than zero keeps the whole run, trailing zeros included: 500 gives .500,
    // while 000 gives an empty string and so no fraction in the literal.
    const QString digits = field->SecondFraction();
    for (QChar c : digits)
        if (c != QLatin1Char('0'))
            return QLatin1Char('.') + digits;
    return QString();
}

// The literal's text of a date, time or date-time field; "" when the value does not read as one.
QString DateTimeText(const DbField *field)
{
    switch (field->DataType()) {
    case DbFieldType::Date: {
        const QDate d = field->AsDate();
        return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString();
    }
    case DbFieldType::Time: {
        const QTime t = field->AsTime();
        return t.isValid() ? t.toString(QStringLiteral("HH:mm:ss")) + Fraction(field) : QString();
    }
    // The remaining kind is date-time. Midnight without a fraction is written as the date alone,
    // which MySQL reads as the same moment; 00:00:00 with a fraction of .5 keeps its time part.
    default: {
        const QDateTime dt = field->AsDateTime();
        if (!dt.isValid())
            return QString();
        const QString date = dt.date().toString(QStringLiteral("yyyy-MM-dd"));
        const QString fraction = Fraction(field);
        if (dt.time() == QTime(0, 0) && fraction.isEmpty())
            return date;
        return date + QLatin1Char(' ') + dt.time().toString(QStringLiteral("HH:mm:ss")) + fraction;
    }
    }
}
} // namespace

QString FieldToSQLValue(const DbField *field)
{
    // A null field pointer gives an empty string, which is no SQL value, while a field holding
    // NULL gives the keyword without quotes.
    if (!field)
        return QString();
    if (field->IsNull())
        return QStringLiteral("NULL");
    // A field outside a data set has no session; the escaping calls below then receive nullptr.
    const DbSession *session = field->DataSet() ? field->DataSet()->Session() : nullptr;
    const DbFieldType type = field->DataType();
    switch (type) {
    case DbFieldType::Date:
    case DbFieldType::Time:
    case DbFieldType::DateTime: {
        const QString text = DateTimeText(field);
        if (!text.isEmpty())
            return QLatin1Char('\'') + text + QLatin1Char('\'');
        // A date or time that gives no valid Qt value, such as the zero date 0000-00-00, leaves
        // the switch and is written from the field's own text at the end.
        break;
    }
    case DbFieldType::Float: {
        bool ok = false;
        const double v = field->AsFloat(&ok);
        // NaN and infinity have no numeric literal in MySQL, so they take the text path below as
        // well.
        if (!ok || !std::isfinite(v))
            break;
        // Whole numbers without a point; but a long digit string would be read as a DECIMAL literal,
        // which has at most 65 digits, so large values keep their exponent.
        if (v == std::trunc(v) && std::fabs(v) < 1e15)
            return QString::number(v, 'f', 0);
        // The shortest digits that read back as the same double: 0.1 stays 0.1 instead of growing
        // a tail of rounding digits.
        return QString::number(v, 'g', QLocale::FloatingPointShortest);
    }
    case DbFieldType::Blob:
    case DbFieldType::Bytes:
        return DbHexLiteral(field->AsBytes());
    default:
        break;
    }
    // DECIMAL values keep their exact text; EscapeSQLValue leaves them bare when they read as numbers.
    return EscapeSQLValue(field->AsString(), type, true, session);
}

// ---- column types -------------------------------------------------------------------------

namespace {
// One row per TMyFieldType: the type's name and the size and decimals a new column of that type
// starts with.
struct FieldTypeInfo {
    const char *name;
    int size;
    int decimals;
};
constexpr FieldTypeInfo kFieldTypes[] = {
    {"TINYINT", 4, 0},   {"SMALLINT", 6, 0},   {"MEDIUMINT", 9, 0},  {"INTEGER", 11, 0},   {"BIGINT", 20, 0},
    {"FLOAT", 9, 3},     {"DOUBLE", 15, 3},    {"DECIMAL", 11, 0},   {"DATE", 1, 0},       {"DATETIME", 1, 0},
    {"TIMESTAMP", 14, 0}, {"TIME", 1, 0},      {"YEAR", 4, 0},       {"CHAR", 1, 0},       {"VARCHAR", 1, 0},
    {"TINYBLOB", 1, 0},  {"BLOB", 1, 0},       {"MEDIUMBLOB", 1, 0}, {"LONGBLOB", 1, 0},   {"TINYTEXT", 1, 0},
    {"TEXT", 1, 0},      {"MEDIUMTEXT", 1, 0}, {"LONGTEXT", 1, 0},   {"ENUM", 1, 0},       {"SET", 1, 0},
    {"GEOMETRY", 1, 0},  {"UNKNOWN", 1, 0},
};
// Catches a type added without a row, but not rows in the wrong order: TypeInfo uses the enum
// value as the index, so a swapped pair would compile and give wrong names and sizes.
static_assert(std::size(kFieldTypes) == myftUnknown + 1);

const FieldTypeInfo &TypeInfo(TMyFieldType type)
{
    // A value past the end of the enum reads as the UNKNOWN row, never beyond the table.
    return kFieldTypes[type <= myftUnknown ? type : myftUnknown];
}
} // namespace

QString FieldTypeName(TMyFieldType type)
{
    return QString::fromLatin1(TypeInfo(type).name);
}

int DefaultFieldSize(TMyFieldType type)
{
    return TypeInfo(type).size;
}

int DefaultFieldDecimals(TMyFieldType type)
{
    return TypeInfo(type).decimals;
}

TMyFieldType FieldTypeFromText(const QString &typeText)
{
    // The type's name is a whole word: "geometrycollection" is no GEOMETRY, "integer" no "int".
    static const struct {
        const char *keyword;
        TMyFieldType type;
    } order[] = {
        {"enum", myftEnum},         {"set", myftSet},           {"tinyint", myftTinyInt},
        {"smallint", myftSmallInt}, {"mediumint", myftMediumInt}, {"bigint", myftBigInt},
        {"integer", myftInteger},   {"int", myftInteger},       {"float", myftFloat},       {"double", myftDouble},
        {"decimal", myftDecimal},   {"numeric", myftDecimal},   {"datetime", myftDateTime},
        {"date", myftDate},         {"timestamp", myftTimestamp}, {"time", myftTime},
        {"year", myftYear},         {"varchar", myftVarChar},   {"char", myftChar},
        {"tinyblob", myftTinyBlob}, {"mediumblob", myftMediumBlob}, {"longblob", myftLongBlob},
        {"blob", myftBlob},         {"tinytext", myftTinyText}, {"mediumtext", myftMediumText},
        {"longtext", myftLongText}, {"text", myftText},         {"geometry", myftGeometry},
    };
    // Lower case on both sides makes the comparison independent of how the server or a user writes
    // the type.
    const QString s = typeText.trimmed().toLower();
    for (const auto &o : order) {
        const QLatin1String keyword(o.keyword);
        if (!s.startsWith(keyword))
            continue;
        // The character after the keyword decides: in tinyint(4) it is a bracket, so TINYINT
        // matches, while in datetime the keyword date is followed by t and is passed over. A text
        // that ends with the keyword gives a null QChar, which also counts as a word end. Because
        // of this test the order of the table does not affect the result.
        const QChar next = s.size() > keyword.size() ? s.at(keyword.size()) : QChar();
        if (!next.isLetterOrNumber() && next != QLatin1Char('_') && next != QLatin1Char('$'))
            return o.type;
    }
    return myftUnknown;
}

QString ValuesFromTypeText(const QString &typeText)
{
    // The lower-case copy serves only the test; the result is cut from the original text so that
    // members keep their case. The type enum('A','b') gives ('A','b') with its brackets, which
    // SQLValueList accepts.
    const QString s = typeText.toLower();
    if (!s.startsWith(QLatin1String("enum")) && !s.startsWith(QLatin1String("set")))
        return QString();
    const qsizetype open = typeText.indexOf(QLatin1Char('('));
    return open < 0 ? QString() : typeText.mid(open);
}

namespace {
// The piece of text at From that runs to its closing quote: the index after that quote, or -1
// when it is not closed. Backslash escapes count only in SQL text.
qsizetype QuotedPieceEnd(const QString &text, qsizetype from, bool backslash)
{
    // Starts behind the opening quote. An escaped or doubled character is stepped over as a pair,
    // so its second half cannot close the piece: for 'it''s' the quotes at 3 and 4 are skipped,
    // the one at 6 closes, and the result is 7.
    for (qsizetype i = from + 1; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (backslash && c == QLatin1Char('\\'))
            ++i;
        else if (c == QLatin1Char('\'') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\''))
            ++i;
        else if (c == QLatin1Char('\''))
            return i + 1;
    }
    return -1;
}
} // namespace

// Reads the comma-separated form JoinValueList writes. In a,'b,c', the members are a and b,c: the
// quotes protect the inner comma, and the last comma adds nothing. A backslash is an ordinary
// character here, unlike in SQLValueList.
QStringList SplitValueList(const QString &list)
{
    QStringList members;
    if (list.isEmpty())
        return members;
    qsizetype i = 0;
    for (;;) {
        // Blanks typed after a comma may stand before a quoted member.
        qsizetype open = i;
        while (open < list.size() && list.at(open) == QLatin1Char(' '))
            ++open;
        const qsizetype end = open < list.size() && list.at(open) == QLatin1Char('\'') ? QuotedPieceEnd(list, open, false) : -1;
        // A quoted piece counts only when a comma or the end follows at once. In 'a'b,c the first
        // member is therefore taken as it stands, quotes included, up to the comma.
        if (end >= 0 && (end == list.size() || list.at(end) == QLatin1Char(','))) {
            // The end index lies one past the closing quote, so the length loses two, one for each
            // quote.
            members << list.mid(open + 1, end - open - 2).replace(QLatin1String("''"), QLatin1String("'"));
            i = end;
        } else {
            // The search starts at i and not at open, so blanks in front of an unquoted member
            // stay part of it.
            const qsizetype comma = list.indexOf(QLatin1Char(','), i);
            const qsizetype stop = comma < 0 ? list.size() : comma;
            members << list.mid(i, stop - i);
            i = stop;
        }
        if (i >= list.size())
            break;
        if (++i == list.size())
            break; // a trailing comma
    }
    return members;
}

// Quotes a member only where SplitValueList would otherwise misread it. The members a, b,c and an
// empty last one give a,'b,c',''. A list of one empty member gives '' and so stays distinct from
// an empty list, which gives no text.
QString JoinValueList(const QStringList &members)
{
    QStringList pieces;
    for (qsizetype i = 0; i < members.size(); ++i) {
        const QString &member = members.at(i);
        // An empty member reads back between commas, but not at the end, where the comma is one
        // that adds no member.
        if ((member.isEmpty() && i == members.size() - 1) || member.contains(QLatin1Char(','))
            || member.startsWith(QLatin1Char('\'')))
            pieces << QLatin1Char('\'') + QString(member).replace(QLatin1String("'"), QLatin1String("''")) + QLatin1Char('\'');
        else
            pieces << member;
    }
    return pieces.join(QLatin1Char(','));
}

// Splits SQL values, with or without the brackets around them. The text ('a\'b', NULL) gives a'b
// and NULL, with the flags false and true; only the flag tells the keyword NULL from the string
// 'NULL'.
QStringList SQLValueList(const QString &text, QList<bool> *unquoted)
{
    QString s = text.trimmed();
    if (s.startsWith(QLatin1Char('(')) && s.endsWith(QLatin1Char(')')))
        s = s.mid(1, s.size() - 2);
    QStringList values;
    // Cleared before the early return, so the flags match the values one for one even when there
    // are none.
    if (unquoted)
        unquoted->clear();
    // Without this test the loop would report one empty value for ().
    if (s.trimmed().isEmpty())
        return values;
    qsizetype i = 0;
    for (;;) {
        while (i < s.size() && s.at(i).isSpace())
            ++i;
        const bool quoted = i < s.size() && s.at(i) == QLatin1Char('\'');
        if (quoted) {
            const qsizetype end = QuotedPieceEnd(s, i, true);
            // An unclosed quote runs to the end.
            values << DbUnescapeString(end < 0 ? QStringView(s).mid(i + 1) : QStringView(s).mid(i + 1, end - i - 2));
            // What follows the closing quote up to the comma is no part of the value.
            i = end < 0 ? s.size() : end;
            while (i < s.size() && s.at(i) != QLatin1Char(','))
                ++i;
        } else {
            const qsizetype comma = s.indexOf(QLatin1Char(','), i);
            const qsizetype stop = comma < 0 ? s.size() : comma;
            values << s.mid(i, stop - i).trimmed();
            i = stop;
        }
        if (unquoted)
            unquoted->append(!quoted);
        if (i >= s.size())
            break;
        // Unlike in SplitValueList, a comma at the end is followed by one more round, which adds
        // an empty value flagged as unquoted.
        ++i; // past the comma
    }
    return values;
}

// Translates the column flag bits of the MySQL client library. The value 515 is 512 + 2 + 1 and
// gives auto-increment, primary key and not null; bits outside the map are dropped.
TMyFieldFlags FieldFlagsFromClientFlags(unsigned flags)
{
    TMyFieldFlags out;
    const struct {
        unsigned bit;
        TMyFieldFlag flag;
    } map[] = {{1, myffNotNull},   {2, myffPriKey}, {4, myffUnique},          {32, myffUnsigned},
               {64, myffZeroFill}, {128, myffBinary}, {512, myffAutoIncrement}};
    for (const auto &m : map)
        if (flags & m.bit)
            out.include(m.flag);
    return out;
}

// ---- tables -------------------------------------------------------------------------------

namespace {
// The array's length is deduced, so the range check follows the table. A negative value becomes a
// huge size_t and yields an empty string like one past the end. Nothing checks the order of the
// names against the enum.
template <typename E, size_t N>
QString NameOf(const char *const (&names)[N], E value)
{
    const auto i = static_cast<size_t>(value);
    return i < N ? QString::fromLatin1(names[i]) : QString();
}
} // namespace

QString TableTypeName(TMyTableType type)
{
    static const char *const names[] = {"MyISAM", "ISAM", "HEAP", "MRG_MyISAM", "InnoDB", "BerkeleyDB", "Gemini"};
    return NameOf(names, type);
}

// Upper-casing makes the match ignore case. MEMORY and HEAP share one value, so a table read as
// MEMORY is named HEAP by TableTypeName.
TMyTableType TableTypeFromName(const QString &name)
{
    const QString n = name.toUpper();
    if (n == QLatin1String("ISAM"))
        return myttISAM;
    if (n == QLatin1String("HEAP") || n == QLatin1String("MEMORY")) // its name from 4.1 on
        return myttHeap;
    if (n == QLatin1String("MRG_MYISAM"))
        return myttMerge;
    if (n == QLatin1String("BDB") || n == QLatin1String("BERKELEYDB"))
        return myttBDB;
    if (n == QLatin1String("INNODB"))
        return myttInnoDB;
    if (n == QLatin1String("GEMINI"))
        return myttGemini;
    // Every name not matched above ends here, an empty one included, so callers cannot tell an
    // unknown engine from MyISAM.
    return myttMyISAM;
}

bool IsTransactionalTableType(TMyTableType type)
{
    return type == myttInnoDB || type == myttBDB || type == myttGemini;
}

QString RowFormatName(TMyRowFormat format)
{
    static const char *const names[] = {"default", "fixed", "dynamic", "compressed"};
    return NameOf(names, format);
}

TMyRowFormat RowFormatFromIndex(int index)
{
    // An index outside 1 to 3, negative ones included, means the default format.
    switch (index) {
    case 1:
        return myrfFixed;
    case 2:
        return myrfDynamic;
    case 3:
        return myrfCompressed;
    default:
        return myrfDefault;
    }
}

namespace {
// The text of a name token: a name in backticks without them, doubled backticks made single.
QString TokenName(QStringView text)
{
    if (!text.startsWith(u'`'))
        return text.toString();
    // The outer backticks go first, then the doubled ones are joined: `a``b` becomes a`b. A name
    // whose closing backtick is missing loses only the opening one.
    text = text.mid(1);
    if (text.endsWith(u'`'))
        text.chop(1);
    return text.toString().replace(QStringLiteral("``"), QStringLiteral("`"));
}

// A comma-separated list of table names, each with or without a database before a dot, every name
// quoted anew.
QString QuoteNameList(const QString &list, const IMyDatabaseTraits *database)
{
    // The parts of the current item collect in parts until a comma ends it. A dot or comma inside
    // backticks belongs to a name, which is why the list goes through the lexer instead of being
    // split at those characters. With quoting on, db1.t1, t2 becomes `db1`.`t1`,`t2`.
    QStringList items, parts;
    QString name;
    const auto endName = [&] {
        parts << QuoteName(name.trimmed(), database);
        name.clear();
    };
    const auto endItem = [&] {
        endName();
        items << parts.join(QLatin1Char('.'));
        parts.clear();
    };
    DbSqlLexer lexer(list);
    DbToken token;
    while (lexer.Next(token)) {
        const QStringView text = QStringView(list).mid(token.Start, token.Length);
        if (token.Kind == DbTokenKind::Symbol && text == u",")
            endItem();
        else if (token.Kind == DbTokenKind::Symbol && text == u".")
            endName();
        else
            name += TokenName(text);
    }
    // The last item has no comma behind it and is closed here; a blank list must not produce an
    // item with an empty name.
    if (!list.trimmed().isEmpty())
        endItem();
    return items.join(QLatin1Char(','));
}
} // namespace

QString TableOptionText(const IMyTableOptionValues *options, TMyTableOptionKind kind,
                        const IMyDatabaseTraits *database)
{
    // Writes the option whatever the server's version; TableOptionClause is the one that checks
    // it. Kinds without a case give an empty string.
    if (!options)
        return QString();
    auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    switch (kind) {
    case mytoCheckSum:
        return QStringLiteral("CHECKSUM=%1").arg(flag(options->GetCheckSum()));
    case mytoDelayKeyWrite:
        return QStringLiteral("DELAY_KEY_WRITE=%1").arg(flag(options->GetDelayKeyWrite()));
    case mytoPackKeys:
        return QStringLiteral("PACK_KEYS=%1").arg(flag(options->GetPackKeys()));
    case mytoMinRows:
        return QStringLiteral("MIN_ROWS=%1").arg(options->GetMinRows());
    case mytoMaxRows:
        return QStringLiteral("MAX_ROWS=%1").arg(options->GetMaxRows());
    case mytoUnion:
        return QStringLiteral("UNION=(%1)").arg(QuoteNameList(options->GetUnion(), database));
    case mytoRowFormat:
        return QStringLiteral("ROW_FORMAT=%1").arg(RowFormatName(options->GetRowFormat()));
    default:
        return QString();
    }
}

namespace {
// Per option kind: the keyword in the server's create-options text and the version that has it
// (0: an option no clause is written for).
struct OptionInfo {
    const char *keyword;
    int version;
};
// Indexed by TMyTableOptionKind. RAID_TYPE has a keyword but version 0, so TableOptionValue can
// read it while TableOptionClause writes nothing for it.
constexpr OptionInfo kOptions[] = {
    {"CHECKSUM", MyVersion::CheckSum},      {"DELAY_KEY_WRITE", MyVersion::DelayKeyWrite},
    {"PACK_KEYS", MyVersion::PackKeys},     {nullptr, 0}, // AUTO_INCREMENT
    {nullptr, 0},                           // AVG_ROW_LENGTH
    {"MIN_ROWS", MyVersion::MinMaxRows},    {"MAX_ROWS", MyVersion::MinMaxRows},
    {"UNION", MyVersion::Merge},            {nullptr, 0}, // PASSWORD
    {"ROW_FORMAT", MyVersion::RowFormat},   {"RAID_TYPE", 0},
};
static_assert(std::size(kOptions) == mytoRaidType + 1);

const OptionInfo *Option(TMyTableOptionKind kind)
{
    // The cast to unsigned turns a negative kind into a large number, so one comparison guards
    // both ends of the table.
    return unsigned(kind) <= mytoRaidType ? &kOptions[kind] : nullptr;
}
} // namespace

QString TableOptionClause(const IMyTableOptionValues *options, TMyTableOptionKind kind,
                          const IMyDatabaseTraits *database)
{
    const OptionInfo *info = Option(kind);
    // An unknown server version of 0 lies below each version in the table, so no clause is written
    // until the version is known.
    if (!database || !info || info->version == 0 || database->GetServerVersion() < info->version)
        return QString();
    return TableOptionText(options, kind, database);
}

QString TableOptionValue(const QString &createOptions, TMyTableOptionKind kind)
{
    const OptionInfo *info = Option(kind);
    if (!info || !info->keyword)
        return QString();
    // The equals sign belongs to the search text, so a bare word that happens to equal the keyword
    // is no match.
    const QString keyword = QLatin1String(info->keyword) + QLatin1Char('=');
    // Only a whole option counts: "checksum=" must not be found inside "page_checksum=".
    qsizetype at = -1;
    for (qsizetype from = 0;;) {
        at = createOptions.indexOf(keyword, from, Qt::CaseInsensitive);
        // Stops when nothing is found (-1) or when the match is at the very start (0), where there
        // is no character before it to test. In page_checksum=1 checksum=1 the match at 5 follows
        // an underscore and is passed over; the one at 16 follows a blank and counts.
        if (at <= 0 || createOptions.at(at - 1).isSpace())
            break;
        from = at + 1;
    }
    if (at < 0)
        return QString();
    QString value = createOptions.mid(at + keyword.size());
    // The value runs to the next blank, or to the end of the text for the last option.
    const qsizetype blank = value.indexOf(QLatin1Char(' '));
    if (blank >= 0)
        value.truncate(blank);
    // The server writes union=(t1,t2); without the brackets the value is the plain list that
    // TableOptionText later wraps in UNION=(...) again.
    if (kind == mytoUnion && value.size() > 1) {
        if (value.startsWith(QLatin1Char('(')))
            value.remove(0, 1);
        if (value.endsWith(QLatin1Char(')')))
            value.chop(1);
    }
    return value;
}

// ---- flush, character sets, foreign keys ----------------------------------------------------

QString FlushOptionCaption(TMyFlushOption option)
{
    static const char *const names[] = {"Hosts", "Logs", "Privileges", "Tables", "Tables with read lock", "Status"};
    return NameOf(names, option);
}

QString FlushOptionSQL(TMyFlushOption option)
{
    // Same order as the captions in FlushOptionCaption, since one enum value picks from both.
    static const char *const names[] = {"FLUSH HOSTS;",  "FLUSH LOGS;",
                                        "FLUSH PRIVILEGES;", "FLUSH TABLES;",
                                        "FLUSH TABLES WITH READ LOCK;", "FLUSH STATUS;"};
    return NameOf(names, option);
}

QString CharsetName(TEncodingType charset)
{
    static const char *const names[] = {"NONE", "DOS866", "KOI8-R", "KOI8-U", "CP1251", "LATIN2", "CP1250"};
    return NameOf(names, charset);
}

QString ReferenceActionName(TMyReferenceAction action)
{
    static const char *const names[] = {"RESTRICT", "NO ACTION", "CASCADE", "SET NULL", "SET DEFAULT"};
    return NameOf(names, action);
}

TMyReferenceAction ReferenceActionFromName(const QString &name)
{
    const QString n = name.trimmed();
    // RESTRICT is left out of the loop because it is also the fallback: an empty or unrecognized
    // name gives the same result as RESTRICT itself.
    for (TMyReferenceAction a : {myraCascade, myraSetNull, myraSetDefault, myraNoAction})
        if (n.compare(ReferenceActionName(a), Qt::CaseInsensitive) == 0)
            return a;
    return myraRestrict;
}

// Rule 0 is ON DELETE and rule 1 is ON UPDATE. An empty set means the server has no such clause; a
// null database and any other rule give the same. SET DEFAULT is in none of the sets, although
// ReferenceActionFromName can return it.
TMyReferenceActions SupportedReferenceActions(int rule, const IMyDatabaseTraits *database)
{
    const int v = database ? database->GetServerVersion() : 0;
    // NO ACTION is accepted for ON DELETE too from the servers that offer it for ON UPDATE.
    if (rule == 0 && v >= MyVersion::OnUpdate)
        return {myraRestrict, myraNoAction, myraCascade, myraSetNull};
    // Reached only by servers below MyVersion::OnUpdate, because the wider set is tested first;
    // with the two tests swapped, newer servers would lose NO ACTION for ON DELETE.
    if (rule == 0 && v >= MyVersion::OnDelete)
        return {myraRestrict, myraCascade, myraSetNull};
    if (rule == 1 && v >= MyVersion::OnUpdate)
        return {myraRestrict, myraNoAction, myraCascade, myraSetNull};
    return {};
}

// ---- server version -----------------------------------------------------------------------

QString ServerInfoText(const DbSession *session)
{
    // The session overloads below go through here, so a null session reaches the text overloads as
    // an empty string and needs no check of its own.
    return session ? session->ServerInfo() : QString();
}

int ServerVersionNumber(const DbSession *session)
{
    return ServerVersionNumber(ServerInfoText(session));
}

int ServerVersionNumber(const QString &serverInfo)
{
    return DbPackServerVersion(serverInfo);
}

bool IsMariaDB(const DbSession *session)
{
    return IsMariaDB(ServerInfoText(session));
}

bool IsMariaDB(const QString &serverInfo)
{
    return DbIsMariaDBInfo(serverInfo);
}
