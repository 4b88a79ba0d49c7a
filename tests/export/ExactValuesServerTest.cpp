// One server table of awkward values exported to every target with each component's own defaults,
// each file read back by a reader of its own (Python's csv and xml.etree, python3-dbfread,
// python3-xlrd, html.parser, pdftotext, pdflatex, unrtf): data-exchange targets carry the server's
// exact text, NULL told apart from every string; presentation targets carry every value after
// their display format.
#include "export/ZorbexASCII.h"
#include "export/ZorbexClipboard.h"
#include "export/ZorbexDBF.h"
#include "export/ZorbexHTML.h"
#include "export/ZorbexLaTeX.h"
#include "export/ZorbexPDF.h"
#include "export/ZorbexRTF.h"
#include "export/ZorbexXLS.h"
#include "export/ZorbexXML.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbQueryDataSet.h"
#include "platform/db/DbSession.h"
#include "tests/export/MarkupExportFixtures.h"
#include "tests/export/XlsExportFixtures.h"
#include "tests/support/DbTestSupport.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <cmath>
#include <optional>

using namespace tidewell::test;
using namespace tidewell::test::xlsout;

namespace {

// Column by column: the name and the SQL that reads its value as the server writes it as text.
const QStringList kColumns = {"id", "txt", "big", "ubig", "dec30", "fl", "dbl", "d", "dt", "t", "bits", "en"};

class ExactValues : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ConfigureConnection(connection, db.name());
        db.exec(QStringLiteral(
            "CREATE TABLE awk (id INT PRIMARY KEY, txt VARCHAR(60), big BIGINT, ubig BIGINT UNSIGNED, "
            "dec30 DECIMAL(30,10), fl FLOAT, dbl DOUBLE, d DATE, dt DATETIME, t TIME, bits BIT(8), "
            "en ENUM('','x','y')) DEFAULT CHARSET utf8mb4"));
        db.exec(QStringLiteral("SET SESSION sql_mode = ''"));
        db.exec(QStringLiteral(
            "INSERT INTO awk VALUES "
            "(1, NULL, 9223372036854775807, 18446744073709551615, 12345678901234567890.1234567890, -1.5e-10, "
            "1.7976931348623157e308, '1899-12-31', '1850-03-04 05:06:07', '-838:59:59', b'10100101', ''),"
            "(2, 'Null', -9223372036854775808, 0, -0.0000000001, 1e30, 0.1, '2024-01-15', '2024-01-15 10:30:00', "
            "'12:34:56', b'0', 'x'),"
            "(3, '', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL),"
            "(4, 'a \"quoted\", text;|with separators', 42, 7, 2.5, 3.25, -0.5, '0001-01-01', "
            "'9999-12-31 23:59:59', '00:00:00', b'1', 'y'),"
            "(5, CONCAT('tab', CHAR(9), 'here'), NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL),"
            "(6, CONCAT('line1', CHAR(10), 'line2'), NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL),"
            "(7, '007', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL),"
            "(8, 'Привет, мир', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL),"
            "(9, '中文テキスト', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL),"
            "(10, '😀 emoji', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL)"));
        set.SetSQL(QStringLiteral("SELECT * FROM awk ORDER BY id"));
        set.Open();
        // The server's own text of every value (BIT as its number); nullopt for NULL.
        DbQuery q(&session);
        q.Open(QStringLiteral("SELECT id, txt, big, ubig, dec30, fl, dbl, d, dt, t, bits + 0, en FROM awk ORDER BY id"));
        for (; !q.Eof(); q.Next()) {
            QList<std::optional<QString>> row;
            for (int c = 0; c < q.FieldCount(); ++c)
                row << (q.IsNull(c) ? std::nullopt : std::optional<QString>(q.AsString(c)));
            server << row;
        }
        folder = FreshDir(QStringLiteral("exact-values"));
    }

    // The server's text of row r, column c, or Null when it is NULL.
    QString Value(int R, int C, const QString &Null = QString()) const { return server[R][C].value_or(Null); }
    bool IsNull(int R, int C) const { return !server[R][C].has_value(); }

    template <class Export> QString Run(Export &E, const QString &Name)
    {
        set.First();
        E.SetDataSet(&set);
        return ExportInto(E, folder, Name);
    }

    TestDatabase db;
    DbConnection connection;
    DbSession session{&connection};
    DbQueryDataSet set{&session};
    QList<QList<std::optional<QString>>> server;
    QString folder;
};

TEST_F(ExactValues, DataExchangeTargetsCarryTheServersTextAndTellNullApart)
{
    ASSERT_EQ(server.size(), 10);
    EXPECT_EQ(Value(0, 10), QStringLiteral("165"));

    // CSV: Python's csv module reads every value back; NULL is an empty unquoted field, '' a quoted one.
    {
        TZorbexASCII csv;
        csv.SetExportType(etCSV);
        csv.SetCSVComma(QLatin1Char(','));
        const QString path = Run(csv, QStringLiteral("awk.csv"));
        const QList<QStringList> rows = ReadCsv(path, QStringLiteral(","), QStringLiteral("\""));
        ASSERT_EQ(rows.size(), 11);
        EXPECT_EQ(rows[0], kColumns);
        for (int r = 0; r < 10; ++r)
            for (int c = 0; c < kColumns.size(); ++c)
                EXPECT_EQ(rows[r + 1].value(c), Value(r, c)) << "csv row " << r << " " << kColumns[c].toStdString();
        const QStringList lines = CrLfLines(QString::fromUtf8(ReadAll(path)));
        EXPECT_TRUE(lines[1].startsWith(QStringLiteral("\"1\",,"))) << lines[1].toStdString();
        EXPECT_TRUE(lines[2].startsWith(QStringLiteral("\"2\",\"Null\","))) << lines[2].toStdString();
        EXPECT_TRUE(lines[3].startsWith(QStringLiteral("\"3\",\"\",,"))) << lines[3].toStdString();
    }

    // XML: xml.etree reads every attribute back; NULL has none.
    {
        TZorbexXML xml;
        const QString path = Run(xml, QStringLiteral("awk.xml"));
        const QJsonArray rows = ReadXml(path)[QStringLiteral("rows")].toArray();
        ASSERT_EQ(rows.size(), 10);
        for (int r = 0; r < 10; ++r) {
            QStringList expected;
            for (int c = 0; c < kColumns.size(); ++c)
                if (!IsNull(r, c))
                    expected << kColumns[c] + QLatin1Char('=') + Value(r, c);
            EXPECT_EQ(Pairs(rows[r].toArray()), expected) << "xml row " << r;
        }
    }

    // Text (fixed width): one line per row, every value in its column on it.
    {
        TZorbexASCII txt;
        txt.SetExportType(etTXT);
        const QString path = Run(txt, QStringLiteral("awk.txt"));
        const QStringList lines = CrLfLines(QString::fromUtf8(ReadAll(path)));
        ASSERT_EQ(lines.size(), 11);
        for (int r = 0; r < 10; ++r) {
            const QList<uint> line = lines[r + 1].toUcs4();
            int at = 0;
            for (int c = 0; c < kColumns.size(); ++c) {
                const int width = txt.Columns().Items(c)->Width;
                const QString cell = QString::fromUcs4(line.mid(at, width).constData(), line.mid(at, width).size());
                QString expected = Value(r, c);
                expected.replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
                EXPECT_EQ(cell.trimmed(), expected) << "text row " << r << " " << kColumns[c].toStdString();
                at += width + 1;
            }
        }
    }

    // The clipboard, separated by tabs: one line per row, exact values.
    {
        set.First();
        TZorbexClipboard clip;
        clip.SetSeparator(QLatin1Char('\t'));
        clip.SetDataSet(&set);
        clip.Execute();
        const QStringList lines = CrLfLines(QGuiApplication::clipboard()->text());
        ASSERT_EQ(lines.size(), 11);
        for (int r = 0; r < 10; ++r) {
            QStringList expected;
            for (int c = 0; c < kColumns.size(); ++c)
                expected << Value(r, c).replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
            EXPECT_EQ(lines[r + 1], expected.join(QLatin1Char('\t')) + QLatin1Char('\t')) << "clipboard row " << r;
        }
    }

    // DBF: python3-dbfread reads the numbers' own text (floats' in fixed notation) and every other
    // value. A dBASE table's text
    // is in one 8-bit code page, so the rows of other scripts stay out of this one.
    {
        TZorbexDBF dbf;
        set.SetSQL(QStringLiteral("SELECT * FROM awk WHERE id <= 7 ORDER BY id"));
        set.Open();
        const QString path = Run(dbf, QStringLiteral("awk.dbf"));
        const ToolRun r = RunTool(QStringLiteral("/usr/bin/python3"),
                                  {QStringLiteral(TIDEWELL_SOURCE_DIR "/tests/export/read-dbf"), path,
                                   QStringLiteral("raw-numbers")});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        const QJsonArray records = QJsonDocument::fromJson(r.out).object()[QStringLiteral("records")].toArray();
        ASSERT_EQ(records.size(), 7);
        for (int row = 0; row < 7; ++row)
            for (int c = 0; c < kColumns.size(); ++c) {
                const QString got = records[row].toArray()[c].toString();
                const QString col = kColumns[c];
                QString expected;
                if (col == QLatin1String("d"))
                    expected = IsNull(row, c) ? QStringLiteral("None") : Value(row, c);
                else if (QStringList({"id", "big", "ubig", "dec30", "fl", "dbl", "bits"}).contains(col))
                    expected = IsNull(row, c) ? QStringLiteral("None") : Value(row, c);
                else
                    expected = QLatin1Char('"') + Value(row, c) + QLatin1Char('"');
                // Float fields hold their values in fixed notation with the decimals the column
                // needs: the same number as the server's text.
                if ((col == QLatin1String("fl") || col == QLatin1String("dbl")) && !IsNull(row, c))
                    EXPECT_EQ(got.toDouble(), expected.toDouble()) << "dbf row " << row << " " << col.toStdString()
                                                                  << " " << got.toStdString();
                else
                    EXPECT_EQ(got, expected) << "dbf row " << row << " " << col.toStdString();
            }
        // A value the code page cannot hold is refused by name, not written as something else.
        set.SetSQL(QStringLiteral("SELECT txt FROM awk WHERE id = 9"));
        set.Open();
        TZorbexDBF cjk;
        set.First();
        cjk.SetDataSet(&set);
        cjk.SetFileName(folder + QStringLiteral("/cjk.dbf"));
        try {
            cjk.Execute();
            ADD_FAILURE() << "CJK text went into a code page 1252 table";
        } catch (const Exception &e) {
            EXPECT_TRUE(e.Message().contains(QStringLiteral("中"))) << e.Message().toStdString();
        }
    }
}

TEST_F(ExactValues, PresentationTargetsCarryEveryValueAfterTheirDisplayFormat)
{
    // Excel: a number cell holds the double of the server's text; a value a double cannot hold
    // whole is text; BIT is its number.
    {
        TZorbexXLS xls;
        const QString path = Run(xls, QStringLiteral("awk.xls"));
        const auto cells = XlrdCells(Xlrd(path)[QStringLiteral("sheets")].toArray()[0].toObject());
        const auto at = [&](int R, int C) { return cells.count({R + 1, C}) ? cells.at({R + 1, C}) : QJsonArray(); };
        for (int r = 0; r < 10; ++r)
            EXPECT_EQ(at(r, 1).size() ? at(r, 1)[3].toString() : QString(), Value(r, 1)) << "xls text row " << r;
        EXPECT_EQ(at(0, 2)[2].toInt(), 1) << "BIGINT beyond 2^53 stays text";
        EXPECT_EQ(at(0, 2)[3].toString(), Value(0, 2));
        EXPECT_EQ(at(0, 4)[3].toString(), Value(0, 4)) << "a DECIMAL of 30 digits stays text";
        for (const auto &[r, c] : std::initializer_list<std::pair<int, int>>{{0, 5}, {0, 6}, {1, 5}, {1, 6}, {1, 4}, {3, 4}}) {
            EXPECT_EQ(at(r, c)[2].toInt(), 2) << r << "," << c;
            EXPECT_EQ(at(r, c)[3].toDouble(), Value(r, c).toDouble()) << r << "," << c;
        }
        EXPECT_EQ(at(0, 10)[3].toDouble(), 165.0) << "BIT";
        EXPECT_EQ(at(1, 10)[3].toDouble(), 0.0);
    }

    // HTML: every text exactly; NULL an empty cell, "Null" the text.
    {
        TZorbexHTML html;
        const QString path = Run(html, QStringLiteral("awk.htm"));
        const QJsonArray table = ReadHtml(path)[QStringLiteral("tables")].toArray()[0].toArray();
        ASSERT_EQ(table.size(), 11);
        for (int r = 0; r < 10; ++r) {
            QString text = table[r + 1].toArray()[1].toArray()[1].toString();
            text.replace(QStringLiteral("<br>"), QStringLiteral("\n"));
            EXPECT_EQ(text.trimmed(), Value(r, 1).trimmed()) << "html row " << r;
        }
        EXPECT_EQ(table[2].toArray()[1].toArray()[1].toString(), QStringLiteral("Null"));
        EXPECT_NE(table[1].toArray()[1].toArray()[1].toString(), QStringLiteral("Null"));
    }

    // PDF: pdftotext finds every text, CJK and emoji included, and the run notes nothing missing.
    {
        TZorbexPDF pdf;
        const QString path = Run(pdf, QStringLiteral("awk.pdf"));
        EXPECT_TRUE(pdf.Notes().isEmpty()) << pdf.Notes().join(QLatin1Char('\n')).toStdString();
        const ToolRun r = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path,
                                                                 QStringLiteral("-")});
        ASSERT_EQ(r.code, 0);
        const QString text = QString::fromUtf8(r.out);
        for (const QString &value : {QStringLiteral("Привет, мир"), QStringLiteral("中文テキスト"),
                                     QStringLiteral("😀 emoji"), QStringLiteral("007"), QStringLiteral("Null")})
            EXPECT_TRUE(text.contains(value)) << value.toStdString() << "\n" << text.toStdString();
    }

    // LaTeX: pdflatex compiles the file; its PDF holds the Latin and Cyrillic text; the file
    // keeps the CJK and emoji characters, which the PDF shows as "?" and the run's notes name.
    {
        TZorbexLaTeX tex;
        const QString path = Run(tex, QStringLiteral("awk.tex"));
        const QString source = QString::fromUtf8(ReadAll(path));
        EXPECT_TRUE(source.contains(QStringLiteral("中文テキスト")));
        EXPECT_TRUE(source.contains(QStringLiteral("\\begin{longtable}")));
        const ToolRun run = RunTool(QStringLiteral("pdflatex"),
                                    {QStringLiteral("-interaction=nonstopmode"), QStringLiteral("-halt-on-error"),
                                     QStringLiteral("awk.tex")},
                                    folder);
        ASSERT_EQ(run.code, 0) << run.out.right(3000).toStdString();
        const ToolRun text = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"),
                                                                    folder + QStringLiteral("/awk.pdf"), QStringLiteral("-")});
        const QString pdfText = QString::fromUtf8(text.out);
        for (const QString &value : {QStringLiteral("Привет, мир"), QStringLiteral("007"), QStringLiteral("??????"),
                                     QStringLiteral("? emoji")})
            EXPECT_TRUE(pdfText.contains(value)) << value.toStdString() << "\n" << pdfText.toStdString();
        ASSERT_EQ(tex.Notes().size(), 1);
        EXPECT_TRUE(tex.Notes()[0].contains(QStringLiteral("7 characters of column \u201Ctxt\u201D"))) << tex.Notes()[0].toStdString();
    }

    // RTF: unrtf reads the texts back.
    {
        TZorbexRTF rtf;
        const QString path = Run(rtf, QStringLiteral("awk.rtf"));
        const ToolRun r = RunTool(QStringLiteral("unrtf"), {QStringLiteral("--text"), path});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        const QString text = QString::fromUtf8(r.out);
        for (const QString &value : {QStringLiteral("007"), QStringLiteral("Null"),
                                     QStringLiteral("a \"quoted\", text;|with separators")})
            EXPECT_TRUE(text.contains(value)) << value.toStdString() << "\n" << text.toStdString();
    }
}

} // namespace
