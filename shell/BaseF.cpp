/*
 * Gives the program's forms one life cycle, whether they float or sit in an MDI area, and puts the
 * visual scheme onto their controls. Create localises and sets up a form once, at the latest on
 * its first show. Closing asks FormCloseQuery and then FormClose, through done() for modal runs
 * and closeEvent for others. Placement works on Frame(), with frame margins shared by the forms.
 * The scheme functions walk owned components and mark edits and check boxes with the controller
 * they follow, so later changes can find them.
 */
#include "shell/BaseF.h"

#include "kit/SohoBtns.h"
#include "kit/SohoEdit.h"
#include "platform/bars/ActionList.h"
#include "platform/classes/Application.h"
#include "platform/classes/FontFit.h"
#include "platform/bars/Bars.h"
#include "platform/classes/ControlLook.h"
#include "platform/classes/Ownership.h"
#include "shell/CommonFuncs.h"
#include "shell/FormHost.h"
#include "shell/GlobalDm.h"
#include "shell/LocalizedMessage.h"
#include "shell/OptClasses.h"
#include "shell/QFormLocal.h"
#include "shell/QLocalSource.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeView>
#include <QWheelEvent>

#include <utility>

namespace {

// The frame the window system draws around top-level windows, as last seen on a shown form: a
// hidden form's bounds count it too, so that a placement stored while shown comes back the same.
QMargins &frameMargins()
{
    // One set of margins serves all forms; it is zero until a visible top-level window has been
    // measured.
    static QMargins margins;
    return margins;
}

void noteFrameMargins(const QWidget *Window)
{
    // A hidden window has no frame to measure yet: the main window's, which the window system
    // draws alike round every window, stands for it. Taking the last one seen instead made the
    // first window of a run (none seen yet, or one seen before the window manager framed it)
    // larger than its bounds by a frame, past the screen's edges.
    const QWidget *measured = Window;
    if (!Window->isVisible())
        measured = MainFormHost() ? MainFormHost()->MainForm() : nullptr;
    // Nothing to measure: the margins noted last stay in force. isWindow leaves out widgets
    // embedded in another window.
    if (!measured || !measured->isVisible() || !measured->isWindow())
        return;
    const QRect frame = measured->frameGeometry(), client = measured->geometry();
    // With the frame's corner at 100,100 and the client's at 104,128 the left margin is 4 and the
    // top margin 28.
    frameMargins() = QMargins(client.left() - frame.left(), client.top() - frame.top(),
                              frame.right() - client.right(), frame.bottom() - client.bottom());
}

} // namespace

// The data module's source comes first; before that module exists, or when it has no source, the
// message source serves.
TQCustomLanguageSource *FormLanguageSource()
{
    if (dmGlobal && dmGlobal->LangSource)
        return dmGlobal->LangSource;
    return LocalizedMessageSource();
}

// ---- TBaseForm ----------------------------------------------------------------------------------

TBaseForm::TBaseForm(QWidget *Owner) : QDialog(Owner)
{
    SetOwnerKind(this, TOwnerKind::Form);
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(8);
    setFont(font);
    setBackgroundRole(QPalette::Button);
    applyWindowFlags();

    m_localizer = new TQFormLocalizer(this);
    m_localizer->setObjectName(QStringLiteral("Localizer"));
    // The names of the properties the localizer handles. "Caption" and "Text" are among them, so
    // values set by code have to be set after Create or be protected from translation.
    TStringList props({QStringLiteral("Caption"), QStringLiteral("Hint"), QStringLiteral("Text"),
                       QStringLiteral("Lines"), QStringLiteral("Items"), QStringLiteral("Strings"),
                       QStringLiteral("Title"), QStringLiteral("LeftCaption"), QStringLiteral("RightCaption"),
                       QStringLiteral("ButtonCaptions"), QStringLiteral("Filter"), QStringLiteral("Tabs")});
    m_localizer->SetPropNames(&props);
    TStringList dependencies({QStringLiteral("Caption=Action.Caption"), QStringLiteral("Hint=Action.Hint")});
    m_localizer->Dependencies()->Assign(&dependencies);
    m_localizer->SetSaveOptions({soIncludeFrames});

    m_baseActions = new TActionList(this, QStringLiteral("BaseActions"));
    m_aLocalize = m_baseActions->AddAction(QStringLiteral("aLocalize"), QStringLiteral("Localize..."),
                                           QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L));
    // An active language of -1 means that none is chosen, and then there is nothing to localise.
    m_aLocalize->OnUpdate = [](TAction *a) { a->setEnabled(AppSettings().GetActiveLanguage() > -1); };
    m_aLocalize->OnExecute = [this](TAction *) { ShowFormLocalizer(this); };
    m_aLocalize->Update();
}

// Null for a form outside an MDI area, which is how the other methods tell the two cases apart.
QMdiSubWindow *TBaseForm::subWindow() const
{
    return qobject_cast<QMdiSubWindow *>(m_frame.data());
}

TBaseForm::~TBaseForm()
{
    // Set before anything is taken apart, so that late activation events and close questions no
    // longer reach the form's handlers.
    m_goingAway = true;
    // Handlers of the form's controls are bound to the form: cut them before QWidget's
    // destructor deletes the controls.
    DisconnectFromOwned(this);
    if (QMdiSubWindow *sub = subWindow()) {
        // The frame outlives the form a while: its state changes no longer reach it.
        sub->disconnect(this);
        sub->deleteLater();
    }
}

// Separate from the constructor because FormCreate and LocalizationSection are virtual: during
// construction the derived versions would not be called. Repeated calls do nothing, and m_creating
// also stops a call that comes from within FormCreate.
void TBaseForm::Create()
{
    if (m_created || m_creating)
        return;
    m_creating = true;
    // Translation runs before FormCreate, so texts that an override of FormCreate sets are not
    // replaced by it.
    bindLocalizer();
    FormCreate();
    m_creating = false;
    m_created = true;
    // The form and its controls grown to the room their texts take in their fonts.
    FitToFont(this);
}

void BindFormLocalizer(TQFormLocalizer *Localizer, const QString &Section)
{
    TQCustomLanguageSource *source = FormLanguageSource();
    // Bound quietly, then translated from the owner's own section.
    auto handler = Localizer->OnLanguageChanging;
    // Refusing the language change keeps SetSource from translating at once; LocalizeSection below
    // does it with the wanted section. The caller's handler has to be put back before that.
    Localizer->OnLanguageChanging = [](QObject *, int, bool &Allow) { Allow = false; };
    Localizer->SetSource(source);
    Localizer->OnLanguageChanging = handler;
    if (source && source->ActiveLanguage() > -1)
        Localizer->LocalizeSection(Section);
}

void TBaseForm::bindLocalizer()
{
    BindFormLocalizer(m_localizer, LocalizationSection());
}

QString TBaseForm::LocalizationSection() const
{
    // The object name selects the section, so it must be set before Create runs.
    return objectName();
}

// Refuses a translation of this form's own Caption. Captions of the controls on it are still
// translated.
void TBaseForm::KeepOwnCaption()
{
    m_localizer->OnPropertyLocalizing = [this](QObject *, const PublishedObject &Obj, const QString &PropName,
                                               QString &, bool &Allow) {
        if (Obj.object() == this && PropName.compare(QLatin1String("Caption"), Qt::CaseInsensitive) == 0)
            Allow = false;
    };
}

// Overrides call this first and then add their own set-up. The help context goes through the
// virtual InitHelpContext, so a derived form's number is used.
void TBaseForm::FormCreate()
{
    InitHelpContext();
    ApplyScheme();
    ApplyEnvironmentStyle();
    ApplyFonts();
}

void TBaseForm::InitHelpContext()
{
    // The number for forms that do not override this method.
    SetHelpContext(this, 670);
}

void TBaseForm::ApplyFonts()
{
    ApplyEnvironmentOptions(this, nullptr);
}

void TBaseForm::ApplyEnvironmentStyle() {}

void TBaseForm::ApplyScheme(QObject *Component)
{
    // Without a component the whole form is styled; with one, only what that component owns.
    ApplySchemeToControls(Component ? Component : this, AppSettings().GetActiveScheme());
}

void TBaseForm::CreateWnd()
{
    // Floating forms are placed by placeOnFirstShow instead. An MDI child goes to 1,1 in its area
    // and keeps its size.
    if (!IsMDIChild())
        return;
    m_position = poDefault;
    const QRect r = Bounds();
    SetBounds(1, 1, r.width(), r.height());
}

// ---- modal run ----

int TBaseForm::ShowModal()
{
    Create();
    // Clears the result of an earlier run; otherwise a form shown a second time could report its
    // old answer.
    setProperty("ModalResult", int(mrNone));
    setResult(0);
    const int code = exec();
    const int result = ModalResult();
    // A result set through a button wins over exec's code. Without one, a code of 0 is reported as
    // mrCancel and another code as it is.
    if (result != mrNone)
        return result;
    return code == 0 ? int(mrCancel) : code;
}

int TBaseForm::ModalResult() const
{
    return FormModalResult(this);
}

void TBaseForm::SetModalResult(int Value)
{
    SetFormModalResult(this, Value);
}

void TBaseForm::SetDefaultButton(QPushButton *Button)
{
    if (Button) {
        // With autoDefault on, Enter presses this button as long as no other auto-default button
        // has the focus.
        Button->setAutoDefault(true);
        Button->setDefault(true);
    }
}

void TBaseForm::SetCancelButton(QAbstractButton *Button)
{
    m_cancelButton = Button;
}

void TBaseForm::SetButtonResult(QAbstractButton *Button, int Result)
{
    // Buttons whose click may fail should not use this, since the result is set without a
    // condition. Handlers connected earlier to the same button run before it.
    if (Button)
        connect(Button, &QAbstractButton::clicked, this, [this, Result] { SetModalResult(Result); });
}

void TBaseForm::done(int Result)
{
    // The questions are asked only in a visible modal run; in other cases the dialog ends
    // directly.
    if (isModal() && isVisible()) {
        bool canClose = true;
        FormCloseQuery(canClose);
        TCloseAction action = caHide;
        // FormClose is asked only after FormCloseQuery agreed, and can still refuse with caNone.
        if (canClose)
            FormClose(action);
        if (!canClose || action == caNone) {
            // The run goes on; a button's result must not end it later.
            setProperty("ModalResult", int(mrNone));
            return;
        }
    }
    QDialog::done(Result);
}

// QDialog's reject would finish the dialog directly. Going through close() brings it to closeEvent
// and so to the form's questions.
void TBaseForm::reject()
{
    close();
}

void TBaseForm::FormCloseQuery(bool &CanClose)
{
    CanClose = true;
}

// For commands that must know the answer before they close the form. A yes is remembered, so the
// closeEvent that follows does not ask the user again; a no is not kept.
bool TBaseForm::QueryClose()
{
    if (m_closeAnswered || m_goingAway)
        return true;
    bool canClose = true;
    FormCloseQuery(canClose);
    m_closeAnswered = canClose;
    return canClose;
}

void TBaseForm::FormClose(TCloseAction &Action)
{
    Q_UNUSED(Action)
}

void TBaseForm::closeEvent(QCloseEvent *Event)
{
    if (isModal() && isVisible() && !IsMDIChild()) {
        // A modal run ends through done(), which asks the form first.
        Event->ignore();
        // A close without a button's result, such as by the close box, counts as mrCancel. done()
        // hides the dialog itself when the form agrees, which is why the event is ignored.
        done(ModalResult() != mrNone ? ModalResult() : int(mrCancel));
        return;
    }
    // A form asked by the command that closes it has answered already.
    bool canClose = true;
    // The remembered answer holds for one close. Resetting it here makes a later close ask anew.
    if (!std::exchange(m_closeAnswered, false))
        FormCloseQuery(canClose);
    if (!canClose) {
        Event->ignore();
        return;
    }
    // Hiding is the default; FormClose changes the action when the form should stay, minimise or
    // be freed.
    TCloseAction action = caHide;
    FormClose(action);
    // True while the frame's own close box is at work. The frame then hides itself, and hiding it
    // here as well is left out.
    const bool frameClosing = subWindow() && property("frameClosing").toBool();
    switch (action) {
    case caNone:
        Event->ignore();
        return;
    case caMinimize:
        Event->ignore();
        SetWindowState(wsMinimized);
        return;
    case caHide:
        Event->accept();
        if (subWindow() && !frameClosing)
            subWindow()->hide();
        return;
    case caFree:
        Event->accept();
        // From here until the deferred deletion the form still exists, but may not be activated
        // again.
        m_goingAway = true;
        if (subWindow()) {
            if (!frameClosing)
                subWindow()->hide();
            // The form is a child widget of its frame, so deleting the frame takes the form with
            // it.
            subWindow()->deleteLater();
        } else {
            deleteLater();
        }
        return;
    }
}

void TBaseForm::wheelEvent(QWheelEvent *Event)
{
    const int delta = Event->angleDelta().y();
    // A positive delta is a turn away from the user. A delta of zero, as in purely horizontal
    // scrolling, calls no handler.
    const TMouseWheelUpDownEvent &handler = delta > 0 ? OnMouseWheelUp : OnMouseWheelDown;
    bool handled = false;
    if (delta != 0 && handler)
        handler(this, Event->modifiers(), Event->position().toPoint(), handled);
    // An event the handler did not take goes to QDialog for the usual treatment.
    if (handled)
        Event->accept();
    else
        QDialog::wheelEvent(Event);
}

void TBaseForm::keyPressEvent(QKeyEvent *Event)
{
    if (Event->key() == Qt::Key_Escape && Event->modifiers() == Qt::NoModifier) {
        // Escape counts as a click on the cancel button, so its handlers run. Without a usable
        // button the key is ignored; returning here keeps QDialog from rejecting the form.
        if (m_cancelButton && m_cancelButton->isVisible() && m_cancelButton->isEnabled())
            m_cancelButton->click();
        else
            Event->ignore();
        return;
    }
    QDialog::keyPressEvent(Event);
}

// ---- the window ----

void TBaseForm::applyWindowFlags()
{
    // Inside an MDI area the title bar belongs to the frame, so the flags are set there and the
    // form's own stay untouched.
    if (IsMDIChild()) {
        Qt::WindowFlags flags = Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint;
        if (m_borderStyle != TFormBorderStyle::Dialog)
            flags |= Qt::WindowMinimizeButtonHint;
        if (m_maximizeButton && Sizeable())
            flags |= Qt::WindowMaximizeButtonHint;
        flags |= Qt::WindowCloseButtonHint;
        subWindow()->setWindowFlags(flags);
        return;
    }
    // setWindowFlags hides a window in Qt, so a visible form has to be shown again afterwards.
    const bool visible = isVisible();
    Qt::WindowFlags flags;
    switch (m_borderStyle) {
    case TFormBorderStyle::None:
        flags = Qt::Window | Qt::FramelessWindowHint;
        break;
    case TFormBorderStyle::Dialog:
        flags = Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        break;
    case TFormBorderStyle::ToolWindow:
    case TFormBorderStyle::SizeToolWin:
        flags = Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
        break;
    case TFormBorderStyle::Single:
    case TFormBorderStyle::Sizeable:
        flags = Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                | Qt::WindowCloseButtonHint;
        if (m_maximizeButton)
            flags |= Qt::WindowMaximizeButtonHint;
        break;
    }
    setWindowFlags(flags);
    if (visible)
        show();
}

void TBaseForm::SetBorderStyle(TFormBorderStyle Value)
{
    m_borderStyle = Value;
    applyWindowFlags();
}

void TBaseForm::SetMaximizeButton(bool Value)
{
    m_maximizeButton = Value;
    applyWindowFlags();
}

// Dialog, Single and None styles cannot be resized; an MDI child of such a style gets no maximise
// button.
bool TBaseForm::Sizeable() const
{
    return m_borderStyle == TFormBorderStyle::Sizeable || m_borderStyle == TFormBorderStyle::SizeToolWin;
}

void TBaseForm::MakeMDIChild(QMdiArea *Area)
{
    // Without an area, or when already in this one, the form stays as it is.
    if (!Area || (subWindow() && subWindow()->mdiArea() == Area))
        return;
    // Read before MakeTopLevel takes the form out of its former frame. It is the outer size, as
    // the new frame's size below is.
    const QSize size = Bounds().size();
    MakeTopLevel();
    QMdiSubWindow *frame = Area->addSubWindow(this);
    m_frame = frame;
    // The form decides when its frame goes (FormClose).
    frame->setAttribute(Qt::WA_DeleteOnClose, false);
    // eventFilter learns of the frame's closing, moves and state changes through this.
    frame->installEventFilter(this);
    frame->setWindowIcon(windowIcon());
    // The form's own commands (Ctrl+F4 ...) take the keys of the frame's system menu.
    if (QMenu *menu = frame->systemMenu())
        for (QAction *action : menu->actions())
            action->setShortcut(QKeySequence());
    frame->resize(size);
    connect(frame, &QMdiSubWindow::windowStateChanged, this,
            [this](Qt::WindowStates, Qt::WindowStates NewState) {
                // The state also changes on minimising and maximising; only a real change of the
                // active bit calls a handler. A form that is going away may still be deactivated,
                // but not activated.
                const bool active = NewState & Qt::WindowActive;
                if (active == m_active || (active && m_goingAway))
                    return;
                m_active = active;
                RunGuarded([&] { active ? FormActivate() : FormDeactivate(); });
            });
    applyWindowFlags();
    // Gives the next Move event a starting point, so that FormMoved receives the true distance.
    m_lastFramePos = frame->pos();
    if (isVisible() || m_shownOnce)
        frame->show();
    // Comes last, because CreateWnd acts only when the form already counts as an MDI child.
    CreateWnd();
}

void TBaseForm::MakeTopLevel()
{
    if (!subWindow())
        return;
    QMdiSubWindow *sub = subWindow();
    // Cleared first, so that applyWindowFlags below and events during the removal treat the form
    // as a floating window.
    m_frame = nullptr;
    // Read before the removal, while the frame still has its geometry.
    const QRect r = sub->geometry();
    sub->removeEventFilter(this);
    sub->disconnect(this);
    if (QMdiArea *area = sub->mdiArea())
        area->removeSubWindow(this);
    // The form must leave its parent before the frame is deleted, or it would be deleted along
    // with it.
    setParent(nullptr);
    sub->deleteLater();
    applyWindowFlags();
    resize(r.size());
}

void TBaseForm::BringToFront()
{
    // A form that is closing or hidden is not brought back by this.
    if (m_goingAway || !Frame()->isVisible())
        return;
    if (subWindow()) {
        if (QMdiArea *area = subWindow()->mdiArea(); area && area->activeSubWindow() != subWindow())
            area->setActiveSubWindow(subWindow());
        subWindow()->raise();
    } else if (!isActiveWindow()) {
        // Asked again from the window's own activation it would ask the window system anew each
        // time: two windows doing so take the activation from each other without end.
        raise();
        activateWindow();
    }
    // Returns the focus to the control that last had it within the form; the form takes it itself
    // when there is none.
    if (QWidget *focus = focusWidget())
        focus->setFocus();
    else
        setFocus();
}

// The widget that carries position and state: the MDI frame, or the form itself when floating.
QWidget *TBaseForm::Frame() const
{
    if (QMdiSubWindow *sub = subWindow())
        return sub;
    return const_cast<TBaseForm *>(this);
}

QRect TBaseForm::Bounds() const
{
    if (subWindow())
        return subWindow()->geometry();
    // Refreshes the margins for the hidden case. With 4 at the left, right and bottom and 28 at
    // the top, a client of 400 by 300 gives bounds of 408 by 332, shown or hidden.
    noteFrameMargins(this);
    // A hidden window keeps its frame's position and its client size.
    return isVisible() ? frameGeometry() : QRect(geometry().topLeft(), geometry().size().grownBy(frameMargins()));
}

void TBaseForm::SetBounds(const QRect &Value)
{
    if (subWindow()) {
        subWindow()->setGeometry(Value);
        return;
    }
    noteFrameMargins(this);
    const QMargins margins = frameMargins();
    // Qt moves a window by its frame and sizes it by its client area.
    move(Value.topLeft());
    // The reverse of Bounds: 408 by 332 with margins of 4, 4, 4 and 28 becomes a client of 400 by
    // 300.
    resize(Value.size().shrunkBy(margins));
}

// Size is the client size. A floating window keeps its centre, is cut down to the screen's
// available area and is moved back inside it.
void TBaseForm::ResizeOnScreen(const QSize &Size)
{
    if (subWindow()) {
        resize(Size);
        return;
    }
    // A window not mapped yet (its first show) has no frame of its own to measure.
    if (testAttribute(Qt::WA_Mapped))
        noteFrameMargins(this);
    else if (QWidget *main = MainFormHost() ? MainFormHost()->MainForm() : nullptr; main && main != this)
        noteFrameMargins(main);
    const QMargins margins = frameMargins();
    // Without a screen the rectangle is empty, and the limits below are skipped.
    const QRect area = screen() ? screen()->availableGeometry() : QRect();
    const QRect frame = testAttribute(Qt::WA_Mapped) ? frameGeometry() : QRect(pos(), size().grownBy(margins));
    QSize client = Size;
    if (!area.isEmpty())
        client = client.boundedTo(area.size().shrunkBy(margins));
    // The minimum size is applied after the screen limit and wins, so the window can still be
    // larger than the area.
    client = client.expandedTo(minimumSize());
    QRect r(QPoint(), client.grownBy(margins));
    // A frame 400 wide at x 1500 has its centre at 1699; grown to 800 it would span 1300 to 2099.
    // In an area that ends at 1919 it is moved to begin at 1120.
    r.moveCenter(frame.center());
    if (!area.isEmpty()) {
        // Past the right or bottom edge first, so that a window larger than the screen keeps its
        // title bar and left edge on it.
        if (r.right() > area.right())
            r.moveRight(area.right());
        if (r.bottom() > area.bottom())
            r.moveBottom(area.bottom());
        if (r.left() < area.left())
            r.moveLeft(area.left());
        if (r.top() < area.top())
            r.moveTop(area.top());
    }
    move(r.topLeft());
    resize(client);
}

// The bounds the form returns to. While it is zoomed, or minimised or maximised with bounds
// waiting, these differ from what Bounds reports.
QRect TBaseForm::NormalBounds() const
{
    if (m_zoomed)
        return m_zoomNormal;
    if (WindowState() != wsNormal && m_pendingNormal.isValid())
        return m_pendingNormal;
    return Bounds();
}

void TBaseForm::SetNormalBounds(const QRect &Value)
{
    // Bounds set while the form is not in its normal state are kept for the return, so the form
    // does not jump now.
    if (m_zoomed)
        m_zoomNormal = Value;
    else if (WindowState() == wsNormal)
        SetBounds(Value);
    else
        m_pendingNormal = Value;
}

TWindowState TBaseForm::WindowState() const
{
    const QWidget *frame = Frame();
    // Tested first, so a zoomed form that is minimised reports wsMinimized.
    if (frame->isMinimized())
        return wsMinimized;
    if (m_zoomed || frame->isMaximized())
        return wsMaximized;
    return wsNormal;
}

void TBaseForm::SetWindowState(TWindowState Value)
{
    if (Value == WindowState())
        return;
    QWidget *frame = Frame();
    // The active bit is carried over; setting a state without it could drop the frame's
    // activation.
    const Qt::WindowStates keep = frame->windowState() & Qt::WindowActive;
    // A floating form with a maximised rectangle of its own is zoomed by bounds, without the
    // window system's maximised state. A minimised one is restored before that.
    if (Value == wsMaximized && !subWindow() && !MaximizedRect().isEmpty()) {
        if (frame->isMinimized())
            frame->setWindowState(keep);
        zoom(true);
        return;
    }
    // Undoes a zoom. A zoomed form that is minimised goes on to the switch, which takes it out of
    // the minimised state and leaves m_zoomed set.
    if (Value == wsNormal && m_zoomed && !frame->isMinimized()) {
        zoom(false);
        return;
    }
    switch (Value) {
    case wsNormal:
        frame->setWindowState(keep);
        // Bounds stored by SetNormalBounds meanwhile are used once and then forgotten.
        if (m_pendingNormal.isValid()) {
            SetBounds(m_pendingNormal);
            m_pendingNormal = QRect();
        }
        break;
    case wsMinimized:
        frame->setWindowState(keep | Qt::WindowMinimized);
        break;
    case wsMaximized:
        frame->setWindowState(keep | Qt::WindowMaximized);
        break;
    }
}

void TBaseForm::zoom(bool On)
{
    // Marks the change of bounds as the form's own, so that changeEvent does not answer it with
    // another zoom.
    m_zooming = true;
    if (On) {
        // A second zoom keeps the first normal bounds; taking them again would store the maximised
        // rectangle.
        if (!m_zoomed)
            m_zoomNormal = Bounds();
        m_zoomed = true;
        SetBounds(MaximizedRect());
    } else if (m_zoomed) {
        m_zoomed = false;
        SetBounds(m_zoomNormal);
    }
    m_zooming = false;
}

void TBaseForm::placeOnFirstShow()
{
    if (subWindow())
        return;
    QRect area;
    if (m_position == poScreenCenter)
        area = screen() ? screen()->availableGeometry() : QRect();
    else if (m_position == poMainFormCenter && MainFormHost() && MainFormHost()->MainForm())
        area = FrameRect(MainFormHost()->MainForm());
    // No area means no centring: other positions, or a missing main form, leave the window where
    // it is.
    if (area.isNull())
        return;
    QRect r = Bounds();
    r.moveCenter(area.center());
    SetBounds(r);
}

void TBaseForm::showEvent(QShowEvent *Event)
{
    // A form shown directly, without ShowModal or an earlier Create, is set up here.
    if (!m_created)
        Create();
    // Texts set since the form was made (an opener's captions, a page filled) get their room.
    FitToFont(this);
    // Placement belongs to the first show alone, so a form that is hidden and shown again stays
    // where the user left it.
    if (!m_shownOnce) {
        m_shownOnce = true;
        if (!subWindow()) {
            CreateWnd();
            placeOnFirstShow();
            // The size is frozen only now, after FitToFont and the placement have had their say.
            if (m_borderStyle == TFormBorderStyle::Dialog || m_borderStyle == TFormBorderStyle::Single)
                setFixedSize(size());
        }
        m_lastFramePos = Frame()->pos();
        // The form filters its own events here, because Frame() is the form itself when it floats.
        // An MDI child's frame got its filter in MakeMDIChild.
        if (!subWindow())
            installEventFilter(this);
    }
    QDialog::showEvent(Event);
    // A spontaneous show comes from the window system, for example on restoring a minimised
    // window, and does not count as the form being shown.
    if (!Event->spontaneous())
        RunGuarded([this] { FormShow(); });
}

void TBaseForm::resizeEvent(QResizeEvent *Event)
{
    QDialog::resizeEvent(Event);
    RunGuarded([this] { FormResize(); });
}

void TBaseForm::changeEvent(QEvent *Event)
{
    QDialog::changeEvent(Event);
    // MDI children are left to their frame, and m_zooming shuts out changes made by zoom() itself.
    if (Event->type() == QEvent::WindowStateChange && !subWindow() && !m_zooming) {
        // The floating style's maximised rectangle replaces the window system's.
        if ((windowState() & Qt::WindowMaximized) && !MaximizedRect().isEmpty()) {
            // The system's maximised state is taken off first, so that the bounds set by zoom()
            // hold. The state change this causes no longer has the maximised flag and passes by.
            setWindowState(windowState() & ~Qt::WindowMaximized);
            zoom(true);
        }
    }
}

bool TBaseForm::event(QEvent *Event)
{
    // For an MDI child the same news comes through the frame's windowStateChanged.
    if (!subWindow() && (Event->type() == QEvent::WindowActivate || Event->type() == QEvent::WindowDeactivate)) {
        const bool active = Event->type() == QEvent::WindowActivate;
        // An activation the window system reports for a form that closed meanwhile is not its.
        if (active != m_active && !(active && m_goingAway)) {
            m_active = active;
            RunGuarded([&] { active ? FormActivate() : FormDeactivate(); });
        }
    }
    return QDialog::event(Event);
}

bool TBaseForm::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == Frame()) {
        switch (Event->type()) {
        case QEvent::Close:
            // The frame's close box: the form is asked, and told that its frame is closing.
            if (Watched == subWindow()) {
                // closeEvent reads this mark. The queued call removes it after the current close
                // has been handled, so a later close by command starts without it.
                setProperty("frameClosing", true);
                QMetaObject::invokeMethod(this, [this] { setProperty("frameClosing", QVariant()); },
                                          Qt::QueuedConnection);
            }
            break;
        case QEvent::Move: {
            const QPoint pos = Frame()->pos();
            // The distance from the last known position: from 10,10 to 30,15 gives 20,5. The
            // position is stored before the handler runs, so a move made within it is measured
            // from the new place.
            const QPoint delta = pos - m_lastFramePos;
            m_lastFramePos = pos;
            if (!delta.isNull())
                RunGuarded([&] { FormMoved(delta); });
            break;
        }
        case QEvent::WindowStateChange:
            // A change of the frame's state is passed on as a resize of the form.
            if (Watched == subWindow())
                RunGuarded([this] { FormResize(); });
            break;
        default:
            break;
        }
    }
    return QDialog::eventFilter(Watched, Event);
}

// ---- visual schemes -----------------------------------------------------------------------------

namespace {

// The dynamic property that holds the name of the controller a control follows.
const char kStyleController[] = "StyleController";
const QString kEditController = QStringLiteral("escGlobal");
const QString kCheckController = QStringLiteral("cscGlobal");

// The pair the controls follow before the data module exists.
TVisualEditCtrlOptions &ownEditController()
{
    static TVisualEditCtrlOptions options;
    return options;
}
TVisualCheckBoxOptions &ownCheckController()
{
    static TVisualCheckBoxOptions options;
    return options;
}
TVisualEditOptions &editController()
{
    // Chosen anew on each call, so controls move over to the data module's controller once that
    // module exists.
    return dmGlobal ? static_cast<TVisualEditOptions &>(dmGlobal->escGlobal) : ownEditController();
}
TVisualEditOptions &checkController()
{
    return dmGlobal ? static_cast<TVisualEditOptions &>(dmGlobal->cscGlobal) : ownCheckController();
}

ControlLook::Frame frameOf(SchemeTypes::TEditBorderStyle Style)
{
    switch (Style) {
    case SchemeTypes::xbsNone:
        return ControlLook::Frame::None;
    case SchemeTypes::xbsSingle:
        return ControlLook::Frame::Single;
    case SchemeTypes::xbsThick:
        return ControlLook::Frame::Thick;
    case SchemeTypes::xbsFlat:
        return ControlLook::Frame::Flat;
    case SchemeTypes::xbs3D:
        return ControlLook::Frame::Sunken;
    }
    // Reached for a value outside the enumerators, which then shows the default look.
    return ControlLook::Frame::Default;
}

ControlLook::Button buttonOf(SchemeTypes::TEditButtonStyle Style)
{
    switch (Style) {
    case SchemeTypes::btsDefault:
    case SchemeTypes::bts3D:
        return ControlLook::Button::Raised;
    case SchemeTypes::btsFlat:
        return ControlLook::Button::Flat;
    case SchemeTypes::btsSimple:
        return ControlLook::Button::Simple;
    case SchemeTypes::btsHotFlat:
        return ControlLook::Button::HotFlat;
    }
    return ControlLook::Button::Default;
}

int edgesOf(const TEditEdges &Edges)
{
    // Each edge has its own bit, so the edges combine freely; an empty set gives 0.
    int bits = 0;
    if (Edges.contains(SchemeTypes::edgLeft))
        bits |= ControlLook::EdgeLeft;
    if (Edges.contains(SchemeTypes::edgTop))
        bits |= ControlLook::EdgeTop;
    if (Edges.contains(SchemeTypes::edgRight))
        bits |= ControlLook::EdgeRight;
    if (Edges.contains(SchemeTypes::edgBottom))
        bits |= ControlLook::EdgeBottom;
    return bits;
}

bool isCheckBox(const QObject *o)
{
    return qobject_cast<const QCheckBox *>(o) != nullptr;
}

bool isEdit(const QObject *o)
{
    if (qobject_cast<const TsohoFlatEdit *>(o))
        return false; // the kit's edits draw their own look
    return qobject_cast<const QLineEdit *>(o) || qobject_cast<const QComboBox *>(o)
           || qobject_cast<const QAbstractSpinBox *>(o);
}

// Whether the control follows the global controller Name (it has no controller of its own).
bool followsController(const QObject *o, const QString &Name)
{
    // A control without the property has not been bound yet and follows. One bound under another
    // name, as by ApplyOwnStyleController, is left alone.
    const QVariant own = o->property(kStyleController);
    return !own.isValid() || own.toString() == Name;
}

// Shows a style controller's options on a control that follows it.
void showControllerOptions(QWidget *w, const TVisualEditOptions &Options)
{
    const ControlLook::Frame frame = frameOf(Options.BorderStyle);
    ControlLook::SetFrame(w, frame);
    ControlLook::SetEdges(w, edgesOf(Options.Edges));
    ControlLook::SetButton(w, buttonOf(Options.ButtonStyle));
    // The hot flat button style implies hot tracking even when the option itself is off.
    ControlLook::SetHotTrack(w, Options.HotTrack || Options.ButtonStyle == SchemeTypes::btsHotFlat);
    // Qt's own frame is switched along with the look, so that a style without a border leaves none
    // behind.
    const bool framed = frame != ControlLook::Frame::None;
    if (auto *edit = qobject_cast<QLineEdit *>(w))
        edit->setFrame(framed);
    else if (auto *combo = qobject_cast<QComboBox *>(w))
        combo->setFrame(framed);
    else if (auto *spin = qobject_cast<QAbstractSpinBox *>(w))
        spin->setFrame(framed);
}

void bindController(QWidget *w, const QString &Name, const TVisualEditOptions &Options)
{
    // The name is what ApplySchemeToStyleControllers searches for later, so a control has to be
    // marked here to take part in changes.
    w->setProperty(kStyleController, Name);
    showControllerOptions(w, Options);
}

void applyTree(QTreeView *Tree, const TVisualTreeListOptions &Options)
{
    // Without a border the look and feel has no influence on the frame.
    if (Options.BorderStyle == bsNone) {
        Tree->setFrameShape(QFrame::NoFrame);
    } else {
        switch (Options.LookAndFeel) {
        case SchemeTypes::TTreeLookAndFeel::lfStandard:
            Tree->setFrameShape(QFrame::StyledPanel);
            Tree->setFrameShadow(QFrame::Sunken);
            break;
        case SchemeTypes::TTreeLookAndFeel::lfFlat:
            Tree->setFrameShape(QFrame::Panel);
            Tree->setFrameShadow(QFrame::Sunken);
            Tree->setLineWidth(1);
            break;
        case SchemeTypes::TTreeLookAndFeel::lfUltraFlat:
            Tree->setFrameShape(QFrame::Box);
            Tree->setFrameShadow(QFrame::Plain);
            Tree->setLineWidth(1);
            break;
        }
    }
    // Hidden selection: a tree without the focus shows its selected rows as the others.
    QPalette pal = Tree->palette();
    // Colours come from the application's palette, not the tree's. A selection hidden by an
    // earlier scheme can so be shown again with its proper colours.
    const QPalette base = QApplication::palette(Tree);
    pal.setColor(QPalette::Inactive, QPalette::Highlight,
                 Options.HideSelection ? base.color(QPalette::Inactive, QPalette::Base)
                                       : base.color(QPalette::Inactive, QPalette::Highlight));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText,
                 Options.HideSelection ? base.color(QPalette::Inactive, QPalette::Text)
                                       : base.color(QPalette::Inactive, QPalette::HighlightedText));
    Tree->setPalette(pal);
    ControlLook::SetNoFocusRect(Tree, Options.HideFocusRect);
}

void applyTabs(QTabWidget *Tabs, const TVisualTabCtrlOptions &Options)
{
    ControlLook::Tabs look = ControlLook::Tabs::Tabs;
    switch (Options.TabStyle) {
    case SchemeTypes::ctsTabs:
        look = ControlLook::Tabs::Tabs;
        break;
    case SchemeTypes::ctsButtons:
        look = ControlLook::Tabs::Buttons;
        break;
    case SchemeTypes::ctsFlatButtons:
        look = ControlLook::Tabs::FlatButtons;
        break;
    case SchemeTypes::ctsFlat:
        look = ControlLook::Tabs::Flat;
        break;
    }
    // Document mode drops the frame around the pages and is used for each look except the plain
    // tabs.
    Tabs->setDocumentMode(look != ControlLook::Tabs::Tabs);
    ControlLook::SetTabs(Tabs->tabBar(), look);
    ControlLook::SetHotTrack(Tabs->tabBar(), Options.HotTrack);
    // Qt shows one row of tabs; the option is kept with the control.
    Tabs->setProperty("Multiline", Options.Multiline);
}

void applyButton(QPushButton *Button, SchemeTypes::TButtonKind Kind)
{
    // Property names are case-sensitive: QPushButton's own "flat" does not match, so only classes
    // that declare "Flat" are handled here.
    if (Button->metaObject()->indexOfProperty("Flat") >= 0) {
        // The kit's buttons have a flat look of their own.
        Button->setProperty("Flat", Kind != SchemeTypes::TButtonKind::lfStandard);
        return;
    }
    switch (Kind) {
    case SchemeTypes::TButtonKind::lfFlat:
        ControlLook::SetButton(Button, ControlLook::Button::Flat);
        break;
    case SchemeTypes::TButtonKind::lfStandard:
        ControlLook::SetButton(Button, ControlLook::Button::Raised);
        break;
    case SchemeTypes::TButtonKind::lfUltraFlat:
        ControlLook::SetButton(Button, ControlLook::Button::UltraFlat);
        break;
    }
    ControlLook::SetHotTrack(Button, Kind != SchemeTypes::TButtonKind::lfStandard);
}

void applyBars(TBarManager *Bars, const TVisualBarOptions &Options)
{
    // The options are converted between the enums by number, so their values have to agree. These
    // checks stop the build when one of the compared pairs drifts apart.
    static_assert(int(SchemeTypes::bmsUseLookAndFeel) == int(TBarManagerStyle::UseLookAndFeel));
    static_assert(int(SchemeTypes::maFade) == int(TMenuAnimations::Fade));
    Bars->SetStyle(TBarManagerStyle(int(Options.BarStyle)));
    Bars->SetMenuAnimations(TMenuAnimations(int(Options.MenuAnimations)));
    Bars->SetSunkenBorder(Options.SunkenBorder);
    Bars->SetUseF10(Options.UseF10);
    Bars->SetShowFullMenus(Options.ShowFullMenus);
    Bars->SetFlatCloseButton(Options.FlatCloseButton);
}

} // namespace

void ApplySchemeToControls(QObject *Owner, TVisualScheme *Scheme)
{
    if (!Owner || !Scheme)
        return;
    // Each component gets the first branch that fits. Only scroll areas and widgets that fit no
    // other branch are descended into, and only when they own components themselves.
    for (QObject *o : OwnedComponents(Owner)) {
        auto *w = qobject_cast<QWidget *>(o);
        // Check boxes and edits take their look from the two controllers, not from Scheme.
        // ApplySchemeToStyleControllers has to fill these from a new scheme for the controls to
        // show it.
        if (w && isCheckBox(o)) {
            if (followsController(o, kCheckController))
                bindController(w, kCheckController, checkController());
        } else if (w && isEdit(o)) {
            if (followsController(o, kEditController))
                bindController(w, kEditController, editController());
        } else if (auto *bars = qobject_cast<TBarManager *>(o)) {
            applyBars(bars, Scheme->BarOptions);
        } else if (auto *tree = qobject_cast<QTreeView *>(o)) {
            applyTree(tree, Scheme->TreeListOptions);
        } else if (auto *tabs = qobject_cast<QTabWidget *>(o)) {
            // Page controls with a tag of their own keep their look.
            if (tabs->property("Tag").toInt() == 0)
                applyTabs(tabs, Scheme->TabCtrlOptions);
        } else if (auto *button = qobject_cast<QPushButton *>(o)) {
            applyButton(button, Scheme->ButtonOptions.Kind);
        } else if (auto *scroll = qobject_cast<QScrollArea *>(o)) {
            const bool flat = Scheme->TreeListOptions.LookAndFeel == SchemeTypes::TTreeLookAndFeel::lfUltraFlat;
            // The ultra-flat look of the trees also decides the look of the scroll bars.
            for (QScrollBar *bar : {scroll->horizontalScrollBar(), scroll->verticalScrollBar()})
                ControlLook::SetButton(bar, flat ? ControlLook::Button::Flat : ControlLook::Button::Default);
            if (IsComponentOwner(o))
                ApplySchemeToControls(o, Scheme);
        } else if (w && IsComponentOwner(o)) {
            ApplySchemeToControls(o, Scheme);
        }
    }
}

// Copies the scheme into the two shared controllers and refreshes the widgets bound to them.
// DataModule may be null, and then the pair kept here is filled.
void ApplySchemeToStyleControllers(TdmGlobal *DataModule, TVisualScheme *Scheme)
{
    if (!Scheme)
        return;
    // Copies exactly these six options; a further option of the controllers needs a line here to
    // follow the scheme.
    auto copy = [](TVisualEditOptions &To, const TVisualEditOptions &From) {
        To.BorderStyle = From.BorderStyle;
        To.ButtonStyle = From.ButtonStyle;
        To.ButtonTransparence = From.ButtonTransparence;
        To.Edges = From.Edges;
        To.HotTrack = From.HotTrack;
        To.Shadow = From.Shadow;
    };
    copy(DataModule ? DataModule->escGlobal : ownEditController(), Scheme->EditCtrlOptions);
    copy(DataModule ? DataModule->cscGlobal : ownCheckController(), Scheme->CheckBoxOptions);
    // Goes through the widgets of the whole application, so open forms change at once. Widgets
    // without a mark, or with another controller's name, are passed over.
    for (QWidget *w : QApplication::allWidgets()) {
        const QString controller = w->property(kStyleController).toString();
        if (controller == kEditController)
            showControllerOptions(w, editController());
        else if (controller == kCheckController)
            showControllerOptions(w, checkController());
    }
}

// Binds a control to a controller of its own. With a Name other than the two global ones, later
// scheme changes pass the control by. Options is applied once, so a change to it needs another
// call.
void ApplyOwnStyleController(QWidget *Control, const QString &Name, const TVisualEditOptions &Options)
{
    if (Control)
        bindController(Control, Name, Options);
}
