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
    TZorbexMemory::EndExport();
}

QString TZorbexClipboard::Laid(const QString &Value, int Index) const
{
    // A row is one line: line breaks and tabs inside a value would split it or shift its columns.
    const QString Text = OneLineText(Value, true);
    if (m_exportType == etSeparated)
        return Text + m_separator;
    // Right-justified whatever the column's alignment, never cut; the spacing stands between
    // columns, so that a number does not run into the text beside it.
    const QString cell = TZorbexWriter::PadLeft(Text, QLatin1Char(' '), Columns().Items(Index)->Width);
    return Index > 0 && m_spacing > 0 ? QString(m_spacing, QLatin1Char(' ')) + cell : cell;
}

void TZorbexClipboard::GetColCaption(int Index, QString &Text)
{
    TZorbexMemory::GetColCaption(Index, Text);
    Text = Laid(Text, Index);
}

void TZorbexClipboard::GetColData(TZorbexCol &Cell, QString &Text)
{
    TZorbexMemory::GetColData(Cell, Text);
    Text = Laid(Text, Cell.ColumnIndex);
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
