#pragma once

#include "shell/DBDependF.h"

#include <QWidget>
#include <functional>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class QMainWindow;
class QPlainTextEdit;
class QTreeWidget;
class TBar;
class TBarContainerItem;

// The message pane of a window: its "Height" is the height the pane asks of its bar, kept with
// the window's placement ("paMessage.Height").
class TMessagePane : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int Height READ PaneHeight WRITE SetPaneHeight)
public:
    explicit TMessagePane(QWidget *Parent = nullptr);
    int PaneHeight() const { return m_height; }
    void SetPaneHeight(int Value);
    // Applies the height to whatever holds the pane.
    std::function<void(int Height)> OnHeightChange;

private:
    int m_height = 120;
};

// One of the two resize handles of the message pane. The handle is the separator between the
// window's client area and the dock that holds the message bar; the window shows it only while
// the bar is docked on its side and visible.
class TPaneSplitter : public QObject
{
    Q_OBJECT
public:
    TPaneSplitter(QObject *Owner, const QString &Name, bool Bottom);
    bool Bottom() const { return m_bottom; }
    bool Visible() const { return m_visible; }
    void SetVisible(bool Value) { m_visible = Value; }
    // Its position in the window's bar host (the pixel row where it starts); 3 pixels high.
    int Top() const { return m_top; }
    void SetTop(int Value) { m_top = Value; }
    int Height() const { return 3; }

private:
    bool m_bottom;
    bool m_visible = false;
    int m_top = 0;
};

// A database-bound window with a read-only message pane in a dockable bar ("MessageWindow", top
// or bottom, never floating). Descendants write execution messages, server errors and plans into
// the pane; any text written into it brings a hidden bar back. The pane's height follows the
// splitter rules: a drag is refused while the bar is hidden, and when the tool bar shares the
// dock its extent is taken off the new size.
class TfmChildWithError : public TfmDBDepend
{
    Q_OBJECT
public:
    explicit TfmChildWithError(QWidget *Owner = nullptr);
    ~TfmChildWithError() override;

    TPaneSplitter *spBottom = nullptr;
    TPaneSplitter *spTop = nullptr;
    TMessagePane *paMessage = nullptr;
    QPlainTextEdit *mmMessage = nullptr;
    // The pane's row: pictures go in front of MessageColumn, which holds mmMessage.
    QHBoxLayout *PaneLayout() const;
    QVBoxLayout *MessageColumn = nullptr;
    TBarContainerItem *bccMessage = nullptr;

    // ---- the virtual operations ----
    virtual TBar *GetMessageBar() const;
    virtual void PlaceSplitters();

    // When the message bar is docked: the pane's width := its dock's width - 12.
    void FitMessagePanel();

    void LoadWindowState() override;
    void FormResize() override;

    // The handlers bound in the form (public so that the separator drags and the tests reach
    // them).
    void spTopCanResize(int &NewSize, bool &Accept);
    void spBottomCanResize(int &NewSize, bool &Accept);
    void bmBarVisibleChange(TBar *Bar);
    void bmBarDockingStyleChange(TBar *Bar);
    void mmMessageChange();

    // Drags the separator of a docked message bar to the host row ToY, as the mouse does; False
    // when the drag was refused.
    bool DragSplitter(TPaneSplitter *Splitter, int ToY);

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void canResize(TDockControl *Dock, int &NewSize, bool &Accept);
    void applyPaneHeight(int Height);
    TPaneSplitter *splitterAt(const QPoint &Pos) const;
    QRect separatorRect(const TPaneSplitter *Splitter) const;

    TPaneSplitter *m_dragging = nullptr;
};
