// The import wizard's source previews: the CSV grid, the Excel sheets, and the field and table
// lists of dBASE, XML and Access sources.
#include "import/widgets/ImportF.h"

#include "import/ADO_Zorbin2Access.h"
#include "import/DBFFile.h"
#include "import/XLSCalculate.h"
#include "import/XLSFile.h"
#include "import/Zorbin2Consts.h"
#include "import/Zorbin2XML.h"
#include "import/ZorbinTextReader.h"
#include "import/widgets/fuZorbin2Loading.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QComboBox>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace XLSFile;
using importf::FileNameOnly;
using importf::FocusFirst;

namespace {

// Closes the loading window however the reading ends.
struct LoadingWindow {
    LoadingWindow(QWidget *Owner, const QString &FileName) : Window(ShowLoading(Owner, FileName)) {}
    std::unique_ptr<TfmZorbin2Loading> Window;
};

} // namespace

// Turns one cell into the text the grid shows. TXLSPreviewGrid uses it both for drawing and, in
// FitColumns, for measuring, so a change here alters column widths too. A null cell gives an empty
// text.
QString XLSPreviewCellText(TbiffCell *Cell, const TFormatSettings &Settings)
{
    if (!Cell)
        return QString();
    switch (Cell->CellKind()) {
    case 0:
        return Cell->AsString();
    case 1: {
        // An error cell shows its error, not a truth value.
        auto *boolErr = static_cast<TbiffBoolErr *>(Cell);
        // Byte 6 of the record holds the error code when IsError is true, so this test must come
        // before AsBoolean.
        if (boolErr->IsError())
            return ErrorCodeToText(boolErr->Byte(6));
        return Cell->AsBoolean() ? QStringLiteral("true") : QStringLiteral("false");
    }
    case 2:
        return GeneralNumberText(Cell->AsFloat(), Settings);
    case 3: {
        const TDateTime value = Cell->AsDateTime();
        // A TDateTime counts days in its whole part and the time of day in its fraction. 45000.25
        // has both and shows date and time; 0.25 has no days and shows 06:00 in the time format
        // alone.
        const double days = std::trunc(value);
        const bool hasTime = value - days != 0;
        const bool hasDate = days != 0;
        // Tested before hasDate, so a value of exactly 0, which has neither part, is shown as a
        // date.
        if (!hasTime)
            return FormatDateTime(Settings.ShortDateFormat, value, Settings);
        if (!hasDate)
            return FormatDateTime(Settings.ShortTimeFormat, value, Settings);
        return FormatDateTime(Settings.ShortDateFormat + QLatin1Char(' ') + Settings.ShortTimeFormat, value, Settings);
    }
    default:
        break;
    }
    // Reached by formula cells whose CellKind is none of 0 to 3. The text comes from evaluating
    // the tokens; a formula without tokens shows nothing.
    if (Cell->IsFormula()) {
        auto *formula = static_cast<TbiffFormula *>(Cell);
        if (formula->Tokens().isEmpty())
            return QString();
        return FormulaValueText(EvaluateFormula(formula), Settings);
    }
    return Cell->AsVariant().toString();
}

// ---- the Excel sheet grid --------------------------------------------------------------

TXLSPreviewGrid::TXLSPreviewGrid(TxlsWorkSheet *Sheet, const TFormatSettings &Settings, QWidget *Parent)
    : TsohoDrawGrid(Parent), m_sheet(Sheet), m_settings(Settings)
{
    // One more than the sheet limits, for the heading row and the row-number column. The grid has
    // this size whatever the sheet holds; CellText answers positions without a cell with an empty
    // text.
    SetColCount(kMaxCols + 1);
    SetRowCount(kMaxRows + 1);
    SetFixedCols(1);
    SetFixedRows(1);
    SetDefaultColWidth(64);
    SetDefaultRowHeight(16);
    SetColWidths(0, 25);
    SetOptions(Options() & ~TGridOptions(goRangeSelect));
    setProperty("Tag", 1000);
    // The grid stores no texts: Paint asks CellText for a cell when that cell is drawn.
    OnDrawCell = [this](QObject *Sender, QPainter &Canvas, int ACol, int ARow, const QRect &Rect,
                        TGridDrawState State) { Paint(Sender, Canvas, ACol, ARow, Rect, State); };
}

// Takes grid positions, where row 0 and column 0 are headings, while the sheet counts from 0. Grid
// column 3, row 5 is therefore read from sheet row 4, column 2.
QString TXLSPreviewGrid::CellText(int ACol, int ARow) const
{
    if (ARow == 0)
        return ACol == 0 ? QString() : ColumnLetters(ACol);
    if (ACol == 0)
        return QString::number(ARow);
    // Tested after the headings, so a grid without a sheet still shows its letters and row
    // numbers.
    if (!m_sheet || ACol > kMaxCols || ARow > kMaxRows)
        return QString();
    // Read in place: scrolling through a sheet keeps no record of what it showed.
    const TxlsCellSlot *slot = m_sheet->FindSlot(ARow - 1, ACol - 1);
    return slot ? m_sheet->ReadCell(ARow - 1, *slot, [this](TbiffCell &Cell) { return XLSPreviewCellText(&Cell, m_settings); })
                : QString();
}

// Finds the widest text of every column in one pass over the stored cells, then widens the columns
// that are too narrow. The cheap routes for shared strings and whole numbers must give the width
// of the text XLSPreviewCellText would write, or columns stop matching what Paint draws.
void TXLSPreviewGrid::FitColumns()
{
    if (!m_sheet)
        return;
    const QFontMetrics fm(font());
    // A text's width as the sum of its characters' advances, each measured once: a full sheet
    // has over a million cells, and measuring each text whole would take seconds.
    std::vector<int> advances(size_t(0x10000), -1);
    // The table has an entry for every 16-bit QChar value, so the index needs no check; -1 marks a
    // character not measured yet. Kerning is not counted, which the 10 pixels added to each width
    // help to absorb.
    auto widthOf = [&](QStringView Text) {
        int width = 0;
        for (const QChar c : Text) {
            int &advance = advances[c.unicode()];
            if (advance < 0)
                advance = fm.horizontalAdvance(c);
            width += advance;
        }
        return width;
    };
    // Whole numbers are written as their digits (GeneralNumberText); in a font whose digits are
    // all as wide, which is nearly every font, their width follows from how many digits they have.
    const int digitAdvance = widthOf(u"0");
    // If a single digit differs in width, this turns false and all numbers are measured character
    // by character below.
    bool sameDigits = true;
    for (char16_t d = u'1'; d <= u'9'; ++d)
        sameDigits = sameDigits && widthOf(QStringView(&d, 1)) == digitAdvance;
    const int minusAdvance = widthOf(u"-");
    // The cells are read as the sheet keeps them, no record made for any.
    const TxlsGlobals *globals = m_sheet->Workbook() ? m_sheet->Workbook()->Globals() : nullptr;
    // Cells that show one shared string measure it once: by the string's place in the file.
    std::vector<int> sharedWidths;
    // Indexed by grid column; entry 0 belongs to the row numbers and stays unused.
    std::vector<int> widths(size_t(kMaxCols + 1), 0);
    for (int r = 0; r < std::min(m_sheet->RowCount(), kMaxRows); ++r) {
        const TxlsRow &row = m_sheet->Rows(r);
        for (int i = 0; i < row.Count(); ++i) {
            const TxlsCellSlot &slot = row.Slots(i);
            int w;
            if (const TxlsSSTEntry *entry = slot.IsLabel() && globals ? globals->SSTEntryAt(slot.SSTIndex()) : nullptr) {
                // Sized for the whole string table at the first shared string met, so later ones
                // just index it. This relies on a found entry having an index below SST().size().
                if (sharedWidths.size() <= slot.SSTIndex())
                    sharedWidths.resize(globals->SST().size(), -1);
                // A reference, so the width measured below is kept for the next cell with the same
                // string. The 10 pixels of margin are stored with it and must not be added again.
                int &width = sharedWidths[slot.SSTIndex()];
                if (width < 0)
                    width = widthOf(entry->String.Value()) + 10;
                w = width;
            } else if (slot.IsNumber() && !(globals && globals->IsDateXF(slot.XF()))) {
                // Numbers, as XLSPreviewCellText writes them, without a text for each.
                const double value = slot.NumberValue();
                const double magnitude = std::fabs(value);
                // Below 1e15 whole doubles and the powers of ten in the loop are exact, so
                // counting digits is reliable. Fractions, larger values, infinities and NaN fail
                // the test and take the character route.
                if (sameDigits && magnitude < 1e15 && value == std::trunc(value)) {
                    int digits = 1;
                    // For -1234 the powers 10, 100 and 1000 pass, giving 4 digits; with 7-pixel
                    // digits and a 4-pixel minus the width is 28 + 4 + 10 = 42. The <= matters:
                    // with < the value 1000 would count as 3 digits.
                    for (double power = 10; power <= magnitude; power *= 10)
                        ++digits;
                    w = digits * digitAdvance + (value < 0 ? minusAdvance : 0) + 10;
                } else {
                    // A stack buffer instead of a QString for each number. The view takes its
                    // length from n, so no terminator is needed.
                    char16_t chars[kGeneralNumberChars];
                    const int n = GeneralNumberChars(value, m_settings, chars);
                    w = widthOf(QStringView(chars, n)) + 10;
                }
            } else {
                // Everything else, such as dates, booleans and formulas, is measured from the very
                // text that will be drawn.
                w = m_sheet->ReadCell(r, slot, [&](TbiffCell &Cell) { return widthOf(XLSPreviewCellText(&Cell, m_settings)); }) + 10;
            }
            // The slot's column counts from 0 and the grid's first data column is 1, hence the
            // shift.
            int &widest = widths[size_t(slot.Col() + 1)];
            widest = qMax(widest, w);
        }
    }
    // Starts at 1 to leave the row-number column alone. Columns are widened and not narrowed, so
    // an empty column, with width 0 here, keeps the default.
    for (int c = 1; c <= kMaxCols; ++c)
        if (widths[size_t(c)] > ColWidths(c))
            SetColWidths(c, widths[size_t(c)]);
}

void TXLSPreviewGrid::Paint(QObject *Sender, QPainter &Canvas, int ACol, int ARow, const QRect &Rect,
                            TGridDrawState State)
{
    Q_UNUSED(Sender)
    Q_UNUSED(State)
    const QString text = CellText(ACol, ARow);
    if (text.isEmpty())
        return;
    // Save and restore keep this cell's clip and pen from carrying over to the next cell drawn
    // with the same painter.
    Canvas.save();
    // Without the clip a long text would run into the neighbouring cells.
    Canvas.setClipRect(Rect);
    Canvas.setPen(palette().color(QPalette::Text));
    const int flags = ACol == 0 || ARow == 0 ? int(Qt::AlignCenter) : int(Qt::AlignLeft | Qt::AlignVCenter);
    Canvas.drawText(Rect.adjusted(2, 0, -2, 0), flags, text);
    Canvas.restore();
}

// ---- previews --------------------------------------------------------------------------

void TfmImportWizard::LoadCSVPreview()
{
    const QString header = GetText(QStringLiteral("sCSVGridCol"), QStringLiteral("Column_%d"));
    // Asks for 21 records though the grid shows 20; the extra one counts for the column widths and
    // the number of columns.
    const QList<QStringList> records = ReadDelimitedPreview(m_fileName, m_csvQuote, m_csvDelimiter, 21, m_textEncoding);
    std::vector<int> lengths;
    // The old texts go first, because a new source with fewer records or shorter ones would leave
    // some of them standing.
    for (int c = 0; c < sgrCSV->ColCount(); ++c)
        for (int r = 0; r < sgrCSV->RowCount(); ++r)
            sgrCSV->SetCells(c, r, QString());
    for (qsizetype n = 0; n < records.size(); ++n) {
        const QStringList &values = records.at(n);
        for (qsizetype i = 0; i < values.size(); ++i) {
            // Since i rises by one, a new column is always the next entry. It starts at the
            // header's length, so short values still leave room for the heading: "Column_%d" gives
            // 9 characters.
            if (size_t(i) >= lengths.size())
                lengths.push_back(int(header.size()));
            lengths[size_t(i)] = qMax(lengths[size_t(i)], int(values.at(i).size()));
        }
        // The grid must have the columns before cells are written to them. It only grows here; the
        // exact count is set after the loop.
        if (int(lengths.size()) > sgrCSV->ColCount())
            sgrCSV->SetColCount(int(lengths.size()));
        // The 21st record only widens the columns.
        if (n < 20)
            for (qsizetype i = 0; i < values.size(); ++i)
                sgrCSV->SetCells(int(i), int(n + 1), values.at(i));
    }
    const int columns = int(lengths.size());
    // An empty source has no columns, yet the grid keeps one.
    sgrCSV->SetColCount(qMax(1, columns));
    // Refilling the column list changes no field's column; the selected field's is shown after.
    const QSignalBlocker block(cbCSVCol);
    cbCSVCol->clear();
    // The blank first item stands for no column, so an item's index equals its column number,
    // counted from 1.
    cbCSVCol->addItem(QString());
    const int x = QFontMetrics(sgrCSV->font()).horizontalAdvance(QLatin1Char('X'));
    for (int c = 0; c < columns; ++c) {
        cbCSVCol->addItem(QString::number(c + 1));
        // Widths in 64-bit arithmetic, so that a 4 MB field does not overflow the pixel count.
        sgrCSV->SetColWidths(c, int(qMin<qint64>(qint64(x) * (lengths[size_t(c)] + 1), 1 << 28)));
        // Works on a copy, since replace changes the string in place and the next column needs the
        // "%d" again.
        sgrCSV->SetCells(c, 0, QString(header).replace(QStringLiteral("%d"), QString::number(c + 1)));
    }
    if (columns == 0)
        sgrCSV->SetCells(0, 0, QString());
    sgrCSV->SetRowHeights(0, 18);
    NeedReloadSource = false;
    // Runs after the list is refilled so the selected field's column can be found in it. The
    // blocker lasts to the end of the method, so cbCSVCol stays silent during this call too.
    lstCSVFieldsChange(lstCSVFields);
}

// removeTab takes a page out of the tab widget without deleting it, so the page is deleted here,
// and its grid with it. The first tab is taken each time because the others move down.
void TfmImportWizard::ClearXLSSheets()
{
    while (pcXLSFile && pcXLSFile->count() > 0) {
        QWidget *page = pcXLSFile->widget(0);
        pcXLSFile->removeTab(0);
        delete page;
    }
}

void TfmImportWizard::LoadXLSPreview()
{
    // This order matters: the grids keep bare pointers to the preview workbook's sheets and read
    // them when painting, so they must be gone before the workbook is cleared and loaded again.
    DropXLSSelection();
    ClearXLSSheets();
    // A missing file leaves the preview without sheets and NeedReloadSource unchanged.
    if (!QFileInfo(m_fileName).isFile())
        return;
    m_previewWorkbook->SetFileName(m_fileName);
    {
        LoadingWindow loading(this, m_fileName);
        m_previewWorkbook->Clear();
        m_previewWorkbook->Load();
    }
    // Starts from the current settings and replaces the five that the wizard lets differ, so the
    // preview writes dates and numbers as set there.
    TFormatSettings settings = TFormatSettings::Current();
    settings.ShortDateFormat = ShortDateFormat;
    settings.ShortTimeFormat = ShortTimeFormat;
    settings.DecimalSeparator = DecimalSeparator;
    settings.DateSeparator = DateSeparator;
    settings.TimeSeparator = TimeSeparator;
    TxlsWorkbook *book = m_previewWorkbook->Workbook();
    for (int i = 0; i < book->WorkSheetCount(); ++i) {
        TxlsWorkSheet *sheet = book->WorkSheets(i);
        auto *page = new QWidget;
        page->setObjectName(QStringLiteral("tsXLSSheet%1").arg(i));
        auto *layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *grid = new TXLSPreviewGrid(sheet, settings, page);
        grid->setObjectName(QStringLiteral("sgrXLSSheet%1").arg(i));
        layout->addWidget(grid);
        // On its page first, so that the widths are measured in the font it shows.
        pcXLSFile->addTab(page, sheet->SheetName());
        grid->FitColumns();
        AttachXLSGrid(grid);
    }
    NeedReloadSource = false;
}

void TfmImportWizard::LoadDBFFields()
{
    QTreeWidget *list = DBFPage.lstFields;
    // Emptied before the file is opened: if reading throws, no fields of an earlier file remain
    // and NeedReloadSource is not reset.
    list->clear();
    TDBFRead table(m_fileName, m_textEncoding);
    for (int i = 0; i < table.FieldCount(); ++i)
        new QTreeWidgetItem(list, {table.FieldName(i)});
    FocusFirst(list);
    DBFPage.laFields->setText(QStringLiteral(" ") + FileNameOnly(m_fileName));
    NeedReloadSource = false;
    UpdateButtons();
}

void TfmImportWizard::LoadXMLFields()
{
    QTreeWidget *list = XMLPage.lstFields;
    list->clear();
    TXMLFile xml;
    xml.SetFileName(m_fileName);
    // Only as far as the field list: the rows of a large packet are not read.
    LoadXMLPacket(xml, true);
    TXMLTagList *fields = xml.FieldList();
    if (!fields) {
        // An XML document of attributes only passes the packet's rules without being one.
        const QString notPacket = XMLNotPacketMessage(m_fileName);
        throw EZorbinError(notPacket.isEmpty() ? QString::fromLatin1(Zorbin2Consts::sXMLFieldListEmpty) : notPacket);
    }
    for (int i = 0; i < fields->Count(); ++i) {
        QString name;
        // A field without a usable name ends the loading with an error. Names added before it stay
        // in the list, but NeedReloadSource is not reset.
        if (!XMLFieldName(*fields->Items(i), name))
            throw EZorbinError(QString::fromLatin1(Zorbin2Consts::sXMLReadWithErrors));
        new QTreeWidgetItem(list, {name});
    }
    FocusFirst(list);
    XMLPage.laFields->setText(FileNameOnly(m_fileName));
    NeedReloadSource = false;
    UpdateButtons();
}

void TfmImportWizard::LoadAccessTables()
{
    impAccess->SetFileName(m_fileName);
    TStringList names;
    {
        LoadingWindow loading(this, m_fileName);
        lstAccessTables->clear();
        impAccess->GetTableNames(names);
    }
    for (int i = 0; i < names.Count(); ++i)
        new QTreeWidgetItem(lstAccessTables, {names.Strings(i)});
    if (m_step == 1)
        lstAccessTables->setFocus();
    FocusFirst(lstAccessTables);
    NeedReloadSource = false;
    // The field list belongs to a table or query of the earlier file, so it must be read again;
    // LoadAccessFields clears this flag.
    NeedReloadAccess = true;
}

// Hands the chosen table or query to impAccess. Setting one empties the other, so no name or SQL
// of an earlier choice stays behind.
void TfmImportWizard::SetAccessComponentSource()
{
    QString caption;
    if (m_accessSourceType == 1) {
        impAccess->SetTableName(QString());
        TStringList sql;
        sql.SetText(memAccessSQL->toPlainText());
        impAccess->SetSQL(sql);
        caption = GetText(QStringLiteral("sAccessCustomQuery"), QStringLiteral("Custom Query"));
    } else {
        // With no table selected, both the table name and the caption become empty.
        QTreeWidgetItem *table = lstAccessTables->currentItem();
        caption = table ? table->text(0) : QString();
        impAccess->SetTableName(caption);
        impAccess->SetSQL(TStringList());
    }
    // Expects m_accessSourceType to be 0 or 1: the branch above tests for 1 and this line for 0,
    // and the two must agree.
    impAccess->SetSourceType(m_accessSourceType == 0 ? isTable : isSQL);
    AccessPage.laFields->setText(QStringLiteral(" ") + caption);
    // Column 2 of the map holds the source fields, which BuildMap reads, so its heading names
    // their table or query.
    AccessPage.lstMap->headerItem()->setText(2, caption);
}

// Works on the source that SetAccessComponentSource put into impAccess, so that method has to run
// first.
void TfmImportWizard::LoadAccessFields()
{
    TStringList names;
    {
        LoadingWindow loading(this, m_fileName);
        AccessPage.lstFields->clear();
        // Mappings made for the former source go together with its field names, and the
        // destination list is filled afresh.
        AccessPage.lstMap->clear();
        FillDestinationList(AccessPage.lstDataSet);
        impAccess->GetFieldNames(names);
    }
    for (int i = 0; i < names.Count(); ++i)
        new QTreeWidgetItem(AccessPage.lstFields, {names.Strings(i)});
    FocusFirst(AccessPage.lstFields);
    NeedReloadAccess = false;
    UpdateButtons();
}
