// The export wizard's pages: write operations between the settings record and the controls,
// the CSV characters, the HTML multi-file and style-sheet controls, the PDF page and fonts, the
// captions and user formats grids with their editors, the HTML preview and templates, the RTF
// font boxes and the Excel item lists.
#include "export/ExportFPages.h"
#include "export/ExportXLSPage.h"
#include "export/ZorbexRTF.h"
#include "export/ZorbexXLS.h"
#include "kit/SoGrids.h"
#include "platform/classes/DateTime.h"
#include "platform/classes/RadioGroup.h"
#include "platform/db/DbMemDataSet.h"
#include "shell/OptClasses.h"
#include "shell/RegControls.h"
#include "tests/kit/ModalDriver.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// Hands the next modal dialog to Act as a D (the library's dialogs keep done() protected).
template <class D>
void OnNextModal(std::function<void(D *)> Act)
{
    // The driver takes any QDialog, and the cast picks out the type the test expects. A dialog of
    // another type fails with its class name and Act does not run. Register this before the click
    // that opens the dialog, because a modal dialog holds the test in its own event loop until it
    // closes.
    modaldriver::OnNextModal<QDialog>([Act](QDialog *Dialog) {
        auto *d = qobject_cast<D *>(Dialog);
        ASSERT_NE(d, nullptr) << Dialog->metaObject()->className();
        Act(d);
    });
}

// Clicks a check box or radio button on its indicator (a wide box takes clicks only there).
void Click(QAbstractButton *Button)
{
    QTest::mouseClick(Button, Qt::LeftButton, {}, QPoint(6, Button->height() / 2));
}

// Types Path into a file dialog's name field, as a user would, and closes it with OK.
void ChooseFile(QFileDialog *Dialog, const QString &Path)
{
    // This is the object name Qt's own file dialog gives its name field. A native dialog has no
    // such child, and the assertion below then stops before anything is typed.
    auto *name = Dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    name->setText(Path);
    // The dialog turns the typed text into its selection, and reports absolute paths, so Path must
    // be absolute for the two to match.
    ASSERT_EQ(Dialog->selectedFiles(), QStringList{Path});
    // done() is protected in QFileDialog but public in QDialog, hence the cast. The call is
    // virtual, so the file dialog's own done() still runs, while the checks in its accept() are
    // passed over.
    static_cast<QDialog *>(Dialog)->done(QDialog::Accepted);
}

// accept() ends in the virtual done(), which is where the colour and font dialogs take over the
// chosen value, so a test must set the current colour or font before this call.
void Accept(QDialog *Dialog)
{
    Dialog->accept();
}

// Distinct colours for each template index, so a test sees which one was read.
TExportHTMLColors TemplateColors(int Template)
{
    // The template index goes into the third byte and the member's number into the lowest.
    // Template 2 gives 0x020001 for the first colour and 0x02000A for the tenth, so a wrong
    // template and a wrong member both show up in a comparison.
    const TColor base = TColor(Template) << 16;
    return {base | 1, base | 2, base | 3, base | 4, base | 5, base | 6, base | 7, base | 8, base | 9, base | 10};
}

// An HTML component as the pages see it: templates give known colours, template files hold the
// colours and the font name.
class FakeHTML : public IExportHTMLComponent
{
public:
    // Each index passed to SetHTMLTemplate, in call order and with 0 included, so a test can check
    // the sequence as well as the last choice.
    QList<int> templates;
    TExportHTMLColors colors;
    QString fontName;
    // Template files live in this table only, by file name. Nothing is written to disk, so the
    // path a test types in a dialog has to come back here unchanged.
    QHash<QString, std::pair<QString, TExportHTMLColors>> files;

    void SetHTMLTemplate(int Template) override
    {
        templates << Template;
        // Index 0 is the Custom entry: the call is logged but the colours stay as they were.
        // ClickingASampleStoresTheChosenColourAsCustom relies on this.
        if (Template > 0)
            colors = TemplateColors(Template);
    }
    TExportHTMLColors Colors() const override { return colors; }
    void SetFontAndColors(const QString &FontName, const TExportHTMLColors &Colors) override
    {
        // SaveTemplate stores these two members, so the pages have to hand over their font and
        // colours here before they save, or the file would hold the earlier ones.
        fontName = FontName;
        colors = Colors;
    }
    void SaveTemplate(const QString &FileName) override { files.insert(FileName, {fontName, colors}); }
    void LoadTemplate(const QString &FileName) override
    {
        // A name that was not saved leaves the colours alone. Loading brings back the colours
        // only; the font name in the entry is there for the tests to read.
        const auto it = files.constFind(FileName);
        if (it != files.constEnd())
            colors = it->second;
    }
};

// Builds the pages over known application settings and puts them as tabs into a real, active
// window, so that the tests can work them by mouse and keyboard. A test usually calls Bind, then
// SetTarget for the captions grid, then ShowPage before it clicks, because a cell's position and
// an editor's visibility mean something only on a page that is showing.
class ExportPages : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Fixed formats make the sample column of the user formats grid predictable: 1234 under
        // "#,##0" reads 1,234, and the float sample under "0.00" reads 1234.57.
        app.SetGridIntFormat(QStringLiteral("#,##0"));
        app.SetGridFloatFormat(QStringLiteral("0.00"));
        pages = std::make_unique<TExportPages>(app);
        host.resize(640, 480);
        auto *layout = new QVBoxLayout(&host);
        tabs = new QTabWidget(&host);
        layout->addWidget(tabs);
        // The braced list needs one element type, so the Excel page, which has a class of its own,
        // is cast to QWidget. addTab makes each page a descendant of host.
        for (QWidget *page : {pages->tsExportType, pages->tsFormats, pages->tsCaptions, pages->tsHTMLOptions,
                              static_cast<QWidget *>(pages->tsXLSOptions), pages->tsRTFOptions,
                              pages->tsXMLOptions, pages->tsASCIIOptions, pages->tsPDFOptions})
            tabs->addTab(page, page->objectName());
        host.show();
        host.activateWindow();
        // Focus events reach a widget only in the active window. Without this wait, setFocus() and
        // leaving an editor would not set off the handlers that the tests check.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    }

    // A data set of the fields, the ones named in Hidden not visible.
    void Bind(std::initializer_list<std::pair<const char *, DbFieldType>> Fields, QStringList Hidden = {})
    {
        // Only string fields are given a size, 20 characters; the other types pass 0.
        for (const auto &[name, type] : Fields)
            data.AddFieldDef(QLatin1String(name), type, type == DbFieldType::String ? 20 : 0);
        data.Open();
        // Fields are looked up after Open and hidden before BindDataSet, so the pages already find
        // the final visibility when they fill their grids.
        for (const QString &name : Hidden)
            data.FindField(name)->SetVisible(false);
        pages->BindDataSet(&data);
    }

    // Brings Page to the front, whatever its depth. Page may be a page itself or a control inside
    // one, but it has to lie under one of the fixture's tabs.
    void ShowPage(QWidget *Page)
    {
        QWidget *tab = Page;
        while (tab && tabs->indexOf(tab) < 0)
            tab = tab->parentWidget();
        tabs->setCurrentWidget(tab);
        // Climbs from Page to the outer tab and switches the inner tab widgets on the way. A
        // QTabWidget keeps its pages in an internal stack, so a page's tab widget is its
        // grandparent, not its parent. For sgUserFormats the match comes when w is the page
        // tsUserFormats, whose grandparent is pcFormats.
        for (QWidget *w = Page; w && w != tab; w = w->parentWidget())
            if (auto *inner = qobject_cast<QTabWidget *>(w->parentWidget() ? w->parentWidget()->parentWidget() : nullptr))
                inner->setCurrentWidget(w);
        // Lets the pending show and layout events run, so that cell rectangles read after this are
        // those on screen.
        QTest::qWait(1);
    }

    // Target is the index in the export type list; the tests below use 0 for Excel, 3 for RTF, 4
    // for HTML, 6 for text and 7 for CSV. The record is assigned directly and not through Write,
    // so the grid has to be laid out by hand.
    void SetTarget(int Target)
    {
        pages->Settings.ExportType = Target;
        pages->LayoutCaptionsGrid();
    }

    // Makes (Col, Row) the grid's current cell by a click and opens its editor with F2.
    void EditCell(TsohoStringGrid *Grid, int Col, int Row)
    {
        // The click goes to the viewport because CellRect is in its coordinates. The page must be
        // showing, so callers use ShowPage first.
        QTest::mouseClick(Grid->viewport(), Qt::LeftButton, {}, Grid->CellRect(Col, Row).center());
        QTest::keyClick(Grid, Qt::Key_F2);
        QTest::qWait(1);
    }

    // Replaces the field's text by keyboard and finishes the edit with Return, which makes a
    // QLineEdit report the end of editing as leaving it does.
    void Leave(QLineEdit *Edit, const QString &Text)
    {
        Edit->setFocus();
        Edit->selectAll();
        // Deleting the selection first lets an empty Text work too: typing nothing over a
        // selection would leave the old text in place.
        QTest::keyClick(Edit, Qt::Key_Backspace);
        QTest::keyClicks(Edit, Text);
        QTest::keyClick(Edit, Qt::Key_Return);
    }

    // The order of these members matters, as they are destroyed from the last to the first. pages
    // goes first, while the settings and data set it was given and the window that holds its
    // widgets still exist.
    TAppSettings app;
    DbMemDataSet data;
    QWidget host;
    QTabWidget *tabs = nullptr;
    std::unique_ptr<TExportPages> pages;
};

// Checks one field's write operation and control: the record shown, the control written back,
// an equal value changing nothing in the control.
template <class T>
void ExpectBinding(TExportPages &Pages, T &Field, T A, T B, const std::function<T()> &Shown,
                   const std::function<void(T)> &UserSets, const std::function<void(T)> &ForceShown)
{
    // A and B must differ, or the later steps could not tell a change from none. Shown reads the
    // control, UserSets works it as a user would, and ForceShown changes it with its signals
    // blocked.
    Pages.Write(Field, A);
    EXPECT_EQ(Shown(), A) << "record to control";
    UserSets(B);
    EXPECT_EQ(Field, B) << "control to record";
    EXPECT_EQ(Shown(), B);
    // Puts the control out of step with the record on purpose: the control shows A while the field
    // still holds B. Writing B is then an equal write, and A still showing proves that Write
    // returned without touching the control.
    ForceShown(A);
    Pages.Write(Field, B);
    EXPECT_EQ(Shown(), A) << "an equal value is not shown again";
}

// Runs the same check on a control of each kind that Write can be tied to. The type is named in
// each ExpectBinding call because a lambda does not let the compiler deduce T for a std::function
// parameter.
TEST_F(ExportPages, WriteOperationsOverControlKinds)
{
    TExportSettings &s = pages->Settings;
    {
        SCOPED_TRACE("check box");
        QCheckBox *box = pages->chShowFile;
        // A click can only toggle the box, so the lambda ignores its argument, and B has to be the
        // opposite of A for the click to arrive at it.
        ExpectBinding<bool>(
            *pages, s.ShowFile, true, false, [box] { return box->isChecked(); },
            [box](bool) { Click(box); },
            [box](bool v) {
                // With its signals blocked the box does not report the change, so the record keeps
                // B. Without the blocker the field would follow to A and the last step would no
                // longer be an equal write.
                const QSignalBlocker b(box);
                box->setChecked(v);
            });
    }
    {
        SCOPED_TRACE("text field");
        QLineEdit *edit = pages->edHTMLTitle;
        ExpectBinding<QString>(
            *pages, s.HTML.Title, QStringLiteral("Orders"), QStringLiteral("Stock"), [edit] { return edit->text(); },
            [edit](QString v) {
                edit->selectAll();
                QTest::keyClicks(edit, v);
            },
            [edit](QString v) {
                const QSignalBlocker b(edit);
                edit->setText(v);
            });
    }
    {
        SCOPED_TRACE("spin field");
        QSpinBox *spin = pages->edSkipRecCount;
        ExpectBinding<int>(
            *pages, s.SkipRecCount, 7, 12, [spin] { return spin->value(); },
            [spin](int v) {
                // Selecting first makes the typed digits replace the 7 that is there; otherwise 12
                // would be added to the old text.
                spin->selectAll();
                QTest::keyClicks(spin, QString::number(v));
            },
            [spin](int v) {
                const QSignalBlocker b(spin);
                spin->setValue(v);
            });
    }
    {
        SCOPED_TRACE("floating-point spin field");
        QDoubleSpinBox *spin = pages->edPDFRowSpacing;
        // 2.5 and 0.5 have exact binary values and need one decimal place, so comparing doubles
        // for equality is sound here.
        ExpectBinding<double>(
            *pages, s.PDF.RowSpacing, 2.5, 0.5, [spin] { return spin->value(); }, [spin](double v) { spin->setValue(v); },
            [spin](double v) {
                const QSignalBlocker b(spin);
                spin->setValue(v);
            });
    }
    {
        SCOPED_TRACE("radio group");
        TRadioGroup *group = pages->rgRTFPageOrientation;
        ExpectBinding<int>(
            *pages, s.RTFPageOrientation, 1, 0, [group] { return group->ItemIndex(); },
            [group](int v) { Click(group->Button(v)); },
            [group](int v) {
                const QSignalBlocker b(group);
                group->SetItemIndex(v);
            });
    }
    {
        SCOPED_TRACE("font list");
        QComboBox *fonts = pages->cbHTMLTextFontName;
        ExpectBinding<QString>(
            *pages, s.HTML.FontName, QStringLiteral("Serif Face"), QStringLiteral("Mono Face"),
            [fonts] { return fonts->currentText(); },
            [fonts](QString v) {
                // The names are typed into the combo box's line edit and not picked from the list,
                // so the test does not depend on which fonts are installed.
                fonts->lineEdit()->selectAll();
                QTest::keyClicks(fonts->lineEdit(), v);
            },
            [fonts](QString v) {
                const QSignalBlocker b(fonts);
                fonts->setCurrentText(v);
            });
    }
    {
        SCOPED_TRACE("colour sample");
        QLabel *label = pages->laHTMLVisitedLink;
        // A label takes no typing, so ExpectBinding does not fit and the steps are written out.
        // The sample's colour is read from the palette's text role and converted back to a TColor.
        auto shown = [label] { return QColorToColor(label->palette().color(QPalette::WindowText)); };
        pages->Write(s.HTML.Colors.VLinkColor, TColor(0x123456));
        EXPECT_EQ(shown(), TColor(0x123456));
        QPalette p = label->palette();
        // Blackens the label behind the record's back. The field still holds 0x123456, so the
        // write that follows is an equal one and the label has to stay black.
        p.setColor(QPalette::WindowText, Qt::black);
        label->setPalette(p);
        pages->Write(s.HTML.Colors.VLinkColor, TColor(0x123456));
        EXPECT_EQ(shown(), clBlack) << "an equal value is not shown again";
    }
}

TEST_F(ExportPages, StyleSheetChoiceEnablesTheFileControls)
{
    // The starting state is the internal style sheet, CSS value 0, with the file name disabled.
    // The click below checks the way from control to record, and the Write at the end the way
    // back, including the enabled states that hang on it.
    EXPECT_TRUE(pages->raInternal->isChecked());
    EXPECT_FALSE(pages->edHTMLCSSFileName->isEnabled());
    Click(pages->raExternal);
    EXPECT_EQ(pages->Settings.HTML.CSS, 1);
    for (QWidget *w : {static_cast<QWidget *>(pages->laHTMLCSSFileName), static_cast<QWidget *>(pages->edHTMLCSSFileName),
                       static_cast<QWidget *>(pages->chHTMLOverwriteCSSFile)})
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    pages->Write(pages->Settings.HTML.CSS, 0);
    EXPECT_TRUE(pages->raInternal->isChecked());
    EXPECT_FALSE(pages->chHTMLOverwriteCSSFile->isEnabled());
}

TEST_F(ExportPages, CsvCharactersAreReadBackOnLeaving)
{
    // A single character stands for itself, and "#" with a number stands for the character of that
    // code, so "#59" is stored as a semicolon and shown as one. A tab and a space are shown as
    // codes, #9 and #32, since they could not be seen. Text of more than one character that is no
    // code, like empty text, gives character 0, shown as #0.
    const struct {
        const char *Typed;
        QChar Stored;
        const char *Shown;
    } cases[] = {{"#9", QChar(9), "#9"}, {"ab", QChar(0), "#0"}, {";", QLatin1Char(';'), ";"},
                 {"#59", QLatin1Char(';'), ";"}, {" ", QLatin1Char(' '), "#32"}, {"", QChar(0), "#0"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Typed);
        // Starts each case from a value that none of them produces, so a result left over from the
        // case before cannot pass.
        pages->Write(pages->Settings.CSVComma, QChar(QLatin1Char('|')));
        Leave(pages->edCSVComma, QLatin1String(c.Typed));
        EXPECT_EQ(pages->Settings.CSVComma, c.Stored);
        EXPECT_EQ(pages->edCSVComma->text(), QLatin1String(c.Shown));
    }
    // The quote field was never touched, so it still shows its default after the edits to the
    // separator.
    EXPECT_EQ(pages->edCSVQuote->text(), QStringLiteral("\""));
}

TEST_F(ExportPages, MultiFileControlsFollowTheFourSwitches)
{
    TExportHTMLSettings &h = pages->Settings.HTML;
    // Each bit of state is one switch, which covers the 16 combinations. State 5, for example, has
    // multi-file and top navigation on: the four link titles are enabled, but the index link title
    // is not, because no index is generated.
    for (int state = 0; state < 16; ++state) {
        const bool m = state & 1, g = state & 2, t = state & 4, b = state & 8;
        SCOPED_TRACE(QStringLiteral("M%1 G%2 T%3 B%4").arg(m).arg(g).arg(t).arg(b).toStdString());
        pages->Write(h.UseMultiFile, m);
        pages->Write(h.GenerateIndex, g);
        pages->Write(h.NavigationOnTop, t);
        pages->Write(h.NavigationOnBottom, b);
        EXPECT_EQ(pages->edHTMLMaxRecords->isEnabled(), m);
        EXPECT_EQ(pages->laHTMLRecordsInFile->isEnabled(), m);
        EXPECT_EQ(pages->chHTMLGenerateIndex->isEnabled(), m);
        EXPECT_EQ(pages->chHTMLNavigationOnBottom->isEnabled(), m);
        // The index file's link template needs an index but no navigation bar, whereas the index
        // link's title is text in a navigation bar and so needs one of the two bars as well.
        EXPECT_EQ(pages->edHTMLIndexLinkTemplate->isEnabled(), m && g);
        EXPECT_EQ(pages->edHTMLIndexLinkTitle->isEnabled(), m && g && (t || b));
        EXPECT_EQ(pages->laHTMLIndexLinkTitle->isEnabled(), m && g && (t || b));
        for (QLineEdit *e : {pages->edHTMLFirstLinkTitle, pages->edHTMLPriorLinkTitle, pages->edHTMLNextLinkTitle,
                             pages->edHTMLLastLinkTitle})
            EXPECT_EQ(e->isEnabled(), m && (t || b));
    }
    // The same through the check boxes themselves.
    ShowPage(pages->chHTMLUseMultifile);
    // The loop ended with state 15, so both navigation boxes are ticked and each click clears one.
    // The link titles go grey only when neither bar is left.
    Click(pages->chHTMLNavigationOnTop);
    EXPECT_FALSE(h.NavigationOnTop);
    Click(pages->chHTMLNavigationOnBottom);
    EXPECT_FALSE(h.NavigationOnBottom);
    EXPECT_FALSE(pages->edHTMLFirstLinkTitle->isEnabled());
}

TEST_F(ExportPages, PdfPageSizesUnitsOrientationAndMargins)
{
    TExportPDFSettings &p = pages->Settings.PDF;
    ShowPage(pages->cbPDFPageFormat);
    // Moving to 0 first guarantees a change of index at the next line. Choosing 3 when it is
    // already current would send no signal and the page size would not be set.
    pages->cbPDFPageFormat->setCurrentIndex(0);
    pages->cbPDFPageFormat->setCurrentIndex(3);
    EXPECT_EQ(pages->cbPDFPageUnits->currentText(), QStringLiteral("Inches"));
    // The record holds whole points, 72 to the inch, and the fields show them converted: 595 / 72
    // is 8.26 and 841 / 72 is 11.68.
    EXPECT_EQ(pages->edPDFPageWidth->text(), QStringLiteral("8.26"));
    EXPECT_EQ(pages->edPDFPageHeight->text(), QStringLiteral("11.68"));
    EXPECT_EQ(p.PageWidth, 595);
    EXPECT_EQ(p.PageHeight, 841);
    pages->cbPDFPageUnits->setCurrentIndex(1);
    // In millimetres 595 points come to 209.9 and 841 points to 296.7, shown as whole numbers.
    // Changing the unit changes only what is shown.
    EXPECT_EQ(pages->edPDFPageWidth->text(), QStringLiteral("210"));
    EXPECT_EQ(pages->edPDFPageHeight->text(), QStringLiteral("297"));
    pages->cbPDFPageUnits->setCurrentIndex(2);
    EXPECT_EQ(pages->edPDFPageWidth->text(), QStringLiteral("595"));
    // Back to inches, which the entries and expected texts in the rest of the test are given in.
    pages->cbPDFPageUnits->setCurrentIndex(0);

    // Leaving the width unchanged makes the size the user's.
    pages->edPDFPageWidth->setFocus();
    // The field shows 8.26, which is 594.72 points. The width is expected to be 595 afterwards, so
    // it must be kept or rounded; cutting the fraction would lose a point each time the field was
    // left.
    QTest::keyClick(pages->edPDFPageWidth, Qt::Key_Return);
    EXPECT_EQ(pages->cbPDFPageFormat->currentText(), QStringLiteral("User"));
    EXPECT_EQ(p.PageFormat, int(pfUser));
    EXPECT_EQ(p.PageWidth, 595);

    Leave(pages->edPDFPageWidth, QStringLiteral("9"));
    // 9 inches times 72 points is 648. The text is written again with two decimals.
    EXPECT_EQ(p.PageWidth, 648);
    EXPECT_EQ(pages->edPDFPageWidth->text(), QStringLiteral("9.00"));

    // Not a number, negative, or a page of no width: the value stays and is shown again.
    for (const char *bad : {"-5", "abc", "0"}) {
        SCOPED_TRACE(bad);
        Leave(pages->edPDFPageWidth, QLatin1String(bad));
        EXPECT_EQ(p.PageWidth, 648);
        EXPECT_EQ(pages->edPDFPageWidth->text(), QStringLiteral("9.00"));
    }
    Leave(pages->edPDFPageMarginLeft, QStringLiteral("-5"));
    // 84 points is the margin from before the edit, and 84 / 72 is shown as 1.17. A negative
    // margin is refused as a negative width is, but zero is accepted below, where a page width of
    // zero was not.
    EXPECT_EQ(p.MarginLeft, 84);
    EXPECT_EQ(pages->edPDFPageMarginLeft->text(), QStringLiteral("1.17"));
    Leave(pages->edPDFPageMarginLeft, QStringLiteral("0"));
    EXPECT_EQ(p.MarginLeft, 0) << "a margin may be nothing";
    Leave(pages->edPDFPageMarginLeft, QStringLiteral("1"));
    EXPECT_EQ(p.MarginLeft, 72);

    // The left margin is 72 at this point. These copies are needed because the turn to landscape
    // below overwrites the four fields.
    const int left = p.MarginLeft, right = p.MarginRight, top = p.MarginTop, bottom = p.MarginBottom;
    pages->cbPDFPageOrientation->setCurrentIndex(1);
    EXPECT_EQ(p.PageWidth, 841);
    EXPECT_EQ(p.PageHeight, 648);
    // The margins turn with the sheet, a quarter turn clockwise: the left edge becomes the top,
    // the top the right, the right the bottom and the bottom the left. Width and height change
    // places, so 648 by 841 becomes 841 by 648.
    EXPECT_EQ(p.MarginLeft, bottom);
    EXPECT_EQ(p.MarginRight, top);
    EXPECT_EQ(p.MarginTop, left);
    EXPECT_EQ(p.MarginBottom, right);
    EXPECT_EQ(pages->edPDFPageWidth->text(), QStringLiteral("11.68"));
    pages->cbPDFPageOrientation->setCurrentIndex(0);
    // Turning back to portrait has to go the other way round. A second clockwise turn would leave
    // the margins on the opposite edges.
    EXPECT_EQ(std::tuple(p.MarginLeft, p.MarginRight, p.MarginTop, p.MarginBottom), std::tuple(left, right, top, bottom));
    EXPECT_EQ(p.PageWidth, 648);
}

TEST_F(ExportPages, PdfPageIsCopiedFromTheComponent)
{
    TPDFOptions options;
    options.ColSpacing = 2;
    options.GridLineWidth = 3;
    options.PageOptions.SetFormat(pfLetter);
    options.PageOptions.MarginRight = 41;
    // The orientation is set after the margin, so the component turns the margin with the page:
    // the 41 given on the right ends up at the bottom, and the left margin of 84 at the top.
    options.PageOptions.SetOrientation(poLandscape);
    pages->BindPDF(&options);
    const TExportPDFSettings &p = pages->Settings.PDF;
    EXPECT_EQ(p.ColSpacing, 2);
    EXPECT_EQ(p.GridLineWidth, 3);
    EXPECT_EQ(p.PageFormat, int(pfLetter));
    EXPECT_EQ(p.PageOrientation, int(poLandscape));
    EXPECT_EQ(p.PageUnits, int(unInch));
    // Letter is 612 by 792 points, here lying on its side. The pages must copy the component's
    // values as they stand; turning them once more for landscape would swap the sizes and move the
    // margins again.
    EXPECT_EQ(std::pair(p.PageWidth, p.PageHeight), std::pair(792, 612));
    EXPECT_EQ(p.MarginTop, 84);
    EXPECT_EQ(p.MarginBottom, 41);
    EXPECT_EQ(pages->edPDFPageWidth->text(), QStringLiteral("11.00"));
    EXPECT_EQ(pages->cbPDFPageOrientation->currentText(), QStringLiteral("Landscape"));
}

TEST_F(ExportPages, PdfFontEditorWritesTheComponentsFonts)
{
    TPDFOptions options;
    options.DataFont.BaseFont = poTimesItalic;
    pages->BindPDF(&options);
    ShowPage(pages->tlPDFFonts);
    // Binding selects the first font in the list, so the edits that follow go to the header font
    // without a click.
    EXPECT_EQ(pages->tlPDFFonts->currentItem()->text(0), QStringLiteral("Header Font"));
    EXPECT_TRUE(pages->tlPDFFonts->currentItem()->isSelected());

    pages->cbPDFFontName->setCurrentIndex(pages->cbPDFFontName->findText(QStringLiteral("Courier Bold Oblique")));
    pages->cbPDFFontEncoding->setCurrentIndex(2);
    pages->edPDFFontSize->setValue(14);
    // The editors write straight into the bound TPDFOptions object, not into the settings record,
    // so options has to outlive the binding.
    EXPECT_EQ(options.HeaderFont.BaseFont, poCourierBoldOblique);
    EXPECT_EQ(options.HeaderFont.FontEncoding, poMacRomanEncoding);
    EXPECT_EQ(options.HeaderFont.FontSize, 14);
    const QFont sample = pages->paPDFFontSample->font();
    // The sample translates the PDF base font into a screen font: the family becomes Courier New,
    // and bold and oblique are taken from the base font's name and set as font attributes.
    EXPECT_EQ(sample.family(), QStringLiteral("Courier New"));
    EXPECT_TRUE(sample.bold());
    EXPECT_TRUE(sample.italic());
    EXPECT_EQ(sample.pointSize(), 14);

    // The third item is the data font. Selecting it has to load that font's own values into the
    // editors, Times Italic at size 10, and the 14 just given to the header font must not come
    // along.
    pages->tlPDFFonts->setCurrentItem(pages->tlPDFFonts->topLevelItem(2));
    EXPECT_EQ(pages->cbPDFFontName->currentText(), QStringLiteral("Times Italic"));
    EXPECT_EQ(pages->edPDFFontSize->value(), 10);
    EXPECT_EQ(pages->paPDFFontSample->font().family(), QStringLiteral("Times New Roman"));
    EXPECT_FALSE(pages->paPDFFontSample->font().bold());
    EXPECT_TRUE(pages->paPDFFontSample->font().italic());

    OnNextModal<QColorDialog>([](QColorDialog *d) {
        d->setCurrentColor(QColor(0, 0, 255));
        Accept(d);
    });
    QTest::mouseClick(pages->buPDFFontColor, Qt::LeftButton);
    EXPECT_EQ(options.DataFont.FontColor, clBlue);
    // The colour goes to the selected font only, so the header font keeps its black.
    EXPECT_EQ(options.HeaderFont.FontColor, clBlack);
    EXPECT_EQ(pages->paPDFFontSample->palette().color(QPalette::WindowText), QColor(0, 0, 255));
}

// ---- captions grid ----

TEST_F(ExportPages, CaptionsGridListsVisibleFieldsOnly)
{
    // The hidden field comes first on purpose: grid rows then no longer match field indexes, and a
    // lookup by index would put the wrong name in row 1.
    Bind({{"secret", DbFieldType::String}, {"id", DbFieldType::AutoInc}, {"name", DbFieldType::String}}, {"secret"});
    TsohoStringGrid *g = pages->sgCaptions;
    // Two visible fields and the heading row.
    EXPECT_EQ(g->RowCount(), 3);
    EXPECT_EQ(g->Cells(0, 1), QStringLiteral("id"));
    EXPECT_EQ(g->Cells(1, 2), QStringLiteral("name"));
}

TEST_F(ExportPages, CaptionsGridLayoutFollowsTheTarget)
{
    Bind({{"id", DbFieldType::AutoInc},
          {"name", DbFieldType::String},
          {"price", DbFieldType::BCD},
          {"active", DbFieldType::Boolean},
          {"notes", DbFieldType::Memo},
          {"photo", DbFieldType::Blob}});
    TsohoStringGrid *g = pages->sgCaptions;
    // Read from the field and not written as a number, so the test holds whatever display width a
    // string field of 20 characters gets.
    const QString nameWidth = QString::number(data.FindField(QStringLiteral("name"))->DisplayWidth());

    SetTarget(3); // RTF
    EXPECT_EQ(g->ColCount(), 4);
    // The align and width columns are fixed at 60 and the two columns before them share the rest
    // equally: 2 * 156 + 2 * 60 is 432. With neither of the two, as for CSV below, the caption
    // column is 216, half of that.
    EXPECT_EQ((QList<int>{g->ColWidths(0), g->ColWidths(1), g->ColWidths(2), g->ColWidths(3)}), (QList<int>{156, 156, 60, 60}));
    EXPECT_EQ(g->Cells(2, 0), QStringLiteral("Align"));
    EXPECT_EQ(g->Cells(3, 0), QStringLiteral("Width"));
    EXPECT_EQ(pages->CaptionsPageCaption(), QStringLiteral("Caption - Width - Align"));
    // The default alignment follows the field type: right for the counter and the decimal, centre
    // for the Boolean, and left for text, memo and blob.
    const QStringList aligns{"Right", "Left", "Right", "Center", "Left", "Left"};
    for (int row = 1; row <= 6; ++row)
        EXPECT_EQ(g->Cells(2, row), aligns.at(row - 1)) << g->Cells(0, row).toStdString();
    EXPECT_EQ(g->Cells(3, 2), nameWidth);
    EXPECT_FALSE(g->Cells(3, 1).isEmpty()) << "an id column has a width";

    g->SetCells(1, 2, QStringLiteral("Full name"));
    // This edit and the caption above it are here for the change of target below, which is to keep
    // the caption and drop the alignment.
    g->SetCells(2, 2, QStringLiteral("Center"));
    SetTarget(0); // Excel
    EXPECT_EQ(g->ColCount(), 3);
    EXPECT_EQ(g->ColWidths(2), 60);
    EXPECT_EQ(g->Cells(2, 0), QStringLiteral("Width"));
    // Column 2 holds the width for Excel but held the alignment for RTF. The meaning of a column
    // number depends on the target, so code that reads this grid cannot use fixed columns.
    EXPECT_EQ(g->Cells(2, 2), nameWidth);
    EXPECT_EQ(pages->CaptionsPageCaption(), QStringLiteral("Caption - Width"));
    SetTarget(3);
    EXPECT_EQ(g->Cells(2, 2), QStringLiteral("Left")) << "alignments reset to the type's default";
    EXPECT_EQ(g->Cells(1, 2), QStringLiteral("Full name")) << "captions stay";

    SetTarget(4); // HTML
    EXPECT_EQ(g->ColCount(), 3);
    EXPECT_EQ(g->Cells(2, 0), QStringLiteral("Align"));
    SetTarget(7); // CSV
    EXPECT_EQ(g->ColCount(), 2);
    EXPECT_EQ(g->ColWidths(1), 216);
    EXPECT_EQ(pages->CaptionsPageCaption(), QStringLiteral("Caption"));
}

TEST_F(ExportPages, CaptionsLockedWhenNotAllowed)
{
    Bind({{"id", DbFieldType::Integer}, {"name", DbFieldType::String}});
    // Text output has both an align and a width column, which gives the test two columns that stay
    // open while the caption column is locked.
    SetTarget(6);
    ShowPage(pages->sgCaptions);
    TsohoStringGrid *g = pages->sgCaptions;
    // Captions are allowed at the start, so the click turns them off, and the same click near the
    // end turns them on again.
    Click(pages->chAllowCaptions);
    EXPECT_FALSE(pages->Settings.AllowCaptions);
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->CellRect(2, 2).center());
    EXPECT_EQ(g->Col(), 2);
    // Starts from column 2 and tries to move left. The grid must refuse both the caption and the
    // field name column and keep the current cell where it was.
    for (int col : {1, 0}) {
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->CellRect(col, 1).center());
        EXPECT_EQ(g->Col(), 2) << "column " << col;
    }
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->CellRect(3, 1).center());
    EXPECT_EQ(g->Col(), 3);
    Click(pages->chAllowCaptions);
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->CellRect(1, 1).center());
    EXPECT_EQ(g->Col(), 1);
}

TEST_F(ExportPages, WidthEditorAcceptsRestoresAndKeepsAMouseLeftEdit)
{
    Bind({{"id", DbFieldType::Integer}, {"name", DbFieldType::String}});
    SetTarget(6); // Text: the width is column 3
    ShowPage(pages->sgCaptions);
    TsohoStringGrid *g = pages->sgCaptions;
    QSpinBox *spin = pages->spnColumnWidth;

    EditCell(g, 1, 2);
    EXPECT_FALSE(spin->isVisible()) << "a caption is edited in the grid";
    // Closes the grid's own editor before the width cells are tried, so that no open edit is
    // carried into the next step.
    QTest::keyClick(g->InplaceEditor(), Qt::Key_Escape);

    const QString before = g->Cells(3, 2);
    EditCell(g, 3, 2);
    ASSERT_TRUE(spin->isVisible());
    EXPECT_EQ(spin->value(), before.toInt());
    // The spin box is laid over the cell, one pixel in from its left edge and two pixels wider
    // than it.
    EXPECT_EQ(spin->geometry().left(), g->CellRect(3, 2).left() + 1);
    EXPECT_EQ(spin->width(), g->CellRect(3, 2).width() + 2);
    spin->selectAll();
    QTest::keyClicks(spin, QStringLiteral("33"));
    QTest::keyClick(spin, Qt::Key_Return);
    EXPECT_FALSE(spin->isVisible());
    EXPECT_EQ(g->Cells(3, 2), QStringLiteral("33"));

    EditCell(g, 3, 2);
    spin->selectAll();
    QTest::keyClicks(spin, QStringLiteral("44"));
    // The cell must still hold the 33 accepted above, so the typed 44 may not have been written
    // into the grid while it was being entered.
    QTest::keyClick(spin, Qt::Key_Escape);
    EXPECT_EQ(g->Cells(3, 2), QStringLiteral("33")) << "Escape restores";
    EXPECT_TRUE(host.isVisible()) << "Escape stays in the editor";

    // After an Escape, an edit left by a mouse click is kept.
    EditCell(g, 3, 2);
    // Repeats the edit straight after an Escape to show that the cancelled state does not stick.
    // If it did, the 55 would be thrown away when the editor loses the focus.
    spin->selectAll();
    QTest::keyClicks(spin, QStringLiteral("55"));
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->CellRect(2, 1).center());
    EXPECT_FALSE(spin->isVisible());
    EXPECT_EQ(g->Cells(3, 2), QStringLiteral("55"));
    // The click went to a cell in row 1. The value belongs to the cell that was being edited, not
    // to the one that is current now, so row 1 still has its field's own width.
    EXPECT_EQ(g->Cells(3, 1), QString::number(data.FindField(QStringLiteral("id"))->DisplayWidth()));
}

TEST_F(ExportPages, AlignmentPickerOverTheCell)
{
    Bind({{"id", DbFieldType::Integer}, {"name", DbFieldType::String}});
    SetTarget(3);
    ShowPage(pages->sgCaptions);
    TsohoStringGrid *g = pages->sgCaptions;
    QComboBox *picker = pages->cbColumnAlign;

    EditCell(g, 2, 2);
    ASSERT_TRUE(picker->isVisible());
    EXPECT_EQ(picker->currentText(), QStringLiteral("Left"));
    // Moves the picker's choice twice and then cancels. The grid takes the choice only when it is
    // accepted, so the cell keeps Left.
    QTest::keyClick(picker, Qt::Key_Down);
    QTest::keyClick(picker, Qt::Key_Down);
    QTest::keyClick(picker, Qt::Key_Escape);
    EXPECT_FALSE(picker->isVisible());
    EXPECT_EQ(g->Cells(2, 2), QStringLiteral("Left"));

    EditCell(g, 2, 2);
    QTest::keyClick(picker, Qt::Key_Down);
    QTest::keyClick(picker, Qt::Key_Return);
    EXPECT_EQ(g->Cells(2, 2), QStringLiteral("Center"));
    // The focus has to return to the grid when the picker closes, so that the user can go on with
    // the keyboard.
    EXPECT_TRUE(g->hasFocus());
}

// ---- user formats ----

TEST_F(ExportPages, UserFormatsByFieldKind)
{
    // One field of each kind that matters here. The string field in the middle gets no row, so the
    // rows after it no longer match the field indexes.
    Bind({{"id", DbFieldType::AutoInc},
          {"qty", DbFieldType::Smallint},
          {"name", DbFieldType::String},
          {"price", DbFieldType::Float},
          {"total", DbFieldType::BCD},
          {"born", DbFieldType::Date}});
    pages->FillUserFormatsGrid();
    TsohoStringGrid *g = pages->sgUserFormats;
    // A DECIMAL takes float formats too.
    ASSERT_EQ(g->RowCount(), 6);
    const QStringList names{"id", "qty", "price", "total", "born"},
        types{"Integer", "Integer", "Float", "Float", "Date/Time"};
    for (int row = 1; row <= 5; ++row) {
        EXPECT_EQ(g->Cells(0, row), names.at(row - 1));
        EXPECT_EQ(g->Cells(1, row), types.at(row - 1));
        // The format column starts empty, meaning no format of the user's own, while the sample
        // column already shows a value in the application's format.
        EXPECT_TRUE(g->Cells(2, row).isEmpty());
    }
    EXPECT_EQ(g->Cells(3, 1), QStringLiteral("1,234"));
    EXPECT_EQ(g->Cells(3, 3), QStringLiteral("1234.57"));
    // A date's sample is a date without a time.
    EXPECT_EQ(g->Cells(3, 5), FormatDateTime(app.GetGridDateFormat(), Now()));
    EXPECT_EQ(g->Cells(3, 0), QStringLiteral("Sample"));
    EXPECT_TRUE(pages->pcFormats->isTabVisible(pages->pcFormats->indexOf(pages->tsUserFormats)));
}

TEST_F(ExportPages, StringFieldsHaveNoUserFormatsPage)
{
    // Neither a string nor a memo takes a format, so the grid would have no rows and its tab is
    // hidden.
    Bind({{"name", DbFieldType::String}, {"note", DbFieldType::Memo}});
    pages->FillUserFormatsGrid();
    EXPECT_FALSE(pages->pcFormats->isTabVisible(pages->pcFormats->indexOf(pages->tsUserFormats)));
}

TEST_F(ExportPages, FormatPickerListsTheSettingsFormatsAfterAnEmptyEntry)
{
    // Changes the integer format after the fixture has built the pages. The picker must still
    // offer "#,##0", so its list cannot consist of the current grid format alone.
    app.SetGridIntFormat(QStringLiteral("0"));
    Bind({{"id", DbFieldType::Integer}});
    pages->FillUserFormatsGrid();
    ShowPage(pages->sgUserFormats);
    TsohoStringGrid *g = pages->sgUserFormats;
    QComboBox *picker = pages->cbUserFormat;
    EditCell(g, 2, 1);
    ASSERT_TRUE(picker->isVisible());
    QStringList items;
    for (int i = 0; i < picker->count(); ++i)
        items << picker->itemText(i);
    // A list with one empty string, not an empty list: the picker's first entry stands for no
    // format and lets the user take one away.
    QStringList expected{QString()};
    expected << pages->FormatsOfType(QStringLiteral("Integer"));
    EXPECT_EQ(items, expected);
    EXPECT_TRUE(items.contains(QStringLiteral("#,##0")));
    EXPECT_EQ(picker->geometry().topLeft(), g->CellRect(2, 1).topLeft() + QPoint(1, 1));

    // Setting the index changes only the picker; Return is what carries the choice into the cell.
    // Further down the empty entry is chosen the same way and Escape discards it.
    picker->setCurrentIndex(items.indexOf(QStringLiteral("#,##0")));
    QTest::keyClick(picker, Qt::Key_Return);
    EXPECT_EQ(g->Cells(2, 1), QStringLiteral("#,##0"));
    EditCell(g, 2, 1);
    picker->setCurrentIndex(0);
    QTest::keyClick(picker, Qt::Key_Escape);
    EXPECT_EQ(g->Cells(2, 1), QStringLiteral("#,##0"));
}

// ---- HTML preview ----

TEST_F(ExportPages, PreviewDefaultsRunTheComponentTemplateThenClassic)
{
    FakeHTML html;
    // Moves the padding off its default so that the return to 4 can be seen after BindHTML, in the
    // record and in the control.
    pages->Write(pages->Settings.HTML.CellPadding, 9);
    pages->BindHTML(&html, 3);
    // Binding first applies the template passed in, 3, and then selects Classic, which is template
    // 2. The order counts, because the last call decides the colours that the record ends up with.
    EXPECT_EQ(html.templates, (QList<int>{3, 2}));
    EXPECT_EQ(pages->cbTemplate->currentText(), QStringLiteral("Classic"));
    EXPECT_EQ(pages->Settings.HTML.Colors, TemplateColors(2));
    EXPECT_EQ(pages->Settings.HTML.CellPadding, 4);
    EXPECT_EQ(pages->edHTMLCellPadding->value(), 4);
    EXPECT_EQ(pages->edHTMLBorder->maximum(), 100);

    pages->cbTemplate->setCurrentIndex(pages->cbTemplate->findText(QStringLiteral("Gray")));
    EXPECT_EQ(pages->Settings.HTML.Colors, TemplateColors(4));
    EXPECT_EQ(QColorToColor(pages->HTMLHeadCells.at(0)->palette().color(QPalette::Window)), TemplateColors(4).HeadBackgroundColor);
}

TEST_F(ExportPages, PreviewRowsHaveTheColoursOfTheExportedRows)
{
    TExportHTMLColors &c = pages->Settings.HTML.Colors;
    pages->Write(c.OddRowBackgroundColor, TColor(0x0000AA));
    pages->Write(c.EvenRowBackgroundColor, TColor(0x00BB00));
    // The data cells lie in one list, three to a row. Row * 3 + 1 is the middle cell, so row 0
    // reads cell 1 and row 3 reads cell 10.
    auto rowColor = [this](int Row) {
        return QColorToColor(pages->HTMLDataCells.at(Row * 3 + 1)->palette().color(QPalette::Window));
    };
    // The page's first row is of the odd class.
    EXPECT_EQ(pages->HTMLDataTexts.at(0)->text(), QStringLiteral("1"));
    EXPECT_EQ(rowColor(0), TColor(0x0000AA));
    EXPECT_EQ(rowColor(1), TColor(0x00BB00));
    EXPECT_EQ(rowColor(2), TColor(0x0000AA));
    EXPECT_EQ(rowColor(3), TColor(0x00BB00));
}

TEST_F(ExportPages, ClickingASampleStoresTheChosenColourAsCustom)
{
    FakeHTML html;
    pages->BindHTML(&html, 2);
    ShowPage(pages->paHTMLPreview);
    OnNextModal<QColorDialog>([](QColorDialog *d) {
        EXPECT_EQ(QColorToColor(d->currentColor()), TemplateColors(2).HeadBackgroundColor);
        d->setCurrentColor(QColor(0x11, 0x22, 0x33));
        Accept(d);
    });
    // The point near the corner hits the cell itself. Its middle may be covered by the text label,
    // which stands for the font colour and not for the background.
    QTest::mouseClick(pages->HTMLHeadCells.at(1), Qt::LeftButton, {}, QPoint(1, 1));
    // TColor keeps red in the lowest byte, so the RGB values 11, 22, 33 are stored as 0x332211.
    EXPECT_EQ(pages->Settings.HTML.Colors.HeadBackgroundColor, TColor(0x332211));
    EXPECT_EQ(pages->cbTemplate->currentText(), QStringLiteral("Custom"));
    // Changing a single colour switches the template box to Custom, and that reaches the component
    // as template 0.
    EXPECT_EQ(html.templates.last(), 0);
    EXPECT_EQ(html.colors, TemplateColors(2)) << "Custom leaves the component's colours alone";

    OnNextModal<QColorDialog>([](QColorDialog *d) { static_cast<QDialog *>(d)->reject(); });
    // Index 4 is the middle text of the second row. The dialog is cancelled, so the data font
    // colour must keep the template's value.
    QTest::mouseClick(pages->HTMLDataTexts.at(4), Qt::LeftButton);
    EXPECT_EQ(pages->Settings.HTML.Colors.DataFontColor, TemplateColors(2).DataFontColor);
}

TEST_F(ExportPages, HoverUnderlinesAndRaisesAGroup)
{
    ShowPage(pages->paHTMLPreview);
    QLabel *name = pages->HTMLHeadTexts.at(1);
    QTest::mouseMove(name);
    // Polls, because the hover events are handled in the event loop and the underline may come a
    // moment after the move.
    QTRY_VERIFY(pages->HTMLUnderlined(name));
    // The labels of a group share one colour, so hovering over one marks the whole group that a
    // click would change, while the data texts stay plain.
    for (QLabel *l : pages->HTMLHeadTexts)
        EXPECT_TRUE(pages->HTMLUnderlined(l));
    EXPECT_FALSE(pages->HTMLUnderlined(pages->HTMLDataTexts.at(0)));
    EXPECT_EQ(pages->HTMLHeadCells.at(2)->frameShadow(), QFrame::Raised);

    QTest::mouseMove(pages->laHTMLActiveLink);
    QTRY_VERIFY(!pages->HTMLUnderlined(name));
    EXPECT_TRUE(pages->HTMLUnderlined(pages->laHTMLActiveLink));
    EXPECT_FALSE(pages->HTMLUnderlined(pages->laHTMLVisitedLink));
    EXPECT_EQ(pages->HTMLHeadCells.at(2)->frameShadow(), QFrame::Sunken);

    // A cell of the third row raises the six cells of the first and third rows.
    QTest::mouseMove(pages->HTMLDataCells.at(7), QPoint(1, 1));
    // Cell 7 is the middle one of the third row. Rows one and three share the odd row colour, so
    // cells 0 to 2 and 6 to 8 rise together, and cell 3, the start of the even second row, stays
    // sunken.
    QTRY_COMPARE(pages->HTMLDataCells.at(0)->frameShadow(), QFrame::Raised);
    EXPECT_EQ(pages->HTMLDataCells.at(8)->frameShadow(), QFrame::Raised);
    EXPECT_EQ(pages->HTMLDataCells.at(3)->frameShadow(), QFrame::Sunken);
}

TEST_F(ExportPages, TemplateFilesSaveAndLoadTheColours)
{
    FakeHTML html;
    pages->BindHTML(&html, 2);
    ShowPage(pages->cbTemplate);
    pages->Write(pages->Settings.HTML.FontName, QStringLiteral("Verdana"));
    pages->Write(pages->Settings.HTML.Colors.LinkColor, TColor(0x010203));
    const QString file = QDir(tidewell::test::ScratchDir()).filePath(QStringLiteral("pages-mine.htf"));
    OnNextModal<QFileDialog>([file](QFileDialog *d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Save as HTML template"));
        EXPECT_EQ(d->defaultSuffix(), QStringLiteral("htf"));
        // The dialog suggests custom.htf; ChooseFile then replaces that name with the test's own
        // path.
        EXPECT_TRUE(d->selectedFiles().value(0).endsWith(QStringLiteral("custom.htf")));
        ChooseFile(d, file);
    });
    QTest::mouseClick(pages->buHTMLSaveTemplate, Qt::LeftButton);
    ASSERT_TRUE(html.files.contains(file));
    // The font name was written only to the settings record, so finding it here shows that the
    // pages passed the record to the component before saving.
    EXPECT_EQ(html.files.value(file).first, QStringLiteral("Verdana"));
    const TExportHTMLColors saved = pages->Settings.HTML.Colors;
    EXPECT_EQ(html.files.value(file).second, saved);

    // Picks another template so that loading has something to undo. The assertion below makes sure
    // the colours did change, or the later comparison would prove nothing.
    pages->cbTemplate->setCurrentIndex(pages->cbTemplate->findText(QStringLiteral("Olive")));
    ASSERT_NE(pages->Settings.HTML.Colors, saved);
    OnNextModal<QFileDialog>([file](QFileDialog *d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Load HTML template"));
        ChooseFile(d, file);
    });
    QTest::mouseClick(pages->buHTMLLoadTemplate, Qt::LeftButton);
    EXPECT_EQ(pages->Settings.HTML.Colors, saved);
    // Loaded colours match no built-in template for certain, so the box goes to Custom. That step
    // must not touch the colours just loaded.
    EXPECT_EQ(pages->cbTemplate->currentText(), QStringLiteral("Custom"));
    EXPECT_EQ(QColorToColor(pages->laHTMLNonVisitedLink->palette().color(QPalette::WindowText)), TColor(0x010203));
}

TEST_F(ExportPages, TemplateCommandsWaitForAComponent)
{
    // Nothing has been bound in this test. The controls that work on an HTML, PDF or RTF component
    // stay disabled until there is one to work on.
    EXPECT_FALSE(pages->cbTemplate->isEnabled());
    EXPECT_FALSE(pages->buHTMLSaveTemplate->isEnabled());
    EXPECT_FALSE(pages->buHTMLLoadTemplate->isEnabled());
    EXPECT_FALSE(pages->tlPDFFonts->isEnabled());
    EXPECT_FALSE(pages->buRTFDefaultFont->isEnabled());
}

// ---- RTF fonts and Excel lists ----

TEST_F(ExportPages, RtfFontBoxesChangeTheComponentsFonts)
{
    TZorbexRTF rtf;
    pages->BindRTF(&rtf);
    ShowPage(pages->pbRTFDefaultFont);
    QString family;
    // Looks for an installed family other than the component's present one, so that the choice
    // made in the dialog is a visible change.
    for (const QString &f : QFontDatabase::families())
        if (f != rtf.Options()->DefaultFont()->Name) {
            family = f;
            break;
        }
    ASSERT_FALSE(family.isEmpty());
    QString chosen;
    // Captures by reference, which works because the dialog runs inside the mouse click below,
    // while family and chosen are still in scope.
    OnNextModal<QFontDialog>([&](QFontDialog *d) {
        // The dialog starts at the font (its family as installed here).
        EXPECT_EQ(d->currentFont().pointSize(), ZorbexQFont(*rtf.Options()->DefaultFont()).pointSize());
        QFont f(family, 15);
        f.setItalic(true);
        d->setCurrentFont(f);
        // Reads back the family the dialog settled on, which may differ from the one asked for,
        // and compares the component with that.
        chosen = d->currentFont().family();
        Accept(d);
    });
    QTest::mouseClick(pages->buRTFDefaultFont, Qt::LeftButton);
    EXPECT_EQ(rtf.Options()->DefaultFont()->Name, chosen);
    EXPECT_EQ(rtf.Options()->DefaultFont()->Size, 15);
    EXPECT_TRUE(rtf.Options()->DefaultFont()->Style.contains(fsItalic));

    // A QFont carries no colour. Only name, size and style can come back from the dialog, so the
    // header font's colour has to survive the change.
    const TColor headerColor = rtf.Options()->HeaderFont()->Color;
    OnNextModal<QFontDialog>([](QFontDialog *d) {
        QFont f = d->currentFont();
        f.setPointSize(21);
        d->setCurrentFont(f);
        Accept(d);
    });
    // A double click on the sample box opens the same dialog as the button beside it.
    QTest::mouseDClick(pages->pbRTFHeaderFont, Qt::LeftButton);
    EXPECT_EQ(rtf.Options()->HeaderFont()->Size, 21);
    EXPECT_EQ(rtf.Options()->HeaderFont()->Color, headerColor);

    OnNextModal<QFontDialog>([](QFontDialog *d) { static_cast<QDialog *>(d)->reject(); });
    QTest::mouseClick(pages->buRTFHeaderFont, Qt::LeftButton);
    // Still the 21 from the accepted dialog: a cancelled one must leave the component's font
    // alone.
    EXPECT_EQ(rtf.Options()->HeaderFont()->Size, 21);
}

TEST_F(ExportPages, ExcelItemListsFromTheComponentAndTheFields)
{
    Bind({{"hidden", DbFieldType::Integer}, {"id", DbFieldType::Integer}, {"name", DbFieldType::String}}, {"hidden"});
    TZorbexXLS xls;
    pages->FillXLSItemLists(&xls);
    QTreeWidget *options = pages->tsXLSOptions->lstXLSOptions, *fields = pages->tsXLSOptions->lstXLSFields;
    ASSERT_EQ(options->topLevelItemCount(), 4);
    const QStringList captions{"HEADER", "CAPTION", "AGGREGATE", "FOOTER"};
    for (int i = 0; i < 4; ++i) {
        auto *item = TExportXLSPage::Item(options, i);
        EXPECT_EQ(item->Caption(), captions.at(i));
        EXPECT_EQ(item->ImageIndex(), int(TExportXLSPage::imgOption));
    }
    EXPECT_TRUE(TExportXLSPage::Item(options, 1)->Format()->Font()->Style.contains(xfsBold));
    // The item starts with the component's caption format, bold included, but in an object of its
    // own, so editing the list does not reach the component directly.
    EXPECT_NE(TExportXLSPage::Item(options, 1)->Format(), xls.Options()->CaptionsFormat()) << "a copy of its own";
    // The hidden field is left out, so "id", the second field of the data set, is the first item.
    ASSERT_EQ(fields->topLevelItemCount(), 2);
    EXPECT_EQ(TExportXLSPage::Item(fields, 0)->Caption(), QStringLiteral("id"));
    EXPECT_EQ(TExportXLSPage::Item(fields, 1)->ImageIndex(), int(TExportXLSPage::imgExported));
    EXPECT_TRUE(options->topLevelItem(0)->isSelected());
    EXPECT_TRUE(fields->topLevelItem(0)->isSelected());

    // A second fill must clear the list first; adding to it would give eight option items.
    pages->FillXLSItemLists(&xls);
    EXPECT_EQ(options->topLevelItemCount(), 4) << "filling again replaces the items";
}

TEST_F(ExportPages, InitialRecordFromTheApplicationSettings)
{
    const TExportSettings &s = pages->Settings;
    // The formats start empty: each target's default, the grid's display formats for the
    // presentation targets (Excel first) and the exact value for data exchange.
    EXPECT_EQ(s.IntegerFormat, QString());
    EXPECT_EQ(s.NullString, QString());
    // The last argument asks for the exact value. With false an empty setting falls back to the
    // application's grid formats and null text; with true it stays empty, so the data is written
    // without any display formatting.
    const TExportFormatTexts display = EffectiveFormats(s, app, false), exact = EffectiveFormats(s, app, true);
    EXPECT_EQ(display.Integer, app.GetGridIntFormat());
    EXPECT_EQ(display.Currency, app.GetGridFloatFormat());
    EXPECT_EQ(display.Null, app.GetNullText());
    EXPECT_EQ(exact.Integer, QString());
    EXPECT_EQ(exact.Null, QString());
    EXPECT_EQ(s.XLSPageFooter, QStringLiteral("Page &P of &N"));
    EXPECT_EQ(s.XLSSheetTitle, QStringLiteral("Sheet 1"));
    EXPECT_TRUE(s.GoToFirstRecord && s.ExportEmpty && !s.CurrentRecordOnly && s.AllowCaptions);
    EXPECT_EQ(pages->edIntegerFormat->text(), QString());
    EXPECT_EQ(pages->edXLSPageFooter->text(), s.XLSPageFooter);
    EXPECT_TRUE(pages->chExportEmpty->isChecked());
    EXPECT_TRUE(pages->chHTMLBoolAsCheckBox->isChecked());
    // The first target is Excel, so the file name field starts with that extension.
    EXPECT_EQ(pages->edFileName->DefaultExt, QStringLiteral("XLS"));
    EXPECT_EQ(pages->rgExportType->Items().size(), 14);
    // The default page is 595 points wide, which is 8.26 inches, the unit the fields start with.
    EXPECT_EQ(pages->edPDFPageWidth->text(), QStringLiteral("8.26"));
}

} // namespace
