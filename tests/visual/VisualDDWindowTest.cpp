// The designer window on a real database: diagram files (the unsaved-changes question, the
// proposed names, damaged files, failed saves), the zoom box, Reverse Engineer, dropping list
// entries on the diagram, the enabled commands, link colours, pictures and Extract Metadata.
#include "tests/visual/VisualDDFixture.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/PrintFailures.h"

#include "platform/bars/ActionList.h"
#include "platform/bars/Bars.h"
#include "platform/classes/DragDrop.h"
#include "sql/EditFm.h"
#include "sql/SQLScriptF.h"
#include "visual/designer/DiagramPictures.h"
#include "visual/designer/VQDFile.h"
#include "platform/report/ReportPrint.h"
#include "tests/kit/ModalDriver.h"
#include "visual/designer/VQDLink.h"
#include "visual/designer/VisualPrintSetupF.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLineEdit>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QStandardPaths>
#include <QTreeWidget>

#include <iostream>

using namespace visualddfixture;

namespace {

// A file that cannot be opened gives an empty array, the same as an empty file. Callers that
// compare contents must first make sure the result is not empty.
QByteArray ReadAll(const QString &Path)
{
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Selects the named nodes in the given order, the last one focused.
void SelectListNodes(QTreeWidget *List, const QStringList &Names)
{
    // The Select flag used below only adds to the selection, so the old one has to be cleared
    // first.
    List->clearSelection();
    // The outer loop runs over the names, not the list, so the nodes are selected in the caller's
    // order. A name that is not in the list is skipped silently, so callers check the number
    // selected.
    for (const QString &name : Names)
        for (int i = 0; i < List->topLevelItemCount(); ++i)
            if (List->topLevelItem(i)->text(0) == name)
                List->setCurrentItem(List->topLevelItem(i), 0, QItemSelectionModel::Select);
}

} // namespace

// The answers are queued as numbers: 1 is Yes, 2 is No, 3 is Cancel. The queue must be filled
// before NewDiagram is called, because the call blocks in the message box until the poll timer
// answers it.
TEST_F(VisualDDTest, NewAsksOnlyForChangedDiagramsAndEachAnswerDoesWhatItSays)
{
    MakeSample(db);
    TfmVisualDD *w = Open();
    // The default -1 is none of the answers queued below, so a question that was not expected is
    // not taken for a Yes, No or Cancel.
    MessageBoxes boxes(-1);

    // Unmodified: no question.
    w->NewDiagram();
    EXPECT_TRUE(boxes.texts.isEmpty());

    // No discards.
    w->WorkArea->AddTable(QStringLiteral("customers"));
    // Without Modified set, NewDiagram would ask nothing and the queued answer would wait for a
    // later box.
    ASSERT_TRUE(w->Modified);
    boxes.answers = {2};
    w->NewDiagram();
    // The texts accumulate over the test, so a single entry also shows that the unmodified call
    // before it asked nothing.
    EXPECT_EQ(boxes.texts, QStringList({"The diagram has been changed. Save changes?"}));
    EXPECT_EQ(w->WorkArea->ObjectCount(), 0);
    EXPECT_FALSE(w->Modified);

    // Cancel keeps everything.
    w->WorkArea->AddTable(QStringLiteral("customers"));
    boxes.answers = {3};
    // Cancel leaves NewDiagram by an exception, so the caller's following steps are not run
    // either.
    EXPECT_THROW(w->NewDiagram(), EAbort);
    EXPECT_EQ(w->WorkArea->ObjectCount(), 1);
    EXPECT_TRUE(w->Modified);

    // Yes without a file name saves through Save As, then starts anew.
    FileAnswer = folder.filePath(QStringLiteral("kept"));
    // The file answer has no extension, yet the file checked below is "kept.twd": the save adds
    // the suffix.
    boxes.answers = {1};
    w->NewDiagram();
    EXPECT_EQ(dialogRuns, 1);
    EXPECT_TRUE(QFileInfo::exists(folder.filePath(QStringLiteral("kept.twd"))));
    EXPECT_EQ(w->WorkArea->ObjectCount(), 0);
    // The name given while saving belongs to the old diagram. If the new one kept it, its first
    // save would overwrite that file.
    EXPECT_TRUE(w->FileName.isEmpty());

    // Yes whose Save As is cancelled keeps the diagram.
    w->WorkArea->AddTable(QStringLiteral("orders"));
    // An empty FileAnswer makes the fixture's Answer return false, which the window sees as a
    // cancelled dialog.
    FileAnswer.clear();
    boxes.answers = {1};
    EXPECT_THROW(w->NewDiagram(), EAbort);
    EXPECT_EQ(w->WorkArea->ObjectCount(), 1);
}

// The fixture records the dialog's own selection in "proposed" before it selects FileAnswer, so
// the proposal can be checked whether the dialog is then accepted or cancelled.
TEST_F(VisualDDTest, SaveAsProposesTheSmallestFreeNameAndOpenRestoresTheLayout)
{
    MakeSample(db);
    TfmVisualDD *w = Open();
    // The free name is looked for in the dialog's folder. The temporary one starts empty, so the
    // first proposal is bound to be Diagram1.
    w->dlgSave->setDirectory(folder.path());
    w->WorkArea->AddTable(QStringLiteral("customers"));
    TvQDTable *box = Box(w, QStringLiteral("customers"));
    box->SetLeft(140);
    box->SetTop(90);

    FileAnswer = folder.filePath(QStringLiteral("Diagram1"));
    w->SaveDiagramAs();
    EXPECT_EQ(QFileInfo(proposed).completeBaseName(), QStringLiteral("Diagram1"));
    EXPECT_EQ(w->FileName, folder.filePath(QStringLiteral("Diagram1.twd")));
    EXPECT_FALSE(w->Modified);
    EXPECT_TRUE(w->windowTitle().endsWith(QStringLiteral("[vdd] [%1]").arg(w->FileName)));

    // With a file name set, there would be no need to invent one. Cleared, the window has to look
    // for a free name again, and Diagram1.twd now exists, so it gets to Diagram2.
    w->FileName.clear();
    FileAnswer.clear();
    w->SaveDiagramAs();
    EXPECT_EQ(QFileInfo(proposed).completeBaseName(), QStringLiteral("Diagram2"));
    EXPECT_EQ(TfmVisualDD::FreeDiagramName(folder.path()), QStringLiteral("Diagram2"));

    // The save above left Modified false, and the cancelled Save As changed nothing, so no
    // question appears here. No MessageBoxes object lives in this test to answer one.
    w->NewDiagram();
    ASSERT_EQ(w->WorkArea->ObjectCount(), 0);
    FileAnswer = folder.filePath(QStringLiteral("Diagram1.twd"));
    w->OpenDiagram();
    ASSERT_NE(Box(w, QStringLiteral("customers")), nullptr);
    // The values 140 and 90 were set before saving and the diagram was emptied in between, so they
    // can only come from the file.
    EXPECT_EQ(Box(w, QStringLiteral("customers"))->Left(), 140);
    EXPECT_EQ(Box(w, QStringLiteral("customers"))->Top(), 90);
    EXPECT_EQ(w->FileName, folder.filePath(QStringLiteral("Diagram1.twd")));
    EXPECT_FALSE(w->Modified);
    EXPECT_EQ(w->bcbZoom->Text(), QStringLiteral("%1%").arg(w->WorkArea->Zoom()));

    // Save As and Open offer the same filters; under the diagrams' one a diagram gets ".twd",
    // which Open lists, whatever else was typed; under "All files" the name stays as typed.
    w->SaveDiagramAs();
    const QStringList saveFilters = w->dlgSave->nameFilters();
    EXPECT_EQ(saveFilters, w->dlgOpen->nameFilters());
    // Each row gives the filter chosen (counted from 1), the name typed and the name expected on
    // disk. A foreign extension is kept and extended, as "shop.dia" becomes "shop.dia.twd", while
    // ".TWD" already counts as the suffix despite its case.
    const struct {
        int Filter;
        const char *Typed;
        const char *Written;
    } names[] = {{1, "shop.dia", "shop.dia.twd"}, {1, "shop.TWD", "shop.TWD"}, {1, "plain", "plain.twd"},
                 {2, "notes.bak", "notes.bak"}};
    for (const auto &n : names) {
        SCOPED_TRACE(n.Typed);
        FileAnswer = folder.filePath(QLatin1String(n.Typed));
        FilterAnswer = n.Filter;
        w->SaveDiagramAs();
        EXPECT_EQ(w->FileName, folder.filePath(QLatin1String(n.Written)));
        EXPECT_TRUE(QFileInfo::exists(w->FileName));
    }
}

TEST_F(VisualDDTest, TheFileDialogsStartInTheDatabasesFolderOrTheDocuments)
{
    // The documents location is only a path and need not exist on the machine running the test.
    // The home folder is then the expected start.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString start = QDir(QFileInfo(documents).isDir() ? documents : QDir::homePath()).absolutePath();
    ASSERT_NE(start, QDir::currentPath()) << "the case cannot tell the documents from the working folder";
    const struct {
        QString metaDir;
        QString folder;
    } cases[] = {
        {QString(), start},
        {folder.path(), QDir(folder.path()).absolutePath()},
        // A folder that is gone: the documents, as without one.
        {folder.filePath(QStringLiteral("gone")), start},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.metaDir.toStdString());
        // The folder must be set before Open, since each case checks the dialogs of a newly
        // created window.
        database->MetaDir = c.metaDir;
        TfmVisualDD *w = Open();
        // Save As, Save As Image and Open Diagram all start there, not in the program's working folder.
        for (QFileDialog *d : {w->dlgSave, w->dlgOpen})
            EXPECT_EQ(d->directory().absolutePath(), c.folder) << d->objectName().toStdString();
        // The dialog is cancelled, so nothing is written; only the path it proposed is of
        // interest.
        FileAnswer.clear();
        w->SaveDiagramAs();
        EXPECT_EQ(QFileInfo(proposed).absolutePath(), c.folder);
        w->close();
        // No event loop runs between the cases, so deferred deletions are delivered by hand. The
        // fixture's QPointer to a deleted window becomes null, and TearDown skips it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(VisualDDTest, ADamagedFileLeavesNoFileNameSoSaveAsksForOne)
{
    MakeSample(db);
    TfmVisualDD *w = Open();
    // A good file cut in the middle of its table record.
    w->WorkArea->AddTable(QStringLiteral("customers"));
    w->WorkArea->AddTable(QStringLiteral("orders"));
    FileAnswer = folder.filePath(QStringLiteral("good.twd"));
    w->SaveDiagramAs();
    // The bytes are kept for two uses: to build the damaged file and, at the end, to show that it
    // was not touched.
    const QByteArray good = ReadAll(FileAnswer);
    const QString damaged = folder.filePath(QStringLiteral("damaged.twd"));
    {
        // The inner block closes the file, and so flushes it, before the window loads it.
        QFile f(damaged);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(good.left(good.size() - 30));
    }
    w->NewDiagram();
    // The load fails with an exception after the diagram was emptied and saved, so the checks that
    // follow describe an unnamed, unmodified diagram.
    EXPECT_THROW(w->LoadDiagramFromFile(damaged), EDiagramFileError);
    EXPECT_TRUE(w->FileName.isEmpty());
    EXPECT_FALSE(w->Modified);
    EXPECT_FALSE(w->windowTitle().contains(QStringLiteral("damaged")));

    // The next save asks for a name and leaves the damaged file alone.
    w->WorkArea->AddTable(QStringLiteral("employees"));
    // Save As has already run the dialog once, so the count is compared with its value here and
    // not with zero.
    const int runs = dialogRuns;
    FileAnswer = folder.filePath(QStringLiteral("other.twd"));
    w->SaveDiagram();
    EXPECT_EQ(dialogRuns, runs + 1);
    EXPECT_EQ(ReadAll(damaged), good.left(good.size() - 30));
}

// The first save succeeds and gives the reference content. Two different failures follow, one
// while writing and one because the folder is missing, and each must leave the name and Modified
// as they were.
TEST_F(VisualDDTest, AFailedSaveKeepsTheOldFileTheNameAndModified)
{
    MakeSample(db);
    TfmVisualDD *w = Open();
    w->WorkArea->AddTable(QStringLiteral("customers"));
    const QString path = folder.filePath(QStringLiteral("d.twd"));
    FileAnswer = path;
    w->SaveDiagramAs();
    const QByteArray before = ReadAll(path);
    // ReadAll also returns an empty array on failure, and two empty arrays would make the later
    // comparison pass without meaning.
    ASSERT_FALSE(before.isEmpty());

    w->WorkArea->AddTable(QStringLiteral("orders"));
    ASSERT_TRUE(w->Modified);
    // The disk takes no more than a few bytes: the new content cannot be written.
    {
        // The limit ends with this block, so it does not affect the writes that come later in the
        // test.
        tidewell::test::FileSizeLimit limit(16);
        EXPECT_THROW(w->SaveDiagram(), EInOutError);
    }
    // The old content must survive byte for byte, which would fail if the save emptied the file
    // before writing the new content.
    EXPECT_EQ(ReadAll(path), before);
    EXPECT_EQ(w->FileName, path);
    EXPECT_TRUE(w->Modified);

    // Save As into a folder that does not exist keeps the previous name as well.
    FileAnswer = folder.filePath(QStringLiteral("missing/x.twd"));
    EXPECT_THROW(w->SaveDiagramAs(), EInOutError);
    // If the name changed before the write succeeded, the next plain save would go to the missing
    // folder instead of the old file.
    EXPECT_EQ(w->FileName, path);
    EXPECT_TRUE(w->Modified);
}

TEST_F(VisualDDTest, ZoomBoxTakesNumbersWithOrWithoutPercentAndRestoresOtherText)
{
    TfmVisualDD *w = Open();
    // The zoom box is a bar item that wraps a real combo box. value(0) gives null when there is no
    // control, which the next check catches.
    auto *combo = qobject_cast<QComboBox *>(w->bcbZoom->Controls().value(0));
    ASSERT_NE(combo, nullptr);
    ASSERT_NE(combo->lineEdit(), nullptr);
    EXPECT_EQ(w->bcbZoom->Text(), QStringLiteral("100%"));

    // The rows depend on their order: "abc" and "%" hold no number, so the zoom and the text stay
    // at the 75 set by the row before them.
    const struct {
        const char *Typed;
        int Zoom;
        const char *Shown;
    } cases[] = {{"150", 150, "150%"}, {"75%", 75, "75%"}, {"abc", 75, "75%"}, {"%", 75, "75%"}, {"250 %", 250, "250%"}};
    for (const auto &c : cases) {
        combo->lineEdit()->setFocus();
        // Selecting the old text first makes the typed keys replace it. Otherwise "150" would be
        // added to the "100%" already there.
        combo->lineEdit()->selectAll();
        QTest::keyClicks(combo->lineEdit(), QString::fromLatin1(c.Typed));
        // The text is applied on Return, not while typing.
        QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
        EXPECT_EQ(w->WorkArea->Zoom(), c.Zoom) << c.Typed;
        EXPECT_EQ(w->bcbZoom->Text(), QString::fromLatin1(c.Shown)) << c.Typed;
    }
    // Choosing an item applies it; "Other ..." empties the box for typing.
    combo->setCurrentIndex(2);
    // setCurrentIndex does not emit activated, which Qt sends only for a user's choice, so the
    // test emits it itself.
    emit combo->activated(2);
    EXPECT_EQ(w->WorkArea->Zoom(), 50);
    combo->setCurrentIndex(9);
    emit combo->activated(9);
    // Only the text is emptied. The zoom stays at 50 until a number is entered.
    EXPECT_EQ(w->bcbZoom->Text(), QString());
    EXPECT_EQ(w->WorkArea->Zoom(), 50);
}

TEST_F(VisualDDTest, ReverseEngineerDrawsTheDatabaseAndReportsATableDroppedMeanwhile)
{
    MakeSample(db);
    // This table must exist when the window opens, so that it gets into the list, and is dropped
    // afterwards behind the window's back.
    db.exec(QStringLiteral("CREATE TABLE gone (id INT)"));
    TfmVisualDD *w = Open();
    EXPECT_EQ(ListNames(w), QStringList({"customers", "employees", "gone", "notes", "order_items", "orders"}));
    db.exec(QStringLiteral("DROP TABLE gone"));

    w->ReverseEngineer();
    EXPECT_EQ(BoxNames(w), QStringList({"customers", "employees", "notes", "order_items", "orders"}));
    QStringList links;
    // Links run from the table holding the foreign key to the one it references, so the key in
    // orders gives "orders->customers". The self-reference gives a link with the same table at
    // both ends.
    for (TvQDFloatObject *o : w->WorkArea->Links) {
        auto *link = static_cast<TvQDLink *>(o);
        links << link->FromTable->Name() + QStringLiteral("->") + link->ToTable->Name();
    }
    links.sort();
    EXPECT_EQ(links, QStringList({"employees->employees", "order_items->orders", "orders->customers"}));
    // Progress counts the listed names, not the boxes drawn: six names were worked through, five
    // became boxes and one became an error.
    EXPECT_EQ(w->ProgressDone, 6);
    EXPECT_EQ(w->ProgressTotal, 6);
    EXPECT_TRUE(w->Errors->Visible());
    ASSERT_EQ(w->tlErrors->topLevelItemCount(), 1);
    EXPECT_EQ(w->tlErrors->topLevelItem(0)->text(0), QStringLiteral("Table gone not found in vdd"));
    // Arranged: no two boxes overlap.
    for (TvQDPlotObject *a : w->WorkArea->Tables)
        for (TvQDPlotObject *b : w->WorkArea->Tables)
            if (a != b)
                EXPECT_FALSE(a->GetBounds().intersects(b->GetBounds())) << a->Name().toStdString() << b->Name().toStdString();

    // A new diagram empties the errors.
    w->Modified = false;
    // Modified was cleared so that no question comes up; nothing here would answer it.
    w->NewDiagram();
    EXPECT_EQ(w->tlErrors->topLevelItemCount(), 0);
}

TEST_F(VisualDDTest, DroppingListEntriesAddsTheNewTablesAndMovesNothingWhenTheLastWasShown)
{
    MakeSample(db);
    TfmVisualDD *w = Open();
    w->WorkArea->AddTable(QStringLiteral("employees"));
    TvQDTable *shown = Box(w, QStringLiteral("employees"));
    // The position is noted before the drop, to show later that a box already on the diagram does
    // not move.
    const QPoint shownAt(shown->Left(), shown->Top());

    // Only the list's own drags are taken.
    bool accept = false;
    w->WorkArea->OnDragOver(w->WorkArea, w->tlTables, 10, 10, TDragState::dsDragMove, accept);
    EXPECT_TRUE(accept);
    w->WorkArea->OnDragOver(w->WorkArea, w->tlErrors, 10, 10, TDragState::dsDragMove, accept);
    // The flag is still true from the call before, so the handler has to set it to false itself
    // and not merely leave it alone.
    EXPECT_FALSE(accept);

    // The last name decides the case: employees is already on the diagram, so the drop point is
    // not used for the two new tables.
    SelectListNodes(w->tlTables, {"customers", "orders", "employees"});
    ASSERT_EQ(w->tlTables->selectedItems().size(), 3);
    ASSERT_EQ(w->tlTables->selectedItems().last()->text(0), QStringLiteral("employees"));
    w->WorkArea->OnDragDrop(w->WorkArea, w->tlTables, 300, 200);
    EXPECT_EQ(BoxNames(w), QStringList({"customers", "employees", "orders"}));
    EXPECT_EQ(QPoint(shown->Left(), shown->Top()), shownAt);
    EXPECT_NE(QPoint(Box(w, QStringLiteral("orders"))->Left(), Box(w, QStringLiteral("orders"))->Top()), QPoint(300, 200));

    // A single new table goes to the drop point.
    SelectListNodes(w->tlTables, {"notes"});
    w->WorkArea->OnDragDrop(w->WorkArea, w->tlTables, 400, 250);
    QPoint at(400, 250);
    // The drop point is in the work area's client coordinates and box positions are in diagram
    // coordinates, so it is converted in place before the comparison.
    w->WorkArea->ClientToDiagram(&at, 1);
    EXPECT_EQ(QPoint(Box(w, QStringLiteral("notes"))->Left(), Box(w, QStringLiteral("notes"))->Top()), at);
}

TEST_F(VisualDDTest, CommandsFollowTheSelection)
{
    MakeSample(db);
    TfmVisualDD *w = Open();
    // The names come back in the order of the array, not sorted, so the expected lists below must
    // follow the same order.
    const auto enabled = [w] {
        w->UpdateActions();
        QStringList on;
        for (TAction *a : {w->aSaveDiagram, w->aCreateLink, w->aCloseObjects, w->aDropObjects, w->aFullMode,
                           w->aTuneSizes, w->aSelectAll, w->aExtract, w->aEditObject})
            if (a->isEnabled())
                on << a->objectName();
        return on;
    };
    EXPECT_EQ(enabled(), QStringList());
    w->WorkArea->AddTable(QStringLiteral("customers"));
    w->WorkArea->AddTable(QStringLiteral("orders"));
    // Clears the selection, whatever AddTable left selected, so that this case depends on the
    // diagram's content alone.
    Select(w, {});
    EXPECT_EQ(enabled(), QStringList({"aSaveDiagram", "aSelectAll", "aExtract"}));
    Select(w, {Box(w, QStringLiteral("orders"))});
    // Create Link and Edit Object need exactly one selected box: they are on here and go off again
    // with two.
    EXPECT_EQ(enabled(), QStringList({"aSaveDiagram", "aCreateLink", "aCloseObjects", "aDropObjects", "aFullMode",
                                      "aTuneSizes", "aSelectAll", "aExtract", "aEditObject"}));
    Select(w, {Box(w, QStringLiteral("orders")), Box(w, QStringLiteral("customers"))});
    EXPECT_EQ(enabled(), QStringList({"aSaveDiagram", "aCloseObjects", "aDropObjects", "aFullMode", "aTuneSizes",
                                      "aSelectAll", "aExtract"}));
    // Create Table waits for the table wizard.
    EXPECT_FALSE(w->aCreateTable->isEnabled());
    // SetUp replaced the openers with empty ones. That a wizard is assigned is enough to enable
    // the command; the stub is not run here.
    TableEditorOpeners().RunCreateTableWizard = [](TMyDatabase *, QString &, bool) { return false; };
    w->UpdateActions();
    EXPECT_TRUE(w->aCreateTable->isEnabled());

    // Close Object(s) takes the boxes off the diagram only.
    w->aCloseObjects->Execute();
    // The boxes are closed through queued events, so the count is right only after the event loop
    // has run.
    Settle();
    EXPECT_EQ(w->WorkArea->ObjectCount(), 0);
    EXPECT_EQ(db.column(QStringLiteral("SHOW TABLES")).size(), 5);
}

TEST_F(VisualDDTest, LinkColourCancelKeepsModifiedAndAChoiceSetsIt)
{
    MakeSample(db);
    TfmVisualDD *w = Open();
    w->WorkArea->AddTable(QStringLiteral("customers"));
    w->WorkArea->AddTable(QStringLiteral("orders"));
    // No link was drawn by hand: adding both tables creates it from the foreign key between them.
    ASSERT_EQ(w->WorkArea->Links.size(), 1);
    auto *link = static_cast<TvQDLink *>(w->WorkArea->Links.first());
    // Adding the tables set Modified. Cleared here, it shows the effect of the colour dialog
    // alone.
    w->Modified = false;

    // ColorAnswer is still the default, invalid colour, which the fixture treats as a cancelled
    // dialog.
    link->ChooseColor();
    EXPECT_FALSE(w->Modified);
    EXPECT_EQ(link->Color(), w->WorkArea->DefaultLinkColor);

    ColorAnswer = QColor(200, 10, 20);
    link->ChooseColor();
    EXPECT_TRUE(w->Modified);
    EXPECT_EQ(ColorToQColor(link->Color()), ColorAnswer);

    // The default link colour: links of the old default follow.
    ColorAnswer = QColor(0, 128, 0);
    // order_items references orders, so this brings in a link that has the default colour, beside
    // the one coloured by hand.
    w->WorkArea->AddTable(QStringLiteral("order_items"));
    w->SetDefaultLinkColor();
    EXPECT_EQ(ColorToQColor(w->WorkArea->DefaultLinkColor), ColorAnswer);
}

TEST_F(VisualDDTest, PicturesOfEachKindAreWrittenAndReadBack)
{
    MakeSample(db);
    TfmVisualDD *w = Open();
    w->WorkArea->AddTable(QStringLiteral("customers"));
    w->WorkArea->AddTable(QStringLiteral("orders"));
    const QSize size = w->WorkArea->PictureSize();

    // A null Format marks the vector picture, which is checked as text instead of being read as an
    // image. Filters 1 and 6 both write "bmp", so the filter's number in the file name keeps the
    // two apart.
    const struct {
        int Filter;
        const char *Suffix;
        const char *Format;
    } cases[] = {{1, "bmp", "bmp"}, {2, "jpg", "jpeg"}, {3, "gif", "gif"}, {4, "svg", nullptr}, {5, "png", "png"},
                 {6, "bmp", "bmp"}};
    for (const auto &c : cases) {
        FileAnswer = folder.filePath(QStringLiteral("picture%1").arg(c.Filter));
        FilterAnswer = c.Filter;
        w->SaveAsImage();
        const QString written = FileAnswer + QLatin1Char('.') + QLatin1String(c.Suffix);
        ASSERT_TRUE(QFileInfo::exists(written)) << written.toStdString();
        if (c.Format) {
            QImageReader reader(written);
            EXPECT_EQ(reader.format(), QByteArray(c.Format)) << c.Filter;
            const QImage image = reader.read();
            EXPECT_EQ(image.size(), size) << c.Filter;
            // The boxes are drawn: more than the background colour.
            QSet<QRgb> colours;
            // Every third pixel in both directions is enough to find the colours of boxes and
            // text, and keeps the loop short.
            for (int y = 0; y < image.height(); y += 3)
                for (int x = 0; x < image.width(); x += 3)
                    colours.insert(image.pixel(x, y));
            EXPECT_GT(colours.size(), 2) << c.Filter;
        } else {
            const QByteArray svg = ReadAll(written);
            EXPECT_TRUE(svg.contains("<svg")) << svg.left(200).toStdString();
            EXPECT_TRUE(svg.contains("customers"));
        }
    }
    // The suffix follows the filter chosen last, number 6, and replaces the "png" of the row
    // before.
    EXPECT_EQ(w->dlgSave->defaultSuffix(), QStringLiteral("bmp"));

    // The name's extension decides the format, whichever filter the dialog showed.
    const struct {
        int Filter;
        const char *Name;
        QByteArray Signature;
        const char *Format;
    } named[] = {{1, "shop.png", QByteArray("\x89PNG\r\n\x1a\n"), "png"},
                 {5, "shop.bmp", QByteArray("BM"), "bmp"},
                 {6, "shop.PNG", QByteArray("\x89PNG\r\n\x1a\n"), "png"}};
    for (const auto &c : named) {
        SCOPED_TRACE(c.Name);
        FileAnswer = folder.filePath(QLatin1String(c.Name));
        FilterAnswer = c.Filter;
        w->SaveAsImage();
        const QByteArray bytes = ReadAll(FileAnswer);
        ASSERT_TRUE(bytes.startsWith(c.Signature)) << bytes.left(8).toHex().toStdString();
        if (c.Signature == "BM") {
            // The size the header gives is the file's.
            const auto *p = reinterpret_cast<const uchar *>(bytes.constData());
            // The size is stored low byte first in bytes 2 to 5, so 0x36 0x10 0 0 means 0x1036, or
            // 4150 bytes. The cast to uint keeps the top byte from being shifted into the sign
            // bit.
            EXPECT_EQ(qsizetype(p[2] | p[3] << 8 | p[4] << 16 | uint(p[5]) << 24), bytes.size());
        }
        QImageReader reader(FileAnswer);
        EXPECT_EQ(reader.format(), QByteArray(c.Format));
        const QImage image = reader.read();
        EXPECT_EQ(image.size(), size) << reader.errorString().toStdString();
        std::cout << c.Name << ": " << bytes.size() << " bytes, " << image.width() << " x " << image.height() << "\n";
    }
    // A diagram save afterwards is a diagram again.
    FilterAnswer = 0;
    FileAnswer = folder.filePath(QStringLiteral("after"));
    // Diagrams and pictures share one save dialog, so its filters and suffix have to be set back
    // from the picture ones.
    w->SaveDiagramAs();
    EXPECT_TRUE(QFileInfo::exists(folder.filePath(QStringLiteral("after.twd"))));
}

TEST_F(VisualDDTest, APrintThatCannotStartSaysWhyInAMessageBox)
{
    MakeSample(db);
    TfmVisualDD *w = Open();
    w->WorkArea->AddTable(QStringLiteral("customers"));
    const QString missing = folder.filePath(QStringLiteral("no/such/folder"));
    // The hook hands out a plain pointer while the test keeps ownership. Declared outside the
    // loop, the printer outlives the print that uses it.
    std::unique_ptr<QPrinter> printer;
    for (const auto &c : tidewell::test::PrintFailures(missing, QStringLiteral("diagram.pdf"))) {
        SCOPED_TRACE(c.what);
        const TPrinterHook previous = SetPrinterHook([&](QWidget *, const TPreparedReport &) {
            printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
            c.setup(*printer);
            return printer.get();
        });
        MessageBoxes boxes(mrOk);
        bool setupShown = false;
        // The handler must be in place before the command is triggered, because the trigger blocks
        // in the setup dialog. MessageBoxes leaves that dialog alone, as it answers only message
        // forms.
        modaldriver::OnNextModal<TfmVisualPrintSetup>([&](TfmVisualPrintSetup *f) {
            setupShown = true;
            QTest::mouseClick(f->buOK, Qt::LeftButton);
        });
        w->aPrint->trigger();
        // The hook refers to variables of this pass, so it must be taken out before the pass ends.
        SetPrinterHook(previous);
        EXPECT_TRUE(setupShown);
        EXPECT_EQ(boxes.texts, QStringList{c.message});
        std::cout << c.what << ": " << boxes.texts.value(0).toStdString() << "\n";
        // The flag has to be reset on the failure path too, or the work area would go on as if it
        // were printing.
        EXPECT_FALSE(w->WorkArea->Printing);
    }
    EXPECT_FALSE(QFileInfo::exists(missing));
}

TEST_F(VisualDDTest, ExtractMetadataOpensTheScriptOfTheDiagramsTables)
{
    MakeSample(db);
    TfmVisualDD *w = Open();
    // The child table is added first on purpose of the order check below: customers can come first
    // in the script only through the foreign key, not through the order of adding.
    w->WorkArea->AddTable(QStringLiteral("orders"));
    w->WorkArea->AddTable(QStringLiteral("customers"));
    w->Extract();
    TfmSQLScript *script = SQLScriptWindow();
    ASSERT_NE(script, nullptr);
    const QString text = script->frmEdit->GetEditorText();
    EXPECT_TRUE(text.contains(QStringLiteral("CREATE TABLE `customers`"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("CREATE TABLE `orders`")));
    // The script is limited to the tables on the diagram; employees exists in the database but was
    // not added.
    EXPECT_FALSE(text.contains(QStringLiteral("`employees`")));
    // Parents before children.
    EXPECT_LT(text.indexOf(QStringLiteral("CREATE TABLE `customers`")), text.indexOf(QStringLiteral("CREATE TABLE `orders`")));
    // The extracted script is unsaved: closing it is answered No.
    MessageBoxes boxes(mrNo);
    script->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(VisualDDTest, TheShellOpensOneDesignerPerDatabaseAndCaptionsIt)
{
    MakeSample(db);
    // The designer is opened through the shell here and not by the fixture's Open, which would
    // otherwise connect.
    ASSERT_TRUE(database->Connect());
    InstallVisualDD();
    TfmDBDepend *first = OpenDBToolWindow(ShellOpeners().VisualDD, false);
    ASSERT_NE(first, nullptr);
    auto *w = qobject_cast<TfmVisualDD *>(first);
    ASSERT_NE(w, nullptr);
    // Adds the window to the fixture's list, so that TearDown closes it like those made by Open.
    windows << w;
    // A second request for the same database must return the existing window, not create another.
    EXPECT_EQ(OpenDBToolWindow(ShellOpeners().VisualDD, false), first);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Visual Database Designer - [vdd]"));
    EXPECT_EQ(w->GetStorageSection(), QStringLiteral("vdd\\DBTools\\VisualDD"));
    EXPECT_EQ(ListNames(w).size(), 5);
}
