// The export wizard's Excel format page: showing and editing one or several items, fills and
// borders, resets, strip styles and their files, and the order of the field items.
#include "export/ExportXLSPage.h"
#include "export/ZorbexXLS.h"
#include "kit/SohoBtns.h"
#include "kit/SohoMessageDlg.h"
#include "platform/classes/Application.h"
#include "platform/classes/Classes.h"
#include "platform/classes/RadioGroup.h"
#include "platform/ini/IniFile.h"
#include "tests/kit/ModalDriver.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <optional>

namespace {

// Drives a live format page with simulated clicks and keys and checks two sides of it, the
// widgets' state and the formats held by the list items. SetUp fills the field and option lists,
// while the style list stays empty until addStyles runs, and puts callbacks in place of the colour
// and file dialogs. A test sets nextColor or styleFile before the press that asks for them. Items
// are addressed by row, so an index means another format once rows have moved. The field tab is
// current when a test starts; the other lists need showTab first.
class XlsFormatPage : public ::testing::Test
{
protected:
    // Lists and callbacks are in place before the window is shown, and ShowPage comes last, so
    // that a test starts with row 0 of the fields selected and its values in the controls.
    void SetUp() override
    {
        // The tests rely on this order: row 0 is ID, and rows 4 and 5, TOTAL and NOTE, are the two
        // that may share an aggregate.
        for (const char *name : {"ID", "NAME", "PRICE", "QTY", "TOTAL", "NOTE"}) {
            auto format = std::make_unique<TxlsFieldFormat>();
            format->FieldName = QLatin1String(name);
            page.AddItem(page.lstXLSFields, QLatin1String(name), TExportXLSPage::imgExported, std::move(format));
        }
        // Rows 0 to 3 of the option list. Row 1, the captions, is bold by default, which the Reset
        // All test needs to tell an option's own default from a common one.
        const std::pair<const char *, TxlsFormat *> options[] = {{"HEADER", xls.Options()->HeaderFormat()},
                                                                 {"CAPTION", xls.Options()->CaptionsFormat()},
                                                                 {"AGGREGATE", xls.Options()->AggregateFormat()},
                                                                 {"FOOTER", xls.Options()->FooterFormat()}};
        for (const auto &[caption, source] : options) {
            auto format = std::make_unique<TxlsFieldFormat>();
            format->Assign(source);
            page.AddItem(page.lstXLSOptions, QLatin1String(caption), TExportXLSPage::imgOption, std::move(format));
        }
        // With nextColor empty the callback hands back the colour it was given, as a user does who
        // accepts the dialog unchanged; colorAsks counts the calls either way.
        page.ChooseColor = [this](TxlsColor Current) {
            ++colorAsks;
            return nextColor.value_or(Current);
        };
        // An empty styleFile stands for a cancelled dialog. Save tells which of the two dialogs
        // was wanted, and lastSave keeps it for the test.
        page.ChooseStyleFile = [this](QWidget *, bool Save) {
            lastSave = Save;
            return styleFile;
        };
        page.resize(720, 420);
        page.show();
        // Simulated clicks need a window that is really on the screen. When this fails, SetUp ends
        // here and googletest does not run the test body.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
        page.ShowPage();
    }

    // Returns a reference into the item's own format, so a test can change it past the page. The
    // controls do not learn of such a change until the item is shown again.
    TxlsFormat &field(int Index) { return *TExportXLSPage::Item(page.lstXLSFields, Index)->Format(); }
    TxlsFormat &option(int Index) { return *TExportXLSPage::Item(page.lstXLSOptions, Index)->Format(); }
    TxlsFormat &style(int Index) { return *TExportXLSPage::Item(page.lstXLSStyles, Index)->Format(); }

    // The item's rectangle is in viewport coordinates, so the click goes to the viewport and not
    // to the list itself. Without a modifier it selects this row alone; with Control it adds the
    // row to the selection.
    void click(QTreeWidget *List, int Row, Qt::KeyboardModifiers Modifiers = {})
    {
        const QRect r = List->visualItemRect(List->topLevelItem(Row));
        QTest::mouseClick(List->viewport(), Qt::LeftButton, Modifiers, r.center());
    }
    void press(TsohoSpeedButton *Button) { QTest::mouseClick(Button, Qt::LeftButton); }
    // Index 0 is the fields, 1 the options and 2 the styles. ShowPage follows so that the current
    // item and the controls belong to the new tab's list.
    void showTab(int Index)
    {
        page.pcXLSFormats->setCurrentIndex(Index);
        page.ShowPage();
    }
    QStringList captions(QTreeWidget *List)
    {
        QStringList list;
        for (int i = 0; i < List->topLevelItemCount(); ++i)
            list << List->topLevelItem(i)->text(0);
        return list;
    }
    // Gives -1 for an empty selection and for one of several rows alike, so a row number also
    // proves that exactly one row is selected.
    int selectedRow(QTreeWidget *List)
    {
        const auto items = List->selectedItems();
        return items.size() == 1 ? List->indexOfTopLevelItem(items.first()) : -1;
    }
    // Leaves the style tab current. A new style becomes the selected one, so the last row is
    // selected afterwards.
    void addStyles(int Count)
    {
        showTab(2);
        for (int i = 0; i < Count; ++i)
            page.tbtAddXLSStyle->trigger();
    }

    // Serves as the source of the four option formats that SetUp copies into the list.
    TZorbexXLS xls;
    TExportXLSPage page;
    std::optional<TxlsColor> nextColor;
    int colorAsks = 0;
    QString styleFile;
    bool lastSave = false;
    // Belongs to the fixture object, so each test writes its style files into a directory of its
    // own, removed when the test is over.
    QTemporaryDir dir;
};

} // namespace

// Nothing is clicked before the first checks: the page must have selected row 0 and filled the
// controls by itself.
TEST_F(XlsFormatPage, OneItemShownAndEdited)
{
    EXPECT_EQ(selectedRow(page.lstXLSFields), 0);
    EXPECT_EQ(page.CurrentXLSItem, TExportXLSPage::Item(page.lstXLSFields, 0));
    EXPECT_EQ(page.sbuXLSResetItem->Caption(), "Reset Item");
    EXPECT_EQ(page.cbXLSFontSize->currentText(), "10");
    // Bottom is the vertical alignment of a new format, so its button is down before any edit.
    EXPECT_TRUE(page.sbuVerticalBottom->Down());

    press(page.sbuFontBold);
    press(page.sbuUnderlineDouble);
    press(page.sbuHorizontalCenter);
    press(page.sbuVerticalTop);
    EXPECT_TRUE(field(0).Font()->Style.contains(xfsBold));
    EXPECT_EQ(field(0).Font()->Underline, fulDouble);
    EXPECT_EQ(field(0).Alignment()->Horizontal, halCenter);
    EXPECT_EQ(field(0).Alignment()->Vertical, valTop);
    // A second press raises the underline and the alignment again.
    press(page.sbuUnderlineDouble);
    press(page.sbuHorizontalCenter);
    EXPECT_EQ(field(0).Font()->Underline, fulNone);
    EXPECT_EQ(field(0).Alignment()->Horizontal, halGeneral);
    // Row 1 was not selected during the presses and must not have taken them.
    EXPECT_FALSE(field(1).Font()->Style.contains(xfsBold));

    // The chosen colour has to arrive in the format and on the bar at the button. The pixel read
    // is two in from the corner, inside the bar's edge.
    nextColor = clrRed;
    press(page.sbuFontColor);
    EXPECT_EQ(field(0).Font()->Color, clrRed);
    EXPECT_EQ(page.pbFontColor->grab().toImage().pixelColor(2, 2), XlsQColor(clrRed));

    // The other item shows its own values; the first keeps its edits.
    click(page.lstXLSFields, 1);
    // Row 1 still has its defaults, so going there must raise the bold button, and coming back to
    // row 0 must press it again from the stored format.
    EXPECT_FALSE(page.sbuFontBold->Down());
    EXPECT_TRUE(page.sbuVerticalBottom->Down());
    click(page.lstXLSFields, 0);
    EXPECT_TRUE(page.sbuFontBold->Down());
    EXPECT_TRUE(page.sbuVerticalTop->Down());
}

// Every item shows its font's name, on a desktop without that font too: the default Arial of a new
// format, the option items' and a name from a template that no installed font has, each once in
// the list; choosing another font and coming back shows each item's own.
TEST_F(XlsFormatPage, EveryItemShowsItsFontNameWhetherTheDesktopHasItOrNot)
{
    // Written straight into the format, so the font list meets this name for the first time when
    // the row is clicked.
    field(2).Font()->Name = QStringLiteral("No Such Font Family");
    const struct {
        QTreeWidget *list;
        int row;
        const char *name;
    } cases[] = {{page.lstXLSFields, 0, "Arial"}, {page.lstXLSFields, 1, "Arial"},
                 {page.lstXLSFields, 2, "No Such Font Family"}, {page.lstXLSOptions, 1, "Arial"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        showTab(c.list == page.lstXLSFields ? 0 : 1);
        click(c.list, c.row);
        // The list shows \"Arial\" where the format holds \"arial\"; the exact check is on the
        // shown text, and the next one compares it with the stored name in any case.
        EXPECT_EQ(page.cbXLSFont->currentText(), QLatin1String(c.name));
        EXPECT_EQ(page.cbXLSFont->currentText().compare(TExportXLSPage::Item(c.list, c.row)->Format()->Font()->Name,
                                                          Qt::CaseInsensitive),
                  0);
    }
    EXPECT_EQ(field(0).Font()->Name, "arial") << "showing a name changes no format";
    // Each match adds one. The count stays at 1 whether or not the desktop has Arial, and although
    // three of the rows above showed it.
    int arials = 0;
    for (int i = 0; i < page.cbXLSFont->count(); ++i)
        arials += page.cbXLSFont->itemText(i).compare(QStringLiteral("arial"), Qt::CaseInsensitive) == 0;
    EXPECT_EQ(arials, 1) << "one entry of a name";

    showTab(0);
    click(page.lstXLSFields, 1);
    page.cbXLSFont->setFocus();
    // End picks the last entry as a user's choice, so it has to reach the format. Which font that
    // is depends on the desktop, hence the name is read from the list below.
    QTest::keyClick(page.cbXLSFont, Qt::Key_End);
    const QString last = page.cbXLSFont->itemText(page.cbXLSFont->count() - 1);
    EXPECT_EQ(field(1).Font()->Name, last);
    click(page.lstXLSFields, 0);
    EXPECT_EQ(page.cbXLSFont->currentText(), "Arial");
    click(page.lstXLSFields, 1);
    EXPECT_EQ(page.cbXLSFont->currentText(), last);
}

// No Enter follows the typing, so the size must take effect from the text alone. Sizes 1 and 409
// are still taken, while 0, negative numbers, 5000 and words give 10.
TEST_F(XlsFormatPage, FontSizesOutsideTheRecordGiveTen)
{
    const struct {
        // The order matters: \"abc\" comes after 409 and gives 10, which shows that a refused text
        // does not leave the former size, and \"1\" at the end shows that a good size is taken
        // again after refused ones.
        const char *text;
        int size;
    } cases[] = {{"12", 12}, {"409", 409}, {"abc", 10}, {"5000", 10}, {"0", 10}, {"-3", 10}, {"1", 1}};
    for (const auto &c : cases) {
        // Selected text is replaced by the typing. Without this, \"409\" typed after \"12\" would
        // read \"12409\" and be refused.
        page.cbXLSFontSize->lineEdit()->selectAll();
        QTest::keyClicks(page.cbXLSFontSize->lineEdit(), QLatin1String(c.text));
        EXPECT_EQ(field(0).Font()->Size, c.size) << c.text;
    }
}

TEST_F(XlsFormatPage, SelectionShowsWhatAllShareAndEditsReachEveryItem)
{
    // With three entries, the last one, which End picks further down, is neither of the two names
    // given to the rows here.
    ASSERT_GE(page.cbXLSFont->count(), 3);
    const QString first = page.cbXLSFont->itemText(0), second = page.cbXLSFont->itemText(1);
    field(0).Font()->Name = first;
    field(1).Font()->Name = second.toUpper() == first.toUpper() ? first : second;
    // Two different patterns, set before the rows are selected, because the page reads the formats
    // when the selection changes.
    field(0).Fill()->Pattern = ptChess;
    field(1).Fill()->Pattern = ptBoldVertical;
    click(page.lstXLSFields, 0);
    click(page.lstXLSFields, 1, Qt::ControlModifier);
    // The current item stays the first row of the selection although row 1 was clicked last.
    EXPECT_EQ(page.CurrentXLSItem, TExportXLSPage::Item(page.lstXLSFields, 0));
    EXPECT_EQ(page.sbuXLSResetItem->Caption(), "Reset Selected");
    // An index of -1 means the selected items differ. Size and top border are the same in both
    // rows, so these controls show the common value.
    EXPECT_EQ(page.cbXLSFont->currentIndex(), -1);
    EXPECT_EQ(page.cbXLSFontSize->currentText(), "10");
    EXPECT_EQ(page.cbPattern->currentIndex(), -1);
    EXPECT_EQ(page.cbBorder[0]->currentIndex(), 0);

    page.cbXLSFont->setFocus();
    // End must work from the empty state too: the list has no current entry at this point, and the
    // choice still goes to both rows.
    QTest::keyClick(page.cbXLSFont, Qt::Key_End);
    const QString chosen = page.cbXLSFont->currentText();
    EXPECT_EQ(field(0).Font()->Name, chosen);
    EXPECT_EQ(field(1).Font()->Name, chosen);

    page.cbPattern->setFocus();
    QTest::keyClick(page.cbPattern, Qt::Key_End);
    // The last pattern of the list. It replaces two different values, ptChess and ptBoldVertical,
    // by one.
    EXPECT_EQ(field(0).Fill()->Pattern, ptThinThinSpots);
    EXPECT_EQ(field(1).Fill()->Pattern, ptThinThinSpots);

    press(page.sbuFontItalic);
    EXPECT_TRUE(field(0).Font()->Style.contains(xfsItalic));
    EXPECT_TRUE(field(1).Font()->Style.contains(xfsItalic));
    EXPECT_FALSE(field(2).Font()->Style.contains(xfsItalic));

    // Reset Selected resets both and nothing else.
    field(2).Font()->Size = 30;
    press(page.sbuXLSResetItem);
    // Italic, font and pattern were changed by the steps above, so each of the three has something
    // to go back from.
    for (int i : {0, 1}) {
        EXPECT_FALSE(field(i).Font()->Style.contains(xfsItalic)) << i;
        EXPECT_EQ(field(i).Font()->Name, "arial") << i;
        EXPECT_EQ(field(i).Fill()->Pattern, ptNone) << i;
    }
    EXPECT_EQ(field(2).Font()->Size, 30);
}

// A background shows through a pattern alone, so the page keeps the pair together: a colour turns
// no pattern into solid, and no pattern turns the background white.
TEST_F(XlsFormatPage, BackgroundAndPatternKeepEachOtherVisible)
{
    click(page.lstXLSFields, 0);
    // Row 1 between the two stays unselected, which later shows that the edit follows the
    // selection and not the range of rows.
    click(page.lstXLSFields, 2, Qt::ControlModifier);
    nextColor = clrYellow;
    press(page.sbuFillBackground);
    for (int i : {0, 2}) {
        EXPECT_EQ(field(i).Fill()->Background, clrYellow) << i;
        EXPECT_EQ(field(i).Fill()->Pattern, ptSolid) << i;
    }
    // The list's entries are in the order of the enumeration, so the index can be compared with
    // the ordinal.
    EXPECT_EQ(page.cbPattern->currentIndex(), int(ptSolid));
    EXPECT_EQ(field(1).Fill()->Pattern, ptNone);

    page.cbPattern->setFocus();
    // Home picks the first entry, no pattern. The yellow background must go with it, or the format
    // would keep a colour that nothing shows.
    QTest::keyClick(page.cbPattern, Qt::Key_Home);
    for (int i : {0, 2}) {
        EXPECT_EQ(field(i).Fill()->Pattern, ptNone) << i;
        EXPECT_EQ(field(i).Fill()->Background, clrWhite) << i;
    }

    // A white background leaves the pattern alone; the pattern colour repaints the list.
    nextColor = clrWhite;
    press(page.sbuFillBackground);
    EXPECT_EQ(field(0).Fill()->Pattern, ptNone);
    nextColor = clrBlue;
    press(page.sbuFillForeground);
    EXPECT_EQ(field(2).Fill()->Foreground, clrBlue);
}

TEST_F(XlsFormatPage, BorderButtonTogglesAThinBorder)
{
    // Button, list and format must agree after each step: none to thin puts the list on entry 1,
    // and the second press brings the border back to none.
    press(page.sbuBorder[0]);
    EXPECT_EQ(field(0).Borders()->Top.Style, bstThin);
    EXPECT_TRUE(page.sbuBorder[0]->Down());
    EXPECT_EQ(page.cbBorder[0]->currentIndex(), 1);
    press(page.sbuBorder[0]);
    EXPECT_EQ(field(0).Borders()->Top.Style, bstNone);
    EXPECT_FALSE(page.sbuBorder[0]->Down());

    // A style chosen in the list presses the button; its colour comes from the colour button.
    page.cbBorder[3]->setFocus();
    // Index 3 is the right border, as index 0 is the top one. End picks the last line style,
    // slanted dash-dot.
    QTest::keyClick(page.cbBorder[3], Qt::Key_End);
    EXPECT_EQ(field(0).Borders()->Right.Style, bstSlantedDashDot);
    EXPECT_TRUE(page.sbuBorder[3]->Down());
    nextColor = clrTeal;
    press(page.sbuBorderColor[3]);
    EXPECT_EQ(field(0).Borders()->Right.Color, clrTeal);
    // The colour button belongs to one side: the left border keeps its black.
    EXPECT_EQ(field(0).Borders()->Left.Color, clrBlack);
}

// Press and release are sent apart here, so that the state between them can be read.
TEST_F(XlsFormatPage, ColourBarMovesWhileTheButtonIsHeld)
{
    const QPoint home = page.pbFontColor->pos();
    nextColor.reset();
    QTest::mousePress(page.sbuFontColor, Qt::LeftButton);
    // The bar goes one pixel right and down along with the pressed button and must return to the
    // very same place, or it would wander with each click.
    EXPECT_EQ(page.pbFontColor->pos(), home + QPoint(1, 1));
    QTest::mouseRelease(page.sbuFontColor, Qt::LeftButton);
    EXPECT_EQ(page.pbFontColor->pos(), home);
    // A whole click asks for the colour once, not on the press and again on the release.
    EXPECT_EQ(colorAsks, 1);
}

TEST_F(XlsFormatPage, OneFieldAloneCanAlwaysTakeAnAggregate)
{
    // A radio button as wide as its group takes a click on its circle or text, as a user gives it,
    // not one in the empty room at its middle.
    const auto onIndicator = [](const QWidget *Button) { return QPoint(8, Button->height() / 2); };
    // A hidden tab keeps its index, so visibility is asked for through the tab's widget.
    EXPECT_TRUE(page.pcXLSDataFormat->isTabVisible(page.pcXLSDataFormat->indexOf(page.tsXLSAggregate)));
    click(page.lstXLSFields, 0);
    click(page.lstXLSFields, 1, Qt::ControlModifier);
    // Rows 0 and 1 together are barred from an aggregate, as they lie before the fifth field; the
    // plain click after it leaves one field, which may have one.
    EXPECT_FALSE(page.rgXLSFunction->isEnabled());
    click(page.lstXLSFields, 0);
    ASSERT_TRUE(page.rgXLSFunction->isEnabled());
    // The button's place is the ordinal of the aggregate: button 1 is the sum, button 4 further
    // down the maximum.
    QTest::mouseClick(page.rgXLSFunction->Button(1), Qt::LeftButton, {}, onIndicator(page.rgXLSFunction->Button(1)));
    EXPECT_EQ(TExportXLSPage::Item(page.lstXLSFields, 0)->FieldFormat()->Aggregate, aggSum);

    // Fields from the fifth on share one aggregate when selected together.
    click(page.lstXLSFields, 4);
    click(page.lstXLSFields, 5, Qt::ControlModifier);
    EXPECT_TRUE(page.rgXLSFunction->isEnabled());
    EXPECT_EQ(page.rgXLSFunction->ItemIndex(), int(aggNone));
    QTest::mouseClick(page.rgXLSFunction->Button(4), Qt::LeftButton, {}, onIndicator(page.rgXLSFunction->Button(4)));
    EXPECT_EQ(TExportXLSPage::Item(page.lstXLSFields, 4)->FieldFormat()->Aggregate, aggMax);
    EXPECT_EQ(TExportXLSPage::Item(page.lstXLSFields, 5)->FieldFormat()->Aggregate, aggMax);

    showTab(1);
    // Option items have no aggregate to choose, so the tab goes away with the change of list and
    // the current item becomes the first option.
    EXPECT_FALSE(page.pcXLSDataFormat->isTabVisible(page.pcXLSDataFormat->indexOf(page.tsXLSAggregate)));
    EXPECT_EQ(page.CurrentXLSItem, TExportXLSPage::Item(page.lstXLSOptions, 0));
}

TEST_F(XlsFormatPage, ResetAllAsksWithNoAsTheDefault)
{
    showTab(1);
    EXPECT_TRUE(option(1).Font()->Style.contains(xfsBold)); // the captions' default
    // Sizes 20 to 23 with italic in place of bold: each option now differs from its default, and
    // row 1 has lost the bold that Reset All must give back.
    for (int i = 0; i < 4; ++i) {
        option(i).Font()->Size = 20 + i;
        option(i).Font()->Style = TxlsFontStyles{xfsItalic};
    }
    // A row that is neither first nor last, to see that the reset keeps the selection where it
    // was.
    click(page.lstXLSOptions, 2);
    // Enter takes the default button: No, nothing changes.
    modaldriver::WhileModal<TMessageForm>(
        [](TMessageForm *d) {
            EXPECT_EQ(d->windowTitle(), "Attention!");
            QTest::keyClick(d, Qt::Key_Return);
        },
        [this] { press(page.sbuXLSResetAll); });
    EXPECT_EQ(option(0).Font()->Size, 20);

    modaldriver::WhileModal<TMessageForm>(
        [](TMessageForm *d) { QTest::mouseClick(d->findChild<QWidget *>(QStringLiteral("Yes")), Qt::LeftButton); },
        [this] { press(page.sbuXLSResetAll); });
    // Each option returns to its own default and not to a common one, so bold comes back in row 1
    // and nowhere else.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(option(i).Font()->Size, 10) << i;
        EXPECT_EQ(option(i).Font()->Style.contains(xfsBold), i == 1) << i;
        EXPECT_FALSE(option(i).Font()->Style.contains(xfsItalic)) << i;
    }
    EXPECT_EQ(selectedRow(page.lstXLSOptions), 2);
    // No item was clicked after the reset, so the controls must have been filled anew by the reset
    // itself.
    EXPECT_FALSE(page.sbuFontItalic->Down());
    // The fields were not asked about.
    EXPECT_EQ(field(0).Font()->Size, 10);
}

TEST_F(XlsFormatPage, StylesAddMoveAndRemove)
{
    addStyles(3);
    EXPECT_EQ(captions(page.lstXLSStyles), QStringList({"ITEM_1", "ITEM_2", "ITEM_3"}));
    // The newest style is selected and is the last one, hence it can go up but not down.
    EXPECT_EQ(selectedRow(page.lstXLSStyles), 2);
    EXPECT_FALSE(page.tbtDownXLSStyle->isEnabled());
    EXPECT_TRUE(page.tbtUpXLSStyle->isEnabled());
    for (int i = 0; i < 3; ++i)
        style(i).Font()->Size = 11 + i;

    click(page.lstXLSStyles, 1);
    // The sizes 11, 12, 13 mark the formats, as the captions cannot: up from row 1 gives 12, 11,
    // 13 and the selection goes along to row 0.
    page.tbtUpXLSStyle->trigger();
    EXPECT_EQ(selectedRow(page.lstXLSStyles), 0);
    EXPECT_EQ(style(0).Font()->Size, 12);
    EXPECT_EQ(style(1).Font()->Size, 11);
    // Captions number the places. A move exchanges the formats beneath them and leaves the texts
    // in order.
    EXPECT_EQ(captions(page.lstXLSStyles), QStringList({"ITEM_1", "ITEM_2", "ITEM_3"}));
    EXPECT_FALSE(page.tbtUpXLSStyle->isEnabled());
    // Two steps carry size 12 to the end: 12, 11, 13 becomes 11, 12, 13 and then 11, 13, 12.
    page.tbtDownXLSStyle->trigger();
    page.tbtDownXLSStyle->trigger();
    EXPECT_EQ(selectedRow(page.lstXLSStyles), 2);
    EXPECT_EQ(style(0).Font()->Size, 11);
    EXPECT_EQ(style(1).Font()->Size, 13);
    EXPECT_EQ(style(2).Font()->Size, 12);

    click(page.lstXLSStyles, 1);
    // Takes out size 13 in the middle. The rest is numbered again, so ITEM_3 becomes ITEM_2, and
    // the row that moved up is selected.
    page.tbtDelXLSStyle->trigger();
    EXPECT_EQ(captions(page.lstXLSStyles), QStringList({"ITEM_1", "ITEM_2"}));
    EXPECT_EQ(style(1).Font()->Size, 12);
    EXPECT_EQ(selectedRow(page.lstXLSStyles), 1);
    // Deleting the last row selects the one before it; otherwise the second deletion would have no
    // item to work on.
    page.tbtDelXLSStyle->trigger();
    page.tbtDelXLSStyle->trigger();
    EXPECT_EQ(page.lstXLSStyles->topLevelItemCount(), 0);
    // With no styles left there is no current item, and the actions that need one are switched
    // off.
    EXPECT_EQ(page.CurrentXLSItem, nullptr);
    EXPECT_FALSE(page.tbtDelXLSStyle->isEnabled());
    EXPECT_FALSE(page.tbtSaveXLSStyle->isEnabled());
}

TEST_F(XlsFormatPage, StyleFilesSaveAndLoad)
{
    addStyles(3);
    style(1).Font()->Size = 14;
    style(2).Fill()->Background = clrLime;
    styleFile = dir.filePath(QStringLiteral("strips.xst"));
    {
        // The file exists already with a foreign section, to show that saving replaces its
        // content. The block closes the file before the page writes to it.
        QFile old(styleFile);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("[OLD]\r\nkey=1\r\n");
    }
    page.tbtSaveXLSStyle->trigger();
    EXPECT_TRUE(lastSave);
    TStringList sections;
    TMemIniFile(styleFile).ReadSections(sections);
    // Three sections and no [OLD]. They are numbered from 0 by row, while the captions in the list
    // began at ITEM_1.
    EXPECT_EQ(sections.Count(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(sections[i], QStringLiteral("XLS_STYLE_%1").arg(i));

    page.tbtLoadXLSStyle->trigger();
    EXPECT_FALSE(lastSave);
    // After loading, the captions come from the section names and therefore begin at ITEM_0.
    EXPECT_EQ(captions(page.lstXLSStyles), QStringList({"ITEM_0", "ITEM_1", "ITEM_2"}));
    EXPECT_EQ(style(1).Font()->Size, 14);
    EXPECT_EQ(style(2).Fill()->Background, clrLime);
    EXPECT_EQ(selectedRow(page.lstXLSStyles), 0);
    // The number of a new style is the new count of rows: three loaded and one added give ITEM_4,
    // and ITEM_3 is not used.
    page.tbtAddXLSStyle->trigger();
    EXPECT_EQ(captions(page.lstXLSStyles).last(), "ITEM_4");

    // A cancelled dialog does nothing.
    styleFile.clear();
    page.tbtLoadXLSStyle->trigger();
    EXPECT_EQ(page.lstXLSStyles->topLevelItemCount(), 4);
}

TEST_F(XlsFormatPage, StyleFilesThatAreNotTextAreRefused)
{
    // These two rows are the witnesses: a refused file must leave them as they are.
    addStyles(2);
    QStringList errors;
    // A refusal arrives as an exception at the application's handler. Collecting the messages here
    // lets the loop check them without a dialog.
    SetApplicationExceptionHandler([&errors](const std::exception &E) { errors << QString::fromUtf8(E.what()); });
    // Begins like a good style file and has no odd bytes, so its size of a little over 16 MiB is
    // the one thing to refuse it for.
    const QByteArray big = "[XLS_STYLE_0]\r\nFontSize=12\r\n" + QByteArray(16 * 1024 * 1024, 'x');
    const struct {
        const char *name;
        // The lengths are given because the text holds zero bytes: 28 bytes of good lines and
        // three zeros make 31, where a plain C string would stop at 28.
        QByteArray bytes;
    } bad[] = {{"nul.xst", QByteArray("[XLS_STYLE_0]\r\nFontSize=12\r\n\0\0\0", 31)},
               {"binary.xst", QByteArray("\x81\x8d\x8f\x90\x9d\x01\x02", 7)},
               {"big.xst", big}};
    for (const auto &b : bad) {
        styleFile = dir.filePath(QLatin1String(b.name));
        QFile f(styleFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(b.bytes);
        // Closed before the load, so that the bytes are in the file and not in the buffer.
        f.close();
        errors.clear();
        page.tbtLoadXLSStyle->trigger();
        // Exactly one message for each file, and it names the file so that the user knows which
        // was refused.
        ASSERT_EQ(errors.size(), 1) << b.name;
        EXPECT_TRUE(errors.first().contains(QLatin1String(b.name))) << errors.first().toStdString();
        EXPECT_EQ(captions(page.lstXLSStyles), QStringList({"ITEM_1", "ITEM_2"})) << b.name;
    }
    // Taken out again, because the handler holds a reference to the local list of errors.
    SetApplicationExceptionHandler({});

    // Text without styles, in any code page, empties the list.
    styleFile = dir.filePath(QStringLiteral("plain.xst"));
    QFile f(styleFile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The byte E9 followed by a line end is not valid UTF-8, and yet the file counts as text.
    // Having no style sections, it loads as an empty list, unlike the refused files that change
    // nothing.
    f.write("[SETTINGS]\r\nName=caf\xe9\r\n");
    f.close();
    page.tbtLoadXLSStyle->trigger();
    EXPECT_EQ(page.lstXLSStyles->topLevelItemCount(), 0);
}

TEST_F(XlsFormatPage, MarkFieldsOrdersByTheIncludedFields)
{
    // The sizes mark the formats, to prove that a format moves together with its caption.
    field(0).Font()->Size = 21; // ID
    field(1).Font()->Size = 22; // NAME
    // Included fields come first in the order given here and are matched in any case; the others
    // follow in the order they had.
    page.MarkXLSFields({QStringLiteral("name"), QStringLiteral("ID")});
    EXPECT_EQ(captions(page.lstXLSFields), QStringList({"NAME", "ID", "PRICE", "QTY", "TOTAL", "NOTE"}));
    EXPECT_EQ(field(0).Font()->Size, 22);
    EXPECT_EQ(field(1).Font()->Size, 21);
    QList<int> images;
    for (int i = 0; i < 6; ++i)
        images << TExportXLSPage::Item(page.lstXLSFields, i)->ImageIndex();
    // Image 2 marks an included field and image 1 one left out.
    EXPECT_EQ(images, QList<int>({2, 2, 1, 1, 1, 1}));

    // An empty list of names means that all the fields are included, not that none is.
    page.MarkXLSFields({});
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(TExportXLSPage::Item(page.lstXLSFields, i)->ImageIndex(), 2);
}
