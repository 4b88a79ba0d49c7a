#pragma once

#include <QFrame>
#include <QPointer>

class QDialog;
class QPushButton;

// The OK / Cancel / Help buttons of a dialog: a frame of 246 x 26 with three 75 x 24 buttons at
// 0, 85 and 170. OK is the form's default button and ends it with mrOk; Cancel answers Escape
// and ends it with mrCancel; Help opens the help topic of the owning form's help context when
// that is not 0.
class TOkCancelFrame : public QFrame
{
    Q_OBJECT
public:
    explicit TOkCancelFrame(QWidget *Parent = nullptr);

    QPushButton *buOK = nullptr;
    QPushButton *buCancel = nullptr;
    QPushButton *buHelp = nullptr;

    // Asks the application's help command for the owning form's help context; nothing when the
    // frame has no owning form or its context is 0.
    void buHelpClick();

protected:
    // A frame without the Cancel button (TCloseBtnFrame).
    enum class TButtons { OkCancelHelp, CloseHelp };
    TOkCancelFrame(QWidget *Parent, TButtons Buttons);

    bool event(QEvent *Event) override;

private:
    QPushButton *makeButton(const char *Name, const QString &Caption, int Left);
    // Hands the buttons to the dialog that holds the frame (again after the frame moves).
    void attachToDialog();

    QPointer<QDialog> m_dialog;
};

// The Close / Help buttons of a dialog: the same frame, with buOK captioned "&Close" at 85 and
// Help at 170. Close answers Escape (it is not the default button) and ends the form with mrOk.
class TCloseBtnFrame : public TOkCancelFrame
{
    Q_OBJECT
public:
    explicit TCloseBtnFrame(QWidget *Parent = nullptr);
};
