// The designer's work area under the mouse and the keyboard, on real widgets offscreen: selection
// by click and band, moving against the origin and past the window's edge, the zoom tools, Delete,
// the hover hint, the field drag that makes a link, and owners that refuse with an exception.
#include "tests/visual/DesignerTestObjects.h"

#include "platform/Exception.h"
#include "platform/classes/Application.h"
#include "platform/classes/DragDrop.h"
#include "tests/kit/ErrorBoxCapture.h"
#include "visual/designer/VQDLink.h"
#include "visual/designer/VQDSchema.h"
#include "visual/designer/VQDTable.h"

#include <QCoreApplication>
#include <QLabel>
#include <QRubberBand>
#include <QScrollBar>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

struct Board {
    TvQDMemorySchema schema;
    ShownWorkArea shown;
    TvQDWorkArea &wa = *shown;
    QWidget *vp = shown->viewport();

    Board() { wa.SetDatabase(&schema); }

    // A box of a two-column table, placed exactly.
    TvQDTable *Put(const QString &Name, int L, int T, int W = 100, int H = 80)
    {
        schema.AddTable(Name, {{QStringLiteral("id"), QStringLiteral("int(11)"), true},
                               {QStringLiteral("ref_id"), QStringLiteral("int(11)"), false}});
        TvQDTable *box = wa.AddTable(Name);
        EXPECT_NE(box, nullptr);
        box->SetLeft(L);
        box->SetTop(T);
        box->SetWidth(W);
        box->SetHeight(H);
        wa.ClearSelection();
        return box;
    }
    // The pixel of a diagram point at the current zoom and scrolling.
    QPoint Px(int X, int Y) const { return wa.Mapping().ToPixels(QPoint(X, Y)); }
    QPoint Caption(const TvQDTable *Box) const { return Px(Box->Left() + 40, Box->Top() + 6); }
    QPoint Row(const TvQDTable *Box, int Index) const
    {
        const QRect rows = Box->FieldsList()->RowsRect();
        return Px(Box->Left() + rows.left() + 10, Box->Top() + rows.top() + Index * Box->RowHeight() + 3);
    }

    void Press(QPoint P, Qt::KeyboardModifiers M = {}) { QTest::mousePress(vp, Qt::LeftButton, M, P); }
    void MoveHeld(QPoint P) { QTest::mouseMove(vp, P); }
    void Release(QPoint P, Qt::KeyboardModifiers M = {}) { QTest::mouseRelease(vp, Qt::LeftButton, M, P); }
    void Click(QPoint P, Qt::KeyboardModifiers M = {})
    {
        Press(P, M);
        Release(P, M);
    }
    void Band(QPoint From, QPoint To, Qt::KeyboardModifiers M = {})
    {
        Press(From, M);
        MoveHeld(To);
        Release(To, M);
    }
};

QList<TvQDPlotObject *> Boxes(std::initializer_list<TvQDTable *> L)
{
    QList<TvQDPlotObject *> out;
    for (TvQDTable *t : L)
        out << t;
    return out;
}

} // namespace

TEST(DesignerInput, ClicksAndBandsSelect)
{
    Board b;
    TvQDTable *a = b.Put(QStringLiteral("a"), 20, 20);
    TvQDTable *c = b.Put(QStringLiteral("c"), 200, 150);

    b.Click(b.Caption(a));
    EXPECT_EQ(b.wa.Selection, Boxes({a}));
    EXPECT_TRUE(a->Selected());
    // Empty space: Shift keeps the selection, a plain click clears it.
    b.Click(b.Px(450, 30), Qt::ShiftModifier);
    EXPECT_EQ(b.wa.Selection, Boxes({a}));
    b.Click(b.Px(470, 40));
    EXPECT_TRUE(b.wa.Selection.isEmpty());
    EXPECT_FALSE(a->Selected());

    // A band of one unit is a click.
    b.Band(b.Px(450, 300), b.Px(451, 301));
    EXPECT_TRUE(b.wa.Selection.isEmpty());

    // With Shift a band over a selected box lists it once.
    b.Click(b.Caption(a));
    b.Band(b.Px(5, 5), b.Px(60, 60), Qt::ShiftModifier);
    EXPECT_EQ(b.wa.Selection, Boxes({a}));
    EXPECT_FALSE(b.wa.RubberBand()->isVisible());

    // From the bottom right to the top left: the box whose bottom-right corner is nearer the start
    // comes first, whatever the drawing order, and is the reference of the align commands.
    b.Click(b.Caption(a));
    ASSERT_EQ(b.wa.Tables.first(), a);
    b.Press(b.Px(350, 300));
    b.MoveHeld(b.Px(5, 5));
    EXPECT_TRUE(b.wa.RubberBand()->isVisible());
    KeepGrab(b.shown.window.grab().toImage(), QStringLiteral("designer-band.png"));
    b.Release(b.Px(5, 5));
    EXPECT_EQ(b.wa.Selection, Boxes({c, a}));
    // Drawn the other way the top-left corners decide.
    b.Band(b.Px(5, 5), b.Px(350, 300));
    EXPECT_EQ(b.wa.Selection, Boxes({a, c}));
    b.Band(b.Px(350, 300), b.Px(5, 5));
    b.wa.AlignSelection(0);
    EXPECT_EQ(a->Left(), 200);
    EXPECT_EQ(c->Left(), 200);
}

TEST(DesignerInput, MovingStopsAtTheOriginAndScrollsPastTheEdge)
{
    Board b;
    TvQDTable *a = b.Put(QStringLiteral("a"), 30, 40);
    b.Press(b.Caption(a));
    EXPECT_TRUE(b.wa.Dragging);
    b.MoveHeld(b.Px(2, 46));
    EXPECT_EQ(a->Left(), 0);
    EXPECT_EQ(a->Top(), 40);
    b.MoveHeld(b.Px(60, 2));
    EXPECT_EQ(a->Left(), 20);
    EXPECT_EQ(a->Top(), 0);
    b.Release(b.Px(60, 2));
    EXPECT_FALSE(b.wa.Dragging);

    // Past the right edge the view scrolls every tick and the box keeps under the pointer.
    TvQDTable *c = b.Put(QStringLiteral("c"), 400, 100);
    const int grab = b.Caption(c).x() - b.Px(c->Left(), 0).x();
    b.Press(b.Caption(c));
    const QPoint outside(b.vp->width() + 40, b.Caption(c).y());
    b.MoveHeld(outside);
    QTimer *scroll = b.wa.TimerOf(12);
    EXPECT_TRUE(scroll->isActive());
    EXPECT_EQ(scroll->interval(), 20);
    // The ticks are driven here, one by one.
    scroll->stop();
    QCursor::setPos(b.vp->mapToGlobal(outside));
    const int startLeft = c->Left();
    for (int i = 0; i < 5; ++i)
        b.wa.Timer(12);
    EXPECT_EQ(b.wa.HorzPosition(), 200) << "40 units a tick";
    // Each tick moves the box to the pointer, then scrolls: the box follows one tick behind.
    EXPECT_EQ(c->Left(), startLeft + 160);
    EXPECT_EQ(b.Px(c->Left(), 0).x(), outside.x() - grab - 40);
    EXPECT_GE(b.wa.DiagramWidth(), c->Left() + c->Width());

    // Back inside: the next tick stops the scrolling; the release shrinks the extent to the boxes.
    const QPoint inside(300, outside.y());
    b.MoveHeld(inside);
    QCursor::setPos(b.vp->mapToGlobal(inside));
    scroll->start();
    b.wa.Timer(12);
    EXPECT_FALSE(scroll->isActive());
    const int before = b.wa.DiagramWidth();
    b.Release(inside);
    EXPECT_EQ(b.wa.DiagramWidth(), c->Left() + c->Width());
    EXPECT_LT(b.wa.DiagramWidth(), before);
}

TEST(DesignerInput, ResizingByTheEdges)
{
    Board b;
    TvQDTable *a = b.Put(QStringLiteral("a"), 100, 100, 150, 120);
    // Right edge: the width follows the pointer.
    b.Press(b.Px(248, 160));
    b.MoveHeld(b.Px(300, 160));
    b.Release(b.Px(300, 160));
    EXPECT_EQ(a->Width(), 200);
    EXPECT_EQ(a->Left(), 100);
    // Left edge: the left side follows, the right side stays.
    b.Press(b.Px(101, 160));
    b.MoveHeld(b.Px(81, 160));
    b.Release(b.Px(81, 160));
    EXPECT_EQ(a->Left(), 80);
    EXPECT_EQ(a->Width(), 220);
    // The hover shows the size cursor of the part under the mouse.
    QTest::mouseMove(b.vp, b.Px(a->Left() + a->Width() - 1, 160));
    EXPECT_EQ(b.vp->cursor().shape(), Qt::SizeHorCursor);
    QTest::mouseMove(b.vp, b.Px(a->Left() + a->Width() - 1, a->Top() + a->Height() - 1));
    EXPECT_EQ(b.vp->cursor().shape(), Qt::SizeFDiagCursor);
    QTest::mouseMove(b.vp, b.Caption(a));
    EXPECT_EQ(b.vp->cursor().shape(), Qt::ArrowCursor);
}

TEST(DesignerInput, ZoomTools)
{
    Board b;
    b.wa.SetDiagramWidth(6000);
    b.wa.SetDiagramHeight(6000);
    // The scroll bars take their room first.
    QCoreApplication::processEvents();
    const int w = b.vp->width();
    const int h = b.vp->height();
    b.wa.ToolMode = 1;
    QTest::mouseMove(b.vp, QPoint(10, 10));
    EXPECT_EQ(b.vp->cursor().shape(), Qt::BitmapCursor);

    struct Case {
        int zoom, expected;
    };
    for (const Case &k : {Case{100, 110}, Case{1000, 1000}}) {
        SCOPED_TRACE(k.zoom);
        b.wa.SetZoom(k.zoom);
        b.wa.SetScrollPosition(Qt::Horizontal, 1000);
        b.wa.SetScrollPosition(Qt::Vertical, 1000);
        const QPoint clicked = b.wa.Mapping().MouseToDiagram(QPoint(200, 150));
        b.Click(QPoint(200, 150));
        EXPECT_EQ(b.wa.Zoom(), k.expected);
        // The clicked point comes to the window's centre.
        EXPECT_EQ(b.wa.HorzPosition(), clicked.x() - w * 100 / (2 * k.expected));
        EXPECT_EQ(b.wa.VertPosition(), clicked.y() - h * 100 / (2 * k.expected));
        const QPoint centre = b.wa.Mapping().MouseToDiagram(QPoint(w / 2, h / 2));
        EXPECT_LE((centre - clicked).manhattanLength(), 2);
    }

    // A band fills the window.
    b.wa.SetZoom(100);
    b.wa.SetScrollPosition(Qt::Horizontal, 0);
    b.wa.SetScrollPosition(Qt::Vertical, 0);
    b.Band(QPoint(100, 100), QPoint(300, 200));
    EXPECT_EQ(b.wa.Zoom(), int(std::lround(std::min(w * 100.0 / 200, h * 100.0 / 100))));
    EXPECT_EQ(b.wa.HorzPosition(), 100);
    EXPECT_EQ(b.wa.VertPosition(), 100);
    // A band far smaller than the window still zooms, to the largest zoom.
    b.Band(QPoint(100, 100), QPoint(120, 120));
    EXPECT_EQ(b.wa.Zoom(), 1000);

    b.wa.ToolMode = 2;
    b.wa.SetZoom(200);
    b.Click(QPoint(200, 150));
    EXPECT_EQ(b.wa.Zoom(), 190);
}

TEST(DesignerInput, DeleteClosesBoxesOnceAndShiftDeleteAsksTheOwner)
{
    Board b;
    TvQDTable *a = b.Put(QStringLiteral("a"), 20, 20);
    TvQDTable *c = b.Put(QStringLiteral("c"), 200, 20);
    b.Put(QStringLiteral("d"), 400, 20);
    int asked = 0;
    QList<TvQDPlotObject *> offered;
    b.wa.OnDropObjectList = [&](QObject *, const QList<TvQDPlotObject *> &List, bool &Allowed) {
        ++asked;
        offered = List;
        Allowed = false;
    };
    b.Click(b.Caption(a));
    b.Click(b.Caption(c), Qt::ShiftModifier);
    QTest::keyClick(b.vp, Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(offered, Boxes({a, c}));
    QCoreApplication::processEvents();
    EXPECT_EQ(b.wa.ObjectCount(), 3) << "the owner refused";

    // Delete twice before the queue runs; a box made while the first closes survives the second.
    TvQDTable *made = nullptr;
    b.schema.AddTable(QStringLiteral("made"), {{QStringLiteral("id"), QStringLiteral("int"), true}});
    bool making = false;
    b.wa.OnChange = [&](QObject *) {
        if (!making && b.wa.FindTable(QStringLiteral("a")) == nullptr) {
            making = true;
            made = b.wa.AddTable(QStringLiteral("made"));
        }
    };
    QTest::keyClick(b.vp, Qt::Key_Delete);
    QTest::keyClick(b.vp, Qt::Key_Delete);
    EXPECT_EQ(b.wa.ObjectCount(), 3) << "closing waits for the queue";
    QCoreApplication::processEvents();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(b.wa.ObjectCount(), 2);
    EXPECT_EQ(b.wa.FindTable(QStringLiteral("made")), made);
    EXPECT_NE(b.wa.FindTable(QStringLiteral("d")), nullptr);
    EXPECT_EQ(asked, 1) << "a plain Delete never asks the owner";
}

TEST(DesignerInput, HoverShowsTheHintBesideTheCursor)
{
    Board b;
    TvQDTable *a = b.Put(QStringLiteral("orders"), 60, 60, 160, 100);
    b.Click(b.Caption(a));
    const QPoint at = b.Caption(a) + QPoint(3, 0);
    QTest::mouseMove(b.vp, at);
    QTimer *hover = b.wa.TimerOf(10);
    EXPECT_TRUE(hover->isActive());
    EXPECT_EQ(hover->interval(), 500);
    EXPECT_EQ(b.wa.HotObject, a);
    b.wa.Timer(10);
    QLabel *hint = b.wa.HintWindow();
    ASSERT_TRUE(hint->isVisible());
    EXPECT_EQ(hint->text(), QStringLiteral("orders"));
    EXPECT_EQ(hint->pos(), b.vp->mapToGlobal(at) + QPoint(10, 20));
    KeepGrab(hint->grab().toImage(), QStringLiteral("designer-hint.png"));
    EXPECT_FALSE(hover->isActive());
    EXPECT_TRUE(b.wa.TimerOf(11)->isActive());
    EXPECT_EQ(b.wa.TimerOf(11)->interval(), 2000);
    b.wa.Timer(11);
    EXPECT_FALSE(hint->isVisible());

    // A cursor that has moved on shows nothing.
    QTest::mouseMove(b.vp, at + QPoint(2, 0));
    QCursor::setPos(b.vp->mapToGlobal(at + QPoint(30, 0)));
    b.wa.Timer(10);
    EXPECT_FALSE(hint->isVisible());
}

TEST(DesignerInput, FieldDragAsksForALink)
{
    Board b;
    TvQDTable *a = b.Put(QStringLiteral("a"), 20, 20, 120, 100);
    TvQDTable *c = b.Put(QStringLiteral("c"), 300, 40, 120, 100);
    struct Ask {
        TvQDTable *first, *second;
        QString name, pk, fk;
    };
    QList<Ask> asks;
    bool answer = true;
    b.wa.OnCreateLink = [&](QObject *, QString &Name, TvQDTable *Pk, TvQDTable *Fk, QString &PkFields,
                            QString &FkFields, bool &Created) {
        asks << Ask{Pk, Fk, Name, PkFields, FkFields};
        Name = QStringLiteral("fk_a_c");
        PkFields = QStringLiteral("`ref_id`");
        FkFields = QStringLiteral("`id`");
        Created = answer;
    };

    auto drag = [&](QPoint To) {
        b.Press(b.Row(a, 1));
        b.MoveHeld(b.Row(a, 1) + QPoint(0, 2));
        EXPECT_TRUE(b.wa.FieldDragging());
        b.MoveHeld(To);
        b.Release(To);
        EXPECT_FALSE(b.wa.FieldDragging());
        EXPECT_FALSE(b.wa.Dragging);
    };
    // Onto the box itself or empty space: nothing is asked.
    drag(b.Row(a, 0));
    drag(b.Px(250, 300));
    EXPECT_TRUE(asks.isEmpty());
    EXPECT_TRUE(b.wa.Links.isEmpty());

    drag(b.Row(c, 1));
    ASSERT_EQ(asks.size(), 1);
    EXPECT_EQ(asks.at(0).first, a);
    EXPECT_EQ(asks.at(0).second, c);
    EXPECT_TRUE(asks.at(0).name.isEmpty());
    EXPECT_TRUE(asks.at(0).pk.isEmpty());
    EXPECT_TRUE(asks.at(0).fk.isEmpty());
    EXPECT_EQ(b.wa.LinkTarget, c);
    EXPECT_TRUE(c->Items(1)->Selected()) << "the row under the drop is marked";
    TvQDLink *link = b.wa.FindLink(QStringLiteral("a"), QStringLiteral("c"));
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->Name(), QStringLiteral("fk_a_c"));
    EXPECT_EQ(link->KeyFields, QStringLiteral("`ref_id`"));
    EXPECT_EQ(link->RefFields, QStringLiteral("`id`"));
    KeepGrab(b.vp->grab().toImage(), QStringLiteral("designer-field-link.png"));

    // Refused: no link.
    answer = false;
    drag(b.Row(c, 0));
    EXPECT_EQ(asks.size(), 2);
    EXPECT_EQ(b.wa.Links.size(), 1);

    // The create-link command afterwards keeps the last target.
    b.Click(b.Caption(a));
    b.wa.CreateLink();
    ASSERT_EQ(asks.size(), 3);
    EXPECT_EQ(asks.at(2).second, c);
}

TEST(DesignerInput, DragsFromOtherControlsGoToTheOwner)
{
    Board b;
    auto *source = new QWidget(&b.shown.window);
    source->setGeometry(0, 0, 10, 10);
    source->show();
    TDragControl *drag = TDragControl::Attach(source);
    QList<QPoint> overs, drops;
    QList<TDragState> states;
    b.wa.OnDragOver = [&](QObject *, QWidget *Source, int X, int Y, TDragState State, bool &Accept) {
        EXPECT_EQ(Source, source);
        overs << QPoint(X, Y);
        states << State;
        Accept = true;
    };
    b.wa.OnDragDrop = [&](QObject *, QWidget *, int X, int Y) { drops << QPoint(X, Y); };
    QTest::mousePress(source, Qt::LeftButton, {}, QPoint(5, 5));
    drag->BeginDrag();
    const QPoint target = source->mapFromGlobal(b.vp->mapToGlobal(QPoint(200, 100)));
    QTest::mouseMove(source, target);
    QTest::mouseRelease(source, Qt::LeftButton, {}, target);
    ASSERT_FALSE(drops.isEmpty());
    EXPECT_EQ(drops.last(), QPoint(200, 100)) << "in the window's pixels";
    ASSERT_FALSE(states.isEmpty());
    EXPECT_EQ(states.first(), TDragState::dsDragEnter);
    EXPECT_EQ(states.last(), TDragState::dsDragLeave);
}

TEST(DesignerInput, RightClickFillsTheObjectMenuOrShowsTheBackgroundMenu)
{
    Board b;
    TvQDTable *a = b.Put(QStringLiteral("a"), 20, 20, 160, 100);
    QMenu background;
    background.addAction(QStringLiteral("Paste"));
    b.wa.BackgroundMenu = &background;
    QTest::mouseClick(b.vp, Qt::RightButton, {}, b.Caption(a));
    EXPECT_TRUE(b.wa.ObjectMenu()->actions().size() > 3);
    EXPECT_TRUE(b.wa.ObjectMenu()->isVisible());
    EXPECT_EQ(b.wa.Selection, Boxes({a})) << "the caption's menu selects its box first";
    b.wa.ObjectMenu()->hide();
    QTest::mouseClick(b.vp, Qt::RightButton, {}, b.Px(400, 300));
    EXPECT_TRUE(background.isVisible());
    background.hide();
}

TEST(DesignerInput, KeysGoToTheOneSelectedBoxAndTabStays)
{
    Board b;
    TvQDTable *a = b.Put(QStringLiteral("a"), 20, 20, 160, 100);
    b.Click(b.Caption(a));
    ASSERT_TRUE(b.wa.hasFocus());
    TvQDList *list = a->FieldsList();
    list->SetFocusedItem(a->Items(0));
    QTest::keyClick(b.vp, Qt::Key_Down);
    EXPECT_EQ(list->FocusedItem(), a->Items(1)) << "the box's list took the arrow";
    QTest::keyClick(&b.wa, Qt::Key_Tab);
    EXPECT_TRUE(b.wa.hasFocus());
    QTest::keyClick(b.vp, Qt::Key_Delete);
    QCoreApplication::processEvents();
    EXPECT_EQ(b.wa.ObjectCount(), 0);
}

TEST(DesignerInput, RefusingOwnersLeaveTheDiagramAsItWas)
{
    Board b;
    TvQDTable *a = b.Put(QStringLiteral("a"), 20, 20);
    TvQDTable *c = b.Put(QStringLiteral("c"), 300, 20);
    auto refuse = [](auto &&...) { throw Exception(QStringLiteral("refused")); };

    // A refused link from the field drag: no link, the drag is over.
    b.wa.OnCreateLink = refuse;
    b.Press(b.Row(a, 0));
    b.MoveHeld(b.Row(a, 0) + QPoint(0, 2));
    b.MoveHeld(b.Row(c, 0));
    // The application object catches what leaves an event handler and shows it.
    QStringList shown;
    {
        const kitfixtures::ErrorBoxCapture capture(shown);
        b.Release(b.Row(c, 0));
    }
    EXPECT_EQ(shown, QStringList({QStringLiteral("refused")}));
    EXPECT_TRUE(b.wa.Links.isEmpty());
    EXPECT_FALSE(b.wa.Dragging);
    EXPECT_FALSE(b.wa.FieldDragging());

    // A refused change while aligning: the update block closes.
    b.wa.SelectAll();
    b.wa.OnChange = refuse;
    EXPECT_THROW(b.wa.AlignSelection(0), Exception);
    EXPECT_FALSE(b.wa.Updating());

    // A refused change while a table is added: no new box, the selection as before.
    b.schema.AddTable(QStringLiteral("e"), {{QStringLiteral("id"), QStringLiteral("int"), true}});
    b.wa.ClearSelection();
    b.wa.Selection = {c};
    c->SetSelected(true);
    EXPECT_THROW(b.wa.AddTable(QStringLiteral("e")), Exception);
    EXPECT_EQ(b.wa.ObjectCount(), 2);
    EXPECT_EQ(b.wa.Selection, Boxes({c}));
    EXPECT_TRUE(c->Selected());
    EXPECT_FALSE(a->Selected());

    // A refused drop of the selection closes nothing.
    b.wa.OnChange = nullptr;
    b.wa.OnDropObjectList = refuse;
    b.wa.SelectAll();
    EXPECT_THROW(b.wa.DropSelected(), Exception);
    QCoreApplication::processEvents();
    EXPECT_EQ(b.wa.ObjectCount(), 2);
    EXPECT_EQ(b.wa.SelectedCount(), 2);
}
