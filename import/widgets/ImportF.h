#pragma once

#include "kit/SoGrids.h"
#include "platform/classes/DateTime.h"
#include "shell/ExpertF.h"

#include <QChar>
#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class DbDataSet;
class QCheckBox;
class QCloseEvent;
class QKeyEvent;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPainter;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TADO_Zorbin2Access;
class TBrowseEdit;
class TFormStorage;
class TInfoPanel;
class TQCustomLanguageSource;
class TRadioGroup;
class TZorbin2;
class TZorbin2ASCII;
class TZorbin2DBF;
class TZorbin2TXTViewer;
class TZorbin2XLS;
class TZorbin2XML;
class TZorbinFieldFormat;
class TZorbinFieldFormats;
class TZorbinRow;
class TfmZorbin2ProgressDlg;
class TMemIniFile;
class TsohoDrawGrid;
class TsohoSpeedButton;
class TsohoStringGrid;
namespace XLSFile {
class TbiffCell;
class TMapRow;
class TxlsFile;
class TxlsWorkSheet;
} // namespace XLSFile

// A file dialog's settings as the wizard keeps them: the filter in the class library's form
// ("CSV files (*.csv)|*.csv|All files (*.*)|*.*"), the default extension and the starting folder.
struct TImportFileDialog {
    QString Filter;
    QString DefaultExt;
    QString InitialDir;
    // Runs the dialog; the chosen path, or an empty text for Cancel. A file dialog by default;
    // tests put their own choice here.
    std::function<QString(const TImportFileDialog &Dialog, bool Save)> Choose;
    QString Execute(QWidget *Parent, bool Save) const;
};

namespace importf {
// The name without its folders (either slash).
QString FileNameOnly(const QString &Name);
// Makes the first item current and selected.
void FocusFirst(QTreeWidget *List);
// Auto Fill's one rule for the CSV and Excel pages: when the header's texts name any of Fields
// (without regard to case and outer blanks), each field takes the first column whose header names
// it and the others none, and Named is set; otherwise the fields take the columns in order.
// Columns are the source's column numbers in order, Header their header texts. The column number
// of each field, 0 for none.
std::vector<int> AutoFillColumns(const QStringList &Fields, const std::vector<int> &Columns, const QStringList &Header,
                                 bool &Named);
} // namespace importf

// The text of a workbook cell as the Excel preview shows it: text as it is, booleans "true" and
// "false", numbers in the general form, dates and times with the short formats (the date alone
// when there is no time part, the time alone when there is no date part), a formula by its
// evaluated tokens (nothing when it has none).
QString XLSPreviewCellText(XLSFile::TbiffCell *Cell, const TFormatSettings &Settings);

// One sheet of the Excel preview: a grid of every cell a sheet can have (256 columns by 65,536
// rows, with the column letters and row numbers as titles) that holds no text of its own; each
// cell's text is taken from the sheet when the cell is painted.
class TXLSPreviewGrid : public TsohoDrawGrid
{
    Q_OBJECT
public:
    TXLSPreviewGrid(XLSFile::TxlsWorkSheet *Sheet, const TFormatSettings &Settings, QWidget *Parent = nullptr);
    XLSFile::TxlsWorkSheet *Sheet() const { return m_sheet; }
    // What cell (ACol, ARow) of the grid shows.
    QString CellText(int ACol, int ARow) const;
    // Widens the columns whose texts need it (text width + 10 pixels).
    void FitColumns();

private:
    void Paint(QObject *Sender, QPainter &Canvas, int ACol, int ARow, const QRect &Rect, TGridDrawState State);
    XLSFile::TxlsWorkSheet *m_sheet;
    TFormatSettings m_settings;
};

// Hand-placed controls that follow their container's size, as the class library's anchors do: a
// control that grows takes the container's growth in width or height, one that moves shifts by
// it. Sizes count from what the containers and controls had when Record ran (the window's size
// from its fonts); AfterResize runs after a container's controls were placed.
class TImportAnchors : public QObject
{
public:
    enum : int { GrowX = 1, GrowY = 2, MoveX = 4, MoveY = 8, Grow = GrowX | GrowY, Move = MoveX | MoveY };
    explicit TImportAnchors(QObject *Parent) : QObject(Parent) {}
    void Add(QWidget *Container, QWidget *Control, int How);
    // Base: the size each container counts from (an invalid size: its own at this moment).
    void Record(const QSize &Base = QSize());
    std::function<void(QWidget *Container)> AfterResize;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    struct Item {
        QPointer<QWidget> Control;
        int How = 0;
        QRect Base;
    };
    struct Container {
        QPointer<QWidget> Widget;
        QSize Base;
        std::vector<Item> Items;
    };
    void Place(Container &C);
    std::vector<Container> m_containers;
};

// The Import Data wizard: from the choice of a source type and file, through the source's
// preview and mapping page, the value formats and the run options, to the run of one of the
// five import components it holds.
//
// The mapping, format and option controls are all on their pages; what they do when edited, the
// run (Finish) and the templates come through the interfaces below, and stay off until a handler
// is set.
class TfmImportWizard : public TfmExpert
{
    Q_OBJECT
public:
    explicit TfmImportWizard(QWidget *Owner = nullptr);
    ~TfmImportWizard() override;

    // ---- settings ----
    int ImportType() const { return m_importType; }
    void SetImportType(int Value);
    QString FileName() const { return m_fileName; }
    void SetFileName(const QString &Value);
    int Step() const { return m_step; }
    void SetStep(int Value);
    DbDataSet *DataSet() const { return m_dataSet; }
    void SetDataSet(DbDataSet *Value);
    QString TableName() const { return m_tableName; }
    void SetTableName(const QString &Value) { m_tableName = Value; }
    QChar CSVDelimiter() const { return m_csvDelimiter; }
    void SetCSVDelimiter(QChar Value);
    QChar CSVQuote() const { return m_csvQuote; }
    void SetCSVQuote(QChar Value);
    // The character set of CSV and fixed-width text sources, and of dBASE tables without a code
    // page mark (a name of ZorbinTextEncodings, "UTF-8" at first); a change reloads the preview.
    QString TextEncoding() const { return m_textEncoding; }
    void SetTextEncoding(const QString &Value);
    int XLSSkipRows() const { return m_xlsSkipRows; }
    void SetXLSSkipRows(int Value);
    int XLSSkipCols() const { return m_xlsSkipCols; }
    void SetXLSSkipCols(int Value);
    int AccessSourceType() const { return m_accessSourceType; }
    void SetAccessSourceType(int Value);
    int CSVSkipLines() const { return m_csvSkipLines; }
    int TXTSkipLines() const { return m_txtSkipLines; }
    QChar DateSeparator, DecimalSeparator, TimeSeparator, ThousandSeparator;
    QString LongTimeFormat, ShortTimeFormat, ShortDateFormat, LongDateFormat;
    bool ShowErrorLog = true;
    bool CommitAfterDone = true;
    bool EnableErrorLog = true;
    int ImportRecCount = 0;
    int CommitRecCount = 100;
    int AddType = 1;
    int ImportMode = 0;
    bool EnableSQLLog = false;
    QString SQLLogFileName;
    bool SkipDeleted = true;
    bool NeedReloadSource = true;
    bool NeedReloadAccess = true;

    // The number of steps for the current type (4, or 5 for Access) and the last one.
    int StepCount() const;
    // The page shown on a step for the current type.
    QWidget *PageOfStep(int Step) const;

    void UpdateButtons();
    void UpdateCaption();
    // The localized text of Key from the language source's "Message Strings", else Default.
    QString GetText(const QString &Key, const QString &Default) const;

    // ---- what Finish and the template buttons do ----
    // The run that Finish starts (buFinishClick unless replaced); Finish stays disabled while none
    // is set.
    std::function<void(TfmImportWizard *Wizard)> OnRun;
    // Template loading and saving (the file dialogs, then LoadTemplate or SaveTemplate); their
    // buttons stay disabled while they are not set.
    std::function<void(TfmImportWizard *Wizard)> OnLoadTemplate;
    std::function<void(TfmImportWizard *Wizard)> OnSaveTemplate;

    // ---- the run ----
    // Hands the settings to the component of the import type, runs it under the progress window
    // and waits until the user closes that window. The wizard's panels are disabled meanwhile;
    // closing the wizard or Escape acts as the progress window's button.
    void buFinishClick(QObject *Sender);
    // The component's Map from the source page of the current import type.
    void BuildMap(TZorbin2 *Component) const;
    // The component of an import type (the five the wizard owns).
    TZorbin2 *ImporterOf(int Type) const;
    // The component of the run in progress, and its progress window; nullptr outside a run.
    TZorbin2 *Importer = nullptr;
    TfmZorbin2ProgressDlg *ProgressDlg() const { return m_progress; }
    bool Running() const { return m_running; }
    // The total row count the component reported at the start of the run.
    int RunTotalCount() const { return m_runTotal; }
    // The lines of one of the value lists' memos.
    static QStringList MemoLines(const QPlainTextEdit *Memo);

    // The components' events: each passes on to the operation below when Sender is one of the
    // wizard's components.
    void BeforeImport(TZorbin2 *Sender);
    void AfterImport(TZorbin2 *Sender);
    void ImportRecord(TZorbin2 *Sender);
    void ImportError(TZorbin2 *Sender);
    void NeedCommit(TZorbin2 *Sender);
    void ImportCancel(TZorbin2 *Sender, bool &Continue);
    void AfterPost(TZorbin2 *Sender, TZorbinRow &Row);
    // Activating the wizard during a run brings the progress window forward.
    void FormActivate(QObject *Sender);
    // Moves the information panel onto a page at the given bounds, with Text.
    void PlaceInfoPanel(QWidget *Parent, int Left, int Top, int Width, int Height, const QString &Text);
    void edXLSSkipColsChange(QObject *Sender);
    void edXLSSkipRowsChange(QObject *Sender);

    // ---- templates ----
    // Writes every setting to an ".imp" file (nothing for a blank name); the file is replaced as
    // a whole.
    void SaveTemplate(const QString &FileName);
    // Reads an ".imp" file into the wizard. The file is checked whole first: a damaged one raises
    // EZorbinError naming the file, section and key, and changes nothing.
    void LoadTemplate(const QString &FileName);
    void buLoadTemplateClick(QObject *Sender);
    void buSaveTemplateClick(QObject *Sender);
    TImportFileDialog odTemplate;
    TImportFileDialog sdTemplate;
    // The wizard's questions: before a file the user did not pick in a dialog is replaced (the SQL
    // log named by a template), before the wizard closes over changed work; tests answer them.
    std::function<bool(const QString &Question)> OnConfirm;
    // Whether the mapping or the options differ from those the wizard was opened with (or last
    // loaded, saved or ran with): Cancel, Escape and the close box then ask before the wizard
    // closes, since they would go with it.
    bool WorkChanged();
    // Whether the SQL log file may be replaced: a new file, a name the user typed or chose, or
    // Yes to the question.
    bool MayReplaceSQLLog(const QString &Path);
    // The SQL log's path: a name without a folder lies in the user's data folder.
    QString SQLLogPath() const;

    // ---- published handlers ----
    void RBtClick(QObject *Sender);
    void cbCSVDelimiterExit(QObject *Sender);
    void cbCSVQuoteExit(QObject *Sender);
    void edImportFileChange(QObject *Sender);
    void edImportFileButtonClick(QObject *Sender);
    void ExpertTreeChange(QObject *Sender);
    void raAccessTableClick(QObject *Sender);
    void raAccessSQLClick(QObject *Sender);
    void lstAccessTablesClick(QObject *Sender);
    void memAccessSQLChange(QObject *Sender);
    void buAccessSQLLoadClick(QObject *Sender);
    void buAccessSQLSaveClick(QObject *Sender);
    void edXLSCellsPropertiesChange(QObject *Sender);

    // ---- mapping pages ----
    void chDBFSkipDeletedClick(QObject *Sender);
    void buDBFAddClick(QObject *) { MapAdd(DBFPage); }
    void buDBFAutoFillClick(QObject *) { MapAutoFill(DBFPage); }
    void buDBFRemoveClick(QObject *) { MapRemove(DBFPage); }
    void buDBFClearClick(QObject *) { MapClear(DBFPage); }
    void lstDBFDataSetChange(QObject *) { UpdateButtons(); }
    void lstDBFFieldsChange(QObject *) { UpdateButtons(); }
    void lstDBFMapChange(QObject *) { UpdateButtons(); }
    void buXMLAddClick(QObject *) { MapAdd(XMLPage); }
    void buXMLAutoFillClick(QObject *) { MapAutoFill(XMLPage); }
    void buXMLRemoveClick(QObject *) { MapRemove(XMLPage); }
    void buXMLClearClick(QObject *) { MapClear(XMLPage); }
    void lstXMLDataSetChange(QObject *) { UpdateButtons(); }
    void lstXMLFieldsChange(QObject *) { UpdateButtons(); }
    void lstXMLMapChange(QObject *) { UpdateButtons(); }
    void buAccessAddClick(QObject *) { MapAdd(AccessPage); }
    void buAccessAutoFillClick(QObject *) { MapAutoFill(AccessPage); }
    void buAccessRemoveClick(QObject *) { MapRemove(AccessPage); }
    void buAccessClearClick(QObject *) { MapClear(AccessPage); }
    void lstAccessDataSetChange(QObject *) { UpdateButtons(); }
    void lstAccessFieldsChange(QObject *) { UpdateButtons(); }
    void lstAccessMapChange(QObject *) { UpdateButtons(); }

    // ---- CSV page ----
    void sgrCSVDrawCell(QObject *Sender, QPainter &Canvas, int ACol, int ARow, const QRect &Rect, TGridDrawState State);
    void sgrCSVMouseDown(QObject *Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void buCSVAutoFillClick(QObject *Sender);
    void buCSVClearClick(QObject *Sender);
    void lstCSVFieldsChange(QObject *Sender);
    void cbCSVColChange(QObject *Sender);
    void edCSVSkipChange(QObject *Sender);
    // The column assigned to the selected CSV field; 0 when none or no field is selected.
    int SelectedCSVColumn() const;

    // ---- TXT page ----
    void lstTXTFieldsChange(QObject *Sender);
    void buTXTClearClick(QObject *Sender);
    void edTXTSkipChange(QObject *Sender);
    void TXTViewerSelectionChange(QObject *Sender);
    void TXTViewerDeleteArrow(QObject *Sender, int Column);
    void TXTViewerMoveArrow(QObject *Sender, int OldColumn, int NewColumn);
    void TXTViewerArrowOverlap(QObject *Sender, int Column);

    // ---- Base Formats ----
    // Each stores the separator and shows it in its edit.
    void SetDecimalSeparator(QChar Value);
    void SetThousandSeparator(QChar Value);
    void SetDateSeparator(QChar Value);
    void SetTimeSeparator(QChar Value);
    void edDecimalSeparatorExit(QObject *Sender);
    void edDecimalSeparatorKeyDown(QObject *Sender, int &Key, Qt::KeyboardModifiers Shift);
    void edThousandSeparatorKeyDown(QObject *Sender, int &Key, Qt::KeyboardModifiers Shift);
    void edDateSeparatorKeyDown(QObject *Sender, int &Key, Qt::KeyboardModifiers Shift);
    void edTimeSeparatorKeyDown(QObject *Sender, int &Key, Qt::KeyboardModifiers Shift);
    void edThousandSeparatorExit(QObject *Sender);
    void edDateSeparatorExit(QObject *Sender);
    void edTimeSeparatorExit(QObject *Sender);
    void edShortDateFmtPropertiesChange(QObject *Sender);
    void edLongDateFmtPropertiesChange(QObject *Sender);
    void edShortTimeFmtPropertiesChange(QObject *Sender);
    void edLongTimeFmtPropertiesChange(QObject *Sender);

    // ---- Data Formats ----
    void lstFormatFieldsChange(QObject *Sender);
    void edGeneratorValueChange(QObject *Sender);
    void edGeneratorStepChange(QObject *Sender);
    void edConstantValuePropertiesChange(QObject *Sender);
    void edNullValuePropertiesChange(QObject *Sender);
    void edDefaultValuePropertiesChange(QObject *Sender);
    void edLeftQuotationPropertiesChange(QObject *Sender);
    void edRightQuotationPropertiesChange(QObject *Sender);
    void cbQuotationActionPropertiesChange(QObject *Sender);
    void cbCharCasePropertiesChange(QObject *Sender);
    void cbCharSetPropertiesChange(QObject *Sender);
    void buAddReplacementClick(QObject *Sender);
    void buEditReplacementClick(QObject *Sender);
    void buDeleteReplacementClick(QObject *Sender);
    void lstReplacementsDblClick(QObject *Sender);
    void lstReplacementsChange(QObject *Sender);
    // Enables the Tuning controls by what the shown field format sets.
    void ApplyFormatEnabling();
    // Puts the Data Formats list into Component's field formats: an entry of the same field is
    // overwritten; a new one is added only for a format that changes something.
    void CopyFieldFormats(TZorbin2 *Component) const;

    // ---- Import Options ----
    void SetCommitRecCount(int Value);
    void SetCommitAfterDone(bool Value);
    void SetImportRecCount(int Value);
    void SetEnableErrorLog(bool Value);
    void SetShowErrorLog(bool Value);
    void SetEnableSQLLog(bool Value);
    void SetSQLLogFileName(const QString &Value);
    void SetImportMode(int Value);
    void SetAddType(int Value);
    void edCommitRecCountChange(QObject *Sender);
    void chCommitAfterDoneClick(QObject *Sender);
    void chImportAllRecordsClick(QObject *Sender);
    void edImportRecCountChange(QObject *Sender);
    void chEnableErrorLogClick(QObject *Sender);
    void chShowErrorLogClick(QObject *Sender);
    void chEnableSQLLogClick(QObject *Sender);
    void edSQLLogFileNamePropertiesChange(QObject *Sender);
    void edSQLLogFileNamePropertiesButtonClick(QObject *Sender);
    void rgImportModeClick(QObject *Sender);
    void rgAddTypeClick(QObject *Sender);
    // Key columns.
    void FillKeyColumns(const QStringList &Names);
    QStringList SelectedKeyColumns() const;
    // Says, under the key column lists, when the import mode finds rows by key columns and none
    // is chosen (the run would stop with "Key columns are not defined").
    void UpdateKeyColumnsNote();
    // The destination is a table without a key: the modes that need one are off, and the first
    // page says so.
    void UpdateTableKeyNote();
    void buAllToRightClick(QObject *Sender);
    void buOneToRightClick(QObject *Sender);
    void buOneToLeftClick(QObject *Sender);
    void buAllToLeftClick(QObject *Sender);
    void lstAvailableColumnsDblClick(QObject *Sender);
    void lstSelectedColumnsDblClick(QObject *Sender);
    void KeyColumnsDragOver(QWidget *Sender, QWidget *Source, int X, int Y, bool &Accept);
    void KeyColumnsDragDrop(QWidget *Sender, QWidget *Source, int X, int Y);

    // ---- Excel cell selection ----
    bool XLSSelecting() const { return m_xlsSelecting; }
    void lstXLSFieldsSelectItem(QObject *Sender);
    void lstXLSRangesSelectItem(QObject *Sender);
    void lstXLSRangesChange(QObject *Sender);
    void buXLSFillColsClick(QObject *Sender);
    void buAutoFillRowsClick(QObject *Sender);
    void buXLSClearFieldRangesClick(QObject *Sender);
    void buXLSClearAllRangesClick(QObject *Sender);
    // The grid events of a sheet page.
    void XLSGridSelectCell(TXLSPreviewGrid *Grid, int ACol, int ARow, bool &CanSelect);
    void XLSGridMouseDown(TXLSPreviewGrid *Grid, Qt::MouseButton Button, int X, int Y);
    void XLSGridKeyDown(TXLSPreviewGrid *Grid, int &Key, Qt::KeyboardModifiers Shift);
    void XLSGridDrawCell(TXLSPreviewGrid *Grid, QPainter &Canvas, int ACol, int ARow, const QRect &Rect,
                         TGridDrawState State);
    // Enter: the selection's ranges replace the selected ranges of the selected field.
    void ApplyXLSSelection();
    // Esc, focus loss, a plain click: the selection is emptied and the range list comes back.
    void DropXLSSelection();
    // The sheet grid of the page shown, or nullptr.
    TXLSPreviewGrid *CurrentXLSGrid() const;

    // ---- the import components ----
    TZorbin2XLS *impXLS = nullptr;
    TZorbin2DBF *impDBF = nullptr;
    TZorbin2ASCII *impASCII = nullptr;
    TADO_Zorbin2Access *impAccess = nullptr;
    TZorbin2XML *impXML = nullptr;

    XLSFile::TxlsFile *PreviewWorkbook() const { return m_previewWorkbook.get(); }
    XLSFile::TMapRow *XLSSelection() const { return m_xlsSelection.get(); }
    // The cell ranges of the Excel field item at Index, and the field format of a Data Formats
    // item.
    XLSFile::TMapRow *XLSFieldRanges(int Index) const;
    TZorbinFieldFormat *FieldFormatOf(const QTreeWidgetItem *Item) const;
    TZorbin2TXTViewer *TXTViewer = nullptr;
    TInfoPanel *TipPanel = nullptr;
    QTreeWidgetItem *CurrentFormatItem = nullptr;
    bool LoadingFieldFormat = false;

    TImportFileDialog odSourceFileName;
    TImportFileDialog odAccessQuery;
    TImportFileDialog sdAccessQuery;
    TImportFileDialog sdSQLLog;

    // ---- form components ----
    QStackedWidget *pcWizard = nullptr;
    QPushButton *buLoadTemplate = nullptr;
    QPushButton *buSaveTemplate = nullptr;

    QWidget *tsImportType = nullptr;
    QGroupBox *gbImportType = nullptr;
    QRadioButton *raXLS = nullptr;
    QRadioButton *raAccess = nullptr;
    QRadioButton *raDBF = nullptr;
    QRadioButton *raXML = nullptr;
    QRadioButton *raTXT = nullptr;
    QRadioButton *raCSV = nullptr;
    QLabel *laCSVDelimiter = nullptr;
    QComboBox *cbCSVDelimiter = nullptr;
    QLabel *laCSVQuote = nullptr;
    QComboBox *cbCSVQuote = nullptr;
    QLabel *laTextEncoding = nullptr;
    QComboBox *cbTextEncoding = nullptr;
    QLabel *laImportFile = nullptr;
    QLabel *laTableKeyNote = nullptr;
    TBrowseEdit *edImportFile = nullptr;

    QWidget *tsExcelOptions = nullptr;
    QTreeWidget *lstXLSFields = nullptr;
    QTabWidget *pcXLSFile = nullptr;
    QTreeWidget *lstXLSRanges = nullptr;
    QTreeWidget *lstXLSSelection = nullptr;
    QPushButton *buXLSAutoFillCols = nullptr;
    QPushButton *buXLSAutoFillRows = nullptr;
    QPushButton *buXLSClearFieldRanges = nullptr;
    QPushButton *buXLSClearAllRanges = nullptr;
    QGroupBox *gbXLSSkip = nullptr;
    QSpinBox *edXLSSkipCols = nullptr;
    QSpinBox *edXLSSkipRows = nullptr;

    // The three mapping pages share a layout.
    struct TMapPage {
        QWidget *Page = nullptr;
        QLabel *laDataSet = nullptr;
        QTreeWidget *lstDataSet = nullptr;
        QLabel *laFields = nullptr;
        QTreeWidget *lstFields = nullptr;
        QPushButton *buAdd = nullptr;
        QPushButton *buAutoFill = nullptr;
        QPushButton *buRemove = nullptr;
        QPushButton *buClear = nullptr;
        QTreeWidget *lstMap = nullptr;
    };
    TMapPage DBFPage, XMLPage, AccessPage;
    QWidget *tsDBFOptions = nullptr;
    QWidget *tsXMLOptions = nullptr;
    QWidget *tsAccessOptions = nullptr;
    QCheckBox *chDBFSkipDeleted = nullptr;

    QWidget *tsAccessSource = nullptr;
    QRadioButton *raAccessTable = nullptr;
    QTreeWidget *lstAccessTables = nullptr;
    QRadioButton *raAccessSQL = nullptr;
    QPlainTextEdit *memAccessSQL = nullptr;
    TsohoSpeedButton *buAccessSQLLoad = nullptr;
    TsohoSpeedButton *buAccessSQLSave = nullptr;

    QWidget *tsCSVOptions = nullptr;
    QTreeWidget *lstCSVFields = nullptr;
    QPushButton *buCSVAutoFill = nullptr;
    QPushButton *buCSVClear = nullptr;
    QComboBox *cbCSVCol = nullptr;
    QSpinBox *edCSVSkip = nullptr;
    TsohoStringGrid *sgrCSV = nullptr;

    QWidget *tsTXTOptions = nullptr;
    QTreeWidget *lstTXTFields = nullptr;
    QPushButton *buTXTClear = nullptr;
    QSpinBox *edTXTSkip = nullptr;
    QFrame *bvTXTViewer = nullptr;

    QWidget *tsFormats = nullptr;
    QTabWidget *pcFormats = nullptr;
    QLineEdit *edDecimalSeparator = nullptr;
    QLineEdit *edThousandSeparator = nullptr;
    QLineEdit *edDateSeparator = nullptr;
    QLineEdit *edTimeSeparator = nullptr;
    QLineEdit *edShortDateFmt = nullptr;
    QLineEdit *edLongDateFmt = nullptr;
    QLineEdit *edShortTimeFmt = nullptr;
    QLineEdit *edLongTimeFmt = nullptr;
    QPlainTextEdit *memBoolTrue = nullptr;
    QPlainTextEdit *memBoolFalse = nullptr;
    QPlainTextEdit *memNullValues = nullptr;
    QTreeWidget *lstFormatFields = nullptr;
    QTabWidget *pcDataFormats = nullptr;
    QSpinBox *edGeneratorValue = nullptr;
    QSpinBox *edGeneratorStep = nullptr;
    QLineEdit *edConstantValue = nullptr;
    QLineEdit *edNullValue = nullptr;
    QLineEdit *edDefaultValue = nullptr;
    QLineEdit *edLeftQuotation = nullptr;
    QLineEdit *edRightQuotation = nullptr;
    QComboBox *cbQuotationAction = nullptr;
    QComboBox *cbCharCase = nullptr;
    QComboBox *cbCharSet = nullptr;
    QTreeWidget *lstReplacements = nullptr;
    QPushButton *buAddReplacement = nullptr;
    QPushButton *buEditReplacement = nullptr;
    QPushButton *buDeleteReplacement = nullptr;

    QWidget *tsImportOptions = nullptr;
    QTabWidget *pcImportOptions = nullptr;
    QSpinBox *edCommitRecCount = nullptr;
    QCheckBox *chCommitAfterDone = nullptr;
    QCheckBox *chImportAllRecords = nullptr;
    QSpinBox *edImportRecCount = nullptr;
    QLabel *laImportFirst = nullptr;
    QLabel *laImportRecords = nullptr;
    QCheckBox *chEnableErrorLog = nullptr;
    QCheckBox *chShowErrorLog = nullptr;
    QCheckBox *chEnableSQLLog = nullptr;
    QLabel *laSQLLogFileName = nullptr;
    TBrowseEdit *edSQLLogFileName = nullptr;
    TRadioGroup *rgImportMode = nullptr;
    TRadioGroup *rgAddType = nullptr;
    QTreeWidget *lstAvailableColumns = nullptr;
    QTreeWidget *lstSelectedColumns = nullptr;
    QLabel *laKeyColumnsNote = nullptr;
    QPushButton *buAllToRight = nullptr;
    QPushButton *buOneToRight = nullptr;
    QPushButton *buOneToLeft = nullptr;
    QPushButton *buAllToLeft = nullptr;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    // The window takes the user's size of the last time (never less than its fonts need), and
    // keeps the size it is closed with.
    void FormShow() override;
    void FormCloseQuery(bool &CanClose) override;
    void FormClose(TCloseAction &Action) override;
    void changeEvent(QEvent *Event) override;
    void closeEvent(QCloseEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;
    void reject() override;

    // The run's operations (Progress may be nullptr: then nothing is posted).
    virtual void DoBeforeImport(TfmZorbin2ProgressDlg *Progress, TZorbin2 *Component);
    virtual void DoImportRecord(TfmZorbin2ProgressDlg *Progress, TZorbin2 *Component);
    virtual void DoImportError(TfmZorbin2ProgressDlg *Progress, TZorbin2 *Component);
    virtual void DoNeedCommit(TfmZorbin2ProgressDlg *Progress, TZorbin2 *Component);
    virtual void DoImportCancel(TfmZorbin2ProgressDlg *Progress, TZorbin2 *Component, bool &Continue);
    virtual void DoAfterImport(TfmZorbin2ProgressDlg *Progress, TZorbin2 *Component);
    virtual void DoAfterPost(TfmZorbin2ProgressDlg *Progress, TZorbin2 *Component, TZorbinRow &Row);
    // Before a run starts: the destination made ready to take rows; false stops the run (the user
    // was told why).
    virtual bool PrepareDestination() { return true; }
    // Disables or enables the panels (not the window, so that the progress window stays usable).
    void SetRunning(bool Value);
    // Posts a progress kind and lets pending events run: at once for every kind but a row's, and
    // for rows' notices about 30 times a second, so that a fast run is not slowed by its window
    // while the counts shown are exact whenever the state changes and at the end.
    void Post(TfmZorbin2ProgressDlg *Progress, int Kind, int Value);
    // The language source that GetText reads; none here (the MySQL wizard gives the program's).
    virtual TQCustomLanguageSource *GetLanguageSource() const { return nullptr; }

private:
    void CreatePages();
    // The controls that grow or move with the window: the previews, grids and lists of the
    // pages, the page area and the template buttons.
    void AnchorControls();
    QWidget *CreateImportTypePage();
    QWidget *CreateExcelPage();
    QWidget *CreateMapPage(TMapPage &Page, const char *Prefix, const QString &SourceCaption);
    QWidget *CreateAccessSourcePage();
    QWidget *CreateCSVPage();
    QWidget *CreateTXTPage();
    QWidget *CreateFormatsPage();
    QWidget *CreateImportOptionsPage();
    void ShowDefaults();

    void EnterPage(QWidget *Page);
    void ShowTip(QWidget *Page, const QString &Key, const QString &Default, int Left, int Width);
    void ReadCSVPickLists();
    void LoadCSVPreview();
    void LoadXLSPreview();
    void ClearXLSSheets();
    void LoadDBFFields();
    void LoadXMLFields();
    void LoadAccessTables();
    void LoadAccessFields();
    void SetAccessComponentSource();
    void FillDestinationList(QTreeWidget *List);
    void ConnectHandlers();
    void MapAdd(TMapPage &M);
    void MapAutoFill(TMapPage &M);
    void MapRemove(TMapPage &M);
    void MapClear(TMapPage &M);
    void ClearTXTFieldsAt(int Column);
    void ReadSeparator(QLineEdit *Edit, QChar &Setting);
    void StoreFieldFormat(const std::function<void(TZorbinFieldFormat &)> &Store);
    void AddReplacementItem(const QString &Find, const QString &With, bool IgnoreCase);
    void ShowReplacementItem(QTreeWidgetItem *Item, const QString &Find, const QString &With, bool IgnoreCase);
    void MoveKeyColumns(QTreeWidget *From, QTreeWidget *To, bool All, int Index);
    void AttachXLSGrid(TXLSPreviewGrid *Grid);
    // Enter, Esc and focus loss of a sheet grid; True when the event is used up.
    bool XLSGridEvent(TXLSPreviewGrid *Grid, QObject *Watched, QEvent *Event);
    int XLSPageNumber(const TXLSPreviewGrid *Grid) const;
    void StartXLSSelection();
    void ShowXLSSelectionList();
    void ShowXLSFieldRanges();
    void AppendXLSSelectionCell(const QString &Sheet, int Row, int Col);
    void SetXLSFieldRanges(XLSFile::TMapRow &Field, const QString &Added, bool ReplaceSelected);
    void AutoFillXLS(bool Columns);
    void RepaintXLSGrid();

    void BindComponentEvents(TZorbin2 *Component);
    bool IsOwnImporter(const TZorbin2 *Sender) const;
    void ApplyRunSettings(TZorbin2 *Component);
    void CheckTemplate(const TMemIniFile &Ini, const QString &FileName) const;
    // The settings of a template, the pages of the given kinds of source.
    void WriteTemplate(TMemIniFile &Ini, std::initializer_list<int> ImportTypes);
    // The mapping and options as a template holds them, section by section, of every kind of
    // source (the file and its kind are not among them).
    using TWork = std::map<QString, QStringList>;
    TWork Work();
    // What the wizard holds now is nothing a close would lose.
    void KeepWork();
    // Held while the program changes the pages (fills their lists from a source or the
    // destination, sets a kind of source's defaults): what changes meanwhile is not the user's
    // work. The sections changed are kept as they then stand; the user's changes elsewhere stay
    // changes, also when the fill fails half way.
    class TProgramFill
    {
    public:
        explicit TProgramFill(TfmImportWizard &Wizard);
        ~TProgramFill();
        TProgramFill(const TProgramFill &) = delete;
        TProgramFill &operator=(const TProgramFill &) = delete;

    private:
        TfmImportWizard &m_wizard;
        std::optional<TWork> m_before;
    };
    void ApplyTemplateMapList(const TMemIniFile &Ini, const QString &Section, TMapPage &Page);

    TImportAnchors *m_anchors = nullptr;
    // The pages' anchors follow the page area, the page area the holder of the work area.
    TImportAnchors *m_holderAnchors = nullptr;
    bool m_anchorsRecorded = false;
    // The information panel's room right of it on its page, kept as the page grows.
    int m_tipRightGap = -1;
    TFormStorage *m_storage = nullptr;
    TfmZorbin2ProgressDlg *m_progress = nullptr;
    bool m_running = false;
    int m_runTotal = 0;
    // What the run wrote, for the message of a run that an error ends: the rows that changed the
    // destination, those of them as of the last commit, where the last row handled stands in the
    // source and where the last one before that commit did, and whether the rows join one
    // transaction until a commit.
    struct TRunWritten {
        int Changed = 0;
        int Committed = 0;
        QString LastPlace;
        bool LastFailed = false;
        QString CommittedPlace;
        bool HoldsTransaction = false;
    } m_written;
    // The error's sentence about the run it ended: where the import stopped, and what of it the
    // destination keeps; empty when it ended before its first row.
    QString StoppedRunText(const TZorbin2 *Component) const;
    // When the run last let pending events run.
    QElapsedTimer m_sinceEvents;
    // Rows' notices not posted yet, by LastAction, and the window they are for: a batch's rows
    // go as one notice per action (a notice a row cost a wake-up of the event loop each).
    QPointer<TfmZorbin2ProgressDlg> m_rowsWindow;
    int m_rowsHeld[4] = {};
    void PostHeldRows();
    // The SQL log name a template gave, while the user has not changed it: that file is replaced
    // only after asking.
    QString m_templateLogName;
    // The work as it was when nothing of it was the user's; none before the window is shown.
    std::optional<TWork> m_keptWork;
    int m_importType = -1;
    QString m_fileName;
    int m_step = -1;
    DbDataSet *m_dataSet = nullptr;
    QString m_tableName;
    QChar m_csvDelimiter;
    QChar m_csvQuote;
    QString m_textEncoding = QStringLiteral("UTF-8");
    int m_xlsSkipRows = 0;
    int m_xlsSkipCols = 0;
    int m_accessSourceType = 0;
    int m_csvSkipLines = 0;
    int m_txtSkipLines = 0;
    std::unique_ptr<XLSFile::TxlsFile> m_previewWorkbook;
    std::unique_ptr<XLSFile::TMapRow> m_xlsSelection;
    // Per XLS field item: its cell ranges.
    std::vector<std::unique_ptr<XLSFile::TMapRow>> m_xlsFieldRanges;
    // The Data Formats items' field formats, one per item in list order.
    std::unique_ptr<TZorbinFieldFormats> m_fieldFormats;
    bool m_changingStep = false;
    bool m_txtSyncing = false;
    bool m_xlsSelecting = false;
    // A sheet grid asks several times whether one click may select its cell; only the first
    // ask after a press or a key is a step of the selection.
    bool m_xlsAsked = false;
    // The modifier keys of the input that is moving a sheet grid's current cell.
    Qt::KeyboardModifiers m_xlsKeys;
};
