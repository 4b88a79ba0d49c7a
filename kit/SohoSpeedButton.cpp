// The kit's tool button.
#include "kit/SoGraph.h"
#include "kit/SoUtils.h"
#include "kit/SohoBtns.h"
#include "kit/SohoBtnsShared.h"
#include "platform/classes/RunCommand.h"

#include <QEnterEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcutEvent>
#include <QStyle>
#include <QStyleOptionButton>

// Draws a push button and turns mouse and accelerator input into clicked() and, for grouped
// buttons, into a latched down state. A left press goes through press(), which sets m_state and
// m_dragging; mouse moves then adjust m_state, and release() settles it and calls Click().
// paintEvent reads m_state to choose frame, offset and glyph, and brings it into line with the
// enabled state first. Buttons under one parent with the same non-zero group index act as a radio
// group: a change in one reaches the others through notifyGroup() and buttonPressed().
// m_mouseInControl holds the hover state that makes a flat button show its frame.
TsohoSpeedButton::TsohoSpeedButton(QWidget *Parent) : QWidget(Parent), m_glyph(std::make_unique<TButtonGlyph>())
{
    m_glyph->OnChange = [this](TButtonGlyph *) { update(); };
    resize(23, 22);
    // OnMouseMove is raised for every move, not only while a button is held.
    setMouseTracking(true);
    // A click leaves the keyboard focus where it was, so a tool button does not take it from an
    // editor.
    setFocusPolicy(Qt::NoFocus);
}

TsohoSpeedButton::~TsohoSpeedButton()
{
    // The callback captures this, and m_glyph is destroyed only after this body has run. Clearing
    // it keeps a late change from calling update() on a half-destroyed widget.
    m_glyph->OnChange = nullptr;
}

namespace {
// bsDown is a button held by the mouse, bsExclusive one latched down in its group; both are drawn
// sunken.
bool isPushed(TButtonState State)
{
    return State == bsDown || State == bsExclusive;
}

// VCL-style hit test: the bottom row (y = height) still counts as inside.
bool insideButton(const QWidget *Button, const QPoint &Pos)
{
    return Pos.x() >= 0 && Pos.x() < Button->width() && Pos.y() >= 0 && Pos.y() <= Button->height();
}
} // namespace

// ---- Properties ----

void TsohoSpeedButton::SetAlignment(TAlignment Value)
{
    if (StoreChanged(m_alignment, Value))
        update();
}

void TsohoSpeedButton::SetAllowAllUp(bool Value)
{
    // The other buttons of the group copy the new value in buttonPressed(), so setting it on one
    // sets it for the group.
    if (StoreChanged(m_allowAllUp, Value))
        notifyGroup();
}

void TsohoSpeedButton::SetImages(TCustomImageList *Value)
{
    // A null list makes paintEvent go back to the button's own glyph.
    m_images = Value;
    repaint();
}

void TsohoSpeedButton::SetImageIndex(int Value)
{
    if (StoreChanged(m_imageIndex, Value))
        repaint();
}

void TsohoSpeedButton::SetGroupIndex(int Value)
{
    // Joining a group while down raises a down button already in it, and the group takes over this
    // button's AllowAllUp.
    if (StoreChanged(m_groupIndex, Value))
        notifyGroup();
}

void TsohoSpeedButton::SetDown(bool Value)
{
    // Only grouped buttons can latch, so outside a group a request for down is treated as one for
    // up.
    if (m_groupIndex == 0)
        Value = false;
    if (Value == m_down)
        return;
    // A down button of a group without AllowAllUp cannot be released.
    if (m_down && !m_allowAllUp)
        return;
    // m_down must be set before notifyGroup(), because the siblings read it from the sender to
    // decide whether to pop up.
    m_down = Value;
    if (Value) {
        if (m_state == bsUp)
            update();
        m_state = bsExclusive;
        notifyGroup();
    } else {
        m_state = bsUp;
        repaint();
    }
}

void TsohoSpeedButton::SetCaption(const QString &Value)
{
    if (!StoreChanged(m_caption, Value))
        return;
    // The accelerator comes from the caption, so a new caption needs a new shortcut grab.
    updateShortcut();
    update();
}

void TsohoSpeedButton::SetDropDownMenu(QMenu *Value)
{
    m_dropDownMenu = Value;
}

void TsohoSpeedButton::SetFlat(bool Value)
{
    if (StoreChanged(m_flat, Value))
        update();
}

void TsohoSpeedButton::SetGlyph(const TBitmap *Value)
{
    m_glyph->SetGlyphBitmap(Value);
    update();
}

void TsohoSpeedButton::SetGlyph(const QImage &Value)
{
    m_glyph->SetGlyphBitmap(Value);
    update();
}

void TsohoSpeedButton::SetLayout(TButtonLayout Value)
{
    if (StoreChanged(m_layout, Value))
        update();
}

void TsohoSpeedButton::SetMargin(int Value)
{
    // Values below -1 are ignored and leave the margin as it was.
    if (Value >= -1 && StoreChanged(m_margin, Value))
        update();
}

void TsohoSpeedButton::SetNumGlyphs(int Value)
{
    // Limited before the comparison, so a request that is cut back to the current count changes
    // nothing.
    Value = LimitGlyphCount(Value);
    if (Value == m_glyph->NumGlyphs())
        return;
    m_glyph->SetGlyphCount(Value);
    update();
}

void TsohoSpeedButton::SetSpacing(int Value)
{
    if (StoreChanged(m_spacing, Value))
        update();
}

void TsohoSpeedButton::SetTransparent(bool Value)
{
    if (!StoreChanged(m_transparent, Value))
        return;
    // The attribute promises Qt that paintEvent covers the whole widget, so Qt does not erase the
    // background first. That holds only while paintEvent fills the face, which it skips for a
    // transparent button.
    setAttribute(Qt::WA_OpaquePaintEvent, !Value);
    update();
}

void TsohoSpeedButton::Click()
{
    // A handler's exception is shown here, not unwound through Qt's event delivery.
    RunShowingErrors([this] { emit clicked(); });
}

// ---- Groups ----

void TsohoSpeedButton::notifyGroup()
{
    // Groups exist only among the direct children of one parent; the same index under another
    // parent is a separate group.
    if (m_groupIndex == 0 || !parentWidget())
        return;
    const int group = m_groupIndex;
    for (QObject *child : parentWidget()->children())
        if (auto *button = qobject_cast<TsohoSpeedButton *>(child))
            button->buttonPressed(group, this);
}

void TsohoSpeedButton::buttonPressed(int Group, TsohoSpeedButton *Sender)
{
    // notifyGroup() visits the sender as well, which must not react to its own change.
    if (Group != m_groupIndex || Sender == this)
        return;
    // The fields are written directly instead of through SetDown(), which would refuse to release
    // the button without AllowAllUp and would notify the group again. Example: A is down in group
    // 1 and B goes down; A gets buttonPressed(1, B), finds both down and pops up.
    if (Sender->m_down && m_down) {
        m_down = false;
        m_state = bsUp;
        update();
    }
    m_allowAllUp = Sender->m_allowAllUp;
}

// ---- Painting ----

void TsohoSpeedButton::paintEvent(QPaintEvent *)
{
    // The state follows the enabled flag at paint time. A disabled button also drops a drag in
    // progress; once enabled again it returns to latched or up according to m_down.
    if (!isEnabled()) {
        m_state = bsDisabled;
        m_dragging = false;
    } else if (m_state == bsDisabled) {
        m_state = m_down && m_groupIndex != 0 ? bsExclusive : bsUp;
    }

    QPainter canvas(this);
    canvas.setFont(font());
    const QColor face = palette().color(QPalette::Button);
    const QColor shadow = palette().color(QPalette::Dark);
    const QColor highlight = palette().color(QPalette::Light);
    QRect paintRect = rect();
    const bool pushed = isPushed(m_state);

    if (!m_flat) {
        if (!m_transparent) {
            QStyleOptionButton option;
            option.initFrom(this);
            option.rect = paintRect;
            option.state |= pushed ? QStyle::State_Sunken : QStyle::State_Raised;
            if (pushed)
                option.state |= QStyle::State_On;
            // The style's panel need not cover the corners, so the face colour goes beneath it.
            canvas.fillRect(paintRect, face);
            style()->drawPrimitive(QStyle::PE_PanelButtonCommand, &option, &canvas, this);
            paintRect.adjust(2, 2, -2, -2);
        } else if (pushed) {
            DrawFrame3D(canvas, paintRect, shadow, highlight, 1);
        } else {
            DrawFrame3D(canvas, paintRect, highlight, shadow, 1);
        }
    } else {
        const bool designing = ComponentState(this) & csDesigning;
        // A flat button shows a frame only while pushed, while the enabled button is hovered, or
        // in design mode.
        if (pushed || (m_mouseInControl && m_state != bsDisabled) || designing) {
            if (!m_transparent)
                canvas.fillRect(paintRect, face);
            if (pushed)
                DrawFrame3D(canvas, paintRect, shadow, highlight, 1);
            else
                DrawFrame3D(canvas, paintRect, highlight, shadow, 1);
        } else {
            if (!m_transparent)
                canvas.fillRect(paintRect, face);
            // Keeps free the one pixel that the hover frame would occupy.
            paintRect.adjust(1, 1, -1, -1);
        }
    }
    // The content moves one pixel right and down with the sunken frame.
    if (pushed)
        paintRect.translate(1, 1);

    canvas.setPen(palette().color(QPalette::ButtonText));
    if (!m_images) {
        // The colours must be handed to the glyph before it draws with them.
        m_glyph->Color = face;
        if (!m_glyph->Bitmap()->Empty())
            m_glyph->TransparentColor = m_glyph->Bitmap()->TransparentColor();
        m_glyph->DrawGlyphAndCaption(canvas, paintRect, m_transparent, m_state, m_spacing, m_margin,
                                     m_layout, m_caption);
    } else {
        // An image list takes precedence over the glyph, but the glyph object still supplies the
        // image count.
        DrawImageListContent(canvas, m_images, m_imageIndex, m_glyph->NumGlyphs(), paintRect, m_state,
                             m_spacing, m_margin, m_layout, m_caption);
    }
}

QSize TsohoSpeedButton::CaptionTextSize() const
{
    // TextShowMnemonic leaves the ampersand of an accelerator out of the measured width.
    return m_caption.isEmpty() ? QSize() : fontMetrics().size(Qt::TextShowMnemonic, m_caption);
}

// Gives the part of the button left for the caption once glyph and spacing are taken off. Example:
// a raised 80 by 22 button has a room of 76 by 18 at (2, 2); with a 16 pixel glyph on the left and
// spacing 4 the caption room starts at x = 22 and is 56 wide.
QRect TsohoSpeedButton::CaptionRect() const
{
    // Inside the frame that paintEvent draws: two pixels raised, one flat.
    QRect room = rect().adjusted(1, 1, -1, -1);
    if (!m_flat && !m_transparent)
        room = rect().adjusted(2, 2, -2, -2);
    QSize glyph;
    if (m_images)
        glyph = {m_images->Width(), m_images->Height()};
    else if (!m_glyph->Bitmap()->Empty())
        glyph = {m_glyph->Bitmap()->Width() / std::max(m_glyph->NumGlyphs(), 1), m_glyph->Bitmap()->Height()};
    if (glyph.isEmpty())
        return room;
    // A negative spacing counts as none here.
    const int spacing = std::max(m_spacing, 0);
    switch (m_layout) {
    case blGlyphLeft:
        return room.adjusted(glyph.width() + spacing, 0, 0, 0);
    case blGlyphRight:
        return room.adjusted(0, 0, -glyph.width() - spacing, 0);
    case blGlyphTop:
        return room.adjusted(0, glyph.height() + spacing, 0, 0);
    case blGlyphBottom:
        return room.adjusted(0, 0, 0, -glyph.height() - spacing);
    }
    return room;
}

// ---- Mouse ----

void TsohoSpeedButton::mousePressEvent(QMouseEvent *Event)
{
    const QPoint pos = Event->position().toPoint();
    // Raised for each mouse button, before the left one takes effect.
    emit mouseDown(Event->button(), Event->modifiers(), pos.x(), pos.y());
    if (Event->button() == Qt::LeftButton && isEnabled() && !m_menuShowing)
        press(Event);
}

void TsohoSpeedButton::press(QMouseEvent *Event)
{
    // A latched button keeps its bsExclusive look while pressed.
    if (!m_down) {
        m_state = bsDown;
        repaint();
    }
    m_dragging = true;
    // Stays set while the menu is open: it blocks further presses and keeps release() from calling
    // Click(), so opening a menu does not raise clicked().
    m_menuShowing = true;
    if (m_dropDownMenu) {
        // The menu runs its own event loop, in which a handler may delete this button; after that
        // no member may be touched.
        QPointer<TsohoSpeedButton> self(this);
        ExecDropDownMenu(this, m_dropDownMenu, m_menuPosition);
        if (!self)
            return;
        // The menu took the release; handle it now, with the press position.
        release(Event->position().toPoint());
        EatNextPressInside(this);
    }
    m_menuShowing = false;
}

void TsohoSpeedButton::mouseMoveEvent(QMouseEvent *Event)
{
    const QPoint pos = Event->position().toPoint();
    emit mouseMove(Event->modifiers(), pos.x(), pos.y());
    if (!m_dragging)
        return;
    // While the button is held, dragging off it shows it up and dragging back shows it down; a
    // latched one stays latched in both cases.
    TButtonState state = m_down ? bsExclusive : bsUp;
    if (insideButton(this, pos))
        state = m_down ? bsExclusive : bsDown;
    if (state != m_state) {
        m_state = state;
        update();
    }
}

void TsohoSpeedButton::mouseReleaseEvent(QMouseEvent *Event)
{
    const QPoint pos = Event->position().toPoint();
    emit mouseUp(Event->button(), Event->modifiers(), pos.x(), pos.y());
    if (Event->button() == Qt::LeftButton)
        release(pos);
}

void TsohoSpeedButton::release(const QPoint &Pos)
{
    // Ignores a release that has no press of this button before it, or whose drag has already
    // ended.
    if (!m_dragging)
        return;
    m_dragging = false;
    const bool doClick = insideButton(this, Pos);
    if (m_groupIndex == 0) {
        m_state = bsUp;
        // Hover is dropped here and worked out afresh by updateTracking() below.
        m_mouseInControl = false;
        update();
    } else if (doClick) {
        // Without AllowAllUp a button that is already down refuses this and stays down. SetDown()
        // repaints when it releases, so only the down case needs a repaint here.
        SetDown(!m_down);
        if (m_down)
            repaint();
    } else {
        // Released outside: back to how the button stood before the press.
        m_state = m_down ? bsExclusive : bsUp;
        repaint();
    }
    // Comes after the state has settled, so a handler sees the new down state.
    if (doClick && !m_menuShowing)
        Click();
    updateTracking();
}

void TsohoSpeedButton::mouseDoubleClickEvent(QMouseEvent *Event)
{
    if (m_menuShowing)
        return;
    // The second press of a double click acts as a press of its own.
    mousePressEvent(Event);
    // m_down is set only for grouped buttons, so doubleClicked() needs a latched button. This runs
    // on the second press, before its release can toggle the button.
    if (m_down)
        emit doubleClicked();
}

void TsohoSpeedButton::enterEvent(QEnterEvent *Event)
{
    QWidget::enterEvent(Event);
    mouseEnter();
}

void TsohoSpeedButton::leaveEvent(QEvent *Event)
{
    QWidget::leaveEvent(Event);
    mouseLeave();
}

void TsohoSpeedButton::mouseEnter()
{
    // Hover matters only for flat buttons, and none is shown while some widget has grabbed the
    // mouse, as during a drag.
    if (m_flat && !m_mouseInControl && isEnabled() && !QWidget::mouseGrabber()) {
        m_mouseInControl = true;
        repaint();
    }
}

void TsohoSpeedButton::mouseLeave()
{
    // While the button is held the hover frame stays; release() sorts it out through
    // updateTracking().
    if (m_flat && m_mouseInControl && isEnabled() && !m_dragging) {
        m_mouseInControl = false;
        update();
    }
}

// Rechecks the hover state from the real mouse position, for changes that come without an enter or
// leave event.
void TsohoSpeedButton::updateTracking()
{
    if (!m_flat || !isEnabled())
        return;
    if (underMouse())
        mouseEnter();
    else
        mouseLeave();
}

// ---- State changes ----

void TsohoSpeedButton::changeEvent(QEvent *Event)
{
    switch (Event->type()) {
    case QEvent::EnabledChange:
        m_glyph->BuildStateImage(isEnabled() ? bsUp : bsDisabled);
        updateTracking();
        repaint();
        break;
    case QEvent::PaletteChange:
        // The state images were built with the old colours, so they are discarded before the
        // current one is built again.
        m_glyph->ReleaseStateImages();
        m_glyph->BuildStateImage(m_state);
        update();
        break;
    case QEvent::FontChange:
        update();
        break;
    default:
        break;
    }
    QWidget::changeEvent(Event);
}

void TsohoSpeedButton::updateShortcut()
{
    m_shortcutId = RegrabAccelerator(this, m_shortcutId, m_caption);
}

bool TsohoSpeedButton::event(QEvent *Event)
{
    // An id of 0 means that no accelerator is grabbed.
    if (Event->type() == QEvent::Shortcut &&
        static_cast<QShortcutEvent *>(Event)->shortcutId() == m_shortcutId && m_shortcutId != 0) {
        if (isEnabled() && isVisible() && parentWidget() && parentWidget()->isVisible()) {
            // The accelerator toggles a grouped button before the click, in the same order as a
            // mouse release.
            if (m_groupIndex != 0)
                SetDown(!m_down);
            Click();
            return true;
        }
    }
    return QWidget::event(Event);
}
