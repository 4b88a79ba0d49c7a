#include "sql/MySQLParser.h"

#include "platform/db/DbScanner.h"

namespace {

// How a classifier row cuts the text before the names.
enum class Cut {
    Prefix,      // the prefix; names of the rest
    UpToFind,    // only when Find stands anywhere: everything up to and including it; names of the rest
    SelectFrom,  // names after the first Find when there is one, else none
    LockList,    // the prefix; the lock list
    Function,    // the prefix; a name followed by no parameter list is a library's function, the
                 // kind of the row; else a stored function, without names
    Nothing,     // no names
};

struct Row {
    const char *Prefix; // upper case; compared with the text's letters a to z made A to Z
    TStatementKind Kind;
    Cut How;
    const char *Find = nullptr;
};

// In this order: the first row whose test holds classifies.
const Row kRows[] = {
    {"CREATE DATABASE IF NOT EXISTS ", skCreateDatabase, Cut::Prefix},
    {"CREATE DATABASE ", skCreateDatabase, Cut::Prefix},
    {"DROP DATABASE IF EXISTS ", skDropDatabase, Cut::Prefix},
    {"DROP DATABASE ", skDropDatabase, Cut::Prefix},
    {"USE ", skUse, Cut::Prefix},
    {"CREATE TABLE IF NOT EXISTS ", skCreateTable, Cut::Prefix},
    {"CREATE TABLE ", skCreateTable, Cut::Prefix},
    {"CREATE TEMPORARY TABLE IF NOT EXISTS ", skCreateTable, Cut::Prefix},
    {"CREATE TEMPORARY TABLE ", skCreateTable, Cut::Prefix},
    {"ALTER IGNORE TABLE ", skAlterTable, Cut::Prefix},
    {"ALTER TABLE ", skAlterTable, Cut::Prefix},
    {"DROP TABLE IF EXISTS ", skDropTable, Cut::Prefix},
    {"DROP TABLE ", skDropTable, Cut::Prefix},
    {"INSERT ", skInsert, Cut::UpToFind, " INTO "},
    {"UPDATE ", skUpdate, Cut::Prefix},
    {"SELECT ", skSelect, Cut::SelectFrom, " FROM "},
    {"DESC ", skDescribe, Cut::Prefix},
    {"DESCRIBE ", skDescribe, Cut::Prefix},
    {"DELETE ", skDelete, Cut::UpToFind, " FROM "},
    {"LOAD DATA ", skLoadData, Cut::UpToFind, " INTO TABLE "},
    {"ANALYZE TABLE ", skAnalyzeTable, Cut::Prefix},
    {"CHECK TABLE ", skCheckTable, Cut::Prefix},
    {"OPTIMIZE TABLE ", skOptimizeTable, Cut::Prefix},
    {"REPAIR TABLE ", skRepairTable, Cut::Prefix},
    {"BACKUP TABLE ", skBackupTable, Cut::Prefix},
    {"RESTORE TABLE ", skRestoreTable, Cut::Prefix},
    {"LOCK TABLES ", skLockTables, Cut::LockList},
    {"UNLOCK TABLES", skUnlockTables, Cut::Nothing},
    {"BEGIN", skBegin, Cut::Nothing},
    {"COMMIT", skCommit, Cut::Nothing},
    {"ROLLBACK", skRollback, Cut::Nothing},
    {"CONNECT", skConnect, Cut::Prefix},
    {"DISCONNECT", skDisconnect, Cut::Nothing},
    {"FLUSH HOSTS", skFlushHosts, Cut::Nothing},
    {"FLUSH LOGS", skFlushLogs, Cut::Nothing},
    {"FLUSH PRIVILEGES", skFlushPrivileges, Cut::Nothing},
    {"FLUSH TABLES WITH READ LOCK", skFlushTablesWithReadLock, Cut::Nothing},
    {"FLUSH TABLES", skFlushTables, Cut::Nothing},
    {"FLUSH STATUS", skFlushStatus, Cut::Nothing},
    {"SHOW ", skShow, Cut::Nothing},
    {"CREATE UNIQUE INDEX ", skCreateIndex, Cut::Prefix},
    {"CREATE FULLTEXT INDEX ", skCreateIndex, Cut::Prefix},
    {"CREATE INDEX ", skCreateIndex, Cut::Prefix},
    {"DROP INDEX ", skDropIndex, Cut::Prefix},
    {"KILL ", skKill, Cut::Nothing},
    {"EXPLAIN", skExplain, Cut::Nothing},
    {"SET", skSet, Cut::Nothing},
    {"CREATE VIEW ", skCreateView, Cut::Nothing},
    {"CREATE PROCEDURE ", skCreateProcedure, Cut::Nothing},
    {"CREATE FUNCTION IF NOT EXISTS ", skCreateFunction, Cut::Function},
    {"CREATE FUNCTION ", skCreateFunction, Cut::Function},
    {"CREATE AGGREGATE FUNCTION IF NOT EXISTS ", skCreateFunction, Cut::Function},
    {"CREATE AGGREGATE FUNCTION ", skCreateFunction, Cut::Function},
    {"CREATE TRIGGER ", skCreateTrigger, Cut::Nothing},
    {"CREATE EVENT ", skCreateEvent, Cut::Nothing},
};

inline char16_t UpperAscii(char16_t u)
{
    return u >= 'a' && u <= 'z' ? char16_t(u - 32) : u;
}

// Whether s holds the upper-case ASCII text at position at, its letters compared in upper case.
bool MatchesAt(QStringView s, qsizetype at, const char *text)
{
    for (qsizetype i = 0; text[i]; ++i) {
        if (at + i >= s.size() || UpperAscii(s[at + i].unicode()) != char16_t(text[i]))
            return false;
    }
    return true;
}

qsizetype FindUpper(QStringView s, const char *text)
{
    const char16_t first = char16_t(text[0]);
    for (qsizetype i = 0; i < s.size(); ++i)
        if (UpperAscii(s[i].unicode()) == first && MatchesAt(s, i, text))
            return i;
    return -1;
}

inline bool IsNameEnd(QChar c)
{
    const char16_t u = c.unicode();
    return u <= ' ' || u == '(' || u == ')' || u == ';' || u == ',';
}

qsizetype SkipBlanks(QStringView s, qsizetype i)
{
    while (i < s.size() && s[i].unicode() <= ' ')
        ++i;
    return i;
}

// One name at i: plain characters and quoted parts up to the first blank, parenthesis, ";" or ","
// outside quotes. i ends after it.
QString ReadName(QStringView s, qsizetype &i)
{
    QString name;
    while (i < s.size()) {
        const QChar c = s[i];
        if (c == QLatin1Char('`') || c == QLatin1Char('"')) {
            ++i;
            while (i < s.size()) {
                if (s[i] == c) {
                    if (i + 1 < s.size() && s[i + 1] == c) {
                        name += c;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                name += s[i++];
            }
            continue;
        }
        if (IsNameEnd(c))
            break;
        name += c;
        ++i;
    }
    return name;
}

// The first position from i whose character outside quotes (`, " or ') ends a run, the end of s
// when none does.
template <class Ends>
qsizetype FindOutsideQuotes(QStringView s, qsizetype i, Ends ends)
{
    QChar quote;
    for (; i < s.size(); ++i) {
        const QChar c = s[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('`') || c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (ends(c)) {
            break;
        }
    }
    return i;
}

// Past a clause's value at i (a word, or a user such as `a b`@'%' or CURRENT_USER()): up to the
// first blank outside quotes, and the blank.
qsizetype SkipValue(QStringView s, qsizetype i)
{
    return SkipBlanks(s, FindOutsideQuotes(s, i, [](QChar c) { return c.unicode() <= ' '; }));
}

// In a CREATE statement's text (blanks made single), where the clauses end that may stand before
// the kind of object: OR REPLACE, ALGORITHM = ..., DEFINER = ..., SQL SECURITY .... -1 for any
// other text.
qsizetype CreateClausesEnd(QStringView s)
{
    if (!MatchesAt(s, 0, "CREATE "))
        return -1;
    qsizetype i = 7;
    for (;;) {
        if (MatchesAt(s, i, "OR REPLACE ")) {
            i += 11;
            continue;
        }
        if (MatchesAt(s, i, "SQL SECURITY ")) {
            i = SkipValue(s, i + 13);
            continue;
        }
        qsizetype at = -1;
        if (MatchesAt(s, i, "ALGORITHM"))
            at = SkipBlanks(s, i + 9);
        else if (MatchesAt(s, i, "DEFINER"))
            at = SkipBlanks(s, i + 7);
        if (at >= 0 && at < s.size() && s[at] == QLatin1Char('=')) {
            i = SkipValue(s, SkipBlanks(s, at + 1));
            continue;
        }
        return i;
    }
}

QStringList Names(QStringView rest)
{
    QStringList names;
    qsizetype i = SkipBlanks(rest, 0);
    for (;;) {
        const QString name = ReadName(rest, i);
        if (!name.isEmpty())
            names << name;
        if (i >= rest.size() || rest[i] != QLatin1Char(','))
            break;
        i = SkipBlanks(rest, i + 1);
    }
    return names;
}

// "t1 READ, t2 AS b WRITE": the first name of each item of the comma list.
QStringList LockNames(QStringView rest)
{
    QStringList names;
    qsizetype i = 0;
    while (i < rest.size()) {
        i = SkipBlanks(rest, i);
        const QString name = ReadName(rest, i);
        if (!name.isEmpty())
            names << name;
        // On to the next comma outside quotes.
        i = FindOutsideQuotes(rest, i, [](QChar c) { return c == QLatin1Char(','); }) + 1;
    }
    return names;
}

} // namespace

void TMyStatement::SetText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    Classify();
}

void TMyStatement::Classify()
{
    // Control characters become blanks, the text is trimmed and each run of blanks made one.
    QString s(m_text.size(), Qt::Uninitialized);
    QChar *out = s.data();
    qsizetype n = 0;
    bool blank = false;
    for (const QChar c : m_text) {
        if (c.unicode() <= ' ') {
            blank = n > 0;
            continue;
        }
        if (blank) {
            out[n++] = QLatin1Char(' ');
            blank = false;
        }
        out[n++] = c;
    }
    s.truncate(n);
    qsizetype from = 0;
    while (from < s.size() && s[from] == QLatin1Char('('))
        ++from;
    QStringView text = QStringView(s).mid(from);
    // A CREATE statement is read as "CREATE" and the kind of object it makes.
    QString created;
    if (const qsizetype end = CreateClausesEnd(text); end > 7) {
        created = QStringLiteral("CREATE ") + text.mid(end).toString();
        text = created;
    }

    Kind = skOther;
    ObjectNames.clear();
    for (const Row &row : kRows) {
        if (!MatchesAt(text, 0, row.Prefix))
            continue;
        const qsizetype prefix = qsizetype(qstrlen(row.Prefix));
        switch (row.How) {
        case Cut::Prefix:
            Kind = row.Kind;
            ObjectNames = Names(text.mid(prefix));
            return;
        case Cut::UpToFind: {
            const qsizetype at = FindUpper(text, row.Find);
            if (at < 0)
                continue;
            Kind = row.Kind;
            ObjectNames = Names(text.mid(at + qsizetype(qstrlen(row.Find))));
            return;
        }
        case Cut::SelectFrom: {
            Kind = row.Kind;
            const qsizetype at = FindUpper(text, row.Find);
            if (at >= 0)
                ObjectNames = Names(text.mid(at + qsizetype(qstrlen(row.Find))));
            return;
        }
        case Cut::LockList:
            Kind = row.Kind;
            ObjectNames = LockNames(text.mid(prefix));
            return;
        case Cut::Function: {
            const QStringView rest = text.mid(prefix);
            qsizetype i = 0;
            const QString name = ReadName(rest, i);
            i = SkipBlanks(rest, i);
            if (name.isEmpty() || (i < rest.size() && rest[i] == QLatin1Char('('))) {
                Kind = skCreateStoredFunction;
                return;
            }
            Kind = row.Kind;
            ObjectNames = {name};
            return;
        }
        case Cut::Nothing:
            Kind = row.Kind;
            return;
        }
    }
}

QStringList TMyStatement::ExtractObjectNames(const QString &rest)
{
    return Names(rest);
}

bool TMyStatement::ReturnsRows() const
{
    switch (Kind) {
    case skSelect:
    case skAnalyzeTable:
    case skCheckTable:
    case skOptimizeTable:
    case skRepairTable:
    case skBackupTable:
    case skRestoreTable:
    case skShow:
    case skDescribe:
    case skExplain:
        return true;
    default:
        return false;
    }
}

TMetaClass TMyStatement::GetMetaClass() const
{
    switch (Kind) {
    case skCreateDatabase:
    case skDropDatabase:
    case skUse:
    case skCommit:
    case skRollback:
        return TMetaClass::Database;
    case skCreateIndex:
    case skDropIndex:
        return TMetaClass::Index;
    case skCreateFunction:
    case skDropFunction:
        return TMetaClass::UDF;
    case skDescribe:
        return TMetaClass::Table;
    default:
        return Kind >= skCreateTable && Kind <= skLockTables ? TMetaClass::Table : TMetaClass::None;
    }
}

bool TMyStatement::IsEmpty() const
{
    for (const QChar c : m_text)
        if (c.unicode() > ' ')
            return false;
    return true;
}

void TMyStatement::AssignPosition(const TMyStatement &source)
{
    EndPos = source.EndPos;
    StartPos = source.StartPos;
    Line = source.Line;
}

QString TMyStatement::NormalizedText(const QString &statement)
{
    QString out;
    out.reserve(statement.size());
    QString breaks;
    bool space = false;
    qsizetype run = -1, runEnd = -1; // words not yet copied, which follow each other without a gap
    DbSqlLexer lexer(statement);
    DbToken token;
    while (lexer.Next(token)) {
        if (token.Kind == DbTokenKind::Blank || token.Kind == DbTokenKind::Comment) {
            if (run >= 0)
                out += QStringView(statement).mid(run, runEnd - run);
            run = -1;
            space = true;
            if (token.Kind == DbTokenKind::Blank)
                for (qsizetype i = token.Start; i < token.Start + token.Length; ++i)
                    if (statement[i] == QLatin1Char('\r') || statement[i] == QLatin1Char('\n'))
                        breaks += statement[i];
            continue;
        }
        if (run < 0) {
            if (space && !out.isEmpty())
                out += breaks.isEmpty() ? QStringLiteral(" ") : breaks;
            space = false;
            breaks.clear();
            run = token.Start;
        }
        runEnd = token.Start + token.Length;
    }
    if (run >= 0)
        out += QStringView(statement).mid(run, runEnd - run);
    return out;
}

void TMyParser::Parse(const QString &text)
{
    m_statements.clear();
    DbSqlScanner scanner(text);
    DbStatementSpan span;
    while (scanner.Next(span)) {
        auto statement = std::make_unique<TMyStatement>();
        statement->SetText(TMyStatement::NormalizedText(span.Text));
        statement->StartPos = span.LeadStart + 1;
        statement->EndPos = span.Start + span.Length + 1;
        statement->Line = span.Line;
        m_statements.push_back(std::move(statement));
    }
}

TMyStatement *TMyParser::Items(int index) const
{
    return index >= 0 && index < Count() ? m_statements[size_t(index)].get() : nullptr;
}

bool TMyParser::HasLaterResultStatement(int index) const
{
    for (int i = std::max(index + 1, 0); i < Count(); ++i)
        if (m_statements[size_t(i)]->ReturnsRows())
            return true;
    return false;
}
