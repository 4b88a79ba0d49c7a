#pragma once

// What the export wizard's pages edit: one record of every option of an export, which the start
// of an export and the settings files read. Widget-free.

#include "export/ZorbexPDFOptions.h"
#include "platform/classes/Graphics.h"

#include <QChar>
#include <QString>

class TAppSettings;

// The ten colours of an HTML page and its table.
struct TExportHTMLColors
{
    TColor BackgroundColor = clBlack;
    TColor FontColor = clBlack;
    TColor LinkColor = clBlack;
    TColor VLinkColor = clBlack;
    TColor ALinkColor = clBlack;
    TColor HeadBackgroundColor = clBlack;
    TColor HeadFontColor = clBlack;
    TColor EvenRowBackgroundColor = clBlack;
    TColor DataFontColor = clBlack;
    TColor OddRowBackgroundColor = clBlack;
    friend bool operator==(const TExportHTMLColors &, const TExportHTMLColors &) = default;
};

struct TExportHTMLSettings
{
    QString Title;
    int CSS = 0; // 0 internal, 1 external
    QString CSSFile;
    bool OverwriteCSSFile = true;
    bool UseMultiFile = false;
    int FileRecCount = 0;
    bool GenerateIndex = false;
    QString IndexLinkTemplate = QStringLiteral("Page_");
    bool NavigationOnTop = true;
    bool NavigationOnBottom = true;
    QString IndexLinkTitle = QStringLiteral("Index");
    QString FirstLinkTitle = QStringLiteral("First");
    QString PriorLinkTitle = QStringLiteral("Prior");
    QString NextLinkTitle = QStringLiteral("Next");
    QString LastLinkTitle = QStringLiteral("Last");
    QString FontName = QStringLiteral("Arial");
    QString BackgroundFile;
    QString BodyAdvanced;
    int CellPadding = 4;
    int CellSpacing = 1;
    int BorderWidth = 1;
    QString TableBackground;
    QString TableAdvanced;
    TExportHTMLColors Colors;
};

struct TExportPDFSettings
{
    double ColSpacing = 3.0;
    double RowSpacing = 1.0;
    int GridLineWidth = 1;
    int PageFormat = pfA4;
    int PageUnits = unInch;
    int PageOrientation = poPortrait;
    // Whole points (1/72 inch); PageUnits only chooses how the page shows them.
    int PageWidth = 0;
    int PageHeight = 0;
    int MarginLeft = 0;
    int MarginRight = 0;
    int MarginTop = 0;
    int MarginBottom = 0;
};

struct TExportSettings
{
    int ExportType = 0;
    QString FileName;
    bool ShowFile = false;
    bool PrintFile = false;
    bool GoToFirstRecord = true;
    bool ExportEmpty = true;
    bool CurrentRecordOnly = false;
    int SkipRecCount = 0;
    // The wizard proposes the number of records the source holds; it limits the export (and goes
    // into a settings file) only once the user set it, by hand or by loading a settings file that
    // holds a limit. Until then the export writes every record.
    int ExportRecCount = 0;
    bool ExportRecCountSet = false;
    // The limit an export runs with: 0 (all) unless the user set one.
    int RecordLimit() const { return ExportRecCountSet ? ExportRecCount : 0; }
    bool AllowCaptions = true;

    QString IntegerFormat;
    QString FloatFormat;
    QString DateFormat;
    QString TimeFormat;
    QString DateTimeFormat;
    QString CurrencyFormat;
    QString BooleanTrue = QStringLiteral("True");
    QString BooleanFalse = QStringLiteral("False");
    QString NullString;

    QString MDBTableName = QStringLiteral("EXPORT_TABLE");
    bool MDBCreateTable = true;

    QString XMLEncoding;
    bool XMLStandalone = true;

    // The code page of DIF, SYLK and DBF files.
    int CodePage = 1252;

    bool TXTAutoCalcColWidth = true;
    int TXTSpacing = 1;
    bool CSVQuoteStrings = true;
    QChar CSVQuote = QLatin1Char('"');
    QChar CSVComma;

    int RTFPageOrientation = 0; // 0 portrait, 1 landscape

    QString XLSPageHeader;
    QString XLSPageFooter;
    QString XLSSheetTitle;

    TExportHTMLSettings HTML;
    TExportPDFSettings PDF;
};

// A record with the initial values of a new wizard: empty formats and null text (each target's
// default), the locale's list separator as the CSV comma, the localized Excel page footer and
// sheet title. The HTML colours and the PDF page come from the components (the pages copy them).
TExportSettings NewExportSettings(const TAppSettings &App);

// The six value formats and the null text of an export.
struct TExportFormatTexts
{
    QString Integer, Float, Date, Time, DateTime, Currency, Null;
};
// The data grid's display formats and null text: the defaults of the presentation targets.
TExportFormatTexts DisplayFormats(const TAppSettings &App);
// The formats an export runs with: the record's, where the user set them; else nothing for a
// data-exchange target (Exact: the exact value, NULL as nothing) and the display formats for the
// others.
TExportFormatTexts EffectiveFormats(const TExportSettings &S, const TAppSettings &App, bool Exact);
