// A server table with numbers, dates, NULLs and texts in and outside the standard encoding,
// exported to PDF and read back by pdftotext.
#include "export/ZorbexPDF.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbQueryDataSet.h"
#include "platform/db/DbSession.h"
#include "tests/export/TextExportFixtures.h"
#include "tests/support/DbTestSupport.h"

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
