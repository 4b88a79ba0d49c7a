#pragma once

#include "import/Zorbin2Formats.h"
#include "import/Zorbin2Row.h"
#include "platform/classes/Classes.h"

#include <QPointer>
#include <QString>
#include <QVariant>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class DbDataSet;
class DbField;
class QFile;
class TMemIniFile;
class TZorbin2;
class TZorbinTarget;
struct TZorbinTargetSpec;

enum TZorbinDestination { zidDataSet, zidDBGrid, zidListView, zidStringGrid, zidUserDefined };
enum TZorbinMode { zimInsertAll, zimInsertNew, zimUpdate, zimUpdateOrInsert, zimDelete, zimDeleteOrInsert };
// How a row is added to a data set: at the end, or before the current record.
enum TZorbinAddType { zatAppend, zatInsert };
// What the current row did to the destination.
enum TImportAction { iaNone, iaInsert, iaUpdate, iaDelete };

using TZorbinNotifyEvent = std::function<void(TZorbin2 *Sender)>;
// Continue comes in False; answering True goes on after Cancel.
using TImportCancelEvent = std::function<void(TZorbin2 *Sender, bool &Continue)>;
// Accept comes in True; False leaves the destination row alone.
using TImportBeforePostEvent = std::function<void(TZorbin2 *Sender, TZorbinRow &Row, bool &Accept)>;
using TImportAfterPostEvent = std::function<void(TZorbin2 *Sender, TZorbinRow &Row)>;
using TUserDefinedImportEvent = std::function<void(TZorbin2 *Sender, TZorbinRow &Row)>;
// May change the key fields (names joined by ";") and values (one text, or a QVariantList of one
// text per key column) before a data set is searched.
using TDestinationLocateEvent = std::function<void(TZorbin2 *Sender, const TStrings &KeyColumns, TZorbinRow &Row,
                                                   QString &KeyFields, QVariant &KeyValues)>;

// Shows a file to the user with the desktop's "open" action (the error log after a run with
// errors). Replaceable, so that tests see what would be opened; the previous opener is returned.
using TZorbinFileOpener = std::function<void(const QString &Path)>;
TZorbinFileOpener SetZorbinFileOpener(TZorbinFileOpener Opener);

// The import component: moves the rows of a source into a destination, column by column through
// Map, with the conversions of FieldFormats and Formats, in one of six modes, asking for commits
// every CommitRecCount rows, with cancellation and an error log. TZorbin2 itself reads nothing:
// each reader derives from it and implements the source steps.
//
// Writing a reader. Execute calls, in this order:
//   CheckProperties   the base checks the destination, FileName (set and an existing file), Map
//                     and the key columns; a reader adds its own Map check after calling it.
//   StartImport       a reader that knows its row count calls SetTotalCount first, and makes its
//                     source objects before calling the base (when the base raises, FinishImport
//                     does not run: hold them so that the next run or the destructor frees them).
//   OpenSource
//   while HasMoreRows:
//     SkipRow         true: NextRow and on to the next row.
//     FillRow         Row().ClearValues(); for each column c of Row() for which IsMapped(c), the
//                     source text named by c.Source goes in with Row().SetValue(i, text) (trimmed,
//                     or with AsIs for texts that must stay as they are); then ApplyFieldFormat for
//                     every column of Row(), mapped or not.
//     ImportRow       the base is the common step (cancel question, ImportCurrentRow, row errors,
//                     commit and limit rules; 2 ends the loop); a reader may add tests before it.
//                     A destination that lost its transaction (TZorbinTarget::RunEnding) ends the
//                     run with that failure after the row's error, and CommitAtEnd commits nothing.
//     NextRow
//   CloseSource       CommitAtEnd(), then free what OpenSource made (also after an error).
//   FinishImport      a reader frees its own source objects, then calls the base.
// LoadConfiguration / SaveConfiguration: call the base, then read or write the reader's section.
// FileNameChanged runs after SetFileName changed the name. Date and number texts that a reader
// makes for a run (dBASE dates, Excel cells) are written with Formats().Settings().
//
// The destination operations (CheckDestination ... CancelDestinationRow, and the column lookups)
// are virtual; the base sends them to the destination object of the kind (TZorbinTarget,
// Zorbin2Destination.h). zidUserDefined has no columns and takes each row through
// OnUserDefinedImport; the widget kinds need their destinations registered
// (InstallZorbinWidgetTargets of the import widgets).
//
// A destination may hold rows back to send them together (Insert All into a server table): then
// the events of every row from the first held one on (OnAfterPost, OnImportRecord or
// OnImportError) wait until the held rows are sent, and come in the order of the rows, each with
// Row and LastAction as they were for it. Held rows are sent when the destination is full, before
// every OnNeedCommit and when the rows end. Where the destination can, the run reads the next rows
// while the server writes the sent ones: their events, and the OnNeedCommit that followed them,
// come before the next rows are sent and when the rows end (a run stopped by Cancel still
// writes them and makes the commit due after them; a run they end reports none of the rows read
// after them).
class TZorbin2 : public TComponent
{
    Q_OBJECT
public:
    explicit TZorbin2(QObject *Owner = nullptr);
    ~TZorbin2() override;

    // ---- published properties ----

    const QString &About() const { return m_about; }
    void SetAbout(const QString &Value) { m_about = Value; }
    const QString &Version() const { return m_version; }
    void SetVersion(const QString &Value) { m_version = Value; }

    // The destinations; each reference clears itself when its object is destroyed. DBGrid is a
    // table view over a data set's table model, ListView a flat tree widget, StringGrid the kit's
    // string grid (the destination operations for them know their classes).
    DbDataSet *DataSet() const { return m_dataSet; }
    void SetDataSet(DbDataSet *Value);
    QObject *DBGrid() const { return m_dbGrid; }
    void SetDBGrid(QObject *Value) { m_dbGrid = Value; }
    QObject *ListView() const { return m_listView; }
    void SetListView(QObject *Value) { m_listView = Value; }
    QObject *StringGrid() const { return m_stringGrid; }
    void SetStringGrid(QObject *Value) { m_stringGrid = Value; }
    // The string-grid row of the column captions (-1 none) and where inserted rows start (-1 the
    // last row).
    int GridCaptionRow() const { return m_gridCaptionRow; }
    void SetGridCaptionRow(int Value) { m_gridCaptionRow = Value; }
    int GridStartRow() const { return m_gridStartRow; }
    void SetGridStartRow(int Value) { m_gridStartRow = Value; }
    TZorbinDestination ImportDestination() const { return m_importDestination; }
    void SetImportDestination(TZorbinDestination Value) { m_importDestination = Value; }
    TZorbinMode ImportMode() const { return m_importMode; }
    void SetImportMode(TZorbinMode Value) { m_importMode = Value; }

    // One line per imported column: the destination column, "=", the source part (the reader's).
    TStringList &Map() { return m_map; }
    const TStringList &Map() const { return m_map; }
    void SetMap(const TStrings &Value) { m_map.Assign(&Value); }
    TZorbinFormats &Formats() { return m_formats; }
    const TZorbinFormats &Formats() const { return m_formats; }
    void SetFormats(const TZorbinFormats &Value) { m_formats.Assign(&Value); }
    TZorbinFieldFormats &FieldFormats() { return m_fieldFormats; }
    const TZorbinFieldFormats &FieldFormats() const { return m_fieldFormats; }
    void SetFieldFormats(const TZorbinFieldFormats &Value) { m_fieldFormats.Assign(&Value); }

    // The error log: kept as Errors and written to ErrorLogFileName (a name without a folder lies
    // in the user's data folder) when ErrorLog is set; created anew, or appended to an existing
    // import log; opened for the user after a run with errors when ShowErrorLog is set.
    bool ErrorLog() const { return m_errorLog; }
    void SetErrorLog(bool Value) { m_errorLog = Value; }
    const QString &ErrorLogFileName() const { return m_errorLogFileName; }
    void SetErrorLogFileName(const QString &Value) { m_errorLogFileName = Value; }
    bool RewriteErrorLogFile() const { return m_rewriteErrorLogFile; }
    void SetRewriteErrorLogFile(bool Value) { m_rewriteErrorLogFile = Value; }
    bool ShowErrorLog() const { return m_showErrorLog; }
    void SetShowErrorLog(bool Value) { m_showErrorLog = Value; }

    // Stop after this many rows, failed ones included (0: no limit).
    int ImportRecCount() const { return m_importRecCount; }
    void SetImportRecCount(int Value) { m_importRecCount = Value; }
    // Ask for a commit (OnNeedCommit) after every this many rows (0: never), and when the source
    // is done unless the run was cancelled (CommitAfterDone).
    int CommitRecCount() const { return m_commitRecCount; }
    void SetCommitRecCount(int Value) { m_commitRecCount = Value; }
    bool CommitAfterDone() const { return m_commitAfterDone; }
    void SetCommitAfterDone(bool Value) { m_commitAfterDone = Value; }
    TZorbinAddType AddType() const { return m_addType; }
    void SetAddType(TZorbinAddType Value) { m_addType = Value; }
    // The destination columns that identify a row, for every mode but zimInsertAll.
    TStringList &KeyColumns() { return m_keyColumns; }
    const TStringList &KeyColumns() const { return m_keyColumns; }
    void SetKeyColumns(const TStrings &Value) { m_keyColumns.Assign(&Value); }

    // Published by every reader: the source file, and the rows at its start that are not imported
    // (what counts as a row is the reader's).
    const QString &FileName() const { return m_fileName; }
    void SetFileName(const QString &Value);
    int SkipFirstRows() const { return m_skipFirstRows; }
    void SetSkipFirstRows(int Value) { m_skipFirstRows = Value; }

    // ---- events ----

    TZorbinNotifyEvent OnBeforeImport;
    // After the row loop, also after an error, before FinishImport.
    TZorbinNotifyEvent OnAfterImport;
    // After each row handled without an error.
    TZorbinNotifyEvent OnImportRecord;
    // After a row failed (with ErrorLog, its line is the last of Errors).
    TZorbinNotifyEvent OnImportError;
    TZorbinNotifyEvent OnNeedCommit;
    TImportCancelEvent OnImportCancel;
    TImportBeforePostEvent OnBeforePost;
    // After every row that reached the mode step, acted on or not.
    TImportAfterPostEvent OnAfterPost;
    // Each filled row, for zidUserDefined only.
    TUserDefinedImportEvent OnUserDefinedImport;
    // Each filled row, for the other destinations, before it is written.
    TImportAfterPostEvent OnImportRowComplete;
    TDestinationLocateEvent OnDestinationLocate;

    // ---- running ----

    // Runs an import: the checks (EZorbinError before anything is touched), StartImport,
    // OnBeforeImport, the row loop, then always OnAfterImport and FinishImport. A failed row does
    // not end the run (it is counted, logged and reported by OnImportError); an error of the
    // source ends it and leaves Execute. True whenever it returns.
    bool Execute();
    // The run stops at the next row unless OnImportCancel answers Continue.
    void Cancel() { m_canceled = true; }

    // The error lines of the current run (with ErrorLog), the rows that failed (also without it),
    // the rows handled without an error (acted on or not), the source's row count when the reader
    // knows it (else 0), what the current row did, and whether the run was cancelled.
    const TStringList &Errors() const { return m_errors; }
    int ErrorCount() const { return m_errorCount; }
    // Rows that went in with a note in the error log (a row shorter than the header, a quote
    // left open at the end of the file).
    int WarningCount() const { return m_warningCount; }
    // The run ended with an error of its own (the source, the log), not of a row.
    bool RunFailed() const { return m_runFailed; }
    // The run ended because the destination lost its transaction (TZorbinTarget::RunEnding): the
    // rows written since the last commit are gone with it.
    bool TransactionLost() const { return m_transactionLost; }
    // Whether the destination's rows join one transaction until a commit (see
    // TZorbinTarget::HoldsTransaction); known while a run goes on.
    bool HoldsTransaction() const;
    // Where the row whose events are firing stands in the source (RowPlace: "Line 12",
    // "Record 3"); the row being imported outside its events.
    const QString &CurrentRowPlace() const { return m_rowPlace; }
    int ImportedCount() const { return m_importedCount; }
    int TotalCount() const { return m_totalCount; }
    TImportAction LastAction() const { return m_lastAction; }
    // The SQL literals the destination wrote the current row's fields with, by field index (no
    // entry: the field was not written); empty when the row wrote nothing or the destination
    // writes no statements. As Row and LastAction, set for the row whose events are firing.
    const std::vector<std::optional<QString>> &RowLiterals() const { return m_rowLiterals; }
    bool Canceled() const { return m_canceled; }
    TZorbinRow &Row() { return m_row; }
    const TZorbinRow &Row() const { return m_row; }

    // Settings: the sections BASE, MAP, BASE_FORMATS, BOOLEAN_TRUE, BOOLEAN_FALSE, NULL_VALUES,
    // DATA_FORMATS_<column> and KeyColumns. Field formats are read only for the columns the
    // destination has when loading. The caller opens and writes the file.
    virtual void LoadConfiguration(TMemIniFile &Ini);
    virtual void SaveConfiguration(TMemIniFile &Ini);

    // Writes a column text into a data-set field by the field's type: NULL for a text of
    // NullValues; text as it is; integers exactly (unsigned for UNSIGNED columns) or, with a
    // fraction or exponent, truncated (or 1 and 0 for BooleanTrue and BooleanFalse texts);
    // DECIMAL as its exact text; floating numbers; BooleanTrue texts as True, others as False;
    // dates and times read by TryStrToDateTime with Formats. Numbers take the run's
    // DecimalSeparator ("." also) and may hold ThousandSeparator. False when nothing was written:
    // an empty text for a number (the field stays as it was), a kind that takes no text, or a
    // field that refused the value. A non-empty text that is no number or date for such a field
    // raises EZorbinConvertError naming the field and the text, which fails the row.
    bool SetFieldValue(DbField *Field, const QString &Text, bool AsIs);
    // The same for a text of the kind (TZorbinValueKind): an Exact value goes in as that value,
    // whatever the formats; an Empty one as NULL where the column takes it, else as the empty
    // text (text columns) or not at all.
    bool SetFieldValue(DbField *Field, const QString &Text, TZorbinValueKind Kind);
    // The value SetFieldValue would write (an invalid QVariant for NULL); false when it would write
    // nothing. Raises EZorbinConvertError as it does.
    bool FieldValueOf(const DbField *Field, const QString &Text, QVariant &Value,
                      TZorbinValueKind Kind = TZorbinValueKind::Text) const;

    // ---- destination columns (virtual destination operations) ----

    virtual int GetColumnCount() const;
    virtual QString GetColumnName(int Index) const;
    // -1 when the destination has no column of that name.
    virtual int FindColumnIndex(const QString &Name) const;

protected:
    // ---- reader steps ----

    virtual void StartImport();
    virtual void OpenSource() = 0;
    virtual bool HasMoreRows() = 0;
    virtual bool SkipRow() = 0;
    virtual void FillRow() = 0;
    // 0 the row was handled, 1 it failed, 2 the run stops here (no NextRow).
    virtual int ImportRow();
    virtual void NextRow() = 0;
    virtual void CloseSource() = 0;
    virtual void FinishImport();
    virtual void FileNameChanged() {}
    // True, or EZorbinError.
    virtual bool CheckProperties();
    // Where the current row stands in the source, for its log lines: "Record n" (n counting the
    // rows read from 1, skipped ones included); readers with a place of their own say it so.
    virtual QString RowPlace() const;

    // ---- event firers ----

    virtual void DoBeforeImport();
    // Accept.
    virtual bool DoBeforePost();
    virtual void DoAfterPost();
    // Counts the row as imported, then OnImportRecord.
    virtual void DoImportRecord();
    // Counts the row as failed; with ErrorLog adds "<stamp> - <message>" to Errors and the log
    // file; then OnImportError.
    virtual void DoImportError(const std::exception &E);
    virtual void DoNeedCommit();
    virtual void DoAfterImport();

    // ---- for readers ----

    // Locates, inserts, edits or deletes the destination row as ImportMode asks (OnBeforePost
    // asked where the mode acts), writes and posts an inserted or edited row, then OnAfterPost
    // and DoImportRecord. An error leaves it (ImportRow fails the row).
    void ImportCurrentRow();
    // After Cancel: asks OnImportCancel; false ends the run.
    bool ConfirmCancel();
    // The conversions of the column's field format (generator first; then TZorbinFieldFormat::
    // Apply) on its Value.
    void ApplyFieldFormat(TZorbinCol &Col);
    // The column comes from a Map line that the destination takes (or the destination is
    // user-defined): FillRow gives it its source text.
    bool IsMapped(const TZorbinCol &Col) const
    {
        return Col.MapIndex >= 0 && (Col.ColumnIndex >= 0 || m_importDestination == zidUserDefined);
    }
    // For CloseSource: OnNeedCommit when CommitAfterDone is set and the run was not cancelled.
    void CommitAtEnd();
    // For FillRow: a note on the current row for the error log, written with the row's outcome;
    // the row still goes in.
    void NoteRow(const QString &Message) { m_rowNotes << Message; }
    // For FillRow: the current row fails with Message (an EZorbinConvertError) instead of being
    // written.
    void FailRow(const QString &Message) { m_rowFailure = Message; }
    // For StartImport of readers that know their source's rows.
    void SetTotalCount(int Value) { m_totalCount = Value; }
    void SetLastAction(TImportAction Value) { m_lastAction = Value; }
    // The date and time of now as the log writes it.
    QString Stamp() const;

    // ---- destination operations ----

    virtual void CheckDestination() const;
    virtual void DisableDestination();
    virtual void EnableDestination();
    // Finds the destination row with the key columns' values of Row and makes it current.
    virtual bool LocateRow();
    // Each sets LastAction (also when nothing could be done).
    virtual void InsertDestinationRow();
    virtual void EditDestinationRow();
    virtual void DeleteDestinationRow();
    // Writes the columns of Row into the current destination row.
    virtual void WriteRowToDestination();
    virtual void PostDestinationRow();
    virtual void CancelDestinationRow();
    // The destination of the run; nullptr outside one (and for a kind nothing writes).
    TZorbinTarget *Target() const { return m_target.get(); }
    TZorbinTargetSpec TargetSpec() const;

private:
    // A row whose events wait for rows held before it (see above).
    struct HeldRow {
        std::vector<QString> Values;
        std::vector<bool> AsIs;
        std::vector<TZorbinValueKind> Kinds;
        QStringList Notes;
        TImportAction Action = iaNone;
        std::vector<std::optional<QString>> Literals;
        // One of the destination's held rows: its outcome comes from SendHeld.
        bool Posted = false;
        std::exception_ptr Error;
        QString Place;
    };
    std::unique_ptr<TZorbinTarget> MakeTarget();
    // Keeps the current row's values, LastAction and outcome (Error, or Posted: the destination
    // holds it) until SendHeldRows fires its events.
    void HoldRow(bool Posted, std::exception_ptr Error);
    // Sends the held rows and fires their events (after those of the rows sent before).
    void SendHeldRows();
    // Sends the held rows without waiting for them where the destination can (else as
    // SendHeldRows); Commit: OnNeedCommit follows their events.
    void StartHeldRows(bool Commit);
    // Waits for the rows sent by StartHeldRows, fires their events and the OnNeedCommit due after them.
    void FinishSentRows();
    void FireHeldEvents(std::vector<HeldRow> &Held, const std::vector<std::exception_ptr> &Outcomes);
    int WaitingRows() const { return int(m_held.size() + m_sent.size()); }
    // Raises the destination's run-ending failure, if it had one.
    void EndIfRunEnding();
    // A Map line or a field format gives the destination column of that name a row column.
    bool CarriesColumn(const QString &Name) const;
    bool ExactFieldValue(const DbField *Field, const QString &Text, QVariant &Value) const;
    void ImportRows();
    void RowLoop();
    void BuildRowColumns();
    void OpenErrorLog();
    void CloseErrorLog(bool WriteSummary);
    // Writes the current row's notes to the error log.
    void WriteRowNotes();
    // The run's own failure goes to the error log (a start that failed gets a log of its own).
    void NoteRunFailure(const std::exception &E);
    void LogFailedStart(const std::exception &E);
    void WriteLogLine(const QString &Message);
    void ReleaseRun();

    QString m_about;
    QString m_version;
    DbDataSet *m_dataSet = nullptr;
    int m_dataSetListener = 0;
    QPointer<QObject> m_dbGrid;
    QPointer<QObject> m_listView;
    QPointer<QObject> m_stringGrid;
    int m_gridCaptionRow = -1;
    int m_gridStartRow = -1;
    TZorbinDestination m_importDestination = zidDataSet;
    TZorbinMode m_importMode = zimInsertAll;
    TStringList m_map;
    TZorbinFormats m_formats;
    TZorbinFieldFormats m_fieldFormats;
    bool m_errorLog = false;
    QString m_errorLogFileName = QStringLiteral("error.log");
    bool m_rewriteErrorLogFile = true;
    bool m_showErrorLog = false;
    int m_importRecCount = 0;
    int m_commitRecCount = 100;
    bool m_commitAfterDone = true;
    TZorbinAddType m_addType = zatInsert;
    TStringList m_keyColumns;
    QString m_fileName;
    int m_skipFirstRows = 0;

    TStringList m_errors;
    int m_errorCount = 0;
    int m_warningCount = 0;
    bool m_runFailed = false;
    bool m_transactionLost = false;
    // The run's failure has a line of its own in the log (it is not one a failed row gave).
    bool m_runFailureLogged = false;
    QStringList m_rowNotes;
    QString m_rowFailure;
    // Rows read from the source in this run, and the current one's place (RowPlace).
    int m_rowsRead = 0;
    QString m_rowPlace;
    int m_importedCount = 0;
    int m_totalCount = 0;
    TImportAction m_lastAction = iaNone;
    bool m_canceled = false;
    TZorbinRow m_row{this};
    TZorbinGenerators m_generators;
    std::unique_ptr<QFile> m_logFile;
    bool m_destinationDisabled = false;
    std::unique_ptr<TZorbinTarget> m_target;
    std::vector<HeldRow> m_held;
    // Rows the destination is writing (StartHeldRows), and whether OnNeedCommit follows them.
    std::vector<HeldRow> m_sent;
    bool m_commitDue = false;
    std::vector<std::optional<QString>> m_rowLiterals;
};
