// The LaTeX export: the preamble's forms, escaping, code pages, and files that pdflatex compiles
// with every column within the line.
#include "export/ZorbexLaTeX.h"
#include "platform/classes/FloatFormat.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbQueryDataSet.h"
#include "platform/db/DbSession.h"
#include "tests/export/TextExportFixtures.h"
#include "tests/support/DbTestSupport.h"

#include <QDate>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace tidewell::test;

namespace {

class LaTeXExport : public ::testing::Test
{
protected:
    LaTeXExport()
    {
        set.AddFieldDef(QStringLiteral("Name"), DbFieldType::String, 60);
        set.AddFieldDef(QStringLiteral("Qty"), DbFieldType::Integer);
        set.Open();
        set.AppendRecord({QStringLiteral("Café"), 5});
        set.First();
        tex.SetDataSet(&set);
    }

    QByteArray Run(const QString &name = QStringLiteral("out.tex"))
    {
        path = ExportInto(tex, FreshDir(QStringLiteral("latex")), name);
        return ReadAll(path);
    }
    QStringList RunLines() { return CrLfLines(QString::fromUtf8(Run())); }

    DbMemDataSet set;
    TZorbexLaTeX tex;
    QString path;
};

// pdflatex on File in Folder, stopping at the first error.
ToolRun PdfLatex(const QString &Folder, const QString &File)
{
    return RunTool(QStringLiteral("pdflatex"),
                   {QStringLiteral("-interaction=nonstopmode"), QStringLiteral("-halt-on-error"),
                    QStringLiteral("-no-shell-escape"), File},
                   Folder);
}

// pdflatex's log of a run tells of no box wider than its line by more than a point.
void ExpectNoOverfullBox(const QString &LogPath)
{
    const QString log = QString::fromUtf8(ReadAll(LogPath));
    static const QRegularExpression overfull(QStringLiteral("Overfull \\\\hbox \\(([\\d.]+)pt too wide\\)"));
    for (auto m = overfull.globalMatch(log); m.hasNext();) {
        const auto o = m.next();
        EXPECT_LE(o.captured(1).toDouble(), 1.0) << o.captured(0).toStdString();
    }
}

} // namespace

TEST_F(LaTeXExport, TheDocumentOfTheDefaultsInCodePage1252)
{
    tex.Options()->SetCodePage(1252);
    EXPECT_EQ(Run(), Golden(QStringLiteral("latex-cp1252.tex")));
}

TEST_F(LaTeXExport, PdflatexCompilesTheEscapedValues)
{
    set.EmptyTable();
    set.AppendRecord({QStringLiteral("50% off"), 1});
    set.AppendRecord({QStringLiteral("a<b and c>d"), 2});
    set.AppendRecord({QStringLiteral("x^2 and a~b"), 3});
    set.AppendRecord({QStringLiteral("#1 $5 & {x} a_b c\\d"), 4});
    set.AppendRecord({QStringLiteral("café Größe"), 5});
    set.AppendRecord({QStringLiteral("first\r\n\r\nsecond"), 6});
    set.First();
    TStringList header({"Stock list"}), footer({"Total: 21"});
    tex.SetHeader(&header);
    tex.SetFooter(&footer);
    TStringList preamble({"\\setlength{\\parindent}{0pt}"});
    tex.SetPreambula(&preamble);
    for (int codePage : {1252, 65001}) {
        SCOPED_TRACE(codePage);
        tex.Options()->SetCodePage(codePage);
        const QByteArray bytes = Run();
        EXPECT_TRUE(bytes.contains(codePage == 1252 ? "caf\xE9 Gr\xF6\xDF" "e" : "caf\xC3\xA9 Gr\xC3\xB6\xC3\x9F" "e"));
        EXPECT_TRUE(bytes.contains("x\\^{}2 and a\\~{}b & \\twr 3"));
        // The underscore is drawn as a rule, which pdftotext does not read back.
        EXPECT_TRUE(bytes.contains("\\#1 \\$5 \\& \\{x\\} a\\_b c$\\backslash$d & \\twr 4"));
        const QString folder = QFileInfo(path).absolutePath();
        const ToolRun latex = PdfLatex(folder, QStringLiteral("out.tex"));
        ASSERT_EQ(latex.code, 0) << latex.out.toStdString();
        const ToolRun text = RunTool(QStringLiteral("pdftotext"), {folder + QStringLiteral("/out.pdf"), QStringLiteral("-")});
        ASSERT_EQ(text.code, 0) << text.err.toStdString();
        // Words in order; a text column keeps the paragraphs of a value apart.
        const QString pdf = QString::fromUtf8(text.out).simplified();
        for (const QString &expected :
             {QStringLiteral("Stock list"), QStringLiteral("50% off"), QStringLiteral("a<b and c>d"),
              QStringLiteral("xˆ2 and a˜b"), QStringLiteral("#1 $5 & {x} a"), QStringLiteral("b c\\d"),
              QStringLiteral("first second"),
              QStringLiteral("Total: 21")})
            EXPECT_TRUE(pdf.contains(expected)) << expected.toStdString() << " in " << pdf.toStdString();
        // The circumflex stands beside the 2, not on it; the accented letters come through.
        EXPECT_FALSE(pdf.contains(QStringLiteral("2\u0302")));
        EXPECT_TRUE(pdf.normalized(QString::NormalizationForm_C).contains(QStringLiteral("café Größe")));
    }
}

TEST_F(LaTeXExport, ThePreambleFollowsTheOptions)
{
    // The system's code page is UTF-8, also for a value below 1.
    EXPECT_EQ(tex.Options()->CodePage(), 65001);
    for (int value : {0, -5}) {
        tex.Options()->SetCodePage(1250);
        tex.Options()->SetCodePage(value);
        EXPECT_EQ(tex.Options()->CodePage(), 65001);
    }
    TStringList preamble({"\\usepackage{array}", "\\setlength{\\parindent}{0pt}"});
    tex.SetPreambula(&preamble);
    TStringList header({"Heading & co"});
    tex.SetHeader(&header);
    QStringList lines = RunLines();
    EXPECT_EQ(lines.mid(0, 2), (QStringList{"\\documentclass[a4paper]{article}", "\\usepackage[utf8]{inputenc}"}));
    // The preamble's own lines, then the extra ones before the document begins.
    const qsizetype begin = lines.indexOf(QStringLiteral("\\begin{document}"));
    ASSERT_GT(begin, 4);
    EXPECT_EQ(lines.mid(begin - 3, 7), (QStringList{"\\usepackage{array}", "\\setlength{\\parindent}{0pt}", "",
                                                    "\\begin{document}", "", "Heading & co", "\\par\\bigskip"}));
    for (const char *line : {"\\usepackage[english]{babel}", "\\usepackage{longtable}", "\\usepackage[T1]{fontenc}"})
        EXPECT_TRUE(lines.mid(0, begin).contains(QString::fromLatin1(line))) << line;
    // Texts set ragged on the left, numbers on the right.
    const qsizetype captions = lines.indexOf(QStringLiteral("\\twl Name & \\twl Qty"));
    EXPECT_EQ(lines.mid(captions, 5),
              (QStringList{"\\twl Name & \\twl Qty", "\\\\", "\\hline", "\\endhead", "\\twl Café & \\twr 5"}));

    // LaTeX 2.09 has no packages and no extra preamble lines.
    tex.Options()->SetLaTeXVersion(LaTeX209);
    tex.Options()->SetDocumentStyle(dsBook);
    tex.Options()->SetDocumentParams(QString());
    tex.SetHeader(nullptr);
    EXPECT_EQ(RunLines().mid(0, 4), (QStringList{"\\documentstyle{book}", "\\begin{document}", "", "\\par\\bigskip"}));
    // Its table, a tabular in a paragraph of its own, fits the line as well.
    const ToolRun old = RunTool(QStringLiteral("pdflatex"), {QStringLiteral("-interaction=nonstopmode"), path},
                                QFileInfo(path).absolutePath());
    EXPECT_EQ(old.code, 0) << old.out.right(2000).toStdString();
    EXPECT_FALSE(old.out.contains("Overfull")) << old.out.toStdString();

    // Russian among the languages adds "\Rus" after the document begins.
    tex.Options()->SetLaTeXVersion(LaTeX2e);
    tex.Options()->SetLanguages(QStringLiteral("russian,english"));
    tex.SetPreambula(nullptr);
    lines = RunLines();
    EXPECT_EQ(lines.value(0), QStringLiteral("\\documentclass{book}"));
    EXPECT_TRUE(lines.contains(QStringLiteral("\\usepackage[russian,english]{babel}")));
    EXPECT_EQ(lines.value(lines.indexOf(QStringLiteral("\\begin{document}")) + 1), QStringLiteral("\\Rus"));

    // Assigning options copies all five.
    TLaTeXOptions copy;
    copy.Assign(tex.Options());
    EXPECT_EQ(copy.LaTeXVersion(), LaTeX2e);
    EXPECT_EQ(copy.DocumentStyle(), dsBook);
    EXPECT_EQ(copy.DocumentParams(), QString());
    EXPECT_EQ(copy.Languages(), QStringLiteral("russian,english"));
    copy.SetCodePage(1251);
    tex.SetOptions(&copy);
    EXPECT_EQ(tex.Options()->CodePage(), 1251);
}

TEST_F(LaTeXExport, CodePagesConvertOrRefuse)
{
    set.EmptyTable();
    set.AppendRecord({QStringLiteral("Жук"), 2});
    set.First();
    tex.Options()->SetCodePage(1251);
    const QByteArray bytes = Run();
    EXPECT_TRUE(bytes.contains("\\usepackage[cp1251]{inputenc}"));
    // Cyrillic in its font encoding (T2A), the letters in the code page.
    EXPECT_TRUE(bytes.contains("\\twcyr{\xC6\xF3\xEA} & \\twr 2"));

    tex.Options()->SetCodePage(1252);
    try {
        Run();
        ADD_FAILURE() << "no exception";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("The character \"Ж\" (U+0416) in column \"Name\" cannot be written in code page 1252"));
    }
    TStringList captions({"Qty=Menge €"}), footer({"Σ"});
    tex.SetCaptions(&captions);
    tex.SetFooter(&footer);
    set.EmptyTable();
    set.AppendRecord({QStringLiteral("Café"), 5});
    set.First();
    try {
        Run();
        ADD_FAILURE() << "no exception";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("The character \"Σ\" (U+03A3) in the footer cannot be written in code page 1252"));
    }
    tex.Options()->SetCodePage(12345);
    EXPECT_THROW(
        {
            try {
                Run();
            } catch (const Exception &e) {
                EXPECT_EQ(e.Message(), QStringLiteral("Code page 12345 is not known"));
                throw;
            }
        },
        Exception);
}

// A table of awkward values: numbers at their extremes, a 10,000-character text, dates, Cyrillic
// and a row of NULLs. pdflatex sets it without a box wider than its line by more than a point:
// text columns wrap within widths that fit the line, the columns beyond the line go into a
// further table, the long text goes on in rows of its own. Every column's values read back.
TEST(LaTeXServerValues, TheAwkwardTableFitsTheLine)
{
    TestDatabase db;
    DbConnection connection;
    ConfigureConnection(connection, db.name());
    DbSession session{&connection};
    DbQueryDataSet set{&session};
    db.exec(QStringLiteral("CREATE TABLE v (id INT, big BIGINT, dbl DOUBLE, de DECIMAL(30,10), d DATE, dt DATETIME, "
                           "name VARCHAR(40), txt TEXT, fl FLOAT, word VARCHAR(60)) DEFAULT CHARSET utf8mb4"));
    const QString text = TenThousandCharacters();
    db.exec(QStringLiteral("INSERT INTO v VALUES "
                           "(1, -9223372036854775808, 1.7976931348623157e308, -12345678901234567890.1234567890, "
                           "'1850-03-07', '2024-01-15 10:30:45', 'Жук и Щука', '%1', -0.000000000325, "
                           "'Donaudampfschifffahrtsgesellschaftskapitaen'), "
                           "(2, 9223372036854775807, -2.2250738585072014e-308, 0.0000000001, '2024-02-29', "
                           "'1999-12-31 23:59:59', 'say \"hi\" & {x} 50%', 'short', 3.5, 'a_b'), "
                           "(3, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL)")
                .arg(text));
    set.SetSQL(QStringLiteral("SELECT * FROM v ORDER BY id"));
    set.Open();

    TZorbexLaTeX tex;
    tex.SetDataSet(&set);
    TStringList all({"id", "big", "dbl", "de", "d", "dt", "name", "txt", "fl", "word"});
    tex.SetExportedFields(&all);
    tex.Formats()->SetNullString(QStringLiteral("(null)"));
    tex.Formats()->SetDateFormat(QStringLiteral("yyyy-mm-dd"));
    tex.Formats()->SetDateTimeFormat(QStringLiteral("dd/mm/yyyy hh:nn:ss"));
    // Without page numbers, which would stand among the text's pieces.
    TStringList preamble({"\\pagestyle{empty}"});
    tex.SetPreambula(&preamble);
    const QString folder = FreshDir(QStringLiteral("latex-awkward"));
    ExportInto(tex, folder, QStringLiteral("v.tex"));
    const ToolRun latex = PdfLatex(folder, QStringLiteral("v.tex"));
    ASSERT_EQ(latex.code, 0) << latex.out.right(3000).toStdString();
    ExpectNoOverfullBox(folder + QStringLiteral("/v.log"));
    // In the order the file draws them: cell by cell.
    const ToolRun pdf = RunTool(QStringLiteral("pdftotext"),
                                {QStringLiteral("-raw"), folder + QStringLiteral("/v.pdf"), QStringLiteral("-")});
    ASSERT_EQ(pdf.code, 0);
    const QString out = QString::fromUtf8(pdf.out);
    const QStringList words = out.simplified().split(QLatin1Char(' '));
    // Numbers the float format would show as 0.00, or spread over hundreds of digits, in
    // exponent form.
    for (const char *value : {"-9,223,372,036,854,775,808", "9,223,372,036,854,775,807", "-12,345,678,901,234,567,890.12",
                              "1E-10", "-3.25E-10", "-2.2250738585072014E-308", "1850-03-07", "2024-02-29", "15/01/2024",
                              "10:30:45", "31/12/1999", "23:59:59", "Жук", "Щука", "\"hi\"", "50%", "{x}", "short", "a_b",
                              "(null)"})
        EXPECT_TRUE(words.contains(QString::fromUtf8(value))) << value;
    // The widest numbers stay whole words; the long word may break only as a last resort.
    EXPECT_TRUE(words.contains(QStringLiteral("1.7976931348623157E+308")));
    // The text's pieces in order: the words of its characters only (the other cells of its row
    // and the caption rows heading each page stand among them).
    QString pieces;
    static const QRegularExpression ofText(QStringLiteral("^[wu0-9]+$"));
    for (const QString &word : words)
        if (ofText.match(word).hasMatch())
            pieces += word;
    QString expected = text;
    expected.remove(QLatin1Char(' '));
    EXPECT_TRUE(pieces.contains(expected)) << pieces.left(200).toStdString();
    QString squeezed = out;
    squeezed.remove(QRegularExpression(QStringLiteral("\\s")));
    EXPECT_TRUE(squeezed.contains(QStringLiteral("Donaudampfschifffahrtsgesellschaftskapitaen")));
}

// The awkward table with every kind of text: NULL and '', quotes, tabs and line breaks, Cyrillic,
// CJK and emoji, a 10,000-character text, number extremes and dates. pdflatex sets it without a
// box wider than the line by more than a point; the characters its fonts lack are printed as "?",
// kept in the file, and named once per column, with their count, in the run's notes.
TEST(LaTeXServerValues, TheAwkwardTableOfEveryTextFitsAndNamesWhatItCannotPrint)
{
    TestDatabase db;
    DbConnection connection;
    ConfigureConnection(connection, db.name());
    DbSession session{&connection};
    DbQueryDataSet set{&session};
    db.exec(QStringLiteral("CREATE TABLE v (id INT, txt TEXT, big BIGINT, de DECIMAL(30,10), fl FLOAT, dbl DOUBLE, "
                           "dt DATETIME(6), t TIME(6), other VARCHAR(20)) DEFAULT CHARSET utf8mb4"));
    db.exec(QStringLiteral("SET SESSION sql_mode = ''"));
    db.exec(QStringLiteral(
                "INSERT INTO v VALUES "
                "(1, NULL, -9223372036854775808, 99999999999999999999.9999999999, 1e-30, 1.7976931348623157e308, "
                "'9999-12-31 23:59:59.999999', '-838:59:59', '日本語'), "
                "(2, '', 9223372036854775807, -0.0000000001, -3.40282e38, 2.2250738585072014e-308, "
                "'1850-03-04 05:06:07', '00:00:00', 'ok'), "
                "(3, 'say \"hi\", it''s', 0, 0, 0, 0, '0000-00-00 00:00:00', '12:34:56.5', NULL), "
                "(4, CONCAT('tab', CHAR(9), 'here', CHAR(13), CHAR(10), 'line', CHAR(10), CHAR(10), 'two'), 1, 1, 1, 1, "
                "NULL, NULL, '😀'), "
                "(5, 'Привет, мир', NULL, NULL, NULL, NULL, NULL, NULL, NULL), "
                "(6, '中文テキスト 😀 emoji 中', NULL, NULL, NULL, NULL, NULL, NULL, NULL), "
                "(7, '%1', NULL, NULL, NULL, NULL, NULL, NULL, NULL)")
                .arg(TenThousandCharacters()));
    set.SetSQL(QStringLiteral("SELECT * FROM v ORDER BY id"));
    set.Open();

    TZorbexLaTeX tex;
    tex.SetDataSet(&set);
    TStringList all({"id", "txt", "big", "de", "fl", "dbl", "dt", "t", "other"});
    tex.SetExportedFields(&all);
    tex.Formats()->SetNullString(QStringLiteral("(null)"));
    const QString folder = FreshDir(QStringLiteral("latex-every-text"));
    const QString path = ExportInto(tex, folder, QStringLiteral("v.tex"));
    const QString source = QString::fromUtf8(ReadAll(path));
    for (const char *kept : {"中文テキスト", "😀", "日本語", "Привет"})
        EXPECT_TRUE(source.contains(QString::fromUtf8(kept))) << kept;

    // Once per column: how many characters, and each of them once.
    const QStringList notes = tex.Notes();
    ASSERT_EQ(notes.size(), 2) << notes.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(notes[0], QString::fromUtf8("The LaTeX document's fonts cannot print 4 characters of column “other”: "
                                          "“日” (U+65E5), “本” (U+672C), “語” (U+8A9E), “😀” (U+1F600). pdflatex prints “?” "
                                          "for each."));
    EXPECT_EQ(notes[1], QString::fromUtf8("The LaTeX document's fonts cannot print 8 characters of column “txt”: "
                                          "“中” (U+4E2D) ×2, “文” (U+6587), “テ” (U+30C6), “キ” (U+30AD), “ス” (U+30B9), "
                                          "“ト” (U+30C8), “😀” (U+1F600). pdflatex prints “?” for each."));

    const ToolRun latex = PdfLatex(folder, QStringLiteral("v.tex"));
    ASSERT_EQ(latex.code, 0) << latex.out.right(3000).toStdString();
    ExpectNoOverfullBox(folder + QStringLiteral("/v.log"));
    const ToolRun pdf = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"),
                                                             folder + QStringLiteral("/v.pdf"), QStringLiteral("-")});
    ASSERT_EQ(pdf.code, 0);
    const QString out = QString::fromUtf8(pdf.out);
    EXPECT_FALSE(out.contains(QStringLiteral("[U+"))) << "no code point runs";
    for (const char *value : {"??????", "Привет, мир", "\"hi\",", "-9,223,372,036,854,775,808", "1E-30",
                              "1.7976931348623157E+308", "-3.40282E+38", "2.2250738585072014E-308", "(null)"})
        EXPECT_TRUE(out.contains(QString::fromUtf8(value))) << value << "\n" << out.left(3000).toStdString();
}

// Short text columns beside a long one (a BINARY(4) beside a TEXT): each is at least as wide as
// the words it cannot break ("Null", its caption, "0x00010203"), so pdflatex sets the document
// without a single overfull box.
TEST(LaTeXLayout, ShortTextColumnsBesideALongOneAreWideEnoughForTheirWords)
{
    DbMemDataSet set;
    set.AddFieldDef(QStringLiteral("id"), DbFieldType::Integer);
    set.AddFieldDef(QStringLiteral("txt"), DbFieldType::String, 10000);
    set.AddFieldDef(QStringLiteral("bin4"), DbFieldType::String, 4);
    set.AddFieldDef(QStringLiteral("vb"), DbFieldType::String, 16);
    set.AddFieldDef(QStringLiteral("e"), DbFieldType::String, 1);
    set.AddFieldDef(QStringLiteral("b"), DbFieldType::String, 1);
    set.AddFieldDef(QStringLiteral("other"), DbFieldType::String, 200);
    set.AddFieldDef(QStringLiteral("d"), DbFieldType::Date);
    set.Open();
    for (int r = 0; r < 50; ++r) {
        if (r % 2)
            set.AppendRecord({r, QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()});
        else
            set.AppendRecord({r, TenThousandCharacters().left(300 * (r % 7 + 1)), QStringLiteral("0x00010203"),
                              QStringLiteral("0x0A0D"), QStringLiteral("a"), QStringLiteral("1"),
                              QStringLiteral("some words of text"), QDate(1850, 3, 4)});
    }
    set.First();
    TZorbexLaTeX tex;
    tex.SetDataSet(&set);
    tex.Formats()->SetNullString(QStringLiteral("Null"));
    tex.Formats()->SetDateFormat(QStringLiteral("yyyy-mm-dd"));
    tex.Options()->SetCodePage(65001);
    const QString folder = FreshDir(QStringLiteral("latex-short-columns"));
    ExportInto(tex, folder, QStringLiteral("t.tex"));
    const ToolRun latex = PdfLatex(folder, QStringLiteral("t.tex"));
    ASSERT_EQ(latex.code, 0) << latex.out.right(3000).toStdString();
    const QString log = QString::fromUtf8(ReadAll(folder + QStringLiteral("/t.log")));
    EXPECT_EQ(log.count(QStringLiteral("Overfull \\hbox")), 0) << log.right(4000).toStdString();
    const ToolRun pdf = RunTool(QStringLiteral("pdftotext"), {folder + QStringLiteral("/t.pdf"), QStringLiteral("-")});
    ASSERT_EQ(pdf.code, 0);
    EXPECT_GE(QString::fromUtf8(pdf.out).count(QStringLiteral("Null")), 25 * 7);
    EXPECT_TRUE(QString::fromUtf8(pdf.out).contains(QStringLiteral("0x00010203")));
}
