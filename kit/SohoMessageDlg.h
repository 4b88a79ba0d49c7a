#pragma once

#include "platform/classes/EnumSet.h"

#include <QDialog>
#include <QPoint>
#include <QString>
#include <QStringList>

class QFontMetrics;

// The program's message dialogs: an icon by kind, the wrapped message, an optional check box and
// a centred row of kit buttons, all measured in dialog units of the message font; a variant whose
// buttons carry the caller's captions; and the one-call message boxes.

enum TMsgDlgType : int { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

// The standard buttons, in the order in which a dialog shows them.
enum TMsgDlgBtn : int { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp };
inline constexpr int MsgDlgBtnCount = mbHelp + 1;

// A set of standard buttons: {mbYes, mbNo}.
using TMsgDlgButtons = TEnumSet<TMsgDlgBtn>;

// What ShowCustomButtonsDialog returns when the dialog was closed without a button (close box or
// Escape): callers take it as Cancel. The buttons answer 1, 2, 3 ...
inline constexpr int CustomButtonsCancelled = 0;

// The form of the message dialogs. Its font is the system's message font. Closing it with the
// close box gives mrCancel for the standard buttons and CustomButtonsCancelled for custom
// captions; Escape presses the cancel button, or closes a custom-caption dialog. A letter key
// presses the button (or ticks the check box) whose caption has that accelerator.
class TMessageForm : public QDialog
{
    Q_OBJECT
public:
    explicit TMessageForm(QWidget *Owner = nullptr);
    ~TMessageForm() override;

    // The Help button's click: the help topic of the form's help context.
    void HelpButtonClick();

    // The result of closing without a button.
    int CloseResult() const { return m_closeResult; }
    void SetCloseResult(int Value) { m_closeResult = Value; }
    // Whether Escape closes the form (with CloseResult) when no cancel button takes it.
    bool EscapeCloses() const { return m_escapeCloses; }
    void SetEscapeCloses(bool Value) { m_escapeCloses = Value; }

    // The file of the form's help topic (kept for the help handler).
    QString HelpFile() const;
    void SetHelpFile(const QString &Value);

public slots:
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent *Event) override;

private:
    int m_closeResult;
    bool m_escapeCloses = false;
};

// The average character width of "A".."Z", "a".."z" (integer) and the line height. A horizontal
// dialog unit is a quarter of the width, a vertical one an eighth of the height.
QPoint AverageCharSize(const QFontMetrics &Metrics);

// Builds a dialog without showing it; the caller owns it. An empty CheckCaption means no check
// box; with one, the box is the TsohoCheckBox named "CHECK". The buttons are named after their
// kind ("Yes", "OK", ...); the icon is the label "Image", the text the label "Message".
// Default button: OK, else Yes, else Retry. Cancel button (Escape): Cancel, else No, else OK.
TMessageForm *BuildMessageDialog(const QString &Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons,
                                 const QString &CheckCaption = QString());
// The same with one button per caption, answering its position from 1; the second is the default
// button; there is no cancel button, and closing gives CustomButtonsCancelled.
TMessageForm *BuildCustomButtonsDialog(const QString &Msg, TMsgDlgType DlgType, const QStringList &Captions,
                                       const QString &CheckCaption = QString());

// Shows a dialog modally and returns the result of the button that closed it (mrYes ...). The
// left edge is X when X >= 0, the top Y when Y >= 0; otherwise the dialog is centred on the
// screen.
int SohoMessageDlgPosHelp(const QString &Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx, int X,
                          int Y, const QString &HelpFileName);
int SohoMessageDlg(const QString &Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx);
// With a check box preset from Checked; afterwards Checked holds the box's state, whichever
// button closed the dialog. An empty CheckCaption shows no box and leaves Checked alone.
int ShowMessageDlgWithCheck(const QString &Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx,
                            const QString &CheckCaption, bool &Checked);
// Buttons with the given captions: returns the clicked one's position from 1, or
// CustomButtonsCancelled when the dialog was closed otherwise.
int ShowCustomButtonsDialog(const QString &Msg, TMsgDlgType DlgType, const QStringList &Captions);

// The message boxes; each beeps first.
// Error with OK; the screen cursor returns to the default one first. It is the application's error
// box too: an exception that leaves an event handler, slot or timer shows its message here.
void ShowErrorBox(const QString &Msg);
// Information with OK.
void ShowInfoBox(const QString &Msg);
// Question with Yes (default) and No (Escape): True for Yes.
bool ConfirmYesNo(const QString &Msg);
// Question with Yes, No and Cancel: mrYes, mrNo or mrCancel.
int AskYesNoCancel(const QString &Msg);
// Question with OK (default) and Cancel (Escape): True for OK.
bool ConfirmOkCancel(const QString &Msg);
// A question whose Yes or OK destroys something (a drop, a shutdown): No or Cancel is the default
// and takes Escape, so Enter keeps things as they are. True for Yes or OK.
bool ConfirmDestructive(const QString &Msg, TMsgDlgButtons Buttons = {mbYes, mbNo});
