// The selection grid's in-place combo under a real single click on its arrow (through the window,
// as the X server delivers it): the list opens and the grid keeps its rows.
#include "tests/visual/QBPanelFixture.h"

#include "tests/support/RealClick.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionComboBox>

TEST_F(QBPanelTest, ARealClickOnTheAggregateArrowOpensTheListAndAddsNoRow)
{
    b.SetSQL("SELECT t.amount FROM t");
    page(1);
    TQBSelectGrid *grid = selection()->Grid();
    ASSERT_EQ(grid->RowCount(), 3);
    const QString before = sql();
    // The editor of the Aggregate cell of the field's row, opened with Enter.
    grid->SetCol(TQBSelectGrid::colAggregate);
    grid->SetRow(1);
    grid->setFocus();
    QTest::keyClick(grid->viewport(), Qt::Key_Return);
    QComboBox *combo = grid->ComboBox();
    ASSERT_TRUE(combo->isVisible());

    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = true;
    option.subControls = QStyle::SC_All;
    const QRect arrow = combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, combo);
    ASSERT_FALSE(arrow.isEmpty());
    // The window stays active: the editor was opened in it (leaving the window commits the
    // editor, as any cell editor does).
    RealClick(combo, arrow.center());
    EXPECT_TRUE(combo->view()->isVisible()) << "the list opened";
    EXPECT_TRUE(combo->isVisible()) << "the editor stayed";
    EXPECT_EQ(grid->RowCount(), 3);
    EXPECT_EQ(sql(), before);

    // Esc closes the list, another Esc the editor; nothing changed.
    QTest::keyClick(combo->view(), Qt::Key_Escape);
    EXPECT_FALSE(combo->view()->isVisible());
    QTest::keyClick(combo->lineEdit(), Qt::Key_Escape);
    EXPECT_FALSE(combo->isVisible());
    EXPECT_EQ(grid->RowCount(), 3);
    EXPECT_EQ(sql(), before);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}
