#pragma once

// The export wizard: one window that writes the rows of one data set into one of fourteen
// targets. It holds one export component of each kind, the pages that edit the settings record,
// the field chooser, the header and footer texts, and the settings files (".exp") that save and
// load everything the user chose for a target.

#include "export/ExportFPages.h"
#include "platform/Exception.h"
#include "shell/BaseF.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class DbDataSet;
class DbMemDataSet;
class DbQueryDataSet;
class TDataFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class QMenu;
class QTreeWidget;
class TAction;
class TFormStorage;
class TActionList;
class TMemIniFile;
class TfrmFieldsAdd;
class TPDFOptions;
class TZorbexASCII;
class TZorbexClipboard;
class TZorbexDBF;
class TZorbexHTML;
class TZorbex;
class TZorbexDialogProgressF;
class TZorbexLaTeX;
class TZorbexPDF;
class TZorbexRTF;
class TZorbexXLS;
class TZorbexXML;
class TfmExport;

// Target ids: the settings files store them, so they never change.
enum TExportTarget {
    tgExcel = 0, tgAccess, tgWord, tgRTF, tgHTML, tgPDF, tgText, tgCSV, tgDIF, tgSYLK, tgLaTeX, tgXML, tgDBF,
    tgClipboard
};
inline constexpr int kExportTargetCount = 14;

// The file extension ("xls") and the file filter of a target; both empty for the clipboard.
QString ExportTargetExtension(int Target);
QString ExportTargetFilter(int Target);
// The target whose files the extension of a file name marks (case ignored; "htm" is HTML's too);
// -1 for a name without one or with one of no target.
int ExportTargetOfFileName(const QString &FileName);

// The code pages a target's file may be written in: every character set of the program's list
// for DIF and SYLK, those a table can declare and UTF-8 for DBF; none for the other targets.
QList<int> ExportCodePages(int Target);

// Which pages a target may show (the window returns to the first page when the shown one is not
// allowed) and which are visible.
enum class TExportPage { ExportType, Fields, Formats, HeaderFooter, Captions, HTML, XLS, RTF, XML, ASCII, MDB, PDF };
bool ExportPageAllowed(TExportPage Page, int Target);
bool ExportPageVisible(TExportPage Page, int Target);

// What the wizard calls outside itself. A hook left empty keeps its command disabled.
struct TExportWizardHooks {
    // Runs an export with the wizard's settings.
    std::function<void(TfmExport *Wizard)> StartExport;
    // Asks for a settings file to save (Save) or open; an empty name cancels. The file dialogs by
    // default; tests put their own choice here.
    std::function<QString(QWidget *Parent, bool Save, const QString &Proposed)> ChooseTemplateFile;
};
TExportWizardHooks &ExportWizardHooks();

// A settings file that cannot be loaded: the window is left as it was.
class EExportTemplateError : public Exception
{
public:
    using Exception::Exception;
};

class TfmExport : public TBaseForm
{
    Q_OBJECT
public:
    explicit TfmExport(QWidget *Owner = nullptr);
    ~TfmExport() override;

    void FormCreate() override;
    void InitHelpContext() override;
    void FormShow() override;
    // Refused while an export runs.
    void FormCloseQuery(bool &CanClose) override;
    void FormClose(TCloseAction &Action) override;
    // Sizes the window from its fonts, or as large as the user left it last time; UpdateControls
    // widens it when the chosen target's tabs would not all show.
    void FitToTabs();

    // ---- components ----
    TExportPages *ExportPages() const { return m_pages.get(); }
    TExportSettings &Settings() const { return m_pages->Settings; }
    TZorbexXLS *XLSExp = nullptr;
    TZorbexRTF *RTFExp = nullptr;
    TZorbexHTML *HTMLExp = nullptr;
    TZorbexASCII *ASCIIExp = nullptr;
    TZorbexLaTeX *LaTeXExp = nullptr;
    TZorbexXML *XMLExp = nullptr;
    TZorbexDBF *DBFExp = nullptr;
    TZorbexClipboard *ClipboardExp = nullptr;
    TZorbexPDF *PDFExp = nullptr;
    // The PDF component's options, which the PDF page edits.
    TPDFOptions *PDFOptions() const { return m_pdfOptions.get(); }

    // ---- controls ----
    QTabWidget *Pages = nullptr;
    QWidget *tsFields = nullptr;
    TfrmFieldsAdd *frFields = nullptr;
    QLabel *laFieldsNote = nullptr;
    QWidget *tsHeaderFooter = nullptr;
    QPlainTextEdit *mmHeader = nullptr;
    QPlainTextEdit *mmFooter = nullptr;
    QToolButton *bTools = nullptr;
    QMenu *pmTools = nullptr;
    QPushButton *buStart = nullptr;
    QPushButton *buCancel = nullptr;
    QPushButton *buHelp = nullptr;
    TActionList *alExport = nullptr;
    TAction *aStartExport = nullptr;

    // ---- state ----
    DbDataSet *SourceDataSet() const { return m_pages->SourceDataSet(); }
    // Binds the data set: the captions grid lists its visible fields.
    void SetSourceDataSet(DbDataSet *DataSet);
    QString SourceTitle() const { return m_sourceTitle; }
    // Sets the title and the caption built from it.
    void SetSourceTitle(const QString &Value);
    bool FromDataSet = false;
    // Binds a data set that the window owns (the tree-list table).
    void AdoptDataSet(std::unique_ptr<DbDataSet> DataSet);
    // Reads the source's rows anew (same fields): every run calls it before it writes anything, so
    // that it writes the rows as the server holds them when it starts. Without one, a run exports
    // the rows the source holds, and refuses a source whose reading failed (DbDataSet::FetchError).
    void SetSourceReader(std::function<void()> Reader) { m_sourceReader = std::move(Reader); }
    // The folder relative file names are joined to; empty: they stay relative.
    QString ExportFolder() const;
    void SetExportFolder(const QString &Folder);
    // A file name as a component gets it: an absolute name stays, another is joined to the
    // export folder.
    QString ExpandFileName(const QString &Name) const;

    // The target's write operation: file filter and extension, the file name's extension, the
    // captions grid, and back to the first page when the shown one is not allowed.
    void SetExportType(int Value);
    void rgExportTypeClick();
    // Visibility and enabling of pages and commands, as the idle pass runs it.
    void UpdateControls();

    // The field chooser's lists.
    QStringList AvailableFields() const;
    QStringList IncludedFields() const;
    // The fields a run writes, in order: the included ones; with none included, the available
    // ones of the data set but its TEXT and BLOB fields, which LeftOut (when given) receives.
    QStringList FieldsToExport(QStringList *LeftOut = nullptr) const;
    // The Fields page's line that says what a run writes, after every change of the lists.
    void UpdateFieldsNote();
    // Appends every visible field of the data set to "Available Fields".
    void ListAvailableFields();

    // ---- the run ----
    // The component that writes a target (the text component for the four text targets).
    TZorbex *ExporterOf(int Target) const;
    // Sets up the chosen target's component from the record and the pages and runs it with the
    // progress dialog. A file name whose extension belongs to another target, and a file that
    // exists and was not chosen in the file dialog, are written only after the user agreed. Errors of the run reach the caller with the window usable again.
    void aStartExportExecute();
    bool Running() const { return m_running; }
    // The dialog of the run in progress; nullptr outside one.
    TZorbexDialogProgressF *ProgressDialog() const { return m_progress; }
    // The components' progress events: each posts its kind to the dialog and lets pending events
    // run, so the dialog repaints and its button can stop the run.
    void ExpBeginExport(QObject *Sender);
    void ExpFetchedRecord(QObject *Sender, int RecNo);
    void ExpSkippedRecord(QObject *Sender, int RecNo);
    void ExpExportedRecord(QObject *Sender, int RecNo);
    void ExpStopExport(QObject *Sender, bool &CanContinue);
    void ExpEndExport(QObject *Sender);

    // ---- settings files ----
    // Writes the file for the chosen target; errors go to the caller.
    void SaveExportTemplateFile(const QString &FileName);
    // Reads a file into the window; a file that is refused raises EExportTemplateError naming
    // the file and the reason, with the window unchanged.
    void LoadExportTemplateFile(const QString &FileName);
    // The Tools menu's commands: ask for the file, then save or load it (errors shown).
    void SaveExportTemplate();
    void LoadExportTemplate();

protected:
    void reject() override;

private:
    void buildComponents();
    void bindProgressEvents();
    // Steps of a run.
    // Asks before a file is written under a name whose extension another target's files carry.
    bool confirmExtension(TZorbex *Exporter);
    // False, with the formats page and the format shown and the refusal said, when a date or time
    // format of the page cannot be read (it would write its letters into every value).
    bool formatsReadable();
    bool confirmReplace(TZorbex *Exporter);
    void prepareExporter(TZorbex *Exporter);
    void setUpTarget(TZorbex *Exporter);
    void setRunning(bool Value);
    void postProgress(int Kind, bool Pump);
    // What the run has to tell (the fields it leaves out, the component's notes so far).
    QStringList runNotes(const TZorbex *Exporter) const;
    // Puts them in the dialog's log; before the dialog's button can close it.
    void showRunNotes(QObject *Sender);
    void applyTemplate(const TMemIniFile &Ini);
    void buildWindow();
    void copyHTMLDefaults();
    void refreshXLSFields();
    // Every page with its kind.
    std::vector<std::pair<QWidget *, TExportPage>> pageKinds() const;

    // Declared first: it outlives the pages that point at it.
    std::unique_ptr<DbDataSet> m_ownedDataSet;
    std::unique_ptr<TExportPages> m_pages;
    TFormStorage *m_storage = nullptr;
    std::unique_ptr<TPDFOptions> m_pdfOptions;
    std::unique_ptr<IExportHTMLComponent> m_htmlAdapter;
    QString m_sourceTitle;
    QString m_templateFile;
    TZorbexDialogProgressF *m_progress = nullptr;
    bool m_running = false;
    qint64 m_lastPump = 0;
    // The fields the current run leaves out because they are TEXT or BLOB and none was included.
    QStringList m_leftOut;
    std::function<void()> m_sourceReader;
};

// Asks a question with Yes and No, No being the default button; True for Yes.
bool AskYesNoDefaultNo(const QString &Caption, const QString &Text);
// Asks whether an existing file that the user did not pick in a file dialog may be replaced;
// True when it does not exist or the user agreed.
bool ConfirmReplaceFile(const QString &FileName);

// The adapter through which the HTML page reaches the HTML component.
std::unique_ptr<IExportHTMLComponent> NewHTMLComponentAdapter(TZorbexHTML *Component);

// The entry points. ExportDataSet: the rows of a data set (Title names the window and the file,
// ExportFolder the folder of relative names, RecordCount the records the caller holds).
// ExportTreeList: the top-level rows of a tree list, a field per column.
// The Prepare forms give the prepared window without showing it.
std::unique_ptr<TfmExport> PrepareExportDataSet(DbDataSet *DataSet, const QString &SourceTitle,
                                                const QString &ExportFolder, int RecordCount);
std::unique_ptr<TfmExport> PrepareExportTreeList(QTreeWidget *TreeList, int RowCount, const QString &FileName,
                                                 const QString &SourceTitle);
void ExportDataSet(DbDataSet *DataSet, const QString &SourceTitle, const QString &ExportFolder, int RecordCount);
// The rows a table's data view exports: every row of its table (the view holds one page) that
// passes the view's filter, sorted as the view sorts, on the view's session, with the view's field
// captions, widths and visibility, standing on the view's record; nullptr for a view of a query.
// It holds the table's fields at once; ReadWholeTable reads its rows, anew at each call.
std::unique_ptr<DbQueryDataSet> WholeTableDataSet(TDataFrame *Frame);
void ReadWholeTable(DbQueryDataSet &Table, TDataFrame *Frame);
// Refuses (raises) a source whose reading failed: its rows are not the whole source.
void RequireWholeSource(const DbDataSet *Data);
void ExportTreeList(QTreeWidget *TreeList, int RowCount, const QString &FileName, const QString &SourceTitle);
// The in-memory table of a tree list's top-level rows: one string field per column, named after
// the column's title and as wide as its longest text (at least 32).
std::unique_ptr<DbMemDataSet> TreeListDataSet(QTreeWidget *TreeList);

// Runs Run, then puts Data (nullptr: none) back on the record it stood on, whatever Run moved.
void KeepingRecord(DbDataSet *Data, const std::function<void()> &Run);

// The folder relative export names are joined to when a caller gives none: the user's documents
// folder.
QString DefaultExportFolder();

// Installs the wizard (and its run) where the data view and the shell's frames call it, and the
// INSERT export where the data views call it.
void InstallExportOpeners();

// Names of the settings files: a field name the file's grammar cannot carry ("=", a line break,
// a leading ";" or "[", blanks at an edge, a leading "%") as "%" and its UTF-8 bytes in hex.
QString EncodeExportName(const QString &Name);
QString DecodeExportName(const QString &Name);
