#include "editors/wizards/TransferEngine.h"

#include "editors/wizards/ObjectsLeftOut.h"
#include "model/MySQLDatabase.h"
#include "model/MySQLMetaData.h"
#include "platform/db/DbMonitor.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbScanner.h"
#include "platform/db/DbSession.h"
#include "shell/LocalizedMessage.h"

#include <QRandomGenerator>

#include <mysql.h>
#include <poll.h>

using localized::msg;

namespace {
// Rows read between two looks at the destination's answer.
constexpr qint64 kRowsPerPoll = 64;
// The server's note for an object made with a DEFINER account it does not have.
constexpr int kNoSuchDefiner = 1449;

// Anything but a table and its rows: the destination may refuse a user-defined function (a library
// it lacks), a view, routine, trigger or event (a definer it lacks, a name taken) without the rest
// of the copy being wrong.
bool Refusable(const TMyDatabaseObject &Object)
{
    return Object.Kind != TMyObjectKind::Table;
}
} // namespace

// A script sent with the client library's non-blocking calls, one statement after the other, while
// the caller does other work; Poll() moves it on as far as the server has answered, Finish() waits
// for the rest. A refusal ends it and is raised (with the server's text) by the call that finds it.
// Each statement reaches the SQL monitor when it has run.
class TTransferEngine::TPendingScript
{
public:
    explicit TPendingScript(DbSession *Session) : m_session(Session) {}
    // Whether the session's handle was switched to the non-blocking calls.
    static bool Enable(DbSession *Session)
    {
        return Session && Session->Handle() && mysql_options(Session->Handle(), MYSQL_OPT_NONBLOCK, nullptr) == 0;
    }

    bool Busy() const { return m_index < m_statements.size(); }

    void Start(const QByteArray &Script)
    {
        m_statements.clear();
        m_index = 0;
        QBuffer buffer;
        buffer.setData(Script);
        buffer.open(QIODevice::ReadOnly);
        DbSqlStreamScanner scanner(&buffer);
        DbStatementSpan statement;
        while (scanner.Next(statement))
            m_statements << statement;
        send();
    }

    void Poll() { advance(0); }
    void Finish()
    {
        while (Busy())
            advance(-1);
    }

private:
    void send()
    {
        while (Busy()) {
            const QByteArray &bytes = m_statements.at(m_index).Bytes;
            int error = 0;
            m_status = mysql_real_query_start(&error, m_session->Handle(), bytes.constData(), (unsigned long)bytes.size());
            if (m_status != 0)
                return;
            completed(error);
        }
    }

    // Waits at most Timeout milliseconds (-1: as long as it takes) for the server, then goes on.
    void advance(int Timeout)
    {
        while (Busy()) {
            pollfd fd{};
            fd.fd = mysql_get_socket(m_session->Handle());
            fd.events = short(((m_status & MYSQL_WAIT_READ) ? POLLIN : 0) | ((m_status & MYSQL_WAIT_WRITE) ? POLLOUT : 0)
                              | ((m_status & MYSQL_WAIT_EXCEPT) ? POLLPRI : 0));
            const int ready = ::poll(&fd, 1, Timeout);
            if (ready == 0)
                return;
            int events = 0;
            if (ready > 0) {
                if (fd.revents & (POLLIN | POLLERR | POLLHUP))
                    events |= MYSQL_WAIT_READ;
                if (fd.revents & POLLOUT)
                    events |= MYSQL_WAIT_WRITE;
                if (fd.revents & POLLPRI)
                    events |= MYSQL_WAIT_EXCEPT;
            }
            int error = 0;
            m_status = mysql_real_query_cont(&error, m_session->Handle(), events ? events : m_status);
            if (m_status != 0)
                continue;
            completed(error);
            send();
        }
    }

    void completed(int Error)
    {
        MYSQL *h = m_session->Handle();
        const DbStatementSpan &statement = m_statements.at(m_index);
        bool ok = Error == 0;
        // Results nobody asked for are read past (the script's statements give none).
        while (ok) {
            if (MYSQL_RES *res = mysql_store_result(h))
                mysql_free_result(res);
            else if (mysql_field_count(h) != 0)
                ok = false;
            if (!ok || !mysql_more_results(h))
                break;
            ok = mysql_next_result(h) == 0;
        }
        DbMonitor::Instance().Report(m_session, statement.Text, ok, ok ? 0 : mysql_errno(h),
                                     ok ? QString() : QString::fromUtf8(mysql_error(h)));
        if (!ok) {
            EDatabaseError error = EDatabaseError::FromHandle(h);
            error.SetStatementIndex(m_index + 1);
            m_statements.clear();
            m_index = 0;
            throw error;
        }
        ++m_index;
    }

    DbSession *m_session;
    QList<DbStatementSpan> m_statements;
    qsizetype m_index = 0;
    int m_status = 0;
};

TTransferEngine::TTransferEngine()
{
    m_buffer.open(QIODevice::ReadWrite);
}

TTransferEngine::~TTransferEngine() = default;

void TTransferEngine::log(const QString &Line)
{
    ++m_logLines;
    if (OnLog)
        OnLog(Line);
}

void TTransferEngine::status(TStage Stage, const QString &ObjectName, qint64 RecordNumber)
{
    if (OnStatus)
        OnStatus(Stage, ObjectName, RecordNumber);
}

void TTransferEngine::clearBuffer()
{
    m_buffer.buffer().clear();
    m_buffer.seek(0);
}

void TTransferEngine::runBuffer(bool Overlap)
{
    // The statements go as the bytes the extractor wrote; the buffer is empty afterwards whatever
    // the destination answered.
    struct Clear {
        TTransferEngine *e;
        ~Clear() { e->clearBuffer(); }
    } clear{this};
    const bool refusable = Refusable(m_bufferObject);
    if (m_pending) {
        m_pending->Finish();
        if (Overlap && !refusable) {
            m_pending->Start(m_buffer.data());
            return;
        }
    }
    m_buffer.seek(0);
    m_script.SetSession(Destination);
    m_script.SetScriptDevice(&m_buffer);
    // A refused object is logged once; the statements after it (the session's settings) still run.
    bool refused = false;
    m_script.OnError = nullptr;
    if (refusable)
        m_script.OnError = [this, &refused](DbScript &, const EDatabaseError &Error, bool &Stop) {
            Stop = false;
            if (refused)
                return;
            refused = true;
            TMyDatabaseObject object = m_bufferObject;
            object.Reason = Error.Message();
            m_refused << object;
            log(RefusedLine(object, Error.Message()));
        };
    // A definer the destination lacks is no refusal: the server makes the object and notes it.
    m_script.AfterStatement = nullptr;
    if (refusable)
        m_script.AfterStatement = [this](DbScript &, const DbStatementSpan &, int) { takeDefinerNote(); };
    m_script.Execute();
    m_script.OnError = nullptr;
    m_script.AfterStatement = nullptr;
}

void TTransferEngine::takeDefinerNote()
{
    if (!Destination->Handle() || mysql_warning_count(Destination->Handle()) == 0)
        return;
    if (!m_definerMissing.isEmpty() && m_definerMissing.last().Kind == m_bufferObject.Kind
        && m_definerMissing.last().Name == m_bufferObject.Name && m_definerMissing.last().Table == m_bufferObject.Table)
        return;
    DbQuery warnings(Destination, DbQuery::ErrorMode::Quiet);
    if (!warnings.Open(QStringLiteral("SHOW WARNINGS")))
        return;
    for (; !warnings.Eof(); warnings.Next())
        if (warnings.AsString(1).toInt() == kNoSuchDefiner) {
            TMyDatabaseObject object = m_bufferObject;
            object.Reason = warnings.AsString(2);
            m_definerMissing << object;
            log(DefinerMissingLine(object));
            return;
        }
}

void TTransferEngine::checkAbort(bool &Abort)
{
    Abort = StopRequested && StopRequested();
    if (Abort) {
        m_aborted = true;
        log(msg("sInterrupted", "Interrupted by user!"));
    }
}

void TTransferEngine::TransferMetadataProgress(const QString &ObjectName, bool &Abort, const TMyDatabaseObject &Object)
{
    if (m_pending)
        m_pending->Finish();
    if (bufferHoldsText()) {
        if (m_logLines > 0)
            log(msg("sTransferringBuffer", "Transferring buffer..."));
        status(TStage::Transferring, ObjectName, 0);
        runBuffer();
    }
    m_bufferObject = Object;
    log(FormatMessage(msg("sExtractingDefFor", "Extracting definition for %s..."), {ObjectName}));
    status(TStage::Metadata, ObjectName, 0);
    checkAbort(Abort);
}

void TTransferEngine::TransferDataProgress(const QString &TableName, qint64 RecordNumber, bool &Abort)
{
    const qint64 block = qMax(RecordsInBlock, 1);
    if ((RecordNumber - 1) % block == 0) {
        if (bufferHoldsText()) {
            log(msg("sTransferringBuffer", "Transferring buffer..."));
            status(TStage::Transferring, TableName, RecordNumber);
            runBuffer(true);
        }
        m_bufferObject = TMyDatabaseObject{TMyObjectKind::Table, TableName, QString(), QString()};
        log(FormatMessage(msg("sExtractingDataFor", "Extracting data for %s..."), {TableName}));
    } else if (m_pending && ++m_rowsSincePoll >= kRowsPerPoll) {
        m_rowsSincePoll = 0;
        m_pending->Poll();
    }
    status(TStage::Data, TableName, RecordNumber);
    checkAbort(Abort);
}

void TTransferEngine::Execute()
{
    if (!Source)
        throw Exception(QStringLiteral("Database to extract is not specified"));
    if (!Destination)
        throw EDatabaseError(QStringLiteral("The transfer has no destination"));
    m_aborted = false;
    m_logLines = 0;
    m_bufferObject = TMyDatabaseObject();
    m_leftOut.clear();
    m_refused.clear();
    m_definerMissing.clear();
    clearBuffer();
    struct Clear {
        TTransferEngine *e;
        ~Clear() { e->clearBuffer(); }
    } clear{this};

    // Functions belong to the server, not to a database: on the source's own server each one is
    // there already, and dropping it to create it again would take it from every other database.
    QStringList functions = UDFNames;
    if (!functions.isEmpty() && OnSourceServer(*Source, *Destination)) {
        for (const QString &name : std::as_const(functions))
            log(FormatMessage(msg("sTransferUDFOfServerSkipped",
                                  "Function %s belongs to the server and is already there: skipped."),
                              {name}));
        functions.clear();
    }

    // The script is UTF-8 whatever the destination's registration talks.
    DbQuery(Destination).Execute(QStringLiteral("SET NAMES utf8mb4"));
    m_pending.reset();
    if (TPendingScript::Enable(Destination))
        m_pending = std::make_unique<TPendingScript>(Destination);
    struct Settle {
        TTransferEngine *e;
        // A failure elsewhere waits for what was sent, so that the session is ready again.
        ~Settle()
        {
            try {
                if (e->m_pending)
                    e->m_pending->Finish();
            } catch (...) {
            }
            e->m_pending.reset();
        }
    } settle{this};

    TMyMetaData meta;
    meta.Database = Source;
    meta.TableNames().SetList(TableNames);
    meta.UDFNames().SetList(functions);
    for (const QString &table : DataTables)
        meta.DataTables().Add()->TableName = table;
    meta.DisableForeignKeyChecks = DisableForeignKeyChecks;
    meta.UseDatabase = false;
    meta.CreateDatabase = false;
    meta.DropDatabase = false;
    meta.DropObjects = DropObjects;
    meta.Comments = false;
    meta.BlockSize = qMax(RecordsInBlock, 1);
    meta.AddCommit = Source->SupportsTransactions() && CommitAfterBlock;
    meta.DataAfterDefinition = true;
    meta.DatabaseObjects = DatabaseObjects;
    meta.OnProgress = [this](TMyMetaData *Sender, const QString &Name, bool &Abort) {
        TransferMetadataProgress(Name, Abort, Sender->ProgressObject());
    };
    meta.OnDataProgress = [this](TMyMetaData *, const QString &Name, qint64 Row, bool &Abort) {
        TransferDataProgress(Name, Row, Abort);
    };

    meta.WriteScript(&m_buffer);
    if (m_pending)
        m_pending->Finish();
    if (bufferHoldsText()) {
        log(msg("sTransferringBuffer", "Transferring buffer..."));
        status(TStage::Transferring, QString(), 0);
        runBuffer();
    }
    m_leftOut = meta.LeftOut();
    for (const TMyDatabaseObject &object : std::as_const(m_leftOut))
        log(LeftOutLine(object));
    if (!m_definerMissing.isEmpty())
        log(DefinerMissingMessage(m_definerMissing, 0).section(QLatin1Char('\n'), 0, 0));
    if (Incomplete() && !m_aborted)
        log(FormatMessage(msg("sTransferIncomplete", "Incomplete: %d of the database's objects were left out or refused!"),
                          {QString::number(m_leftOut.size() + m_refused.size())}));
    else
        log(msg("sDone", "Done") + QLatin1Char('!'));
}

namespace {

QString ScalarOf(DbSession &Session, const QString &Sql)
{
    DbQuery query(&Session);
    query.Open(Sql);
    return query.Eof() || query.IsNull(0) ? QString() : query.AsString(0);
}

} // namespace

bool OnSourceServer(TMyDatabase &Source, DbSession &Destination)
{
    // Connected for the comparison only where it was not.
    struct Connect {
        TMyDatabase *db = nullptr;
        ~Connect()
        {
            if (db)
                db->Disconnect();
        }
    } connect;
    if (!Source.GetConnected()) {
        if (!Source.Connect())
            throw EDatabaseError(QStringLiteral("The login was cancelled"));
        connect.db = &Source;
    }
    DbSession &source = Source.Connection().Session();
    // A name only this run knows, of hexadecimal digits only.
    const QString lock = QStringLiteral("tidewell_transfer_%1%2")
                             .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'))
                             .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
    if (ScalarOf(source, QStringLiteral("SELECT GET_LOCK('%1', 0)").arg(lock)) != QLatin1String("1"))
        throw EDatabaseError(QStringLiteral("The source server did not grant a lock to compare servers"));
    QString holder;
    try {
        holder = ScalarOf(Destination, QStringLiteral("SELECT IS_USED_LOCK('%1')").arg(lock));
    } catch (...) {
        ScalarOf(source, QStringLiteral("SELECT RELEASE_LOCK('%1')").arg(lock));
        throw;
    }
    ScalarOf(source, QStringLiteral("SELECT RELEASE_LOCK('%1')").arg(lock));
    return !holder.isEmpty() && holder == QString::number(source.ThreadId());
}

void CheckDestinationIsNotSource(TMyDatabase &Source, DbSession &Destination, const QString &Name)
{
    const QString sourceName = Source.GetName();
    const Qt::CaseSensitivity rule = Source.LowerCaseNames() ? Qt::CaseInsensitive : Qt::CaseSensitive;
    if (sourceName.compare(Name, rule) == 0 && OnSourceServer(Source, Destination))
        throw EDatabaseError(FormatMessage(msg("sTransferToSource",
                                               "The destination is the source database %s itself: a database cannot be "
                                               "transferred into itself."),
                                           {sourceName}));
}
