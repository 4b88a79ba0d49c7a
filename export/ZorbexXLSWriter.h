#pragma once

// The Excel workbook writer: BIFF8 records in the stream "Workbook" of a compound document.
//
// The worksheets' records go to a temporary file beside the target as they are produced; memory
// holds only the workbook globals, the distinct strings, the formats, fonts and cell formats and
// the sheets' titles and offsets. At the end the globals are completed (number formats, fonts and
// cell formats of the run, one BOUNDSHEET per worksheet, the shared string table) and the
// workbook stream is assembled into a compound document written under a temporary name, which
// Commit puts in place of the target. A writer that is freed without Commit leaves the target as
// it was.

#include "export/ZorbexWriter.h"
#include "export/ZorbexXLSFormats.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

class QFile;
class TCompoundFileWriter;
class TZorbexXLS;
class TxlsSheet;

// The value an aggregate formula caches for readers that do not calculate.
struct TxlsFormulaResult {
    double Value = 0;
    bool DivideByZero = false; // the #DIV/0! error of an average over no numbers
};

// A column's format (the program's number pictures and date letters) in the workbook's syntax:
// placeholders and separators kept, date letters as the workbook writes them (AP as AM/PM, z as
// 0), any other text quoted; "General" for an empty format. SecondDigits: for a date and time
// format, the digits of a fraction of the seconds the workbook shows after the seconds, where the
// program writes a value's fraction (SecondFractionField; at most 3, the workbook's limit).
QString XlsFormatText(const QString &Format, TZorbexColType Type, int SecondDigits = 0);
// Whether the workbook's format of a date and time Format shows each month and minute where Format
// does: the workbook has one letter m for both and tells them apart by place, so a month beside
// an hour (HH:MM) or a minute away from hours and seconds (yyyy nn) has no form there. The cells
// of such a format are written as text.
bool XlsShowsDateFormat(const QString &Format);

class TZorbexXLSWriter : public TZorbexWriter
{
public:
    // Owner is the TZorbexXLS of the run; Stream is unused (the writer makes its own file). The
    // temporary files are made beside the owner's FileName; raises when they cannot be.
    TZorbexXLSWriter(TZorbex *Owner, QIODevice *Stream = nullptr);
    ~TZorbexXLSWriter() override;

    TZorbexXLS *Exporter() const { return m_exporter; }

    // ---- records ----
    static constexpr int kBufferSize = 8224;
    // The body of the record being written.
    char *Buffer() { return m_buffer.data(); }
    // The 4-byte header and Length bytes of Buffer.
    void WriteRecord(quint16 Id, quint16 Length);
    // A record whose body is the 16-bit Value.
    void WriteWordRecord(quint16 Id, quint16 Value);
    // The position in the stream being written (the globals, then the worksheets).
    qint64 StreamPosition() const;

    // The first part of the workbook globals, up to the six STYLE records' place.
    void WriteGlobals();
    // Starts a worksheet substream for Sheets()[SheetIndex] under Title (one worksheet of the
    // workbook: a sheet whose rows go on in further worksheets starts each of them).
    void BeginSheet(int SheetIndex, const QString &Title);
    // Ends it: the window records, EOF, and its DIMENSIONS filled in from the sheet's CurrentRow
    // and the columns used. The first worksheet is the selected one.
    void EndSheet(int SheetIndex);
    // Fills in a DIMENSIONS record at DimensionsPos.
    void PatchDimensions(qint64 DimensionsPos, int LastRow, int LastCol);

    void WriteBlank(int Row, int Col, quint16 XF);
    void WriteNumber(int Row, int Col, quint16 XF, double Value);
    void WriteBoolean(int Row, int Col, quint16 XF, quint8 Value);
    // Nothing for an empty Text; raises "Cell R%d,C%d: String length more than 32767 bytes"
    // for a longer text. The caller registers Text (AddSSTString) and passes its index.
    void WriteLabel(int Row, int Col, quint16 XF, int SSTIndex, const QString &Text);
    // SUM, AVERAGE, MIN or MAX of rows FirstRow to LastRow of column Col, with Result cached.
    void WriteFormula(int Row, int Col, quint16 XF, TxlsAggregate Aggregate, int FirstRow, int LastRow,
                      const TxlsFormulaResult &Result);
    // Width in characters; none for width 0 (it would hide the column), at most 255.
    void WriteColInfo(int Col, int Width);

    // The number formats, fonts and cell formats of the run, and the shared strings, completing
    // the globals; then Commit may put the workbook in place.
    void InsertFormatRecords();
    void WriteSST();
    // Writes the compound document into the writer's file (the run puts it in place), or without
    // one replaces the target with it.
    void Commit();

    // The bytes InsertFormatRecords and WriteSST produced (for the record layout checks).
    qint64 InsertedSize() const { return m_formatBlock.size(); }
    qint64 SSTSize() const { return m_sstBlock.size(); }

    // ---- cell formats ----
    // The XF index of a cell with that number format ("General" when empty) and format (none:
    // the default cell format); registers the fonts, number formats and cell formats not met
    // before: fonts from 5, number formats from 50, cell formats from 16.
    quint16 GetXF(TxlsSheet &Sheet, const QString &NumberFormat, const TxlsFormat *Format);
    // The cell format of the sheet's column Column by its field format (strip type none).
    void PrepareFieldXF(TxlsSheet &Sheet, int Column);
    // The cell formats of the sheet's strip styles per column (and per style, by rows).
    void PrepareStripXFs(TxlsSheet &Sheet);
    // The XF of a data cell of column Column in the sheet's current record; asks the exporter's
    // OnGetDataParams when it is set.
    quint16 GetDataXF(TxlsSheet &Sheet, int Column);
    // XF with the number format To in place of From, its column's, and its look kept (registered
    // as GetXF registers); XF itself when it has another number format (one OnGetDataParams gave).
    quint16 WithNumberFormat(TxlsSheet &Sheet, quint16 XF, const QString &From, const QString &To);

    const TxlsTextFormatList &TextFormats() const { return m_textFormats; }
    const TxlsFontList &Fonts() const { return m_fonts; }
    const TxlsXFormatList &XFormats() const { return m_xFormats; }

private:
    struct TBoundSheet {
        QString Title;
        qint64 Offset; // of its BOF in the worksheet stream
    };

    void WriteBOF(quint16 Type);
    void WriteStringRecord(quint16 Id, const QString &Text);
    void Emit(const char *Data, qsizetype Size);
    void Flush();
    // The look of a registered cell format; font 1 (none of its own) is the export's data font.
    void LookOf(const TxlsXFormat &XFormat, TxlsFormat &Format) const;
    // The number format text the sheet's column uses, in the workbook's syntax.
    QString ColumnFormat(TxlsSheet &Sheet, int Column) const;

    TZorbexXLS *m_exporter;
    QByteArray m_buffer;
    QByteArray m_globals;          // the globals up to the inserted block
    bool m_inSheets = false;       // records go to the worksheet stream
    std::unique_ptr<QFile> m_sheetFile;
    QByteArray m_pending;          // worksheet records not yet in the file
    qint64 m_flushed = 0;          // bytes of the worksheet stream in the file
    std::vector<TBoundSheet> m_boundSheets;
    QByteArray m_formatBlock;
    QByteArray m_sstBlock;
    std::unique_ptr<TCompoundFileWriter> m_document;

    TxlsTextFormatList m_textFormats;
    TxlsFontList m_fonts;
    TxlsXFormatList m_xFormats;
    TxlsXFormatFieldList m_fieldXFormats;
    TxlsXFormatColRowList m_stripXFormats;
    int m_lastFormatIndex = 49;
    int m_lastXFIndex = 15;
    int m_lastFontIndex = 4;
    int m_maxCol = -1; // the last column written in the current worksheet
};
