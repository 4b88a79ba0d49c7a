/*
 * Lists the views, routines, triggers and events of a database, fetches their CREATE texts and
 * works out from view texts how the views depend on one another and on functions.
 * ListDatabaseObjects gives entries of kind and name; ReadObjectDefinition turns such an entry
 * into the server's text. ObjectDefiner, ViewCreationOrder and ViewsCallingFunctions then work on
 * plain text and need no session. The analyses of view texts share one way of tokenizing that
 * drops blanks and comments, so a name's meaning can be told from its direct neighbours.
 */
#include "model/MySQLObjects.h"

#include "model/MySQLDatabase.h"
#include "model/MySQLHelpers.h"
#include "model/MySQLTables.h"
#include "platform/db/DbError.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbScanner.h"
#include "platform/db/DbText.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <functional>
#include <optional>

// UDF and Function share one keyword, so the mapping cannot be reversed for FUNCTION without
// choosing. RoutineKind compares these words with the server's ROUTINE_TYPE, so their spelling
// matters beyond the SQL they go into. A value outside the enumeration gives a null string.
QString ObjectKindKeyword(TMyObjectKind kind)
{
    switch (kind) {
    case TMyObjectKind::Table:
        return QStringLiteral("TABLE");
    case TMyObjectKind::UDF:
    case TMyObjectKind::Function:
        return QStringLiteral("FUNCTION");
    case TMyObjectKind::View:
        return QStringLiteral("VIEW");
    case TMyObjectKind::Procedure:
        return QStringLiteral("PROCEDURE");
    case TMyObjectKind::Package:
        return QStringLiteral("PACKAGE");
    case TMyObjectKind::PackageBody:
        return QStringLiteral("PACKAGE BODY");
    case TMyObjectKind::Trigger:
        return QStringLiteral("TRIGGER");
    case TMyObjectKind::Event:
        return QStringLiteral("EVENT");
    }
    return QString();
}

namespace {

Qt::CaseSensitivity NameRule(const TMyDatabase &db)
{
    return db.LowerCaseNames() ? Qt::CaseInsensitive : Qt::CaseSensitive;
}

// Reverses ObjectKindKeyword for the four kinds that information_schema.ROUTINES is asked for. An
// unknown type gives no value, and the caller then skips the row instead of filing it under a
// wrong kind.
std::optional<TMyObjectKind> RoutineKind(const QString &type)
{
    for (TMyObjectKind kind : {TMyObjectKind::Procedure, TMyObjectKind::Function, TMyObjectKind::Package,
                               TMyObjectKind::PackageBody})
        if (type.compare(ObjectKindKeyword(kind), Qt::CaseInsensitive) == 0)
            return kind;
    return std::nullopt;
}

// With blanks and comments dropped, the token at i + 1 is the next meaningful one, so "`db` . `t`"
// is seen as qualified just like "`db`.`t`". The tokens hold positions, not text: pass the same
// string on to IsSymbol and Unquoted.
QList<DbToken> Tokens(const QString &text)
{
    QList<DbToken> out;
    DbSqlLexer lexer(text);
    DbToken token;
    while (lexer.Next(token))
        if (token.Kind != DbTokenKind::Blank && token.Kind != DbTokenKind::Comment)
            out << token;
    return out;
}

bool IsSymbol(const QString &text, const DbToken &token, QChar c)
{
    return token.Kind == DbTokenKind::Symbol && token.Length == 1 && text.at(token.Start) == c;
}

// Needs a token of at least two characters, its quotes; the callers test Length first. A doubled
// backtick inside becomes one: "`a``b`" gives a`b.
QString Unquoted(const QString &text, const DbToken &token)
{
    return text.mid(token.Start + 1, token.Length - 2).replace(QStringLiteral("``"), QStringLiteral("`"));
}

// The text without the database's name before the names of its own objects ("`db`.`t`" becomes
// "`t`").
QString WithoutDatabase(const QString &text, const QString &database, Qt::CaseSensitivity rule)
{
    const QList<DbToken> tokens = Tokens(text);
    QString out;
    qsizetype from = 0;
    // Stops one short of the end, because a qualifier needs a dot behind it.
    for (qsizetype i = 0; i + 1 < tokens.size(); ++i) {
        const DbToken &t = tokens.at(i);
        if (t.Kind != DbTokenKind::QuotedName || t.Length < 2 || !IsSymbol(text, tokens.at(i + 1), QLatin1Char('.'))
            || Unquoted(text, t).compare(database, rule) != 0)
            continue;
        // Copies what stands before the qualifier and resumes behind the dot. In "from `db`.`t`"
        // the name starts at 5 and the dot is at 9, so "from " is copied and copying goes on at
        // 10.
        out += QStringView(text).mid(from, t.Start - from);
        from = tokens.at(i + 1).Start + 1;
        ++i;
    }
    // When nothing matched, from is still 0 and this copies the whole text unchanged.
    out += QStringView(text).mid(from);
    return out;
}

} // namespace

QList<TMyDatabaseObject> ListDatabaseObjects(TMyDatabase &db, DbSession &session)
{
    QList<TMyDatabaseObject> out;
    // The view names come from the last LoadTables, not from a query here, so they are as fresh as
    // that listing.
    for (const QString &view : db.Tables()->ViewNames())
        out << TMyDatabaseObject{TMyObjectKind::View, view, QString(), QString()};
    const int version = db.ServerVersion();
    const QString name = db.GetName();
    const QString from = DbQuoteIdentifier(name);
    // One query object serves the kinds in turn; the row callbacks capture it and read its current
    // row.
    DbQuery q(&session);
    // Kind by kind: a refusal of one (no right to see events) leaves the others.
    const auto list = [&](TMyObjectKind kind, const QString &sql, const std::function<void()> &row) {
        try {
            for (q.Open(sql); !q.Eof(); q.Next())
                row();
            q.Close();
        } catch (const EDatabaseError &e) {
            // Closed on failure too, because the next kind opens its statement on the same query.
            // Rows added before the error stay in the list, with the nameless entry behind them.
            q.Close();
            out << TMyDatabaseObject{kind, QString(), QString(), e.Message()};
        }
    };
    // A single query brings procedures, functions, packages and package bodies. A refusal is
    // therefore reported as one entry of kind Procedure that stands for the four.
    if (version >= MyVersion::StoredRoutines)
        // The schema compares without case here; the rows are kept by the server's rule for names.
        list(TMyObjectKind::Procedure,
             QStringLiteral("SELECT ROUTINE_SCHEMA, ROUTINE_TYPE, ROUTINE_NAME FROM information_schema.ROUTINES "
                            "WHERE ROUTINE_SCHEMA = %1 ORDER BY ROUTINE_TYPE, ROUTINE_NAME")
                 .arg(DbQuoteString(name, &session)),
             [&] {
                 const std::optional<TMyObjectKind> kind = RoutineKind(q.AsString(1));
                 // A server that tells "shop" from "Shop" may return the routines of both here;
                 // this comparison keeps those of the wanted database.
                 if (kind && q.AsString(0).compare(name, NameRule(db)) == 0)
                     out << TMyDatabaseObject{*kind, q.AsString(2), QString(), QString()};
             });
    // SHOW TRIGGERS gives the trigger's name in column 0 and its table in column 2; column 1 is
    // the event that fires it.
    if (version >= MyVersion::ShowCreateTrigger)
        list(TMyObjectKind::Trigger, QStringLiteral("SHOW TRIGGERS FROM %1").arg(from),
             [&] { out << TMyDatabaseObject{TMyObjectKind::Trigger, q.AsString(0), q.AsString(2), QString()}; });
    // SHOW EVENTS begins with the database, so the name is in column 1.
    if (version >= MyVersion::Events)
        list(TMyObjectKind::Event, QStringLiteral("SHOW EVENTS FROM %1").arg(from),
             [&] { out << TMyDatabaseObject{TMyObjectKind::Event, q.AsString(1), QString(), QString()}; });
    return out;
}

// The stretch between CREATE and DEFINER may hold no quote character, so the search cannot run
// past a quoted object name into a body that happens to contain DEFINER=. From "CREATE
// DEFINER=`shop`@`localhost` VIEW `v`" the captured group is "`shop`@`localhost`", quotes
// included.
QString ObjectDefiner(const QString &createText)
{
    // The clause stands in the head, before the object's name and body; each part of the account
    // is a quoted name (its quote doubled inside) or a bare word.
    static const QRegularExpression definer(QStringLiteral(
        R"(^\s*CREATE\b[^`'"]*?\bDEFINER\s*=\s*((?:`(?:[^`]|``)*`|'(?:[^']|'')*'|[\w$.%-]+)(?:\s*@\s*(?:`(?:[^`]|``)*`|'(?:[^']|'')*'|[\w$.%-]+))?))"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = definer.match(createText);
    return match.hasMatch() ? match.captured(1) : QString();
}

TMyObjectDefinition ReadObjectDefinition(TMyDatabase &db, DbSession &session, const TMyDatabaseObject &object)
{
    // Qualified, so that the session's current database does not matter.
    const QString name = DbQuoteIdentifier(db.GetName()) + QLatin1Char('.') + DbQuoteIdentifier(object.Name);
    DbQuery q(&session);
    q.Open(QStringLiteral("SHOW CREATE %1 %2").arg(ObjectKindKeyword(object.Kind), name));
    TMyObjectDefinition out;
    // The CREATE text moves with the kind. Views have name and text; routines and triggers put the
    // SQL mode between them; events put SQL mode and time zone there, which makes it column 3.
    int text = 2;
    if (object.Kind == TMyObjectKind::View)
        text = 1;
    else if (object.Kind == TMyObjectKind::Event)
        text = 3;
    if (!q.Eof() && q.FieldCount() > text) {
        // The server answers NULL for a routine whose body the account may not read. It becomes an
        // empty text here and so ends in the exception below.
        out.Create = q.IsNull(text) ? QString() : q.AsString(text);
        if (object.Kind != TMyObjectKind::View)
            out.SqlMode = q.AsString(1);
        if (object.Kind == TMyObjectKind::Event)
            out.TimeZone = q.AsString(2);
    }
    q.Close();
    if (out.Create.isEmpty())
        throw EDatabaseError(QStringLiteral("The server does not show the definition of %1 %2")
                                 .arg(ObjectKindKeyword(object.Kind).toLower(), DbQuoteIdentifier(object.Name)));
    // The server writes a view's names with their database. The other kinds keep their text
    // exactly as it came.
    if (object.Kind == TMyObjectKind::View)
        out.Create = WithoutDatabase(out.Create, db.GetName(), NameRule(db));
    return out;
}

namespace {

// For each view, the views its text reads.
QList<QList<int>> ViewReads(const QStringList &names, const QStringList &texts, bool caseSensitive)
{
    const auto key = [caseSensitive](const QString &name) { return caseSensitive ? name : name.toCaseFolded(); };
    QHash<QString, int> index;
    // Runs backwards so that the lowest index wins when two names have the same key: for "V" and
    // "v" without case, index 1 goes in first and 0 then replaces it.
    for (int i = int(names.size()) - 1; i >= 0; --i)
        index.insert(key(names.at(i)), i);

    // The views each text reads: names in backticks that are neither qualified by another name, nor
    // an alias after AS, nor a function before "(".
    QList<QList<int>> reads(names.size());
    // There may be fewer texts than names; a view without a text reads nothing.
    for (int i = 0; i < names.size() && i < texts.size(); ++i) {
        const QString &text = texts.at(i);
        const QList<DbToken> tokens = Tokens(text);
        for (qsizetype t = 0; t < tokens.size(); ++t) {
            const DbToken &token = tokens.at(t);
            if (token.Kind != DbTokenKind::QuotedName || token.Length < 2)
                continue;
            if (t > 0) {
                const DbToken &before = tokens.at(t - 1);
                if (IsSymbol(text, before, QLatin1Char('.'))
                    || (before.Kind == DbTokenKind::Word
                        && QStringView(text).mid(before.Start, before.Length).compare(QLatin1String("AS"), Qt::CaseInsensitive) == 0))
                    continue;
            }
            if (t + 1 < tokens.size() && IsSymbol(text, tokens.at(t + 1), QLatin1Char('(')))
                continue;
            // Names that belong to no view of the list give -1. A view's own name is left out, and
            // a view read several times is entered once.
            const int j = index.value(key(Unquoted(text, token)), -1);
            if (j >= 0 && j != i && !reads[i].contains(j))
                reads[i] << j;
        }
    }
    return reads;
}

} // namespace

// Places a view's sources before the view, depth first. If a reads c and c reads b, placing a (0)
// first places c (2), which first places b (1), and the order is 1, 2, 0.
QList<int> ViewCreationOrder(const QStringList &names, const QStringList &texts, bool caseSensitive)
{
    const QList<QList<int>> reads = ViewReads(names, texts, caseSensitive);
    QList<int> order;
    QList<char> state(names.size(), 0); // 0 not met, 1 being placed, 2 placed
    const std::function<void(int)> place = [&](int i) {
        // State 1 returns here as well as state 2. That ends the recursion when views name each
        // other in a circle.
        if (state[i] != 0)
            return;
        state[i] = 1;
        for (int j : std::as_const(reads[i]))
            place(j);
        state[i] = 2;
        order << i;
    };
    for (int i = 0; i < names.size(); ++i)
        place(i);
    return order;
}

QList<bool> ViewsCallingFunctions(const QStringList &names, const QStringList &texts, const QStringList &functions,
                                  bool caseSensitive)
{
    QSet<QString> called;
    for (const QString &function : functions)
        called.insert(function.toCaseFolded());
    QList<bool> calling(names.size(), false);
    if (called.isEmpty())
        return calling;
    for (int i = 0; i < names.size() && i < texts.size(); ++i) {
        const QString &text = texts.at(i);
        const QList<DbToken> tokens = Tokens(text);
        // Ends at the first call found, since one is enough. The last token is not looked at,
        // because a call needs "(" behind its name.
        for (qsizetype t = 0; t + 1 < tokens.size() && !calling[i]; ++t) {
            const DbToken &token = tokens.at(t);
            if (!IsSymbol(text, tokens.at(t + 1), QLatin1Char('(')) || (t > 0 && IsSymbol(text, tokens.at(t - 1), QLatin1Char('.'))))
                continue;
            QString name;
            if (token.Kind == DbTokenKind::QuotedName && token.Length >= 2)
                name = Unquoted(text, token);
            else if (token.Kind == DbTokenKind::Word)
                name = text.mid(token.Start, token.Length);
            calling[i] = !name.isEmpty() && called.contains(name.toCaseFolded());
        }
    }
    // A view that reads a calling view calls the function too, however deep.
    const QList<QList<int>> reads = ViewReads(names, texts, caseSensitive);
    // Repeats until a pass changes nothing. If c calls a function, b reads c and a reads b, listed
    // as a, b, c, the first pass marks b, the second a, and the third ends the loop. Marks are not
    // taken back, so the loop ends with circles too.
    for (bool grew = true; grew;) {
        grew = false;
        for (int i = 0; i < names.size(); ++i)
            for (int j : reads.at(i))
                if (!calling[i] && calling[j])
                    calling[i] = grew = true;
    }
    return calling;
}
