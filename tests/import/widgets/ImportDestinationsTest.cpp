// The import component's destinations: a data set in memory, a DB grid, a list view and a string
// grid, each found by column name, searched by key and written in every mode.
#include "../RowsImport.h"
#include "import/Zorbin2Common.h"
#include "import/widgets/Zorbin2WidgetTargets.h"
#include "kit/SoGrids.h"
#include "platform/db/DbMemDataSet.h"
#include "platform/db/DbTableModel.h"

#include <QHeaderView>
#include <QTableView>
#include <QTreeWidget>

using tidewell::test::RowsImport;

namespace {

// One destination of each kind with the columns ID and NAME and the rows k1|a and k2|b.
struct Destination {
    // All four widgets are built whatever the kind, so the lookups can be given every pointer at
    // once and must choose by kind. The data set and DB grid kinds share the one set.
    TZorbinDestination kind;
    const char *name;
    DbMemDataSet set;
    QTableView grid;
    // The model is handed the address of set. Members are destroyed in reverse order, so the model
    // goes before the data set it reads.
    DbTableModel model;
    QTreeWidget list;
    TsohoStringGrid strings;

    explicit Destination(TZorbinDestination Kind) : kind(Kind), name(KindName(Kind))
    {
        set.AddFieldDef(QStringLiteral("ID"), DbFieldType::String, 10);
        set.AddFieldDef(QStringLiteral("NAME"), DbFieldType::String, 20);
        set.Open();
        set.AppendRecord({QStringLiteral("k1"), QStringLiteral("a")});
        set.AppendRecord({QStringLiteral("k2"), QStringLiteral("b")});
        model.SetDataSet(&set);
        grid.setModel(&model);

        // Setting two labels also gives the tree its two columns. The items created below are
        // owned by the list through their parent argument.
        list.setHeaderLabels({QStringLiteral("ID"), QStringLiteral("NAME")});
        for (const QStringList &row : {QStringList{QStringLiteral("k1"), QStringLiteral("a")},
                                       QStringList{QStringLiteral("k2"), QStringLiteral("b")}})
            new QTreeWidgetItem(&list, row);

        // Three rows are the caption row 0 and the two data rows.
        strings.SetColCount(2);
        strings.SetRowCount(3);
        const QStringList cells = {QStringLiteral("ID"), QStringLiteral("NAME"), QStringLiteral("k1"),
                                   QStringLiteral("a"), QStringLiteral("k2"), QStringLiteral("b")};
        // The flat list is laid out row by row: i = 3, the text "a", goes to column 3 % 2 = 1 and
        // row 3 / 2 = 1, beside k1.
        for (int i = 0; i < cells.size(); ++i)
            strings.SetCells(i % 2, i / 2, cells[i]);
    }

    // Returns string literals, so the pointer kept in name stays valid for the life of the
    // destination. The string grid is the default case.
    static const char *KindName(TZorbinDestination Kind)
    {
        switch (Kind) {
        case zidDataSet:
            return "data set";
        case zidDBGrid:
            return "DB grid";
        case zidListView:
            return "list view";
        default:
            return "string grid";
        }
    }

    // Hands over all four widgets and lets the kind select one. The string grid has its captions
    // in row 0, and start row 3 is one past its last row, so a first insert goes below k2 instead
    // of over it.
    void Attach(TZorbin2 &import)
    {
        import.SetImportDestination(kind);
        import.SetDataSet(&set);
        import.SetDBGrid(&grid);
        import.SetListView(&list);
        import.SetStringGrid(&strings);
        import.SetGridCaptionRow(0);
        import.SetGridStartRow(3);
        import.SetAddType(zatAppend);
    }

    // Every row as "ID|NAME", in the destination's order.
    QStringList Rows()
    {
        QStringList out;
        if (kind == zidListView) {
            for (int i = 0; i < list.topLevelItemCount(); ++i)
                out << list.topLevelItem(i)->text(0) + QLatin1Char('|') + list.topLevelItem(i)->text(1);
        } else if (kind == zidStringGrid) {
            // Row 0 holds the captions, so reading starts at row 1 to give the same strings as the
            // other kinds.
            for (int r = 1; r < strings.RowCount(); ++r)
                out << strings.Cells(0, r) + QLatin1Char('|') + strings.Cells(1, r);
        } else {
            // The DB grid shows this same set, so both kinds are read here. The loop moves the
            // set's cursor and leaves it at the end.
            for (set.First(); !set.Eof(); set.Next())
                out << set.Field(0)->AsString() + QLatin1Char('|') + set.Field(1)->AsString();
        }
        return out;
    }

    // The stand-alone lookups for this destination.
    int Find(const QString &Name) { return FindColumnIndex(kind, &set, &grid, &list, &strings, Name, 0); }
};

class ImportDestinations : public ::testing::Test
{
protected:
    // Runs before the body of each test, so the widget targets are in place before the first
    // lookup or import.
    void SetUp() override { InstallZorbinWidgetTargets(); }
    const TZorbinDestination kinds[4] = {zidDataSet, zidDBGrid, zidListView, zidStringGrid};
};

TEST_F(ImportDestinations, ColumnsAreFoundByTheirNames)
{
    for (TZorbinDestination kind : kinds) {
        // A new destination per kind keeps the rows and captions at their starting state.
        Destination d(kind);
        SCOPED_TRACE(d.name);
        // The last argument is the string grid's caption row: 0 here, and -1 further down for a
        // grid without captions.
        EXPECT_EQ(GetColumnCount(kind, &d.set, &d.grid, &d.list, &d.strings, 0), 2);
        EXPECT_EQ(GetColumnName(kind, &d.set, &d.grid, &d.list, &d.strings, 1, 0), QStringLiteral("NAME"));
        EXPECT_EQ(d.Find(QStringLiteral("NAME")), 1);
        // Only the string grid compares captions with case, and reads a number as a column.
        EXPECT_EQ(d.Find(QStringLiteral("name")), kind == zidStringGrid ? -1 : 1);
        // To the string grid "1" is the column number 1. The other kinds look for a caption "1"
        // and find none.
        EXPECT_EQ(d.Find(QStringLiteral("1")), kind == zidStringGrid ? 1 : -1);
        // A number outside the two columns 0 and 1 is refused as well, so the string grid also
        // answers -1.
        EXPECT_EQ(d.Find(QStringLiteral("7")), -1);
        EXPECT_EQ(d.Find(QStringLiteral("missing")), -1);
    }
    // Without a caption row a string grid's columns are named by their numbers.
    Destination d(zidStringGrid);
    // The other destinations are null: a lookup has to leave alone whatever its kind does not
    // select.
    EXPECT_EQ(GetColumnName(zidStringGrid, nullptr, nullptr, nullptr, &d.strings, 1, -1), QStringLiteral("1"));
    // The text ID still stands in cell 0,0, but with caption row -1 it is no caption and is not a
    // number either.
    EXPECT_EQ(FindColumnIndex(zidStringGrid, nullptr, nullptr, nullptr, &d.strings, QStringLiteral("ID"), -1), -1);
}

TEST_F(ImportDestinations, EveryModeOnEveryKind)
{
    // One mode with the rows expected afterwards and the action expected for each of the two
    // source rows, K1|A1 and then k3|c.
    struct Case {
        TZorbinMode mode;
        QStringList after;
        std::vector<TImportAction> actions;
    };
    // The key compares without case: K1 finds k1. An update or delete leaves the insert position
    // of a string grid where it was, so that k3 never overwrites k2.
    const Case cases[] = {
        {zimInsertAll, {"k1|a", "k2|b", "K1|A1", "k3|c"}, {iaInsert, iaInsert}},
        {zimInsertNew, {"k1|a", "k2|b", "k3|c"}, {iaNone, iaInsert}},
        {zimUpdate, {"K1|A1", "k2|b"}, {iaUpdate, iaNone}},
        {zimUpdateOrInsert, {"K1|A1", "k2|b", "k3|c"}, {iaUpdate, iaInsert}},
        {zimDelete, {"k2|b"}, {iaDelete, iaNone}},
        {zimDeleteOrInsert, {"k2|b", "k3|c"}, {iaDelete, iaInsert}},
    };
    for (TZorbinDestination kind : kinds)
        for (const Case &c : cases) {
            // Each run changes the rows, so every pair of kind and mode starts from a destination
            // of its own.
            Destination d(kind);
            SCOPED_TRACE(std::string(d.name) + " mode " + std::to_string(int(c.mode)));
            RowsImport import;
            d.Attach(import);
            import.MapColumns({QStringLiteral("ID"), QStringLiteral("NAME")});
            import.KeyColumns().Add(QStringLiteral("ID"));
            import.SetImportMode(c.mode);
            import.Rows = {{QStringLiteral("K1"), QStringLiteral("A1")}, {QStringLiteral("k3"), QStringLiteral("c")}};
            import.Execute();
            // With zimUpdate, for example, K1 finds k1|a and both mapped columns are written, the
            // key included, which gives K1|A1. k3 finds nothing and is left out.
            EXPECT_EQ(d.Rows(), c.after);
            EXPECT_EQ(import.Actions, c.actions);
            // A row whose action was iaNone counts as imported too, so the count is 2 in all
            // modes.
            EXPECT_EQ(import.ImportedCount(), 2);
            EXPECT_EQ(import.ErrorCount(), 0);
        }
}

TEST_F(ImportDestinations, DestinationsAreHeldDuringTheRun)
{
    Destination d(zidListView);
    RowsImport import;
    d.Attach(import);
    import.MapColumns({QStringLiteral("ID")});
    import.Rows = {{QStringLiteral("x")}};
    // Starts as false, so the check after the first run also fails if the handler was not called.
    // The handler samples the state in the middle of the run, before a row is posted.
    bool held = false;
    import.OnBeforePost = [&](TZorbin2 *, TZorbinRow &, bool &) { held = !d.list.updatesEnabled(); };
    import.Execute();
    EXPECT_TRUE(held);
    // The hold has to end with the run, or the view would stay frozen.
    EXPECT_TRUE(d.list.updatesEnabled());

    // The same import goes on with a second destination. Its mapping and its single source row
    // stay as they were set above.
    Destination g(zidDBGrid);
    g.Attach(import);
    import.OnBeforePost = [&](TZorbin2 *, TZorbinRow &, bool &) { held = g.set.ControlsDisabled(); };
    import.Execute();
    EXPECT_TRUE(held);
    EXPECT_FALSE(g.set.ControlsDisabled());
    // Two starting rows and one inserted row make 3.
    EXPECT_EQ(g.model.rowCount(), 3) << "the grid shows the new row after the run";
}

TEST_F(ImportDestinations, StringGridInsertsFromStartRow)
{
    // Start row -1: the first row overwrites the last one, the next one adds a row.
    TsohoStringGrid grid;
    // The grid has no caption row, so the mapping below names the columns by their numbers, "0"
    // and "1".
    grid.SetColCount(2);
    grid.SetRowCount(2);
    grid.SetCells(0, 0, QStringLiteral("keep"));
    grid.SetCells(0, 1, QStringLiteral("old"));
    RowsImport import;
    import.SetImportDestination(zidStringGrid);
    import.SetStringGrid(&grid);
    import.SetGridStartRow(-1);
    import.MapColumns({QStringLiteral("0"), QStringLiteral("1")});
    import.Rows = {{QStringLiteral("x"), QStringLiteral("1")}, {QStringLiteral("y"), QStringLiteral("2")}};
    import.Execute();
    // With two rows, start row -1 means row 1. The row x goes there and y needs a new row 2, so
    // the grid ends with 3 rows. The check is fatal because row 2 is read below.
    ASSERT_EQ(grid.RowCount(), 3);
    EXPECT_EQ(grid.Cells(0, 0), QStringLiteral("keep"));
    EXPECT_EQ(grid.Cells(0, 1) + grid.Cells(1, 1), QStringLiteral("x1"));
    EXPECT_EQ(grid.Cells(0, 2) + grid.Cells(1, 2), QStringLiteral("y2"));
}

TEST_F(ImportDestinations, ListViewItemsHaveOneSubItemPerRowColumn)
{
    QTreeWidget list;
    // Four header columns but three mapped ones: the item's size must follow the row, not the
    // header.
    list.setHeaderLabels({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")});
    RowsImport import;
    import.SetImportDestination(zidListView);
    import.SetListView(&list);
    import.MapColumns({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    import.Rows = {{QStringLiteral("1"), QStringLiteral(""), QStringLiteral("3")}};
    import.Execute();
    ASSERT_EQ(list.topLevelItemCount(), 1);
    // The item's own text and two sub-items make 3. The empty value for B still takes its place,
    // so "3" stays at index 2.
    EXPECT_EQ(list.topLevelItem(0)->columnCount(), 3);
    EXPECT_EQ(list.topLevelItem(0)->text(2), QStringLiteral("3"));

    // Two row columns give an item one sub-item: column D (sub-item 2) is beyond it.
    import.MapColumns({QStringLiteral("A"), QStringLiteral("D")});
    import.SetErrorLog(true);
    import.SetErrorLogFileName(QString());
    import.Execute();
    EXPECT_EQ(import.ErrorCount(), 1);
    ASSERT_EQ(import.Errors().Count(), 1);
    // Just the end of the log line is compared, which leaves the text before the message free to
    // change.
    EXPECT_TRUE(import.Errors()[0].endsWith(QStringLiteral("List index out of bounds (2)")));
}

TEST_F(ImportDestinations, DataSetLocateTakesKeyFieldsAndValues)
{
    DbMemDataSet set;
    for (const char *name : {"A", "B", "V"})
        set.AddFieldDef(QString::fromLatin1(name), DbFieldType::String, 10);
    set.Open();
    // No single field identifies a record: A = 1 and B = 1 both occur twice. Only the pair of
    // values does.
    set.AppendRecord({QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("x")});
    set.AppendRecord({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("y")});
    set.AppendRecord({QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("z")});
    RowsImport import;
    import.SetDataSet(&set);
    import.MapColumns({QStringLiteral("V"), QStringLiteral("A"), QStringLiteral("B")});
    import.KeyColumns().Add(QStringLiteral("A"));
    import.KeyColumns().Add(QStringLiteral("B"));
    import.SetImportMode(zimUpdate);
    import.Rows = {{QStringLiteral("new"), QStringLiteral("1"), QStringLiteral("2")}};
    QString seenFields;
    QVariant seenValues;
    import.OnDestinationLocate = [&](TZorbin2 *, const TStrings &, TZorbinRow &, QString &KeyFields, QVariant &KeyValues) {
        seenFields = KeyFields;
        seenValues = KeyValues;
        // The arguments are references, so the handler can redirect the search: from 1;2, the
        // second record, to 2;1, the third.
        KeyValues = QVariantList{QStringLiteral("2"), QStringLiteral("1")};
    };
    import.Execute();
    // Fields and values follow the order of the key columns, not that of the mapping, where V
    // comes first.
    EXPECT_EQ(seenFields, QStringLiteral("A;B"));
    EXPECT_EQ(seenValues.toStringList(), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    // The handler's values found the third record, which took the row.
    QStringList values;
    // Field 2 is V, the one field whose value tells which record was updated.
    for (set.First(); !set.Eof(); set.Next())
        values << set.Field(2)->AsString();
    EXPECT_EQ(values, (QStringList{QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("new")}));
}

TEST_F(ImportDestinations, DBGridColumnsInViewOrderByCaption)
{
    Destination d(zidDBGrid);
    // The label of field NAME becomes the grid caption. The field's own name then no longer finds
    // the column, as the lookup of NAME below shows.
    d.set.Field(1)->SetDisplayLabel(QStringLiteral("Customer"));
    // Moves the second column to the front, so the view shows Customer, then ID, while the set
    // keeps ID as its first field.
    d.grid.horizontalHeader()->moveSection(1, 0);
    RowsImport import;
    d.Attach(import);
    EXPECT_EQ(import.GetColumnName(0), QStringLiteral("Customer"));
    EXPECT_EQ(import.FindColumnIndex(QStringLiteral("customer")), 0);
    EXPECT_EQ(import.FindColumnIndex(QStringLiteral("NAME")), -1);
    // The key is searched in the field behind the grid column.
    import.MapColumns({QStringLiteral("Customer"), QStringLiteral("ID")});
    import.KeyColumns().Add(QStringLiteral("ID"));
    import.SetImportMode(zimUpdate);
    QString keyFields;
    import.OnDestinationLocate = [&](TZorbin2 *, const TStrings &, TZorbinRow &, QString &KeyFields, QVariant &) {
        keyFields = KeyFields;
    };
    import.Rows = {{QStringLiteral("Bea"), QStringLiteral("k2")}};
    import.Execute();
    // ID is the second column in the view, yet the handler gets the name of the field, because the
    // search runs in the data set.
    EXPECT_EQ(keyFields, QStringLiteral("ID"));
    EXPECT_EQ(d.Rows(), (QStringList{QStringLiteral("k1|a"), QStringLiteral("k2|Bea")}));
}

TEST_F(ImportDestinations, CheckRefusesWhatCannotTakeRows)
{
    // Returns the text of the import's own error, or "(accepted)" when the run goes through. Other
    // exceptions are not caught and fail the test.
    const auto message = [](TZorbin2 &import) {
        try {
            import.Execute();
        } catch (const EZorbinError &e) {
            return e.Message();
        }
        return QStringLiteral("(accepted)");
    };
    Destination d(zidDataSet);
    RowsImport import;
    d.Attach(import);
    import.MapColumns({QStringLiteral("ID")});

    d.set.SetReadOnly(true);
    EXPECT_EQ(message(import), QStringLiteral("The import destination cannot be modified"));
    // Writing is allowed again, so that the later checks fail for their own reasons and not for
    // this one.
    d.set.SetReadOnly(false);

    // A view without a model has no data set behind it.
    QTableView bare;
    import.SetImportDestination(zidDBGrid);
    import.SetDBGrid(&bare);
    EXPECT_EQ(message(import), QStringLiteral("DBGrid has no data set"));

    // A key that no row column carries would locate nothing, so every row would be inserted again.
    import.SetImportDestination(zidDataSet);
    import.SetImportMode(zimUpdateOrInsert);
    import.KeyColumns().Add(QStringLiteral("NAME"));
    EXPECT_EQ(message(import), QStringLiteral("Key column NAME is not mapped"));
    // The refusal comes before the first row is written, so the two starting records are
    // untouched.
    EXPECT_EQ(d.set.RecordCount(), 2);

    // The pointer for the chosen kind must not be null. The next line shows that the others may
    // be.
    EXPECT_THROW(CheckDestination(zidStringGrid, nullptr, nullptr, nullptr, nullptr), EZorbinError);
    EXPECT_NO_THROW(CheckDestination(zidStringGrid, nullptr, nullptr, nullptr, &d.strings));
}

TEST_F(ImportDestinations, FillGridHeadersLikeASpreadsheet)
{
    TsohoStringGrid grid;
    grid.SetColCount(4);
    grid.SetRowCount(3);
    FillGridHeaders(&grid);
    EXPECT_EQ(grid.ColWidths(0), 25);
    EXPECT_EQ(grid.Cells(0, 0), QString());
    // Letters start at column 1, since column 0 holds the row numbers: column 1 is A and column 3
    // is C. Cell 0,0 stays empty.
    EXPECT_EQ(grid.Rows(0)->Strings(1) + grid.Rows(0)->Strings(3), QStringLiteral("AC"));
    EXPECT_EQ(grid.Cells(0, 1) + grid.Cells(0, 2), QStringLiteral("12"));
}

} // namespace
