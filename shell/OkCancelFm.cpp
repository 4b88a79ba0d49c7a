/*
 * Builds a button row for a form and registers OK and Cancel with it, so the form itself handles
 * their results; only Help is connected here.
 */
#include "shell/OkCancelFm.h"

#include "kit/SohoBtns.h"
#include "platform/classes/Application.h"
#include "platform/classes/Ownership.h"
#include "shell/BaseF.h"

#include <QHBoxLayout>
#include <QPushButton>

TOkCancelFrame::TOkCancelFrame(TBaseForm *Form) : QFrame(Form)
{
    setObjectName(QStringLiteral("frmOkCancel"));
    SetOwnerKind(this, TOwnerKind::Frame);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch();
    const auto button = [this, layout](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        // In a dialog, an auto-default button takes over Enter when it has the focus; switching
        // this off leaves Enter to the form's default button.
        b->setAutoDefault(false);
        layout->addWidget(b);
        return b;
    };
    buOK = button("buOK", QStringLiteral("&OK"));
    buCancel = button("buCancel", QStringLiteral("&Cancel"));
    buHelp = button("buHelp", QStringLiteral("&Help"));
    Form->SetDefaultButton(buOK);
    Form->SetCancelButton(buCancel);
    Form->SetButtonResult(buOK, mrOk);
    Form->SetButtonResult(buCancel, mrCancel);
    connect(buHelp, &QPushButton::clicked, Form, [Form] {
        // The context is looked up at each click, so a value set after construction counts; 0
        // opens nothing.
        if (const int context = HelpContextOf(Form))
            ApplicationHelpContext(context);
    });
}
