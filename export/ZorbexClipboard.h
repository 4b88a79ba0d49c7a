#pragma once

// The rows as plain text on the clipboard, either each cell followed by a separator or in
// fixed-width columns (numbers to the right, the rest to the left). Lines end with CR LF; a line
// break or tab inside a value becomes a blank, and the run's notes (Notes) name those cells.

#include "export/Zorbex.h"
#include "export/ZorbexCommon.h"

namespace ZorbexClipboardTypes {
Q_NAMESPACE
enum TZorbexClipboardExportType { etSeparated, etFixed };
Q_ENUM_NS(TZorbexClipboardExportType)
} // namespace ZorbexClipboardTypes

using ZorbexClipboardTypes::TZorbexClipboardExportType;
using enum ZorbexClipboardTypes::TZorbexClipboardExportType;

class TZorbexClipboard : public TZorbexMemory
{
    Q_OBJECT
    Q_PROPERTY(TZorbexClipboardExportType ExportType READ ExportType WRITE SetExportType)
    Q_PROPERTY(QChar Separator READ Separator WRITE SetSeparator)
    Q_PROPERTY(int Spacing READ Spacing WRITE SetSpacing)
    Q_PROPERTY(QString ClipboardViewer READ ClipboardViewer WRITE SetClipboardViewer)
    Q_PROPERTY(TStringList *Header READ Header WRITE SetHeader)
    Q_PROPERTY(TStringList *Footer READ Footer WRITE SetFooter)
    Q_PROPERTY(bool AllowCaptions READ AllowCaptions WRITE SetAllowCaptions)
    Q_PROPERTY(TStringList *Captions READ Captions WRITE SetCaptions)
    Q_PROPERTY(TZorbexFormats *Formats READ Formats WRITE SetFormats)
    Q_PROPERTY(TStringList *UserFormats READ UserFormats WRITE SetUserFormats)
    Q_PROPERTY(TExportedRecordEvent OnFetchedRecord READ GetOnFetchedRecord WRITE SetOnFetchedRecord)

public:
    explicit TZorbexClipboard(QObject *Owner = nullptr);

    TZorbexClipboardExportType ExportType() const { return m_exportType; }
    // Stores the layout; the fixed one computes its widths from the data (AutoCalcColWidth on),
    // the separated one does not.
    void SetExportType(TZorbexClipboardExportType Value);
    // Follows every cell of the separated layout; the locale's list separator at first.
    QChar Separator() const { return m_separator; }
    void SetSeparator(QChar Value) { m_separator = Value; }
    // Blanks between the columns of the fixed layout.
    int Spacing() const { return m_spacing; }
    void SetSpacing(int Value) { m_spacing = Value; }
    // The name of a clipboard viewer program, kept as a setting; the export never starts it.
    const QString &ClipboardViewer() const { return m_clipboardViewer; }
    void SetClipboardViewer(const QString &Value) { m_clipboardViewer = Value; }

    void BeginExport() override;
    void EndExport() override;
    void WriteCaptionRow() override;
    void WriteDataRow() override;
    void GetColCaption(int Index, QString &Text) override;
    void GetColData(TZorbexCol &Cell, QString &Text) override;

private:
    QString Laid(const QString &Text, int Index, int Row);

    TZorbexClipboardExportType m_exportType = etSeparated;
    QChar m_separator;
    int m_spacing = 2;
    TFlattenedCells m_flattened;
    QString m_clipboardViewer = QStringLiteral("Clipbrd.exe");
};
