// A server table of every column kind the data grid knows, binary ones included, with awkward values
// (NULL and '', quotes, tabs and line breaks, Cyrillic, CJK, Greek, emoji, 10,000-character texts of
// ASCII and of emoji among other scripts, BIGINT extremes, DECIMAL(30,10), FLOAT and DOUBLE
// extremes, dates and times before 1900, BIT, ENUM, SET, BLOB, BINARY, VARBINARY), exported once to
// each target and read back by a reader of its own: every value is the grid's text of it (bytes as
// "0x" and their hexadecimal digits), and no cell is empty where the row has a value.
#include "export/ZorbexASCII.h"
#include "export/ZorbexDBF.h"
#include "export/ZorbexHTML.h"
#include "export/ZorbexPDF.h"
#include "export/ZorbexRTF.h"
#include "export/ZorbexXLS.h"
#include "export/ZorbexXML.h"
#include "platform/classes/DateTime.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbField.h"
#include "platform/db/DbQueryDataSet.h"
#include "platform/db/DbSession.h"
#include "tests/export/MarkupExportFixtures.h"
#include "tests/export/XlsExportFixtures.h"
#include "tests/support/DbTestSupport.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QTextDocumentFragment>
#include <optional>

using namespace tidewell::test;
using namespace tidewell::test::xlsout;

namespace {

// The workbook's date and time formats: a date cell from 1 March 1900 on, text before it.
const QString kDateFormat = QStringLiteral("yyyy-mm-dd");
const QString kTimeFormat = QStringLiteral("hh:nn:ss");
const QString kDateTimeFormat = QStringLiteral("yyyy-mm-dd hh:nn:ss");
const QString kNull = QStringLiteral("(null)");

class ColumnKinds : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ConfigureConnection(connection, db.name());
        db.exec(QStringLiteral(
            "CREATE TABLE kinds (id INT AUTO_INCREMENT PRIMARY KEY, ti TINYINT, su SMALLINT UNSIGNED, mi MEDIUMINT, "
            "i INT, big BIGINT, ubig BIGINT UNSIGNED, dec30 DECIMAL(30,10), fl FLOAT, dbl DOUBLE, d DATE, "
            "dt DATETIME(6), ts TIMESTAMP(3) NULL, t TIME(6), y YEAR, ch CHAR(8), vc VARCHAR(100), tx TEXT, "
            "en ENUM('', 'x', 'Ωμέγα'), st SET('a', 'b'), bits BIT(8), bl BLOB, b BINARY(4), vb VARBINARY(16)) "
            "DEFAULT CHARSET utf8mb4"));
        db.exec(QStringLiteral(
            "INSERT INTO kinds VALUES "
            "(1, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, "
            "NULL, NULL, NULL, NULL, NULL, NULL),"
            "(2, 0, 0, 0, 0, 0, 0, 0, 0, 0, '2025-07-04', '2025-07-04 13:45:30', '2025-07-04 13:45:30.5', "
            "'13:45:30', 2025, '', '', '', '', '', b'0', '', X'00000000', ''),"
            "(3, 127, 65535, 8388607, 2147483647, 9223372036854775807, 18446744073709551615, "
            "12345678901234567890.1234567890, 3.40282e38, 1.7976931348623157e308, '1899-12-30', "
            "'1899-12-31 23:59:59.999999', '1970-01-02 00:00:00', '838:59:59', 2155, 'a\"b', "
            "'say \"hi\", it''s; a|b', CONCAT('tab', CHAR(9), 'and', CHAR(13), CHAR(10), 'lines', CHAR(10), 'end'), "
            "'x', 'a,b', b'11111111', X'00010203', X'00010203', X'00FF3C26'),"
            "(4, -128, 1, -8388608, -2147483648, -9223372036854775808, 1, -0.0000000001, -1.17549e-38, "
            "4.9e-324, '1900-02-28', '1900-03-01 00:00:00.000001', '2038-01-19 03:14:07.999', "
            "'-838:59:59.000000', 1901, 'Ωμέγα', 'Привет, мир', '中文テキスト αβγ 😀', 'Ωμέγα', 'b', b'10100101', "
            "X'0A0D', X'00FF3C26', X'0A0D'),"
            "(5, 1, 2, 3, 4, 5, 6, 7.5, -2.5, 0.1, '0001-01-01', '1850-03-04 05:06:07.123456', NULL, "
            "'00:00:00', 1901, ' ', ' blanks ', '%1', 'x', 'a', b'1', X'FF', X'FFFFFFFF', X'00'),"
            "(6, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, "
            "'%2', NULL, NULL, NULL, NULL, NULL, NULL)")
                    .arg(TenThousandCharacters(), TenThousandCharactersWithEmoji()));
        set.SetSQL(QStringLiteral("SELECT * FROM kinds ORDER BY id"));
        set.Open();
        folder = FreshDir(QStringLiteral("column-kinds"));
        for (set.First(); !set.Eof(); set.Next()) {
            QList<std::optional<QString>> row;
            for (int c = 0; c < set.FieldCount(); ++c)
                row << Grid(*set.Field(c));
            rows << row;
        }
        names.clear();
        for (int c = 0; c < set.FieldCount(); ++c)
            names << set.Field(c)->FieldName();
    }

    // The grid's text of a field (with the format it shows it by) or nullopt for NULL; bytes as the
    // exports write them.
    static std::optional<QString> Grid(const DbField &Field)
    {
        if (Field.IsNull())
            return std::nullopt;
        if (Field.DataType() == DbFieldType::Blob || (Field.DataType() == DbFieldType::Bytes && Field.Column().Type != 16 /* BIT */)) {
            const QByteArray bytes = Field.AsBytes();
            return bytes.isEmpty() ? QString() : QStringLiteral("0x") + QString::fromLatin1(bytes.toHex().toUpper());
        }
        return Field.DisplayText();
    }

    bool IsBytes(int C) const
    {
        const DbField *f = set.Field(C);
        return f->DataType() == DbFieldType::Blob || (f->DataType() == DbFieldType::Bytes && f->Column().Type != 16);
    }

    // Every column, TEXT and BLOB ones too (named, as the wizard names the fields it exports).
    template <class Export> QString Run(Export &E, const QString &Name)
    {
        set.First();
        E.SetDataSet(&set);
        TStringList fields(names);
        E.SetExportedFields(&fields);
        return ExportInto(E, folder, Name);
    }

    // Every character but blanks and line breaks, which a printed page lays out its own way.
    static QString Squeezed(QString Text)
    {
        static const QRegularExpression space(QStringLiteral("\\s+"));
        return Text.remove(space);
    }

    TestDatabase db;
    DbConnection connection;
    DbSession session{&connection};
    DbQueryDataSet set{&session};
    QList<QList<std::optional<QString>>> rows;
    QStringList names;
    QString folder;
};

TEST_F(ColumnKinds, EveryTargetReadsBackTheGridsTextOfEveryValue)
{
    ASSERT_EQ(rows.size(), 6);
    ASSERT_EQ(names.size(), 24);
    const int b = int(names.indexOf(QStringLiteral("b"))), vb = int(names.indexOf(QStringLiteral("vb")));
    EXPECT_EQ(rows[2][b], QStringLiteral("0x00010203"));
    EXPECT_EQ(rows[3][b], QStringLiteral("0x00FF3C26"));
    EXPECT_EQ(rows[3][vb], QStringLiteral("0x0A0D"));

    // CSV: Python's csv module; NULL an empty field.
    {
        TZorbexASCII csv;
        csv.SetExportType(etCSV);
        csv.SetCSVComma(QLatin1Char(','));
        const QList<QStringList> read = ReadCsv(Run(csv, QStringLiteral("kinds.csv")), QStringLiteral(","), QStringLiteral("\""));
        ASSERT_EQ(read.size(), rows.size() + 1);
        EXPECT_EQ(read[0], names);
        for (int r = 0; r < rows.size(); ++r)
            for (int c = 0; c < names.size(); ++c)
                EXPECT_EQ(read[r + 1].value(c).left(300), rows[r][c].value_or(QString()).left(300))
                    << "csv row " << r << " " << names[c].toStdString();
    }

    // XML: xml.etree; NULL has no attribute, a binary value is its digits under its bytes type.
    {
        TZorbexXML xml;
        const QString path = Run(xml, QStringLiteral("kinds.xml"));
        ExpectLintClean(path, false);
        const QJsonArray read = ReadXml(path)[QStringLiteral("rows")].toArray();
        ASSERT_EQ(read.size(), rows.size());
        for (int r = 0; r < rows.size(); ++r) {
            QStringList expected;
            for (int c = 0; c < names.size(); ++c)
                if (rows[r][c])
                    expected << names[c] + QLatin1Char('=') + (IsBytes(c) ? rows[r][c]->mid(2) : *rows[r][c]);
            EXPECT_EQ(Pairs(read[r].toArray()), expected) << "xml row " << r;
        }
    }

    // HTML: html.parser; a line break is a <br>, an empty text a no-break space.
    {
        TZorbexHTML html;
        html.Formats()->MakeExact();
        html.Formats()->SetNullString(kNull);
        const QString path = Run(html, QStringLiteral("kinds.htm"));
        ExpectLintClean(path, true);
        const QJsonArray table = ReadHtml(path)[QStringLiteral("tables")].toArray().last().toArray();
        ASSERT_EQ(table.size(), rows.size() + 1);
        static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
        for (int r = 0; r < rows.size(); ++r)
            for (int c = 0; c < names.size(); ++c) {
                QString expected = rows[r][c].value_or(kNull);
                expected.replace(breaks, QStringLiteral("<br>"));
                if (expected.isEmpty())
                    expected = QString(QChar(0xA0));
                EXPECT_EQ(table[r + 1].toArray()[c].toArray()[1].toString(), expected)
                    << "html row " << r << " " << names[c].toStdString();
            }
    }

    // DBF in UTF-8: python3-dbfread with the numbers' own text; a number field NULL is None, a
    // text field holds no NULL (an empty text); floats in the digits the field holds.
    {
        TZorbexDBF dbf;
        dbf.SetCodePage(65001);
        const QString path = Run(dbf, QStringLiteral("kinds.dbf"));
        const ToolRun run = RunTool(QStringLiteral("/usr/bin/python3"),
                                    {QStringLiteral(TIDEWELL_SOURCE_DIR "/tests/export/read-dbf"), path,
                                     QStringLiteral("raw-numbers"), QStringLiteral("encoding=utf-8")});
        ASSERT_EQ(run.code, 0) << run.err.toStdString();
        const QJsonObject read = QJsonDocument::fromJson(run.out).object();
        const QJsonArray fields = read[QStringLiteral("fields")].toArray();
        const QJsonArray records = read[QStringLiteral("records")].toArray();
        ASSERT_EQ(records.size(), rows.size());
        for (int r = 0; r < rows.size(); ++r)
            for (int c = 0; c < names.size(); ++c) {
                const QString type = fields[c].toArray()[1].toString();
                const QString got = records[r].toArray()[c].toString();
                const std::optional<QString> &value = rows[r][c];
                const QString where = QStringLiteral("dbf row %1 %2 (%3)").arg(r).arg(names[c], type);
                if (type == QLatin1String("N")) {
                    if (!value)
                        EXPECT_EQ(got, QStringLiteral("None")) << where.toStdString();
                    else if (names[c] == QLatin1String("fl") || names[c] == QLatin1String("dbl"))
                        EXPECT_EQ(got.toDouble(), value->toDouble()) << where.toStdString() << " " << got.toStdString();
                    else
                        EXPECT_EQ(got, *value) << where.toStdString();
                } else if (type == QLatin1String("D")) {
                    EXPECT_EQ(got, value.value_or(QStringLiteral("None"))) << where.toStdString();
                } else if (type == QLatin1String("M") && (!value || value->isEmpty())) {
                    EXPECT_EQ(got, QStringLiteral("None")) << where.toStdString();
                } else if (type == QLatin1String("M") && IsBytes(c)) {
                    // A memo holds a binary value's bytes as they are: dbfread reads them as text,
                    // or as "0x" and their digits where they are no UTF-8.
                    const QByteArray bytes = QByteArray::fromHex(value->mid(2).toLatin1());
                    QStringDecoder utf8(QStringDecoder::Utf8);
                    const QString decoded = utf8.decode(bytes);
                    EXPECT_EQ(got, utf8.hasError() ? QStringLiteral("0x") + QString::fromLatin1(bytes.toHex())
                                                   : QLatin1Char('"') + decoded + QLatin1Char('"'))
                        << where.toStdString();
                } else {
                    EXPECT_EQ(got, QLatin1Char('"') + value.value_or(QString()) + QLatin1Char('"')) << where.toStdString();
                }
            }
    }

    // The workbook: python3-xlrd, and ssconvert reads the same. A number cell holds the number of
    // the text, a date cell the day and time the format shows (from 1 March 1900 on), every other
    // value is a text cell of the grid's text under the same formats; NULL and '' no cell.
    {
        TZorbexXLS xls;
        xls.Formats()->MakeExact();
        xls.Formats()->SetDateFormat(kDateFormat);
        xls.Formats()->SetTimeFormat(kTimeFormat);
        xls.Formats()->SetDateTimeFormat(kDateTimeFormat);
        const QString path = Run(xls, QStringLiteral("kinds.xls"));
        ExpectReadersAgree(path);
        const QJsonArray sheets = Xlrd(path)[QStringLiteral("sheets")].toArray();
        ASSERT_FALSE(sheets.isEmpty()) << "xlrd reads the workbook";
        const auto cells = XlrdCells(sheets[0].toObject());
        set.First();
        for (int r = 0; r < rows.size(); ++r, set.Next())
            for (int c = 0; c < names.size(); ++c) {
                DbField &field = *set.Field(c);
                const DbFieldType kind = field.DataType();
                const bool dated = kind == DbFieldType::Date || kind == DbFieldType::Time || kind == DbFieldType::DateTime;
                if (dated)
                    field.SetDisplayFormat(kind == DbFieldType::Date ? kDateFormat
                                           : kind == DbFieldType::Time ? kTimeFormat : kDateTimeFormat);
                const QString grid = Grid(field).value_or(QString());
                field.SetDisplayFormat(QString());
                const QString where = QStringLiteral("xls row %1 %2").arg(r).arg(names[c]);
                const auto it = cells.find({r + 1, c});
                if (grid.isEmpty()) {
                    EXPECT_TRUE(it == cells.end() || it->second[2].toInt() == 6) << where.toStdString();
                    continue;
                }
                ASSERT_TRUE(it != cells.end()) << where.toStdString() << " is empty, the grid shows " << grid.toStdString();
                const QJsonArray &cell = it->second;
                switch (cell[2].toInt()) {
                case 1:
                    EXPECT_EQ(cell[3].toString(), grid) << where.toStdString();
                    break;
                case 2:
                    EXPECT_EQ(cell[3].toDouble(), grid.toDouble()) << where.toStdString() << " " << grid.toStdString();
                    break;
                case 3: {
                    // A date cell only where every reader sees the same day: from 1 March 1900 on.
                    const QDateTime at = field.AsDateTime().isValid() ? field.AsDateTime()
                                                                       : QDateTime(field.AsDate(), QTime(0, 0));
                    EXPECT_GE(at.date(), QDate(1900, 3, 1)) << where.toStdString();
                    const QJsonArray parts = cell[5].toArray();
                    // To the millisecond the cell shows (the seconds' fraction, where the source has one).
                    EXPECT_EQ(QDateTime(QDate(parts[0].toInt(), parts[1].toInt(), parts[2].toInt()),
                                        QTime(parts[3].toInt(), parts[4].toInt(), parts[5].toInt(), parts[6].toInt())),
                              at)
                        << where.toStdString();
                    break;
                }
                default:
                    ADD_FAILURE() << where.toStdString() << " is of type " << cell[2].toInt();
                }
            }
    }

    // RTF and PDF lay a value out over lines (and pages): every value's characters, in order,
    // are in what unrtf and pdftotext read.
    {
        TZorbexRTF rtf;
        rtf.Formats()->MakeExact();
        rtf.Formats()->SetNullString(kNull);
        // unrtf's HTML keeps the characters beyond code page 1252 (as references).
        const ToolRun r = RunTool(QStringLiteral("unrtf"), {QStringLiteral("--html"), Run(rtf, QStringLiteral("kinds.rtf"))});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        const QString text = Squeezed(QTextDocumentFragment::fromHtml(QString::fromUtf8(r.out)).toPlainText());
        for (int row = 0; row < rows.size(); ++row)
            for (int c = 0; c < names.size(); ++c)
                EXPECT_TRUE(text.contains(Squeezed(rows[row][c].value_or(kNull))))
                    << "rtf row " << row << " " << names[c].toStdString() << ": " << rows[row][c].value_or(kNull).left(80).toStdString();
    }
    {
        TZorbexPDF pdf;
        pdf.Formats()->MakeExact();
        pdf.Formats()->SetNullString(kNull);
        const ToolRun r = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), QStringLiteral("-enc"), QStringLiteral("UTF-8"),
                                                                 Run(pdf, QStringLiteral("kinds.pdf")), QStringLiteral("-")});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        const QString text = Squeezed(QString::fromUtf8(r.out));
        // The 10,000-character texts go on over pages, between the pages of the other columns:
        // every word of them, every piece of the run without blanks ("u0000u0001..."), and of the
        // text with emoji, whose lines break also between CJK characters and emoji, every number
        // and every emoji.
        const QString longText = TenThousandCharacters(), emojiText = TenThousandCharactersWithEmoji();
        static const QRegularExpression piece(QStringLiteral("(?=u\\d{4})"));
        for (const QString &word : longText.split(QRegularExpression(QStringLiteral(" ")), Qt::SkipEmptyParts))
            for (const QString &part : word.split(piece, Qt::SkipEmptyParts))
                EXPECT_TRUE(text.contains(part)) << "pdf: " << part.toStdString();
        for (int i = 0; i < 625; ++i)
            EXPECT_TRUE(text.contains(QStringLiteral("Ж%1").arg(i, 4, 10, QLatin1Char('0')))) << "pdf: word " << i;
        EXPECT_EQ(text.count(QStringLiteral("😀")), emojiText.count(QStringLiteral("😀")) + 1) << "and one in row 4";
        for (int row = 0; row < rows.size(); ++row)
            for (int c = 0; c < names.size(); ++c)
                EXPECT_TRUE(rows[row][c] == longText || rows[row][c] == emojiText ||
                            text.contains(Squeezed(rows[row][c].value_or(kNull))))
                    << "pdf row " << row << " " << names[c].toStdString() << ": " << rows[row][c].value_or(kNull).left(80).toStdString();
    }
}

} // namespace
