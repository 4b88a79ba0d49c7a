/*
 * Lays out a fixed row of dialog buttons and binds them to whichever dialog holds the frame. The
 * constructor makes the buttons and then calls attachToDialog, which runs again on a parent
 * change, so the frame may be created first and placed in a dialog later. A TBaseForm is given the
 * buttons to handle, while a plain QDialog gets direct connections.
 */
#include "shell/OkCancelFr.h"

#include "kit/SohoBtns.h"
#include "platform/classes/Application.h"
#include "platform/classes/Ownership.h"
#include "shell/BaseF.h"

#include <QEvent>
#include <QPushButton>

TOkCancelFrame::TOkCancelFrame(QWidget *Parent) : TOkCancelFrame(Parent, TButtons::OkCancelHelp) {}

TOkCancelFrame::TOkCancelFrame(QWidget *Parent, TButtons Buttons) : QFrame(Parent)
{
    setObjectName(Buttons == TButtons::CloseHelp ? QStringLiteral("CloseBtnFrame") : QStringLiteral("OkCancelFrame"));
    SetOwnerKind(this, TOwnerKind::Frame);
    setFixedSize(246, 26);
    if (Buttons == TButtons::CloseHelp) {
        // Close takes the buOK slot and buCancel stays null, which is how attachToDialog
        // recognises this variant.
        buOK = makeButton("buOK", QStringLiteral("&Close"), 85);
    } else {
        buOK = makeButton("buOK", QStringLiteral("&OK"), 0);
        buCancel = makeButton("buCancel", QStringLiteral("&Cancel"), 85);
    }
    buHelp = makeButton("buHelp", QStringLiteral("&Help"), 170);
    connect(buHelp, &QPushButton::clicked, this, &TOkCancelFrame::buHelpClick);
    // Must come last, because attaching uses the buttons made above.
    attachToDialog();
}

QPushButton *TOkCancelFrame::makeButton(const char *Name, const QString &Caption, int Left)
{
    auto *button = new QPushButton(Caption, this);
    button->setObjectName(QLatin1String(Name));
    button->setGeometry(Left, 0, 75, 24);
    button->setCursor(Qt::PointingHandCursor);
    button->setAutoDefault(false);
    return button;
}

void TOkCancelFrame::buHelpClick()
{
    QObject *owner = ComponentOwner(this);
    if (!owner || OwnerKind(owner) != TOwnerKind::Form)
        return;
    const int context = HelpContextOf(owner);
    if (context != 0)
        ApplicationHelpContext(context);
}

bool TOkCancelFrame::event(QEvent *Event)
{
    if (Event->type() == QEvent::ParentChange)
        attachToDialog();
    return QFrame::event(Event);
}

void TOkCancelFrame::attachToDialog()
{
    auto *dialog = qobject_cast<QDialog *>(window());
    // Returning for the same dialog avoids connecting the buttons a second time.
    if (!dialog || dialog == m_dialog)
        return;
    if (m_dialog) {
        // Without this, a click would still accept or reject a plain dialog that the frame has
        // left. m_dialog is a QPointer, so a destroyed dialog reads as null and is skipped.
        buOK->disconnect(m_dialog);
        if (buCancel)
            buCancel->disconnect(m_dialog);
    }
    m_dialog = dialog;
    const bool closeOnly = buCancel == nullptr;
    if (auto *form = qobject_cast<TBaseForm *>(dialog)) {
        // The form ends its modal run with the button's result and presses them on Enter and Escape.
        form->SetButtonResult(buOK, mrOk);
        // Close answers Escape yet still ends the form with mrOk, set just above.
        if (closeOnly) {
            form->SetCancelButton(buOK);
        } else {
            form->SetDefaultButton(buOK);
            form->SetButtonResult(buCancel, mrCancel);
            form->SetCancelButton(buCancel);
        }
        return;
    }
    // A plain dialog: OK accepts, Cancel rejects (Escape rejects by itself).
    connect(buOK, &QPushButton::clicked, dialog, &QDialog::accept);
    if (!closeOnly) {
        // Needed because makeButton turns auto-default off, so Enter would otherwise not reach OK.
        buOK->setDefault(true);
        connect(buCancel, &QPushButton::clicked, dialog, &QDialog::reject);
    }
}

TCloseBtnFrame::TCloseBtnFrame(QWidget *Parent) : TOkCancelFrame(Parent, TButtons::CloseHelp) {}
