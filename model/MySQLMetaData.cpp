#include "model/MySQLMetaData.h"
#include "platform/files/StagedFiles.h"

#include "model/MySQLDatabase.h"
#include "model/MySQLLoading.h"
#include "model/MySQLTables.h"
#include "model/MySQLUDFs.h"
#include "platform/db/DbDataSet.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbSession.h"
#include "platform/db/DbText.h"

#include <QBuffer>
#include <QFileDevice>
#include <QHash>
#include <QIODevice>
#include <QSet>

#include <cstring>
#include <fcntl.h>
#include <vector>

namespace {

const QString kCRLF = QStringLiteral("\r\n");
const QString kTwoBreaks = QStringLiteral("\r\n\r\n");

// The texts a translation may replace.
const QString kDatabaseNotSpecified = QStringLiteral("Database to extract is not specified");
const QString kStructureFor = QStringLiteral("Structure for the `%1` table : ");
const QString kDefinitionFor = QStringLiteral("Definition for the `%1` function : ");
const QString kDefinitionOf = QStringLiteral("Definition for the `%1` %2 : ");
const QString kDataFor = QStringLiteral("Data for the `%1` table");
const QString kStreamFailed = QStringLiteral("The script could not be written: %1");

// "# text" between two "#" lines. A line break inside a name would end the comment and let the
// rest of the name run as SQL, so breaks become blanks.
QString CommentBlock(const QString &text)
{
    QString line = text;
    line.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return QStringLiteral("#\r\n# %1\r\n#\r\n\r\n").arg(line);
}

// The statement with ";" at its end (added when missing) and two line breaks.
QString Statement(const QString &text)
{
    return text.endsWith(QLatin1Char(';')) ? text + kTwoBreaks : text + QLatin1Char(';') + kTwoBreaks;
}

// The script's text on its way to the stream: collected in a buffer that is written out before each
// object and each block of rows, so that an event handler finds every statement before it in the
// stream (and in large pieces within a block that holds a whole table). Position counts every byte
// appended since the start, so that a block of rows that is dropped (an abort) can be taken back
// while it has not been written yet.
class ScriptOut
{
public:
    static constexpr qsizetype kFlushSize = 1 << 20;

    // Written to a file, the disk starts on every few megabytes while the rest is read, so that
    // a caller's sync at the end (a saved file's commit) waits only for the last of them.
    static constexpr qint64 kWriteBackSize = 2 << 20;

    explicit ScriptOut(QIODevice *device) : m_device(device), m_file(qobject_cast<QFileDevice *>(device))
    {
        m_buffer.reserve(kFlushSize + (64 << 10));
    }

    QByteArray &Buffer() { return m_buffer; }
    qint64 Position() const { return m_written + m_buffer.size(); }
    void Append(const QString &text) { m_buffer += text.toUtf8(); }
    void Append(const QByteArray &bytes) { m_buffer.append(bytes); }
    // Drops what was appended after the position; false when part of it is written already.
    bool Retract(qint64 position)
    {
        if (position < m_written)
            return false;
        m_buffer.truncate(qsizetype(position - m_written));
        return true;
    }
    void FlushIfFull()
    {
        if (m_buffer.size() >= kFlushSize)
            Flush();
    }
    void Flush()
    {
        if (m_buffer.isEmpty())
            return;
        if (!WriteWhole(*m_device, m_buffer))
            throw Exception(kStreamFailed.arg(m_device->errorString()));
        m_written += m_buffer.size();
        m_buffer.truncate(0);
        StartWriteBack();
    }

private:
    void StartWriteBack()
    {
        if (!m_file || m_file->pos() - m_writeBackFrom < kWriteBackSize || !m_file->flush())
            return;
        const int fd = m_file->handle();
        const qint64 to = m_file->pos();
        // Only a hint: a file system that cannot do it leaves all to the final sync.
        if (fd >= 0 && ::sync_file_range(fd, m_writeBackFrom, to - m_writeBackFrom, SYNC_FILE_RANGE_WRITE) != 0)
            m_file = nullptr;
        m_writeBackFrom = to;
    }

    QIODevice *m_device;
    QFileDevice *m_file;
    qint64 m_writeBackFrom = 0;
    QByteArray m_buffer;
    qint64 m_written = 0;
};

// ---- values ----

enum class ValueForm : quint8 { Number, Hex, Text };

ValueForm FormOf(const DbColumn &column)
{
    const DbFieldType type = DbFieldTypeOf(column);
    if (DbIsNumericFieldType(type))
        return ValueForm::Number;
    return DbIsBinaryFieldType(type) ? ValueForm::Hex : ValueForm::Text;
}

// X'..' with two digits a byte at D; the end of what was written.
char *WriteHex(char *d, const char *data, qsizetype length)
{
    static const char digits[] = "0123456789ABCDEF";
    *d++ = 'X';
    *d++ = '\'';
    for (qsizetype i = 0; i < length; ++i) {
        const auto c = uchar(data[i]);
        *d++ = digits[c >> 4];
        *d++ = digits[c & 15];
    }
    *d++ = '\'';
    return d;
}

void AppendHex(QByteArray &out, const char *data, qsizetype length)
{
    const qsizetype at = out.size();
    out.resize(at + 3 + 2 * length);
    WriteHex(out.data() + at, data, length);
}

// The value in single quotes, escaped by the client library for the session's character set and
// SQL mode. The script is UTF-8: text of a session in another set is converted after escaping.
void AppendQuoted(QByteArray &out, const DbSession &session, const char *data, qsizetype length)
{
    if (!session.TextIsUtf8()) {
        QByteArray escaped(2 * length + 1, Qt::Uninitialized);
        escaped.truncate(session.Escape(escaped.data(), data, length));
        out.append('\'');
        out.append(session.Decode(escaped).toUtf8());
        out.append('\'');
        return;
    }
    const qsizetype at = out.size();
    out.resize(at + 2 * length + 3);
    char *d = out.data() + at;
    *d++ = '\'';
    const qsizetype n = session.Escape(d, data, length);
    d[n] = '\'';
    out.truncate(at + 2 + n);
}

// One value of a row as the SQL literal the INSERT carries: NULL, a bare number, X'..' for bytes,
// else a quoted text.
void AppendValue(QByteArray &out, const DbSession &session, ValueForm form, const char *data, qsizetype length);

// One row, "(" and its values separated by "," and ")", at the end of Out. A session whose text is
// UTF-8 writes each value in place, with room made once for the row's longest possible text.
void AppendRow(QByteArray &out, const DbSession &session, const std::vector<ValueForm> &forms,
               const char *const *values, const unsigned long *lengths)
{
    const size_t count = forms.size();
    if (!session.TextIsUtf8()) {
        out.append('(');
        for (size_t i = 0; i < count; ++i) {
            if (i > 0)
                out.append(',');
            AppendValue(out, session, forms[i], values[i], qsizetype(lengths[i]));
        }
        out.append(')');
        return;
    }
    // A value takes at most 2 * length + 3 bytes (quotes and the escaped text, or X'' and two
    // digits a byte), NULL four; a separator or bracket one each.
    qsizetype room = qsizetype(count) + 2;
    for (size_t i = 0; i < count; ++i)
        room += values[i] ? 2 * qsizetype(lengths[i]) + 4 : 4;
    const qsizetype at = out.size();
    out.resize(at + room);
    char *const start = out.data() + at;
    char *d = start;
    *d++ = '(';
    for (size_t i = 0; i < count; ++i) {
        if (i > 0)
            *d++ = ',';
        const char *data = values[i];
        const auto length = qsizetype(lengths[i]);
        if (!data) {
            std::memcpy(d, "NULL", 4);
            d += 4;
            continue;
        }
        ValueForm form = forms[i];
        if (form == ValueForm::Number && !DbIsNumberText(QByteArrayView(data, length)))
            form = ValueForm::Text;
        switch (form) {
        case ValueForm::Number:
            std::memcpy(d, data, size_t(length));
            d += length;
            break;
        case ValueForm::Hex:
            d = WriteHex(d, data, length);
            break;
        case ValueForm::Text:
            *d++ = '\'';
            d += session.Escape(d, data, length);
            *d++ = '\'';
            break;
        }
    }
    *d++ = ')';
    out.truncate(at + (d - start));
}

void AppendValue(QByteArray &out, const DbSession &session, ValueForm form, const char *data, qsizetype length)
{
    if (!data) {
        out.append("NULL", 4);
        return;
    }
    switch (form) {
    case ValueForm::Number:
        if (DbIsNumberText(QByteArrayView(data, length))) {
            out.append(data, length);
            return;
        }
        break;
    case ValueForm::Hex:
        AppendHex(out, data, length);
        return;
    case ValueForm::Text:
        break;
    }
    AppendQuoted(out, session, data, length);
}

// ---- dependency order ----

// Puts table names in foreign-key order: every table after the tables it refers to, the tables of
// a cycle in the order in which the walk met them. Names are compared by the tables collection's
// case rule. A table's keys are read from the server the first time the walk reaches it.
class TableOrder
{
public:
    explicit TableOrder(TMyDatabase &db) : m_db(db) {}

    // The names in dependency order; a name of no table keeps its place among the others; tables
    // that only lead to others (not among the names) are left out.
    QStringList Sort(const QStringList &names)
    {
        if (names.size() < 2)
            return names;
        m_ordered.clear();
        m_keys.clear();
        QStringList pending = names;
        while (!pending.isEmpty()) {
            const qsizetype before = m_ordered.size();
            AddWithDependencies(pending.first());
            if (m_ordered.size() == before)
                Append(pending.first());
            pending.removeIf([this](const QString &name) { return Holds(name); });
        }
        QSet<QString> chosen;
        for (const QString &name : names)
            chosen.insert(Key(name));
        QStringList out;
        for (const QString &name : std::as_const(m_ordered))
            if (chosen.contains(Key(name)))
                out << name;
        return out;
    }

    // The name as the tables collection compares it.
    QString Key(const QString &name) const { return m_db.Tables()->CaseSensitive() ? name : name.toCaseFolded(); }

private:
    bool Holds(const QString &name) const { return m_keys.contains(Key(name)); }
    void Append(const QString &name)
    {
        m_ordered << name;
        m_keys << Key(name);
    }
    void MoveToEnd(const QString &name)
    {
        const qsizetype i = m_keys.indexOf(Key(name));
        if (i >= 0) {
            m_ordered.removeAt(i);
            m_keys.removeAt(i);
        }
        Append(name);
    }

    void AddWithDependencies(const QString &name)
    {
        TMyTable *table = m_db.FindTable(name, false);
        if (!table)
            return;
        const QString own = table->GetName();
        if (!Holds(own))
            Append(own);
        if (!m_keysRead.contains(table)) {
            m_keysRead.insert(table);
            table->LoadForeignKeys();
        }
        const TMyForeignKeys *keys = table->ForeignKeys();
        for (int i = 0; i < keys->Count(); ++i) {
            const TMyForeignKey *key = keys->GetItem(i);
            // A table of another database sets no order here.
            if (!key->ReferenceDatabase().isEmpty() && Key(key->ReferenceDatabase()) != Key(m_db.GetName()))
                continue;
            if (!Holds(key->ReferenceTable()))
                AddWithDependencies(key->ReferenceTable());
            MoveToEnd(own);
        }
    }

    TMyDatabase &m_db;
    QStringList m_ordered;
    QStringList m_keys; // Key() of each entry of m_ordered
    QSet<TMyTable *> m_keysRead;
};

} // namespace

// ---- data tables ----

void TMyDataTable::Assign(const TPersistent *source)
{
    const auto *other = dynamic_cast<const TMyDataTable *>(source);
    if (!other) {
        TCollectionItem::Assign(source);
        return;
    }
    m_columns.Assign(&other->m_columns);
    TableName = other->TableName;
    Offset = other->Offset;
    RowCount = other->RowCount;
}

int TMyDataTables::IndexOf(const QString &tableName) const
{
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->TableName == tableName)
            return i;
    return -1;
}

// ---- one run of WriteScript ----

class TMyMetaData::Run
{
public:
    Run(TMyMetaData &meta, QIODevice *stream) : m(meta), db(*meta.Database), out(stream), order(db) {}

    void Script();

private:
    QString Quote(const QString &name) const { return QuoteName(name, &db); }
    QString MapName(const QString &name) const;
    // Raises OnProgress; false when the run is to stop.
    bool Progress(const TMyDatabaseObject &object);
    void WriteHead();
    void WriteTail();
    bool WriteTable(const QString &name, TMyDataTables &work);
    bool WriteFunction(const QString &name);
    // The rows of one table; false when the run was aborted.
    bool WriteData(const TMyDataTable &item);
    void SortDataTables(TMyDataTables &tables);

    // The views, routines, triggers and events to write, read from the server's listing.
    void TakeObjects(DbSession &session);
    bool WriteObject(const TMyDatabaseObject &object, const TMyObjectDefinition &definition);
    // Reads the definition and writes the object; one the server refuses to show is left out.
    bool WriteObject(const TMyDatabaseObject &object);
    // Reads the views' definitions and puts them in the order that loads, those that call a
    // function the script makes apart.
    void ReadViews();
    bool WriteViews(const QList<int> &which);
    // The triggers of the table not written yet.
    bool WriteTriggers(const QString &table);

    TMyMetaData &m;
    TMyDatabase &db;
    ScriptOut out;
    TableOrder order;
    DbQuery *query = nullptr;
    DbSession *session = nullptr;
    bool foreignKeyChecks = false;
    bool dataSettings = false;
    // The script sets the client's character set (and keeps the SQL mode) for the objects it makes.
    bool objectSettings = false;
    bool timeZone = false;
    // The SQL mode the script's own statements run under, set again after each object made under
    // its own.
    QString scriptMode;
    // Tables loaded in full during this run (their columns and indices are fresh).
    QSet<TMyTable *> loaded;
    QList<TMyDatabaseObject> routines;
    QList<TMyDatabaseObject> views;
    // The views shown by the server with their definitions, and (indices into them, each list in
    // an order that loads) those written before the user-defined functions and those after.
    QList<TMyDatabaseObject> shownViews;
    QList<TMyObjectDefinition> viewDefinitions;
    QList<int> viewsBeforeFunctions;
    QList<int> viewsAfterFunctions;
    QList<TMyDatabaseObject> events;
    // The triggers of each table to write, by the tables collection's key of its name.
    QHash<QString, QList<TMyDatabaseObject>> triggers;
};

QString TMyMetaData::Run::MapName(const QString &name) const
{
    for (const QString &entry : m.m_nameMap.List()) {
        const qsizetype eq = entry.indexOf(QLatin1Char('='));
        if (eq >= 0 && QStringView(entry).left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return entry.mid(eq + 1);
    }
    return name;
}

bool TMyMetaData::Run::Progress(const TMyDatabaseObject &object)
{
    // A handler finds every statement before this object in the stream (a transfer runs them).
    out.Flush();
    m.m_progressObject = object;
    if (m.OnProgress)
        m.OnProgress(&m, object.Name, m.Aborted);
    return !m.Aborted;
}

// The session settings the script changes, saved first.
void TMyMetaData::Run::WriteHead()
{
    QString head;
    if (foreignKeyChecks)
        head += QStringLiteral("SET @saved_foreign_key_checks=@@FOREIGN_KEY_CHECKS;\r\n"
                               "SET FOREIGN_KEY_CHECKS=0;\r\n");
    if (dataSettings || objectSettings) {
        head += QStringLiteral("SET @saved_character_set_client=@@CHARACTER_SET_CLIENT, "
                               "@saved_character_set_results=@@CHARACTER_SET_RESULTS, "
                               "@saved_collation_connection=@@COLLATION_CONNECTION, @saved_sql_mode=@@SQL_MODE;\r\n");
        if (db.ServerVersion() >= MyVersion::Utf8mb4)
            head += QStringLiteral("SET NAMES utf8mb4;\r\n");
        scriptMode = QStringLiteral("@saved_sql_mode");
    }
    if (dataSettings) {
        // The values were escaped for the session's mode; the script reads them in the same one.
        const bool noBackslashEscapes = db.Transaction().NoBackslashEscapes();
        scriptMode = QStringLiteral("'NO_AUTO_VALUE_ON_ZERO%1'")
                         .arg(noBackslashEscapes ? QStringLiteral(",NO_BACKSLASH_ESCAPES") : QString());
        head += QStringLiteral("SET SQL_MODE=%1;\r\n").arg(scriptMode);
    }
    if (timeZone)
        head += QStringLiteral("SET @saved_time_zone=@@TIME_ZONE;\r\n");
    if (!head.isEmpty())
        out.Append(head + kCRLF);
}

void TMyMetaData::Run::WriteTail()
{
    QString tail;
    if (timeZone)
        tail += QStringLiteral("SET TIME_ZONE=@saved_time_zone;\r\n");
    if (dataSettings || objectSettings) {
        tail += QStringLiteral("SET SQL_MODE=@saved_sql_mode;\r\n");
        if (db.ServerVersion() >= MyVersion::Utf8mb4)
            tail += QStringLiteral("SET CHARACTER_SET_CLIENT=@saved_character_set_client, "
                                   "CHARACTER_SET_RESULTS=@saved_character_set_results, "
                                   "COLLATION_CONNECTION=@saved_collation_connection;\r\n");
    }
    if (foreignKeyChecks)
        tail += QStringLiteral("SET FOREIGN_KEY_CHECKS=@saved_foreign_key_checks;\r\n");
    out.Append(tail);
}

namespace {

// A database that is not connected is connected in full for the run (the server's version and
// capabilities, which the texts depend on) and disconnected after it.
class TDatabaseConnectScope
{
public:
    explicit TDatabaseConnectScope(TMyDatabase &db)
    {
        if (db.GetConnected())
            return;
        if (!db.Connect())
            throw EDatabaseError(QStringLiteral("The login was cancelled"));
        m_db = &db;
    }
    ~TDatabaseConnectScope()
    {
        if (m_db)
            m_db->Disconnect();
    }
    TDatabaseConnectScope(const TDatabaseConnectScope &) = delete;
    TDatabaseConnectScope &operator=(const TDatabaseConnectScope &) = delete;

private:
    TMyDatabase *m_db = nullptr;
};

} // namespace

void TMyMetaData::Run::Script()
{
    m.Aborted = false;
    m.m_leftOut.clear();
    m.m_definers.clear();
    const TDatabaseConnectScope connection(db);
    // One session for the whole run; a transaction over all reads where the server has them, ended
    // when the run ends.
    const TMyLoadScope scope(db);
    session = &scope.Session();
    db.Tables()->LoadNames();
    db.UDFs()->LoadNames();
    m.m_tableNames.SetList(order.Sort(m.m_tableNames.List()));
    TakeObjects(scope.Session());

    TMyDataTables work;
    work.Assign(&m.m_dataTables);
    foreignKeyChecks = m.DisableForeignKeyChecks;
    const int version = db.ServerVersion();
    dataSettings = work.Count() > 0 && version >= MyVersion::Utf8mb4;
    WriteHead();

    if (m.CreateDatabase) {
        QString piece;
        if (m.DropDatabase)
            piece += QStringLiteral("DROP DATABASE IF EXISTS %1;").arg(Quote(db.GetName())) + kTwoBreaks;
        QString create = db.GetCreateSQL();
        // A script that keeps the database must run again over it (the objects are dropped one by
        // one where asked).
        static const QString keyword = QStringLiteral("CREATE DATABASE ");
        if (!m.DropDatabase && version >= MyVersion::CreateDatabaseIfNotExists && create.startsWith(keyword))
            create.insert(keyword.size(), QStringLiteral("IF NOT EXISTS "));
        const QString charset = DatabaseCharsetClause(db, scope.Session());
        if (!charset.isEmpty()) {
            if (create.endsWith(QLatin1Char(';')))
                create.chop(1);
            create += QStringLiteral(" /*!40100 %1 */;").arg(charset);
        }
        piece += create + kTwoBreaks;
        out.Append(piece);
    }
    if (m.UseDatabase)
        out.Append(QStringLiteral("USE %1;").arg(Quote(db.GetName())) + kTwoBreaks);

    DbQuery dataQuery(&scope.Session());
    query = &dataQuery;
    ReadViews();
    bool go = true;
    for (int i = 0; go && i < m.m_tableNames.Count(); ++i)
        go = WriteTable(m.m_tableNames[i], work);
    // Routines before views: a view that calls a stored function is refused while it is missing.
    for (qsizetype i = 0; go && i < routines.size(); ++i)
        go = WriteObject(routines.at(i));
    go = go && WriteViews(viewsBeforeFunctions);
    if (go && work.Count() > 0) {
        SortDataTables(work);
        for (int i = 0; go && i < work.Count(); ++i)
            go = WriteData(*work.GetItem(i));
    }
    for (int i = 0; go && i < m.m_tableNames.Count(); ++i)
        go = WriteTriggers(m.m_tableNames[i]);
    for (qsizetype i = 0; go && i < events.size(); ++i)
        go = WriteObject(events.at(i));
    // The user-defined functions last, then only the views that call them: a server without a
    // function's library refuses it, and a script run by the command-line client ends there with
    // nothing else lost.
    for (int i = 0; go && i < m.m_udfNames.Count(); ++i)
        go = WriteFunction(m.m_udfNames[i]);
    go = go && WriteViews(viewsAfterFunctions);
    WriteTail();
    out.Flush();
}

QString DatabaseCharsetClause(TMyDatabase &db, DbSession &session)
{
    const int version = db.ServerVersion();
    if (version < MyVersion::Collations)
        return QString();
    DbQuery query(&session, DbQuery::ErrorMode::Quiet);
    if (version >= MyVersion::InformationSchema) {
        if (!query.Open(QStringLiteral("SELECT DEFAULT_CHARACTER_SET_NAME, DEFAULT_COLLATION_NAME FROM "
                                       "information_schema.SCHEMATA WHERE SCHEMA_NAME = %1")
                            .arg(DbQuoteString(db.GetName(), &session)))
            || query.Eof() || query.IsNull(0) || query.AsString(0).isEmpty())
            return QString();
        QString clause = QStringLiteral("DEFAULT CHARACTER SET %1").arg(query.AsString(0));
        if (!query.IsNull(1) && !query.AsString(1).isEmpty())
            clause += QStringLiteral(" COLLATE %1").arg(query.AsString(1));
        return clause;
    }
    // 4.1 shows them only in its own CREATE text, in the version comment.
    if (!query.Open(QStringLiteral("SHOW CREATE DATABASE %1").arg(QuoteName(db.GetName(), &db))) || query.Eof())
        return QString();
    const QString text = query.AsString(1);
    const qsizetype open = text.indexOf(QLatin1String("/*!40100 "));
    const qsizetype close = open < 0 ? -1 : text.indexOf(QLatin1String("*/"), open);
    return close < 0 ? QString() : text.mid(open + 9, close - open - 9).trimmed();
}

void TMyMetaData::Run::TakeObjects(DbSession &listing)
{
    if (m.DatabaseObjects == TObjects::Skip)
        return;
    const QList<TMyDatabaseObject> objects = ListDatabaseObjects(db, listing);
    if (m.DatabaseObjects == TObjects::LeaveOut) {
        m.m_leftOut = objects;
        return;
    }
    // A trigger belongs to a table the script makes, or it is left out.
    QSet<QString> tables;
    for (const QString &name : m.m_tableNames.List())
        if (const TMyTable *table = db.FindTable(name, false))
            tables.insert(order.Key(table->GetName()));
    for (const TMyDatabaseObject &object : objects) {
        if (object.Name.isEmpty()) {
            m.m_leftOut << object;
            continue;
        }
        switch (object.Kind) {
        case TMyObjectKind::View:
            views << object;
            break;
        case TMyObjectKind::Trigger:
            if (tables.contains(order.Key(object.Table)))
                triggers[order.Key(object.Table)] << object;
            else
                m.m_leftOut << object;
            break;
        case TMyObjectKind::Event:
            events << object;
            break;
        default:
            routines << object;
            break;
        }
    }
    objectSettings = !views.isEmpty() || !routines.isEmpty() || !triggers.isEmpty() || !events.isEmpty();
    timeZone = !events.isEmpty();
}

namespace {

// A delimiter that the text does not hold, for the DELIMITER lines around a body.
QString DelimiterFor(const QString &text)
{
    for (const char *candidate : {";;", "$$", "//"})
        if (!text.contains(QLatin1String(candidate)))
            return QLatin1String(candidate);
    QString delimiter = QStringLiteral(";;;");
    while (text.contains(delimiter))
        delimiter += QLatin1Char(';');
    return delimiter;
}

} // namespace

bool TMyMetaData::Run::WriteObject(const TMyDatabaseObject &object)
{
    TMyObjectDefinition definition;
    try {
        definition = ReadObjectDefinition(db, *session, object);
    } catch (const EDatabaseError &e) {
        TMyDatabaseObject leftOut = object;
        leftOut.Reason = e.Message();
        m.m_leftOut << leftOut;
        return true;
    }
    return WriteObject(object, definition);
}

bool TMyMetaData::Run::WriteObject(const TMyDatabaseObject &object, const TMyObjectDefinition &definition)
{
    if (!Progress(object))
        return false;
    const QString keyword = ObjectKindKeyword(object.Kind);
    const bool view = object.Kind == TMyObjectKind::View;
    const bool event = object.Kind == TMyObjectKind::Event;
    QString piece;
    if (m.Comments)
        piece += CommentBlock(kDefinitionOf.arg(object.Name, keyword.toLower()));
    // The mode (and an event's time zone) it was made under: the server reads its body by them.
    if (!view)
        piece += QStringLiteral("SET SQL_MODE=%1;\r\n").arg(DbQuoteString(definition.SqlMode, session));
    if (event)
        piece += QStringLiteral("SET TIME_ZONE=%1;\r\n").arg(DbQuoteString(definition.TimeZone, session));
    if (m.DropObjects)
        piece += QStringLiteral("DROP %1 IF EXISTS %2;").arg(keyword, Quote(object.Name)) + kTwoBreaks;
    if (view) {
        piece += Statement(definition.Create);
    } else {
        const QString delimiter = DelimiterFor(definition.Create);
        piece += QStringLiteral("DELIMITER %1\r\n%2\r\n%1\r\nDELIMITER ;\r\n").arg(delimiter, definition.Create);
        piece += QStringLiteral("SET SQL_MODE=%1;\r\n").arg(scriptMode);
        if (event)
            piece += QStringLiteral("SET TIME_ZONE=@saved_time_zone;\r\n");
        piece += kCRLF;
    }
    out.Append(piece);
    const QString definer = ObjectDefiner(definition.Create);
    if (!definer.isEmpty())
        m.m_definers << TMyObjectDefiner{object, definer};
    return true;
}

void TMyMetaData::Run::ReadViews()
{
    if (views.isEmpty())
        return;
    // Every text first: the order follows what each view reads.
    QStringList names, texts;
    for (const TMyDatabaseObject &object : std::as_const(views)) {
        try {
            viewDefinitions << ReadObjectDefinition(db, *session, object);
        } catch (const EDatabaseError &e) {
            TMyDatabaseObject leftOut = object;
            leftOut.Reason = e.Message();
            m.m_leftOut << leftOut;
            continue;
        }
        shownViews << object;
        names << object.Name;
        texts << viewDefinitions.last().Create;
    }
    QStringList functions;
    for (const QString &name : m.m_udfNames.List())
        if (const TMyUDF *udf = db.FindUDF(name, false))
            functions << udf->GetName();
    const bool caseSensitive = db.Tables()->CaseSensitive();
    const QList<bool> calling = ViewsCallingFunctions(names, texts, functions, caseSensitive);
    for (int i : ViewCreationOrder(names, texts, caseSensitive))
        (calling.at(i) ? viewsAfterFunctions : viewsBeforeFunctions) << i;
}

bool TMyMetaData::Run::WriteViews(const QList<int> &which)
{
    for (int i : which)
        if (!WriteObject(shownViews.at(i), viewDefinitions.at(i)))
            return false;
    return true;
}

bool TMyMetaData::Run::WriteTriggers(const QString &table)
{
    const QList<TMyDatabaseObject> list = triggers.take(order.Key(table));
    for (const TMyDatabaseObject &trigger : list)
        if (!WriteObject(trigger))
            return false;
    return true;
}

bool TMyMetaData::Run::WriteTable(const QString &name, TMyDataTables &work)
{
    TMyTable *table = db.FindTable(name, false);
    if (!table)
        return true;
    table->Load();
    loaded.insert(table);
    const QString target = MapName(table->GetName());
    if (!Progress({TMyObjectKind::Table, table->GetName(), QString(), QString()}))
        return false;

    QString piece;
    if (m.Comments)
        piece += CommentBlock(kStructureFor.arg(target));
    if (m.DropObjects)
        piece += QStringLiteral("DROP TABLE IF EXISTS %1;").arg(Quote(target)) + kTwoBreaks;
    QString create = table->GetCreateSQL();
    if (target != table->GetName())
        create.replace(QStringLiteral("CREATE TABLE ") + Quote(table->GetName()),
                       QStringLiteral("CREATE TABLE ") + Quote(target));
    piece += Statement(create);
    out.Append(piece);

    if (m.DataAfterDefinition) {
        const int i = work.IndexOf(name);
        if (i >= 0) {
            TMyDataTable item(nullptr);
            item.Assign(work.GetItem(i));
            work.Delete(i);
            if (!WriteData(item))
                return false;
        }
        // Its rows are in: its triggers follow, so that they do not act on them.
        return WriteTriggers(table->GetName());
    }
    return true;
}

bool TMyMetaData::Run::WriteFunction(const QString &name)
{
    TMyUDF *udf = db.FindUDF(name, false);
    if (!udf)
        return true;
    udf->Load();
    if (!Progress({TMyObjectKind::UDF, udf->GetName(), QString(), QString()}))
        return false;
    QString piece;
    if (m.Comments)
        piece += CommentBlock(kDefinitionFor.arg(udf->GetName()));
    if (m.DropObjects)
        piece += QStringLiteral("DROP FUNCTION %1%2;")
                     .arg(db.ServerVersion() >= MyVersion::DropFunctionIfExists ? QStringLiteral("IF EXISTS ") : QString(),
                          Quote(udf->GetName()))
                 + kTwoBreaks;
    piece += Statement(udf->GetCreateSQL());
    out.Append(piece);
    return true;
}

// The items in the dependency order of their tables; an item whose table is not found keeps its
// place among the others.
void TMyMetaData::Run::SortDataTables(TMyDataTables &tables)
{
    if (tables.Count() < 2)
        return;
    QStringList names;
    for (int i = 0; i < tables.Count(); ++i)
        names << tables.GetItem(i)->TableName;
    const QStringList ordered = order.Sort(names);
    TMyDataTables sorted;
    for (const QString &name : ordered) {
        const int i = tables.IndexOf(name);
        if (i >= 0)
            sorted.Add()->Assign(tables.GetItem(i));
    }
    tables.Assign(&sorted);
}

namespace {

// The columns by which rows come in a stable order: the primary key's, else those of the first
// unique key over NOT NULL columns; none when the table has neither.
QStringList OrderColumns(const TMyTable *table)
{
    const TMyIndices *indices = table->Indices();
    const TMyIndex *chosen = nullptr;
    for (int i = 0; i < indices->Count() && !chosen; ++i)
        if (indices->GetItem(i)->IsPrimaryKey())
            chosen = indices->GetItem(i);
    for (int i = 0; i < indices->Count() && !chosen; ++i) {
        const TMyIndex *index = indices->GetItem(i);
        if (!index->Unique() || index->FullText() || index->Spatial() || index->Parts()->Count() == 0)
            continue;
        bool notNull = true;
        for (int p = 0; p < index->Parts()->Count() && notNull; ++p)
            notNull = index->Parts()->GetItem(p)->NotNull();
        if (notNull)
            chosen = index;
    }
    QStringList columns;
    if (chosen)
        for (int p = 0; p < chosen->Parts()->Count(); ++p)
            columns << chosen->Parts()->GetItem(p)->FieldName();
    return columns;
}

} // namespace

bool TMyMetaData::Run::WriteData(const TMyDataTable &item)
{
    TMyTable *table = db.FindTable(item.TableName, false);
    if (!table)
        return true;
    if (!loaded.contains(table)) {
        table->LoadFields();
        table->LoadIndices();
        loaded.insert(table);
    }
    const QString target = MapName(table->GetName());

    // The columns to read: those chosen, or all; the server computes generated ones itself.
    QStringList names;
    if (item.Columns().Count() > 0) {
        names = item.Columns().List();
    } else {
        for (int i = 0; i < table->Fields()->Count(); ++i)
            names << table->Fields()->GetItem(i)->GetName();
    }
    QStringList selected;
    for (const QString &name : std::as_const(names)) {
        const TMyField *field = table->FindField(name);
        if (!field || field->Generation().isEmpty())
            selected << Quote(name);
    }
    if (selected.isEmpty())
        return true;

    // One read, in a stable order where the table has a key for it, cut into blocks here.
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(selected.join(QStringLiteral(", ")), Quote(table->GetName()));
    if (const QStringList key = OrderColumns(table); !key.isEmpty()) {
        QStringList quoted;
        for (const QString &column : key)
            quoted << Quote(column);
        sql += QStringLiteral(" ORDER BY ") + quoted.join(QStringLiteral(", "));
    }
    const qint64 offset = qMax(item.Offset, 0);
    if (offset > 0 || item.RowCount > 0)
        sql += QStringLiteral(" LIMIT %1, %2")
                   .arg(offset)
                   .arg(item.RowCount > 0 ? QString::number(item.RowCount) : QStringLiteral("18446744073709551615"));
    sql += QLatin1Char(';');

    DbQuery &q = *query;
    q.Open(sql, DbQuery::Fetch::Streamed);
    if (q.Eof()) {
        q.Close();
        return true;
    }

    // The statement names the columns the result carries, so names and values always match.
    const int count = q.FieldCount();
    QStringList columns;
    std::vector<ValueForm> forms;
    forms.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        columns << Quote(q.FieldName(i));
        forms.push_back(FormOf(q.Column(i)));
    }
    const QByteArray insert =
        QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(Quote(target), columns.join(QStringLiteral(", "))).toUtf8();
    const QByteArray commit = m.AddCommit && db.SupportsTransactions() ? QByteArrayLiteral("COMMIT;\r\n\r\n") : QByteArray();
    const qint64 blockSize = qMax(m.BlockSize, 0);
    const DbSession &session = db.Transaction();
    const QString tableName = table->GetName();

    qint64 position = offset;
    qint64 rowNo = position + 1;
    while (!q.Eof()) {
        // The row handlers find every statement before this block in the stream.
        out.Flush();
        const qint64 blockStart = out.Position();
        if (m.Comments) {
            QString text = kDataFor.arg(target);
            if (blockSize > 0)
                text += QStringLiteral("  (LIMIT %1,%2)").arg(position).arg(blockSize);
            else if (item.RowCount > 0)
                text += QStringLiteral("  (LIMIT %1,%2)").arg(position).arg(item.RowCount);
            out.Append(CommentBlock(text));
        }
        out.Append(insert);
        qint64 rows = 0;
        QByteArray &buffer = out.Buffer();
        while (!q.Eof() && (blockSize == 0 || rows < blockSize)) {
            if (m.OnDataProgress)
                m.OnDataProgress(&m, tableName, rowNo, m.Aborted);
            if (m.Aborted) {
                // The block is dropped; a single block too large to hold is ended where it stands.
                if (!out.Retract(blockStart))
                    out.Append(QByteArrayLiteral(";\r\n\r\n"));
                q.Close();
                return false;
            }
            buffer.append(rows == 0 ? QByteArrayView("\r\n  ") : QByteArrayView(",\r\n  "));
            AppendRow(buffer, session, forms, q.RowValues(), q.RowLengths());
            ++rows;
            ++rowNo;
            q.Next();
            if (blockSize == 0)
                out.FlushIfFull();
        }
        buffer.append(";\r\n\r\n");
        buffer.append(commit);
        position += rows;
    }
    q.Close();
    return true;
}

// ---- the extractor ----

TMyMetaData::TMyMetaData() = default;
TMyMetaData::~TMyMetaData() = default;

void TMyMetaData::CheckDatabase() const
{
    if (!Database)
        throw Exception(kDatabaseNotSpecified);
}

void TMyMetaData::WriteScript(QIODevice *stream)
{
    CheckDatabase();
    if (!stream)
        return;
    Run(*this, stream).Script();
}

void TMyMetaData::GetScript(TStrings *lines)
{
    CheckDatabase();
    if (!lines)
        return;
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    WriteScript(&buffer);
    lines->SetText(QString::fromUtf8(buffer.data()));
}

namespace {
// A text value with its control characters (but tab, CR and LF) as blanks; other values as
// FieldToSQLValue writes them.
QString PrintableSQLValue(const DbField *field)
{
    const DbFieldType type = field->DataType();
    if (field->IsNull() || (type != DbFieldType::String && type != DbFieldType::Memo))
        return FieldToSQLValue(field);
    QString text = field->AsString();
    for (QChar &c : text) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != u'\t' && u != u'\r' && u != u'\n') || u == 0x7f)
            c = QLatin1Char(' ');
    }
    const DbSession *session = field->DataSet() ? field->DataSet()->Session() : nullptr;
    return EscapeSQLValue(text, type, true, session);
}

// How a data set's field is written as a literal from its stored bytes, without passing through
// text: the common forms of each kind; any other value goes through FieldToSQLValue, which gives
// the same literal for the common forms.
enum class LiteralForm : quint8 { Number, Date, Time, DateTime, Hex, Text, Other };

LiteralForm LiteralFormOf(const DbField *field, const DbSession *session)
{
    switch (field->DataType()) {
    case DbFieldType::Float:
    case DbFieldType::Unknown:
        return LiteralForm::Other;
    case DbFieldType::Date:
        return LiteralForm::Date;
    case DbFieldType::Time:
        return LiteralForm::Time;
    case DbFieldType::DateTime:
        return LiteralForm::DateTime;
    case DbFieldType::Blob:
    case DbFieldType::Bytes:
        return LiteralForm::Hex;
    case DbFieldType::String:
    case DbFieldType::Memo:
        // Escaped on the live handle as the text path does; other sets convert.
        return session && session->Connected() && session->TextIsUtf8() ? LiteralForm::Text : LiteralForm::Other;
    default:
        return DbIsNumericFieldType(field->DataType()) ? LiteralForm::Number : LiteralForm::Other;
    }
}

// Count ASCII digits at data; -1 when one is not.
int DigitsAt(const char *data, int count)
{
    int value = 0;
    for (int i = 0; i < count; ++i) {
        if (data[i] < '0' || data[i] > '9')
            return -1;
        value = value * 10 + (data[i] - '0');
    }
    return value;
}

// "yyyy-MM-dd" of a valid date from the year 1000 on: the form the text path writes back as it is.
bool IsPlainDate(const char *d)
{
    if (d[4] != '-' || d[7] != '-')
        return false;
    const int year = DigitsAt(d, 4), month = DigitsAt(d + 5, 2), day = DigitsAt(d + 8, 2);
    return year >= 1000 && month >= 0 && day >= 0 && QDate(year, month, day).isValid();
}

// "HH:mm:ss" of a time within one day.
bool IsPlainTime(const char *d)
{
    if (d[2] != ':' || d[5] != ':')
        return false;
    const int hour = DigitsAt(d, 2), minute = DigitsAt(d + 3, 2), second = DigitsAt(d + 6, 2);
    return hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second < 60;
}

void AppendQuotedAsIs(QByteArray &out, const char *data, qsizetype length)
{
    out.append('\'');
    out.append(data, length);
    out.append('\'');
}

// The literal of the field's current value as FieldToSQLValue (or, with printable, PrintableSQLValue)
// writes it, in UTF-8.
void AppendFieldLiteral(QByteArray &out, const DbField *field, LiteralForm form, const DbSession *session,
                        bool printable, QByteArray &scratch)
{
    QByteArrayView v;
    if (!field->RawValue(v)) {
        out.append("NULL", 4);
        return;
    }
    const char *d = v.data();
    const qsizetype n = v.size();
    switch (form) {
    case LiteralForm::Number:
        if (DbIsNumberText(v)) {
            out.append(d, n);
            return;
        }
        break;
    case LiteralForm::Date:
        if (n == 10 && IsPlainDate(d)) {
            AppendQuotedAsIs(out, d, n);
            return;
        }
        break;
    case LiteralForm::Time:
        if (n == 8 && IsPlainTime(d)) {
            AppendQuotedAsIs(out, d, n);
            return;
        }
        break;
    case LiteralForm::DateTime:
        if (n == 19 && d[10] == ' ' && IsPlainDate(d) && IsPlainTime(d + 11)) {
            // Midnight is written as the date alone.
            AppendQuotedAsIs(out, d, memcmp(d + 11, "00:00:00", 8) == 0 ? 10 : n);
            return;
        }
        break;
    case LiteralForm::Hex:
        AppendHex(out, d, n);
        return;
    case LiteralForm::Text:
        // Text that is not UTF-8 takes the text path's replacement characters.
        if (v.isValidUtf8()) {
            if (printable) {
                scratch.resize(n);
                memcpy(scratch.data(), d, size_t(n));
                for (char &c : scratch)
                    if ((uchar(c) < 0x20 && c != '\t' && c != '\r' && c != '\n') || c == 0x7f)
                        c = ' ';
                AppendQuoted(out, *session, scratch.constData(), scratch.size());
            } else {
                AppendQuoted(out, *session, d, n);
            }
            return;
        }
        break;
    case LiteralForm::Other:
        break;
    }
    out.append((printable ? PrintableSQLValue(field) : FieldToSQLValue(field)).toUtf8());
}
} // namespace

void TMyMetaData::ExportDataSet(QIODevice *stream, DbDataSet *dataSet, const QString &tableName,
                                const TStrings *fieldNames)
{
    CheckDatabase();
    if (!stream || !dataSet || !fieldNames)
        return;
    Aborted = false;

    // The fields written, and the column list built from exactly those.
    QList<const DbField *> fields;
    QStringList columns;
    if (fieldNames->Count() == 0) {
        for (int i = 0; i < dataSet->FieldCount(); ++i) {
            fields << dataSet->Field(i);
            columns << QuoteName(dataSet->Field(i)->FieldName(), Database);
        }
    } else {
        for (const QString &name : fieldNames->List())
            if (const DbField *field = dataSet->FindField(name)) {
                fields << field;
                columns << QuoteName(name, Database);
            }
    }
    if (fields.isEmpty())
        return;
    const QString insert = QStringLiteral("INSERT INTO %1 (%2) VALUES ")
                               .arg(QuoteName(tableName, Database), columns.join(QStringLiteral(", ")));
    const qint64 blockSize = qMax(BlockSize, 0);
    const bool commit = AddCommit && blockSize > 0 && Database->SupportsTransactions();

    const DbSession *session = dataSet->Session();
    std::vector<LiteralForm> forms;
    for (const DbField *field : std::as_const(fields))
        forms.push_back(LiteralFormOf(field, session));
    const QByteArray insertBytes = insert.toUtf8();
    QByteArray scratch;

    ScriptOut out(stream);
    const DbBookmark mark = dataSet->GetBookmark();
    dataSet->DisableControls();
    try {
        qint64 rowNo = 0;
        dataSet->First();
        while (!dataSet->Eof()) {
            // A statement is built in the buffer and taken back when the run is aborted in it.
            const qint64 statementStart = out.Position();
            QByteArray &buffer = out.Buffer();
            buffer.append(insertBytes);
            bool first = true;
            do {
                if (OnDataProgress)
                    OnDataProgress(this, QString(), rowNo, Aborted);
                if (Aborted) {
                    // The blocks before this one are written; the data set stays where it is.
                    out.Retract(statementStart);
                    out.Flush();
                    dataSet->EnableControls();
                    return;
                }
                buffer.append(first ? "\r\n  (" : ",\r\n  (");
                first = false;
                for (qsizetype i = 0; i < fields.size(); ++i) {
                    if (i > 0)
                        buffer.append(',');
                    AppendFieldLiteral(buffer, fields.at(i), forms[size_t(i)], session, ReplaceNonPrintChars, scratch);
                }
                buffer.append(')');
                dataSet->Next();
                ++rowNo;
            } while (blockSize > 0 && rowNo % blockSize != 0 && !dataSet->Eof());
            buffer.append(";\r\n");
            if (commit && rowNo % blockSize == 0)
                buffer.append("\r\nCOMMIT;\r\n\r\n");
            out.FlushIfFull();
        }
        out.Flush();
        if (mark.IsValid() && dataSet->BookmarkValid(mark))
            dataSet->GotoBookmark(mark);
    } catch (...) {
        dataSet->EnableControls();
        throw;
    }
    dataSet->EnableControls();
}
