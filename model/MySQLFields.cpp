/*
 * Holds the columns of a MySQL or MariaDB table: reads them from the server, keeps their type,
 * default, flags and collation, and writes them back as column definitions and ALTER TABLE
 * clauses. On the way in, ColumnsListingSQL picks the query, TMyColumnReader turns a result row
 * into a TMyColumnRow, and ReadRow copies that into a field. Servers without information_schema
 * need a second step, in which ReadResultColumn takes flags and old-style lengths from the
 * metadata of an empty SELECT; it must follow ReadRow, whose type and default it uses. On the way
 * out, GetDefinition builds the column text that both GetCreateSQL and GetAlterSQL use, and
 * GetAlterSQL walks the modification list to choose the clauses.
 */
#include "model/MySQLFields.h"

#include "model/MySQLCreateText.h"
#include "model/MySQLDatabase.h"
#include "model/MySQLLoading.h"
#include "model/MySQLTables.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbScanner.h"
#include "platform/db/DbText.h"

#include <QRegularExpression>

namespace {

const QString kCRLF = QStringLiteral("\r\n");

// Depends on the order of the enum: a type declared between myftTinyInt and myftBigInt counts as
// an integer, so new types must be placed with care. IsBlobOrTextType works the same way.
bool IsIntegerType(TMyFieldType t)
{
    return t >= myftTinyInt && t <= myftBigInt;
}

bool IsFloatType(TMyFieldType t)
{
    return t == myftFloat || t == myftDouble || t == myftDecimal;
}

bool IsBlobOrTextType(TMyFieldType t)
{
    return t >= myftTinyBlob && t <= myftLongText;
}

// Gives 0 without a database, which IsCurrentServer takes as a current server, so a detached field
// still gets modern syntax.
int VersionOf(const TMyDatabase *db)
{
    return db ? db->ServerVersion() : 0;
}

// Servers from 4.1 on (and an unknown one, which is taken to be current): the type text holds the
// declared length, and TIMESTAMP(n), DATETIME(n), TIME(n) give fractions of a second.
bool IsCurrentServer(int version)
{
    return version == 0 || version >= MyVersion::Collations;
}

// The defaults a TIMESTAMP or DATETIME column takes from the clock, which are written as they stand.
bool IsClockExpression(TMyFieldType type, const QString &text)
{
    if (type != myftTimestamp && type != myftDateTime)
        return false;
    // Static, so the pattern is compiled once. The whole text must match: now() and
    // CURRENT_TIMESTAMP(6) do, now() + 1 does not.
    static const QRegularExpression clock(
        QStringLiteral("^\\s*(current_timestamp|now|localtime|localtimestamp)\\s*(\\(\\s*\\d?\\s*\\))?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    return clock.match(text).hasMatch();
}

// The length and decimals of a type text ("decimal(10,2) unsigned" gives 10 and 2); false when
// its parentheses hold no numbers (or it has none).
bool ParseDimension(const QString &type, int &size, int &precision)
{
    const qsizetype open = type.indexOf(QLatin1Char('('));
    const qsizetype close = open < 0 ? -1 : type.indexOf(QLatin1Char(')'), open);
    if (close < 0)
        return false;
    // For enum('a','b') the first piece is 'a' with its quotes, which is no number, so the result
    // is false.
    const QStringList parts = type.mid(open + 1, close - open - 1).split(QLatin1Char(','));
    bool ok = false;
    const int m = parts.value(0).trimmed().toInt(&ok);
    if (!ok)
        return false;
    int d = 0;
    if (parts.size() > 1) {
        d = parts.at(1).trimmed().toInt(&ok);
        if (!ok)
            return false;
    }
    // Written only after all numbers used have parsed, so on false the caller's values stay as
    // they were.
    size = m;
    precision = d;
    return true;
}

// What a type text holds after the type's name, its parentheses and UNSIGNED or ZEROFILL
// ("blob /*M!100301 COMPRESSED*/" gives the comment).
QString TypeAttributesOf(const QString &type)
{
    QStringList out;
    DbSqlLexer lexer(type);
    DbToken token;
    bool named = false;
    int depth = 0;
    while (lexer.Next(token)) {
        const QStringView piece = QStringView(type).mid(token.Start, token.Length);
        if (token.Kind == DbTokenKind::Blank)
            continue;
        // Only a Symbol token changes the depth, so the test looks at the token's kind as well as
        // its text.
        if (token.Kind == DbTokenKind::Symbol && (piece == u"(" || piece == u")")) {
            depth += piece == u"(" ? 1 : -1;
            continue;
        }
        if (depth > 0)
            continue;
        // The first word outside parentheses is taken as the type's name and dropped; later words
        // are kept as attributes.
        if (!named && token.Kind == DbTokenKind::Word) {
            named = true;
            continue;
        }
        // These two attributes live in m_flags and GetDefinition writes them from there; kept here
        // they would appear twice.
        if (token.Kind == DbTokenKind::Word
            && (piece.compare(u"unsigned", Qt::CaseInsensitive) == 0 || piece.compare(u"zerofill", Qt::CaseInsensitive) == 0
                || piece.compare(u"signed", Qt::CaseInsensitive) == 0))
            continue;
        out << piece.toString();
    }
    return out.join(QLatin1Char(' '));
}

// What the "Extra" column says beyond auto_increment.
struct ExtraAttributes {
    // Empty when the column has no ON UPDATE clause.
    QString OnUpdate;
    // VIRTUAL, STORED or PERSISTENT, or empty when the Extra text names none of them.
    QString GenerationKind;
    bool Invisible = false;
    bool AutoIncrement = false;
    // Set by MySQL 8 for a default that is an expression; Read needs it to tell such a default
    // from a literal with the same text.
    bool DefaultGenerated = false;
};

// Searches a lower-cased copy but cuts the expression from the original text, so its case is kept.
// "DEFAULT_GENERATED on update CURRENT_TIMESTAMP(3)" gives DefaultGenerated and an OnUpdate of
// CURRENT_TIMESTAMP(3).
ExtraAttributes ParseExtra(const QString &extra)
{
    ExtraAttributes a;
    const QString lower = extra.toLower();
    a.Invisible = lower.contains(QLatin1String("invisible"));
    a.AutoIncrement = lower.contains(QLatin1String("auto_increment"));
    a.DefaultGenerated = lower.contains(QLatin1String("default_generated"));
    if (lower.contains(QLatin1String("virtual")))
        a.GenerationKind = QStringLiteral("VIRTUAL");
    else if (lower.contains(QLatin1String("stored")))
        a.GenerationKind = QStringLiteral("STORED");
    else if (lower.contains(QLatin1String("persistent")))
        a.GenerationKind = QStringLiteral("PERSISTENT");
    const QLatin1String onUpdate("on update ");
    if (const qsizetype at = lower.indexOf(onUpdate); at >= 0) {
        // The expression runs to a comma or blank outside parentheses.
        int depth = 0;
        qsizetype i = at + onUpdate.size();
        const qsizetype start = i;
        for (; i < extra.size(); ++i) {
            const QChar c = extra.at(i);
            if (c == QLatin1Char('('))
                ++depth;
            else if (c == QLatin1Char(')'))
                --depth;
            else if (depth == 0 && (c == QLatin1Char(',') || c.isSpace()))
                break;
        }
        a.OnUpdate = extra.mid(start, i - start);
    }
    return a;
}

// The statement that lists a table's columns (or the one column named) as the server can:
// ColumnsSchemaSQL, or SHOW [FULL] COLUMNS on servers without information_schema.
QString ColumnsListingSQL(const TMyDatabase *db, const QString &table, const QString &column,
                          const DbSession *session)
{
    if (ReadsColumnsSchema(db))
        return ColumnsSchemaSQL(db, table, column);
    // FULL adds the Collation and Comment columns to the listing. Without a database the plain
    // form is used.
    QString sql = QStringLiteral("SHOW %1COLUMNS FROM %2")
                      .arg(db && db->ServerVersion() >= MyVersion::Collations ? QStringLiteral("FULL ") : QString(),
                           QuoteName(table, db));
    // The name as a pattern that matches only itself.
    if (!column.isEmpty())
        sql += QStringLiteral(" LIKE ") + LikeLiteral(column, session);
    return sql + QLatin1Char(';');
}

const DbSession *SessionOf(TMyDatabase *db)
{
    return db ? &db->Transaction() : nullptr;
}

} // namespace

// ---- TMyField ----

TMyDatabase *TMyField::MyDatabase() const
{
    // The cast gives null when the field does not belong to such a database, so callers must test
    // the result. ParentTable behaves likewise.
    return dynamic_cast<TMyDatabase *>(GetDatabase());
}

TMyTable *TMyField::ParentTable() const
{
    return dynamic_cast<TMyTable *>(GetParentObject());
}

void TMyField::Assign(const TPersistent *source)
{
    // The members are copied directly, not through the setters, which would clear type attributes,
    // switch the collation and log changes. A source of another class passes on just what the base
    // class copies.
    if (const auto *other = dynamic_cast<const TMyField *>(source)) {
        m_flags = other->m_flags;
        m_uniqueOnServer = other->m_uniqueOnServer;
        m_fieldType = other->m_fieldType;
        m_defaultValue = other->m_defaultValue;
        m_values = other->m_values;
        m_nativeType = other->m_nativeType;
        m_defaultExpression = other->m_defaultExpression;
        m_emptyStringDefault = other->m_emptyStringDefault;
        m_charset = other->m_charset;
        m_collation = other->m_collation;
        m_comment = other->m_comment;
        m_onUpdate = other->m_onUpdate;
        m_generation = other->m_generation;
        m_generationKind = other->m_generationKind;
        m_invisible = other->m_invisible;
        m_typeAttributes = other->m_typeAttributes;
        m_serverAttributes = other->m_serverAttributes;
        m_serverAttributesName = other->m_serverAttributesName;
    }
    TMetaField::Assign(source);
}

void TMyField::SetFieldType(TMyFieldType value)
{
    if (value == m_fieldType)
        return;
    m_fieldType = value;
    // Decides whether TypeText writes parentheses. The first test relies on the enum order from
    // TINYINT to DECIMAL. ReadRow sets the same member from the server's text instead, so a type
    // reported as datetime(6) keeps its parentheses.
    m_useDimension = (value >= myftTinyInt && value <= myftDecimal) || value == myftTimestamp || value == myftChar
                     || value == myftVarChar || value == myftEnum || value == myftSet;
    // What the server wrote after the old type (COMPRESSED) need not suit the new one.
    if (!IsLoading())
        m_typeAttributes.clear();
    LogModification(mkChanged);
}

void TMyField::SetFlags(TMyFieldFlags value)
{
    if (value == m_flags)
        return;
    // Has to be worked out before m_flags is overwritten.
    const bool binaryChanged = value.contains(myffBinary) != m_flags.contains(myffBinary);
    m_flags = value;
    // A NOT NULL column cannot default to NULL, so that default becomes "no default". ReadRow and
    // ReadResultColumn keep the same rule.
    if (value.contains(myffNotNull) && m_defaultValue == NullDefault())
        m_defaultValue.clear();
    // With a collation the BINARY attribute is that collation: switching it changes the collation.
    if (binaryChanged && !IsLoading() && !m_charset.isEmpty() && (m_fieldType == myftChar || m_fieldType == myftVarChar)) {
        // With the set latin1, switching BINARY on gives latin1_bin. Switching it off drops a _bin
        // collation and leaves the choice to the server, while any other collation stays.
        if (value.contains(myffBinary))
            m_collation = m_charset + QStringLiteral("_bin");
        else if (m_collation.endsWith(QLatin1String("_bin"), Qt::CaseInsensitive))
            m_collation.clear();
    }
    LogModification(mkChanged);
}

void TMyField::SetDefaultValue(const QString &value)
{
    // An empty m_defaultValue means no default, unless m_emptyStringDefault marks it as a default
    // of ''. Setting an empty value on a column so marked removes that default, so it is a change
    // although the texts are equal.
    if (value == m_defaultValue && !(value.isEmpty() && m_emptyStringDefault))
        return;
    m_defaultValue = value;
    // A value set here counts as a literal, which DefaultClause quotes unless it is a clock
    // function on a TIMESTAMP or DATETIME column.
    m_defaultExpression = false;
    m_emptyStringDefault = false;
    LogModification(mkChanged);
}

void TMyField::SetEmptyStringDefault()
{
    if (m_emptyStringDefault)
        return;
    m_defaultValue.clear();
    m_defaultExpression = false;
    m_emptyStringDefault = true;
    LogModification(mkChanged);
}

// Tells which flags suit the current type. GetDefinition filters m_flags through it, so a flag
// left from an earlier type stays in the model but is not written, and shows up again if the type
// is changed back.
bool TMyField::FlagAllowed(TMyFieldFlag flag) const
{
    if (flag == myffNotNull)
        return true;
    const TMyFieldType t = m_fieldType;
    if (IsIntegerType(t))
        return flag == myffAutoIncrement || flag == myffUnsigned || flag == myffZeroFill || flag == myffPriKey
               || flag == myffUnique;
    if (IsFloatType(t)) {
        if (flag == myffZeroFill || flag == myffPriKey || flag == myffUnique)
            return true;
        // For these types AUTO_INCREMENT and UNSIGNED depend on the server, so without a database
        // they are refused.
        const TMyDatabase *db = MyDatabase();
        return (flag == myffAutoIncrement || flag == myffUnsigned) && db && db->SupportsUnsignedFloat();
    }
    if (t == myftDate || t == myftDateTime || t == myftTimestamp || t == myftTime || t == myftYear)
        return flag == myffPriKey || flag == myffUnique;
    if (t == myftChar || t == myftVarChar)
        return flag == myffBinary || flag == myffPriKey || flag == myffUnique;
    return false;
}

QString TMyField::GetPureValues() const
{
    // Trailing pieces left empty by a stray comma are dropped; an empty quoted member is one.
    QList<bool> unquoted;
    QStringList values = SQLValueList(m_values, &unquoted);
    // The unquoted list keeps its full length while values shrinks, so the index is taken from the
    // current size to point at the matching entry.
    while (!values.isEmpty() && values.last().isEmpty() && unquoted.at(values.size() - 1))
        values.removeLast();
    return JoinValueList(values);
}

// Writes the type name with the parentheses the server version accepts. DECIMAL with size 10 and
// precision 2 gives DECIMAL(10,2). TIMESTAMP with size 14 gives TIMESTAMP(14) before 4.1 but plain
// TIMESTAMP on a current server, where 14 is no valid fraction.
QString TMyField::TypeText(int version) const
{
    // A type this model has no name for is written as the server reported it.
    if (m_fieldType == myftUnknown && !m_nativeType.isEmpty())
        return m_nativeType;
    QString s = GetTypeName().toUpper();
    if (!m_useDimension)
        return s;
    const bool current = IsCurrentServer(version);
    // A size of 0 means no fraction, which is the server's own default, so the parentheses are
    // left out.
    const bool fraction = m_size >= 1 && m_size <= 6;
    switch (m_fieldType) {
    case myftTimestamp:
        // From 4.1 the number is a fraction of a second (at most 6), no longer a display width.
        if (!current || fraction)
            s += QStringLiteral("(%1)").arg(m_size);
        break;
    case myftDateTime:
    case myftTime:
        // Before 4.1 these two types took no number at all, so none is written there.
        if (current && fraction)
            s += QStringLiteral("(%1)").arg(m_size);
        break;
    case myftYear:
    case myftChar:
    case myftVarChar:
        s += QStringLiteral("(%1)").arg(m_size);
        break;
    case myftFloat:
    case myftDouble:
    case myftDecimal:
        s += QStringLiteral("(%1,%2)").arg(m_size).arg(m_precision);
        break;
    case myftEnum:
    case myftSet:
        // Appended straight after the type name, so m_values must bring its own parentheses.
        s += m_values;
        break;
    default:
        if (IsIntegerType(m_fieldType))
            s += QStringLiteral("(%1)").arg(m_size);
        break;
    }
    return s;
}

QString TMyField::CharsetClause() const
{
    QString s;
    if (!m_charset.isEmpty())
        s += QStringLiteral(" CHARACTER SET ") + QuoteOptionName(m_charset);
    if (!m_collation.isEmpty())
        s += QStringLiteral(" COLLATE ") + QuoteOptionName(m_collation);
    return s;
}

bool TMyField::IsRowPeriodColumn() const
{
    // Trimmed and compared without case because GenerationClause does the same clean-up when it
    // writes the text.
    const QString g = m_generation.trimmed();
    return g.compare(QLatin1String("ROW START"), Qt::CaseInsensitive) == 0
           || g.compare(QLatin1String("ROW END"), Qt::CaseInsensitive) == 0;
}

QString TMyField::GenerationClause() const
{
    if (m_generation.isEmpty())
        return QString();
    // The row period of a system-versioned table is no expression.
    if (IsRowPeriodColumn())
        return QStringLiteral(" GENERATED ALWAYS AS ") + m_generation.trimmed().toUpper();
    // An expression a + b with kind STORED gives GENERATED ALWAYS AS (a + b) STORED. With no kind,
    // VIRTUAL is written.
    return QStringLiteral(" GENERATED ALWAYS AS (%1) %2")
        .arg(m_generation, m_generationKind.isEmpty() ? QStringLiteral("VIRTUAL") : m_generationKind);
}

bool TMyField::InPrimaryKey() const
{
    if (m_flags.contains(myffPriKey))
        return true;
    // The index list is asked as well, because a column can be part of the PRIMARY index without
    // carrying the flag itself.
    const TMyTable *table = ParentTable();
    const TMyIndex *primary = table ? table->Indices()->FindByName(QStringLiteral("PRIMARY")) : nullptr;
    return primary && primary->HasPart(m_name);
}

void TMyField::ReadServerAttributes(const QString &text)
{
    // The name is stored beside the text so that ServerAttributesText can tell later whether the
    // column has been renamed.
    m_serverAttributes = text;
    m_serverAttributesName = m_name;
}

void TMyField::ReadNoPrimaryKey()
{
    if (!m_flags.contains(myffPriKey))
        return;
    // The server reports PRI for a NOT NULL unique column when the table has no primary key, so
    // the flag is turned into the unique one. The index already exists, hence m_uniqueOnServer,
    // which keeps GetAlterSQL from writing UNIQUE again.
    m_flags.exclude(myffPriKey);
    m_flags.include(myffUnique);
    m_uniqueOnServer = true;
}

QString TMyField::ServerAttributesText(const TMyDatabase *db) const
{
    if (m_serverAttributes.isEmpty())
        return QString();
    if (m_serverAttributesName == m_name)
        return QLatin1Char(' ') + m_serverAttributes;
    // Renamed since: the attributes name the column by its new name (CHECK (json_valid(`new`))).
    QString out;
    DbSqlLexer lexer(m_serverAttributes);
    DbToken token;
    while (lexer.Next(token)) {
        const QString piece = m_serverAttributes.mid(token.Start, token.Length);
        // Only a quoted name is replaced, so a string literal with the same text stays as it is.
        // The quotes are taken off before comparing, and case is ignored as it is for column names
        // on the server.
        if (token.Kind == DbTokenKind::QuotedName
            && CreateOptionValue(piece).compare(m_serverAttributesName, Qt::CaseInsensitive) == 0)
            out += QuoteName(m_name, db);
        else
            out += piece;
    }
    return QLatin1Char(' ') + out;
}

QString TMyField::DefaultClause(const TMyDatabase *db) const
{
    // A generated column takes no DEFAULT, and an empty value without the mark means there is
    // none.
    if (!m_generation.isEmpty() || (m_defaultValue.isEmpty() && !m_emptyStringDefault))
        return QString();
    // BLOB and TEXT defaults exist on MariaDB from 10.2.1 only.
    if (IsBlobOrTextType(m_fieldType)
        && !(db && db->IsMariaDB() && db->ServerVersion() >= MyVersion::MariaDBBlobDefaults))
        return QString();
    if (m_fieldType == myftUnknown && m_nativeType.isEmpty())
        return QString();
    // Tested before the quoting below, which would turn the marker for NULL into an ordinary
    // string.
    if (m_defaultValue == NullDefault())
        return m_flags.contains(myffNotNull) ? QString() : QStringLiteral(" DEFAULT NULL");
    // Expressions are written bare: quoted, now() would be a piece of text and not a call.
    if (m_defaultExpression || IsClockExpression(m_fieldType, m_defaultValue))
        return QStringLiteral(" DEFAULT ") + m_defaultValue;
    return QStringLiteral(" DEFAULT ") + DbQuoteString(m_defaultValue, SessionOf(const_cast<TMyDatabase *>(db)));
}

// The clauses follow the order the server's grammar expects: what belongs to the type comes right
// after it, then collation and generation, then the column's own attributes. An unsigned BIGINT
// key of size 20 comes out as BIGINT(20) UNSIGNED NOT NULL AUTO_INCREMENT PRIMARY KEY after its
// name.
QString TMyField::GetDefinition(bool withPrimaryKey, bool withUnique) const
{
    TMyDatabase *db = MyDatabase();
    // A flag is written only if it is set and the current type can carry it.
    const auto has = [this](TMyFieldFlag f) { return m_flags.contains(f) && FlagAllowed(f); };
    QString s = QuoteName(m_name, db) + QLatin1Char(' ') + TypeText(VersionOf(db));
    // A collation names the binary sort itself; with one the attribute would contradict it.
    if (has(myffBinary) && m_charset.isEmpty() && m_collation.isEmpty())
        s += QStringLiteral(" BINARY");
    if (has(myffUnsigned))
        s += QStringLiteral(" UNSIGNED");
    if (has(myffZeroFill))
        s += QStringLiteral(" ZEROFILL");
    // A type the model has no name for is written as the server reported it, attributes included.
    if (!m_typeAttributes.isEmpty() && !(m_fieldType == myftUnknown && !m_nativeType.isEmpty()))
        s += QLatin1Char(' ') + m_typeAttributes;
    s += CharsetClause();
    s += GenerationClause();
    // Without NOT NULL the server makes a TIMESTAMP column NOT NULL where timestamps take implicit
    // defaults; NULL keeps it as the model has it (a primary key column is NOT NULL anyway, and a
    // generated column takes no NULL).
    const bool nullable = !m_flags.contains(myffNotNull) && m_generation.isEmpty() && !InPrimaryKey();
    if (m_flags.contains(myffNotNull))
        s += QStringLiteral(" NOT NULL");
    else if (nullable && m_fieldType == myftTimestamp && IsCurrentServer(VersionOf(db)))
        s += QStringLiteral(" NULL");
    if (m_invisible)
        s += QStringLiteral(" INVISIBLE");
    s += DefaultClause(db);
    // Written unquoted, as it is an expression such as CURRENT_TIMESTAMP(3).
    if (!m_onUpdate.isEmpty())
        s += QStringLiteral(" ON UPDATE ") + m_onUpdate;
    if (has(myffAutoIncrement)) {
        s += QStringLiteral(" AUTO_INCREMENT");
        // AUTO_INCREMENT makes a column NOT NULL unless NULL follows it.
        if (nullable)
            s += QStringLiteral(" NULL");
    }
    if (withUnique && has(myffUnique))
        s += QStringLiteral(" UNIQUE");
    if (withPrimaryKey && has(myffPriKey))
        s += QStringLiteral(" PRIMARY KEY");
    if (!m_comment.isEmpty())
        s += QStringLiteral(" COMMENT ") + DbQuoteString(m_comment, SessionOf(db));
    s += ServerAttributesText(db);
    return s;
}

QString TMyField::GetCreateSQL() const
{
    return GetDefinition(true, true);
}

QString TMyField::GetAlterSQL() const
{
    const TMyTable *table = ParentTable();
    const TMyDatabase *db = MyDatabase();
    if (!table || !db)
        return QString();
    const auto statement = [table, this](const QString &clause) { return TableAlterStatement(table, clause, this); };
    // MODIFY and CHANGE carry no PRIMARY KEY (on a key column they fail), and UNIQUE only when the
    // column becomes unique: on a column the server already keys unique it would add one more index.
    const QString definition = GetDefinition(false, !m_uniqueOnServer);
    // With nothing logged the whole column is restated by one MODIFY.
    if (!HasModifyList() || ModifyList().Count() == 0)
        return statement(QStringLiteral("MODIFY COLUMN ") + definition);

    const TModifyList &log = ModifyList();
    // The first rename's CHANGE COLUMN takes the column from the name the server knows to the whole
    // current definition: later renames and every change (before or after) are in it.
    const int firstRename = log.IndexOfKind(mkRenamed);
    // Several logged changes need one MODIFY between them, since the definition already contains
    // them all.
    bool modified = false;
    QStringList out;
    for (int i = 0; i < log.Count(); ++i) {
        const TModifyItem &entry = log.Items(i);
        switch (entry.Kind) {
        case mkCreated: {
            QString clause = QStringLiteral("ADD COLUMN ") + GetCreateSQL();
            const TCollection *fields = Collection();
            const int index = Index();
            const int count = fields ? fields->Count() : 0;
            // The position is written only where it differs from the server's habit of adding at
            // the end. In a table of three, index 0 gives FIRST, index 1 gives AFTER the first
            // column, and index 2 gives nothing.
            if (count > 1 && index == 0)
                clause += QStringLiteral(" FIRST");
            else if (count > 1 && index > 0 && index < count - 1)
                clause += QStringLiteral(" AFTER ")
                          + QuoteName(static_cast<const TMyField *>(fields->Items(index - 1))->GetName(), db);
            out << statement(clause);
            break;
        }
        case mkDropped:
            out << PendingTableAlter(table, QStringLiteral("DROP COLUMN ") + QuoteName(m_name, db));
            break;
        case mkRenamed:
            // The entry's text is the name before that rename. After a to b to c, the first entry
            // gives CHANGE COLUMN a with a definition named c, and the second entry writes
            // nothing.
            if (i == firstRename)
                out << statement(QStringLiteral("CHANGE COLUMN %1 %2").arg(QuoteName(entry.Text, db), definition));
            break;
        case mkChanged:
            // With a rename in the log, its CHANGE COLUMN carries the new definition, so a MODIFY
            // would be needless.
            if (firstRename < 0 && !modified) {
                out << statement(QStringLiteral("MODIFY COLUMN ") + definition);
                modified = true;
            }
            break;
        case mkPendingSQL:
            out << entry.Text;
            break;
        default:
            break;
        }
    }
    return out.join(kCRLF);
}

void TMyField::Apply()
{
    // The script is built from the modification list and m_uniqueOnServer, so it has to come
    // before the lines below that update the state.
    RunAlterScript(MyDatabase(), GetAlterSQL());
    FollowRenamedColumns(ParentTable(), this);
    // Once the unique index exists, later scripts must not ask for it again. The mark stays when
    // the flag is switched off, because a MODIFY without UNIQUE does not drop the index.
    m_uniqueOnServer = m_uniqueOnServer || (m_flags.contains(myffUnique) && FlagAllowed(myffUnique));
    TMetaField::Apply();
}

// Fills the field directly, without the setters, so that reading logs no modifications. The type
// is read first because the BINARY test further down depends on it.
void TMyField::ReadRow(const TMyColumnRow &row)
{
    const TMyDatabase *db = MyDatabase();
    m_fieldType = FieldTypeFromText(row.Type);
    m_nativeType = row.Type.trimmed();
    m_typeAttributes = TypeAttributesOf(row.Type);
    m_useDimension = row.Type.contains(QLatin1Char('('));
    m_values = ValuesFromTypeText(row.Type);
    m_defaultValue = row.DefaultNull ? NullDefault() : row.Default;
    m_defaultExpression = !row.DefaultNull && row.DefaultExpression;
    // An empty default that is neither NULL nor an expression is a real default of '', which the
    // empty m_defaultValue alone could not show.
    m_emptyStringDefault = !row.DefaultNull && !row.DefaultExpression && row.Default.isEmpty();
    if (m_defaultValue == NullDefault() && !row.DefaultNull) {
        // A default of one NUL byte reads as the text that stands for a NULL default: it is kept
        // as the literal the server writes.
        m_defaultValue = QStringLiteral("'\\0'");
        m_defaultExpression = true;
    }
    if (IsCurrentServer(VersionOf(db))) {
        // The declared length: the result's lengths are in bytes of the connection's character set.
        int size = 0, precision = 0;
        ParseDimension(row.Type, size, precision);
        m_size = size;
        m_precision = precision;
    }
    const ExtraAttributes extra = ParseExtra(row.Extra);
    // Rows from SHOW COLUMNS skip this block; their flags come later from ReadResultColumn.
    if (row.HasFlags) {
        const QString type = row.Type.toLower();
        TMyFieldFlags flags;
        if (!row.Nullable)
            flags.include(myffNotNull);
        if (row.Key.compare(QLatin1String("PRI"), Qt::CaseInsensitive) == 0)
            flags.include(myffPriKey);
        // Other key values, such as MUL for a plain index, set neither flag.
        if (row.Key.compare(QLatin1String("UNI"), Qt::CaseInsensitive) == 0)
            flags.include(myffUnique);
        if (type.contains(QLatin1String(" unsigned")))
            flags.include(myffUnsigned);
        if (type.contains(QLatin1String(" zerofill")))
            flags.include(myffZeroFill);
        if (extra.AutoIncrement)
            flags.include(myffAutoIncrement);
        // BINARY and VARBINARY, and a BLOB type without a collation, compare by bytes, so they
        // count as binary even though no _bin collation says so.
        const bool binaryString = type.startsWith(QLatin1String("binary")) || type.startsWith(QLatin1String("varbinary"))
                                  || (IsBlobOrTextType(m_fieldType) && row.Collation.isEmpty());
        if (row.Collation.endsWith(QLatin1String("_bin"), Qt::CaseInsensitive)
            || row.Collation.compare(QLatin1String("binary"), Qt::CaseInsensitive) == 0 || binaryString)
            flags.include(myffBinary);
        m_flags = flags;
        m_uniqueOnServer = flags.contains(myffUnique);
        if (flags.contains(myffNotNull) && m_defaultValue == NullDefault())
            m_defaultValue.clear();
    }
    m_charset = row.Charset;
    m_collation = row.Collation;
    m_comment = row.Comment;
    m_onUpdate = extra.OnUpdate;
    m_generation = row.Generation;
    // The kind means something only beside an expression, so it is dropped when there is none.
    m_generationKind = row.Generation.isEmpty() ? QString() : extra.GenerationKind;
    m_invisible = extra.Invisible;
}

void TMyField::ReadResultColumn(unsigned long length, unsigned decimals, unsigned flags)
{
    const TMyDatabase *db = MyDatabase();
    const int version = VersionOf(db);
    // On current servers ReadRow has already taken the size from the type text, and the byte
    // lengths given here must not replace it.
    if (!IsCurrentServer(version)) {
        int size = int(length);
        // From this version on, the length of a DECIMAL counts the sign and the decimal point,
        // which the declared size does not. For decimal(10,2) a length of 12 less 2 gives 10;
        // without decimals there is no point, so only 1 is taken off.
        if (m_fieldType == myftDecimal && version >= 32300)
            size -= decimals > 0 ? 2 : 1;
        m_size = size;
        m_precision = int(decimals);
    }
    // Replaces the flags as a whole, and the NULL default must then be checked again against the
    // new NOT NULL flag.
    m_flags = FieldFlagsFromClientFlags(flags);
    m_uniqueOnServer = m_flags.contains(myffUnique);
    if (m_flags.contains(myffNotNull) && m_defaultValue == NullDefault())
        m_defaultValue.clear();
}

void TMyField::DoLoad()
{
    TMetaField::DoLoad();
    TMyDatabase *db = MyDatabase();
    const TMyTable *table = ParentTable();
    if (!db || !table)
        return;
    // Declared before the query, so that the query, which runs on the scope's session, is
    // destroyed first.
    const TMyLoadScope scope(*db);
    DbQuery query(&scope.Session());
    const bool schema = ReadsColumnsSchema(db);
    query.Open(ColumnsListingSQL(db, table->GetName(), m_name, &scope.Session()));
    bool found = false;
    if (!query.Eof()) {
        // Looks up the column positions of the open result, so it has to be made after Open.
        const TMyColumnReader reader(query, db);
        for (; !query.Eof() && !found; query.Next()) {
            const TMyColumnRow row = reader.Read();
            if (row.Name.compare(m_name, Qt::CaseInsensitive) == 0) {
                ReadRow(row);
                found = true;
            }
        }
    }
    if (!found || schema)
        return;
    // LIMIT 0 returns no rows but still describes the columns, which is all that is needed here.
    query.Open(QStringLiteral("SELECT * FROM %1 LIMIT 0;").arg(QuoteName(table->GetName(), db)));
    for (int j = 0; j < query.FieldCount(); ++j) {
        const DbColumn &c = query.Column(j);
        // OrgName is the name in the table itself; the result's name stands in when the server
        // gives none.
        if ((c.OrgName.isEmpty() ? c.Name : c.OrgName).compare(m_name, Qt::CaseInsensitive) == 0) {
            ReadResultColumn(c.Length, c.Decimals, c.Flags);
            break;
        }
    }
}

// ---- TMyFields ----

TMyDatabase *TMyFields::MyDatabase() const
{
    return dynamic_cast<TMyDatabase *>(GetDatabase());
}

TMyTable *TMyFields::Table() const
{
    return dynamic_cast<TMyTable *>(GetOwner());
}

void TMyFields::LoadFromRows(const QList<TMyColumnRow> &rows)
{
    LoadFromGiven(*this, m_givenRows, rows);
}

void TMyFields::LoadFields(bool namesOnly)
{
    TMyDatabase *db = MyDatabase();
    const TMyTable *table = Table();
    if (!db || !table)
        return;
    // Rows already at hand are merged without a query. No second step follows on this path, so the
    // flags must be in the rows themselves.
    if (m_givenRows) {
        MergeRows(*m_givenRows, namesOnly);
        return;
    }
    const TMyLoadScope scope(*db);
    DbQuery query(&scope.Session());
    query.Open(ColumnsListingSQL(db, table->GetName(), QString(), &scope.Session()));
    MergeRows(ReadListing<TMyColumnReader>(query, db), namesOnly);
    if (ReadsColumnsSchema(db) || namesOnly)
        return;
    // Runs after the merge, because ReadResultColumns looks up fields that must already be in the
    // collection.
    query.Open(QStringLiteral("SELECT * FROM %1 LIMIT 0;").arg(QuoteName(table->GetName(), db)));
    ReadResultColumns(query);
}

void TMyFields::MergeRows(const QList<TMyColumnRow> &rows, bool namesOnly)
{
    const TMyDatabase *db = MyDatabase();
    const bool cached = db && db->Cached;
    QStringList names;
    // The names keep the order of the rows, so the position passed to the lambda below also finds
    // the row.
    for (const TMyColumnRow &row : rows)
        names << row.Name;
    MergeListing<TMyField>(*this, names, [&](TMyField *field, int p) {
        // A names-only load normally leaves the details unread, but in a cached database a field
        // not yet loaded takes them from the row that has been fetched anyway.
        if (!namesOnly || (cached && !field->Loaded()))
            field->ReadRow(rows.at(p));
    });
}

void TMyFields::ReadResultColumns(DbQuery &query)
{
    // By name: a result leaves out invisible columns, so positions need not match.
    for (int j = 0; j < query.FieldCount(); ++j) {
        const DbColumn &c = query.Column(j);
        // A result column with no matching field is passed over.
        if (TMyField *field = FindByName(c.OrgName.isEmpty() ? c.Name : c.OrgName))
            field->ReadResultColumn(c.Length, c.Decimals, c.Flags);
    }
}

// ---- reading listings ----

bool ReadsColumnsSchema(const TMyDatabase *db)
{
    // Without a database this is false, and ColumnsListingSQL falls back to SHOW COLUMNS.
    return db && db->ServerVersion() >= MyVersion::InformationSchema;
}

QString ColumnsSchemaSQL(const TMyDatabase *db, const QString &table, const QString &column)
{
    const DbSession *session = db ? &db->Transaction() : nullptr;
    // Asks for all columns because their set differs between versions: naming
    // GENERATION_EXPRESSION would make the query fail on a server that lacks it.
    QString sql = QStringLiteral("SELECT * FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = %1")
                      .arg(DbQuoteString(db ? db->GetName() : QString(), session));
    if (!table.isEmpty())
        sql += QStringLiteral(" AND TABLE_NAME = %1").arg(DbQuoteString(table, session));
    if (!column.isEmpty())
        sql += QStringLiteral(" AND COLUMN_NAME = %1").arg(DbQuoteString(column, session));
    // Without a table name the rows of the whole database come back, and sorting by table first
    // keeps each table's columns together.
    sql += table.isEmpty() ? QStringLiteral(" ORDER BY TABLE_NAME, ORDINAL_POSITION;") : QStringLiteral(" ORDER BY ORDINAL_POSITION;");
    return sql;
}

TMyColumnReader::TMyColumnReader(const DbQuery &query, const TMyDatabase *db) : m_query(query)
{
    const auto at = [&query](const char *name) { return query.FieldIndex(QString::fromLatin1(name)); };
    // The result itself shows which listing it is: COLUMN_NAME appears in information_schema,
    // while SHOW COLUMNS calls it Field.
    m_schema = at("COLUMN_NAME") >= 0;
    if (m_schema) {
        m_table = at("TABLE_NAME");
        m_name = at("COLUMN_NAME");
        m_type = at("COLUMN_TYPE");
        m_default = at("COLUMN_DEFAULT");
        m_null = at("IS_NULLABLE");
        m_key = at("COLUMN_KEY");
        m_extra = at("EXTRA");
        m_collation = at("COLLATION_NAME");
        m_charset = at("CHARACTER_SET_NAME");
        m_comment = at("COLUMN_COMMENT");
        // Where the server has no such column the index is negative, and Text then gives an empty
        // string.
        m_generation = at("GENERATION_EXPRESSION");
        // MariaDB writes literal defaults quoted there, and a NULL default as the word NULL.
        m_quotedDefaults = db && db->IsMariaDB() && db->ServerVersion() >= MyVersion::MariaDBQuotedDefaults;
    } else {
        m_name = at("Field");
        m_type = at("Type");
        m_default = at("Default");
        m_null = at("Null");
        m_key = at("Key");
        m_extra = at("Extra");
        m_collation = at("Collation");
        m_comment = at("Comment");
    }
}

QString TMyColumnReader::Text(int index) const
{
    return index < 0 ? QString() : m_query.AsString(index);
}

QString TMyColumnReader::TableName() const
{
    return Text(m_table);
}

TMyColumnRow TMyColumnReader::Read() const
{
    TMyColumnRow row;
    row.Name = Text(m_name);
    row.Type = Text(m_type);
    row.Extra = Text(m_extra);
    row.Collation = Text(m_collation);
    row.Comment = Text(m_comment);
    row.Generation = Text(m_generation);
    // SHOW COLUMNS gives no character set, so it is taken from the collation: latin1_swedish_ci
    // gives latin1. A name without an underscore, such as binary, is used whole, and an empty
    // collation gives an empty set.
    if (m_charset >= 0)
        row.Charset = Text(m_charset);
    else if (const qsizetype underscore = row.Collation.indexOf(QLatin1Char('_')); underscore > 0)
        row.Charset = row.Collation.left(underscore); // a collation's name begins with its set's
    else
        row.Charset = row.Collation;

    // A listing without a default column counts as a NULL default.
    const bool isNull = m_default < 0 || m_query.IsNull(m_default);
    const QString text = isNull ? QString() : m_query.AsString(m_default);
    if (m_quotedDefaults) {
        // The bare word means a NULL default, while a default of the string NULL arrives in quotes
        // and is read as a literal.
        row.DefaultNull = isNull || text == QLatin1String("NULL");
        if (!row.DefaultNull) {
            // Text in quotes is a literal and is unquoted, so 'abc' becomes abc. Anything else,
            // such as current_timestamp() or the number 5, is kept as an expression and later
            // written as it stands.
            row.DefaultExpression = !text.startsWith(QLatin1Char('\''));
            row.Default = row.DefaultExpression ? text : UnquoteSQLString(text);
        }
    } else {
        row.DefaultNull = isNull;
        row.Default = text;
        // Here literals arrive without quotes, so the text alone cannot decide. The Extra column
        // or a clock function on a TIMESTAMP or DATETIME column marks an expression; now as the
        // default of a VARCHAR stays a string.
        row.DefaultExpression = !isNull
                                && (ParseExtra(row.Extra).DefaultGenerated || IsClockExpression(FieldTypeFromText(row.Type), text));
    }
    if (m_schema) {
        row.HasFlags = true;
        // Only a clear NO makes the column NOT NULL; a missing or empty value leaves it nullable.
        row.Nullable = Text(m_null).compare(QLatin1String("NO"), Qt::CaseInsensitive) != 0;
        row.Key = Text(m_key);
    }
    return row;
}
