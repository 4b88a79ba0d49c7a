#include "export/ZorbexLaTeX.h"

#include <algorithm>
#include <iterator>

// ---- characters -----------------------------------------------------------------------------

bool LaTeXPrints(char32_t Character)
{
    // What the input encoding defines for the T1, TS1, T2A, OT1 and OMS font encodings (their
    // .dfu files), above the ASCII range, and the ellipsis.
    static constexpr std::pair<char32_t, char32_t> kRanges[] = {
    {0x00A0, 0x0125}, {0x0128, 0x0137}, {0x0139, 0x013E}, {0x0141, 0x0148}, {0x014A, 0x0165}, {0x0168, 0x017E},
    {0x0192, 0x0192}, {0x01C4, 0x01D4}, {0x01E2, 0x01E3}, {0x01E6, 0x01EB}, {0x01F0, 0x01F0}, {0x01F4, 0x01F5},
    {0x0218, 0x021B}, {0x0232, 0x0233}, {0x0237, 0x0237}, {0x02C7, 0x02C7}, {0x02D8, 0x02D9}, {0x02DB, 0x02DB},
    {0x02DD, 0x02DD}, {0x0400, 0x045F}, {0x0490, 0x0493}, {0x0496, 0x049D}, {0x04A0, 0x04A5}, {0x04AA, 0x04AB},
    {0x04AE, 0x04B3}, {0x04B6, 0x04BB}, {0x04C0, 0x04C2}, {0x04D0, 0x04DF}, {0x04E2, 0x04E9}, {0x04EC, 0x04F5},
    {0x04F8, 0x04F9}, {0x0E3F, 0x0E3F}, {0x1E02, 0x1E03}, {0x1E0D, 0x1E0D}, {0x1E1E, 0x1E21}, {0x1E25, 0x1E25},
    {0x1E30, 0x1E31}, {0x1E37, 0x1E37}, {0x1E43, 0x1E43}, {0x1E45, 0x1E45}, {0x1E47, 0x1E47}, {0x1E5B, 0x1E5B},
    {0x1E63, 0x1E63}, {0x1E6D, 0x1E6D}, {0x1E8E, 0x1E91}, {0x1E9E, 0x1E9E}, {0x1EF2, 0x1EF3}, {0x200C, 0x200C},
    {0x2010, 0x2016}, {0x2018, 0x201A}, {0x201C, 0x201E}, {0x2020, 0x2022}, {0x2026, 0x2026}, {0x2030, 0x2031},
    {0x2039, 0x203B}, {0x203D, 0x203D}, {0x2044, 0x2044}, {0x204E, 0x204E}, {0x2052, 0x2052}, {0x20A1, 0x20A1},
    {0x20A4, 0x20A4}, {0x20A6, 0x20A6}, {0x20A9, 0x20A9}, {0x20AB, 0x20AC}, {0x20B1, 0x20B1}, {0x2103, 0x2103},
    {0x2116, 0x2117}, {0x211E, 0x211E}, {0x2120, 0x2120}, {0x2122, 0x2122}, {0x2126, 0x2127}, {0x212E, 0x212E},
    {0x2190, 0x2193}, {0x2329, 0x232A}, {0x2422, 0x2423}, {0x25E6, 0x25E6}, {0x25EF, 0x25EF}, {0x266A, 0x266A},
    {0x27E8, 0x27E9}, {0x3008, 0x3009}, {0xFB00, 0xFB06}, {0xFEFF, 0xFEFF},
    };
    if (Character < 0x80)
        return (Character >= 0x20 && Character < 0x7F) || Character == u'\t' || Character == u'\n' || Character == u'\r';
    const auto *it = std::upper_bound(std::begin(kRanges), std::end(kRanges), Character,
                                      [](char32_t C, const auto &Range) { return C < Range.first; });
    return it != std::begin(kRanges) && Character <= std::prev(it)->second;
}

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

// About how wide the document's font sets a word, in thousandths of an em: enough to pick the
// widest of a column's words, which the document then measures itself. "+" or capitals are wider
// than a digit, a point or "-" narrower.
double WordWidth(const QString &Word)
{
    double width = 0;
    for (QChar c : Word) {
        switch (c.unicode()) {
        case '.': case ',': case ':': case ';': case 'i': case 'l': case 'j': case 't': case 'f': case '\'': case '!': case '|':
            width += 278;
            break;
        case '-':
            width += 333;
            break;
        case '+': case '=': case 'm': case 'w':
            width += 778;
            break;
        case ' ':
            width += 333;
            break;
        default:
            width += c.isUpper() ? 720 : 500;
            break;
        }
    }
    return width;
}

// A column as the run's notes name it.
QString ColumnPlace(const QString &Name)
{
    return QStringLiteral("column \u201C%1\u201D").arg(Name);
}
// Words longer than this get break points between their characters.
constexpr int kBreakableWord = 12;
// The widths columns are planned at, in ems of the document's font: digits and most letters are
// half an em; a line is planned at 32 ems, which every standard class and paper gives.
constexpr double kLineEm = 32, kCharEm = 0.55, kGapEm = 1.3, kTextMinChars = 16;
// A number of more characters than this is wider than the line: it is set smaller to fit.
constexpr int kWidestNumber = int((kLineEm - kGapEm) / kCharEm);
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
        // A number wider than the line is scaled to it.
        w.WriteLn(QStringLiteral("\\usepackage{graphicx}"));
        w.WriteLn(QStringLiteral("\\providecommand{\\twcyr}[1]{{\\fontencoding{T2A}\\selectfont #1}}"));
        if (o.CodePage() == kCodePageUtf8) {
            // Characters the fonts lack (CJK, emoji) stand in \\twmiss{?...}{...}, which keeps them
            // in the file and prints a "?" as narrow as a letter for each; the run's log names
            // them. One the export did not mark (in a header line) is printed so too rather than
            // stopping the run.
            w.WriteLn(QStringLiteral("\\newcommand{\\twmiss}[2]{#1}"));
            w.WriteLn(QStringLiteral("\\makeatletter"));
            w.WriteLn(QStringLiteral("\\@ifundefined{UTFviii@undefined@err}{}{\\def\\UTFviii@undefined@err#1{?}}"));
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
    m_missing.clear();
    for (int i = 0; i < Header()->Count(); ++i) {
        TallyMissing(QStringLiteral("the header"), (*Header())[i]);
        WriteLine((*Header())[i], QStringLiteral("the header"));
    }
    w.WriteLn(QStringLiteral("\\par\\bigskip"));
    // Cells set their text ragged in columns of given widths, a row end staying a row end; long
    // words may break where the export marks them (\\twbr), at a cost.
    w.WriteLn(QStringLiteral("\\providecommand{\\arraybackslash}{\\let\\\\\\tabularnewline}"));
    w.WriteLn(QStringLiteral("\\newcommand{\\twl}{\\raggedright\\arraybackslash}"));
    w.WriteLn(QStringLiteral("\\newcommand{\\twr}{\\raggedleft\\arraybackslash}"));
    w.WriteLn(QStringLiteral("\\newcommand{\\twbr}{\\penalty5000\\hskip0pt\\relax}"));
    w.WriteLn(QStringLiteral("\\newlength{\\twrest}"));
    w.WriteLn(QStringLiteral("\\newlength{\\twspare}"));
    w.WriteLn(QStringLiteral("\\newcommand{\\twmax}[2]{\\settowidth{\\twrest}{#2}\\ifdim\\twrest>#1\\edef#1{\\the\\twrest}\\fi}"));
    w.WriteLn(QStringLiteral("\\newcommand{\\twcap}[1]{\\setlength{\\twrest}{\\dimexpr\\linewidth-2\\tabcolsep-2\\arrayrulewidth\\relax}"
                             "\\ifdim#1>\\twrest\\edef#1{\\the\\twrest}\\fi}"));
    // A number wider than its column is scaled to it where the graphics package is at hand.
    w.WriteLn(QStringLiteral("\\newlength{\\twfitwidth}"));
    w.WriteLn(QStringLiteral("\\makeatletter\\@ifundefined{resizebox}{\\newcommand{\\twfit}[1]{#1}}{\\newcommand{\\twfit}[1]{"
                             "\\settowidth{\\twfitwidth}{#1}\\ifdim\\twfitwidth>\\hsize\\resizebox{\\hsize}{!}{#1}\\else#1\\fi}}"
                             "\\makeatother"));
    LayOutTables();
    m_pending.clear();
    for (int g = 0; g < m_tables.size(); ++g) {
        QString begin = TableStart(g);
        if (g == 0)
            WriteLine(begin.chopped(2), QStringLiteral("the table"));
        else
            m_pending << EncodeFor(*Writer(), QStringLiteral("\r\n\\par\\bigskip\r\n") + begin,
                                   m_options->CodePage(), QStringLiteral("the table"));
    }
}

namespace {

// The units of a converted text: a command with its argument groups ("\\twcyr{...}", "\\^{}"),
// a formula ("$<$"), a character (a surrogate pair whole).
QStringList TextUnits(const QString &Text)
{
    QStringList units;
    const qsizetype n = Text.size();
    qsizetype i = 0;
    while (i < n) {
        qsizetype j = i + 1;
        const QChar c = Text.at(i);
        if (c == QLatin1Char('\\') && j < n) {
            if (Text.at(j).isLetter())
                while (j < n && Text.at(j).isLetter())
                    ++j;
            else
                ++j;
            // Its argument groups.
            while (j < n && Text.at(j) == QLatin1Char('{')) {
                int depth = 0;
                for (; j < n; ++j) {
                    if (Text.at(j) == QLatin1Char('{'))
                        ++depth;
                    else if (Text.at(j) == QLatin1Char('}') && --depth == 0) {
                        ++j;
                        break;
                    }
                }
            }
        } else if (c == QLatin1Char('$')) {
            const qsizetype close = Text.indexOf(QLatin1Char('$'), j);
            j = close < 0 ? n : close + 1;
        } else if (c.isHighSurrogate() && j < n) {
            ++j;
        }
        units << Text.mid(i, j - i);
        i = j;
    }
    return units;
}

// A converted number without the break points ConvertText puts in long words: a number never
// splits.
QString WithoutBreaks(QString Text)
{
    return Text.remove(QStringLiteral("\\twbr{}"));
}

} // namespace

void TZorbexLaTeX::LayOutTables()
{
    m_tables.clear();
    const int count = Columns().Count();
    QStringList widest =
        Columns().WidestValueWords([](const QString &Word) { return WordWidth(WithoutBreaks(Word)); }, kBreakableWord);
    for (QString &word : widest)
        word = WithoutBreaks(word);
    m_measuredWords = QList<QStringList>(count);
    // NULL's text stands in every column.
    QString nullText;
    ConvertText(Formats()->NullString(), nullText);
    QList<double> ems(count), natural(count);
    // A word the code page lacks is left to the row that writes it, which names its column.
    const QByteArray encoding = TextEncoding();
    const auto writable = [&encoding](const QString &Word) { return FirstUnencodable(encoding, Word).isEmpty(); };
    for (int i = 0; i < count; ++i) {
        const TZorbexColumn &column = *Columns().Items(i);
        QString caption;
        if (AllowCaptions())
            TZorbexFormatText::GetColCaption(i, caption);
        int captionWord = 0;
        for (const QString &word : caption.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            captionWord = std::max<int>(captionWord, CharCount(word));
        // The words that cannot break are measured in the document: the widest value of a
        // number or date column, the widest short word of a text column's values, and the
        // words of the caption and of NULL's text.
        if (!widest.value(i).isEmpty() && writable(widest.value(i)))
            m_measuredWords[i] << widest.value(i);
        double least = 0;
        for (const QString &word : (caption + QLatin1Char(' ') + nullText).split(QLatin1Char(' '), Qt::SkipEmptyParts))
            if (CharCount(word) <= kBreakableWord && writable(word)) {
                m_measuredWords[i] << word;
                least = std::max(least, WordWidth(word) / 1000);
            }
        if (column.IsNumericOrDate) {
            natural[i] = std::min(kWidestNumber,
                                  std::max<int>(CharCount(widest.value(i)), std::min(captionWord, kBreakableWord)));
            ems[i] = natural[i] * kCharEm;
        } else {
            // A long text field's display width says little: its length counts too.
            natural[i] = std::clamp(std::max({column.Width, column.Length, captionWord}), 1, 60);
            least = std::max(least, WordWidth(widest.value(i)) / 1000);
            ems[i] = std::max(std::min<double>(natural[i], kTextMinChars) * kCharEm, least);
        }
    }
    TTable table;
    double used = 0;
    for (int i = 0; i < count; ++i) {
        if (!table.Columns.isEmpty() && used + ems[i] + kGapEm > kLineEm) {
            m_tables << table;
            table = TTable();
            used = 0;
        }
        table.Columns << i;
        used += ems[i] + kGapEm;
    }
    if (!table.Columns.isEmpty())
        m_tables << table;
    // The text columns of a table share what its numbers leave of the line by their natural
    // widths; a cell gets as many characters per row as about 25 lines of its column hold.
    for (TTable &t : m_tables) {
        double text = 0, numbers = 0;
        for (int i : t.Columns) {
            if (Columns().Items(i)->IsNumericOrDate)
                numbers += ems[i];
            else
                text += natural[i];
        }
        const double room = std::max(4.0, kLineEm - numbers - t.Columns.size() * kGapEm);
        for (int i : t.Columns) {
            if (Columns().Items(i)->IsNumericOrDate) {
                t.Shares << 0;
                t.ChunkChars << 0;
                continue;
            }
            const int share = std::max(1, int(1000 * natural[i] / text));
            t.Shares << share;
            t.ChunkChars << std::max(40, int(room * share / 1000 / kCharEm * 25));
        }
    }
}

QString TZorbexLaTeX::TableStart(int Table) const
{
    const TTable &t = m_tables.at(Table);
    QString out, spec = QStringLiteral("|"), numbers, texts;
    int letter = 0;
    for (int k = 0; k < t.Columns.size(); ++k) {
        const int i = t.Columns.at(k);
        // A number or date column is as wide as its widest word, a text column at least as
        // wide as its widest word that cannot break; no column wider than the line (a number
        // wider than that is set smaller, \\twfit).
        const bool number = Columns().Items(i)->IsNumericOrDate;
        QString name;
        for (int n = letter++; ; n = n / 26 - 1) {
            name.prepend(QChar(u'A' + n % 26));
            if (n < 26)
                break;
        }
        name = (number ? QStringLiteral("\\twn") : QStringLiteral("\\twt")) + name;
        out += QStringLiteral("\\def%1{0pt}").arg(name);
        for (const QString &word : m_measuredWords.value(i))
            out += QStringLiteral("\\twmax%1{%2}").arg(name, word);
        out += QStringLiteral("\\twcap%1\r\n").arg(name);
        if (number) {
            numbers += QLatin1Char('-') + name;
            spec += QStringLiteral("p{%1}|").arg(name);
        } else {
            texts += QLatin1Char('-') + name;
            spec += QStringLiteral("p{\\dimexpr%1+\\twspare*%2/1000\\relax}|").arg(name).arg(t.Shares.at(k));
        }
    }
    const qsizetype columns = t.Columns.size();
    out += QStringLiteral("\\setlength{\\twrest}{\\dimexpr\\linewidth%1-%2\\tabcolsep-%3\\arrayrulewidth\\relax}"
                          "\\ifdim\\twrest<4em\\setlength{\\twrest}{4em}\\fi\r\n")
               .arg(numbers)
               .arg(2 * columns)
               .arg(columns + 1);
    // What the text columns share beyond their least widths.
    out += QStringLiteral("\\setlength{\\twspare}{\\dimexpr\\twrest%1\\relax}\\ifdim\\twspare<0pt\\setlength{\\twspare}{0pt}\\fi\r\n")
               .arg(texts);
    // A tabular stands in a paragraph: without its indent it is as wide as the line.
    if (m_options->LaTeXVersion() != LaTeX2e)
        out += QStringLiteral("\\noindent");
    out += QStringLiteral("\\begin{%1}{%2}\r\n\\hline\r\n").arg(TableEnvironment(), spec);
    return out;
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
    // The tables of the columns that did not fit beside the first ones.
    for (const QByteArray &table : std::as_const(m_pending)) {
        Writer()->WriteBytes(table);
        w.EndEnvironment(TableEnvironment());
    }
    m_pending.clear();
    w.WriteLn();
    for (int i = 0; i < Footer()->Count(); ++i) {
        TallyMissing(QStringLiteral("the footer"), (*Footer())[i]);
        WriteLine((*Footer())[i], QStringLiteral("the footer"));
    }
    w.EndEnvironment(QStringLiteral("document"));
    NoteMissing();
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
    QStringList cells;
    for (int i = 0; i < Columns().Count(); ++i) {
        TallyMissing(ColumnPlace(Columns().Items(i)->Name), Columns().Items(i)->Caption);
        QString text;
        GetColCaption(i, text);
        cells << text.chopped(kCellEnd.size());
    }
    WriteRows(cells, true);
}

void TZorbexLaTeX::WriteDataRow()
{
    QStringList cells(Columns().Count());
    for (int i = 0; i < Row().Count(); ++i) {
        TZorbexCol &cell = *Row().Cells(i);
        if (cell.ColumnIndex < 0 || cell.ColumnIndex >= cells.size())
            continue;
        TallyMissing(ColumnPlace(Columns().Items(cell.ColumnIndex)->Name),
                     Columns().IsNull(cell.ColumnIndex) ? Formats()->NullString() : cell.Value);
        QString text;
        cell.GetValue(true, text);
        cells[cell.ColumnIndex] = text.chopped(kCellEnd.size());
    }
    WriteRows(cells, false);
}

void TZorbexLaTeX::WriteRows(const QStringList &Cells, bool Captions)
{
    for (int g = 0; g < m_tables.size(); ++g) {
        const TTable &t = m_tables.at(g);
        // A text longer than a page's worth of its column goes on in rows below, the other cells
        // empty there, so that the table can break between them.
        QList<QStringList> pieces;
        int rows = 1;
        for (int k = 0; k < t.Columns.size(); ++k) {
            const int i = t.Columns.at(k);
            const bool number = Columns().Items(i)->IsNumericOrDate && !Captions;
            QString text = number ? WithoutBreaks(Cells.value(i)) : Cells.value(i);
            if (number) {
                const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
                if (std::any_of(words.begin(), words.end(), [](const QString &W) { return CharCount(W) > kWidestNumber; }))
                    text = QStringLiteral("\\twfit{") + text + QLatin1Char('}');
            }
            QStringList parts;
            if (t.ChunkChars.at(k) > 0 && text.size() > t.ChunkChars.at(k)) {
                const QStringList units = TextUnits(text);
                QString part;
                int length = 0, lastBlank = -1;
                for (const QString &unit : units) {
                    part += unit;
                    ++length;
                    if (unit == QStringLiteral(" "))
                        lastBlank = int(part.size());
                    if (length >= t.ChunkChars.at(k)) {
                        // At the last blank of the piece when it has one late enough.
                        const int cut = lastBlank > part.size() / 2 ? lastBlank : int(part.size());
                        parts << part.left(cut);
                        part = part.mid(cut);
                        length = int(TextUnits(part).size());
                        lastBlank = -1;
                    }
                }
                if (!part.isEmpty() || parts.isEmpty())
                    parts << part;
            } else {
                parts << text;
            }
            rows = std::max<int>(rows, int(parts.size()));
            pieces << parts;
        }
        QString out;
        for (int r = 0; r < rows; ++r) {
            QStringList line;
            for (int k = 0; k < t.Columns.size(); ++k) {
                const bool number = Columns().Items(t.Columns.at(k))->IsNumeric;
                line << (number && !Captions ? QStringLiteral("\\twr ") : QStringLiteral("\\twl ")) +
                            pieces.at(k).value(r);
            }
            out += line.join(kCellEnd) + QStringLiteral("\r\n\\\\\r\n");
        }
        out += QStringLiteral("\\hline\r\n");
        // The caption row heads every page of the table.
        if (Captions && m_options->LaTeXVersion() == LaTeX2e)
            out += QStringLiteral("\\endhead\r\n");
        const QByteArray &bytes = EncodeRow(*this, out, Captions, m_options->CodePage());
        if (g == 0)
            Writer()->WriteBytes(bytes);
        else
            m_pending[g - 1] += bytes;
    }
}

void TZorbexLaTeX::TallyMissing(const QString &Where, const QString &Text)
{
    if (m_options->LaTeXVersion() != LaTeX2e || m_options->CodePage() != kCodePageUtf8)
        return;
    QList<std::pair<char32_t, int>> *tally = nullptr;
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const QChar c = Text.at(i);
        char32_t code = c.unicode();
        if (code >= 0x20 && code < 0x7F)
            continue;
        if (c.isHighSurrogate() && i + 1 < Text.size() && Text.at(i + 1).isLowSurrogate())
            code = QChar::surrogateToUcs4(c, Text.at(++i));
        if (LaTeXPrints(code))
            continue;
        if (!tally) {
            const auto place = std::find_if(m_missing.begin(), m_missing.end(), [&](const auto &P) { return P.first == Where; });
            tally = place != m_missing.end() ? &place->second : &m_missing.emplaceBack(Where, QList<std::pair<char32_t, int>>()).second;
        }
        const auto known = std::find_if(tally->begin(), tally->end(), [code](const auto &C) { return C.first == code; });
        if (known != tally->end())
            ++known->second;
        else
            tally->append({code, 1});
    }
}

void TZorbexLaTeX::NoteMissing()
{
    // Each character named once, with how often it came; a long list is cut.
    constexpr int kNamed = 24;
    for (const auto &[where, characters] : std::as_const(m_missing)) {
        int total = 0;
        QStringList named;
        for (const auto &[code, count] : characters) {
            total += count;
            if (named.size() == kNamed)
                continue;
            const QString hex = QStringLiteral("U+%1").arg(uint(code), 4, 16, QLatin1Char('0')).toUpper();
            QString name = code < 0x20 || code == 0x7F ? hex : QStringLiteral("\u201C%1\u201D (%2)").arg(QString::fromUcs4(&code, 1), hex);
            if (count > 1)
                name += QStringLiteral(" \u00D7%1").arg(count);
            named << name;
        }
        if (characters.size() > kNamed)
            named << QStringLiteral("and %1 more").arg(characters.size() - kNamed);
        AddNote(QStringLiteral("The LaTeX document's fonts cannot print %1 of %2: %3. pdflatex prints \u201C?\u201D for each.")
                    .arg(total == 1 ? QStringLiteral("1 character") : QStringLiteral("%1 characters").arg(total), where,
                         named.join(QStringLiteral(", "))));
    }
    m_missing.clear();
}

void TZorbexLaTeX::GetSpecialChars(QString &Chars)
{
    Chars = QStringLiteral("#$%&\\^_{}~");
}

void TZorbexLaTeX::ConvertText(const QString &Text, QString &Result)
{
    QString special;
    GetSpecialChars(special);
    QString out;
    out.reserve(Text.size());
    const bool cyrillicSwitch = m_options->LaTeXVersion() == LaTeX2e;
    bool inCyrillic = false;
    // A word longer than any column may be narrow gets break points between its characters.
    QList<bool> breakAfter(Text.size(), false);
    for (qsizetype i = 0; i < Text.size();) {
        qsizetype j = i;
        while (j < Text.size() && !Text.at(j).isSpace())
            ++j;
        if (j - i > kBreakableWord)
            for (qsizetype k = i; k + 1 < j; ++k)
                breakAfter[k] = !Text.at(k).isHighSurrogate();
        i = std::max(j, i + 1);
    }
    // A run of characters the fonts lack goes whole into the preamble's \twmiss{?...}{run} (UTF-8
    // input only): a "?" printed for each, the run kept in the file; a control character would
    // stop TeX even unprinted, so it is left out.
    const bool markMissing = cyrillicSwitch && m_options->CodePage() == kCodePageUtf8;
    QString marks, run;
    const auto flushMissing = [&] {
        if (!marks.isEmpty())
            out += QStringLiteral("\\twmiss{") + marks + QStringLiteral("}{") + run + QLatin1Char('}');
        marks.clear();
        run.clear();
    };
    for (qsizetype at = 0; at < Text.size(); ++at) {
        const QChar c = Text.at(at);
        if (markMissing) {
            const bool pair = c.isHighSurrogate() && at + 1 < Text.size() && Text.at(at + 1).isLowSurrogate();
            const char32_t code = pair ? QChar::surrogateToUcs4(c, Text.at(at + 1)) : char32_t(c.unicode());
            if (!LaTeXPrints(code)) {
                marks += QLatin1Char('?');
                if (code >= 0x20 && code != 0x7F)
                    run += Text.mid(at, pair ? 2 : 1);
                at += pair ? 1 : 0;
                if (breakAfter[at]) {
                    flushMissing();
                    out += QStringLiteral("\\twbr{}");
                }
                continue;
            }
            flushMissing();
        }
        // Cyrillic runs go in their font encoding (the preamble's \twcyr).
        const bool cyrillic = cyrillicSwitch && c.unicode() >= 0x0400 && c.unicode() <= 0x04FF;
        if (cyrillic != inCyrillic) {
            out += cyrillic ? QStringLiteral("\\twcyr{") : QStringLiteral("}");
            inCyrillic = cyrillic;
        }
        if (special.contains(c)) {
            if (c == QLatin1Char('\\'))
                out += QStringLiteral("$\\backslash$");
            else if (c == QLatin1Char('^') || c == QLatin1Char('~'))
                out += QLatin1Char('\\') + c + QStringLiteral("{}");
            else
                out += QLatin1Char('\\') + c;
        } else if (c == QLatin1Char('<') || c == QLatin1Char('>')) {
            out += QLatin1Char('$') + c + QLatin1Char('$');
        } else {
            out += c;
        }
        if (breakAfter[at])
            out += QStringLiteral("\\twbr{}");
    }
    flushMissing();
    if (inCyrillic)
        out += QLatin1Char('}');
    Result = out;
}
