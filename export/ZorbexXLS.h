#pragma once

// The Excel export: one workbook in which every exported sheet holds the rows of its own source,
// framed by header lines, a caption row, aggregate formulas and footer lines, each cell formatted
// by the cell formats of its part. Without sheets of its own the export makes one from its own
// settings for the run.
//
// A worksheet holds 65,536 rows: a sheet whose rows do not fit ends (with its aggregates over its
// own rows and its footer) and goes on in "Title (2)", "Title (3)" ..., each with the header and
// the caption row again. A sheet of more than 256 columns is refused before anything is written.

#include "export/Zorbex.h"
#include "export/ZorbexXLSFormats.h"
#include "export/ZorbexXLSWriter.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class TZorbexXLS;
class TxlsSheet;

// Events of the Excel export. Sheet is the sheet's index in Sheets; columns and rows count from 0.
using TGetHeaderFooterParamsEvent =
    std::function<void(QObject *Sender, int Sheet, int Col, int Row, TxlsFormat *Format, QString &S)>;
using TGetCaptionParamsEvent =
    std::function<void(QObject *Sender, int Sheet, int Col, TxlsFormat *Format, QString &Caption)>;
using TGetDataParamsEvent =
    std::function<void(QObject *Sender, int Sheet, int Col, int Row, TxlsFormat *Format, QString &FormatText)>;
using TGetAggregateParamsEvent = std::function<void(QObject *Sender, int Sheet, int Col, TxlsFormat *Format,
                                                    QString &FormatText, QString &Value)>;
using TxlsExportedRecordEvent = std::function<void(QObject *Sender, int Sheet, int RecNo)>;
using TxlsGetExportTextEvent = std::function<void(QObject *Sender, int Sheet, int ColNo, QString &Text)>;
using TxlsBeforeExportRowEvent = std::function<void(QObject *Sender, int Sheet, TZorbexRow &Row, bool &Accept)>;

Q_DECLARE_METATYPE(TGetHeaderFooterParamsEvent)
Q_DECLARE_METATYPE(TGetCaptionParamsEvent)
// TGetDataParamsEvent is the same type as TGetHeaderFooterParamsEvent.
Q_DECLARE_METATYPE(TGetAggregateParamsEvent)
Q_DECLARE_METATYPE(TxlsExportedRecordEvent)
Q_DECLARE_METATYPE(TxlsGetExportTextEvent)
Q_DECLARE_METATYPE(TxlsBeforeExportRowEvent)

// One sheet of a workbook: its source, columns, row and options. Its settings mean what the
// export's settings of the same names mean, for this sheet; the columns read them by name.
class TxlsSheet : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool AutoCalcColWidth MEMBER m_autoCalcColWidth)
    Q_PROPERTY(QString Title MEMBER m_title)
    Q_PROPERTY(TXLSOptions *Options READ Options)
    Q_PROPERTY(TxlsFieldFormats *FieldFormats READ FieldFormats)
    Q_PROPERTY(TxlsFormats *StripStyles READ StripStyles)
    Q_PROPERTY(TxlsStripType StripType MEMBER m_stripType)
    Q_PROPERTY(TZorbexSource ExportSource READ ExportSource WRITE SetExportSource)
    Q_PROPERTY(DbDataSet *DataSet READ DataSet WRITE SetDataSet)
    Q_PROPERTY(QTreeWidget *ListView READ ListView WRITE SetListView)
    Q_PROPERTY(QTableView *DBGrid READ DBGrid WRITE SetDBGrid)
    Q_PROPERTY(TsohoStringGrid *StringGrid READ StringGrid WRITE SetStringGrid)
    Q_PROPERTY(quint16 HeaderRows MEMBER m_headerRows)
    Q_PROPERTY(quint8 StartDataCol MEMBER m_startDataCol)
    Q_PROPERTY(quint16 FooterRows MEMBER m_footerRows)
    Q_PROPERTY(TStringList *ExportedFields READ ExportedFields)
    Q_PROPERTY(TStringList *Header READ Header)
    Q_PROPERTY(TStringList *Captions READ Captions)
    Q_PROPERTY(TStringList *Footer READ Footer)
    Q_PROPERTY(TZorbexFormats *Formats READ Formats)
    Q_PROPERTY(TStringList *UserFormats READ UserFormats)
    Q_PROPERTY(TStringList *ColumnsWidth READ ColumnsWidth)
    Q_PROPERTY(bool AllowCaptions MEMBER m_allowCaptions)
    Q_PROPERTY(bool GoToFirstRecord MEMBER m_goToFirstRecord)
    Q_PROPERTY(int ExportRecCount MEMBER m_exportRecCount)
    Q_PROPERTY(int SkipRecCount MEMBER m_skipRecCount)
    Q_PROPERTY(bool CurrentRecordOnly MEMBER m_currentRecordOnly)
    Q_PROPERTY(bool OnlyVisibleFields MEMBER m_onlyVisibleFields)
    Q_PROPERTY(bool AutoCalcStrType MEMBER m_autoCalcStrType)
    Q_PROPERTY(int CaptionRow MEMBER m_captionRow)
    Q_PROPERTY(bool Exported MEMBER m_exported)

public:
    // A new sheet of Exporter, titled "Sheet n" with n its number in Sheets.
    explicit TxlsSheet(TZorbexXLS *Exporter);
    ~TxlsSheet() override;

    TZorbexXLS *Exporter() const { return m_exporter; }
    // The position in the exporter's Sheets.
    int Index() const;

    bool AutoCalcColWidth() const { return m_autoCalcColWidth; }
    void SetAutoCalcColWidth(bool Value) { m_autoCalcColWidth = Value; }
    const QString &Title() const { return m_title; }
    void SetTitle(const QString &Value) { m_title = Value; }
    // The title, or the class name when it is empty.
    QString DisplayName() const;
    TXLSOptions *Options() const { return m_options.get(); }
    TxlsFieldFormats *FieldFormats() const { return m_fieldFormats.get(); }
    TxlsFormats *StripStyles() const { return m_stripStyles.get(); }
    TxlsStripType StripType() const { return m_stripType; }
    void SetStripType(TxlsStripType Value) { m_stripType = Value; }
    TZorbexSource ExportSource() const { return m_source.Kind; }
    void SetExportSource(TZorbexSource Value) { m_source.Kind = Value; }
    // Not owned; each is cleared when its object is destroyed.
    DbDataSet *DataSet() const { return m_source.DataSet; }
    void SetDataSet(DbDataSet *Value);
    QTreeWidget *ListView() const { return m_source.ListView; }
    void SetListView(QTreeWidget *Value) { m_source.ListView = Value; }
    QTableView *DBGrid() const { return m_source.DBGrid; }
    void SetDBGrid(QTableView *Value) { m_source.DBGrid = Value; }
    TsohoStringGrid *StringGrid() const { return m_source.StringGrid; }
    void SetStringGrid(TsohoStringGrid *Value) { m_source.StringGrid = Value; }
    quint16 HeaderRows() const { return m_headerRows; }
    void SetHeaderRows(quint16 Value) { m_headerRows = Value; }
    quint8 StartDataCol() const { return m_startDataCol; }
    void SetStartDataCol(quint8 Value) { m_startDataCol = Value; }
    quint16 FooterRows() const { return m_footerRows; }
    void SetFooterRows(quint16 Value) { m_footerRows = Value; }
    TStringList *ExportedFields() const { return m_exportedFields.get(); }
    TStringList *Header() const { return m_header.get(); }
    TStringList *Captions() const { return m_captions.get(); }
    TStringList *Footer() const { return m_footer.get(); }
    TZorbexFormats *Formats() const { return m_formats.get(); }
    TStringList *UserFormats() const { return m_userFormats.get(); }
    TStringList *ColumnsWidth() const { return m_columnsWidth.get(); }
    bool AllowCaptions() const { return m_allowCaptions; }
    void SetAllowCaptions(bool Value) { m_allowCaptions = Value; }
    bool GoToFirstRecord() const { return m_goToFirstRecord; }
    void SetGoToFirstRecord(bool Value) { m_goToFirstRecord = Value; }
    int ExportRecCount() const { return m_exportRecCount; }
    void SetExportRecCount(int Value) { m_exportRecCount = Value; }
    int SkipRecCount() const { return m_skipRecCount; }
    void SetSkipRecCount(int Value) { m_skipRecCount = Value; }
    bool CurrentRecordOnly() const { return m_currentRecordOnly; }
    void SetCurrentRecordOnly(bool Value) { m_currentRecordOnly = Value; }
    bool OnlyVisibleFields() const { return m_onlyVisibleFields; }
    void SetOnlyVisibleFields(bool Value) { m_onlyVisibleFields = Value; }
    bool AutoCalcStrType() const { return m_autoCalcStrType; }
    void SetAutoCalcStrType(bool Value) { m_autoCalcStrType = Value; }
    int CaptionRow() const { return m_captionRow; }
    void SetCaptionRow(int Value) { m_captionRow = Value; }
    // False leaves the sheet out of the workbook.
    bool Exported() const { return m_exported; }
    void SetExported(bool Value) { m_exported = Value; }

    // Every published setting but Exported.
    void Assign(const TxlsSheet &Source);
    // The export's settings for the sheet made for a run without sheets.
    void CopyFromComponent(const TZorbexXLS &Exporter);

    // ---- state of a run ----
    TZorbexColumns &Columns() { return *m_columns; }
    TZorbexRow &Row() { return *m_row; }
    TZorbexSourceRefs &Source() { return m_source; }
    // Position of the stream offset of the worksheet's BOUNDSHEET (here: of its BOF in the
    // worksheet stream) and of its DIMENSIONS record.
    qint64 BoundSheetPos = 0;
    qint64 DimensionsPos = 0;
    // The next row to write (= rows used) of the worksheet being written.
    int CurrentRow = 0;
    // Records read of the sheet's source; also the counter of the source operations.
    int RecNo = 0;
    // Columns + StartDataCol.
    int ColCount = 0;

private:
    friend class TZorbexXLS;
    friend class TZorbexXLSWriter;

    // The aggregate cache of one column over the data rows of the worksheet being written.
    struct TNumbers {
        double Sum = 0, Min = 0, Max = 0;
        qint64 Count = 0;
        void Add(double V);
    };

    TZorbexXLS *m_exporter;
    bool m_autoCalcColWidth = false;
    QString m_title;
    std::unique_ptr<TXLSOptions> m_options;
    std::unique_ptr<TxlsFieldFormats> m_fieldFormats;
    std::unique_ptr<TxlsFormats> m_stripStyles;
    TxlsStripType m_stripType = TxlsStripType::ssNone;
    TZorbexSourceRefs m_source;
    int m_dataSetListener = 0;
    quint16 m_headerRows = 0;
    quint8 m_startDataCol = 0;
    quint16 m_footerRows = 0;
    std::unique_ptr<TStringList> m_exportedFields, m_header, m_captions, m_footer, m_userFormats, m_columnsWidth;
    std::unique_ptr<TZorbexFormats> m_formats;
    bool m_allowCaptions = true;
    bool m_goToFirstRecord = true;
    int m_exportRecCount = 0;
    int m_skipRecCount = 0;
    bool m_currentRecordOnly = false;
    bool m_onlyVisibleFields = true;
    bool m_autoCalcStrType = false;
    int m_captionRow = -1;
    bool m_exported = true;
    std::unique_ptr<TZorbexColumns> m_columns;
    std::unique_ptr<TZorbexRow> m_row;

    // Run state beyond the published fields.
    int m_part = 1;            // the worksheet of this sheet being written: 1, 2 ...
    int m_dataStartRow = 0;    // the first data row of that worksheet
    std::vector<TNumbers> m_numbers;
    std::vector<quint16> m_fieldXFs; // the field format's XF per column (15: none)
    std::vector<bool> m_datesAsText;  // per column: a date format the workbook cannot show
};

// The sheets of an Excel export, owned by it.
class TxlsSheets : public TPersistent
{
    Q_GADGET
    TW_GADGET
public:
    explicit TxlsSheets(TZorbexXLS *Owner);
    ~TxlsSheets() override;

    TxlsSheet *Add();
    int Count() const { return int(m_items.size()); }
    // Raises EListError outside 0..Count-1.
    TxlsSheet *Items(int Index) const;
    int IndexOf(const TxlsSheet *Sheet) const;
    void Delete(int Index);
    void Clear();

private:
    TZorbexXLS *m_owner;
    std::vector<std::unique_ptr<TxlsSheet>> m_items;
};

class TZorbexXLS : public TZorbexFormatText
{
    Q_OBJECT
    Q_PROPERTY(TStringList *ColumnsWidth READ ColumnsWidth WRITE SetColumnsWidth)
    Q_PROPERTY(bool AutoCalcColWidth READ AutoCalcColWidth WRITE SetAutoCalcColWidth)
    Q_PROPERTY(TXLSOptions *Options READ Options)
    Q_PROPERTY(TxlsFieldFormats *FieldFormats READ FieldFormats)
    Q_PROPERTY(TxlsFormats *StripStyles READ StripStyles)
    Q_PROPERTY(TxlsStripType StripType READ StripType WRITE SetStripType)
    Q_PROPERTY(TxlsSheets *Sheets READ Sheets)
    Q_PROPERTY(quint16 HeaderRows READ HeaderRows WRITE SetHeaderRows)
    Q_PROPERTY(quint8 StartDataCol READ StartDataCol WRITE SetStartDataCol)
    Q_PROPERTY(quint16 FooterRows READ FooterRows WRITE SetFooterRows)
    Q_PROPERTY(TxlsExportedRecordEvent OnAdvancedExportedRecord READ GetOnAdvancedExportedRecord)
    Q_PROPERTY(TxlsGetExportTextEvent OnAdvancedGetExportText READ GetOnAdvancedGetExportText)
    Q_PROPERTY(TxlsBeforeExportRowEvent OnAdvancedBeforeExportRow READ GetOnAdvancedBeforeExportRow)
    Q_PROPERTY(TGetHeaderFooterParamsEvent OnGetHeaderParams READ GetOnGetHeaderParams)
    Q_PROPERTY(TGetCaptionParamsEvent OnGetCaptionParams READ GetOnGetCaptionParams)
    Q_PROPERTY(TGetHeaderFooterParamsEvent OnGetBeforeDataParams READ GetOnGetBeforeDataParams)
    Q_PROPERTY(TGetDataParamsEvent OnGetDataParams READ GetOnGetDataParams)
    Q_PROPERTY(TGetAggregateParamsEvent OnGetAggregateParams READ GetOnGetAggregateParams)
    Q_PROPERTY(TGetHeaderFooterParamsEvent OnGetFooterParams READ GetOnGetFooterParams)

public:
    explicit TZorbexXLS(QObject *Owner = nullptr);
    ~TZorbexXLS() override;

    // ---- events (Sender: the sheet being written, or the export where said) ----
    // For columns 0 to 255 of every header (footer) row; Format is the sheet's HeaderFormat
    // (FooterFormat) itself, so a change stays for the following cells.
    TGetHeaderFooterParamsEvent OnGetHeaderParams;
    TGetHeaderFooterParamsEvent OnGetFooterParams;
    // For every column of the caption row, with a copy of CaptionsFormat.
    TGetCaptionParamsEvent OnGetCaptionParams;
    // For the StartDataCol free columns of the caption row and of every data row; S comes empty.
    TGetHeaderFooterParamsEvent OnGetBeforeDataParams;
    // For every data cell; an empty FormatText means the column's format.
    TGetDataParamsEvent OnGetDataParams;
    // For every column of the aggregate row; Value is written for a column without aggregate.
    TGetAggregateParamsEvent OnGetAggregateParams;
    // Sender the export; RecNo the sheet's record number. After OnExportedRecord.
    TxlsExportedRecordEvent OnAdvancedExportedRecord;
    // After OnGetExportText.
    TxlsGetExportTextEvent OnAdvancedGetExportText;
    // Sender the export; after OnBeforeExportRow, only when it accepted the row.
    TxlsBeforeExportRowEvent OnAdvancedBeforeExportRow;

    // The published events' readers.
    TxlsExportedRecordEvent GetOnAdvancedExportedRecord() const { return OnAdvancedExportedRecord; }
    TxlsGetExportTextEvent GetOnAdvancedGetExportText() const { return OnAdvancedGetExportText; }
    TxlsBeforeExportRowEvent GetOnAdvancedBeforeExportRow() const { return OnAdvancedBeforeExportRow; }
    TGetHeaderFooterParamsEvent GetOnGetHeaderParams() const { return OnGetHeaderParams; }
    TGetCaptionParamsEvent GetOnGetCaptionParams() const { return OnGetCaptionParams; }
    TGetHeaderFooterParamsEvent GetOnGetBeforeDataParams() const { return OnGetBeforeDataParams; }
    TGetDataParamsEvent GetOnGetDataParams() const { return OnGetDataParams; }
    TGetAggregateParamsEvent GetOnGetAggregateParams() const { return OnGetAggregateParams; }
    TGetHeaderFooterParamsEvent GetOnGetFooterParams() const { return OnGetFooterParams; }

    TXLSOptions *Options() const { return m_options.get(); }
    TxlsFieldFormats *FieldFormats() const { return m_fieldFormats.get(); }
    TxlsFormats *StripStyles() const { return m_stripStyles.get(); }
    TxlsStripType StripType() const { return m_stripType; }
    void SetStripType(TxlsStripType Value) { m_stripType = Value; }
    TxlsSheets *Sheets() const { return m_sheets.get(); }
    // Rows kept for the header (footer); 0: one per line.
    quint16 HeaderRows() const { return m_headerRows; }
    void SetHeaderRows(quint16 Value) { m_headerRows = Value; }
    // Columns left free before the data.
    quint8 StartDataCol() const { return m_startDataCol; }
    void SetStartDataCol(quint8 Value) { m_startDataCol = Value; }
    quint16 FooterRows() const { return m_footerRows; }
    void SetFooterRows(quint16 Value) { m_footerRows = Value; }

    // Records counted over all sheets of the run.
    int ExportedCount() const { return m_exportedCount; }
    // The writer of the run in progress; nullptr outside one.
    TZorbexXLSWriter *XLSWriter() const { return m_xlsWriter.get(); }

    // Raises "Result file name not present" and the folder's message; then writes the workbook
    // (replacing FileName only when the run completes) and shows it.
    void Execute() override;
    // The run over the sheets, the workbook written into File at its end.
    void ExportToFile(QFileDevice *File) override;
    TZorbexWriterClass GetWriterClass() const override;
    // Clears Aborted and the shared strings, writes the first part of the globals.
    void BeginExport() override;
    // Completes the globals (formats, shared strings); then OnEndExport.
    void EndExport() override;
    // The run over the sheets (a temporary one when none is exported).
    void RunXLSExport();

    // ---- shared strings ----
    // The index of Text in the shared string table, adding it when it is new (case counts).
    int AddSSTString(const QString &Text);
    void ResetSST();
    const QStringList &SSTStrings() const { return m_sstStrings; }

    // ---- the parts of a sheet ----
    void WriteTextBlock(TxlsSheet &Sheet, const TStringList &Lines, int RowCount, TxlsFormat *Format,
                        const TGetHeaderFooterParamsEvent &Event);
    void WriteCaptions(TxlsSheet &Sheet);
    void WriteBeforeData(TxlsSheet &Sheet);
    using TZorbex::WriteDataRow;
    void WriteDataRow(TxlsSheet &Sheet);
    void WriteAggregates(TxlsSheet &Sheet);
    // The first data row of the worksheet being written.
    int DataStartRow(const TxlsSheet &Sheet) const { return Sheet.m_dataStartRow; }

private:
    // Checks a sheet before anything is written.
    void CheckSheet(TxlsSheet &Sheet);
    // Exports one sheet; false when a stop ends the run.
    bool ExportSheet(TxlsSheet &Sheet);
    void PrepareSheet(TxlsSheet &Sheet);
    // Starts a worksheet of the sheet: its records, header and captions; false when stopped.
    bool StartWorksheet(TxlsSheet &Sheet, bool CheckStop);
    // Ends it: aggregates, footer, end records.
    void EndWorksheet(TxlsSheet &Sheet);
    // Rows the end of a worksheet needs after its last data row.
    int ClosingRows(const TxlsSheet &Sheet) const;
    int HeaderRowCount(const TxlsSheet &Sheet) const;
    // A title the workbook does not hold yet.
    QString WorksheetTitle(const TxlsSheet &Sheet);
    void WriteLabelCell(TxlsSheet &Sheet, int Row, int Col, quint16 XF, const QString &Text);

    std::unique_ptr<TXLSOptions> m_options;
    std::unique_ptr<TxlsFieldFormats> m_fieldFormats;
    std::unique_ptr<TxlsFormats> m_stripStyles;
    TxlsStripType m_stripType = TxlsStripType::ssNone;
    std::unique_ptr<TxlsSheets> m_sheets;
    quint16 m_headerRows = 0;
    quint8 m_startDataCol = 0;
    quint16 m_footerRows = 0;
    int m_exportedCount = 0;
    std::unique_ptr<TZorbexXLSWriter> m_xlsWriter;
    bool m_completed = false;

    QStringList m_sstStrings;
    QHash<QString, int> m_sstIndex;
    QSet<QString> m_usedTitles; // case-folded
    int m_worksheets = 0;
};
