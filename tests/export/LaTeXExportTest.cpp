// The LaTeX export: the preamble's forms, escaping, code pages, and files that pdflatex compiles.
#include "export/ZorbexLaTeX.h"
#include "tests/export/TextExportFixtures.h"

#include <QFileInfo>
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
        EXPECT_TRUE(bytes.contains("x\\^{}2 and a\\~{}b & 3"));
        // The underscore is drawn as a rule, which pdftotext does not read back.
        EXPECT_TRUE(bytes.contains("\\#1 \\$5 \\& \\{x\\} a\\_b c$\\backslash$d & 4"));
        const QString folder = QFileInfo(path).absolutePath();
        const ToolRun latex = RunTool(QStringLiteral("pdflatex"),
                                      {QStringLiteral("-interaction=nonstopmode"), QStringLiteral("-halt-on-error"),
                                       QStringLiteral("-no-shell-escape"), QStringLiteral("out.tex")},
                                      folder);
        ASSERT_EQ(latex.code, 0) << latex.out.toStdString();
        const ToolRun text = RunTool(QStringLiteral("pdftotext"), {folder + QStringLiteral("/out.pdf"), QStringLiteral("-")});
        ASSERT_EQ(text.code, 0) << text.err.toStdString();
        const QString pdf = QString::fromUtf8(text.out);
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
    const qsizetype captions = lines.indexOf(QStringLiteral("Name & Qty"));
    EXPECT_EQ(lines.mid(captions, 5), (QStringList{"Name & Qty", "\\\\", "\\hline", "\\endhead", "Café & 5"}));

    // LaTeX 2.09 has no packages and no extra preamble lines.
    tex.Options()->SetLaTeXVersion(LaTeX209);
    tex.Options()->SetDocumentStyle(dsBook);
    tex.Options()->SetDocumentParams(QString());
    tex.SetHeader(nullptr);
    EXPECT_EQ(RunLines().mid(0, 4), (QStringList{"\\documentstyle{book}", "\\begin{document}", "", "\\par\\bigskip"}));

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
    EXPECT_TRUE(bytes.contains("\\twcyr{\xC6\xF3\xEA} & 2"));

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
