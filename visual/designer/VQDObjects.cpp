/*
 * Implements the boxes of the designer's diagram: geometry, hit testing, painting, input, menus
 * and the watch on an editor window. Each event arrives with a hit code; a box handles its two
 * caption buttons itself and passes other presses, moves and releases to its list in box-relative
 * coordinates. Moves and resizes limit the change first, invalidate the old rectangle, store the
 * values, invalidate the new rectangle and then tell the work area. The saved height keeps the
 * size to return to while only the caption shows.
 */
#include "visual/designer/VQDObjects.h"

#include "visual/designer/VQDDraw.h"
#include "visual/designer/VQDLists.h"
#include "visual/designer/VQDWorkArea.h"
#include "visual/querybuilder/QBUtils.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace {
// A rectangle given by its edges (right and bottom exclusive).
QRect Edges(int L, int T, int R, int B)
{
    return QRect(L, T, R - L, B - T);
}

bool IsButtonHit(int Hit)
{
    return Hit == vqd::htCloseButton || Hit == vqd::htIcon;
}
} // namespace

// Watches an editor window for its close: the window's own handling runs first, then the object
// is told when the window really closes.
class TvQDEditorWatch : public QObject
{
public:
    TvQDEditorWatch(TvQDFloatObject *Obj, QWidget *Form) : m_obj(Obj), m_form(Form) { Form->installEventFilter(this); }
    void Detach()
    {
        // The pointer is null once the window has been destroyed, and then there is no filter left
        // to remove.
        if (m_form)
            m_form->removeEventFilter(this);
        // Detach can run while eventFilter is still on the stack; the cleared pointer tells it to
        // leave the object alone.
        m_obj = nullptr;
    }

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        if (Watched != m_form || Event->type() != QEvent::Close || !m_obj)
            return false;
        QPointer<QWidget> form = m_form;
        // The filter comes off before the event is sent again; otherwise sendEvent would enter
        // this function again without end.
        form->removeEventFilter(this);
        QCoreApplication::sendEvent(form, Event);
        // A window that refuses to close ignores the event, and the object must then keep its
        // editor.
        const bool closed = Event->isAccepted();
        // The window's own close handling may have deleted the window or detached this watch, so
        // both are tested again. The filter goes back before EditorClosed, which removes it
        // through Detach.
        if (form && m_obj)
            form->installEventFilter(this);
        if (closed && m_obj)
            m_obj->EditorClosed();
        // The window has already handled the event above, so true keeps Qt from delivering it a
        // second time.
        return true;
    }

private:
    TvQDFloatObject *m_obj;
    QPointer<QWidget> m_form;
};

// ---- any object ----

TvQDFloatObject::TvQDFloatObject(TvQDWorkArea *WorkArea) : m_workArea(WorkArea)
{
    // One counter serves all objects; the first gets 1, so 0 is no object's number.
    static quint64 next = 0;
    m_serial = ++next;
    Q_ASSERT(WorkArea);
}

// The derived parts are already destroyed here, so ForgetObject must not rely on the object's
// virtual methods.
TvQDFloatObject::~TvQDFloatObject()
{
    SetEditorWindow(nullptr);
    m_workArea->ForgetObject(this);
}

void TvQDFloatObject::SetName(const QString &Value)
{
    if (Value != m_name)
        m_name = Value;
}

void TvQDFloatObject::Edit()
{
    m_workArea->DoEditObject(this);
}

void TvQDFloatObject::DblClick(TvQDMouseMsg &, int)
{
    Edit();
}

void TvQDFloatObject::KeyUp(int &, Qt::KeyboardModifiers) {}

void TvQDFloatObject::FillMenu(QMenu *, int X, int Y, int Hit)
{
    if (Hit == vqd::htCaption)
        SendClick(QPoint(X, Y), false);
}

// Both events are sent, not posted, so their handling is finished when this returns and the caller
// can read the resulting state. The release carries NoButton as its held buttons because Qt leaves
// the released button out of that set.
void TvQDFloatObject::SendClick(const QPoint &P, bool Ctrl)
{
    QWidget *target = m_workArea->viewport();
    const QPointF local = m_workArea->Mapping().ToPixels(P);
    const QPointF global = target->mapToGlobal(local);
    const Qt::KeyboardModifiers mods = Ctrl ? Qt::ControlModifier : Qt::NoModifier;
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, mods);
    QCoreApplication::sendEvent(target, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, mods);
    QCoreApplication::sendEvent(target, &release);
}

void TvQDFloatObject::SetEditorWindow(QWidget *Form)
{
    if (Form == m_editorWindow)
        return;
    if (m_editorWatch) {
        // Let the previous window go; the watch may be inside its own event handling.
        m_editorWatch->Detach();
        m_editorWatch.release()->deleteLater();
    }
    m_editorWindow = Form;
    if (Form)
        m_editorWatch = std::make_unique<TvQDEditorWatch>(this, Form);
}

void TvQDFloatObject::EditorClosed()
{
    // Refresh is virtual: for a list box it reloads the list as well as repainting.
    Refresh();
    SetEditorWindow(nullptr);
}

// ---- objects with a rectangle ----

TvQDPlotObject::TvQDPlotObject(TvQDWorkArea *WorkArea) : TvQDFloatObject(WorkArea) {}

void TvQDPlotObject::Refresh()
{
    WorkArea()->InvalidateDiagramRect(GetBounds());
}

void TvQDPlotObject::DblClick(TvQDMouseMsg &Msg, int Hit)
{
    if (Hit == vqd::htCaption)
        Edit();
    else
        Msg.Handled = true;
}

void TvQDPlotObject::MouseDown(TvQDMouseMsg &Msg, int)
{
    Msg.Handled = true;
}

void TvQDPlotObject::MouseMove(TvQDMouseMsg &Msg, int)
{
    Msg.Handled = true;
}

void TvQDPlotObject::MouseUp(TvQDMouseMsg &Msg, int)
{
    Msg.Handled = true;
}

// The height comes from the virtual GetHeight, not from m_height, so a box that shows only its
// caption also has smaller bounds for painting, invalidation and hit tests.
QRect TvQDPlotObject::GetBounds() const
{
    return QRect(m_left, m_top, m_width, GetHeight());
}

// This setter and the three after it store the value as given, with no limit, repaint or report to
// the work area; the list box overrides them to add these.
void TvQDPlotObject::SetLeft(int X)
{
    m_left = X;
}

void TvQDPlotObject::SetTop(int Y)
{
    m_top = Y;
}

void TvQDPlotObject::SetHeight(int H)
{
    m_height = H;
}

void TvQDPlotObject::SetWidth(int W)
{
    m_width = W;
}

void TvQDPlotObject::SetSelected(bool Value)
{
    m_selected = Value;
}

// ---- boxes with a list ----

TvQDListPlotObject::TvQDListPlotObject(TvQDWorkArea *WorkArea)
    : TvQDPlotObject(WorkArea), m_rowHeight(quint16(WorkArea->ItemTextHeight() + 6)),
      m_captionHeight(quint16(WorkArea->ObjectTextHeight() + 4))
{
    m_savedHeight = m_height;
}

// Defined here because the header only forward-declares TvQDList, and the unique_ptr needs the
// complete type to delete it.
TvQDListPlotObject::~TvQDListPlotObject() = default;

TvQDList *TvQDListPlotObject::List() const
{
    // CreateList is pure virtual and cannot be called from the constructor, so the list is made on
    // first use. It is stored before CreateHeader runs, so a call to List from there gets this
    // list and does not start another.
    if (!m_list) {
        auto *self = const_cast<TvQDListPlotObject *>(this);
        m_list.reset(self->CreateList());
        m_list->CreateHeader();
    }
    return m_list.get();
}

int TvQDListPlotObject::DisplayMode() const
{
    return List()->Mode();
}

int TvQDListPlotObject::PixelsToUnits(int Pixels) const
{
    // Halves round away from zero: at zoom 200, 3 pixels give 2 units and -3 give -2. At zoom 300
    // a single pixel gives 0, which the move and resize methods treat as no change.
    return int(std::lround(double(Pixels) * 100.0 / WorkArea()->Zoom()));
}

void TvQDListPlotObject::InvalidateBox() const
{
    // Uses the bounds of the moment, so a change needs one call before it and one after it to
    // repaint both the area left and the area taken.
    WorkArea()->InvalidateDiagramRect(GetBounds().adjusted(-1, -1, 1, 1));
}

int TvQDListPlotObject::MinHeight() const
{
    // With a caption of 20 and rows of 18 the minimum is 20 + 4 + 2 + 18 = 44, or 62 from two rows
    // on. An empty list still gets room for one row.
    const int rows = List()->Count() >= 2 ? 2 : 1;
    return m_captionHeight + 2 * Border() + Margin() + rows * m_rowHeight;
}

void TvQDListPlotObject::SetName(const QString &Value)
{
    TvQDPlotObject::SetName(Value);
    // The list is reloaded even when the name did not change.
    List()->Reload();
}

void TvQDListPlotObject::DropObject()
{
    if (WorkArea()->DoDropObject(this))
        Close();
}

void TvQDListPlotObject::Refresh()
{
    List()->Reload();
    TvQDPlotObject::Refresh();
}

// ---- geometry ----

int TvQDListPlotObject::GetHeight() const
{
    return DisplayMode() != 0 ? m_height : m_captionHeight;
}

QRect TvQDListPlotObject::GetCaptionRect() const
{
    // Printed boxes have no buttons, so the text takes their room. For a width of 100 and a
    // caption height of 20 the text runs from 22 to 76 on screen and from 2 to 96 in print.
    const bool printing = WorkArea()->Printing;
    const int left = Border() + (printing ? 0 : m_captionHeight);
    const int right = m_width - Border() - Margin() - (printing ? 0 : ButtonWidth());
    return Edges(left, Border(), right, m_captionHeight - Border());
}

QRect TvQDListPlotObject::GetClientRect() const
{
    return Edges(Border() + Margin(), m_captionHeight + Margin(), m_width - Border() - Margin(),
                 m_height - Border() - Margin());
}

QRect TvQDListPlotObject::IconRect() const
{
    return Edges(Border() + 1, Border() + 1, m_captionHeight - Border() + 1, m_captionHeight - Border());
}

QRect TvQDListPlotObject::CloseButtonRect() const
{
    // With a width of 100 and a caption height of 20, right is 94 and the button spans 77 to 94
    // across and 4 to 17 down.
    const int right = m_width - Border() - Margin() - 2;
    return Edges(right - ButtonWidth() + 3, Border() + 2, right, m_captionHeight + Border() - Margin() - 3);
}

QRect TvQDListPlotObject::GetContentRect(bool Whole) const
{
    const QRect bounds = GetBounds();
    int left = bounds.left();
    int right = bounds.left() + bounds.width();
    const int top = bounds.top() + Border();
    const int bottom = top + m_captionHeight - 2 * Border();
    // An empty caption is measured as one space, the same text Paint draws for it.
    QString caption = GetCaption();
    if (caption.isEmpty())
        caption = QStringLiteral(" ");
    const int w = QFontMetrics(WorkArea()->ObjectFontHandle(), WorkArea()->viewport()).horizontalAdvance(caption);
    const QRect cap = GetCaptionRect();
    const int capRight = cap.left() + cap.width();
    if (!Whole) {
        left = cap.left();
        right = left + w + 2;
    } else {
        // Swaps the present width of the caption area for the text's width plus 2. A box at 0 with
        // width 100, caption area 22 to 76 and text 60 wide gives 100 - 76 + 22 + 62 = 108, and at
        // that width the caption area is exactly 62.
        right = right - capRight + cap.left() + w + 2;
    }
    return Edges(left, top, right, bottom);
}

int TvQDListPlotObject::HitTest(const QPoint &P)
{
    const QRect bounds = GetBounds();
    if (!bounds.contains(P))
        return vqd::htNone;
    const int x = P.x();
    const int y = P.y();
    // A box that shows only its caption or sizes itself has no resize zones, so its borders answer
    // as caption, buttons or list.
    if (DisplayMode() != 0 && !m_autoSize) {
        // The bounds test above also limits these zones: a box at 0 with width 100 has its left
        // zone at 0 to 3 and its right zone at 97 to 99.
        const bool left = x >= m_left && x < m_left + 4;
        const bool right = x > m_left + m_width - 4 && x <= m_left + m_width;
        const bool top = y >= m_top && y < m_top + 4;
        const bool bottom = y > m_top + m_height - 4 && y <= m_top + m_height;
        // A corner point satisfies both of its edges, so each corner must be tested before the
        // single edges.
        if (left && top)
            return vqd::htTopLeft;
        if (left && bottom)
            return vqd::htBottomLeft;
        if (left)
            return vqd::htLeft;
        if (right && top)
            return vqd::htTopRight;
        if (right && bottom)
            return vqd::htBottomRight;
        if (right)
            return vqd::htRight;
        if (top)
            return vqd::htTop;
        if (bottom)
            return vqd::htBottom;
    }
    // The button rectangles and the list work from the box's top-left corner.
    const QPoint local = P - QPoint(m_left, m_top);
    if (y < m_top + m_captionHeight) {
        if (CloseButtonRect().contains(local))
            return vqd::htCloseButton;
        if (IconRect().contains(local))
            return vqd::htIcon;
        return vqd::htCaption;
    }
    // Reached only with the list shown, because in mode 0 the bounds end with the caption.
    return List()->HitTest(local);
}

// ---- painting ----

void TvQDListPlotObject::Paint(QPainter &DC)
{
    TvQDWorkArea *wa = WorkArea();
    const QRect bounds = GetBounds();
    // Boxes outside the clip are skipped, except while DrawingAll is set, when the clip is not
    // consulted.
    if (!wa->DrawingAll && DC.hasClipping() && !DC.clipBoundingRect().intersects(QRectF(bounds)))
        return;
    // During an outline drag a selected box is just a frame. Its pen of width 0 stays one pixel
    // wide at any zoom.
    if (wa->DragOutline() && m_selected) {
        DC.save();
        DC.setPen(QPen(QColor(128, 128, 128), 0));
        DC.setBrush(Qt::NoBrush);
        DC.drawRect(bounds.adjusted(0, 0, -1, -1));
        DC.restore();
        return;
    }
    const TvQDWorkAreaOptions *o = wa->Options();
    const bool printing = wa->Printing;
    const bool listShown = DisplayMode() != 0;
    // From here to the restore the origin is the box's corner, and the list is painted under the
    // same translation.
    DC.save();
    DC.translate(m_left, m_top);
    DC.setFont(wa->ObjectFontHandle());

    const QColor captionColor =
        printing ? QColor(Qt::white) : ColorToQColor(m_selected ? o->ObjectActiveColor : o->ObjectColor);
    DC.fillRect(QRect(0, 0, m_width, m_captionHeight), captionColor);

    const QRect frame(0, 0, m_width, listShown ? m_height : m_captionHeight);
    if (printing) {
        DC.save();
        DC.setPen(QPen(Qt::black, 0));
        DC.setBrush(Qt::NoBrush);
        DC.drawRect(frame.adjusted(1, 1, -2, -2));
        const int lineY = m_captionHeight - Border();
        DC.drawLine(1, lineY, m_width - 2, lineY);
        DC.restore();
    } else {
        DrawBorderEdge(DC, frame, o->ObjectBorder, o->Flat);
        if (listShown)
            DrawSunkenEdge(DC, Edges(Border(), m_captionHeight, m_width - Border(), m_height - Border()));
    }

    QString caption = GetCaption();
    if (caption.isEmpty())
        caption = QStringLiteral(" ");
    const QRect capRect = GetCaptionRect();
    DC.setPen(ColorToQColor(m_selected ? o->ObjectActiveFontColor : o->ObjectFontColor));
    // The text is shortened with an ellipsis to fit between the buttons.
    DC.drawText(capRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                DC.fontMetrics().elidedText(caption, Qt::ElideRight, std::max(0, capRect.width())));

    if (!printing) {
        DrawCaptionButton(DC, m_buttonState[1], vqd::btnClose, CloseButtonRect(), true);
        DrawCaptionButton(DC, m_buttonState[0], vqd::btnIcon, IconRect(), true);
    }
    if (listShown)
        List()->Paint(DC);
    DC.restore();
}

void TvQDListPlotObject::DrawCaptionButton(QPainter &DC, int State, int Button, const QRect &Rect, bool Picture)
{
    const QColor white(255, 255, 255);
    const QColor grey(128, 128, 128);
    const QColor black(0, 0, 0);
    // Unless FlatCaptionBtns is set, a normal button gets the same colours as a hot one; with it,
    // both bevel colours are grey and the hot state stands out.
    switch (State) {
    case vqd::bsPressed: DrawBevel(DC, Rect, black, white); break;
    case vqd::bsHot: DrawBevel(DC, Rect, white, grey); break;
    default: DrawBevel(DC, Rect, WorkArea()->Options()->FlatCaptionBtns ? grey : white, grey); break;
    }
    if (!Picture)
        return;
    QImage image;
    QBitmap mask;
    if (Button == vqd::btnClose) {
        image = WorkArea()->ButtonsPicture().Image;
        mask = WorkArea()->ButtonsPicture().Mask;
    } else {
        image = GetIconBitmap();
        mask = GetIconMask();
    }
    // A button with no picture keeps just its bevel.
    if (image.isNull())
        return;
    const int x = Rect.left() + (Rect.width() - image.width()) / 2;
    const int y = Rect.top() + (Rect.height() - image.height()) / 2;
    if (mask.isNull())
        DC.drawImage(QPoint(x, y), image);
    else
        DrawTransparentBitmap(DC, x, y, image.width(), image.height(), image, 0, 0, mask, 0, 0);
}

void TvQDListPlotObject::SetButtonState(int Button, int State)
{
    int &slot = m_buttonState[Button == vqd::btnClose ? 1 : 0];
    // Mouse moves call this over and over, so only a real change of state causes a repaint.
    if (slot == State)
        return;
    slot = State;
    const QRect r = Button == vqd::btnClose ? CloseButtonRect() : IconRect();
    WorkArea()->InvalidateDiagramRect(r.translated(m_left, m_top), 1);
}

// ---- mouse ----

void TvQDListPlotObject::MouseDown(TvQDMouseMsg &Msg, int Hit)
{
    // A press on a button is only remembered here; MouseUp decides whether it counts. Any other
    // press goes to the list as a copy, so what the list writes into the message does not reach
    // the caller.
    if (IsButtonHit(Hit)) {
        m_pressedButton = Hit == vqd::htCloseButton ? vqd::btnClose : vqd::btnIcon;
        SetButtonState(m_pressedButton, vqd::bsPressed);
    } else {
        TvQDMouseMsg local = Msg;
        local.Pos -= QPoint(m_left, m_top);
        List()->MouseDown(local, Hit);
    }
    Msg.Handled = true;
}

void TvQDListPlotObject::MouseMove(TvQDMouseMsg &Msg, int Hit)
{
    // While a button is held the moves keep the code of the press; the button under the mouse
    // decides how the caption buttons look.
    const int over = IsButtonHit(Hit) ? HitTest(Msg.Pos) : Hit;
    if (IsButtonHit(Hit) || m_pressedButton >= 0) {
        for (int button : {vqd::btnIcon, vqd::btnClose}) {
            const int code = button == vqd::btnClose ? vqd::htCloseButton : vqd::htIcon;
            int state = vqd::bsNormal;
            // The held button looks pressed only while the mouse is over it: dragging off shows it
            // normal, and coming back presses it again. The hot look needs no button held and a
            // selected box.
            if (over == code && m_pressedButton == button)
                state = vqd::bsPressed;
            else if (over == code && m_pressedButton < 0 && m_selected)
                state = vqd::bsHot;
            SetButtonState(button, state);
        }
    } else {
        TvQDMouseMsg local = Msg;
        local.Pos -= QPoint(m_left, m_top);
        List()->MouseMove(local, Hit);
    }
    Msg.Handled = true;
}

void TvQDListPlotObject::MouseLeave(TvQDMouseMsg &Msg, int Hit)
{
    // Only the look is reset; m_pressedButton stays set, so the release still ends the press.
    if (IsButtonHit(Hit))
        SetButtonState(Hit == vqd::htCloseButton ? vqd::btnClose : vqd::btnIcon, vqd::bsNormal);
    Msg.Handled = true;
}

void TvQDListPlotObject::MouseUp(TvQDMouseMsg &Msg, int Hit)
{
    Msg.Handled = true;
    if (m_pressedButton >= 0) {
        const int pressed = m_pressedButton;
        // Cleared before the action runs, so neither Close nor the menu starts with a button still
        // held.
        m_pressedButton = -1;
        SetButtonState(pressed, vqd::bsNormal);
        const int code = pressed == vqd::btnClose ? vqd::htCloseButton : vqd::htIcon;
        // The hit is worked out afresh from the position because Hit may still be the code of the
        // press. Letting go away from the button cancels the action.
        if (HitTest(Msg.Pos) != code)
            return;
        if (pressed == vqd::btnClose)
            Close();
        else
            ShowObjectMenu();
        return;
    }
    TvQDMouseMsg local = Msg;
    local.Pos -= QPoint(m_left, m_top);
    List()->MouseUp(local, Hit);
}

void TvQDListPlotObject::DblClick(TvQDMouseMsg &Msg, int Hit)
{
    // Rows and the icon are taken first, since the base class would do no more than mark them
    // handled.
    if (Hit == vqd::htRows)
        List()->EditItem();
    else if (Hit == vqd::htIcon)
        Close();
    else
        TvQDPlotObject::DblClick(Msg, Hit);
}

// ---- keys and menus ----

void TvQDListPlotObject::KeyDown(int &Key, Qt::KeyboardModifiers Shift)
{
    const bool shift = Shift & Qt::ShiftModifier;
    const bool ctrl = Shift & Qt::ControlModifier;
    switch (Key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (shift)
            Edit();
        else
            List()->EditItem();
        return;
    // Delete has three meanings: alone it closes the box, with Shift it asks the work area and
    // closes only if allowed, and with Ctrl it drops the focused item, if there is one. Shift wins
    // when both are held.
    case Qt::Key_Delete:
        if (shift)
            DropObject();
        else if (ctrl) {
            if (List()->FocusedItem())
                List()->DropItem();
        } else
            Close();
        return;
    case Qt::Key_Insert: List()->AddItem(); return;
    case Qt::Key_F5: Refresh(); return;
    case Qt::Key_T:
        if (shift) {
            TuneSize();
            return;
        }
        break;
    case Qt::Key_S:
        if (shift) {
            SetAutoSize(!m_autoSize);
            return;
        }
        break;
    default: break;
    }
    // The list gets every key not taken above, including T and S without Shift.
    List()->KeyDown(Key, Shift);
}

void TvQDListPlotObject::FillMenu(QMenu *Menu, int X, int Y, int Hit)
{
    if (Hit != vqd::htRows) {
        TvQDPlotObject::FillMenu(Menu, X, Y, Hit);
        return;
    }
    TvQDList *list = List();
    const TvQDListItem *under = list->ItemAtPoint(X - m_left, Y - m_top);
    // The click goes out before FocusedItem is read below, so the menu reflects the state after
    // it. Ctrl is held only when the row under the mouse was already selected; on empty space
    // there is no row and the click is plain.
    SendClick(QPoint(X, Y), under && under->Selected());
    QAction *visible = Menu->addAction(QStringLiteral("Visible"));
    visible->setCheckable(true);
    TvQDListItem *focused = list->FocusedItem();
    visible->setEnabled(focused);
    visible->setChecked(focused && focused->Visible());
    QPointer<TvQDWorkArea> wa = WorkArea();
    QObject::connect(visible, &QAction::triggered, visible, [wa, this, focused](bool checked) {
        // The order matters: List may be called only once the work area is known to exist and to
        // hold this box, and the row is used only if it is still in the list.
        if (wa && wa->Tables.contains(this) && List()->IndexOf(focused) >= 0)
            focused->SetVisible(checked);
    });
}

void TvQDListPlotObject::ShowObjectMenu()
{
    TvQDWorkArea *wa = WorkArea();
    QMenu *menu = wa->ObjectMenu();
    // The work area's menu is filled anew for each showing. Clearing it deletes the actions it
    // owns, and their connections end with them because each action is also the context of its own
    // connection.
    menu->clear();
    QPointer<TvQDWorkArea> guard = wa;
    // The menu outlives a box that is closed meanwhile: each command checks that it is still there.
    auto alive = [guard, this] { return guard && guard->Tables.contains(this); };
    auto *modes = new QActionGroup(menu);
    const QString captions[] = {QStringLiteral("Caption only"), QStringLiteral("Short"), QStringLiteral("Full")};
    // The loop index is the display mode itself, so the captions must stay in the order 0, 1, 2.
    for (int mode = 0; mode < 3; ++mode) {
        QAction *a = menu->addAction(captions[mode]);
        a->setCheckable(true);
        a->setChecked(DisplayMode() == mode);
        modes->addAction(a);
        QObject::connect(a, &QAction::triggered, a, [alive, this, mode] {
            if (alive())
                SetDisplayMode(mode);
        });
    }
    menu->addSeparator();
    QAction *tune = menu->addAction(QStringLiteral("Tune size"));
    // The shortcuts shown in this menu repeat the keys that KeyDown handles, so a change to one
    // needs a change to the other.
    tune->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_T));
    tune->setEnabled(!m_autoSize);
    QObject::connect(tune, &QAction::triggered, tune, [alive, this] {
        if (alive())
            TuneSize();
    });
    QAction *autoSize = menu->addAction(QStringLiteral("Auto size"));
    autoSize->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_S));
    autoSize->setCheckable(true);
    autoSize->setChecked(m_autoSize);
    QObject::connect(autoSize, &QAction::triggered, autoSize, [alive, this](bool checked) {
        if (alive())
            SetAutoSize(checked);
    });
    menu->addSeparator();
    QAction *close = menu->addAction(QStringLiteral("Close"));
    close->setShortcut(QKeySequence(Qt::Key_Delete));
    QObject::connect(close, &QAction::triggered, close, [alive, this] {
        if (alive())
            Close();
    });
    // Close is also what a double click on the icon does.
    menu->setDefaultAction(close);
    const QPoint corner = wa->Mapping().ToPixels(QPoint(m_left, m_top + m_captionHeight));
    // popup returns at once, so the commands run after this method has ended.
    menu->popup(wa->viewport()->mapToGlobal(corner));
}

QPoint TvQDListPlotObject::GetMousePos() const
{
    const TvQDWorkArea *wa = WorkArea();
    const QPoint p = wa->viewport()->mapFromGlobal(QCursor::pos());
    // MouseToDiagram is the truncating conversion, so the point agrees with the positions read by
    // the mouse handlers. It can lie outside the box and be negative.
    return wa->Mapping().MouseToDiagram(p) - QPoint(m_left, m_top);
}

// ---- moving and sizing ----

void TvQDListPlotObject::SetLeft(int X)
{
    if (X < 0)
        X = 0;
    // In units, not through window pixels: at a zoom other than 100 the pixel round trip would
    // land a unit off, and a loaded or arranged diagram would drift.
    MoveUnits(X - m_left, 0);
}

void TvQDListPlotObject::SetTop(int Y)
{
    if (Y < 0)
        Y = 0;
    MoveUnits(0, Y - m_top);
}

void TvQDListPlotObject::MoveBy(int DX, int DY)
{
    MoveUnits(PixelsToUnits(DX), PixelsToUnits(DY));
}

void TvQDListPlotObject::MoveUnits(int dx, int dy)
{
    // The step is cut, not the result, and each axis on its own: with m_left 5, a dx of -8 becomes
    // -5 while dy keeps its value.
    if (m_left + dx < 0)
        dx = -m_left;
    if (m_top + dy < 0)
        dy = -m_top;
    if (dx == 0 && dy == 0)
        return;
    InvalidateBox();
    m_left += dx;
    m_top += dy;
    InvalidateBox();
    // Sent only for a real move, after the new position is stored, so the work area reads the
    // final bounds.
    WorkArea()->ObjectMoved(this);
}

void TvQDListPlotObject::ResizeLeft(int D)
{
    int d = PixelsToUnits(D);
    // A positive step moves the left edge right and narrows the box, while the right edge stays
    // put. With a caption of 20 the least width is 60, so a box 100 wide takes at most 40 of a
    // step of 50.
    if (m_width - d < MinWidth())
        d = m_width - MinWidth();
    // The edge stops at the diagram's origin, as a move does.
    if (m_left + d < 0)
        d = -m_left;
    if (d == 0)
        return;
    InvalidateBox();
    m_left += d;
    m_width -= d;
    InvalidateBox();
    // The scroll bars are brought up to date before the work area hears of the change.
    SizeChanged();
    WorkArea()->ObjectChanged(this);
}

void TvQDListPlotObject::ResizeTop(int D)
{
    int d = PixelsToUnits(D);
    // Dragging the top edge has its own lower limit, not MinHeight: with a caption of 20 it is 80,
    // so a box 100 high takes at most 20 of a step of 30.
    const int minHeight = m_captionHeight + 60;
    if (m_height - d < minHeight)
        d = m_height - minHeight;
    if (m_top + d < 0)
        d = -m_top;
    if (d == 0)
        return;
    InvalidateBox();
    m_top += d;
    m_height -= d;
    if (DisplayMode() != 0)
        m_savedHeight = m_height;
    InvalidateBox();
    SizeChanged();
    WorkArea()->ObjectChanged(this);
}

void TvQDListPlotObject::SetWidth(int W)
{
    // Limited before the comparison, so asking a box of minimum width for still less changes
    // nothing and reports nothing.
    W = std::max(W, MinWidth());
    if (W == m_width)
        return;
    InvalidateBox();
    m_width = W;
    InvalidateBox();
    SizeChanged();
    WorkArea()->ObjectChanged(this);
}

void TvQDListPlotObject::SetHeight(int H)
{
    H = std::max(H, MinHeight());
    if (DisplayMode() == 0) {
        // Only the caption shows: the height waits for the list to come back.
        m_savedHeight = H;
        return;
    }
    if (H == m_height)
        return;
    InvalidateBox();
    m_height = H;
    m_savedHeight = H;
    InvalidateBox();
    SizeChanged();
    WorkArea()->ObjectChanged(this);
}

void TvQDListPlotObject::SetSelected(bool Value)
{
    TvQDPlotObject::SetSelected(Value);
    // Deselecting leaves the stacking order alone; the repaint below follows in both cases.
    if (Value)
        WorkArea()->BringToFront(this);
    InvalidateBox();
}

void TvQDListPlotObject::SizeChanged()
{
    List()->UpdateScrollBars();
}

// ---- display mode and size ----

void TvQDListPlotObject::SetDisplayMode(int Mode)
{
    TvQDList *list = List();
    // The full height returns before SetMode, so the list changes mode with the box at its real
    // size. The collapse below comes last: a box 150 high with a caption of 20 saves 150 and
    // becomes 20, and a later mode 1 or 2 brings 150 back. Asking for mode 0 twice leaves both
    // heights as they were.
    if (list->Mode() == 0)
        m_height = m_savedHeight;
    if (Mode != list->Mode())
        list->SetMode(Mode);
    if (Mode == 0) {
        m_savedHeight = m_height;
        m_height = m_captionHeight;
    }
}

void TvQDListPlotObject::Close()
{
    // The removal is queued, so the key or mouse handler that called this can finish with the box
    // still there.
    WorkArea()->PostCloseObject(this);
}

int TvQDListPlotObject::FittedHeight() const
{
    const TvQDList *list = List();
    // Five rows of 18 under a caption of 20 give 4 + 2 + 20 + 90 = 116, or 132 in full mode.
    const int height = 2 * Border() + Margin() + m_captionHeight + list->Count() * m_rowHeight;
    // The header's row in full mode.
    return list->Mode() == 2 ? height + 16 : height;
}

void TvQDListPlotObject::TuneSize()
{
    TvQDList *list = List();
    // In full mode the columns set the width: a header 200 wide gives 208. Otherwise the caption
    // text does.
    if (list->Mode() == 2)
        SetWidth(list->Header()->TotalWidth() + 2 * (Border() + Margin()));
    else
        SetWidth(GetContentRect(true).width());
    // SetHeight still applies its minimum, so an empty list does not shrink the box to its
    // caption; in mode 0 the result only becomes the saved height.
    SetHeight(FittedHeight());
}

void TvQDListPlotObject::SetAutoSize(bool Value)
{
    m_autoSize = Value;
    // Switching on fits the box at once; switching off keeps the present size and gives the resize
    // zones back in HitTest.
    if (m_autoSize)
        TuneSize();
}
