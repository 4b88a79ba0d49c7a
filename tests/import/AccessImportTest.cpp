/*
 * Runs the Access import on a sample database and compares the rows it delivers with fixed values
 * and with what the mdb-export tool prints for the same table. The table and query helpers each
 * set up a fresh component and pass it to one shared runner, which maps the columns, executes the
 * import and gathers rows, error text and the end-of-run signal into a plain result. The tests
 * then check only that result, so an import error shows up as text to compare and not as an
 * exception. Listing names, the checks before a run and the date texts are tested on the component
 * directly.
 */
#include "import/ADO_Zorbin2Access.h"
#include "import/Zorbin2Common.h"
#include "tests/support/AccessFixture.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <vector>

using namespace tidewell::test;

namespace {

// A table's rows as mdb-export writes them.
std::vector<QStringList> ExportedRows(const QString &table)
{
    // The outside tool gives an independent reading of the table. No header row, no quotes and a
    // tab between fields let a plain split recover the values, even one with a comma such as
    // "Pepper, Red Bell".
    QProcess mdbExport;
    mdbExport.start(QStringLiteral("mdb-export"),
                    {QStringLiteral("-H"), QStringLiteral("-Q"), QStringLiteral("-d"), QStringLiteral("\t"),
                     FruitMdb(), table});
    // The failure is recorded without leaving the function, so the caller still gets whatever rows
    // were printed and its own comparison fails as well.
    if (!mdbExport.waitForFinished(30000) || mdbExport.exitCode() != 0)
        ADD_FAILURE() << "mdb-export failed (scripts/install-deps installs mdbtools)";
    std::vector<QStringList> rows;
    // The output ends in a line break, which would otherwise add an empty last row. Splitting a
    // line keeps empty parts, so a missing value does not shift the columns after it.
    for (const QString &line : QString::fromUtf8(mdbExport.readAllStandardOutput()).split(QLatin1Char('\n')))
        if (!line.isEmpty())
            rows.push_back(line.split(QLatin1Char('\t')));
    return rows;
}

// What one run left behind. The finished flag is kept apart from the error because a run can fail
// and still signal its end.
struct AccessRun {
    std::vector<QStringList> rows;
    QString error;
    bool finished = false;
};

// Imports into a user-defined destination; Map lines "column=field".
AccessRun RunImport(TADO_Zorbin2Access &access, const QStringList &map)
{
    access.SetFileName(FruitMdb());
    access.SetImportDestination(zidUserDefined);
    access.Map().Clear();
    for (const QString &line : map)
        access.Map().Add(line);
    AccessRun run;
    // Both handlers hold a reference to the local result, so the component must not be executed
    // again once this function has returned.
    access.OnUserDefinedImport = [&run](TZorbin2 *, TZorbinRow &Row) {
        QStringList values;
        // Values are stored in row order and without their column names, so a test has to know the
        // order of its map lines.
        for (const auto &col : Row)
            values << col->Value;
        run.rows.push_back(values);
    };
    access.OnAfterImport = [&run](TZorbin2 *) { run.finished = true; };
    try {
        // Rows collected before an exception stay in the result next to the message.
        access.Execute();
    } catch (const Exception &e) {
        run.error = e.Message();
    }
    return run;
}

AccessRun ImportTable(const QString &table, const QStringList &map, int skip = 0)
{
    TADO_Zorbin2Access access;
    access.SetTableName(table);
    access.SetSkipFirstRows(skip);
    return RunImport(access, map);
}

// The statement is given as lines, so a query may be spread over several of them.
AccessRun ImportQuery(const QStringList &lines, const QStringList &map)
{
    TADO_Zorbin2Access access;
    access.SetSourceType(isSQL);
    access.SetSQL(TStringList(lines));
    return RunImport(access, map);
}

TEST(AccessImport, ListsTablesAndFields)
{
    TADO_Zorbin2Access access;
    access.SetFileName(FruitMdb());
    TStringList tables;
    access.GetTableNames(tables);
    EXPECT_EQ(tables.List(), QStringList({"Fruit", "Fruit Salad", "Veggie Salad", "Muffin/Bread", "Dried"}));

    TStringList fields;
    access.SetTableName(QStringLiteral("Fruit"));
    access.GetFieldNames(fields);
    EXPECT_EQ(fields.List(), QStringList({"Fruit", "Fiber", "Fat", "Protien", "Sugar", "Vit A", "Vit C", "Vit B1",
                                          "Vit B2", "Vit B6", "Vit E"}));

    // The same component now describes the query's two columns, although its table name is still
    // set to Fruit.
    fields.Clear();
    access.SetSourceType(isSQL);
    access.SetSQL(TStringList({QStringLiteral("select Fruit, Fat"), QStringLiteral("from Fruit")}));
    access.GetFieldNames(fields);
    EXPECT_EQ(fields.List(), QStringList({"Fruit", "Fat"}));
}

TEST(AccessImport, TablesComeInAsTheLibraryExportsThem)
{
    // Every field of Fruit, mapped by its name.
    QStringList map;
    // One argument replaces both places of the pattern, so "Vit A" becomes the map line "Vit A=Vit
    // A". The list follows the table's own field order, which the comparison with the exported
    // rows relies on.
    for (const char *field :
         {"Fruit", "Fiber", "Fat", "Protien", "Sugar", "Vit A", "Vit C", "Vit B1", "Vit B2", "Vit B6", "Vit E"})
        map << QStringLiteral("%1=%1").arg(QString::fromLatin1(field));
    const AccessRun fruit = ImportTable(QStringLiteral("Fruit"), map);
    EXPECT_EQ(fruit.error, QString());
    EXPECT_EQ(fruit.rows.size(), 37u);
    EXPECT_EQ(fruit.rows, ExportedRows(QStringLiteral("Fruit")));

    // Names with a slash and a blank, fields in either case.
    for (const char *table : {"Muffin/Bread", "Fruit Salad"}) {
        const AccessRun run = ImportTable(QString::fromLatin1(table), {QStringLiteral("name=FRUIT")});
        EXPECT_EQ(run.rows, ExportedRows(QString::fromLatin1(table))) << table;
    }

    // A source part that is no field leaves its column empty.
    const AccessRun partly = ImportTable(QStringLiteral("Fruit"), {QStringLiteral("a=Vit A"), QStringLiteral("b=Vit Z")});
    ASSERT_EQ(partly.rows.size(), 37u);
    const std::vector<QStringList> exported = ExportedRows(QStringLiteral("Fruit"));
    // Index 5 is Vit A, the sixth field of the table. The column mapped to the unknown Vit Z still
    // takes its place in the row, as an empty text.
    for (size_t i = 0; i < exported.size(); ++i)
        EXPECT_EQ(partly.rows[i], QStringList({exported[i][5], QString()})) << i;
}

TEST(AccessImport, SkipFirstRowsLeavesOutTheFirstRows)
{
    // The table has four rows, so skipping three leaves the last one. A negative count skips
    // nothing, and a count beyond the end leaves no rows.
    EXPECT_EQ(ImportTable(QStringLiteral("Veggie Salad"), {QStringLiteral("v=fruit")}, 3).rows,
              std::vector<QStringList>({{"Tomato"}}));
    EXPECT_EQ(ImportTable(QStringLiteral("Veggie Salad"), {QStringLiteral("v=fruit")}, -2).rows.size(), 4u);
    EXPECT_EQ(ImportTable(QStringLiteral("Veggie Salad"), {QStringLiteral("v=fruit")}, 9).rows.size(), 0u);
}

TEST(AccessImport, QueriesReadTheirColumns)
{
    // The map names the columns in the opposite order to the select list, and the values come out
    // in map order: the third row is "10", "Avocado".
    const AccessRun two = ImportQuery({QStringLiteral("select Fruit, Fat"), QStringLiteral("from Fruit")},
                                      {QStringLiteral("f=Fat"), QStringLiteral("n=Fruit")});
    ASSERT_EQ(two.rows.size(), 37u);
    EXPECT_EQ(two.rows[2], QStringList({"10", "Avocado"}));

    const AccessRun top = ImportQuery({QStringLiteral("select top 3 * from [Veggie Salad]")}, {QStringLiteral("v=fruit")});
    EXPECT_EQ(top.rows, std::vector<QStringList>({{"Avocado"}, {"Carrots"}, {"Pepper, Red Bell"}}));
}

TEST(AccessImport, SourceErrorsEndTheRunWithTheLayersMessage)
{
    // Each case holds a function and not a result, so the import runs inside the loop, where a
    // failure can be tied to the case's name.
    struct Case {
        const char *name;
        std::function<AccessRun()> run;
        QString message;
    };
    const Case cases[] = {
        {"join", [] { return ImportQuery({QStringLiteral("select * from Fruit, Dried")}, {QStringLiteral("a=Fruit")}); },
         QStringLiteral("Access query failed: syntax error")},
        {"empty SQL", [] { return ImportQuery({}, {QStringLiteral("a=Fruit")}); },
         QStringLiteral("Access query failed: the statement is empty")},
        {"missing table", [] { return ImportTable(QStringLiteral("Vegetables"), {QStringLiteral("a=Fruit")}); },
         QStringLiteral("Access query failed: Vegetables is not a table in this database")},
        {"bracket in the table name", [] { return ImportTable(QStringLiteral("Fruit] x"), {QStringLiteral("a=Fruit")}); },
         QStringLiteral("Table name Fruit] x is not valid: Access names cannot hold \"]\"")},
    };
    for (const Case &c : cases) {
        const AccessRun run = c.run();
        EXPECT_EQ(run.error, c.message) << c.name;
        EXPECT_TRUE(run.rows.empty()) << c.name;
        // The after-import handler fires even though the source could not be read, so code that
        // cleans up there can count on it in these cases.
        EXPECT_TRUE(run.finished) << c.name;
    }

    // A missing file fails the checks before the run.
    TADO_Zorbin2Access access;
    access.SetImportDestination(zidUserDefined);
    access.SetFileName(QStringLiteral("/nonexistent/db.mdb"));
    access.Map().Add(QStringLiteral("a=Fruit"));
    try {
        access.Execute();
        // Without this line a run that raised nothing would pass the test unnoticed.
        ADD_FAILURE() << "ran without a file";
    } catch (const EZorbinError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("File /nonexistent/db.mdb does not exist"));
    }
}

TEST(AccessImport, DateTextsReadBackWithTheRunsFormats)
{
    // Starts from the current settings and replaces the parts the expected texts depend on, so the
    // machine's own date order and separator do not matter.
    TFormatSettings german = TFormatSettings::Current();
    german.ShortDateFormat = QStringLiteral("dd.MM.yyyy");
    german.DateSeparator = QLatin1Char('.');
    german.LongTimeFormat = QStringLiteral("HH:mm:ss");
    TFormatSettings us = TFormatSettings::Current();
    us.ShortDateFormat = QStringLiteral("M/d/yyyy");
    us.DateSeparator = QLatin1Char('/');
    us.LongTimeFormat = QStringLiteral("h:mm:ss AP");

    TDateTime date = 0, evening = 0, old = 0;
    ASSERT_TRUE(TryEncodeDate(2004, 2, 29, date));
    ASSERT_TRUE(TryEncodeDate(1850, 7, 1, old));
    // A date value counts days, so the time is a fraction of one: 19:05:09 is 68709 seconds, about
    // 0.795 of a day.
    evening = date + (19 * 3600 + 5 * 60 + 9) / 86400.0;

    // A value without a fraction is written without a time, in both formats.
    EXPECT_EQ(TADO_Zorbin2Access::DateTimeText(date, german), QStringLiteral("29.02.2004"));
    EXPECT_EQ(TADO_Zorbin2Access::DateTimeText(evening, german), QStringLiteral("29.02.2004 19:05:09"));
    EXPECT_EQ(TADO_Zorbin2Access::DateTimeText(evening, us), QStringLiteral("2/29/2004 7:05:09 PM"));
    EXPECT_EQ(TADO_Zorbin2Access::DateTimeText(old, us), QStringLiteral("7/1/1850"));
    for (const TFormatSettings *settings : {&german, &us})
        for (const TDateTime value : {date, evening, old}) {
            // The starting value of -1 is none of the dates tested, so a conversion that reported
            // success without storing a result would be caught below. The tolerance of 1e-6 days
            // is about 0.09 seconds, finer than the whole seconds in the text.
            TDateTime back = -1;
            ASSERT_TRUE(TryStrToDateTime(TADO_Zorbin2Access::DateTimeText(value, *settings), back, *settings));
            EXPECT_NEAR(back, value, 1e-6);
        }

    // Memo and OLE fields keep their text as it is; the others are trimmed.
    for (const auto kind : {TMdbFieldKind::Text, TMdbFieldKind::Number, TMdbFieldKind::Boolean,
                            TMdbFieldKind::DateTime, TMdbFieldKind::Binary})
        EXPECT_FALSE(TADO_Zorbin2Access::KeepsText(kind));
    EXPECT_TRUE(TADO_Zorbin2Access::KeepsText(TMdbFieldKind::Memo));
    EXPECT_TRUE(TADO_Zorbin2Access::KeepsText(TMdbFieldKind::Ole));
}

} // namespace
