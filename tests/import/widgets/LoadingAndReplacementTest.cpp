// The loading window shown while a source file is read, and the replacement editor.
#include "import/widgets/fuZorbin2Loading.h"
#include "import/widgets/fuZorbin2ReplacementEdit.h"
#include "kit/SoClass.h"
#include "kit/SohoBtns.h"
#include "platform/animate/Animate.h"
#include "platform/classes/Application.h"
#include "WizardFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

// No event loop runs between ShowLoading and the checks, so what they find was already in place
// when it returned.
TEST(ImportLoading, ShowsTheShortenedNameCentredBeforeReturning)
{
    QWidget wizard;
    const QString path = QStringLiteral("/home/someone/projects/imports/2026/december/customers/exports/"
                                        "from-the-old-system/customers-and-addresses.csv");
    // The window has the wizard as its parent but is owned here. Declared after the wizard, it is
    // destroyed first and leaves its parent's child list, so it is not deleted twice.
    std::unique_ptr<TfmZorbin2Loading> window(ShowLoading(&wizard, path));
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isWindow());
    EXPECT_EQ(window->parentWidget(), &wizard);
    EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(window->size(), QSize(288, 103));
    EXPECT_EQ(window->laLoading_01->text(), "Loading...");
    EXPECT_TRUE(window->laLoading_01->font().bold());
    EXPECT_TRUE(window->Animate1->Active());
    EXPECT_EQ(window->Animate1->FrameCount(), 32);
    EXPECT_EQ(window->pbLoadingInfo->size(), QSize(272, 15));

    // Painted before ShowLoading returned: the name with its leading folders cut, the file kept.
    const QString shown = window->PaintedText();
    const QFontMetrics fm(window->pbLoadingInfo->font());
    // The text may take 264 of the box's 272 pixels, which leaves 4 on each side when it is
    // centred.
    EXPECT_EQ(shown, ShortenPathToWidth(path, fm, 264));
    EXPECT_NE(shown, path);
    EXPECT_TRUE(shown.contains(QStringLiteral("...")));
    EXPECT_TRUE(shown.endsWith(QStringLiteral("/customers-and-addresses.csv")));
    EXPECT_LE(fm.horizontalAdvance(shown), 264);

    // Centred: the ink leaves as much room on the left as on the right, and above as below.
    const QImage box = window->pbLoadingInfo->grab().toImage();
    // The corner pixel stands for the background, and every pixel that differs from it counts as
    // ink. The bounds start inverted, so right stays -1 if nothing was painted.
    const QRgb back = box.pixel(0, 0);
    int left = box.width(), right = -1, top = box.height(), bottom = -1;
    for (int y = 0; y < box.height(); ++y)
        for (int x = 0; x < box.width(); ++x)
            if (box.pixel(x, y) != back) {
                left = qMin(left, x);
                right = qMax(right, x);
                top = qMin(top, y);
                bottom = qMax(bottom, y);
            }
    ASSERT_GE(right, 0) << "nothing painted";
    // Ink from column 6 to 265 of 272 would leave 6 on both sides. The tolerances allow for the
    // space glyphs keep around their ink and for rounding.
    EXPECT_NEAR(left, box.width() - 1 - right, 3);
    EXPECT_NEAR(top, box.height() - 1 - bottom, 4);

    // A short name is shown whole.
    window->SetFileName(QStringLiteral("/tmp/a.csv"));
    // repaint() paints at once, where update() would wait for the event loop, so PaintedText can
    // be read on the next line.
    window->pbLoadingInfo->repaint();
    EXPECT_EQ(window->PaintedText(), "/tmp/a.csv");
}

namespace {

// Runs Steps against the replacement editor once it is up, then EditReplacement's answer.
bool editWith(QString &Find, QString &Replace, bool &IgnoreCase,
              const std::function<void(TfmZorbin2ReplacementEdit &)> &Steps)
{
    bool ran = false;
    // The timer must be set before EditReplacement is called, because that call blocks while the
    // dialog is up; the steps run from inside its event loop.
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<TfmZorbin2ReplacementEdit *>(QApplication::activeModalWidget());
        if (!dialog) {
            // This records a failure without ending the test, and ran stays false, so the check
            // after the call fails too.
            ADD_FAILURE() << "the editor is not up";
            return;
        }
        ran = true;
        // Steps has to end by closing the dialog, since EditReplacement gives its answer only
        // after that.
        Steps(*dialog);
    });
    const bool result = EditReplacement(Find, Replace, IgnoreCase);
    EXPECT_TRUE(ran);
    return result;
}


} // namespace

TEST(ReplacementEditor, FillsTheDialogAndCopiesBackOnOk)
{
    QString find = QStringLiteral("colour"), replace = QStringLiteral("color");
    bool ignoreCase = false;
    const bool ok = editWith(find, replace, ignoreCase, [](TfmZorbin2ReplacementEdit &d) {
        EXPECT_EQ(d.windowTitle(), "Replacement");
        EXPECT_EQ(d.size(), QSize(314, 150));
        EXPECT_EQ(d.laTextToFind->text(), "Text to find");
        EXPECT_EQ(d.laReplaceWith->text(), "Replace with");
        EXPECT_EQ(d.chIgnoreCase->text(), "Ignore case");
        EXPECT_EQ(d.edTextToFind->text(), "colour");
        EXPECT_EQ(d.edReplaceWith->text(), "color");
        EXPECT_FALSE(d.chIgnoreCase->isChecked());
        RetypeEdit(d.edTextToFind, QStringLiteral("grey"));
        RetypeEdit(d.edReplaceWith, QStringLiteral("gray"));
        // Space toggles the box only while it has the focus. It starts unticked, so one press
        // makes ignoreCase true.
        d.chIgnoreCase->setFocus();
        QTest::keyClick(d.chIgnoreCase, Qt::Key_Space);
        QTest::mouseClick(d.bOk, Qt::LeftButton);
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(find, "grey");
    EXPECT_EQ(replace, "gray");
    EXPECT_TRUE(ignoreCase);
}

TEST(ReplacementEditor, CancelAfterEditsLeavesTheValues)
{
    // The -1 matches no key and selects the Cancel button, so both ways out run through the same
    // edits.
    for (int key : {int(Qt::Key_Escape), -1}) {
        QString find = QStringLiteral("a"), replace = QStringLiteral("b");
        bool ignoreCase = true;
        const bool ok = editWith(find, replace, ignoreCase, [key](TfmZorbin2ReplacementEdit &d) {
            RetypeEdit(d.edTextToFind, QStringLiteral("changed"));
            RetypeEdit(d.edReplaceWith, QString());
            // All three values are changed in the dialog, so a copy back of any one of them on
            // cancel would show.
            d.chIgnoreCase->setChecked(false);
            if (key == Qt::Key_Escape)
                QTest::keyClick(d.edTextToFind, Qt::Key_Escape);
            else
                QTest::mouseClick(d.bCancel, Qt::LeftButton);
        });
        EXPECT_FALSE(ok);
        EXPECT_EQ(find, "a");
        EXPECT_EQ(replace, "b");
        EXPECT_TRUE(ignoreCase);
    }
}

TEST(ReplacementEditor, EmptyTextToFindIsRefusedAndOneBlankAccepted)
{
    QStringList shown;
    // The optional lets the capture be ended by reset() before the results are compared. The list
    // is declared first, so it outlives the capture.
    std::optional<kitfixtures::ErrorBoxCapture> capture(std::in_place, shown);
    QString find = QStringLiteral("x"), replace = QStringLiteral("y");
    bool ignoreCase = false;
    bool stillOpen = false;
    const bool ok = editWith(find, replace, ignoreCase, [&](TfmZorbin2ReplacementEdit &d) {
        RetypeEdit(d.edTextToFind, QString());
        QTest::keyClick(d.edTextToFind, Qt::Key_Return);
        // The state is noted here, between the two presses of Return, because the dialog is gone
        // by the time the checks run.
        stillOpen = d.isVisible() && QApplication::activeModalWidget() == &d;
        QTest::keyClicks(d.edTextToFind, QStringLiteral(" "));
        QTest::keyClick(d.edTextToFind, Qt::Key_Return);
    });
    capture.reset();
    // Comparing the whole list also shows that the second Return, with one blank in the field,
    // brought no further message.
    EXPECT_EQ(shown, QStringList{QStringLiteral("Text to find must be defined")});
    EXPECT_TRUE(stillOpen);
    EXPECT_TRUE(ok);
    // The blank comes back as typed: it is neither trimmed away nor treated as empty.
    EXPECT_EQ(find, " ");
    EXPECT_EQ(replace, "y");
}
