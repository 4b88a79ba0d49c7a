#include "export/ZorbexClipboard.h"

#include "export/ZorbexCommon.h"

TZorbexClipboard::TZorbexClipboard(QObject *Owner) : TZorbexMemory(Owner), m_separator(GetListSeparator())
{
    // Data exchange: exact values unless the user sets formats.
    Formats()->MakeExact();
}

void TZorbexClipboard::SetExportType(TZorbexClipboardExportType Value)
{
    m_exportType = Value;
    SetAutoCalcColWidth(Value == etFixed);
}

void TZorbexClipboard::BeginExport()
{
    m_flattened.Clear();
    TZorbexMemory::BeginExport();
    SetAutoCalcColWidth(m_exportType == etFixed);
    if (!Title().isEmpty())
        Writer()->WriteLn(Title());
    if (Header()->Count() > 0)
        Writer()->WriteLn(Header()->Text());
}

void TZorbexClipboard::EndExport()
{
    if (Footer()->Count() > 0)
        Writer()->WriteLn(Footer()->Text());
    for (const QString &note : m_flattened.TakeNotes(
             QStringLiteral("The clipboard's text holds a row a line and its cells apart by a separator, not a line break "
                            "or tab inside a value"),
             QStringLiteral("a blank for each line break and tab"),
             [this](int Column) { return Column < Columns().Count() ? Columns().Items(Column)->Name : QString::number(Column); }))
        AddNote(note);
    TZorbexMemory::EndExport();
}

QString TZorbexClipboard::Laid(const QString &Value, int Index, int Row)
{
    // A row is one line: line breaks and tabs inside a value would split it or shift its columns.
    const QString Text = m_flattened.OneLine(Value, true, Index, Row);
    if (m_exportType == etSeparated)
        return Text + m_separator;
    // Numbers to the right, the rest to the left (blanks before a text would become part of it
    // where the text is pasted), never cut; the spacing stands between columns, so that a number
    // does not run into the text beside it.
    const TZorbexColumn &column = *Columns().Items(Index);
    const bool last = Index == Columns().Count() - 1;
    // A text in the last column ends its line without blanks after it.
    const QString cell = column.IsNumeric ? TZorbexWriter::PadAligned(Text, column.Width, caRight)
                         : last           ? Text
                                          : TZorbexWriter::PadAligned(Text, column.Width, caLeft);
    return Index > 0 && m_spacing > 0 ? QString(m_spacing, QLatin1Char(' ')) + cell : cell;
}

void TZorbexClipboard::GetColCaption(int Index, QString &Text)
{
    TZorbexMemory::GetColCaption(Index, Text);
    Text = Laid(Text, Index, 0);
}

void TZorbexClipboard::GetColData(TZorbexCol &Cell, QString &Text)
{
    TZorbexMemory::GetColData(Cell, Text);
    Text = Laid(Text, Cell.ColumnIndex, RecordCounter() + 1);
}

void TZorbexClipboard::WriteCaptionRow()
{
    QString text;
    GetCaptionRowText(text);
    Writer()->WriteLn(text);
}

void TZorbexClipboard::WriteDataRow()
{
    QString text;
    GetDataRowText(true, text);
    Writer()->WriteLn(text);
}
