#pragma once

#include "shell/BaseF.h"

// The plain dialog form the program's dialogs and wizards derive from: a dialog border, centred
// on the screen, client area 536 x 348; no behaviour of its own.
class TfmDialog : public TBaseForm
{
    Q_OBJECT
public:
    explicit TfmDialog(QWidget *Owner = nullptr);
};
