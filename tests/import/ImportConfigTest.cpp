#include "import/Zorbin2Common.h"
#include "platform/ini/IniFile.h"
#include "tests/import/ImportFixtures.h"

#include <gtest/gtest.h>

using namespace tidewell::test;

namespace {

class ImportSettings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (ListImport *i : {&saved, &loaded})
            i->Columns = {QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("price")};
    }

    // Saves `saved` into a fresh file, reads the file back from disk and loads it into `loaded`.
    QStringList RoundTrip()
    {
        const QString path = ScratchDir() + QStringLiteral("/settings-") +
                             QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                             QStringLiteral(".ini");
        QFile::remove(path);
        {
            TMemIniFile ini(path);
            saved.SaveConfiguration(ini);
            ini.UpdateFile();
        }
        TMemIniFile ini(path);
        loaded.LoadConfiguration(ini);
        return ini.Lines();
    }

    ListImport saved;
    ListImport loaded;
};

TEST_F(ImportSettings, SaveAndLoadIntoAFreshComponentGiveEverythingBack)
{
    saved.SetFileName(QStringLiteral("/data/in put.csv"));
    saved.Map().Add(QStringLiteral("id=1"));
    saved.Map().Add(QStringLiteral("name=2;10"));
    TZorbinFormats &f = saved.Formats();
    f.SetDecimalSeparator(QLatin1Char(','));
    f.SetThousandSeparator(QLatin1Char(' '));
    f.SetShortDateFormat(QStringLiteral("dd.MM.yyyy"));
    f.SetLongDateFormat(QStringLiteral("dddd, d MMMM yyyy"));
    f.SetShortTimeFormat(QStringLiteral("HH:mm"));
    f.SetLongTimeFormat(QStringLiteral("HH:mm:ss"));
    f.SetDateSeparator(QLatin1Char('.'));
    f.SetTimeSeparator(QLatin1Char('-'));
    f.BooleanTrue().SetList({QStringLiteral("Yes"), QStringLiteral("1")});
    f.BooleanFalse().SetList({QStringLiteral("No")});
    f.NullValues().SetList({QStringLiteral("Null"), QStringLiteral("NULL"), QString(), QStringLiteral(" padded"),
                            QStringLiteral("a=b"), QStringLiteral("\"quoted\""), QStringLiteral("[x]"), QStringLiteral(";c")});
    TZorbinFieldFormat *ff = saved.FieldFormats().Add();
    ff->FieldName = QStringLiteral("price");
    ff->GeneratorValue = -5;
    ff->GeneratorStep = 3;
    ff->ConstantValue = QStringLiteral("''");
    ff->NullValue = QStringLiteral("n/a");
    ff->DefaultValue = QStringLiteral("0");
    ff->LeftQuote = QStringLiteral(" <");
    ff->RightQuote = QStringLiteral(">");
    ff->QuoteAction = qaRemove;
    ff->CharCase = iccUpperFirstWord;
    ff->CharSet = icsOem;
    ff->Replacements().Add()->TextToFind = QStringLiteral("not stored");
    saved.SetCommitAfterDone(false);
    saved.SetCommitRecCount(250);
    saved.SetImportRecCount(9);
    saved.SetErrorLog(true);
    saved.SetErrorLogFileName(QStringLiteral("logs/err.log"));
    saved.SetRewriteErrorLogFile(false);
    saved.SetShowErrorLog(true);
    saved.SetImportDestination(zidStringGrid);
    saved.SetImportMode(zimDeleteOrInsert);
    saved.KeyColumns().SetList({QStringLiteral("id"), QStringLiteral("name")});
    saved.SetGridCaptionRow(0);
    saved.SetGridStartRow(4);

    loaded.Formats().SetDateSeparator(QLatin1Char('/'));
    loaded.Formats().SetTimeSeparator(QLatin1Char(':'));
    RoundTrip();

    EXPECT_EQ(loaded.FileName(), saved.FileName());
    EXPECT_EQ(loaded.FileNameChanges, 2) << "set through the property";
    EXPECT_EQ(loaded.Map().List(), saved.Map().List());
    const TZorbinFormats &g = loaded.Formats();
    EXPECT_EQ(g.DecimalSeparator(), QLatin1Char(','));
    EXPECT_EQ(g.ThousandSeparator(), QLatin1Char(' ')) << "a blank separator survives";
    EXPECT_EQ(g.ShortDateFormat(), f.ShortDateFormat());
    EXPECT_EQ(g.LongDateFormat(), f.LongDateFormat());
    EXPECT_EQ(g.ShortTimeFormat(), f.ShortTimeFormat());
    EXPECT_EQ(g.LongTimeFormat(), f.LongTimeFormat());
    EXPECT_EQ(g.DateSeparator(), QLatin1Char('/')) << "not part of the file";
    EXPECT_EQ(g.TimeSeparator(), QLatin1Char(':'));
    EXPECT_EQ(g.BooleanTrue().List(), f.BooleanTrue().List());
    EXPECT_EQ(g.BooleanFalse().List(), f.BooleanFalse().List());
    EXPECT_EQ(g.NullValues().List(), f.NullValues().List()) << "every line as it was, case variants and all";
    ASSERT_EQ(loaded.FieldFormats().Count(), 1);
    const TZorbinFieldFormat *lf = loaded.FieldFormats().Items(0);
    EXPECT_EQ(lf->FieldName, QStringLiteral("price"));
    EXPECT_EQ(lf->GeneratorValue, -5);
    EXPECT_EQ(lf->GeneratorStep, 3);
    EXPECT_EQ(lf->ConstantValue, QStringLiteral("''"));
    EXPECT_EQ(lf->NullValue, QStringLiteral("n/a"));
    EXPECT_EQ(lf->DefaultValue, QStringLiteral("0"));
    EXPECT_EQ(lf->LeftQuote, QStringLiteral(" <"));
    EXPECT_EQ(lf->RightQuote, QStringLiteral(">"));
    EXPECT_EQ(lf->QuoteAction, qaRemove);
    EXPECT_EQ(lf->CharCase, iccUpperFirstWord);
    EXPECT_EQ(lf->CharSet, icsOem);
    EXPECT_EQ(lf->Replacements().Count(), 0) << "replacements are not part of the file";
    EXPECT_FALSE(loaded.CommitAfterDone());
    EXPECT_EQ(loaded.CommitRecCount(), 250);
    EXPECT_EQ(loaded.ImportRecCount(), 9);
    EXPECT_TRUE(loaded.ErrorLog());
    EXPECT_EQ(loaded.ErrorLogFileName(), QStringLiteral("logs/err.log"));
    EXPECT_FALSE(loaded.RewriteErrorLogFile());
    EXPECT_TRUE(loaded.ShowErrorLog());
    EXPECT_EQ(loaded.ImportDestination(), zidStringGrid);
    EXPECT_EQ(loaded.ImportMode(), zimDeleteOrInsert);
    EXPECT_EQ(loaded.KeyColumns().List(), saved.KeyColumns().List());
    EXPECT_EQ(loaded.GridCaptionRow(), 0);
    EXPECT_EQ(loaded.GridStartRow(), 4);
}

TEST_F(ImportSettings, FileLayoutAsOtherProgramsReadIt)
{
    saved.Map().Add(QStringLiteral("id=1"));
    saved.Formats().SetThousandSeparator(QLatin1Char('\''));
    saved.Formats().SetDecimalSeparator(QLatin1Char('.'));
    saved.Formats().BooleanTrue().SetList({QStringLiteral("Yes"), QStringLiteral("1")});
    const QStringList lines = RoundTrip();
    const auto section = [&](const QString &name) {
        QStringList out;
        qsizetype i = lines.indexOf(QLatin1Char('[') + name + QLatin1Char(']'));
        while (i >= 0 && ++i < lines.size() && !lines[i].isEmpty())
            out << lines[i];
        return out;
    };
    EXPECT_EQ(section(QStringLiteral("BOOLEAN_TRUE")), QStringList({QStringLiteral("Yes="), QStringLiteral("1=")}));
    EXPECT_EQ(section(QStringLiteral("MAP")), QStringList({QStringLiteral("id=1")}));
    EXPECT_TRUE(section(QStringLiteral("BASE_FORMATS")).contains(QStringLiteral("ThousandSeparator='")));
    EXPECT_TRUE(section(QStringLiteral("BASE")).contains(QStringLiteral("EnableErrorLog=0")));
    EXPECT_TRUE(section(QStringLiteral("BASE")).contains(QStringLiteral("ImportMode=0")));
}

TEST_F(ImportSettings, FieldFormatsFollowTheDestinationsColumns)
{
    // A section for a name that is no column, and one for a column of a removed format.
    TZorbinFieldFormat *blank = saved.FieldFormats().Add();
    blank->FieldName = QStringLiteral("  ");
    blank->ConstantValue = QStringLiteral("x");
    TZorbinFieldFormat *price = saved.FieldFormats().Add();
    price->FieldName = QStringLiteral("price");
    price->CharCase = iccUpper;
    const QString path = ScratchDir() + QStringLiteral("/formats.ini");
    QFile::remove(path);
    TMemIniFile ini(path);
    ini.WriteInteger(QStringLiteral("DATA_FORMATS_ghost"), QStringLiteral("CharCase"), 1);
    ini.WriteInteger(QStringLiteral("DATA_FORMATS_name"), QStringLiteral("CharCase"), 2);
    saved.SaveConfiguration(ini);
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("DATA_FORMATS_  ")));
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("DATA_FORMATS_name"))) << "a removed format stays removed";

    ini.WriteInteger(QStringLiteral("DATA_FORMATS_ghost"), QStringLiteral("CharCase"), 1);
    ini.WriteString(QStringLiteral("DATA_FORMATS_NAME"), QStringLiteral("NullValue"), QStringLiteral("-"));
    loaded.LoadConfiguration(ini);
    ASSERT_EQ(loaded.FieldFormats().Count(), 2);
    EXPECT_EQ(loaded.FieldFormats().Items(0)->FieldName, QStringLiteral("name"));
    EXPECT_EQ(loaded.FieldFormats().Items(0)->NullValue, QStringLiteral("-"));
    EXPECT_EQ(loaded.FieldFormats().Items(1)->FieldName, QStringLiteral("price"));

    // The destination in effect before the file's own is read: a user-defined one has no columns.
    ListImport userDefined;
    userDefined.SetImportDestination(zidUserDefined);
    userDefined.LoadConfiguration(ini);
    EXPECT_EQ(userDefined.FieldFormats().Count(), 0);
    EXPECT_EQ(userDefined.ImportDestination(), zidDataSet) << "then the file's destination is read";
}

TEST_F(ImportSettings, MissingOrBadValuesGiveTheDefaults)
{
    const QString path = ScratchDir() + QStringLiteral("/bad.ini");
    QFile::remove(path);
    TMemIniFile ini(path);
    ini.SetLines({QStringLiteral("[BASE]"), QStringLiteral("CommitRecCount=many"), QStringLiteral("ImportMode=9"),
                  QStringLiteral("ImportDestination=4"), QStringLiteral("ShowErrorLog=7"), QStringLiteral("[MAP]"),
                  QStringLiteral("id=1"), QStringLiteral("name="), QStringLiteral("[BASE_FORMATS]"),
                  QStringLiteral("DecimalSeparator="), QStringLiteral("ThousandSeparator=#160"),
                  QStringLiteral("[DATA_FORMATS_id]"), QStringLiteral("CharSet=3"), QStringLiteral("QuoteAction=2"),
                  QStringLiteral("GeneratorStep=x")});
    loaded.Formats().SetDecimalSeparator(QLatin1Char('!'));
    loaded.SetImportMode(zimUpdate);
    loaded.LoadConfiguration(ini);
    EXPECT_EQ(loaded.CommitRecCount(), 100);
    EXPECT_EQ(loaded.ImportMode(), zimInsertAll) << "out of range: the default";
    EXPECT_EQ(loaded.ImportDestination(), zidUserDefined);
    EXPECT_TRUE(loaded.ShowErrorLog());
    EXPECT_EQ(loaded.Map().List(), QStringList({QStringLiteral("id=1")})) << "a key without value adds no line";
    EXPECT_EQ(loaded.Formats().DecimalSeparator(), QLatin1Char('!')) << "an empty separator keeps the current one";
    EXPECT_EQ(loaded.Formats().ThousandSeparator(), QChar(0xA0));
    EXPECT_TRUE(loaded.Formats().BooleanTrue().List().isEmpty()) << "a missing list section is an empty list";
    ASSERT_EQ(loaded.FieldFormats().Count(), 1);
    EXPECT_EQ(loaded.FieldFormats().Items(0)->CharSet, icsNone);
    EXPECT_EQ(loaded.FieldFormats().Items(0)->QuoteAction, qaRemove);
    EXPECT_EQ(loaded.FieldFormats().Items(0)->GeneratorStep, 0);
    EXPECT_EQ(loaded.KeyColumns().Count(), 0);
    EXPECT_EQ(loaded.GridStartRow(), -1);
}

TEST(ImportCommon, EraseAllSections)
{
    TMemIniFile ini(ScratchDir() + QStringLiteral("/erase.ini"));
    ini.WriteString(QStringLiteral("a"), QStringLiteral("k"), QStringLiteral("v"));
    ini.WriteString(QStringLiteral("b"), QStringLiteral("k"), QStringLiteral("v"));
    EraseAllSections(ini);
    EXPECT_TRUE(ini.Lines().isEmpty());
}

} // namespace
