// The External Tools dialogs: the list that rebuilds the Tools menu, its reordering, the one-tool
// dialog and its hot key.
#include "kit/KitImages.h"
#include "kit/SohoBtns.h"
#include "kit/SohoMessageDlg.h"
#include "platform/bars/ActionList.h"
#include "platform/bars/Bars.h"
#include "platform/classes/DragDrop.h"
#include "shell/AddExtToolF.h"
#include "shell/ExtToolsF.h"
#include "shell/ImagesDm.h"
#include "shell/Main.h"
#include "shell/SingleListFr.h"
#include "tests/kit/ModalDriver.h"
#include "tests/shell/ShellFixtures.h"

#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace shellfixtures;
using modaldriver::OnNextModal;

namespace {

// Drives the tools dialogs through their own buttons, actions, mouse and keys, then checks what
// reaches the Tools menu. The fixture fills a menu with buttons A, B and C; Show hands it to the
// list dialog, whose rows become new menu buttons on OK. A modal call blocks, so its answer is
// queued with OnNextModal beforehand, and nested dialogs queue theirs inside the outer answer.
// Other tests use the list frame, the one-tool dialog and the hot key field without the menu.
QStringList captions(const TBarSubItem *Menu)
{
    QStringList out;
    for (int i = 0; i < Menu->ItemLinks().Count(); ++i)
        out << Menu->ItemLinks().Item(i)->text();
    return out;
}

QStringList rows(const TSingleListFrame *Frame)
{
    QStringList out;
    for (int i = 0; i < Frame->Count(); ++i)
        out << Frame->Item(i)->text(0);
    return out;
}

void clickOk(TfmExternalTools *Dialog)
{
    Dialog->buOK->click();
}

// Each test gets a fresh menu whose three tools carry values derived from their titles, so an
// expected value can be worked out from a title alone. It also gets a real executable file and the
// index of that file's icon.
class ExternalToolsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        menu = manager.AddItem<TBarSubItem>(QStringLiteral("siExternalTools"));
        program = QDir(dir.path()).filePath(QStringLiteral("tool.sh"));
        QFile f(program);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n");
        f.close();
        // The execute bit matters: the one-tool dialog refuses an existing file that cannot run,
        // and several tests enter this path expecting OK to accept it.
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
        icon = AddToolIcon(program);
        ASSERT_GE(icon, 0) << "the desktop gives every existing file an icon";
        for (const QString &title : {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")})
            AddButton(title);
    }

    TetdxBarButton *AddButton(const QString &Title)
    {
        auto *b = manager.AddItem<TetdxBarButton>(QStringLiteral("tool") + Title);
        b->SetCaption(Title);
        b->ProgramFile = QStringLiteral("/opt/") + Title;
        b->Params = QStringLiteral("-p ") + Title;
        b->WorkDir = QStringLiteral("/work/") + Title;
        b->SetShortCut(QKeySequence(QStringLiteral("Ctrl+Alt+") + Title));
        // B alone has no image. The difference between -1 and icon lets the tests see whether an
        // image moved with its row.
        b->SetImageIndex(Title == QStringLiteral("B") ? -1 : icon);
        menu->ItemLinks().Add(b);
        return b;
    }

    // Runs the tools dialog on the menu with Act answering it.
    bool Show(std::function<void(TfmExternalTools *)> Act)
    {
        // The answer has to be queued first, because ShowExternalTools returns only after the
        // dialog has closed.
        OnNextModal<TfmExternalTools>(std::move(Act));
        return ShowExternalTools(menu);
    }

    QTemporaryDir dir;
    TdmImages images;
    // Declared ahead of manager, which takes its address on construction; members are destroyed in
    // reverse, so the manager goes before the form.
    QWidget form;
    TBarManager manager{&form, QStringLiteral("bmMain")};
    TBarSubItem *menu = nullptr;
    QString program;
    int icon = -1;
};

} // namespace

TEST_F(ExternalToolsTest, OkRebuildsTheMenuInRowOrderAndCancelLeavesIt)
{
    const QList<QAction *> before = menu->ItemLinks().Items();
    // A QPointer turns null when its object is destroyed, so these can be tested after the
    // rebuild, when the raw pointers in before must no longer be followed.
    QList<QPointer<QAction>> watched;
    for (QAction *a : before)
        watched << a;
    EXPECT_FALSE(Show([](TfmExternalTools *d) { d->buCancel->click(); }));
    EXPECT_EQ(menu->ItemLinks().Items(), before);

    EXPECT_TRUE(Show([](TfmExternalTools *d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("External Tools"));
        EXPECT_EQ(rows(d->frmTools), QStringList({"A", "B", "C"}));
        EXPECT_TRUE(d->frmTools->MoveImages);
        clickOk(d);
    }));
    // An assertion rather than an expectation, since the loop below indexes three items and reads
    // through them.
    ASSERT_EQ(captions(menu), QStringList({"A", "B", "C"}));
    for (int i = 0; i < 3; ++i) {
        auto *b = qobject_cast<TetdxBarButton *>(menu->ItemLinks().Item(i));
        ASSERT_TRUE(b);
        const QString title = b->Caption();
        // Names count from 1 by row, so row 0 becomes bbExtTool1 and the fixture's own name toolA
        // is gone.
        EXPECT_EQ(b->objectName(), QStringLiteral("bbExtTool%1").arg(i + 1));
        EXPECT_EQ(b->Hint(), QStringLiteral("/opt/") + title);
        EXPECT_EQ(b->Params, QStringLiteral("-p ") + title);
        EXPECT_EQ(b->WorkDir, QStringLiteral("/work/") + title);
        EXPECT_EQ(b->ShortCut(), QKeySequence(QStringLiteral("Ctrl+Alt+") + title));
        EXPECT_EQ(b->ImageIndex(), title == QStringLiteral("B") ? -1 : icon);
        EXPECT_TRUE(b->isEnabled()) << "every rebuilt button is enabled";
        EXPECT_EQ(manager.Categories().at(b->Category()), QStringLiteral("External Tools"));
    }
    // No events are run between Show's return and this check, so the old items must already be
    // deleted by then, not merely scheduled for it.
    for (const QPointer<QAction> &old : watched)
        EXPECT_TRUE(old.isNull()) << "the old items are freed";

    // Deleting every row empties the menu; the category stays.
    EXPECT_TRUE(Show([](TfmExternalTools *d) {
        // Deleting acts on the focused row, so row 0 is focused again on each turn. The loop ends
        // only because every Execute takes one row away.
        while (d->frmTools->Count() > 0) {
            d->frmTools->tlItems->setCurrentItem(d->frmTools->Item(0));
            d->aDeleteTool->Execute();
        }
        EXPECT_FALSE(d->aEditTool->isEnabled());
        EXPECT_FALSE(d->aDeleteTool->isEnabled());
        clickOk(d);
    }));
    EXPECT_EQ(menu->ItemLinks().Count(), 0);
    EXPECT_TRUE(manager.Categories().contains(QStringLiteral("External Tools")));
}

TEST_F(ExternalToolsTest, DraggingARowOntoAnotherMovesItWithItsToolAndIcon)
{
    EXPECT_TRUE(Show([this](TfmExternalTools *d) {
        QTreeWidget *list = d->frmTools->tlItems;
        QWidget *port = list->viewport();
        // Both points are taken before the drag, while A is row 0 and C is row 2.
        const QPoint a = list->visualItemRect(list->topLevelItem(0)).center();
        const QPoint c = list->visualItemRect(list->topLevelItem(2)).center();
        QTest::mousePress(port, Qt::LeftButton, {}, a);
        // A short move comes before the long one, so the list sees the pointer leave the pressed
        // spot before it arrives over C.
        QTest::mouseMove(port, a + QPoint(0, 8));
        QTest::mouseMove(port, c);
        QTest::mouseRelease(port, Qt::LeftButton, {}, c);
        // A is taken out of row 0 and lands at row 2, the place of the row it was dropped on,
        // while B and C each move up one.
        EXPECT_EQ(rows(d->frmTools), QStringList({"B", "C", "A"}));
        EXPECT_EQ(d->frmTools->FocusedIndex(), 2);
        // MoveImages is on in this dialog, so A's icon arrives at row 2 and B brings its -1 to row
        // 0.
        EXPECT_EQ(d->frmTools->Item(2)->ImageIndex(), icon);
        EXPECT_EQ(d->frmTools->Item(0)->ImageIndex(), -1);
        EXPECT_EQ(d->Info(2)->ProgramFile, QStringLiteral("/opt/A"));

        // A drop on the focused row itself, or from another control, is refused.
        bool accept = true;
        auto *drag = TDragControl::Of(list);
        // The handler is called directly with positions in list coordinates, hence the mapping
        // from the viewport. Row 2 holds the focus after the drag, so this is a drop of the row on
        // itself. accept starts as true, so a false can only come from the handler.
        drag->OnDragOver(list, list, list->viewport()->mapTo(list, list->visualItemRect(list->topLevelItem(2)).center()),
                         TDragState::dsDragMove, accept);
        EXPECT_FALSE(accept);
        accept = true;
        // Row 0 is not the focused row, which leaves the source, buAdd instead of the list, as the
        // reason for refusal.
        drag->OnDragOver(list, d->buAdd, list->viewport()->mapTo(list, list->visualItemRect(list->topLevelItem(0)).center()),
                         TDragState::dsDragMove, accept);
        EXPECT_FALSE(accept);
        clickOk(d);
    }));
    EXPECT_EQ(captions(menu), QStringList({"B", "C", "A"}));
    EXPECT_EQ(qobject_cast<TetdxBarButton *>(menu->ItemLinks().Item(2))->ProgramFile, QStringLiteral("/opt/A"));
}

TEST_F(ExternalToolsTest, MoveCommandsFollowTheFocusedRow)
{
    TSingleListFrame frame;
    for (const char *title : {"A", "B", "C"})
        frame.AddItem(QLatin1String(title), -1, nullptr);
    // Only row 0 gets an image, which serves as a marker for whether images travel with the rows
    // or stay in place.
    frame.Item(0)->SetImages(icon, icon);
    struct Case {
        int Focus;
        bool Up;
        bool Down;
    };
    // With three rows, no focus allows neither move, row 0 only down, row 1 both and row 2 only
    // up.
    for (const Case c : {Case{-1, false, false}, Case{0, false, true}, Case{1, true, true}, Case{2, true, false}}) {
        frame.tlItems->setCurrentItem(c.Focus < 0 ? nullptr : frame.Item(c.Focus));
        // The action states are refreshed explicitly, as the frame is not shown yet and no event
        // loop runs here.
        frame.UpdateActions();
        EXPECT_EQ(frame.aMoveItemUp->isEnabled(), c.Up) << c.Focus;
        EXPECT_EQ(frame.aMoveItemDown->isEnabled(), c.Down) << c.Focus;
        EXPECT_EQ(frame.buUp->isEnabled(), c.Up) << c.Focus;
    }

    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    frame.tlItems->setFocus();
    frame.tlItems->setCurrentItem(frame.Item(0));
    // Ctrl+Shift+Down moves the focused row rather than the focus: A goes from 0 to 1, and the
    // focus goes with it.
    QTest::keyClick(frame.tlItems, Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(rows(&frame), QStringList({"B", "A", "C"}));
    EXPECT_EQ(frame.FocusedIndex(), 1);
    // Without MoveImages the image stays where it was.
    EXPECT_EQ(frame.Item(0)->ImageIndex(), icon);
    EXPECT_EQ(frame.Item(1)->ImageIndex(), -1);
    // With true, images move too. The icon was left on row 0, now B, when the key swapped the
    // texts; moving A back to the top therefore takes the -1 along and pushes B down with the
    // icon.
    frame.MoveItem(1, 0, true);
    EXPECT_EQ(rows(&frame), QStringList({"A", "B", "C"}));
    EXPECT_EQ(frame.Item(1)->ImageIndex(), icon);
    // Valid rows are 0 to 2, so 3 is the first index past the end.
    frame.MoveItem(3, 0, true);
    EXPECT_EQ(rows(&frame), QStringList({"A", "B", "C"})) << "a row past the end moves nothing";
}

TEST_F(ExternalToolsTest, OneToolDialogTakesTheFieldsAsTyped)
{
    // OK needs a title and a program; a blank is a title.
    TfmAddExtTool form;
    form.Create();
    const struct {
        const char *Title;
        const char *Program;
        bool Ok;
    } cases[] = {{"", "", false}, {"x", "", false}, {"", "/bin/true", false}, {" ", "/bin/true", true}};
    for (const auto &c : cases) {
        form.edTitle->setText(QLatin1String(c.Title));
        form.edProgram->setText(QLatin1String(c.Program));
        EXPECT_EQ(form.aOK->isEnabled(), c.Ok) << c.Title << "|" << c.Program;
        EXPECT_EQ(form.buOK->isEnabled(), c.Ok);
    }

    // A file that cannot run is refused at OK, with the dialog kept open.
    const QString plain = QDir(dir.path()).filePath(QStringLiteral("notes.txt"));
    {
        QFile f(plain);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    OnNextModal<TfmAddExtTool>([&](TfmAddExtTool *f) {
        f->edTitle->setText(QStringLiteral("T"));
        // One path is a file without the execute bit, the other a directory; both exist, and both
        // must be refused with the same message.
        for (const QString &refused : {plain, dir.path()}) {
            QString error;
            // Clicking OK blocks inside the message box, so the box's answer is queued before the
            // click. It copies the text out before closing the box.
            OnNextModal<TMessageForm>([&](TMessageForm *box) {
                error = box->findChild<QLabel *>(QStringLiteral("Message"))->text();
                box->done(mrOk);
            });
            f->edProgram->setText(refused);
            f->buOK->click();
            EXPECT_EQ(error, QStringLiteral("\"%1\" is not an executable program.").arg(refused));
            // mrNone means no result has been set, so the dialog stays open and the next path can
            // be tried in it.
            EXPECT_EQ(f->ModalResult(), mrNone);
        }
        f->edProgram->setText(program);
        f->buOK->click();
    });
    const std::unique_ptr<TExternalToolInfo> runnable = AddExternalTool();
    ASSERT_TRUE(runnable);
    EXPECT_EQ(runnable->ProgramFile, program);

    OnNextModal<TfmAddExtTool>([](TfmAddExtTool *f) {
        EXPECT_EQ(f->windowTitle(), QStringLiteral("New External Tool"));
        // The blanks around the title, and the one after --all below, are there to show that
        // nothing is trimmed on the way into the info.
        f->edTitle->setText(QStringLiteral(" Lint "));
        f->edShortCut->SetHotKey(scCtrl | scShift | 'L');
        f->edProgram->setText(QStringLiteral("/usr/bin/lint"));
        f->edParams->setText(QStringLiteral("--all "));
        f->buOK->click();
    });
    const std::unique_ptr<TExternalToolInfo> info = AddExternalTool();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->Title, QStringLiteral(" Lint "));
    EXPECT_EQ(info->HotKey, TShortCut(scCtrl | scShift | 'L'));
    EXPECT_EQ(info->ProgramFile, QStringLiteral("/usr/bin/lint"));
    EXPECT_EQ(info->Params, QStringLiteral("--all "));
    EXPECT_TRUE(info->WorkDir.isEmpty());

    OnNextModal<TfmAddExtTool>([](TfmAddExtTool *f) {
        EXPECT_EQ(f->windowTitle(), QStringLiteral("Edit External Tool Info"));
        EXPECT_EQ(f->edTitle->text(), QStringLiteral(" Lint "));
        f->edTitle->setText(QStringLiteral("changed"));
        f->buCancel->click();
    });
    // Editing writes to the caller's object, which is why the title is read again from info after
    // Cancel.
    EXPECT_FALSE(EditExternalTool(info.get()));
    EXPECT_EQ(info->Title, QStringLiteral(" Lint ")) << "Cancel changes nothing";
}

TEST_F(ExternalToolsTest, HotKeyTakesOneCombinationWithCtrlOrAlt)
{
    THotKeyEdit edit;
    edit.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
    edit.setFocus();
    // The cases share one field and depend on their order: a refused key leaves the previous
    // combination, so the second and third still expect Ctrl+F5 from the first. VK_F1 + 4 is F5.
    // Backspace without a modifier clears the field.
    const struct {
        Qt::Key Key;
        Qt::KeyboardModifiers Mods;
        TShortCut Expected;
    } cases[] = {
        {Qt::Key_F5, Qt::ControlModifier, TShortCut(scCtrl | (VK_F1 + 4))},
        {Qt::Key_F6, Qt::NoModifier, TShortCut(scCtrl | (VK_F1 + 4))},       // no modifier: refused
        {Qt::Key_A, Qt::ShiftModifier, TShortCut(scCtrl | (VK_F1 + 4))},     // Shift alone: refused
        {Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier, TShortCut(scCtrl | scShift | 'A')},
        {Qt::Key_X, Qt::AltModifier, TShortCut(scAlt | 'X')},
        {Qt::Key_Backspace, Qt::NoModifier, scNone},
    };
    for (const auto &c : cases) {
        QTest::keyClick(&edit, c.Key, c.Mods);
        EXPECT_EQ(edit.HotKey(), c.Expected) << QKeySequence(c.Key | c.Mods).toString().toStdString();
    }
    edit.SetHotKey(scCtrl | scAlt | 'Q');
    EXPECT_EQ(edit.KeySequence(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Q));
    // Checks the numeric layout on the way back: 0x4000 is Ctrl, 0x8000 is Alt and the low part is
    // the key code, so Q (0x51) gives 0xC051.
    EXPECT_EQ(KeySequenceToShortCut(edit.KeySequence()), TShortCut(0x4000 + 0x8000 + 'Q'));
}

TEST_F(ExternalToolsTest, AddingAndEditingTakeTheProgramsIcon)
{
    EXPECT_TRUE(Show([this](TfmExternalTools *d) {
        // Taken before any change, so the expected indexes follow from it: the added tool's icon
        // gets count and the later edit of row 1 gets count + 1. The image is appended again even
        // though the fixture already added one for the same program.
        const int count = dmImages->ilTools->Count();
        OnNextModal<TfmAddExtTool>([this](TfmAddExtTool *f) {
            f->edTitle->setText(QStringLiteral("D"));
            f->edProgram->setText(program);
            f->buOK->click();
        });
        d->buAdd->click();
        ASSERT_EQ(d->frmTools->Count(), 4);
        EXPECT_EQ(d->frmTools->Item(3)->ImageIndex(), count) << "appended to the tool images";
        EXPECT_EQ(dmImages->ilTools->Count(), count + 1);

        // A program that does not exist keeps the row's icon.
        d->frmTools->tlItems->setCurrentItem(d->frmTools->Item(0));
        OnNextModal<TfmAddExtTool>([](TfmAddExtTool *f) {
            // OK accepts a path where no file exists, unlike an existing file that cannot run.
            f->edProgram->setText(QStringLiteral("/no/such/program"));
            f->buOK->click();
        });
        d->buEdit->click();
        EXPECT_EQ(d->frmTools->Item(0)->ImageIndex(), icon);
        EXPECT_EQ(d->Info(0)->ProgramFile, QStringLiteral("/no/such/program"));
        // A row without an icon gets one when its program exists.
        d->frmTools->tlItems->setCurrentItem(d->frmTools->Item(1));
        // Row 1 is B, which started at -1. That its icon lands at count + 1 also shows that the
        // edit of row 0 added no image.
        OnNextModal<TfmAddExtTool>([this](TfmAddExtTool *f) {
            f->edProgram->setText(program);
            f->buOK->click();
        });
        d->aEditTool->Execute();
        EXPECT_EQ(d->frmTools->Item(1)->ImageIndex(), count + 1);
        clickOk(d);
    }));
    // The edits changed only program paths, so the captions stay, and the new tool comes last.
    EXPECT_EQ(captions(menu), QStringList({"A", "B", "C", "D"}));
}
