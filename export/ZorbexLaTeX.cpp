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
    // Cells set their text ragged in columns of given widths, a row end staying a row end; long
    // words may break where the export marks them (\\twbr), at a cost.
    w.WriteLn(QStringLiteral("\\providecommand{\\arraybackslash}{\\let\\\\\\tabularnewline}"));
    w.WriteLn(QStringLiteral("\\newcommand{\\twl}{\\raggedright\\arraybackslash}"));
    w.WriteLn(QStringLiteral("\\newcommand{\\twr}{\\raggedleft\\arraybackslash}"));
    w.WriteLn(QStringLiteral("\\newcommand{\\twbr}{\\penalty5000\\hskip0pt\\relax}"));
    w.WriteLn(QStringLiteral("\\newlength{\\twrest}"));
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
    QStringList widest = Columns().WidestValueWords([](const QString &Word) { return double(WithoutBreaks(Word).size()); });
    for (QString &word : widest)
        word = WithoutBreaks(word);
    m_numberWords = QList<QStringList>(count);
    // NULL's text stands in number columns too.
    QString nullText;
    ConvertText(Formats()->NullString(), nullText);
    QList<double> ems(count), natural(count);
    for (int i = 0; i < count; ++i) {
        const TZorbexColumn &column = *Columns().Items(i);
        QString caption;
        TZorbexFormatText::GetColCaption(i, caption);
        int captionWord = 0;
        for (const QString &word : caption.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            captionWord = std::max<int>(captionWord, CharCount(word));
        if (column.IsNumericOrDate) {
            // A number or date column: its widest value and the words of its caption and of NULL's
            // text that cannot break are measured in the document.
            m_numberWords[i] << widest.value(i);
            for (const QString &word : (caption + QLatin1Char(' ') + nullText).split(QLatin1Char(' '), Qt::SkipEmptyParts))
                if (CharCount(word) <= kBreakableWord)
                    m_numberWords[i] << word;
            natural[i] = std::min(kWidestNumber,
                                  std::max<int>(CharCount(widest.value(i)), std::min(captionWord, kBreakableWord)));
            ems[i] = natural[i] * kCharEm;
        } else {
            // A long text field's display width says little: its length counts too.
            natural[i] = std::clamp(std::max({column.Width, column.Length, captionWord}), 1, 60);
            ems[i] = std::min<double>(natural[i], kTextMinChars) * kCharEm;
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
    QString out, spec = QStringLiteral("|"), numbers;
    int letter = 0;
    for (int k = 0; k < t.Columns.size(); ++k) {
        const int i = t.Columns.at(k);
        if (Columns().Items(i)->IsNumericOrDate) {
            // A number or date column is as wide as its widest word.
            QString name;
            for (int n = letter++; ; n = n / 26 - 1) {
                name.prepend(QChar(u'A' + n % 26));
                if (n < 26)
                    break;
            }
            name = QStringLiteral("\\twn") + name;
            out += QStringLiteral("\\def%1{0pt}").arg(name);
            for (const QString &word : m_numberWords.value(i))
                out += QStringLiteral("\\twmax%1{%2}").arg(name, word);
            // No wider than the line: a number wider than that is set smaller (\\twfit).
            out += QStringLiteral("\\twcap%1\r\n").arg(name);
            numbers += QLatin1Char('-') + name;
            spec += QStringLiteral("p{%1}|").arg(name);
        } else {
            spec += QStringLiteral("p{\\dimexpr\\twrest*%1/1000\\relax}|").arg(t.Shares.at(k));
        }
    }
    const qsizetype columns = t.Columns.size();
    out += QStringLiteral("\\setlength{\\twrest}{\\dimexpr\\linewidth%1-%2\\tabcolsep-%3\\arrayrulewidth\\relax}"
                          "\\ifdim\\twrest<4em\\setlength{\\twrest}{4em}\\fi\r\n")
               .arg(numbers)
               .arg(2 * columns)
               .arg(columns + 1);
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
    QStringList cells;
    for (int i = 0; i < Columns().Count(); ++i) {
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
    for (qsizetype at = 0; at < Text.size(); ++at) {
        const QChar c = Text.at(at);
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
    if (inCyrillic)
        out += QLatin1Char('}');
    Result = out;
}
