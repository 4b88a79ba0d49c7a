/*
 * Paints a text label with optional relief and bevel, fits its size to the caption when asked, and
 * keeps a linked control beside it. Setters that can alter the needed size go through changed(),
 * which measures again and repaints; those that alter only the look just repaint. Moving,
 * resizing, showing or reparenting the label ends in UpdateFocusControl(), which derives the
 * control's geometry from the label's. Automatic sizing and default painting share DrawShadowText,
 * so CaptionRect has to use the same margins. Mouse events and SetActive set m_active, which the
 * next paint reads together with m_alive.
 */
#include "kit/SohoLabel.h"
#include "kit/KitImages.h"
#include "kit/SoGraph.h"
#include "kit/SoUtils.h"
#include "platform/classes/RunCommand.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QShortcutEvent>

// ---- Text ----

namespace {

int horizontalFlag(TAlignment Alignment)
{
    switch (Alignment) {
    case taRightJustify:
        return Qt::AlignRight;
    case taCenter:
        return Qt::AlignHCenter;
    default:
        return Qt::AlignLeft;
    }
}

// The direction the light comes from, one step per axis.
QPoint lightStep(TLightPos Light)
{
    switch (Light) {
    case lpLeft:
        return {-1, 0};
    case lpRight:
        return {1, 0};
    case lpTop:
        return {0, -1};
    case lpBottom:
        return {0, 1};
    case lpLeftTop:
        return {-1, -1};
    case lpLeftBottom:
        return {-1, 1};
    case lpRightTop:
        return {1, -1};
    case lpRightBottom:
        return {1, 1};
    }
    // Reached only by a value outside the enum, which a cast integer can hold; it is lit from the
    // top left.
    return {-1, -1};
}

// Wide enough for any single line.
constexpr int kUnbounded = 1 << 20;

} // namespace

QRect DrawShadowText(const QString &Text, const QRect &Rect, QPainter &Canvas, bool CalcRect, bool NoPrefix,
                     bool WordWrap, TTextLayout Layout, TAlignment Alignment, int Height3D,
                     const QColor &ShadowColor, const QColor &LightColor, const QColor &TextColor,
                     TLightPos Light)
{
    // The margins leave room for the shifted copies: with Height3D 3 the copies move by 3 pixels,
    // and the text is inset by 5 at the sides and by 4 at the top and bottom.
    const int marginX = 2 + Height3D;
    const int marginY = Height3D + 1;
    QRect r = Rect.adjusted(marginX, marginY, -marginX, -marginY);

    int flags = Qt::AlignTop | Qt::TextExpandTabs;
    if (WordWrap)
        flags |= Qt::TextWordWrap;
    if (!NoPrefix)
        flags |= Qt::TextShowMnemonic;
    // Callers use only the size, so left alignment will do here whatever Alignment asks for.
    const auto measure = [&](int Width) {
        return Canvas.boundingRect(QRect(0, 0, Width, 0), flags | Qt::AlignLeft, Text).size();
    };

    if (CalcRect) {
        // Without wrapping, the width of Rect has no influence on the result. With it, a Rect
        // narrower than its margins counts as width 0 and not as a negative one.
        const QSize size = measure(WordWrap ? std::max(r.width(), 0) : kUnbounded);
        return {Rect.topLeft(), QSize(size.width() + 2 * marginX, size.height() + 2 * marginY)};
    }

    flags |= horizontalFlag(Alignment);
    if (Layout != tlTop) {
        // The text is always drawn from the top of r, so vertical placement is done by moving r
        // itself. With 20 pixels of height and text 14 high, free is 6: tlCenter moves it down 3,
        // tlBottom 6.
        const int free = r.height() - measure(std::max(r.width(), 0)).height();
        r.translate(0, Layout == tlCenter ? free / 2 : free);
    }
    Canvas.save();
    if (Height3D > 1) {
        // With lpLeftTop and Height3D 2 the step is (-2, -2): the light copy goes up and left, the
        // shadow copy down and right. Both must come before the text, which is drawn over them.
        const QPoint step = lightStep(Light) * Height3D;
        Canvas.setPen(LightColor);
        Canvas.drawText(r.translated(step), flags, Text);
        Canvas.setPen(ShadowColor);
        Canvas.drawText(r.translated(-step), flags, Text);
    }
    Canvas.setPen(TextColor);
    QRect drawn;
    Canvas.drawText(r, flags, Text, &drawn);
    Canvas.restore();
    return drawn;
}

// ---- Label ----

TsohoCustomLabel::TsohoCustomLabel(QWidget *Parent) : QWidget(Parent)
{
    setFocusPolicy(Qt::NoFocus);
    resize(65, 21);
    m_color = ParentColorOf(this);
    // The active values start equal to the normal ones, so an Alive label looks the same under the
    // mouse until one of them is set.
    m_colorActive = m_color;
    m_fontActive = font();
    m_fontActiveColor = FontColor();
}

TsohoCustomLabel::~TsohoCustomLabel() = default;

void TsohoCustomLabel::changed()
{
    // adjustBounds does nothing without AutoSize and may end at the same size, so the repaint has
    // to be asked for separately.
    adjustBounds();
    update();
}

void TsohoCustomLabel::SetCaption(const QString &Value)
{
    if (Value == m_caption)
        return;
    m_caption = Value;
    // The accelerator is part of the caption, so a new caption needs its shortcut registered anew.
    updateShortcut();
    changed();
}

void TsohoCustomLabel::SetFocusControl(QWidget *Value)
{
    // Held in a QPointer, so a control that is destroyed later reads as null here. Null is a valid
    // value and simply means no link.
    m_focusControl = Value;
    UpdateFocusControl();
}

void TsohoCustomLabel::SetFocusOffset(int Value)
{
    m_focusOffset = Value;
    UpdateFocusControl();
}

void TsohoCustomLabel::SetPosition(TsohoLabelPosition Value)
{
    // wlpUnLinked leaves the control where it stands; clicks and the accelerator can still give it
    // the focus.
    m_position = Value;
    UpdateFocusControl();
}

void TsohoCustomLabel::SetWordWrap(bool Value)
{
    if (Value == m_wordWrap)
        return;
    m_wordWrap = Value;
    changed();
}

void TsohoCustomLabel::SetAutoSize(bool Value)
{
    if (Value == m_autoSize)
        return;
    // Switching it off keeps the size reached last, because adjustBounds then returns at once.
    m_autoSize = Value;
    changed();
}

void TsohoCustomLabel::SetShowAccelChar(bool Value)
{
    if (Value == m_showAccelChar)
        return;
    m_showAccelChar = Value;
    // The flag decides both whether '&' registers a shortcut and whether it takes up width as a
    // character, hence the new shortcut and the new measurement.
    updateShortcut();
    changed();
}

void TsohoCustomLabel::SetAlignment(TAlignment Value)
{
    m_alignment = Value;
    update();
}

void TsohoCustomLabel::SetLayout(TTextLayout Value)
{
    m_layout = Value;
    update();
}

void TsohoCustomLabel::SetTransparent(bool Value)
{
    m_transparent = Value;
    update();
}

void TsohoCustomLabel::SetLight(TLightPos Value)
{
    m_light = Value;
    update();
}

void TsohoCustomLabel::SetHeight3D(int Value)
{
    if (Value == m_height3D)
        return;
    // The text margins contain the height, so the needed size changes even at values too small for
    // the relief to be drawn.
    m_height3D = Value;
    changed();
}

void TsohoCustomLabel::SetLightColor(const QColor &Value)
{
    m_lightColor = Value;
    update();
}

void TsohoCustomLabel::SetShadowColor(const QColor &Value)
{
    m_shadowColor = Value;
    update();
}

void TsohoCustomLabel::SetBevel(bool Value)
{
    if (Value == m_bevel)
        return;
    m_bevel = Value;
    changed();
}

void TsohoCustomLabel::SetBevelInner(TBevelCut Value)
{
    if (Value == m_bevelInner)
        return;
    m_bevelInner = Value;
    changed();
}

void TsohoCustomLabel::SetBevelOuter(TBevelCut Value)
{
    if (Value == m_bevelOuter)
        return;
    m_bevelOuter = Value;
    changed();
}

void TsohoCustomLabel::SetBevelWidth(int Value)
{
    if (Value == m_bevelWidth)
        return;
    m_bevelWidth = Value;
    changed();
}

void TsohoCustomLabel::SetBorderWidth(int Value)
{
    if (Value == m_borderWidth)
        return;
    m_borderWidth = Value;
    changed();
}

// ---- Colours and fonts ----

void TsohoCustomLabel::SetColor(const QColor &Value)
{
    m_color = Value;
    // Without this the next palette or parent change would overwrite the colour through
    // parentColorChanged().
    m_parentColor = false;
    update();
}

void TsohoCustomLabel::SetParentColor(bool Value)
{
    // Switching it on takes over the parent's colour at once; switching it off keeps the present
    // colours.
    m_parentColor = Value;
    parentColorChanged();
}

void TsohoCustomLabel::parentColorChanged()
{
    if (!m_parentColor)
        return;
    m_color = ParentColorOf(this);
    // The active colour is replaced too, so a label that follows its parent has no background of
    // its own for the hover look.
    m_colorActive = m_color;
    update();
}

QColor TsohoCustomLabel::FontColor() const
{
    return palette().color(QPalette::WindowText);
}

void TsohoCustomLabel::SetFontColor(const QColor &Value)
{
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, Value);
    // Qt answers a changed palette with PaletteChange, and changeEvent then copies the new colour
    // to the active text colour while the font still follows the parent.
    setPalette(pal);
}

bool TsohoCustomLabel::ParentFont() const
{
    // Qt sets this attribute when setFont is given a font with properties of its own, so no
    // separate flag has to be kept in step.
    return !testAttribute(Qt::WA_SetFont);
}

void TsohoCustomLabel::SetParentFont(bool Value)
{
    if (Value == ParentFont())
        return;
    if (Value) {
        // A default-constructed QFont has no property marked as set; Qt then clears the attribute
        // and the label inherits the parent's font again.
        setFont(QFont());
        return;
    }
    // Every attribute of its own: later changes of the parent's font no longer reach it.
    QFont own = font();
    own.setResolveMask(QFont::AllPropertiesResolved);
    setFont(own);
}

void TsohoCustomLabel::SetColorActive(const QColor &Value)
{
    m_colorActive = Value;
    m_parentColor = false;
    update();
}

void TsohoCustomLabel::SetFontActive(const QFont &Value)
{
    m_fontActive = Value;
    // While the label follows the parent's font, each FontChange overwrites m_fontActive with
    // font(). Cutting that tie keeps the value, and it also fixes the normal font as it is now.
    SetParentFont(false);
    update();
}

void TsohoCustomLabel::SetFontActiveColor(const QColor &Value)
{
    m_fontActiveColor = Value;
    // One flag covers the active font and the active text colour, so setting only the colour also
    // stops the label from following the parent's font.
    SetParentFont(false);
    update();
}

// ---- Linked control ----

void TsohoCustomLabel::UpdateFocusControl()
{
    QWidget *control = m_focusControl;
    // Both geometries are in parent coordinates, so they can be combined only when label and
    // control share the same parent.
    if (!control || m_position == wlpUnLinked || control->parentWidget() != parentWidget())
        return;
    const QRect label = geometry();
    QRect bounds = control->geometry();
    int sideButton = 0;
    // The control is asked for an interface and not for a class, so any widget that implements
    // ISideButtonControl gets its button's width left out.
    if (const auto *edit = dynamic_cast<const ISideButtonControl *>(control))
        sideButton = edit->VisibleSideButtonWidth();
    switch (m_position) {
    case wlpTop:
        // Position names the label's side. Above or below, the control takes the label's width and
        // keeps its own height; to the left or right it takes the label's height and keeps its own
        // width. A label at y 10, 21 high, with offset 2 puts the control at y 33.
        bounds = QRect(label.x(), label.y() + label.height() + m_focusOffset, label.width() - sideButton,
                       bounds.height());
        break;
    case wlpLeft:
        bounds = QRect(label.x() + label.width() + m_focusOffset, label.y(), bounds.width(), label.height());
        break;
    case wlpRight:
        // Placed backwards from the label's left edge: with the label at x 100, offset 2 and a
        // control 80 wide, the control starts at x 18.
        bounds = QRect(label.x() - m_focusOffset - bounds.width(), label.y(), bounds.width(), label.height());
        break;
    case wlpBottom:
        bounds = QRect(label.x(), label.y() - m_focusOffset - bounds.height(), label.width() - sideButton,
                       bounds.height());
        break;
    case wlpUnLinked:
        return;
    }
    control->setGeometry(bounds);
}

// ---- Size ----

int TsohoCustomLabel::frameSide() const
{
    if (!m_bevel)
        return 0;
    // A ring counts for any cut other than bvNone. With the default values, two rings of width 1
    // and no border, each side takes 2 pixels.
    return m_borderWidth + (m_bevelInner != bvNone ? m_bevelWidth : 0) + (m_bevelOuter != bvNone ? m_bevelWidth : 0);
}

QRect TsohoCustomLabel::CaptionRect() const
{
    // DrawShadowText's margins inside the frame.
    const int x = frameSide() + 2 + m_height3D;
    const int y = frameSide() + m_height3D + 1;
    return rect().adjusted(x, y, -x, -y);
}

QSize TsohoCustomLabel::CaptionTextSize() const
{
    // An empty caption returns a default QSize, which Qt treats as invalid (-1 by -1), not as 0 by
    // 0.
    if (m_caption.isEmpty())
        return {};
    int flags = Qt::AlignTop | Qt::AlignLeft | Qt::TextExpandTabs;
    if (m_wordWrap)
        flags |= Qt::TextWordWrap;
    if (m_showAccelChar)
        flags |= Qt::TextShowMnemonic;
    // Wrapping needs a width to wrap at, at least 1 even when frame and margins fill the label. On
    // a single line the bound is only there to be out of the way.
    const int width = m_wordWrap ? std::max(1, CaptionRect().width()) : 1 << 20;
    QSize size;
    // An Alive label may switch to the active font under the mouse, so the larger extent of the
    // two fonts counts in each direction.
    for (const QFont &font : m_alive ? QList<QFont>{this->font(), m_fontActive} : QList<QFont>{this->font()})
        size = size.expandedTo(QFontMetrics(font).boundingRect(QRect(0, 0, width, 0), flags, m_caption).size());
    return size;
}

QSize TsohoCustomLabel::sizeHint() const
{
    // The difference between the label and its CaptionRect is what frame and margins take. With
    // the default values that is 5 pixels a side across and 4 down, so 10 and 8 are added to the
    // text size.
    return CaptionTextSize() + (size() - CaptionRect().size());
}

void TsohoCustomLabel::adjustBounds()
{
    // The resize below can come back here through resizeEvent; m_adjusting stops that round.
    if (!m_autoSize || m_adjusting)
        return;
    const int frame = 2 * frameSide();
    // Measuring needs a painter, and a painter needs a device. One pixel is enough, since nothing
    // is drawn with CalcRect.
    QPixmap scratch(1, 1);
    QPainter canvas(&scratch);
    canvas.setFont(font());
    // DrawShadowText knows nothing of the bevel, so the frame is taken off the size before
    // measuring and added again for the resize. With WordWrap the present width decides where the
    // lines break.
    const QRect needed = DrawShadowText(m_caption, QRect(0, 0, width() - frame, height() - frame), canvas, true,
                                        !m_showAccelChar, m_wordWrap, m_layout, m_alignment, m_height3D,
                                        m_shadowColor, m_lightColor, FontColor(), m_light);
    m_adjusting = true;
    resize(needed.width() + frame, needed.height() + frame);
    m_adjusting = false;
}

// ---- Painting ----

void TsohoCustomLabel::DoBeforePaint(QPainter &Canvas, const QRect &Rect)
{
    if (OnBeforePaint)
        OnBeforePaint(this, Canvas, Rect);
}

void TsohoCustomLabel::DoAfterPaint(QPainter &Canvas, const QRect &Rect)
{
    if (OnAfterPaint)
        OnAfterPaint(this, Canvas, Rect);
}

void TsohoCustomLabel::paintEvent(QPaintEvent *)
{
    QPainter canvas(this);
    // DoBeforePaint is called only when a handler is assigned, so an override of it alone does not
    // replace the default painting. DoAfterPaint is called on every paint.
    if (OnBeforePaint)
        DoBeforePaint(canvas, rect());
    else
        paintDefault(canvas);
    DoAfterPaint(canvas, rect());
}

void TsohoCustomLabel::paintDefault(QPainter &Canvas)
{
    QRect r = rect();
    const auto bevel = [&](TBevelCut Cut) {
        if (Cut == bvNone)
            return;
        if (Cut == bvLowered)
            DrawFrame3D(Canvas, r, BtnShadowColor(), BtnHighlightColor(), m_bevelWidth);
        else
            DrawFrame3D(Canvas, r, BtnHighlightColor(), BtnShadowColor(), m_bevelWidth);
    };
    // The frame is drawn from the outside in: outer ring, border in the background colour, inner
    // ring.
    if (m_bevel) {
        bevel(m_bevelOuter);
        DrawFrame3D(Canvas, r, m_color, m_color, m_borderWidth);
        bevel(m_bevelInner);
    }
    // The hover look belongs to labels that light up.
    const bool lit = m_active && m_alive;
    if (!m_transparent)
        Canvas.fillRect(r, lit ? m_colorActive : m_color);
    Canvas.setFont(lit ? m_fontActive : font());
    // Being disabled wins over the hover look, so a disabled label under the mouse still shows the
    // disabled text colour.
    const QColor textColor = !isEnabled() ? palette().color(QPalette::Disabled, QPalette::WindowText)
                             : lit        ? m_fontActiveColor
                                          : FontColor();
    DrawShadowText(m_caption, r, Canvas, false, !m_showAccelChar, m_wordWrap, m_layout, m_alignment, m_height3D,
                   m_shadowColor, m_lightColor, textColor, m_light);
}

// ---- Input ----

void TsohoCustomLabel::updateShortcut()
{
    // The previous id is handed over and replaced by the new one. With ShowAccelChar off an empty
    // text is passed, so an '&' in the caption does not become an accelerator.
    m_shortcutId = RegrabAccelerator(this, m_shortcutId, m_showAccelChar ? m_caption : QString());
}

bool TsohoCustomLabel::event(QEvent *Event)
{
    if (Event->type() == QEvent::Shortcut && m_shortcutId != 0 &&
        static_cast<QShortcutEvent *>(Event)->shortcutId() == m_shortcutId) {
        QWidget *control = m_focusControl;
        if (isEnabled() && control && control->isEnabled() && control->isVisible())
            control->setFocus(Qt::ShortcutFocusReason);
        // The event counts as handled even when the control cannot take the focus just now, for
        // example on a hidden page.
        return true;
    }
    return QWidget::event(Event);
}

void TsohoCustomLabel::Click()
{
    QWidget *control = m_focusControl;
    // A connected receiver takes precedence over focusing. The control has to be enabled and
    // visible, else clicked() is emitted.
    if (m_alive && !HasOnClick(this) && control && control->isEnabled() && control->isVisible()) {
        control->setFocus(Qt::MouseFocusReason);
        return;
    }
    // A handler's exception is shown here, not unwound through Qt's event delivery.
    RunShowingErrors([this] { emit clicked(); });
}

void TsohoCustomLabel::mousePressEvent(QMouseEvent *Event)
{
    if (Event->button() == Qt::LeftButton)
        m_pressed = true;
    QWidget::mousePressEvent(Event);
}

void TsohoCustomLabel::mouseReleaseEvent(QMouseEvent *Event)
{
    // A click takes a left press on the label and a left release inside it; dragging out before
    // letting go cancels it.
    const bool click = m_pressed && Event->button() == Qt::LeftButton && rect().contains(Event->position().toPoint());
    // Cleared before Click() runs, so a handler that opens a modal dialog leaves no press pending.
    if (Event->button() == Qt::LeftButton)
        m_pressed = false;
    QWidget::mouseReleaseEvent(Event);
    if (click && isEnabled())
        Click();
}

void TsohoCustomLabel::SetActive(bool Value)
{
    if (m_active == Value)
        return;
    // Changes only the light: unlike a real enter or leave, it does not call OnMouseEnter or
    // OnMouseLeave.
    m_active = Value;
    update();
}

void TsohoCustomLabel::enterEvent(QEnterEvent *Event)
{
    QWidget::enterEvent(Event);
    // Set before the handler runs, so Active() is already true inside OnMouseEnter.
    m_active = true;
    if (OnMouseEnter)
        OnMouseEnter(this);
    // Only an Alive label paints differently while active; for others a repaint would change
    // nothing.
    if (m_alive)
        update();
}

void TsohoCustomLabel::leaveEvent(QEvent *Event)
{
    QWidget::leaveEvent(Event);
    m_active = false;
    if (OnMouseLeave)
        OnMouseLeave(this);
    if (m_alive)
        update();
}

void TsohoCustomLabel::moveEvent(QMoveEvent *Event)
{
    QWidget::moveEvent(Event);
    UpdateFocusControl();
}

void TsohoCustomLabel::resizeEvent(QResizeEvent *Event)
{
    QWidget::resizeEvent(Event);
    // A new width breaks the lines elsewhere and so changes the height needed; without wrapping
    // the needed size does not depend on the width. The linked control comes last so that it is
    // placed by the final size.
    if (m_wordWrap)
        adjustBounds();
    UpdateFocusControl();
}

void TsohoCustomLabel::showEvent(QShowEvent *Event)
{
    QWidget::showEvent(Event);
    UpdateFocusControl();
}

void TsohoCustomLabel::changeEvent(QEvent *Event)
{
    switch (Event->type()) {
    case QEvent::FontChange:
        // While following the parent, the active font and text colour are kept equal to the normal
        // ones. Once a font of its own is set, the values given by the setters stay.
        if (ParentFont())
            m_fontActive = font();
        changed();
        break;
    case QEvent::PaletteChange:
        if (ParentFont())
            m_fontActiveColor = FontColor();
        parentColorChanged();
        break;
    case QEvent::ParentChange:
        // A new parent can bring another background colour, and it also decides whether the linked
        // control is still a sibling that may be placed.
        parentColorChanged();
        UpdateFocusControl();
        break;
    case QEvent::EnabledChange:
        update();
        break;
    default:
        break;
    }
    QWidget::changeEvent(Event);
}
