// A server table with numbers, dates, NULLs and texts in and outside the standard encoding,
// exported to PDF and read back by pdftotext.
#include "export/ZorbexPDF.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbQueryDataSet.h"
#include "platform/db/DbSession.h"
#include "tests/export/TextExportFixtures.h"
#include "tests/support/DbTestSupport.h"
#include "platform/classes/FloatFormat.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace tidewell::test;

TEST(PdfServerValues, TableReadsBackComplete)
{
    TestDatabase db;
    DbConnection connection;
    ConfigureConnection(connection, db.name());
    DbSession session{&connection};
    DbQueryDataSet set{&session};
    db.exec(QStringLiteral("CREATE TABLE v (id INT PRIMARY KEY, price DECIMAL(8,2), born DATE, txt VARCHAR(40)) "
                           "DEFAULT CHARSET utf8mb4"));
    const QStringList texts = {QStringLiteral("a(b\\c"), QStringLiteral("Müller €"), QStringLiteral("Żółć"),
                               QStringLiteral("Жук"), QStringLiteral("αβγ")};
    for (int i = 0; i < texts.size(); ++i)
        db.exec(QStringLiteral("INSERT INTO v VALUES (%1, %1.25, '2024-0%1-1%1', X'%2')")
                    .arg(i + 1)
                    .arg(QString::fromLatin1(texts[i].toUtf8().toHex())));
    db.exec(QStringLiteral("INSERT INTO v VALUES (6, NULL, NULL, NULL)"));
    set.SetSQL(QStringLiteral("SELECT * FROM v ORDER BY id"));
    set.Open();

    TZorbexPDF pdf;
    pdf.SetDataSet(&set);
    pdf.Formats()->SetNullString(QStringLiteral("(null)"));
    pdf.Formats()->SetFloatFormat(QStringLiteral("0.00"));
    pdf.Formats()->SetDateFormat(QStringLiteral("yyyy-MM-dd"));
    const QString path = ExportInto(pdf, FreshDir(QStringLiteral("pdf-server")), QStringLiteral("v.pdf"));
    const ToolRun check = RunTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), path});
    EXPECT_EQ(check.code, 0) << check.out.toStdString();
    const ToolRun text = RunTool(QStringLiteral("pdftotext"),
                                 {QStringLiteral("-raw"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), path,
                                  QStringLiteral("-")});
    ASSERT_EQ(text.code, 0) << text.err.toStdString();
    QStringList expected = {QStringLiteral("id price born txt")};
    for (int i = 0; i < texts.size(); ++i)
        expected << QStringLiteral("%1 %1.25 2024-0%1-1%1 %2").arg(i + 1).arg(texts[i]);
    expected << QStringLiteral("6 (null) (null) (null)");
    EXPECT_EQ(QString::fromUtf8(text.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(0, 7), expected);
}

// A 10,000-character text goes on over the pages it needs, every character in order, its row's
// other cells on the first of them; BIGINT extremes, DOUBLE's largest (in exponent form, as the
// grid shows it) and a DECIMAL(30,10) stay whole words in columns as wide as their widest value;
// no word lies below a page's margin.
TEST(PdfServerValues, ALongTextGoesOnOverPagesAndNumbersStayWhole)
{
    TestDatabase db;
    DbConnection connection;
    ConfigureConnection(connection, db.name());
    DbSession session{&connection};
    DbQueryDataSet set{&session};
    db.exec(QStringLiteral("CREATE TABLE v (id INT, big BIGINT, dbl DOUBLE, de DECIMAL(30,10), txt TEXT) "
                           "DEFAULT CHARSET utf8mb4"));
    const QString text = TenThousandCharacters();
    db.exec(QStringLiteral("INSERT INTO v VALUES (1, -9223372036854775808, 1.7976931348623157e308, "
                           "-12345678901234567890.1234567890, '%1'), "
                           "(2, 9223372036854775807, -0.000000000325, 0.0000000001, 'short')")
                .arg(text));
    set.SetSQL(QStringLiteral("SELECT * FROM v ORDER BY id"));
    set.Open();

    TZorbexPDF pdf;
    pdf.SetDataSet(&set);
    TStringList fields({"id", "big", "dbl", "de", "txt"});
    pdf.SetExportedFields(&fields);
    const QString path = ExportInto(pdf, FreshDir(QStringLiteral("pdf-long")), QStringLiteral("v.pdf"));
    const ToolRun check = RunTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), path});
    EXPECT_EQ(check.code, 0) << check.out.toStdString();
    const ToolRun raw = RunTool(QStringLiteral("pdftotext"),
                                {QStringLiteral("-raw"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), path,
                                 QStringLiteral("-")});
    ASSERT_EQ(raw.code, 0) << raw.err.toStdString();
    const QStringList pages = QString::fromUtf8(raw.out).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    ASSERT_GE(pages.size(), 3);
    // The columns beyond the page's width stand on pages of their own beside each page of the
    // others; each page begins with the caption row of its columns. The pages of the text's column
    // hold it in order; pages of the other columns where the text only goes on are left out.
    const QStringList groups = {QStringLiteral("id big dbl"), QStringLiteral("de txt")};
    QString all, ofText;
    for (const QString &page : pages) {
        QStringList lines = page.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        EXPECT_TRUE(groups.contains(lines.value(0))) << lines.value(0).toStdString();
        all += lines.mid(1).join(QLatin1Char(' ')) + QLatin1Char(' ');
        if (lines.value(0) == groups.last())
            ofText += lines.mid(1).join(QLatin1Char(' ')) + QLatin1Char(' ');
    }
    EXPECT_EQ(pages.filter(QRegularExpression(QStringLiteral("^id big dbl\n"))).size(), 2) << "the first page and that of row 2";
    const QStringList words = all.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &number : {QStringLiteral("-9,223,372,036,854,775,808"), QStringLiteral("9,223,372,036,854,775,807"),
                                  QStringLiteral("1.7976931348623157E+308"), QStringLiteral("-3.25E-10"),
                                  QStringLiteral("-12,345,678,901,234,567,890.12"), QStringLiteral("1E-10")})
        EXPECT_TRUE(words.contains(number)) << number.toStdString() << " in " << all.left(300).toStdString();
    QString squeezed = ofText;
    squeezed.remove(QRegularExpression(QStringLiteral("\\s")));
    QString expected = text;
    expected.remove(QLatin1Char(' '));
    EXPECT_TRUE(squeezed.contains(expected)) << squeezed.size();
    EXPECT_EQ(squeezed.count(QStringLiteral("w0000")), 1);

    // Every word within the page's print box.
    const ToolRun boxes = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    ASSERT_EQ(boxes.code, 0);
    static const QRegularExpression word(QStringLiteral("<word xMin=\"[\\d.]+\" yMin=\"([\\d.]+)\" xMax=\"[\\d.]+\" yMax=\"([\\d.]+)\""));
    const TPDFBox box = pdf.LayoutBox();
    int seen = 0;
    for (auto m = word.globalMatch(QString::fromUtf8(boxes.out)); m.hasNext(); ++seen) {
        const auto w = m.next();
        // pdftotext measures from the page's top: the print box spans 841 - Top to 841 - Bottom.
        EXPECT_LE(w.captured(2).toDouble(), 841 - box.Bottom + 1);
        EXPECT_GE(w.captured(1).toDouble(), 841 - box.Top - 12);
    }
    EXPECT_GT(seen, 1300);
}
