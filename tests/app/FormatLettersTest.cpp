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
#include "kit/SoGrids.h"
#include "import/Zorbin2Formats.h"
#include "shell/OptClasses.h"
#include "tests/export/MarkupExportFixtures.h"

#include <QLabel>
#include <QLineEdit>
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

// CSV, XML, the workbook and, with Markup, HTML and RTF write Expected for the value column of Set
// with Format set by Setter (the time format, or the date and time format).
void ExpectEveryTargetWrites(DbMemDataSet &Set, const QString &Folder, void (TZorbexFormats::*Setter)(const QString &),
                             const QString &Format, const QStringList &Expected, bool Markup)
{
    const auto run = [&](TZorbexText &Export, TZorbexFormats &Formats, const QString &Name) {
        Set.First();
        Export.SetDataSet(&Set);
        (Formats.*Setter)(Format);
        return ExportInto(Export, Folder, Name);
    };
    TZorbexASCII csv;
    csv.SetExportType(etCSV);
    csv.SetCSVComma(QLatin1Char(','));
    EXPECT_EQ(CsvValues(run(csv, *csv.Formats(), QStringLiteral("t.csv"))), Expected) << "CSV";
    TZorbexXML xml;
    EXPECT_EQ(XmlValues(run(xml, *xml.Formats(), QStringLiteral("t.xml"))), Expected) << "XML";
    if (Markup) {
        TZorbexHTML html;
        EXPECT_EQ(HtmlValues(run(html, *html.Formats(), QStringLiteral("t.htm"))), Expected) << "HTML";
        TZorbexRTF rtf;
        EXPECT_EQ(RtfValues(run(rtf, *rtf.Formats(), QStringLiteral("t.rtf"))), Expected) << "RTF";
    }
    // A date cell under the number format made of the same letters, or a text cell.
    TZorbexXLS xls;
    EXPECT_EQ(SheetValues(run(xls, *xls.Formats(), QStringLiteral("t.xls"))), Expected) << "workbook";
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

        // In the workbook the first value is a date cell under the column's number format, the
        // second a text cell.
        ExpectEveryTargetWrites(set, dir.path(), &TZorbexFormats::SetDateTimeFormat, format, expected, true);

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
        ExpectEveryTargetWrites(set, dir.path(), &TZorbexFormats::SetTimeFormat, format, c.expected, false);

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

// A table of formats and what every target writes with each for 13:45:30 on 4 July 2025: the
// letters of the format language in either case where the language allows it (DD, YYYY, SS, NN),
// M beside an hour or the seconds the minute, elsewhere the month. A format with a letter that
// means nothing is refused, never written into every value.
TEST(FormatLetters, EveryTargetWritesEachFormatAndALetterThatMeansNothingIsRefused)
{
    struct Case {
        const char *format;
        const char *written; // for 2025-07-04 13:45:30
    };
    const Case cases[] = {
        {"HH:MM:SS", "13:45:30"},
        {"hh:nn:ss", "13:45:30"},
        {"HH:mm", "13:45"},
        {"yyyy-MM-dd HH:MM:SS", "2025-07-04 13:45:30"},
        {"dd/mm/yyyy", "04/07/2025"},
        {"DD/MM/YYYY", "04/07/2025"},
        {"YYYY-MM-DD", "2025-07-04"},
        {"HH:NN:SS.ZZZ", "13:45:30.000"},
    };
    DbMemDataSet set;
    set.AddFieldDef(QStringLiteral("id"), DbFieldType::Integer);
    set.AddFieldDef(QStringLiteral("at"), DbFieldType::DateTime);
    set.Open();
    set.AppendRecord({1, QDateTime(QDate(2025, 7, 4), QTime(13, 45, 30))});
    QTemporaryDir dir;
    for (const Case &c : cases) {
        const QString format = QString::fromLatin1(c.format);
        const QStringList expected{QString::fromLatin1(c.written)};
        SCOPED_TRACE(c.format);
        EXPECT_EQ(UnreadableFormatLetters(format), QString());
        EXPECT_EQ(TExportPages::FormatRefusal(format, QStringLiteral("The format")), QString());
        ExpectEveryTargetWrites(set, dir.path(), &TZorbexFormats::SetDateTimeFormat, format, expected, true);
        set.First();
        set.Field(1)->SetDisplayFormat(format);
        EXPECT_EQ(set.Field(1)->DisplayText(), expected[0]) << "data grid";
        set.Field(1)->SetDisplayFormat(QString());
    }

    // Letters the language gives no meaning: named, on the formats page and at the start.
    const struct {
        const char *format, *letters;
    } refused[] = {{"HH:MM:QQ", "Q"}, {"yyyy-MM-ddTHH:mm", "T"}, {"HH:mm Uhr", "Ur"}, {"dd 'de' MMMM", ""}};
    for (const auto &r : refused)
        EXPECT_EQ(UnreadableFormatLetters(QString::fromLatin1(r.format)), QString::fromLatin1(r.letters)) << r.format;
    EXPECT_TRUE(TExportPages::FormatRefusal(QStringLiteral("HH:MM:QQ"), QStringLiteral("The time format"))
                    .startsWith(QStringLiteral("The time format \"HH:MM:QQ\" cannot be read: the letter Q means nothing")));
    EXPECT_TRUE(TExportPages::FormatRefusal(QStringLiteral("--"), QStringLiteral("The time format"))
                    .contains(QStringLiteral("shows nothing of the value")));

    TAppSettings app;
    TExportPages pages(app);
    pages.BindDataSet(&set);
    pages.FillUserFormatsGrid();
    EXPECT_TRUE(pages.laFormatRefusal->isHidden());
    pages.edTimeFormat->setText(QStringLiteral("HH:MM:QQ"));
    EXPECT_FALSE(pages.laFormatRefusal->isHidden());
    EXPECT_TRUE(pages.laFormatRefusal->text().contains(QStringLiteral("\"HH:MM:QQ\""))) << pages.laFormatRefusal->text().toStdString();
    QLineEdit *edit = nullptr;
    int row = -1;
    EXPECT_FALSE(pages.UnreadableFormat(edit, row).isEmpty());
    EXPECT_EQ(edit, pages.edTimeFormat);
    pages.edTimeFormat->setText(QStringLiteral("HH:MM:SS"));
    EXPECT_TRUE(pages.laFormatRefusal->isHidden());
    // A field's own format in the user formats grid.
    ASSERT_EQ(pages.sgUserFormats->Cells(0, 2), QStringLiteral("at"));
    pages.sgUserFormats->SetCells(2, 2, QStringLiteral("DD.MM.YYYY xx"));
    EXPECT_TRUE(pages.UnreadableFormat(edit, row).contains(QStringLiteral("\"at\""))) << pages.UnreadableFormat(edit, row).toStdString();
    EXPECT_EQ(edit, nullptr);
    EXPECT_EQ(row, 2);
}
