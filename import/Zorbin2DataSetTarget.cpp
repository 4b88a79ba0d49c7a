// A data set as the import destination: a memory data set through its own editing, a data set
// over a server table through statements of its own on the data set's session.
#include "import/Zorbin2Consts.h"
#include "import/Zorbin2Destination.h"
#include "platform/db/DbDataSet.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbQueryDataSet.h"
#include "platform/db/DbSession.h"
#include "platform/db/DbText.h"

#include <mysqld_error.h>

#include <algorithm>
#include <limits>
#include <utility>

using namespace Zorbin2Consts;

namespace {
// A multi-row INSERT ends at this many rows or characters (and within a quarter of the server's
// packet limit, so that its bytes fit whatever the characters).
constexpr int kBlockRows = 1000;
constexpr qsizetype kBlockChars = 4 * 1024 * 1024;
} // namespace

// What the statements of a server table need, and the row being written.
class TZorbinDataSetTarget::ServerTable
{
public:
    explicit ServerTable(DbQueryDataSet &Set) : set(Set) {}

    DbQueryDataSet &set;
    QString database, table, quotedTable;
    // The fields of the table's writable key; none for a table without one, which takes new rows
    // but has no row to update or delete by.
    std::vector<int> keyFields;
    // By field index: whether the field is a column of the table.
    std::vector<bool> columns;
    bool Writes(const DbField *Field) const
    {
        return Field && size_t(Field->Index()) < columns.size() && columns[size_t(Field->Index())];
    }

    enum class State { None, Insert, Edit } state = State::None;
    // The literals of the located row's key, in keyFields order; empty when none was located.
    QStringList located;
    // The literal each field takes in the row being written (by field index).
    std::vector<std::optional<QString>> values;

    // Multi-row INSERTs: decided at the first insert of a run.
    bool blocksDecided = false;
    bool blocks = false;
    qsizetype blockLimit = kBlockChars;
    // The server's limit on a statement's bytes; 0 when not known.
    qsizetype packet = 0;
    std::vector<int> blockFields;
    QString blockHead;
    QStringList tuples;
    qsizetype blockChars = 0;
    // The block sent and not yet answered, and its rows.
    std::unique_ptr<DbQuery> sending;
    QStringList sent;

    DbSession *Session() const { return set.Session(); }
    QString Name(int Field) const { return DbQuoteIdentifier(set.Field(Field)->Column().OrgName); }
    QString LocatedCondition() const
    {
        QStringList parts;
        for (size_t i = 0; i < keyFields.size(); ++i)
            parts << Name(keyFields[i]) + QStringLiteral(" = ") + located.at(qsizetype(i));
        return parts.join(QStringLiteral(" AND "));
    }
    // The failure that ended the session's transaction; once set, nothing more is sent.
    std::exception_ptr ending;
    // Whether a lock wait timeout undoes the whole transaction; -1 until asked.
    int rollsBackOnTimeout = -1;

    // Runs a statement; a failure that ends the session's transaction becomes the run's end.
    void Execute(const QString &Sql)
    {
        if (ending)
            std::rethrow_exception(ending);
        // Refused here as the server would, but with the connection kept (a character takes up to
        // three bytes).
        if (packet > 0 && Sql.size() * 3 >= packet && Session()->Encode(Sql).size() >= packet)
            throw EDatabaseError(QStringLiteral("Got a packet bigger than 'max_allowed_packet' bytes"),
                                 ER_NET_PACKET_TOO_LARGE);
        try {
            DbQuery q(Session());
            q.Execute(Sql);
        } catch (const EDatabaseError &e) {
            NoteFailure(e);
            throw;
        }
    }
    // The table undid a whole block: each of its rows From to To again on its own, so that only
    // the refused ones fail, each with the server's own reason.
    void SendOneByOne(const QStringList &Tuples, qsizetype From, qsizetype To, std::vector<std::exception_ptr> &Outcomes)
    {
        for (qsizetype i = From; i < To && !ending; ++i) {
            try {
                Execute(blockHead + Tuples[i]);
            } catch (...) {
                Outcomes[size_t(i)] = std::current_exception();
            }
        }
    }
    // The transaction is gone, and with it the block's rows that went in before.
    void FailAllIfEnded(std::vector<std::exception_ptr> &Outcomes) const
    {
        if (ending)
            std::fill(Outcomes.begin(), Outcomes.end(), ending);
    }
    // Whether the statements join one transaction until a commit; otherwise each commits itself
    // and a rolled-back transaction is the failed statement alone.
    bool HoldsTransaction() const
    {
        const DbSession *session = Session();
        return session && ((!session->AutoCommit() && session->TransactSafe()) || session->InTransaction());
    }
    // Call inside the handler of E.
    void NoteFailure(const EDatabaseError &E)
    {
        if (!ending && EndsTransaction(E))
            ending = std::current_exception();
    }
    // After these no statement reaches the server any more, or the server undid the session's
    // transaction with the rows written since the last commit: going on would report those as
    // imported and commit only the rows after them.
    bool EndsTransaction(const EDatabaseError &E)
    {
        if (DbSession::IsConnectionLoss(E.ErrorCode()))
            return true;
        switch (E.ErrorCode()) {
        case ER_LOCK_DEADLOCK:
        case ER_LOCK_TABLE_FULL:
            return HoldsTransaction();
        case ER_LOCK_WAIT_TIMEOUT:
            if (!HoldsTransaction())
                return false;
            if (rollsBackOnTimeout < 0) {
                DbQuery q(Session(), DbQuery::ErrorMode::Quiet);
                q.Open(QStringLiteral("SELECT @@innodb_rollback_on_timeout"));
                // Unanswered: the transaction may be gone.
                rollsBackOnTimeout = q.Active() && !q.Eof() && q.AsString(0) == QLatin1String("0") ? 0 : 1;
            }
            return rollsBackOnTimeout == 1;
        default:
            return !Session() || !Session()->Connected();
        }
    }
};

TZorbinDataSetTarget::TZorbinDataSetTarget(DbDataSet *DataSet, TZorbin2 *Owner, bool LocateErrorsFail)
    : TZorbinTarget(Owner), m_dataSet(DataSet), m_locateErrorsFail(LocateErrorsFail)
{
    // A server table is written by statements; every other data set by its own editing.
    auto *query = dynamic_cast<DbQueryDataSet *>(DataSet);
    if (!query)
        return;
    QString database, table;
    std::vector<int> fields;
    if (!query->SourceTable(&database, &table, &fields))
        return;
    m_server = std::make_unique<ServerTable>(*query);
    m_server->database = database;
    m_server->table = table;
    m_server->quotedTable = DbQuoteIdentifier(database) + QLatin1Char('.') + DbQuoteIdentifier(table);
    m_server->columns.assign(size_t(query->FieldCount()), false);
    for (int f : fields)
        m_server->columns[size_t(f)] = true;
    for (const QString &name : query->KeyFields())
        if (const DbField *f = query->FindField(name))
            m_server->keyFields.push_back(f->Index());
}

TZorbinDataSetTarget::~TZorbinDataSetTarget() = default;

void TZorbinDataSetTarget::Check() const
{
    // A server table takes rows by statements of their own, key or no key; the data set must only
    // be open and not made read-only by its user.
    const bool writable = m_server ? m_dataSet->Active() && !m_dataSet->ReadOnly() : m_dataSet->CanModify();
    if (!writable)
        throw EZorbinError(QString::fromUtf8(sDestinationReadOnly));
}

void TZorbinDataSetTarget::CheckMode(TZorbinMode Mode) const
{
    // Updating or deleting the rows found needs a key that names each of them.
    const bool changesFound = Mode != zimInsertAll && Mode != zimInsertNew;
    if (m_server && changesFound && m_server->keyFields.empty())
        throw EZorbinError(QString::fromUtf8(sModeNeedsKey).arg(m_server->table, QString::fromUtf8(sImportModeNames[int(Mode)])));
}

int TZorbinDataSetTarget::ColumnCount() const
{
    return m_dataSet->FieldCount();
}

QString TZorbinDataSetTarget::ColumnName(int Index) const
{
    return Index >= 0 && Index < m_dataSet->FieldCount() ? m_dataSet->Field(Index)->FieldName() : QString();
}

int TZorbinDataSetTarget::FindColumn(const QString &Name) const
{
    const DbField *f = m_dataSet->FindField(Name);
    return f ? f->Index() : -1;
}

DbField *TZorbinDataSetTarget::ColumnField(int Index) const
{
    return Index >= 0 && Index < m_dataSet->FieldCount() ? m_dataSet->Field(Index) : nullptr;
}

QString TZorbinDataSetTarget::KeyFieldName(const TZorbinCol &Col) const
{
    return Col.Name;
}

void TZorbinDataSetTarget::Disable()
{
    m_dataSet->DisableControls();
}

void TZorbinDataSetTarget::Enable()
{
    m_dataSet->EnableControls();
}

bool TZorbinDataSetTarget::Locate()
{
    QString keyFields;
    QVariant keyValues;
    KeyFieldsAndValues([this](const TZorbinCol &Col) { return KeyFieldName(Col); }, keyFields, keyValues);
    try {
        if (!m_server)
            return m_dataSet->Locate(keyFields, keyValues, dbloCaseInsensitive);

        ServerTable &s = *m_server;
        s.located.clear();
        if (s.ending)
            std::rethrow_exception(s.ending);
        const QStringList names = keyFields.split(QLatin1Char(';'));
        const QVariantList values =
            keyValues.typeId() == QMetaType::QVariantList || keyValues.typeId() == QMetaType::QStringList
                ? keyValues.toList()
                : QVariantList{keyValues};
        QStringList conditions;
        for (qsizetype i = 0; i < names.size(); ++i) {
            if (names[i].isEmpty())
                continue;
            const DbField *f = m_dataSet->FindField(names[i]);
            if (!s.Writes(f))
                throw EDatabaseError(QStringLiteral("Field '%1' is not a column of %2").arg(names[i], s.table));
            QVariant value;
            // The key column's own kind, unless OnDestinationLocate gave another text.
            const QString text = values.value(i).toString();
            const TZorbinCol *col = Owner().Row().ColByName(names[i]);
            const TZorbinValueKind kind = col && col->Value == text ? col->Kind : TZorbinValueKind::Text;
            // A number without digits is in no row.
            if (!Owner().FieldValueOf(f, text, value, kind))
                return false;
            const DbValue stored = f->Encode(value);
            conditions << s.Name(f->Index()) +
                              (stored ? QStringLiteral(" = ") + s.set.FieldLiteral(f->Index(), stored) : QStringLiteral(" IS NULL"));
        }
        if (conditions.isEmpty())
            return false;
        QStringList keys;
        for (int f : s.keyFields)
            keys << s.Name(f);
        // A table without a key is only asked whether the row is there (Insert New).
        if (keys.isEmpty())
            keys << QStringLiteral("1");
        // Text keys compare by the column's collation, so a _ci column finds the row in any case.
        DbQuery q(s.Session());
        q.Open(QStringLiteral("SELECT %1 FROM %2 WHERE %3 LIMIT 1")
                   .arg(keys.join(QStringLiteral(", ")), s.quotedTable, conditions.join(QStringLiteral(" AND "))));
        if (q.Eof())
            return false;
        for (size_t i = 0; i < s.keyFields.size(); ++i)
            s.located << s.set.FieldLiteral(s.keyFields[i], q.IsNull(int(i)) ? DbValue() : DbValue(q.Bytes(int(i))));
        return true;
    } catch (const EDatabaseError &e) {
        // A lost connection is no row that was not found.
        if (m_server) {
            m_server->NoteFailure(e);
            if (m_server->ending)
                throw;
        }
        if (m_locateErrorsFail)
            throw;
        return false;
    } catch (...) {
        if (m_locateErrorsFail)
            throw;
        return false;
    }
}

void TZorbinDataSetTarget::Insert()
{
    if (m_server) {
        m_server->state = ServerTable::State::Insert;
        m_server->values.assign(size_t(m_dataSet->FieldCount()), std::nullopt);
        return;
    }
    if (Owner().AddType() == zatAppend)
        m_dataSet->Append();
    else
        m_dataSet->Insert();
}

void TZorbinDataSetTarget::Edit()
{
    if (m_server) {
        m_server->state = m_server->located.isEmpty() ? ServerTable::State::None : ServerTable::State::Edit;
        m_server->values.assign(size_t(m_dataSet->FieldCount()), std::nullopt);
        return;
    }
    m_dataSet->Edit();
}

void TZorbinDataSetTarget::Delete()
{
    if (!m_server) {
        m_dataSet->Delete();
        return;
    }
    if (m_server->located.isEmpty())
        return;
    m_server->Execute(QStringLiteral("DELETE FROM %1 WHERE %2").arg(m_server->quotedTable, m_server->LocatedCondition()));
    m_server->located.clear();
}

void TZorbinDataSetTarget::Write()
{
    TZorbin2 &owner = Owner();
    if (!m_server) {
        for (const auto &col : owner.Row())
            if (col->ColumnIndex >= 0)
                owner.SetFieldValue(ColumnField(col->ColumnIndex), col->Value, col->Kind);
        return;
    }
    ServerTable &s = *m_server;
    if (s.state == ServerTable::State::None)
        return;
    for (const auto &col : owner.Row()) {
        DbField *f = col->ColumnIndex >= 0 ? ColumnField(col->ColumnIndex) : nullptr;
        if (!s.Writes(f))
            continue;
        // As into a field: what does not convert leaves the column as it was (a conversion
        // failure fails the row).
        QVariant value;
        if (!owner.FieldValueOf(f, col->Value, value, col->Kind))
            continue;
        DbValue stored;
        try {
            stored = f->Encode(value);
        } catch (...) {
            continue;
        }
        s.values[size_t(f->Index())] = s.set.FieldLiteral(f->Index(), stored);
    }
}

void TZorbinDataSetTarget::Post()
{
    if (!m_server) {
        if (m_dataSet->IsEditing())
            m_dataSet->Post();
        return;
    }
    ServerTable &s = *m_server;
    const ServerTable::State state = s.state;
    s.state = ServerTable::State::None;
    if (state == ServerTable::State::Edit) {
        QStringList sets;
        for (size_t f = 0; f < s.values.size(); ++f)
            if (s.values[f])
                sets << s.Name(int(f)) + QStringLiteral(" = ") + *s.values[f];
        if (!sets.isEmpty())
            s.Execute(QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                          .arg(s.quotedTable, sets.join(QStringLiteral(", ")), s.LocatedCondition()));
        return;
    }
    if (state != ServerTable::State::Insert)
        return;

    if (!s.blocksDecided) {
        s.blocksDecided = true;
        // Only a transactional table undoes a refused multi-row INSERT whole; elsewhere its first
        // rows may stay, and sending them again would write them twice. A table whose engine cannot
        // be read takes its rows one by one.
        if (Owner().ImportMode() == zimInsertAll) {
            DbQuery q(s.Session(), DbQuery::ErrorMode::Quiet);
            q.Open(QStringLiteral("SELECT @@max_allowed_packet, (SELECT e.TRANSACTIONS FROM information_schema.TABLES t "
                                  "JOIN information_schema.ENGINES e ON e.ENGINE = t.ENGINE "
                                  "WHERE t.TABLE_SCHEMA = %1 AND t.TABLE_NAME = %2)")
                       .arg(DbQuoteString(s.database, s.Session()), DbQuoteString(s.table, s.Session())));
            if (q.Active() && !q.Eof()) {
                s.blocks = q.AsString(1).compare(QLatin1String("YES"), Qt::CaseInsensitive) == 0;
                s.packet = qsizetype(q.AsString(0).toLongLong());
                s.blockLimit = std::min(kBlockChars, s.packet / 4);
            }
        }
        if (s.blocks) {
            // Every row of a block names the same columns: those the row's columns write.
            for (const auto &col : Owner().Row()) {
                const DbField *f = col->ColumnIndex >= 0 ? ColumnField(col->ColumnIndex) : nullptr;
                if (s.Writes(f) &&
                    std::find(s.blockFields.begin(), s.blockFields.end(), f->Index()) == s.blockFields.end())
                    s.blockFields.push_back(f->Index());
            }
            QStringList names;
            for (int f : s.blockFields)
                names << s.Name(f);
            s.blockHead = QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(s.quotedTable, names.join(QStringLiteral(", ")));
        }
    }

    if (s.blocks) {
        // Built in place: one allocation a row.
        static const QString kDefault = QStringLiteral("DEFAULT");
        qsizetype size = 2 + 2 * qsizetype(s.blockFields.size());
        for (int f : s.blockFields)
            size += (s.values[size_t(f)] ? *s.values[size_t(f)] : kDefault).size();
        QString tuple;
        tuple.reserve(size);
        tuple += QLatin1Char('(');
        for (size_t i = 0; i < s.blockFields.size(); ++i) {
            if (i > 0)
                tuple += QLatin1String(", ");
            const std::optional<QString> &v = s.values[size_t(s.blockFields[i])];
            tuple += v ? *v : kDefault;
        }
        tuple += QLatin1Char(')');
        s.blockChars += tuple.size() + 2;
        s.tuples << std::move(tuple);
        return;
    }
    QStringList names, literals;
    for (size_t f = 0; f < s.values.size(); ++f)
        if (s.values[f]) {
            names << s.Name(int(f));
            literals << *s.values[f];
        }
    s.Execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                  .arg(s.quotedTable, names.join(QStringLiteral(", ")), literals.join(QStringLiteral(", "))));
}

void TZorbinDataSetTarget::Cancel()
{
    if (m_server) {
        m_server->state = ServerTable::State::None;
        return;
    }
    if (m_dataSet->IsEditing())
        m_dataSet->Cancel();
}

std::vector<std::optional<QString>> TZorbinDataSetTarget::TakeWrittenLiterals()
{
    // Insert and Edit size the list afresh for the next row.
    return m_server ? std::exchange(m_server->values, {}) : std::vector<std::optional<QString>>();
}

int TZorbinDataSetTarget::HeldCount() const
{
    return m_server ? int(m_server->tuples.size()) : 0;
}

bool TZorbinDataSetTarget::HoldFull() const
{
    return m_server && (m_server->tuples.size() >= kBlockRows ||
                        m_server->blockChars + m_server->blockHead.size() >= m_server->blockLimit);
}

std::vector<std::exception_ptr> TZorbinDataSetTarget::SendHeld()
{
    if (!m_server || m_server->tuples.isEmpty())
        return {};
    ServerTable &s = *m_server;
    const QStringList tuples = std::move(s.tuples);
    s.tuples.clear();
    s.blockChars = 0;
    std::vector<std::exception_ptr> outcomes(size_t(tuples.size()));
    // The server drops the connection on a statement over its packet limit, and the last row may
    // have made the block longer than that: it goes in parts of at most a third of the limit in
    // characters (a character takes up to three bytes).
    const qsizetype partLimit = s.packet > 0 ? s.packet / 3 : std::numeric_limits<qsizetype>::max();
    for (qsizetype from = 0, to = 0; from < tuples.size() && !s.ending; from = to) {
        qsizetype chars = s.blockHead.size() + tuples[from].size();
        for (to = from + 1; to < tuples.size() && chars + 2 + tuples[to].size() <= partLimit; ++to)
            chars += 2 + tuples[to].size();
        const QStringList part = to - from == tuples.size() ? tuples : tuples.mid(from, to - from);
        try {
            s.Execute(s.blockHead + part.join(QStringLiteral(", ")));
            continue;
        } catch (const EDatabaseError &) {
            // Refused whole: its rows go again one by one.
        }
        s.SendOneByOne(tuples, from, to, outcomes);
    }
    s.FailAllIfEnded(outcomes);
    return outcomes;
}

bool TZorbinDataSetTarget::StartHeld()
{
    if (!m_server || m_server->tuples.isEmpty() || m_server->sending || m_server->ending)
        return false;
    ServerTable &s = *m_server;
    QString sql = s.blockHead + s.tuples.join(QStringLiteral(", "));
    // A block that may not fit in one packet goes by SendHeld, in parts.
    if (s.packet > 0 && sql.size() * 3 >= s.packet)
        return false;
    s.sent = std::move(s.tuples);
    s.tuples.clear();
    s.blockChars = 0;
    // A block that could not be sent fails at FinishHeld, which then tries its rows one by one.
    s.sending = std::make_unique<DbQuery>(s.Session(), DbQuery::ErrorMode::Quiet);
    s.sending->Start(sql);
    return true;
}

std::vector<std::exception_ptr> TZorbinDataSetTarget::FinishHeld()
{
    if (!m_server || !m_server->sending)
        return {};
    ServerTable &s = *m_server;
    std::unique_ptr<DbQuery> sending = std::move(s.sending);
    const QStringList tuples = std::move(s.sent);
    s.sent.clear();
    std::vector<std::exception_ptr> outcomes(size_t(tuples.size()));
    if (sending->Finish())
        return outcomes;
    try {
        throw EDatabaseError(sending->ErrorText(), sending->ErrorCode(), sending->SqlState());
    } catch (const EDatabaseError &e) {
        s.NoteFailure(e);
    }
    sending.reset();
    s.SendOneByOne(tuples, 0, tuples.size(), outcomes);
    s.FailAllIfEnded(outcomes);
    return outcomes;
}

std::exception_ptr TZorbinDataSetTarget::RunEnding() const
{
    return m_server ? m_server->ending : nullptr;
}

bool TZorbinDataSetTarget::HoldsTransaction() const
{
    return m_server && m_server->HoldsTransaction();
}
