/*
 * Keeps a wizard's step list, its stacked pages and its Finish button in agreement. SetMiddleSteps
 * and ShowStepPage must be given the same Objects and Data values, since one decides which
 * captions stand at positions 1 and 2 and the other maps those positions to pages. The other two
 * functions are run while a wizard is built: one rearranges its left side, the other ties a button
 * to an action.
 */
#include "editors/wizards/WizardSteps.h"

#include "kit/SoExpertTree.h"
#include "platform/bars/ActionList.h"
#include "shell/ExpertF.h"
#include "shell/LocalizedMessage.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

using localized::msg;

namespace wizardsteps {

void SetMiddleSteps(TsohoExpertTree *Tree, bool Objects, bool Data)
{
    TStrings *steps = Tree->Items();
    // The list must come in with one or two middle steps between the first and the last. With four
    // entries the first delete leaves three, so a second one follows; with three it leaves two and
    // stops.
    steps->Delete(1);
    if (steps->Count() == 3)
        steps->Delete(1);
    // Data goes in first at position 1; Objects, inserted at the same position, then pushes it to
    // 2.
    if (Data)
        steps->Insert(1, msg("sSelectDataTables", "Select Data Tables"));
    if (Objects)
        steps->Insert(1, msg("sSelectMetaObjects", "Select Meta Objects"));
    Tree->update();
    Tree->UpdateNavButtons();
}

void ShowStepPage(QStackedWidget *Pages, int Index, bool Objects, bool Data, QWidget *First, QWidget *ObjectsPage,
                  QWidget *DataPage, QWidget *Last)
{
    switch (Index) {
    case 0:
        Pages->setCurrentWidget(First);
        break;
    case 1:
        // With Objects off, the data step moves up to position 1.
        Pages->setCurrentWidget(Objects ? ObjectsPage : DataPage);
        break;
    case 2:
        // Position 2 is the data step only when both boxes are on; with one middle step it is
        // already the last page.
        Pages->setCurrentWidget(Objects && Data ? DataPage : Last);
        break;
    case 3:
        Pages->setCurrentWidget(Last);
        break;
    default:
        break;
    }
}

QVBoxLayout *StepColumnWithProgress(TfmExpert *Form, std::initializer_list<std::pair<QLabel **, const char *>> Lines)
{
    // The cast is unchecked: the client panel must have a horizontal box layout.
    auto *clientLayout = static_cast<QHBoxLayout *>(Form->paClient->layout());
    auto *paLeft = new QWidget(Form->paClient);
    paLeft->setObjectName(QStringLiteral("paLeft"));
    paLeft->setFixedWidth(Form->ExpertTree->width());
    auto *leftLayout = new QVBoxLayout(paLeft);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(4);
    // The tree leaves the old layout before it changes parent, and paLeft then takes its place at
    // the left edge.
    clientLayout->removeWidget(Form->ExpertTree);
    Form->ExpertTree->setParent(paLeft);
    leftLayout->addWidget(Form->ExpertTree, 1);

    auto *paProgress = new QWidget(paLeft);
    paProgress->setObjectName(QStringLiteral("paProgress"));
    auto *progressLayout = new QVBoxLayout(paProgress);
    progressLayout->setContentsMargins(4, 2, 4, 2);
    progressLayout->setSpacing(2);
    for (const auto &[label, name] : Lines) {
        *label = new QLabel(paProgress);
        (*label)->setObjectName(QLatin1String(name));
        (*label)->setTextFormat(Qt::PlainText);
        progressLayout->addWidget(*label);
    }
    leftLayout->addWidget(paProgress);
    clientLayout->insertWidget(0, paLeft);
    return leftLayout;
}

void FinishRunsAction(QPushButton *Finish, TAction *Action)
{
    QObject::connect(Action, &QAction::changed, Finish, [Finish, Action] { Finish->setEnabled(Action->isEnabled()); });
    QObject::connect(Finish, &QPushButton::clicked, Action, [Action] {
        // The update is run at the click because the enabled state may date from before the last
        // change in the wizard.
        Action->Update();
        if (Action->isEnabled())
            Action->Execute();
    });
}

} // namespace wizardsteps
