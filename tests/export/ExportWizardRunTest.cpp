// The export wizard's run: every target written through the window and read back by an outside
// reader, the progress dialog and its kinds, abort, the end of a run, failing runs and the
// question before a file is replaced.
#include "TestSourceDir.h"
#include "editors/FieldsAddFr.h"
#include "export/ExportF.h"
#include "export/ExportFPages.h"
#include "export/ZorbexASCII.h"
#include "export/ZorbexDBF.h"
#include "export/ZorbexDialogProgress.h"
#include "export/ZorbexHTML.h"
#include "kit/MyDualList.h"
#include "kit/SoGrids.h"
#include "kit/SohoMessageDlg.h"
#include "platform/bars/ActionList.h"
#include "platform/classes/Application.h"
#include "platform/classes/RadioGroup.h"
#include "platform/db/DbField.h"
#include "platform/db/DbMemDataSet.h"
#include "shell/CommonFuncs.h"
#include "shell/OptClasses.h"
#include "shell/RegControls.h"
#include "platform/classes/TextEncodings.h"
#include "tests/export/MarkupExportFixtures.h"
#include "tests/export/XlsExportFixtures.h"
#include "tests/kit/ModalDriver.h"

#include <QCheckBox>
#include <QComboBox>
#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

using namespace tidewell::test;

namespace {

// Presses a button of every message box while it lives; the last box's text and caption.
struct BoxAnswer {
    // Button is the object name of the button to press ("Yes", "No"), since it is looked up with
    // findChild and not by its caption. The callback captures this, so the object has to stay
    // where it was built for as long as boxes may come up.
    explicit BoxAnswer(const char *Button)
        : answerer([this, name = QString::fromLatin1(Button)](TMessageForm *Box) {
              if (auto *label = Box->findChild<QLabel *>(QStringLiteral("Message")))
                  Text = label->text();
              Caption = Box->windowTitle();
              // Each box answered here needs a button named "No", because the lookup result is
              // used at once. The default has to be read before the click below, while the box
              // still waits for its answer.
              NoIsDefault = Box->findChild<QPushButton *>(QStringLiteral("No"))->isDefault();
              // Runs after the texts are recorded and before the click, so a test can look at the
              // rest of the application while the run is held up by the question.
              if (Before)
                  Before();
              Box->findChild<QPushButton *>(name)->click();
          })
    {
    }
    // The number of boxes answered so far. Tests compare it with 0 to show that no question came
    // up, which an unchanged Text would not tell apart from a box without a label.
    int Count() const { return answerer.Count; }
    QString Text, Caption;
    bool NoIsDefault = false;
    // Runs while the box is up, before the answer.
    std::function<void()> Before;
    // Declared last on purpose: it is built after the fields its callback writes to and destroyed
    // before them, so the callback finds them alive.
    modaldriver::ModalAnswerer<TMessageForm> answerer;
};

// The base for runs on a small table: three records in memory and a temporary directory for the
// files. A test opens the wizard on them, changes its pages, starts the run and reads the result
// back from the directory or the clipboard.
class ExportWizardRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp makes the test body be skipped, so no test runs without a
        // directory to write to.
        ASSERT_TRUE(dir.isValid());
        data.AddFieldDef(QStringLiteral("A"), DbFieldType::Integer);
        data.AddFieldDef(QStringLiteral("B"), DbFieldType::String, 20);
        data.AddFieldDef(QStringLiteral("Notes"), DbFieldType::Memo);
        data.Open();
        // The memo texts m1 to m3 occur in no other field, so a search for "m2" in an output file
        // tells whether Notes was written.
        data.AppendRecord({1, QStringLiteral("apple"), QStringLiteral("m1")});
        data.AppendRecord({2, QStringLiteral("pear"), QStringLiteral("m2")});
        data.AppendRecord({3, QStringLiteral("fig"), QStringLiteral("m3")});
        InstallExportOpeners();
    }
    void TearDown() override
    {
        // The hooks and the exception handler are global. A handler set by a test may hold
        // references to that test's locals, so both are reset before the next test starts.
        ExportWizardHooks() = {};
        SetApplicationExceptionHandler(nullptr);
    }

    // The base name "fruit" together with the directory gives the proposed file name, for example
    // fruit.csv for CSV. The exposure check is an EXPECT because an ASSERT needs a function
    // returning void; the form is handed out even when the check fails.
    std::unique_ptr<TfmExport> Open()
    {
        auto form = PrepareExportDataSet(&data, QStringLiteral("fruit"), dir.path(), data.RecordCount());
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        return form;
    }

    // B before A, caption "Bee" for B, A formatted "000", a header and a footer line.
    void Configure(TfmExport &Form, int Target)
    {
        TExportPages &p = *Form.ExportPages();
        Form.SetExportType(Target);
        // The same name that Out builds for the target, so a test can find the file without asking
        // the form for it.
        p.Write(Form.Settings().FileName, Form.ExpandFileName(QStringLiteral("out.") + ExportTargetExtension(Target)));
        // The order is the reverse of the table's. An export that ignored the list of included
        // fields would write A first and be noticed.
        Form.frFields->dlFieldsList->AddItemByText(QStringLiteral("B"));
        Form.frFields->dlFieldsList->AddItemByText(QStringLiteral("A"));
        Form.mmHeader->setPlainText(QStringLiteral("HEAD"));
        Form.mmFooter->setPlainText(QStringLiteral("FOOT"));
        TsohoStringGrid *captions = p.sgCaptions;
        // Row 0 holds the column titles, so the search begins at row 1. Column 0 is the field name
        // and column 1 the caption; rows are found by name, so their order doesn't matter.
        for (int row = 1; row < captions->RowCount(); ++row)
            if (captions->Cells(0, row) == QLatin1String("B"))
                captions->SetCells(1, row, QStringLiteral("Bee"));
        TsohoStringGrid *formats = p.sgUserFormats;
        // In this grid the format goes into column 2, again on the row whose column 0 names the
        // field. With "000" the values 1, 2 and 3 come out as 001, 002 and 003.
        for (int row = 1; row < formats->RowCount(); ++row)
            if (formats->Cells(0, row) == QLatin1String("A"))
                formats->SetCells(2, row, QStringLiteral("000"));
    }

    // Starts the run by its shortcut's action and presses the dialog's OK once it is done.
    void RunAndConfirm(TfmExport &Form)
    {
        // The action returns once the run is over and its dialog closed, so the click has to come
        // from a timer started before it. The timer dies with this function and can't press a
        // button of a later run.
        QTimer ok;
        QObject::connect(&ok, &QTimer::timeout, [&Form] {
            TZorbexDialogProgressF *d = Form.ProgressDialog();
            // The same button cancels while the export is going on and closes the dialog at its
            // end, so the status is checked before the click. With no dialog up, as after a
            // refused question, the timer does nothing.
            if (d && (d->Status() == TZorbexDialogProgressF::psFinished
                      || d->Status() == TZorbexDialogProgressF::psAborted))
                d->bButton->click();
        });
        ok.start(10);
        Form.aStartExport->trigger();
    }

    QString Out(int Target) const { return dir.filePath(QStringLiteral("out.") + ExportTargetExtension(Target)); }

    // Removes its directory and the exported files when the fixture is destroyed. Each test has a
    // fixture of its own, so files are shared just between the runs inside one test.
    QTemporaryDir dir;
    DbMemDataSet data;
};

QString PdfText(const QString &Path)
{
    // The final "-" sends the text to standard output, where RunTool collects it. With -layout the
    // cells of a row stay side by side, which the checks of word order rely on.
    const ToolRun r = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), Path, QStringLiteral("-")});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    return QString::fromUtf8(r.out);
}

// The cells of the first sheet that are not empty, row by row, as ssconvert reads them.
QStringList SheetCells(const QString &Path)
{
    const auto sheets = xlsout::Ssconvert(Path);
    // Stays empty when the reader returns no sheet, so the caller's comparison fails with a
    // readable message. Dropping the empty cells also drops positions: callers compare the order
    // of the values, not their columns.
    QStringList cells;
    if (!sheets.empty())
        for (const QStringList &row : sheets.at(0))
            for (const QString &c : row)
                if (!c.isEmpty())
                    cells << c;
    return cells;
}

// The words of a text in order, blanks and line breaks collapsed.
QString Squeeze(const QString &Text)
{
    // Readers of PDF, RTF and clipboard text pad and wrap in their own ways; after this, a test
    // depends on the words and their order alone.
    return Text.simplified();
}

// The count the wizard proposes is no limit: the run writes every record, and a settings file
// saved from a small source holds "all"; a limit the user sets is kept and honoured.
TEST_F(ExportWizardRun, TheProposedCountIsNoLimitAndASettingsFileKeepsOnlyTheUsersLimit)
{
    // Two sources of different size are needed: the settings are saved from 50 records and then
    // loaded for 200, so a stored proposal of 50 would cut the second run short.
    DbMemDataSet fifty, more;
    FillNumbered(fifty, 50);
    FillNumbered(more, 200);
    const QString exp = dir.filePath(QStringLiteral("t.exp"));
    {
        auto form = PrepareExportDataSet(&fifty, QStringLiteral("t"), dir.path(), 50);
        EXPECT_EQ(form->Settings().ExportRecCount, 50);
        form->SetExportType(tgCSV);
        form->SaveExportTemplateFile(exp);
        // The proposed 50 equals the size of the source and is stored as 0, which stands for no
        // limit.
        EXPECT_TRUE(ReadAll(exp).contains("ExportRecCount=0")) << ReadAll(exp).toStdString();
    }
    auto form = PrepareExportDataSet(&more, QStringLiteral("t"), dir.path(), 200);
    form->LoadExportTemplateFile(exp);
    form->ExportPages()->Write(form->Settings().CSVComma, QChar(QLatin1Char(',')));
    // Written after the load, because loading a settings file brings its own file name with it.
    form->ExportPages()->Write(form->Settings().FileName, form->ExpandFileName(QStringLiteral("all.csv")));
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    RunAndConfirm(*form);
    // 200 records and one caption line make 201 lines. Had the 50 of the first source been kept as
    // a limit, there would be 51.
    EXPECT_EQ(CrLfLines(QString::fromUtf8(ReadAll(dir.filePath(QStringLiteral("all.csv"))))).size(), 201);

    // The user's own limit.
    form->ExportPages()->edExportRecCount->setValue(30);
    // A new name keeps the second run from asking whether to replace all.csv; no one here would
    // answer that question.
    form->ExportPages()->Write(form->Settings().FileName, form->ExpandFileName(QStringLiteral("some.csv")));
    RunAndConfirm(*form);
    // 30 records and the caption line. The limit came from the user this time, so the settings
    // file below keeps it as 30 instead of turning it into 0.
    EXPECT_EQ(CrLfLines(QString::fromUtf8(ReadAll(dir.filePath(QStringLiteral("some.csv"))))).size(), 31);
    form->SaveExportTemplateFile(exp);
    EXPECT_TRUE(ReadAll(exp).contains("ExportRecCount=30"));
}

// Data exchange writes exact values unless the user sets a format; presentation targets use the
// data grid's display formats. The Formats page shows which applies in its empty fields.
TEST_F(ExportWizardRun, DataExchangeTargetsWriteExactValuesUnlessTheUserSetsAFormat)
{
    DbMemDataSet numbers;
    numbers.AddFieldDef(QStringLiteral("n"), DbFieldType::Largeint);
    numbers.AddFieldDef(QStringLiteral("x"), DbFieldType::Float);
    numbers.AddFieldDef(QStringLiteral("d"), DbFieldType::Date);
    numbers.Open();
    // 9223372036854775807 is the largest signed 64-bit integer and has no exact double, so its
    // digits survive only if the value is not passed through floating point. The tiny -1.5e-10
    // would vanish in a format with a few fixed decimals.
    numbers.AppendRecord({QStringLiteral("9223372036854775807"), QStringLiteral("-1.5e-10"), QStringLiteral("2024-01-15")});
    // A record of nulls, to show how a missing value is written next to the quoted ones: as
    // nothing at first, and as the null string once one is set.
    numbers.AppendRecord({QVariant(), QVariant(), QVariant()});
    numbers.First();
    auto form = PrepareExportDataSet(&numbers, QStringLiteral("n"), dir.path(), 2);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    TExportPages &p = *form->ExportPages();
    form->SetExportType(tgCSV);
    p.Write(form->Settings().CSVComma, QChar(QLatin1Char(',')));
    EXPECT_TRUE(p.edIntegerFormat->text().isEmpty());
    // The field stays empty and its placeholder tells which rule applies, so the text and the
    // placeholder are checked separately.
    EXPECT_EQ(p.edIntegerFormat->placeholderText(), QStringLiteral("(exact value)"));
    p.Write(form->Settings().FileName, form->ExpandFileName(QStringLiteral("exact.csv")));
    RunAndConfirm(*form);
    // Values are quoted, but a null leaves nothing between the separators, not even quotes: three
    // nulls make the line ",,".
    EXPECT_EQ(CrLfLines(QString::fromUtf8(ReadAll(dir.filePath(QStringLiteral("exact.csv"))))),
              QStringList({QStringLiteral("\"n\",\"x\",\"d\""),
                           QStringLiteral("\"9223372036854775807\",\"-1.5e-10\",\"2024-01-15\""),
                           QStringLiteral(",,")}));

    p.edIntegerFormat->setText(QStringLiteral("#,##0"));
    p.edNullString->setText(QStringLiteral("NULL"));
    p.Write(form->Settings().FileName, form->ExpandFileName(QStringLiteral("set.csv")));
    RunAndConfirm(*form);
    const QStringList set = CrLfLines(QString::fromUtf8(ReadAll(dir.filePath(QStringLiteral("set.csv")))));
    ASSERT_EQ(set.size(), 3);
    // The grouping commas are the same character as the separator; the quotes keep the number one
    // field. Only the start of the line is compared, as the integer format is what was changed.
    EXPECT_TRUE(set[1].startsWith(QStringLiteral("\"9,223,372,036,854,775,807\""))) << set[1].toStdString();
    // The null string replaces the value in all three columns and stands without quotes, so it
    // differs from a text that happens to read NULL.
    EXPECT_EQ(set[2], QStringLiteral("NULL,NULL,NULL"));

    p.edIntegerFormat->clear();
    form->SetExportType(tgHTML);
    // Changing the target is enough to change the placeholder: the same empty field now shows the
    // data grid's integer format.
    EXPECT_EQ(p.edIntegerFormat->placeholderText(), AppSettings().GetGridIntFormat());
}

// Runs one setup through all the targets in the list. Each case pairs a target with a check that
// reads the result back with a reader suited to the format, since the formats differ in what they
// keep: some carry captions and formatted text, others field names or plain numbers.
TEST_F(ExportWizardRun, EveryTargetWritesTheChosenFieldsInOrderWithCaptionsFormatsHeaderAndFooter)
{
    struct Case {
        int Target;
        std::function<void(const QString &Path)> Check;
    };
    const QString ordered = QStringLiteral("Bee A apple 001 pear 002 fig 003");
    const auto expectInOrder = [&](const QString &Text, const QStringList &Words) {
        // The search for a word starts where the last one ended. In "HEAD Bee A apple" HEAD moves
        // it to 4 and Bee to 8, so "A" is found at 9 and not inside HEAD. A missing word leaves
        // the position alone, and the words after it are still looked for.
        qsizetype at = 0;
        for (const QString &w : Words) {
            const qsizetype found = Text.indexOf(w, at);
            EXPECT_GE(found, 0) << w.toStdString() << " after " << at << " in " << Text.toStdString();
            if (found >= 0)
                at = found + w.size();
        }
    };
    const QStringList words{QStringLiteral("HEAD"), QStringLiteral("Bee"), QStringLiteral("A"), QStringLiteral("apple"),
                            QStringLiteral("001"), QStringLiteral("pear"), QStringLiteral("002"),
                            QStringLiteral("fig"), QStringLiteral("003"), QStringLiteral("FOOT")};
    // Sheet readers return the value of a number cell, so A appears as 1, 2 and 3 without the
    // "000" format. The header and footer lines are not part of this list; the Excel case adds
    // them around it.
    const QStringList sheetValues{QStringLiteral("Bee"),  QStringLiteral("A"), QStringLiteral("apple"),
                                  QStringLiteral("1"),    QStringLiteral("pear"), QStringLiteral("2"),
                                  QStringLiteral("fig"), QStringLiteral("3")};
    const std::vector<Case> cases = {
        {tgCSV,
         [&](const QString &Path) {
             const QList<QStringList> rows = ReadCsv(Path, QStringLiteral(","), QStringLiteral("\""));
             // Header and footer lines are rows of their own.
             EXPECT_EQ(rows, (QList<QStringList>{{QStringLiteral("HEAD")},
                                                 {QStringLiteral("Bee"), QStringLiteral("A")},
                                                 {QStringLiteral("apple"), QStringLiteral("001")},
                                                 {QStringLiteral("pear"), QStringLiteral("002")},
                                                 {QStringLiteral("fig"), QStringLiteral("003")},
                                                 {QStringLiteral("FOOT")}}));
         }},
        {tgText,
         [&](const QString &Path) {
             // The widths of the captions page: B's field width, A's right-aligned in its own.
             const auto row = [](const char *B, const char *A) {
                 // B is filled up to 29 characters and A set to the right in 3, with one blank
                 // before the line end. For the caption line that is "Bee" with 26 blanks, two
                 // blanks and "A", then the blank and CR LF.
                 return QString::fromLatin1(B).leftJustified(29) + QString::fromLatin1(A).rightJustified(3)
                        + QStringLiteral(" \r\n");
             };
             // The whole file is compared, so a missing line end after FOOT or an extra blank in a
             // row fails too.
             EXPECT_EQ(QString::fromUtf8(ReadAll(Path)), QStringLiteral("HEAD\r\n") + row("Bee", "A") + row("apple", "001")
                                                             + row("pear", "002") + row("fig", "003")
                                                             + QStringLiteral("FOOT\r\n"));
         }},
        // DIF and SYLK write numbers as number cells of their own digits.
        {tgDIF, [&](const QString &Path) { EXPECT_EQ(SheetCells(Path), sheetValues); }},
        {tgSYLK, [&](const QString &Path) { EXPECT_EQ(SheetCells(Path), sheetValues); }},
        {tgHTML,
         [&](const QString &Path) {
             ExpectLintClean(Path, true);
             const QJsonObject html = ReadHtml(Path);
             const QJsonArray tables = html.value(QStringLiteral("tables")).toArray();
             // A failed ASSERT in a check leaves just that lambda. The loop below goes on with the
             // next target, so one broken format doesn't hide the others.
             ASSERT_FALSE(tables.isEmpty());
             QStringList texts;
             // The reader gives each cell as an array with the text at index 1. Rows are flattened
             // into one list; only the first table is read, and the header and footer lines are
             // not expected in it.
             for (const QJsonValue &row : tables.at(0).toArray())
                 for (const QJsonValue &cell : row.toArray())
                     texts << cell.toArray().at(1).toString().trimmed();
             EXPECT_EQ(texts, (QStringList{QStringLiteral("Bee"), QStringLiteral("A"), QStringLiteral("apple"),
                                           QStringLiteral("001"), QStringLiteral("pear"), QStringLiteral("002"),
                                           QStringLiteral("fig"), QStringLiteral("003")}));
         }},
        {tgXML,
         [&](const QString &Path) {
             ExpectLintClean(Path, false);
             const QJsonObject xml = ReadXml(Path);
             const QJsonArray fields = xml.value(QStringLiteral("fields")).toArray();
             ASSERT_EQ(fields.size(), 2);
             // The quotes belong to the searched text, so the caption Bee doesn't match: the first
             // field is known by its name B, which also proves the order.
             EXPECT_TRUE(QJsonDocument(fields.at(0).toArray()).toJson().contains("\"B\""));
             EXPECT_EQ(xml.value(QStringLiteral("rows")).toArray().size(), 3);
         }},
        {tgPDF,
         [&](const QString &Path) {
             // The structure is checked before the text, because a text extractor may still get
             // words out of a damaged file.
             EXPECT_EQ(RunTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), Path}).code, 0);
             expectInOrder(Squeeze(PdfText(Path)), words);
         }},
        {tgRTF,
         [&](const QString &Path) {
             const ToolRun r = RunTool(QStringLiteral("unrtf"), {QStringLiteral("--text"), Path});
             EXPECT_EQ(r.code, 0);
             expectInOrder(Squeeze(QString::fromUtf8(r.out)), words);
         }},
        {tgWord,
         [&](const QString &Path) {
             // The RTF reader serves here as well, because the Word target writes RTF content
             // under its own extension.
             const ToolRun r = RunTool(QStringLiteral("unrtf"), {QStringLiteral("--text"), Path});
             EXPECT_EQ(r.code, 0);
             expectInOrder(Squeeze(QString::fromUtf8(r.out)), words);
         }},
        // The integer format is the cell's number format; its value stays a number.
        {tgExcel, [&](const QString &Path) { EXPECT_EQ(SheetCells(Path), QStringList{QStringLiteral("HEAD")} + sheetValues + QStringList{QStringLiteral("FOOT")}); }},
        {tgLaTeX,
         [&](const QString &Path) {
             // Started in the file's directory, so out.pdf lands next to the source. Nonstop mode
             // keeps the tool from waiting for input, and halting on the first error turns a bad
             // document into a nonzero exit code.
             const ToolRun r = RunTool(QStringLiteral("pdflatex"),
                                       {QStringLiteral("-interaction=nonstopmode"), QStringLiteral("-halt-on-error"), Path},
                                       QFileInfo(Path).absolutePath());
             // Has to stop the check here: without a fresh out.pdf, the next step could read one
             // left in the directory by an earlier case. The end of the output is printed because
             // that is where the tool reports its error.
             ASSERT_EQ(r.code, 0) << r.out.right(2000).toStdString();
             expectInOrder(Squeeze(PdfText(QFileInfo(Path).absolutePath() + QStringLiteral("/out.pdf"))), words);
         }},
        {tgDBF,
         [&](const QString &Path) {
             const QJsonObject dbf = ReadJsonTool(QStringLiteral("read-dbf"), Path);
             const QJsonArray fields = dbf.value(QStringLiteral("fields")).toArray();
             ASSERT_EQ(fields.size(), 2);
             // The table's fields carry the names B and A. The caption Bee is not used here,
             // unlike in the text formats.
             EXPECT_EQ(fields.at(0).toArray().at(0).toString(), QStringLiteral("B"));
             EXPECT_EQ(fields.at(1).toArray().at(0).toString(), QStringLiteral("A"));
             EXPECT_EQ(dbf.value(QStringLiteral("records")).toArray().size(), 3);
         }},
        {tgClipboard,
         [&](const QString &) { expectInOrder(Squeeze(QGuiApplication::clipboard()->text()), words); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Target);
        // Text left from an earlier case or another program could otherwise pass for the clipboard
        // target's output.
        QGuiApplication::clipboard()->clear();
        // A new wizard for each case. Configure adds to the list of included fields, so a form
        // used twice would start with B and A already in it.
        auto form = Open();
        Configure(*form, c.Target);
        ASSERT_TRUE(form->aStartExport->isEnabled());
        RunAndConfirm(*form);
        // The state has to be back to idle as soon as the action returns, before the output is
        // looked at: no dialog left and no run marked as going on.
        EXPECT_FALSE(form->ProgressDialog());
        EXPECT_FALSE(form->Running());
        if (c.Target != tgClipboard) {
            ASSERT_TRUE(QFileInfo::exists(Out(c.Target)));
        }
        c.Check(Out(c.Target));
    }
}

// A table of count rows for the runs that take a while.
void FillRows(DbMemDataSet &Data, int Count)
{
    Data.AddFieldDef(QStringLiteral("id"), DbFieldType::Integer);
    Data.AddFieldDef(QStringLiteral("name"), DbFieldType::String, 20);
    Data.Open();
    // Counting from 1 makes each id equal to the record's number, so a row in a file can be
    // matched with its place in the run.
    for (int i = 1; i <= Count; ++i)
        Data.AppendRecord({i, QStringLiteral("row %1").arg(i)});
}

// The progress kinds posted to the dialogs, in order.
class KindRecorder : public QObject
{
public:
    // Installed on the application object, the filter sees the events for all objects of the main
    // thread. It can be set up before the run, when the dialog that will receive the events
    // doesn't exist yet.
    KindRecorder() { qApp->installEventFilter(this); }
    ~KindRecorder() override { qApp->removeEventFilter(this); }
    QList<int> Kinds;
    bool eventFilter(QObject *, QEvent *Event) override
    {
        // The type is checked before the cast: the filter sees each event of the application, and
        // just this type has a kind to read.
        if (Event->type() == QEvent::Type(ZorbexProgressEventType))
            Kinds << static_cast<TZorbexProgressEvent *>(Event)->Kind();
        // Returning false passes the event on. With true the dialog would miss its progress
        // events, and the recorder would change the run it observes.
        return false;
    }
};

// The base for runs long enough to be watched or stopped midway. Its SetUp replaces the base one
// without calling it, so the small table of the base stays without fields and tests use rows
// instead; the base TearDown still applies.
class ExportWizardLongRun : public ExportWizardRun
{
protected:
    void SetUp() override
    {
        InstallExportOpeners();
        ASSERT_TRUE(dir.isValid());
        FillRows(rows, 5000);
    }
    // The name "big" makes the output big.csv in the temporary directory. The target is already
    // set, so a test can start the run at once.
    std::unique_ptr<TfmExport> OpenCsv()
    {
        auto form = PrepareExportDataSet(&rows, QStringLiteral("big"), dir.path(), rows.RecordCount());
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        form->SetExportType(tgCSV);
        return form;
    }
    // Presses the dialog's button while row Row is being written.
    void AbortAtRow(TfmExport &Form, int Row)
    {
        // The exporter calls this from inside the run, before it writes a row, which puts the
        // press at a known record instead of a moment that depends on the machine's speed. The
        // lambda keeps a reference to the form and belongs to that form's exporter.
        Form.ASCIIExp->OnBeforeExportRow = [&Form, Row](QObject *, TZorbexRow &, bool &) {
            if (Form.ASCIIExp->RecordCounter() == Row)
                Form.ProgressDialog()->bButton->click();
        };
    }
    DbMemDataSet rows;
};

TEST_F(ExportWizardLongRun, EveryRecordIsPostedAndCountedExactly)
{
    auto form = OpenCsv();
    KindRecorder kinds;
    // A value no run can produce, so the check fails if the dialog was not seen finished.
    int exported = -1;
    QString status;
    QTimer ok;
    QObject::connect(&ok, &QTimer::timeout, [&] {
        TZorbexDialogProgressF *d = form->ProgressDialog();
        // The count and the status are read before the click, because the dialog is gone by the
        // time the action returns.
        if (d && d->Status() == TZorbexDialogProgressF::psFinished) {
            exported = d->Exported();
            status = d->laStatusValue->text();
            d->bButton->click();
        }
    });
    ok.start(10);
    form->aStartExport->trigger();
    EXPECT_EQ(exported, 5000);
    EXPECT_EQ(status, QStringLiteral("Finished"));
    // One event of kind 1 at the start, one of kind 4 for each of the 5000 records and one of kind
    // 8 at the end: 1 + 5000 + 1 = 5002. A dropped or merged event changes the sum.
    ASSERT_EQ(kinds.Kinds.size(), 5002);
    EXPECT_EQ(kinds.Kinds.first(), 1);
    EXPECT_EQ(kinds.Kinds.count(4), 5000);
    EXPECT_EQ(kinds.Kinds.last(), 8);
    EXPECT_EQ(ReadCsv(dir.filePath(QStringLiteral("big.csv")), QStringLiteral(","), QStringLiteral("\"")).size(), 5001);
}

TEST_F(ExportWizardLongRun, AbortAnsweredNoGoesOnAndYesStopsWithTheRowsSoFar)
{
    // "No" comes first and lets the run finish; its file is removed before the "Yes" pass.
    // Otherwise that pass would also be asked about replacing a file, and the check that an
    // aborted run leaves none would find the old one.
    for (const bool stop : {false, true}) {
        SCOPED_TRACE(stop);
        auto form = OpenCsv();
        AbortAtRow(*form, 100);
        QString pausedStatus;
        BoxAnswer answer(stop ? "Yes" : "No");
        // Read while the question is up, since the dialog shows "Pause" just for the time the run
        // waits for the answer.
        answer.Before = [&] { pausedStatus = form->ProgressDialog()->laStatusValue->text(); };
        QStringList statuses;
        int exported = -1;
        QString log;
        QTimer ok;
        QObject::connect(&ok, &QTimer::timeout, [&] {
            TZorbexDialogProgressF *d = form->ProgressDialog();
            if (!d)
                return;
            // Stores a status when it differs from the last one, so the list holds the changes in
            // order and not one entry for each tick.
            if (statuses.isEmpty() || statuses.last() != d->laStatusValue->text())
                statuses << d->laStatusValue->text();
            if (d->Status() == TZorbexDialogProgressF::psFinished || d->Status() == TZorbexDialogProgressF::psAborted) {
                exported = d->Exported();
                log = d->mmLog->toPlainText();
                d->bButton->click();
            }
        });
        // An interval of 0 fires at each pass of the event loop, so a status shown for a short
        // time is less likely to be missed than with a fixed delay.
        ok.start(0);
        form->aStartExport->trigger();
        EXPECT_EQ(answer.Count(), 1);
        EXPECT_EQ(answer.Caption, QStringLiteral("Are you sure?"));
        EXPECT_EQ(answer.Text, QStringLiteral("Do you want to abort export?"));
        EXPECT_TRUE(answer.NoIsDefault);
        EXPECT_EQ(pausedStatus, QStringLiteral("Pause"));
        const QString file = dir.filePath(QStringLiteral("big.csv"));
        if (stop) {
            EXPECT_EQ(statuses.last(), QStringLiteral("Aborted"));
            // The press comes when the counter reads 100, and the dialog has counted 101 when the
            // run stops: the abort takes effect between records and not in the middle of one.
            EXPECT_EQ(exported, 101);
            // The rows written before the answer make no file, and the box says so.
            EXPECT_FALSE(QFileInfo::exists(file));
            EXPECT_EQ(log, QStringLiteral("The export was aborted: the file \"%1\" was not written.").arg(file));
        } else {
            const auto read = ReadCsv(file, QStringLiteral(","), QStringLiteral("\""));
            EXPECT_TRUE(statuses.contains(QStringLiteral("Exporting..."))) << statuses.join(QLatin1Char('|')).toStdString();
            EXPECT_EQ(statuses.last(), QStringLiteral("Finished"));
            EXPECT_EQ(exported, 5000);
            EXPECT_EQ(read.size(), 5001);
            QFile::remove(file);
        }
    }
}

TEST_F(ExportWizardLongRun, WithOpenFileTheDesktopGetsTheFileAndNoDialogStays)
{
    auto form = OpenCsv();
    UrlRecorder desktop;
    // File links now go to the recorder's open slot, so the test sees what would be opened and no
    // program is started.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &desktop, "open");
    form->ExportPages()->chShowFile->setChecked(true);
    // Must hold before the start: with the setting off, the dialog would wait for an OK, and this
    // test has no timer to press it.
    ASSERT_TRUE(form->Settings().ShowFile);
    // Returns without any click, because in this mode a finished dialog closes itself when it has
    // nothing to report.
    form->aStartExport->trigger();
    // Removed before the first ASSERT, which may leave the function while the handler still points
    // at the local recorder.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    ASSERT_EQ(desktop.urls.size(), 1);
    EXPECT_EQ(desktop.urls.first().toLocalFile(), dir.filePath(QStringLiteral("big.csv")));
    EXPECT_FALSE(form->ProgressDialog());
    // A closed dialog may exist a little longer until it is deleted, so only a visible one counts
    // as left over.
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<TZorbexDialogProgressF *>(w) && w->isVisible());
    EXPECT_TRUE(form->aStartExport->isEnabled());
}

TEST_F(ExportWizardLongRun, WithoutOpenFileTheDialogWaitsForOkAndTheWindowRefusesEverythingMeanwhile)
{
    auto form = OpenCsv();
    int runsSeen = 0;
    // startEnabled, pagesEnabled and stillRunning begin with the values that fail, so a probe that
    // didn't run can't pass for a window that refused everything.
    bool startEnabled = true, pagesEnabled = true, closed = false, stillRunning = false;
    TZorbexDialogProgressF *first = nullptr;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        TZorbexDialogProgressF *d = form->ProgressDialog();
        if (!d || d->Status() != TZorbexDialogProgressF::psFinished)
            return;
        // Stopped first, because the wait further down runs the event loop; the timer would
        // otherwise enter this handler a second time before the first pass is done.
        probe.stop();
        first = d;
        // Three ways to disturb the window while the dialog waits: the shortcut, Escape and
        // closing it directly. They are tried before any state is read, so the values below show
        // the result of all three.
        QTest::keyClick(form.get(), Qt::Key_S, Qt::ControlModifier);
        QTest::keyClick(form.get(), Qt::Key_Escape);
        form->close();
        closed = !form->isVisible();
        // Gives effects that are merely queued the time to happen; read at once, the state could
        // look unchanged just because nothing had been processed yet.
        QTest::qWait(100);
        startEnabled = form->aStartExport->isEnabled() || form->buStart->isEnabled();
        pagesEnabled = form->Pages->isEnabled() || form->buCancel->isEnabled();
        // The pointer is compared with the dialog seen first, so a second run that replaced it
        // would be noticed even though a run is still going on.
        stillRunning = form->Running() && form->ProgressDialog() == first && d->isVisible();
        ++runsSeen;
        d->bButton->click();
    });
    probe.start(10);
    form->aStartExport->trigger();
    EXPECT_EQ(runsSeen, 1);
    EXPECT_TRUE(stillRunning);
    EXPECT_FALSE(startEnabled);
    EXPECT_FALSE(pagesEnabled);
    EXPECT_FALSE(closed);
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(form->Running());
    EXPECT_TRUE(form->Pages->isEnabled());
}

TEST_F(ExportWizardRun, AFailingRunShowsItsErrorKeepsTheOlderFileAndLeavesTheWindowUsable)
{
    // Cyrillic letters don't exist in code page 1252, which a DBF file gets here by default. The
    // record is the fourth, so the run fails after three that can be written.
    data.AppendRecord({4, QStringLiteral("\u0436\u0443\u043a"), QString()});
    auto form = Open();
    Configure(*form, tgDBF);
    // An older file at the target path gives the failing run something to lose. Its content is
    // compared at the end, which shows more than the file's existence would.
    QFile old(Out(tgDBF));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("older");
    old.close();
    QStringList errors;
    // Collects the error instead of leaving it to the default handling. It refers to a local list,
    // and TearDown takes it out again.
    SetApplicationExceptionHandler([&errors](const std::exception &E) { errors << QString::fromUtf8(E.what()); });
    // Agrees to the replacement, so the run really begins. The older file has to survive because
    // the run failed, not because the user refused.
    BoxAnswer yes("Yes");
    // No timer presses OK: after an error the dialog goes away by itself and the action returns.
    form->aStartExport->trigger();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().contains(QStringLiteral("1252"))) << errors.first().toStdString();
    EXPECT_EQ(ReadAll(Out(tgDBF)), QByteArray("older"));
    EXPECT_FALSE(form->Running());
    EXPECT_FALSE(form->ProgressDialog());
    EXPECT_TRUE(form->Pages->isEnabled());
    EXPECT_TRUE(form->aStartExport->isEnabled());
    // Stricter than a check for visible dialogs: after a failure not even a hidden one may remain
    // among the top-level windows.
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<TZorbexDialogProgressF *>(w));
}

TEST_F(ExportWizardRun, AnExistingFileIsReplacedOnlyWhenChosenInTheDialogOrAgreedTo)
{
    // The ways a file name can get into the page: picked in the file dialog, typed, left as
    // proposed, or brought in by a settings file. A question is due when the file exists and the
    // name was not picked in the dialog.
    enum How { Chosen, Typed, Proposed, Loaded };
    struct Case {
        How how;
        bool exists;
        bool asked;
    };
    const Case cases[] = {
        {Chosen, true, false}, {Typed, true, true},   {Proposed, true, true}, {Loaded, true, true},
        {Typed, false, false}, {Proposed, false, false},
    };
    for (const Case &c : cases) {
        // Puts both values into one number: the way times ten plus 1 if the file exists. A typed
        // name with an existing file shows as 11, a loaded one as 31.
        SCOPED_TRACE(int(c.how) * 10 + int(c.exists));
        auto form = Open();
        TExportPages &p = *form->ExportPages();
        form->SetExportType(tgCSV);
        const QString target = dir.filePath(QStringLiteral("fruit.csv"));
        // The cases share one directory and one path, so the file of the case before has to go
        // before this one decides whether a file exists.
        QFile::remove(target);
        if (c.exists) {
            QFile f(target);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("keep");
        }
        switch (c.how) {
        case Chosen:
            // Takes the place of the file dialog and returns the path at once, so Browse runs its
            // normal course without a window to operate.
            p.edFileName->ChooseFile = [&](TBrowseEdit &) { return target; };
            p.edFileName->Browse();
            break;
        case Typed:
            // Cleared first, because the keys would otherwise be added to the proposed name.
            p.edFileName->clear();
            QTest::keyClicks(p.edFileName, target);
            break;
        case Proposed:
            break;
        case Loaded: {
            // The settings are saved with the target name, the page is then given another one, and
            // the load brings the first back. That way the name really comes from the settings
            // file.
            const QString settings = dir.filePath(QStringLiteral("s.exp"));
            form->SaveExportTemplateFile(settings);
            p.Write(form->Settings().FileName, dir.filePath(QStringLiteral("other.csv")));
            form->LoadExportTemplateFile(settings);
            break;
        }
        }
        // All four ways have to end at the same path, or the expectations about its file would be
        // met for the wrong reason.
        ASSERT_EQ(form->Settings().FileName, target);
        BoxAnswer no("No");
        // After "No" the run doesn't start and no dialog appears; the helper's timer then finds
        // nothing to press and the call returns.
        RunAndConfirm(*form);
        EXPECT_EQ(no.Count(), c.asked ? 1 : 0);
        if (c.asked) {
            EXPECT_TRUE(no.NoIsDefault);
            EXPECT_EQ(ReadAll(target), QByteArray("keep"));
        } else {
            EXPECT_TRUE(ReadAll(target).contains("apple"));
        }
    }
}

// A name whose extension another target's files carry (an Excel file named ".csv", typed on the
// Export Type page while its target buttons are hidden behind the Options page) is written only
// after the user agreed; the question names both targets. Word and RTF write the same file.
TEST_F(ExportWizardRun, AFileNamedForAnotherTargetIsWrittenOnlyAfterTheUserAgreed)
{
    struct Case {
        int target;
        const char *name;
        bool asked;
    };
    // A question is due when the extension belongs to another target. Upper case makes no
    // difference, and an extension of no target (.dat) or none at all asks nothing. Nor do .rtf
    // and .doc between Word and RTF.
    const Case cases[] = {
        {tgExcel, "typed.csv", true}, {tgText, "typed.csv", true},  {tgCSV, "typed.xls", true},
        {tgCSV, "TYPED.CSV", false},  {tgWord, "typed.rtf", false}, {tgRTF, "typed.doc", false},
        {tgHTML, "typed.htm", false}, {tgCSV, "typed.dat", false},  {tgText, "typed", false},
    };
    for (const Case &c : cases) {
        for (const char *answer : {"No", "Yes"}) {
            SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(c.target).arg(QLatin1String(c.name), QLatin1String(answer)).toStdString());
            auto form = Open();
            TExportPages &p = *form->ExportPages();
            form->SetExportType(c.target);
            // Brings up the Options page inside the Export Type page, the state in which the user
            // types the name without seeing the target buttons.
            form->Pages->setCurrentWidget(p.tsExportType);
            p.pcExportType->setCurrentWidget(p.tshExportOptions);
            const QString target = dir.filePath(QLatin1String(c.name));
            QFile::remove(target);
            p.edFileName->clear();
            QTest::keyClicks(p.edFileName, target);
            BoxAnswer box(answer);
            RunAndConfirm(*form);
            EXPECT_EQ(box.Count(), c.asked ? 1 : 0);
            // The file must exist if there was no question or the answer was "Yes". For the Excel
            // target with typed.csv, "No" leaves no file and "Yes" writes it.
            EXPECT_EQ(QFileInfo::exists(target), !c.asked || QLatin1String(answer) == QLatin1String("Yes"));
            // Without a question both answers lead to the same run, so the second pass is left
            // out.
            if (!c.asked)
                break;
            EXPECT_TRUE(box.NoIsDefault);
            // The expected names come from the wizard's own list, indexed by the target number.
            // value returns an empty text for a number outside the list, so a wrong result fails
            // the comparison instead of ending the program.
            const QStringList targets = p.rgExportType->Items();
            const int named = ExportTargetOfFileName(target);
            EXPECT_TRUE(box.Text.contains(QLatin1String(c.name))) << box.Text.toStdString();
            EXPECT_TRUE(box.Text.contains(QStringLiteral("the extension of the target \"%1\"").arg(targets.value(named))))
                << box.Text.toStdString();
            EXPECT_TRUE(box.Text.contains(QStringLiteral("the target chosen is \"%1\".").arg(targets.value(c.target))))
                << box.Text.toStdString();
        }
    }
}

TEST_F(ExportWizardRun, AnExternalStyleSheetThatWouldBeOverwrittenIsAskedFor)
{
    auto form = Open();
    TExportPages &p = *form->ExportPages();
    form->SetExportType(tgHTML);
    // The HTML file's name is picked in the dialog, which asks nothing by itself. The one question
    // counted below therefore belongs to the style sheet.
    p.edFileName->ChooseFile = [&](TBrowseEdit &) { return Out(tgHTML); };
    p.edFileName->Browse();
    const QString css = dir.filePath(QStringLiteral("look.css"));
    {
        QFile f(css);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("mine");
    }
    p.raExternal->click();
    p.Write(form->Settings().HTML.CSSFile, css);
    // The option to overwrite is on and the question comes all the same; it doesn't count as the
    // user's consent for this file.
    p.Write(form->Settings().HTML.OverwriteCSSFile, true);
    BoxAnswer no("No");
    RunAndConfirm(*form);
    const QString question = no.Text;
    EXPECT_EQ(no.Count(), 1);
    EXPECT_TRUE(question.contains(QStringLiteral("look.css"))) << question.toStdString();
    // Refusing the style sheet stops the whole run: the old sheet keeps its text, and the HTML
    // file that would refer to it is not written either.
    EXPECT_EQ(ReadAll(css), QByteArray("mine"));
    EXPECT_FALSE(QFileInfo::exists(Out(tgHTML)));
}

// With no field included, TEXT and BLOB fields are left out: the Fields page says so and names
// them, and the run's end names them again; an included field is written and named by nobody.
TEST_F(ExportWizardRun, TheFieldsPageAndTheRunsEndNameTheTextAndBlobFieldsLeftOut)
{
    auto form = Open();
    form->SetExportType(tgCSV);
    // The label is kept and read again after each change of the field list, to show that its text
    // follows the list without the page being reopened.
    const QLabel *note = form->laFieldsNote;
    EXPECT_TRUE(note->text().contains(QStringLiteral("leaves out: Notes."))) << note->text().toStdString();
    QStringList leftOut;
    // Returns the fields the run would write and puts the ones left out into the list passed in.
    // Nothing is included yet, so A and B are taken and the memo is left out.
    EXPECT_EQ(form->FieldsToExport(&leftOut), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_EQ(leftOut, QStringList{QStringLiteral("Notes")});

    // The run's end: the progress box's log names the field; it stays for its OK even when the
    // file is opened afterwards.
    UrlRecorder desktop;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &desktop, "open");
    form->ExportPages()->chShowFile->setChecked(true);
    QString log;
    bool logShown = false;
    QTimer ok;
    QObject::connect(&ok, &QTimer::timeout, [&] {
        TZorbexDialogProgressF *d = form->ProgressDialog();
        if (d && d->Status() == TZorbexDialogProgressF::psFinished && d->isVisible()) {
            log = d->mmLog->toPlainText();
            logShown = d->mmLog->isVisible();
            d->bButton->click();
        }
    });
    ok.start(10);
    form->aStartExport->trigger();
    ok.stop();
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    EXPECT_TRUE(logShown);
    EXPECT_TRUE(log.startsWith(QStringLiteral("Not exported: Notes "))) << log.toStdString();
    // The file is still opened, once, even though the dialog waited for its OK this time.
    EXPECT_EQ(desktop.urls.size(), 1);
    EXPECT_FALSE(ReadAll(form->ASCIIExp->FileName()).contains("m2"));

    // Included fields: the page says the included ones are written, the run names nothing.
    form->ExportPages()->chShowFile->setChecked(false);
    form->frFields->dlFieldsList->AddItemByText(QStringLiteral("Notes"));
    form->frFields->dlFieldsList->AddItemByText(QStringLiteral("A"));
    EXPECT_EQ(note->text(), QStringLiteral("The export writes the included fields, in their order."));
    // The same list is passed again while it still holds Notes. It has to come back empty, so the
    // call replaces the old content and doesn't add to it.
    EXPECT_EQ(form->FieldsToExport(&leftOut), (QStringList{QStringLiteral("Notes"), QStringLiteral("A")}));
    EXPECT_TRUE(leftOut.isEmpty());
    // Both values are set to the opposite of what is expected, so results left over from the first
    // run, or a timer that didn't fire, can't pass.
    log = QStringLiteral("unread");
    logShown = true;
    ok.start(10);
    // The first run has already written this file, so the second asks before replacing it.
    BoxAnswer yes("Yes");
    form->aStartExport->trigger();
    ok.stop();
    EXPECT_FALSE(logShown);
    EXPECT_TRUE(log.isEmpty()) << log.toStdString();
    EXPECT_TRUE(ReadAll(form->ASCIIExp->FileName()).contains("m2"));

    // Back to none included: the note names the field again.
    form->frFields->dlFieldsList->RemoveItems(true);
    EXPECT_TRUE(note->text().contains(QStringLiteral("leaves out: Notes."))) << note->text().toStdString();
}

// The box's OK pressed the moment it reads "Finished" or "Aborted" (a busy machine lets a timer
// or a click come due inside the run's end): its log already names the fields left out, whether
// the file is then opened or not.
TEST_F(ExportWizardRun, TheLogIsFilledBeforeTheBoxCanBeClosed)
{
    struct Case {
        const char *name;
        bool showFile;
        // Cancel pressed after the first row, and the abort confirmed.
        bool abort;
    };
    const Case cases[] = {{"finished, file opened", true, false},
                          {"finished", false, false},
                          {"aborted", false, true},
                          {"aborted, file not opened", true, true}};
    // Crosses the two ways a run can end with the option to open the file. The table has a memo
    // field and no field is included, so each run has something to name in its log.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto form = Open();
        form->SetExportType(tgCSV);
        UrlRecorder desktop;
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &desktop, "open");
        form->ExportPages()->chShowFile->setChecked(c.showFile);
        // No question whether to replace the file of the case before.
        QFile::remove(form->ExpandFileName(form->Settings().FileName));
        // Answers the abort question where there is one. In the other cases it should have nothing
        // to do, and its count shows that.
        BoxAnswer yes("Yes");
        if (c.abort) {
            // A pass of the event loop after each row, as the wizard's own passes come on a long
            // run, so that Cancel reaches the run while it writes.
            TZorbex *exporter = form->ASCIIExp;
            // The handler already in place is copied into the new one before it is replaced, and
            // is called first, so the wizard's own work for each record still happens. Processing
            // events afterwards lets the timer fire between two records of this short run.
            exporter->OnExportedRecord = [previous = exporter->OnExportedRecord](QObject *Sender, int RecNo) {
                previous(Sender, RecNo);
                QApplication::processEvents();
            };
        }
        QString log, status;
        bool logShown = false;
        int closed = 0;
        bool cancelled = false;
        QTimer ok;
        QObject::connect(&ok, &QTimer::timeout, [&] {
            TZorbexDialogProgressF *d = form->ProgressDialog();
            if (!d || !d->isVisible())
                return;
            // The flag limits the cancel to one click, because the timer also fires while the
            // question is up and until the status changes. Waiting for the exporting status puts
            // the click after the run's beginning, which another test covers.
            if (c.abort && !cancelled && d->Status() == TZorbexDialogProgressF::psExporting) {
                cancelled = true;
                d->bButton->click();
            } else if (d->Status() == TZorbexDialogProgressF::psFinished
                       || d->Status() == TZorbexDialogProgressF::psAborted) {
                log = d->mmLog->toPlainText();
                logShown = d->mmLog->isVisible();
                status = d->laStatusValue->text();
                // Counts the closing clicks. More than one would mean that the dialog stayed up
                // after its OK.
                ++closed;
                d->bButton->click();
            }
        });
        // Due at every pass of the event loop, the first one inside the run's end included.
        ok.start(0);
        form->aStartExportExecute();
        ok.stop();
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        EXPECT_EQ(closed, 1);
        EXPECT_EQ(status, QLatin1String(c.abort ? "Aborted" : "Finished"));
        EXPECT_TRUE(logShown);
        EXPECT_TRUE(log.startsWith(QStringLiteral("Not exported: Notes "))) << log.toStdString();
        EXPECT_EQ(yes.Count(), c.abort ? 1 : 0);
        // The file is opened just when the option is on and the run finished. The case "aborted,
        // file not opened" has the option on and still expects 0.
        EXPECT_EQ(desktop.urls.size(), c.showFile && !c.abort ? 1 : 0);
        EXPECT_EQ(form->ProgressDialog(), nullptr);
    }
}

// Cancel pressed while the run begins stops it before it wrote anything and before its end was
// announced: the box still turns to "Aborted" and its OK closes it (it kept reading
// "Preparing..." with a Cancel that could not close it, and the wizard waited for ever).
TEST_F(ExportWizardRun, CancelPressedAsTheRunBeginsEndsInAnAbortedBoxThatCloses)
{
    auto form = Open();
    form->SetExportType(tgCSV);
    form->ExportPages()->chShowFile->setChecked(false);
    QStringList seen;
    bool cancelled = false;
    QTimer press;
    QObject::connect(&press, &QTimer::timeout, [&] {
        // The first visible tick finds the dialog at "Preparing..." and cancels; later ticks press
        // again only when it reads "Aborted". The status is noted before the click, so the one
        // that was cancelled is part of the list.
        TZorbexDialogProgressF *d = form->ProgressDialog();
        if (!d || !d->isVisible())
            return;
        const QString status = d->laStatusValue->text();
        if (seen.isEmpty() || seen.constLast() != status)
            seen << status;
        if (!cancelled) {
            cancelled = true;
            d->bButton->click();
        } else if (d->Status() == TZorbexDialogProgressF::psAborted) {
            d->bButton->click();
        }
    });
    press.start(0);
    // A second timer ends a run that would hang, so that the test fails instead.
    bool hung = false;
    // The form is the timer's context object: if the test ends before the ten seconds are over,
    // the form's destruction drops the timer and the lambda isn't called with dead locals.
    QTimer::singleShot(10000, form.get(), [&] {
        hung = true;
        // Ends the dialog directly, because its button may be the very thing that doesn't work
        // when the run hangs.
        if (TZorbexDialogProgressF *d = form->ProgressDialog())
            d->done(QDialog::Accepted);
    });
    form->aStartExportExecute();
    press.stop();
    EXPECT_FALSE(hung) << seen.join(QLatin1Char(',')).toStdString();
    // Neither "Exporting..." nor "Pause" appears: a cancel this early comes before the first
    // record and asks no question, which is why the test has no BoxAnswer.
    EXPECT_EQ(seen, (QStringList{QStringLiteral("Preparing..."), QStringLiteral("Aborted")}));
    EXPECT_TRUE(form->ASCIIExp->Aborted());
    EXPECT_FALSE(ReadAll(form->ASCIIExp->FileName()).contains("apple"));
    EXPECT_EQ(form->ProgressDialog(), nullptr);
}

// Checks the settings at the far end, in the exporter component or its output. Each block opens
// its own wizard, so the settings of one don't reach the next, but the blocks share the table and
// the directory.
TEST_F(ExportWizardRun, TheComponentGetsWhatThePagesSay)
{
    // Clipboard: no file name needed, captions off reach it.
    {
        auto form = Open();
        form->SetExportType(tgClipboard);
        // An empty name doesn't disable the start for the clipboard, as no file is written there.
        form->ExportPages()->Write(form->Settings().FileName, QString());
        form->ExportPages()->Write(form->Settings().AllowCaptions, false);
        QGuiApplication::clipboard()->clear();
        ASSERT_TRUE(form->aStartExport->isEnabled());
        RunAndConfirm(*form);
        const QString text = QGuiApplication::clipboard()->text();
        EXPECT_TRUE(text.contains(QStringLiteral("apple")));
        EXPECT_FALSE(text.contains(QStringLiteral("Notes"))) << text.toStdString();
        // None of the values contains a capital B, so any B in the text could come only from a
        // caption.
        EXPECT_FALSE(text.contains(QLatin1Char('B'))) << text.toStdString();
    }
    // LaTeX: captions off leave no caption row.
    {
        auto form = Open();
        Configure(*form, tgLaTeX);
        // Set after Configure, which gave B the caption "Bee". That caption would be in the file
        // if the switch were ignored.
        form->ExportPages()->Write(form->Settings().AllowCaptions, false);
        RunAndConfirm(*form);
        const QString tex = QString::fromUtf8(ReadAll(Out(tgLaTeX)));
        EXPECT_TRUE(tex.contains(QStringLiteral("apple")));
        EXPECT_FALSE(tex.contains(QStringLiteral("Bee"))) << tex.toStdString();
    }
    // No included field: everything but the memo; the memo once it is included. An empty user
    // format adds no entry.
    {
        auto form = Open();
        form->SetExportType(tgCSV);
        RunAndConfirm(*form);
        EXPECT_EQ(form->ASCIIExp->ExportedFields()->List(), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
        EXPECT_EQ(form->ASCIIExp->UserFormats()->Count(), 0);
        form->frFields->dlFieldsList->AddItemByText(QStringLiteral("Notes"));
        // The second run writes to the same fruit.csv, so exactly one question about replacing it
        // is expected.
        BoxAnswer yes("Yes");
        RunAndConfirm(*form);
        EXPECT_EQ(yes.Count(), 1);
        // As soon as one field is included, the list alone decides: A and B are no longer written,
        // and the memo is, although it is left out by default.
        EXPECT_EQ(form->ASCIIExp->ExportedFields()->List(), QStringList{QStringLiteral("Notes")});
        EXPECT_TRUE(ReadAll(form->ASCIIExp->FileName()).contains("m2"));
    }
    // Excel: field formats follow the included order.
    {
        auto form = Open();
        Configure(*form, tgExcel);
        RunAndConfirm(*form);
        TxlsFieldFormats *f = form->XLSExp->FieldFormats();
        // One entry for each included field, in the order B, A. The exporter's formats follow the
        // list of included fields and not the table, where A comes first.
        ASSERT_EQ(f->Count(), 2);
        EXPECT_EQ(f->Items(0)->FieldName, QStringLiteral("B"));
        EXPECT_EQ(f->Items(1)->FieldName, QStringLiteral("A"));
    }
    // HTML: multi-file off writes one file without an index whatever the record count says.
    {
        auto form = Open();
        Configure(*form, tgHTML);
        TExportPages &p = *form->ExportPages();
        // One record for each file would split the three records into several files, and the next
        // setting asks for an index. Both must lose their effect when multi-file is off.
        p.Write(form->Settings().HTML.FileRecCount, 1);
        p.Write(form->Settings().HTML.GenerateIndex, true);
        p.Write(form->Settings().HTML.UseMultiFile, false);
        RunAndConfirm(*form);
        // The settings are not merely ignored while writing: the exporter receives 0 for the limit
        // and no index, whatever the page still holds.
        EXPECT_EQ(form->HTMLExp->MaxRecords(), 0);
        EXPECT_FALSE(form->HTMLExp->GenerateIndex());
        EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*.html")}), QStringList{QStringLiteral("out.html")});
    }
}

// DIF, SYLK and DBF offer the character sets the import wizard offers (DBF those a table can
// declare, and UTF-8); the one chosen reaches the file and a settings file keeps it. The other
// targets show no choice.
TEST_F(ExportWizardRun, DIFSYLKAndDBFWriteTheChosenCodePage)
{
    // The fixture's fruit names are plain ASCII and look the same in all these character sets. The
    // one Cyrillic record makes the chosen code page visible in the file.
    data.EmptyTable();
    data.AppendRecord({1, QStringLiteral("Щука"), QStringLiteral("m1")});
    auto form = Open();
    TExportPages &p = *form->ExportPages();
    // Reads the box anew at each call, because its list changes with the target.
    const auto choices = [&p] {
        QStringList names;
        for (int i = 0; i < p.cbCodePage->count(); ++i)
            names << p.cbCodePage->itemText(i);
        return names;
    };
    form->SetExportType(tgCSV);
    EXPECT_FALSE(p.cbCodePage->isVisible());
    form->SetExportType(tgDIF);
    EXPECT_TRUE(p.cbCodePage->isVisible());
    EXPECT_EQ(choices(), TextEncodingNames());
    EXPECT_EQ(p.cbCodePage->currentText(), QStringLiteral("windows-1252"));
    form->SetExportType(tgDBF);
    EXPECT_TRUE(choices().contains(QStringLiteral("UTF-8")));
    EXPECT_TRUE(choices().contains(QStringLiteral("windows-1251")));
    EXPECT_TRUE(choices().contains(QStringLiteral("IBM866")));
    EXPECT_FALSE(choices().contains(QStringLiteral("KOI8-R"))) << "a table cannot declare it";

    const QString exp = dir.filePath(QStringLiteral("cp.exp"));
    for (int target : {tgDIF, tgSYLK, tgDBF}) {
        SCOPED_TRACE(target);
        form->SetExportType(target);
        // Looked up by name, since the targets offer different lists and the same character set
        // can stand at a different index.
        p.cbCodePage->setCurrentIndex(p.cbCodePage->findText(QStringLiteral("windows-1251")));
        EXPECT_EQ(form->Settings().CodePage, 1251);
        p.Write(form->Settings().FileName, form->ExpandFileName(QStringLiteral("out.") + ExportTargetExtension(target)));
        RunAndConfirm(*form);
        // In windows-1251 the four letters are the single bytes D9, F3, EA and E0. In UTF-8 each
        // would take two bytes, and windows-1252 has none of them.
        EXPECT_TRUE(ReadAll(form->Settings().FileName).contains("\xD9\xF3\xEA\xE0")) << "Щука in code page 1251";
        form->SaveExportTemplateFile(exp);
        // Moved away from the saved choice first, so that windows-1251 can come back only through
        // the load.
        p.cbCodePage->setCurrentIndex(p.cbCodePage->findText(QStringLiteral("windows-1252")));
        form->LoadExportTemplateFile(exp);
        EXPECT_EQ(p.cbCodePage->currentText(), QStringLiteral("windows-1251"));
    }
}

} // namespace

