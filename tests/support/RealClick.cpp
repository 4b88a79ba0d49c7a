#include "tests/support/RealClick.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QPointer>
#include <QTest>
#include <QWidget>
#include <QWindow>

void RealClick(QWidget *Target, const QPoint &Pos, Qt::MouseButton Button, Qt::KeyboardModifiers Modifiers)
{
    QWidget *top = Target->window();
    top->show();
    QWindow *window = top->windowHandle();
    if (!window)
        return;
    // What the activation sets off may close and free the window (the click then lands nowhere).
    const QPointer<QWindow> alive(window);
    const QPoint global = Target->mapToGlobal(Pos);
    const QPoint at = window->mapFromGlobal(global);
    // The pointer comes into the window, then onto the point with no button down.
    QEnterEvent enter(at, at, global);
    QCoreApplication::sendEvent(window, &enter);
    QTest::mouseMove(window, at);
    // A click on an inactive window activates it (click to focus) before the press arrives.
    if (!top->isActiveWindow()) {
        top->activateWindow();
        (void)QTest::qWaitFor([&] { return !alive || alive->isActive(); });
        if (!alive)
            return;
    }
    QTest::mousePress(window, Button, Modifiers, at);
    if (alive)
        QTest::mouseRelease(window, Button, Modifiers, at);
    QCoreApplication::processEvents();
}

void ActivateOtherWindow()
{
    static QWidget *other = [] {
        auto *w = new QWidget;
        w->setObjectName(QStringLiteral("OtherWindow"));
        w->setWindowTitle(QStringLiteral("Another window"));
        w->resize(120, 80);
        return w;
    }();
    other->show();
    other->activateWindow();
    (void)QTest::qWaitForWindowActive(other);
}
