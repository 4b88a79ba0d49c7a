/*
 * Turns a table's foreign keys into SQL clauses and reads them back from the server. Loading
 * starts in ReadFromServer, which collects either CREATE TABLE text or table status comments,
 * empties the list and hands each text to the matching parser; the parsers fill keys through the
 * same setters an editor would use. Those setters log changes, GetAlterSQL turns the log into
 * ALTER TABLE statements, and Apply runs them, then looks up the server's name for a key that was
 * added without one. Most steps ask the database what the server supports, so a key without a
 * database writes no statements and accepts no actions.
 */
#include "model/MySQLForeignKeys.h"

#include "model/MySQLDatabase.h"
#include "model/MySQLLoading.h"
#include "model/MySQLTables.h"
#include "platform/db/DbQuery.h"

namespace {

const QString kCRLF = QStringLiteral("\r\n");

// ---- the words of a CREATE TABLE text ----

struct Token {
    QString Text;
    bool Quoted = false; // a quoted name or literal: never a keyword or a delimiter
};

bool IsQuote(QChar c)
{
    return c == QLatin1Char('`') || c == QLatin1Char('"') || c == QLatin1Char('\'');
}

// Has to include the dot and the parentheses, because the key parser looks for them as tokens of
// their own even where no blank surrounds them.
bool IsDelimiter(QChar c)
{
    static const QString delimiters = QStringLiteral(".,/\\;:(){}[]*+-<=>!~");
    return delimiters.contains(c);
}

// Names come without their quotes (doubled quotes made single), each delimiter is a token of its
// own, and blanks and control characters separate words.
QList<Token> Tokenize(const QString &text)
{
    QList<Token> out;
    const qsizetype n = text.size();
    qsizetype p = 0;
    while (p < n) {
        const QChar c = text.at(p);
        if (c.unicode() < '!') {
            ++p;
        } else if (IsQuote(c)) {
            // The text keeps only what is between the quotes: `a``b` gives a`b, and 'it\'s' gives
            // it's. A quote that is never closed takes the rest of the text and still yields one
            // token.
            Token t{QString(), true};
            for (++p; p < n; ++p) {
                const QChar d = text.at(p);
                if (d == c) {
                    if (p + 1 < n && text.at(p + 1) == c) {
                        t.Text += c;
                        ++p;
                        continue;
                    }
                    ++p;
                    break;
                }
                // In a literal a backslash takes the next character as it stands.
                t.Text += d == QLatin1Char('\\') && c != QLatin1Char('`') && p + 1 < n ? text.at(++p) : d;
            }
            out << t;
        } else if (IsDelimiter(c)) {
            out << Token{QString(c), false};
            ++p;
        } else {
            // A word runs up to the next blank, delimiter or quote, so int(10) becomes four
            // tokens: int, (, 10 and ). The character at the start is already known to be none of
            // these, so each pass moves on by at least one.
            const qsizetype start = p;
            while (p < n && text.at(p).unicode() >= '!' && !IsDelimiter(text.at(p)) && !IsQuote(text.at(p)))
                ++p;
            out << Token{text.mid(start, p - start), false};
        }
    }
    return out;
}

// A position in a token list that can be looked ahead of and put back, which lets a parser try a
// definition and return when it does not fit. The position may run past the end, since Skip does
// not check it; AtEnd and Peek allow for that.
class TokenCursor
{
public:
    explicit TokenCursor(QList<Token> tokens) : m_tokens(std::move(tokens)) {}

    qsizetype Position() const { return m_at; }
    void SetPosition(qsizetype at) { m_at = at; }
    bool AtEnd() const { return m_at >= m_tokens.size(); }
    // Past the end this gives an empty unquoted token, so Is() answers false for any real word and
    // callers need no bounds check of their own. The argument must not lead to a position below
    // zero.
    const Token &Peek(qsizetype ahead = 0) const
    {
        static const Token none;
        const qsizetype at = m_at + ahead;
        return at < m_tokens.size() ? m_tokens.at(at) : none;
    }
    // An unquoted word or delimiter, compared without regard to case.
    bool Is(const char *word, qsizetype ahead = 0) const
    {
        const Token &t = Peek(ahead);
        return !t.Quoted && t.Text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }
    void Skip(qsizetype count = 1) { m_at += count; }
    // Copies the text before moving on. At the end it returns an empty text and still advances, so
    // callers that need a name check Peek first.
    QString Take()
    {
        const QString text = Peek().Text;
        Skip();
        return text;
    }

    // "(" name ["," name]... ")"; false (and somewhere inside) when the text does not follow it.
    bool NameList(QStringList &names)
    {
        if (!Is("("))
            return false;
        Skip();
        while (!AtEnd()) {
            // A name is required here, so "()" and "(a,)" both fail. Quoted names never match
            // Is(), so a column named `)` is still read as a name. Names read before a failure
            // stay in the list.
            if (Is(")") || Is(","))
                return false;
            names << Take();
            if (Is(")")) {
                Skip();
                return true;
            }
            if (!Is(","))
                return false;
            Skip();
        }
        return false;
    }

private:
    QList<Token> m_tokens;
    qsizetype m_at = 0;
};

// The action after ON DELETE or ON UPDATE; an unknown word counts as RESTRICT and is passed over.
TMyReferenceAction TakeAction(TokenCursor &c)
{
    // The two-word actions are tested as pairs, so both words are consumed. Otherwise the second
    // would be left over and end the caller's loop over ON clauses before a following ON UPDATE is
    // seen.
    if (c.Is("NO") && c.Is("ACTION", 1)) {
        c.Skip(2);
        return myraNoAction;
    }
    if (c.Is("SET") && c.Is("NULL", 1)) {
        c.Skip(2);
        return myraSetNull;
    }
    if (c.Is("SET") && c.Is("DEFAULT", 1)) {
        c.Skip(2);
        return myraSetDefault;
    }
    const bool cascade = c.Is("CASCADE");
    c.Skip();
    return cascade ? myraCascade : myraRestrict;
}

// A name of a comment trimmed, without the backticks around it (around "db/table" as a whole too).
QString Unquoted(const QString &text)
{
    // Each end is stripped on its own, because the caller cuts `db/table` at the slash and passes
    // halves with a single backtick: "`db" gives db and "table`" gives table.
    QString name = text.trimmed();
    if (name.startsWith(QLatin1Char('`')))
        name.remove(0, 1);
    if (name.endsWith(QLatin1Char('`')))
        name.chop(1);
    return name;
}

// The entries of a comment's column list ("a b" or "a, b").
QStringList CommentNames(const QString &text)
{
    QStringList names;
    for (const QString &name : TStrings::SplitCommaText(text))
        names << Unquoted(name);
    return names;
}

// Position matters: (a, b) and (b, a) are different lists, as the columns of a foreign key pair up
// with the referenced ones by order.
bool SameNames(const QStringList &a, const QStringList &b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i)
        if (a.at(i).compare(b.at(i), Qt::CaseInsensitive) != 0)
            return false;
    return true;
}

// The name that carries a changed key between its two statements (names are at most 64 long).
QString SwapName(const QString &name)
{
    // 59 characters plus the five of "_swap" make exactly 64, so the longest name still gives a
    // valid one.
    return name.left(59) + QStringLiteral("_swap");
}

} // namespace

// ---- TMyForeignKey ----

TMyDatabase *TMyForeignKey::MyDatabase() const
{
    return dynamic_cast<TMyDatabase *>(GetDatabase());
}

TMyTable *TMyForeignKey::ParentTable() const
{
    return dynamic_cast<TMyTable *>(GetParentObject());
}

// The base class copies what all foreign keys share; the database and the two actions are added
// only when the source is a MySQL key. They are copied straight into the fields, so an action is
// taken over even where SetAction would refuse it.
void TMyForeignKey::Assign(const TPersistent *source)
{
    TMetaForeignKey::Assign(source);
    if (const auto *other = dynamic_cast<const TMyForeignKey *>(source)) {
        m_referenceDatabase = other->m_referenceDatabase;
        m_onDelete = other->m_onDelete;
        m_onUpdate = other->m_onUpdate;
    }
}

// Silently ignores an action the server does not support for the rule (0 for delete, 1 for
// update), and any action while the key has no database. A key must therefore belong to its table
// before its actions are set.
void TMyForeignKey::SetAction(TMyReferenceAction &field, TMyReferenceAction value, int rule)
{
    const TMyDatabase *db = MyDatabase();
    if (value == field || !db || !SupportedReferenceActions(rule, db).contains(value))
        return;
    field = value;
    LogModification(mkChanged);
}

void TMyForeignKey::SetOnDelete(TMyReferenceAction value)
{
    SetAction(m_onDelete, value, 0);
}

void TMyForeignKey::SetOnUpdate(TMyReferenceAction value)
{
    SetAction(m_onUpdate, value, 1);
}

// An unchanged list logs nothing, which keeps a needless drop and re-add of the key out of the
// ALTER script. The comparison respects case and order, so a change of case alone is logged.
void TMyForeignKey::SetFields(const QStringList &names)
{
    if (names == m_fields.List())
        return;
    m_fields.SetList(names);
    LogModification(mkChanged);
}

void TMyForeignKey::SetReferenceFields(const QStringList &names)
{
    if (names == m_referenceFields.List())
        return;
    m_referenceFields.SetList(names);
    LogModification(mkChanged);
}

QString TMyForeignKey::GetColumnList(const TStrings &names) const
{
    const TMyDatabase *db = MyDatabase();
    QStringList quoted;
    for (int i = 0; i < names.Count(); ++i)
        quoted << QuoteReferenceName(names[i], db);
    return quoted.join(QStringLiteral(", "));
}

// The database is written only when it differs from the key's own: a key in shop that refers to
// shop.items gives just the table, one that refers to stock.items gives both names. Whether Shop
// and shop are the same follows the server's handling of lower case names.
QString TMyForeignKey::GetReferenceText() const
{
    const TMyDatabase *db = MyDatabase();
    const QString table = QuoteReferenceName(m_referenceTable, db);
    if (m_referenceDatabase.isEmpty())
        return table;
    const Qt::CaseSensitivity cs = db && db->LowerCaseNames() ? Qt::CaseInsensitive : Qt::CaseSensitive;
    if (db && m_referenceDatabase.compare(db->GetName(), cs) == 0)
        return table;
    return QuoteReferenceName(m_referenceDatabase, db) + QLatin1Char('.') + table;
}

// Either clause is left out when the server does not support it, so the result may be empty;
// callers put the separating blank in front only when there is text.
QString TMyForeignKey::GetActionsText() const
{
    const TMyDatabase *db = MyDatabase();
    QStringList clauses;
    if (db && db->SupportsOnDelete())
        clauses << QStringLiteral("ON DELETE ") + ReferenceActionName(m_onDelete);
    if (db && db->SupportsOnUpdate())
        clauses << QStringLiteral("ON UPDATE ") + ReferenceActionName(m_onUpdate);
    return clauses.join(QLatin1Char(' '));
}

// The form used inside CREATE TABLE. An unnamed key gets no CONSTRAINT part, which leaves the
// naming to the server.
QString TMyForeignKey::GetCreateSQL() const
{
    const TMyDatabase *db = MyDatabase();
    if (!db)
        return QString();
    QString s;
    if (!m_name.isEmpty() && db->SupportsForeignKeyNames())
        s = QStringLiteral("CONSTRAINT ") + QuoteName(m_name, db) + QLatin1Char(' ');
    s += QStringLiteral("FOREIGN KEY (%1) REFERENCES %2 (%3)").arg(GetFieldList(), GetReferenceText(), GetReferenceFieldList());
    if (const QString actions = GetActionsText(); !actions.isEmpty())
        s += QLatin1Char(' ') + actions;
    return s;
}

// Takes the name as an argument because a changed key may be added under its temporary swap name
// first. Requires a database, which GetAlterSQL checks before it gets here. The referenced column
// list is left out when it is empty.
QString TMyForeignKey::AddClause(const QString &name) const
{
    const TMyDatabase *db = MyDatabase();
    // The key keeps the name it was given (the server names one that has none).
    QString s = !name.isEmpty() && db->SupportsForeignKeyNames()
                    ? QStringLiteral("ADD CONSTRAINT %1 FOREIGN KEY").arg(QuoteName(name, db))
                    : QStringLiteral("ADD FOREIGN KEY");
    s += QStringLiteral(" (%1) REFERENCES %2").arg(GetFieldList(), GetReferenceText());
    if (m_referenceFields.Count() > 0)
        s += QStringLiteral(" (%1)").arg(GetReferenceFieldList());
    if (const QString actions = GetActionsText(); !actions.isEmpty())
        s += QLatin1Char(' ') + actions;
    return s;
}

QString TMyForeignKey::DropClause(const QString &name) const
{
    return QStringLiteral("DROP FOREIGN KEY ") + QuoteName(name, MyDatabase());
}

QString TMyForeignKey::GetAlterSQL() const
{
    const TMyTable *table = ParentTable();
    const TMyDatabase *db = MyDatabase();
    if (!table || !db || !HasModifyList() || ModifyList().Count() == 0)
        return QString();
    const auto statement = [table](const QString &clause) { return TableAlterStatement(table, clause); };
    // Servers that cannot drop a key write nothing for a drop or a change.
    const bool canDrop = db->SupportsDropForeignKey();
    // A new name lets one statement drop the old key and add the new one: fk_a to fk_b is DROP
    // fk_a, ADD fk_b. When the name stays, case aside, a single statement would drop and add the
    // same name, so the key goes through a swap name: DROP fk_a, ADD fk_a_swap, then DROP
    // fk_a_swap, ADD fk_a. An unnamed key needs no swap.
    const auto replace = [&](const QString &old) {
        if (!canDrop)
            return QString();
        if (m_name.isEmpty() || old.compare(m_name, Qt::CaseInsensitive) != 0)
            return statement(DropClause(old) + QStringLiteral(", ") + AddClause(m_name));
        const QString swap = SwapName(m_name);
        return statement(DropClause(old) + QStringLiteral(", ") + AddClause(swap)) + kCRLF
               + statement(DropClause(swap) + QStringLiteral(", ") + AddClause(m_name));
    };
    return ChildAlterSQL(
        ModifyList(), [&] { return statement(AddClause(m_name)); },
        [&](const QString &name) { return canDrop ? PendingTableAlter(table, DropClause(name)) : QString(); },
        replace);
}

void TMyForeignKey::Apply()
{
    TMyDatabase *db = MyDatabase();
    // Worked out from the change log before the script and the base class's Apply run, as it
    // describes what this script is about to do.
    const bool adds = HasModifyList()
                      && (ModifyList().HasKind(mkCreated) || ModifyList().HasKind(mkChanged) || ModifyList().HasKind(mkRenamed));
    RunAlterScript(db, GetAlterSQL());
    // Without the name the server chose, a later change or drop would have no name to put after
    // DROP FOREIGN KEY.
    if (adds && m_name.isEmpty())
        AdoptServerName();
    TMetaForeignKey::Apply();
}

// Loads the table's keys into a temporary list and takes the name of the one that matches by
// columns, referenced table and referenced columns. The key stays unnamed when none matches, or
// when the server's listing gives no key names.
void TMyForeignKey::AdoptServerName()
{
    TMyTable *table = ParentTable();
    const TMyDatabase *db = MyDatabase();
    if (!table || !db || !db->SupportsCreateTableForeignKeys() || !db->SupportsForeignKeyNames())
        return;
    const auto *own = dynamic_cast<const TMyForeignKeys *>(Collection());
    TMyForeignKeys listed(table);
    listed.Load();
    // The last listed key like this one whose name no other key of the table has.
    for (int i = listed.Count() - 1; i >= 0; --i) {
        // A listed name that the table's own list already holds belongs to another key, so two
        // keys with the same definition do not end up sharing one name. The search runs from the
        // end and takes the first match.
        const TMyForeignKey *key = listed.GetItem(i);
        if (own && own->FindByName(key->GetName()))
            continue;
        if (SameNames(key->Fields().List(), m_fields.List())
            && key->ReferenceTable().compare(m_referenceTable, Qt::CaseInsensitive) == 0
            && SameNames(key->ReferenceFields().List(), m_referenceFields.List())) {
            // Written to the field directly, so that taking over the server's name is not itself
            // logged here as a rename.
            m_name = key->GetName();
            return;
        }
    }
}

// ---- TMyForeignKeys ----

TMyDatabase *TMyForeignKeys::MyDatabase() const
{
    return dynamic_cast<TMyDatabase *>(GetDatabase());
}

TMyTable *TMyForeignKeys::Table() const
{
    return dynamic_cast<TMyTable *>(GetOwner());
}

// Returns the first key with these columns in this order, case aside, or null. Passing a key as
// Except lets a caller look for another key with the same columns without finding the one it
// starts from.
TMyForeignKey *TMyForeignKeys::FindByFields(const QStringList &fields, const TMyForeignKey *Except) const
{
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i) != Except && SameNames(GetItem(i)->Fields().List(), fields))
            return GetItem(i);
    return nullptr;
}

QString TMyForeignKeys::OwnDatabaseName() const
{
    const TMetaDatabase *db = GetDatabase();
    return db ? db->GetName() : QString();
}

// While m_givenText is set, ReadFromServer parses that text and sends no query.
void TMyForeignKeys::LoadFromCreateText(const QString &text)
{
    LoadFromGiven(*this, m_givenText, text);
}

void TMyForeignKeys::ReadFromServer()
{
    TMyDatabase *db = MyDatabase();
    const TMyTable *table = Table();
    // Leaves before anything is cleared, so a list that cannot be read keeps its present keys.
    if (!db || !table || !db->SupportsTableStatus() || !db->SupportsForeignKeys())
        return;
    // Given text is parsed as CREATE TABLE text even when the server's own listing would have to
    // go through the status comment.
    const bool createText = m_givenText || db->SupportsCreateTableForeignKeys();
    QStringList texts;
    if (m_givenText) {
        texts << *m_givenText;
    } else {
        // The scope lasts only for the queries: the rows are copied to texts, and parsing begins
        // after the query and its session scope have ended.
        const TMyLoadScope scope(*db);
        DbQuery query(&scope.Session());
        if (createText) {
            query.Open(QStringLiteral("SHOW CREATE TABLE %1;").arg(QuoteName(table->GetName(), db)));
            // The first column of SHOW CREATE TABLE is the table's name, the second the statement
            // text.
            for (; !query.Eof(); query.Next())
                if (query.FieldCount() > 1)
                    texts << query.AsString(1);
        } else {
            // The name as a pattern that matches only itself; of the rows the table's own.
            query.Open(QStringLiteral("SHOW TABLE STATUS LIKE %1;").arg(LikeLiteral(table->GetName(), &scope.Session())));
            const auto *tables = dynamic_cast<const TMyTables *>(table->Collection());
            // Follows the table list's own rule for names and falls back to an exact match when
            // the table is not in such a list.
            const Qt::CaseSensitivity cs = !tables || tables->CaseSensitive() ? Qt::CaseSensitive : Qt::CaseInsensitive;
            const int comment = query.FieldIndex(QStringLiteral("Comment"));
            for (; !query.Eof(); query.Next())
                if (comment >= 0 && query.AsString(0).compare(table->GetName(), cs) == 0)
                    texts << query.AsString(comment);
        }
    }
    // Clearing comes after all reading, so an exception thrown by a query leaves the old keys in
    // place. If no text was found, the list ends up empty.
    const TUpdateScope update(*this);
    Clear();
    for (const QString &text : texts) {
        if (createText)
            ParseCreateTable(text);
        else
            ParseStatusComment(text);
    }
}

// Tries every comma as the possible start of a key and goes back to just after it when the words
// do not fit. The comma in decimal(10,2) is such a false start: 2 is neither CONSTRAINT nor
// FOREIGN, so the scan goes on. Commas inside quoted comments are no delimiters and are never
// tried.
void TMyForeignKeys::ParseCreateTable(const QString &text)
{
    TokenCursor c(Tokenize(text));
    const QString ownDatabase = OwnDatabaseName();
    while (!c.AtEnd()) {
        // A key's definition follows a comma (the columns come first).
        if (!c.Is(",")) {
            c.Skip();
            continue;
        }
        c.Skip();
        const qsizetype definition = c.Position();
        QString name;
        if (c.Is("CONSTRAINT")) {
            c.Skip();
            // CONSTRAINT may stand without a name. FOREIGN alone is not enough to tell, so both
            // words are checked, and a quoted name `foreign` is never taken for the keyword.
            if (!(c.Is("FOREIGN") && c.Is("KEY", 1)))
                name = c.Take();
        }
        if (!(c.Is("FOREIGN") && c.Is("KEY", 1))) {
            c.SetPosition(definition);
            continue;
        }
        c.Skip(2);
        // FOREIGN KEY `ix` (`a`) has one token before the parenthesis, which is passed over
        // because the model keeps no index name.
        if (!c.Is("(") && c.Is("(", 1))
            c.Skip(); // the name of the key's index
        QStringList columns, referenced;
        QString database = ownDatabase, table;
        // The order counts: NameList moves the cursor behind the closing parenthesis, where
        // REFERENCES must follow, and the look one token further makes sure there is a table name
        // to take.
        bool complete = c.NameList(columns) && c.Is("REFERENCES") && !c.Peek(1).Text.isEmpty();
        if (complete) {
            c.Skip();
            table = c.Take();
            // In `stock`.`items` the first name was taken as the table; the dot shows it was the
            // database, so it moves there and the next name becomes the table.
            if (c.Is(".") && !c.Peek(1).Text.isEmpty()) {
                c.Skip();
                database = table;
                table = c.Take();
            }
            complete = c.NameList(referenced);
        }
        if (!complete) {
            c.SetPosition(definition);
            continue;
        }
        // The key is made only once the whole definition has been read, so a failed attempt leaves
        // nothing behind. It joins the list before its values are set because SetAction needs the
        // database.
        TMyForeignKey *key = Add();
        key->SetName(name);
        key->SetFields(columns);
        key->SetReferenceDatabase(database);
        key->SetReferenceTable(table);
        key->SetReferenceFields(referenced);
        // Accepts the clauses in either order. Other words end the loop, and the outer loop then
        // skips to the next comma; a clause that is absent leaves the key's initial action.
        while (c.Is("ON") && (c.Is("DELETE", 1) || c.Is("UPDATE", 1))) {
            const bool onDelete = c.Is("DELETE", 1);
            c.Skip(2);
            const TMyReferenceAction action = TakeAction(c);
            if (onDelete)
                key->SetOnDelete(action);
            else
                key->SetOnUpdate(action);
        }
    }
}

// Reads descriptions such as "(`a` `b`) REFER `db/t`(`x` `y`) ON DELETE CASCADE", separated by
// semicolons. Each pass cuts what it has read off the front of s, so the loop always ends. A
// description that breaks off before its referenced columns are closed stops the reading, and the
// keys found so far stay.
void TMyForeignKeys::ParseStatusComment(const QString &comment)
{
    static const QLatin1String refer(") REFER ");
    static const QLatin1String onDelete("ON DELETE ");
    static const QLatin1String onUpdate("ON UPDATE ");
    const QString ownDatabase = OwnDatabaseName();
    QString s = comment;
    while (s.toUpper().contains(refer)) {
        // Up to the last "(" before the description's ") REFER ".
        qsizetype p = s.indexOf(QLatin1Char('('));
        if (p < 0)
            break;
        // Drops everything through each "(" that stands before the first ") REFER ", so
        // parentheses in earlier text do not matter: "x (y); (`a`) REFER ..." becomes "`a`) REFER
        // ...". Both positions are searched again after each cut because the text has shifted.
        for (qsizetype r = s.indexOf(refer); p >= 0 && r >= 0 && p < r; r = s.indexOf(refer)) {
            s.remove(0, p + 1);
            p = s.indexOf(QLatin1Char('('));
        }
        s = s.trimmed();
        p = s.indexOf(refer);
        if (p < 0)
            break;
        const QStringList columns = CommentNames(s.left(p));
        s = s.mid(p + refer.size()).trimmed();

        // "db/table(" or "table(".
        QString database = ownDatabase;
        const qsizetype open = s.indexOf(QLatin1Char('('));
        const qsizetype slash = s.indexOf(QLatin1Char('/'));
        // A slash counts only before the opening parenthesis; a later one belongs to something
        // else, such as the next description.
        if (slash >= 0 && (open < 0 || slash < open)) {
            database = Unquoted(s.left(slash));
            s.remove(0, slash + 1);
        }
        p = s.indexOf(QLatin1Char('('));
        if (p < 0)
            break;
        const QString table = Unquoted(s.left(p));
        s.remove(0, p + 1);
        p = s.indexOf(QLatin1Char(')'));
        if (p < 0)
            break;
        const QStringList referenced = CommentNames(s.left(p));
        s.remove(0, p + 1);

        // The actions up to the description's end.
        qsizetype end = s.indexOf(QLatin1Char(';'));
        if (end < 0)
            end = s.size();
        qsizetype d = s.indexOf(onDelete);
        qsizetype u = s.indexOf(onUpdate);
        // An action found beyond the semicolon belongs to a later key and is treated as absent
        // here.
        if (d > end)
            d = -1;
        if (u > end)
            u = -1;
        const auto between = [&s](qsizetype from, qsizetype to) {
            return ReferenceActionFromName(s.mid(from, to - from));
        };
        TMyForeignKey *key = Add();
        key->SetFields(columns);
        key->SetReferenceDatabase(database);
        key->SetReferenceTable(table);
        key->SetReferenceFields(referenced);
        // Each action's text runs to the other clause or to the description's end, whichever comes
        // next. In " ON DELETE CASCADE ON UPDATE SET NULL", d is 1, u is 19 and end is 37: u is
        // larger, so the delete text is taken from 11 to 19 and the update text from 29 to 37.
        // With neither clause both are -1 and no action is set.
        if (d > u) {
            key->SetOnDelete(between(d + onDelete.size(), end));
            if (u >= 0)
                key->SetOnUpdate(between(u + onUpdate.size(), d));
        } else if (u > d) {
            if (d >= 0)
                key->SetOnDelete(between(d + onDelete.size(), u));
            key->SetOnUpdate(between(u + onUpdate.size(), end));
        }
        // Also removes the semicolon. When there was none, end is the text's length, s becomes
        // empty and the loop stops.
        s.remove(0, end + 1);
    }
}
