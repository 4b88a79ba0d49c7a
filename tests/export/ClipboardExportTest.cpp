// The clipboard export: both layouts, the spacing between fixed columns, title, header and footer.
#include "export/ZorbexClipboard.h"
#include "tests/export/ExportFixtures.h"

#include <QClipboard>
#include <QGuiApplication>
#include <gtest/gtest.h>

namespace {

class ClipboardExport : public ::testing::Test
{
protected:
    ClipboardExport()
    {
        set.AddFieldDef(QStringLiteral("ID"), DbFieldType::Integer);
        set.AddFieldDef(QStringLiteral("Name"), DbFieldType::String, 20);
        set.Open();
        set.AppendRecord({1, QStringLiteral("Smith")});
        set.First();
        // Widths from the data alone.
        set.Field(0)->SetDisplayWidth(0);
        set.Field(1)->SetDisplayWidth(0);
        // As the data view's copy command makes it.
        clip.setObjectName(QStringLiteral("ClipboardExp"));
        clip.SetSeparator(QLatin1Char('\t'));
        clip.SetDataSet(&set);
    }

    QString Copy()
    {
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        clip.Execute();
        return QGuiApplication::clipboard()->text();
    }

    DbMemDataSet set;
    TZorbexClipboard clip;
};

} // namespace

TEST_F(ClipboardExport, TheLayoutsOfTheRows)
{
    EXPECT_EQ(clip.ExportType(), etSeparated);
    EXPECT_FALSE(clip.AutoCalcColWidth());
    EXPECT_EQ(Copy(), QStringLiteral("ID\tName\t\r\n1\tSmith\t\r\n"));

    clip.SetExportType(etFixed);
    EXPECT_TRUE(clip.AutoCalcColWidth());
    EXPECT_EQ(clip.Spacing(), 2);
    // The number right-justified to its width 2, the text from the left (the last column without
    // blanks after it), two blanks between the columns.
    EXPECT_EQ(Copy(), QStringLiteral("ID  Name\r\n 1  Smith\r\n"));
    clip.SetSpacing(0);
    EXPECT_EQ(Copy(), QStringLiteral("IDName\r\n 1Smith\r\n"));
    clip.SetSpacing(2);

    // A value wider than its column is never cut; the pre-scan fires OnFetchedRecord.
    set.AppendRecord({1234567, QStringLiteral("Li")});
    QList<int> fetched;
    clip.OnFetchedRecord = [&](QObject *, int n) { fetched << n; };
    // The clipboard carries exact values: no format was set.
    EXPECT_EQ(Copy(), QStringLiteral("     ID  Name\r\n      1  Smith\r\n1234567  Li\r\n"));
    EXPECT_EQ(fetched, (QList<int>{1, 2}));

    clip.SetExportType(etSeparated);
    EXPECT_FALSE(clip.AutoCalcColWidth());
    clip.SetSeparator(QLatin1Char(';'));
    EXPECT_EQ(Copy(), QStringLiteral("ID;Name;\r\n1;Smith;\r\n1234567;Li;\r\n"));
}

TEST_F(ClipboardExport, TitleHeaderAndFooter)
{
    clip.SetAllowCaptions(false);
    TStringList empty;
    clip.SetHeader(&empty);
    EXPECT_EQ(Copy(), QStringLiteral("1\tSmith\t\r\n"));

    TStringList header({"Customers"}), footer({"one row", "end"});
    clip.SetHeader(&header);
    clip.SetFooter(&footer);
    clip.SetTitle(QStringLiteral("Title"));
    EXPECT_EQ(Copy(), QStringLiteral("Title\r\nCustomers\r\n\r\n1\tSmith\t\r\none row\r\nend\r\n\r\n"));
}

// A line break or tab inside a value would split its row or shift its columns: it becomes a blank,
// and the run's notes name each cell so changed (in both layouts); a text column stands from the
// left, a number column to the right.
TEST(ClipboardExportCells, ChangedCellsAreNamedAndTextStandsLeft)
{
    DbMemDataSet set;
    set.AddFieldDef(QStringLiteral("Note"), DbFieldType::String, 20);
    set.AddFieldDef(QStringLiteral("Qty"), DbFieldType::Integer);
    set.Open();
    set.AppendRecord({QStringLiteral("two\r\nlines"), 5});
    set.AppendRecord({QStringLiteral("plain"), 12});
    set.AppendRecord({QStringLiteral("tab\there"), 7});
    set.First();
    set.Field(0)->SetDisplayWidth(0);
    set.Field(1)->SetDisplayWidth(0);
    TZorbexClipboard clip;
    clip.SetSeparator(QLatin1Char('\t'));
    clip.SetDataSet(&set);
    const QString note = QStringLiteral(
        "The clipboard's text holds a row a line and its cells apart by a separator, not a line break or tab inside a "
        "value: 2 values of column \u201CNote\u201D (row 1, row 3) are written with a blank for each line break and tab.");

    clip.SetExportType(etFixed);
    clip.Execute();
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QStringLiteral("Note        Qty\r\ntwo lines     5\r\nplain        12\r\ntab here      7\r\n"));
    EXPECT_EQ(clip.Notes(), QStringList{note});

    clip.SetExportType(etSeparated);
    clip.Execute();
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QStringLiteral("Note\tQty\t\r\ntwo lines\t5\t\r\nplain\t12\t\r\ntab here\t7\t\r\n"));
    EXPECT_EQ(clip.Notes(), QStringList{note});
}
