/*
 * Runs an import: rows are read from a source one at a time and inserted, updated or deleted in a
 * destination according to the import mode. Execute checks the settings, StartImport prepares
 * target, row columns and log, RowLoop passes each row on, and FinishImport releases everything,
 * also after a failure. The target may hold rows and send them later; rows behind them then wait
 * too, so that events keep the source order. The counters, row notes and failure flags are shared
 * by all these steps and decide on commits, limits and the log's summary.
 */
#include "import/Zorbin2.h"

#include "import/Zorbin2Common.h"
#include "import/Zorbin2Consts.h"
#include "import/Zorbin2Destination.h"
#include "platform/Paths.h"
#include "platform/db/DbDataSet.h"
#include "platform/db/DbError.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <utility>

using namespace Zorbin2Consts;

namespace {
TZorbinFileOpener &FileOpener()
{
    static TZorbinFileOpener opener = [](const QString &Path) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(Path));
    };
    return opener;
}

QString MessageOf(const std::exception &E)
{
    if (const auto *e = dynamic_cast<const Exception *>(&E))
        return e->Message();
    return QString::fromUtf8(E.what());
}

const QByteArray kLineEnd = QByteArrayLiteral("\r\n");

// Runs each step in order, also after an earlier one raised; the first error goes on afterwards.
template <class... Steps>
void RunEach(Steps &&...steps)
{
    // Only the first error is kept, so the caller learns of the cause and not of what followed
    // from it.
    std::exception_ptr failure;
    const auto run = [&failure](auto &step) {
        try {
            step();
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    };
    (run(steps), ...);
    if (failure)
        std::rethrow_exception(failure);
}
} // namespace

// Swaps the opener for the whole process and returns the old one, so that a caller can put it
// back. An empty one is allowed: it is tested before use, and no log is then opened.
TZorbinFileOpener SetZorbinFileOpener(TZorbinFileOpener Opener)
{
    TZorbinFileOpener previous = std::move(FileOpener());
    FileOpener() = std::move(Opener);
    return previous;
}

TZorbin2::TZorbin2(QObject *Owner) : TComponent(Owner) {}

TZorbin2::~TZorbin2()
{
    // The listener refers to this object, so it has to be removed before the object goes.
    SetDataSet(nullptr);
}

void TZorbin2::SetDataSet(DbDataSet *Value)
{
    if (Value == m_dataSet)
        return;
    if (m_dataSet)
        m_dataSet->RemoveListener(m_dataSetListener);
    m_dataSet = Value;
    m_dataSetListener = 0;
    if (m_dataSet)
        m_dataSetListener = m_dataSet->AddListener([this](const DbDataNotice &Notice) {
            // The data set is going away: both fields are cleared without RemoveListener, so that
            // a later SetDataSet does not touch the dead object.
            if (Notice.Event == DbDataEvent::Destroyed) {
                m_dataSet = nullptr;
                m_dataSetListener = 0;
            }
        });
}

void TZorbin2::SetFileName(const QString &Value)
{
    if (Value == m_fileName)
        return;
    m_fileName = Value;
    FileNameChanged();
}

// ---- checks ---------------------------------------------------------------------------------

bool TZorbin2::CheckProperties()
{
    // Each failed check raises, so true is the only value returned.
    CheckDestination();
    if (m_fileName.isEmpty())
        throw EZorbinError(QString::fromUtf8(sFileNameNotSpecified));
    const QFileInfo file(m_fileName);
    if (!file.exists() || file.isDir())
        throw EZorbinError(QString::fromUtf8(sFileNotExists).arg(m_fileName));
    if (m_map.Count() == 0)
        throw EZorbinError(QString::fromUtf8(sMapIsEmpty));
    // A user-defined destination gets the row through an event, so mapped names need not be
    // columns there. The key columns below are looked up even so.
    if (m_importDestination != zidUserDefined) {
        for (int i = 0; i < m_map.Count(); ++i) {
            const QString name = m_map.Names(i);
            if (FindColumnIndex(name) < 0)
                throw EZorbinError(QString::fromUtf8(sColumnNotFound).arg(name));
        }
    }
    if (m_importMode != zimInsertAll) {
        if (m_keyColumns.Count() == 0)
            throw EZorbinError(QString::fromUtf8(sKeyColumnsNotDefined));
        for (int i = 0; i < m_keyColumns.Count(); ++i)
            if (FindColumnIndex(m_keyColumns[i]) < 0)
                throw EZorbinError(QString::fromUtf8(sKeyColumnNotFound).arg(m_keyColumns[i]));
        // A key that no row column carries would leave every row unlocated: the modes that insert
        // unlocated rows would insert each one again.
        if (m_importDestination != zidUserDefined)
            for (int i = 0; i < m_keyColumns.Count(); ++i)
                if (!CarriesColumn(m_keyColumns[i]))
                    throw EZorbinError(QString::fromUtf8(sKeyColumnNotMapped).arg(m_keyColumns[i]));
    }
    return true;
}

bool TZorbin2::CarriesColumn(const QString &Name) const
{
    // Looks in the two places from which BuildRowColumns makes the row, the map and the field
    // formats, ignoring case and outer blanks. The two methods must agree on these sources.
    const QString name = Name.trimmed();
    const auto carries = [&](const QString &Column) {
        return Column.trimmed().compare(name, Qt::CaseInsensitive) == 0 && FindColumnIndex(Column) >= 0;
    };
    for (int i = 0; i < m_map.Count(); ++i)
        if (carries(m_map.Names(i)))
            return true;
    for (int i = 0; i < m_fieldFormats.Count(); ++i)
        if (carries(m_fieldFormats.Items(i)->FieldName))
            return true;
    return false;
}

// ---- the run --------------------------------------------------------------------------------

bool TZorbin2::Execute()
{
    // A failed check leaves before StartImport: there is no run to end, and LogFailedStart is not
    // reached.
    const bool result = CheckProperties();
    m_totalCount = 0;
    // Reset here, ahead of StartImport: LogFailedStart goes through NoteRunFailure, which does
    // nothing while m_runFailed is still set from an earlier run.
    m_runFailed = false;
    m_transactionLost = false;
    m_runFailureLogged = false;
    try {
        StartImport();
    } catch (const std::exception &e) {
        LogFailedStart(e);
        throw;
    }
    // A run that has started also gets its end: the last two steps run after a failure too, and
    // the first error is raised behind them. NoteRunFailure is called within the first step, while
    // the log is still open.
    RunEach(
        [this] {
            try {
                DoBeforeImport();
                ImportRows();
            } catch (const std::exception &e) {
                NoteRunFailure(e);
                throw;
            }
        },
        [this] { DoAfterImport(); }, [this] { FinishImport(); });
    return result;
}

void TZorbin2::StartImport()
{
    if (m_importRecCount > 0 && m_importRecCount < m_totalCount)
        m_totalCount = m_importRecCount;
    m_lastAction = iaNone;
    m_importedCount = 0;
    m_errorCount = 0;
    m_warningCount = 0;
    m_rowNotes.clear();
    m_rowFailure.clear();
    m_rowsRead = 0;
    m_rowPlace.clear();
    m_errors.Clear();
    m_canceled = false;
    // The run's formats are Formats itself: nothing process-wide changes.
    try {
        m_target = MakeTarget();
        DisableDestination();
        // Set only once DisableDestination() has returned, so that ReleaseRun undoes just what was
        // done.
        m_destinationDisabled = true;
        BuildRowColumns();
        if (m_errorLog && !m_errorLogFileName.isEmpty())
            OpenErrorLog();
    } catch (...) {
        // A run that does not start leaves the destination and the component as they were.
        CloseErrorLog(false);
        ReleaseRun();
        throw;
    }
}

// Mapped columns come first, in map order, then those named only by a field format. The ColByName
// test keeps a mapped column from being added twice.
void TZorbin2::BuildRowColumns()
{
    m_row.Clear();
    m_generators.Clear();
    const bool userDefined = m_importDestination == zidUserDefined;
    for (int i = 0; i < m_map.Count(); ++i) {
        const QString name = m_map.Names(i);
        const int c = FindColumnIndex(name);
        // A name without a column is dropped, but a user-defined run keeps it with a negative
        // ColumnIndex, as its handler works on the row itself.
        if (c < 0 && !userDefined)
            continue;
        TZorbinCol &col = m_row.Add(name);
        col.ColumnIndex = c;
        col.MapIndex = i;
        col.Source = m_map.ValueFromIndex(i);
    }
    for (int i = 0; i < m_fieldFormats.Count(); ++i) {
        const TZorbinFieldFormat *ff = m_fieldFormats.Items(i);
        if (!m_row.ColByName(ff->FieldName)) {
            const int c = FindColumnIndex(ff->FieldName);
            if (c >= 0)
                m_row.Add(ff->FieldName).ColumnIndex = c;
        }
        // Looked up again because the column may just have been added. A step of 0, or a column
        // missing from the row, means no generator.
        if (m_row.ColByName(ff->FieldName) && ff->GeneratorStep != 0)
            m_generators.Add(ff->FieldName, ff->GeneratorValue, ff->GeneratorStep);
    }
}

void TZorbin2::ImportRows()
{
    // Stands outside RunEach: when the source does not open, CloseSource is not called.
    OpenSource();
    // Rows already held are sent even when the loop raised, and before the source is closed.
    RunEach([this] { RowLoop(); }, [this] { SendHeldRows(); }, [this] { CloseSource(); });
}

void TZorbin2::RowLoop()
{
    const bool userDefined = m_importDestination == zidUserDefined;
    while (HasMoreRows()) {
        m_lastAction = iaNone;
        m_rowNotes.clear();
        m_rowFailure.clear();
        // Skipped rows count too, so that RowPlace names the place in the source: after one
        // skipped row, the next is "Record 2".
        ++m_rowsRead;
        if (SkipRow()) {
            // Needed here as well, since continue passes by the NextRow() at the end of the loop.
            NextRow();
            continue;
        }
        FillRow();
        m_rowPlace = RowPlace();
        if (userDefined) {
            // ImportRow with its commit and limit rules is bypassed here. A row with a noted
            // failure goes to the error event and not to the handler.
            WriteRowNotes();
            if (!m_rowFailure.isEmpty())
                DoImportError(EZorbinConvertError(m_rowFailure));
            else if (OnUserDefinedImport)
                OnUserDefinedImport(this, m_row);
        } else {
            if (OnImportRowComplete)
                OnImportRowComplete(this, m_row);
            if (ImportRow() == 2)
                break;
        }
        NextRow();
    }
}

// Returns 0 for a row that went through, 1 for one that failed and 2 to end the loop. A failed row
// does not end the run by itself.
int TZorbin2::ImportRow()
{
    int result = 0;
    if (m_canceled && !ConfirmCancel()) {
        result = 2;
    } else {
        try {
            ImportCurrentRow();
        } catch (...) {
            CancelDestinationRow();
            // After held rows the failure waits for their events.
            if (WaitingRows() > 0) {
                HoldRow(false, std::current_exception());
            } else {
                WriteRowNotes();
                try {
                    // Raises the same exception again only to sort it by type, so that one not
                    // derived from std::exception is counted and logged too.
                    throw;
                } catch (const std::exception &e) {
                    DoImportError(e);
                } catch (...) {
                    DoImportError(Exception(QString::fromUtf8(sUnknownError)));
                }
            }
            result = 1;
        }
    }
    if (m_target && m_target->RunEnding()) {
        // Rows held before this one failed with it: their events come first.
        SendHeldRows();
        EndIfRunEnding();
    }
    // Failed rows count, and so do waiting ones whose outcome is still open. With m_commitRecCount
    // at 100, 90 imported, 3 failed and 7 waiting rows make 100 and start the held rows.
    const int handled = m_errorCount + m_importedCount + WaitingRows();
    if (m_commitRecCount > 0 && handled % m_commitRecCount == 0)
        StartHeldRows(true);
    else if (m_target && m_target->HoldFull())
        StartHeldRows(false);
    // The limit is on rows handled, not on rows written: at 10 the loop ends with the tenth, even
    // if some failed.
    if (m_importRecCount > 0 && handled % m_importRecCount == 0)
        result = 2;
    return result;
}

bool TZorbin2::ConfirmCancel()
{
    // ImportRow calls this only while a cancel is pending, so proceed starts as false and stays so
    // without a handler. A handler that sets it to true clears the cancel, and the row is
    // imported.
    bool proceed = !m_canceled;
    if (OnImportCancel)
        OnImportCancel(this, proceed);
    m_canceled = !proceed;
    return proceed;
}

void TZorbin2::ImportCurrentRow()
{
    m_rowLiterals.clear();
    // Raised before the first destination call, so that a conversion failure takes the same path
    // in ImportRow as a failed write.
    if (!m_rowFailure.isEmpty())
        throw EZorbinConvertError(m_rowFailure);
    switch (m_importMode) {
    case zimInsertAll:
        if (DoBeforePost())
            InsertDestinationRow();
        break;
    case zimInsertNew:
        // The order of the two tests matters: for a row that is already there, OnBeforePost does
        // not fire.
        if (!LocateRow() && DoBeforePost())
            InsertDestinationRow();
        break;
    case zimUpdate:
        if (LocateRow() && DoBeforePost())
            EditDestinationRow();
        break;
    case zimUpdateOrInsert: {
        // Located before the event, so a handler's changes to the row no longer affect the choice
        // between edit and insert.
        const bool located = LocateRow();
        if (DoBeforePost()) {
            if (located)
                EditDestinationRow();
            else
                InsertDestinationRow();
        }
        break;
    }
    case zimDelete:
        if (LocateRow() && DoBeforePost())
            DeleteDestinationRow();
        break;
    case zimDeleteOrInsert: {
        const bool located = LocateRow();
        if (DoBeforePost()) {
            if (located)
                DeleteDestinationRow();
            else
                InsertDestinationRow();
        }
        break;
    }
    }
    // Compared again after the post: a higher count means that the target kept the row to send it
    // later.
    const int heldBefore = m_target ? m_target->HeldCount() : 0;
    if (m_lastAction == iaInsert || m_lastAction == iaUpdate) {
        WriteRowToDestination();
        PostDestinationRow();
        if (m_target)
            m_rowLiterals = m_target->TakeWrittenLiterals();
    }
    const bool posted = m_target && m_target->HeldCount() > heldBefore;
    // A row that was not held itself still waits behind others, or its events would overtake
    // theirs.
    if (posted || WaitingRows() > 0) {
        HoldRow(posted, nullptr);
        return;
    }
    WriteRowNotes();
    DoAfterPost();
    DoImportRecord();
}

void TZorbin2::CommitAtEnd()
{
    // Sending may bring out that the run is ending; EndIfRunEnding then raises before OnNeedCommit
    // can fire. A canceled run does not ask for a commit.
    SendHeldRows();
    EndIfRunEnding();
    if (m_commitAfterDone && !m_canceled)
        DoNeedCommit();
}

bool TZorbin2::HoldsTransaction() const
{
    return m_target && m_target->HoldsTransaction();
}

void TZorbin2::EndIfRunEnding()
{
    // The destination lost the transaction: a commit now would report rows as committed that
    // the server undid, and every further row would fail the same way.
    if (m_target)
        if (const std::exception_ptr ending = m_target->RunEnding()) {
            // Noted before the raise, since ReleaseRun resets m_target and the question could not
            // be asked afterwards.
            m_transactionLost = m_target->HoldsTransaction();
            std::rethrow_exception(ending);
        }
}

void TZorbin2::FinishImport()
{
    // The path is taken now because CloseErrorLog drops the file object. The log is opened for the
    // user only after it is closed, with its summary written.
    const bool logOpen = m_logFile != nullptr;
    const QString logPath = logOpen ? m_logFile->fileName() : QString();
    RunEach([this] { ReleaseRun(); }, [this] { CloseErrorLog(true); });
    const bool noted = m_errorCount > 0 || m_warningCount > 0 || m_runFailed;
    if (logOpen && m_showErrorLog && noted && FileOpener())
        FileOpener()(logPath);
}

void TZorbin2::ReleaseRun()
{
    // Serves a finished run as well as one that failed to start, so each step has to work when
    // little or nothing was set up.
    m_held.clear();
    m_sent.clear();
    m_commitDue = false;
    m_rowLiterals.clear();
    m_row.Clear();
    m_generators.Clear();
    if (m_destinationDisabled) {
        // Cleared before the call, so that a second ReleaseRun would not enable the destination
        // again if this one raises.
        m_destinationDisabled = false;
        EnableDestination();
    }
    m_target.reset();
}

// ---- event firers ---------------------------------------------------------------------------

void TZorbin2::DoBeforeImport()
{
    if (OnBeforeImport)
        OnBeforeImport(this);
}

bool TZorbin2::DoBeforePost()
{
    // Without a handler the row is accepted.
    bool accept = true;
    if (OnBeforePost)
        OnBeforePost(this, m_row, accept);
    return accept;
}

void TZorbin2::DoAfterPost()
{
    if (OnAfterPost)
        OnAfterPost(this, m_row);
}

void TZorbin2::DoImportRecord()
{
    // Counted before the event, so a handler sees a count that includes this row.
    ++m_importedCount;
    if (OnImportRecord)
        OnImportRecord(this);
}

QString TZorbin2::RowPlace() const
{
    return QStringLiteral("Record %1").arg(m_rowsRead);
}

void TZorbin2::DoImportError(const std::exception &E)
{
    // Every failed row counts, so that the commit and limit rules see it with the log off too.
    ++m_errorCount;
    QString message = MessageOf(E);
    // The server sees each row as a statement of its own ("... at row 1"): the log names the
    // row by its place in the source instead.
    if (dynamic_cast<const EDatabaseError *>(&E) && !m_rowPlace.isEmpty()) {
        // In the third source row, "Data too long at row 1" becomes "Record 3: Data too long". The
        // pattern is tied to the end, so the same words inside a message stay.
        static const QRegularExpression serverRow(QStringLiteral(" at row \\d+$"));
        message = m_rowPlace + QStringLiteral(": ") + message.remove(serverRow);
    }
    WriteLogLine(message);
    if (OnImportError)
        OnImportError(this);
}

void TZorbin2::WriteLogLine(const QString &Message)
{
    // With the log off, m_errors stays empty as well; the counts are kept by the callers.
    if (!m_errorLog)
        return;
    const QString line = QString::fromUtf8(sLogError).arg(Stamp(), Message);
    m_errors.Add(line);
    if (m_logFile)
        m_logFile->write(line.toUtf8() + kLineEnd);
}

void TZorbin2::WriteRowNotes()
{
    // The list is emptied before the writing, so a second call for the same row writes nothing
    // twice.
    const QStringList notes = std::exchange(m_rowNotes, {});
    for (const QString &note : notes) {
        ++m_warningCount;
        WriteLogLine(note);
    }
}

void TZorbin2::NoteRunFailure(const std::exception &E)
{
    if (m_runFailed)
        return;
    m_runFailed = true;
    // A failure that the rows it ended already logged (a lost connection) is not told twice.
    const QString message = MessageOf(E);
    // (A row's line names the row first.)
    const QString last = m_errors.Count() > 0 ? m_errors[m_errors.Count() - 1] : QString();
    // Leaving here keeps m_runFailureLogged false, so that CloseErrorLog does not count the same
    // error twice.
    if (last.endsWith(QStringLiteral(" - ") + message) || last.endsWith(QStringLiteral(": ") + message))
        return;
    m_runFailureLogged = true;
    WriteLogLine(message);
}

void TZorbin2::LogFailedStart(const std::exception &E)
{
    // The failure is written into a log of its own, so that the log does not tell of an earlier
    // run instead (a log that cannot be opened stays as it is).
    if (!m_errorLog || m_errorLogFileName.isEmpty())
        return;
    // A failure in here is swallowed: Execute goes on to raise the start error, which a problem
    // with the log must not replace.
    try {
        OpenErrorLog();
        NoteRunFailure(E);
        const QString path = m_logFile->fileName();
        CloseErrorLog(true);
        if (m_showErrorLog && FileOpener())
            FileOpener()(path);
    } catch (...) {
        CloseErrorLog(false);
    }
}

void TZorbin2::DoNeedCommit()
{
    if (OnNeedCommit)
        OnNeedCommit(this);
}

void TZorbin2::DoAfterImport()
{
    if (OnAfterImport)
        OnAfterImport(this);
}

// ---- the error log --------------------------------------------------------------------------

QString TZorbin2::Stamp() const
{
    const QString format = m_formats.ShortDateFormat() + QLatin1Char(' ') + m_formats.ShortTimeFormat();
    return FormatDateTime(format, Now(), m_formats.Settings());
}

void TZorbin2::OpenErrorLog()
{
    QString path = m_errorLogFileName;
    // A bare name goes to the user's data folder; a relative path with a slash stays relative to
    // the working directory.
    if (QFileInfo(path).isRelative() && !path.contains(QLatin1Char('/')))
        path = UserDataFolder() + QLatin1Char('/') + path;
    const QString folder = QFileInfo(path).absolutePath();
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
        throw EZorbinError(QString::fromUtf8(sCannotCreateFolder).arg(folder));

    // Only an import log may be replaced or appended to: a settings file can name any file.
    // What is read counts, not the size seen before: another run of the program may empty the
    // log in between, and an empty file is no other file.
    auto file = std::make_unique<QFile>(path);
    if (file->exists() && file->size() > 0) {
        if (!file->open(QIODevice::ReadOnly))
            throw EZorbinError(QString::fromUtf8(sCannotOpenLog).arg(path, file->errorString()));
        // One line is enough for the test, and the limit keeps a large file without line ends from
        // being read whole.
        const QByteArray head = file->readLine(4096);
        file->close();
        const QString first = QString::fromUtf8(head).trimmed();
        const QString tail = QString::fromUtf8(sLogStarted).arg(QString()); // " - Import process started"
        // The first line must end in the start text and have something before it, where the stamp
        // stands; the start text alone does not pass.
        if (!head.isEmpty() && (first.size() <= tail.size() || !first.endsWith(tail)))
            throw EZorbinError(QString::fromUtf8(sNotAnImportLog).arg(path));
    }
    const QIODevice::OpenMode mode =
        m_rewriteErrorLogFile ? QIODevice::WriteOnly | QIODevice::Truncate : QIODevice::ReadWrite | QIODevice::ExistingOnly;
    if (!file->open(mode))
        throw EZorbinError(QString::fromUtf8(sCannotOpenLog).arg(path, file->errorString()));
    // ReadWrite starts at the beginning of the file; without the seek the new heading would
    // overwrite the oldest lines.
    if (!m_rewriteErrorLogFile)
        file->seek(file->size());
    file->write(QString::fromUtf8(sLogStarted).arg(Stamp()).toUtf8() + kLineEnd + kLineEnd);
    // Assigned last, so that a log that failed to open leaves m_logFile as it was.
    m_logFile = std::move(file);
}

void TZorbin2::CloseErrorLog(bool WriteSummary)
{
    // Failure paths may call this whether or not a log was opened.
    if (!m_logFile)
        return;
    if (WriteSummary) {
        // The run's own failure counts with the rows' errors.
        const int errors = m_errorCount + (m_runFailureLogged ? 1 : 0);
        QByteArray text = QString::fromUtf8(sLogFinished).arg(Stamp()).toUtf8() + kLineEnd;
        // A blank line sets the summary off from the lines above; without any, the heading's own
        // blank line does.
        if (errors > 0 || m_warningCount > 0)
            text.prepend(kLineEnd);
        // Two failed rows and a logged run failure are reported as 3 errors.
        text += (errors > 0 ? QString::fromUtf8(sLogErrorsFound).arg(errors) : QString::fromUtf8(sLogNoErrors)).toUtf8() +
                kLineEnd;
        if (m_warningCount > 0)
            text += QString::fromUtf8(sLogWarningsFound).arg(m_warningCount).toUtf8() + kLineEnd;
        text += kLineEnd;
        m_logFile->write(text);
    }
    m_logFile->close();
    m_logFile.reset();
}
