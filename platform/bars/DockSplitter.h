#pragma once

#include "platform/bars/Bars.h"

#include <QObject>
#include <QRect>
#include <functional>

// A resize handle on the border between a bar host's client area and one of its docks. The form
// places it (visible only while the bar it sizes is docked there) and decides in OnCanResize what a
// drag does; Qt's own separator on that border is taken over while the handle is visible, so the
// form's rules hold rather than Qt's.
class TDockSplitter : public QObject
{
    Q_OBJECT
public:
    TDockSplitter(TBarManager *Manager, TDockControl *Dock, const QString &Name);

    TDockControl *Dock() const { return m_dock; }
    bool Visible() const { return m_visible; }
    void SetVisible(bool Value) { m_visible = Value; }
    // Where it stands in the host: the pixel row (top and bottom docks) or column (side docks).
    int Position() const { return m_position; }
    void SetPosition(int Value) { m_position = Value; }
    int Top() const { return m_position; }
    int Left() const { return m_position; }
    // Its thickness across the border.
    int Height() const { return 3; }
    int Width() const { return 3; }
    bool Vertical() const;

    // Asked during a drag with the extent the dock would take; Accept false refuses the drag.
    std::function<void(TDockSplitter *Sender, int &NewSize, bool &Accept)> OnCanResize;
    // Asked before a drag starts (the form places its splitters).
    std::function<void(TDockSplitter *Sender)> OnBeforeDrag;

    // Drags it to host coordinate To (a row or a column by its dock) as the mouse does; False when
    // refused or when it is hidden.
    bool DragTo(int To);
    // The border it takes over in the host (empty while hidden).
    QRect SeparatorRect() const;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    TBarManager *m_manager;
    TDockControl *m_dock;
    bool m_visible = false;
    int m_position = 0;
    bool m_dragging = false;
};

// Gives the dock widget of Bar the extent Size across its dock (the height in a top or bottom dock,
// the width in a side dock), its title row included; nothing for a hidden or floating bar.
void SetBarDockExtent(TBar *Bar, int Size);

// A pane's splitter rule: refused (False) while Bar is missing or hidden; with two bars docked in
// Dock the bar takes the extent NewSize less Shared, with Bar alone there NewSize less Alone;
// refused otherwise.
bool ResizeBarInDock(TBar *Bar, TDockControl *Dock, int NewSize, int Shared, int Alone);
