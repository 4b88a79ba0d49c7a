#pragma once

#include "shell/DlgForm.h"

class QFrame;
class QPushButton;
class QStackedWidget;
class TsohoExpertTree;

// The base of the program's step wizards: the step list on the left, a work area for the
// wizard's pages, and a row of five buttons (Cancel, Back, Next, Finish, Help) at its bottom. A
// click on the step list may move only the way whose button is enabled, so a wizard keeps the
// user on a step by disabling Next until the step is complete. Each wizard fills the list with
// its own step captions, puts its pages into the work area and handles Back, Next and Finish.
class TfmExpert : public TfmDialog
{
    Q_OBJECT
public:
    explicit TfmExpert(QWidget *Owner = nullptr);

    QFrame *paClient = nullptr;
    TsohoExpertTree *ExpertTree = nullptr;
    QFrame *paWorkArea = nullptr;
    QFrame *paButtons = nullptr;
    QPushButton *buFirst = nullptr;
    QPushButton *buBack = nullptr;
    QPushButton *buNext = nullptr;
    QPushButton *buFinish = nullptr;
    QPushButton *buHelp = nullptr;

    // Puts a wizard's page control into the work area, filling it above the buttons.
    void AddToWorkArea(QWidget *Control);
    // A page control "pcWizard" with tabs hidden, put into the work area; AddWizardPage fills it.
    QStackedWidget *AddPageStack();

    // Asks the help system for the form's help context.
    void buHelpClick(QObject *Sender);
    // The step list's veto before a move to NextPage: forward only while Next is enabled, back
    // only while Back is, never to the current step (NextPage is set back to it when refused).
    bool ExpertTreeChanging(QObject *Sender, int &NextPage);
};

// Appends a page named Name to a wizard's page control.
QWidget *AddWizardPage(QStackedWidget *Pages, const char *Name);
