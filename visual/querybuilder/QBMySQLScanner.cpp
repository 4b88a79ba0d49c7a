/*
 * Adapts the generic SQL scanner to MySQL by answering the questions its overridable methods ask:
 * which characters form names, where quoted text ends, which words are keywords, functions or
 * literals, and how a value is written as a string. Several methods only widen the generic rule
 * and call the base class for the rest. IsQuoteEnd, DecodeQuoted and QuoteString must agree on one
 * set of escapes, since they find the end of a literal, read its value and write a new one. Names
 * in back quotes stay outside the backslash rules. Only InitBooleans changes the object; the other
 * methods just compute answers.
 */
#include "visual/querybuilder/QBMySQLScanner.h"

#include "platform/db/DbText.h"

bool TQBMySQLScanner::IsIdentQuote(QChar c) const
{
    return c == QLatin1Char('`');
}

// Adds the dollar sign to what the base class accepts, so a name such as a$b is read as one word.
bool TQBMySQLScanner::IsIdentChar(QChar c) const
{
    return c == QLatin1Char('$') || TQBSQLScanner::IsIdentChar(c);
}

// The first character of a name has its own rule beside IsIdentChar. The dollar sign has to pass
// both, or $tmp would not be taken as a name from its start.
bool TQBMySQLScanner::IsIdentStart(QChar c) const
{
    return c == QLatin1Char('$') || TQBSQLScanner::IsIdentStart(c);
}

QChar TQBMySQLScanner::IdentQuoteChar() const
{
    return QLatin1Char('`');
}

bool TQBMySQLScanner::QuoteAliases() const
{
    return QuoteIdentifiers();
}

// Decides whether c closes the quoted text, with S as the text read before it. The decision needs
// both sides of c: Next shows whether a doubled mark begins here, and the tail of S shows whether
// c is the second half of one or is escaped.
bool TQBMySQLScanner::IsQuoteEnd(QChar c, QStringView S, QChar Quote, QChar Next) const
{
    // The first mark of a doubled pair never closes; the pair is settled when its second mark
    // comes up as c.
    if (c != Quote || Next == Quote)
        return false;
    qsizetype i = S.size() - 1;
    qsizetype marks = 0;
    // Counts the marks directly before c. In it''s the second mark finds one before it, an odd
    // count, so the text goes on.
    while (i >= 0 && S.at(i) == c)
        --i, ++marks;
    // Backslashes count in strings only; in a back-quoted name a backslash is an ordinary
    // character.
    if (!IsIdentQuote(Quote)) {
        qsizetype backslashes = 0;
        while (i >= 0 && S.at(i) == QLatin1Char('\\'))
            --i, ++backslashes;
        // An odd run of backslashes escapes the first mark of the run (or c itself).
        if (backslashes % 2)
            --marks;
    }
    return marks >= 0 && marks % 2 == 0;
}

// One comma-separated list built from two literals. The first must keep its trailing comma, or its
// last word would merge with the first word of the second.
QString TQBMySQLScanner::KeywordsText() const
{
    return QStringLiteral(
               "ACTION,ADD,AGGREGATE,ALL,ALTER,AFTER,AND,AS,ASC,AVG_ROW_LENGTH,AUTO_INCREMENT,BETWEEN,BIGINT,BIT,"
               "BINARY,BLOB,BOOL,BOTH,BY,CASCADE,CASE,CHAR,CHARACTER,CHANGE,CHECK,CHECKSUM,COLUMN,COLUMNS,COMMENT,"
               "CONSTRAINT,CREATE,CROSS,CURRENT_DATE,CURRENT_TIME,CURRENT_TIMESTAMP,DATA,DATABASE,DATABASES,DATE,"
               "DATETIME,DAY,DAY_HOUR,DAY_MINUTE,DAY_SECOND,DAYOFMONTH,DAYOFWEEK,DAYOFYEAR,DEC,DECIMAL,DEFAULT,"
               "DELAYED,DELAY_KEY_WRITE,DELETE,DESC,DESCRIBE,DISTINCT,DISTINCTROW,DOUBLE,DROP,END,ELSE,ESCAPE,"
               "ESCAPED,ENCLOSED,ENUM,EXPLAIN,EXISTS,FIELDS,FILE,FIRST,FLOAT,FLOAT4,FLOAT8,FLUSH,FOREIGN,FROM,FOR,"
               "FULL,FUNCTION,GLOBAL,GRANT,GRANTS,GROUP,HAVING,HEAP,HIGH_PRIORITY,HOUR,HOUR_MINUTE,HOUR_SECOND,"
               "HOSTS,IDENTIFIED,IGNORE,IN,INDEX,INFILE,INNER,INSERT,INSERT_ID,INT,INTEGER,INTERVAL,INT1,INT2,INT3,"
               "INT4,INT8,INTO,IS,ISAM,JOIN,KEY,KEYS,KILL,LAST_INSERT_ID,LEADING,LEFT,LENGTH,LIKE,LINES,LIMIT,LOAD,"
               "LOCAL,LOCK,LOGS,LONG,LONGBLOB,LONGTEXT,LOW_PRIORITY,MAX,MAX_ROWS,MATCH,MEDIUMBLOB,MEDIUMTEXT,"
               "MEDIUMINT,MIDDLEINT,MIN_ROWS,MINUTE,MINUTE_SECOND,MODIFY,MONTH,MONTHNAME,MYISAM,NATURAL,NUMERIC,NO,"
               "NOT,NULL,ON,OPTIMIZE,OPTION,OPTIONALLY,OR,ORDER,OUTER,OUTFILE,PACK_KEYS,PARTIAL,PRECISION,PRIMARY,"
               "PROCEDURE,PROCESS,PROCESSLIST,PRIVILEGES,READ,REAL,REFERENCES,RELOAD,REGEXP,RENAME,REPLACE,RESTRICT,"
               "RETURNS,REVOKE,RIGHT,RLIKE,ROW,ROWS,SECOND,SELECT,SET,SHOW,SHUTDOWN,SMALLINT,SONAME,SQL_BIG_TABLES,"
               "SQL_BIG_SELECTS,SQL_LOW_PRIORITY_UPDATES,SQL_LOG_OFF,SQL_LOG_UPDATE,SQL_SELECT_LIMIT,"
               "SQL_SMALL_RESULT,SQL_BIG_RESULT,SQL_WARNINGS,STRAIGHT_JOIN,STARTING,STATUS,STRING,TABLE,TABLES,"
               "TEMPORARY,TERMINATED,TEXT,THEN,TIME,TIMESTAMP,TINYBLOB,TINYTEXT,TINYINT,TRAILING,TO,TYPE,USE,USING,"
               "UNIQUE,UNLOCK,UNSIGNED,UPDATE,USAGE,VALUES,VARCHAR,VARIABLES,VARYING,VARBINARY,WITH,WRITE,WHEN,"
               "WHERE,YEAR_MONTH,ZEROFILL,") +
           // The words current servers reserve besides (TRUE and FALSE are the boolean literals), so that a
           // statement the builder cannot read fails at them instead of taking them for names.
           QStringLiteral(
               "ACCESSIBLE,ANALYZE,ASENSITIVE,BEFORE,CALL,COLLATE,CONDITION,CONTINUE,CONVERT,CURRENT_ROLE,"
               "CURRENT_USER,CURSOR,DAY_MICROSECOND,DECLARE,DELETE_DOMAIN_ID,DETERMINISTIC,DIV,DO_DOMAIN_IDS,DUAL,"
               "EACH,ELSEIF,EXCEPT,EXIT,FETCH,FORCE,FULLTEXT,HOUR_MICROSECOND,IF,IGNORE_DOMAIN_IDS,INTERSECT,INOUT,"
               "INSENSITIVE,ITERATE,LEAVE,LINEAR,LOCALTIME,LOCALTIMESTAMP,LOOP,MASTER_SSL_VERIFY_SERVER_CERT,"
               "MASTER_DEMOTE_TO_REPLICA,MASTER_DEMOTE_TO_SLAVE,MAXVALUE,MINUTE_MICROSECOND,MOD,MODIFIES,"
               "NO_WRITE_TO_BINLOG,OFFSET,OUT,OVER,PAGE_CHECKSUM,PARSE_VCOL_EXPR,PARTITION,PORTION,PURGE,RANGE,"
               "READ_WRITE,READS,RECURSIVE,RELEASE,REPEAT,REQUIRE,RESIGNAL,RETURN,RETURNING,ROW_NUMBER,SCHEMAS,"
               "SECOND_MICROSECOND,SENSITIVE,SEPARATOR,SIGNAL,SPATIAL,SPECIFIC,REF_SYSTEM_ID,SQL,SQLEXCEPTION,"
               "SQLSTATE,SQLWARNING,SQL_CALC_FOUND_ROWS,SSL,STATS_AUTO_RECALC,STATS_PERSISTENT,STATS_SAMPLE_PAGES,"
               "TRIGGER,UNDO,UNION,UTC_DATE,UTC_TIME,UTC_TIMESTAMP,VARCHARACTER,WHILE,XOR");
}

// Joined in the same way as the keywords, so the comma after VARIANCE is needed. Words such as
// LEFT, IF and CURRENT_DATE stand in both lists on purpose: being a keyword does not stop them
// from being callable.
QString TQBMySQLScanner::FunctionsText() const
{
    return QStringLiteral(
               "BIT_COUNT,IFNULL,NULLIF,IF,DAYOFWEEK,WEEKDAY,DAYOFMONTH,DAYOFYEAR,MONTH,DAYNAME,MONTHNAME,QUARTER,"
               "WEEK,YEAR,YEARWEEK,HOUR,MINUTE,SECOND,PERIOD_ADD,PERIOD_DIFF,DATE_ADD,DATE_SUB,ADDDATE,SUBDATE,"
               "TO_DAYS,FROM_DAYS,DATE_FORMAT,TIME_FORMAT,CURDATE,CURRENT_DATE,CURTIME,CURRENT_TIME,NOW,SYSDATE,"
               "CURRENT_TIMESTAMP,UNIX_TIMESTAMP,FROM_UNIXTIME,SEC_TO_TIME,TIME_TO_SEC,COUNT,AVG,MIN,MAX,SUM,STD,"
               "STDDEV,BIT_OR,BIT_AND,ABS,SIGN,MOD,FLOOR,CEILING,ROUND,EXP,LOG,LOG10,POW,POWER,SQRT,PI,COS,SIN,TAN,"
               "ACOS,ASIN,ATAN,ATAN2,COT,RAND,LEAST,GREATEST,DEGREES,RADIANS,TRUNCATE,DATABASE,USER,SYSTEM_USER,"
               "SESSION_USER,PASSWORD,ENCRYPT,ENCODE,DECODE,MD5,LAST_INSERT_ID,FORMAT,VERSION,CONNECTION_ID,GET_LOCK,"
               "RELEASE_LOCK,BENCHMARK,INET_NTOA,INET_ATON,MASTER_POS_WAIT,ASCII,ORD,CONV,BIN,OCT,HEX,CHAR,CONCAT,"
               "CONCAT_WS,LENGTH,OCTET_LENGTH,CHAR_LENGTH,CHARACTER_LENGTH,LOCATE,POSITION,LOCATE,INSTR,LPAD,RPAD,"
               "LEFT,RIGHT,SUBSTRING,MID,SUBSTRING_INDEX,LTRIM,RTRIM,TRIM,SOUNDEX,SPACE,REPLACE,REPEAT,REVERSE,ELT,"
               "FIELD,FIND_IN_SET,MAKE_SET,EXPORT_SET,LCASE,LOWER,UCASE,UPPER,LOAD_FILE,COALESCE,GROUP_CONCAT,"
               "VARIANCE,") +
           // Reserved words that are also function calls: as keywords alone they could no longer start an
           // expression.
           QStringLiteral("CONVERT,CURRENT_ROLE,CURRENT_USER,LOCALTIME,LOCALTIMESTAMP,UTC_DATE,UTC_TIME,UTC_TIMESTAMP");
}

void TQBMySQLScanner::InitBooleans()
{
    m_trueLiteral = QStringLiteral("TRUE");
    m_falseLiteral = QStringLiteral("FALSE");
}

// The quote mark alone selects the rule: a back-quoted name goes to the generic decoding, and text
// in other marks is unescaped as a MySQL string.
QString TQBMySQLScanner::DecodeQuoted(QStringView Raw, QChar Quote) const
{
    if (IsIdentQuote(Quote))
        return TQBSQLScanner::DecodeQuoted(Raw, Quote);
    return DbUnescapeString(Raw, Quote);
}

// Builds a complete literal, delimiters included, so callers must not add quotes of their own. An
// empty value gives two quotes, and the value it's gives 'it''s'.
QString TQBMySQLScanner::QuoteString(const QString &Value) const
{
    // Quotes doubled; a backslash, NUL and ^Z as the server's escapes, so that no character of the
    // value ends the literal or the statement early.
    QString out;
    // Reserves room for the value and its two delimiters; each escaped character takes one more,
    // and the string grows if needed.
    out.reserve(Value.size() + 2);
    out += QLatin1Char('\'');
    for (const QChar c : Value) {
        switch (c.unicode()) {
        case '\'':
            out += QStringLiteral("''");
            break;
        // A single backslash at the end of a value would otherwise escape the closing quote, so it
        // is written as two.
        case '\\':
            out += QStringLiteral("\\\\");
            break;
        case 0:
            out += QStringLiteral("\\0");
            break;
        case 26:
            out += QStringLiteral("\\Z");
            break;
        default:
            out += c;
        }
    }
    out += QLatin1Char('\'');
    return out;
}

// Tells whether the word S directly before a quote belongs to the literal. The length test keeps a
// lone underscore from counting, and a back quote after the word never makes it an introducer.
bool TQBMySQLScanner::IsLiteralIntroducer(const QString &S, QChar Quote) const
{
    if (TQBSQLScanner::IsLiteralIntroducer(S, Quote))
        return true;
    // A character set introducer: _utf8mb4'text' or _latin1"text".
    return S.size() > 1 && S.at(0) == QLatin1Char('_') && IsIdentifier(S) &&
           (Quote == QLatin1Char('\'') || Quote == QLatin1Char('"'));
}

bool TQBMySQLScanner::IsLiteralWord(const QString &S) const
{
    if (TQBSQLScanner::IsLiteralWord(S))
        return true;
    // A prefix without digits is no literal, so at least three characters are needed: 0x and 0b
    // alone fail here.
    if (S.size() < 3 || S.at(0) != QLatin1Char('0'))
        return false;
    const QStringView digits = QStringView(S).mid(2);
    // Only the lower-case prefix matches, while the digits may be in either case: 0xfF is a
    // literal, 0XFF is not.
    if (S.at(1) == QLatin1Char('x')) {
        for (QChar c : digits) {
            const char16_t u = c.unicode();
            if (!((u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F')))
                return false;
        }
        return true;
    }
    if (S.at(1) == QLatin1Char('b')) {
        for (QChar c : digits)
            if (c != QLatin1Char('0') && c != QLatin1Char('1'))
                return false;
        return true;
    }
    return false;
}
