#include "platform/db/DbScanner.h"

namespace {
bool IsWordChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' ||
           u == '$' || u > 127;
}
} // namespace

qsizetype DbCommentAt(QStringView text, qsizetype from, DbTokenKind *kind)
{
    const qsizetype n = text.size();
    auto at = [&](qsizetype k) { return k < n ? text.at(k) : QChar(); };
    if (from < 0 || from >= n)
        return 0;
    const QChar c = text.at(from);
    if (c == QLatin1Char('#') ||
        (c == QLatin1Char('-') && at(from + 1) == QLatin1Char('-') && (from + 2 >= n || at(from + 2).unicode() <= ' '))) {
        qsizetype end = from;
        while (end < n && text.at(end) != QLatin1Char('\n') && text.at(end) != QLatin1Char('\r'))
            ++end;
        if (kind)
            *kind = DbTokenKind::Comment;
        return end - from;
    }
    if (c == QLatin1Char('/') && at(from + 1) == QLatin1Char('*')) {
        const bool runs = at(from + 2) == QLatin1Char('!') ||
                          (at(from + 2) == QLatin1Char('M') && at(from + 3) == QLatin1Char('!'));
        if (kind)
            *kind = runs ? DbTokenKind::Executable : DbTokenKind::Comment;
        const qsizetype end = text.indexOf(QLatin1String("*/"), from + 2);
        return (end < 0 ? n : end + 2) - from;
    }
    return 0;
}

bool DbSqlLexer::Next(DbToken &token)
{
    const qsizetype n = m_text.size();
    if (m_pos >= n)
        return false;
    const qsizetype start = m_pos;
    const QChar c = m_text.at(m_pos);
    auto at = [&](qsizetype k) { return k < n ? m_text.at(k) : QChar(); };
    DbTokenKind kind;

    if (c.isSpace()) {
        kind = DbTokenKind::Blank;
        while (m_pos < n && m_text.at(m_pos).isSpace())
            ++m_pos;
    } else if (const qsizetype comment = DbCommentAt(m_text, m_pos, &kind)) {
        m_pos += comment;
    } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
        kind = DbTokenKind::String;
        ++m_pos;
        while (m_pos < n) {
            const QChar d = m_text.at(m_pos);
            if (d == QLatin1Char('\\')) {
                m_pos += 2;
            } else if (d == c) {
                if (at(m_pos + 1) == c) {
                    m_pos += 2;
                } else {
                    ++m_pos;
                    break;
                }
            } else {
                ++m_pos;
            }
        }
        if (m_pos > n)
            m_pos = n;
    } else if (c == QLatin1Char('`')) {
        kind = DbTokenKind::QuotedName;
        ++m_pos;
        while (m_pos < n) {
            if (m_text.at(m_pos) == QLatin1Char('`')) {
                if (at(m_pos + 1) == QLatin1Char('`')) {
                    m_pos += 2;
                    continue;
                }
                ++m_pos;
                break;
            }
            ++m_pos;
        }
    } else if (IsWordChar(c)) {
        kind = DbTokenKind::Word;
        while (m_pos < n && IsWordChar(m_text.at(m_pos)))
            ++m_pos;
    } else {
        kind = DbTokenKind::Symbol;
        ++m_pos;
    }
    token.Kind = kind;
    token.Start = start;
    token.Length = m_pos - start;
    return true;
}

void DbSqlScanner::CountLines(const DbToken &token)
{
    const qsizetype end = token.Start + token.Length;
    for (qsizetype i = token.Start; i < end; ++i) {
        const QChar c = m_script.at(i);
        if (c == QLatin1Char('\r')) {
            ++m_line;
            m_afterCR = true;
        } else {
            if (c == QLatin1Char('\n') && !m_afterCR)
                ++m_line;
            m_afterCR = false;
        }
    }
}

bool DbSqlScanner::Next(DbStatementSpan &statement)
{
    DbToken token;
    qsizetype start = -1, end = -1;
    int line = m_line;
    while (m_lexer.Next(token)) {
        if (token.Kind == DbTokenKind::Symbol && m_script.at(token.Start) == QLatin1Char(';')) {
            CountLines(token);
            if (start >= 0)
                break;
            continue;
        }
        const bool content = token.Kind != DbTokenKind::Blank && token.Kind != DbTokenKind::Comment;
        if (content) {
            if (start < 0) {
                start = token.Start;
                line = m_line;
            }
            end = token.Start + token.Length;
        } else if (start >= 0 && token.Kind == DbTokenKind::Comment) {
            // A comment inside a statement stays part of its text.
            end = token.Start + token.Length;
        }
        CountLines(token);
    }
    if (start < 0)
        return false;
    statement.Start = start;
    statement.Length = end - start;
    statement.Text = m_script.mid(start, end - start);
    statement.Line = line;
    return true;
}

QList<DbStatementSpan> DbSqlScanner::Split(const QString &script)
{
    QList<DbStatementSpan> out;
    DbSqlScanner scanner(script);
    DbStatementSpan s;
    while (scanner.Next(s))
        out.append(s);
    return out;
}

QString DbStripComments(const QString &sql)
{
    QString out;
    out.reserve(sql.size());
    DbSqlLexer lexer(sql);
    DbToken token;
    while (lexer.Next(token)) {
        if (token.Kind == DbTokenKind::Comment)
            out += QLatin1Char(' ');
        else
            out += QStringView(sql).mid(token.Start, token.Length);
    }
    return out;
}
