#pragma once

// The export components: one source (a data set, a grid over one, a list view or a string grid)
// turned into one output (a file, the clipboard) by one run that every format shares.
//
//   TZorbex                 source, columns, row, options, events, the run
//     TZorbexText           file target: FileName, ShowFile, PrintFile
//       TZorbexAdvancedText publishes Header and Footer
//         TZorbexFormatText publishes AllowCaptions, Captions, Formats, UserFormats
//     TZorbexMemory         text to the clipboard
//
// Writing a format: derive from the class whose target and published settings it needs, name
// its writer and override the hooks of the run it uses:
//
//   class TZorbexXYZ : public TZorbexFormatText {
//       Q_OBJECT
//       // Settings a format publishes beyond its base; the columns read only published ones.
//       Q_PROPERTY(TStringList *ColumnsWidth READ ColumnsWidth WRITE SetColumnsWidth)
//       Q_PROPERTY(TExportedRecordEvent OnFetchedRecord READ GetOnFetchedRecord WRITE SetOnFetchedRecord)
//   public:
//       using TZorbexFormatText::TZorbexFormatText;
//       TZorbexWriterClass GetWriterClass() const override { return ZorbexWriterClass<TXYZWriter>(); }
//       void WriteCaptionRow() override;   // Writer()->WriteLn(...) etc.
//       void WriteDataRow() override;      // Row().Cells(i)->GetValue(true, text) per cell
//       void ConvertText(const QString &Text, QString &Result) override;  // the format's escaping
//       void SaveProperties(TMemIniFile &Ini) override;  // the parent's first, then its sections
//   };
//
// Published properties are Q_PROPERTYs; which class publishes a setting is behaviour (the column
// builder reads the settings by name, TZorbexColumns). All state lives in TZorbex, so a format
// publishes a base setting by declaring the Q_PROPERTY with the accessors below.

#include "export/ZorbexColumns.h"
#include "export/ZorbexSources.h"
#include "export/ZorbexTypes.h"
#include "export/ZorbexWriter.h"
#include "kit/SoGrids.h"
#include "platform/classes/Classes.h"
#include "platform/db/DbDataSet.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTableView>
#include <QTreeWidget>
#include <memory>

class QFileDevice;
class QIODevice;
class TStagedFiles;
class TMemIniFile;

class TZorbex : public TComponent
{
    Q_OBJECT
    Q_PROPERTY(TZorbexSource ExportSource READ ExportSource WRITE SetExportSource)
    Q_PROPERTY(DbDataSet *DataSet READ DataSet WRITE SetDataSet)
    Q_PROPERTY(QTreeWidget *ListView READ ListView WRITE SetListView)
    Q_PROPERTY(QTableView *DBGrid READ DBGrid WRITE SetDBGrid)
    Q_PROPERTY(TsohoStringGrid *StringGrid READ StringGrid WRITE SetStringGrid)
    Q_PROPERTY(TStringList *ExportedFields READ ExportedFields WRITE SetExportedFields)
    Q_PROPERTY(bool CurrentRecordOnly READ CurrentRecordOnly WRITE SetCurrentRecordOnly)
    Q_PROPERTY(bool GoToFirstRecord READ GoToFirstRecord WRITE SetGoToFirstRecord)
    Q_PROPERTY(int ExportRecCount READ ExportRecCount WRITE SetExportRecCount)
    Q_PROPERTY(int SkipRecCount READ SkipRecCount WRITE SetSkipRecCount)
    Q_PROPERTY(bool OnlyVisibleFields READ OnlyVisibleFields WRITE SetOnlyVisibleFields)
    Q_PROPERTY(bool AutoCalcStrType READ AutoCalcStrType WRITE SetAutoCalcStrType)
    Q_PROPERTY(int CaptionRow READ CaptionRow WRITE SetCaptionRow)
    Q_PROPERTY(bool ExportEmpty READ ExportEmpty WRITE SetExportEmpty)
    Q_PROPERTY(QString About READ About)
    Q_PROPERTY(QString _Version READ Version)
    Q_PROPERTY(TZorbexNotifyEvent OnBeginExport READ GetOnBeginExport WRITE SetOnBeginExport)
    Q_PROPERTY(TZorbexNotifyEvent OnEndExport READ GetOnEndExport WRITE SetOnEndExport)
    Q_PROPERTY(TExportedRecordEvent OnSkippedRecord READ GetOnSkippedRecord WRITE SetOnSkippedRecord)
    Q_PROPERTY(TExportedRecordEvent OnExportedRecord READ GetOnExportedRecord WRITE SetOnExportedRecord)
    Q_PROPERTY(TZorbexStopEvent OnStopExport READ GetOnStopExport WRITE SetOnStopExport)
    Q_PROPERTY(TGetExportTextEvent OnGetExportText READ GetOnGetExportText WRITE SetOnGetExportText)
    Q_PROPERTY(TBeforeExportRowEvent OnBeforeExportRow READ GetOnBeforeExportRow WRITE SetOnBeforeExportRow)

public:
    explicit TZorbex(QObject *Owner = nullptr);
    ~TZorbex() override;

    // ---- events (all optional) ----
    // Last step of BeginExport.
    TZorbexNotifyEvent OnBeginExport;
    // After each record of a pre-scan (column widths, a format's row count); RecNo counts from 1.
    TExportedRecordEvent OnFetchedRecord;
    // After each skipped record; RecNo counts from 1.
    TExportedRecordEvent OnSkippedRecord;
    // After each written row; RecNo counts from 0 within the exported range.
    TExportedRecordEvent OnExportedRecord;
    // At the top of a loop pass while Aborted is set; setting CanContinue resumes.
    TZorbexStopEvent OnStopExport;
    // For each cell, fired by the formats that offer it.
    TGetExportTextEvent OnGetExportText;
    // For each cell, through DoGetCellParams, by the formats that style cells.
    TGetCellParamsEvent OnGetCellParams;
    // By EndExport, at the end of every run that got past its start checks, aborted or not.
    TZorbexNotifyEvent OnEndExport;
    // After the row was filled, before it is written; a refused row still counts against
    // ExportRecCount.
    TBeforeExportRowEvent OnBeforeExportRow;

    // ---- source ----
    TZorbexSource ExportSource() const { return m_run.Kind; }
    void SetExportSource(TZorbexSource Value) { m_run.Kind = Value; }
    // The source references are not owned; each is cleared when its object is destroyed.
    DbDataSet *DataSet() const { return m_run.DataSet; }
    void SetDataSet(DbDataSet *Value);
    QTreeWidget *ListView() const { return m_run.ListView; }
    void SetListView(QTreeWidget *Value) { m_run.ListView = Value; }
    QTableView *DBGrid() const { return m_run.DBGrid; }
    void SetDBGrid(QTableView *Value) { m_run.DBGrid = Value; }
    TsohoStringGrid *StringGrid() const { return m_run.StringGrid; }
    void SetStringGrid(TsohoStringGrid *Value) { m_run.StringGrid = Value; }

    // ---- options (list setters copy the lines; the lists stay the component's) ----
    // Names of the columns to export, in order; empty: all but BLOB and TEXT fields.
    TStringList *ExportedFields() const { return m_exportedFields.get(); }
    void SetExportedFields(TStringList *Value) { AssignList(*m_exportedFields, Value); }
    // Title line of some formats.
    const QString &Title() const { return m_title; }
    void SetTitle(const QString &Value) { m_title = Value; }
    // Lines written before and after the data by the formats that support them.
    TStringList *Header() const { return m_header.get(); }
    void SetHeader(TStringList *Value) { AssignList(*m_header, Value); }
    TStringList *Footer() const { return m_footer.get(); }
    void SetFooter(TStringList *Value) { AssignList(*m_footer, Value); }
    // Lines name=caption overriding column captions.
    TStringList *Captions() const { return m_captions.get(); }
    void SetCaptions(TStringList *Value) { AssignList(*m_captions, Value); }
    // Write the caption row.
    bool AllowCaptions() const { return m_allowCaptions; }
    void SetAllowCaptions(bool Value) { m_allowCaptions = Value; }
    TZorbexFormats *Formats() const { return m_formats.get(); }
    void SetFormats(TZorbexFormats *Value);
    // Lines name=format overriding the format of one column.
    TStringList *UserFormats() const { return m_userFormats.get(); }
    void SetUserFormats(TStringList *Value) { AssignList(*m_userFormats, Value); }
    // Lines name=width (characters), name=L|C|R, name=length (list-view and string-grid text).
    TStringList *ColumnsWidth() const { return m_columnsWidth.get(); }
    void SetColumnsWidth(TStringList *Value) { AssignList(*m_columnsWidth, Value); }
    TStringList *ColumnsAlign() const { return m_columnsAlign.get(); }
    void SetColumnsAlign(TStringList *Value) { AssignList(*m_columnsAlign, Value); }
    TStringList *ColumnsLength() const { return m_columnsLength.get(); }
    void SetColumnsLength(TStringList *Value) { AssignList(*m_columnsLength, Value); }
    bool CurrentRecordOnly() const { return m_currentRecordOnly; }
    void SetCurrentRecordOnly(bool Value) { m_currentRecordOnly = Value; }
    bool GoToFirstRecord() const { return m_goToFirstRecord; }
    void SetGoToFirstRecord(bool Value) { m_goToFirstRecord = Value; }
    // At most this many records; 0 means no limit (a negative count exports none).
    int ExportRecCount() const { return m_exportRecCount; }
    void SetExportRecCount(int Value) { m_exportRecCount = Value; }
    int SkipRecCount() const { return m_skipRecCount; }
    void SetSkipRecCount(int Value) { m_skipRecCount = Value; }
    bool OnlyVisibleFields() const { return m_onlyVisibleFields; }
    void SetOnlyVisibleFields(bool Value) { m_onlyVisibleFields = Value; }
    // Guess the type of list-view and string-grid columns from their text.
    bool AutoCalcStrType() const { return m_autoCalcStrType; }
    void SetAutoCalcStrType(bool Value) { m_autoCalcStrType = Value; }
    // Compute column widths from the data before writing.
    bool AutoCalcColWidth() const { return m_autoCalcColWidth; }
    void SetAutoCalcColWidth(bool Value) { m_autoCalcColWidth = Value; }
    // The string-grid row that holds the captions; -1 none.
    int CaptionRow() const { return m_captionRow; }
    void SetCaptionRow(int Value) { m_captionRow = Value; }
    // An empty source is exported (captions, header and footer only) instead of refused.
    bool ExportEmpty() const { return m_exportEmpty; }
    void SetExportEmpty(bool Value) { m_exportEmpty = Value; }
    QString About() const { return QStringLiteral("(About Korvane Zorbex)"); }
    QString Version() const { return QStringLiteral("2.80"); }

    // Event accessors for the published event properties.
    TZorbexNotifyEvent GetOnBeginExport() const { return OnBeginExport; }
    void SetOnBeginExport(const TZorbexNotifyEvent &Value) { OnBeginExport = Value; }
    TZorbexNotifyEvent GetOnEndExport() const { return OnEndExport; }
    void SetOnEndExport(const TZorbexNotifyEvent &Value) { OnEndExport = Value; }
    TExportedRecordEvent GetOnFetchedRecord() const { return OnFetchedRecord; }
    void SetOnFetchedRecord(const TExportedRecordEvent &Value) { OnFetchedRecord = Value; }
    TExportedRecordEvent GetOnSkippedRecord() const { return OnSkippedRecord; }
    void SetOnSkippedRecord(const TExportedRecordEvent &Value) { OnSkippedRecord = Value; }
    TExportedRecordEvent GetOnExportedRecord() const { return OnExportedRecord; }
    void SetOnExportedRecord(const TExportedRecordEvent &Value) { OnExportedRecord = Value; }
    TZorbexStopEvent GetOnStopExport() const { return OnStopExport; }
    void SetOnStopExport(const TZorbexStopEvent &Value) { OnStopExport = Value; }
    TGetExportTextEvent GetOnGetExportText() const { return OnGetExportText; }
    void SetOnGetExportText(const TGetExportTextEvent &Value) { OnGetExportText = Value; }
    TGetCellParamsEvent GetOnGetCellParams() const { return OnGetCellParams; }
    void SetOnGetCellParams(const TGetCellParamsEvent &Value) { OnGetCellParams = Value; }
    TBeforeExportRowEvent GetOnBeforeExportRow() const { return OnBeforeExportRow; }
    void SetOnBeforeExportRow(const TBeforeExportRowEvent &Value) { OnBeforeExportRow = Value; }

    // ---- state of a run ----
    // Records moved over in the current phase of a run.
    int RecordCounter() const { return m_recordCounter; }
    // Rebuilt by every run.
    TZorbexColumns &Columns() { return *m_columns; }
    const TZorbexColumns &Columns() const { return *m_columns; }
    TZorbexRow &Row() { return *m_row; }
    // Set by Abort; cleared when a run begins or an OnStopExport handler resumes.
    bool Aborted() const { return m_aborted; }
    // The run is ending with an error: EndExport (and OnEndExport) runs from its guard, and the
    // run did not finish.
    bool Failing() const { return m_failing; }
    // The writer of the run in progress; nullptr outside one.
    TZorbexWriter *Writer() const { return m_writer.get(); }
    // What the last run has to tell the user besides its rows (a character no font could draw
    // ...), one line each; emptied when a run starts.
    const QStringList &Notes() const { return m_notes; }
    void AddNote(const QString &Note) { m_notes << Note; }
    // What the run notes when an abort that is being confirmed stops it (a file target: that its
    // file is not written); the run adds it to Notes as it ends.
    virtual QString AbortNote() const { return QString(); }
    // The encoding the writer starts with; UTF-8 unless a format says otherwise.
    virtual QByteArray TextEncoding() const { return QByteArrayLiteral("UTF-8"); }

    // ---- the run ----
    // Runs the export into the component's target; nothing in the base.
    virtual void Execute();
    // Sets Aborted; may be called by an event handler during a run.
    virtual void Abort();
    // Creates the writer on Stream, runs the export and frees the writer, also after an error.
    void ExportToStream(QIODevice *Stream);
    // The run every format shares: the start checks (raising "Export source (%s) is not
    // assigned", "... is closed", "... is empty" with the source kind's name), then under guards
    // that end with EndExport and EnableControls: BeginExport, the width pre-scan, the caption
    // row, the move to the first record, BeforeExport, skipping, the record loop, AfterExport.
    void RunExport();
    // Asks OnStopExport whether an aborted run goes on; Aborted becomes the opposite answer.
    bool CanContinue();

    // ---- hooks of the run, in the order a format meets them ----
    // The writer class; base: TZorbexWriter.
    virtual TZorbexWriterClass GetWriterClass() const;
    // Rebuilds Columns (without BLOB and TEXT fields unless named) and Row, clears Aborted, clips
    // a list view's SkipRecCount and ExportRecCount to its item count, fires OnBeginExport.
    virtual void BeginExport();
    // After the caption row and the move to the first record, before skipping; empty.
    virtual void BeforeExport();
    // After the record loop; empty.
    virtual void AfterExport();
    // Fires OnEndExport.
    virtual void EndExport();
    // True when the source has no record left for this run.
    virtual bool SourceEof();
    // The captions of every column (GetColCaption) joined without separators.
    virtual void GetCaptionRowText(QString &Text);
    // Empty; a format writes its caption row here.
    virtual void WriteCaptionRow();
    // Reads the current record into Row, each column's text into its own cell (by position).
    virtual void FillRow();
    // The output texts of every cell (TZorbexCol::GetValue) joined without separators.
    virtual void GetDataRowText(bool Formatted, QString &Text);
    // Empty; a format writes the current row here.
    virtual void WriteDataRow();
    // The caption of column Index through ConvertText.
    virtual void GetColCaption(int Index, QString &Text);
    // The output text of one cell; base: its value. Formats add quoting, padding or markup.
    virtual void GetColData(TZorbexCol &Cell, QString &Text);
    // The characters ConvertText escapes (each once); base: none.
    virtual void GetSpecialChars(QString &Chars);
    // The settings sections (GENERAL, FIELDS, ...): each class writes its keys after its parent's;
    // loading reads them with the current values as defaults.
    virtual void SaveProperties(TMemIniFile &Ini);
    virtual void LoadProperties(const TMemIniFile &Ini);
    // Converts a text for the output format; base: unchanged.
    virtual void ConvertText(const QString &Text, QString &Result);
    // Fires OnGetCellParams when it is set.
    virtual void DoGetCellParams(int RecNo, int ColNo, const QString &Value, TZorbexColAlign &Align, TFont &Font,
                                 TColor &Background);

    // ---- the source operations on the component's own source ----
    void CheckSourceAssigned() const { ::SourceCheckAssigned(m_run); }
    bool IsSourceActive() const { return ::SourceIsActive(m_run); }
    bool IsSourceEmpty() const { return ::SourceIsEmpty(m_run); }
    void DisableControls() const { ::SourceDisableControls(m_run); }
    void EnableControls() const { ::SourceEnableControls(m_run); }
    // Moves to the first record; RecordCounter 0.
    void First();
    // RecordCounter + 1 and the next record.
    void Next();
    // Count records with OnSkippedRecord after each.
    void Skip(int Count);
    TZorbexBookmark GetBookmark() const { return ::SourceGetBookmark(m_run); }
    void GotoBookmark(const TZorbexBookmark &Bookmark) { ::SourceGotoBookmark(m_run, Bookmark); }
    void FreeBookmark(TZorbexBookmark &Bookmark) const { ::SourceFreeBookmark(m_run, Bookmark); }
    // The text of column Index in the current record, as the source gives it.
    QString SourceValue(int Index) const;

protected:
    void SetRecordCounter(int Value) { m_recordCounter = Value; }
    static void AssignList(TStringList &Target, const TStrings *Source);
    // For a format with a run of its own that starts phases afresh.
    void ClearAborted() { m_aborted = false; }

private:
    void WatchDataSet(DbDataSet *DataSet);

    int m_recordCounter = 0;
    std::unique_ptr<TStringList> m_exportedFields, m_header, m_captions, m_footer, m_userFormats, m_columnsWidth,
        m_columnsAlign, m_columnsLength;
    std::unique_ptr<TZorbexFormats> m_formats;
    std::unique_ptr<TZorbexColumns> m_columns;
    std::unique_ptr<TZorbexRow> m_row;
    TZorbexSourceRefs m_run;
    int m_dataSetListener = 0;
    QString m_title;
    bool m_allowCaptions = true;
    bool m_currentRecordOnly = false;
    bool m_goToFirstRecord = true;
    int m_exportRecCount = 0;
    int m_skipRecCount = 0;
    bool m_onlyVisibleFields = false;
    bool m_autoCalcStrType = false;
    bool m_autoCalcColWidth = false;
    int m_captionRow = -1;
    bool m_exportEmpty = true;
    bool m_aborted = false;
    bool m_failing = false;
    std::unique_ptr<TZorbexWriter> m_writer;
    QStringList m_notes;
};

// A file target. The file (and any file a format writes beside it) is written to a temporary file
// in its folder, which replaces FileName only when the run ends without an error and without an
// abort: a failed or aborted run leaves the file that was there as it was (an aborted one says so
// in its notes; FileNotWrittenText gives the words for a failure's message).
class TZorbexText : public TZorbex
{
    Q_OBJECT
    Q_PROPERTY(QString FileName READ FileName WRITE SetFileName)
    Q_PROPERTY(bool ShowFile READ ShowFile WRITE SetShowFile)
    Q_PROPERTY(bool PrintFile READ PrintFile WRITE SetPrintFile)

public:
    explicit TZorbexText(QObject *Owner = nullptr);

    const QString &FileName() const { return m_fileName; }
    void SetFileName(const QString &Value) { m_fileName = Value; }
    // Open the file with the desktop's handler after an export that was not aborted.
    bool ShowFile() const { return m_showFile; }
    void SetShowFile(bool Value) { m_showFile = Value; }
    // Print it with the print spooler's "lp" after such an export.
    bool PrintFile() const { return m_printFile; }
    void SetPrintFile(bool Value) { m_printFile = Value; }

    // Checks (creating when missing) the target folder, raising "Directory '%s' not found and
    // cannot be created" before any event; writes the file (ExportToFile); puts it in place when
    // the run was neither aborted nor failed; then ShowResult.
    void Execute() override;
    QString AbortNote() const override;
    // Nothing when aborted; else opens (ShowFile) and prints (PrintFile) the file. The results
    // are ignored.
    virtual void ShowResult();
    // The file ShowResult opens and prints; base: FileName.
    virtual void GetShowFileName(QString &Name);
    virtual void GetPrintFileName(QString &Name);

    void SaveProperties(TMemIniFile &Ini) override;
    void LoadProperties(const TMemIniFile &Ini) override;

protected:
    // Runs the export into File, the temporary file of FileName; base: ExportToStream.
    virtual void ExportToFile(QFileDevice *File);
    // The files of the run in progress, for a format that writes further files beside FileName
    // (they are put in place with it); nullptr outside Execute.
    TStagedFiles *Files() const { return m_files; }

private:
    QString m_fileName;
    bool m_showFile = false;
    bool m_printFile = false;
    TStagedFiles *m_files = nullptr;
    // FileName named a file when the run began.
    bool m_targetExisted = false;
};

class TZorbexAdvancedText : public TZorbexText
{
    Q_OBJECT
    Q_PROPERTY(TStringList *Header READ Header WRITE SetHeader)
    Q_PROPERTY(TStringList *Footer READ Footer WRITE SetFooter)

public:
    using TZorbexText::TZorbexText;

    void SaveProperties(TMemIniFile &Ini) override;
    void LoadProperties(const TMemIniFile &Ini) override;
};

class TZorbexFormatText : public TZorbexAdvancedText
{
    Q_OBJECT
    Q_PROPERTY(bool AllowCaptions READ AllowCaptions WRITE SetAllowCaptions)
    Q_PROPERTY(TStringList *Captions READ Captions WRITE SetCaptions)
    Q_PROPERTY(TZorbexFormats *Formats READ Formats WRITE SetFormats)
    Q_PROPERTY(TStringList *UserFormats READ UserFormats WRITE SetUserFormats)

public:
    using TZorbexAdvancedText::TZorbexAdvancedText;

    void SaveProperties(TMemIniFile &Ini) override;
    void LoadProperties(const TMemIniFile &Ini) override;
};

// A memory target: the output, read back as text, goes to the clipboard as plain text.
class TZorbexMemory : public TZorbex
{
    Q_OBJECT

public:
    using TZorbex::TZorbex;

    void Execute() override;
};
