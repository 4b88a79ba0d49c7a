#pragma once

#include "shell/BaseF.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class TQBLink;

// The link that the link properties dialog edits; set before the dialog is shown.
extern TQBLink *EditedLink;

// The link properties dialog: the comparison of one link and the join kind of its two boxes,
// written into the picture and the query model on OK. One serves all links of a work area.
class TfmLinkProp : public TBaseForm
{
    Q_OBJECT
public:
    explicit TfmLinkProp(QWidget *Owner = nullptr);

    void FormShow() override;
    void FormResize() override;
    // Only the width may change, and not below MinWidth.
    bool FormCanResize(int NewWidth, int NewHeight) const;
    void buOKClick();

    QLabel *laCaption = nullptr;
    QLabel *laLeftField = nullptr;
    QComboBox *cbConditions = nullptr;
    QLabel *laRightField = nullptr;
    QCheckBox *chLeftOuter = nullptr;
    QCheckBox *chRightOuter = nullptr;
    QPushButton *buOK = nullptr;
    QPushButton *buCancel = nullptr;
    int MinWidth = 0;
};
