#pragma once

#include "shell/DlgForm.h"

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

// The dialog that edits one text replacement of a field format: the text to find, its
// replacement and whether case is ignored.
class TfmZorbin2ReplacementEdit : public TfmDialog
{
    Q_OBJECT
public:
    explicit TfmZorbin2ReplacementEdit(QWidget *Owner = nullptr);

    QFrame *bvMain = nullptr;
    QLabel *laTextToFind = nullptr;
    QLineEdit *edTextToFind = nullptr;
    QLabel *laReplaceWith = nullptr;
    QLineEdit *edReplaceWith = nullptr;
    QCheckBox *chIgnoreCase = nullptr;
    QPushButton *bOk = nullptr;
    QPushButton *bCancel = nullptr;

    // Refuses an empty text to find (the dialog stays open); OK otherwise. A blank is a text.
    void bOkClick();
};

// Edits the three values in the dialog; True and the values copied back when it closes with OK,
// False and the values untouched otherwise.
bool EditReplacement(QString &TextToFind, QString &ReplaceWith, bool &IgnoreCase);
