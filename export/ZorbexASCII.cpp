#include "export/ZorbexASCII.h"

#include "export/ZorbexCodePage.h"
#include "platform/ini/IniFile.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {
const QString kCRLF = QStringLiteral("\r\n");

// A number in the server's form: digits, a point, an exponent.
const QRegularExpression &PlainNumberText()
{
    static const QRegularExpression plain(QStringLiteral("^[-+]?(\\d+(\\.\\d*)?|\\.\\d+)([eE][-+]?\\d+)?$"));
    return plain;
}
} // namespace

TZorbexASCII::TZorbexASCII(QObject *Owner) : TZorbexFormatText(Owner), m_comma(GetListSeparator())
{
    // Data exchange: exact values unless the user sets formats.
    Formats()->MakeExact();
    SetAutoCalcColWidth(true);
}

void TZorbexASCII::SetExportType(TZorbexASCIIType Value)
{
    if (Value == m_exportType)
        return;
    m_exportType = Value;
    if (Value == etTXT)
        SetAutoCalcColWidth(true);
}

int TZorbexASCII::CodePage() const
{
    return m_exportType == etDIF || m_exportType == etSYLK ? m_codePage : kCodePageUtf8;
}

QByteArray TZorbexASCII::TextEncoding() const
{
    return CodePageEncoding(CodePage());
}

void TZorbexASCII::DoFetchedRecord(int RecNo)
{
    if (OnFetchedRecord)
        OnFetchedRecord(this, RecNo);
}

// ---- writing --------------------------------------------------------------------------------

void TZorbexASCII::WriteText(const QString &Text, const QString &Where)
{
    Writer()->WriteBytes(EncodeFor(*Writer(), Text, CodePage(), Where));
}

void TZorbexASCII::WriteRow(const QString &Text, bool Captions)
{
    Writer()->WriteBytes(EncodeRow(*this, Text, Captions, CodePage()));
}

void TZorbexASCII::WriteLines(const TStrings &Lines, const QString &Suffix, const QString &Where)
{
    for (int i = 0; i < Lines.Count(); ++i)
        WriteText(Lines[i] + Suffix + kCRLF, Where);
}

void TZorbexASCII::WriteDIFItem(const QString &Topic, const QString &Number, const QString &Text)
{
    WriteText(Topic + kCRLF + QStringLiteral("0,") + Number + kCRLF + QLatin1Char('"') + OneLine(Text, -1, false) +
                  QLatin1Char('"') + kCRLF,
              QStringLiteral("the title"));
}

QString TZorbexASCII::OneLine(const QString &Text, int Column, bool Caption)
{
    return m_flattened.OneLine(Text, m_exportType == etTXT, Column, Caption ? 0 : RecordCounter() + 1);
}

QString TZorbexASCII::SylkText(const QString &Text)
{
    // Line breaks as the escape spreadsheets write and read for a line break inside a cell.
    QString s;
    s.reserve(Text.size() + 4);
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const QChar c = Text.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            if (c == QLatin1Char('\r') && i + 1 < Text.size() && Text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            s += QStringLiteral("\x1b :");
        } else if (c == QLatin1Char(';')) {
            s += QStringLiteral(";;");
        } else {
            s += c;
        }
    }
    return s;
}

void TZorbexASCII::NoteFlattened()
{
    const QString what = m_exportType == etTXT ? QStringLiteral("A fixed-width text cannot hold a line break or tab inside a value")
                                               : QStringLiteral("DIF cannot hold a line break inside a text");
    const QString blank = m_exportType == etTXT ? QStringLiteral("a blank for each line break and tab")
                                                : QStringLiteral("a blank for each line break");
    for (const QString &note : m_flattened.TakeNotes(what, blank, [this](int Column) {
             return Column < Columns().Count() ? Columns().Items(Column)->Name : QString::number(Column);
         }))
        AddNote(note);
}

QString TZorbexASCII::PlainNumber(const QString &Value, TZorbexColType Type)
{
    const QString t = Value.trimmed();
    if (PlainNumberText().match(t).hasMatch())
        return t.startsWith(QLatin1Char('+')) ? t.mid(1) : t;
    // Integer text that is no number counts as 0, as it does formatted.
    if (Type == ctInteger || Type == ctLargeInt)
        return QStringLiteral("0");
    QLocale locale;
    locale.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double d = locale.toDouble(t, &ok);
    if (!ok || !std::isfinite(d))
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(Value));
    return QString::number(d, 'g', QLocale::FloatingPointShortest);
}


QString TZorbexASCII::NumberCellText(const TZorbexCol &Cell) const
{
    const TZorbexColumn &column = *Columns().Items(Cell.ColumnIndex);
    const QString raw = Cell.ColumnIndex < m_raw.size() ? m_raw.at(Cell.ColumnIndex) : QString();
    if (!column.IsNumeric || Columns().IsNull(Cell.ColumnIndex) || raw.trimmed().isEmpty())
        return QString();
    // Readers take a number cell as a double: a BIGINT beyond 2^53 or a long DECIMAL would come
    // back rounded to 15 digits, so it goes as a text cell of every digit, as in the workbook.
    // Text that is no number at all stays a number cell (0, or the error of a float).
    double value = 0;
    if (!ExactCellNumber(raw, column.ColType, ExportSource(), value) && PlainNumberText().match(raw.trimmed()).hasMatch())
        return QString();
    return PlainNumber(raw, column.ColType);
}

QString TZorbexASCII::CSVCell(const QString &Text) const
{
    QString s;
    s.reserve(Text.size() + 3);
    AppendCSVCell(s, Text);
    return s;
}

void TZorbexASCII::AppendCSVCell(QString &Out, const QString &Text) const
{
    if (!m_quoteStrings || m_quote.isNull()) {
        Out.append(Text).append(m_comma);
        return;
    }
    // Sized once and written in place: this runs for every value of the export.
    const qsizetype n = Text.size();
    const char16_t *in = reinterpret_cast<const char16_t *>(Text.constData());
    const char16_t quote = m_quote.unicode();
    qsizetype quotes = 0;
    for (qsizetype i = 0; i < n; ++i)
        quotes += in[i] == quote;
    const qsizetype start = Out.size();
    Out.resize(start + n + quotes + 3);
    char16_t *out = reinterpret_cast<char16_t *>(Out.data()) + start;
    *out++ = quote;
    if (quotes == 0) {
        std::copy_n(in, n, out);
        out += n;
    } else {
        // Each quote inside is doubled.
        for (qsizetype i = 0; i < n; ++i) {
            if (in[i] == quote)
                *out++ = quote;
            *out++ = in[i];
        }
    }
    *out++ = quote;
    *out = m_comma.unicode();
}

QString TZorbexASCII::Padded(const QString &Text, const TZorbexColumn &Column) const
{
    QString s = TZorbexWriter::PadAligned(Text, Column.Width, Column.Align);
    if (m_spacing > 0)
        s += QString(m_spacing, QLatin1Char(' '));
    return s;
}

// ---- the run --------------------------------------------------------------------------------

int TZorbexASCII::CountRecords()
{
    TZorbexBookmark mark = GetBookmark();
    // From where the run will start, so that the count is that of the tuples written.
    if (GoToFirstRecord())
        First();
    SetRecordCounter(0);
    Skip(SkipRecCount());
    SetRecordCounter(0);
    while (!SourceEof() && (ExportRecCount() == 0 || RecordCounter() < ExportRecCount()) &&
           !(CurrentRecordOnly() && RecordCounter() >= 1)) {
        if (Aborted() && !CanContinue())
            break;
        Next();
        DoFetchedRecord(RecordCounter());
    }
    const int count = RecordCounter();
    GotoBookmark(mark);
    FreeBookmark(mark);
    SetRecordCounter(0);
    return count;
}

void TZorbexASCII::BeginExport()
{
    m_flattened.Clear();
    TZorbexFormatText::BeginExport();
    SetAutoCalcColWidth(AutoCalcColWidth() && m_exportType == etTXT);
    switch (m_exportType) {
    case etTXT:
        if (!Title().isEmpty()) {
            WriteText(Title() + kCRLF, QStringLiteral("the title"));
            Writer()->WriteRepeat(QLatin1Char('-'), 80);
            Writer()->WriteLn();
        }
        WriteLines(*Header(), QString(), QStringLiteral("the header"));
        break;
    case etCSV:
        // A header line is a line of its own, not a cell: no separator after it.
        WriteLines(*Header(), QString(), QStringLiteral("the header"));
        break;
    case etDIF: {
        // The TUPLES item counts every tuple the run writes, the caption row's too.
        const int records = CountRecords();
        const bool stopped = Aborted();
        const int columns = Columns().Count();
        const int tuples = stopped || columns == 0 ? 0 : records + (AllowCaptions() ? 1 : 0);
        WriteDIFItem(QStringLiteral("TABLE"), QStringLiteral("1"), Title());
        WriteDIFItem(QStringLiteral("VECTORS"), QString::number(columns), QString());
        WriteDIFItem(QStringLiteral("TUPLES"), QString::number(tuples), QString());
        WriteDIFItem(QStringLiteral("DATA"), QStringLiteral("0"), QString());
        // A run stopped here ends without EndExport: the file ends as a table without tuples.
        if (stopped)
            Writer()->WriteBytes(QByteArrayLiteral("-1,0\r\nEOD\r\n"));
        break;
    }
    case etSYLK:
        Writer()->WriteLn(QStringLiteral("ID;PVASCIIEXPORT"));
        break;
    }
}

void TZorbexASCII::EndExport()
{
    switch (m_exportType) {
    case etTXT:
        WriteLines(*Footer(), QString(), QStringLiteral("the footer"));
        break;
    case etCSV:
        WriteLines(*Footer(), QString(), QStringLiteral("the footer"));
        break;
    case etDIF:
        Writer()->WriteLn(QStringLiteral("-1,0"));
        Writer()->WriteLn(QStringLiteral("EOD"));
        break;
    case etSYLK:
        Writer()->WriteLn(QStringLiteral("E"));
        break;
    }
    NoteFlattened();
    TZorbexFormatText::EndExport();
}

void TZorbexASCII::FillRow()
{
    TZorbexFormatText::FillRow();
    if (m_exportType != etDIF && m_exportType != etSYLK)
        return;
    m_raw.resize(Row().Count());
    for (int i = 0; i < Row().Count(); ++i)
        m_raw[i] = Row().Cells(i)->Value;
}

void TZorbexASCII::GetColCaption(int Index, QString &Text)
{
    TZorbexFormatText::GetColCaption(Index, Text);
    switch (m_exportType) {
    case etTXT:
        Text = Padded(OneLine(Text, Index, true), *Columns().Items(Index));
        break;
    case etCSV:
        Text = CSVCell(Text);
        break;
    case etDIF:
        Text = (Index == 0 ? QStringLiteral("-1,0\r\nBOT\r\n") : QString()) + QStringLiteral("1,0\r\n\"") +
               OneLine(Text, Index, true) + QStringLiteral("\"\r\n");
        break;
    case etSYLK:
        Text = QStringLiteral("C;X%1;Y1;K\"%2\"\r\n").arg(Index + 1).arg(SylkText(Text));
        break;
    }
}

void TZorbexASCII::GetColData(TZorbexCol &Cell, QString &Text)
{
    TZorbexFormatText::GetColData(Cell, Text);
    switch (m_exportType) {
    case etTXT:
        // One row stays one line, its columns in line.
        Text = Padded(OneLine(Text, Cell.ColumnIndex, false), *Columns().Items(Cell.ColumnIndex));
        break;
    case etCSV:
        Text = CSVCell(Text);
        break;
    case etDIF: {
        // Numbers go out as numbers of their own digits, whatever their display format; NULLs,
        // dates, the other types and numbers a double cannot hold as strings of their digits
        // alone, as SYLK writes them (a mark of typed text before them would be part of the value
        // where the reader takes the string as it stands).
        const QString number = NumberCellText(Cell);
        const QString start = Cell.ColumnIndex == 0 ? QStringLiteral("-1,0\r\nBOT\r\n") : QString();
        if (!number.isEmpty())
            Text = start + QStringLiteral("0,") + number + QStringLiteral("\r\nV\r\n");
        else
            Text = start + QStringLiteral("1,0\r\n\"") + OneLine(Text, Cell.ColumnIndex, false) + QStringLiteral("\"\r\n");
        break;
    }
    case etSYLK: {
        // Numbers are number cells of their own digits, as in DIF; the rest quoted text.
        const int row = RecordCounter() + 1 + (AllowCaptions() ? 1 : 0);
        const QString number = NumberCellText(Cell);
        const QString cell = QStringLiteral("C;X%1;Y%2;K").arg(Cell.ColumnIndex + 1).arg(row);
        if (!number.isEmpty())
            Text = cell + number + kCRLF;
        else
            Text = cell + QLatin1Char('"') + SylkText(Text) + QLatin1Char('"') + kCRLF;
        break;
    }
    }
}

void TZorbexASCII::GetCaptionRowText(QString &Text)
{
    TZorbexFormatText::GetCaptionRowText(Text);
    if (m_exportType == etCSV)
        Text.chop(1);
    if (m_exportType == etTXT || m_exportType == etCSV)
        Text += kCRLF;
}

void TZorbexASCII::GetDataRowText(bool Formatted, QString &Text)
{
    if (m_exportType == etCSV) {
        // Each cell quoted straight into the row, as GetColData would give it (it is final).
        Text.resize(0);
        for (int i = 0; i < Row().Count(); ++i) {
            TZorbexCol &cell = *Row().Cells(i);
            // NULL is its text unquoted (an empty field by default), so that it differs from any
            // string, the empty one and "Null" included.
            if (Columns().IsNull(cell.ColumnIndex))
                Text.append(cell.ConvertedValue(Formatted)).append(m_comma);
            else
                AppendCSVCell(Text, cell.ConvertedValue(Formatted));
        }
    } else {
        TZorbexFormatText::GetDataRowText(Formatted, Text);
    }
    if (m_exportType == etCSV)
        Text.chop(1);
    if (m_exportType == etTXT || m_exportType == etCSV)
        Text += kCRLF;
}

void TZorbexASCII::WriteCaptionRow()
{
    QString text;
    GetCaptionRowText(text);
    if (!text.isEmpty())
        WriteRow(text, true);
}

void TZorbexASCII::WriteDataRow()
{
    GetDataRowText(true, m_rowText);
    WriteRow(m_rowText, false);
}

// ---- settings -------------------------------------------------------------------------------

namespace {
const QString kASCII = QStringLiteral("ASCII");
} // namespace

void TZorbexASCII::SaveProperties(TMemIniFile &Ini)
{
    TZorbexFormatText::SaveProperties(Ini);
    Ini.WriteInteger(kASCII, QStringLiteral("ExportType"), int(m_exportType));
    Ini.WriteString(kASCII, QStringLiteral("Comma"), CharToStr(m_comma));
    Ini.WriteString(kASCII, QStringLiteral("Quote"), CharToStr(m_quote));
    Ini.WriteBool(kASCII, QStringLiteral("QuoteStrings"), m_quoteStrings);
    Ini.WriteInteger(kASCII, QStringLiteral("Spacing"), m_spacing);
    Ini.WriteBool(kASCII, QStringLiteral("AutoCalcColWidth"), AutoCalcColWidth());
    Ini.WriteInteger(kASCII, QStringLiteral("CodePage"), m_codePage);
    WriteListSection(Ini, QStringLiteral("ALIGN"), QStringLiteral("line"), *ColumnsAlign());
    WriteListSection(Ini, QStringLiteral("WIDTH"), QStringLiteral("line"), *ColumnsWidth());
}

void TZorbexASCII::LoadProperties(const TMemIniFile &Ini)
{
    TZorbexFormatText::LoadProperties(Ini);
    const int type = Ini.ReadInteger(kASCII, QStringLiteral("ExportType"), int(m_exportType));
    // An ordinal that names no layout leaves the layout as it is.
    if (type >= etTXT && type <= etSYLK)
        SetExportType(TZorbexASCIIType(type));
    m_comma = StrToChar(Ini.ReadString(kASCII, QStringLiteral("Comma"), CharToStr(m_comma)));
    m_quote = StrToChar(Ini.ReadString(kASCII, QStringLiteral("Quote"), CharToStr(m_quote)));
    m_quoteStrings = Ini.ReadBool(kASCII, QStringLiteral("QuoteStrings"), m_quoteStrings);
    m_spacing = Ini.ReadInteger(kASCII, QStringLiteral("Spacing"), m_spacing);
    SetAutoCalcColWidth(Ini.ReadBool(kASCII, QStringLiteral("AutoCalcColWidth"), AutoCalcColWidth()));
    m_codePage = Ini.ReadInteger(kASCII, QStringLiteral("CodePage"), m_codePage);
    ReadListSection(Ini, QStringLiteral("ALIGN"), *ColumnsAlign());
    ReadListSection(Ini, QStringLiteral("WIDTH"), *ColumnsWidth());
}
