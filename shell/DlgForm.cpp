/*
 * Sets the name, border, position and size that a derived constructor can then replace.
 */
#include "shell/DlgForm.h"

TfmDialog::TfmDialog(QWidget *Owner) : TBaseForm(Owner)
{
    setObjectName(QStringLiteral("fmDialog"));
    setWindowTitle(QStringLiteral("fmDialog"));
    SetBorderStyle(TFormBorderStyle::Dialog);
    SetPosition(poScreenCenter);
    resize(536, 348);
}
