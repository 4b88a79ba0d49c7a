#pragma once

#include "model/MySQLMetaData.h"
#include "platform/db/DbScript.h"

#include <QBuffer>
#include <QStringList>
#include <functional>
#include <memory>

class DbSession;
class TMyDatabase;

// Copies a connected source database into the database a destination session has open: the
// extractor writes each object's definition and each block of rows into ScriptBuffer, and the
// buffer is run on the destination each time the extractor moves on to a new object or a new block
// (it flushes before each of its events, so the buffer then holds exactly what precedes that object
// or block). The destination is built step by step in the extractor's dependency order, each
// table's rows right after its definition.
//
// Statements reach the destination as the UTF-8 bytes the extractor wrote; Execute() sets the
// destination session's names to utf8mb4 first, so a session of its own should be given (the
// script's head also changes FOREIGN_KEY_CHECKS and SQL_MODE, which its tail restores only when the
// run gets there).
//
// The rows of a block go to the destination while the next block is read: the block's statements
// are sent with the client library's non-blocking calls and answered between rows; the run waits
// for them before anything else is sent, so the destination sees the script in order.
//
// The database's views, stored routines, triggers and events follow DatabaseObjects. Those left
// out, and each object but a table that the destination refuses (a function whose library it
// lacks, a view, routine, trigger or event; the rest of the run goes on), are logged one by one,
// and the run ends with a line that says it is incomplete in place of "Done!". A view, routine,
// trigger or event whose DEFINER account the destination lacks is made there with a note (1449),
// and fails when used: each such note is logged with its object.
//
// No widgets: the window follows the run through OnLog (the operation log's lines), OnStatus (the
// three progress lines) and StopRequested (asked at each event; true ends the extraction, what is
// buffered still runs).
class TTransferEngine
{
public:
    enum class TStage { Transferring, Metadata, Data };

    TTransferEngine();
    ~TTransferEngine();
    TTransferEngine(const TTransferEngine &) = delete;
    TTransferEngine &operator=(const TTransferEngine &) = delete;

    TMyDatabase *Source = nullptr;
    DbSession *Destination = nullptr;
    // The objects whose definitions are copied, and the tables whose rows are. Functions belong to
    // the server: on the source's own server they are logged as skipped and not sent.
    QStringList TableNames;
    QStringList UDFNames;
    QStringList DataTables;
    TMyMetaData::TObjects DatabaseObjects = TMyMetaData::TObjects::Skip;
    bool DisableForeignKeyChecks = false;
    bool DropObjects = false;
    // COMMIT after each block of rows (where the source has transactions).
    bool CommitAfterBlock = false;
    int RecordsInBlock = 500;

    std::function<void(const QString &Line)> OnLog;
    // Stage Data comes for every row, with its number counted from 1 within the table; the others
    // with 0.
    std::function<void(TStage Stage, const QString &ObjectName, qint64 RecordNumber)> OnStatus;
    std::function<bool()> StopRequested;

    // Runs the transfer; errors of the source, the destination and the extraction pass to the
    // caller, the buffer emptied.
    void Execute();
    // Set when the run was stopped by StopRequested.
    bool Aborted() const { return m_aborted; }
    // Of the last run: the objects the extractor left out, those the destination refused (the
    // server's text as Reason), and whether there were any.
    const QList<TMyDatabaseObject> &LeftOut() const { return m_leftOut; }
    const QList<TMyDatabaseObject> &Refused() const { return m_refused; }
    // Of the last run: the views, routines, triggers and events that the destination made although
    // it lacks the account their DEFINER names (its note as Reason): they fail when used.
    const QList<TMyDatabaseObject> &DefinerMissing() const { return m_definerMissing; }
    bool Incomplete() const { return !m_leftOut.isEmpty() || !m_refused.isEmpty(); }

    QBuffer &ScriptBuffer() { return m_buffer; }
    DbScript &Script() { return m_script; }

    // The extractor's events; Object is the one the metadata event is raised for.
    void TransferMetadataProgress(const QString &ObjectName, bool &Abort,
                                  const TMyDatabaseObject &Object = TMyDatabaseObject());
    void TransferDataProgress(const QString &TableName, qint64 RecordNumber, bool &Abort);

private:
    void log(const QString &Line);
    void status(TStage Stage, const QString &ObjectName, qint64 RecordNumber);
    bool bufferHoldsText() const { return !m_buffer.data().isEmpty(); }
    // Runs what the buffer holds on the destination and empties it (after what is still being
    // sent); with Overlap the statements are only started.
    void runBuffer(bool Overlap = false);
    void clearBuffer();
    void checkAbort(bool &Abort);
    // After a statement of the buffer's object: its DEFINER note, when the destination gave one.
    void takeDefinerNote();

    class TPendingScript;

    QBuffer m_buffer;
    DbScript m_script;
    std::unique_ptr<TPendingScript> m_pending;
    // What the buffer holds the statements of: an object other than a table that the destination
    // refuses is logged and left behind; a refused table or block of rows ends the run.
    TMyDatabaseObject m_bufferObject;
    QList<TMyDatabaseObject> m_leftOut;
    QList<TMyDatabaseObject> m_refused;
    QList<TMyDatabaseObject> m_definerMissing;
    qint64 m_rowsSincePoll = 0;
    int m_logLines = 0;
    bool m_aborted = false;
};

// Whether the destination session talks to the source's server: the source's session takes a lock
// of a random name, which a session of the same server sees held by that session's thread. The
// source is connected for the comparison where it was not.
bool OnSourceServer(TMyDatabase &Source, DbSession &Destination);

// Refuses (EDatabaseError) a destination that is the source database itself: the same server
// (OnSourceServer) and the same database name by the server's rule for names. Name is the database
// the destination opens.
void CheckDestinationIsNotSource(TMyDatabase &Source, DbSession &Destination, const QString &Name);
