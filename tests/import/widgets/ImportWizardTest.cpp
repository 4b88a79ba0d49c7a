// The import wizard: source types and steps, the file and delimiter settings, what stops a step,
// and the previews of every kind of source.
#include "import/ADO_Zorbin2Access.h"
#include "import/XLSFile.h"
#include "import/XLSMapParser.h"
#include "import/Zorbin2Common.h"
#include "import/ZorbinTextReader.h"
#include "import/widgets/ImportF.h"
#include "import/widgets/InfoPanel.h"
#include "import/widgets/Zorbin2TXTView.h"
#include "kit/SoExpertTree.h"
#include "kit/SoGrids.h"
#include "kit/SohoBtns.h"
#include "import/Zorbin2ASCII.h"
#include "import/Zorbin2DBF.h"
#include "import/Zorbin2XLS.h"
#include "import/Zorbin2XML.h"
#include "platform/classes/RadioGroup.h"
#include "shell/RegControls.h"
#include "shell/QLocal.h"
#include <QHash>
#include <QScreen>
#include "platform/classes/Application.h"
#include "platform/db/DbMemDataSet.h"
#include "tests/support/AccessFixture.h"
#include "TestSourceDir.h"
#include "tests/support/TestSupport.h"

#include "../ReaderFixtures.h"
#include "WizardFixture.h"

#include "tests/kit/ModalDriver.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QStandardPaths>
#include <QTreeWidget>
#include <cstring>
#include <gtest/gtest.h>


namespace {

using tidewell::test::WriteBytes;

// A wizard on screen over an open table of three fields.
struct Wizard : TImportWizardFixture {
    // The braces give name, type and, for the string field, size. Tests rely on this order: row 0
    // of a destination list is id, row 1 is name and row 2 is price.
    Wizard()
        : TImportWizardFixture({{"id", DbFieldType::Integer}, {"name", DbFieldType::String, 20},
                                {"price", DbFieldType::Float}})
    {
    }
};

// Builds Count records numbered from 1, each ended by CR LF. Two are special and depend on Count
// reaching them: record 3 has a quoted line break, so it takes two physical lines, and record 21
// has a fourth field and the longest text. A Count of 0 gives an empty array.
QByteArray CSVRecords(int Count)
{
    QByteArray bytes;
    for (int i = 1; i <= Count; ++i) {
        if (i == 3)
            bytes += "3,\"two\r\nlines\",x\r\n";
        else if (i == 21)
            bytes += "21,the twenty-first record is the longest,y,extra\r\n";
        else
            bytes += QByteArray::number(i) + ",n" + QByteArray::number(i) + ",v\r\n";
    }
    return bytes;
}

} // namespace

TEST(ImportWizard, StartsWithTheFormDefaults)
{
    Wizard t;
    TfmImportWizard &w = t.W;
    EXPECT_EQ(w.ImportType(), 0);
    EXPECT_TRUE(w.raXLS->isChecked());
    EXPECT_EQ(w.Step(), 0);
    EXPECT_EQ(w.pcWizard->currentWidget(), w.tsImportType);
    EXPECT_EQ(w.ExpertTree->ItemList(), (QStringList{"Source Preferences", "Import Data", "Formats", "Import Options"}));
    EXPECT_EQ(w.odSourceFileName.Filter, "Microsoft Excel files (*.xls)|*.xls|All files (*.*)|*.*");
    EXPECT_EQ(w.windowTitle(), "Import Data Wizard");
    EXPECT_TRUE(w.NeedReloadSource);
    EXPECT_TRUE(w.NeedReloadAccess);
    EXPECT_TRUE(w.SkipDeleted);
    // The memos are expected to start with lower-case words, while the import components checked
    // further down hold "True" in their own formats. The two are separate settings at this point.
    EXPECT_EQ(w.memBoolTrue->toPlainText(), "true");
    EXPECT_EQ(w.memBoolFalse->toPlainText(), "false");
    // The import components' own null text.
    EXPECT_EQ(w.memNullValues->toPlainText(), "Null");
    EXPECT_EQ(w.TextEncoding(), "UTF-8");
    EXPECT_EQ(w.cbTextEncoding->currentText(), "UTF-8");
    EXPECT_FALSE(w.cbTextEncoding->isEnabled()) << "an Excel source has no character set to choose";
    EXPECT_TRUE(w.chCommitAfterDone->isChecked());
    EXPECT_EQ(w.edCommitRecCount->value(), 100);
    EXPECT_TRUE(w.chImportAllRecords->isChecked());
    EXPECT_FALSE(w.edImportRecCount->isEnabled());
    EXPECT_FALSE(w.edSQLLogFileName->isEnabled());
    EXPECT_TRUE(w.SQLLogFileName.endsWith("/importlog.sql"));
    EXPECT_EQ(w.rgImportMode->ItemIndex(), 0);
    EXPECT_EQ(w.rgAddType->ItemIndex(), 1);
    // The expected formats are read from the running locale instead of being written as literals,
    // so the test holds on a machine with other regional settings.
    const TFormatSettings locale = TFormatSettings::Current();
    EXPECT_EQ(w.ShortDateFormat, locale.ShortDateFormat);
    EXPECT_EQ(w.DecimalSeparator, locale.DecimalSeparator);
    // The five components have different pointer types, so a bare braced list would not deduce.
    // Naming the base class in the initializer_list lets one loop check them all.
    for (TZorbin2 *c : std::initializer_list<TZorbin2 *>{w.impXLS, w.impDBF, w.impASCII, w.impAccess, w.impXML}) {
        EXPECT_EQ(c->Formats().BooleanTrue().Text().trimmed(), "True");
        EXPECT_EQ(c->Formats().NullValues().Text().trimmed(), "Null");
        EXPECT_EQ(c->ErrorLogFileName(), "error.log");
        EXPECT_EQ(c->AddType(), zatInsert);
    }
    // Every destination list holds the table's fields, the first one selected.
    for (QTreeWidget *list : {w.lstXLSFields, w.lstTXTFields, w.lstCSVFields, w.DBFPage.lstDataSet,
                              w.XMLPage.lstDataSet, w.AccessPage.lstDataSet, w.lstFormatFields, w.lstAvailableColumns}) {
        EXPECT_EQ(t.Items(list), (QStringList{"id", "name", "price"})) << list->objectName().toStdString();
        EXPECT_TRUE(list->topLevelItem(0)->isSelected());
    }
    EXPECT_FALSE(w.buNext->isEnabled()) << "no file yet";
    EXPECT_FALSE(w.buBack->isEnabled());
    EXPECT_FALSE(w.buFinish->isEnabled());
    EXPECT_TRUE(w.buLoadTemplate->isEnabled()) << "a template loads on the first step";
    EXPECT_TRUE(w.buSaveTemplate->isEnabled());
}

// Walks four source types from the first page to the last and back, checking the buttons at each
// stop. Access is not in the table because it has one step more, and its pages are checked in
// tests of their own.
TEST(ImportWizard, EachTypeLeadsThroughItsPages)
{
    const char *csv = "1,a,2.5\r\n";
    struct Case {
        const char *Radio;
        const char *File;
        std::vector<const char *> Pages;
    };
    // Pages is indexed by step number, so Pages[1] is the page where fields are mapped, and the
    // last two entries are the same for each type.
    const Case cases[] = {
        {"raCSV", "s.csv", {"tsImportType", "tsCSVOptions", "tsFormats", "tsImportOptions"}},
        {"raTXT", "s.txt", {"tsImportType", "tsTXTOptions", "tsFormats", "tsImportOptions"}},
        {"raXML", "s.xml", {"tsImportType", "tsXMLOptions", "tsFormats", "tsImportOptions"}},
        {"raDBF", "s.dbf", {"tsImportType", "tsDBFOptions", "tsFormats", "tsImportOptions"}},
    };
    const QByteArray xml = "<?xml version=\"1.0\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
                           "<FIELD attrname=\"a\" fieldtype=\"string\" WIDTH=\"5\"/></FIELDS></METADATA>"
                           "<ROWDATA><ROW a=\"1\"/></ROWDATA></DATAPACKET>";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Radio);
        Wizard t;
        TfmImportWizard &w = t.W;
        // The run handler does nothing, since the test checks when Finish becomes available but
        // does not press it. UpdateButtons then works out the button states with the handler in
        // place.
        w.OnRun = [](TfmImportWizard *) {};
        w.UpdateButtons();
        QString path;
        // The DBF source comes from the prepared fixture folder. The others are small texts
        // written on the spot, with the CSV and TXT cases sharing the same bytes.
        if (QByteArray(c.File).endsWith(".dbf"))
            path = tidewell::test::WrittenSources().Folder + "/db3.dbf";
        else
            path = t.Write(c.File, QByteArray(c.File).endsWith(".xml") ? xml : QByteArray(csv));
        // The type is chosen before the file is typed. Choosing a type afterwards rewrites the
        // extension of the name already there, as orders.xls becomes orders.csv in
        // FileNameAndTypeFollowEachOther, and the wizard could then look for a file that was not
        // written.
        t.Choose(w.findChild<QRadioButton *>(c.Radio));
        t.TypeFile(path);
        ASSERT_TRUE(w.buNext->isEnabled());
        t.Next();
        ASSERT_TRUE(t.Errors.isEmpty()) << t.Errors.join("; ").toStdString();
        EXPECT_EQ(w.Step(), 1);
        EXPECT_EQ(w.pcWizard->currentWidget()->objectName(), c.Pages[1]);
        EXPECT_FALSE(w.buNext->isEnabled()) << "nothing mapped yet";
        EXPECT_TRUE(w.buBack->isEnabled());
        // One tip panel serves several pages: it is reparented to the page being shown, so its
        // parent is compared with the current page.
        EXPECT_TRUE(w.TipPanel->isVisible());
        EXPECT_EQ(w.TipPanel->parentWidget(), w.pcWizard->currentWidget());
        if (w.pcWizard->currentWidget() == w.tsXMLOptions || w.pcWizard->currentWidget() == w.tsDBFOptions)
            EXPECT_EQ(w.TipPanel->Caption(),
                      QStringLiteral("Click the \"Add\" button to set the accordance between the imported column and "
                                     "the table field or click the \"Remove\" button to remove one."));
        // Map one field the way the page keeps it.
        if (w.pcWizard->currentWidget() == w.tsCSVOptions)
            w.lstCSVFields->topLevelItem(0)->setText(1, "1");
        else if (w.pcWizard->currentWidget() == w.tsTXTOptions)
            w.lstTXTFields->topLevelItem(0)->setText(2, "3");
        else {
            // The XML and DBF pages keep the mapping as rows of a separate list, with the table
            // field first and the source field last. The CSV and TXT pages above write into a
            // column of the destination list instead.
            QTreeWidget *map = w.pcWizard->currentWidget() == w.tsXMLOptions ? w.XMLPage.lstMap : w.DBFPage.lstMap;
            new QTreeWidgetItem(map, {"id", "=", "x"});
        }
        // The mapping was put straight into the lists, past the page's own buttons, so the states
        // of Next and Finish have to be worked out again here.
        w.UpdateButtons();
        ASSERT_TRUE(w.buNext->isEnabled());
        // Finish is checked before each press of Next, so the loop covers steps 1 and 2. With step
        // = 2 the check runs on the mapping page, with step = 3 on the formats page, and the loop
        // ends on the options page, where Finish must be enabled.
        for (int step = 2; step <= 3; ++step) {
            EXPECT_FALSE(w.buFinish->isEnabled()) << step;
            t.Next();
            EXPECT_EQ(w.Step(), step);
            EXPECT_EQ(w.pcWizard->currentWidget()->objectName(), c.Pages[size_t(step)]);
        }
        EXPECT_TRUE(w.buFinish->isEnabled());
        EXPECT_FALSE(w.buNext->isEnabled());
        t.Back();
        EXPECT_EQ(w.Step(), 2);
        EXPECT_FALSE(w.buFinish->isEnabled());
        EXPECT_TRUE(w.buNext->isEnabled()) << "the formats need nothing";
        t.Back();
        t.Back();
        EXPECT_EQ(w.Step(), 0);
        EXPECT_FALSE(w.buBack->isEnabled());
    }
}

// Access puts a page for the table or query in front of the mapping page, so every later page
// moves up by one: the import options are step 4 here and step 3 for the other types. Going back
// to TXT must take the extra step out again.
TEST(ImportWizard, AccessAddsTheSourceStep)
{
    Wizard t;
    TfmImportWizard &w = t.W;
    t.Choose(w.raAccess);
    EXPECT_EQ(w.ImportType(), 4);
    EXPECT_EQ(w.ExpertTree->ItemList(),
              (QStringList{"Source Preferences", "Select Source", "Import Data", "Formats", "Import Options"}));
    EXPECT_EQ(w.PageOfStep(1), w.tsAccessSource);
    EXPECT_EQ(w.PageOfStep(2), w.tsAccessOptions);
    EXPECT_EQ(w.PageOfStep(4), w.tsImportOptions);
    t.Choose(w.raTXT);
    EXPECT_EQ(w.ImportType(), 2);
    EXPECT_EQ(w.ExpertTree->ItemList(), (QStringList{"Source Preferences", "Import Data", "Formats", "Import Options"}));
    EXPECT_EQ(w.PageOfStep(1), w.tsTXTOptions);
}

TEST(ImportWizard, FileNameAndTypeFollowEachOther)
{
    Wizard t;
    TfmImportWizard &w = t.W;
    // The blanks round the typed name are dropped. The caption takes just the part after the last
    // backslash, so the path C:\data\orders.xls shows as orders.xls.
    t.TypeFile("  C:\\data\\orders.xls ");
    EXPECT_EQ(w.FileName(), "C:\\data\\orders.xls");
    EXPECT_EQ(w.windowTitle(), "Import Data Wizard - Import from orders.xls");
    // The flag is cleared by hand because no source has been loaded yet. It is already true from
    // the start, and without this the check below could not show that changing the type sets it.
    w.NeedReloadSource = false;
    t.Choose(w.raCSV);
    EXPECT_EQ(w.FileName(), "C:\\data\\orders.csv");
    EXPECT_EQ(w.edImportFile->text(), "C:\\data\\orders.csv");
    EXPECT_TRUE(w.NeedReloadSource);
    EXPECT_EQ(w.odSourceFileName.Filter, "CSV files (*.csv)|*.csv|All files (*.*)|*.*");

    // The names of two files that differ in case are two names.
    w.NeedReloadSource = false;
    w.SetFileName("C:\\data\\Orders.csv");
    EXPECT_EQ(w.FileName(), "C:\\data\\Orders.csv");
    EXPECT_TRUE(w.NeedReloadSource);

    // A new name forgets the Excel ranges, skips and sheets.
    t.Choose(w.raXLS);
    t.TypeFile(QStringLiteral(TIDEWELL_SOURCE_DIR "/tests/fuzz/import/seeds/XLSFileFuzz/ssconvert-import.xls"));
    t.Next();
    ASSERT_EQ(w.Step(), 1);
    EXPECT_EQ(w.pcXLSFile->count(), 1);
    // Range, skips and list row are filled with values that differ from their defaults, so that
    // the zeros and empty lists further down prove a reset. Next is enabled because one field has
    // a range.
    w.XLSFieldRanges(1)->SetAsString("A1-A10");
    w.edXLSSkipCols->setValue(2);
    w.edXLSSkipRows->setValue(3);
    new QTreeWidgetItem(w.lstXLSRanges, {"A1-A10"});
    w.UpdateButtons();
    EXPECT_TRUE(w.buNext->isEnabled());
    t.Back();
    // Typing the name is enough to cause the reset. No Next follows before the checks, so the new
    // file is not opened and need not exist.
    t.TypeFile("other.xls");
    EXPECT_EQ(w.pcXLSFile->count(), 0);
    EXPECT_EQ(w.XLSFieldRanges(1)->RangeCount(), 0);
    EXPECT_EQ(w.XLSSkipCols(), 0);
    EXPECT_EQ(w.XLSSkipRows(), 0);
    EXPECT_EQ(w.edXLSSkipCols->value(), 0);
    EXPECT_EQ(w.lstXLSRanges->topLevelItemCount(), 0);

    // The file dialog's choice goes into the edit.
    w.odSourceFileName.Choose = [](const TImportFileDialog &, bool Save) {
        // The hook takes the place of the file dialog. Its second argument tells saving from
        // opening, and picking a source file must ask for opening.
        EXPECT_FALSE(Save);
        return QStringLiteral("/tmp/picked.xls");
    };
    w.edImportFileButtonClick(w.edImportFile);
    EXPECT_EQ(w.FileName(), "/tmp/picked.xls");
}

TEST(ImportWizard, CSVDelimiterAndQuote)
{
    Wizard t;
    TfmImportWizard &w = t.W;
    t.TypeFile(t.Write("a.csv", "1,2\r\n"));
    t.Choose(w.raCSV);
    // Empty pick lists take the locale's list separator and the double quote.
    EXPECT_EQ(w.CSVDelimiter(), GetListSeparator());
    EXPECT_EQ(w.CSVQuote(), QLatin1Char('"'));
    EXPECT_TRUE(w.cbCSVDelimiter->isEnabled());
    EXPECT_TRUE(w.buNext->isEnabled());

    // Gives the second field a column, so that the check after the loop can see it cleared by a
    // change of delimiter.
    w.lstCSVFields->topLevelItem(1)->setText(1, "2");
    const struct {
        const char *Typed;
        QChar Delimiter;
        const char *Shown;
    } cases[] = {
        {"#9", QLatin1Char('\t'), "TAB"}, {"ab", QLatin1Char('\t'), "TAB"}, {";", QLatin1Char(';'), ";"},
        {"space", QLatin1Char(' '), "SPACE"}, {"#124", QLatin1Char('|'), "|"}, {"", QLatin1Char('|'), "|"},
    };
    // The cases share one wizard and their order matters, because input that is not accepted keeps
    // the delimiter before it. "#9" is character code 9 and gives a tab, and "ab" then leaves that
    // tab in place. "#124" is code 124, the bar, and the empty text after it leaves the bar.
    for (const auto &c : cases) {
        w.cbCSVDelimiter->setEditText(QString::fromLatin1(c.Typed));
        w.cbCSVDelimiterExit(w.cbCSVDelimiter);
        EXPECT_EQ(w.CSVDelimiter(), c.Delimiter) << c.Typed;
        EXPECT_EQ(w.cbCSVDelimiter->currentText(), c.Shown) << c.Typed;
    }
    EXPECT_TRUE(w.lstCSVFields->topLevelItem(1)->text(1).isEmpty()) << "a new delimiter clears the columns";
    w.cbCSVQuote->setEditText("'");
    w.cbCSVQuote->clearFocus();
    w.cbCSVQuoteExit(w.cbCSVQuote);
    EXPECT_EQ(w.CSVQuote(), QLatin1Char('\''));

    // Next on step 0 waits for a file name.
    t.TypeFile("");
    EXPECT_FALSE(w.buNext->isEnabled());
}

TEST(ImportWizard, AStepThatFailsKeepsTheWizardWhereItWas)
{
    Wizard t;
    TfmImportWizard &w = t.W;
    // Presses Next and expects exactly one error with the given text. The step, the tree and the
    // page must all still be at the start, and Next must stay enabled so that the user can correct
    // the name and try again. Errors is emptied first, so a message from an earlier try cannot
    // satisfy the check.
    auto tryNext = [&](const QString &Message) {
        t.Errors.clear();
        t.Next();
        EXPECT_EQ(t.Errors, QStringList{Message});
        EXPECT_EQ(w.Step(), 0);
        EXPECT_EQ(w.ExpertTree->ItemIndex(), 0);
        EXPECT_EQ(w.pcWizard->currentWidget(), w.tsImportType);
        EXPECT_TRUE(w.buNext->isEnabled());
    };
    t.Choose(w.raXML);
    const QString missing = t.Dir.filePath("missing.xml");
    t.TypeFile(missing);
    tryNext(QString("File %1 does not exist").arg(missing));

    // An empty file of any kind has nothing to map.
    for (QRadioButton *kind : {w.raCSV, w.raXML}) {
        // The kind is chosen before the name is typed, so the name keeps its .csv ending for XML
        // too. The message must be the same for both: an empty XML source is reported as empty and
        // not as one without fields.
        t.Choose(kind);
        const QString empty = t.Write("empty.csv", "");
        t.TypeFile(empty);
        tryNext(QString("The file %1 is empty: it holds no rows to import.").arg(empty));
    }
    t.Choose(w.raXML);

    t.TypeFile(t.Write("nofields.xml", "<?xml version=\"1.0\"?><DATAPACKET><METADATA></METADATA></DATAPACKET>"));
    tryNext("XML field list is empty");

    // The second FIELD has neither attrname nor FieldName, which ends the reading there. The list
    // then holds "a", read before it, while "c" after it is not reached.
    t.TypeFile(t.Write("nameless.xml", "<?xml version=\"1.0\"?><DATAPACKET><METADATA><FIELDS>"
                                       "<FIELD attrname=\"a\"/><FIELD fieldtype=\"string\"/><FIELD attrname=\"c\"/>"
                                       "</FIELDS></METADATA></DATAPACKET>"));
    tryNext("XML read with errors");
    EXPECT_EQ(t.Items(w.XMLPage.lstFields), QStringList{"a"}) << "the fields read before the fault stay";

    // Closing the table comes last because nothing in this test opens it again. The faulty XML
    // file is still the chosen source, so getting the message about the destination shows that the
    // table is reported ahead of the source.
    t.Data.Close();
    tryNext("Cannot perform this operation on a closed Import Destination");
}

TEST(ImportWizard, CSVPreviewShowsTwentyRecordsSizedByTwentyOne)
{
    Wizard t;
    TfmImportWizard &w = t.W;
    t.Choose(w.raCSV);
    // The comma is set explicitly because an untouched list takes the locale's list separator.
    // Where that is a semicolon, each record would end up in a single column.
    w.cbCSVDelimiter->setEditText(",");
    w.cbCSVDelimiterExit(w.cbCSVDelimiter);
    t.TypeFile(t.Write("thirty.csv", CSVRecords(30)));
    t.Next();
    ASSERT_EQ(w.Step(), 1);
    TsohoStringGrid *g = w.sgrCSV;
    EXPECT_FALSE(w.NeedReloadSource);
    // The 21 rows are one header and 20 records. Record 21 is read for sizing alone: it adds the
    // fourth column and the widest text but gets no row, and records 22 to 30 leave no trace.
    EXPECT_EQ(g->RowCount(), 21);
    EXPECT_EQ(g->ColCount(), 4) << "the 21st record has a fourth column";
    EXPECT_EQ(g->Cells(0, 0), "Column_1");
    EXPECT_EQ(g->Cells(3, 0), "Column_4");
    EXPECT_EQ(g->Cells(1, 1), "n1");
    EXPECT_EQ(g->Cells(1, 3), "two\r\nlines") << "a quoted line break stays in its field";
    // Row 20 must hold record 20. A reader that split at the quoted line break in record 3 would
    // move every later record down by one row and show 19 here.
    EXPECT_EQ(g->Cells(0, 20), "20");
    EXPECT_TRUE(g->Cells(3, 20).isEmpty());
    const int x = QFontMetrics(g->font()).horizontalAdvance(QLatin1Char('X'));
    EXPECT_EQ(g->ColWidths(0), x * (9 + 1)) << "no value is longer than the header text";
    // A column is as wide as its longest text plus one character, measured in widths of the letter
    // X. The text of record 21 has 38 characters, so the column is 39 X wide although that record
    // is not shown.
    EXPECT_EQ(g->ColWidths(1), x * (int(strlen("the twenty-first record is the longest")) + 1));
    EXPECT_EQ(g->RowHeights(0), 18);
    QStringList columns;
    // The column list starts with an empty entry, for a field without a column, and then has one
    // number for each column found, including the fourth one from record 21.
    for (int i = 0; i < w.cbCSVCol->count(); ++i)
        columns << w.cbCSVCol->itemText(i);
    EXPECT_EQ(columns, (QStringList{"", "1", "2", "3", "4"}));
    EXPECT_TRUE(w.lstCSVFields->topLevelItem(0)->isSelected());
}

TEST(ImportWizard, ExcelPreviewReadsCellsFromTheSheets)
{
    if (QStandardPaths::findExecutable("ssconvert").isEmpty())
        FAIL() << "ssconvert (gnumeric) is missing: scripts/install-deps installs it";
    Wizard t;
    TfmImportWizard &w = t.W;
    const QString alpha = t.Write("Alpha.csv", "d,t,dt,f,b\r\n1900-01-02,12:00:00,1900-01-02 12:00,=3*4,TRUE\r\n");
    const QString beta = t.Write("Beta.csv", "x,n,m,f\r\nhello,-123456789012345,100000000000000,-1234.56789\r\n");
    const QString book = t.Dir.filePath("two.xls");
    QProcess ssconvert;
    // ssconvert merges the two CSV files into one workbook with a sheet for each, named after its
    // file. It also turns the texts into typed cells, which is how the test gets real dates, a
    // formula, a boolean and long numbers.
    ssconvert.start("ssconvert", {"--merge-to=" + book, alpha, beta});
    ASSERT_TRUE(ssconvert.waitForFinished(60000));
    // The result is judged by whether the workbook exists, and whatever the tool wrote to its
    // error output goes into the failure message.
    ASSERT_TRUE(QFileInfo::exists(book)) << ssconvert.readAllStandardError().toStdString();

    // The formats are fixed before the file is loaded, so that the expected cell texts do not
    // depend on the machine's locale.
    w.ShortDateFormat = "yyyy-MM-dd";
    w.ShortTimeFormat = "hh:mm";
    t.TypeFile(book);
    t.Next();
    ASSERT_TRUE(t.Errors.isEmpty()) << t.Errors.join("; ").toStdString();
    ASSERT_EQ(w.Step(), 1);
    EXPECT_FALSE(w.buNext->isEnabled());
    w.XLSFieldRanges(0)->SetAsString("A2");
    w.UpdateButtons();
    EXPECT_TRUE(w.buNext->isEnabled()) << "a field has a range";
    ASSERT_EQ(w.pcXLSFile->count(), 2);
    EXPECT_EQ(w.pcXLSFile->tabText(0), "Alpha.csv");
    EXPECT_EQ(w.pcXLSFile->tabText(1), "Beta.csv");
    auto *grid = w.pcXLSFile->widget(0)->findChild<TXLSPreviewGrid *>();
    ASSERT_TRUE(grid);
    // The grid has the full size of an .xls sheet, 256 columns by 65536 rows, plus one fixed
    // column for row numbers and one fixed row for letters. Grid indexes therefore match the
    // sheet's own numbering from 1: cell (1, 1) is A1. The last column is IV, as 9 * 26 + 22 =
    // 256.
    EXPECT_EQ(grid->ColCount(), 257);
    EXPECT_EQ(grid->RowCount(), 65537);
    EXPECT_EQ(grid->FixedCols(), 1);
    EXPECT_EQ(grid->FixedRows(), 1);
    EXPECT_EQ(grid->ColWidths(0), 25);
    EXPECT_EQ(grid->property("Tag").toInt(), 1000);
    EXPECT_FALSE(grid->Options().testFlag(goRangeSelect));
    EXPECT_EQ(grid->CellText(1, 0), "A");
    EXPECT_EQ(grid->CellText(256, 0), "IV");
    EXPECT_EQ(grid->CellText(0, 65536), "65536");
    EXPECT_EQ(grid->CellText(1, 1), "d");
    EXPECT_EQ(grid->CellText(1, 2), "1900-01-02") << "2.0 formatted as a date: the date alone";
    EXPECT_EQ(grid->CellText(2, 2), "12:00") << "0.5: the time alone";
    EXPECT_EQ(grid->CellText(3, 2), "1900-01-02 12:00") << "2.5: both";
    EXPECT_EQ(grid->CellText(4, 2), "12") << "a formula's value";
    EXPECT_EQ(grid->CellText(5, 2), "true");
    EXPECT_TRUE(grid->CellText(6, 2).isEmpty());
    // A column is as wide as its longest text plus 10 pixels, but not narrower than 64. The width
    // is measured with the grid's own font, because the pixel count changes with the font.
    const int wide = QFontMetrics(grid->font()).horizontalAdvance("1900-01-02 12:00") + 10;
    EXPECT_EQ(grid->ColWidths(3), qMax(64, wide));
    auto *second = w.pcXLSFile->widget(1)->findChild<TXLSPreviewGrid *>();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->CellText(1, 2), "hello");
    // Number columns as wide as the numbers' texts (a power of ten counts its last digit).
    for (const int c : {2, 3, 4}) {
        const QString text = second->CellText(c, 2);
        EXPECT_EQ(second->ColWidths(c), qMax(64, QFontMetrics(second->font()).horizontalAdvance(text) + 10)) << c;
    }
    EXPECT_EQ(second->CellText(2, 2), "-123456789012345");
    EXPECT_EQ(second->CellText(3, 2), "100000000000000");
    // Sizing and painting read the cells in place: only the formula has a record.
    grid->repaint();
    for (TXLSPreviewGrid *g : {grid, second})
        for (int r = 0; r < g->Sheet()->RowCount(); ++r)
            for (int i = 0; i < g->Sheet()->Rows(r).Count(); ++i) {
                const XLSFile::TxlsCellSlot &slot = g->Sheet()->Rows(r).Slots(i);
                // The comparison works both ways: a plain cell that was given a record fails, and
                // so does a formula that has none.
                EXPECT_EQ(slot.Record() != nullptr, slot.Id() == XLSFile::biffFormula) << r << "," << slot.Col();
            }
}

TEST(ImportWizard, DBFAndXMLPreviewsListTheSourceFields)
{
    const auto &sources = tidewell::test::WrittenSources();
    ASSERT_TRUE(sources.Error.isEmpty()) << sources.Error.toStdString();
    Wizard t;
    TfmImportWizard &w = t.W;
    t.Choose(w.raDBF);
    t.TypeFile(sources.Folder + "/vfp.dbf");
    t.Next();
    ASSERT_EQ(w.Step(), 1);
    QStringList expected;
    // The expected names come from the manifest kept with the fixture files. Both sides are put
    // into upper case, so the comparison ignores how the letters are cased.
    for (const auto &f : sources.Manifest["dbf"].toObject()["vfp.dbf"].toObject()["fields"].toArray())
        expected << f.toString().toUpper();
    QStringList shown = t.Items(w.DBFPage.lstFields);
    for (QString &s : shown)
        s = s.toUpper();
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(w.DBFPage.laFields->text(), " vfp.dbf");
    EXPECT_TRUE(w.DBFPage.lstFields->topLevelItem(0)->isSelected());
    // Add is available at once because a field is already selected. Remove and Clear have to wait
    // for a first row in the mapping list.
    EXPECT_TRUE(w.DBFPage.buAdd->isEnabled());
    EXPECT_FALSE(w.DBFPage.buRemove->isEnabled());
    EXPECT_FALSE(w.DBFPage.buClear->isEnabled());
    t.Back();

    // attrname, or FieldName where it is missing.
    t.Choose(w.raXML);
    // The three fields cover the cases of the naming rule: attrname alone, FieldName alone, and
    // both, where attrname wins. The name with non-ASCII letters also shows that the text is
    // decoded as UTF-8.
    t.TypeFile(t.Write("packet.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><DATAPACKET Version=\"2.0\"><METADATA>"
                                     "<FIELDS><FIELD attrname=\"ID\" fieldtype=\"i4\"/>"
                                     "<FIELD FieldName=\"Title\" fieldtype=\"string\"/>"
                                     "<FIELD attrname=\"Größe\" FieldName=\"ignored\"/></FIELDS></METADATA>"
                                     "<ROWDATA><ROW ID=\"1\"/></ROWDATA></DATAPACKET>"));
    t.Next();
    ASSERT_EQ(w.Step(), 1);
    EXPECT_EQ(t.Items(w.XMLPage.lstFields), (QStringList{"ID", "Title", "Größe"}));
    EXPECT_EQ(w.XMLPage.laFields->text(), "packet.xml");
}

TEST(ImportWizard, AccessPreviewListsTablesAndFields)
{
    Wizard t;
    TfmImportWizard &w = t.W;
    const QString mdb = tidewell::test::FruitMdb();
    t.Choose(w.raAccess);
    t.TypeFile(mdb);
    t.Next();
    ASSERT_TRUE(t.Errors.isEmpty()) << t.Errors.join("; ").toStdString();
    ASSERT_EQ(w.pcWizard->currentWidget(), w.tsAccessSource);
    EXPECT_EQ(t.Items(w.lstAccessTables).size(), 5);
    EXPECT_TRUE(t.Items(w.lstAccessTables).contains("Fruit"));
    EXPECT_TRUE(w.buNext->isEnabled()) << "the first table is selected";

    auto fruit = w.lstAccessTables->findItems("Fruit", Qt::MatchExactly);
    ASSERT_EQ(fruit.size(), 1);
    w.lstAccessTables->setCurrentItem(fruit[0]);
    t.Next();
    ASSERT_EQ(w.pcWizard->currentWidget(), w.tsAccessOptions);
    EXPECT_EQ(w.impAccess->TableName(), "Fruit");
    EXPECT_EQ(w.AccessPage.laFields->text(), " Fruit");
    EXPECT_EQ(w.AccessPage.lstMap->headerItem()->text(2), "Fruit");
    // The page's list is compared with what the import component itself reports for the table, so
    // the fixture's full list of columns need not be repeated here.
    TStringList names;
    w.impAccess->GetFieldNames(names);
    EXPECT_EQ(t.Items(w.AccessPage.lstFields), names.List());
    EXPECT_TRUE(t.Items(w.AccessPage.lstFields).contains("Fat"));
    EXPECT_FALSE(w.NeedReloadAccess);

    // Back to the source: a query instead.
    t.Back();
    // Choosing the query swaps which controls can be used, and Next goes off although a table was
    // selected before. Setting the query text enables it again without a call to UpdateButtons, so
    // the memo's change must reach the buttons by itself.
    w.raAccessSQL->click();
    EXPECT_FALSE(w.lstAccessTables->isEnabled());
    EXPECT_TRUE(w.memAccessSQL->isEnabled());
    EXPECT_TRUE(w.buAccessSQLLoad->isEnabled());
    EXPECT_FALSE(w.buNext->isEnabled()) << "no query yet";
    w.memAccessSQL->setPlainText("select Fruit, Fat from Fruit");
    EXPECT_TRUE(w.buNext->isEnabled());
    t.Next();
    // The table name has to be emptied when a query is used, as the earlier pass had set it to
    // Fruit. The field list then holds just the two columns the query selects.
    EXPECT_TRUE(w.impAccess->TableName().isEmpty());
    EXPECT_EQ(w.AccessPage.lstMap->headerItem()->text(2), "Custom Query");
    EXPECT_EQ(t.Items(w.AccessPage.lstFields), (QStringList{"Fruit", "Fat"}));
}

TEST(ImportWizard, PreviewsOfAHugeFileReadOnlyItsStart)
{
    // Sixty-four megabytes of text without a line break.
    QTemporaryDir dir;
    const QString path = dir.filePath("huge.csv");
    {
        // The inner block ends the life of f, which flushes and closes the file before the readers
        // open it. The file is 64 blocks of 1 << 20 bytes.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        const QByteArray block(1 << 20, 'x');
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ(f.write(block), block.size());
    }
    // The readers may go past the preview limit by up to 64 KiB, which leaves room for reading in
    // chunks. The file position after the call shows how much was really read.
    const qint64 bound = PreviewByteLimit + 64 * 1024;
    QFile csv(path);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const auto records = ReadDelimitedPreview(csv, QLatin1Char('"'), QLatin1Char(','), 21);
    EXPECT_LE(csv.pos(), bound);
    ASSERT_EQ(records.size(), 1);
    EXPECT_GE(records[0][0].size(), PreviewByteLimit) << "the line is cut, not refused";

    QFile txt(path);
    // A second QFile starts again at position 0, so the bound measures this reader alone.
    ASSERT_TRUE(txt.open(QIODevice::ReadOnly));
    const QStringList lines = ReadLinesPreview(txt, 20);
    EXPECT_LE(txt.pos(), bound);
    EXPECT_EQ(lines.size(), 1);

    TZorbin2TXTViewer viewer;
    viewer.LoadFromFile(path);
    EXPECT_EQ(viewer.Lines().size(), 1);
    // The viewer opens the file itself and gives no file position to check, so the length of its
    // longest line stands for the amount read.
    EXPECT_LE(viewer.MaxLineLength(), bound);
}

// The window takes the size its user gives it: the previews and lists of the pages grow with it,
// what stands below or right of them moves along, and the next wizard opens at that size.
TEST(ImportWizard, GrowsWithItsWindowAndKeepsItsSize)
{
    // Handling one layout request can post another for a nested widget, so the pending requests
    // are delivered and the other events processed three times over before anything is measured.
    const auto settle = [] {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QApplication::processEvents();
        }
    };
    QSize grown;
    {
        TImportWizardFixture t({{"ID", DbFieldType::Integer}, {"NAME", DbFieldType::String, 20}});
        TfmImportWizard &w = t.W;
        settle();
        EXPECT_LT(w.minimumWidth(), w.maximumWidth()) << "the window can be made wider";
        EXPECT_LT(w.minimumHeight(), w.maximumHeight());
        // The two sides differ on purpose. With equal values, a control that grew by the height
        // where it should grow by the width would go unnoticed.
        const QSize d(300, 200);
        struct Watched {
            QWidget *Control;
            QWidget *Page; // shown before it is measured; nullptr: always shown
            QSize Grows;
            QPoint Moves;
            QRect Before;
        };
        // Each row names a control, its page, how much it must grow and how far its top left
        // corner must move. A preview grows both ways, the Excel field list grows in height alone,
        // and the template button keeps its size and moves with the corner of the window.
        std::vector<Watched> watched = {
            {w.edImportFile, w.tsImportType, {d.width(), 0}, {}},
            {w.pcXLSFile, w.tsExcelOptions, d, {}},
            {w.lstXLSFields, w.tsExcelOptions, {0, d.height()}, {}},
            {w.gbXLSSkip, w.tsExcelOptions, QSize(0, 0), {0, d.height()}},
            {w.XMLPage.lstMap, w.tsXMLOptions, d, {}},
            {w.chDBFSkipDeleted, w.tsDBFOptions, QSize(0, 0), {0, d.height()}},
            {w.sgrCSV, w.tsCSVOptions, d, {}},
            {w.TXTViewer, w.tsTXTOptions, d, {}},
            {w.pcFormats, w.tsFormats, d, {}},
            {w.buSaveTemplate, nullptr, QSize(0, 0), QPoint(d.width(), d.height())},
        };
        for (Watched &c : watched)
            c.Before = c.Control->geometry();
        const QSize start = w.size();
        w.resize(start + d);
        settle();
        // Every check below is a difference from the old geometry, so the test stops here if the
        // window did not take the whole of the new size.
        ASSERT_EQ(w.size(), start + d);
        for (const Watched &c : watched) {
            // A page that is not current may still have its old layout, so it is brought to the
            // front and settled before its control is measured.
            if (c.Page) {
                w.pcWizard->setCurrentWidget(c.Page);
                settle();
            }
            const QRect now = c.Control->geometry();
            EXPECT_EQ(now.size() - c.Before.size(), c.Grows) << c.Control->objectName().toStdString();
            EXPECT_EQ(now.topLeft() - c.Before.topLeft(), c.Moves) << c.Control->objectName().toStdString();
        }
        grown = w.size();
        w.close();
    }
    TImportWizardFixture again({{"ID", DbFieldType::Integer}});
    settle();
    // As far as the screen holds it with its frame (AKeptSizeOpensWithinTheScreen).
    const QSize room = QGuiApplication::primaryScreen()->availableGeometry().size() -
                       (again.W.frameGeometry().size() - again.W.size());
    // The order of the two calls matters: the size is first cut to the room on the screen and then
    // raised to the minimum, so the minimum wins. With 1000 x 700 kept, room for 900 x 800 and a
    // minimum of 600 x 500, the window opens at 900 x 700.
    EXPECT_EQ(again.W.size(), grown.boundedTo(room).expandedTo(again.W.minimumSize()));
    // The next tests' wizards open at the size of their fonts again.
    again.W.resize(again.W.minimumSize());
    again.W.close();
}

// A size kept from a larger screen (1100 x 750 on a screen of 1000 pixels, or more than this one
// holds) opens within the screen, its frame wholly on it; a size the screen holds comes back.
TEST(ImportWizard, AKeptSizeOpensWithinTheScreen)
{
    const auto settle = [] {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QApplication::processEvents();
        }
    };
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QSize least;
    {
        TImportWizardFixture t({{"ID", DbFieldType::Integer}});
        settle();
        // The minimum is taken from a real window because it depends on the fonts in use. That
        // wizard is closed and gone before the cases begin.
        least = t.W.minimumSize();
        t.W.close();
    }
    ASSERT_TRUE(area.width() >= least.width() && area.height() >= least.height()) << "the screen holds the window";
    // The sizes are a fixed large one, one too big both ways for this screen, one too high alone,
    // and one slightly above the minimum. In the third the height must be cut while the width is
    // kept.
    const QSize cases[] = {
        {1100, 750},
        area.size() + QSize(300, 150),
        {least.width() + 10, area.height() + 40},
        least + QSize(20, 10),
    };
    for (const QSize &kept : cases) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(kept.width()).arg(kept.height()).toStdString());
        {
            // The first wizard lives in its own block, so it is closed and destroyed before the
            // second one opens and picks up the size it left.
            TImportWizardFixture t({{"ID", DbFieldType::Integer}});
            settle();
            t.W.resize(kept);
            t.W.close();
        }
        TImportWizardFixture t({{"ID", DbFieldType::Integer}});
        settle();
        // The screen holds the frame too.
        const QSize frame = t.W.frameGeometry().size() - t.W.size();
        // The frame is taken off the screen area before the cut, since size() does not include it.
        // On an area of 1000 x 800 with a frame of 10 x 30, a kept 1100 x 750 opens at 990 x 750.
        EXPECT_EQ(t.W.size(), kept.boundedTo(area.size() - frame).expandedTo(least));
        EXPECT_TRUE(area.contains(t.W.frameGeometry()))
            << t.W.frameGeometry().x() << "," << t.W.frameGeometry().y() << " " << t.W.frameGeometry().width() << "x"
            << t.W.frameGeometry().height();
        // The kept size outlives the test, so the window goes back to its minimum before closing.
        // Otherwise the next wizard would open at the size of this case.
        t.W.resize(least);
        t.W.close();
    }
}

// A preview refuses what is no text in its encoding at the first control character no text holds;
// tabs, line and page breaks and the end-of-file mark are text.
TEST(ImportWizard, PreviewsRefuseWhatIsNoText)
{
    QTemporaryDir dir;
    // The Cyrillic bytes are not valid UTF-8 and are still read, as the refusal looks for control
    // characters and not for bad encoding. The zero.csv bytes need the explicit length 9, because
    // a QByteArray made from the bare literal would end at the zero. Lines in the message count
    // from 1.
    const struct {
        const char *Name;
        QByteArray Bytes;
        QString Refusal; // empty: read
    } cases[] = {
        {"text.csv", "a,b\tc\r\nd\f,e\v\n\x1A", QString()},
        {"cyrillic.csv", "\xcf\xf0\xe8,\xe2\xe5\xf2\n", QString()},
        {"zero.csv", QByteArray("a,b\nc\0,d\n", 9),
         QStringLiteral("zero.csv is not a text file in UTF-8: line 2 holds the control character #0. Choose the "
                        "file's type, or its encoding, on the first page.")},
        {"escape.csv", "a\nb\nc,\x1b[0m\n",
         QStringLiteral("escape.csv is not a text file in UTF-8: line 3 holds the control character #27. Choose the "
                        "file's type, or its encoding, on the first page.")},
    };
    for (const auto &c : cases) {
        const QString path = tidewell::test::WriteFile(dir.filePath(QLatin1String(c.Name)), c.Bytes);
        // Turns the outcome of a read into a string, the message of an EZorbinError or an empty
        // text on success, so that one comparison serves both the accepted and the refused files.
        const auto refusal = [](const std::function<void()> &Read) {
            try {
                Read();
            } catch (const EZorbinError &e) {
                return e.Message();
            }
            return QString();
        };
        EXPECT_EQ(refusal([&] { ReadDelimitedPreview(path, QLatin1Char('"'), QLatin1Char(','), 21); }), c.Refusal) << c.Name;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The line reader gets an open file and the delimited reader above gets a path, yet both
        // must give the same message, with the file's name and without its folder.
        EXPECT_EQ(refusal([&] { ReadLinesPreview(file, 20); }), c.Refusal) << c.Name;
    }
}

namespace {

// A language whose "Message Strings" hold three of the wizard's texts; another section holds a
// text under the same key that must not be read.
class TestLanguage : public TQCustomLanguageSource
{
public:
    // Looks up the current section and the key together, so the answer depends on the section set
    // before the call. An unknown pair gives back the caller's default.
    QString ReadString(const QString &Ident, const QString &Default) override
    {
        static const QHash<QString, QString> texts{
            {"Message Strings/sImportWizard", "Datenimport"},
            {"Message Strings/sImportFrom", "Import aus"},
            {"Message Strings/sSelectSource", "Quelle wählen"},
            {"fmImportWizard/sCSVGridCol", "wrong section"},
        };
        return texts.value(Section() + '/' + Ident, Default);
    }
};

class LocalizedWizard : public TfmImportWizard
{
public:
    TestLanguage Language;

protected:
    // The method is const but has to hand out a pointer that can be written through, hence the
    // cast. The language is a member of the wizard, so the pointer is valid no longer than the
    // wizard and must not be deleted by whoever receives it.
    TQCustomLanguageSource *GetLanguageSource() const override { return const_cast<TestLanguage *>(&Language); }
};

} // namespace

TEST(ImportWizard, TextsComeFromTheLanguageSourceWhenThereIsOne)
{
    LocalizedWizard w;
    // The section is set to the one holding the misleading text, so a lookup that did not switch
    // to "Message Strings" would find "wrong section" in the check further down.
    w.Language.SetSection("fmImportWizard");
    // While the base constructor runs, a virtual call cannot reach this class's GetLanguageSource,
    // so the caption made then has the default text. It has to be built again once the object is
    // complete.
    w.UpdateCaption();
    EXPECT_EQ(w.windowTitle(), "Datenimport");
    w.SetFileName("/data/orders.xls");
    EXPECT_EQ(w.windowTitle(), "Datenimport - Import aus orders.xls");
    w.raAccess->click();
    // The step names are fetched when the type changes, so the Access step shows its translated
    // name. value(1) gives an empty text if the list is too short, which fails the check without a
    // crash.
    EXPECT_EQ(w.ExpertTree->ItemList().value(1), "Quelle wählen");
    EXPECT_EQ(w.GetText("sCSVGridCol", "Column_%d"), "Column_%d") << "only the message section counts";
    // The base wizard has no language: the default texts.
    TfmImportWizard plain;
    EXPECT_EQ(plain.GetText("sImportWizard", "Import Data Wizard"), "Import Data Wizard");
}

// The template dialogs open in the user's documents (the home folder without them), never in the
// program's working folder, then where a template was last saved or loaded.
TEST(ImportWizard, TemplateDialogsOpenInTheDocumentsThenWhereATemplateWent)
{
    Wizard t;
    TfmImportWizard &w = t.W;
    const tidewell::test::ElsewhereWorkingFolder working;
    const QString start = working.Home();
    QStringList seen;
    // Opens the load or save dialog and notes its folder. The handler is registered before the
    // click because the click does not return until the modal dialog is closed. Rejecting the
    // dialog means that no template is read or written.
    const auto look = [&](bool Save) {
        modaldriver::OnNextModal<QDialog>([&](QDialog *Dialog) {
            auto *files = qobject_cast<QFileDialog *>(Dialog);
            ASSERT_NE(files, nullptr);
            seen << files->directory().absolutePath();
            Dialog->reject();
        });
        if (Save)
            w.buSaveTemplateClick(nullptr);
        else
            w.buLoadTemplateClick(nullptr);
    };
    look(false);
    look(true);
    // The second look still finds the starting folder, so a cancelled dialog does not count as a
    // place where a template went.
    EXPECT_EQ(seen, (QStringList{start, start}));
    // A template saved elsewhere.
    w.sdTemplate.Choose = [&t](const TImportFileDialog &, bool) { return t.Dir.filePath("mine.imp"); };
    w.buSaveTemplateClick(nullptr);
    // With the hook removed, the next clicks open real dialogs again, which the handler in look
    // needs to read their folder.
    w.sdTemplate.Choose = nullptr;
    ASSERT_TRUE(QFileInfo::exists(t.Dir.filePath("mine.imp")));
    seen.clear();
    look(false);
    look(true);
    // The template was saved, not loaded, yet both dialogs must open in its folder: they share one
    // remembered place.
    EXPECT_EQ(seen, (QStringList{QDir(t.Dir.path()).absolutePath(), QDir(t.Dir.path()).absolutePath()}));
}
