// The Excel import component on a workbook written by ssconvert: ids in A2:A11, names in B2:B8
// (B3 with blanks around it), a price of 1234.5 in C2, and a header row.
#include "import/Zorbin2XLS.h"
#include "platform/db/DbMemDataSet.h"
#include "platform/ini/IniFile.h"
#include "tests/import/XlsFixtures.h"
#include "tests/support/LocaleScope.h"

#include <gtest/gtest.h>

using namespace tidewell::test;
using namespace tidewell::test::xls;

namespace {

struct XlsRun {
    std::vector<QStringList> rows;
    int totalCount = -1;
    bool beforeImport = false;
    QString error;
};

// Runs Import into a user-defined destination, collecting each row's values.
XlsRun RunImport(TZorbin2XLS &import, const QStringList &map)
{
    import.SetFileName(Seed("ssconvert-import.xls"));
    import.SetImportDestination(zidUserDefined);
    import.Map().Clear();
    for (const QString &line : map)
        import.Map().Add(line);
    XlsRun run;
    import.OnBeforeImport = [&run](TZorbin2 *) { run.beforeImport = true; };
    import.OnUserDefinedImport = [&run](TZorbin2 *Sender, TZorbinRow &Row) {
        QStringList values;
        for (const auto &col : Row)
            values << col->Value;
        run.rows.push_back(values);
        run.totalCount = Sender->TotalCount();
    };
    try {
        import.Execute();
    } catch (const Exception &e) {
        run.error = e.Message();
    }
    return run;
}

const QStringList kNames = {"ant", "padded", "cat", "dog", "eel", "fox", "gnu"};

} // namespace

TEST(XLSImport, RowsAsManyAsTheLargestOrTheSmallestField)
{
    const QStringList map = {QStringLiteral("id=A2-A11"), QStringLiteral("name=B2-B8")};
    TZorbin2XLS import;
    EXPECT_EQ(import.ImportRange(), zirMax);
    XlsRun run = RunImport(import, map);
    EXPECT_EQ(run.error, QString());
    ASSERT_EQ(run.rows.size(), 10u);
    EXPECT_EQ(run.totalCount, 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(run.rows[size_t(i)], QStringList({QString::number(i + 1), kNames.value(i)})) << "row " << i;

    import.SetImportRange(zirMin);
    run = RunImport(import, map);
    ASSERT_EQ(run.rows.size(), 7u);
    EXPECT_EQ(run.totalCount, 7);
    EXPECT_EQ(run.rows[6], QStringList({"7", "gnu"}));

    // A limit below the count.
    import.SetImportRange(zirMax);
    import.SetImportRecCount(5);
    run = RunImport(import, map);
    ASSERT_EQ(run.rows.size(), 5u);
    EXPECT_EQ(run.totalCount, 5);
    EXPECT_EQ(run.rows[4], QStringList({"5", "eel"}));
}

TEST(XLSImport, SkippedRowsAndColumnsSupplyNothing)
{
    LocaleScope locale("en_US");
    TZorbin2XLS import;
    import.SetSkipFirstRows(1);
    XlsRun run = RunImport(import, {QStringLiteral("id=A1-A5")});
    EXPECT_EQ(run.rows, std::vector<QStringList>({{"1"}, {"2"}, {"3"}, {"4"}}));

    import.SetSkipFirstRows(0);
    import.SetSkipFirstCols(1);
    run = RunImport(import, {QStringLiteral("v=A2-ROWFINISH")});
    EXPECT_EQ(run.rows, std::vector<QStringList>({{"ant"}, {"1234.5"}}));
}

TEST(XLSImport, AMapThatFailsStopsTheRunBeforeAnyRow)
{
    const std::pair<QStringList, QString> cases[] = {
        {{QStringLiteral("id=A2-A11"), QStringLiteral("name=A1-B2")}, QStringLiteral("Range A1-B2 is fail. It must be COL or ROW")},
        {{QStringLiteral("id=A2-A11"), QStringLiteral("name=[Nope]B2-B5")},
         QStringLiteral("Sheet with name Nope is not found in the source file")},
        {{QStringLiteral("id=Z-COLFINISH")}, QStringLiteral("Col 26 not found in the sheet in.csv")},
    };
    TZorbin2XLS import;
    for (const auto &[map, message] : cases) {
        const XlsRun run = RunImport(import, map);
        EXPECT_EQ(run.error, message);
        EXPECT_TRUE(run.rows.empty());
        EXPECT_FALSE(run.beforeImport);
    }
    // The same component runs again afterwards.
    EXPECT_EQ(RunImport(import, {QStringLiteral("id=A2-A3")}).rows, std::vector<QStringList>({{"1"}, {"2"}}));

    // A file that is no workbook fails with the reader's message.
    Loader loader;
    import.SetFileName(loader.Write("not a workbook"));
    import.OnUserDefinedImport = nullptr;
    EXPECT_THROW(import.Execute(), Exception);
}

TEST(XLSImport, NumbersAreValuesWhateverTheRunsSeparators)
{
    LocaleScope locale("en_US");
    TZorbin2XLS import;
    import.Formats().SetDecimalSeparator(QLatin1Char(','));
    import.Formats().SetThousandSeparator(QLatin1Char('.'));
    const XlsRun run = RunImport(import, {QStringLiteral("price=C2")});
    ASSERT_EQ(run.rows, std::vector<QStringList>({{"1234.5"}}));

    // The cell's value goes in as that number, not read again through the run's formats.
    DbMemDataSet set;
    set.AddFieldDef(QStringLiteral("price"), DbFieldType::Float);
    set.Open();
    set.Append();
    EXPECT_TRUE(import.SetFieldValue(set.Field(0), run.rows[0][0], TZorbinValueKind::Exact));
    EXPECT_DOUBLE_EQ(set.Field(0)->AsFloat(), 1234.5);
    set.Cancel();
}

TEST(XLSImport, SettingsSectionHoldsTheSkips)
{
    TZorbin2XLS saved;
    saved.SetSkipFirstCols(2);
    saved.SetSkipFirstRows(3);
    TMemIniFile ini{QString()};
    saved.SaveConfiguration(ini);
    const QStringList lines = ini.Lines();
    const qsizetype section = lines.indexOf(QStringLiteral("[XLS_OPTIONS]"));
    ASSERT_GE(section, 0);
    EXPECT_EQ(lines.mid(section + 1, 2), QStringList({"SkipCols=2", "SkipRows=3"}));

    TZorbin2XLS loaded;
    loaded.LoadConfiguration(ini);
    EXPECT_EQ(loaded.SkipFirstCols(), 2);
    EXPECT_EQ(loaded.SkipFirstRows(), 3);

    // Without the section the skips stay; the range and default sheet are no settings.
    TMemIniFile bare{QString()};
    loaded.SetImportRange(zirMin);
    loaded.SetDefaultSheetIDType(zstName);
    loaded.LoadConfiguration(bare);
    EXPECT_EQ(loaded.SkipFirstCols(), 2);
    EXPECT_EQ(loaded.SkipFirstRows(), 3);
    EXPECT_EQ(loaded.ImportRange(), zirMin);
    EXPECT_EQ(loaded.DefaultSheetIDType(), zstName);

    // The defaults of a new component.
    TZorbin2XLS fresh;
    EXPECT_EQ(fresh.DefaultSheetIDType(), zstNumber);
    EXPECT_EQ(fresh.DefaultSheetNumber(), 1);
    EXPECT_EQ(fresh.DefaultSheetName(), QString());
    EXPECT_EQ(fresh.SkipFirstCols(), 0);
    EXPECT_EQ(fresh.SkipFirstRows(), 0);
}
