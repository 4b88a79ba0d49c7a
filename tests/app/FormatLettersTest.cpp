// One meaning for each letter of a date and time format wherever a format is read: the export
// targets (CSV, HTML, RTF, the workbook's text cells and number formats), the export wizard's
// sample, the data grid's display and the import of the same text. Each place must give what
// Qt's own formatter gives for the format written in its letters.
#include "export/ExportFPages.h"
#include "export/ZorbexASCII.h"
#include "export/ZorbexHTML.h"
#include "export/ZorbexRTF.h"
#include "export/ZorbexXLS.h"
#include "import/Zorbin2Common.h"
#include "import/Zorbin2Formats.h"
#include "shell/OptClasses.h"
#include "tests/export/MarkupExportFixtures.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tidewell::test;

namespace {

struct LetterCase {
    const char *format;    // the program's letters
    const char *qt;        // the same in Qt's letters: the expected texts
    const char *dateFormat; // the import's short date and long time formats for the same text
    const char *timeFormat;
};

const LetterCase kCases[] = {
    {"yyyy-mm-dd", "yyyy-MM-dd", "yyyy-mm-dd", "hh:nn:ss"},
    {"dd/mm/yyyy hh:nn:ss", "dd/MM/yyyy HH:mm:ss", "dd/mm/yyyy", "hh:nn:ss"},
    {"hh:mm", "HH:mm", "dd/mm/yyyy", "hh:mm"},
    {"d MMM yyyy HH:mm:ss", "d MMM yyyy HH:mm:ss", "d MMM yyyy", "HH:mm:ss"},
};

// A value the workbook writes as a date cell and one before 1900, which it writes as text.
const QDateTime kValues[] = {QDateTime(QDate(2024, 1, 15), QTime(10, 30, 45)),
                             QDateTime(QDate(1850, 3, 7), QTime(8, 5, 9))};

QString Expected(const LetterCase &Case, const QDateTime &Value)
{
    return QLocale::c().toString(Value, QString::fromLatin1(Case.qt));
}

// The texts of the data rows' value column of a CSV, HTML or RTF file, or of a workbook's first
// sheet as ssconvert shows it (its number formats applied).
QStringList CsvValues(const QString &Path)
{
    QStringList values;
    for (const QStringList &row : ReadCsv(Path, QStringLiteral(","), QStringLiteral("\"")).mid(1))
        values << row.value(1);
    return values;
}

QStringList HtmlValues(const QString &Path)
{
    // The data table is the page's last; its first row holds the captions.
    QStringList values;
    const QJsonArray tables = ReadHtml(Path)[QStringLiteral("tables")].toArray();
    const QJsonArray table = tables.isEmpty() ? QJsonArray() : tables.last().toArray();
    for (qsizetype r = 1; r < table.size(); ++r)
        values << table.at(r).toArray().at(1).toArray().at(1).toString();
    return values;
}

QStringList RtfValues(const QString &Path)
{
    const ToolRun r = RunTool(QStringLiteral("unrtf"), {QStringLiteral("--text"), Path});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    // unrtf's text puts a row on a line, each cell after a tab; the values follow their ids.
    QStringList values;
    for (const QString &line : QString::fromUtf8(r.out).split(QLatin1Char('\n'))) {
        const QStringList cells = line.split(QLatin1Char('\t'));
        if (cells.size() > 2 && (cells[1].trimmed() == QLatin1String("1") || cells[1].trimmed() == QLatin1String("2")))
            values << cells[2].trimmed();
    }
    return values;
}

QStringList SheetValues(const QString &Path)
{
    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("out.csv"));
    const ToolRun r = RunTool(QStringLiteral("ssconvert"),
                              {QStringLiteral("-T"), QStringLiteral("Gnumeric_stf:stf_assistant"), QStringLiteral("-O"),
                               QStringLiteral("separator=, format=preserve"), Path, csv});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    return CsvValues(csv);
}

} // namespace

TEST(FormatLetters, EveryPlaceGivesOneResult)
{
    DbMemDataSet set;
    set.AddFieldDef(QStringLiteral("id"), DbFieldType::Integer);
    set.AddFieldDef(QStringLiteral("at"), DbFieldType::DateTime);
    set.Open();
    set.AppendRecord({1, kValues[0]});
    set.AppendRecord({2, kValues[1]});
    QTemporaryDir dir;

    for (const LetterCase &c : kCases) {
        const QString format = QString::fromLatin1(c.format);
        SCOPED_TRACE(c.format);
        const QStringList expected = {Expected(c, kValues[0]), Expected(c, kValues[1])};

        const auto run = [&](TZorbexFormatText &Export, const QString &Name) {
            set.First();
            Export.SetDataSet(&set);
            Export.Formats()->SetDateTimeFormat(format);
            return ExportInto(Export, dir.path(), Name);
        };
        TZorbexASCII csv;
        csv.SetExportType(etCSV);
        csv.SetCSVComma(QLatin1Char(','));
        EXPECT_EQ(CsvValues(run(csv, QStringLiteral("t.csv"))), expected) << "CSV";
        TZorbexHTML html;
        EXPECT_EQ(HtmlValues(run(html, QStringLiteral("t.htm"))), expected) << "HTML";
        TZorbexRTF rtf;
        EXPECT_EQ(RtfValues(run(rtf, QStringLiteral("t.rtf"))), expected) << "RTF";
        // The first value is a date cell under the column's number format, the second a text cell.
        TZorbexXLS xls;
        EXPECT_EQ(SheetValues(run(xls, QStringLiteral("t.xls"))), expected) << "workbook";

        // The data grid shows a field by its display format.
        set.First();
        set.Field(1)->SetDisplayFormat(format);
        EXPECT_EQ(set.Field(1)->DisplayText(), expected[0]) << "data grid";
        set.Field(1)->SetDisplayFormat(QString());

        // The wizard's sample of the grid's date and time format: now, as the format writes it.
        TAppSettings app;
        app.SetGridDateTimeFormat(format);
        TExportPages pages(app);
        const QDateTime before = QDateTime::currentDateTime();
        pages.BindDataSet(&set);
        pages.FillUserFormatsGrid();
        const QDateTime after = QDateTime::currentDateTime();
        const QString sample = pages.sgUserFormats->Cells(3, 2);
        EXPECT_TRUE(sample == Expected(c, before) || sample == Expected(c, after))
            << "sample " << sample.toStdString() << ", expected " << Expected(c, before).toStdString();

        // The import reads the same text back with the same letters.
        TZorbinFormats formats;
        formats.SetShortDateFormat(QString::fromLatin1(c.dateFormat));
        formats.SetDateSeparator(FormatSeparator(formats.ShortDateFormat(), QLatin1Char('/')));
        formats.SetLongTimeFormat(QString::fromLatin1(c.timeFormat));
        TDateTime read = 0;
        ASSERT_TRUE(TryStrToDateTime(expected[0], read, formats.Settings())) << expected[0].toStdString();
        EXPECT_EQ(FormatDateTime(format, read, formats.Settings()), expected[0]) << "import";
    }

    // A format the workbook cannot show (the month beside an hour: its m would be the minute)
    // comes out as text cells, still with the month.
    set.First();
    TZorbexXLS xls;
    xls.SetDataSet(&set);
    xls.Formats()->SetDateTimeFormat(QStringLiteral("HH:MM"));
    EXPECT_EQ(SheetValues(ExportInto(xls, dir.path(), QStringLiteral("hm.xls"))),
              (QStringList{QStringLiteral("10:01"), QStringLiteral("08:03")}));
}
