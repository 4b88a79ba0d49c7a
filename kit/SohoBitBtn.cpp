// The kit's owner-drawn push buttons.
#include "kit/KitTexts.h"
#include "kit/SoGraph.h"
#include "kit/SoMultimedia.h"
#include "kit/SoUtils.h"
#include "kit/SohoBtns.h"
#include "kit/SohoBtnsShared.h"
#include "platform/classes/Application.h"
#include "platform/classes/RunCommand.h"

#include <QDialog>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>
#include <QTimer>

// ---- TsohoCustomButton ----

TsohoCustomButton::TsohoCustomButton(QWidget *Parent) : QPushButton(Parent), m_color(BtnFaceColor())
{
    setCursor(Qt::PointingHandCursor);
    resize(75, 24);
    // The sound component is looked up once, on the owner chain as it stands at construction.
    // Without one m_sound is null and Click plays nothing.
    m_sound = FindSoundComponent(OwnerForm(this));
    // A button without a parent keeps the button face colour set in the initialiser list.
    if (parentWidget())
        TsohoCustomButton::ParentColorChanged();
}

TsohoCustomButton::~TsohoCustomButton()
{
    // Receivers of destroyed() must hear of it even in the middle of a suppressed click.
    blockSignals(false);
}

// The kit's flag is stored beside Qt's own default property. TsohoBitBtn::Kind checks it to see
// whether an OK or Yes button still is one.
void TsohoCustomButton::SetDefault(bool Value)
{
    m_default = Value;
    setDefault(Value);
}

void TsohoCustomButton::SetCancel(bool Value)
{
    m_cancel = Value;
    // The shortcut object exists only while the button is a cancel button. Testing the pointer
    // keeps a repeated SetCancel(true) from adding a second Escape shortcut, which would make the
    // key ambiguous.
    if (Value && !m_cancelShortcut) {
        // Escape anywhere in the button's window clicks it (while it is visible and enabled).
        m_cancelShortcut = new QShortcut(QKeySequence(Qt::Key_Escape), this);
        m_cancelShortcut->setContext(Qt::WindowShortcut);
        const auto clickIfUsable = [this] {
            if (isVisible() && isEnabled())
                click();
        };
        connect(m_cancelShortcut, &QShortcut::activated, this, clickIfUsable);
        // With several cancel buttons in a window, Escape goes to one of them.
        connect(m_cancelShortcut, &QShortcut::activatedAmbiguously, this, clickIfUsable);
    } else if (!Value && m_cancelShortcut) {
        // Deleting the shortcut drops both connections with it, and the null pointer lets a later
        // SetCancel(true) create a new one.
        delete m_cancelShortcut;
        m_cancelShortcut = nullptr;
    }
}

void TsohoCustomButton::SetDrawFocus(bool Value)
{
    if (StoreChanged(m_drawFocus, Value))
        update();
}

void TsohoCustomButton::SetImages(TCustomImageList *Value)
{
    // There is no test for an equal value here, so assigning the same list again still repaints
    // the button.
    m_images = Value;
    update();
}

void TsohoCustomButton::SetImageIndex(int Value)
{
    m_imageIndex = Value;
    update();
}

void TsohoCustomButton::SetFlat(bool Value)
{
    if (StoreChanged(m_flat, Value))
        update();
}

void TsohoCustomButton::SetColor(const QColor &Value)
{
    if (StoreChanged(m_color, Value))
        update();
}

void TsohoCustomButton::SetParentColor(bool Value)
{
    // Switching the mode on takes over the parent's colour at once. Switching it off leaves the
    // current colour in place.
    if (StoreChanged(m_parentColor, Value) && Value)
        ParentColorChanged();
}

void TsohoCustomButton::ParentColorChanged()
{
    // The test sits here so that callers, such as changeEvent, can report every parent or palette
    // change without asking for the mode first.
    if (!m_parentColor)
        return;
    m_color = ParentColorOf(this);
    update();
}

bool TsohoCustomButton::IsActive() const
{
    const QWidget *form = window();
    // Inside a window the window's focus widget decides, which stays set while the window itself
    // is inactive. A button that is its own window relies on the flag kept by the focus events.
    if (form != this)
        return form->focusWidget() == this;
    return m_isActive;
}

// ---- Clicks ----

void TsohoCustomButton::nextCheckState()
{
    // Qt calls this in every click (mouse, keyboard, click(), default and cancel keys) before it
    // raises released() and clicked(); the kit's click runs here. The button is never checkable.
    endSuppression();
    // Click may start a suppression itself, as TsohoBitBtn does for Close and Help. The test after
    // it then ends the click without released() or clicked().
    Click();
    if (m_suppressing)
        return;
    // The button raises the click's signals itself, in that order, and leaves Qt's raising of them
    // out: a handler's exception is shown here and never unwinds through Qt's click. The face is
    // drawn up first, as Qt draws it before it raises them.
    QPointer<TsohoCustomButton> self(this);
    // Painting at once shows the released face before a receiver runs, since a handler that takes
    // long or opens a dialog would hold back a posted update.
    repaint();
    RunShowingErrors([&] {
        emit released();
        if (self)
            emit clicked(isChecked());
    });
    // From here until the suppression ends, Qt's own released() and clicked() for this click are
    // blocked, so receivers hear each signal once. A receiver may have deleted the button, hence
    // the guarded pointer.
    if (self)
        SuppressClickSignal();
}

void TsohoCustomButton::Click()
{
    // A leading '#' marks a sound in the program's resources, any other text a file: "#Ding" plays
    // the resource "Ding", while "ding.wav" is handed on as a file name.
    if (m_sound && !m_clickSound.isEmpty()) {
        if (m_clickSound.startsWith(QLatin1Char('#')))
            m_sound->PlayProgramResource(m_clickSound.mid(1));
        else
            m_sound->PlayFile(m_clickSound);
    }
    // The modal result is set here, before nextCheckState raises released() and clicked(), so
    // receivers run with the form's result already assigned.
    ButtonClick();
}

void TsohoCustomButton::ButtonClick()
{
    // A button that is its own window has no form to give a result to.
    QWidget *form = window();
    if (form != this)
        SetFormModalResult(form, m_modalResult);
}

// Blocks every signal of the button, not just clicked(), so the block has to be short. It ends at
// whichever comes first: the end of the mouse or key release, the next click, or the timer's turn
// in the event loop.
void TsohoCustomButton::SuppressClickSignal()
{
    m_suppressing = true;
    blockSignals(true);
    // The click calls nothing of ours after clicked(): a click through click() ends here.
    QTimer::singleShot(0, this, [this] { endSuppression(); });
}

void TsohoCustomButton::endSuppression()
{
    // The flag tells the kit's own block from one set by other code, which must not be lifted
    // here. It also makes a second call, such as the late timer, harmless.
    if (!m_suppressing)
        return;
    m_suppressing = false;
    blockSignals(false);
}

void TsohoCustomButton::mouseReleaseEvent(QMouseEvent *Event)
{
    QPushButton::mouseReleaseEvent(Event);
    // Qt raises the click inside the base handler, so the block may be lifted only after it
    // returns. Lifting it earlier would let Qt's duplicate signals through.
    endSuppression();
}

void TsohoCustomButton::keyReleaseEvent(QKeyEvent *Event)
{
    QPushButton::keyReleaseEvent(Event);
    endSuppression();
}

// ---- Painting ----

void TsohoCustomButton::paintEvent(QPaintEvent *)
{
    QPainter canvas(this);
    const bool pressed = isDown();
    const bool focused = hasFocus();
    // Disabled wins over pressed. The pressed flag is still passed on separately, because
    // DrawButton shifts the caption by it and not by the state.
    const TButtonState state = !isEnabled() ? bsDisabled : pressed ? bsDown : bsUp;
    DrawButton(canvas, state, rect(), pressed, focused);
}

void TsohoCustomButton::DrawButton(QPainter &Canvas, TButtonState State, const QRect &Rect, bool IsDown,
                                   bool IsFocused)
{
    Canvas.setFont(font());
    QRect r = Rect;
    Canvas.fillRect(r, m_color);
    DrawFrame3D(Canvas, r, WindowTextColor(), WindowTextColor(), 1);
    // Only the caption moves when pressed. The focus rectangle below is measured from Rect and
    // stays where it is.
    if (IsDown)
        r.translate(1, 1);
    // A disabled caption looks engraved: a light copy goes one pixel right and down first, then
    // the common drawText below puts the dark copy over it.
    if (State == bsDisabled) {
        Canvas.setPen(BtnHighlightColor());
        Canvas.drawText(r.translated(1, 1), Qt::AlignCenter | Qt::TextShowMnemonic, text());
        Canvas.setPen(BtnShadowColor());
    } else {
        Canvas.setPen(palette().color(QPalette::ButtonText));
    }
    Canvas.drawText(r, Qt::AlignCenter | Qt::TextShowMnemonic, text());
    // The inset is three pixels on each side, so a 75 by 24 button gets a focus rectangle of 69 by
    // 18.
    if (IsFocused && m_drawFocus)
        DrawFocusRectangle(Canvas, Rect.adjusted(3, 3, -3, -3), palette().color(QPalette::ButtonText));
}

void TsohoCustomButton::DoPaint(QPainter &Canvas, const QRect &Rect, bool IsDown, bool IsDefault)
{
    // TsohoBitBtn passes its focus state as the last argument, so that is what a handler receives
    // as IsDefault.
    if (OnPaint)
        OnPaint(this, Canvas, Rect, IsDown, IsDefault);
}

void TsohoCustomButton::DoAfterPaint(QPainter &Canvas, const QRect &Rect, bool IsDown, bool IsDefault)
{
    if (OnAfterPaint)
        OnAfterPaint(this, Canvas, Rect, IsDown, IsDefault);
}

// ---- Mouse, focus and state changes ----

void TsohoCustomButton::MouseEnter()
{
    // This class changes its hover state only when flat. TsohoBitBtn replaces both methods,
    // because its raised face also looks different under the mouse.
    if (m_flat) {
        m_mouseInControl = true;
        update();
    }
}

void TsohoCustomButton::MouseLeave()
{
    if (m_flat) {
        m_mouseInControl = false;
        update();
    }
}

void TsohoCustomButton::enterEvent(QEnterEvent *Event)
{
    QPushButton::enterEvent(Event);
    MouseEnter();
}

void TsohoCustomButton::leaveEvent(QEvent *Event)
{
    QPushButton::leaveEvent(Event);
    MouseLeave();
}

void TsohoCustomButton::focusInEvent(QFocusEvent *Event)
{
    // Set before Qt's handler runs, so anything painted or asked during it already sees the new
    // state through IsActive.
    m_isActive = true;
    QPushButton::focusInEvent(Event);
    update();
}

void TsohoCustomButton::focusOutEvent(QFocusEvent *Event)
{
    m_isActive = false;
    QPushButton::focusOutEvent(Event);
    update();
}

void TsohoCustomButton::changeEvent(QEvent *Event)
{
    // A new parent or a changed palette can change the colour the button borrows, so both lead to
    // ParentColorChanged, which does nothing unless the parent's colour is in use.
    switch (Event->type()) {
    case QEvent::FontChange:
    case QEvent::EnabledChange:
        update();
        break;
    case QEvent::ParentChange:
    case QEvent::PaletteChange:
        ParentColorChanged();
        break;
    default:
        break;
    }
    QPushButton::changeEvent(Event);
}

// ---- TsohoBitBtn ----

namespace {

// What SetKind gives a button of one kind. Kind later compares the modal result with this row to
// see whether the button still matches.
struct KindInfo {
    KitText caption;
    int modalResult;
};

// The rows are found by the numeric value of TBitBtnKind, so their order must follow that
// enumeration. Help and Close carry mrNone because TsohoBitBtn::Click handles them itself.
constexpr std::array<KindInfo, 11> kKinds{{
    {KitText::Count_, mrNone},
    {KitText::ButtonOK, mrOk},
    {KitText::ButtonCancel, mrCancel},
    {KitText::ButtonHelp, mrNone},
    {KitText::ButtonYes, mrYes},
    {KitText::ButtonNo, mrNo},
    {KitText::ButtonClose, mrNone},
    {KitText::ButtonAbort, mrAbort},
    {KitText::ButtonRetry, mrRetry},
    {KitText::ButtonIgnore, mrIgnore},
    {KitText::ButtonAll, mrAll},
}};

const KindInfo &kindInfo(TBitBtnKind Kind)
{
    // The cast to an unsigned type turns a negative value into a huge one, so a single comparison
    // catches both ends: -1 and 11 both give row 0.
    return kKinds[std::size_t(Kind) < kKinds.size() ? std::size_t(Kind) : 0];
}

// A form that is shown modally ends with Cancel; any other window closes.
void closeForm(QWidget *Form)
{
    // The cast gives null for a window that is not a dialog, which then takes the plain close()
    // path, as does a dialog that is hidden or not modal.
    auto *dialog = qobject_cast<QDialog *>(Form);
    if (dialog && dialog->isVisible() && dialog->isModal())
        SetFormModalResult(dialog, mrCancel);
    else
        Form->close();
}

} // namespace

TsohoBitBtn::TsohoBitBtn(QWidget *Parent)
    : TsohoCustomButton(Parent), m_glyph(std::make_unique<TButtonGlyph>()), m_backColor(BtnFaceColor())
{
    // Changes made directly on the glyph object repaint the button too, without passing through
    // its setters.
    m_glyph->OnChange = [this](TButtonGlyph *) { update(); };
    // The base constructor could run only its own version, which sets the face colour. This call
    // fills m_backColor as well.
    if (parentWidget())
        TsohoBitBtn::ParentColorChanged();
}

TsohoBitBtn::~TsohoBitBtn()
{
    // The glyph is destroyed after this body, when the button is already partly gone, so it must
    // no longer call update() on it.
    m_glyph->OnChange = nullptr;
}

// Reading the kind can change it: once the default or cancel role, the modal result or the glyph
// no longer fits, the button becomes bkCustom for good. After SetKind(bkOK) and
// SetModalResult(mrYes), for example, this returns bkCustom. A changed caption does not count.
TBitBtnKind TsohoBitBtn::Kind()
{
    if (m_kind != bkCustom) {
        const bool defaultLost = (m_kind == bkOK || m_kind == bkYes) && !Default();
        const bool cancelLost = (m_kind == bkCancel || m_kind == bkNo) && !Cancel();
        if (defaultLost || cancelLost || ModalResult() != kindInfo(m_kind).modalResult || m_modifiedGlyph)
            m_kind = bkCustom;
    }
    return m_kind;
}

void TsohoBitBtn::SetKind(TBitBtnKind Value)
{
    if (Value == m_kind)
        return;
    // bkCustom brings no settings of its own, so the caption, glyph and result of the previous
    // kind stay.
    if (Value != bkCustom) {
        SetDefault(Value == bkOK || Value == bkYes);
        SetCancel(Value == bkCancel || Value == bkNo);
        // While a form is loading, a caption that is already there is kept. The kind's standard
        // text only fills an empty one.
        const bool loading = ComponentState(this) & csLoading;
        if (!loading || Caption().isEmpty())
            SetCaption(KitString(kindInfo(Value).caption));
        SetModalResult(kindInfo(Value).modalResult);
        // The bitmap goes straight to the glyph object, as SetGlyph would mark it as changed by
        // the caller and Kind would then report bkCustom.
        m_glyph->SetGlyphBitmap(KindGlyph(Value));
        SetNumGlyphs(2);
        m_modifiedGlyph = false;
    }
    m_kind = Value;
    update();
}

void TsohoBitBtn::SetGlyph(const TBitmap *Value)
{
    m_glyph->SetGlyphBitmap(Value);
    // Any glyph set from outside, even nullptr, ends a predefined kind at the next call of Kind.
    m_modifiedGlyph = true;
    update();
}

void TsohoBitBtn::SetGlyph(const QImage &Value)
{
    const TBitmap bitmap(Value);
    // Passing through the pointer overload keeps the changed mark and the repaint in one place.
    SetGlyph(&bitmap);
}

void TsohoBitBtn::SetNumGlyphs(int Value)
{
    // The value is limited before the comparison, so a request outside the range that ends up at
    // the current count causes no repaint.
    Value = LimitGlyphCount(Value);
    if (Value == m_glyph->NumGlyphs())
        return;
    m_glyph->SetGlyphCount(Value);
    update();
}

void TsohoBitBtn::SetStyle(TButtonStyle Value)
{
    if (StoreChanged(m_style, Value))
        update();
}

void TsohoBitBtn::SetBtnType(TsohoButtonType Value)
{
    if (StoreChanged(m_btnType, Value))
        update();
}

void TsohoBitBtn::SetBackColor(const QColor &Value)
{
    if (!StoreChanged(m_backColor, Value))
        return;
    // A colour chosen by hand ends the use of the parent's colour, or the next ParentColorChanged
    // would overwrite it. While loading, the stored parent colour setting must stand, so it is
    // left alone.
    if (!(ComponentState(this) & (csLoading | csReading)))
        SetParentColor(false);
    repaint();
}

void TsohoBitBtn::SetLayout(TButtonLayout Value)
{
    if (StoreChanged(m_layout, Value))
        update();
}

void TsohoBitBtn::SetSpacing(int Value)
{
    if (StoreChanged(m_spacing, Value))
        update();
}

void TsohoBitBtn::SetMargin(int Value)
{
    // -1 is the lowest margin accepted; a smaller value is ignored and the old margin stays.
    if (Value >= -1 && StoreChanged(m_margin, Value))
        update();
}

void TsohoBitBtn::SetMarkDropDown(bool Value)
{
    if (StoreChanged(m_markDropDown, Value))
        update();
}

void TsohoBitBtn::SetDropDownMenu(QMenu *Value)
{
    m_dropDownMenu = Value;
    // The menu affects the drawing only through its mark, so nothing needs repainting while the
    // mark is off.
    if (m_markDropDown)
        update();
}

void TsohoBitBtn::SetDown(bool Value)
{
    // DrawButton treats this flag like a held mouse button, so the face looks pressed without any
    // press.
    if (StoreChanged(m_down, Value))
        update();
}

// ---- Clicks ----

void TsohoBitBtn::Click()
{
    // Close and Help replace the usual click: no sound, no modal result and no signals. A Close
    // button that is its own window, or a Help button whose context is 0, falls through to the
    // ordinary click.
    if (m_kind == bkClose) {
        QWidget *form = window();
        if (form != this) {
            // The suppression starts before the form closes, so that nextCheckState finds it set
            // on return and raises no signals.
            SuppressClickSignal();
            closeForm(form);
            return;
        }
    } else if (m_kind == bkHelp) {
        if (const int context = HelpContextAt(this)) {
            SuppressClickSignal();
            ApplicationHelpContext(context);
            return;
        }
    }
    TsohoCustomButton::Click();
}

// ---- Colours and mouse ----

void TsohoBitBtn::ParentColorChanged()
{
    // The base sets the face colour m_color. The rest sets m_backColor, which shows around an
    // ellipse and behind a flat button at rest.
    TsohoCustomButton::ParentColorChanged();
    if (!ParentColor())
        return;
    // Without a parent the colour comes from the owner form, and ControlColor gives the button
    // face colour when there is no such form either.
    m_backColor = parentWidget() ? ParentColorOf(this) : ControlColor(OwnerForm(this));
    update();
}

void TsohoBitBtn::MouseEnter()
{
    // Tracked for raised buttons as well, since drawFace gives them a stronger edge under the
    // mouse.
    m_mouseInControl = true;
    update();
}

void TsohoBitBtn::MouseLeave()
{
    m_mouseInControl = false;
    update();
}

bool TsohoBitBtn::insideEllipse(const QPoint &Pos) const
{
    const int a = width() / 2;
    const int b = height() / 2;
    // A button less than two pixels wide or high has a half axis of 0, which would divide by zero,
    // so no point counts as inside.
    if (a == 0 || b == 0)
        return false;
    // Distances are scaled by the half axes, so the edge lies at 1. For 75 by 24 the axes are 37
    // and 12: the corner (0,0) gives 1 + 1 = 2 and is outside, while (74,12) gives 1 and is
    // inside.
    const double dx = double(Pos.x() - a) / a;
    const double dy = double(Pos.y() - b) / b;
    return dx * dx + dy * dy <= 1.0;
}

void TsohoBitBtn::mousePressEvent(QMouseEvent *Event)
{
    const QPoint pos = Event->position().toPoint();
    if (Event->button() == Qt::LeftButton && m_btnType == btEllipse && !insideEllipse(pos)) {
        // A press in a corner outside the ellipse is left to the parent widget, and the button
        // never goes down.
        Event->ignore();
        return;
    }
    TsohoCustomButton::mousePressEvent(Event);
    // The menu runs its own event loop, so another press can arrive while this method is still
    // active. m_menuShowing keeps that press from opening a second menu.
    if (Event->button() != Qt::LeftButton || !isEnabled() || m_menuShowing)
        return;

    if (m_dropDownMenu) {
        if (!m_down) {
            m_down = true;
            // Painted at once, so that the button already looks pressed when the menu opens.
            repaint();
        } else {
            m_down = false;
        }
    }
    m_pressedForMenu = true;
    m_menuShowing = true;
    const bool designing = ComponentState(this) & csDesigning;
    if (!designing && m_dropDownMenu && PopupMenuAutoPopup(m_dropDownMenu)) {
        // The menu's commands run before ExecDropDownMenu returns and may delete the button, so no
        // member may be touched until this pointer has been checked.
        QPointer<TsohoBitBtn> self(this);
        ExecDropDownMenu(this, m_dropDownMenu, m_menuPosition);
        if (!self)
            return;
        // The menu took the release: the button is no longer pressed and gives no click.
        setDown(false);
        // Makes up for the mouse release the menu took, so that m_pressedForMenu does not stay set
        // until some later release.
        releaseForMenu(pos);
        EatNextPressInside(this);
    }
    m_menuShowing = false;
    m_down = false;
    update();
}

void TsohoBitBtn::mouseReleaseEvent(QMouseEvent *Event)
{
    TsohoCustomButton::mouseReleaseEvent(Event);
    if (Event->button() == Qt::LeftButton)
        releaseForMenu(Event->position().toPoint());
}

void TsohoBitBtn::releaseForMenu(const QPoint &Pos)
{
    // Handles each press once, whether the call comes from the end of the menu or from the real
    // mouse release.
    if (!m_pressedForMenu)
        return;
    m_pressedForMenu = false;
    const bool outside = Pos.x() < 0 || Pos.x() >= width() || Pos.y() < 0 || Pos.y() > height();
    if (outside) {
        m_down = false;
        repaint();
    } else if (m_dropDownMenu) {
        m_down = !m_down;
        repaint();
    }
}

// ---- Painting ----

void TsohoBitBtn::DrawButton(QPainter &Canvas, TButtonState State, const QRect &Rect, bool IsDown,
                             bool IsFocused)
{
    Canvas.setFont(font());
    const QRect clientRect = Rect;
    // Pressed means held by the mouse or set through SetDown.
    const bool pressed = IsDown || m_down;
    const bool designing = ComponentState(this) & csDesigning;

    // A flat button at rest has no edge: a rectangle shows its content and an ellipse its caption,
    // straight on the background. In the designer the full face is drawn so that the button can be
    // seen.
    if (Flat() && !m_mouseInControl && !designing) {
        Canvas.fillRect(clientRect, m_backColor);
        if (m_btnType == btRectangle)
            drawContent(Canvas, clientRect, State, pressed, IsFocused);
        else
            drawEllipseCaption(Canvas, clientRect, State);
        return;
    }
    if (m_btnType == btEllipse) {
        drawEllipse(Canvas, clientRect, State, pressed, IsFocused);
        return;
    }
    // drawFace changes this copy to the area left for the content, so it has to run before
    // drawContent.
    QRect r = clientRect;
    drawFace(Canvas, r, pressed, IsFocused);
    drawContent(Canvas, r, State, pressed, IsFocused);
}

// Draws background, edges and focus marks, and changes R for the content. A focused, pressed
// button of 75 by 24 with DrawFocus on goes from (0,0) 75 by 24 to (1,1) 73 by 22 inside the focus
// frame, then to (2,2) by the pressed shift.
void TsohoBitBtn::drawFace(QPainter &Canvas, QRect &R, bool Pressed, bool IsFocused)
{
    const QColor windowText = WindowTextColor();
    const QColor highlight = BtnHighlightColor();
    const QColor shadow = BtnShadowColor();
    const bool active = IsActive();

    Canvas.save();
    Canvas.setRenderHint(QPainter::Antialiasing, false);
    if ((active || IsFocused) && DrawFocus()) {
        QRect frame = R;
        DrawFrame3D(Canvas, frame, windowText, windowText, 1);
        R.adjust(1, 1, -1, -1);
    }
    Canvas.fillRect(R, m_color);
    QRect edge = R;
    if (m_mouseInControl) {
        // Hot: dark outer right and bottom, light left and top, shadow inside right and bottom.
        DrawFrame3D(Canvas, edge, highlight, windowText, 1);
        // On a tiny button nothing is left inside the outer edge, and the inner shadow lines are
        // left out.
        if (edge.width() > 0 && edge.height() > 0) {
            Canvas.fillRect(QRect(edge.right(), edge.top(), 1, edge.height()), shadow);
            Canvas.fillRect(QRect(edge.left(), edge.bottom(), edge.width(), 1), shadow);
        }
    } else {
        DrawFrame3D(Canvas, edge, highlight, shadow, 1);
    }
    // Filling again wipes the raised or hot edge just drawn. The same two colours, swapped, then
    // make the face look sunken.
    if (Pressed) {
        Canvas.fillRect(R, m_color);
        QRect sunken = R;
        DrawFrame3D(Canvas, sunken, shadow, highlight, 1);
    }
    if (active && IsFocused && DrawFocus())
        DrawFocusRectangle(Canvas, R.adjusted(3, 3, -3, -3), windowText);
    Canvas.restore();
    // Shifted last, so the focus rectangle stays put and only the content moves with the press.
    if (Pressed)
        R.translate(1, 1);
}

void TsohoBitBtn::drawContent(QPainter &Canvas, const QRect &R, TButtonState State, bool Pressed,
                              bool IsFocused)
{
    // The glyph is drawn against the face colour, so both colours are refreshed before each
    // drawing. An empty bitmap has no transparent colour to offer, and the earlier one stays.
    if (!Images()) {
        m_glyph->Color = m_color;
        if (!m_glyph->Bitmap()->Empty())
            m_glyph->TransparentColor = m_glyph->Bitmap()->TransparentColor();
    }
    // A handler replaces the glyph or image, the caption, the drop-down mark and OnAfterPaint. For
    // a raised button the face is already drawn beneath it.
    if (OnPaint) {
        DoPaint(Canvas, R, Pressed, IsFocused);
        return;
    }
    Canvas.setPen(palette().color(QPalette::ButtonText));
    QRect textRect;
    if (!Images())
        textRect = m_glyph->DrawGlyphAndCaption(Canvas, R, false, State, m_spacing, m_margin, m_layout,
                                                Caption());
    else
        textRect = DrawImageListContent(Canvas, Images(), ImageIndex(), m_glyph->NumGlyphs(), R, State,
                                        m_spacing, m_margin, m_layout, Caption());
    // The mark follows the caption's rectangle returned by the drawing above, so it can be placed
    // only now.
    if (m_markDropDown && m_dropDownMenu)
        drawDropDownMark(Canvas, textRect, State);
    DoAfterPaint(Canvas, R, Pressed, IsFocused);
}

void TsohoBitBtn::drawDropDownMark(QPainter &Canvas, const QRect &TextRect, TButtonState State)
{
    // The mark starts two pixels after the text and is centred on its height. Text at left 20, top
    // 5, 30 wide and 13 high gives x = 52 and y = 11, so the four rows cover y 10 to 13.
    const int x = TextRect.left() + TextRect.width() + 2;
    const int y = (TextRect.top() + TextRect.top() + TextRect.height()) / 2;
    const auto triangle = [&](const QColor &Color, int dx, int dy) {
        // Rows of 7, 5, 3 and 1 pixels, starting one row above y.
        for (int row = 0; row < 4; ++row)
            Canvas.fillRect(QRect(x + row + dx, y - 1 + row + dy, 7 - 2 * row, 1), Color);
    };
    // Engraved like a disabled caption: the light copy first, one pixel right and down, then the
    // dark one over it.
    if (State == bsDisabled) {
        triangle(BtnHighlightColor(), 1, 1);
        triangle(BtnShadowColor(), 0, 0);
    } else {
        triangle(palette().color(QPalette::ButtonText), 0, 0);
    }
}

void TsohoBitBtn::drawEllipseCaption(QPainter &Canvas, const QRect &R, TButtonState State)
{
    const int flags = Qt::AlignCenter | Qt::TextSingleLine | Qt::TextShowMnemonic;
    // The pen is restored afterwards, as drawEllipse goes on to hand the same painter to
    // OnAfterPaint.
    Canvas.save();
    if (State == bsDisabled) {
        Canvas.setPen(BtnHighlightColor());
        Canvas.drawText(R.translated(1, 1), flags, Caption());
        Canvas.setPen(BtnShadowColor());
    } else {
        Canvas.setPen(palette().color(QPalette::ButtonText));
    }
    Canvas.drawText(R, flags, Caption());
    Canvas.restore();
}

void TsohoBitBtn::drawEllipse(QPainter &Canvas, const QRect &CR, TButtonState State, bool Pressed,
                              bool IsFocused)
{
    Canvas.fillRect(CR, m_backColor);
    // Here a handler also has to draw the ellipse itself, since only the background has been
    // filled so far.
    if (OnPaint) {
        DoPaint(Canvas, CR, Pressed, IsFocused);
        return;
    }
    // The extra half pixel puts the one-pixel pen on pixel centres, which keeps the smoothed line
    // thin. For 75 by 24 the ellipse is 72 by 21, starting at (1.5,1.5).
    const QRectF face = QRectF(CR.adjusted(1, 1, -1, -1)).adjusted(0.5, 0.5, -0.5, -0.5);
    // Swapping light and dark makes the same two arcs look sunken.
    const QColor light = Pressed ? BtnShadowColor() : BtnHighlightColor();
    const QColor dark = Pressed ? BtnHighlightColor() : BtnShadowColor();
    Canvas.save();
    Canvas.setRenderHint(QPainter::Antialiasing, true);
    Canvas.setPen(Qt::NoPen);
    Canvas.setBrush(m_color);
    Canvas.drawEllipse(face);
    Canvas.setBrush(Qt::NoBrush);
    // Angles in 1/16 degree, counter-clockwise from three o'clock: the upper-left half is light.
    Canvas.setPen(QPen(light, 1));
    // This arc runs from 45 to 225 degrees and the next from 225 round to 45 again, so together
    // they close the outline.
    Canvas.drawArc(face, 45 * 16, 180 * 16);
    Canvas.setPen(QPen(dark, 1));
    Canvas.drawArc(face, 225 * 16, 180 * 16);
    Canvas.restore();

    drawEllipseCaption(Canvas, CR, State);
    DoAfterPaint(Canvas, CR, Pressed, IsFocused);
    // Drawn after OnAfterPaint, so the dotted focus ring lies over whatever a handler has painted.
    if (IsFocused) {
        Canvas.save();
        Canvas.setRenderHint(QPainter::Antialiasing, true);
        Canvas.setBrush(Qt::NoBrush);
        Canvas.setPen(QPen(palette().color(QPalette::ButtonText), 1, Qt::DotLine));
        Canvas.drawEllipse(QRectF(CR.adjusted(4, 4, -4, -4)).adjusted(0.5, 0.5, -0.5, -0.5));
        Canvas.restore();
    }
}
