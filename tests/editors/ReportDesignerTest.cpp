// The report designer: a new layout shown modally, its first Save asks for the file and the next
// one writes it, Save As asks again, and a saved layout opens again and previews.
#include "editors/reports/ReportDesignerF.h"
#include "kit/SohoBtns.h"
#include "platform/classes/Application.h"
#include "TestSourceDir.h"
#include "tests/editors/MessageBoxes.h"
#include "tests/editors/ScratchFile.h"
#include "tests/kit/ModalDriver.h"
#include "tests/shell/ShellFixtures.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QSet>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <Qsci/qscilexerproperties.h>
#include <Qsci/qsciscintilla.h>

#include <gtest/gtest.h>

using modaldriver::OnNextModal;

namespace {

// The marker for a file that cannot be opened keeps it distinct from an empty one and shows up in
// the failure message.
QString ReadFile(const QString &Name)
{
    QFile f(Name);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<missing>");
}

// A small but complete layout: one title band holding one text. The object section comes last and
// ends with a line break, so a line appended in the editor becomes another key of laHello.
const char kLayout[] = "[Report]\n"
                       "Name=Greeting\n"
                       "Paper=A4\n"
                       "Orientation=Portrait\n"
                       "Margins=38,38,38,38\n"
                       "\n"
                       "[Band Title]\n"
                       "Kind=Title\n"
                       "Height=40\n"
                       "[Object laHello]\n"
                       "Band=Title\n"
                       "Rect=0,0,400,20\n"
                       "Text=Hello from the designer\n";

// Runs the designer against a scratch folder and replaces its file dialogs with prepared answers.
class ReportDesignerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = shellfixtures::Scratch(QStringLiteral("designer"));
        // Removes the files of an earlier run, which could otherwise satisfy a check for a file
        // that this run failed to write.
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
    }

    // The file dialogs of Tool take the next of answers (a name in the scratch folder; empty:
    // cancelled) and record what they showed; a dialog beyond the answers fails the test.
    void AnswerFileDialogs(TdmReportTool &Tool)
    {
        // The lambda reads answers through the fixture when a dialog runs, so a test can assign
        // new ones later without installing it again. Returning true stands for an accepted
        // dialog.
        Tool.RunDialog = [this](QDialog *Dialog) {
            auto *files = qobject_cast<QFileDialog *>(Dialog);
            if (!files || answers.isEmpty()) {
                ADD_FAILURE() << "an unexpected dialog";
                return false;
            }
            // Recorded before the answer is looked at, so cancelled dialogs count too.
            shownTitles << files->windowTitle();
            shownFilters << files->nameFilters().join(QLatin1Char(';'));
            const QString name = answers.takeFirst();
            if (name.isEmpty())
                return false;
            files->selectFile(folder + QLatin1Char('/') + name);
            return true;
        };
    }

    QStringList answers;
    QString folder;
    QStringList shownTitles, shownFilters;
};

TEST_F(ReportDesignerTest, TheCommandShowsAnEmptyLayoutModallyInTheINIEditor)
{
    // Without this flag the test would pass if the designer never opened, since the checks inside
    // the callback would not run.
    bool shown = false;
    OnNextModal<TfmReportDesigner>([&](TfmReportDesigner *designer) {
        shown = true;
        EXPECT_TRUE(designer->isModal());
        EXPECT_EQ(designer->windowTitle(), "Report Designer");
        EXPECT_TRUE(designer->LayoutText().startsWith("[Report]")) << designer->LayoutText().toStdString();
        EXPECT_FALSE(designer->LayoutText().contains("[Band"));
        // The cast gives null for any other lexer, so this proves that the editor highlights the
        // text as an INI file.
        EXPECT_TRUE(qobject_cast<QsciLexerProperties *>(designer->edLayout->lexer()));
        designer->buClose->click();
    });
    ShowReportDesigner();
    EXPECT_TRUE(shown);
}

TEST_F(ReportDesignerTest, SaveAsksOnceThenWritesAndSaveAsAsksAgain)
{
    TdmReportTool tool;
    // Built by hand instead of through ShowReportDesigner, so the window is not modal and the test
    // keeps hold of both the tool and the designer.
    auto *designer = new TfmReportDesigner(&tool);
    tool.frDesigner = designer;
    designer->Create();
    // The empty second argument means that the layout has no file yet, which is why the first Save
    // has to ask.
    designer->SetLayoutText(QString::fromLatin1(kLayout), QString());
    designer->show();

    // The first Save asks; the name gets the default extension.
    AnswerFileDialogs(tool);
    answers = QStringList{"greeting"};
    designer->buSave->click();
    const QString first = folder + QStringLiteral("/greeting.frf");
    EXPECT_EQ(shownTitles, (QStringList{"Save Report As"}));
    EXPECT_EQ(shownFilters, (QStringList{"Report Files (*.frf)"}));
    EXPECT_EQ(ReadFile(first), QString::fromLatin1(kLayout));
    EXPECT_EQ(tool.FileName(), first);
    EXPECT_TRUE(tool.SavedOnce());
    EXPECT_EQ(designer->ReportName(), first);
    EXPECT_EQ(designer->windowTitle(), "Report Designer - [greeting.frf]");
    SaveShot(designer, QStringLiteral("report-designer.png"));

    // The second writes that file without asking.
    designer->edLayout->append(QStringLiteral("Font=Arial,14,B\n"));
    designer->buSave->click();
    // The answers are used up by now, so a second dialog would also fail in the replacement above.
    EXPECT_EQ(shownTitles.size(), 1) << "the second Save asked";
    EXPECT_TRUE(ReadFile(first).endsWith("Font=Arial,14,B\n"));
    EXPECT_FALSE(designer->Modified());

    // Save As asks again and remembers the new file; a cancelled one writes nothing.
    answers = QStringList{QString(), "copy.frf"};
    designer->buSaveAs->click();
    EXPECT_EQ(tool.FileName(), first);
    designer->buSaveAs->click();
    EXPECT_EQ(shownTitles.size(), 3);
    EXPECT_EQ(tool.FileName(), folder + QStringLiteral("/copy.frf"));
    // Nothing was edited between the two saves, so the copy must match the first file, appended
    // font line included.
    EXPECT_EQ(ReadFile(tool.FileName()), ReadFile(first));
    // The designer was created with a pointer to the tool, so it is deleted while the tool, a
    // local, still exists.
    delete designer;
}

TEST_F(ReportDesignerTest, ASavedLayoutOpensAndPreviews)
{
    const QString file = folder + QStringLiteral("/saved.frf");
    {
        // The inner block closes the file, so its text is on disk before the designer reads it.
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(kLayout);
    }
    TdmReportTool tool;
    auto *designer = new TfmReportDesigner(&tool);
    tool.frDesigner = designer;
    designer->Create();
    designer->show();

    AnswerFileDialogs(tool);
    answers = QStringList{"saved.frf"};
    designer->buOpen->click();
    // The filter text for opening differs from the one for saving, which reads Report Files.
    EXPECT_EQ(shownFilters, (QStringList{"Report (*.frf)"}));
    EXPECT_EQ(designer->LayoutText(), QString::fromLatin1(kLayout));
    EXPECT_EQ(designer->ReportName(), file);

    const QString pdf = folder + QStringLiteral("/preview.pdf");
    // Has to come before the click, because the preview is shown while buPreview is still being
    // handled.
    PrintNextPreviewTo(pdf);
    designer->buPreview->click();
    EXPECT_TRUE(PdfLayoutText(pdf).contains("Hello from the designer"));

    // A layout that is not one says why and shows no preview.
    designer->edLayout->setText(QStringLiteral("[Band X]\nKind=Nonsense\n"));
    {
        MessageBoxes boxes(mrOk);
        designer->buPreview->click();
        ASSERT_EQ(boxes.texts.size(), 1);
    }

    // Closing with changes asks; Cancel keeps the designer open.
    {
        MessageBoxes boxes(mrCancel);
        // Starts as true, so a false afterwards can only come from the handler.
        bool canClose = true;
        designer->FormCloseQuery(canClose);
        EXPECT_FALSE(canClose);
        EXPECT_EQ(boxes.texts, (QStringList{"Save changes to the report?"}));
    }
    delete designer;
}

} // namespace

// Checks two things: that the designer leads to topic 405, and that the page behind that number
// keeps up with the layout format. A key added to the writer, or a data set newly used in a
// shipped layout, fails here until the page mentions it.
TEST_F(ReportDesignerTest, TheWindowLeadsToAHelpPageThatNamesEveryPartOfALayout)
{
    QList<int> topics;
    // Records the topic instead of opening help. It refers to the local list, so it is removed as
    // soon as the designer has closed.
    SetApplicationHelpHandler([&](int, int Topic) {
        topics << Topic;
        return true;
    });
    OnNextModal<TfmReportDesigner>([&](TfmReportDesigner *designer) {
        EXPECT_EQ(HelpContextAt(designer->edLayout), 405) << "F1 in the editor";
        ASSERT_TRUE(designer->laLayoutHelp->isVisible());
        EXPECT_TRUE(designer->laLayoutHelp->text().contains(QStringLiteral("<a href=")));
        // Stands in for a click on the link. HelpContextAt above merely looks the number up, so
        // this is the one request the list should hold.
        emit designer->laLayoutHelp->linkActivated(QStringLiteral("help"));
        designer->buClose->click();
    });
    ShowReportDesigner();
    SetApplicationHelpHandler(nullptr);
    EXPECT_EQ(topics, QList<int>{405});

    // The page names each section and key a layout can hold (as the writer writes them), each band
    // kind, and the data sets the shipped layouts walk.
    QFile page(QStringLiteral(TIDEWELL_SOURCE_DIR "/resources/help/hs405.htm"));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QString help = QString::fromUtf8(page.readAll());
    // Sets many optional properties, on a band with an object and a nested band, so that their
    // keys turn up in the saved lines.
    TBandReport full(QStringLiteral("full"));
    TReportBand parent;
    parent.Name = QStringLiteral("Outer");
    parent.Kind = TReportBandKind::Data;
    parent.DataSet = QStringLiteral("frdTables");
    parent.CrossDataSet = QStringLiteral("fruCell");
    parent.Visible = QStringLiteral("[PRINT_FIELDS]");
    parent.NewPage = true;
    TReportObject object;
    object.Name = QStringLiteral("o");
    object.Kind = TReportObjectKind::Rich;
    object.Text = QStringLiteral("t");
    object.Color = Qt::red;
    object.Frame = object.WordWrap = true;
    object.Charset = 204;
    parent.Objects.push_back(object);
    TReportBand child;
    child.Name = QStringLiteral("Inner");
    parent.Children.push_back(child);
    full.Bands.push_back(parent);
    QSet<QString> keys;
    // A section line keeps its first word and loses the closing bracket, so [Band Outer] gives
    // [Band and [Report] gives [Report. Other lines keep what stands before the equals sign. The
    // set drops repeats.
    for (const QString &line : full.SaveToLines()) {
        if (line.startsWith(QLatin1Char('[')))
            keys << line.section(QLatin1Char(' '), 0, 0).remove(QLatin1Char(']'));
        else if (line.contains(QLatin1Char('=')))
            keys << line.section(QLatin1Char('='), 0, 0);
    }
    // Guards against an empty check: if the lines were no longer recognised, the loop at the end
    // would have little or nothing to look for.
    EXPECT_GE(keys.size(), 20);
    // Band kinds are values, not keys, so the loop above does not collect them and they are added
    // by hand.
    for (const char *kind : {"PageHeader", "PageFooter", "Title", "Section", "Data"})
        keys << QLatin1String(kind);
    for (const QString &layout : QDir(QStringLiteral(TIDEWELL_SOURCE_DIR "/resources/reports")).entryList({"*.ini"})) {
        QFile f(QStringLiteral(TIDEWELL_SOURCE_DIR "/resources/reports/") + layout);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // Here the part after the equals sign counts. Both prefixes are needed because the test
        // looks at the start of the line, where CrossDataSet= does not match DataSet=. Trimming
        // drops a carriage return left by the split.
        for (const QString &line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n')))
            if (line.startsWith(QLatin1String("DataSet=")) || line.startsWith(QLatin1String("CrossDataSet=")))
                keys << line.section(QLatin1Char('='), 1).trimmed();
    }
    // A plain, case-sensitive search in the page's HTML source, so a section name must appear
    // there with its opening bracket.
    for (const QString &key : keys)
        EXPECT_TRUE(help.contains(key)) << key.toStdString();
}
