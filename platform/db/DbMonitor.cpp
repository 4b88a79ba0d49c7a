#include "platform/db/DbMonitor.h"

#include "platform/db/DbScanner.h"

#include <algorithm>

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

QString DbMaskPasswords(const QString &sql, QStringList *secrets)
{
    // Every form masked below has one of these words; a statement without them (the large INSERTs
    // of a script among them) is not read token by token.
    if (!sql.contains(QLatin1String("PASSWORD"), Qt::CaseInsensitive)
        && !sql.contains(QLatin1String("IDENTIFIED"), Qt::CaseInsensitive))
        return sql;
    struct Sig {
        DbToken token;
        QString word; // upper-cased text of a word or symbol
    };
    std::vector<Sig> sig;
    std::vector<const Sig *> masked;
    DbSqlLexer lexer(sql);
    DbToken token;
    while (lexer.Next(token)) {
        if (token.Kind == DbTokenKind::Blank || token.Kind == DbTokenKind::Comment)
            continue;
        Sig s{token, QString()};
        if (token.Kind == DbTokenKind::Word || token.Kind == DbTokenKind::Symbol)
            s.word = sql.mid(token.Start, token.Length).toUpper();
        sig.push_back(s);
    }

    qsizetype statementStart = 0; // index in sig of the current statement's first token
    qsizetype identified = -1;    // index of IDENTIFIED in the current statement
    bool viaPlugin = false;       // IDENTIFIED WITH|VIA seen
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
        if (s.token.Kind != DbTokenKind::String)
            continue;
        auto word = [&](qsizetype i) { return i >= statementStart ? sig[size_t(i)].word : QString(); };
        const QString p1 = word(k - 1), p2 = word(k - 2);
        const bool mask =
            (identified >= 0 && p1 == QLatin1String("BY")) ||
            (identified >= 0 && p1 == QLatin1String("PASSWORD") && p2 == QLatin1String("BY")) ||
            (identified >= 0 && viaPlugin && (p1 == QLatin1String("USING") || p1 == QLatin1String("AS"))) ||
            (p1 == QLatin1String("(") && (p2 == QLatin1String("PASSWORD") || p2 == QLatin1String("OLD_PASSWORD"))) ||
            (p1 == QLatin1String("=") && p2 == QLatin1String("MASTER_PASSWORD")) ||
            (p1 == QLatin1String("=") && word(statementStart) == QLatin1String("SET") &&
             word(statementStart + 1) == QLatin1String("PASSWORD"));
        if (mask)
            masked.push_back(&s);
    }
    if (masked.empty())
        return sql;

    QString out;
    out.reserve(sql.size());
    qsizetype pos = 0;
    for (const Sig *s : masked) {
        const QChar quote = sql.at(s->token.Start);
        if (secrets)
            secrets->append(sql.mid(s->token.Start + 1, s->token.Length - 2));
        out += QStringView(sql).mid(pos, s->token.Start - pos);
        out += quote;
        out += QLatin1String("***");
        out += quote;
        pos = s->token.Start + s->token.Length;
    }
    out += QStringView(sql).mid(pos);
    return out;
}
