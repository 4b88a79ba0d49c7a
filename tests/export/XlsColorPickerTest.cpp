// The Excel colour picker: the grid, the marked cell, clicks, double clicks and Cancel.
#include "export/ZorbexXLSColorEditor.h"
#include "export/ZorbexCommon.h"
#include "tests/kit/ModalDriver.h"

#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using modaldriver::WhileModal;

namespace {

QPoint cellCentre(int Index)
{
    return TZorbexColorGrid::CellRect(Index).center();
}

} // namespace

TEST(XlsColorPicker, GridAndMarkedCell)
{
    TZorbexXLSColorEditorF dialog;
    // White is cell 39, the last of the 40, so the sunken edge checked at the end belongs there.
    dialog.SetSelected(clrWhite);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.windowTitle(), "Choose a color");
    // Eight columns and five rows of 22 pixels make 176 by 110; the width has one pixel more.
    EXPECT_EQ(dialog.pbColors->size(), QSize(177, 110));
    const QImage img = dialog.pbColors->grab().toImage();
    // Swatches: cell 13 (row 1, column 5) is blue, inside its black outline.
    EXPECT_EQ(img.pixelColor(cellCentre(clrBlue)), XlsQColor(clrBlue));
    // Cell 13 starts at x = 110, y = 22, so the outline is met three pixels in from that corner,
    // at 113, 25.
    EXPECT_EQ(img.pixelColor(22 * 5 + 3, 22 + 3), QColor(Qt::black));
    // The sunken edge marks the last cell and no other.
    const QColor face = dialog.pbColors->palette().color(QPalette::Button);
    const QRect last = TZorbexColorGrid::CellRect(39);
    EXPECT_NE(img.pixelColor(last.topLeft()), face);
    EXPECT_EQ(img.pixelColor(TZorbexColorGrid::CellRect(38).topLeft()), face);
}

TEST(XlsColorPicker, CellsUnderTheMouse)
{
    // Cells count row by row, column + 8 * row. The extra pixel column x = 176 gives column 8,
    // which is the first cell of the next row: 176, 22 is 8 + 8 = 16. Results past the end are
    // held at 39, as 176, 88 would give 40.
    const struct {
        int x, y, cell;
    } cases[] = {{0, 0, 0}, {21, 21, 0}, {22, 0, 1}, {3 * 22 + 5, 22 + 5, 11}, {176, 0, 8}, {176, 22, 16}, {100, 109, 36}, {176, 88, 39}, {50, 200, 39}};
    for (const auto &c : cases)
        EXPECT_EQ(TZorbexColorGrid::CellAt(c.x, c.y), c.cell) << c.x << "," << c.y;
}

TEST(XlsColorPicker, CancelKeepsTheColourAndOKTakesTheClick)
{
    const TxlsColor cancelled = WhileModal<TZorbexXLSColorEditorF>(
        [](TZorbexXLSColorEditorF *d) {
            QTest::mouseClick(d->pbColors, Qt::LeftButton, {}, cellCentre(3));
            // The click on the extra pixel column replaces cell 3 with cell 8, so there is a
            // changed selection for Cancel to discard.
            QTest::mouseClick(d->pbColors, Qt::LeftButton, {}, QPoint(176, 5));
            EXPECT_EQ(d->Selected(), TxlsColor(8));
            QTest::mouseClick(d->bCancel, Qt::LeftButton);
        },
        [] { return ChooseXLSColor(clrWhite); });
    EXPECT_EQ(cancelled, clrWhite);

    const TxlsColor picked = WhileModal<TZorbexXLSColorEditorF>(
        [](TZorbexXLSColorEditorF *d) {
            QTest::mouseClick(d->pbColors, Qt::LeftButton, {}, cellCentre(20));
            QTest::mouseClick(d->bOk, Qt::LeftButton);
        },
        [] { return ChooseXLSColor(clrBlack); });
    EXPECT_EQ(picked, clrAqua);
}

TEST(XlsColorPicker, DoubleClickChoosesAtOnce)
{
    // No click on OK follows: the double click on cell 11, row 1 column 3, has to end the dialog
    // by itself.
    const TxlsColor picked = WhileModal<TZorbexXLSColorEditorF>(
        [](TZorbexXLSColorEditorF *d) { QTest::mouseDClick(d->pbColors, Qt::LeftButton, {}, cellCentre(8 + 3)); },
        [] { return ChooseXLSColor(clrWhite); });
    EXPECT_EQ(picked, clrGreen);
}
