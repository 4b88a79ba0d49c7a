// The report designer: a new layout shown modally, its first Save asks for the file and the next
// one writes it, Save As asks again, and a saved layout opens again and previews.
#include "editors/reports/ReportDesignerF.h"
#include "kit/SohoBtns.h"
#include "tests/editors/MessageBoxes.h"
#include "tests/editors/ScratchFile.h"
#include "tests/kit/ModalDriver.h"
#include "tests/shell/ShellFixtures.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <Qsci/qscilexerproperties.h>
#include <Qsci/qsciscintilla.h>

#include <gtest/gtest.h>

using modaldriver::ModalAnswerer;
using modaldriver::OnNextModal;

namespace {

QString ReadFile(const QString &Name)
{
    QFile f(Name);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<missing>");
}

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

// Hands the next file dialog to Act (QFileDialog hides the ending slots QDialog has public).
void OnNextFileDialog(std::function<void(QFileDialog *, QDialog *)> Act)
{
    OnNextModal<QDialog>([Act](QDialog *dialog) {
        auto *files = qobject_cast<QFileDialog *>(dialog);
        ASSERT_TRUE(files) << dialog->metaObject()->className();
        Act(files, dialog);
    });
}

class ReportDesignerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = shellfixtures::Scratch(QStringLiteral("designer"));
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
    }

    // Answers the next file dialog with Name (in the scratch folder) and keeps what it showed.
    void AnswerFileDialog(const QString &Name)
    {
        OnNextFileDialog([this, Name](QFileDialog *files, QDialog *dialog) {
            shownTitles << files->windowTitle();
            shownFilters << files->nameFilters().join(QLatin1Char(';'));
            files->setDirectory(folder);
            files->selectFile(folder + QLatin1Char('/') + Name);
            dialog->accept();
        });
    }

    QString folder;
    QStringList shownTitles, shownFilters;
};

TEST_F(ReportDesignerTest, TheCommandShowsAnEmptyLayoutModallyInTheINIEditor)
{
    bool shown = false;
    OnNextModal<TfmReportDesigner>([&](TfmReportDesigner *designer) {
        shown = true;
        EXPECT_TRUE(designer->isModal());
        EXPECT_EQ(designer->windowTitle(), "Report Designer");
        EXPECT_TRUE(designer->LayoutText().startsWith("[Report]")) << designer->LayoutText().toStdString();
        EXPECT_FALSE(designer->LayoutText().contains("[Band"));
        EXPECT_TRUE(qobject_cast<QsciLexerProperties *>(designer->edLayout->lexer()));
        designer->buClose->click();
    });
    ShowReportDesigner();
    EXPECT_TRUE(shown);
}

TEST_F(ReportDesignerTest, SaveAsksOnceThenWritesAndSaveAsAsksAgain)
{
    TdmReportTool tool;
    auto *designer = new TfmReportDesigner(&tool);
    tool.frDesigner = designer;
    designer->Create();
    designer->SetLayoutText(QString::fromLatin1(kLayout), QString());
    designer->show();

    // The first Save asks; the name gets the default extension.
    AnswerFileDialog(QStringLiteral("greeting"));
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
    {
        ModalAnswerer<QDialog> unexpected([](QDialog *dialog) {
            ADD_FAILURE() << "the second Save asked";
            dialog->reject();
        });
        designer->buSave->click();
        QTest::qWait(50);
    }
    EXPECT_TRUE(ReadFile(first).endsWith("Font=Arial,14,B\n"));
    EXPECT_FALSE(designer->Modified());

    // Save As asks again and remembers the new file; a cancelled one writes nothing.
    OnNextFileDialog([](QFileDialog *, QDialog *dialog) { dialog->reject(); });
    designer->buSaveAs->click();
    EXPECT_EQ(tool.FileName(), first);
    AnswerFileDialog(QStringLiteral("copy.frf"));
    designer->buSaveAs->click();
    EXPECT_EQ(tool.FileName(), folder + QStringLiteral("/copy.frf"));
    EXPECT_EQ(ReadFile(tool.FileName()), ReadFile(first));
    delete designer;
}

TEST_F(ReportDesignerTest, ASavedLayoutOpensAndPreviews)
{
    const QString file = folder + QStringLiteral("/saved.frf");
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(kLayout);
    }
    TdmReportTool tool;
    auto *designer = new TfmReportDesigner(&tool);
    tool.frDesigner = designer;
    designer->Create();
    designer->show();

    OnNextFileDialog([&](QFileDialog *files, QDialog *dialog) {
        EXPECT_EQ(files->nameFilters(), (QStringList{"Report (*.frf)"}));
        files->setDirectory(folder);
        files->selectFile(file);
        dialog->accept();
    });
    designer->buOpen->click();
    EXPECT_EQ(designer->LayoutText(), QString::fromLatin1(kLayout));
    EXPECT_EQ(designer->ReportName(), file);

    const QString pdf = folder + QStringLiteral("/preview.pdf");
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
        bool canClose = true;
        designer->FormCloseQuery(canClose);
        EXPECT_FALSE(canClose);
        EXPECT_EQ(boxes.texts, (QStringList{"Save changes to the report?"}));
    }
    delete designer;
}

} // namespace
