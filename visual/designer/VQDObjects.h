#pragma once

// The objects drawn on the designer's work area. They are plain objects, not widgets: each paints
// itself with the work area's painter in diagram units, answers hit tests with a hit code, reacts
// to the mouse and key events the work area forwards, fills the work area's context menu, and
// reports moves and size changes back to the work area.
//
// TvQDFloatObject is any object (links too), TvQDPlotObject one with a rectangle and a selection
// state, TvQDListPlotObject a box with a caption bar and an item list below it (the base of the
// table boxes).
//
// Hit codes of a list object: 0 outside; 1 left, 2 top, 3 right, 4 bottom edge, 5 top-left,
// 6 bottom-left, 7 top-right, 8 bottom-right corner (the resize zones); 9 caption; 12 close button;
// 13 icon; and the list's codes: 10 rows, 14-23 scroll-bar parts, 24 header column, 25 header column
// divider.

#include <QBitmap>
#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>

#include <memory>

class QMenu;
class QPainter;
class QWidget;
class TvQDEditorWatch;
class TvQDLink;
class TvQDList;
class TvQDWorkArea;
struct TvQDPicture;

namespace vqd {
inline constexpr int htNone = 0;
inline constexpr int htLeft = 1;
inline constexpr int htTop = 2;
inline constexpr int htRight = 3;
inline constexpr int htBottom = 4;
inline constexpr int htTopLeft = 5;
inline constexpr int htBottomLeft = 6;
inline constexpr int htTopRight = 7;
inline constexpr int htBottomRight = 8;
inline constexpr int htCaption = 9;
inline constexpr int htRows = 10;
inline constexpr int htCloseButton = 12;
inline constexpr int htIcon = 13;
inline constexpr int htUpArrow = 14;
inline constexpr int htDownArrow = 15;
inline constexpr int htLeftArrow = 16;
inline constexpr int htRightArrow = 17;
inline constexpr int htPageUp = 18;
inline constexpr int htPageDown = 19;
inline constexpr int htPageLeft = 20;
inline constexpr int htPageRight = 21;
inline constexpr int htHThumb = 22;
inline constexpr int htVThumb = 23;
inline constexpr int htHeaderColumn = 24;
inline constexpr int htHeaderDivider = 25;

// Caption button states and buttons.
inline constexpr int bsPressed = 0;
inline constexpr int bsNormal = 1;
inline constexpr int bsHot = 2;
inline constexpr int btnIcon = 0;
inline constexpr int btnClose = 1;
} // namespace vqd

// A mouse event as the work area forwards it: Pos in diagram units; Handled is set by the object
// that took it.
struct TvQDMouseMsg {
    QPoint Pos;
    Qt::MouseButtons Buttons = Qt::NoButton;
    Qt::KeyboardModifiers Modifiers = Qt::NoModifier;
    bool Handled = false;
};

class TvQDFloatObject
{
public:
    // WorkArea is the owner; it must not be null.
    explicit TvQDFloatObject(TvQDWorkArea *WorkArea);
    virtual ~TvQDFloatObject();
    TvQDFloatObject(const TvQDFloatObject &) = delete;
    TvQDFloatObject &operator=(const TvQDFloatObject &) = delete;

    TvQDWorkArea *WorkArea() const { return m_workArea; }
    const QString &Name() const { return m_name; }
    // Unique among the objects of the program's run: queued calls name an object by it, since an
    // address can be taken by a new object once the old one is freed.
    quint64 Serial() const { return m_serial; }

    virtual QString GetHint() const { return {}; }
    // Stores the name when it differs.
    virtual void SetName(const QString &Value);
    virtual void Paint(QPainter &DC) = 0;
    virtual void DropObject() = 0;
    // Raises the work area's OnEditObject with the object.
    virtual void Edit();
    virtual void Refresh() {}
    // The object as a link, nullptr for anything else: cheaper than a dynamic_cast where every
    // link of a large diagram is looked at for each box moved.
    virtual TvQDLink *AsLink() { return nullptr; }
    // The hit code of the diagram point P, 0 when not hit.
    virtual int HitTest(const QPoint &P) = 0;
    virtual void DblClick(TvQDMouseMsg &Msg, int Hit);
    virtual void KeyDown(int &Key, Qt::KeyboardModifiers Shift) = 0;
    virtual void KeyUp(int &Key, Qt::KeyboardModifiers Shift);
    virtual void MouseLeave(TvQDMouseMsg &Msg, int Hit) = 0;
    virtual void MouseDown(TvQDMouseMsg &Msg, int Hit) = 0;
    virtual void MouseMove(TvQDMouseMsg &Msg, int Hit) = 0;
    virtual void MouseUp(TvQDMouseMsg &Msg, int Hit) = 0;
    // On the caption (hit 9) the work area gets a left press and release at the point (X, Y in
    // diagram units), so that the box is selected before its menu shows.
    virtual void FillMenu(QMenu *Menu, int X, int Y, int Hit);

    // The window that edits the object. A new window's own close handling runs first when it
    // closes; then the object refreshes and lets the window go. Destruction lets it go too.
    QWidget *EditorWindow() const { return m_editorWindow; }
    void SetEditorWindow(QWidget *Form);

protected:
    // A left press and release at the diagram point P sent to the work area, with Ctrl held when
    // asked (the work area's mouse handling decides what they select).
    void SendClick(const QPoint &P, bool Ctrl);

private:
    friend class TvQDEditorWatch;
    void EditorClosed();

    TvQDWorkArea *m_workArea;
    quint64 m_serial;
    QString m_name;
    QPointer<QWidget> m_editorWindow;
    std::unique_ptr<TvQDEditorWatch> m_editorWatch;
};

class TvQDPlotObject : public TvQDFloatObject
{
public:
    explicit TvQDPlotObject(TvQDWorkArea *WorkArea);

    bool Selected() const { return m_selected; }
    int Left() const { return m_left; }
    int Top() const { return m_top; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }

    // Invalidates the object's area.
    void Refresh() override;
    // Hit 9: Edit; any other: handled.
    void DblClick(TvQDMouseMsg &Msg, int Hit) override;
    void MouseDown(TvQDMouseMsg &Msg, int Hit) override;
    void MouseMove(TvQDMouseMsg &Msg, int Hit) override;
    void MouseUp(TvQDMouseMsg &Msg, int Hit) override;

    // (Left, Top, Left + Width, Top + GetHeight) in diagram units.
    virtual QRect GetBounds() const;
    // Box-relative rectangles of the caption text and of the list area.
    virtual QRect GetCaptionRect() const = 0;
    virtual QRect GetClientRect() const = 0;
    virtual int GetHeight() const { return m_height; }
    virtual void SetLeft(int X);
    virtual void SetTop(int Y);
    virtual void SetHeight(int H);
    virtual void SetWidth(int W);
    virtual void SetSelected(bool Value);
    virtual void SizeChanged() {}
    virtual QRect GetContentRect(bool Whole) const = 0;
    // DX, DY in window pixels.
    virtual void MoveBy(int DX, int DY) = 0;
    virtual void ResizeLeft(int D) = 0;
    virtual void ResizeTop(int D) = 0;

protected:
    bool m_selected = false;
    int m_left = 0;
    int m_top = 0;
    int m_width = 100;
    int m_height = 100;
};

class TvQDListPlotObject : public TvQDPlotObject
{
public:
    explicit TvQDListPlotObject(TvQDWorkArea *WorkArea);
    ~TvQDListPlotObject() override;

    // Sizes taken from the work area's fonts at creation.
    quint16 RowHeight() const { return m_rowHeight; }
    quint16 CaptionHeight() const { return m_captionHeight; }
    int ButtonWidth() const { return 20; }
    int Border() const { return 2; }
    int Margin() const { return 2; }
    // The caption button held down: -1 none, 0 icon, 1 close button.
    int PressedButton() const { return m_pressedButton; }
    // The state a caption button is drawn in (vqd::bsPressed, bsNormal, bsHot).
    int ButtonState(int Button) const { return m_buttonState[Button == vqd::btnClose ? 1 : 0]; }
    bool AutoSize() const { return m_autoSize; }
    int SavedHeight() const { return m_savedHeight; }
    // The item list, made by CreateList on first use (then its header by CreateHeader).
    TvQDList *List() const;
    // The list's display mode: 0 caption only, 1 short, 2 full.
    int DisplayMode() const;

    void SetName(const QString &Value) override;
    void Paint(QPainter &DC) override;
    // When the work area allows it: Close.
    void DropObject() override;
    void Refresh() override;
    int HitTest(const QPoint &P) override;
    void DblClick(TvQDMouseMsg &Msg, int Hit) override;
    void KeyDown(int &Key, Qt::KeyboardModifiers Shift) override;
    void MouseLeave(TvQDMouseMsg &Msg, int Hit) override;
    void MouseDown(TvQDMouseMsg &Msg, int Hit) override;
    void MouseMove(TvQDMouseMsg &Msg, int Hit) override;
    void MouseUp(TvQDMouseMsg &Msg, int Hit) override;
    void FillMenu(QMenu *Menu, int X, int Y, int Hit) override;
    QRect GetCaptionRect() const override;
    QRect GetClientRect() const override;
    // Height in modes 1 and 2, CaptionHeight in mode 0.
    int GetHeight() const override;
    void SetLeft(int X) override;
    void SetTop(int Y) override;
    // At least CaptionHeight + 2 x Border + Margin + RowHeight (two rows' height when the list has
    // two or more rows). In mode 0 the height to restore (SavedHeight) takes the value.
    void SetHeight(int H) override;
    // At least CaptionHeight + ButtonWidth + 20.
    void SetWidth(int W) override;
    // Selecting brings the box to the front.
    void SetSelected(bool Value) override;
    void SizeChanged() override;
    QRect GetContentRect(bool Whole) const override;
    void MoveBy(int DX, int DY) override;
    void ResizeLeft(int D) override;
    void ResizeTop(int D) override;

    virtual TvQDList *CreateList() = 0;
    virtual QString GetCaption() const { return Name(); }
    // The icon button's picture and its mask.
    virtual QImage GetIconBitmap() const = 0;
    virtual QBitmap GetIconMask() const = 0;
    virtual void SetDisplayMode(int Mode);
    // Queues the box's removal from the diagram.
    virtual void Close();
    // Fits the box to its contents.
    virtual void TuneSize();
    // The height at which the box shows every row of its list (in its display mode 1 or 2).
    int FittedHeight() const;

    void SetAutoSize(bool Value);
    // The work area's object menu, emptied and filled with the display modes, "Tune size",
    // "Auto size" and "Close", shown at the box's bottom-left caption corner.
    void ShowObjectMenu();
    // Draws a caption button's bevel in State; with Picture also its picture.
    void DrawCaptionButton(QPainter &DC, int State, int Button, const QRect &Rect, bool Picture);
    // The cursor position in the box's own coordinates.
    QPoint GetMousePos() const;

    // Box-relative rectangles of the icon and of the close button.
    QRect IconRect() const;
    QRect CloseButtonRect() const;

protected:
    // Converts pixels to diagram units at the work area's zoom, rounded to nearest.
    int PixelsToUnits(int Pixels) const;
    // Moves the box by diagram units, kept at or right of and below the origin.
    void MoveUnits(int DX, int DY);
    // Invalidates the box's rectangle (grown by one unit on each side).
    void InvalidateBox() const;
    void SetButtonState(int Button, int State);
    int MinWidth() const { return m_captionHeight + ButtonWidth() + 20; }
    int MinHeight() const;

    bool m_autoSize = false;
    int m_savedHeight = 100;

private:
    quint16 m_rowHeight;
    quint16 m_captionHeight;
    int m_pressedButton = -1;
    int m_buttonState[2] = {vqd::bsNormal, vqd::bsNormal};
    mutable std::unique_ptr<TvQDList> m_list;
};
