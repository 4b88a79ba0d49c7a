#pragma once

#include "platform/classes/Controls.h"

#include <QAbstractButton>
#include <QDialog>
#include <QMdiSubWindow>
#include <QPointer>
#include <QRect>
#include <functional>
#include <utility>

class QMdiArea;
class QPushButton;
class TAction;
class TActionList;
class TQCustomLanguageSource;
class TQFormLocalizer;
class TVisualScheme;
class TVisualEditOptions;
class TdmGlobal;

// The base of the program's own windows and dialogs. Every form gets its texts from the
// active language (its Localizer reads the section named after the form), the active visual
// scheme on its controls, and the environment fonts. A form is a top-level window or, in the MDI
// style, a child window inside the main window; it runs modally with a result, with a default
// button (Enter) and a cancel button (Escape). Forms with menus and toolbars make a TBarManager
// (platform/bars/Bars.h) first thing and put their controls into its client area.
//
// Make forms with CreateForm<T>(...): after the constructors have built the form's controls it
// runs the creation sequence (FormCreate, then the window-creation step). Descendants override
// FormCreate and call the base's first, as the class library's creation handlers do.

// The language source of every form and localized frame: the data module's, or the one installed
// for messages; nullptr when there is neither.
TQCustomLanguageSource *FormLanguageSource();
// Binds a form's or frame's localizer to that source without translating on the way, then
// translates its owner from Section when a language is active.
void BindFormLocalizer(TQFormLocalizer *Localizer, const QString &Section);

// How a form places itself when first shown.
enum TFormPosition { poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter, poMainFormCenter };

// The frame of a form.
enum class TFormBorderStyle { None, Single, Sizeable, Dialog, ToolWindow, SizeToolWin };

// What a closing form does (FormClose).
enum TCloseAction { caNone, caHide, caFree, caMinimize };

class TBaseForm : public QDialog
{
    Q_OBJECT
public:
    explicit TBaseForm(QWidget *Owner = nullptr);
    ~TBaseForm() override;

    // Runs the creation sequence once: binds the localizer to the language source (the form's
    // texts are translated), FormCreate, the window-creation step. Showing the form or running
    // it modally runs it first when nobody did.
    void Create();
    bool Created() const { return m_created; }

    // The creation handler: InitHelpContext, ApplyScheme, ApplyEnvironmentStyle, ApplyFonts.
    virtual void FormCreate();
    // The form's help context: 670 in the base.
    virtual void InitHelpContext();
    // The environment fonts and editor settings (ApplyEnvironmentOptions, no database).
    virtual void ApplyFonts();
    // Empty in the base; child windows and the main window choose their environment style here.
    virtual void ApplyEnvironmentStyle();
    // The active visual scheme on Component's components, or on the form's when nullptr.
    void ApplyScheme(QObject *Component = nullptr);
    // The window-creation step, run after the creation handler and again whenever the form
    // becomes a child window: a child window's position mode becomes poDefault and its left and
    // top 1.
    virtual void CreateWnd();

    TQFormLocalizer *Localizer() const { return m_localizer; }
    // The section the form's texts come from when it is made and whenever the language changes:
    // the form's component name in the base.
    virtual QString LocalizationSection() const;
    // The form's own caption is built by the form, not translated.
    void KeepOwnCaption();

    TActionList *BaseActions() const { return m_baseActions; }
    // Opens the localization editor for this form (Ctrl+Shift+L); enabled only while a
    // language is active.
    TAction *aLocalize() const { return m_aLocalize; }

    // ---- modal run ----
    // Shows the form modally and answers the modal result that ended it (mrCancel when it
    // was closed otherwise).
    int ShowModal();
    int ModalResult() const;
    // A result other than mrNone ends a modal run.
    void SetModalResult(int Value);
    // The button Enter presses and the one Escape presses; a click on a button with a modal
    // result ends a modal run with that result (SetButtonResult).
    void SetDefaultButton(QPushButton *Button);
    void SetCancelButton(QAbstractButton *Button);
    QAbstractButton *CancelButton() const { return m_cancelButton; }
    void SetButtonResult(QAbstractButton *Button, int Result);

    // ---- the window ----
    bool IsMDIChild() const { return subWindow() != nullptr; }
    QMdiSubWindow *MDISubWindow() const { return subWindow(); }
    // Puts the form into Area as a child window (the window-creation step runs again).
    void MakeMDIChild(QMdiArea *Area);
    // Takes the form out of its child window: a top-level window again.
    void MakeTopLevel();
    // The window that carries the form: its child-window frame, or the form itself.
    QWidget *Frame() const;

    // The frame's rectangle: inside the main window's area for a child window, on the desktop
    // for a top-level one.
    QRect Bounds() const;
    void SetBounds(const QRect &Value);
    void SetBounds(int Left, int Top, int Width, int Height) { SetBounds(QRect(Left, Top, Width, Height)); }
    // The bounds the form returns to from the maximised state of the floating style's zoom, or
    // that it takes when it returns to the normal state; its bounds otherwise.
    QRect NormalBounds() const;
    void SetNormalBounds(const QRect &Value);
    // The size of the form's client area.
    QSize ClientSize() const { return size(); }
    // Gives the client area Size (a size kept from an earlier session, say) as far as the screen
    // holds it with the frame, about the same centre, moved onto the screen where it would stand
    // past an edge. Never below the minimum size.
    void ResizeOnScreen(const QSize &Size);

    TWindowState WindowState() const;
    void SetWindowState(TWindowState Value);
    TFormPosition Position() const { return m_position; }
    void SetPosition(TFormPosition Value) { m_position = Value; }
    TFormBorderStyle BorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(TFormBorderStyle Value);
    bool MaximizeButton() const { return m_maximizeButton; }
    void SetMaximizeButton(bool Value);
    // Whether the frame may be resized and maximised by the user.
    bool Sizeable() const;

    // The rectangle a maximised top-level form takes, when it decides itself (the floating
    // style's zoom rule); empty: the window system's.
    virtual QRect MaximizedRect() const { return QRect(); }

    // Closes the form (its child-window frame too), asking FormCloseQuery first.
    void CloseForm() { close(); }
    // A command that closes forms asks each of them first, before it changes anything:
    // QueryClose runs FormCloseQuery (the form asks its user about what closing would lose and
    // acts on the answer) and keeps a yes, so that the close that follows does not ask again.
    // ForgetCloseAnswer drops a yes that no close followed (the command was abandoned).
    bool QueryClose();
    bool CloseAnswered() const { return m_closeAnswered; }
    void ForgetCloseAnswer() { m_closeAnswered = false; }
    // Brings the form's window to the front and gives it the focus (its focused control's);
    // nothing for a form that is going away.
    void BringToFront();
    // The form closed to be freed, or is being destroyed: it is no window to activate any more
    // (the window system may still report its activation, asked for before it closed).
    bool GoingAway() const { return m_goingAway; }

    // The handlers of the form's life: override and call the base.
    virtual void FormShow() {}
    virtual void FormActivate() {}
    virtual void FormDeactivate() {}
    virtual void FormResize() {}
    virtual void FormCloseQuery(bool &CanClose);
    virtual void FormClose(TCloseAction &Action);
    // The frame moved by Delta (a top-level window on the desktop, a child window in its area).
    virtual void FormMoved(const QPoint &Delta) { Q_UNUSED(Delta) }

    // The mouse wheel turned up or down over the form where no control took it; Handled (False
    // on entry) keeps the form from passing the turn on. Embedded frames set and restore these.
    using TMouseWheelUpDownEvent =
        std::function<void(QObject *Sender, Qt::KeyboardModifiers Shift, const QPoint &MousePos, bool &Handled)>;
    TMouseWheelUpDownEvent OnMouseWheelUp;
    TMouseWheelUpDownEvent OnMouseWheelDown;

public slots:
    // Ends a modal run with Result once FormCloseQuery allows it.
    void done(int Result) override;
    // Closes the form (Escape of a plain dialog, the close box).
    void reject() override;

protected:
    // Descendants whose destructors still run code that lets events in mark the form first.
    void MarkGoingAway() { m_goingAway = true; }
    void showEvent(QShowEvent *Event) override;
    void closeEvent(QCloseEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;
    void wheelEvent(QWheelEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;
    void changeEvent(QEvent *Event) override;
    bool event(QEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void applyWindowFlags();
    void bindLocalizer();
    void placeOnFirstShow();
    void zoom(bool On);

    bool m_created = false;
    bool m_creating = false;
    bool m_goingAway = false;
    bool m_shownOnce = false;
    bool m_closeAnswered = false;
    TQFormLocalizer *m_localizer = nullptr;
    TActionList *m_baseActions = nullptr;
    TAction *m_aLocalize = nullptr;
    // The child-window frame, the form's parent, may be destroyed before the form: its
    // destructor deletes the form among its children. Until its QObject part goes, a
    // QPointer to it still answers, so it is held as a plain widget and cast by its
    // meta-object, which no longer says QMdiSubWindow once the frame's own destructor ran.
    QMdiSubWindow *subWindow() const;
    QPointer<QWidget> m_frame;
    QPointer<QAbstractButton> m_cancelButton;
    TFormPosition m_position = poDesigned;
    TFormBorderStyle m_borderStyle = TFormBorderStyle::Sizeable;
    bool m_maximizeButton = true;
    // A top-level form maximised to MaximizedRect: its normal bounds.
    bool m_zoomed = false;
    QRect m_zoomNormal;
    bool m_zooming = false;
    // Bounds set while maximised or minimised, taken when the form is normal again.
    QRect m_pendingNormal;
    QPoint m_lastFramePos;
    bool m_active = false;
};

// Makes a form and runs its creation sequence.
template <class T, class... Args>
T *CreateForm(Args &&...args)
{
    auto *form = new T(std::forward<Args>(args)...);
    form->Create();
    return form;
}

// ---- visual schemes ----

// Applies Scheme (nothing for nullptr) to every component Owner owns, in ownership order; the
// first rule that matches a component applies:
//  1. a check box (QCheckBox) without a style controller of its own follows the global check-box
//     style controller (cscGlobal): box drawn flat, 3D or hot-flat, hover highlighting;
//  2. an edit (QLineEdit, QComboBox, spin and date edits; not the kit's own edits) without one
//     follows the global edit style controller (escGlobal): frame none, single, thick, flat or
//     sunken on the chosen edges, button flat, 3D, simple or hot-flat, hover highlighting;
//  3. a bar manager: its bar style (flat or raised bars and menus), menu animations (kept),
//     sunken border, F10 for the main menu, full menus (kept) and flat close button (kept);
//  4. a tree (QTreeView): frame by look and feel and border style (standard: sunken panel, flat:
//     thin sunken panel, ultra flat: plain box, none), selection hidden while it has no focus,
//     no focus frame;
//  5. a tab widget whose Tag is 0: tabs, buttons, flat buttons or flat tabs; hot tracking;
//     several rows of tabs are kept in its "Multiline" property (Qt shows one row);
//  6. a push button: flat, standard (raised) or ultra flat (the kit's buttons: their Flat);
//  7. a scroll area: flat scroll bars with the ultra-flat tree look, then its own components;
//  8. any other form or frame: its own components.
// A component with its own controller carries the dynamic property "StyleController".
void ApplySchemeToControls(QObject *Owner, TVisualScheme *Scheme);
// Gives the two global style controllers (the data module's; nullptr: the program's own pair
// before the data module exists) the scheme's edit and check-box options, and shows them on every
// control that follows them.
void ApplySchemeToStyleControllers(TdmGlobal *DataModule, TVisualScheme *Scheme);
// Gives Control a style controller of its own, named Name, that holds Options (the samples of the
// visual options dialog): the global controllers then pass it by.
void ApplyOwnStyleController(QWidget *Control, const QString &Name, const TVisualEditOptions &Options);

// ---- localization ----

// Opens the localization editor for Form's section (nothing for nullptr).
void ShowFormLocalizer(TBaseForm *Form);
// Translates Form again from the section named after its component name.
void RelocalizeForm(TBaseForm *Form);
