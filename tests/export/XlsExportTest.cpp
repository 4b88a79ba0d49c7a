// The Excel export: workbooks written from memory data sets, read back through their records and
// through three readers that must agree.
#include "tests/export/XlsExportFixtures.h"
#include "tests/support/LocaleScope.h"

#include <QDate>
#include <QDateTime>

#include <functional>

using namespace tidewell::test;
using namespace tidewell::test::xlsout;

namespace {

constexpr quint16 kBoundSheet = 0x0085, kSST = 0x00FC, kContinue = 0x003C, kDimensions = 0x0200,
                  kFormula = 0x0006, kColInfo = 0x007D, kWindow2 = 0x023E, kFormat = 0x041E, kFont = 0x0031,
                  kXF = 0x00E0, kStyle = 0x0293, kHeader = 0x0014, kFooter = 0x0015;

// S counts worksheets from 0, while Workbook::Parts has the globals in front: sheet S here is
// Parts[S + 1] there.
QJsonObject SheetOf(const QJsonObject &Book, int S)
{
    return Book[QStringLiteral("sheets")].toArray()[S].toObject();
}

// A sheet's cells in row order as "R<row>C<col>:<value>": texts as they are, numbers and dates
// as numbers, TRUE and FALSE, #<code> for errors, _ for blanks.
QString CellTexts(const QJsonObject &Sheet)
{
    // The order is that of the map from XlrdCells. Fifteen significant digits turn
    // 9007199254740992 into 9.00719925474099e+15, so numbers with more digits can't be checked
    // exactly through this text.
    QStringList out;
    for (const auto &[at, c] : XlrdCells(Sheet)) {
        QString v;
        switch (c[2].toInt()) {
        case 1:
            v = c[3].toString();
            break;
        case 2:
        case 3:
            v = QString::number(c[3].toDouble(), 'g', 15);
            break;
        case 4:
            v = c[3].toInt() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
            break;
        case 5:
            v = QStringLiteral("#%1").arg(c[3].toInt());
            break;
        default:
            v = QStringLiteral("_");
        }
        out << QStringLiteral("R%1C%2:%3").arg(at.first).arg(at.second).arg(v);
    }
    return out.join(QLatin1Char(' '));
}

// The xlrd cell at a position ([row, col, type, value, xf, date]); empty when none.
QJsonArray CellAt(const QJsonObject &Sheet, int R, int C)
{
    const auto cells = XlrdCells(Sheet);
    const auto it = cells.find({R, C});
    return it == cells.end() ? QJsonArray() : it->second;
}

// Element 4 of a cell is its index into the book's xfs; the font and format numbers found there
// lead on to the book's fonts and formats. The cell has to exist, as CellAt's empty array has no
// element 4.
QJsonObject XfOf(const QJsonObject &Book, const QJsonArray &Cell)
{
    return Book[QStringLiteral("xfs")].toArray()[Cell[4].toInt()].toObject();
}

// A UTF-16 text of a record: its 16-bit count at At, the option byte, the characters.
QString WideText(const QByteArray &Body, int At)
{
    // The count is in UTF-16 units, so an emoji counts as two. Page headers and footers start at
    // 0, FORMAT records at 2, past their format number. The text has to lie whole within Body,
    // since the count is not compared with its size.
    const int n = U16(Body, At);
    EXPECT_EQ(quint8(Body[At + 2]), 1) << "UTF-16";
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(Body.constData() + At + 3), n);
}

// The order of Fields is the order of the exported columns. Definitions come before Open, and the
// caller appends the records afterwards. String fields get a size of 40; the other types pass 0.
void Define(DbMemDataSet &Set, const std::vector<std::pair<const char *, DbFieldType>> &Fields)
{
    for (const auto &[name, type] : Fields)
        Set.AddFieldDef(QString::fromLatin1(name), type, type == DbFieldType::String ? 40 : 0);
    Set.Open();
}

// Gives the list a name in the caller, because the setters take its address. In the cases that
// local ends with setup, before Execute, so they rely on the setters not keeping the pointer.
TStringList Lines(const QStringList &L)
{
    return TStringList(L);
}

// Each call appends an entry without looking for one of the same field, so a caller that wants a
// fill or a font as well sets it on the returned entry.
TxlsFieldFormat *Aggregate(TxlsFieldFormats &F, const QString &Field, TxlsAggregate A)
{
    TxlsFieldFormat *f = F.Add();
    f->FieldName = Field;
    f->Aggregate = A;
    return f;
}

// What the cases' handlers saw.
struct Seen {
    // Handlers hold a reference to this while Execute runs, so it has to outlive setup; the loop
    // declares a fresh one for each case, ahead of the exporter.
    QStringList log;
    int count = 0;
};

// One run in two halves: setup fills the data sets and the exporter before Execute, and check gets
// the finished file as raw records and as xlrd's JSON. The loop at the end supplies the file name
// and compares both readers after each check.
struct Case {
    const char *name;
    std::function<void(TZorbexXLS &, DbMemDataSet &, DbMemDataSet &, Seen &)> setup;
    std::function<void(const Workbook &, const QJsonObject &, const Seen &)> check;
};

} // namespace

TEST(XlsExport, CasesThroughTheRecordsAndTheReaders)
{
    // The rows of a worksheet follow one order throughout: header lines, captions, records,
    // aggregates, footer. The row numbers the cases expect are counted from that, with row 0 on
    // top.
    const std::vector<Case> cases = {
        {"three records, captions on, no header",
         [](TZorbexXLS &x, DbMemDataSet &a, DbMemDataSet &, Seen &) {
             FillNumbered(a, 3);
             x.SetDataSet(&a);
         },
         [](const Workbook &w, const QJsonObject &book, const Seen &) {
             const QJsonObject sheet = SheetOf(book, 0);
             EXPECT_EQ(sheet[QStringLiteral("name")].toString(), QStringLiteral("Sheet 1"));
             EXPECT_EQ(sheet[QStringLiteral("selected")].toInt(), 1);
             EXPECT_EQ(sheet[QStringLiteral("merged")].toInt(), 0);
             EXPECT_EQ(CellTexts(sheet), QStringLiteral("R0C0:id R0C1:name R1C0:1 R1C1:r1 R2C0:2 R2C1:r2 R3C0:3 R3C1:r3"));
             ASSERT_EQ(w.Parts.size(), 2u);
             // The upper bounds are exclusive: rows 0 to 4 cover the captions and three records,
             // columns 0 to 2 the two fields.
             const QByteArray dims = w.Of(1, kDimensions).at(0).Body;
             EXPECT_EQ(U32(dims, 0), 0u);
             EXPECT_EQ(U32(dims, 4), 4u);
             EXPECT_EQ(U16(dims, 8), 0);
             EXPECT_EQ(U16(dims, 10), 2);
             // The globals: fixed records, the run's formats, one sheet, COUNTRY, SST, EOF.
             const std::vector<quint16> globals = w.Ids(0);
             const std::vector<quint16> head = {0x0809, 0x005C, 0x0042, 0x0161, 0x009C, 0x0019, 0x0012, 0x0013,
                                                0x01AF, 0x01BC, 0x003D, 0x0040, 0x008D, 0x0022, 0x000E, 0x01B7,
                                                0x00DA, kFont,  kFont,  kFont,  kFont};
             EXPECT_EQ(std::vector<quint16>(globals.begin(), globals.begin() + long(head.size())), head);
             EXPECT_EQ(std::count(globals.begin(), globals.end(), kStyle), 1);
             EXPECT_EQ(w.Of(0, kStyle).at(0).Body, QByteArray::fromHex("008000FF"));
             EXPECT_EQ(std::vector<quint16>(globals.end() - 4, globals.end()),
                       (std::vector<quint16>{kBoundSheet, 0x008C, kSST, 0x000A}));
             // The first four bytes of BOUNDSHEET hold the stream position of the worksheet's BOF.
             // A reader jumps there, so a change in the size of an earlier record has to show up
             // in it.
             EXPECT_EQ(U32(w.Of(0, kBoundSheet).at(0).Body, 0), quint32(w.Parts[1].front().Pos));
             EXPECT_EQ(w.Of(0, 0x005C).at(0).Body.mid(3, 19), QByteArray("Korvane Zorbex 2.80"));
             // The worksheet: its fixed records, one COLINFO of 12 bytes per column, the cells,
             // the window records.
             const std::vector<quint16> ids = w.Ids(1);
             const std::vector<quint16> start = {0x0809, 0x000D, 0x000C, 0x000F, 0x0011, 0x0010, 0x005F,
                                                 0x002A, 0x002B, 0x0082, 0x0080, 0x0225, 0x0081, kHeader,
                                                 kFooter, 0x0083, 0x0084, 0x0055, kColInfo, kColInfo, kDimensions};
             EXPECT_EQ(std::vector<quint16>(ids.begin(), ids.begin() + long(start.size())), start);
             EXPECT_EQ(std::vector<quint16>(ids.end() - 3, ids.end()), (std::vector<quint16>{kWindow2, 0x001D, 0x000A}));
             for (const Record &r : w.Of(1, kColInfo))
                 EXPECT_EQ(r.Body.size(), 12);
             EXPECT_EQ(U16(w.Of(1, kWindow2).at(0).Body, 0), 0x06B6);
             // The page footer has a default text while the page header is empty; an empty text is
             // a record with no body, without even the count.
             EXPECT_TRUE(w.Of(1, kHeader).at(0).Body.isEmpty()) << "an empty page header";
             EXPECT_EQ(WideText(w.Of(1, kFooter).at(0).Body, 0), QStringLiteral("Page &P of &N"));
         }},

        {"StartDataCol 2 moves captions, data and aggregates; header and footer stay in column 0",
         [](TZorbexXLS &x, DbMemDataSet &a, DbMemDataSet &, Seen &) {
             FillNumbered(a, 2);
             x.SetDataSet(&a);
             x.SetStartDataCol(2);
             auto header = Lines({QStringLiteral("Head")});
             x.SetHeader(&header);
             auto footer = Lines({QStringLiteral("Foot")});
             x.SetFooter(&footer);
             // Named ID although the field is id; the total in column 2 shows that the names are
             // matched without regard to case.
             Aggregate(*x.FieldFormats(), QStringLiteral("ID"), aggSum);
         },
         [](const Workbook &w, const QJsonObject &book, const Seen &) {
             // Two records put the SUM in row 4: header 0, captions 1, records 2 and 3. It is 1 +
             // 2 = 3 and moves to column 2 with its field.
             EXPECT_EQ(CellTexts(SheetOf(book, 0)),
                       QStringLiteral("R0C0:Head R1C2:id R1C3:name R2C2:1 R2C3:r1 R3C2:2 R3C3:r2 R4C2:3 R5C0:Foot"));
             // The first COLINFO is for column 2, and the exclusive column bound is 2 + 2 fields =
             // 4.
             EXPECT_EQ(U16(w.Of(1, kColInfo).at(0).Body, 0), 2);
             EXPECT_EQ(U16(w.Of(1, kDimensions).at(0).Body, 10), 4);
         }},

        {"HeaderRows 3 with one line keeps rows 1 and 2 empty and fires the event for them",
         [](TZorbexXLS &x, DbMemDataSet &a, DbMemDataSet &, Seen &seen) {
             FillNumbered(a, 1);
             x.SetDataSet(&a);
             auto header = Lines({QStringLiteral("Top")});
             x.SetHeader(&header);
             x.SetHeaderRows(3);
             x.OnGetHeaderParams = [&seen](QObject *, int sheet, int col, int row, TxlsFormat *, QString &s) {
                 ++seen.count;
                 // Column 5 lies past the single piece of the header, so the text arrives empty
                 // and one entry per row is logged. The event itself comes for each of the 256
                 // columns of a worksheet, 3 * 256 = 768 times.
                 if (col == 5 && sheet == 0)
                     seen.log << QStringLiteral("%1:%2").arg(row).arg(s);
             };
         },
         [](const Workbook &, const QJsonObject &book, const Seen &seen) {
             EXPECT_EQ(seen.count, 3 * 256);
             EXPECT_EQ(seen.log.join(QLatin1Char(' ')), QStringLiteral("0: 1: 2:"));
             EXPECT_EQ(CellTexts(SheetOf(book, 0)), QStringLiteral("R0C0:Top R3C0:id R3C1:name R4C0:1 R4C1:r1"));
         }},

        {"HeaderRows 1 with three lines writes the first; a header line with two tabs",
         [](TZorbexXLS &x, DbMemDataSet &a, DbMemDataSet &, Seen &) {
             FillNumbered(a, 1);
             x.SetDataSet(&a);
             // A tab moves to the next column, so the two tabs put right in column 2; the empty
             // piece between them makes no cell in column 1.
             auto header = Lines({QStringLiteral("left\t\tright"), QStringLiteral("second"), QStringLiteral("third")});
             x.SetHeader(&header);
             x.SetHeaderRows(1);
             x.SetAllowCaptions(false);
         },
         [](const Workbook &w, const QJsonObject &book, const Seen &) {
             EXPECT_EQ(CellTexts(SheetOf(book, 0)), QStringLiteral("R0C0:left R0C2:right R1C0:1 R1C1:r1"));
             // The header's third column counts for the sheet's dimensions.
             EXPECT_EQ(U16(w.Of(1, kDimensions).at(0).Body, 10), 3);
         }},

        {"SUM of the second column after one header line and ten records",
         [](TZorbexXLS &x, DbMemDataSet &a, DbMemDataSet &, Seen &) {
             Define(a, {{"a", DbFieldType::Integer}, {"b", DbFieldType::Integer}});
             for (int i = 1; i <= 10; ++i)
                 a.AppendRecord({i, 10 * i});
             x.SetDataSet(&a);
             auto header = Lines({QStringLiteral("Totals")});
             x.SetHeader(&header);
             Aggregate(*x.FieldFormats(), QStringLiteral("b"), aggSum);
         },
         [](const Workbook &w, const QJsonObject &book, const Seen &) {
             const std::vector<Record> formulas = w.Of(1, kFormula);
             ASSERT_EQ(formulas.size(), 1u);
             const QByteArray f = formulas[0].Body;
             // The fixed part of 22 bytes and 13 bytes of tokens. It is an assertion because the
             // reads below do not check the size themselves.
             ASSERT_EQ(f.size(), 35);
             // The header line is row 0, the captions row 1 and the ten records rows 2 to 11, so
             // the formula stands in row 12, column 1.
             EXPECT_EQ(U16(f, 0), 12);
             EXPECT_EQ(U16(f, 2), 1);
             EXPECT_EQ(F64(f, 6), 550.0) << "the sum is cached";
             EXPECT_EQ(U16(f, 14), 0x0002);
             // The tokens are an area of nine bytes and a function call of four. The area runs
             // over rows 2 to 11; 0xC001 is column 1 with the two top bits that mark row and
             // column as relative. The call takes one argument, and function number 4 is SUM.
             EXPECT_EQ(U16(f, 20), 13);
             EXPECT_EQ(quint8(f[22]), 0x25);
             EXPECT_EQ(U16(f, 23), 2);
             EXPECT_EQ(U16(f, 25), 11);
             EXPECT_EQ(U16(f, 27), 0xC001);
             EXPECT_EQ(U16(f, 29), 0xC001);
             EXPECT_EQ(quint8(f[31]), 0x42);
             EXPECT_EQ(quint8(f[32]), 1);
             EXPECT_EQ(U16(f, 33), 4);
             const QJsonObject sheet = SheetOf(book, 0);
             EXPECT_TRUE(CellAt(sheet, 12, 0).isEmpty());
             EXPECT_EQ(CellAt(sheet, 12, 1)[3].toDouble(), 550.0);
         }},

        {"AVERAGE, MIN and MAX cached; AVERAGE over no numbers is #DIV/0!",
         [](TZorbexXLS &x, DbMemDataSet &a, DbMemDataSet &, Seen &) {
             Define(a, {{"av", DbFieldType::Float}, {"mn", DbFieldType::Integer}, {"mx", DbFieldType::Float},
                        {"none", DbFieldType::Float}});
             // The average is (1.5 + 2.5 + 5) / 3 = 3; the minimum is taken from 5, -3, 0 and the
             // maximum from -2, 7.25, 1. The last field is null in each record, which leaves
             // AVERAGE nothing to divide by: error code 7.
             a.AppendRecord({1.5, 5, -2.0, QVariant()});
             a.AppendRecord({2.5, -3, 7.25, QVariant()});
             a.AppendRecord({5.0, 0, 1.0, QVariant()});
             x.SetDataSet(&a);
             Aggregate(*x.FieldFormats(), QStringLiteral("av"), aggAvg);
             Aggregate(*x.FieldFormats(), QStringLiteral("mn"), aggMin);
             Aggregate(*x.FieldFormats(), QStringLiteral("mx"), aggMax);
             Aggregate(*x.FieldFormats(), QStringLiteral("none"), aggAvg);
         },
         [](const Workbook &w, const QJsonObject &book, const Seen &) {
             const QString cells = CellTexts(SheetOf(book, 0));
             EXPECT_TRUE(cells.endsWith(QStringLiteral("R4C0:3 R4C1:-3 R4C2:7.25 R4C3:#7"))) << cells.toStdString();
             // The function number is the last word of the FORMULA body: 5 is AVERAGE, 6 MIN, 7
             // MAX. The formula without numbers is written as the others are, and its error is the
             // cached value.
             std::vector<quint16> functions;
             for (const Record &r : w.Of(1, kFormula))
                 functions.push_back(U16(r.Body, 33));
             EXPECT_EQ(functions, (std::vector<quint16>{5, 6, 7, 5}));
         }},

        {"dates from 1 March 1900 are date cells, days before it (which readers show apart) texts; texts that "
         "are no number or date stay texts",
         [](TZorbexXLS &x, DbMemDataSet &a, DbMemDataSet &, Seen &seen) {
             Define(a, {{"d", DbFieldType::Date}, {"t", DbFieldType::Time}, {"dt", DbFieldType::DateTime},
                        {"n", DbFieldType::Float}, {"big", DbFieldType::Largeint}, {"b", DbFieldType::Boolean}});
             // Excel's calendar has a 29 February 1900 that did not exist, at serial 60, so
             // readers differ on the days before 1 March. From that day, serial 61, they agree:
             // 6:00 on 1 March is 61 + 0.25 = 61.25.
             a.AppendRecord({QDate(1900, 1, 15), QTime(12, 30), QDateTime(QDate(1900, 3, 1), QTime(6, 0)), 2.5,
                             qlonglong(9007199254740992LL), true});
             // A double holds whole numbers exactly up to 2^53. The value in the record above
             // still fits and becomes a number; this one is one more, would be rounded, and keeps
             // its digits as a text.
             a.AppendRecord({QDate(1900, 2, 28), QTime(0, 0, 1), QDateTime(QDate(2024, 2, 29), QTime(18, 0)), -0.125,
                             qlonglong(9007199254740993LL), false});
             a.AppendRecord({QDate(2024, 5, 1), QVariant(), QVariant(), QVariant(), qlonglong(-12), true});
             x.SetDataSet(&a);
             x.SetAllowCaptions(false);
             x.Formats()->SetNullString(QStringLiteral("NULL"));
             // Time fields end up as text cells, so this format decides the very characters that
             // are compared below: 12:30:00 and 00:00:01.
             x.Formats()->SetTimeFormat(QStringLiteral("HH:mm:ss"));
             // Texts a handler gives that do not convert.
             x.OnGetExportText = [&seen](QObject *, int col, QString &text) {
                 if (text == QLatin1String("2024-05-01"))
                     text = QStringLiteral("not a date");
                 else if (col == 5 && text == QLatin1String("1") && seen.count++ == 0)
                     text = QStringLiteral("TRUE");
             };
             // A text changed here still goes through the conversion: n/a in an integer column is
             // no number and stays a text.
             x.OnAdvancedGetExportText = [](QObject *, int sheet, int col, QString &text) {
                 if (sheet == 0 && col == 4 && text == QLatin1String("-12"))
                     text = QStringLiteral("n/a");
             };
         },
         [](const Workbook &, const QJsonObject &book, const Seen &) {
             EXPECT_EQ(CellTexts(SheetOf(book, 0)),
                       QStringLiteral("R0C0:1/15/1900 R0C1:12:30:00 R0C2:61.25 R0C3:2.5 R0C4:9.00719925474099e+15 R0C5:TRUE "
                                      "R1C0:2/28/1900 R1C1:00:00:01 R1C2:45351.75 R1C3:-0.125 R1C4:9007199254740993 R1C5:FALSE "
                                      "R2C0:not a date R2C1:NULL R2C2:NULL R2C3:NULL R2C4:n/a R2C5:TRUE"));
             const QJsonObject sheet = SheetOf(book, 0);
             EXPECT_EQ(CellAt(sheet, 0, 0)[2].toInt(), 1) << "a day before 1 March 1900 is text";
             EXPECT_EQ(CellAt(sheet, 1, 0)[2].toInt(), 1);
             EXPECT_EQ(CellAt(sheet, 0, 2)[2].toInt(), 3) << "1 March 1900 is a date by its format";
             EXPECT_EQ(CellAt(sheet, 0, 2)[5].toArray(), (QJsonArray{1900, 3, 1, 6, 0, 0, 0}));
             EXPECT_EQ(CellAt(sheet, 1, 4)[2].toInt(), 1) << "2^53 + 1 is a text";
         }},

        {"two sheets over two data sets; a sheet not exported is not even checked",
         [](TZorbexXLS &x, DbMemDataSet &a, DbMemDataSet &b, Seen &) {
             FillNumbered(a, 2);
             Define(b, {{"x", DbFieldType::String}});
             b.AppendRecord({QStringLiteral("b1")});
             TxlsSheet *first = x.Sheets()->Add();
             first->SetDataSet(&a);
             first->SetTitle(QStringLiteral("First"));
             // This sheet has no data set. The run succeeds because a sheet that is not exported
             // is passed over before its settings matter, and it leaves neither a part nor a
             // BOUNDSHEET.
             TxlsSheet *skipped = x.Sheets()->Add();
             skipped->SetExported(false);
             TxlsSheet *second = x.Sheets()->Add();
             second->SetDataSet(&b);
             // The default title counts positions in the list, so the skipped sheet takes up
             // number 2.
             EXPECT_EQ(second->Title(), QStringLiteral("Sheet 3"));
             second->SetTitle(QStringLiteral("Second"));
         },
         [](const Workbook &w, const QJsonObject &book, const Seen &) {
             ASSERT_EQ(w.Parts.size(), 3u);
             const std::vector<Record> bound = w.Of(0, kBoundSheet);
             ASSERT_EQ(bound.size(), 2u);
             // Each BOUNDSHEET has to point at its own worksheet: part 0 is the globals, so entry
             // i goes with part i + 1.
             EXPECT_EQ(U32(bound[0].Body, 0), quint32(w.Parts[1].front().Pos));
             EXPECT_EQ(U32(bound[1].Body, 0), quint32(w.Parts[2].front().Pos));
             EXPECT_EQ(SheetOf(book, 0)[QStringLiteral("name")].toString(), QStringLiteral("First"));
             EXPECT_EQ(SheetOf(book, 1)[QStringLiteral("name")].toString(), QStringLiteral("Second"));
             // Only the first sheet is selected.
             EXPECT_EQ(SheetOf(book, 0)[QStringLiteral("selected")].toInt(), 1);
             EXPECT_EQ(SheetOf(book, 1)[QStringLiteral("selected")].toInt(), 0);
             // The first worksheet of a workbook has 0x06B6 here. The difference, 0x0600, is the
             // two bits for a selected and an active sheet.
             EXPECT_EQ(U16(w.Of(2, kWindow2).at(0).Body, 0), 0x00B6);
             EXPECT_EQ(CellTexts(SheetOf(book, 1)), QStringLiteral("R0C0:x R1C0:b1"));
         }},

        {"OnBeforeExportRow refusing every row still counts every record",
         [](TZorbexXLS &x, DbMemDataSet &a, DbMemDataSet &, Seen &seen) {
             FillNumbered(a, 3);
             x.SetDataSet(&a);
             auto header = Lines({QStringLiteral("H")});
             x.SetHeader(&header);
             auto footer = Lines({QStringLiteral("F")});
             x.SetFooter(&footer);
             Aggregate(*x.FieldFormats(), QStringLiteral("id"), aggSum);
             // The plain event is asked first, and its refusal settles the row: the log has no
             // advanced entry, so OnAdvancedBeforeExportRow was not called.
             x.OnBeforeExportRow = [](QObject *, TZorbexRow &, bool &accept) { accept = false; };
             x.OnAdvancedBeforeExportRow = [&seen](QObject *, int, TZorbexRow &, bool &) {
                 seen.log << QStringLiteral("advanced");
             };
             // Both counters still run over the refused records, from 1, the plain event before
             // the advanced one of the same record.
             x.OnExportedRecord = [&seen](QObject *, int n) { seen.log << QStringLiteral("e%1").arg(n); };
             x.OnAdvancedExportedRecord = [&seen](QObject *, int sheet, int n) {
                 seen.log << QStringLiteral("a%1.%2").arg(sheet).arg(n);
             };
         },
         [](const Workbook &, const QJsonObject &book, const Seen &seen) {
             EXPECT_EQ(seen.log.join(QLatin1Char(' ')), QStringLiteral("e1 a0.1 e2 a0.2 e3 a0.3"));
             // The SUM had no rows to cover, so it gets no row either: the footer in row 2 follows
             // the captions directly.
             EXPECT_EQ(CellTexts(SheetOf(book, 0)), QStringLiteral("R0C0:H R1C0:id R1C1:name R2C0:F"));
         }},

        {"an empty source with captions off is still a workbook",
         [](TZorbexXLS &x, DbMemDataSet &a, DbMemDataSet &, Seen &) {
             Define(a, {{"a", DbFieldType::Integer}, {"b", DbFieldType::String}});
             x.SetDataSet(&a);
             x.SetAllowCaptions(false);
         },
         [](const Workbook &w, const QJsonObject &book, const Seen &) {
             const std::vector<Record> sst = w.Of(0, kSST);
             ASSERT_EQ(sst.size(), 1u);
             // An SST with no strings still has its two counts of four bytes, both zero.
             EXPECT_EQ(sst[0].Body, QByteArray(8, '\0'));
             const QByteArray dims = w.Of(1, kDimensions).at(0).Body;
             EXPECT_EQ(U32(dims, 4), 0u);
             EXPECT_EQ(U16(dims, 10), 2);
             EXPECT_TRUE(CellTexts(SheetOf(book, 0)).isEmpty());
             EXPECT_EQ(w.Ids(1).back(), 0x000A);
         }},

        {"shared strings: stored once, case apart, a record filled exactly, long strings split",
         [](TZorbexXLS &x, DbMemDataSet &a, DbMemDataSet &, Seen &) {
             Define(a, {{"s", DbFieldType::Memo}});
             // Space is taken by each string once, at 3 bytes plus 2 per character: 8 for the
             // counts, 11 for same, 11 for Same, 5 for x and 8189 for the 4,093 A make 8224. The
             // repeats of same add nothing.
             for (const QString &s :
                  {QStringLiteral("same"), QStringLiteral("same"), QStringLiteral("Same"), QStringLiteral("x"),
                   QString(4093, QLatin1Char('A')), QStringLiteral("next"), QStringLiteral("same"),
                   QString(2500, QChar(0x4E2D)) + QString(2500, QLatin1Char('B')), QString(32767, QLatin1Char('C'))})
                 a.AppendRecord({s});
             x.SetDataSet(&a);
             TStringList fields({QStringLiteral("s")});
             x.SetExportedFields(&fields);
             x.SetAllowCaptions(false);
         },
         [](const Workbook &w, const QJsonObject &book, const Seen &) {
             std::vector<Record> sst = w.Of(0, kSST);
             ASSERT_EQ(sst.size(), 1u);
             EXPECT_EQ(U32(sst[0].Body, 0), 7u);
             EXPECT_EQ(U32(sst[0].Body, 4), 7u);
             // same, Same, x and 4,093 A fill the SST record to its 8,224 bytes.
             EXPECT_EQ(sst[0].Body.size(), 8224);
             const std::vector<Record> more = w.Of(0, kContinue);
             // One record for next, two for the 5,000 characters and eight for the 32,767 make
             // eleven: those eight take 4110 characters in the first and at most 4111 in each of
             // the rest, where a lone option byte replaces the three-byte head.
             ASSERT_EQ(more.size(), 11u);
             EXPECT_EQ(WideText(more[0].Body.left(11), 0), QStringLiteral("next"));
             EXPECT_EQ(more[0].Body.size(), 11) << "the 5,000 characters do not fit beside it";
             EXPECT_EQ(U16(more[1].Body, 0), 5000);
             // 4110 characters need 3 + 8220 = 8223 bytes. The one byte left of 8224 can't hold a
             // 16-bit character, and the remaining 890 go to the next record.
             EXPECT_EQ(more[1].Body.size(), 3 + 2 * 4110);
             EXPECT_EQ(quint8(more[2].Body[0]), 1) << "the rest starts with its option byte";
             EXPECT_EQ(more[2].Body.size(), 1 + 2 * 890);
             EXPECT_EQ(U16(more[3].Body, 0), 32767);
             for (size_t i = 4; i < more.size(); ++i)
                 EXPECT_EQ(quint8(more[i].Body[0]), 1);
             const QJsonObject sheet = SheetOf(book, 0);
             EXPECT_EQ(CellAt(sheet, 7, 0)[3].toString(), QString(2500, QChar(0x4E2D)) + QString(2500, QLatin1Char('B')));
             EXPECT_EQ(CellAt(sheet, 8, 0)[3].toString(), QString(32767, QLatin1Char('C')));
             EXPECT_EQ(CellAt(sheet, 2, 0)[3].toString(), QStringLiteral("Same"));
             EXPECT_EQ(CellAt(sheet, 6, 0)[3].toString(), QStringLiteral("same"));
         }},

        {"cell formats from 16, number formats from 50, fonts from 5, in order of first use",
         [](TZorbexXLS &x, DbMemDataSet &a, DbMemDataSet &, Seen &) {
             Define(a, {{"a", DbFieldType::Float}, {"b", DbFieldType::Float}, {"c", DbFieldType::Integer},
                        {"d", DbFieldType::String}, {"e", DbFieldType::String}});
             a.AppendRecord({1.0, 2.0, 3, QStringLiteral("d"), QStringLiteral("e")});
             x.SetDataSet(&a);
             // The three fills are alike. The fields a and b are both Float and share a number
             // format as well, so they share one cell format; c is Integer and gets another.
             for (const char *name : {"a", "b", "c"}) {
                 TxlsFieldFormat *f = x.FieldFormats()->Add();
                 f->FieldName = QString::fromLatin1(name);
                 f->Fill()->Pattern = ptSolid;
                 f->Fill()->Background = clrYellow;
             }
             TxlsFieldFormat *d = x.FieldFormats()->Add();
             d->FieldName = QStringLiteral("d");
             d->Font()->Name = QStringLiteral("Courier New");
             // The data font itself: no font of its own.
             TxlsFieldFormat *e = x.FieldFormats()->Add();
             e->FieldName = QStringLiteral("e");
             // Alignment alone makes a separate cell format; the font stays the data font, index
             // 1, and adds no FONT record.
             e->Alignment()->Horizontal = halRight;
         },
         [](const Workbook &w, const QJsonObject &book, const Seen &) {
             const std::vector<Record> formats = w.Of(0, kFormat);
             ASSERT_EQ(formats.size(), 2u);
             EXPECT_EQ(U16(formats[0].Body, 0), 50);
             EXPECT_EQ(WideText(formats[0].Body, 2), QStringLiteral("#,###,##0.00"));
             EXPECT_EQ(U16(formats[1].Body, 0), 51);
             EXPECT_EQ(WideText(formats[1].Body, 2), QStringLiteral("#,###,##0"));
             // Four fonts are fixed, at indices 0 to 3. Excel's numbering leaves out index 4, so
             // the first added font, Courier New, is 5 even though it is the fifth record.
             EXPECT_EQ(w.Of(0, kFont).size(), 4u + 2u) << "Courier New, and bold for the captions";
             EXPECT_EQ(w.Of(0, kXF).size(), 16u + 5u);
             const QJsonObject sheet = SheetOf(book, 0);
             std::vector<int> xf;
             for (int c = 0; c < 5; ++c)
                 xf.push_back(CellAt(sheet, 1, c)[4].toInt());
             // The data row is numbered before the captions although it stands below them: 16 for
             // a and b, 17 for c, 18 for the font of d, 19 for the alignment of e, then 20.
             EXPECT_EQ(xf, (std::vector<int>{16, 16, 17, 18, 19}));
             EXPECT_EQ(CellAt(sheet, 0, 0)[4].toInt(), 20) << "the captions' cell format comes last";
             const QJsonArray fonts = book[QStringLiteral("fonts")].toArray();
             EXPECT_EQ(XfOf(book, CellAt(sheet, 1, 3))[QStringLiteral("font")].toInt(), 5);
             EXPECT_EQ(fonts[5].toObject()[QStringLiteral("name")].toString(), QStringLiteral("Courier New"));
             EXPECT_EQ(XfOf(book, CellAt(sheet, 1, 4))[QStringLiteral("font")].toInt(), 1);
             EXPECT_EQ(fonts[XfOf(book, CellAt(sheet, 0, 0))[QStringLiteral("font")].toInt()].toObject()[QStringLiteral("bold")].toInt(), 1);
         }},

        {"strip styles by rows alternate, by columns repeat, and field formats give way",
         [](TZorbexXLS &x, DbMemDataSet &a, DbMemDataSet &b, Seen &) {
             FillNumbered(a, 4);
             Define(b, {{"p", DbFieldType::Integer}, {"q", DbFieldType::Integer}, {"r", DbFieldType::Integer}});
             b.AppendRecord({1, 2, 3});
             TxlsSheet *rows = x.Sheets()->Add();
             rows->SetDataSet(&a);
             rows->SetStripType(TxlsStripType::ssRow);
             TxlsSheet *cols = x.Sheets()->Add();
             cols->SetDataSet(&b);
             cols->SetStripType(TxlsStripType::ssCol);
             for (TxlsSheet *s : {rows, cols})
                 for (TxlsColor c : {clrYellow, clrPaleBlue}) {
                     TxlsFormat *f = s->StripStyles()->Add();
                     f->Fill()->Pattern = ptSolid;
                     f->Fill()->Background = c;
                 }
             // A field format on id, which the strips override: no red may appear in column 0 of
             // the first sheet.
             TxlsFieldFormat *ignored = rows->FieldFormats()->Add();
             ignored->FieldName = QStringLiteral("id");
             ignored->Fill()->Pattern = ptSolid;
             ignored->Fill()->Background = clrRed;
         },
         [](const Workbook &, const QJsonObject &book, const Seen &) {
             const auto fill = [&](int s, int r, int c) {
                 return XfOf(book, CellAt(SheetOf(book, s), r, c))[QStringLiteral("pattern_colour")].toInt();
             };
             const int yellow = XlsPaletteIndex(clrYellow), blue = XlsPaletteIndex(clrPaleBlue);
             // The styles alternate from the first record in row 1 on; the caption row does not
             // count. The fifth value shows that a whole row has one colour. By columns, the third
             // field begins again with the first of the two styles.
             EXPECT_EQ((std::vector<int>{fill(0, 1, 0), fill(0, 2, 0), fill(0, 3, 0), fill(0, 4, 0), fill(0, 4, 1)}),
                       (std::vector<int>{yellow, blue, yellow, blue, blue}));
             EXPECT_EQ((std::vector<int>{fill(1, 1, 0), fill(1, 1, 1), fill(1, 1, 2)}),
                       (std::vector<int>{yellow, blue, yellow}));
         }},

        {"fonts, colours, borders, patterns, alignment, widths and titles as xlrd reads them",
         [](TZorbexXLS &x, DbMemDataSet &a, DbMemDataSet &b, Seen &) {
             FillNumbered(a, 1);
             Define(b, {{"k", DbFieldType::Integer}});
             TxlsSheet *first = x.Sheets()->Add();
             first->SetDataSet(&a);
             // The seven characters Excel forbids in a sheet name each turn into an underscore, so
             // neighbours like *[ give two.
             first->SetTitle(QStringLiteral("a:b/c?d*[e]\\f"));
             // Width 0 is taken as no width and writes no COLINFO; 300 is over the limit of 255
             // characters and is cut. COLINFO stores 1/256 of a character: 255 * 256 = 65280.
             TStringList widths({QStringLiteral("id=0"), QStringLiteral("name=300")});
             first->ColumnsWidth()->Assign(&widths);
             TxlsFieldFormat *f = first->FieldFormats()->Add();
             f->FieldName = QStringLiteral("name");
             f->Font()->Name = QStringLiteral("Times New Roman");
             f->Font()->Size = 14;
             f->Font()->Style = {xfsItalic, xfsStrikeOut};
             f->Font()->Underline = fulDoubleAccounting;
             f->Font()->Color = clrGray25Percent;
             f->Borders()->Left.Style = bstThin;
             f->Borders()->Left.Color = clrRed;
             f->Borders()->Right.Style = bstMedium;
             f->Borders()->Right.Color = clrBlue;
             f->Borders()->Top.Style = bstDashed;
             f->Borders()->Top.Color = clrGreen;
             f->Borders()->Bottom.Style = bstDouble;
             f->Fill()->Pattern = ptChess;
             // The names are crossed on the way to the file: Background, yellow, is read back as
             // the pattern colour 13, and Foreground, blue, as the background colour 12.
             f->Fill()->Background = clrYellow;
             f->Fill()->Foreground = clrBlue;
             f->Alignment()->Horizontal = halCenter;
             f->Alignment()->Vertical = valTop;
             f->SetWrap(true);
             // Titles unique without regard to case, cut to 31 characters, never empty.
             for (const QString &title : {QStringLiteral("Data"), QStringLiteral("DATA"), QString(),
                                          QString(40, QLatin1Char('L'))}) {
                 // DATA clashes with Data when case is ignored and becomes DATA (2); the empty
                 // title falls back to the position in the list, Sheet 4; forty L become 31.
                 TxlsSheet *s = x.Sheets()->Add();
                 s->SetDataSet(&b);
                 s->SetTitle(title);
             }
         },
         [](const Workbook &w, const QJsonObject &book, const Seen &) {
             QStringList names;
             for (const QJsonValue &s : book[QStringLiteral("sheets")].toArray())
                 names << s.toObject()[QStringLiteral("name")].toString();
             EXPECT_EQ(names, (QStringList{QStringLiteral("a_b_c_d__e__f"), QStringLiteral("Data"),
                                           QStringLiteral("DATA (2)"), QStringLiteral("Sheet 4"),
                                           QString(31, QLatin1Char('L'))}));
             const QJsonObject sheet = SheetOf(book, 0);
             EXPECT_EQ(sheet[QStringLiteral("widths")].toObject(), (QJsonObject{{QStringLiteral("1"), 255 * 256}}));
             EXPECT_EQ(w.Of(1, kColInfo).size(), 1u) << "width 0 would hide the column";
             const QJsonObject xf = XfOf(book, CellAt(sheet, 1, 1));
             // Both arrays go left, right, top, bottom. The colours are palette numbers: red 10,
             // blue 12, green 17, and 8 for the bottom border, whose colour was left alone.
             EXPECT_EQ(xf[QStringLiteral("borders")].toArray(), (QJsonArray{1, 2, 3, 6}));
             EXPECT_EQ(xf[QStringLiteral("border_colours")].toArray(), (QJsonArray{10, 12, 17, 8}));
             EXPECT_EQ(xf[QStringLiteral("pattern")].toInt(), 2);
             EXPECT_EQ(xf[QStringLiteral("pattern_colour")].toInt(), 13);
             EXPECT_EQ(xf[QStringLiteral("background_colour")].toInt(), 12);
             EXPECT_EQ(xf[QStringLiteral("horizontal")].toInt(), 2);
             EXPECT_EQ(xf[QStringLiteral("vertical")].toInt(), 0);
             EXPECT_EQ(xf[QStringLiteral("wrap")].toInt(), 1);
             const QJsonObject font =
                 book[QStringLiteral("fonts")].toArray()[xf[QStringLiteral("font")].toInt()].toObject();
             EXPECT_EQ(font[QStringLiteral("name")].toString(), QStringLiteral("Times New Roman"));
             // Font heights are in twentieths of a point: 14 * 20 = 280.
             EXPECT_EQ(font[QStringLiteral("height")].toInt(), 280);
             EXPECT_EQ(font[QStringLiteral("bold")].toInt(), 0);
             EXPECT_EQ(font[QStringLiteral("italic")].toInt(), 1);
             EXPECT_EQ(font[QStringLiteral("struck_out")].toInt(), 1);
             EXPECT_EQ(font[QStringLiteral("underline")].toInt(), 0x22);
             EXPECT_EQ(font[QStringLiteral("colour")].toInt(), 22);
         }},

        {"number formats, page header and footer keep what the code page lacks",
         [](TZorbexXLS &x, DbMemDataSet &a, DbMemDataSet &, Seen &) {
             Define(a, {{"price", DbFieldType::Float}});
             a.AppendRecord({1234.5});
             x.SetDataSet(&a);
             // The currency text stands bare in the given format. The file gets it in quotes,
             // together with the blank before it, so that a reader takes it as literal text and
             // not as format codes.
             TStringList user({QStringLiteral("price=#,##0.00 zł")});
             x.SetUserFormats(&user);
             x.Options()->PageHeader = QStringLiteral("Zażółć 中");
             // The limit for page header and footer is 255 units, so 45 of these are dropped.
             x.Options()->PageFooter = QString(300, QChar(0x20AC));
         },
         [](const Workbook &w, const QJsonObject &book, const Seen &) {
             EXPECT_EQ(WideText(w.Of(0, kFormat).at(0).Body, 2), QStringLiteral("#,##0.00\" zł\""));
             EXPECT_EQ(WideText(w.Of(1, kHeader).at(0).Body, 0), QStringLiteral("Zażółć 中"));
             EXPECT_EQ(WideText(w.Of(1, kFooter).at(0).Body, 0), QString(255, QChar(0x20AC)));
             const QJsonObject sheet = SheetOf(book, 0);
             const int key = XfOf(book, CellAt(sheet, 1, 0))[QStringLiteral("format")].toInt();
             EXPECT_EQ(book[QStringLiteral("formats")].toObject()[QString::number(key)].toString(),
                       QStringLiteral("#,##0.00\" zł\""));
         }},

        {"titles, page header and footer, number formats and font names cut at their limits keep whole characters",
         [](TZorbexXLS &x, DbMemDataSet &a, DbMemDataSet &, Seen &) {
             // Each limit falls between the two halves of an emoji.
             const QString emoji = QStringLiteral("😀");
             Define(a, {{"price", DbFieldType::Float}});
             a.AppendRecord({1234.5});
             for (int i = 0; i < 2; ++i) {
                 TxlsSheet *s = x.Sheets()->Add();
                 s->SetDataSet(&a);
                 // 31 units; the second, numbered, keeps 27 of them.
                 s->SetTitle(QString(26, QLatin1Char('T')) + emoji + QStringLiteral("UUU"));
                 // 254 + 2 = 256 units are one over the limit of 255. Cutting there would leave a
                 // lone high surrogate, so the emoji goes as a whole.
                 s->Options()->PageHeader = QString(254, QLatin1Char('h')) + emoji;
                 // 127 emoji are 254 units; the 255th unit would be half of the next.
                 s->Options()->PageFooter = emoji.repeated(200);
                 // In the file a quotation mark opens the literal after 0, so 0, the mark, the
                 // blank and 251 a make 254 units, and again the emoji would straddle the limit of
                 // 255.
                 TStringList user({QStringLiteral("price=0 ") + QString(251, QLatin1Char('a')) + emoji});
                 s->UserFormats()->Assign(&user);
                 TxlsFieldFormat *f = s->FieldFormats()->Add();
                 f->FieldName = QStringLiteral("price");
                 // The limit for a font name is 127 units: 126 F fit, the emoji does not.
                 f->Font()->Name = QString(126, QLatin1Char('F')) + emoji;
             }
         },
         [](const Workbook &w, const QJsonObject &book, const Seen &) {
             const QString emoji = QStringLiteral("😀");
             ASSERT_EQ(w.Parts.size(), 3u);
             for (size_t s = 1; s <= 2; ++s) {
                 EXPECT_EQ(WideText(w.Of(s, kHeader).at(0).Body, 0), QString(254, QLatin1Char('h')));
                 EXPECT_EQ(WideText(w.Of(s, kFooter).at(0).Body, 0), emoji.repeated(127));
             }
             const QJsonArray sheets = book[QStringLiteral("sheets")].toArray();
             ASSERT_EQ(sheets.size(), 2);
             EXPECT_EQ(sheets[0].toObject()[QStringLiteral("name")].toString(),
                       QString(26, QLatin1Char('T')) + emoji + QStringLiteral("UUU"));
             EXPECT_EQ(sheets[1].toObject()[QStringLiteral("name")].toString(),
                       QString(26, QLatin1Char('T')) + QStringLiteral(" (2)"));
             const QJsonObject cellXf = XfOf(book, CellAt(SheetOf(book, 0), 1, 0));
             EXPECT_EQ(book[QStringLiteral("formats")].toObject()[QString::number(cellXf[QStringLiteral("format")].toInt())]
                           .toString(),
                       QStringLiteral("0\" ") + QString(251, QLatin1Char('a')));
             EXPECT_EQ(book[QStringLiteral("fonts")].toArray()[cellXf[QStringLiteral("font")].toInt()].toObject()
                           [QStringLiteral("name")].toString(),
                       QString(126, QLatin1Char('F')));
         }},

        {"the events: captions, free columns, data formats and aggregate texts",
         [](TZorbexXLS &x, DbMemDataSet &a, DbMemDataSet &, Seen &seen) {
             Define(a, {{"n", DbFieldType::Float}, {"m", DbFieldType::Float}});
             a.AppendRecord({1.0, 2.0});
             a.AppendRecord({3.0, 4.0});
             x.SetDataSet(&a);
             x.SetStartDataCol(1);
             Aggregate(*x.FieldFormats(), QStringLiteral("n"), aggSum);
             // The column here is that of the worksheet, with the start column counted in, so the
             // captions become N1 and M2. Taking the bold away leaves a format equal to the
             // default, which is why the cells use cell format 15 and no new one.
             x.OnGetCaptionParams = [](QObject *, int, int col, TxlsFormat *format, QString &caption) {
                 caption = caption.toUpper() + QString::number(col);
                 format->Font()->Style = {};
                 format->Fill()->Foreground = clrWhite;
             };
             // Column 0 is free because the data start at column 1. The event comes for the
             // caption row and each record, 0 to 2, but not for the total in row 3, and its sender
             // is the sheet although the handler is set on the exporter.
             x.OnGetBeforeDataParams = [&seen](QObject *sender, int, int col, int row, TxlsFormat *, QString &s) {
                 seen.log << QStringLiteral("%1:%2,%3").arg(qobject_cast<TxlsSheet *>(sender) ? "sheet" : "?").arg(row).arg(col);
                 s = QStringLiteral("#%1").arg(row);
             };
             // For data cells the text is the number format and not the value. Column 1 clears it
             // and falls back to the format of its field; column 2 replaces it and adds a fill.
             x.OnGetDataParams = [](QObject *, int, int col, int, TxlsFormat *format, QString &text) {
                 if (col == 1)
                     text.clear();
                 if (col == 2) {
                     text = QStringLiteral("0.000");
                     format->Fill()->Pattern = ptSolid;
                     format->Fill()->Background = clrRose;
                 }
             };
             // Unlike in the events above, the column counts fields from 0, so the format 0.0 goes
             // to n in worksheet column 1. The text total is given for both: n has a SUM and keeps
             // its 4, m has none and shows the text.
             x.OnGetAggregateParams = [](QObject *, int, int col, TxlsFormat *, QString &formatText, QString &value) {
                 if (col == 0)
                     formatText = QStringLiteral("0.0");
                 value = QStringLiteral("total");
             };
         },
         [](const Workbook &, const QJsonObject &book, const Seen &seen) {
             EXPECT_EQ(seen.log.join(QLatin1Char(' ')), QStringLiteral("sheet:0,0 sheet:1,0 sheet:2,0"));
             const QJsonObject sheet = SheetOf(book, 0);
             EXPECT_EQ(CellTexts(sheet), QStringLiteral("R0C0:#0 R0C1:N1 R0C2:M2 R1C0:#1 R1C1:1 R1C2:2 R2C0:#2 "
                                                        "R2C1:3 R2C2:4 R3C1:4 R3C2:total"));
             EXPECT_EQ(CellAt(sheet, 0, 1)[4].toInt(), 15) << "a caption format left at the defaults";
             const QJsonObject formats = book[QStringLiteral("formats")].toObject();
             const QJsonObject m = XfOf(book, CellAt(sheet, 1, 2));
             EXPECT_EQ(formats[QString::number(m[QStringLiteral("format")].toInt())].toString(), QStringLiteral("0.000"));
             EXPECT_EQ(m[QStringLiteral("pattern_colour")].toInt(), XlsPaletteIndex(clrRose));
             const QJsonObject n = XfOf(book, CellAt(sheet, 1, 1));
             EXPECT_EQ(formats[QString::number(n[QStringLiteral("format")].toInt())].toString(),
                       QStringLiteral("#,###,##0.00")) << "an empty format text means the column's";
             const QJsonObject total = XfOf(book, CellAt(sheet, 3, 1));
             EXPECT_EQ(formats[QString::number(total[QStringLiteral("format")].toInt())].toString(), QStringLiteral("0.0"));
         }},
    };

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = FreshDir(QStringLiteral("xls-cases")) + QStringLiteral("/book.xls");
        DbMemDataSet a, b;
        Seen seen;
        TZorbexXLS x;
        x.SetFileName(path);
        c.setup(x, a, b, seen);
        // Setup leaves a wherever its appends put it; the run has to start at the first record.
        // The second data set is not moved.
        a.First();
        x.Execute();
        const Workbook w = ReadWorkbook(path);
        const QJsonObject book = Xlrd(path);
        // An unreadable file ends the whole test here, since the checks index the parts directly.
        // A failed assertion inside a check ends that check alone, and the reader comparison still
        // runs.
        ASSERT_FALSE(w.Parts.empty());
        c.check(w, book, seen);
        ExpectReadersAgree(path);
    }
}

TEST(XlsExport, RowsBeyondOneWorksheetGoOnInTheNext)
{
    // 2 header lines + captions + 65,531 data rows + SUM + footer fill the first worksheet.
    const int total = 70000, first = 65536 - 3 - 2;
    const QString path = FreshDir(QStringLiteral("xls-long")) + QStringLiteral("/long.xls");
    DbMemDataSet a;
    Define(a, {{"id", DbFieldType::Integer}, {"text", DbFieldType::String}});
    for (int i = 1; i <= total; ++i)
        a.AppendRecord({i, QStringLiteral("t%1").arg(i % 7)});
    a.First();
    TZorbexXLS x;
    x.SetFileName(path);
    x.SetDataSet(&a);
    x.Options()->SetSheetTitle(QStringLiteral("T"));
    auto header = Lines({QStringLiteral("Report"), QStringLiteral("second line")});
    x.SetHeader(&header);
    auto footer = Lines({QStringLiteral("End")});
    x.SetFooter(&footer);
    Aggregate(*x.FieldFormats(), QStringLiteral("id"), aggSum);
    int exported = 0;
    x.OnExportedRecord = [&](QObject *, int n) { exported = n; };
    x.Execute();
    EXPECT_EQ(exported, total);

    const QJsonObject book = Xlrd(path);
    const QJsonArray sheets = book[QStringLiteral("sheets")].toArray();
    ASSERT_EQ(sheets.size(), 2);
    // The product before halving is 4,294,377,492 for the first worksheet, beyond a 32-bit int,
    // hence the 64-bit arguments.
    const auto sum = [](qint64 from, qint64 to) { return double((from + to) * (to - from + 1) / 2); };
    // Each worksheet repeats header, captions, SUM and footer. The first takes ids 1 to 65,531,
    // the second the other 4,469 from id 65,532, and its title is numbered.
    const struct {
        const char *name;
        int firstId, rows;
    } expected[] = {{"T", 1, first}, {"T (2)", first + 1, total - first}};
    for (int s = 0; s < 2; ++s) {
        SCOPED_TRACE(s);
        const QJsonObject sheet = sheets[s].toObject();
        EXPECT_EQ(sheet[QStringLiteral("name")].toString(), QString::fromLatin1(expected[s].name));
        const auto cells = XlrdCells(sheet);
        EXPECT_EQ(cells.at({0, 0})[3].toString(), QStringLiteral("Report"));
        EXPECT_EQ(cells.at({1, 0})[3].toString(), QStringLiteral("second line"));
        EXPECT_EQ(cells.at({2, 0})[3].toString(), QStringLiteral("id"));
        // Every row once, in order.
        int mismatches = 0;
        // Counted here and checked once after the loop; a shift by one row would otherwise report
        // tens of thousands of failures.
        for (int i = 0; i < expected[s].rows; ++i) {
            const auto it = cells.find({3 + i, 0});
            if (it == cells.end() || it->second[3].toDouble() != double(expected[s].firstId + i))
                ++mismatches;
        }
        EXPECT_EQ(mismatches, 0);
        // For the first worksheet the SUM is in row 3 + 65,531 = 65,534 and the footer in 65,535,
        // the last row there is; the second has them in rows 4,472 and 4,473.
        const int sumRow = 3 + expected[s].rows;
        const qint64 lastId = expected[s].firstId + expected[s].rows - 1;
        EXPECT_EQ(cells.at({sumRow, 0})[3].toDouble(), sum(expected[s].firstId, lastId));
        EXPECT_EQ(cells.at({sumRow + 1, 0})[3].toString(), QStringLiteral("End"));
        EXPECT_EQ(sheet[QStringLiteral("nrows")].toInt(), sumRow + 2);
    }
    EXPECT_EQ(sheets[0].toObject()[QStringLiteral("nrows")].toInt(), 65536);
    // ssconvert calculates each SUM over its own sheet's rows: the same as the cached values.
    ExpectReadersAgree(path);
}

TEST(XlsExport, RefusedFailedAndStoppedRunsLeaveTheTargetAsItWas)
{
    const QString dir = FreshDir(QStringLiteral("xls-fail"));
    const QString path = dir + QStringLiteral("/book.xls");
    // Hidden files are listed too, so that a temporary file left beside the target would show.
    const auto leftovers = [&] {
        return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    };

    {
        SCOPED_TRACE("300 columns are refused before anything is written");
        DbMemDataSet a;
        for (int i = 0; i < 300; ++i)
            a.AddFieldDef(QStringLiteral("c%1").arg(i), DbFieldType::Integer);
        a.Open();
        a.AppendRecord({1});
        TZorbexXLS x;
        x.SetFileName(path);
        x.SetDataSet(&a);
        x.Options()->SetSheetTitle(QStringLiteral("Wide"));
        try {
            x.Execute();
            ADD_FAILURE() << "no exception";
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Sheet Wide: 300 columns, a worksheet holds 256"));
        }
        EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(QLatin1Char(' ')).toStdString();
    }

    // From here on the target exists with known bytes; the two runs below have to leave both its
    // content and the directory unchanged.
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("older workbook");
    old.close();

    {
        SCOPED_TRACE("a text of 32,768 characters fails the run; 32,767 are accepted before it");
        DbMemDataSet a;
        Define(a, {{"s", DbFieldType::Memo}});
        a.AppendRecord({QString(32767, QLatin1Char('a'))});
        // The captions are row 0 and the accepted text is row 1, so the failure is reported for
        // R2,C0, after a record that was taken in.
        a.AppendRecord({QString(32768, QLatin1Char('b'))});
        a.First();
        TZorbexXLS x;
        x.SetFileName(path);
        x.SetDataSet(&a);
        TStringList fields({QStringLiteral("s")});
        x.SetExportedFields(&fields);
        try {
            x.Execute();
            ADD_FAILURE() << "no exception";
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Cell R2,C0: String length more than 32767 bytes"));
        }
        EXPECT_EQ(ReadAll(path), QByteArray("older workbook"));
        EXPECT_EQ(leftovers(), QStringList{QStringLiteral("book.xls")});
    }

    {
        SCOPED_TRACE("a stop during the header ends the run without a workbook");
        DbMemDataSet a;
        FillNumbered(a, 3);
        TZorbexXLS x;
        x.SetFileName(path);
        x.SetDataSet(&a);
        auto header = Lines({QStringLiteral("H")});
        x.SetHeader(&header);
        // The stop comes at the first header cell. Execute returns without an exception, and the
        // missing OnEndExport is the sign that the run did not finish.
        x.OnGetHeaderParams = [&x](QObject *, int, int, int, TxlsFormat *, QString &) { x.Abort(); };
        bool ended = false;
        x.OnEndExport = [&](QObject *) { ended = true; };
        x.Execute();
        EXPECT_FALSE(ended);
        EXPECT_EQ(ReadAll(path), QByteArray("older workbook"));
        EXPECT_EQ(leftovers(), QStringList{QStringLiteral("book.xls")});
    }
}

TEST(XlsExport, GridTextsConvertByTheLocale)
{
    LocaleScope german("de_DE");
    TsohoStringGrid grid;
    grid.SetColCount(3);
    grid.SetRowCount(4);
    // In German form the comma is the decimal sign and the point groups thousands: -1.234,25 is
    // -1234.25. 01.05.2024 becomes serial 45413, while 15.01.1900 is before 1 March 1900 and stays
    // a text.
    const char *cells[4][3] = {
        {"n", "d", "i"}, {"4,5", "01.05.2024", "7"}, {"-1.234,25", "15.01.1900", "-3"}, {"kein", "bald", "x"}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            grid.SetCells(c, r, QString::fromLatin1(cells[r][c]));
    grid.SetFixedRows(1);
    grid.SetRow(1);
    const QString path = FreshDir(QStringLiteral("xls-grid")) + QStringLiteral("/grid.xls");
    TZorbexXLS x;
    x.SetFileName(path);
    x.SetExportSource(esStringGrid);
    x.SetStringGrid(&grid);
    x.SetCaptionRow(0);
    // The grid is filled with texts alone, so the type is settled cell by cell: one column can
    // hold 4.5 as a number and kein as a text.
    x.SetAutoCalcStrType(true);
    x.Execute();
    const QJsonObject sheet = SheetOf(Xlrd(path), 0);
    // Numbers and dates in the user's form; texts that are neither stay texts.
    EXPECT_EQ(CellTexts(sheet), QStringLiteral("R0C0:n R0C1:d R0C2:i R1C0:4.5 R1C1:45413 R1C2:7 R2C0:-1234.25 R2C1:15.01.1900 "
                                               "R2C2:-3 R3C0:kein R3C1:bald R3C2:x"));
    EXPECT_EQ(CellAt(sheet, 1, 1)[2].toInt(), 3);
    ExpectReadersAgree(path);
}

namespace {

// Count UTF-16 units of ASCII, Greek, Cyrillic, CJK and emoji, in turn; an emoji that would not
// fit whole gives its place to an x.
QString MixedText(int Count, int Start = 0)
{
    static const QString pieces[] = {QStringLiteral("0123456789 "), QStringLiteral("ΑΒΓ"), QStringLiteral("Жж"),
                                     QStringLiteral("中文"), QStringLiteral("😀"), QStringLiteral("👍🏽 ")};
    QString text;
    // Start picks the piece to begin with, so texts with different starts differ early. The last
    // piece may run past Count and is cut below.
    for (int i = Start; text.size() < Count; ++i)
        for (QChar c : pieces[i % 6])
            text += c;
    if (text.size() > Count) {
        // MixedText(19) has 18 units before the first emoji, which makes 20; cut to 19 the text
        // would end on a high surrogate, and the x takes its place. The length is Count either
        // way.
        text.truncate(Count);
        if (text.back().isHighSurrogate())
            text.back() = QLatin1Char('x');
    }
    return text;
}

// Got equals Want; else where they part, without printing texts of thousands of characters.
void ExpectSameText(const QString &Got, const QString &Want, const char *Reader, int Row)
{
    if (Got == Want)
        return;
    // Where one text is the beginning of the other, this ends at the shorter length; a missing
    // cell comes in as an empty text and differs at unit 0.
    qsizetype at = 0;
    while (at < Got.size() && at < Want.size() && Got.at(at) == Want.at(at))
        ++at;
    ADD_FAILURE() << Reader << " row " << Row << ": " << Got.size() << " units read of " << Want.size()
                  << ", the first difference at unit " << at << " (read \"" << Got.mid(at, 12).toStdString()
                  << "\", written \"" << Want.mid(at, 12).toStdString() << "\")";
}

} // namespace

TEST(XlsExport, LongTextsComeBackWholeInBothReaders)
{
    // The shared-string table's first record holds its two counts, the string's count and option
    // byte and 4,106 UTF-16 units; each CONTINUE record its option byte and 4,111 units. A pair of
    // surrogates (an emoji) may not be parted there: a reader decodes each record's part alone.
    const QString emoji = QStringLiteral("😀");
    const auto a = [](int n) { return QString(n, QLatin1Char('a')); };
    const auto many = [&] {
        QStringList texts;
        // The number in front keeps the texts distinct, so the shared table can't merge them;
        // their lengths vary, which moves the record boundaries to varied places in a string.
        for (int i = 0; i < 3000; ++i)
            texts << QStringLiteral("%1 ").arg(i) + MixedText(20 + i % 37, i);
        for (int n : {5001, 9000, 4107})
            texts << MixedText(n, n);
        return texts;
    };
    const struct {
        const char *name;
        QStringList texts;
        // A floor that shows the case does reach its boundary. For 16,383 emoji and an x, 4106
        // units go to the first record and 28,661 are left; at 4110 units of whole emoji a record,
        // that takes 7.
        int continues; // CONTINUE records at least
    } cases[] = {
        {"an emoji on the first record's last unit", {a(4105) + emoji + a(10)}, 1},
        {"an emoji just before the first boundary", {a(4104) + emoji + QStringLiteral("b")}, 1},
        {"an emoji just after the first boundary", {a(4106) + emoji}, 1},
        {"an emoji ending the text on the boundary", {a(4105) + emoji}, 1},
        {"an emoji on the second record's last unit", {a(4106 + 4110) + emoji + QStringLiteral("c")}, 2},
        {"8-bit characters filling the first record", {a(4106), a(4105), a(4107)}, 2},
        {"16-bit characters around the boundary", {QString(4106, QChar(0x0416)), QString(5000, QChar(0x4E2D))}, 2},
        {"strings that fill the first record to its end, then emoji", {a(4093), QString(12, QLatin1Char('b')),
                                                                         emoji + a(4200) + emoji}, 2},
        {"10,000 characters of ASCII, Greek, Cyrillic, CJK and emoji",
         {QStringLiteral("0123456789ΑΒΓ😀 ").repeated(625), MixedText(10000)}, 4},
        {"32,767 units of emoji", {emoji.repeated(16383) + QStringLiteral("x")}, 7},
        {"many strings over several CONTINUE records", many(), 10},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = FreshDir(QStringLiteral("xls-long-texts")) + QStringLiteral("/texts.xls");
        DbMemDataSet set;
        Define(set, {{"s", DbFieldType::Memo}});
        for (const QString &text : c.texts)
            set.AppendRecord({text});
        set.First();
        TZorbexXLS x;
        x.SetFileName(path);
        x.SetDataSet(&set);
        TStringList fields({QStringLiteral("s")});
        x.SetExportedFields(&fields);
        x.SetAllowCaptions(false);
        x.Execute();

        EXPECT_GE(int(ReadWorkbook(path).Of(0, kContinue).size()), c.continues) << "the case crosses its boundaries";
        const QJsonArray sheets = Xlrd(path)[QStringLiteral("sheets")].toArray();
        // Without a sheet the map is empty, and each row is then reported as a difference instead
        // of indexing an empty array.
        const auto cells = sheets.isEmpty() ? decltype(XlrdCells({})){} : XlrdCells(sheets[0].toObject());
        const auto csv = Ssconvert(path);
        ASSERT_EQ(csv.size(), 1u);
        EXPECT_EQ(int(csv[0].size()), c.texts.size());
        for (int r = 0; r < c.texts.size(); ++r) {
            const QString &text = c.texts[r];
            const auto it = cells.find({r, 0});
            ExpectSameText(it != cells.end() ? it->second[3].toString() : QString(), text, "xlrd", r);
            ExpectSameText(size_t(r) < csv[0].size() ? csv[0][size_t(r)].value(0) : QString(), text, "ssconvert", r);
        }
    }
}
