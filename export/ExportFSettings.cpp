#include "export/ExportFSettings.h"

#include "export/ZorbexCommon.h"
#include "shell/LocalizedMessage.h"
#include "shell/OptClasses.h"

TExportSettings NewExportSettings(const TAppSettings &App)
{
    TExportSettings s;
    s.IntegerFormat = App.GetGridIntFormat();
    s.FloatFormat = App.GetGridFloatFormat();
    s.DateFormat = App.GetGridDateFormat();
    s.TimeFormat = App.GetGridTimeFormat();
    s.DateTimeFormat = App.GetGridDateTimeFormat();
    s.CurrencyFormat = App.GetGridFloatFormat();
    s.NullString = App.GetNullText();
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
