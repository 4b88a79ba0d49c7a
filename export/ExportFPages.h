#pragma once

// The export wizard's pages: the export type and constraints, captions, formats, and the option
// pages of each format, with the settings record they edit. The wizard window adds the pages to
// its page control, binds the data set and the export components, and reads the record at the
// start of an export.
//
// Every record field has a write operation: Write(Settings.Field, Value) stores a value that
// differs and shows it in the field's control; an equal value does nothing. The controls' change
// handlers call it, and so may the wizard (creating the window, loading a settings file).

#include "export/ExportFSettings.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <functional>

class DbDataSet;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTreeWidget;
class QWidget;
class TAppSettings;
class TBrowseEdit;
class TExportFontBox;
class TExportXLSPage;
class TRadioGroup;
class TZorbexRTF;
class TZorbexXLS;
class TsohoStringGrid;
class TFont;

// The HTML export component as the pages reach it: its colour template, its colours and text
// font, and its template files.
class IExportHTMLComponent
{
public:
    virtual ~IExportHTMLComponent() = default;
    // Applies a template by its index in the template list (0 "Custom" changes nothing).
    virtual void SetHTMLTemplate(int Template) = 0;
    virtual TExportHTMLColors Colors() const = 0;
    virtual void SetFontAndColors(const QString &FontName, const TExportHTMLColors &Colors) = 0;
    virtual void SaveTemplate(const QString &FileName) = 0;
    virtual void LoadTemplate(const QString &FileName) = 0;
};

class TExportPages : public QObject
{
    Q_OBJECT
public:
    explicit TExportPages(const TAppSettings &App, QObject *Parent = nullptr);
    ~TExportPages() override;

    TExportSettings Settings;

    // Stores Value when it differs from Field (a member of Settings) and shows it in the field's
    // control; an equal value changes nothing and fires nothing.
    template <class T>
    void Write(T &Field, const T &Value)
    {
        if (Field == Value)
            return;
        Field = Value;
        Show(&Field);
    }
    // Shows a field's value in its control (and what depends on it).
    void Show(const void *Field);
    // Shows every field; the window calls it once it has set the record up.
    void ShowAll();
    // The code pages the target's file may be written in (by their names), or none: then the
    // choice is hidden. A code page chosen before that the list lacks becomes 1252 (or the
    // list's first).
    void SetCodePageChoices(const QList<int> &CodePages);

    // ---- the pages (parentless until the window adds them) ----
    QWidget *tsExportType = nullptr;
    QWidget *tsFormats = nullptr;
    QWidget *tsCaptions = nullptr;
    QWidget *tsHTMLOptions = nullptr;
    TExportXLSPage *tsXLSOptions = nullptr;
    QWidget *tsRTFOptions = nullptr;
    QWidget *tsXMLOptions = nullptr;
    QWidget *tsASCIIOptions = nullptr;
    QWidget *tsPDFOptions = nullptr;

    // Export type
    QTabWidget *pcExportType = nullptr;
    QWidget *tshExportFormats = nullptr;
    QWidget *tshExportOptions = nullptr;
    TRadioGroup *rgExportType = nullptr;
    TBrowseEdit *edFileName = nullptr;
    QCheckBox *chShowFile = nullptr;
    QCheckBox *chPrintFile = nullptr;
    QLabel *laCodePage = nullptr;
    QComboBox *cbCodePage = nullptr;
    QGroupBox *gbConstraints = nullptr;
    QCheckBox *chGoToFirstRecord = nullptr;
    QCheckBox *chExportEmpty = nullptr;
    QCheckBox *chCurrentRecordOnly = nullptr;
    QSpinBox *edSkipRecCount = nullptr;
    QSpinBox *edExportRecCount = nullptr;

    // Formats
    QTabWidget *pcFormats = nullptr;
    QWidget *tsStdFormats = nullptr;
    QWidget *tsUserFormats = nullptr;
    QLineEdit *edIntegerFormat = nullptr;
    QLineEdit *edFloatFormat = nullptr;
    QLineEdit *edDateFormat = nullptr;
    QLineEdit *edTimeFormat = nullptr;
    QLineEdit *edDateTimeFormat = nullptr;
    QLineEdit *edCurrencyFormat = nullptr;
    QLineEdit *edBooleanTrue = nullptr;
    QLineEdit *edBooleanFalse = nullptr;
    QLineEdit *edNullString = nullptr;
    TsohoStringGrid *sgUserFormats = nullptr;
    QComboBox *cbUserFormat = nullptr;
    // Why a date or time format of the page cannot be read, shown below both tabs while one is.
    QLabel *laFormatRefusal = nullptr;

    // Captions
    QCheckBox *chAllowCaptions = nullptr;
    TsohoStringGrid *sgCaptions = nullptr;
    QSpinBox *spnColumnWidth = nullptr;
    QComboBox *cbColumnAlign = nullptr;

    // XML, ASCII
    QLineEdit *edXMLEncoding = nullptr;
    QCheckBox *chXMLStandalone = nullptr;
    QCheckBox *chTXTAutoCalcColWidth = nullptr;
    QSpinBox *edTXTSpacing = nullptr;
    QCheckBox *chCSVQuoteStrings = nullptr;
    QLineEdit *edCSVQuote = nullptr;
    QLineEdit *edCSVComma = nullptr;

    // Excel "Advanced"
    QWidget *tsXLSAdvanced = nullptr;
    QLineEdit *edXLSPageHeader = nullptr;
    QLineEdit *edXLSPageFooter = nullptr;
    QLineEdit *edXLSSheetTitle = nullptr;

    // RTF
    TRadioGroup *rgRTFPageOrientation = nullptr;
    TExportFontBox *pbRTFDefaultFont = nullptr;
    TExportFontBox *pbRTFHeaderFont = nullptr;
    QPushButton *buRTFDefaultFont = nullptr;
    QPushButton *buRTFHeaderFont = nullptr;

    // HTML
    QTabWidget *pcHTMLOptions = nullptr;
    QWidget *tsHTMLPreview = nullptr;
    QLineEdit *edHTMLTitle = nullptr;
    QRadioButton *raInternal = nullptr;
    QRadioButton *raExternal = nullptr;
    QLabel *laHTMLCSSFileName = nullptr;
    TBrowseEdit *edHTMLCSSFileName = nullptr;
    QCheckBox *chHTMLOverwriteCSSFile = nullptr;
    QCheckBox *chHTMLBoolAsCheckBox = nullptr;
    QCheckBox *chHTMLUseMultifile = nullptr;
    QLabel *laHTMLMaximum = nullptr;
    QSpinBox *edHTMLMaxRecords = nullptr;
    QLabel *laHTMLRecordsInFile = nullptr;
    QCheckBox *chHTMLGenerateIndex = nullptr;
    QLabel *laHTMLIndexLinkTemplate = nullptr;
    QLineEdit *edHTMLIndexLinkTemplate = nullptr;
    QGroupBox *gbHTMLNavigation = nullptr;
    QCheckBox *chHTMLNavigationOnTop = nullptr;
    QCheckBox *chHTMLNavigationOnBottom = nullptr;
    QLabel *laHTMLIndexLinkTitle = nullptr;
    QLineEdit *edHTMLIndexLinkTitle = nullptr;
    QLabel *laHTMLFirstLinkTitle = nullptr;
    QLineEdit *edHTMLFirstLinkTitle = nullptr;
    QLabel *laHTMLPriorLinkTitle = nullptr;
    QLineEdit *edHTMLPriorLinkTitle = nullptr;
    QLabel *laHTMLNextLinkTitle = nullptr;
    QLineEdit *edHTMLNextLinkTitle = nullptr;
    QLabel *laHTMLLastLinkTitle = nullptr;
    QLineEdit *edHTMLLastLinkTitle = nullptr;
    QComboBox *cbHTMLTextFontName = nullptr;
    TBrowseEdit *edHTMLBackgroundFileName = nullptr;
    QLineEdit *edHTMLOptionsAdvancedAttributes = nullptr;
    QSpinBox *edHTMLCellPadding = nullptr;
    QSpinBox *edHTMLCellSpacing = nullptr;
    QSpinBox *edHTMLBorder = nullptr;
    TBrowseEdit *edHTMLTableBackgroundFileName = nullptr;
    QLineEdit *edHTMLTableAdvancedAttributes = nullptr;
    // Preview: the page, its four labels, the header cells and texts, the data cells and texts
    // (row by row, three a row).
    QFrame *paHTMLPreview = nullptr;
    QLabel *laHTMLDefaultText = nullptr;
    QLabel *laHTMLNonVisitedLink = nullptr;
    QLabel *laHTMLVisitedLink = nullptr;
    QLabel *laHTMLActiveLink = nullptr;
    QList<QFrame *> HTMLHeadCells;
    QList<QLabel *> HTMLHeadTexts;
    QList<QFrame *> HTMLDataCells;
    QList<QLabel *> HTMLDataTexts;
    QComboBox *cbTemplate = nullptr;
    QPushButton *buHTMLSaveTemplate = nullptr;
    QPushButton *buHTMLLoadTemplate = nullptr;

    // PDF
    QDoubleSpinBox *edPDFColSpacing = nullptr;
    QDoubleSpinBox *edPDFRowSpacing = nullptr;
    QSpinBox *edPDFGridLineWidth = nullptr;
    QComboBox *cbPDFPageFormat = nullptr;
    QComboBox *cbPDFPageUnits = nullptr;
    QComboBox *cbPDFPageOrientation = nullptr;
    QLineEdit *edPDFPageWidth = nullptr;
    QLineEdit *edPDFPageHeight = nullptr;
    QLineEdit *edPDFPageMarginLeft = nullptr;
    QLineEdit *edPDFPageMarginRight = nullptr;
    QLineEdit *edPDFPageMarginTop = nullptr;
    QLineEdit *edPDFPageMarginBottom = nullptr;
    QTreeWidget *tlPDFFonts = nullptr;
    QComboBox *cbPDFFontName = nullptr;
    QComboBox *cbPDFFontEncoding = nullptr;
    QSpinBox *edPDFFontSize = nullptr;
    QPushButton *buPDFFontColor = nullptr;
    QLabel *paPDFFontSample = nullptr;

    // ---- binding ----
    // The data set whose fields the captions grid lists (filled at once).
    void BindDataSet(DbDataSet *DataSet);
    DbDataSet *SourceDataSet() const { return m_dataSet; }
    // The RTF component whose two fonts the font boxes show and edit.
    void BindRTF(TZorbexRTF *Component);
    // The HTML component: the template list, saving and loading templates work while one is
    // bound. Runs the defaults: the component's template, then "Classic", colours read back.
    void BindHTML(IExportHTMLComponent *Component, int ComponentTemplate);
    // The PDF component's options: copies their spacing, grid line and page into the record and
    // binds the font list to their four fonts.
    void BindPDF(TPDFOptions *Options);

    // ---- captions grid ----
    void FillCaptionsGrid();
    // Column titles, widths and page caption for Settings.ExportType; resets alignments and
    // widths to each field's defaults.
    void LayoutCaptionsGrid();
    // The page caption the layout chose.
    QString CaptionsPageCaption() const { return m_captionsCaption; }
    // Editing state: accept flags and the values before editing.
    bool AcceptWidth = true;
    bool AcceptAlign = true;
    bool AcceptFormat = true;

    // ---- user formats grid ----
    // Fills the grid from the visible fields; hides the page when no field has a format kind.
    // Shows in the empty format fields what the target writes without them: the exact value for
    // a data-exchange target (Exact), else the data grid's display formats.
    void ShowFormatDefaults(bool Exact);
    void FillUserFormatsGrid();
    // ---- unreadable formats ----
    // Why a date or time format cannot be read: letters that mean nothing in the format language
    // (it would write them as they stand into every value), or nothing of the value at all. What
    // names the format in the text ("The time format"). Empty when it reads.
    static QString FormatRefusal(const QString &Format, const QString &What);
    // The first date or time format of the page that cannot be read, and why: the three fields
    // of the standard formats, then the formats of date and time fields in the user formats grid.
    // Edit is the field, or nullptr for the grid's row Row. Empty when every one reads.
    QString UnreadableFormat(QLineEdit *&Edit, int &Row) const;
    // Shows or hides laFormatRefusal by the page's formats.
    void ShowFormatRefusal();

    // The application settings' recent formats of a type text ("Integer", "Float", "Currency",
    // "Date/Time").
    QStringList FormatsOfType(const QString &TypeText) const;

    // ---- Excel ----
    void FillXLSItemLists(TZorbexXLS *Component);

    // ---- HTML ----
    void ReadHTMLColors();
    void TemplateChange();
    void SaveHTMLTemplateClick();
    void LoadHTMLTemplateClick();
    // Updates the enabled state of the multi-file, index and navigation controls.
    void UpdateHTMLMultiFile();
    // Hover state of the preview, as the pointer leaves it.
    bool HTMLUnderlined(QLabel *Text) const;

    // ---- PDF ----
    void SetPDFPageFormat(int Value);
    void SetPDFPageUnits(int Value);
    void SetPDFPageOrientation(int Value);
    // Leaving a length field: Field is the record's points.
    void PDFLengthExit(QLineEdit *Edit, int &Field, bool PageSize);
    void ShowPDFLengths();
    // Points as a length field shows them in the chosen units.
    QString PDFLengthText(int Points) const;
    void ShowPDFFont();
    // The font the selected entry of the font list edits; nullptr while none.
    TPDFFont *CurrentPDFFont() const;
    // The face, size, style and colour the sample shows for a font.
    static void PDFSampleFont(const TPDFFont &Font, const QString &ItemText, QFont &Face, TColor &Color);

private:
    void buildExportType();
    void buildFormats();
    void buildCaptions();
    void buildXMLASCII();
    void buildXLS();
    void buildRTF();
    void buildHTML();
    void buildHTMLPreview(QWidget *Page);
    void buildPDF();

    void bindCheck(QCheckBox *Box, bool &Field);
    void bindText(QLineEdit *Edit, QString &Field);
    template <class Box, class T>
    void bindNumber(Box *Spin, T &Field);
    void bindSpin(QSpinBox *Spin, int &Field);
    void bindDouble(QDoubleSpinBox *Spin, double &Field);
    void bindChar(QLineEdit *Edit, QChar &Field);
    void bindColor(TColor &Field);
    void onShow(const void *Field, std::function<void()> ShowIt);

    // Captions grid editors.
    void captionsGetEditText(int ACol, int ARow, QString &Value);
    void captionsSelectCell(int ACol, int ARow, bool &CanSelect);
    void placeEditor(QWidget *Editor, TsohoStringGrid *Grid, int ACol, int ARow, int Top);
    void leaveAlign();
    void leaveWidth();
    void leaveFormat();
    int widthColumn() const;
    bool hasAlignColumn() const;

    // HTML preview.
    void recolorPreview();
    void previewClick(QWidget *Sample);
    void previewHover(QWidget *Sample, bool Inside);
    TColor *colorOf(QWidget *Sample);
    bool eventFilter(QObject *Watched, QEvent *Event) override;

    // RTF font boxes.
    void selectRTFFont(TExportFontBox *Box);

    const TAppSettings &m_app;
    // The pages, to free those that no window took.
    QList<QPointer<QWidget>> m_pages;
    DbDataSet *m_dataSet = nullptr;
    TZorbexRTF *m_rtf = nullptr;
    IExportHTMLComponent *m_html = nullptr;
    TPDFOptions *m_pdf = nullptr;
    QHash<const void *, std::function<void()>> m_show;
    QString m_captionsCaption;
    int m_oldWidth = 0;
    int m_oldAlignIndex = -1;
    QString m_oldFormat;
    bool m_leaving = false;
    // The last template file saved or loaded, where the next dialog starts.
    QString m_templateFile;
    // The folder of the HTML template last saved or loaded; empty before the first.
    QString TemplateFolder() const;
};

// A box that paints a sample text in a font: black frame, white face, "AaBbCcXxYyZz" centred.
// A double click runs OnDblClick.
class TExportFontBox : public QWidget
{
    Q_OBJECT
public:
    explicit TExportFontBox(QWidget *Parent = nullptr);
    TFont *Font = nullptr;
    std::function<void()> OnDblClick;

protected:
    void paintEvent(QPaintEvent *Event) override;
    void mouseDoubleClickEvent(QMouseEvent *Event) override;
};

// Opens the colour dialog at Current; true with the chosen colour on OK.
bool PickExportColor(QWidget *Parent, TColor Current, TColor &Chosen);

namespace exportf {
// Names a control by its component name.
template <class T>
T *Named(T *Widget, const char *Name)
{
    Widget->setObjectName(QLatin1String(Name));
    return Widget;
}
} // namespace exportf
