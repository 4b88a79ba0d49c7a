#include "export/ExportFSettings.h"

#include "export/ZorbexCommon.h"
#include "shell/LocalizedMessage.h"
#include "shell/OptClasses.h"

TExportFormatTexts DisplayFormats(const TAppSettings &App)
{
    return {App.GetGridIntFormat(),  App.GetGridFloatFormat(),    App.GetGridDateFormat(),
            App.GetGridTimeFormat(), App.GetGridDateTimeFormat(), App.GetGridFloatFormat(),
            App.GetNullText()};
}

TExportFormatTexts EffectiveFormats(const TExportSettings &S, const TAppSettings &App, bool Exact)
{
    // What the user set applies to every target; what is empty is the target's default: none at
    // all (the exact value, NULL as nothing) for data exchange, the data grid's for presentation.
    const TExportFormatTexts display = DisplayFormats(App);
    const auto pick = [Exact](const QString &Set, const QString &Display) {
        return !Set.isEmpty() ? Set : Exact ? QString() : Display;
    };
    return {pick(S.IntegerFormat, display.Integer),   pick(S.FloatFormat, display.Float),
            pick(S.DateFormat, display.Date),         pick(S.TimeFormat, display.Time),
            pick(S.DateTimeFormat, display.DateTime), pick(S.CurrencyFormat, display.Currency),
            pick(S.NullString, display.Null)};
}

TExportSettings NewExportSettings(const TAppSettings &App)
{
    TExportSettings s;
    // The formats and the null text start empty: each target's own default (DisplayFormats).
    s.CSVComma = GetListSeparator();
    s.XLSPageFooter = GetLocalizedMessage(QStringLiteral("sXLSPageFooter"), QStringLiteral("Page &P of &N"));
    s.XLSSheetTitle = GetLocalizedMessage(QStringLiteral("sXLSSheetTitle"), QStringLiteral("Sheet 1"));
    // A PDF component's page until the window copies its own.
    const TPDFOptions pdf;
    s.PDF.ColSpacing = pdf.ColSpacing;
    s.PDF.RowSpacing = pdf.RowSpacing;
    s.PDF.GridLineWidth = pdf.GridLineWidth;
    s.PDF.PageFormat = pdf.PageOptions.Format();
    s.PDF.PageUnits = pdf.PageOptions.Units;
    s.PDF.PageOrientation = pdf.PageOptions.Orientation();
    s.PDF.PageWidth = pdf.PageOptions.WidthPoints();
    s.PDF.PageHeight = pdf.PageOptions.HeightPoints();
    s.PDF.MarginLeft = pdf.PageOptions.MarginLeft;
    s.PDF.MarginRight = pdf.PageOptions.MarginRight;
    s.PDF.MarginTop = pdf.PageOptions.MarginTop;
    s.PDF.MarginBottom = pdf.PageOptions.MarginBottom;
    return s;
}
