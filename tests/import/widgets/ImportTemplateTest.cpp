// The import wizard's templates: what a save writes, that a load into a fresh wizard gives the same
// file back, and that a damaged file changes nothing.
#include "WizardFixture.h"

#include "import/XLSMapParser.h"
#include "import/Zorbin2Formats.h"
#include "import/widgets/Zorbin2TXTView.h"
#include "platform/classes/RadioGroup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QPlainTextEdit>
#include <QSpinBox>

namespace {

// Takes the length from the array type, less the closing NUL, so a NUL inside the literal
// survives: "ab" has N = 3 and gives two bytes. A plain const char * conversion would stop at the
// first NUL and cut the FileName=a\0b case short.
template <size_t N>
QByteArray Bytes(const char (&Text)[N])
{
    return QByteArray(Text, qsizetype(N - 1));
}

// A file that can't be opened reads as empty, just like an empty one.
QByteArray ReadAll(const QString &Path)
{
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The table has three fields, and the tests address them by row in the wizard's lists: 0 is id, 1
// is name, 2 is note.
struct TemplateWizard : TImportWizardFixture {
    TemplateWizard()
        : TImportWizardFixture({{"id", DbFieldType::Integer}, {"name", DbFieldType::String, 40}, {"note", DbFieldType::Memo}})
    {
    }
    // Saves, loads into a fresh wizard over the same table, and saves that one: both files.
    std::pair<QByteArray, QByteArray> RoundTrip()
    {
        const QString first = Dir.filePath(QStringLiteral("first.imp"));
        const QString second = Dir.filePath(QStringLiteral("second.imp"));
        W.SaveTemplate(first);
        // The second wizard shares no state with W, so the second file can hold only what the load
        // restored from the first, plus defaults. A changed setting that is saved but not loaded
        // makes the two files differ.
        TemplateWizard fresh;
        fresh.W.LoadTemplate(first);
        fresh.W.SaveTemplate(second);
        return {ReadAll(first), ReadAll(second)};
    }
};

// Each source type: save, load into a fresh wizard, save again gives the same bytes; the sections
// are those of the type.
TEST(ImportTemplate, EachTypeRoundTrips)
{
    // Sections lists the type's own sections in the order the file must have them. Set moves
    // settings of that type away from their initial values, so that the round trip has something
    // to lose.
    struct Case {
        int Type;
        const char *Sections;
        std::function<void(TemplateWizard &)> Set;
    };
    const Case cases[] = {
        {3, "CSV_MAP,CSV_OPTIONS",
         [](TemplateWizard &t) {
             t.W.SetCSVDelimiter(QLatin1Char('\t'));
             // Column 1 holds the source column: id takes the second, note the first, and name
             // stays unmapped.
             t.W.lstCSVFields->topLevelItem(0)->setText(1, QStringLiteral("2"));
             t.W.lstCSVFields->topLevelItem(2)->setText(1, QStringLiteral("1"));
             t.W.edCSVSkip->setValue(2);
         }},
        {2, "TXT_MAP,ASCII_OPTIONS",
         [](TemplateWizard &t) {
             // Column 1 is the position and column 2 the size, so name starts at 3 and is 7 wide.
             t.W.lstTXTFields->topLevelItem(1)->setText(1, QStringLiteral("3"));
             t.W.lstTXTFields->topLevelItem(1)->setText(2, QStringLiteral("7"));
             // Position without a size makes no line.
             t.W.lstTXTFields->topLevelItem(2)->setText(1, QStringLiteral("3"));
             t.W.edTXTSkip->setValue(5);
         }},
        {0, "XLS_MAP,XLS_OPTIONS",
         [](TemplateWizard &t) {
             // Ranges as text: no workbook is open.
             XLSFile::TMapRow *ranges = t.W.XLSFieldRanges(1);
             // The row's workbook pointer is kept here, cleared while the text is set, and put
             // back afterwards, so the row ends up attached as it was.
             XLSFile::TxlsFile *book = ranges->XLSFile();
             ranges->SetXLSFile(nullptr);
             ranges->SetAsString(QStringLiteral("B1-B10"));
             ranges->SetXLSFile(book);
             t.W.edXLSSkipRows->setValue(1);
         }},
        {1, "DBF_OPTIONS,DBF_MAP",
         [](TemplateWizard &t) {
             // The tree passed as parent takes ownership of the new item, so nothing here deletes
             // it.
             new QTreeWidgetItem(t.W.DBFPage.lstMap, {QStringLiteral("name"), QStringLiteral("="), QStringLiteral("NAME")});
             t.W.chDBFSkipDeleted->setChecked(false);
             // setChecked() doesn't emit clicked(), so the click handler is called by hand.
             t.W.chDBFSkipDeletedClick(t.W.chDBFSkipDeleted);
         }},
        {5, "XML_MAP",
         [](TemplateWizard &t) {
             new QTreeWidgetItem(t.W.XMLPage.lstMap, {QStringLiteral("id"), QStringLiteral("="), QStringLiteral("ID")});
         }},
        {4, "ACCESS_OPTIONS,ACCESS_SQL,ACCESS_MAP",
         [](TemplateWizard &t) {
             t.W.SetAccessSourceType(1);
             // Two lines, so that the query takes more than one entry in its section.
             t.W.memAccessSQL->setPlainText(QStringLiteral("select *\nfrom [Fruit]"));
             new QTreeWidgetItem(t.W.AccessPage.lstMap, {QStringLiteral("name"), QStringLiteral("="), QStringLiteral("Name")});
         }},
    };
    for (const Case &c : cases) {
        TemplateWizard t;
        t.W.SetImportType(c.Type);
        // The test creates no such file: saving and loading a template must work without the
        // source being there.
        t.W.SetFileName(t.Dir.filePath(QStringLiteral("source.data")));
        c.Set(t);
        const auto [first, second] = t.RoundTrip();
        EXPECT_EQ(first, second) << c.Type;
        QStringList sections;
        // Splitting at the line feed leaves the carriage return on the line; trimmed() drops it,
        // then the brackets are cut off: "[CSV_MAP]\r" becomes CSV_MAP.
        for (const QByteArray &line : first.split('\n'))
            if (line.startsWith('['))
                sections << QString::fromUtf8(line.trimmed().mid(1).chopped(1));
        // Drops the first section and the last six, and compares what is left. For CSV the file
        // must have nine sections: mid(1, 2) leaves CSV_MAP and CSV_OPTIONS. A new section common
        // to the types changes the 7.
        EXPECT_EQ(sections.mid(1, sections.size() - 7).join(QLatin1Char(',')), QLatin1String(c.Sections))
            << sections.join(QLatin1Char(',')).toStdString();
    }
}

// An Access query whose last lines are empty saves them, and they come back: a second save gives
// the same bytes.
TEST(ImportTemplate, AccessQueryLinesRoundTripWithEmptyLastLines)
{
    // Texts that a reader could shorten by dropping trailing empty lines. "\n" is two empty lines
    // and nothing else.
    for (const char *text : {"select *\n\n", "\n", "\n\n", "select *\n\nfrom t\n\n\n"}) {
        SCOPED_TRACE(text);
        TemplateWizard t;
        t.W.SetImportType(4);
        t.W.SetFileName(t.Dir.filePath(QStringLiteral("source.mdb")));
        t.W.SetAccessSourceType(1);
        t.W.memAccessSQL->setPlainText(QString::fromLatin1(text));
        const auto [first, second] = t.RoundTrip();
        EXPECT_EQ(first, second);
        // Equal files alone would also pass if the query were left out of both, so the first
        // line's key must be there, even when that line is empty.
        EXPECT_TRUE(first.contains("Line_0=")) << first.toStdString();
    }
}

// What the file holds for characters, formats, lists, replacements and keys.
TEST(ImportTemplate, SavedValues)
{
    TemplateWizard t;
    t.W.SetImportType(3);
    t.W.SetFileName(t.Dir.filePath(QStringLiteral("data.csv")));
    t.W.SetCSVDelimiter(QLatin1Char('\t'));
    // A space and a character beyond ASCII are both written as their decimal code: 0xB7 is 183, so
    // #183.
    t.W.SetThousandSeparator(QLatin1Char(' '));
    t.W.SetDecimalSeparator(QChar(0xB7));
    t.W.memBoolTrue->setPlainText(QStringLiteral("Yes\nyes"));
    // The empty first line is itself one of the null values. It is written as a quoted empty key,
    // which keeps it distinct from no entry.
    t.W.memNullValues->setPlainText(QStringLiteral("\nNULL"));
    TZorbinFieldFormat *id = t.W.FieldFormatOf(t.W.lstFormatFields->topLevelItem(0));
    id->GeneratorValue = 10;
    id->GeneratorStep = 5;
    // This replacement has only a text to find; the check further down expects no replacement
    // section for id.
    id->Replacements().Add()->TextToFind = QStringLiteral("x");
    TZorbinFieldFormat *name = t.W.FieldFormatOf(t.W.lstFormatFields->topLevelItem(1));
    name->CharCase = iccUpper;
    TZorbinReplacement *blank = name->Replacements().Add();
    // Bare, a single space would be lost to trimming, so the file must hold it in quotes. The
    // quotes inside the other text are doubled within the enclosing pair.
    blank->TextToFind = QStringLiteral(" ");
    blank->ReplaceWith = QStringLiteral("\"q\"");
    blank->IgnoreCase = true;
    // Not the table's order, so the checks show that the chosen order of the key columns is kept.
    t.W.FillKeyColumns({QStringLiteral("name"), QStringLiteral("id")});
    const QString path = t.Dir.filePath(QStringLiteral("t.imp"));
    // An older template's sections go.
    tidewell::test::WriteBytes(path, "[OLD]\r\nkey=1\r\n");
    t.W.SaveTemplate(path);
    const QString text = QString::fromUtf8(ReadAll(path));
    // Neighbouring literals without a comma join into one string. The long one therefore also
    // fixes the order of the sections, the blank line between them, and that untouched settings
    // get no line: name has only CharCase.
    for (const char *expected :
         {"[FIRST_STEP]\r\nImportType=3\r\nFileName=", "Delimiter=#9\r\n", "ThousandSeparator=#32\r\n",
          "DecimalSeparator=#183\r\n", "[BOOLEAN_TRUE]\r\nYes=\r\nyes=\r\n", "[NULL_VALUES]\r\n\"\"=\r\nNULL=\r\n",
          "[DATA_FORMATS_ID]\r\nGeneratorValue=10\r\nGeneratorStep=5\r\n\r\n[DATA_FORMATS_NAME]\r\nCharCase=1\r\n\r\n"
          "[REPLACEMENTS_NAME_0]\r\nTextToFind=\" \"\r\nReplaceWith=\"\"\"q\"\"\"\r\nIgnoreCase=1\r\n",
          "[KeyColumns]\r\nname=\r\nid=\r\n"})
        EXPECT_TRUE(text.contains(QLatin1String(expected))) << expected << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains(QLatin1String("[OLD]")));
    EXPECT_FALSE(text.contains(QLatin1String("REPLACEMENTS_ID")));

    // Loading gives the values back, and loading twice is loading once.
    TemplateWizard fresh;
    fresh.W.LoadTemplate(path);
    // The second load must replace the lists, not append to them; otherwise the replacement count
    // below would be 2 and the null values would repeat.
    fresh.W.LoadTemplate(path);
    EXPECT_EQ(fresh.W.CSVDelimiter(), QLatin1Char('\t'));
    EXPECT_EQ(fresh.W.ThousandSeparator, QLatin1Char(' '));
    EXPECT_EQ(fresh.W.DecimalSeparator, QChar(0xB7));
    EXPECT_EQ(fresh.W.memNullValues->toPlainText(), QStringLiteral("\nNULL"));
    EXPECT_EQ(fresh.W.memBoolTrue->toPlainText(), QStringLiteral("Yes\nyes"));
    const TZorbinFieldFormat *loaded = fresh.W.FieldFormatOf(fresh.W.lstFormatFields->topLevelItem(1));
    // An assertion that ends the test, since Items(0) below needs an entry to exist.
    ASSERT_EQ(loaded->Replacements().Count(), 1);
    EXPECT_EQ(loaded->Replacements().Items(0)->TextToFind, QStringLiteral(" "));
    EXPECT_EQ(loaded->Replacements().Items(0)->ReplaceWith, QStringLiteral("\"q\""));
    EXPECT_EQ(fresh.W.SelectedKeyColumns(), (QStringList{QStringLiteral("name"), QStringLiteral("id")}));
}

// Loading: the type before the file name, ACCESS_SQL in file order, a missing file, and the
// defaults of a nearly empty file.
TEST(ImportTemplate, LoadCases)
{
    TemplateWizard t;
    const QString csv = t.Dir.filePath(QStringLiteral("c.imp"));
    tidewell::test::WriteBytes(csv, "[FIRST_STEP]\r\nImportType=3\r\nFileName=/data/data.txt\r\n");
    t.W.LoadTemplate(csv);
    // The type from the file stands, although the file name ends in .txt rather than .csv.
    EXPECT_EQ(t.W.ImportType(), 3);
    EXPECT_EQ(t.W.FileName(), QStringLiteral("/data/data.txt"));
    // The template has only its first section, so this and the next three values are defaults.
    EXPECT_EQ(t.W.CommitRecCount, 100);
    EXPECT_TRUE(t.W.CommitAfterDone);
    EXPECT_FALSE(t.W.EnableSQLLog);
    EXPECT_TRUE(t.W.SQLLogFileName.endsWith(QLatin1String("/importlog.sql")));

    const QString access = t.Dir.filePath(QStringLiteral("a.imp"));
    // Line_1 stands before Line_0 on purpose: the query is put together in file order, and the
    // numbers in the keys don't sort it.
    tidewell::test::WriteBytes(access, "[FIRST_STEP]\r\nImportType=4\r\nFileName=/nowhere/f.mdb\r\n[ACCESS_OPTIONS]\r\n"
                                       "SourceType=1\r\n[ACCESS_SQL]\r\nLine_1=from t\r\nLine_0=select *\r\n");
    // Loaded into the wizard that already holds the CSV template, so the type also has to change
    // from 3 to 4.
    t.W.LoadTemplate(access);
    EXPECT_EQ(t.W.memAccessSQL->toPlainText(), QStringLiteral("from t\nselect *"));
    EXPECT_TRUE(t.Errors.isEmpty()) << "a missing database is reported at Next";

    EXPECT_THROW(t.W.LoadTemplate(t.Dir.filePath(QStringLiteral("none.imp"))), EZorbinError);
}

// A damaged file is refused whole, with the file, section and key named; the wizard is unchanged.
TEST(ImportTemplate, DamagedFilesChangeNothing)
{
    // The bad values are a position that isn't a number, a missing size, an empty range between
    // two semicolons, an import type and a character case out of range, a negative count, a word
    // for a number, and a NUL inside a file name.
    const struct {
        // A QByteArray rather than a C string, because the last case holds a NUL.
        QByteArray Text;
        const char *Named;
    } cases[] = {
        {Bytes("[FIRST_STEP]\r\nImportType=2\r\n[TXT_MAP]\r\nname=x;3\r\n"), "[TXT_MAP], key \"name\""},
        {Bytes("[FIRST_STEP]\r\nImportType=2\r\n[TXT_MAP]\r\nname=3\r\n"), "[TXT_MAP], key \"name\""},
        {Bytes("[FIRST_STEP]\r\nImportType=0\r\n[XLS_MAP]\r\nname=A1;;B1\r\n"), "[XLS_MAP], key \"name\""},
        {Bytes("[FIRST_STEP]\r\nImportType=7\r\n"), "[FIRST_STEP], key \"ImportType\""},
        {Bytes("[FIRST_STEP]\r\nImportType=3\r\n[DATA_FORMATS_NAME]\r\nCharCase=5\r\n"),
         "[DATA_FORMATS_NAME], key \"CharCase\""},
        {Bytes("[FIRST_STEP]\r\nImportType=3\r\n[CSV_OPTIONS]\r\nSkipLines=-1\r\n"), "[CSV_OPTIONS], key \"SkipLines\""},
        {Bytes("[LAST_STEP]\r\nCommitRecCount=many\r\n"), "[LAST_STEP], key \"CommitRecCount\""},
        {Bytes("[FIRST_STEP]\r\nImportType=3\r\nFileName=a\0b\r\n"), "[FIRST_STEP], key \"FileName\""},
    };
    for (const auto &c : cases) {
        TemplateWizard t;
        t.W.SetImportType(3);
        // Gives the wizard a state of its own, so a load that reset it to defaults would show as
        // well.
        t.W.SetFileName(t.Dir.filePath(QStringLiteral("keep.csv")));
        const QString before = t.Dir.filePath(QStringLiteral("before.imp"));
        // The saved file serves as the snapshot of the wizard: it is compared with a second save
        // after the failed load.
        t.W.SaveTemplate(before);
        const QString bad = t.Dir.filePath(QStringLiteral("bad.imp"));
        tidewell::test::WriteBytes(bad, c.Text);
        try {
            t.W.LoadTemplate(bad);
            // Reached only if the load didn't throw. A try block is used instead of EXPECT_THROW
            // because the message has to be examined.
            ADD_FAILURE() << c.Text.constData();
        } catch (const EZorbinError &e) {
            EXPECT_TRUE(e.Message().contains(bad)) << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains(QLatin1String(c.Named))) << e.Message().toStdString();
        }
        const QString after = t.Dir.filePath(QStringLiteral("after.imp"));
        t.W.SaveTemplate(after);
        // Catches a load that applies values as it reads. In the first case ImportType=2 is valid
        // and comes before the bad line; had it been applied, this file would say 2 instead of 3.
        EXPECT_EQ(ReadAll(before), ReadAll(after)) << c.Named;
    }

    TemplateWizard t;
    const QString big = t.Dir.filePath(QStringLiteral("big.imp"));
    // A 14-byte header and 16,777,216 semicolons make a file just over 16 MiB, which the load must
    // refuse with an exception.
    tidewell::test::WriteBytes(big, "[FIRST_STEP]\r\n" + QByteArray(16 * 1024 * 1024, ';'));
    EXPECT_THROW(t.W.LoadTemplate(big), EZorbinError);
}

} // namespace
