#include "editors/wizards/TransferEngine.h"

#include "model/MySQLDatabase.h"
#include "model/MySQLMetaData.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbSession.h"
#include "shell/LocalizedMessage.h"

#include <QRandomGenerator>

using localized::msg;

TTransferEngine::TTransferEngine()
{
    m_buffer.open(QIODevice::ReadWrite);
}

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

void TTransferEngine::runBuffer()
{
    // The statements go as the bytes the extractor wrote; the buffer is empty afterwards whatever
    // the destination answered.
    struct Clear {
        TTransferEngine *e;
        ~Clear() { e->clearBuffer(); }
    } clear{this};
    m_buffer.seek(0);
    m_script.SetSession(Destination);
    m_script.SetScriptDevice(&m_buffer);
    m_script.Execute();
}

void TTransferEngine::checkAbort(bool &Abort)
{
    Abort = StopRequested && StopRequested();
    if (Abort) {
        m_aborted = true;
        log(msg("sInterrupted", "Interrupted by user!"));
    }
}

void TTransferEngine::TransferMetadataProgress(const QString &ObjectName, bool &Abort)
{
    if (bufferHoldsText()) {
        if (m_logLines > 0)
            log(msg("sTransferringBuffer", "Transferring buffer..."));
        status(TStage::Transferring, ObjectName, 0);
        runBuffer();
    }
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
            runBuffer();
        }
        log(FormatMessage(msg("sExtractingDataFor", "Extracting data for %s..."), {TableName}));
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
    clearBuffer();
    struct Clear {
        TTransferEngine *e;
        ~Clear() { e->clearBuffer(); }
    } clear{this};

    // The script is UTF-8 whatever the destination's registration talks.
    DbQuery(Destination).Execute(QStringLiteral("SET NAMES utf8mb4"));

    TMyMetaData meta;
    meta.Database = Source;
    meta.TableNames().SetList(TableNames);
    meta.UDFNames().SetList(UDFNames);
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
    meta.OnProgress = [this](TMyMetaData *, const QString &Name, bool &Abort) { TransferMetadataProgress(Name, Abort); };
    meta.OnDataProgress = [this](TMyMetaData *, const QString &Name, qint64 Row, bool &Abort) {
        TransferDataProgress(Name, Row, Abort);
    };

    meta.WriteScript(&m_buffer);
    if (bufferHoldsText()) {
        log(msg("sTransferringBuffer", "Transferring buffer..."));
        status(TStage::Transferring, QString(), 0);
        runBuffer();
    }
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

void CheckDestinationIsNotSource(TMyDatabase &Source, DbSession &Destination, const QString &Name)
{
    const QString sourceName = Source.GetName();
    const Qt::CaseSensitivity rule = Source.LowerCaseNames() ? Qt::CaseInsensitive : Qt::CaseSensitive;
    if (sourceName.compare(Name, rule) != 0)
        return;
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
    if (!holder.isEmpty() && holder == QString::number(source.ThreadId()))
        throw EDatabaseError(FormatMessage(msg("sTransferToSource",
                                               "The destination is the source database %s itself: a database cannot be "
                                               "transferred into itself."),
                                           {sourceName}));
}
