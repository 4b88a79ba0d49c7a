#pragma once

// The text export in one of four layouts: fixed-width text, CSV, DIF and SYLK.
//
// TXT and CSV are UTF-8 without a byte-order mark. DIF and SYLK cannot declare an encoding: they
// are written in the code page chosen (1252, which their readers take, at first); a character it
// lacks raises. Lines end with CR LF.

#include "export/Zorbex.h"
#include "export/ZorbexCommon.h"

#include <QChar>
#include <QStringList>

namespace ZorbexASCIITypes {
Q_NAMESPACE
enum TZorbexASCIIType { etTXT, etCSV, etDIF, etSYLK };
Q_ENUM_NS(TZorbexASCIIType)
} // namespace ZorbexASCIITypes

using ZorbexASCIITypes::TZorbexASCIIType;
using enum ZorbexASCIITypes::TZorbexASCIIType;

class TZorbexASCII : public TZorbexFormatText
{
    Q_OBJECT
    Q_PROPERTY(TZorbexASCIIType ExportType READ ExportType WRITE SetExportType)
    Q_PROPERTY(QChar CSVComma READ CSVComma WRITE SetCSVComma)
    Q_PROPERTY(QChar CSVQuote READ CSVQuote WRITE SetCSVQuote)
    Q_PROPERTY(bool CSVQuoteStrings READ CSVQuoteStrings WRITE SetCSVQuoteStrings)
    Q_PROPERTY(int TXTSpacing READ TXTSpacing WRITE SetTXTSpacing)
    Q_PROPERTY(bool AutoCalcColWidth READ AutoCalcColWidth WRITE SetAutoCalcColWidth)
    Q_PROPERTY(TStringList *ColumnsAlign READ ColumnsAlign WRITE SetColumnsAlign)
    Q_PROPERTY(TStringList *ColumnsWidth READ ColumnsWidth WRITE SetColumnsWidth)
    Q_PROPERTY(TExportedRecordEvent OnFetchedRecord READ GetOnFetchedRecord WRITE SetOnFetchedRecord)

public:
    explicit TZorbexASCII(QObject *Owner = nullptr);

    TZorbexASCIIType ExportType() const { return m_exportType; }
    // A new layout is stored; etTXT also turns AutoCalcColWidth on (the other layouts have no
    // widths, and each run of them turns it off).
    void SetExportType(TZorbexASCIIType Value);
    // The CSV field separator; the locale's list separator at first.
    QChar CSVComma() const { return m_comma; }
    void SetCSVComma(QChar Value) { m_comma = Value; }
    // The CSV quote; #0 turns quoting off.
    QChar CSVQuote() const { return m_quote; }
    void SetCSVQuote(QChar Value) { m_quote = Value; }
    // Quote every CSV value and caption (a quote inside doubled); off, values are written bare.
    bool CSVQuoteStrings() const { return m_quoteStrings; }
    void SetCSVQuoteStrings(bool Value) { m_quoteStrings = Value; }
    // Blanks after each fixed-width column.
    int TXTSpacing() const { return m_spacing; }
    void SetTXTSpacing(int Value) { m_spacing = Value; }

    // The code page of DIF and SYLK files (1252 at first); TXT and CSV are always 65001 (UTF-8).
    int CodePage() const;
    void SetCodePage(int Value) { m_codePage = Value; }
    QByteArray TextEncoding() const override;

    void BeginExport() override;
    void EndExport() override;
    void FillRow() override;
    void GetCaptionRowText(QString &Text) override;
    void WriteCaptionRow() override;
    void GetDataRowText(bool Formatted, QString &Text) override;
    void WriteDataRow() override;
    void GetColCaption(int Index, QString &Text) override;
    // Final: a CSV row is written from the cells' texts with the quoting this adds.
    void GetColData(TZorbexCol &Cell, QString &Text) final;
    void SaveProperties(TMemIniFile &Ini) override;
    void LoadProperties(const TMemIniFile &Ini) override;

protected:
    // Fires OnFetchedRecord.
    virtual void DoFetchedRecord(int RecNo);

private:
    // The records this run will export: from where it starts, after SkipRecCount (firing
    // OnSkippedRecord), at most ExportRecCount, firing OnFetchedRecord after each; the source
    // returns to where it stood. An abort that OnStopExport does not lift ends the count.
    int CountRecords();
    void WriteDIFItem(const QString &Topic, const QString &Number, const QString &Text);
    // Text written in the layout's encoding; a character it lacks raises naming Where.
    void WriteText(const QString &Text, const QString &Where);
    // Text of a row written, a character the encoding lacks blamed on its column.
    void WriteRow(const QString &Text, bool Captions);
    void WriteLines(const TStrings &Lines, const QString &Suffix, const QString &Where);
    // A CSV cell: the text, quoted as set, and the separator.
    QString CSVCell(const QString &Text) const;
    void AppendCSVCell(QString &Out, const QString &Text) const;
    QString Padded(const QString &Text, const TZorbexColumn &Column) const;
    // A string as one DIF line or one fixed-width row holds it: a line break (and in the fixed
    // width a tab) becomes a blank, the cell counted for the run's log (Column -1: the title).
    QString OneLine(const QString &Text, int Column, bool Caption);
    // A string as a SYLK cell holds it: ";" doubled, a line break as the format's escape.
    static QString SylkText(const QString &Text);
    // The run's log names the cells whose text OneLine changed.
    void NoteFlattened();
    // The DIF number of a raw value of a number column.
    static QString PlainNumber(const QString &Value, TZorbexColType Type);
    // The raw value of the cell when DIF or SYLK writes it as a number cell; empty when the cell
    // is a text cell (a NULL, a value of another type, a number a double cannot hold whole).
    QString NumberCellText(const TZorbexCol &Cell) const;

    TZorbexASCIIType m_exportType = etTXT;
    QChar m_comma;
    QChar m_quote = QLatin1Char('"');
    bool m_quoteStrings = true;
    int m_spacing = 1;
    int m_codePage = 1252;
    // The source texts of the current row, before formatting (DIF and SYLK numbers are written
    // from them).
    QStringList m_raw;
    // The text of the current data row, one buffer for the whole run.
    QString m_rowText;
    // The cells OneLine changed in this run.
    TFlattenedCells m_flattened;
};
