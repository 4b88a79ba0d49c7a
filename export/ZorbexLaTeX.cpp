#include "export/ZorbexLaTeX.h"

// ---- options --------------------------------------------------------------------------------

void TLaTeXOptions::Assign(const TPersistent *Source)
{
    const auto *other = dynamic_cast<const TLaTeXOptions *>(Source);
    if (!other) {
        TPersistent::Assign(Source);
        return;
    }
    m_version = other->m_version;
    m_style = other->m_style;
    m_params = other->m_params;
    SetCodePage(other->m_codePage);
    m_languages = other->m_languages;
}

// ---- writer ---------------------------------------------------------------------------------

void TZorbexLaTeXWriter::BeginEnvironment(const QString &Name, const QString &Params)
{
    WriteLn(QStringLiteral("\\begin{") + Name + QLatin1Char('}') +
            (Params.isEmpty() ? QString() : QLatin1Char('{') + Params + QLatin1Char('}')));
}

void TZorbexLaTeXWriter::EndEnvironment(const QString &Name)
{
    WriteLn(QStringLiteral("\\end{") + Name + QLatin1Char('}'));
}

void TZorbexLaTeXWriter::WriteHLine()
{
    WriteLn(QStringLiteral("\\hline"));
}

void TZorbexLaTeXWriter::WriteRowEnd()
{
    WriteLn(QStringLiteral("\\\\"));
}

void TZorbexLaTeXWriter::UsePackage(const QString &Name, const QString &Params)
{
    WriteLn(QStringLiteral("\\usepackage[") + Params + QStringLiteral("]{") + Name + QLatin1Char('}'));
}

// ---- component ------------------------------------------------------------------------------

namespace {
const QString kCellEnd = QStringLiteral(" & ");
} // namespace

TZorbexLaTeX::TZorbexLaTeX(QObject *Owner)
    : TZorbexFormatText(Owner), m_options(std::make_unique<TLaTeXOptions>()), m_preambula(std::make_unique<TStringList>())
{
}

TZorbexLaTeX::~TZorbexLaTeX() = default;

void TZorbexLaTeX::SetOptions(TLaTeXOptions *Value)
{
    if (Value)
        m_options->Assign(Value);
}

QByteArray TZorbexLaTeX::TextEncoding() const
{
    return CodePageEncoding(m_options->CodePage());
}

TZorbexWriterClass TZorbexLaTeX::GetWriterClass() const
{
    return ZorbexWriterClass<TZorbexLaTeXWriter>();
}

TZorbexLaTeXWriter &TZorbexLaTeX::LaTeXWriter() const
{
    return static_cast<TZorbexLaTeXWriter &>(*Writer());
}

void TZorbexLaTeX::WriteLine(const QString &Text, const QString &Where)
{
    Writer()->WriteBytes(EncodeFor(*Writer(), Text + QStringLiteral("\r\n"), m_options->CodePage(), Where));
}

void TZorbexLaTeX::WriteRow(const QString &Text, bool Captions)
{
    Writer()->WriteBytes(EncodeRow(*this, Text + QStringLiteral("\r\n"), Captions, m_options->CodePage()));
    LaTeXWriter().WriteRowEnd();
    LaTeXWriter().WriteHLine();
}

void TZorbexLaTeX::BeginExport()
{
    TZorbexFormatText::BeginExport();
    TZorbexLaTeXWriter &w = LaTeXWriter();
    const TLaTeXOptions &o = *m_options;
    const QString style = o.DocumentStyle() == dsBook ? QStringLiteral("book") : QStringLiteral("article");
    const QString params = o.DocumentParams().isEmpty() ? QString() : QLatin1Char('[') + o.DocumentParams() + QLatin1Char(']');
    if (o.LaTeXVersion() == LaTeX2e) {
        w.WriteLn(QStringLiteral("\\documentclass") + params + QLatin1Char('{') + style + QLatin1Char('}'));
        w.UsePackage(QStringLiteral("inputenc"), o.CodePage() == kCodePageUtf8 ? QStringLiteral("utf8")
                                                                              : QStringLiteral("cp%1").arg(o.CodePage()));
        // Latin text in T1; Cyrillic (set in \twcyr by ConvertText) in T2A where the TeX
        // installation has it; pdflatex then typesets both.
        w.UsePackage(QStringLiteral("fontenc"), QStringLiteral("T1"));
        w.WriteLn(QStringLiteral("\\IfFileExists{t2aenc.def}{\\usepackage[T2A,T1]{fontenc}}{}"));
        w.UsePackage(QStringLiteral("babel"), o.Languages());
        // A table that breaks across pages.
        w.WriteLn(QStringLiteral("\\usepackage{longtable}"));
        w.WriteLn(QStringLiteral("\\providecommand{\\twcyr}[1]{{\\fontencoding{T2A}\\selectfont #1}}"));
        if (o.CodePage() == kCodePageUtf8) {
            // A character no font of pdflatex's holds (CJK, emoji) is printed as its code point
            // rather than stopping the run; the file keeps the character itself.
            w.WriteLn(QStringLiteral("\\makeatletter"));
            w.WriteLn(QStringLiteral("\\@ifundefined{UTFviii@undefined@err}{}{%"));
            w.WriteLn(QStringLiteral("\\def\\UTFviii@undefined@err#1{\\texttt{[\\expandafter\\tw@codepoint\\string#1\\relax]}}%"));
            w.WriteLn(QStringLiteral("\\def\\tw@codepoint#1:#2\\relax{\\expandafter\\UTFviii@hexcodepoint\\expandafter{\\the\\numexpr\\decode@UTFviii#2\\relax}}}"));
            w.WriteLn(QStringLiteral("\\makeatother"));
        }
        if (m_preambula->Count() > 0) {
            for (int i = 0; i < m_preambula->Count(); ++i)
                WriteLine((*m_preambula)[i], QStringLiteral("the preamble"));
            w.WriteLn();
        }
    } else {
        w.WriteLn(QStringLiteral("\\documentstyle") + params + QLatin1Char('{') + style + QLatin1Char('}'));
    }
    w.BeginEnvironment(QStringLiteral("document"));
    if (o.Languages().toUpper().contains(QStringLiteral("RUSSIAN")))
        w.WriteLn(QStringLiteral("\\Rus"));
    w.WriteLn();
    for (int i = 0; i < Header()->Count(); ++i)
        WriteLine((*Header())[i], QStringLiteral("the header"));
    w.WriteLn(QStringLiteral("\\par\\bigskip"));
    QString spec = QStringLiteral("|");
    for (int i = 0; i < Columns().Count(); ++i)
        spec += Columns().Items(i)->IsNumeric ? QStringLiteral("r|") : QStringLiteral("l|");
    w.BeginEnvironment(TableEnvironment(), spec);
    w.WriteHLine();
}

QString TZorbexLaTeX::TableEnvironment() const
{
    // LaTeX 2.09 has no longtable.
    return m_options->LaTeXVersion() == LaTeX2e ? QStringLiteral("longtable") : QStringLiteral("tabular");
}

void TZorbexLaTeX::EndExport()
{
    TZorbexLaTeXWriter &w = LaTeXWriter();
    w.EndEnvironment(TableEnvironment());
    w.WriteLn();
    for (int i = 0; i < Footer()->Count(); ++i)
        WriteLine((*Footer())[i], QStringLiteral("the footer"));
    w.EndEnvironment(QStringLiteral("document"));
    TZorbexFormatText::EndExport();
}

void TZorbexLaTeX::GetColCaption(int Index, QString &Text)
{
    TZorbexFormatText::GetColCaption(Index, Text);
    Text += kCellEnd;
}

void TZorbexLaTeX::GetColData(TZorbexCol &Cell, QString &Text)
{
    TZorbexFormatText::GetColData(Cell, Text);
    Text += kCellEnd;
}

void TZorbexLaTeX::GetCaptionRowText(QString &Text)
{
    TZorbexFormatText::GetCaptionRowText(Text);
    Text.chop(kCellEnd.size());
}

void TZorbexLaTeX::GetDataRowText(bool Formatted, QString &Text)
{
    TZorbexFormatText::GetDataRowText(Formatted, Text);
    Text.chop(kCellEnd.size());
}

void TZorbexLaTeX::WriteCaptionRow()
{
    QString text;
    GetCaptionRowText(text);
    WriteRow(text, true);
    // The caption row heads every page of the table.
    if (m_options->LaTeXVersion() == LaTeX2e)
        LaTeXWriter().WriteLn(QStringLiteral("\\endhead"));
}

void TZorbexLaTeX::WriteDataRow()
{
    QString text;
    GetDataRowText(true, text);
    WriteRow(text, false);
}

void TZorbexLaTeX::GetSpecialChars(QString &Chars)
{
    Chars = QStringLiteral("#$%&\\^_{}~");
}

void TZorbexLaTeX::ConvertText(const QString &Text, QString &Result)
{
    QString special;
    GetSpecialChars(special);
    Result.clear();
    Result.reserve(Text.size());
    const bool cyrillicSwitch = m_options->LaTeXVersion() == LaTeX2e;
    bool inCyrillic = false;
    for (const QChar c : Text) {
        // Cyrillic runs go in their font encoding (the preamble's \twcyr).
        const bool cyrillic = cyrillicSwitch && c.unicode() >= 0x0400 && c.unicode() <= 0x04FF;
        if (cyrillic != inCyrillic) {
            Result += cyrillic ? QStringLiteral("\\twcyr{") : QStringLiteral("}");
            inCyrillic = cyrillic;
        }
        if (special.contains(c)) {
            if (c == QLatin1Char('\\'))
                Result += QStringLiteral("$\\backslash$");
            else if (c == QLatin1Char('^') || c == QLatin1Char('~'))
                Result += QLatin1Char('\\') + c + QStringLiteral("{}");
            else
                Result += QLatin1Char('\\') + c;
        } else if (c == QLatin1Char('<') || c == QLatin1Char('>')) {
            Result += QLatin1Char('$') + c + QLatin1Char('$');
        } else {
            Result += c;
        }
    }
    if (inCyrillic)
        Result += QLatin1Char('}');
}
