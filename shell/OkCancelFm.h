#pragma once

#include <QFrame>

class QPushButton;
class TBaseForm;

// The OK, Cancel and Help buttons of a dialog, in a frame its form places at the bottom right:
// "&OK" is the form's default button and ends its modal run with mrOk, "&Cancel" is its cancel
// button (Escape) and ends it with mrCancel, "&Help" opens the help topic of the form's help
// context when it has one.
class TOkCancelFrame : public QFrame
{
    Q_OBJECT
public:
    explicit TOkCancelFrame(TBaseForm *Form);

    QPushButton *buOK = nullptr;
    QPushButton *buCancel = nullptr;
    QPushButton *buHelp = nullptr;
};
