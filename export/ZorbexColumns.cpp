/*
 * Builds an export's list of columns from its source, holds the cells of the current row and
 * converts cell text into typed values and formatted text. Fill reads the holder's settings by
 * property name, picks the source columns and sets up each one. Width calculations walk the
 * records through ScanRecords, which puts the source back where it was. A cell's text goes through
 * ConvertedValue, FormattedValue and FormatValue, and then through the row's hook. The scans and
 * null tests use the settings last read, so Fill has to come before them.
 */
#include "export/ZorbexColumns.h"

#include "kit/SoCalendar.h"
#include "kit/SoGrids.h"
#include "platform/classes/FloatFormat.h"
#include "platform/db/DbField.h"
#include "platform/db/DbTableModel.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QLocale>
#include <QMetaProperty>
#include <QRegularExpression>
#include <QTableView>
#include <QTreeWidget>

#include <climits>
#include <cmath>

namespace {

// The locale's date and time texts, made again only when the locale changes: building them costs
// more than formatting a value.
const TFormatSettings &CurrentSettings()
{
    // The reference returned is to one shared object: after a change of locale the next call
    // overwrites it, and earlier holders of the reference see the new texts too.
    static QLocale locale;
    static TFormatSettings settings = TFormatSettings::FromLocale(locale);
    const QLocale now;
    if (!(now == locale)) {
        locale = now;
        settings = TFormatSettings::FromLocale(now);
    }
    return settings;
}

bool IsPictureChar(QChar c)
{
    return QStringLiteral("0#.,;Ee\"'").contains(c);
}

QString CurrencyDefault()
{
    const QLocale locale;
    const QString symbol = locale.currencySymbol();
    const QString number = QStringLiteral("#,###,##0.00");
    if (symbol.isEmpty())
        return number;
    // A symbol with characters of a picture stands in quotes, so that it is written as it is.
    QString s = symbol;
    if (std::any_of(symbol.begin(), symbol.end(), IsPictureChar))
        s = QLatin1Char('"') + symbol + QLatin1Char('"');
    // The locale's own text for 1 shows where the symbol goes. "$1.00" puts it in front, "1,00 €"
    // behind with a blank, which gives the picture "#,###,##0.00 €". If the symbol or an ASCII 1
    // is not found in the sample, the symbol goes in front.
    const QString sample = locale.toCurrencyString(1.0);
    const qsizetype at = sample.indexOf(symbol);
    const qsizetype digit = sample.indexOf(QLatin1Char('1'));
    if (at < 0 || digit < 0 || at < digit) {
        const bool spaced = at >= 0 && at + symbol.size() < sample.size() && sample.at(at + symbol.size()).isSpace();
        return spaced ? s + QLatin1Char(' ') + number : s + number;
    }
    const bool spaced = at > 0 && sample.at(at - 1).isSpace();
    return spaced ? number + QLatin1Char(' ') + s : number + s;
}

QString TrimmedOfControls(const QString &S)
{
    // Cuts every code up to 32 from both ends, control characters included; a no-break space (160)
    // stays. Text made of nothing else becomes empty.
    qsizetype b = 0, e = S.size();
    while (b < e && S.at(b).unicode() <= 32)
        ++b;
    while (e > b && S.at(e - 1).unicode() <= 32)
        --e;
    return S.mid(b, e - b);
}

} // namespace

// ---- formats --------------------------------------------------------------------------------

QString TZorbexFormats::Default(int Index)
{
    // Read each time: the user's locale, not the one of the first export in the process.
    const QString defaults[8] = {
        QStringLiteral("#,###,##0"),
        QStringLiteral("#,###,##0.00"),
        CurrentSettings().ShortDateFormat,
        QLocale().timeFormat(QLocale::ShortFormat),
        CurrentSettings().ShortDateFormat + QLatin1Char(' ') + QLocale().timeFormat(QLocale::ShortFormat),
        CurrencyDefault(),
        QStringLiteral("true"),
        QStringLiteral("false"),
    };
    // An index out of range takes the nearest end: -1 gives the integer format and 9 the text
    // "false".
    return defaults[std::clamp(Index, 0, 7)];
}

TZorbexFormats::TZorbexFormats(bool Exact) : m_exact(Exact)
{
    for (int i = 0; i < 8; ++i)
        m_values[i] = DefaultOf(i);
}

QString TZorbexFormats::DefaultOf(int Index) const
{
    // The two Boolean texts are no format: they keep their defaults.
    return m_exact && Index < 6 ? QString() : Default(Index);
}

void TZorbexFormats::MakeExact()
{
    // Overwrites the six formats, including those already set, and leaves the Boolean texts and
    // the null string alone. It therefore belongs before the user's formats are applied.
    m_exact = true;
    for (int i = 0; i < 6; ++i)
        m_values[i] = DefaultOf(i);
}

void TZorbexFormats::Set(int Index, const QString &Value)
{
    // An empty value asks for the default of the current mode: Set(0, "") gives "#,###,##0"
    // normally and an empty format in exact mode. Index must lie in 0 to 7, as it goes straight to
    // the array.
    m_values[Index] = Value.isEmpty() ? DefaultOf(Index) : Value;
}

void TZorbexFormats::SetNullString(const QString &Value)
{
    m_nullString = TrimmedOfControls(Value);
}

void TZorbexFormats::Assign(const TPersistent *Source)
{
    const auto *other = dynamic_cast<const TZorbexFormats *>(Source);
    if (!other) {
        TPersistent::Assign(Source);
        return;
    }
    // m_exact is not copied and each value goes through Set, so an empty format in the source
    // becomes this object's own default, whichever mode this object is in.
    for (int i = 0; i < 8; ++i)
        Set(i, other->m_values[i]);
    SetNullString(other->m_nullString);
}

QString ColTypeName(TZorbexColType Type)
{
    switch (Type) {
    case ctInteger:
    case ctLargeInt:
        return QStringLiteral("Integer");
    case ctFloat:
        return QStringLiteral("Float");
    case ctCurrency:
        return QStringLiteral("Currency");
    case ctDate:
        return QStringLiteral("Date");
    case ctTime:
        return QStringLiteral("Time");
    case ctDateTime:
        return QStringLiteral("DateTime");
    case ctString:
        return QStringLiteral("String");
    case ctBoolean:
        return QStringLiteral("Boolean");
    default:
        return QStringLiteral("Unknown");
    }
}

// ---- columns --------------------------------------------------------------------------------

namespace {

// Looks a property up by name at run time. A holder without it gives an invalid QVariant instead
// of an error, which lets the same reader serve exporters with different sets of properties.
QVariant ReadProperty(const QObject *Holder, const char *Name)
{
    const QMetaObject *meta = Holder->metaObject();
    const int index = meta->indexOfProperty(Name);
    return index < 0 ? QVariant() : meta->property(index).read(Holder);
}

// Default stands in only for a missing property. One that exists but cannot be converted to T
// gives T(), as QVariant::value does.
template <class T>
T PropertyValue(const QObject *Holder, const char *Name, T Default = T())
{
    const QVariant v = ReadProperty(Holder, Name);
    return v.isValid() ? v.value<T>() : Default;
}

TZorbexColType ColTypeOfField(const DbField *Field)
{
    if (!Field)
        return ctUnknown;
    switch (Field->DataType()) {
    case DbFieldType::String:
    case DbFieldType::Memo:
    case DbFieldType::Blob:
        return ctString;
    case DbFieldType::Smallint:
    case DbFieldType::Word:
    case DbFieldType::Integer:
        return ctInteger;
    case DbFieldType::AutoInc: {
        // An AUTO_INCREMENT column keeps its width: BIGINT and INT UNSIGNED need 64 bits.
        return Field->Column().IsWideInteger() ? ctLargeInt : ctInteger;
    }
    case DbFieldType::Largeint:
        return ctLargeInt;
    case DbFieldType::Boolean:
        return ctBoolean;
    case DbFieldType::Float:
    case DbFieldType::BCD:
        return ctFloat;
    case DbFieldType::Date:
        return ctDate;
    case DbFieldType::Time:
        return ctTime;
    case DbFieldType::DateTime:
        return ctDateTime;
    case DbFieldType::Bytes:
        // A BIT value is a number (its text is the number, SourceGetValue); a binary string is
        // text of its bytes ("0x" and hexadecimal digits), as a BLOB's is.
        return IsBitField(Field) ? ctLargeInt : ctString;
    default:
        return ctUnknown;
    }
}

// An entry of a name=value list for Name; false when there is none (or no list).
bool Entry(const TStringList *List, const QString &Name, QString &Value)
{
    if (!List)
        return false;
    const int i = List->IndexOfName(Name);
    if (i < 0)
        return false;
    Value = List->ValueFromIndex(i);
    return true;
}

int WidthOfX(const QWidget *Control)
{
    return QFontMetrics(Control->font()).horizontalAdvance(QLatin1Char('X'));
}

} // namespace

TZorbexColumns::TZorbexColumns(QObject *Holder, TConvertText ConvertText)
    : m_holder(Holder), m_convertText(std::move(ConvertText))
{
}

TZorbexColumns::~TZorbexColumns() = default;

// Without a callback the text is copied unchanged, so callers need not test for one.
void TZorbexColumns::ConvertText(const QString &Text, QString &Result) const
{
    if (m_convertText)
        m_convertText(Text, Result);
    else
        Result = Text;
}

void TZorbexColumns::Clear()
{
    m_items.clear();
}

// Each column is a heap object of its own, so the pointer returned stays valid while more columns
// are added. The list owns it, and Clear, which Fill calls first, ends it.
TZorbexColumn *TZorbexColumns::Add()
{
    m_items.push_back(std::make_unique<TZorbexColumn>());
    return m_items.back().get();
}

TZorbexColumn *TZorbexColumns::Items(int Index) const
{
    if (Index < 0 || Index >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    return m_items[size_t(Index)].get();
}

int TZorbexColumns::IndexOfName(const QString &Name) const
{
    for (int i = 0; i < Count(); ++i)
        if (m_items[size_t(i)]->Name.compare(Name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void TZorbexColumns::ClearFieldFormatNos()
{
    for (const auto &c : m_items)
        c->FieldFormatNo = 0;
}

bool TZorbexColumns::HasBlobs() const
{
    return std::any_of(m_items.begin(), m_items.end(), [](const auto &c) { return c->IsBlob; });
}

// Asks the source's current record, not a stored cell, so the answer changes as the source moves.
// Index counts the exported columns and ColumnIndex leads to the source's own. List views and
// string grids have no null: an empty text there is a value.
bool TZorbexColumns::IsNull(int Index) const
{
    const TZorbexColumn *column = Items(Index);
    switch (m_source.Kind) {
    case esDataSet:
        return m_source.DataSet && m_source.DataSet->Field(column->ColumnIndex)->IsNull();
    case esDBGrid: {
        const DbField *field = GridField(m_source.DBGrid, column->ColumnIndex);
        return field && field->IsNull();
    }
    default:
        return false;
    }
}

// Takes a snapshot of the holder's settings; the lists themselves are not copied, only pointed to.
// The names must match the holder's Q_PROPERTY names exactly, since a misspelt one silently gives
// the default. CaptionRow falls back to -1 because 0 is a real row.
void TZorbexColumns::ReadSettings()
{
    const QObject *h = m_holder;
    m_source = TZorbexSourceRefs();
    m_source.Kind = TZorbexSource(ReadProperty(h, "ExportSource").toInt());
    m_source.DataSet = PropertyValue<DbDataSet *>(h, "DataSet");
    m_source.ListView = PropertyValue<QTreeWidget *>(h, "ListView");
    m_source.DBGrid = PropertyValue<QTableView *>(h, "DBGrid");
    m_source.StringGrid = PropertyValue<TsohoStringGrid *>(h, "StringGrid");
    m_exportedFields = PropertyValue<TStringList *>(h, "ExportedFields");
    m_onlyVisibleFields = PropertyValue<bool>(h, "OnlyVisibleFields");
    m_formats = PropertyValue<TZorbexFormats *>(h, "Formats");
    m_autoCalcStrType = PropertyValue<bool>(h, "AutoCalcStrType");
    m_captionRow = PropertyValue<int>(h, "CaptionRow", -1);
    m_userFormats = PropertyValue<TStringList *>(h, "UserFormats");
    m_columnsWidth = PropertyValue<TStringList *>(h, "ColumnsWidth");
    m_captions = PropertyValue<TStringList *>(h, "Captions");
    m_columnsAlign = PropertyValue<TStringList *>(h, "ColumnsAlign");
    m_skipRecCount = PropertyValue<int>(h, "SkipRecCount");
    m_exportRecCount = PropertyValue<int>(h, "ExportRecCount");
    m_columnsLength = PropertyValue<TStringList *>(h, "ColumnsLength");
    m_onFetchedRecord = PropertyValue<TExportedRecordEvent>(h, "OnFetchedRecord");
}

int TZorbexColumns::SourceColumnCount() const
{
    switch (m_source.Kind) {
    case esDataSet:
        return m_source.DataSet ? m_source.DataSet->FieldCount() : 0;
    case esDBGrid:
        return GridColumnCount(m_source.DBGrid);
    case esListView:
        return m_source.ListView ? m_source.ListView->columnCount() : 0;
    case esStringGrid:
        return m_source.StringGrid ? m_source.StringGrid->ColCount() : 0;
    }
    return 0;
}

int TZorbexColumns::FindSourceIndex(int I, bool IncludeBlobs) const
{
    const bool named = m_exportedFields && m_exportedFields->Count() > 0;
    const auto passes = [&](const DbField *f, bool blobTest) {
        if (!f)
            return false;
        // The blob test applies only to columns taken without a list: a blob named in
        // ExportedFields is exported whatever IncludeBlobs says. Hidden fields drop out in both
        // cases when OnlyVisibleFields is set.
        if (blobTest && f->IsBlob() && !IncludeBlobs)
            return false;
        return !(m_onlyVisibleFields && !f->Visible());
    };
    if (!named) {
        switch (m_source.Kind) {
        case esDataSet:
            return passes(m_source.DataSet->Field(I), true) ? I : -1;
        case esDBGrid:
            return passes(GridField(m_source.DBGrid, I), true) ? I : -1;
        default:
            return I;
        }
    }
    const QString name = (*m_exportedFields)[I];
    switch (m_source.Kind) {
    case esDataSet: {
        const DbField &f = m_source.DataSet->FieldByName(name);
        return passes(&f, false) ? f.Index() : -1;
    }
    case esDBGrid: {
        // The search does not stop at the first hit, so if several grid columns show the same
        // field the last one that passes is taken. The list view's search below does the same with
        // equal headings.
        int found = -1;
        for (int j = 0; j < GridColumnCount(m_source.DBGrid); ++j) {
            const DbField *f = GridField(m_source.DBGrid, j);
            if (f && f->FieldName().compare(name, Qt::CaseInsensitive) == 0 && passes(f, false))
                found = j;
        }
        return found;
    }
    case esListView: {
        const QTreeWidgetItem *header = m_source.ListView->headerItem();
        int found = -1;
        for (int j = 0; j < m_source.ListView->columnCount(); ++j)
            if (header->text(j).compare(name, Qt::CaseInsensitive) == 0)
                found = j;
        return found;
    }
    case esStringGrid: {
        bool ok = false;
        // A string grid's columns are named by their number from 0, the same name SetupColumn
        // gives them: "2" is the third column, while "abc" or a number past the last column is
        // left out.
        const int n = name.toInt(&ok, 10);
        return ok && n >= 0 && n < m_source.StringGrid->ColCount() ? n : -1;
    }
    }
    return -1;
}

// Fills in one column, whose ColumnIndex must already be set. The order matters: Name comes first
// because captions, widths, formats, alignments and lengths are looked up by it, and ColType comes
// before the format, alignment and length that depend on it.
void TZorbexColumns::SetupColumn(TZorbexColumn &C) const
{
    const TZorbexSourceRefs &s = m_source;
    const DbField *field = nullptr;
    if (s.Kind == esDataSet)
        field = s.DataSet->Field(C.ColumnIndex);
    else if (s.Kind == esDBGrid)
        field = GridField(s.DBGrid, C.ColumnIndex);

    // Name
    switch (s.Kind) {
    case esDataSet:
    case esDBGrid:
        C.Name = field ? field->FieldName() : QString();
        break;
    case esListView:
        C.Name = s.ListView->headerItem()->text(C.ColumnIndex);
        break;
    case esStringGrid:
        C.Name = QString::number(C.ColumnIndex);
        break;
    }

    // ColType
    if (field) {
        C.ColType = ColTypeOfField(field);
        C.Digits = field->TextDigits();
    } else if (s.Kind == esDataSet || s.Kind == esDBGrid) {
        C.ColType = ctUnknown;
    } else if (!m_autoCalcStrType) {
        C.ColType = ctString;
    } else {
        // These sources have no field types, so the type is guessed from a single cell: the string
        // grid's current row or the list view's first item. A sample of "12" makes the whole
        // column ctInteger; no other row is looked at.
        const QString t = m_formats ? m_formats->BooleanTrue() : QString();
        const QString f = m_formats ? m_formats->BooleanFalse() : QString();
        if (s.Kind == esStringGrid)
            C.ColType = GuessColType(s.StringGrid->Cells(C.ColumnIndex, s.StringGrid->Row()), t, f);
        else if (const QTreeWidgetItem *first = s.ListView->topLevelItem(0))
            C.ColType = GuessColType(first->text(C.ColumnIndex), t, f);
        // A list view without items keeps the first type.
    }

    // Caption
    QString value;
    // An entry in Captions wins over the source's own heading, even when its value is empty.
    if (Entry(m_captions, C.Name, value)) {
        C.Caption = value;
    } else {
        switch (s.Kind) {
        case esDataSet:
            C.Caption = field->DisplayLabel();
            break;
        case esDBGrid:
            C.Caption = GridModel(s.DBGrid)
                            ->headerData(GridModelColumn(s.DBGrid, C.ColumnIndex), Qt::Horizontal, Qt::DisplayRole)
                            .toString();
            break;
        case esListView:
            C.Caption = s.ListView->headerItem()->text(C.ColumnIndex);
            break;
        case esStringGrid:
            // Without a caption row the heading is made from the column number, so column 3 is
            // called ColNo_3.
            C.Caption = m_captionRow >= 0 ? s.StringGrid->Cells(C.ColumnIndex, m_captionRow)
                                          : QStringLiteral("ColNo_%1").arg(C.ColumnIndex);
            break;
        }
    }

    // Width
    if (Entry(m_columnsWidth, C.Name, value)) {
        // An entry that is no whole number gives the width 0; it does not fall back to the
        // source's width.
        bool ok = false;
        C.Width = value.trimmed().toInt(&ok);
        if (!ok)
            C.Width = 0;
    } else {
        // Widths are in characters. Controls know pixels, so these are divided by the width of an
        // X with the fraction dropped: 100 pixels at 8 per X give 12. A data set's field gives its
        // width in characters directly.
        int pixels = 0, perChar = 0;
        switch (s.Kind) {
        case esDataSet:
            C.Width = FieldTextWidth(field);
            break;
        case esDBGrid:
            pixels = s.DBGrid->horizontalHeader()->sectionSize(GridModelColumn(s.DBGrid, C.ColumnIndex));
            perChar = WidthOfX(s.DBGrid);
            break;
        case esListView:
            pixels = s.ListView->columnWidth(C.ColumnIndex);
            perChar = TextWidthOf(s.ListView, QStringLiteral("X"));
            break;
        case esStringGrid:
            pixels = s.StringGrid->ColWidths(C.ColumnIndex);
            perChar = WidthOfX(s.StringGrid);
            break;
        }
        if (s.Kind != esDataSet)
            C.Width = perChar > 0 ? pixels / perChar : 0;
    }

    // Format
    C.Format.clear();
    if (m_formats) {
        switch (C.ColType) {
        case ctInteger:
        case ctLargeInt:
            C.Format = m_formats->IntegerFormat();
            break;
        case ctFloat:
            C.Format = m_formats->FloatFormat();
            break;
        case ctCurrency:
            C.Format = m_formats->CurrencyFormat();
            break;
        case ctDate:
            C.Format = m_formats->DateFormat();
            break;
        case ctTime:
            C.Format = m_formats->TimeFormat();
            break;
        case ctDateTime:
            C.Format = m_formats->DateTimeFormat();
            break;
        default:
            break;
        }
    }
    // A user's entry replaces the format for a column of any type. An empty one on a number or
    // date makes FormatValue pass the source's text through unformatted.
    if (Entry(m_userFormats, C.Name, value))
        C.Format = value;

    // Align
    C.Align = caLeft;
    // Without a ColumnsAlign list every column stays left. With one, even an empty one, a column
    // that has no entry is aligned by its type. Only an entry's first letter counts, in either
    // case: "center" and "C" centre, "right" goes right, anything else left.
    if (m_columnsAlign) {
        if (Entry(m_columnsAlign, C.Name, value)) {
            const QChar first = value.isEmpty() ? QChar() : value.at(0).toUpper();
            C.Align = first == QLatin1Char('C') ? caCenter : first == QLatin1Char('R') ? caRight : caLeft;
        } else if (C.ColType <= ctCurrency) {
            C.Align = caRight;
        } else if (C.ColType == ctBoolean) {
            C.Align = caCenter;
        }
    }

    C.IsString = C.ColType == ctString;
    C.Length = 0;
    if (C.IsString) {
        if (s.Kind == esListView || s.Kind == esStringGrid) {
            // 254 is the default here and not a limit: a whole number from ColumnsLength is taken
            // as it is, and other text gives 254 again.
            C.Length = 254;
            if (Entry(m_columnsLength, C.Name, value)) {
                bool ok = false;
                const int n = value.trimmed().toInt(&ok);
                C.Length = ok ? n : 254;
            }
        } else if (field) {
            // The minimum is taken in 64 bits, so a field size too large for an int is cut to 254
            // before it is narrowed.
            C.Length = int(std::min<qint64>(FieldTextSize(field), 254));
        }
    }
    // These tests, like the alignment above, rest on the order of the enumerators in
    // TZorbexColType: numbers up to ctCurrency, dates and times between it and ctString. A new
    // type put in the wrong place would be classed wrongly here and in FormatValue.
    C.IsNumericOrDate = C.ColType < ctString;
    C.IsNumeric = C.ColType <= ctCurrency;
    C.IsBlob = field && field->IsBlob();
    C.IsMemo = field && field->DataType() == DbFieldType::Memo;
    C.IsVisible = field ? field->Visible() : true;
    C.FieldFormatNo = 0;
}

void TZorbexColumns::Fill(bool IncludeBlobs)
{
    // The old columns go first, so a source that is not assigned leaves the list empty instead of
    // stale.
    Clear();
    ReadSettings();
    const bool assigned = m_source.Kind == esListView     ? !m_source.ListView.isNull()
                          : m_source.Kind == esStringGrid ? !m_source.StringGrid.isNull()
                                                          : SourceDataSet(m_source) != nullptr;
    if (!assigned)
        return; // nothing to read columns from
    const int count = m_exportedFields && m_exportedFields->Count() > 0 ? m_exportedFields->Count() : SourceColumnCount();
    for (int i = 0; i < count; ++i) {
        // Columns left out close up the list, so a position here is not a source column: if source
        // column 1 is skipped, item 1 has ColumnIndex 2. Code that reads the source must go
        // through ColumnIndex.
        const int index = FindSourceIndex(i, IncludeBlobs);
        if (index == -1)
            continue;
        TZorbexColumn *column = Add();
        column->ColumnIndex = index;
        SetupColumn(*column);
    }
}

// Widths only grow: a width of 10 with a caption of 14 characters and a longest value of 12 ends
// as 14. The values are measured as the source gives them, before any format is applied.
void TZorbexColumns::AutoCalcColWidth()
{
    for (const auto &c : m_items)
        c->Width = std::max<int>(c->Width, CharCount(c->Caption));
    ScanRecords([this] {
        for (const auto &c : m_items)
            c->Width = std::max<int>(c->Width, CharCount(ScannedValue(*c)));
    });
}

// Calls Visit once for each record in the export's range, with the source standing on that record,
// so that Visit can use ScannedValue and IsNull. The position is marked before the first move and
// restored on both ways out, also when Visit or the event handler throws.
void TZorbexColumns::ScanRecords(const std::function<void()> &Visit)
{
    TZorbexBookmark mark = SourceGetBookmark(m_source);
    const auto back = [&] {
        SourceGotoBookmark(m_source, mark);
        SourceFreeBookmark(m_source, mark);
    };
    try {
        SourceFirst(m_source);
        // Skipped records get a counter of their own, so that m_counter starts from 0 at the first
        // visited record. ScannedValue passes both the skip count and m_counter on to find the
        // value.
        int skipped = 0;
        for (int i = 0; i < m_skipRecCount; ++i)
            SourceNext(m_source, skipped);
        m_counter = 0;
        // An ExportRecCount of 0 sets no limit; with 5 the loop ends once the counter reaches 5,
        // even if the source has more records.
        while (!SourceEof(m_source, m_skipRecCount, m_exportRecCount, m_counter) &&
               (m_exportRecCount == 0 || m_counter < m_exportRecCount)) {
            Visit();
            SourceNext(m_source, m_counter);
            // The handler is called during this scan as well, after the source has already left
            // the visited record.
            if (m_onFetchedRecord)
                m_onFetchedRecord(m_holder, m_counter);
        }
    } catch (...) {
        back();
        throw;
    }
    back();
}

QString TZorbexColumns::ScannedValue(const TZorbexColumn &Column) const
{
    return SourceGetValue(m_source, Column, m_skipRecCount, m_counter);
}

QStringList TZorbexColumns::WidestValueWords(const std::function<double(const QString &Word)> &Measure, int ShortChars,
                                             bool Converted)
{
    QStringList widest(Count());
    // Starting at -1 lets a word that measures 0 still be recorded. Only a strictly wider word
    // replaces the one kept, so the first of equally wide words stays.
    QList<double> widths(Count(), -1);
    QList<int> measured;
    // Numbers and dates are measured in any case; other columns only when ShortChars is above 0,
    // and then only their words of up to that many characters. With 10, a word of 11 is ignored.
    // Columns that are not measured return an empty string.
    for (int i = 0; i < Count(); ++i)
        if (Items(i)->IsNumericOrDate || ShortChars > 0)
            measured << i;
    if (measured.isEmpty())
        return widest;
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    ScanRecords([&] {
        for (int i : measured) {
            if (IsNull(i))
                continue;
            const TZorbexColumn &column = *Items(i);
            const QString text = Converted ? FormattedValue(column, ScannedValue(column))
                                           : FormatValue(ScannedValue(column), column.Format, column.ColType, {},
                                                         m_formats && !m_formats->Exact() ? std::max(0, column.Width) : -1);
            // A number never breaks; another value's long words can.
            const int most = column.IsNumericOrDate ? INT_MAX : ShortChars;
            const auto measure = [&](const QString &Word) {
                if (CharCount(Word) > most)
                    return;
                if (const double w = Measure(Word); w > widths[i]) {
                    widths[i] = w;
                    widest[i] = Word;
                }
            };
            // Most numbers are one word: they are measured without being split.
            if (std::none_of(text.cbegin(), text.cend(), [](QChar c) { return c.isSpace(); }))
                measure(text);
            else
                for (const QString &word : text.split(blanks, Qt::SkipEmptyParts))
                    measure(word);
        }
    });
    return widest;
}

// A width of 0 or more asks FormatValue for the display form of a number, fitted to the column.
// Exact formats, or none, pass -1, which keeps the width out of it.
QString TZorbexColumns::FormattedValue(const TZorbexColumn &Column, const QString &Value) const
{
    const int width = m_formats && !m_formats->Exact() ? std::max(0, Column.Width) : -1;
    return FormatValue(Value, Column.Format, Column.ColType,
                       [this](const QString &Text, QString &Result) { ConvertText(Text, Result); }, width,
                       Column.Digits);
}

// ---- row ------------------------------------------------------------------------------------

void TZorbexCol::GetValue(bool Formatted, QString &Text)
{
    // The hook changes the caller's Text and not the cell's stored Value, so it runs on every
    // call, while the conversion before it is done once.
    Text = ConvertedValue(Formatted);
    if (Row->m_getColData)
        Row->m_getColData(*this, Text);
}

// Converts Value in place and marks the cell, so that a second call does not format text that is
// already formatted: "1,234.50" would no longer read as the number it came from. A null turns into
// the null string even when Formatted is false. Another cell asked for unformatted stays unmarked,
// so a later formatted call still converts it.
const QString &TZorbexCol::ConvertedValue(bool Formatted)
{
    TZorbexColumns *columns = Row->m_columns;
    if (!m_converted && ColumnIndex >= 0 && ColumnIndex < columns->Count()) {
        // The null test reads the source's current record, so a cell has to be converted before
        // the source moves on.
        if (columns->IsNull(ColumnIndex)) {
            QString converted;
            columns->ConvertText(Row->m_formats ? Row->m_formats->NullString() : QString(), converted);
            Value = converted;
            m_converted = true;
        } else if (Formatted) {
            Value = columns->FormattedValue(*columns->Items(ColumnIndex), Value);
            m_converted = true;
        }
    }
    return Value;
}

// Columns and Formats are borrowed and must outlive the row, because the cells read them when they
// are converted. Formats may be null, which makes the null string empty; Columns may not.
TZorbexRow::TZorbexRow(TZorbexColumns *Columns, TZorbexFormats *Formats, TGetColData GetColData)
    : m_columns(Columns), m_formats(Formats), m_getColData(std::move(GetColData))
{
}

TZorbexRow::~TZorbexRow() = default;

void TZorbexRow::Clear()
{
    m_cells.clear();
    m_index.clear();
}

// The index key is trimmed and case-folded, just as IndexOfName treats its argument, so " Price"
// and "PRICE" are the same name. Of several cells with one name the index keeps the first; the
// others are reached by position only. The row owns the cell returned.
TZorbexCol *TZorbexRow::AddCell(const QString &Name, int ColumnIndex)
{
    auto cell = std::make_unique<TZorbexCol>();
    cell->Name = Name.trimmed();
    cell->ColumnIndex = ColumnIndex;
    cell->Row = this;
    const QString key = cell->Name.toCaseFolded();
    if (!m_index.contains(key))
        m_index.insert(key, int(m_cells.size()));
    m_cells.push_back(std::move(cell));
    return m_cells.back().get();
}

void TZorbexRow::Delete(int Index)
{
    // Called for its range check alone: it throws EListError before erase can meet a bad index.
    // The cells after the deleted one move down, so the name index has to be rebuilt.
    Cells(Index);
    m_cells.erase(m_cells.begin() + Index);
    Reindex();
}

void TZorbexRow::Reindex()
{
    // Backwards, so that the first cell of a name is the one kept.
    m_index.clear();
    for (int i = int(m_cells.size()) - 1; i >= 0; --i)
        m_index.insert(m_cells[size_t(i)]->Name.toCaseFolded(), i);
}

TZorbexCol *TZorbexRow::Cells(int Index) const
{
    if (Index < 0 || Index >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    return m_cells[size_t(Index)].get();
}

int TZorbexRow::IndexOfName(const QString &Name) const
{
    return m_index.value(Name.trimmed().toCaseFolded(), -1);
}

void TZorbexRow::SetValue(const QString &Name, const QString &Value)
{
    // An unknown name is ignored without an error, whereas a position out of range throws in
    // Cells.
    const int i = IndexOfName(Name);
    if (i >= 0)
        SetValueAt(i, Value);
}

// Hands out the cell's own string to be filled in place. The mark is cleared so that the new
// content is converted like a fresh value. The reference lasts only as long as the cell, so not
// beyond Clear or its Delete.
QString &TZorbexRow::ValueToSet(int Index)
{
    TZorbexCol *cell = Cells(Index);
    cell->m_converted = false;
    return cell->Value;
}

void TZorbexRow::SetValueAt(int Index, const QString &Value)
{
    TZorbexCol *cell = Cells(Index);
    cell->Value = Value;
    cell->m_converted = false;
}

// ---- values ---------------------------------------------------------------------------------

namespace {

// A date, with an optional time after a blank or a T and up to six decimals of a second. A
// captured group 4 tells that the time is there.
const QRegularExpression &ServerDate()
{
    static const QRegularExpression re(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})(?:[ T](\\d{2}):(\\d{2}):(\\d{2})(?:\\.(\\d{1,6}))?)?$"));
    return re;
}

// Takes a sign and three digits of hours, so that a duration such as "-120:30:00" is recognised as
// the server's form although it is no time of day. FormatValue relies on this to pass such values
// through.
const QRegularExpression &ServerTime()
{
    static const QRegularExpression re(QStringLiteral("^(-?)(\\d{1,3}):(\\d{2}):(\\d{2})(?:\\.(\\d{1,6}))?$"));
    return re;
}

// The decimals are padded to three digits and the rest is cut off, not rounded: "5" gives 500,
// "12" gives 120 and "1239" gives 123.
int Milliseconds(const QString &Fraction)
{
    return Fraction.isEmpty() ? 0 : (Fraction + QStringLiteral("00")).left(3).toInt();
}

// An optional sign and ASCII digits only (this runs for every integer cell).
bool IsIntegerDigits(const QString &T)
{
    qsizetype i = !T.isEmpty() && (T.at(0) == QLatin1Char('+') || T.at(0) == QLatin1Char('-')) ? 1 : 0;
    // Empty text or a sign alone has no digits and is refused.
    if (i >= T.size())
        return false;
    for (; i < T.size(); ++i)
        if (T.at(i) < QLatin1Char('0') || T.at(i) > QLatin1Char('9'))
            return false;
    return true;
}

double ReadFloat(const QString &T, bool &Ok)
{
    // The server's form (a point, perhaps an exponent) first, then the locale's.
    double d = T.toDouble(&Ok);
    if (!Ok || !std::isfinite(d)) {
        QLocale locale;
        // With group separators refused, "1,234" fails where the comma groups thousands instead of
        // being read as 1234; where the comma is the decimal sign it is 1.234.
        locale.setNumberOptions(QLocale::RejectGroupSeparator);
        d = locale.toDouble(T, &Ok);
    }
    // Text such as "inf" or "nan" can be parsed but is refused here, so a caller gets only finite
    // numbers.
    Ok = Ok && std::isfinite(d);
    return Ok ? d : 0;
}

QString Converted(const TZorbexColumns::TConvertText &ConvertText, const QString &Text)
{
    if (!ConvertText)
        return Text;
    QString result;
    ConvertText(Text, result);
    return result;
}

} // namespace

namespace {

// The server's own forms "YYYY-MM-DD" and "YYYY-MM-DD hh:mm:ss" (the form of nearly every date
// cell) read without a pattern match; -1 when T has another shape, else whether it is a date.
int ReadPlainServerDate(QStringView T, TDateTime &Result)
{
    const auto digits = [&T](qsizetype At, qsizetype Count) {
        int value = 0;
        for (qsizetype i = At; i < At + Count; ++i) {
            const char16_t c = T.at(i).unicode();
            if (c < u'0' || c > u'9')
                return -1;
            value = value * 10 + (c - u'0');
        }
        return value;
    };
    // The length is tested first because the positions after it are read without a check of their
    // own. Text with decimals of a second has another length and is left to the patterns.
    if ((T.size() != 10 && T.size() != 19) || T.at(4) != QLatin1Char('-') || T.at(7) != QLatin1Char('-'))
        return -1;
    const int year = digits(0, 4), month = digits(5, 2), day = digits(8, 2);
    if (year < 0 || month < 0 || day < 0)
        return -1;
    int hour = 0, minute = 0, second = 0;
    if (T.size() == 19) {
        if ((T.at(10) != QLatin1Char(' ') && T.at(10) != QLatin1Char('T')) || T.at(13) != QLatin1Char(':') ||
            T.at(16) != QLatin1Char(':'))
            return -1;
        hour = digits(11, 2);
        minute = digits(14, 2);
        second = digits(17, 2);
        if (hour < 0 || minute < 0 || second < 0)
            return -1;
    }
    TDateTime date = 0, time = 0;
    // 0 is final where -1 is not: "2024-02-30" has the right shape but is no date, so the caller
    // must not try other forms on it.
    if (!TryEncodeDate(year, month, day, date) || !TryEncodeTime(hour, minute, second, 0, time))
        return 0;
    Result = ComposeDateTime(date, time);
    return 1;
}

} // namespace

// "12:30:05.250" gives "250". The colon is required so that a date written with points, such as
// "01.02.2024", is not taken to have a fraction.
QString SecondFractionOf(const QString &Text)
{
    const QString t = Text.trimmed();
    const qsizetype dot = t.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0 || t.indexOf(QLatin1Char(':')) < 0)
        return QString();
    const QString fraction = t.mid(dot + 1);
    if (fraction.isEmpty() || !std::all_of(fraction.cbegin(), fraction.cend(), [](QChar c) { return c.isDigit(); }))
        return QString();
    return fraction;
}

// Tries the forms from the quickest to the loosest: fixed positions, the server's patterns, then
// the locale's. Text in a server form with impossible values fails at once and is not offered to
// the locale, which could read it as something else. Result is changed only on success.
bool ZorbexTextToDateTime(const QString &Text, TDateTime &Result)
{
    const QString t = Text.trimmed();
    if (t.isEmpty())
        return false;
    if (const int plain = ReadPlainServerDate(t, Result); plain >= 0)
        return plain == 1;
    QRegularExpressionMatch m = ServerDate().match(t);
    if (m.hasMatch()) {
        TDateTime date = 0, time = 0;
        if (!TryEncodeDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), date))
            return false;
        if (m.hasCaptured(4) && !TryEncodeTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(),
                                               Milliseconds(m.captured(7)), time))
            return false;
        Result = ComposeDateTime(date, time);
        return true;
    }
    m = ServerTime().match(t);
    if (m.hasMatch()) {
        TDateTime time = 0;
        // A signed time is no time of day and fails, as does one that TryEncodeTime refuses. One
        // that passes is returned without a date, so its day part is 0.
        if (!m.captured(1).isEmpty() || !TryEncodeTime(m.captured(2).toInt(), m.captured(3).toInt(),
                                                        m.captured(4).toInt(), Milliseconds(m.captured(5)), time))
            return false;
        Result = time;
        return true;
    }
    const TFormatSettings &settings = CurrentSettings();
    TDateTime value = 0;
    if (TryDateTimeTextToDateTime(t, value, settings) || TryStrToTime(t, value, settings)) {
        Result = value;
        return true;
    }
    return false;
}

// Turns a source text into output text according to the column's type. DisplayWidth and Digits
// matter only to ctFloat and ctCurrency. Text that cannot be read as a number or date of its type
// raises EConvertError, except in the integer case and for the server's own date forms.
QString FormatValue(const QString &Value, const QString &Format, TZorbexColType ColType,
                    const TZorbexColumns::TConvertText &ConvertText, int DisplayWidth, TNumberDigits Digits)
{
    // No format: the exact value, as the source wrote it.
    if (Format.isEmpty() && ColType < ctString)
        return Converted(ConvertText, Value);
    switch (ColType) {
    case ctInteger:
    case ctLargeInt: {
        // Every digit counts: a 64-bit or unsigned value never passes through a smaller type.
        const QString t = Value.trimmed();
        // Anything but an optional sign and digits, empty text included, is written as a formatted
        // 0.
        const QString text = IsIntegerDigits(t) ? FormatFloatText(Format, t) : FormatFloatText(Format, QStringLiteral("0"));
        return Converted(ConvertText, text);
    }
    case ctFloat:
    case ctCurrency: {
        const QString t = Value.trimmed();
        // Empty text stays empty here, unlike in the integer case, and never reaches the parser,
        // which would raise.
        if (t.isEmpty())
            return Converted(ConvertText, Value);
        bool ok = false;
        QString text = DisplayWidth >= 0 ? FormatDisplayFloat(Format, t, DisplayWidth, &ok, Digits)
                                         : FormatFloatText(Format, t, &ok);
        if (!ok) {
            // What the text formatters refuse gets a second try in ReadFloat, which also knows the
            // locale's form, such as "1,5" with a decimal comma. Only this way goes through a
            // double.
            const double d = ReadFloat(t, ok);
            if (!ok)
                throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(Value));
            text = FormatFloat(Format, d);
        }
        return Converted(ConvertText, text);
    }
    case ctDate:
    case ctTime:
    case ctDateTime: {
        const QString t = Value.trimmed();
        if (t.isEmpty())
            return Converted(ConvertText, Value);
        TDateTime dt = 0;
        if (!ZorbexTextToDateTime(t, dt)) {
            // Zero dates and times beyond one day are the server's own values: they go out as it
            // wrote them.
            if (ServerDate().match(t).hasMatch() || ServerTime().match(t).hasMatch())
                return Converted(ConvertText, Value);
            throw EConvertError(QStringLiteral("'%1' is not a valid date and time").arg(Value));
        }
        // The fraction of the seconds the source holds goes after the seconds, as the data grid
        // shows it, where the format shows seconds and no milliseconds of its own.
        const QString fraction = SecondFractionOf(t);
        const TFormatSettings &settings = CurrentSettings();
        QString format = Format;
        if (format.isEmpty()) {
            // The date, then the time unless it is midnight; a time alone without its date.
            if (DatePart(dt) != 0)
                format = settings.ShortDateFormat;
            if (TimePart(dt) != 0 || DatePart(dt) == 0)
                format += (format.isEmpty() ? QString() : QStringLiteral(" ")) + settings.LongTimeFormat;
        }
        return Converted(ConvertText, FormatDateTime(format, dt, settings, fraction));
    }
    case ctString:
        return Converted(ConvertText, Value);
    default:
        // Boolean and unknown values come back without passing through ConvertText.
        // CellSkipsConversion names the same two types, so the two must be changed together.
        return Value;
    }
}

namespace {

// Integers beyond this lose digits as doubles.
constexpr quint64 kExactIntegers = quint64(1) << 53;

// A decimal number's digits without sign, leading and trailing zeros, and the power of ten of
// its first digit: "-0012.50" and "1.25e1" both give "125" and 1. Empty for text of another shape.
QString CanonicalDecimal(QStringView Text, int &Exponent)
{
    qsizetype i = 0;
    if (i < Text.size() && (Text[i] == QLatin1Char('-') || Text[i] == QLatin1Char('+')))
        ++i;
    QString digits;
    int point = -1, intDigits = 0;
    for (; i < Text.size(); ++i) {
        const QChar c = Text[i];
        if (c.isDigit() && c.unicode() < 128) {
            digits += c;
            if (point < 0)
                ++intDigits;
        } else if (c == QLatin1Char('.') && point < 0) {
            point = int(digits.size());
        } else {
            break;
        }
    }
    int power = 0;
    if (i < Text.size()) {
        if (Text[i] != QLatin1Char('e') && Text[i] != QLatin1Char('E'))
            return QString();
        bool ok = false;
        power = Text.mid(i + 1).toInt(&ok);
        if (!ok)
            return QString();
    }
    qsizetype lead = 0;
    while (lead < digits.size() && digits[lead] == QLatin1Char('0'))
        ++lead;
    // Zeros in any spelling are the same value: "0.00" and "0e5" both give "0" with exponent 0.
    if (lead == digits.size())
        return Exponent = 0, QStringLiteral("0");
    // For "-0012.50" the digits are 001250, four of them before the point and two leading zeros: 4
    // - 2 - 1 = 1. For "0.05" it is 1 - 2 - 1 = -2.
    Exponent = intDigits - int(lead) - 1 + power;
    QString out = digits.mid(lead);
    while (out.endsWith(QLatin1Char('0')))
        out.chop(1);
    return out;
}

// Whether the double read from a number text holds every digit of it: its shortest text has the
// same digits at the same place. A DECIMAL of more digits than a double holds does not.
bool HoldsEveryDigit(const QString &Text, double Value)
{
    // 0.1 passes, since its double's shortest text is 0.1 again. 12345678901234567890.5 does not,
    // because the double's text has fewer digits.
    int e1 = 0, e2 = 0;
    const QString a = CanonicalDecimal(Text.trimmed(), e1);
    const QString b = CanonicalDecimal(QString::number(Value, 'g', QLocale::FloatingPointShortest), e2);
    return !a.isEmpty() && a == b && e1 == e2;
}

} // namespace

// Tells whether a cell can be stored as a double without loss. Value may have been written even
// when the result is false, so it counts only together with true.
bool ExactCellNumber(const QString &Text, TZorbexColType Type, TZorbexSource Kind, double &Value)
{
    const QString t = Text.trimmed();
    if (Type == ctInteger || Type == ctLargeInt) {
        bool ok = false;
        // The magnitude below is built from n + 1 because the smallest 64-bit integer cannot be
        // negated: for -5 it is 4 + 1 = 5.
        const qlonglong n = t.toLongLong(&ok);
        if (ok) {
            // Compared as an integer: the double of 2^53 + 1 is 2^53.
            const quint64 magnitude = n < 0 ? quint64(-(n + 1)) + 1 : quint64(n);
            Value = double(n);
            return magnitude <= kExactIntegers;
        }
        // A value that fits only the unsigned type is above 2^63 - 1 and so far beyond 2^53: it
        // stays text.
        t.toULongLong(&ok);
        if (ok)
            return false;
    }
    bool ok = false;
    const bool serverForm = Kind == esDataSet || Kind == esDBGrid;
    // Data sets and their grids give numbers with a point, so these are read without the locale
    // and checked digit by digit. List views and string grids hold text in the user's locale and
    // are only parsed.
    Value = serverForm ? t.toDouble(&ok) : QLocale().toDouble(t, &ok);
    // A number cell is a double: a value it cannot hold whole (a long DECIMAL) stays text.
    return ok && std::isfinite(Value) && (!serverForm || HoldsEveryDigit(t, Value));
}

bool SpreadsheetDateSerial(TDateTime Value, double TimeOfDay, double &Serial)
{
    // A sheet counts its days from 1 January 1900 and has a 29 February 1900 that never was;
    // readers differ on every day before 1 March 1900 (one shows 30 December 1899 where another
    // shows 1 January 1900), so only from that day on is a serial the same day to all of them.
    constexpr double kFirstSharedDay = 61; // 1 March 1900, in days from 30 December 1899
    const double day = DatePart(Value);
    // Written as a negated comparison so that a day that is not a number is refused too.
    if (!(day >= kFirstSharedDay))
        return false;
    // The time comes from the caller as a part of a day: day 61 with 0.5 gives 61.5, noon on 1
    // March 1900.
    Serial = day + TimeOfDay;
    return true;
}

bool CellSkipsConversion(const TZorbexCol &Cell)
{
    // A cell without a row or columns, out of range, or null in the source gives false. A null
    // does get converted, since ConvertedValue sends the null string through ConvertText.
    const TZorbexColumns *columns = Cell.Row ? Cell.Row->Columns() : nullptr;
    if (!columns || Cell.ColumnIndex < 0 || Cell.ColumnIndex >= columns->Count() || columns->IsNull(Cell.ColumnIndex))
        return false;
    const TZorbexColType type = columns->Items(Cell.ColumnIndex)->ColType;
    return type == ctBoolean || type == ctUnknown;
}

// The order of the tests decides: Boolean texts come before numbers, so that "1" and "0" can serve
// as the Boolean texts, and numbers before dates. What fits nothing is ctString.
TZorbexColType GuessColType(const QString &Text, const QString &TrueText, const QString &FalseText)
{
    if (Text.isEmpty())
        return ctString;
    if (Text.compare(TrueText, Qt::CaseInsensitive) == 0 || Text.compare(FalseText, Qt::CaseInsensitive) == 0)
        return ctBoolean;
    const QString t = Text.trimmed();
    bool ok = false;
    if (IsIntegerDigits(t)) {
        // Digits that overflow an int are not ctInteger; they go on to the next test, so
        // "3000000000" becomes ctFloat.
        t.toInt(&ok, 10);
        if (ok)
            return ctInteger;
    }
    QLocale locale;
    locale.setNumberOptions(QLocale::RejectGroupSeparator);
    const double d = locale.toDouble(t, &ok);
    if (ok && std::isfinite(d))
        return ctFloat;
    TDateTime dt = 0;
    if (ZorbexTextToDateTime(t, dt)) {
        // The value cannot tell a date alone from one at midnight, so "2024-05-01 00:00:00" counts
        // as ctDate. A day part of 0 marks a time alone.
        if (TimePart(dt) == 0)
            return ctDate;
        if (DatePart(dt) == 0)
            return ctTime;
        return ctDateTime;
    }
    return ctString;
}

// Measures with the font in the control's Canvas property. A control without that property gets an
// estimate of 8 pixels a character, 40 for "Total". A Canvas that gives no font returns 0, which
// SetupColumn guards against before it divides.
int TextWidthOf(const QObject *Control, const QString &Text)
{
    if (!Control || Text.isEmpty())
        return 0;
    const QMetaObject *meta = Control->metaObject();
    const int index = meta->indexOfProperty("Canvas");
    if (index < 0)
        return 8 * int(Text.size());
    const QVariant canvas = meta->property(index).read(Control);
    if (!canvas.isValid() || !canvas.canConvert<QFont>())
        return 0;
    return QFontMetrics(canvas.value<QFont>()).horizontalAdvance(Text);
}
