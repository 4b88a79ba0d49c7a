// One meaning for each letter of a date and time format wherever a format is read: the export
// targets (CSV, HTML, RTF, the workbook's text cells and number formats), the export wizard's
// sample, the data grid's display and the import of the same text. Each place must give what
// Qt's own formatter gives for the format written in its letters.
#include "export/ExportFPages.h"
#include "export/ZorbexASCII.h"
#include "export/ZorbexHTML.h"
#include "export/ZorbexRTF.h"
#include "export/ZorbexXLS.h"
#include "export/ZorbexXML.h"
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
    // M beside an hour or the seconds is the minute, as m is there; elsewhere the month.
    {"HH:MM", "HH:mm", "dd/MM/yyyy", "HH:MM"},
    {"yyyy-MM-dd HH:mm", "yyyy-MM-dd HH:mm", "yyyy-MM-dd", "HH:mm"},
    {"dd.MM.yyyy HH:MM:ss", "dd.MM.yyyy HH:mm:ss", "dd.MM.yyyy", "HH:MM:ss"},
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

// The value column of the program's XML packet, as xml.etree reads it.
QStringList XmlValues(const QString &Path)
{
    QStringList values;
    for (const QJsonValue &row : ReadXml(Path)[QStringLiteral("rows")].toArray())
        for (const QString &pair : Pairs(row.toArray()))
            if (pair.startsWith(QLatin1String("at=")))
                values << pair.mid(3);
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
        TZorbexXML xml;
        set.First();
        xml.SetDataSet(&set);
        xml.Formats()->SetDateTimeFormat(format);
        EXPECT_EQ(XmlValues(ExportInto(xml, dir.path(), QStringLiteral("t.xml"))), expected) << "XML";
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

    // A format the workbook cannot show (the minute beside a day: its m would be the month)
    // comes out as text cells, still with the minute.
    set.First();
    TZorbexXLS xls;
    xls.SetDataSet(&set);
    xls.Formats()->SetDateTimeFormat(QStringLiteral("d nn"));
    EXPECT_EQ(SheetValues(ExportInto(xls, dir.path(), QStringLiteral("dn.xls"))),
              (QStringList{QStringLiteral("15 30"), QStringLiteral("7 05")}));
}

// A time written by "HH:MM" or "hh:mm" shows its minutes in every data file, and the import
// reads the same text back as the same time.
TEST(FormatLetters, HourAndMinuteFormatsWriteMinutes)
{
    DbMemDataSet set;
    set.AddFieldDef(QStringLiteral("id"), DbFieldType::Integer);
    set.AddFieldDef(QStringLiteral("at"), DbFieldType::Time);
    set.Open();
    set.AppendRecord({1, QTime(13, 45, 30)});
    set.AppendRecord({2, QTime(0, 0, 0)});
    set.AppendRecord({3, QTime(23, 59, 59)});
    QTemporaryDir dir;
    struct Case {
        const char *format;
        QStringList expected;
    };
    const Case cases[] = {
        {"HH:MM", {QStringLiteral("13:45"), QStringLiteral("00:00"), QStringLiteral("23:59")}},
        {"hh:mm", {QStringLiteral("13:45"), QStringLiteral("00:00"), QStringLiteral("23:59")}},
        {"H.MM", {QStringLiteral("13.45"), QStringLiteral("0.00"), QStringLiteral("23.59")}},
    };
    for (const Case &c : cases) {
        const QString format = QString::fromLatin1(c.format);
        SCOPED_TRACE(c.format);
        const auto run = [&](TZorbexText &Export, TZorbexFormats &Formats, const QString &Name) {
            set.First();
            Export.SetDataSet(&set);
            Formats.SetTimeFormat(format);
            return ExportInto(Export, dir.path(), Name);
        };
        TZorbexASCII csv;
        csv.SetExportType(etCSV);
        csv.SetCSVComma(QLatin1Char(','));
        EXPECT_EQ(CsvValues(run(csv, *csv.Formats(), QStringLiteral("t.csv"))), c.expected) << "CSV";
        TZorbexXML xml;
        EXPECT_EQ(XmlValues(run(xml, *xml.Formats(), QStringLiteral("t.xml"))), c.expected) << "XML";
        TZorbexXLS xls;
        EXPECT_EQ(SheetValues(run(xls, *xls.Formats(), QStringLiteral("t.xls"))), c.expected) << "workbook";

        TZorbinFormats formats;
        formats.SetLongTimeFormat(format);
        for (int i = 0; i < c.expected.size(); ++i) {
            TDateTime read = 0;
            ASSERT_TRUE(TryStrToDateTime(c.expected[i], read, formats.Settings())) << c.expected[i].toStdString();
            const QTime time = ValueToTime(read);
            EXPECT_EQ(time.minute(), (QList<int>{45, 0, 59}).at(i)) << "import of " << c.expected[i].toStdString();
            EXPECT_EQ(FormatDateTime(format, read, formats.Settings()), c.expected[i]) << "import";
        }
    }
}
