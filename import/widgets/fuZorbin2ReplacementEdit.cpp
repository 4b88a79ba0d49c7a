/*
 * Edits one text replacement in a modal dialog. EditReplacement fills the controls from the
 * caller's three values, runs the dialog and copies the controls back if it ended with OK. The OK
 * button goes through bOkClick, which checks the text to find and sets the modal result that ends
 * the dialog.
 */
#include "import/widgets/fuZorbin2ReplacementEdit.h"

#include "import/Zorbin2Consts.h"
#include "kit/SohoBtns.h"
#include "platform/classes/RunCommand.h"
#include "platform/Exception.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <memory>

TfmZorbin2ReplacementEdit::TfmZorbin2ReplacementEdit(QWidget *Owner) : TfmDialog(Owner)
{
    setObjectName(QStringLiteral("fmZorbin2ReplacementEdit"));
    setWindowTitle(QString::fromLatin1(Zorbin2Consts::sReplacement));
    setFixedSize(314, 150);

    bvMain = new QFrame(this);
    bvMain->setObjectName(QStringLiteral("bvMain"));
    bvMain->setFrameStyle(QFrame::Box | QFrame::Sunken);
    bvMain->setGeometry(8, 6, 298, 108);

    laTextToFind = new QLabel(QString::fromLatin1(Zorbin2Consts::sTextToFind), this);
    laTextToFind->setObjectName(QStringLiteral("laTextToFind"));
    laTextToFind->setGeometry(16, 12, 282, 16);
    edTextToFind = new QLineEdit(this);
    edTextToFind->setObjectName(QStringLiteral("edTextToFind"));
    edTextToFind->setGeometry(16, 28, 282, 21);
    laTextToFind->setBuddy(edTextToFind);

    laReplaceWith = new QLabel(QString::fromLatin1(Zorbin2Consts::sReplaceWith), this);
    laReplaceWith->setObjectName(QStringLiteral("laReplaceWith"));
    laReplaceWith->setGeometry(16, 52, 282, 16);
    edReplaceWith = new QLineEdit(this);
    edReplaceWith->setObjectName(QStringLiteral("edReplaceWith"));
    edReplaceWith->setGeometry(16, 68, 282, 21);
    laReplaceWith->setBuddy(edReplaceWith);

    chIgnoreCase = new QCheckBox(QString::fromLatin1(Zorbin2Consts::sIgnoreCase), this);
    chIgnoreCase->setObjectName(QStringLiteral("chIgnoreCase"));
    chIgnoreCase->setGeometry(16, 93, 282, 17);

    bOk = new QPushButton(QStringLiteral("OK"), this);
    bOk->setObjectName(QStringLiteral("bOk"));
    bOk->setGeometry(150, 119, 75, 25);
    bCancel = new QPushButton(QStringLiteral("Cancel"), this);
    bCancel->setObjectName(QStringLiteral("bCancel"));
    bCancel->setGeometry(231, 119, 75, 25);

    // Its refusal is shown here, not unwound through the button's and the dialog's Qt frames.
    connect(bOk, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { bOkClick(); }); });
    // The OK button is given no result of its own, unlike Cancel: bOkClick sets mrOk after its
    // check, otherwise a click would close the dialog with the text unchecked.
    SetDefaultButton(bOk);
    SetCancelButton(bCancel);
    SetButtonResult(bCancel, mrCancel);
}

void TfmZorbin2ReplacementEdit::bOkClick()
{
    // The exception leaves before the result is set, which is what keeps the dialog open. The
    // button's handler catches it through RunShowingErrors; code that calls this directly has to
    // handle it itself. The text is not trimmed, so a single space passes.
    if (edTextToFind->text().isEmpty())
        throw Exception(QString::fromLatin1(Zorbin2Consts::sTextToFindNotDefined));
    SetModalResult(mrOk);
}

bool EditReplacement(QString &TextToFind, QString &ReplaceWith, bool &IgnoreCase)
{
    // The pointer frees the dialog on both returns and if ShowModal throws, so the controls must
    // be read before the function ends.
    std::unique_ptr<TfmZorbin2ReplacementEdit> dialog(CreateForm<TfmZorbin2ReplacementEdit>());
    dialog->edTextToFind->setText(TextToFind);
    dialog->edReplaceWith->setText(ReplaceWith);
    dialog->chIgnoreCase->setChecked(IgnoreCase);
    // Every result but mrOk leaves here, before the caller's references are written.
    if (dialog->ShowModal() != mrOk)
        return false;
    TextToFind = dialog->edTextToFind->text();
    // Taken over unchecked: an empty replacement is accepted, unlike an empty text to find.
    ReplaceWith = dialog->edReplaceWith->text();
    IgnoreCase = dialog->chIgnoreCase->isChecked();
    return true;
}
