// The in-program drag layer driven by plain mouse events: a press, moves and a release over two
// controls produce the class library's sequence of drag events.
#include "tests/support/TestSupport.h"

#include "platform/classes/DragDrop.h"

#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QWidget>

namespace {

// Pos is in Over's coordinates, yet the event goes to Source, because Qt keeps sending moves to
// the pressed widget while the button is down. The global point is therefore the one thing that
// tells which control lies under the pointer.
void MoveTo(QWidget *Source, QWidget *Over, const QPoint &Pos)
{
    const QPoint global = Over->mapToGlobal(Pos);
    QMouseEvent e(QEvent::MouseMove, Source->mapFromGlobal(global), global, Qt::NoButton, Qt::LeftButton,
                  Qt::NoModifier);
    QApplication::sendEvent(Source, &e);
}

// The handlers capture this, so a fixture must stay where it was built and not be copied. The
// window owns both controls through its layout.
struct Fixture {
    QWidget window;
    QWidget *source;
    QWidget *target;
    TDragControl *from;
    TDragControl *to;
    QStringList log;

    explicit Fixture(bool Accept)
    {
        auto *layout = new QHBoxLayout(&window);
        source = new QWidget;
        target = new QWidget;
        source->setMinimumSize(100, 100);
        target->setMinimumSize(100, 100);
        layout->addWidget(source);
        layout->addWidget(target);
        window.show();
        from = TDragControl::Attach(source);
        to = TDragControl::Attach(target);
        from->DragAutomatic = true;
        from->OnStartDrag = [this](QWidget *) { log << "start"; };
        from->OnEndDrag = [this](QWidget *, QWidget *Target, const QPoint &) {
            log << (Target == target ? "end on target" : "end nowhere");
        };
        to->OnDragOver = [this, Accept](QWidget *, QWidget *Source, const QPoint &, TDragState State, bool &A) {
            // Indexed by the numeric value of TDragState, so the order here must follow that enum.
            static const char *names[] = {"enter", "leave", "move"};
            log << names[int(State)];
            A = Accept && Source == source;
        };
        to->OnDragDrop = [this](QWidget *, QWidget *, const QPoint &Pos) {
            log << QStringLiteral("drop %1,%2").arg(Pos.x()).arg(Pos.y());
        };
    }

    // The first move stays over the source and starts the drag. Moving to (20,20) on the target
    // gives "enter" and (25,25) gives "move". The release adds a last "move" and "leave" before
    // any drop. LeaveFirst puts a trip back over the source in between, for a second "leave" and
    // "enter".
    void Drag(bool LeaveFirst)
    {
        QTest::mousePress(source, Qt::LeftButton, {}, QPoint(10, 10));
        MoveTo(source, source, QPoint(30, 30));
        MoveTo(source, target, QPoint(20, 20));
        MoveTo(source, target, QPoint(25, 25));
        if (LeaveFirst) {
            MoveTo(source, source, QPoint(40, 40));
            MoveTo(source, target, QPoint(30, 30));
        }
        QTest::mouseRelease(source, Qt::LeftButton, {}, source->mapFromGlobal(target->mapToGlobal(QPoint(30, 30))));
    }
};

} // namespace

TEST(DragDrop, PressMovesAndReleaseAcrossTwoControlsRaiseEveryStepInOrder)
{
    Fixture f(true);
    f.Drag(true);
    EXPECT_EQ(f.log, (QStringList{"start", "enter", "move", "leave", "enter", "move", "leave", "drop 30,30",
                                  "end on target"}));
    EXPECT_FALSE(f.from->Dragging());
}

// OnDragOver leaves A false, so the release skips OnDragDrop and OnEndDrag gets a target other
// than the control. The source's cursor must be an arrow again afterwards.
TEST(DragDrop, ARefusedDropEndsWithoutDrop)
{
    Fixture f(false);
    f.Drag(false);
    EXPECT_EQ(f.log, (QStringList{"start", "enter", "move", "move", "leave", "end nowhere"}));
    EXPECT_EQ(f.source->cursor().shape(), Qt::ArrowCursor);
}

TEST(DragDrop, ManualDragStartsOnlyByCode)
{
    Fixture f(true);
    f.from->DragAutomatic = false;
    f.from->DragCursor = QCursor(Qt::CrossCursor);
    QTest::mousePress(f.source, Qt::LeftButton, {}, QPoint(10, 10));
    MoveTo(f.source, f.target, QPoint(20, 20));
    EXPECT_TRUE(f.log.isEmpty());
    // Called with the button still held from the press above, so the next move already belongs to
    // a running drag.
    f.from->BeginDrag();
    MoveTo(f.source, f.target, QPoint(21, 21));
    EXPECT_EQ(f.source->cursor().shape(), Qt::CrossCursor);
    QTest::mouseRelease(f.source, Qt::LeftButton, {}, f.source->mapFromGlobal(f.target->mapToGlobal(QPoint(21, 21))));
    EXPECT_EQ(f.log, (QStringList{"start", "enter", "move", "leave", "drop 21,21", "end on target"}));
}
