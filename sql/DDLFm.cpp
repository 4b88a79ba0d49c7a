/*
 * Shows an object's CREATE statement in a read-only editor frame and offers that frame to the
 * shell through two opener callbacks. CreateDDLFrame and FreeDDLFrame work on a pointer held by
 * the caller, while the opener makes a new frame on each call and leaves it to its Qt parent.
 */
#include "sql/DDLFm.h"

#include "kit/SoUtils.h"
#include "model/MySQLMeta.h"
#include "platform/classes/Ownership.h"
#include "shell/CommonFuncs.h"
#include "shell/ShellOpeners.h"
#include "sql/EditFm.h"
#include "sql/MySQLMemo.h"

#include <QVBoxLayout>

TDDLFrame::TDDLFrame(QWidget *Owner) : QFrame(Owner)
{
    setObjectName(QStringLiteral("DDLFrame"));
    SetOwnerKind(this, TOwnerKind::Frame);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    frmEdit = new TEditFrame(this);
    frmEdit->setObjectName(QStringLiteral("frmEdit"));
    layout->addWidget(frmEdit);
    frmEdit->SetReadOnly(true);
}

void TDDLFrame::ShowObjectDDL(const QString &ObjectName, int Kind, TMyDatabase *Database)
{
    if (!Database)
        return;
    TMySQLMemo *memo = frmEdit->smmEdit;
    SetScreenCursor(Qt::WaitCursor);
    memo->BeginUpdate();
    // Undoes both the wait cursor and BeginUpdate, and is called on the normal and the throwing
    // path, so the editor is not left with its updates held.
    const auto restore = [memo] {
        memo->EndUpdate();
        SetScreenCursor(crDefault);
    };
    try {
        memo->clear();
        TMetaObject *found = nullptr;
        if (Kind == otTable) {
            TMyTable *table = Database->FindTable(ObjectName, false);
            if (table) {
                // The statement is loaded before GetCreateSQL is called below, so the text does
                // not come from an earlier load.
                table->LoadCreateStatement();
                found = table;
            }
        } else if (Kind == otUDF) {
            found = Database->FindUDF(ObjectName, true);
        }
        if (found)
            memo->setText(found->GetCreateSQL());
        frmEdit->SetDatabase(Database);
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

void CreateDDLFrame(TDDLFrame *&Frame, QWidget *Owner, QWidget *Parent)
{
    if (Frame)
        return;
    Frame = new TDDLFrame(Owner);
    ApplyEnvironmentOptions(Frame, nullptr);
    if (Parent) {
        Frame->setParent(Parent);
        if (!Parent->layout()) {
            auto *layout = new QVBoxLayout(Parent);
            layout->setContentsMargins(0, 0, 0, 0);
        }
        Parent->layout()->addWidget(Frame);
        // QWidget::setParent hides the widget, so it has to be shown again.
        Frame->show();
    }
    Frame->update();
}

void FreeDDLFrame(TDDLFrame *&Frame)
{
    if (!Frame)
        return;
    delete Frame;
    Frame = nullptr;
}

void InstallDDLFrameOpeners()
{
    ShellOpeners().CreateDDLFrame = [](QWidget *Parent) -> QWidget * {
        TDDLFrame *frame = nullptr;
        CreateDDLFrame(frame, Parent, Parent);
        return frame;
    };
    ShellOpeners().ShowObjectDDL = [](QWidget *Frame, const QString &Name, int Kind, TMyDatabase *Database) {
        // A widget of another class, or a null one, gives a null cast and the call does nothing.
        if (auto *frame = qobject_cast<TDDLFrame *>(Frame))
            frame->ShowObjectDDL(Name, Kind, Database);
    };
}
