/*
 * Writes one or more sheets, each with a record source of its own, into an Excel workbook.
 * RunXLSExport drives the run: it checks the exported sheets, writes the globals, has ExportSheet
 * read each source record by record, and ends with the format records and the shared string table.
 * Without a sheet to export, the component's own settings go the same way through a temporary
 * sheet. Rows that do not fit a worksheet continue in another one, so CurrentRow and the aggregate
 * numbers belong to a worksheet, while RecNo runs on through the sheet. ExportToFile commits the
 * workbook only after EndExport was reached.
 */
#include "export/ZorbexXLS.h"

#include "export/ZorbexCommon.h"
#include "kit/SoClass.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QTreeWidget>

#include <cmath>

namespace {

constexpr int kMaxRows = 65536;
constexpr int kMaxCols = 256;
const QString &General()
{
    static const QString general = QStringLiteral("General");
    return general;
}

bool IsDataSetKind(TZorbexSource Kind)
{
    return Kind == esDataSet || Kind == esDBGrid;
}

// The time of day of Value as a fraction of a day, cut (never rounded) to what the cell shows: its
// Format, or the fraction of a second SecondDigits adds to it. Readers round a time to the
// second, or to the millisecond when the format shows it, so 23:59:59.999 written whole would read
// as the next day (1 January 10000 after the sheet's last day). Cut, the sheet shows the time the
// other targets write.
double ShownTimeOfDay(TDateTime Value, const QString &Format, int SecondDigits)
{
    constexpr qint64 msPerDay = 86400000;
    bool milliseconds = SecondDigits > 0;
    // Only the presence of a millisecond field matters here; the other parts of the format are
    // passed over.
    WalkDateTimeFormat(
        Format, [&](QChar Letter, int) { milliseconds = milliseconds || Letter == QLatin1Char('z'); },
        [](char, const QString &) {}, [](const QString &) {});
    // The value holds whole milliseconds (a finer fraction of the source is cut when it is read).
    qint64 ms = std::min(std::llround(TimePart(Value) * double(msPerDay)), msPerDay - 1);
    // 23:59:59.999 is 86,399,999 ms; for a format that shows no milliseconds it becomes
    // 86,399,000, which is 23:59:59.
    if (!milliseconds)
        ms -= ms % 1000;
    return double(ms) / double(msPerDay);
}

// The XF of a number cell of a float column whose text holds fewer digits than the column's format
// shows (a FLOAT's 6 significant digits): the same look with a number format that shows what the
// data grid shows, no decimal that the server never sent ("123457" as 123,457, "16777200" as
// 1.67772E+7). Exact values (DOUBLE, DECIMAL) keep the column's format.
quint16 FloatCellXF(TZorbexXLSWriter &Writer, TxlsSheet &Sheet, const TZorbexColumn &Column, quint16 XF,
                    const QString &Text)
{
    // No digit limit is known for the column, so its format stands.
    if (Column.Digits.Significant <= 0 && Column.Digits.Decimals < 0)
        return XF;
    const QString picture = DisplayFloatPicture(Column.Format, Text, Column.Digits);
    if (picture == Column.Format)
        return XF;
    return Writer.WithNumberFormat(Sheet, XF, XlsFormatText(Column.Format, Column.ColType),
                                   XlsFormatText(picture, Column.ColType));
}

// How a date cell of Format shows the fraction of a second that the source's Text carries, where
// every target writes one (after the seconds of a format without milliseconds of its own): with
// Digits of it in its format (as many as the source wrote, up to the workbook's three), or, for a
// value of more digits than the workbook can show, as text.
struct TCellFraction {
    int Digits = 0;
    bool AsText = false;
};

TCellFraction CellFraction(const QString &Text, const QString &Format)
{
    const QString fraction = SecondFractionOf(Text);
    if (fraction.isEmpty() || SecondFractionField(Format) < 0)
        return {};
    // Trailing zeros do not count against the workbook's three digits. ".120000" has two
    // significant digits and is shown with three, ".5" is shown with one, and ".1234" has four and
    // goes out as text.
    qsizetype significant = fraction.size();
    while (significant > 0 && fraction.at(significant - 1) == QLatin1Char('0'))
        --significant;
    constexpr qsizetype kWorkbookDigits = 3;
    if (significant > kWorkbookDigits)
        return {0, true};
    return {int(std::min(fraction.size(), kWorkbookDigits)), false};
}

// Characters a sheet title cannot hold.
QString CleanTitle(const QString &Title)
{
    // Characters are replaced one for one, so "Costs/Income" becomes "Costs_Income" and the length
    // stays the same.
    QString t = Title;
    for (QChar &c : t)
        if (QStringLiteral(":\\/?*[]").contains(c))
            c = QLatin1Char('_');
    return t;
}

} // namespace

// ---- sheets ---------------------------------------------------------------------------------

void TxlsSheet::TNumbers::Add(double V)
{
    // The first value sets both bounds. While Count is 0, Min and Max say nothing, so a reader has
    // to test Count first. After 5 and -2 the fields are Min -2, Max 5, Sum 3, Count 2.
    Min = Count == 0 ? V : std::min(Min, V);
    Max = Count == 0 ? V : std::max(Max, V);
    Sum += V;
    ++Count;
}

TxlsSheet::TxlsSheet(TZorbexXLS *Exporter)
    : m_exporter(Exporter), m_options(std::make_unique<TXLSOptions>()),
      m_fieldFormats(std::make_unique<TxlsFieldFormats>(this)), m_stripStyles(std::make_unique<TxlsFormats>(this)),
      m_exportedFields(std::make_unique<TStringList>()), m_header(std::make_unique<TStringList>()),
      m_captions(std::make_unique<TStringList>()), m_footer(std::make_unique<TStringList>()),
      m_userFormats(std::make_unique<TStringList>()), m_columnsWidth(std::make_unique<TStringList>()),
      m_formats(std::make_unique<TZorbexFormats>())
{
    // The columns and the row call back through m_exporter, so the export must outlive its sheets.
    // The row is given the columns and the formats and is therefore made after them.
    m_columns = std::make_unique<TZorbexColumns>(this, [this](const QString &Text, QString &Result) {
        m_exporter->ConvertText(Text, Result);
    });
    m_row = std::make_unique<TZorbexRow>(m_columns.get(), m_formats.get(),
                                          [this](TZorbexCol &Cell, QString &Text) { m_exporter->GetColData(Cell, Text); });
}

TxlsSheet::~TxlsSheet()
{
    // Takes the listener off the data set, which would otherwise call into a sheet that no longer
    // exists.
    SetDataSet(nullptr);
}

int TxlsSheet::Index() const
{
    return m_exporter->Sheets()->IndexOf(this);
}

QString TxlsSheet::DisplayName() const
{
    return m_title.isEmpty() ? QString::fromLatin1(metaObject()->className()) : m_title;
}

// The sheet does not own its data set; a listener tells it when the data set goes away. At most
// one listener is registered, and it is removed from the old data set before the pointer moves on,
// as its number means something only there.
void TxlsSheet::SetDataSet(DbDataSet *Value)
{
    if (Value == m_source.DataSet)
        return;
    if (m_source.DataSet && m_dataSetListener)
        m_source.DataSet->RemoveListener(m_dataSetListener);
    m_dataSetListener = 0;
    m_source.DataSet = Value;
    if (Value)
        m_dataSetListener = Value->AddListener([this](const DbDataNotice &Notice) {
            // The data set is already going, so only the sheet's own fields are cleared. With both
            // at null, a later SetDataSet has nothing to remove.
            if (Notice.Event == DbDataEvent::Destroyed) {
                m_source.DataSet = nullptr;
                m_dataSetListener = 0;
            }
        });
}

// Copies the settings and none of the state of a run, which PrepareSheet and ResetSST set up. A
// setting added to the class needs a line here and one in CopyFromComponent, or the copy silently
// keeps its own value.
void TxlsSheet::Assign(const TxlsSheet &S)
{
    m_autoCalcColWidth = S.m_autoCalcColWidth;
    m_title = S.m_title;
    m_options->Assign(S.m_options.get());
    m_fieldFormats->Assign(S.m_fieldFormats.get());
    m_stripStyles->Assign(S.m_stripStyles.get());
    m_stripType = S.m_stripType;
    m_source.Kind = S.m_source.Kind;
    // Through the setter rather than by assignment, so that this sheet gets a listener of its own.
    SetDataSet(S.DataSet());
    m_source.ListView = S.m_source.ListView;
    m_source.DBGrid = S.m_source.DBGrid;
    m_source.StringGrid = S.m_source.StringGrid;
    m_headerRows = S.m_headerRows;
    m_startDataCol = S.m_startDataCol;
    m_footerRows = S.m_footerRows;
    m_exportedFields->Assign(S.m_exportedFields.get());
    m_header->Assign(S.m_header.get());
    m_captions->Assign(S.m_captions.get());
    m_footer->Assign(S.m_footer.get());
    m_formats->Assign(S.m_formats.get());
    m_userFormats->Assign(S.m_userFormats.get());
    m_columnsWidth->Assign(S.m_columnsWidth.get());
    m_allowCaptions = S.m_allowCaptions;
    m_goToFirstRecord = S.m_goToFirstRecord;
    m_exportRecCount = S.m_exportRecCount;
    m_skipRecCount = S.m_skipRecCount;
    m_currentRecordOnly = S.m_currentRecordOnly;
    m_onlyVisibleFields = S.m_onlyVisibleFields;
    m_autoCalcStrType = S.m_autoCalcStrType;
    m_captionRow = S.m_captionRow;
}

// Takes over the component's own settings, so that an export without sheets can run as a sheet.
// The title comes from the options, as the component keeps it there.
void TxlsSheet::CopyFromComponent(const TZorbexXLS &E)
{
    m_autoCalcColWidth = E.AutoCalcColWidth();
    m_title = E.Options()->SheetTitle();
    m_options->Assign(E.Options());
    m_fieldFormats->Assign(E.FieldFormats());
    m_stripType = E.StripType();
    m_stripStyles->Assign(E.StripStyles());
    m_source.Kind = E.ExportSource();
    SetDataSet(E.DataSet());
    m_source.ListView = E.ListView();
    m_source.DBGrid = E.DBGrid();
    m_source.StringGrid = E.StringGrid();
    m_exportedFields->Assign(E.ExportedFields());
    m_headerRows = E.HeaderRows();
    m_startDataCol = E.StartDataCol();
    m_footerRows = E.FooterRows();
    m_header->Assign(E.Header());
    m_captions->Assign(E.Captions());
    m_footer->Assign(E.Footer());
    m_formats->Assign(E.Formats());
    m_userFormats->Assign(E.UserFormats());
    m_columnsWidth->Assign(E.ColumnsWidth());
    m_allowCaptions = E.AllowCaptions();
    m_goToFirstRecord = E.GoToFirstRecord();
    m_exportRecCount = E.ExportRecCount();
    m_skipRecCount = E.SkipRecCount();
    m_currentRecordOnly = E.CurrentRecordOnly();
    m_onlyVisibleFields = E.OnlyVisibleFields();
    m_autoCalcStrType = E.AutoCalcStrType();
    m_captionRow = E.CaptionRow();
}

TxlsSheets::TxlsSheets(TZorbexXLS *Owner) : m_owner(Owner) {}

TxlsSheets::~TxlsSheets() = default;

TxlsSheet *TxlsSheets::Add()
{
    m_items.push_back(std::make_unique<TxlsSheet>(m_owner));
    TxlsSheet *sheet = m_items.back().get();
    // Count already includes the new sheet, so the first one is "Sheet 1". After a Delete a number
    // can come up twice; WorksheetTitle keeps the names in the workbook apart.
    sheet->SetTitle(QStringLiteral("Sheet %1").arg(Count()));
    return sheet;
}

TxlsSheet *TxlsSheets::Items(int Index) const
{
    if (Index < 0 || Index >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    return m_items[size_t(Index)].get();
}

int TxlsSheets::IndexOf(const TxlsSheet *Sheet) const
{
    for (int i = 0; i < Count(); ++i)
        if (m_items[size_t(i)].get() == Sheet)
            return i;
    return -1;
}

void TxlsSheets::Delete(int Index)
{
    // Called for its range check alone: it raises before erase could be given a position outside
    // the list.
    Items(Index);
    m_items.erase(m_items.begin() + Index);
}

void TxlsSheets::Clear()
{
    m_items.clear();
}

// ---- the export -----------------------------------------------------------------------------

TZorbexXLS::TZorbexXLS(QObject *Owner)
    : TZorbexFormatText(Owner), m_options(std::make_unique<TXLSOptions>()),
      m_fieldFormats(std::make_unique<TxlsFieldFormats>(this)), m_stripStyles(std::make_unique<TxlsFormats>(this)),
      m_sheets(std::make_unique<TxlsSheets>(this))
{
}

TZorbexXLS::~TZorbexXLS()
{
    // The sheets' columns call back into the export: they go first.
    m_sheets.reset();
}

TZorbexWriterClass TZorbexXLS::GetWriterClass() const
{
    return ZorbexWriterClass<TZorbexXLSWriter>();
}

void TZorbexXLS::Execute()
{
    if (FileName().isEmpty())
        throw Exception(QStringLiteral("Result file name not present"));
    TZorbexFormatText::Execute();
}

void TZorbexXLS::ExportToFile(QFileDevice *File)
{
    // Cleared first, so that the success of an earlier run cannot commit this one.
    m_completed = false;
    std::unique_ptr<TZorbexWriter> writer = GetWriterClass()(this, File);
    // Ownership changes hands in two steps. If the cast succeeds, m_xlsWriter holds the object and
    // release() below lets go of it, so it is freed once; if it fails, m_xlsWriter is empty and
    // the local pointer frees the object.
    m_xlsWriter.reset(dynamic_cast<TZorbexXLSWriter *>(writer.get()));
    if (!m_xlsWriter)
        throw Exception(QStringLiteral("The workbook writer needs an Excel export"));
    writer.release();
    // The workbook goes into the file only when the run got to its end; the file is put in place
    // (or dropped) by the file target's run.
    try {
        RunXLSExport();
        if (m_completed && !Aborted())
            m_xlsWriter->Commit();
    } catch (...) {
        // The writer works on File, which belongs to the caller, so it must not outlive this call
        // on any way out.
        m_xlsWriter.reset();
        throw;
    }
    m_xlsWriter.reset();
}

void TZorbexXLS::BeginExport()
{
    // Strings, titles and the worksheet count belong to one workbook and start empty, or a second
    // run would number its strings and worksheets on from the first.
    ClearAborted();
    ResetSST();
    m_usedTitles.clear();
    m_worksheets = 0;
    m_xlsWriter->WriteGlobals();
}

void TZorbexXLS::EndExport()
{
    // This has to wait for the last sheet, since cells add formats and strings until then. The
    // strings may be dropped only after WriteSST, and m_completed is set last, so that an error in
    // any of these steps leaves the run uncommitted.
    m_xlsWriter->InsertFormatRecords();
    m_xlsWriter->WriteSST();
    ResetSST();
    m_completed = true;
    TZorbexFormatText::EndExport();
}

// Gives equal texts the same number, which is their position in m_sstStrings: "A", "B", "A" give
// 0, 1, 0. The comparison is exact, so texts differing in case are kept apart. The list and the
// index must grow together.
int TZorbexXLS::AddSSTString(const QString &Text)
{
    const auto it = m_sstIndex.constFind(Text);
    if (it != m_sstIndex.constEnd())
        return it.value();
    const int index = int(m_sstStrings.size());
    m_sstStrings.append(Text);
    m_sstIndex.insert(Text, index);
    return index;
}

void TZorbexXLS::ResetSST()
{
    m_sstStrings.clear();
    m_sstIndex.clear();
    // The positions kept in the sheets refer to the workbook being written and are dropped along
    // with its strings.
    for (int i = 0; i < m_sheets->Count(); ++i) {
        m_sheets->Items(i)->BoundSheetPos = 0;
        m_sheets->Items(i)->DimensionsPos = 0;
    }
}

void TZorbexXLS::RunXLSExport()
{
    bool any = false;
    for (int i = 0; i < m_sheets->Count() && !any; ++i)
        any = m_sheets->Items(i)->Exported();
    TxlsSheet *temporary = nullptr;
    // The temporary sheet is added at the end of the list, which is why it is later deleted by the
    // last index.
    if (!any) {
        temporary = m_sheets->Add();
        temporary->CopyFromComponent(*this);
    }
    const auto run = [this] {
        // All sheets are checked before BeginExport, so a fault in the last one is reported before
        // the first is written.
        m_exportedCount = 0;
        for (int i = 0; i < m_sheets->Count(); ++i)
            if (m_sheets->Items(i)->Exported())
                CheckSheet(*m_sheets->Items(i));
        BeginExport();
        BeforeExport();
        // Leaving early skips EndExport; m_completed stays false and nothing is committed. The
        // same holds below for a sheet that returns False.
        if (Aborted())
            return;
        for (int i = 0; i < m_sheets->Count(); ++i)
            if (m_sheets->Items(i)->Exported() && !ExportSheet(*m_sheets->Items(i)))
                return;
        AfterExport();
        EndExport();
    };
    try {
        run();
    } catch (...) {
        // The temporary sheet must go on both ways out. If it stayed, the next run could find it
        // in the list and export these old settings instead of the component's current ones.
        if (temporary)
            m_sheets->Delete(m_sheets->Count() - 1);
        throw;
    }
    if (temporary)
        m_sheets->Delete(m_sheets->Count() - 1);
}

// Must follow the same rule as WriteTextBlock: with HeaderRows 2 and five lines the header takes 2
// rows, with HeaderRows 0 it takes 5.
int TZorbexXLS::HeaderRowCount(const TxlsSheet &Sheet) const
{
    return Sheet.HeaderRows() > 0 ? Sheet.HeaderRows() : Sheet.Header()->Count();
}

// The rows to keep free below the data: one for the aggregates, however many columns have one, and
// the footer's. A format whose field is not among the columns does not count, so the columns must
// have been filled before.
int TZorbexXLS::ClosingRows(const TxlsSheet &Sheet) const
{
    bool aggregates = false;
    const TxlsFieldFormats &f = *Sheet.FieldFormats();
    for (int j = 0; j < f.Count() && !aggregates; ++j)
        aggregates = f.Items(j)->Aggregate != aggNone && Sheet.m_columns->IndexOfName(f.Items(j)->FieldName) >= 0;
    return (aggregates ? 1 : 0) + (Sheet.FooterRows() > 0 ? Sheet.FooterRows() : Sheet.Footer()->Count());
}

void TZorbexXLS::CheckSheet(TxlsSheet &Sheet)
{
    // The error is raised again with the sheet's title, as the source's own message does not say
    // which of several sheets it means.
    try {
        ::SourceCheckAssigned(Sheet.Source());
    } catch (const Exception &e) {
        throw Exception(QStringLiteral("Sheet %1 define with error: %2").arg(Sheet.Title(), e.Message()));
    }
    const QString kind = SourceKindName(Sheet.ExportSource());
    if (!::SourceIsActive(Sheet.Source()))
        throw Exception(QStringLiteral("Export source (%1) is closed").arg(kind));
    if (!ExportEmpty() && ::SourceIsEmpty(Sheet.Source()))
        throw Exception(QStringLiteral("Export source (%1) is empty").arg(kind));
    // A worksheet holds 256 columns and 65,536 rows: a sheet that cannot fit is refused before
    // anything is written, and one whose rows do not fit goes on in further worksheets, which
    // needs room for one data row beside the header, captions, aggregates and footer.
    Sheet.Columns().Fill(false);
    // The columns left free before the data count too: with StartDataCol 6, 250 columns just fit
    // and 251 do not.
    const int columns = Sheet.Columns().Count() + Sheet.StartDataCol();
    if (columns > kMaxCols)
        throw Exception(QStringLiteral("Sheet %1: %2 columns, a worksheet holds 256").arg(Sheet.Title()).arg(columns));
    const int fixed = HeaderRowCount(Sheet) + (Sheet.AllowCaptions() ? 1 : 0) + ClosingRows(Sheet);
    // Equality is refused as well: 65,535 fixed rows leave exactly one for data, 65,536 leave
    // none. Without that row ExportSheet could begin worksheet after worksheet and never have room
    // for a record.
    if (fixed >= kMaxRows)
        throw Exception(QStringLiteral("Sheet %1: %2 rows of header, captions, aggregates and footer leave no row for "
                                       "the data, a worksheet holds 65536")
                            .arg(Sheet.Title())
                            .arg(fixed));
}

void TZorbexXLS::PrepareSheet(TxlsSheet &Sheet)
{
    Sheet.CurrentRow = 0;
    Sheet.ColCount = 0;
    Sheet.RecNo = 0;
    Sheet.m_part = 1;
    TZorbexColumns &columns = Sheet.Columns();
    // Filled again, as other sheets may have been exported since CheckSheet. The row and the lists
    // below are indexed by column number, so they have to be built after this.
    columns.Fill(false);
    Sheet.Row().Clear();
    for (int i = 0; i < columns.Count(); ++i)
        Sheet.Row().AddCell(columns.Items(i)->Name, i);
    // 15 is the XF this export also uses for captions and aggregates whose format is the default
    // one.
    Sheet.m_fieldXFs.assign(size_t(columns.Count()), 15);
    Sheet.m_numbers.assign(size_t(columns.Count()), {});
    Sheet.m_datesAsText.assign(size_t(columns.Count()), false);
    for (int i = 0; i < columns.Count(); ++i) {
        const TZorbexColumn &c = *columns.Items(i);
        // Decided once for the column, since it depends on the format alone; WriteDataRow then
        // looks it up for each cell.
        if (c.ColType == ctDate || c.ColType == ctTime || c.ColType == ctDateTime)
            Sheet.m_datesAsText[size_t(i)] = !XlsShowsDateFormat(c.Format);
    }
    m_xlsWriter->PrepareStripXFs(Sheet);
    // With strip styles the XFs prepared just above serve the data, and no XF is prepared for the
    // single columns.
    if (Sheet.StripType() == TxlsStripType::ssNone)
        for (int i = 0; i < columns.Count(); ++i)
            m_xlsWriter->PrepareFieldXF(Sheet, i);
}

QString TZorbexXLS::WorksheetTitle(const TxlsSheet &Sheet)
{
    QString base = CleanTitle(Sheet.Title());
    if (base.isEmpty())
        base = QStringLiteral("Sheet %1").arg(m_worksheets + 1);
    // Excel allows a worksheet name 31 characters.
    base = base.left(WholeUnits(base, 31));
    // Unique without regard to case; the further worksheets of a sheet are numbered from 2.
    for (int k = Sheet.m_part;; ++k) {
        // The suffix is paid for out of the 31 characters: for part 2, " (2)" takes 4 and leaves
        // 27 of the title. If "Data" is taken, a sheet titled "data" becomes "data (2)". The loop
        // ends because each k gives another suffix and the used titles are finite in number.
        const QString suffix = QStringLiteral(" (%1)").arg(k);
        const QString candidate = k == 1 ? base : base.left(WholeUnits(base, 31 - suffix.size())) + suffix;
        const QString key = candidate.toCaseFolded();
        if (!m_usedTitles.contains(key)) {
            m_usedTitles.insert(key);
            ++m_worksheets;
            return candidate;
        }
    }
}

// CheckStop is False for a further worksheet in the middle of the data. There a record is waiting
// to be written, and the loop in ExportSheet deals with an abort at the next record, where the
// export can still be resumed.
bool TZorbexXLS::StartWorksheet(TxlsSheet &Sheet, bool CheckStop)
{
    m_xlsWriter->BeginSheet(Sheet.Index(), WorksheetTitle(Sheet));
    Sheet.CurrentRow = 0;
    WriteTextBlock(Sheet, *Sheet.Header(), Sheet.HeaderRows(), Sheet.Options()->HeaderFormat(), OnGetHeaderParams);
    if (CheckStop && Aborted())
        return false;
    if (Sheet.AllowCaptions()) {
        WriteCaptions(Sheet);
        if (CheckStop && Aborted())
            return false;
    }
    // Formulas cover the rows of their own worksheet only, so the first data row and the numbers
    // behind the results start anew with each one.
    Sheet.m_dataStartRow = Sheet.CurrentRow;
    Sheet.m_numbers.assign(Sheet.m_numbers.size(), {});
    return true;
}

// The aggregates come directly below the data, because their range ends in the row above them; the
// footer follows.
void TZorbexXLS::EndWorksheet(TxlsSheet &Sheet)
{
    WriteAggregates(Sheet);
    WriteTextBlock(Sheet, *Sheet.Footer(), Sheet.FooterRows(), Sheet.Options()->FooterFormat(), OnGetFooterParams);
    m_xlsWriter->EndSheet(Sheet.Index());
}

bool TZorbexXLS::ExportSheet(TxlsSheet &Sheet)
{
    TZorbexSourceRefs &source = Sheet.Source();
    ::SourceDisableControls(source);
    // The work sits in a lambda so that each way out of it, early return and exception included,
    // passes a place that enables the controls again.
    const auto body = [&]() -> bool {
        const int index = Sheet.Index();
        PrepareSheet(Sheet);
        ClearAborted();
        if (Sheet.AutoCalcColWidth())
            Sheet.Columns().AutoCalcColWidth();
        if (source.Kind == esListView && source.ListView) {
            const int items = source.ListView->topLevelItemCount();
            // With 100 items and a skip of 150 the skip becomes 100, and no record is left to
            // export. An ExportRecCount of 0 means no limit and must stay 0.
            Sheet.SetSkipRecCount(std::min(Sheet.SkipRecCount(), items));
            if (Sheet.ExportRecCount() > 0)
                Sheet.SetExportRecCount(std::min(Sheet.ExportRecCount(), items));
        }
        Sheet.ColCount = Sheet.Columns().Count() + Sheet.StartDataCol();
        if (!StartWorksheet(Sheet, true))
            return false;
        // The skip counts from the first record or, without GoToFirstRecord, from where the source
        // stands now.
        if (Sheet.GoToFirstRecord())
            ::SourceFirst(source);
        ::SourceSkip(source, Sheet.SkipRecCount(), Sheet.RecNo, OnSkippedRecord, this);
        if (Aborted())
            return false;
        // SourceSkip has counted in RecNo. From here it counts the records after the skipped ones,
        // as SourceEof and SourceGetValue expect: in a list view, skip 10 and RecNo 0 mean item
        // 10.
        Sheet.RecNo = 0;
        const int skip = Sheet.SkipRecCount();
        const int limit = Sheet.ExportRecCount();
        const int closing = ClosingRows(Sheet);
        TZorbexRow &row = Sheet.Row();
        // The limit is tested here too, since SourceEof gives only the end-of-data flag for a data
        // set.
        while (!::SourceEof(source, skip, limit, Sheet.RecNo) && (limit == 0 || Sheet.RecNo < limit)) {
            // An abort that is not resumed leaves the loop by break, not by return, so that the
            // aggregates and the footer still close the worksheet.
            if (Aborted() && !CanContinue())
                break;
            // The whole row is read before the events, which may look at any of its cells or
            // change them.
            for (int i = 0; i < row.Count(); ++i)
                row.SetValueAt(i, ::SourceGetValue(source, *Sheet.Columns().Items(row.Cells(i)->ColumnIndex), skip,
                                                 Sheet.RecNo));
            bool accept = true;
            if (OnBeforeExportRow)
                OnBeforeExportRow(this, row, accept);
            // A row the first event has refused is not offered to the second.
            if (accept && OnAdvancedBeforeExportRow)
                OnAdvancedBeforeExportRow(this, index, row, accept);
            if (accept) {
                // CurrentRow counts from 0, so this row makes CurrentRow + 1 rows. With 2 closing
                // rows the last data row is 65,533 (65,534 + 2 = 65,536); at 65,534 the worksheet
                // is closed and another begun.
                if (Sheet.CurrentRow + 1 + closing > kMaxRows) {
                    EndWorksheet(Sheet);
                    // Raised before the new worksheet starts, as WorksheetTitle takes its number
                    // from it.
                    ++Sheet.m_part;
                    StartWorksheet(Sheet, false);
                }
                WriteDataRow(Sheet);
            }
            // Leaves before SourceNext, so the source stays on the record that was exported.
            if (Sheet.CurrentRecordOnly())
                break;
            ::SourceNext(source, Sheet.RecNo);
            // Rows refused by the events count as well, so ExportRecCount limits the records read,
            // not the rows written. This count runs through all sheets of the export, RecNo
            // through the current one.
            ++m_exportedCount;
            if (OnExportedRecord)
                OnExportedRecord(this, m_exportedCount);
            if (OnAdvancedExportedRecord)
                OnAdvancedExportedRecord(this, index, Sheet.RecNo);
        }
        EndWorksheet(Sheet);
        return true;
    };
    bool done = false;
    try {
        done = body();
    } catch (...) {
        ::SourceEnableControls(source);
        throw;
    }
    ::SourceEnableControls(source);
    return done;
}

// An empty text makes no cell at all, so its XF is lost; where an empty cell must keep its look,
// WriteDataRow uses WriteBlank instead.
void TZorbexXLS::WriteLabelCell(TxlsSheet &Sheet, int Row, int Col, quint16 XF, const QString &Text)
{
    Q_UNUSED(Sheet)
    if (Text.isEmpty())
        return;
    m_xlsWriter->WriteLabel(Row, Col, XF, AddSSTString(Text), Text);
}

void TZorbexXLS::WriteTextBlock(TxlsSheet &Sheet, const TStringList &Lines, int RowCount, TxlsFormat *Format,
                                const TGetHeaderFooterParamsEvent &Event)
{
    const int rows = RowCount > 0 ? RowCount : Lines.Count();
    const int index = Sheet.Index();
    for (int r = 0; r < rows; ++r) {
        // A tab moves on to the next cell: "a", two tabs and "b" fill columns 0 and 2. Rows beyond
        // the given lines start empty.
        const QStringList parts = r < Lines.Count() ? Lines[r].split(QLatin1Char('\t')) : QStringList();
        // All columns are visited, not just those with text, because the event may supply a text
        // for any of them.
        for (int c = 0; c < kMaxCols; ++c) {
            QString s = c < parts.size() ? parts[c] : QString();
            if (Event)
                Event(&Sheet, index, c, Sheet.CurrentRow, Format, s);
            if (!s.isEmpty())
                WriteLabelCell(Sheet, Sheet.CurrentRow, c, m_xlsWriter->GetXF(Sheet, General(), Format), s);
        }
        // The row counts even if nothing was written in it; HeaderRowCount and ClosingRows rely on
        // that.
        ++Sheet.CurrentRow;
    }
}

void TZorbexXLS::WriteBeforeData(TxlsSheet &Sheet)
{
    if (!OnGetBeforeDataParams)
        return;
    // The columns to the left of the data have no source of their own and get only what the event
    // supplies.
    for (int c = 0; c < Sheet.StartDataCol(); ++c) {
        // A fresh copy for each cell, so what the event changes in the format ends with that cell.
        TxlsFormat format;
        format.Assign(Sheet.Options()->DataFormat());
        QString s;
        OnGetBeforeDataParams(&Sheet, Sheet.Index(), c, Sheet.CurrentRow, &format, s);
        if (!s.isEmpty())
            WriteLabelCell(Sheet, Sheet.CurrentRow, c, m_xlsWriter->GetXF(Sheet, General(), &format), s);
    }
}

void TZorbexXLS::WriteCaptions(TxlsSheet &Sheet)
{
    WriteBeforeData(Sheet);
    for (int i = 0; i < Sheet.Columns().Count(); ++i) {
        TxlsFormat format;
        format.Assign(Sheet.Options()->CaptionsFormat());
        QString caption = Sheet.Columns().Items(i)->Caption;
        const int col = Sheet.StartDataCol() + i;
        if (OnGetCaptionParams)
            OnGetCaptionParams(&Sheet, Sheet.Index(), col, &format, caption);
        // An empty caption leaves its cell out, but the columns after it keep their places.
        if (!caption.isEmpty())
            WriteLabelCell(Sheet, Sheet.CurrentRow, col,
                           IsDefault(format) ? 15 : m_xlsWriter->GetXF(Sheet, General(), &format), caption);
    }
    ++Sheet.CurrentRow;
}

void TZorbexXLS::WriteDataRow(TxlsSheet &Sheet)
{
    WriteBeforeData(Sheet);
    const int index = Sheet.Index();
    const TZorbexFormats &formats = *Sheet.Formats();
    const TZorbexSource kind = Sheet.ExportSource();
    TZorbexRow &row = Sheet.Row();
    const int r = Sheet.CurrentRow;
    for (int i = 0; i < row.Count(); ++i) {
        TZorbexCol &cell = *row.Cells(i);
        QString text;
        cell.GetValue(false, text);
        // The events may replace the text, and everything below goes by the result: a number
        // turned into "n/a" here is written as text.
        if (OnGetExportText)
            OnGetExportText(&Sheet, i, text);
        if (OnAdvancedGetExportText)
            OnAdvancedGetExportText(&Sheet, index, i, text);
        const quint16 xf = m_xlsWriter->GetDataXF(Sheet, i);
        const int col = Sheet.StartDataCol() + i;
        const TZorbexColumn &column = *Sheet.Columns().Items(cell.ColumnIndex);
        // Takes only values that go out as number cells. Excel's functions skip text cells in a
        // range, so the result stored with a formula agrees with what Excel works out itself.
        TxlsSheet::TNumbers &numbers = Sheet.m_numbers[size_t(i)];
        // A blank cell keeps the look of its column and adds nothing to the aggregates.
        if (text.isEmpty()) {
            m_xlsWriter->WriteBlank(r, col, xf);
            continue;
        }
        // Tested before the type, so that a null text that looks like a number is not counted in
        // the aggregates.
        if (text == formats.NullString()) {
            WriteLabelCell(Sheet, r, col, xf, text);
            continue;
        }
        switch (column.ColType) {
        case ctInteger:
        case ctLargeInt:
        case ctFloat:
        case ctCurrency: {
            // A text that is no number stays as it is rather than becoming 0.
            double value = 0;
            if (ExactCellNumber(text, column.ColType, kind, value)) {
                m_xlsWriter->WriteNumber(r, col, FloatCellXF(*m_xlsWriter, Sheet, column, xf, text), value);
                numbers.Add(value);
            } else {
                WriteLabelCell(Sheet, r, col, xf, text);
            }
            break;
        }
        case ctDate:
        case ctTime:
        case ctDateTime: {
            // A zero date, a time beyond a day or any other text that is no date stays as it is;
            // times, days the sheet cannot hold, a format the workbook cannot show and a fraction
            // of a second of more digits than it can show are written as text.
            TDateTime d = 0;
            double serial = 0;
            // Found before the date is converted, because the number of digits decides whether
            // ShownTimeOfDay keeps the milliseconds. With a format that shows seconds only, a text
            // ending in ".250" gives 3 digits and keeps them.
            const TCellFraction fraction = CellFraction(text, column.Format);
            if (!ZorbexTextToDateTime(text, d)) {
                WriteLabelCell(Sheet, r, col, xf, text);
            } else if (fraction.AsText || !SpreadsheetDateSerial(d, ShownTimeOfDay(d, column.Format, fraction.Digits), serial)
                       || Sheet.m_datesAsText[size_t(i)]) {
                WriteLabelCell(Sheet, r, col, xf, FormatValue(text, column.Format, column.ColType, {}));
            } else {
                // The column's XF has no fraction in its format, so a value that carries one gets
                // an XF that differs in the number format alone; the other cells share the
                // column's.
                const quint16 cellXF =
                    fraction.Digits > 0 ? m_xlsWriter->WithNumberFormat(Sheet, xf, XlsFormatText(column.Format, column.ColType),
                                                                        XlsFormatText(column.Format, column.ColType, fraction.Digits))
                                        : xf;
                m_xlsWriter->WriteNumber(r, col, cellXF, serial);
                numbers.Add(serial);
            }
            break;
        }
        case ctBoolean: {
            // A data set gives booleans as 1 and 0.
            double n = 0;
            // From a data set, any number but 0 is true. From a list view or a string grid only
            // the BooleanTrue text is, in any case of letters, so a "1" there is false unless it
            // is that text. Whatever else the text holds is written as false.
            const bool on = text.compare(formats.BooleanTrue(), Qt::CaseInsensitive) == 0 ||
                            (IsDataSetKind(kind) && ExactCellNumber(text, ctFloat, kind, n) && n != 0);
            m_xlsWriter->WriteBoolean(r, col, xf, on ? 1 : 0);
            break;
        }
        default:
            // Strings, and the text of a value of a kind the export does not know, as every
            // other target writes it: a value is never left out.
            WriteLabelCell(Sheet, r, col, xf, text);
            break;
        }
    }
    ++Sheet.CurrentRow;
}

void TZorbexXLS::WriteAggregates(TxlsSheet &Sheet)
{
    TZorbexColumns &columns = Sheet.Columns();
    // The links are made anew for each worksheet. FieldFormatNo counts from 1, so that 0 can mean
    // no aggregate; if two formats name the same field, the later one wins.
    columns.ClearFieldFormatNos();
    bool linked = false;
    const TxlsFieldFormats &f = *Sheet.FieldFormats();
    for (int j = 0; j < f.Count(); ++j) {
        if (f.Items(j)->Aggregate == aggNone)
            continue;
        const int c = columns.IndexOfName(f.Items(j)->FieldName);
        if (c >= 0) {
            columns.Items(c)->FieldFormatNo = j + 1;
            linked = true;
        }
    }
    // Without an aggregate on an exported column there is no such row, and the event is not called
    // either.
    if (!linked)
        return;
    const int index = Sheet.Index();
    const int r = Sheet.CurrentRow;
    // Over the data rows of this worksheet; without any there is nothing to aggregate, and a
    // range reaching back would take in the formula's own cell.
    const bool rows = r > Sheet.m_dataStartRow;
    bool written = false;
    for (int i = 0; i < columns.Count(); ++i) {
        TZorbexColumn &column = *columns.Items(i);
        const int col = Sheet.StartDataCol() + i;
        TxlsFormat format;
        format.Assign(Sheet.Options()->AggregateFormat());
        QString value;
        if (column.FieldFormatNo > 0) {
            const TxlsAggregate aggregate = f.Items(column.FieldFormatNo - 1)->Aggregate;
            QString formatText = XlsFormatText(column.Format, column.ColType);
            if (OnGetAggregateParams)
                OnGetAggregateParams(&Sheet, index, i, &format, formatText, value);
            if (formatText.isEmpty())
                formatText = General();
            const quint16 xf =
                formatText == General() && IsDefault(format) ? 15 : m_xlsWriter->GetXF(Sheet, formatText, &format);
            // The event has had its call by now, but without data rows no formula is written.
            if (!rows)
                continue;
            const TxlsSheet::TNumbers &n = Sheet.m_numbers[size_t(i)];
            TxlsFormulaResult result;
            // The result is worked out here to be stored beside the formula. Without numbers it is
            // what Excel shows: a division by zero for the average, 0 for the others.
            switch (aggregate) {
            case aggAvg:
                result.DivideByZero = n.Count == 0;
                result.Value = n.Count ? n.Sum / double(n.Count) : 0;
                break;
            case aggMin:
                result.Value = n.Count ? n.Min : 0;
                break;
            case aggMax:
                result.Value = n.Count ? n.Max : 0;
                break;
            default:
                result.Value = n.Sum;
                break;
            }
            // Rows count from 0 and both ends belong to the range: data starting in row 3 with ten
            // rows puts r at 13 and the range at 3 to 12.
            m_xlsWriter->WriteFormula(r, col, xf, aggregate, Sheet.m_dataStartRow, r - 1, result);
            written = true;
        } else if (OnGetAggregateParams) {
            // A column without an aggregate can still get a text from the event, such as a label
            // beside a total.
            QString formatText = General();
            OnGetAggregateParams(&Sheet, index, i, &format, formatText, value);
            if (!value.isEmpty()) {
                WriteLabelCell(Sheet, r, col, m_xlsWriter->GetXF(Sheet, General(), &format), value);
                written = true;
            }
        }
    }
    // An aggregate row left empty is not counted, so the footer moves up directly below the data.
    if (written)
        ++Sheet.CurrentRow;
}
