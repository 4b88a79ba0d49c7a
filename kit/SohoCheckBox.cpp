/*
 * Implements a box with a caption that works as a check box or, by its style, as a radio button,
 * painted from two glyph strips in the program's resources. Clicks, the space key and the
 * caption's accelerator end in Toggle, which hands the next state to SetState; there sibling radio
 * buttons are unchecked, OnChange is raised and a repaint is requested. Painting turns state,
 * hover and enabled into a strip cell through CheckGlyphCell. The size methods and paintEvent
 * share glyphSize, CaptionRect and captionFlags, so that the measured caption and the drawn one
 * stay in step.
 */
#include "kit/SohoCheckBox.h"
#include "kit/KitImages.h"
#include "kit/SoUtils.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcutEvent>

// ---- Glyphs ----

namespace {

// A name other than FLATRADIO gives the check strip. The first call loads both strips, whichever
// is asked for.
const QImage &loadGlyphs(const char *Name)
{
    // Has to come before the statics below, which read from the resources just once, on the first
    // call.
    InitKitResources();
    // One copy per strip for the life of the program.
    static QImage checks(QStringLiteral(":/kit/FLATCHECKS"));
    static QImage radio(QStringLiteral(":/kit/FLATRADIO"));
    return qstrcmp(Name, "FLATRADIO") == 0 ? radio : checks;
}

// The check-box glyph stands inside a frame of this size; a radio glyph has its own ring.
constexpr int kCheckFrame = 13;
// Between the glyph and the caption.
constexpr int kCaptionGap = 4;

} // namespace

const QImage &FlatChecksGlyphs()
{
    return loadGlyphs("FLATCHECKS");
}

const QImage &FlatRadioGlyphs()
{
    return loadGlyphs("FLATRADIO");
}

// Cells 0, 2 and 4 are unchecked (hovered, normal, disabled) and 1, 3 and 5 are checked in the
// same order. Grayed has a cell of its own only when hovered, 6; otherwise it shares 5 with the
// disabled checked box. A disabled box ignores Hovered.
int CheckGlyphCell(TCheckBoxState State, bool Hovered, bool Enabled)
{
    switch (State) {
    case cbChecked:
        return !Enabled ? 5 : Hovered ? 1 : 3;
    case cbGrayed:
        return Enabled && Hovered ? 6 : 5;
    case cbUnchecked:
        break;
    }
    return !Enabled ? 4 : Hovered ? 0 : 2;
}

// ---- Check box ----

TsohoCustomCheckBox::TsohoCustomCheckBox(QWidget *Parent) : QWidget(Parent)
{
    setFocusPolicy(Qt::TabFocus);
    resize(75, 14);
    // A copy of the font at this moment; a later change of the widget's font does not carry over
    // to it.
    m_fontActive = font();
}

TsohoCustomCheckBox::~TsohoCustomCheckBox() = default;

void TsohoCustomCheckBox::SetCaption(const QString &Value)
{
    if (Value == m_caption)
        return;
    m_caption = Value;
    updateShortcut();
    update();
}

void TsohoCustomCheckBox::SetState(TCheckBoxState Value)
{
    if (Value == m_state)
        return;
    // A radio button refuses the grayed state and keeps the one it has, without raising OnChange.
    if (m_style == btRadioButton && Value == cbGrayed)
        return;
    // Stored before the siblings are touched, so their OnChange handlers already find this button
    // checked.
    m_state = Value;
    if (m_style == btRadioButton && Value == cbChecked && parentWidget()) {
        // The radio group is the direct children of the same parent. Unchecking a sibling does not
        // enter this branch again, so the calls do not recurse, and a sibling that is already
        // unchecked returns early without an OnChange. The siblings' OnChange calls come before
        // this button's own.
        const auto siblings =
            parentWidget()->findChildren<TsohoCustomCheckBox *>(Qt::FindDirectChildrenOnly);
        for (TsohoCustomCheckBox *other : siblings)
            if (other != this && other->Style() == btRadioButton)
                other->SetState(cbUnchecked);
    }
    DoChange();
    update();
}

void TsohoCustomCheckBox::SetStyle(TsohoCheckBoxType Value)
{
    if (Value == m_style)
        return;
    m_style = Value;
    // The style is already the new one here, but SetState refuses only cbGrayed for a radio
    // button, so the change to unchecked goes through and raises OnChange.
    if (m_style == btRadioButton && m_state == cbGrayed)
        SetState(cbUnchecked);
    update();
}

void TsohoCustomCheckBox::SetAlignment(TAlignment Value)
{
    m_alignment = Value;
    update();
}

void TsohoCustomCheckBox::SetVertAlign(TsohoCheckAlign Value)
{
    m_vertAlign = Value;
    update();
}

void TsohoCustomCheckBox::SetWordWrap(bool Value)
{
    m_wordWrap = Value;
    update();
}

void TsohoCustomCheckBox::SetAlive(bool Value)
{
    m_alive = Value;
    update();
}

void TsohoCustomCheckBox::SetFontActive(const QFont &Value)
{
    m_fontActive = Value;
    update();
}

bool TsohoCustomCheckBox::TabStop() const
{
    return focusPolicy() & Qt::TabFocus;
}

void TsohoCustomCheckBox::SetTabStop(bool Value)
{
    setFocusPolicy(Value ? Qt::TabFocus : Qt::NoFocus);
}

// With grayed allowed, a check box runs unchecked, grayed, checked, unchecked; without it, the
// grayed step is left out.
void TsohoCustomCheckBox::Toggle()
{
    switch (m_state) {
    case cbUnchecked:
        // A radio button has no grayed state to pass through.
        SetState(m_allowGrayed && m_style != btRadioButton ? cbGrayed : cbChecked);
        break;
    case cbChecked:
        SetState(cbUnchecked);
        break;
    case cbGrayed:
        SetState(cbChecked);
        break;
    }
}

void TsohoCustomCheckBox::Undo()
{
    // Read before SetChecked changes it, so that the current and the remembered value swap places
    // and a second undo goes back again. OnUndo is raised even when both were equal.
    const bool former = Checked();
    SetChecked(m_undoChecked);
    m_undoChecked = former;
    if (OnUndo)
        OnUndo(this);
}

void TsohoCustomCheckBox::DoChange()
{
    if (OnChange)
        OnChange(this);
}

// ---- Input ----

namespace {

enum class BoxKey { None, Toggle, Undo };

BoxKey boxKey(const QKeyEvent *Event)
{
    // Other modifier bits, such as the keypad's, are masked out so that they do not spoil the
    // comparison for the space key.
    const Qt::KeyboardModifiers mods =
        Event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (Event->key() == Qt::Key_Space && mods == Qt::NoModifier)
        return BoxKey::Toggle;
    // Shift may be held as well: Ctrl+Shift+Z also counts as undo.
    if ((Event->key() == Qt::Key_Z && (mods & Qt::ControlModifier)) ||
        (Event->key() == Qt::Key_Backspace && (mods & Qt::AltModifier)))
        return BoxKey::Undo;
    return BoxKey::None;
}

} // namespace

void TsohoCustomCheckBox::updateShortcut()
{
    // The former id is passed along and replaced by the new one; event() takes 0 to mean that
    // there is no accelerator.
    m_shortcutId = RegrabAccelerator(this, m_shortcutId, m_caption);
}

bool TsohoCustomCheckBox::event(QEvent *Event)
{
    if (Event->type() == QEvent::Shortcut && m_shortcutId != 0 &&
        static_cast<QShortcutEvent *>(Event)->shortcutId() == m_shortcutId) {
        if (isEnabled()) {
            setFocus(Qt::ShortcutFocusReason);
            Toggle();
        }
        // A disabled box also consumes its accelerator, but without taking focus or toggling.
        return true;
    }
    // The box's own keys win over window shortcuts on the same keys.
    if (Event->type() == QEvent::ShortcutOverride && isEnabled() &&
        boxKey(static_cast<QKeyEvent *>(Event)) != BoxKey::None) {
        Event->accept();
        return true;
    }
    return QWidget::event(Event);
}

void TsohoCustomCheckBox::keyPressEvent(QKeyEvent *Event)
{
    const BoxKey key = isEnabled() ? boxKey(Event) : BoxKey::None;
    if (key == BoxKey::Toggle)
        Toggle();
    else if (key == BoxKey::Undo)
        Undo();
    else
        return QWidget::keyPressEvent(Event);
    Event->accept();
}

void TsohoCustomCheckBox::mousePressEvent(QMouseEvent *Event)
{
    if (Event->button() != Qt::LeftButton || !isEnabled())
        return QWidget::mousePressEvent(Event);
    // The Qt::TabFocus policy does not give focus on a click, so it is set by hand, and only for a
    // box that is a tab stop.
    if (TabStop() && isVisible())
        setFocus(Qt::MouseFocusReason);
    // The state changes on the press, not on the release. A checked radio button is left alone, as
    // Toggle would uncheck it and leave its group without a choice.
    if (!(m_style == btRadioButton && m_state == cbChecked))
        Toggle();
}

void TsohoCustomCheckBox::enterEvent(QEnterEvent *Event)
{
    QWidget::enterEvent(Event);
    m_hovered = true;
    update();
}

void TsohoCustomCheckBox::leaveEvent(QEvent *Event)
{
    QWidget::leaveEvent(Event);
    m_hovered = false;
    update();
}

void TsohoCustomCheckBox::focusInEvent(QFocusEvent *Event)
{
    QWidget::focusInEvent(Event);
    update();
}

void TsohoCustomCheckBox::focusOutEvent(QFocusEvent *Event)
{
    QWidget::focusOutEvent(Event);
    update();
}

void TsohoCustomCheckBox::changeEvent(QEvent *Event)
{
    if (Event->type() == QEvent::FontChange || Event->type() == QEvent::EnabledChange)
        update();
    QWidget::changeEvent(Event);
}

// ---- Size ----

QSize TsohoCustomCheckBox::glyphSize() const
{
    if (m_style == btRadioButton)
        return {FlatRadioCellWidth, FlatRadioGlyphs().height()};
    return {kCheckFrame, kCheckFrame};
}

int TsohoCustomCheckBox::captionFlags() const
{
    return Qt::TextShowMnemonic | (m_wordWrap ? Qt::TextWordWrap : Qt::TextSingleLine);
}

QRect TsohoCustomCheckBox::CaptionRect() const
{
    // For a check box this is 13 + 4 = 17, so at a width of 100 the caption gets 83 pixels: from 0
    // when the glyph stands on the right, else from 17. Centred captions keep the glyph on the
    // left.
    const int side = glyphSize().width() + kCaptionGap;
    if (m_alignment == taRightJustify)
        return {0, 0, width() - side, height()};
    return {side, 0, width() - side, height()};
}

QSize TsohoCustomCheckBox::CaptionTextSize() const
{
    if (m_caption.isEmpty())
        return {};
    QSize size;
    // An alive box changes its font while hovered, so the result covers the larger width and
    // height of both fonts.
    for (const QFont &font : m_alive ? QList<QFont>{this->font(), m_fontActive} : QList<QFont>{this->font()}) {
        const QFontMetrics metrics(font);
        // Wrapped text depends on the current width, held to at least 1 pixel; the height of 1 <<
        // 20 leaves the number of lines practically unlimited.
        const QSize text = m_wordWrap ? metrics.boundingRect(QRect(0, 0, std::max(1, CaptionRect().width()), 1 << 20),
                                                             captionFlags(), m_caption)
                                            .size()
                                      : metrics.size(captionFlags(), m_caption);
        size = size.expandedTo(text);
    }
    return size;
}

QSize TsohoCustomCheckBox::sizeHint() const
{
    const QSize glyph = glyphSize();
    // An empty caption still counts as one line high, so the hint does not shrink to the glyph
    // when the font is taller.
    const QSize text = m_caption.isEmpty() ? QSize(0, fontMetrics().height()) : CaptionTextSize();
    return {glyph.width() + kCaptionGap + text.width(), std::max(glyph.height(), text.height())};
}

// ---- Painting ----

void TsohoCustomCheckBox::paintEvent(QPaintEvent *)
{
    QPainter canvas(this);
    canvas.fillRect(rect(), ControlColor(this));

    const bool radio = m_style == btRadioButton;
    const QImage &strip = radio ? FlatRadioGlyphs() : FlatChecksGlyphs();
    const int cellWidth = radio ? FlatRadioCellWidth : FlatCheckCellWidth;
    const int cellHeight = strip.height();
    const QSize box = glyphSize();

    // Set before the metrics are read, because the glyph's offset follows the line height of the
    // font in use.
    canvas.setFont(m_hovered && m_alive ? m_fontActive : font());
    const int lineHeight = canvas.fontMetrics().height();
    // Beside the first line, in the middle, or beside the last line.
    const int lineOffset = std::max(0, (lineHeight - box.height()) / 2);
    int boxY = (height() - box.height()) / 2;
    int vertical = Qt::AlignVCenter;
    if (m_vertAlign == baTop) {
        // Centres the glyph on the first line: a line of 17 pixels and a box of 13 give an offset
        // of 2. A box taller than the line gets 0, so it does not start above the widget.
        boxY = lineOffset;
        vertical = Qt::AlignTop;
    } else if (m_vertAlign == baBottom) {
        boxY = height() - box.height() - lineOffset;
        vertical = Qt::AlignBottom;
    }
    const bool glyphRight = m_alignment == taRightJustify;
    const int boxX = glyphRight ? width() - box.width() : 0;
    const QRect textRect = CaptionRect();

    const int cell = CheckGlyphCell(m_state, m_hovered, isEnabled());
    const QRect source(cell * cellWidth, 0, cellWidth, cellHeight);
    if (radio) {
        canvas.drawImage(QPoint(boxX, boxY), strip, source);
    } else {
        canvas.setPen(BtnShadowColor());
        canvas.setBrush(Qt::NoBrush);
        // A one-pixel pen draws an outline one pixel wider and higher than its rectangle, hence
        // the - 1 to fill exactly 13 by 13. The image then goes one pixel inside the frame.
        canvas.drawRect(QRect(boxX, boxY, box.width() - 1, box.height() - 1));
        canvas.drawImage(QPoint(boxX + 1, boxY + 1), strip, source);
    }

    const int horizontal = m_alignment == taRightJustify ? Qt::AlignRight
                           : m_alignment == taCenter     ? Qt::AlignHCenter
                                                         : Qt::AlignLeft;
    const int flags = horizontal | vertical | captionFlags();
    QRect drawn;
    if (!isEnabled()) {
        // Engraved: a light copy one pixel down and right under the shadowed text.
        canvas.setPen(BtnHighlightColor());
        canvas.drawText(textRect.translated(1, 1), flags, m_caption);
        canvas.setPen(BtnShadowColor());
    } else {
        canvas.setPen(palette().color(QPalette::WindowText));
    }
    // Receives the rectangle that the text really takes up, which the focus frame below follows
    // instead of the whole caption area.
    canvas.drawText(textRect, flags, m_caption, &drawn);

    if (hasFocus() && !m_caption.isEmpty()) {
        canvas.setPen(QPen(palette().color(QPalette::WindowText), 1, Qt::DotLine));
        canvas.setBrush(Qt::NoBrush);
        // Clipped to one pixel less than the widget on the right and bottom, since the outline
        // would otherwise fall outside and lose those edges.
        canvas.drawRect(drawn.adjusted(-1, 0, 0, -1).intersected(rect().adjusted(0, 0, -1, -1)));
    }
}
