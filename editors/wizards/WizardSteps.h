#pragma once

class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class QWidget;
class TAction;
class TfmExpert;
class TsohoExpertTree;

#include <initializer_list>

// What the wizards share whose middle steps follow two boxes (definitions and rows): a first step,
// the objects step while objects are chosen, the data step while data is, and a last step.
namespace wizardsteps {

// Rebuilds the middle steps of Tree (captions "Select Meta Objects" and "Select Data Tables") and
// repaints it.
void SetMiddleSteps(TsohoExpertTree *Tree, bool Objects, bool Data);
// Shows in Pages the page of step Index.
void ShowStepPage(QStackedWidget *Pages, int Index, bool Objects, bool Data, QWidget *First, QWidget *ObjectsPage,
                  QWidget *DataPage, QWidget *Last);
// Moves the wizard's step list into a left column with the progress lines under it (plain text,
// named as given); the column's layout, for what the wizard adds below.
QVBoxLayout *StepColumnWithProgress(TfmExpert *Form, std::initializer_list<std::pair<QLabel **, const char *>> Lines);
// Makes Finish the button of Action: enabled with it, and a click runs it when its update allows.
void FinishRunsAction(QPushButton *Finish, TAction *Action);

} // namespace wizardsteps
