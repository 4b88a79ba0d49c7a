/*
 * Models a MySQL table and a database's list of tables: reads them from the server's listings and
 * CREATE texts, and writes the statements that carry edits back. A load takes the status row
 * first, then columns and indices, and the CREATE text last, because parsing that text completes
 * children that must already exist. Setters mark what changed unless the table is loading.
 * GetAlterSQL turns the marks and the modification log into statements in log order. While it
 * runs, the shared s_writing records which column renames the server will already know, so scripts
 * have to be written one at a time.
 */
#include "model/MySQLTables.h"

#include "model/MySQLCreateText.h"
#include "model/MySQLDatabase.h"
#include "model/MySQLLoading.h"
#include "platform/db/DbError.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbScanner.h"
#include "platform/db/DbText.h"

#include <QHash>
#include <QScopeGuard>
#include <algorithm>
#include <cmath>

namespace {

// Separates the statements of a script and also the clauses from GetChangedOptions; Alteration
// looks for it there to put commas in its place.
const QString kCRLF = QStringLiteral("\r\n");
const QLatin1String kInnoDBFree("; InnoDB free: ");

// Gives 0 for text that is no finite number and cuts off fractions: "1024.7" becomes 1024, an
// empty text 0. The result is a double, so sizes are not bound to an integer's range.
double WholeNumberOf(const QString &text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(v) ? std::trunc(v) : 0;
}

// The server writes date-times as year-month-day and time of day, whatever the user's settings.
QDateTime DateTimeOf(const QString &text)
{
    // A text that is no valid moment, such as an empty one or "0000-00-00 00:00:00", gives a null
    // date-time.
    const QDateTime dt = QDateTime::fromString(text.trimmed(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return dt.isValid() ? dt : QDateTime();
}

// The server's text with CRLF line breaks between its parts; a line break inside a quoted name or a
// literal belongs to the name or value and stays as it is.
QString WithCRLF(const QString &text)
{
    QString out;
    out.reserve(text.size() + text.size() / 16);
    DbSqlLexer lexer(text);
    DbToken token;
    // The tokens are copied out one after another, comments too, so the text stays whole; blanks
    // are the one kind that is changed.
    while (lexer.Next(token)) {
        const QStringView part = QStringView(text).mid(token.Start, token.Length);
        if (token.Kind == DbTokenKind::Blank)
            out += part.toString().replace(QLatin1Char('\n'), kCRLF);
        else
            out += part;
    }
    return out;
}

// Leaves out empty statements, so callers may add the result of a part that had nothing to say. An
// empty result means that there is nothing to run.
QString JoinStatements(const QStringList &statements)
{
    QStringList out;
    for (const QString &s : statements)
        if (!s.isEmpty())
            out << s;
    return out.join(kCRLF);
}

// Consecutive column drops of one table ("ALTER TABLE t DROP COLUMN c;", as a dropped column
// leaves them in the table's log) become one statement, so the server drops all or none of them.
// True when the statement was joined to the last one.
bool AppendPending(QStringList &out, const QString &statement)
{
    static const QString alter = QStringLiteral("ALTER TABLE ");
    static const QString drop = QStringLiteral(" DROP COLUMN ");
    // Gives the text up to the end of the table's name, "ALTER TABLE `t`", when a column drop
    // follows it directly, otherwise an empty string. A statement that was joined before still
    // passes, so a third drop can be added to it.
    const auto dropTarget = [](const QString &text) -> QString {
        if (!text.startsWith(alter) || !text.endsWith(QLatin1Char(';')) || text.contains(QLatin1Char('\n')))
            return QString();
        // The table's name ends at its closing backtick (a doubled one is part of it) or blank.
        qsizetype at = alter.size();
        if (at < text.size() && text.at(at) == QLatin1Char('`')) {
            for (++at; at < text.size(); ++at)
                if (text.at(at) == QLatin1Char('`')) {
                    if (at + 1 < text.size() && text.at(at + 1) == QLatin1Char('`'))
                        ++at;
                    else
                        break;
                }
            ++at;
        } else {
            // Without a blank this is -1, which the test of at below turns into "no column drop".
            at = text.indexOf(QLatin1Char(' '), at);
        }
        return at > 0 && QStringView(text).mid(at).startsWith(drop) ? text.left(at) : QString();
    };
    const QString target = dropTarget(statement);
    if (!target.isEmpty() && !out.isEmpty() && dropTarget(out.last()) == target) {
        QString &last = out.last();
        // Takes the semicolon off the last statement and adds the new one from behind the table's
        // name: "... DROP COLUMN `a`;" and "... DROP COLUMN `b`;" become "... DROP COLUMN `a`,
        // DROP COLUMN `b`;".
        last.chop(1);
        last += QStringLiteral(",") + statement.mid(target.size());
        return true;
    }
    out << statement;
    return false;
}

template <class Collection>
bool AnyModified(const Collection *collection)
{
    // A null collection counts as unmodified, so the foreign keys can be asked about without being
    // created.
    if (collection)
        for (int i = 0; i < collection->Count(); ++i)
            if (collection->GetItem(i)->IsModified())
                return true;
    return false;
}

// The text of every modified item's ALTER statements.
template <class Collection>
void AddAlterSQL(QStringList &out, const Collection *collection)
{
    if (collection)
        for (int i = 0; i < collection->Count(); ++i)
            if (collection->GetItem(i)->IsModified())
                out << collection->GetItem(i)->GetAlterSQL();
}

// The status row of the named table among the rows of a SHOW TABLE STATUS LIKE (a pattern may
// match other names where the server compares without case).
bool FindStatusRow(DbQuery &query, const QString &name, bool caseSensitive, bool engineColumn, TMyTableStatus &out)
{
    // An exact match ends the search. Without case, the first similar name is kept while the
    // search goes on: for "orders" the row "Orders" is taken and then replaced if "orders"
    // follows.
    bool found = false;
    for (; !query.Eof(); query.Next()) {
        const QString listed = query.AsString(0);
        if (listed == name) {
            out = TMyTableStatus::Read(query, engineColumn);
            return true;
        }
        if (!found && !caseSensitive && listed.compare(name, Qt::CaseInsensitive) == 0) {
            out = TMyTableStatus::Read(query, engineColumn);
            found = true;
        }
    }
    return found;
}

// Reads what a table's load needs beyond the listing. A table the server cannot show (a MERGE
// table over a missing table) keeps its name with the server's text, and the load goes on.
template <class Read>
void ReadChildren(TMyTable &table, Read read)
{
    try {
        read();
    } catch (const EDatabaseError &e) {
        // The client's own errors (a lost connection) end the load.
        if (e.ErrorCode() >= 2000)
            throw;
        table.SetLoadError(e.Message());
    }
}

} // namespace

// ---- TMyTableOptions ----

void TMyTableOptions::Assign(const TPersistent *source)
{
    // A source of another type is left to the base class. For a matching one the marks of changed
    // and present options are copied too, so the copy writes the same clauses; the owning table
    // stays as it was.
    const auto *other = dynamic_cast<const TMyTableOptions *>(source);
    if (!other) {
        TPersistent::Assign(source);
        return;
    }
    m_checkSum = other->m_checkSum;
    m_delayKeyWrite = other->m_delayKeyWrite;
    m_packKeys = other->m_packKeys;
    m_autoIncrement = other->m_autoIncrement;
    m_avgRowLength = other->m_avgRowLength;
    m_minRows = other->m_minRows;
    m_maxRows = other->m_maxRows;
    m_union = other->m_union;
    m_password = other->m_password;
    m_rowFormat = other->m_rowFormat;
    m_rowFormatText = other->m_rowFormatText;
    m_changed = other->m_changed;
    m_present = other->m_present;
}

TPersistent *TMyTableOptions::GetOwner() const
{
    return m_table;
}

void TMyTableOptions::ClearChanges(bool skip)
{
    // With skip set the marks stay, and the same options are written again the next time.
    if (!skip)
        m_changed = {};
}

void TMyTableOptions::Mark(TMyTableOptionKind kind)
{
    // Values set during a load come from the server and are no edits. Options without a table have
    // no load and are marked at once.
    if (m_table && m_table->IsLoading())
        return;
    m_changed.include(kind);
}

void TMyTableOptions::SetRowFormat(TMyRowFormat value)
{
    if (value == m_rowFormat)
        return;
    m_rowFormat = value;
    // OptionText prefers this text to m_rowFormat, so a format the user chooses would not be
    // written while the text stood. During a load the text stays.
    if (!(m_table && m_table->IsLoading()))
        m_rowFormatText.clear();
    Mark(mytoRowFormat);
}

// Sets kind just when it answers true. TMyTable::ReadCreateText keeps the options refused here
// word for word, so an option is held either as a value or as text, not as both.
bool TMyTableOptions::OptionKind(const TMyCreateOption &option, TMyTableOptionKind &kind)
{
    static const QHash<QString, TMyTableOptionKind> kinds{
        {QStringLiteral("CHECKSUM"), mytoCheckSum},         {QStringLiteral("DELAY_KEY_WRITE"), mytoDelayKeyWrite},
        {QStringLiteral("PACK_KEYS"), mytoPackKeys},       {QStringLiteral("AUTO_INCREMENT"), mytoAutoIncrement},
        {QStringLiteral("AVG_ROW_LENGTH"), mytoAvgRowLength}, {QStringLiteral("MIN_ROWS"), mytoMinRows},
        {QStringLiteral("MAX_ROWS"), mytoMaxRows},         {QStringLiteral("UNION"), mytoUnion},
        {QStringLiteral("ROW_FORMAT"), mytoRowFormat},
    };
    // The keys are compared exactly, so option.Key has to come in capitals.
    const auto it = kinds.constFind(option.Key);
    if (it == kinds.cend())
        return false;
    // PACK_KEYS=DEFAULT is neither value of PackKeys.
    if (*it == mytoPackKeys && CreateOptionValue(option.Value).compare(QLatin1String("DEFAULT"), Qt::CaseInsensitive) == 0)
        return false;
    kind = *it;
    return true;
}

// Records in m_present which options the text states, so that a CREATE statement repeats them even
// when they were not edited. Flags and numbers the text does not mention keep what the status row
// gave them; the union and the row format's text are reset.
void TMyTableOptions::ReadCreateText(const TMyCreateText &create)
{
    m_present = {};
    m_rowFormatText.clear();
    m_union.clear();
    for (const TMyCreateOption &o : create.Options) {
        TMyTableOptionKind kind;
        if (!OptionKind(o, kind))
            continue;
        const QString v = CreateOptionValue(o.Value).trimmed();
        const bool on = v == QLatin1String("1");
        // Writes the members directly instead of calling the setters, so nothing is marked as
        // changed even outside a load.
        switch (kind) {
        case mytoCheckSum:
            m_checkSum = on;
            break;
        case mytoDelayKeyWrite:
            m_delayKeyWrite = on;
            break;
        case mytoPackKeys:
            m_packKeys = on;
            break;
        case mytoAutoIncrement:
            m_autoIncrement = ListingInteger(v);
            break;
        case mytoAvgRowLength:
            m_avgRowLength = ListingInteger(v);
            break;
        case mytoMinRows:
            m_minRows = ListingInteger(v);
            break;
        case mytoMaxRows:
            m_maxRows = ListingInteger(v);
            break;
        case mytoUnion:
            // Stored without its parentheses: "(`a`,`b`)" is kept as "`a`,`b`".
            m_union = v.startsWith(QLatin1Char('(')) && v.endsWith(QLatin1Char(')')) ? v.mid(1, v.size() - 2) : v;
            break;
        default: { // the row format
            static const QHash<QString, TMyRowFormat> formats{{QStringLiteral("DEFAULT"), myrfDefault},
                                                               {QStringLiteral("FIXED"), myrfFixed},
                                                               {QStringLiteral("DYNAMIC"), myrfDynamic},
                                                               {QStringLiteral("COMPRESSED"), myrfCompressed}};
            // A format outside these four, such as COMPACT, is kept as text and leaves m_rowFormat
            // alone; OptionText then writes the text.
            if (const auto format = formats.constFind(v.toUpper()); format != formats.cend())
                m_rowFormat = *format;
            else
                m_rowFormatText = v;
            break;
        }
        }
        m_present.include(kind);
    }
}

// Writes the options that were edited or that the CREATE text stated, in the order of the
// enumeration. The loop counts through the enumerators, so those from mytoCheckSum to mytoRaidType
// have to stay consecutive.
QString TMyTableOptions::GetCreateTableOptions() const
{
    QStringList clauses;
    for (int k = mytoCheckSum; k <= mytoRaidType; ++k) {
        const auto kind = TMyTableOptionKind(k);
        if (m_changed.contains(kind) || m_present.contains(kind))
            if (const QString clause = OptionText(kind); !clause.isEmpty())
                clauses << clause;
    }
    return clauses.join(QLatin1Char(' '));
}

// Writes two numbers itself, and the row format when its text was kept; the rest goes to
// TableOptionText. A kind may give an empty text, which the callers leave out.
QString TMyTableOptions::OptionText(TMyTableOptionKind kind) const
{
    switch (kind) {
    case mytoAutoIncrement:
        return QStringLiteral("AUTO_INCREMENT=%1").arg(m_autoIncrement);
    case mytoAvgRowLength:
        return QStringLiteral("AVG_ROW_LENGTH=%1").arg(m_avgRowLength);
    case mytoRowFormat:
        if (!m_rowFormatText.isEmpty())
            return QStringLiteral("ROW_FORMAT=") + m_rowFormatText;
        [[fallthrough]];
    default:
        return TableOptionText(this, kind, m_table ? m_table->MyDatabase() : nullptr);
    }
}

// Asks for a clause of every kind whether or not it was edited, unlike the two functions that go
// by the marks. BuiltCreateSQL uses it for servers that cannot show a CREATE text.
QString TMyTableOptions::GetCreateOptions() const
{
    const TMyDatabase *db = m_table ? m_table->MyDatabase() : nullptr;
    if (!m_table)
        return QString();
    QStringList clauses;
    for (int k = mytoCheckSum; k <= mytoRaidType; ++k)
        if (const QString clause = TableOptionClause(this, TMyTableOptionKind(k), db); !clause.isEmpty())
            clauses << clause;
    return clauses.join(QLatin1Char(' '));
}

// The clauses of edited options, one to a line. Alteration relies on the line break as separator.
QString TMyTableOptions::GetChangedOptions() const
{
    QStringList clauses;
    for (int k = mytoCheckSum; k <= mytoRaidType; ++k)
        if (m_changed.contains(TMyTableOptionKind(k)))
            if (const QString clause = OptionText(TMyTableOptionKind(k)); !clause.isEmpty())
                clauses << clause;
    return clauses.join(kCRLF);
}

// ---- status rows ----

TMyTableStatus TMyTableStatus::Read(const DbQuery &query, bool engineColumn)
{
    // A column the server does not send gives an empty string instead of an error. That lets rows
    // of different server versions, and the single column of SHOW TABLES, be read by the same
    // code.
    const auto text = [&query](const char *name) {
        const int i = query.FieldIndex(QString::fromLatin1(name));
        return i < 0 ? QString() : query.AsString(i);
    };
    TMyTableStatus s;
    s.Name = query.AsString(0);
    // Servers differ in the name of this column; the caller says which one applies.
    s.Engine = text(engineColumn ? "Engine" : "Type");
    s.Rows = text("Rows");
    s.DataLength = text("Data_length");
    s.MaxDataLength = text("Max_data_length");
    s.IndexLength = text("Index_length");
    s.DataFree = text("Data_free");
    s.RowFormat = text("Row_format");
    s.AutoIncrement = text("Auto_increment");
    s.AvgRowLength = text("Avg_row_length");
    s.CreateOptions = text("Create_options");
    s.Comment = text("Comment");
    s.Collation = text("Collation");
    s.CreateTime = text("Create_time");
    s.UpdateTime = text("Update_time");
    s.CheckTime = text("Check_time");
    return s;
}

// ---- TMyTable ----

TMyTable::TMyTable(TCollection *collection)
    : TMetaTable(collection), m_options(std::make_unique<TMyTableOptions>(this))
{
}

TMyTable::~TMyTable()
{
    // Foreign keys and options were both given this table as owner; they go in this order while
    // the table object is still whole.
    m_foreignKeys.reset();
    m_options.reset();
}

// Null when the table belongs to no database or to one of another type. The loading and SQL
// methods test for that before they use it.
TMyDatabase *TMyTable::MyDatabase() const
{
    return dynamic_cast<TMyDatabase *>(GetDatabase());
}

std::unique_ptr<TMetaFields> TMyTable::CreateFields()
{
    return std::make_unique<TMyFields>(this);
}

std::unique_ptr<TMetaIndices> TMyTable::CreateIndices()
{
    return std::make_unique<TMyIndices>(this);
}

std::unique_ptr<TMyForeignKeys> TMyTable::CreateForeignKeys()
{
    return std::make_unique<TMyForeignKeys>(this);
}

TMyForeignKeys *TMyTable::ForeignKeys() const
{
    // Made on first use, even from a const table. Code that merely asks whether keys changed reads
    // m_foreignKeys directly, so that asking does not create the collection.
    if (!m_foreignKeys)
        m_foreignKeys = const_cast<TMyTable *>(this)->CreateForeignKeys();
    return m_foreignKeys.get();
}

void TMyTable::Assign(const TPersistent *source)
{
    TMetaTable::Assign(source);
    // The marks for engine, comment and character set, the stored CREATE text and the load error
    // are not among the values copied below.
    const auto *other = dynamic_cast<const TMyTable *>(source);
    if (!other)
        return;
    m_options->Assign(other->m_options.get());
    m_maxDataLength = other->m_maxDataLength;
    m_indexLength = other->m_indexLength;
    m_dataLength = other->m_dataLength;
    m_dataFree = other->m_dataFree;
    m_rows = other->m_rows;
    m_updateTime = other->m_updateTime;
    m_createTime = other->m_createTime;
    m_checkTime = other->m_checkTime;
    m_tableType = other->m_tableType;
    m_engine = other->m_engine;
    m_comment = other->m_comment;
    m_charset = other->m_charset;
    m_collation = other->m_collation;
    m_constraints = other->m_constraints;
    m_serverOptions = other->m_serverOptions;
    Temporary = other->Temporary;
    // Runs when either side has a collection, so that keys this table already holds are also
    // replaced from a source that has none.
    if (m_foreignKeys || other->m_foreignKeys)
        ForeignKeys()->Assign(other->ForeignKeys());
}

template <class Part>
void TMyTable::TakeContent(Part *own, const Part *given)
{
    // Nothing given, or the table's own part given back to it, is no change and is not logged.
    if (!given || given == own)
        return;
    own->Assign(given);
    LogModification(mkChanged);
}

void TMyTable::SetFields(const TMyFields *fields)
{
    TakeContent(Fields(), fields);
}

void TMyTable::SetIndices(const TMyIndices *indices)
{
    TakeContent(Indices(), indices);
}

void TMyTable::SetForeignKeys(const TMyForeignKeys *keys)
{
    TakeContent(ForeignKeys(), keys);
}

void TMyTable::SetOptions(const TMyTableOptions *options)
{
    TakeContent(m_options.get(), options);
}

// Sets the type and the engine's name together; an engine name set before is replaced by the
// type's own. The mark that makes Alteration write the clause is set outside a load alone.
void TMyTable::SetTableType(TMyTableType value)
{
    if (value == m_tableType)
        return;
    m_tableType = value;
    m_engine = TableTypeName(value);
    if (!IsLoading())
        m_engineChanged = true;
    LogModification(mkChanged);
}

// Common ending of the text setters: an equal value does nothing, and the caller's mark is set
// just when the table is not loading.
void TMyTable::ChangeMarked(QString &field, const QString &value, bool &changed)
{
    if (value == field)
        return;
    field = value;
    if (!IsLoading())
        changed = true;
    LogModification(mkChanged);
}

void TMyTable::SetComment(const QString &value)
{
    ChangeMarked(m_comment, value, m_commentChanged);
}

void TMyTable::SetCharset(const QString &value)
{
    // Going from latin1 to utf8 clears "latin1_swedish_ci", which does not begin with "utf8_". The
    // underscore matters: "utf8mb4_bin" must not pass for a collation of utf8. A collation named
    // like its character set, such as "binary", is covered by the full comparison.
    const QString charset = value.trimmed();
    // A collation of another character set does not go with the new one: the set's default does.
    if (charset != m_charset && !IsLoading() && !m_collation.isEmpty()
        && !m_collation.startsWith(charset + QLatin1Char('_'), Qt::CaseInsensitive)
        && m_collation.compare(charset, Qt::CaseInsensitive) != 0)
        m_collation.clear();
    ChangeMarked(m_charset, charset, m_charsetChanged);
}

void TMyTable::SetCollation(const QString &value)
{
    // Shares its mark with the character set, because CharsetClauses writes both.
    ChangeMarked(m_collation, value.trimmed(), m_charsetChanged);
}

QString TMyTable::Engine() const
{
    // Until a name was read or set, the type's name stands in for it.
    return m_engine.isEmpty() ? TableTypeName(m_tableType) : m_engine;
}

void TMyTable::SetEngine(const QString &name)
{
    const QString engine = name.trimmed();
    // Compares with the name in effect, so naming the type's default engine is no change. The
    // comparison respects case: "innodb" in place of "InnoDB" counts as an edit.
    if (engine == Engine())
        return;
    m_engine = engine;
    m_tableType = TableTypeFromName(engine);
    if (!IsLoading())
        m_engineChanged = true;
    LogModification(mkChanged);
}

// For servers whose listing tells no engine: the callers give the type themselves. Nothing is
// marked or logged, as this is a loaded value.
void TMyTable::SetLoadedTableType(TMyTableType type)
{
    m_tableType = type;
    m_engine = TableTypeName(type);
    m_engineChanged = false;
}

void TMyTable::SetName(const QString &name)
{
    const TMyDatabase *db = MyDatabase();
    const auto *tables = dynamic_cast<const TMyTables *>(Collection());
    // Either the server's rule or the list's own flag is enough to store the name in lower case.
    const bool fold = (db && db->LowerCaseNames()) || (tables && tables->CaseInsensitive);
    TMetaTable::SetName(fold ? name.toLower() : name);
}

QString TMyTable::GetFieldList() const
{
    const TMyDatabase *db = MyDatabase();
    QStringList names;
    const TMyFields *fields = Fields();
    for (int i = 0; i < fields->Count(); ++i)
        names << QuoteName(fields->GetItem(i)->GetName(), db);
    return names.join(QStringLiteral(", "));
}

void TMyTable::CopyDataFrom(TMetaTable *source)
{
    const auto *from = dynamic_cast<const TMyTable *>(source);
    if (!from)
        return;
    const TMyDatabase *db = MyDatabase();
    const QString list = GetFieldList();
    // Logged rather than run, so the copy happens when the table's script is applied. The same
    // column list serves both sides, which requires the source to have columns of these names. The
    // names go in by one call of arg, so a "%1" inside a name is not taken for a place to fill.
    AddPendingSQL(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3;")
                      .arg(QuoteName(GetName(), db), list, QuoteName(from->GetName(), db)));
}

bool TMyTable::IsModified() const
{
    // Uses the pointer rather than ForeignKeys(), so that asking creates nothing.
    return AnyModified(m_foreignKeys.get()) || TMetaTable::IsModified() || m_options->IsModified();
}

void TMyTable::ClearChanges(bool skip)
{
    TMetaTable::ClearChanges(skip);
    // With skip set, the marks of foreign keys, options and the table's own properties all stay.
    if (skip)
        return;
    if (m_foreignKeys)
        for (int i = 0; i < m_foreignKeys->Count(); ++i)
            if (m_foreignKeys->GetItem(i)->IsModified())
                m_foreignKeys->GetItem(i)->ClearChanges(false);
    m_options->ClearChanges(false);
    m_engineChanged = false;
    m_commentChanged = false;
    m_charsetChanged = false;
}

// ---- SQL ----

QString TMyTable::EngineClause(const TMyDatabase *db) const
{
    // ENGINE= from 4.0.18; TYPE= (refused by current servers) before.
    return (db && db->SupportsEngineClause() ? QStringLiteral("ENGINE=") : QStringLiteral("TYPE=")) + QuoteOptionName(Engine());
}

QStringList TMyTable::CharsetClauses(const TMyDatabase *db) const
{
    QStringList out;
    // A version of 0 passes this test, so the clauses are written when the version is not known.
    if (db && db->ServerVersion() > 0 && db->ServerVersion() < MyVersion::Collations)
        return out;
    if (!m_charset.isEmpty())
        out << QStringLiteral("DEFAULT CHARSET=") + QuoteOptionName(m_charset);
    if (!m_collation.isEmpty())
        out << QStringLiteral("COLLATE=") + QuoteOptionName(m_collation);
    return out;
}

QString TMyTable::CommentClause(const TMyDatabase *db, const QString &comment) const
{
    // Needs a database; the callers have tested for one. The session goes along to DbQuoteString
    // because the quoting of a literal is asked for that connection.
    return QStringLiteral("COMMENT=") + DbQuoteString(comment, &db->Transaction());
}

// Where the server can show a CREATE text, this is the text of the last load: later edits do not
// appear in it, and before a load it is empty. For older servers it is put together from the model
// and does show edits.
QString TMyTable::GetCreateSQL() const
{
    const TMyDatabase *db = MyDatabase();
    if (!db)
        return QString();
    QString text;
    if (db->SupportsShowCreateTable()) {
        text = WithCRLF(m_createStatement);
    } else {
        text = BuiltCreateSQL(db);
    }
    return db->UseQuotes ? text : StripBackticks(text);
}

QString TMyTable::BuiltCreateSQL(const TMyDatabase *db) const
{
    const TMyFields *fields = Fields();
    const TMyIndices *indices = Indices();
    QString body;
    for (int i = 0; i < fields->Count(); ++i) {
        if (i == 0)
            body += kCRLF;
        // Keys come from the index lines.
        body += QStringLiteral("  ") + fields->GetItem(i)->GetDefinition(false, false);
        // The last column also needs its comma when index lines follow.
        if (i + 1 < fields->Count() || indices->Count() > 0)
            body += QLatin1Char(',') + kCRLF;
    }
    for (int i = 0; i < indices->Count(); ++i) {
        body += kCRLF + QStringLiteral("  ") + indices->GetItem(i)->GetCreateSQL();
        if (i + 1 < indices->Count())
            body += QLatin1Char(',') + kCRLF;
    }
    body += kCRLF;
    QString tail = EngineClause(db);
    if (db->SupportsTableComment())
        tail += QStringLiteral(" COMMENT=") + DbQuoteString(m_comment, &db->Transaction());
    tail += QLatin1Char(' ') + m_options->GetCreateOptions();
    return QStringLiteral("CREATE TABLE %1 (%2)%3;").arg(QuoteName(GetName(), db), body, tail);
}

// Writes the statement for a table that does not exist yet, from the model alone. db must not be
// null.
QString TMyTable::CreateTableSQL(const TMyDatabase *db) const
{
    const TMyFields *fields = Fields();
    const TMyIndices *indices = Indices();
    // With an index named PRIMARY in the list, no column declares itself the primary key, since a
    // second declaration would make the statement fail.
    const bool primaryIndex = indices->IndexOfName(QStringLiteral("PRIMARY")) >= 0;
    // A column the table's primary or unique keys already cover is not declared a key once more
    // (the flags of a loaded column say PRI or UNI for those keys too).
    const auto keyed = [indices](const TMyField *field) {
        for (int i = 0; i < indices->Count(); ++i) {
            const TMyIndex *index = indices->GetItem(i);
            if ((index->IsPrimaryKey() || index->Unique()) && index->HasPart(field->GetName()))
                return true;
        }
        return false;
    };
    QStringList items;
    for (int i = 0; i < fields->Count(); ++i) {
        const TMyField *field = fields->GetItem(i);
        const bool covered = keyed(field);
        // A UNIQUE written at the column makes an index named after the column, so it is left out
        // when an index of that name is already in the list.
        const bool ownUnique = !covered && indices->IndexOfName(field->GetName()) < 0;
        items << field->GetDefinition(!primaryIndex && !covered, ownUnique);
    }
    // Periods before the keys that name them, CHECK constraints after.
    for (const QString &constraint : m_constraints)
        if (constraint.startsWith(QLatin1String("PERIOD"), Qt::CaseInsensitive))
            items << constraint;
    for (int i = 0; i < indices->Count(); ++i)
        if (const QString definition = indices->GetItem(i)->GetCreateSQL(); !definition.isEmpty())
            items << definition;
    for (const QString &constraint : m_constraints)
        if (!constraint.startsWith(QLatin1String("PERIOD"), Qt::CaseInsensitive))
            items << constraint;
    QStringList tail{EngineClause(db)};
    tail << CharsetClauses(db);
    // A new table's comment goes with it (it would be lost otherwise).
    if (!m_comment.isEmpty() && db->SupportsTableComment())
        tail << CommentClause(db, m_comment);
    if (const QString options = m_options->GetCreateTableOptions(); !options.isEmpty())
        tail << options;
    // Options kept word for word from the CREATE text. OptionKind sorted out those the model has
    // values for, so none is repeated here.
    tail << m_serverOptions;
    return QStringLiteral("CREATE %1TABLE %2 (%3%4)%5;")
        .arg(Temporary ? QStringLiteral("TEMPORARY ") : QString(), QuoteName(GetName(), db), kCRLF,
             items.join(QLatin1Char(',') + kCRLF), tail.join(QLatin1Char(' ')));
}

namespace {
// While a table's alteration is written: the table, and how many of its columns, in order, the
// server knows by their new names when the next statement runs.
struct TWriting {
    // Null except while GetAlterSQL writes a script.
    const TMyTable *Table = nullptr;
    // Columns with a smaller index count as renamed already: while column 2 is written this is 2,
    // and columns 0 and 1 go by their new names.
    int Renamed = 0;
} s_writing;

// A unique key of hashes on an engine whose keys are B-trees (USING HASH, a long unique key).
bool LostByAlter(const TMyIndex *index, const QString &engine)
{
    // The engine's name is compared in capitals, so the caller converts it first.
    return index->Unique() && !index->IsPrimaryKey() && index->IndexType() == QLatin1String("HASH")
           && engine != QLatin1String("MEMORY") && engine != QLatin1String("HEAP");
}

// The name the server knows a column by: the one before the renames in its log.
QString ServerName(const TMyField *field)
{
    if (field->HasModifyList()) {
        const TModifyList &log = field->ModifyList();
        // For a column loaded as "a" and renamed to "b" the log entry holds "a", the name index
        // parts still use until FollowRenamedColumns runs.
        if (const int rename = log.IndexOfKind(mkRenamed); rename >= 0)
            return log.Items(rename).Text;
    }
    return field->GetName();
}

bool Renamed(const TMyField *field)
{
    return field->HasModifyList() && field->ModifyList().HasKind(mkRenamed);
}

const TMyField *ColumnOnServer(const TMyTable *table, const QString &name)
{
    const TMyFields *fields = table->Fields();
    for (int i = 0; i < fields->Count(); ++i) {
        const TMyField *field = fields->GetItem(i);
        // A column added here is unknown to the server. If "a" was renamed to "b" and a new "a"
        // was added, a search for "a" has to find the renamed column, not the new one.
        if (field->HasModifyList() && field->ModifyList().HasKind(mkCreated))
            continue;
        if (ServerName(field).compare(name, Qt::CaseInsensitive) == 0)
            return field;
    }
    return nullptr;
}

// Gives a part another column name, marking nothing.
void NamePart(TMyIndexPart *part, const QString &name)
{
    // The setter runs on a detached part, so a mark it makes does not reach the table; Assign then
    // carries the name over.
    TMyIndexPart named(nullptr);
    named.Assign(part);
    named.SetFieldName(name);
    part->Assign(&named);
}

// The clauses (", DROP INDEX `u`, ADD UNIQUE `u` (...) USING HASH") of TableAlterStatement.
QString KeptHashKeys(const TMyTable *table, const TMyField *changed)
{
    // LostByAlter expects the name in capitals.
    const QString engine = table->Engine().toUpper();
    QString out;
    const TMyIndices *indices = table->Indices();
    for (int i = 0; i < indices->Count(); ++i) {
        TMyIndex *index = indices->GetItem(i);
        // A key changed, added or dropped here has statements of its own.
        if (!LostByAlter(index, engine) || index->IsModified() || index->Drop() || index->GetName().isEmpty())
            continue;
        // Each column as the server names it after this statement. A key that loses a column here
        // is left to the server, one with a column the server renames later to that statement.
        TMyIndexParts *parts = index->Parts();
        QStringList names;
        for (int p = 0; p < parts->Count(); ++p) {
            const TMyField *field = ColumnOnServer(table, parts->GetItem(p)->FieldName());
            // The rename is known to the server after this statement when the statement is this
            // column's own, or when the column was written earlier in the same script.
            const bool sent = field == changed || (s_writing.Table == table && field && field->Index() < s_writing.Renamed);
            if (!field || (Renamed(field) && !sent))
                break;
            names << field->GetName();
        }
        // Fewer names than parts means the loop above stopped early, and the key is skipped. For a
        // key on a and b with b being renamed, column a's statement leaves the key out and column
        // b's statement carries it.
        if (names.size() != parts->Count())
            continue;
        // The parts name the columns by the server's names (a rename is not theirs to carry).
        QStringList known;
        // The clause is written from the parts themselves, so they bear the new names for a
        // moment. The old names are saved here and put back below, because later lookups go by the
        // server's names.
        for (int p = 0; p < parts->Count(); ++p) {
            known << parts->GetItem(p)->FieldName();
            NamePart(parts->GetItem(p), names.at(p));
        }
        // Dropping and adding the key in one statement states its definition again, so it does not
        // depend on what the server makes of it while altering the table.
        out += QStringLiteral(", ") + index->GetDropClause(index->GetName(), index->GetName()) + QStringLiteral(", ")
               + index->GetAddClause();
        for (int p = 0; p < parts->Count(); ++p)
            NamePart(parts->GetItem(p), known.at(p));
    }
    return out;
}
} // namespace

// The form for statements that are final as written: the kept hash keys are part of it. Changed is
// the column the statement is for, or null when it concerns the table itself.
QString TableAlterStatement(const TMyTable *table, const QString &clauses, const TMyField *changed)
{
    return QStringLiteral("ALTER TABLE %1 %2%3;")
        .arg(QuoteName(table->GetName(), table->MyDatabase()), clauses, KeptHashKeys(table, changed));
}

// The form for the table's log, without the hash keys. GetAlterSQL adds those when it writes the
// log out, after AppendPending has joined consecutive column drops.
QString PendingTableAlter(const TMyTable *table, const QString &clauses)
{
    return QStringLiteral("ALTER TABLE %1 %2;").arg(QuoteName(table->GetName(), table->MyDatabase()), clauses);
}

// Gives index parts the new names of renamed columns, for one column or, with null, for all
// renamed ones. It finds the old names in the columns' logs, so it has to run while the renames
// are still logged.
void FollowRenamedColumns(TMyTable *table, const TMyField *changed)
{
    if (!table)
        return;
    TMyIndices *indices = table->Indices();
    for (int i = 0; i < indices->Count(); ++i) {
        TMyIndexParts *parts = indices->GetItem(i)->Parts();
        for (int p = 0; p < parts->Count(); ++p) {
            const TMyField *field = ColumnOnServer(table, parts->GetItem(p)->FieldName());
            if (field && Renamed(field) && (!changed || field == changed))
                NamePart(parts->GetItem(p), field->GetName());
        }
    }
}

QString TMyTable::GetChildrenAlterSQL() const
{
    QStringList out;
    // The columns' statements run in column order, each with its rename.
    const TMyFields *fields = Fields();
    s_writing.Table = this;
    for (int i = 0; i < fields->Count(); ++i)
        if (fields->GetItem(i)->IsModified()) {
            // Columns before this one have had their statements, so their renames count as done;
            // the ones behind it still go by their old names.
            s_writing.Renamed = i;
            out << fields->GetItem(i)->GetAlterSQL();
        }
    // The index statements run after those of the columns, so from here on all renames count as
    // done.
    s_writing.Renamed = fields->Count();
    AddAlterSQL(out, Indices());
    AddAlterSQL(out, m_foreignKeys.get());
    return JoinStatements(out);
}

QString TMyTable::Alteration(const TMyDatabase *db, bool changeLogged) const
{
    // Only what was changed: a value the model did not read (a table listed by name only) must not
    // overwrite the server's.
    QStringList clauses;
    if (m_engineChanged)
        clauses << EngineClause(db);
    if (m_charsetChanged)
        clauses << CharsetClauses(db);
    if (m_commentChanged && db->SupportsTableComment()) {
        // The free-space note older servers add to an InnoDB table's comment is not the user's text.
        QString comment = m_comment;
        // "my text; InnoDB free: 3072 kB" is cut back to "my text". A comment that consists of the
        // note alone lacks the leading "; ", which is why the second test looks for the text
        // without it.
        const qsizetype note = comment.indexOf(kInnoDBFree);
        if (note >= 0 && (changeLogged || m_tableType == myttInnoDB))
            comment.truncate(note);
        else if (changeLogged && m_tableType != myttInnoDB && comment.trimmed().startsWith(kInnoDBFree.mid(2)))
            comment.clear();
        clauses << CommentClause(db, comment);
    }
    // The options come one to a line and become items of the same comma-separated list.
    if (const QString options = m_options->GetChangedOptions(); !options.isEmpty())
        clauses << QString(options).replace(kCRLF, QStringLiteral(", "));
    // The children come first, so the table's own ALTER follows the column renames, and the hash
    // keys in it are written with the new names.
    QStringList out{GetChildrenAlterSQL()};
    if (!clauses.isEmpty())
        out << TableAlterStatement(this, clauses.join(QStringLiteral(", ")));
    return JoinStatements(out);
}

// Walks the log in order and puts the alteration of children and properties in at one place,
// alterAt. Without a database there is no text, and without a log the alteration alone is the
// script.
QString TMyTable::GetAlterSQL() const
{
    const TMyDatabase *db = MyDatabase();
    if (!db)
        return QString();
    s_writing = TWriting{this, 0};
    // Resets the shared state on every way out, the early return and exceptions included.
    // Otherwise a later TableAlterStatement would take renames of this script for done.
    const auto written = qScopeGuard([] { s_writing = TWriting(); });
    if (!HasModifyList() || ModifyList().Count() == 0)
        return Alteration(db, false);

    const TModifyList &log = ModifyList();
    const int firstChange = log.IndexOfKind(mkChanged);
    int lastRename = -1;
    for (int i = 0; i < log.Count(); ++i)
        if (log.Items(i).Kind == mkRenamed)
            lastRename = i;
    // The alteration names the table by its current name, so it runs once, after the last rename;
    // changed children and options need it also when no property of the table itself changed.
    const bool ownChange = firstChange >= 0;
    const bool alter = ownChange
                       || (!log.HasKind(mkCreated) && !log.HasKind(mkDropped)
                           && (AnyModified(Fields()) || AnyModified(Indices()) || AnyModified(m_foreignKeys.get())
                               || m_options->IsModified()));
    int alterAt = -1;
    // With a change at entry 0 and a rename at entry 1, max(0, 1) puts the alteration after entry
    // 1, where the new name is valid. With neither in the log it goes behind the last entry. When
    // nothing is to be altered, -1 matches no entry.
    if (alter)
        alterAt = ownChange ? std::max(firstChange, lastRename) : (lastRename >= 0 ? lastRename : log.Count() - 1);

    QStringList out;
    // A logged ALTER of the table gets the hash keys it leaves alone once the drops joined to it
    // are all in.
    int open = -1;
    // Completes the statement left open by putting the hash keys before its semicolon. It is
    // called before other statements are added, and does nothing when none is open.
    const auto close = [&] {
        if (open >= 0 && open < out.size() && out[open].endsWith(QLatin1Char(';'))) {
            out[open].chop(1);
            out[open] += KeptHashKeys(this, nullptr) + QLatin1Char(';');
        }
        open = -1;
    };
    for (int i = 0; i < log.Count(); ++i) {
        const TModifyItem &entry = log.Items(i);
        switch (entry.Kind) {
        case mkCreated:
            close();
            out << CreateTableSQL(db);
            // Keys given to the table before its first commit are added once it exists; the
            // CREATE text leaves them out and the commit would otherwise clear them unsent.
            for (int k = 0; m_foreignKeys && k < m_foreignKeys->Count(); ++k) {
                const TMyForeignKey *key = m_foreignKeys->GetItem(k);
                if (key->IsModified())
                    out << key->GetAlterSQL();
            }
            break;
        case mkRenamed:
            close();
            out << QStringLiteral("ALTER TABLE %1 RENAME AS %2;").arg(QuoteName(entry.Text, db), QuoteName(GetName(), db));
            break;
        case mkDropped:
            close();
            out << QStringLiteral("DROP TABLE %1;").arg(QuoteName(GetName(), db));
            break;
        case mkPendingSQL:
            // A drop that was joined leaves the statement open for further ones. Otherwise the new
            // statement is already in the list, but open still points at the earlier one, which is
            // completed before the new one takes its place.
            if (!AppendPending(out, entry.Text)) {
                close();
                if (entry.Text.startsWith(QLatin1String("ALTER TABLE ")))
                    open = int(out.size()) - 1;
            }
            break;
        default:
            break;
        }
        if (i == alterAt) {
            close();
            out << Alteration(db, ownChange);
        }
    }
    // A logged ALTER at the end of the log has nothing behind it that would complete it.
    close();
    return JoinStatements(out);
}

// The order matters: the script is built from the marks and logs, the index parts then take the
// new column names from the same logs, and the base class finishes afterwards. If running the
// script throws, the two later steps do not happen and the edits stay marked.
void TMyTable::Apply()
{
    RunAlterScript(MyDatabase(), GetAlterSQL());
    FollowRenamedColumns(this);
    TMetaTable::Apply();
}

// ---- loading ----

void TMyTable::ReadStatus(const TMyTableStatus &status)
{
    // Sets its own members without marks but the options through their setters, whose marks are
    // held back while the table is loading. It is therefore meant to be called during a load.
    m_rows = ListingInteger(status.Rows);
    m_engine = status.Engine.trimmed();
    // The type is looked up in capitals, while m_engine keeps the server's spelling.
    m_tableType = TableTypeFromName(m_engine.toUpper());
    m_engineChanged = false;
    m_dataLength = WholeNumberOf(status.DataLength);
    m_maxDataLength = WholeNumberOf(status.MaxDataLength);
    m_indexLength = WholeNumberOf(status.IndexLength);
    m_dataFree = WholeNumberOf(status.DataFree);
    m_comment = status.Comment;
    // A table the server cannot open has no engine; its comment is the server's reason.
    m_loadError.clear();
    if (m_engine.isEmpty() && !status.Comment.isEmpty()) {
        m_loadError = status.Comment;
        m_comment.clear();
    }
    if (!status.Collation.isEmpty()) {
        m_collation = status.Collation;
        // A collation's name begins with its character set's.
        const qsizetype underscore = m_collation.indexOf(QLatin1Char('_'));
        // "utf8_general_ci" gives "utf8"; "binary" has no underscore and is itself the character
        // set's name.
        m_charset = underscore > 0 ? m_collation.left(underscore) : m_collation;
    }
    m_createTime = DateTimeOf(status.CreateTime);
    m_updateTime = DateTimeOf(status.UpdateTime);
    m_checkTime = DateTimeOf(status.CheckTime);

    TMyTableOptions &o = *m_options;
    // The format the server reports comes first; one named in the create options is read further
    // down and replaces it. Formats not listed leave the current value.
    const QString rowFormat = status.RowFormat.trimmed().toUpper();
    if (rowFormat == QLatin1String("FIXED"))
        o.SetRowFormat(myrfFixed);
    else if (rowFormat == QLatin1String("DYNAMIC"))
        o.SetRowFormat(myrfDynamic);
    o.SetAutoIncrement(ListingInteger(status.AutoIncrement));
    o.SetAvgRowLength(ListingInteger(status.AvgRowLength));
    const QString &options = status.CreateOptions;
    // A flag is on for the value "1" and off for everything else, an absent option included.
    o.SetCheckSum(TableOptionValue(options, mytoCheckSum) == QLatin1String("1"));
    o.SetMaxRows(ListingInteger(TableOptionValue(options, mytoMaxRows)));
    o.SetMinRows(ListingInteger(TableOptionValue(options, mytoMinRows)));
    o.SetPackKeys(TableOptionValue(options, mytoPackKeys) == QLatin1String("1"));
    o.SetDelayKeyWrite(TableOptionValue(options, mytoDelayKeyWrite) == QLatin1String("1"));
    const QString format = TableOptionValue(options, mytoRowFormat).toUpper();
    if (format == QLatin1String("DYNAMIC"))
        o.SetRowFormat(myrfDynamic);
    else if (format == QLatin1String("COMPRESSED"))
        o.SetRowFormat(myrfCompressed);
    o.SetUnion(TableOptionValue(options, mytoUnion));
}

void TMyTable::DoLoad()
{
    TMyDatabase *db = MyDatabase();
    if (!db) {
        TMetaTable::DoLoad();
        return;
    }
    const TMyLoadScope scope(*db);
    bool listed = false;
    {
        DbQuery query(&scope.Session());
        const bool status = db->SupportsTableStatus();
        // The name as a pattern that matches only itself.
        query.Open(QStringLiteral("SHOW %1 LIKE %2;")
                       .arg(status ? QStringLiteral("TABLE STATUS") : QStringLiteral("TABLES"),
                            LikeLiteral(GetName(), &scope.Session())));
        // A table outside a TMyTables list is searched for with exact case.
        const auto *tables = dynamic_cast<const TMyTables *>(Collection());
        TMyTableStatus row;
        listed = FindStatusRow(query, GetName(), !tables || tables->CaseSensitive(), db->SupportsEngineColumn(), row);
        if (listed) {
            if (status)
                ReadStatus(row);
            else
                SetLoadedTableType(myttISAM);
            // The status is read before the base class loads, so the engine is known by then.
            TMetaTable::DoLoad();
        }
    }
    // A name that the listing does not give, as with a temporary table, is still asked for by SHOW
    // CREATE TABLE. Its status and the base class's load are skipped.
    if (listed)
        LoadCreateStatementAndForeignKeys();
    else
        LoadCreateStatement();
}

// Refreshes the engine, its type and the comment, and leaves the other values alone. The CREATE
// text is dropped first, as it may no longer match.
void TMyTable::LoadStatus()
{
    TMyDatabase *db = MyDatabase();
    if (!db || !db->SupportsTableComment() || !db->SupportsTableStatus())
        return;
    m_createStatement.clear();
    const TMyLoadScope scope(*db, false);
    DbQuery query(&scope.Session());
    query.Open(QStringLiteral("SHOW TABLE STATUS LIKE %1;").arg(LikeLiteral(GetName(), &scope.Session())));
    const auto *tables = dynamic_cast<const TMyTables *>(Collection());
    TMyTableStatus row;
    if (FindStatusRow(query, GetName(), !tables || tables->CaseSensitive(), db->SupportsEngineColumn(), row)) {
        m_engine = row.Engine.trimmed();
        m_tableType = TableTypeFromName(m_engine.toUpper());
        m_comment = row.Comment;
    }
}

void TMyTable::LoadCreateStatement()
{
    TMyDatabase *db = MyDatabase();
    if (!db)
        return;
    // Servers without SHOW CREATE TABLE give no text to complete the children from, so the
    // children are read by their own statements instead.
    if (!db->SupportsShowCreateTable()) {
        LoadFields();
        LoadIndices();
        LoadForeignKeys();
        return;
    }
    m_createStatement.clear();
    const TMyLoadScope scope(*db);
    DbQuery query(&scope.Session());
    query.Open(QStringLiteral("SHOW CREATE TABLE %1;").arg(QuoteName(GetName(), db)));
    if (!query.Eof() && query.FieldCount() > 1)
        m_createStatement = query.AsString(1);
    m_loadError.clear();
    // Runs for an empty answer too, so that options kept from an earlier load do not remain.
    ReadCreateText(m_createStatement);
}

// Completes a loaded table from its CREATE text. Columns and indices are looked up by name and not
// created here, so they have to be loaded before.
void TMyTable::ReadCreateText(const QString &text)
{
    const TMyCreateText create = ParseCreateText(text);
    const QString charset = CreateOptionValue(create.Option(QStringLiteral("CHARSET")));
    const QString collation = CreateOptionValue(create.Option(QStringLiteral("COLLATE")));
    // The two are replaced together. A text with just CHARSET=latin1 leaves the collation empty,
    // even if the status row had given "latin1_swedish_ci".
    if (!charset.isEmpty() || !collation.isEmpty()) {
        m_charset = charset;
        m_collation = collation;
    }
    m_constraints = create.Constraints;
    m_serverOptions.clear();
    // Kept as written: what neither the table nor its options object has a value for.
    static const QStringList own{"ENGINE", "TYPE", "CHARSET", "COLLATE", "COMMENT"};
    for (const TMyCreateOption &option : create.Options) {
        TMyTableOptionKind kind;
        if (!own.contains(option.Key) && !TMyTableOptions::OptionKind(option, kind))
            m_serverOptions << option.Text;
    }
    m_options->ReadCreateText(create);

    TMyFields *fields = Fields();
    const bool primaryKey = std::any_of(create.Indices.cbegin(), create.Indices.cend(),
                                        [](const TMyCreateIndex &index) { return index.Name == QLatin1String("PRIMARY"); });
    // The columns are reset first and then filled from the text, so attributes of an earlier load
    // do not survive. The server marks a NOT NULL unique column as PRI in a table without a
    // primary key; the text settles that, but just when columns were parsed from it.
    for (int i = 0; i < fields->Count(); ++i) {
        fields->GetItem(i)->ReadServerAttributes(QString());
        if (!primaryKey && !create.Columns.isEmpty())
            fields->GetItem(i)->ReadNoPrimaryKey();
    }
    for (const TMyCreateColumn &column : create.Columns)
        if (TMyField *field = fields->FindByName(column.Name))
            field->ReadServerAttributes(column.Kept);
    TMyIndices *indices = Indices();
    for (const TMyCreateIndex &index : create.Indices)
        if (TMyIndex *own = indices->FindByName(index.Name))
            own->ReadCreateText(index);
}

// The text has to be there before the foreign keys are taken from it. Servers whose text does not
// carry usable keys are asked through LoadForeignKeys.
void TMyTable::LoadCreateStatementAndForeignKeys()
{
    LoadCreateStatement();
    const TMyDatabase *db = MyDatabase();
    if (db && db->SupportsCreateTableForeignKeys())
        ForeignKeys()->LoadFromCreateText(m_createStatement);
    else
        LoadForeignKeys();
}

// ---- TMyTables ----

void TMyTables::Assign(const TPersistent *source)
{
    TMetaTables::Assign(source);
    if (const auto *other = dynamic_cast<const TMyTables *>(source)) {
        CaseInsensitive = other->CaseInsensitive;
        m_viewNames = other->m_viewNames;
    }
}

TMyDatabase *TMyTables::MyDatabase() const
{
    return dynamic_cast<TMyDatabase *>(GetDatabase());
}

// Either the server's rule or the list's own flag makes names compare without case.
bool TMyTables::CaseSensitive() const
{
    const TMyDatabase *db = MyDatabase();
    if (db && db->LowerCaseNames())
        return false;
    return !CaseInsensitive;
}

// Lists the tables, merges the names into the collection and loads the children table by table or
// in bulk. Without a connection the collection stays as it is. With namesOnly no status and no
// children are read.
void TMyTables::LoadTables(bool namesOnly)
{
    TMyDatabase *db = MyDatabase();
    if (!db || !db->GetConnected())
        return;
    const TMyLoadScope scope(*db);
    DbQuery query(&scope.Session());
    const bool status = db->SupportsTableStatus() && !namesOnly;
    const bool engineColumn = db->SupportsEngineColumn();

    // The listing: names (views left out), and the status row of each where one is read.
    QStringList names;
    QStringList views;
    QHash<QString, TMyTableStatus> statuses;
    if (db->ServerVersion() >= MyVersion::FullTables) {
        query.Open(QStringLiteral("SHOW FULL TABLES;"));
        // The second column tells tables from views; "SYSTEM VIEW" contains the word as well and
        // goes to the views.
        for (; !query.Eof(); query.Next())
            (query.AsString(1).contains(QLatin1String("VIEW"), Qt::CaseInsensitive) ? views : names) << query.AsString(0);
        if (status)
            for (query.Open(QStringLiteral("SHOW TABLE STATUS;")); !query.Eof(); query.Next())
                statuses.insert(query.AsString(0), TMyTableStatus::Read(query, engineColumn));
    } else {
        // These servers have no FULL listing; one statement gives the names and, where supported,
        // the status with them.
        query.Open(status ? QStringLiteral("SHOW TABLE STATUS;") : QStringLiteral("SHOW TABLES;"));
        for (; !query.Eof(); query.Next()) {
            names << query.AsString(0);
            if (status)
                statuses.insert(names.last(), TMyTableStatus::Read(query, engineColumn));
        }
    }
    query.Close();
    m_viewNames = views;

    const bool bulk = !namesOnly && LoadInBulk && ReadsColumnsSchema(db);
    QList<TMyTable *> loaded;
    const TUpdateScope update(*this);
    MergeListing<TMyTable>(*this, names, [&](TMyTable *table, int p) {
        if (namesOnly)
            return;
        if (!status)
            table->SetLoadedTableType(myttISAM);
        else if (const auto it = statuses.constFind(names.at(p)); it != statuses.cend())
            table->ReadStatus(*it);
        // The status is already read; the children wait until the list is complete, because one
        // query then brings them for all tables.
        if (bulk) {
            loaded << table;
            return;
        }
        // Columns and indices come before the CREATE text, which completes them. A table that
        // fails keeps the server's message, and the merge goes on with the next one.
        ReadChildren(*table, [table] {
            table->LoadFields();
            table->LoadIndices();
            table->LoadForeignKeys();
            table->LoadCreateStatement();
        });
    });
    if (bulk)
        LoadChildrenInBulk(loaded);
}

// Each kind of child for every table: the columns from one listing of the database's columns, the
// indices from one listing of its indices; the CREATE text of each table, whose FOREIGN KEY clauses
// give the foreign keys.
void TMyTables::LoadChildrenInBulk(const QList<TMyTable *> &tables)
{
    TMyDatabase *db = MyDatabase();
    const TMyLoadScope scope(*db);
    // Rows are grouped by table name first, so that two listings serve the whole database instead
    // of several statements for each table.
    QHash<QString, QList<TMyColumnRow>> columns;
    QHash<QString, QList<TMyIndexRow>> indices;
    {
        DbQuery query(&scope.Session());
        query.Open(ColumnsSchemaSQL(db, QString()), DbQuery::Fetch::Streamed);
        const TMyColumnReader reader(query, db);
        for (; !query.Eof(); query.Next())
            columns[reader.TableName()] << reader.Read();
        query.Open(IndicesSchemaSQL(db), DbQuery::Fetch::Streamed);
        // The reader is made only when there is a row to read; a database without indices skips
        // it.
        if (!query.Eof()) {
            const TMyIndexReader indexReader(query);
            for (; !query.Eof(); query.Next()) {
                TMyIndexRow row = indexReader.Read();
                indices[row.Table] << row;
            }
        }
    }
    const QList<TMyColumnRow> noColumns;
    const QList<TMyIndexRow> noIndices;
    for (TMyTable *table : tables) {
        const auto it = columns.constFind(table->GetName());
        // A table without rows is given an empty list instead of being passed over, so
        // LoadFromRows runs for it as well.
        table->Fields()->LoadFromRows(it == columns.cend() ? noColumns : *it);
        const auto at = indices.constFind(table->GetName());
        table->Indices()->LoadFromRows(at == indices.cend() ? noIndices : *at);
    }
    // A loop of its own, after the columns and indices of all tables are in place. Each table is
    // guarded separately, so one the server refuses does not end the load.
    for (TMyTable *table : tables)
        ReadChildren(*table, [table] { table->LoadCreateStatementAndForeignKeys(); });
}

// ---- StripBackticks ----

QString StripBackticks(const QString &text)
{
    const auto isWordChar = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$'); };
    QString out;
    out.reserve(text.size());
    DbSqlLexer lexer(text);
    DbToken token;
    while (lexer.Next(token)) {
        const QString piece = text.mid(token.Start, token.Length);
        // A name whose closing backtick is missing is copied as it stands.
        if (token.Kind == DbTokenKind::QuotedName && piece.size() >= 2 && piece.endsWith(QLatin1Char('`'))) {
            const QString name = piece.mid(1, piece.size() - 2).replace(QStringLiteral("``"), QStringLiteral("`"));
            const qsizetype end = token.Start + token.Length;
            // Without this, taking the quotes off in "a`b`" would fuse two tokens into "ab". The
            // characters on both sides must not be able to continue a name.
            const bool apart = (token.Start == 0 || !isWordChar(text.at(token.Start - 1)))
                               && (end >= text.size() || !isWordChar(text.at(end)));
            // "`id` int" becomes "id int", while a name that is not a plain identifier, such as
            // "`order id`", keeps its backticks and is copied below.
            if (apart && DbIsPlainIdentifier(name)) {
                out += name;
                continue;
            }
        }
        out += piece;
    }
    return out;
}
