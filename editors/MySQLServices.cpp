/*
 * Runs MySQL's table maintenance statements and LOAD DATA on a session of their own and reports
 * progress as log lines. Run frames each operation: it prepares a query, calls Execute, turns
 * exceptions into a failure line and then always cleans up. For table services Execute passes
 * through Enter, which connects and checks the inputs, to RunStatements, which sends the lock,
 * flush, main and unlock steps that the concrete class describes in Statements. Subclasses
 * therefore mostly supply text, while order, batching and logging stay in one place. Result rows
 * go to the list view and to m_results.
 */
#include "editors/MySQLServices.h"

#include "model/MySQLHelpers.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbError.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbSession.h"
#include "platform/db/DbText.h"
#include "platform/Exception.h"

#include <QStandardItemModel>

#include <exception>

namespace {

const QString kDone = QStringLiteral("Done!");
const QString kFailed = QStringLiteral("Failed");

// A refusal the run reports as its failure line.
class EServiceError : public Exception
{
public:
    using Exception::Exception;
};

QString NotSupported()
{
    return QStringLiteral("This service is not supported by this version of MySQL server!");
}

QString FailedLine(const QString &text)
{
    return kFailed + QStringLiteral(": ") + text;
}

// The server's error text as the log shows it.
QString ErrorLine(const DbQuery &query)
{
    // Callers take an empty result as success, so the text is trimmed before it is tested. The cut
    // at 255 characters keeps a log line short.
    return query.ErrorText().trimmed().left(255);
}

// Empty names are dropped so that they leave no stray comma. The suffix follows each name, as LOCK
// TABLES needs: a and b with " READ" become a READ, b READ, each name quoted by BacktickName.
QString QuotedList(const QStringList &names, int version, const QString &suffix)
{
    QStringList out;
    for (const QString &name : names)
        if (!name.isEmpty())
            out << BacktickName(name, version) + suffix;
    return out.join(QStringLiteral(", "));
}

QString SlashPath(const QString &path)
{
    QString out = path;
    out.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return out;
}

// First version whose servers take a bound on how long LOCK TABLES waits.
constexpr int LockWaitTimeoutVersion = 50503;
// BACKUP TABLE and RESTORE TABLE were removed in 5.5.
constexpr int FolderServicesRemoved = 50500;

} // namespace

// ---- TMyBaseService ---------------------------------------------------------------------------

TMyBaseService::TMyBaseService() = default;
TMyBaseService::~TMyBaseService() = default;

void TMyBaseService::SetConnection(DbConnection *Value)
{
    if (Value != m_connection)
        m_connection = Value;
}

void TMyBaseService::SetTransaction(DbSession *Value)
{
    if (Value != m_transaction)
        m_transaction = Value;
}

void TMyBaseService::DoMessage(const QString &Msg)
{
    if (OnMessage)
        OnMessage(this, Msg);
}

// Without a connection or a database name nothing happens and no message or event is sent.
// Otherwise a failure inside Execute ends as a log line, so the closing message and AfterExecute
// still follow and the session is not left open.
void TMyBaseService::Run()
{
    if (!m_connection || m_connection->Database().isEmpty())
        return;
    BeforeExecute();
    DoMessage(QStringLiteral("Operation started!"));
    try {
        Execute();
    } catch (const Exception &e) {
        DoMessage(FailedLine(e.Message()));
    } catch (const std::exception &e) {
        DoMessage(FailedLine(QString::fromUtf8(e.what())));
    }
    DoMessage(QStringLiteral("End of operation!"));
    AfterExecute();
}

void TMyBaseService::BeforeExecute()
{
    // The event comes before the first message, so a handler that clears its log does not lose
    // "Operation started!".
    if (OnBeforeExecute)
        OnBeforeExecute(this);
    // Each run gets a new query. In Quiet mode the steps look at the return value or the error
    // text, so a refused statement becomes a log line and the later steps still run.
    if (m_connection && m_transaction)
        m_query = std::make_unique<DbQuery>(m_transaction, DbQuery::ErrorMode::Quiet);
}

// Opens the session if it is not open yet. Services that override Execute or Enter call this
// before they send anything.
void TMyBaseService::Execute()
{
    if (!m_transaction || m_transaction->Connected())
        return;
    // Must be noted before Connect, since afterwards it would no longer show that the connection
    // had been closed. AfterExecute uses it to decide whether to close the connection again.
    m_openedConnection = m_connection && !m_connection->Connected();
    if (!m_transaction->Connect())
        throw EServiceError(QStringLiteral("The login was cancelled"));
}

void TMyBaseService::AfterExecute()
{
    // The session is the service's own: ending it releases every lock the run may have left.
    if (m_transaction)
        m_transaction->Disconnect();
    // The query works on the session that has just ended, so it is dropped before the connection
    // itself may be closed.
    m_query.reset();
    // The database was not connected when the wizard got it: a connection the run had to open
    // is closed again.
    if (m_connection && DisconnectAfterRun && m_openedConnection)
        m_connection->Disconnect();
    // Reset for the next run, in which Execute may return early without setting it.
    m_openedConnection = false;
    if (OnAfterExecute)
        OnAfterExecute(this);
}

// ---- TMyResultService -------------------------------------------------------------------------

void TMyResultService::BeforeExecute()
{
    // Results of the previous run are cleared even if this run fails before it reads anything.
    TMyBaseService::BeforeExecute();
    m_results.clear();
}

// Reads up to four columns by position, the layout that CHECK, ANALYZE, REPAIR and OPTIMIZE TABLE
// answer with. Missing columns become empty strings and further ones are ignored. A statement
// without a result set leaves the rows collected so far untouched.
void TMyResultService::ReadResults(DbQuery &Query, bool Append)
{
    const int fields = Query.FieldCount();
    if (fields < 1)
        return;
    // FillListView has already walked the same query to its end, so reading has to start again
    // from the first row.
    Query.First();
    if (!Append)
        m_results.clear();
    const auto field = [&](int i) { return i < fields ? Query.AsString(i) : QString(); };
    for (; !Query.Eof(); Query.Next()) {
        TMyResultRow row;
        row.Table = field(0);
        row.Op = field(1);
        row.MsgType = field(2);
        row.MsgText = field(3);
        m_results.push_back(std::move(row));
    }
}

void TMyResultService::FillListView(DbQuery &Query, bool Append)
{
    const int fields = Query.FieldCount();
    if (!ListView || fields < 1)
        return;
    // Columns are rebuilt only for the first statement of a run; appended rows rely on having the
    // same columns. Going through a count of 0 removes the old columns with their contents.
    if (RebuildColumns && !Append) {
        ListView->setColumnCount(0);
        QStringList captions;
        for (int i = 0; i < fields; ++i)
            captions << Query.FieldName(i);
        ListView->setColumnCount(fields);
        ListView->setHorizontalHeaderLabels(captions);
    }
    Query.First();
    if (!Append)
        ListView->removeRows(0, ListView->rowCount());
    for (; !Query.Eof(); Query.Next()) {
        QList<QStandardItem *> items;
        for (int i = 0; i < fields; ++i) {
            auto *item = new QStandardItem(Query.AsString(i));
            item->setEditable(false);
            items << item;
        }
        // The model takes ownership of the items, so they are not deleted here.
        ListView->appendRow(items);
    }
}

// ---- TMyTableService --------------------------------------------------------------------------

std::unique_ptr<TMyTableService> TMyTableService::Create(TMyTableServiceClass Class)
{
    switch (Class) {
    case TMyTableServiceClass::Backup:
        return std::make_unique<TMyBackupService>();
    case TMyTableServiceClass::Restore:
        return std::make_unique<TMyRestoreService>();
    case TMyTableServiceClass::Check:
        return std::make_unique<TMyCheckService>();
    case TMyTableServiceClass::Analyze:
        return std::make_unique<TMyAnalyzeService>();
    case TMyTableServiceClass::Repair:
        return std::make_unique<TMyRepairService>();
    case TMyTableServiceClass::Optimize:
        return std::make_unique<TMyOptimizeService>();
    case TMyTableServiceClass::Table:
        break;
    }
    return std::make_unique<TMyTableService>();
}

// The lower bound is included and the upper one is not; 0 means there is no upper bound. Backup
// and restore run from 32325 up to 50499 and are refused at 50500.
bool TMyTableService::SupportedOn(int ServerVersion) const
{
    const int upper = MaximumVersion();
    return ServerVersion >= MinimumVersion() && (upper == 0 || ServerVersion < upper);
}

TMyServiceStatements TMyTableService::Statements(int ServerVersion, const DbSession *Session) const
{
    Q_UNUSED(ServerVersion)
    Q_UNUSED(Session)
    return {};
}

// Lock is a bare word such as READ; the space before it is added here. Without it the list fits
// statements that take plain names.
QString TMyTableService::TableList(int ServerVersion, const QString &Lock) const
{
    return QuotedList(Tables, ServerVersion, Lock.isEmpty() ? QString() : QLatin1Char(' ') + Lock);
}

// Only the tables this service locked: under LOCK TABLES the server also read-locks the tables a
// foreign key ties to them, and a bare FLUSH TABLES then fails on those.
QString TMyTableService::FlushLockedTables(int ServerVersion) const
{
    return QStringLiteral("FLUSH TABLES %1;").arg(TableList(ServerVersion));
}

// Splits the names into statements of at most MainBatch tables. If MainBatch were 50, then 120
// names would give three statements with 50, 50 and 20. Empty names go first, so that no batch can
// consist only of blanks and produce a statement without a table.
QStringList TMyTableService::BatchStatements(const QString &Pattern, int ServerVersion, const QString &Words) const
{
    QStringList names;
    for (const QString &name : Tables)
        if (!name.isEmpty())
            names << name;
    QStringList out;
    for (qsizetype i = 0; i < names.size(); i += MainBatch) {
        QString list = QuotedList(names.mid(i, MainBatch), ServerVersion, QString());
        if (!Words.isEmpty())
            list += QLatin1Char(' ') + Words;
        out << Pattern.arg(list);
    }
    return out;
}

// Connects first and then checks the inputs. With false, Execute sends nothing and the log shows
// only the opening and closing lines.
bool TMyTableService::Enter()
{
    TMyBaseService::Execute();
    return Connection() && Query() && !Tables.isEmpty();
}

void TMyTableService::Execute()
{
    if (Enter())
        RunStatements();
}

// Sends a statement whose rows are not needed and gives the error text, or an empty string on
// success.
QString TMyTableService::Send(const QString &Sql)
{
    DbQuery &query = *Query();
    query.SetSQL(Sql);
    return query.Execute() ? QString() : ErrorLine(query);
}

// Logs one complete step: the announcement, then either "Done!" or a line per failure. Failures
// carries errors that earlier groups collected for the same step, so "Done!" appears only if those
// groups succeeded too.
void TMyTableService::RunStep(const QString &Sql, const QString &Msg, QStringList Failures)
{
    DoMessage(Msg);
    const QString error = Send(Sql);
    if (!error.isEmpty())
        Failures << error;
    if (Failures.isEmpty())
        DoMessage(kDone);
    for (const QString &failure : Failures)
        DoMessage(FailedLine(failure));
}

// Asks Statements for the whole list first. With at most one main statement, as for backup,
// restore and load, that set is used as it is. With more, Statements is asked again for each
// MainBatch of names, so each group locks, works on and unlocks just its own tables.
std::vector<TMyServiceStatements> TMyTableService::GroupStatements(int ServerVersion, const DbSession *Session)
{
    TMyServiceStatements whole = Statements(ServerVersion, Session);
    std::vector<TMyServiceStatements> groups;
    if (whole.Main.size() <= 1) {
        groups.push_back(std::move(whole));
        return groups;
    }
    QStringList names;
    for (const QString &name : Tables)
        if (!name.isEmpty())
            names << name;
    const QStringList all = Tables;
    // Statements reads the Tables member, so the member is narrowed for each group. The guard puts
    // the full list back even if building a group throws. The saved copy is declared before it and
    // therefore outlives it.
    struct Restore {
        QStringList &tables;
        const QStringList &saved;
        ~Restore() { tables = saved; }
    } restore{Tables, all};
    for (qsizetype i = 0; i < names.size(); i += MainBatch) {
        Tables = names.mid(i, MainBatch);
        groups.push_back(Statements(ServerVersion, Session));
    }
    return groups;
}

void TMyTableService::RunStatements()
{
    // The version is known only after the session has connected, which Enter has done by now. An
    // unsupported server is refused before any lock is taken.
    const int version = Transaction()->ServerVersion();
    if (!SupportedOn(version))
        throw EServiceError(NotSupported());
    // A long list goes through the whole sequence in groups: while a server holds many tables
    // under LOCK TABLES, each table a statement names costs time in proportion to all of them.
    // The log keeps one line per step: the first group's opening steps, the last group's closing
    // ones with the failures of every group, and a later group's refused lock or flush at once.
    const std::vector<TMyServiceStatements> groups = GroupStatements(version, Transaction());
    DbQuery &query = *Query();
    const QString locking = QStringLiteral("Locking tables...");
    const QString flushing = QStringLiteral("Flushing tables...");
    const QString unlocking = QStringLiteral("Unlocking tables...");
    // Used for steps the log does not announce. Success says nothing; an error goes into the given
    // list for the last group's step to report, or without a list straight into the log.
    const auto quietly = [this](const QString &sql, QStringList *failures) {
        const QString error = Send(sql);
        if (error.isEmpty())
            return;
        if (failures)
            *failures << error;
        else
            DoMessage(FailedLine(error));
    };
    QStringList flushAfterFailures;
    QStringList unlockFailures;
    // Kept across the groups, so one failed statement anywhere suppresses the "Done!" of the main
    // step.
    bool mainFailed = false;
    bool lockWaitSet = false;

    for (size_t g = 0; g < groups.size(); ++g) {
        const TMyServiceStatements &st = groups[g];
        const bool first = g == 0;
        const bool final = g + 1 == groups.size();
        if (!st.Lock.isEmpty()) {
            // Sent once per run, before the first lock, because the setting lasts for the session.
            // qMax keeps it at 1 second or more, since the server accepts no smaller value: a
            // LockWaitTimeout of 0 becomes 1. The result is not checked, so the run goes on either
            // way.
            if (!lockWaitSet && version >= LockWaitTimeoutVersion)
                query.Execute(QStringLiteral("SET SESSION lock_wait_timeout = %1;").arg(qMax(1, LockWaitTimeout)));
            lockWaitSet = true;
            if (first)
                RunStep(st.Lock, locking);
            else
                quietly(st.Lock, nullptr);
        }
        // From here on an exception must not skip the unlock, so the steps after the lock stand
        // inside the try block.
        try {
            if (!st.FlushBefore.isEmpty()) {
                if (first)
                    RunStep(st.FlushBefore, flushing);
                else
                    quietly(st.FlushBefore, nullptr);
            }
            if (!st.Main.isEmpty()) {
                if (first)
                    DoMessage(st.Progress);
                for (qsizetype i = 0; i < st.Main.size(); ++i) {
                    query.SetSQL(st.Main.at(i));
                    // Opened rather than executed, because the maintenance statements answer with
                    // a row per table and message, which must be read.
                    query.Open();
                    // Closes the query at the end of each pass, also when reading throws, so the
                    // next SetSQL starts from a closed query.
                    struct CloseGuard {
                        DbQuery &q;
                        ~CloseGuard() { q.Close(); }
                    } guard{query};
                    const QString error = ErrorLine(query);
                    if (!error.isEmpty()) {
                        DoMessage(FailedLine(error));
                        mainFailed = true;
                    } else if (!query.Info().isEmpty()) {
                        // What the server counted: rows loaded, deleted, skipped, warnings.
                        DoMessage(query.Info());
                    }
                    // Only the first statement of the first group replaces old contents. With
                    // three groups of one statement, the second and third add their rows below.
                    const bool append = !first || i > 0;
                    FillListView(query, append);
                    ReadResults(query, append);
                }
                if (final && !mainFailed)
                    DoMessage(kDone);
            }
            if (!st.FlushAfter.isEmpty()) {
                if (final)
                    RunStep(st.FlushAfter, flushing, flushAfterFailures);
                else
                    quietly(st.FlushAfter, &flushAfterFailures);
            }
        } catch (...) {
            // Releases the group's tables and reports the failures gathered so far, then lets the
            // exception go on to Run, which logs it.
            if (!st.Lock.isEmpty())
                RunStep(st.Unlock, unlocking, unlockFailures);
            throw;
        }
        // Each group is unlocked before the next one locks, so the number of tables held at a time
        // stays within one group.
        if (!st.Lock.isEmpty()) {
            if (final)
                RunStep(st.Unlock, unlocking, unlockFailures);
            else
                quietly(st.Unlock, &unlockFailures);
        }
    }
}

// ---- backup and restore -----------------------------------------------------------------------

void TMyFolderService::SetDirectory(const QString &Value)
{
    // Backslashes are turned round on storing: D:\dump is kept as D:/dump.
    if (Value != m_directory)
        m_directory = SlashPath(Value);
}

int TMyFolderService::MinimumVersion() const { return 32325; }
int TMyFolderService::MaximumVersion() const { return FolderServicesRemoved; }

// Unlike the base version this checks the inputs before connecting, so a missing folder or an
// empty table list opens no session.
bool TMyFolderService::Enter()
{
    if (!Connection() || !Query() || Tables.isEmpty() || m_directory.isEmpty())
        return false;
    TMyBaseService::Execute();
    return true;
}

// One statement covers the whole list, so GroupStatements never splits a backup. FlushAfter stays
// empty and RunStatements skips that step.
TMyServiceStatements TMyBackupService::Statements(int ServerVersion, const DbSession *Session) const
{
    TMyServiceStatements st;
    st.Lock = QStringLiteral("LOCK TABLES %1;").arg(TableList(ServerVersion, QStringLiteral("READ")));
    st.FlushBefore = QStringLiteral("FLUSH TABLES;");
    st.Main << QStringLiteral("BACKUP TABLE %1 TO %2;").arg(TableList(ServerVersion), DbQuoteString(Directory(), Session));
    st.Progress = QStringLiteral("Backup in progress...");
    st.Unlock = QStringLiteral("UNLOCK TABLES;");
    return st;
}

// Has no lock or flush steps: the tables to restore need not exist yet, so there may be nothing to
// lock. RunStatements skips the empty ones.
TMyServiceStatements TMyRestoreService::Statements(int ServerVersion, const DbSession *Session) const
{
    TMyServiceStatements st;
    st.Main << QStringLiteral("RESTORE TABLE %1 FROM %2;").arg(TableList(ServerVersion), DbQuoteString(Directory(), Session));
    st.Progress = QStringLiteral("Restore in progress...");
    return st;
}

bool TMyRestoreService::Enter()
{
    if (!Connection() || !Query() || Tables.isEmpty() || Directory().isEmpty())
        return false;
    // This part must finish before the base Execute below, which connects to the database named
    // here. The temporary connection belongs to this block and is gone by then.
    if (CreateDatabase) {
        // The database does not exist yet: the statement goes through a connection that selects
        // none. A server without RESTORE TABLE gets no new database it could not fill, and its log
        // does not announce one.
        const DbConnection &c = *Connection();
        DbConnection server;
        server.SetHost(c.Host());
        server.SetPort(c.Port());
        server.SetLogin(c.Login());
        server.SetPassword(c.Password());
        // Clearing this flag keeps the login from selecting a database that is still to be
        // created; the other client flags are taken over unchanged.
        server.SetClientFlags(c.ClientFlags() & ~unsigned(dbcfConnectWithDb));
        server.SetClientCharset(c.ClientCharset());
        server.SetSslCaFile(c.SslCaFile());
        server.SetForceTcp(c.ForceTcp());
        server.Connect();
        const int version = server.Session().ServerVersion();
        if (!SupportedOn(version))
            throw EServiceError(NotSupported());
        DoMessage(QStringLiteral("Creating database..."));
        DbQuery create(&server.Session());
        create.Execute(QStringLiteral("CREATE DATABASE %1;").arg(BacktickName(c.Database(), version)));
        DoMessage(kDone);
    }
    TMyBaseService::Execute();
    return true;
}

// ---- check, analyze, repair, optimize ---------------------------------------------------------

void TMyCheckService::SetOption(TMyCheckOption Option, bool On)
{
    // Each option is one bit at the position of its enum value, so options combine freely and
    // setting one twice changes nothing.
    if (On)
        Options |= (1u << Option);
    else
        Options &= ~(1u << Option);
}

int TMyCheckService::MinimumVersion() const { return 32313; }

// kWords is indexed by the option itself, so it must follow the enum from coQuick to coChanged.
// The words come out in that order however they were set: CHANGED and then QUICK give "QUICK
// CHANGED" after the table list.
TMyServiceStatements TMyCheckService::Statements(int ServerVersion, const DbSession *Session) const
{
    Q_UNUSED(Session)
    static const char *const kWords[] = {"QUICK", "FAST", "MEDIUM", "EXTENDED", "CHANGED"};
    QStringList words;
    for (int i = coQuick; i <= coChanged; ++i)
        if (HasOption(TMyCheckOption(i)))
            words << QLatin1String(kWords[i]);
    TMyServiceStatements st;
    // A READ lock is enough, because the check does not change rows; other sessions can still read
    // the tables meanwhile.
    st.Lock = QStringLiteral("LOCK TABLES %1;").arg(TableList(ServerVersion, QStringLiteral("READ")));
    st.Main = BatchStatements(QStringLiteral("CHECK TABLE %1;"), ServerVersion, words.join(QLatin1Char(' ')));
    st.Progress = QStringLiteral("Check in progress...");
    st.Unlock = QStringLiteral("UNLOCK TABLES;");
    return st;
}

int TMyAnalyzeService::MinimumVersion() const { return 32322; }

// Follows the same sequence as the check but takes no option words, so BatchStatements gets its
// default for them.
TMyServiceStatements TMyAnalyzeService::Statements(int ServerVersion, const DbSession *Session) const
{
    Q_UNUSED(Session)
    TMyServiceStatements st;
    st.Lock = QStringLiteral("LOCK TABLES %1;").arg(TableList(ServerVersion, QStringLiteral("READ")));
    st.Main = BatchStatements(QStringLiteral("ANALYZE TABLE %1;"), ServerVersion);
    st.Progress = QStringLiteral("Analyze in progress...");
    st.Unlock = QStringLiteral("UNLOCK TABLES;");
    return st;
}

int TMyRepairService::MinimumVersion() const { return 32314; }

// Repair rewrites the tables, so it takes WRITE locks, which keep other sessions from reading or
// writing them until the unlock. Quick and Extended are independent, and with both set both words
// are sent.
TMyServiceStatements TMyRepairService::Statements(int ServerVersion, const DbSession *Session) const
{
    Q_UNUSED(Session)
    QStringList words;
    if (Quick)
        words << QStringLiteral("QUICK");
    if (Extended)
        words << QStringLiteral("EXTENDED");
    TMyServiceStatements st;
    st.Lock = QStringLiteral("LOCK TABLES %1;").arg(TableList(ServerVersion, QStringLiteral("WRITE")));
    st.FlushBefore = FlushLockedTables(ServerVersion);
    st.Main = BatchStatements(QStringLiteral("REPAIR TABLE %1;"), ServerVersion, words.join(QLatin1Char(' ')));
    st.Progress = QStringLiteral("Repair in progress...");
    // The same flush runs again after the repair, so that the tables are closed and opened afresh
    // before others get at them.
    st.FlushAfter = st.FlushBefore;
    st.Unlock = QStringLiteral("UNLOCK TABLES;");
    return st;
}

int TMyOptimizeService::MinimumVersion() const { return 32207; }

// Rebuilding a table needs the same WRITE lock and the same flush on both sides as a repair, but
// there are no option words.
TMyServiceStatements TMyOptimizeService::Statements(int ServerVersion, const DbSession *Session) const
{
    Q_UNUSED(Session)
    TMyServiceStatements st;
    st.Lock = QStringLiteral("LOCK TABLES %1;").arg(TableList(ServerVersion, QStringLiteral("WRITE")));
    st.FlushBefore = FlushLockedTables(ServerVersion);
    st.Main = BatchStatements(QStringLiteral("OPTIMIZE TABLE %1;"), ServerVersion);
    st.Progress = QStringLiteral("Optimize in progress...");
    st.FlushAfter = st.FlushBefore;
    st.Unlock = QStringLiteral("UNLOCK TABLES;");
    return st;
}

// ---- load data --------------------------------------------------------------------------------

QString LoadDataSeparatorLiteral(const QString &Text, bool NoBackslashEscapes)
{
    QString out;
    out.reserve(Text.size() + 4);
    out += QLatin1Char('\'');
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const QChar c = Text.at(i);
        if (NoBackslashEscapes) {
            // A backslash is an ordinary character here; only a quote can end the literal.
            if (c == QLatin1Char('\''))
                out += QLatin1String("''");
            else
                out += c;
            continue;
        }
        if (c == QLatin1Char('\\')) {
            // An escape sequence as typed goes to the server whole; a lone backslash at the end
            // would escape the closing quote.
            if (i + 1 < Text.size()) {
                out += c;
                // The second character is consumed together with the backslash. Otherwise the
                // quote in a typed \' would be escaped once more and the sequence would change its
                // meaning.
                out += Text.at(++i);
            } else {
                out += QLatin1String("\\\\");
            }
        } else if (c == QLatin1Char('\'')) {
            out += QLatin1String("\\'");
        } else {
            out += c;
        }
    }
    out += QLatin1Char('\'');
    return out;
}

TMyLoadDataService::TMyLoadDataService() = default;

// LOW_PRIORITY and CONCURRENT exclude each other in the statement, so switching one on switches
// the other off. Switching one off leaves the other as it was.
void TMyLoadDataService::SetLowPriority(bool Value)
{
    if (Value == m_lowPriority)
        return;
    m_lowPriority = Value;
    if (Value)
        m_concurrent = false;
}

void TMyLoadDataService::SetConcurrent(bool Value)
{
    if (Value == m_concurrent)
        return;
    m_concurrent = Value;
    if (Value)
        m_lowPriority = false;
}

// REPLACE and IGNORE are kept exclusive in the same way; with both off the statement names
// neither.
void TMyLoadDataService::SetReplace(bool Value)
{
    if (Value == m_replace)
        return;
    m_replace = Value;
    if (Value)
        m_ignore = false;
}

void TMyLoadDataService::SetIgnore(bool Value)
{
    if (Value == m_ignore)
        return;
    m_ignore = Value;
    if (Value)
        m_replace = false;
}

// A local name stays as picked, because Execute grants the session that same string and the name
// in the statement should match it. A name for the server gets forward slashes.
QString TMyLoadDataService::FileName() const
{
    return Local ? m_fileName : SlashPath(m_fileName);
}

// Assembles the statement from optional parts, leaving out each clause whose value equals the
// server's default. Separators are compared as typed text: the default field terminator is the two
// characters \t, not a tab.
QString TMyLoadDataService::LoadDataSQL(int ServerVersion, const DbSession *Session) const
{
    // The escape mode can be read only from a connected session; without one the usual backslash
    // rules are assumed.
    const bool noBackslash = Session && Session->Connected() && Session->NoBackslashEscapes();
    const auto literal = [&](const QString &text) { return LoadDataSeparatorLiteral(text, noBackslash); };

    QString priority;
    if (m_concurrent)
        priority = QStringLiteral("CONCURRENT");
    else if (m_lowPriority)
        priority = QStringLiteral("LOW_PRIORITY");
    // The same limit as 32206 and up. LOCAL follows the priority word, giving for example
    // "LOW_PRIORITY LOCAL".
    if (Local && ServerVersion > 32205)
        priority += (priority.isEmpty() ? QString() : QStringLiteral(" ")) + QStringLiteral("LOCAL");

    QString duplicates;
    if (m_replace)
        duplicates = QStringLiteral("REPLACE");
    else if (m_ignore)
        duplicates = QStringLiteral("IGNORE");

    QStringList fieldParts;
    if (Fields.TerminatedBy != QLatin1String("\\t"))
        fieldParts << QStringLiteral("TERMINATED BY ") + literal(Fields.TerminatedBy);
    // No enclosing character is the default, so an empty value drops the clause, and Optionally
    // then has no effect.
    if (!Fields.EnclosedBy.isEmpty())
        fieldParts << (Fields.Optionally ? QStringLiteral("OPTIONALLY ") : QString()) + QStringLiteral("ENCLOSED BY ") +
                          literal(Fields.EnclosedBy);
    // The default is two typed backslashes, which stand for one. An empty value differs from it
    // and sends ESCAPED BY '', which turns escaping off.
    if (Fields.EscapedBy != QLatin1String("\\\\"))
        fieldParts << QStringLiteral("ESCAPED BY ") + literal(Fields.EscapedBy);

    QString clauses;
    if (!fieldParts.isEmpty())
        clauses += QStringLiteral("FIELDS ") + fieldParts.join(QLatin1Char(' ')) + QLatin1Char(' ');
    if (LinesTerminatedBy != QLatin1String("\\n"))
        clauses += QStringLiteral("LINES TERMINATED BY ") + literal(LinesTerminatedBy) + QLatin1Char(' ');
    if (IgnoreLines >= 1)
        clauses += QStringLiteral("IGNORE %1 LINES ").arg(IgnoreLines);
    // Without chosen columns the parentheses are left out too, and the server fills the table's
    // columns in their own order.
    const QString columns = QuotedList(Fields.Columns, ServerVersion, QString());
    if (!columns.isEmpty())
        clauses += QLatin1Char('(') + columns + QLatin1Char(')');

    // The five values are filled in by one arg call, so a "%1" inside a file name is not taken for
    // a placeholder. Empty parts leave only extra spaces, which the server ignores.
    return QStringLiteral("LOAD DATA %1 INFILE %2 %3 INTO TABLE %4 %5;")
        .arg(priority, DbQuoteString(FileName(), Session), duplicates, TableList(ServerVersion), clauses);
}

// The single main statement keeps the load in one group, so its lock, both flushes and unlock run
// once.
TMyServiceStatements TMyLoadDataService::Statements(int ServerVersion, const DbSession *Session) const
{
    TMyServiceStatements st;
    st.Lock = QStringLiteral("LOCK TABLES %1;").arg(TableList(ServerVersion, QStringLiteral("WRITE")));
    st.FlushBefore = FlushLockedTables(ServerVersion);
    st.Main << LoadDataSQL(ServerVersion, Session);
    st.Progress = QStringLiteral("Loading data...");
    st.FlushAfter = st.FlushBefore;
    st.Unlock = QStringLiteral("UNLOCK TABLES;");
    return st;
}

void TMyLoadDataService::Execute()
{
    // Only a local load's session may answer the server's request for a client file, and only
    // with the file picked for it; the grant is made when the session connects.
    if (DbSession *session = Transaction()) {
        const QString grant = Local ? m_fileName : QString();
        // A grant takes effect only on connecting, so a session with a different one is closed
        // first and the base Execute opens it again. With an unchanged grant an open session is
        // kept.
        if (session->LocalInfileFile() != grant) {
            session->Disconnect();
            session->SetLocalInfileFile(grant);
        }
    }
    TMyTableService::Execute();
}

void TMyLoadDataService::AfterExecute()
{
    // The base version ends the session first; only then is the grant withdrawn, so that a later
    // connect does not inherit this run's file.
    TMyTableService::AfterExecute();
    if (DbSession *session = Transaction())
        session->SetLocalInfileFile(QString());
}
