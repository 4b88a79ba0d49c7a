#include "platform/db/DbMonitor.h"

#include "platform/db/DbScanner.h"

#include <algorithm>
#include <cctype>

DbMonitor &DbMonitor::Instance()
{
    static DbMonitor monitor;
    return monitor;
}

int DbMonitor::Subscribe(Handler handler)
{
    const int id = m_nextId++;
    m_entries.push_back({id, std::move(handler)});
    return id;
}

void DbMonitor::Unsubscribe(int id)
{
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(), [id](const Entry &e) { return e.id == id; }),
                    m_entries.end());
}

void DbMonitor::Report(const DbSession *session, const QString &sql, bool ok, unsigned errorCode,
                       const QString &errorText)
{
    if (m_entries.empty())
        return;
    DbMonitorEvent event;
    QStringList secrets;
    event.Sql = DbMaskPasswords(sql, &secrets);
    event.Ok = ok;
    event.ErrorCode = errorCode;
    event.Result = ok ? QStringLiteral("OK") : DbMaskSecrets(errorText, secrets);
    event.Session = session;
    // A subscriber may subscribe or unsubscribe while it is called.
    const std::vector<Entry> entries = m_entries;
    for (const Entry &e : entries)
        if (e.handler)
            e.handler(event);
}

QString DbMaskSecrets(const QString &text, const QStringList &secrets)
{
    QString out = text;
    for (const QString &secret : secrets)
        if (!secret.isEmpty())
            out.replace(secret, QStringLiteral("***"));
    return out;
}

namespace {

struct Sig {
    DbToken token;
    QString word; // upper-cased text of a word or symbol; empty for literals
};

// The statement text of an executable comment: after "/*!" or "/*M!" and the server version that
// may follow (five or six digits), up to "*/".
void InnerOfExecutable(const QString &sql, const DbToken &token, qsizetype *start, qsizetype *end)
{
    const qsizetype tokenEnd = token.Start + token.Length;
    qsizetype i = token.Start + (sql.at(token.Start + 2) == QLatin1Char('M') ? 4 : 3);
    qsizetype digits = 0;
    while (i + digits < tokenEnd && sql.at(i + digits).isDigit())
        ++digits;
    if (digits == 5 || digits == 6)
        i += digits;
    *start = i;
    *end = QStringView(sql).mid(token.Start, token.Length).endsWith(QLatin1String("*/")) ? tokenEnd - 2 : tokenEnd;
}

// The tokens that carry meaning, in order: blanks and ignored comments left out, the statement text
// of executable comments read as if it stood outside them.
std::vector<Sig> Significant(const QString &sql)
{
    std::vector<Sig> sig;
    const auto add = [&](const DbToken &token, qsizetype offset) {
        Sig s{token, QString()};
        s.token.Start += offset;
        if (token.Kind == DbTokenKind::Word || token.Kind == DbTokenKind::Symbol)
            s.word = sql.mid(s.token.Start, s.token.Length).toUpper();
        sig.push_back(std::move(s));
    };
    DbSqlLexer lexer(sql);
    DbToken token;
    while (lexer.Next(token)) {
        if (token.Kind == DbTokenKind::Blank || token.Kind == DbTokenKind::Comment)
            continue;
        if (token.Kind != DbTokenKind::Executable) {
            add(token, 0);
            continue;
        }
        qsizetype start = 0, end = 0;
        InnerOfExecutable(sql, token, &start, &end);
        const QString inner = sql.mid(start, end - start);
        DbSqlLexer innerLexer(inner);
        DbToken t;
        while (innerLexer.Next(t))
            if (t.Kind != DbTokenKind::Blank && t.Kind != DbTokenKind::Comment)
                add(t, start);
    }
    return sig;
}

bool IsNumberLiteral(const QString &word)
{
    // 0x.. and 0b.. literals: a value written in hexadecimal or bits.
    if (word.size() < 3 || word.at(0) != QLatin1Char('0') || (word.at(1) != QLatin1Char('X') && word.at(1) != QLatin1Char('B')))
        return false;
    for (qsizetype i = 2; i < word.size(); ++i)
        if (!isxdigit(word.at(i).toLatin1()))
            return false;
    return true;
}

// The last token of the literal that starts at k: a string with its character-set introducer
// (_utf8mb4'..') or prefix (N'..', X'..', B'..'), the strings written next to it that the server
// joins into one ('a' 'b'), or a 0x../0b.. number. -1 when no literal starts at k.
qsizetype LiteralEnd(const std::vector<Sig> &sig, qsizetype k)
{
    const qsizetype n = qsizetype(sig.size());
    const auto kind = [&](qsizetype i) { return i < n ? sig[size_t(i)].token.Kind : DbTokenKind::Blank; };
    const Sig &s = sig[size_t(k)];
    if (s.token.Kind == DbTokenKind::Word) {
        if (IsNumberLiteral(s.word))
            return k;
        const bool introducer = s.word.size() > 1 && s.word.at(0) == QLatin1Char('_');
        const bool prefix = (s.word == QLatin1String("N") || s.word == QLatin1String("X") || s.word == QLatin1String("B"))
                            && kind(k + 1) == DbTokenKind::String
                            && s.token.Start + s.token.Length == sig[size_t(k + 1)].token.Start;
        if (introducer && kind(k + 1) == DbTokenKind::Word && IsNumberLiteral(sig[size_t(k + 1)].word))
            return k + 1;
        if (!(introducer || prefix) || kind(k + 1) != DbTokenKind::String)
            return -1;
        ++k;
    } else if (s.token.Kind != DbTokenKind::String) {
        return -1;
    }
    while (kind(k + 1) == DbTokenKind::String)
        ++k;
    return k;
}

} // namespace

QString DbMaskPasswords(const QString &sql, QStringList *secrets)
{
    // Every form masked below has one of these words; a statement without them (the large INSERTs
    // of a script among them) is not read token by token.
    if (!sql.contains(QLatin1String("PASSWORD"), Qt::CaseInsensitive)
        && !sql.contains(QLatin1String("IDENTIFIED"), Qt::CaseInsensitive))
        return sql;
    const std::vector<Sig> sig = Significant(sql);
    struct Span {
        qsizetype first, last; // tokens of one masked literal
    };
    std::vector<Span> masked;

    qsizetype statementStart = 0; // index in sig of the current statement's first token
    qsizetype identified = -1;    // index of IDENTIFIED in the current statement
    bool viaPlugin = false;       // IDENTIFIED WITH|VIA seen
    const auto word = [&](qsizetype i) { return i >= statementStart && i < qsizetype(sig.size()) ? sig[size_t(i)].word : QString(); };
    const auto startsWith = [&](std::initializer_list<const char *> words) {
        qsizetype i = statementStart;
        for (const char *w : words)
            if (word(i++) != QLatin1String(w))
                return false;
        return true;
    };
    for (qsizetype k = 0; k < qsizetype(sig.size()); ++k) {
        const Sig &s = sig[size_t(k)];
        if (s.word == QLatin1String(";")) {
            statementStart = k + 1;
            identified = -1;
            viaPlugin = false;
            continue;
        }
        if (s.word == QLatin1String("IDENTIFIED")) {
            identified = k;
            continue;
        }
        if (identified >= 0 && k == identified + 1 && (s.word == QLatin1String("WITH") || s.word == QLatin1String("VIA")))
            viaPlugin = true;
        const qsizetype end = LiteralEnd(sig, k);
        if (end < 0)
            continue;
        const QString p1 = word(k - 1), p2 = word(k - 2);
        const bool setPassword = startsWith({"SET", "PASSWORD"});
        const bool server = startsWith({"CREATE", "SERVER"}) || startsWith({"CREATE", "OR", "REPLACE", "SERVER"})
                            || startsWith({"ALTER", "SERVER"});
        const bool mask =
            (identified >= 0 && p1 == QLatin1String("BY")) ||
            (identified >= 0 && p1 == QLatin1String("PASSWORD") && p2 == QLatin1String("BY")) ||
            (identified >= 0 && viaPlugin && (p1 == QLatin1String("USING") || p1 == QLatin1String("AS"))) ||
            ((identified >= 0 || setPassword) && p1 == QLatin1String("REPLACE")) ||
            (p1 == QLatin1String("(") && (p2 == QLatin1String("PASSWORD") || p2 == QLatin1String("OLD_PASSWORD"))) ||
            (p1 == QLatin1String("=") && (p2 == QLatin1String("MASTER_PASSWORD") || p2 == QLatin1String("SOURCE_PASSWORD"))) ||
            (p1 == QLatin1String("=") && p2 == QLatin1String("PASSWORD") && startsWith({"START"})) ||
            (p1 == QLatin1String("=") && setPassword) ||
            (server && p1 == QLatin1String("PASSWORD"));
        if (mask)
            masked.push_back({k, end});
        k = end;
    }
    if (masked.empty())
        return sql;

    QString out;
    out.reserve(sql.size());
    qsizetype pos = 0;
    for (const Span &span : masked) {
        const DbToken &first = sig[size_t(span.first)].token, &last = sig[size_t(span.last)].token;
        QChar quote;
        for (qsizetype i = span.first; i <= span.last; ++i) {
            const DbToken &t = sig[size_t(i)].token;
            if (t.Kind == DbTokenKind::String) {
                const QChar q = sql.at(t.Start);
                if (quote.isNull())
                    quote = q;
                // An unterminated literal runs to the end of the text.
                const bool closed = t.Length >= 2 && sql.at(t.Start + t.Length - 1) == q;
                if (secrets)
                    secrets->append(sql.mid(t.Start + 1, t.Length - (closed ? 2 : 1)));
            } else if (secrets && IsNumberLiteral(sig[size_t(i)].word)) {
                secrets->append(sql.mid(t.Start, t.Length));
            }
        }
        if (quote.isNull())
            quote = QLatin1Char('\'');
        out += QStringView(sql).mid(pos, first.Start - pos);
        out += quote;
        out += QLatin1String("***");
        out += quote;
        pos = last.Start + last.Length;
    }
    out += QStringView(sql).mid(pos);
    return out;
}
