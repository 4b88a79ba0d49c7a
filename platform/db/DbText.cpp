/*
 * Turns names and values into SQL text and judges text that comes from SQL or the server. Names
 * are quoted with backticks, or found plain enough to stand bare by checks against two word
 * tables. Values become literals by escaping: on a session's live handle when there is one, else
 * by the client library's defaults in UTF-8. Further functions undo escapes, recognise numbers and
 * pack a version text into a comparable integer. The tables are searched by halving, so their byte
 * order is a rule to keep when a word is added.
 */
#include "platform/db/DbText.h"

#include "platform/db/DbSession.h"

#include <mysql.h>

#include <algorithm>
#include <climits>
#include <iterator>

QString DbQuoteIdentifier(const QString &name)
{
    // A backtick inside the name is doubled so that it cannot end the quoted name: a`b becomes
    // `a``b`.
    QString out;
    out.reserve(name.size() + 2);
    out += QLatin1Char('`');
    for (QChar c : name) {
        if (c == QLatin1Char('`'))
            out += QLatin1Char('`');
        out += c;
    }
    out += QLatin1Char('`');
    return out;
}

namespace {
// Reserved words of current servers of both families (MariaDB 10.x/11.x and MySQL 8.x), sorted byte
// by byte. A name among them must be quoted even where the user turned quoting off; quoting a word
// that one family does not reserve is harmless.
constexpr const char *kReservedWords[] = {
    "ACCESSIBLE", "ADD", "ALL", "ALTER", "ANALYZE", "AND", "AS", "ASC", "ASENSITIVE", "BEFORE", "BETWEEN",
    "BIGINT", "BINARY", "BLOB", "BOTH", "BY", "CALL", "CASCADE", "CASE", "CHANGE", "CHAR", "CHARACTER",
    "CHECK", "COLLATE", "COLUMN", "CONDITION", "CONSTRAINT", "CONTINUE", "CONVERT", "CREATE", "CROSS", "CUBE",
    "CUME_DIST", "CURRENT_DATE", "CURRENT_ROLE", "CURRENT_TIME", "CURRENT_TIMESTAMP", "CURRENT_USER", "CURSOR",
    "DATABASE", "DATABASES", "DAY_HOUR", "DAY_MICROSECOND", "DAY_MINUTE", "DAY_SECOND", "DEC", "DECIMAL",
    "DECLARE", "DEFAULT", "DELAYED", "DELETE", "DELETE_DOMAIN_ID", "DENSE_RANK", "DESC", "DESCRIBE",
    "DETERMINISTIC", "DISTINCT", "DISTINCTROW", "DIV", "DOUBLE", "DO_DOMAIN_IDS", "DROP", "DUAL", "EACH",
    "ELSE", "ELSEIF", "EMPTY", "ENCLOSED", "ESCAPED", "EXCEPT", "EXISTS", "EXIT", "EXPLAIN", "FALSE", "FETCH",
    "FIRST_VALUE", "FLOAT", "FLOAT4", "FLOAT8", "FOR", "FORCE", "FOREIGN", "FROM", "FULLTEXT", "FUNCTION",
    "GENERAL", "GENERATED", "GET", "GRANT", "GROUP", "GROUPING", "GROUPS", "HAVING", "HIGH_PRIORITY",
    "HOUR_MICROSECOND", "HOUR_MINUTE", "HOUR_SECOND", "IF", "IGNORE", "IGNORE_DOMAIN_IDS", "IGNORE_SERVER_IDS",
    "IN", "INDEX", "INFILE", "INNER", "INOUT", "INSENSITIVE", "INSERT", "INT", "INT1", "INT2", "INT3", "INT4",
    "INT8", "INTEGER", "INTERSECT", "INTERVAL", "INTO", "IO_AFTER_GTIDS", "IO_BEFORE_GTIDS", "IS", "ITERATE",
    "JOIN", "JSON_TABLE", "KEY", "KEYS", "KILL", "LAG", "LAST_VALUE", "LATERAL", "LEAD", "LEADING", "LEAVE",
    "LEFT", "LIKE", "LIMIT", "LINEAR", "LINES", "LOAD", "LOCALTIME", "LOCALTIMESTAMP", "LOCK", "LONG",
    "LONGBLOB", "LONGTEXT", "LOOP", "LOW_PRIORITY", "MASTER_BIND", "MASTER_DEMOTE_TO_REPLICA",
    "MASTER_DEMOTE_TO_SLAVE", "MASTER_HEARTBEAT_PERIOD", "MASTER_SSL_VERIFY_SERVER_CERT", "MATCH", "MAXVALUE",
    "MEDIUMBLOB", "MEDIUMINT", "MEDIUMTEXT", "MIDDLEINT", "MINUTE_MICROSECOND", "MINUTE_SECOND", "MOD",
    "MODIFIES", "NATURAL", "NOT", "NO_WRITE_TO_BINLOG", "NTH_VALUE", "NTILE", "NULL", "NUMERIC", "OF",
    "OFFSET", "ON", "OPTIMIZE", "OPTIMIZER_COSTS", "OPTION", "OPTIONALLY", "OR", "ORDER", "OUT", "OUTER",
    "OUTFILE", "OVER", "PAGE_CHECKSUM", "PARSE_VCOL_EXPR", "PARTITION", "PERCENT_RANK", "PORTION", "POSITION",
    "PRECISION", "PRIMARY", "PROCEDURE", "PURGE", "RANGE", "RANK", "READ", "READS", "READ_WRITE", "REAL",
    "RECURSIVE", "REFERENCES", "REF_SYSTEM_ID", "REGEXP", "RELEASE", "RENAME", "REPEAT", "REPLACE", "REQUIRE",
    "RESIGNAL", "RESTRICT", "RETURN", "RETURNING", "REVOKE", "RIGHT", "RLIKE", "ROW", "ROWS", "ROW_NUMBER",
    "SCHEMA", "SCHEMAS", "SECOND_MICROSECOND", "SELECT", "SENSITIVE", "SEPARATOR", "SET", "SHOW", "SIGNAL",
    "SLOW", "SMALLINT", "SPATIAL", "SPECIFIC", "SQL", "SQLEXCEPTION", "SQLSTATE", "SQLWARNING",
    "SQL_BIG_RESULT", "SQL_CALC_FOUND_ROWS", "SQL_SMALL_RESULT", "SSL", "STARTING", "STATS_AUTO_RECALC",
    "STATS_PERSISTENT", "STATS_SAMPLE_PAGES", "STORED", "STRAIGHT_JOIN", "SYSTEM", "TABLE", "TERMINATED",
    "THEN", "TINYBLOB", "TINYINT", "TINYTEXT", "TO", "TRAILING", "TRIGGER", "TRUE", "UNDO", "UNION", "UNIQUE",
    "UNLOCK", "UNSIGNED", "UPDATE", "USAGE", "USE", "USING", "UTC_DATE", "UTC_TIME", "UTC_TIMESTAMP", "VALUES",
    "VARBINARY", "VARCHAR", "VARCHARACTER", "VARYING", "VIRTUAL", "WHEN", "WHERE", "WHILE", "WINDOW", "WITH",
    "WRITE", "XOR", "YEAR_MONTH", "ZEROFILL"
};
}

bool DbIsReservedWord(const QString &word)
{
    // The longest word in the table has 29 characters, so the limit loses nothing, and it keeps
    // the upper-cased copy and its final zero within ascii[41].
    if (word.isEmpty() || word.size() > 40)
        return false;
    const auto end = std::end(kReservedWords);
    // Names are checked one by one while large statements are written: plain ASCII is upper-cased
    // in place; other letters can upper-case to ASCII ones and take the general path.
    char ascii[41];
    qsizetype n = 0;
    for (QChar c : word) {
        const char16_t u = c.unicode();
        if (u == 0 || u >= 0x80)
            break;
        ascii[n++] = char(u >= 'a' && u <= 'z' ? u - ('a' - 'A') : u);
    }
    // Reached with n equal to the size only when the loop met no zero and nothing beyond ASCII;
    // otherwise the copy is incomplete and the general path decides.
    if (n == word.size()) {
        ascii[n] = '\0';
        // The search needs the table in the order of qstrcmp, where the underscore (0x5F) comes
        // after the capital letters: DOUBLE stands before DO_DOMAIN_IDS. A word out of place could
        // be missed, and its neighbours too.
        const auto it = std::lower_bound(std::begin(kReservedWords), end, ascii,
                                         [](const char *a, const char *b) { return qstrcmp(a, b) < 0; });
        return it != end && qstrcmp(*it, ascii) == 0;
    }
    // Catches letters such as the long s (U+017F), whose capital is a plain S: with it, "set"
    // still counts as SET. Characters outside Latin-1 become a substitute that matches no word.
    const QByteArray upper = word.toUpper().toLatin1();
    const auto it = std::lower_bound(std::begin(kReservedWords), end, upper,
                                     [](const char *a, const QByteArray &b) { return qstrcmp(a, b) < 0; });
    return it != end && upper == *it;
}

namespace {
// The character sets of current servers of both families, sorted.
constexpr const char *kCharsets[] = {
    "armscii8", "ascii",  "big5",    "binary",   "cp1250", "cp1251", "cp1256",   "cp1257",  "cp850",
    "cp852",    "cp866",  "cp932",   "dec8",     "eucjpms", "euckr", "gb18030",  "gb2312",  "gbk",
    "geostd8",  "greek",  "hebrew",  "hp8",      "keybcs2", "koi8r", "koi8u",    "latin1",  "latin2",
    "latin5",   "latin7", "macce",   "macroman", "sjis",   "swe7",   "tis620",   "ucs2",    "ujis",
    "utf16",    "utf16le", "utf32",  "utf8",     "utf8mb3", "utf8mb4",
};
}

// True for an underscore followed by a known character set, in any case: _utf8mb4 or _LATIN1.
// Before a string literal the server reads such a word as the literal's character set, so as a
// bare name it would be ambiguous.
bool DbIsCharsetIntroducer(const QString &word)
{
    if (word.size() < 2 || word.size() > 20 || word.at(0) != QLatin1Char('_'))
        return false;
    const QByteArray lower = word.mid(1).toLower().toLatin1();
    const auto end = std::end(kCharsets);
    const auto it = std::lower_bound(std::begin(kCharsets), end, lower,
                                     [](const char *a, const QByteArray &b) { return qstrcmp(a, b) < 0; });
    return it != end && lower == *it;
}

// Tells whether a name can stand without backticks. The test is strict, since quoting a name
// needlessly does no harm: t1 passes, while 1e5 (a number to the server), names with letters
// beyond ASCII, order and _utf8 do not.
bool DbIsPlainIdentifier(const QString &name)
{
    if (name.isEmpty())
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name.at(i).unicode();
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$';
        const bool digit = c >= '0' && c <= '9';
        if (!letter && !(digit && i > 0))
            return false;
    }
    return !DbIsReservedWord(name) && !DbIsCharsetIntroducer(name);
}

QByteArray DbEscapeBytes(const QByteArray &bytes, const DbSession *session)
{
    // Room for the worst case, each byte escaped, and the final zero: 3 bytes get a buffer of 7.
    QByteArray out(bytes.size() * 2 + 1, Qt::Uninitialized);
    unsigned long n;
    if (session && session->Connected())
        n = static_cast<unsigned long>(session->Escape(out.data(), bytes.constData(), bytes.size()));
    else {
        // Without a live handle the library's defaults must be set up first.
        static const int ready = mysql_library_init(0, nullptr, nullptr);
        Q_UNUSED(ready);
        // This call knows neither the character set nor the SQL mode of a server: it works byte by
        // byte and escapes with backslashes.
        n = mysql_escape_string(out.data(), bytes.constData(), static_cast<unsigned long>(bytes.size()));
    }
    // The rest of the buffer was never filled and must not get into the statement: ab' takes 4 of
    // its 7 bytes.
    out.truncate(static_cast<qsizetype>(n));
    return out;
}

QString DbEscapeString(const QString &text, const DbSession *session)
{
    if (session && session->Connected()) {
        // Escaped in the session's own set, where a byte of a character may look like a quote.
        bool convertible = true;
        // The way is encode, escape, decode, so the result is text again, and the whole statement
        // can be encoded once when it is sent.
        const QByteArray bytes = session->Encode(text, &convertible);
        if (convertible)
            return session->Decode(DbEscapeBytes(bytes, session));
        // The statement that carries this text is refused when it is sent.
    }
    // Also taken when the set lacks a character: the bytes encoded above hold a substitute in its
    // place and are dropped, and the text is escaped from its UTF-8 form instead.
    return QString::fromUtf8(DbEscapeBytes(text.toUtf8(), nullptr));
}

QString DbQuoteString(const QString &text, const DbSession *session)
{
    // The session should be the one the statement runs on, as its character set and SQL mode
    // decide the escapes. Without one, it's becomes 'it\'s'.
    return QLatin1Char('\'') + DbEscapeString(text, session) + QLatin1Char('\'');
}

// Takes the inside of a literal, without its outer quotes, and reads backslashes as escapes
// whatever a session's SQL mode says, for it is given no session. With the single quote as quote,
// it''s\n gives it's and a line feed.
QString DbUnescapeString(QStringView body, QChar quote)
{
    QString out;
    out.reserve(body.size());
    for (qsizetype i = 0; i < body.size(); ++i) {
        const QChar c = body.at(i);
        // Only the literal's own quote is halved: two double quotes inside a single-quoted literal
        // stay two.
        if (c == quote && i + 1 < body.size() && body.at(i + 1) == quote) {
            out += c;
            ++i;
            continue;
        }
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (c != QLatin1Char('\\') || i + 1 >= body.size()) {
            out += c;
            continue;
        }
        const QChar e = body.at(++i);
        switch (e.unicode()) {
        case '0':
            out += QChar(0);
            break;
        case 'b':
            out += QChar(8);
            break;
        case 'n':
            out += QChar(10);
            break;
        case 'r':
            out += QChar(13);
            break;
        case 't':
            out += QChar(9);
            break;
        case 'Z':
            out += QChar(26);
            break;
        case '%':
        case '_':
            // The backslash stays, because in a LIKE pattern it is what makes the sign literal:
            // 50\% remains 50\%.
            out += c;
            out += e;
            break;
        default:
            out += e;
            break;
        }
    }
    return out;
}

QString DbHexLiteral(const QByteArray &bytes)
{
    // Hex digits need no escaping and read the same in any SQL mode: the bytes 0A FF become
    // X'0AFF'.
    return QStringLiteral("X'") + QString::fromLatin1(bytes.toHex().toUpper()) + QLatin1Char('\'');
}

namespace {
// One reading for text and bytes: at(k) gives the k-th character as a char16_t.
template <class At>
bool IsNumber(qsizetype n, At at)
{
    // Accepts a sign, digits with a point anywhere among them, and an exponent: -1.5e+3, .5 and 5.
    // are numbers. Spaces, hex forms and words are not.
    qsizetype i = 0;
    auto isDigit = [&](qsizetype k) { return k < n && at(k) >= '0' && at(k) <= '9'; };
    if (i < n && (at(i) == '+' || at(i) == '-'))
        ++i;
    qsizetype digits = 0;
    while (isDigit(i))
        ++i, ++digits;
    if (i < n && at(i) == '.') {
        ++i;
        while (isDigit(i))
            ++i, ++digits;
    }
    // Digits are counted on both sides of the point together, so one side may be missing but not
    // both: a lone point or sign fails.
    if (digits == 0)
        return false;
    if (i < n && (at(i) == 'e' || at(i) == 'E')) {
        ++i;
        if (i < n && (at(i) == '+' || at(i) == '-'))
            ++i;
        // An exponent needs digits of its own: 1e and 1e+ are refused.
        if (!isDigit(i))
            return false;
        while (isDigit(i))
            ++i;
    }
    // Whatever is left over, as in 12abc, makes the whole text no number.
    return i == n;
}
} // namespace

bool DbIsNumberText(const QString &text)
{
    return IsNumber(text.size(), [&text](qsizetype k) { return text.at(k).unicode(); });
}

bool DbIsNumberText(QByteArrayView text)
{
    // Without the step through uchar, a byte above 0x7F would be sign-extended where char is
    // signed.
    return IsNumber(text.size(), [text](qsizetype k) { return char16_t(uchar(text.at(k))); });
}

int DbPackServerVersion(const QString &serverInfo)
{
    QString s = serverInfo.trimmed();
    // Servers that must look like an old release to old clients announce themselves as
    // "5.5.5-<real version>".
    static const QString prefix = QStringLiteral("5.5.5-");
    // Cut only when a digit follows: 5.5.5-10.4.8-MariaDB is read as 10.4.8, while 5.5.5-log stays
    // 5.5.5.
    if (s.startsWith(prefix) && s.size() > prefix.size() && s.at(prefix.size()).isDigit())
        s = s.mid(prefix.size());

    qint64 parts[3] = {0, 0, 0};
    qsizetype i = 0;
    for (int part = 0; part < 3; ++part) {
        const qsizetype start = i;
        qint64 value = 0;
        while (i < s.size() && s.at(i) >= QLatin1Char('0') && s.at(i) <= QLatin1Char('9')) {
            // Growth stops once the value reaches INT_MAX, so the products below fit in 64 bits;
            // further digits are still skipped to get to the next point.
            if (value < INT_MAX)
                value = value * 10 + (s.at(i).unicode() - '0');
            ++i;
        }
        // A part without digits ends the reading and leaves the rest 0: 10.x gives 100000, and a
        // text that does not start with a digit gives 0.
        if (i == start)
            break;
        parts[part] = value;
        if (i >= s.size() || s.at(i) != QLatin1Char('.'))
            break;
        ++i;
    }
    // 10.11.6-MariaDB-log gives 100000 + 1100 + 6 = 101106. An oversized result is held at
    // INT_MAX, so it still compares as newer.
    const qint64 packed = parts[0] * 10000 + parts[1] * 100 + parts[2];
    return packed > INT_MAX ? INT_MAX : static_cast<int>(packed);
}

bool DbIsMariaDBInfo(const QString &serverInfo)
{
    // Goes by the name in the text, not by the number: 10.11.6-MariaDB-log is true, a bare 8.0.36
    // is false.
    return serverInfo.contains(QLatin1String("MariaDB"), Qt::CaseInsensitive);
}
