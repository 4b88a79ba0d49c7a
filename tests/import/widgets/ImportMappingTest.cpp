// The import wizard's editing pages: field mapping of dBASE, XML and Access sources, CSV and
// fixed-width columns, value formats and per-field conversions, run options and key columns, and
// the cell ranges of the Excel page.
#include "import/XLSFile.h"
#include "import/XLSMapParser.h"
#include "import/Zorbin2ASCII.h"
#include "import/Zorbin2Formats.h"
#include "import/widgets/ImportF.h"
#include "import/widgets/Zorbin2TXTView.h"
#include "import/widgets/fuZorbin2ReplacementEdit.h"
#include "kit/SoGrids.h"
#include "kit/SohoMessageDlg.h"
#include "platform/classes/Application.h"
#include "platform/classes/RadioGroup.h"
#include "platform/db/DbMemDataSet.h"
#include "shell/RegControls.h"
#include "tests/kit/ModalDriver.h"
#include "tests/support/TestSupport.h"

#include "WizardFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// A wizard on screen over an open table of five fields.
struct Wizard : TImportWizardFixture {
    // Five string fields named a to e. The expected lists in the tests below depend on these names
    // and on their order.
    Wizard()
        : TImportWizardFixture({{"a", DbFieldType::String, 20}, {"b", DbFieldType::String, 20},
                                {"c", DbFieldType::String, 20}, {"d", DbFieldType::String, 20},
                                {"e", DbFieldType::String, 20}})
    {
    }
    void Click(QWidget *Button) { QTest::mouseClick(Button, Qt::LeftButton); }
    // Clicks the middle of an item with a real mouse event, so selection and handlers run as for a
    // user. The index must exist, and visualItemRect gives viewport coordinates, which is why the
    // viewport is clicked and not the list.
    static void Pick(QTreeWidget *List, int Index)
    {
        QTreeWidgetItem *item = List->topLevelItem(Index);
        QTest::mouseClick(List->viewport(), Qt::LeftButton, {}, List->visualItemRect(item).center());
    }
    // Joins the three columns of a map row without a separator: "a", "=" and "s1" become "a=s1".
    static QStringList MapRows(const QTreeWidget *Map)
    {
        QStringList rows;
        for (int i = 0; i < Map->topLevelItemCount(); ++i)
            rows << Map->topLevelItem(i)->text(0) + Map->topLevelItem(i)->text(1) + Map->topLevelItem(i)->text(2);
        return rows;
    }
};

} // namespace

// ---- mapping pages -------------------------------------------------------------------------

TEST(ImportMapping, DBFXMLAndAccessPagesPairFields)
{
    // Page 0 is dBASE, 1 is XML and 2 is Access. The same checks run on all three, since the pages
    // share one type.
    for (int page = 0; page < 3; ++page) {
        SCOPED_TRACE(page);
        Wizard t;
        TfmImportWizard &w = t.W;
        const QString file = t.Write("source.bin", "x");
        TfmImportWizard::TMapPage &m = page == 0 ? w.DBFPage : page == 1 ? w.XMLPage : w.AccessPage;
        t.Choose(page == 0 ? w.raDBF : page == 1 ? w.raXML : w.raAccess);
        t.TypeFile(file);
        // The previews are not what is tested here: the source lists are filled by hand.
        w.NeedReloadSource = false;
        t.Next();
        ASSERT_EQ(w.Step(), 1);
        if (page == 2) {
            // Access has one more step, where a table is chosen. An entry is added and focused by
            // hand, and the reload is switched off, since the file holds just one byte and no
            // tables.
            new QTreeWidgetItem(w.lstAccessTables, {"t"});
            importf::FocusFirst(w.lstAccessTables);
            w.NeedReloadAccess = false;
            t.Next();
            ASSERT_EQ(w.Step(), 2);
        }
        ASSERT_EQ(w.pcWizard->currentWidget(), m.Page);
        // Three source fields against five destination fields, so that Auto Fill has to leave two
        // over.
        for (const char *s : {"s1", "s2", "s3"})
            new QTreeWidgetItem(m.lstFields, {QLatin1String(s)});
        importf::FocusFirst(m.lstFields);
        // The items were added behind the wizard's back, so the button states are worked out again
        // before they are checked.
        w.UpdateButtons();
        EXPECT_TRUE(m.buAdd->isEnabled());
        EXPECT_FALSE(m.buRemove->isEnabled());
        EXPECT_FALSE(m.buClear->isEnabled());
        EXPECT_FALSE(w.buNext->isEnabled());

        t.Click(m.buAutoFill);
        // The pairs are made by position: a and s1 share no name. The fields d and e have no
        // partner and stay in the destination list.
        EXPECT_EQ(Wizard::MapRows(m.lstMap), (QStringList{"a=s1", "b=s2", "c=s3"}));
        EXPECT_EQ(Wizard::Items(m.lstDataSet), (QStringList{"d", "e"}));
        EXPECT_TRUE(m.lstMap->topLevelItem(0)->isSelected());
        EXPECT_TRUE(m.buRemove->isEnabled());
        EXPECT_TRUE(m.buClear->isEnabled());
        EXPECT_TRUE(w.buNext->isEnabled());

        t.Click(m.buClear);
        EXPECT_EQ(m.lstMap->topLevelItemCount(), 0);
        // Clear gives all mapped fields back, and here the list is again in the order of the data
        // set.
        EXPECT_EQ(Wizard::Items(m.lstDataSet), (QStringList{"a", "b", "c", "d", "e"}));
        EXPECT_FALSE(m.buClear->isEnabled());
        EXPECT_FALSE(w.buNext->isEnabled());

        // Map b to s3, remove it: b goes to the end of the destination list; map it again.
        Wizard::Pick(m.lstDataSet, 1);
        // Index 1 of the destination list is b and index 2 of the source list is s3.
        Wizard::Pick(m.lstFields, 2);
        t.Click(m.buAdd);
        EXPECT_EQ(Wizard::MapRows(m.lstMap), (QStringList{"b=s3"}));
        EXPECT_EQ(Wizard::Items(m.lstDataSet), (QStringList{"a", "c", "d", "e"}));
        EXPECT_TRUE(m.lstDataSet->topLevelItem(0)->isSelected());
        t.Click(m.buRemove);
        EXPECT_EQ(Wizard::Items(m.lstDataSet), (QStringList{"a", "c", "d", "e", "b"}));
        EXPECT_FALSE(m.buRemove->isEnabled()) << "no map row left";
        // After the removal b stands at index 4, behind a, c, d and e.
        Wizard::Pick(m.lstDataSet, 4);
        Wizard::Pick(m.lstFields, 0);
        t.Click(m.buAdd);
        t.Click(m.buAdd); // a, now first in the list, to s1
        EXPECT_EQ(Wizard::MapRows(m.lstMap), (QStringList{"b=s1", "a=s1"})) << "a source field serves several";
        EXPECT_EQ(Wizard::Items(m.lstDataSet), (QStringList{"c", "d", "e"}));
        // The check box belongs to the dBASE page alone. One click turns it off, so it was on by
        // default.
        if (page == 0) {
            t.Click(w.chDBFSkipDeleted);
            EXPECT_FALSE(w.SkipDeleted);
        }
    }
}

// ---- CSV page ------------------------------------------------------------------------------

namespace {

// Pixels of Color in Rect of Image.
int CountColour(const QImage &Image, const QRect &Rect, const QColor &Color)
{
    // QRect's bottom and right are the last pixels inside the rectangle, so the loops include
    // them. Each comparison adds 0 or 1.
    int n = 0;
    for (int y = Rect.top(); y <= Rect.bottom(); ++y)
        for (int x = Rect.left(); x <= Rect.right(); ++x)
            n += Image.pixelColor(x, y) == Color;
    return n;
}

// Counts pixels with a grey value below 100 of 255, which takes in the strokes of dark text and
// leaves out a light background.
int CountDark(const QImage &Image, const QRect &Rect)
{
    int n = 0;
    for (int y = Rect.top(); y <= Rect.bottom(); ++y)
        for (int x = Rect.left(); x <= Rect.right(); ++x)
            n += qGray(Image.pixel(x, y)) < 100;
    return n;
}

} // namespace

TEST(ImportMapping, CSVColumnsByClicksAutoFillAndPainting)
{
    Wizard t;
    TfmImportWizard &w = t.W;
    t.Choose(w.raCSV);
    t.TypeFile(t.Write("three.csv", "1,2,3\r\n4,5,6\r\n"));
    t.Next();
    ASSERT_EQ(w.Step(), 1);
    ASSERT_EQ(w.sgrCSV->ColCount(), 3);
    // Clicks the first row under the header. Grid columns count from 0 and the field's column
    // numbers from 1, so a click in column 1 assigns "2".
    auto clickColumn = [&](int Col) {
        QTest::mouseClick(w.sgrCSV->viewport(), Qt::LeftButton, {}, w.sgrCSV->CellRect(Col, 1).center());
    };
    // No field has a column yet, and without one the wizard does not let the user go on.
    EXPECT_FALSE(w.buNext->isEnabled());
    clickColumn(1);
    EXPECT_EQ(w.lstCSVFields->topLevelItem(0)->text(1), "2");
    EXPECT_EQ(w.cbCSVCol->currentText(), "2");
    EXPECT_TRUE(w.buNext->isEnabled());
    clickColumn(1);
    EXPECT_EQ(w.lstCSVFields->topLevelItem(0)->text(1), "") << "a second click unassigns";
    EXPECT_EQ(w.cbCSVCol->currentText(), "");
    EXPECT_FALSE(w.buNext->isEnabled());

    // Choosing in "Column" assigns; selecting another field shows its own column.
    w.cbCSVCol->setCurrentIndex(3);
    // The first entry of the combo box is the empty one, so index 3 is column 3.
    EXPECT_EQ(w.lstCSVFields->topLevelItem(0)->text(1), "3");
    Wizard::Pick(w.lstCSVFields, 1);
    EXPECT_EQ(w.cbCSVCol->currentText(), "");
    EXPECT_EQ(w.lstCSVFields->topLevelItem(0)->text(1), "3") << "showing a column changes no field";

    t.Click(w.buCSVAutoFill);
    // The file has three columns for five fields, so d and e get none.
    EXPECT_EQ(Wizard::Items(w.lstCSVFields, 1), (QStringList{"1", "2", "3", "", ""}));
    EXPECT_EQ(w.cbCSVCol->currentText(), "2") << "field b is selected";

    // Field b has column 2: its header bold and its cells highlighted, nowhere else.
    const QImage shot = w.sgrCSV->viewport()->grab().toImage();
    const QColor highlight = w.sgrCSV->palette().color(QPalette::Highlight);
    for (int c = 0; c < 3; ++c) {
        // Leaves out the last pixel column and row of the cell, so that its border does not count
        // as body.
        const QRect body = w.sgrCSV->CellRect(c, 1).adjusted(0, 0, -1, -1);
        // More than half of the pixels must have the highlight colour, as the text covers some of
        // them. Comparing with c == 1 also demands that the other two columns fail the test.
        EXPECT_EQ(CountColour(shot, body, highlight) > body.width() * body.height() / 2, c == 1) << c;
    }
    // Bold strokes are thicker, so the header has more dark pixels. The margin is a tenth: with
    // 200 dark pixels in Column_1, Column_2 needs more than 220.
    const int plain = CountDark(shot, w.sgrCSV->CellRect(0, 0));
    const int bold = CountDark(shot, w.sgrCSV->CellRect(1, 0));
    EXPECT_GT(bold, plain + plain / 10) << "Column_2 is drawn bold, Column_1 not";

    t.Click(w.buCSVClear);
    EXPECT_EQ(Wizard::Items(w.lstCSVFields, 1), (QStringList{"", "", "", "", ""}));
    w.edCSVSkip->setValue(2);
    EXPECT_EQ(w.CSVSkipLines(), 2);
}

// Cancel, Escape and the close box close the wizard at once while the user has changed nothing of
// its mapping and options (the pages the program filled, a step forward and back, a template just
// saved). Once a mapping or an option is changed they ask first, No being the default: No keeps the
// wizard with what was set, Yes closes it.
TEST(ImportMapping, ClosingAsksFirstOnlyWhenAMappingOrAnOptionWasChanged)
{
    // Make performs one change as a user would, and Kept tells whether it is still there after the
    // answer No. Both are empty for "nothing", and an empty Make selects the branch in which no
    // question may come up.
    const struct Change {
        const char *Name;
        std::function<void(Wizard &)> Make;
        std::function<bool(Wizard &)> Kept;
    } changes[] = {
        {"nothing", {}, {}},
        {"a CSV column clicked",
         [](Wizard &t) {
             QTest::mouseClick(t.W.sgrCSV->viewport(), Qt::LeftButton, {}, t.W.sgrCSV->CellRect(1, 1).center());
         },
         [](Wizard &t) { return t.W.lstCSVFields->topLevelItem(0)->text(1) == QLatin1String("2"); }},
        {"Auto Fill", [](Wizard &t) { t.Click(t.W.buCSVAutoFill); },
         [](Wizard &t) { return t.W.lstCSVFields->topLevelItem(2)->text(1) == QLatin1String("3"); }},
        {"a short date format typed",
         [](Wizard &t) {
             // Goes to the page directly, as the steps before it do not matter for this change.
             t.W.pcWizard->setCurrentWidget(t.W.tsFormats);
             RetypeEdit(t.W.edShortDateFmt, QStringLiteral("dd.MM.yyyy"));
         },
         [](Wizard &t) { return t.W.ShortDateFormat == QLatin1String("dd.MM.yyyy"); }},
        {"the import mode",
         [](Wizard &t) {
             t.W.pcWizard->setCurrentWidget(t.W.tsImportOptions);
             // Button 3 of the group corresponds to ImportMode 3, which Kept looks for.
             QRadioButton *button = t.W.rgImportMode->Button(3);
             ASSERT_NE(button, nullptr);
             // A radio button reacts over its indicator and text, not over its whole width. The
             // click goes near the left edge, as the middle of a wide button may be empty.
             QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
         },
         [](Wizard &t) { return t.W.ImportMode == 3; }},
        {"a key column", [](Wizard &t) { t.Click(t.W.buAllToRight); },
         [](Wizard &t) { return t.W.lstSelectedColumns->topLevelItemCount() == 5; }},
    };
    const struct Close {
        const char *Name;
        std::function<void(TfmImportWizard &)> Do;
    } closes[] = {
        {"Escape",
         [](TfmImportWizard &W) {
             // The key goes to the focused widget inside the wizard, as from a keyboard, so a
             // control that swallowed Escape would be noticed. Without such a focus the window
             // gets it.
             QWidget *focus = QApplication::focusWidget();
             QTest::keyClick(focus && W.isAncestorOf(focus) ? focus : &W, Qt::Key_Escape);
         }},
        {"Cancel", [](TfmImportWizard &W) { QTest::mouseClick(W.buFirst, Qt::LeftButton); }},
        {"the close box", [](TfmImportWizard &W) { W.close(); }},
    };
    // Six changes with three ways of closing make 18 runs, each with a wizard of its own, because
    // a run ends with its wizard closed.
    for (const Change &change : changes)
    for (const Close &close : closes) {
        SCOPED_TRACE(std::string(change.Name) + ", then " + close.Name);
        Wizard t;
        TfmImportWizard &w = t.W;
        // Modal, as the program opens it.
        w.hide();
        // ShowModal does not return until the wizard is closed. The steps are therefore passed as
        // a callback that runs while it is up, and the second callback opens it.
        modaldriver::WhileModal<TfmImportWizard>(
            [&](TfmImportWizard *) {
                t.Choose(w.raCSV);
                t.TypeFile(t.Write("three.csv", "a,b,c\r\n1,2,3\r\n"));
                // Forward, back and forward again: moving between the pages must not count as a
                // change.
                t.Next();
                t.Back();
                t.Next();
                ASSERT_EQ(w.Step(), 1);
                if (change.Make)
                    change.Make(t);
                // Collects the text of each question, across both closing attempts. An empty list
                // means that no box came up.
                QStringList asked;
                QString noDefault;
                // Closes the wizard in the chosen way and presses the named button if a box comes
                // up. The answerer must exist before the closing starts, because the box would
                // otherwise wait for an answer with nobody to give it.
                const auto closeAnswering = [&](const char *Button) {
                    modaldriver::ModalAnswerer<TMessageForm> answer([&](TMessageForm *Box) {
                        if (auto *label = Box->findChild<QLabel *>(QStringLiteral("Message")))
                            asked << label->text();
                        QPushButton *no = Box->findChild<QPushButton *>(QStringLiteral("No"));
                        // Read before the click, while the box is still there.
                        noDefault = no && no->isDefault() ? QStringLiteral("No") : QStringLiteral("not No");
                        QTest::mouseClick(Box->findChild<QPushButton *>(QLatin1String(Button)), Qt::LeftButton);
                    });
                    close.Do(w);
                    // Lets events that the closing has queued take effect before the caller looks
                    // at the result.
                    QApplication::processEvents();
                };
                if (!change.Make) {
                    EXPECT_FALSE(w.WorkChanged());
                    // No box is expected. If one did come up, No would be pressed, and both the
                    // list of questions and the visible wizard would show it.
                    closeAnswering("No");
                    EXPECT_EQ(asked, QStringList());
                    EXPECT_FALSE(w.isVisible());
                    // The wizard is closed by now, so the steps below have nothing to work on.
                    return;
                }
                EXPECT_TRUE(w.WorkChanged());
                closeAnswering("No");
                EXPECT_EQ(asked, QStringList{QStringLiteral("Close the import wizard? The mapping and options you set "
                                                            "in it will be lost.")});
                EXPECT_EQ(noDefault, QStringLiteral("No"));
                EXPECT_TRUE(w.isVisible());
                EXPECT_TRUE(change.Kept(t)) << "No keeps what was set";
                closeAnswering("Yes");
                // The list still holds the question answered with No, so the second one makes 2.
                EXPECT_EQ(asked.size(), 2);
                EXPECT_FALSE(w.isVisible());
            },
            [&] { return w.ShowModal(); });
        EXPECT_FALSE(w.isVisible());
    }

    // A saved template holds the work: closing asks nothing until the next change.
    Wizard t;
    t.Choose(t.W.raCSV);
    t.TypeFile(t.Write("three.csv", "a,b,c\r\n1,2,3\r\n"));
    t.Next();
    t.Click(t.W.buCSVAutoFill);
    EXPECT_TRUE(t.W.WorkChanged());
    // Saving makes the present state the one that later changes are measured against.
    t.W.SaveTemplate(t.Dir.filePath(QStringLiteral("kept.imp")));
    EXPECT_FALSE(t.W.WorkChanged());
    t.Click(t.W.buCSVClear);
    EXPECT_TRUE(t.W.WorkChanged());
    // Loading replaces the cleared columns by those from the file, so there is again nothing to
    // lose.
    t.W.LoadTemplate(t.Dir.filePath(QStringLiteral("kept.imp")));
    EXPECT_FALSE(t.W.WorkChanged()) << "a template just loaded is in its file";
}

// ---- fixed-width page ----------------------------------------------------------------------

TEST(ImportMapping, TXTFieldsFollowTheSeparators)
{
    Wizard t;
    TfmImportWizard &w = t.W;
    t.Choose(w.raTXT);
    // Two lines of 30 characters, long enough for all the separator positions used below.
    t.TypeFile(t.Write("fixed.txt", QByteArray(30, 'x') + "\r\n" + QByteArray(30, 'y') + "\r\n"));
    t.Next();
    ASSERT_EQ(w.Step(), 1);
    TZorbin2TXTViewer *v = w.TXTViewer;
    // The pixel positions below come from XOfColumn and mean nothing without a character width.
    ASSERT_GT(v->CharWidth(), 0);
    QWidget *port = v->viewport();
    const int y = port->height() / 2;
    auto press = [&](int Column) { QTest::mousePress(port, Qt::LeftButton, {}, QPoint(v->XOfColumn(Column), y)); };
    // The event is built by hand so that it carries the left button as held down, which makes the
    // move part of a drag. No button is named as the cause of the event itself.
    auto move = [&](int Column) {
        const QPoint at(v->XOfColumn(Column), y);
        QMouseEvent e(QEvent::MouseMove, at, port->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(port, &e);
    };
    auto release = [&](int Column) { QTest::mouseRelease(port, Qt::LeftButton, {}, QPoint(v->XOfColumn(Column), y)); };
    QTreeWidgetItem *field = w.lstTXTFields->topLevelItem(0);
    // Position and size of the first field as "position,size". A field without a column gives a
    // lone comma.
    auto ps = [&] { return field->text(1) + "," + field->text(2); };

    // Every case starts from separators at 10 and 15 with the field on 10,5. The left one moved to
    // 12 leaves 15 - 12 = 3 characters, and the right one moved to 18 gives 18 - 10 = 8. Where a
    // separator is removed or meets or passes the other, the field loses its column.
    const struct {
        const char *Name;
        std::function<void()> Act;
        const char *Expected;
    } cases[] = {
        {"left separator to 12", [&] { press(10); move(11); move(12); release(12); }, "12,3"},
        {"right separator to 18", [&] { press(15); move(17); move(18); release(18); }, "10,8"},
        {"left separator double clicked away", [&] { QTest::mouseDClick(port, Qt::LeftButton, {}, QPoint(v->XOfColumn(10), y)); }, ","},
        {"left separator past the right one in one move", [&] { press(10); move(20); release(20); }, ","},
        {"right separator onto the left one", [&] { press(15); move(12); move(10); release(10); }, ","},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // The case before has moved or removed separators, so both are set anew, and the field's
        // texts with them.
        v->Arrows().Clear();
        v->AddArrowAt(10);
        v->AddArrowAt(15);
        w.lstTXTFields->setCurrentItem(field);
        field->setText(1, "10");
        field->setText(2, "5");
        // Writing the texts does not by itself tell the viewer, so the handler of the list is
        // called to pass the column on.
        w.lstTXTFieldsChange(w.lstTXTFields);
        // Neither start value is an expected one, so a call that left them alone would fail the
        // comparison.
        int p = -2, s = -2;
        v->GetSelection(p, s);
        EXPECT_EQ(QString("%1,%2").arg(p).arg(s), "10,5") << "the viewer shows the field's column";
        c.Act();
        EXPECT_EQ(ps(), c.Expected);
        EXPECT_FALSE(ps().startsWith('-') || ps().contains(",-")) << "never a negative size";
    }

    // Clicking between two separators gives the focused field that column; Clear keeps them.
    v->Arrows().Clear();
    // Separators at 3 and 7 enclose column 5, so the click gives position 3 and size 7 - 3 = 4.
    v->AddArrowAt(3);
    v->AddArrowAt(7);
    v->viewport()->update();
    QTest::mouseClick(port, Qt::LeftButton, {}, QPoint(v->XOfColumn(5), y));
    EXPECT_EQ(ps(), "3,4");
    EXPECT_TRUE(w.buNext->isEnabled());
    Wizard::Pick(w.lstTXTFields, 1);
    EXPECT_EQ(w.lstTXTFields->topLevelItem(1)->text(1), "") << "selecting an empty field selects nothing";
    EXPECT_FALSE(v->Selection().IsValid());
    EXPECT_EQ(ps(), "3,4") << "and leaves the other field alone";
    t.Click(w.buTXTClear);
    EXPECT_EQ(ps(), ",");
    // Clear takes the columns from the fields but leaves the separators, which the user would
    // otherwise have to place again.
    EXPECT_EQ(v->Arrows().Count(), 2);
    EXPECT_FALSE(w.buNext->isEnabled());
    w.edTXTSkip->setValue(5);
    EXPECT_EQ(w.TXTSkipLines(), 5);
}

// ---- formats -------------------------------------------------------------------------------

TEST(ImportMapping, SeparatorsAreReadOnLeavingAndOnEnter)
{
    Wizard t;
    TfmImportWizard &w = t.W;
    // Asks for the window to be active, since the line edit below is to have the focus.
    w.activateWindow();
    w.pcWizard->setCurrentWidget(w.tsFormats);
    QLineEdit *e = w.edDateSeparator;
    e->setFocus();
    e->selectAll();
    // "#9" names a character by its code: 9 is the tab.
    QTest::keyClicks(e, "#9");
    EXPECT_NE(w.DateSeparator, QChar('\t')) << "not read while typing";
    QTest::keyClick(e, Qt::Key_Return);
    EXPECT_EQ(w.DateSeparator, QChar('\t'));
    EXPECT_EQ(e->text(), "#9");
    e->selectAll();
    QTest::keyClicks(e, "ab");
    // Shift+Enter leaves the typed text unread, so "ab" is still there for the plain Enter that
    // follows.
    QTest::keyClick(e, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(e->text(), "ab") << "Shift+Enter does not read";
    QTest::keyClick(e, Qt::Key_Return);
    EXPECT_EQ(w.DateSeparator, QChar('\t')) << "two letters keep the separator";
    // The refused text is replaced by the way the kept separator is written, so control and value
    // agree again.
    EXPECT_EQ(e->text(), "#9");
    w.edDecimalSeparator->setText(",");
    // Sending the event directly tests leaving the control without depending on which widget has
    // the focus.
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(w.edDecimalSeparator, &out);
    EXPECT_EQ(w.DecimalSeparator, QChar(','));
    // The date format, unlike the separators, is taken over with every key, without Enter or
    // leaving.
    QTest::keyClicks(w.edShortDateFmt, "x");
    EXPECT_EQ(w.ShortDateFormat, w.edShortDateFmt->text());
}

TEST(ImportMapping, TuningControlsEnableByWhatIsSet)
{
    Wizard t;
    TfmImportWizard &w = t.W;
    QWidget *gen = w.edGeneratorValue, *step = w.edGeneratorStep, *con = w.edConstantValue, *nul = w.edNullValue,
            *def = w.edDefaultValue, *quote = w.cbQuotationAction, *charCase = w.cbCharCase;
    // Set changes one control of a fresh field, and the four flags tell which groups must then be
    // enabled. A constant, for example, rules out the generator and the null and default values
    // but keeps the quotation and the conversion.
    const struct {
        const char *Name;
        std::function<void()> Set;
        // generator, constant, null/default, quotation and conversion enabled
        bool Gen, Con, Null, Quote;
    } cases[] = {
        {"nothing", [] {}, true, true, true, true},
        {"constant", [&] { w.edConstantValue->setText("k"); }, false, true, false, true},
        {"generator step", [&] { w.edGeneratorStep->setValue(2); }, true, false, false, false},
        {"null value", [&] { w.edNullValue->setText("-"); }, false, false, true, true},
        {"default value", [&] { w.edDefaultValue->setText("0"); }, false, false, true, true},
        {"left quote", [&] { w.edLeftQuotation->setText("'"); }, false, true, true, true},
        {"char case", [&] { w.cbCharCase->setCurrentIndex(1); }, false, true, true, true},
    };
    // Seven cases share five fields, so the last two cases use fields 0 and 1 a second time.
    int field = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case on a field of its own, which starts with nothing set.
        Wizard::Pick(w.lstFormatFields, field % 5);
        // Guards the cases against each other: a value left from an earlier one would change which
        // controls are enabled.
        ASSERT_TRUE(w.FieldFormatOf(w.lstFormatFields->currentItem())->IsDefault());
        c.Set();
        EXPECT_EQ(gen->isEnabled(), c.Gen);
        EXPECT_EQ(step->isEnabled(), c.Gen);
        EXPECT_EQ(con->isEnabled(), c.Con);
        EXPECT_EQ(nul->isEnabled(), c.Null);
        EXPECT_EQ(def->isEnabled(), c.Null);
        EXPECT_EQ(quote->isEnabled(), c.Quote);
        EXPECT_EQ(charCase->isEnabled(), c.Quote);
        // The label follows its control, so a disabled edit does not stand beside an active
        // caption.
        EXPECT_EQ(w.findChild<QLabel *>("laConstantValue")->isEnabled(), c.Con);
        ++field;
        // The first five cases set nothing but a constant, a generator step, a null value and a
        // default value, so clearing these four is enough. The quotation and the character case
        // are set later.
        if (field == 5) {
            // Out of fresh fields: clear the first ones again through their controls.
            for (int i = 0; i < 5; ++i) {
                Wizard::Pick(w.lstFormatFields, i);
                w.edConstantValue->clear();
                w.edGeneratorStep->setValue(0);
                w.edNullValue->clear();
                w.edDefaultValue->clear();
            }
        }
    }
    // Clearing the constant enables the rest again.
    Wizard::Pick(w.lstFormatFields, 3);
    // Field 3 was cleared above and is not used by the last two cases, so it starts empty here.
    w.edConstantValue->setText("k");
    EXPECT_FALSE(gen->isEnabled());
    w.edConstantValue->clear();
    EXPECT_TRUE(gen->isEnabled());
    EXPECT_TRUE(nul->isEnabled());
}

TEST(ImportMapping, SwitchingFieldsShowsEachFormatAndStoresNothing)
{
    Wizard t;
    TfmImportWizard &w = t.W;
    Wizard::Pick(w.lstFormatFields, 0);
    w.edConstantValue->setText("x");
    // The constant has disabled the generator controls, but a value set by the program is stored
    // all the same, as the check of 7 below shows.
    w.edGeneratorValue->setValue(7);
    w.cbCharSet->setCurrentIndex(2);
    Wizard::Pick(w.lstFormatFields, 1);
    EXPECT_EQ(w.edConstantValue->text(), "");
    EXPECT_EQ(w.cbCharSet->currentIndex(), 0);
    // Showing b rewrites the controls, which fires their change handlers. None of that may end up
    // in the format of b.
    EXPECT_TRUE(w.FieldFormatOf(w.lstFormatFields->topLevelItem(1))->IsDefault());
    const TZorbinFieldFormat *a = w.FieldFormatOf(w.lstFormatFields->topLevelItem(0));
    EXPECT_EQ(a->ConstantValue, "x");
    EXPECT_EQ(a->GeneratorValue, 7);
    // Entry 2 of the character set box is icsOem. Entry 0 is what a field without settings shows.
    EXPECT_EQ(a->CharSet, icsOem);
    Wizard::Pick(w.lstFormatFields, 0);
    EXPECT_EQ(w.edConstantValue->text(), "x");
    EXPECT_EQ(w.edGeneratorValue->value(), 7);
    EXPECT_EQ(w.cbCharSet->currentIndex(), 2);
}

namespace {

// Runs Steps in the replacement editor once the wizard has opened it.
void InEditor(const std::function<void(TfmZorbin2ReplacementEdit &)> &Steps)
{
    // Must be called before the editor is opened: the opening call blocks, and the timer then
    // fires in the dialog's own event loop. Steps is copied into the lambda because InEditor has
    // returned by the time it runs.
    QTimer::singleShot(0, [Steps] {
        auto *dialog = qobject_cast<TfmZorbin2ReplacementEdit *>(QApplication::activeModalWidget());
        // The cast gives null if no dialog is up or if it is another one. The assertion ends just
        // this callback, not the test.
        ASSERT_TRUE(dialog) << "the editor is not up";
        Steps(*dialog);
    });
}


} // namespace

TEST(ImportMapping, ReplacementsThroughTheEditor)
{
    Wizard t;
    TfmImportWizard &w = t.W;
    t.Choose(w.raCSV);
    t.TypeFile(t.Write("one.csv", "1\r\n"));
    t.Next();
    t.Click(w.buCSVAutoFill);
    t.Next();
    ASSERT_EQ(w.pcWizard->currentWidget(), w.tsFormats);
    // There is no replacement yet, so there is nothing to edit.
    EXPECT_FALSE(w.buEditReplacement->isEnabled());
    Wizard::Pick(w.lstFormatFields, 2);
    // Points to the format that the wizard itself edits for field c, so the checks below see
    // changes without a new lookup.
    TZorbinFieldFormat *f = w.FieldFormatOf(w.lstFormatFields->currentItem());
    // Adds one replacement through the dialog. The texts are captured by value, as the steps run
    // later than the lambda that holds them.
    auto add = [&](const QString &Find, const QString &With, bool Ignore) {
        InEditor([=](TfmZorbin2ReplacementEdit &d) {
            // Checked on every Add: the editor must open empty and not with the entry added
            // before.
            EXPECT_EQ(d.edTextToFind->text(), "");
            EXPECT_FALSE(d.chIgnoreCase->isChecked());
            RetypeEdit(d.edTextToFind, Find);
            RetypeEdit(d.edReplaceWith, With);
            if (Ignore) {
                // The space bar toggles a check box that has the focus, hence setFocus first.
                d.chIgnoreCase->setFocus();
                QTest::keyClick(d.chIgnoreCase, Qt::Key_Space);
            }
            QTest::keyClick(d.edReplaceWith, Qt::Key_Return);
        });
        // Returns once the editor is closed, so the result can be checked straight after add.
        w.buAddReplacementClick(w.buAddReplacement);
    };
    add("n/a", "", true);
    add("yes", "1", false);
    ASSERT_EQ(f->Replacements().Count(), 2);
    EXPECT_EQ(f->Replacements().Items(1)->ReplaceWith, "1");
    // Column 2 of the list shows whether case is ignored: Yes for n/a and No for yes.
    EXPECT_EQ(Wizard::Items(w.lstReplacements, 2), (QStringList{"Yes", "No"}));
    // The entry added last becomes the current one, so the buttons act on it.
    EXPECT_EQ(w.lstReplacements->currentItem(), w.lstReplacements->topLevelItem(1));
    EXPECT_TRUE(w.buEditReplacement->isEnabled());

    // Edit by a double click, then a Cancel that changes nothing.
    InEditor([](TfmZorbin2ReplacementEdit &d) {
        EXPECT_EQ(d.edTextToFind->text(), "n/a");
        EXPECT_TRUE(d.chIgnoreCase->isChecked());
        RetypeEdit(d.edTextToFind, "N/A");
        QTest::keyClick(d.edTextToFind, Qt::Key_Return);
    });
    QTreeWidgetItem *first = w.lstReplacements->topLevelItem(0);
    // A single click makes the first entry current, as the second one was so after the Add. The
    // double click then opens the editor on it.
    Wizard::Pick(w.lstReplacements, 0);
    QTest::mouseDClick(w.lstReplacements->viewport(), Qt::LeftButton, {},
                       w.lstReplacements->visualItemRect(first).center());
    EXPECT_EQ(f->Replacements().Items(0)->TextToFind, "N/A");
    EXPECT_EQ(first->text(0), "N/A");
    InEditor([](TfmZorbin2ReplacementEdit &d) {
        RetypeEdit(d.edTextToFind, "other");
        QTest::keyClick(d.edTextToFind, Qt::Key_Escape);
    });
    t.Click(w.buEditReplacement);
    // The text typed before Escape stays in the dialog and does not reach the format.
    EXPECT_EQ(f->Replacements().Items(0)->TextToFind, "N/A");
    InEditor([](TfmZorbin2ReplacementEdit &d) { QTest::keyClick(d.edTextToFind, Qt::Key_Escape); });
    t.Click(w.buAddReplacement);
    EXPECT_EQ(f->Replacements().Count(), 2) << "a cancelled Add adds nothing";

    // The first entry is still the current one, so N/A goes and yes remains.
    t.Click(w.buDeleteReplacement);
    ASSERT_EQ(f->Replacements().Count(), 1);
    EXPECT_EQ(f->Replacements().Items(0)->TextToFind, "yes");
    EXPECT_EQ(Wizard::Items(w.lstReplacements), (QStringList{"yes"}));
    // Another field shows its own (empty) list; coming back shows this one's.
    Wizard::Pick(w.lstFormatFields, 0);
    EXPECT_EQ(w.lstReplacements->topLevelItemCount(), 0);
    EXPECT_FALSE(w.buEditReplacement->isEnabled());
    Wizard::Pick(w.lstFormatFields, 2);
    EXPECT_EQ(Wizard::Items(w.lstReplacements), (QStringList{"yes"}));
}

TEST(ImportMapping, CopyFieldFormatsAddsOnlyWhatChangesSomething)
{
    Wizard t;
    TfmImportWizard &w = t.W;
    Wizard::Pick(w.lstFormatFields, 1);
    w.edConstantValue->setText("k"); // b: not default
    TZorbin2ASCII component;
    TZorbinFieldFormat *oldC = component.FieldFormats().Add();
    // The capital letter matters: the wizard's field is c, and the copy must find this entry
    // without regard to case instead of adding a second one.
    oldC->FieldName = "C"; // c: default in the wizard, present in the component
    oldC->ConstantValue = "old";
    TZorbinFieldFormat *other = component.FieldFormats().Add();
    other->FieldName = "z";
    other->LeftQuote = "<";
    w.CopyFieldFormats(&component);
    const TZorbinFieldFormats &formats = component.FieldFormats();
    // C and z were there and b is added, which makes 3. The fields a, d and e have default formats
    // and no entry in the component, so they add nothing.
    ASSERT_EQ(formats.Count(), 3);
    EXPECT_EQ(formats.Find("c")->ConstantValue, "") << "an existing entry is overwritten";
    EXPECT_EQ(formats.Find("z")->LeftQuote, "<") << "others are left";
    ASSERT_TRUE(formats.Find("b"));
    EXPECT_EQ(formats.Find("b")->ConstantValue, "k");
    EXPECT_FALSE(formats.Find("a")) << "a default field is not added";
}

// ---- options -------------------------------------------------------------------------------

TEST(ImportMapping, RunOptionsFollowTheirControls)
{
    Wizard t;
    TfmImportWizard &w = t.W;
    w.pcWizard->setCurrentWidget(w.tsImportOptions);
    // The box starts checked. Clearing it makes the record count editable.
    t.Click(w.chImportAllRecords);
    EXPECT_TRUE(w.edImportRecCount->isEnabled());
    w.edImportRecCount->setValue(50);
    EXPECT_EQ(w.ImportRecCount, 50);
    EXPECT_FALSE(w.chImportAllRecords->isChecked());
    // A count of 0 stands for all records, so the check box and the edit go back to their first
    // state together.
    w.edImportRecCount->setValue(0);
    EXPECT_TRUE(w.chImportAllRecords->isChecked()) << "0 imports all";
    EXPECT_FALSE(w.edImportRecCount->isEnabled());

    ASSERT_TRUE(w.chShowErrorLog->isChecked());
    t.Click(w.chEnableErrorLog);
    EXPECT_FALSE(w.EnableErrorLog);
    // Showing the log depends on having one: switching the log off clears the second option and
    // disables its check box.
    EXPECT_FALSE(w.ShowErrorLog);
    EXPECT_FALSE(w.chShowErrorLog->isChecked());
    EXPECT_FALSE(w.chShowErrorLog->isEnabled());
    // The rule holds in the setter too, so code that bypasses the controls cannot break it.
    w.SetShowErrorLog(true);
    EXPECT_FALSE(w.ShowErrorLog) << "no error log to show";
    t.Click(w.chEnableErrorLog);
    EXPECT_TRUE(w.chShowErrorLog->isEnabled());
    EXPECT_FALSE(w.chShowErrorLog->isChecked()) << "turning the log on does not show it";

    t.Click(w.chEnableSQLLog);
    EXPECT_TRUE(w.EnableSQLLog);
    EXPECT_TRUE(w.edSQLLogFileName->isEnabled());
    EXPECT_TRUE(w.laSQLLogFileName->isEnabled());
    // Choose takes the place of the file dialog, so no window opens. It receives the dialog's
    // settings and whether a file is to be saved, and returns the chosen name.
    w.sdSQLLog.Choose = [](const TImportFileDialog &D, bool Save) {
        EXPECT_TRUE(Save);
        EXPECT_EQ(D.DefaultExt, "sql");
        EXPECT_EQ(D.Filter, "SQL files (*.sql)|*.sql|All files|*.*");
        return QStringLiteral("/tmp/chosen.sql");
    };
    // Calls the handler of the edit's button, which asks Choose for a name and stores it.
    w.edSQLLogFileNamePropertiesButtonClick(w.edSQLLogFileName);
    EXPECT_EQ(w.SQLLogFileName, "/tmp/chosen.sql");

    w.edCommitRecCount->setValue(7);
    EXPECT_EQ(w.CommitRecCount, 7);
    t.Click(w.chCommitAfterDone);
    EXPECT_FALSE(w.CommitAfterDone);
    w.rgImportMode->SetItemIndex(3);
    EXPECT_EQ(w.ImportMode, 3);
    w.rgAddType->SetItemIndex(0);
    EXPECT_EQ(w.AddType, 0);
}

namespace {

// Drags an item to the point At in the viewport of To. All events go to the viewport of From,
// because the widget where a button was pressed keeps receiving the mouse until the release.
void DragItem(QTreeWidget *From, int Index, QTreeWidget *To, QPoint At)
{
    QWidget *port = From->viewport();
    const QPoint start = From->visualItemRect(From->topLevelItem(Index)).center();
    QTest::mousePress(port, Qt::LeftButton, {}, start);
    auto moveTo = [port](QWidget *Over, QPoint Pos) {
        // The point goes through global coordinates into those of the source viewport, where it
        // may well lie outside its rectangle.
        const QPoint global = Over->mapToGlobal(Pos);
        QMouseEvent e(QEvent::MouseMove, port->mapFromGlobal(global), global, Qt::NoButton, Qt::LeftButton,
                      Qt::NoModifier);
        QApplication::sendEvent(port, &e);
    };
    // Moves 12 pixels both ways first, more than Qt's usual drag distance, so that the press
    // becomes a drag and not a click.
    moveTo(port, start + QPoint(12, 12));
    // Arrives one pixel beside the target, so that the next move is a real change of position over
    // it.
    moveTo(To->viewport(), At + QPoint(1, 0));
    moveTo(To->viewport(), At);
    QTest::mouseRelease(port, Qt::LeftButton, {}, port->mapFromGlobal(To->viewport()->mapToGlobal(At)));
}

} // namespace

TEST(ImportMapping, KeyColumnsMoveByButtonsClicksAndDrops)
{
    Wizard t;
    TfmImportWizard &w = t.W;
    w.pcWizard->setCurrentWidget(w.tsImportOptions);
    w.pcImportOptions->setCurrentIndex(1);
    QTreeWidget *avail = w.lstAvailableColumns, *chosen = w.lstSelectedColumns;
    w.FillKeyColumns({"C", "nothing", "a"});
    // The given order is kept, c before a, since it is the order of the key.
    EXPECT_EQ(Wizard::Items(chosen), (QStringList{"c", "a"})) << "as the data set spells them, unknown dropped";
    EXPECT_EQ(Wizard::Items(avail), (QStringList{"b", "d", "e"}));

    t.Click(w.buAllToRight);
    EXPECT_EQ(Wizard::Items(chosen), (QStringList{"c", "a", "b", "d", "e"}));
    // Of the moved items just the last one is selected.
    EXPECT_EQ(chosen->selectedItems(), QList<QTreeWidgetItem *>{chosen->topLevelItem(4)});
    t.Click(w.buAllToLeft);
    // The columns come back in the order they had on the right and are not sorted as in the data
    // set.
    EXPECT_EQ(Wizard::Items(avail), (QStringList{"c", "a", "b", "d", "e"}));
    // Index 2 is b. Once it has moved, index 0 is c, so the right list becomes b, c.
    Wizard::Pick(avail, 2);
    t.Click(w.buOneToRight);
    Wizard::Pick(avail, 0);
    // A double click moves an item just as the button does.
    QTest::mouseDClick(avail->viewport(), Qt::LeftButton, {}, avail->visualItemRect(avail->topLevelItem(0)).center());
    EXPECT_EQ(Wizard::Items(chosen), (QStringList{"b", "c"}));
    Wizard::Pick(chosen, 0);
    t.Click(w.buOneToLeft);
    // A column that returns goes to the end, so b now follows e.
    EXPECT_EQ(Wizard::Items(avail), (QStringList{"a", "d", "e", "b"}));
    Wizard::Pick(chosen, 0);
    QTest::mouseDClick(chosen->viewport(), Qt::LeftButton, {}, chosen->visualItemRect(chosen->topLevelItem(0)).center());
    EXPECT_EQ(chosen->topLevelItemCount(), 0);
    EXPECT_EQ(w.SelectedKeyColumns(), QStringList{});

    w.FillKeyColumns({"a", "b", "c", "d"});
    // The first chosen column dropped onto the second one goes right after it.
    Wizard::Pick(chosen, 0);
    // a is dropped on b and lands behind it, so the order becomes b, a, c, d.
    DragItem(chosen, 0, chosen, chosen->visualItemRect(chosen->topLevelItem(1)).center());
    EXPECT_EQ(Wizard::Items(chosen), (QStringList{"b", "a", "c", "d"}));
    EXPECT_EQ(chosen->selectedItems(), QList<QTreeWidgetItem *>{chosen->topLevelItem(1)});
    // Onto itself: nothing changes.
    Wizard::Pick(chosen, 2);
    // The pointer still leaves the item on the way and comes back, so a real drag ends on its own
    // start.
    DragItem(chosen, 2, chosen, chosen->visualItemRect(chosen->topLevelItem(2)).center());
    EXPECT_EQ(Wizard::Items(chosen), (QStringList{"b", "a", "c", "d"}));
    // From the other list onto empty space: to the end; onto an item: after it.
    Wizard::Pick(avail, 0);
    // Five pixels above the bottom of the viewport there is no item, which makes this a drop onto
    // empty space.
    DragItem(avail, 0, chosen, QPoint(20, chosen->viewport()->height() - 5));
    EXPECT_EQ(Wizard::Items(chosen), (QStringList{"b", "a", "c", "d", "e"}));
    Wizard::Pick(chosen, 4);
    DragItem(chosen, 4, avail, QPoint(20, avail->viewport()->height() - 5));
    EXPECT_EQ(Wizard::Items(avail), QStringList{"e"});
    Wizard::Pick(avail, 0);
    // e is dropped on b, the first item, and goes in second place.
    DragItem(avail, 0, chosen, chosen->visualItemRect(chosen->topLevelItem(0)).center());
    EXPECT_EQ(Wizard::Items(chosen), (QStringList{"b", "e", "a", "c", "d"}));
    EXPECT_EQ(w.SelectedKeyColumns(), (QStringList{"b", "e", "a", "c", "d"}));
}

// ---- Excel ranges --------------------------------------------------------------------------

namespace {

// A workbook written by gnumeric: sheet "Data" with cells in B1..E5, sheet "Cols" with cells in
// columns A, C and D only.
QString MakeWorkbook(Wizard &T)
{
    // Rows and columns count from 0 in this format, so row 0 with column 1 is B1. Each value is r
    // * 10 + c: D5, at row 4 and column 3, holds 43.
    QByteArray cells;
    for (int r = 0; r < 5; ++r)
        for (int c = 1; c < 5; ++c)
            cells += QStringLiteral("<gnm:Cell Row=\"%1\" Col=\"%2\" ValueType=\"40\">%3</gnm:Cell>\n")
                         .arg(r).arg(c).arg(r * 10 + c).toUtf8();
    QByteArray cols;
    // Row 1 is the sheet's second row, so the cells are A2, C2 and D2. Column B stays empty on
    // purpose for the Auto Fill test.
    for (int c : {0, 2, 3})
        cols += QStringLiteral("<gnm:Cell Row=\"1\" Col=\"%1\" ValueType=\"40\">%2</gnm:Cell>\n").arg(c).arg(c).toUtf8();
    const QByteArray xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<gnm:Workbook xmlns:gnm=\"http://www.gnumeric.org/v10.dtd\">\n"
        "<gnm:SheetNameIndex><gnm:SheetName>Data</gnm:SheetName><gnm:SheetName>Cols</gnm:SheetName></gnm:SheetNameIndex>\n"
        "<gnm:Sheets><gnm:Sheet><gnm:Name>Data</gnm:Name><gnm:Cells>\n" +
        cells + "</gnm:Cells></gnm:Sheet>\n<gnm:Sheet><gnm:Name>Cols</gnm:Name><gnm:Cells>\n" + cols +
        "</gnm:Cells></gnm:Sheet></gnm:Sheets></gnm:Workbook>\n";
    const QString source = T.Write("book.gnumeric", xml);
    const QString book = T.Dir.filePath("book.xls");
    // The converter takes the target format from the .xls ending and gets up to 60 seconds. The
    // path is returned in any case, so the caller has to look at the result.
    QProcess ssconvert;
    ssconvert.start("ssconvert", {source, book});
    ssconvert.waitForFinished(60000);
    return book;
}

} // namespace

TEST(ImportMapping, ExcelRangesByClicksAndKeys)
{
    if (QStandardPaths::findExecutable("ssconvert").isEmpty())
        FAIL() << "ssconvert (gnumeric) is missing: scripts/install-deps installs it";
    Wizard t;
    TfmImportWizard &w = t.W;
    const QString book = MakeWorkbook(t);
    ASSERT_TRUE(QFileInfo::exists(book));
    t.TypeFile(book);
    t.Next();
    ASSERT_EQ(w.Step(), 1) << t.Errors.join("; ").toStdString();
    ASSERT_EQ(w.pcXLSFile->tabText(0), "Data");
    auto *grid = w.pcXLSFile->widget(0)->findChild<TXLSPreviewGrid *>();
    ASSERT_TRUE(grid);
    QWidget *port = grid->viewport();
    // Sheet cells by their names: column letter, row number.
    auto at = [&](const char *Cell) {
        // Column 0 and row 0 of the grid are its headers, so B2 becomes column 'B' - 'A' + 1 = 2
        // and row 2. This works for one letter and one digit.
        return grid->CellRect(Cell[0] - 'A' + 1, Cell[1] - '0').center();
    };
    auto click = [&](const char *Cell, Qt::KeyboardModifiers Keys = {}) {
        QTest::mouseClick(port, Qt::LeftButton, Keys, at(Cell));
    };
    // Reads the ranges of the current field from the wizard itself, not from the list that shows
    // them.
    auto ranges = [&]() { return w.XLSFieldRanges(w.lstXLSFields->indexOfTopLevelItem(w.lstXLSFields->currentItem()))->AsString(); };
    auto selection = [&] { return Wizard::Items(w.lstXLSSelection); };
    // Brings the page back to no selection, no ranges and the first field. The grid gets the focus
    // last, because picking a field takes it away and the keys and selections below need it there.
    auto reset = [&] {
        w.DropXLSSelection();
        t.Click(w.buXLSClearAllRanges);
        Wizard::Pick(w.lstXLSFields, 0);
        grid->setFocus();
        grid->FocusCell(1, 1, true);
    };

    // Ctrl on three cells of a column, Enter: one range.
    reset();
    for (const char *cell : {"B2", "B3", "B4"})
        click(cell, Qt::ControlModifier);
    EXPECT_TRUE(w.XLSSelecting());
    EXPECT_TRUE(w.lstXLSSelection->isVisible());
    EXPECT_FALSE(w.lstXLSRanges->isVisible());
    EXPECT_FALSE(w.buNext->isDefault()) << "Enter belongs to the grid";
    // Neighbouring cells of one column are joined into a run as they are clicked.
    EXPECT_EQ(selection(), QStringList{"[Data]B2-B4;"});
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(ranges(), "[Data]B2-B4;");
    EXPECT_FALSE(w.XLSSelecting());
    EXPECT_TRUE(w.buNext->isDefault());
    EXPECT_EQ(w.Step(), 1) << "Enter did not press Next";
    // Enter has moved the selection into the field, and the list of ranges shows it again.
    EXPECT_EQ(Wizard::Items(w.lstXLSRanges), QStringList{"[Data]B2-B4;"});
    EXPECT_TRUE(w.buNext->isEnabled());

    // Ctrl on the middle cell again splits the run.
    reset();
    for (const char *cell : {"B2", "B3", "B4", "B3"})
        click(cell, Qt::ControlModifier);
    // The second click on B3 takes it out, which leaves two single cells that no longer touch.
    EXPECT_EQ(selection(), (QStringList{"[Data]B2;", "[Data]B4;"}));
    QTest::keyClick(grid, Qt::Key_Enter);
    EXPECT_EQ(ranges(), "[Data]B2;[Data]B4;");

    // Shift along a column, then back: the run shrinks.
    reset();
    click("C2");
    click("C5", Qt::ShiftModifier);
    EXPECT_EQ(selection(), QStringList{"[Data]C2-C5;"});
    // The run is measured from C2, the cell clicked first, so a nearer cell shortens it from C2-C5
    // to C2-C3.
    click("C3", Qt::ShiftModifier);
    EXPECT_EQ(selection(), QStringList{"[Data]C2-C3;"});
    // Esc drops it and leaves Cancel to the window again.
    QTest::keyClick(grid, Qt::Key_Escape);
    EXPECT_FALSE(w.XLSSelecting());
    EXPECT_TRUE(w.lstXLSSelection->topLevelItemCount() == 0);
    EXPECT_EQ(ranges(), "");
    EXPECT_TRUE(w.isVisible()) << "Esc did not close the wizard";

    // Shift on a cell in another column and row drops the selection.
    reset();
    click("C2");
    click("C4", Qt::ShiftModifier);
    ASSERT_TRUE(w.XLSSelecting());
    // D5 shares neither column nor row with C2, so no straight run can join them.
    click("D5", Qt::ShiftModifier);
    EXPECT_FALSE(w.XLSSelecting());
    EXPECT_TRUE(w.XLSSelection()->RangeCount() == 0);

    // A plain click and the loss of the focus drop it too.
    w.activateWindow();
    // Focus changes are delivered just to an active window, and the last check here depends on the
    // grid losing the focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    reset();
    click("B2", Qt::ControlModifier);
    click("D4");
    EXPECT_FALSE(w.XLSSelecting());
    click("B2", Qt::ControlModifier);
    ASSERT_TRUE(w.XLSSelecting());
    w.lstXLSFields->setFocus();
    EXPECT_FALSE(w.XLSSelecting());

    // The column letter E gives the field the whole column at once, in place of the selected
    // range; the row number 3 the whole row.
    reset();
    // The ranges are set directly in the field, so the handler is called to fill the list before
    // its first entry is selected.
    w.XLSFieldRanges(0)->SetAsString("[Data]B2;[Data]B4;");
    w.lstXLSFieldsSelectItem(w.lstXLSFields);
    w.lstXLSRanges->topLevelItem(0)->setSelected(true);
    QTest::mouseClick(port, Qt::LeftButton, {}, grid->CellRect(5, 0).center());
    // The selected B2 is gone and the new range stands at the end. It covers E1-E5, the rows that
    // hold cells.
    EXPECT_EQ(ranges(), "[Data]B4;[Data]E1-E5;");
    Wizard::Pick(w.lstXLSFields, 1);
    QTest::mouseClick(port, Qt::LeftButton, {}, grid->CellRect(0, 3).center());
    // Field b starts without ranges. Row 3 runs from B to E, because column A holds nothing.
    EXPECT_EQ(ranges(), "[Data]B3-E3;");
    EXPECT_TRUE(t.Errors.isEmpty()) << t.Errors.join("; ").toStdString();

    // Skipped rows are never painted as a range, also inside one.
    reset();
    QTest::mouseClick(port, Qt::LeftButton, {}, grid->CellRect(3, 0).center());
    ASSERT_EQ(ranges(), "[Data]C1-C5;");
    w.edXLSSkipRows->setValue(1);
    const QColor range(192, 220, 192);
    // The focus goes to E5, away from the cells whose colours are read below.
    grid->FocusCell(5, 5, true);
    const QImage shot = port->grab().toImage();
    // Samples a point near the top right corner of a cell, a few pixels inside its edges.
    auto back = [&](int Col, int Row) {
        const QRect r = grid->CellRect(Col, Row);
        return shot.pixelColor(r.right() - 8, r.top() + 4);
    };
    EXPECT_NE(back(3, 1), range) << "row 1 is skipped";
    EXPECT_EQ(back(3, 2), range);
    EXPECT_EQ(back(3, 5), range);
    EXPECT_NE(back(2, 2), range);
    // The outline: green at the left edge of C2, none at its top (the range goes on above).
    const QRect c2 = grid->CellRect(3, 2);
    EXPECT_EQ(shot.pixelColor(c2.left() + 1, c2.center().y()), QColor(0, 128, 0));
    // C1 is skipped and not painted, but the range still begins there, so C2 gets no top line.
    EXPECT_EQ(shot.pixelColor(c2.center().x() + 8, c2.top() + 1), range);

    // While selecting, the selection is painted blue on yellow.
    w.edXLSSkipRows->setValue(0);
    click("E2", Qt::ControlModifier);
    click("E3", Qt::ControlModifier);
    // The picture is taken anew, as the earlier one shows the state before these clicks.
    const QImage sel = port->grab().toImage();
    const QRect e2 = grid->CellRect(5, 2);
    EXPECT_EQ(sel.pixelColor(e2.right() - 8, e2.top() + 5), QColor(240, 251, 255));
    EXPECT_EQ(sel.pixelColor(e2.center().x() + 8, e2.top() + 1), QColor(0, 0, 255)) << "top of the run";
    // A line between E2 and E3 would divide a run that goes on.
    EXPECT_NE(sel.pixelColor(e2.center().x() + 8, e2.bottom() - 1), QColor(0, 0, 255)) << "E3 follows below";
}

TEST(ImportMapping, ExcelAutoFillTakesTheColumnsThatHoldCells)
{
    if (QStandardPaths::findExecutable("ssconvert").isEmpty())
        FAIL() << "ssconvert (gnumeric) is missing: scripts/install-deps installs it";
    Wizard t;
    TfmImportWizard &w = t.W;
    const QString book = MakeWorkbook(t);
    t.TypeFile(book);
    t.Next();
    ASSERT_EQ(w.Step(), 1) << t.Errors.join("; ").toStdString();
    ASSERT_EQ(w.pcXLSFile->tabText(1), "Cols");
    // Auto Fill works on the sheet whose tab is open, so Cols has to be in front.
    w.pcXLSFile->setCurrentIndex(1);
    t.Click(w.buXLSAutoFillCols);
    QStringList texts;
    for (int i = 0; i < 5; ++i)
        texts << w.XLSFieldRanges(i)->AsString();
    // Column B is passed over because it holds no cell, so the second field gets C2. Three columns
    // leave the last two fields empty.
    EXPECT_EQ(texts, (QStringList{"[Cols]A2;", "[Cols]C2;", "[Cols]D2;", "", ""}));
    t.Click(w.buXLSAutoFillRows);
    texts.clear();
    for (int i = 0; i < 5; ++i)
        texts << w.XLSFieldRanges(i)->AsString();
    // Filling by rows replaces the ranges of before. Only row 2 holds cells, so the first field
    // gets it from A to D, the empty B2 included, and the other fields get nothing.
    EXPECT_EQ(texts, (QStringList{"[Cols]A2-D2;", "", "", "", ""}));
    Wizard::Pick(w.lstXLSFields, 0);
    t.Click(w.buXLSClearFieldRanges);
    EXPECT_EQ(w.XLSFieldRanges(0)->RangeCount(), 0);
    EXPECT_EQ(w.lstXLSRanges->topLevelItemCount(), 0);
    // The first field was the only one with a range, so clearing it leaves nothing to import.
    EXPECT_FALSE(w.buNext->isEnabled());
}
