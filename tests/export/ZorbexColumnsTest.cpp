/*
 * Tests how an export picks, names, types, formats and sizes its columns, and which rows it then
 * writes, for a data set, a string grid, a tree widget used as a list, and a table view. The
 * fixture connects one in-memory data set to two recording exports. Its tests set the options
 * first and then either call Fill and look at the columns or run a whole export and compare the
 * recorded rows. As both exports share the data set, they also share its cursor. Two tests without
 * the fixture check the type guess by locale and the measuring of text.
 */
#include "tests/export/ExportFixtures.h"

#include "platform/db/DbTableModel.h"
#include "tests/support/LocaleScope.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QTableView>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace tidewell::test;

namespace {

// A product list: id, Name, Price (float), Stock (integer), Notes (memo), Hidden (invisible).
class ExportColumns : public ::testing::Test
{
protected:
    ExportColumns()
    {
        set.AddFieldDef(QStringLiteral("id"), DbFieldType::Integer);
        set.AddFieldDef(QStringLiteral("Name"), DbFieldType::String, 30);
        set.AddFieldDef(QStringLiteral("Price"), DbFieldType::Float);
        set.AddFieldDef(QStringLiteral("Weight"), DbFieldType::Float);
        set.AddFieldDef(QStringLiteral("Notes"), DbFieldType::Memo);
        set.AddFieldDef(QStringLiteral("Hidden"), DbFieldType::String, 5);
        set.Open();
        // Field properties are set once the set is open, and the values appended below follow the
        // order of the field definitions.
        set.FieldByName(QStringLiteral("Hidden")).SetVisible(false);
        set.FieldByName(QStringLiteral("Price")).SetDisplayLabel(QStringLiteral("Unit price"));
        set.AppendRecord({1, QStringLiteral("Nut"), 2.5, 1234.5, QStringLiteral("long text"), QStringLiteral("h")});
        // Price, Notes and Hidden are NULL here, which gives the tests their cases for the null
        // text and for empty cells.
        set.AppendRecord({2, QStringLiteral("Bolt"), QVariant(), 0.25, QVariant(), QVariant()});
        wide.SetDataSet(&set);
        plain.SetDataSet(&set);
    }

    static QStringList Names(const TZorbexColumns &columns)
    {
        QStringList names;
        for (int i = 0; i < columns.Count(); ++i)
            names << columns.Items(i)->Name;
        return names;
    }

    // The rows the export writes into a file.
    QStringList Export(TRecordingExport &e)
    {
        // The recorder is cleared first, so a test that exports several times sees only the rows
        // and log of its last run.
        e.rows.clear();
        e.log.clear();
        e.SetFileName(FreshDir(QStringLiteral("columns")) + QStringLiteral("/out.txt"));
        e.Execute();
        return e.rows;
    }

    DbMemDataSet set;
    TRecordingWideExport wide;
    TRecordingExport plain;
};

} // namespace

TEST_F(ExportColumns, BlobAndHiddenFieldsAreLeftOutUnlessNamed)
{
    plain.Columns().Fill(false);
    EXPECT_EQ(Names(plain.Columns()), (QStringList{"id", "Name", "Price", "Weight", "Hidden"}));
    plain.SetOnlyVisibleFields(true);
    plain.Columns().Fill(false);
    EXPECT_EQ(Names(plain.Columns()), (QStringList{"id", "Name", "Price", "Weight"}));
    // Passing true takes in the memo without naming it. Hidden stays out because the visible-only
    // setting from above still holds.
    plain.Columns().Fill(true);
    EXPECT_EQ(Names(plain.Columns()), (QStringList{"id", "Name", "Price", "Weight", "Notes"}));

    // Named fields come in the order given, memo included, invisible ones still left out.
    TStringList named({"notes", "Hidden", "ID"});
    // Names match without regard to case, and the columns carry the field's own spelling: "notes"
    // gives Notes and "ID" gives id.
    plain.SetExportedFields(&named);
    plain.Columns().Fill(false);
    EXPECT_EQ(Names(plain.Columns()), (QStringList{"Notes", "id"}));
    EXPECT_TRUE(plain.Columns().HasBlobs());
    const TZorbexColumn &notes = *plain.Columns().Items(0);
    EXPECT_TRUE(notes.IsBlob && notes.IsMemo && notes.IsString);
    EXPECT_EQ(notes.Length, 254);
    // The second record's memo is NULL and becomes an empty cell, hence the leading bar in "|2".
    EXPECT_EQ(Export(plain), (QStringList{"long text|1", "|2"}));

    // A name the data set does not have is its own field-not-found error.
    named.Add(QStringLiteral("missing"));
    plain.SetExportedFields(&named);
    EXPECT_THROW(plain.Columns().Fill(false), EDatabaseError);
}

TEST_F(ExportColumns, SettingsApplyOnlyWhereTheClassPublishesThem)
{
    TStringList widths({"Name=12", "Weight=x"});
    // "r" and "c" are understood, while "Middle" is not and leaves the text column at the left.
    // The entry for id overrides the right alignment that numbers otherwise get.
    TStringList aligns({"Price=r", "Name=Middle", "id=c"});
    for (TZorbex *e : {static_cast<TZorbex *>(&wide), static_cast<TZorbex *>(&plain)}) {
        e->SetColumnsWidth(&widths);
        e->SetColumnsAlign(&aligns);
        e->Columns().Fill(false);
    }
    const TZorbexColumns &w = wide.Columns(), &p = plain.Columns();
    EXPECT_EQ(w.Items(1)->Width, 12);
    EXPECT_EQ(w.Items(3)->Width, 0) << "a width that is no number";
    EXPECT_EQ(w.Items(0)->Align, caCenter);
    EXPECT_EQ(w.Items(1)->Align, caLeft);
    EXPECT_EQ(w.Items(2)->Align, caRight);
    EXPECT_EQ(w.Items(3)->Align, caRight) << "numbers without an entry";
    // The plain format publishes neither list: field widths, everything left.
    EXPECT_EQ(p.Items(1)->Width, 30);
    // A float field has no declared size, so its display width is used, whereas Name takes its
    // size of 30.
    EXPECT_EQ(p.Items(3)->Width, set.FieldByName(QStringLiteral("Weight")).DisplayWidth());
    for (int i = 0; i < p.Count(); ++i)
        EXPECT_EQ(p.Items(i)->Align, caLeft) << i;
    EXPECT_EQ(p.Items(2)->Caption, QStringLiteral("Unit price"));
    EXPECT_EQ(p.Items(1)->Length, 30);
    EXPECT_EQ(p.Items(0)->Length, 0);
    EXPECT_TRUE(p.Items(2)->IsNumeric && p.Items(2)->IsNumericOrDate && !p.Items(2)->IsString);
}

TEST_F(ExportColumns, FormatsByTypeUserFormatsAndCaptions)
{
    TStringList user({"price=0.000"});
    // An entry is split at its first equals sign, so the caption of Weight is "Kg=net".
    TStringList captions({"Name=Product", "Weight=Kg=net"});
    plain.SetUserFormats(&user);
    plain.SetCaptions(&captions);
    // White space around the null text is stripped, here a space and a tab in front and a line
    // break behind.
    plain.Formats()->SetNullString(QStringLiteral(" \t(none)\r\n"));
    EXPECT_EQ(plain.Formats()->NullString(), QStringLiteral("(none)"));
    // An empty format does not clear the setting but brings back the default.
    plain.Formats()->SetFloatFormat(QString());
    EXPECT_EQ(plain.Formats()->FloatFormat(), QStringLiteral("#,###,##0.00"));
    // The user format for price wins over the float format, so 2.5 becomes 2.500 while the weight
    // 1234.5 becomes 1,234.50. The second record shows the null text for Price and Hidden. Notes
    // is missing because it was not named.
    EXPECT_EQ(Export(plain), (QStringList{"1|Nut|2.500|1,234.50|h", "2|Bolt|(none)|0.25|(none)"}));
    EXPECT_EQ(TRecordingExport::CaptionText(plain), QStringLiteral("id|Product|Unit price|Kg=net|Hidden"));
    EXPECT_EQ(plain.Columns().Items(2)->Format, QStringLiteral("0.000"));
    EXPECT_EQ(plain.Columns().Items(3)->Format, QStringLiteral("#,###,##0.00"));
}

TEST_F(ExportColumns, AStringGridByColumnNumberAndCaptionRow)
{
    TsohoStringGrid grid;
    grid.SetColCount(3);
    grid.SetRowCount(4);
    const char *cells[4][3] = {{"A", "B", "C"}, {"1", "x", "2024-05-01"}, {"2", "y", "2024-05-02"}, {"3", "z", ""}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            grid.SetCells(c, r, QString::fromLatin1(cells[r][c]));
    TRecordingExport e;
    e.SetExportSource(esStringGrid);
    e.SetStringGrid(&grid);
    // The names are column numbers counted from 0. Here "3" lies past the last column and "x" is
    // no number, and both are dropped without an error.
    TStringList named({"0", "2", "3", "x"});
    e.SetExportedFields(&named);
    e.Columns().Fill(false);
    EXPECT_EQ(Names(e.Columns()), (QStringList{"0", "2"}));
    EXPECT_EQ(e.Columns().Items(1)->Caption, QStringLiteral("ColNo_2"));
    EXPECT_EQ(e.Columns().Items(1)->Length, 254);

    // Captions from row 0, which is then no record; types guessed from the current row.
    grid.SetFixedRows(1);
    // The guess reads the current row, so it must be a record and not the captions: "1", "x" and
    // "2024-05-01" give integer, string and date.
    grid.SetRow(1);
    e.SetCaptionRow(0);
    e.SetAutoCalcStrType(true);
    e.SetExportedFields(nullptr);
    // Once guessed as a date, the third column is written in date format, 2024-05-01 as 5/1/2024,
    // and its empty cell stays empty.
    EXPECT_EQ(Export(e), (QStringList{"1|x|5/1/2024", "2|y|5/2/2024", "3|z|"}));
    EXPECT_EQ(TRecordingExport::CaptionText(e), QStringLiteral("A|B|C"));
    EXPECT_EQ(e.Columns().Items(0)->ColType, ctInteger);
    EXPECT_EQ(e.Columns().Items(2)->ColType, ctDate);
    // The pixel width of the grid column is converted to characters by dividing by the width of an
    // X in the grid's font.
    EXPECT_EQ(e.Columns().Items(0)->Width, grid.ColWidths(0) / QFontMetrics(grid.font()).horizontalAdvance(QLatin1Char('X')));

    // Started on a later row, the export ends with the grid's last row.
    e.SetGoToFirstRecord(false);
    grid.SetRow(2);
    EXPECT_EQ(Export(e), (QStringList{"2|y|5/2/2024", "3|z|"}));
}

TEST_F(ExportColumns, AListViewByItemPositionWithClippedCounts)
{
    QTreeWidget view;
    view.setHeaderLabels({"Variable", "Value"});
    // Without this the last section would stretch to fill the view and lose the 16 pixels set
    // below.
    view.header()->setStretchLastSection(false);
    view.setColumnWidth(0, 80);
    view.setColumnWidth(1, 16);
    for (int i = 1; i <= 10; ++i)
        view.addTopLevelItem(new QTreeWidgetItem(QStringList{QStringLiteral("v%1").arg(i), QString::number(i * 10)}));
    view.setCurrentItem(view.topLevelItem(6));
    TRecordingWideExport e;
    e.SetExportSource(esListView);
    e.SetListView(&view);
    e.SetSkipRecCount(4);
    e.SetExportRecCount(12);
    e.SetAutoCalcColWidth(true);
    e.SetGoToFirstRecord(false); // the records are the items by position all the same
    // Skipping 4 of the 10 items starts at v5, and the 12 records asked for end at v10, so six
    // rows are written.
    EXPECT_EQ(Export(e), (QStringList{"v5|50", "v6|60", "v7|70", "v8|80", "v9|90", "v10|100"}));
    EXPECT_EQ(e.ExportRecCount(), 10) << "clipped to the item count";
    EXPECT_EQ(e.Columns().Items(0)->Width, 10) << "80 pixels at 8 per character";
    // Its 16 pixels make only 2 characters and its longest value has 3, so the 5 letters of
    // "Value" decide.
    EXPECT_EQ(e.Columns().Items(1)->Width, 5) << "the caption is the widest text";
    // The pre-scan fetches the six records before the caption is written, as the widths have to be
    // known by then.
    EXPECT_EQ(e.log.mid(1, 7).join(QLatin1Char(' ')),
              QStringLiteral("Fetched1 Fetched2 Fetched3 Fetched4 Fetched5 Fetched6 Caption"));
    EXPECT_EQ(view.currentItem(), view.topLevelItem(6)) << "the pre-scan returns to the focused item";

    // The header caption finds a column by name; the plain format does no pre-scan.
    TStringList named({"value"});
    e.SetExportedFields(&named);
    // Nine skipped items leave only v10, whose value is 100.
    e.SetSkipRecCount(9);
    EXPECT_EQ(Export(e).last(), QStringLiteral("100"));
    TRecordingExport quiet;
    quiet.SetExportSource(esListView);
    quiet.SetListView(&view);
    quiet.SetAutoCalcColWidth(true);
    Export(quiet);
    EXPECT_EQ(quiet.log.filter(QStringLiteral("Fetched")).size(), 0) << "OnFetchedRecord is not published";
}

TEST_F(ExportColumns, ADataGridByShownColumnsInVisualOrder)
{
    DbTableModel model(&set);
    QTableView grid;
    grid.setModel(&model);
    grid.resize(600, 200);
    QHeaderView *header = grid.horizontalHeader();
    // Columns: id Name Price Weight Notes (Hidden is an invisible field). Hide Price, move Weight first.
    header->hideSection(model.ColumnOf(set.FieldByName(QStringLiteral("Price")).Index()));
    // moveSection expects visual positions, whereas ColumnOf gives a model column, so the column
    // is converted with visualIndex first.
    header->moveSection(header->visualIndex(model.ColumnOf(set.FieldByName(QStringLiteral("Weight")).Index())), 0);
    header->resizeSection(model.ColumnOf(0), 10 * QFontMetrics(grid.font()).horizontalAdvance(QLatin1Char('X')));

    TRecordingExport e;
    e.SetExportSource(esDBGrid);
    e.SetDBGrid(&grid);
    // Columns follow the order on screen, with Weight first. Price is missing because its section
    // is hidden, and Notes because a memo has to be named.
    EXPECT_EQ(Export(e), (QStringList{"1,234.50|1|Nut", "0.25|2|Bolt"}));
    EXPECT_EQ(TRecordingExport::CaptionText(e), QStringLiteral("Weight|id|Name"));
    EXPECT_EQ(e.Columns().Items(1)->Width, 10);
    EXPECT_EQ(e.Columns().Items(1)->ColumnIndex, 1) << "the grid's own column position";

    // Named, the memo column shown by the grid is taken too.
    TStringList named({"notes", "ID", "price"});
    e.SetExportedFields(&named);
    // With names given, their order replaces the order on screen, and the hidden Price is skipped
    // without an error.
    EXPECT_EQ(Export(e), (QStringList{"long text|1", "|2"})) << "a hidden column is no grid column";
    EXPECT_EQ(set.RecNo(), 2) << "the source stays where the run ended";
}

TEST(ExportGuess, TypesByTheLocale)
{
    struct Case {
        const char *locale;
        const char *text;
        TZorbexColType type;
    };
    // The decimal sign depends on the locale: "4,2" is a float in German and text in English. A
    // thousands separator is not accepted, so the German "1.234" stays text. 9999999999 exceeds
    // the 32-bit limit of 2147483647 and becomes a float, and a date of zeros is no date.
    const std::vector<Case> cases = {
        {"en_US", "", ctString},          {"en_US", "42", ctInteger},      {"en_US", "-7", ctInteger},
        {"en_US", "4.2", ctFloat},        {"en_US", "4,2", ctString},      {"en_US", "1e3", ctFloat},
        {"en_US", "9999999999", ctFloat}, {"en_US", "TRUE", ctBoolean},    {"en_US", "False", ctBoolean},
        {"en_US", "5/1/2024", ctDate},    {"en_US", "2024-05-01", ctDate}, {"en_US", "10:30:00", ctTime},
        {"en_US", "5/1/2024 10:30:00 AM", ctDateTime}, {"en_US", "abc", ctString},
        {"en_US", "0000-00-00", ctString}, {"de_DE", "4,2", ctFloat},      {"de_DE", "4.2", ctString},
        {"de_DE", "1.234", ctString},     {"de_DE", "01.05.2024", ctDate}, {"de_DE", "10:30", ctTime},
        {"de_DE", "01.05.2024 10:30:00", ctDateTime},
    };
    for (const Case &c : cases) {
        LocaleScope scope(c.locale);
        // The words for true and false are passed in lower case, yet "TRUE" and "False" must match
        // them too.
        EXPECT_EQ(GuessColType(QLatin1String(c.text), QStringLiteral("true"), QStringLiteral("false")), c.type)
            << c.locale << " '" << c.text << "'";
    }
}

TEST(ExportWidth, TextWidthOfAControl)
{
    QTreeWidget view;
    // A missing control or an empty text measures 0, so a caller that divides by such a width has
    // to check for it first.
    EXPECT_EQ(TextWidthOf(nullptr, QStringLiteral("X")), 0);
    EXPECT_EQ(TextWidthOf(&view, QString()), 0);
    // Three characters at 8 pixels each, the same character width that the list view test relies
    // on.
    EXPECT_EQ(TextWidthOf(&view, QStringLiteral("abc")), 24);
    view.setProperty("Canvas", QFont()); // a dynamic property is not a published one
    EXPECT_EQ(TextWidthOf(&view, QStringLiteral("abc")), 24);
}
