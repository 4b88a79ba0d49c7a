/*
 * Builds the frame that step wizards share and ties its step tree to the Back and Next buttons.
 * The tree is given both buttons and has ExpertTreeChanging as its handler for a change of step,
 * so the buttons' enabled state decides which moves are allowed. A wizard adds its pages through
 * AddPageStack or AddToWorkArea, which rely on the button row staying the last item of the work
 * area's layout.
 */
#include "shell/ExpertF.h"

#include "kit/SoExpertTree.h"
#include "kit/SohoBtns.h"
#include "platform/classes/Application.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

namespace {

QFrame *MakePanel(QWidget *Parent, const char *Name)
{
    auto *panel = new QFrame(Parent);
    panel->setObjectName(QLatin1String(Name));
    panel->setFrameShape(QFrame::NoFrame);
    return panel;
}

QPushButton *MakeButton(QWidget *Parent, const char *Name, const QString &Caption, int Left)
{
    auto *button = new QPushButton(Caption, Parent);
    button->setObjectName(QLatin1String(Name));
    // With auto-default off, a button that gets the focus does not take the default role from
    // buNext.
    button->setAutoDefault(false);
    button->setGeometry(Left, 7, 75, 25);
    return button;
}

} // namespace

TfmExpert::TfmExpert(QWidget *Owner) : TfmDialog(Owner)
{
    setObjectName(QStringLiteral("fmExpert"));
    resize(595, 348);

    paClient = MakePanel(this, "paClient");
    auto *formLayout = new QVBoxLayout(this);
    formLayout->setContentsMargins(0, 0, 0, 0);
    formLayout->addWidget(paClient);
    auto *clientLayout = new QHBoxLayout(paClient);
    clientLayout->setContentsMargins(5, 5, 5, 5);
    clientLayout->setSpacing(0);

    ExpertTree = new TsohoExpertTree(paClient);
    ExpertTree->setObjectName(QStringLiteral("ExpertTree"));
    ExpertTree->setFixedWidth(172);
    ExpertTree->SetColor(QColor(128, 128, 128));
    ExpertTree->SetBoxColor(QColor(192, 192, 192));
    ExpertTree->SetFontColor(QColor(255, 255, 255));
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(8);
    ExpertTree->setFont(font);
    ExpertTree->SetItemList({QStringLiteral("Expert Start"), QStringLiteral("Expert Step"),
                             QStringLiteral("Expert Finish")});
    ExpertTree->SetItemIndex(0);
    clientLayout->addWidget(ExpertTree);

    paWorkArea = MakePanel(paClient, "paWorkArea");
    clientLayout->addWidget(paWorkArea, 1);
    auto *workLayout = new QVBoxLayout(paWorkArea);
    workLayout->setContentsMargins(0, 0, 0, 0);
    workLayout->setSpacing(0);
    // Holds the button row at the bottom while there is no page; AddToWorkArea looks for it as the
    // first of two items.
    workLayout->addStretch(1);

    paButtons = MakePanel(paWorkArea, "paButtons");
    paButtons->setFixedHeight(32);
    workLayout->addWidget(paButtons);
    buFirst = MakeButton(paButtons, "buFirst", QStringLiteral("&Cancel"), 6);
    buBack = MakeButton(paButtons, "buBack", QStringLiteral("&Back"), 97);
    buNext = MakeButton(paButtons, "buNext", QStringLiteral("&Next"), 177);
    buFinish = MakeButton(paButtons, "buFinish", QStringLiteral("&Finish"), 257);
    buHelp = MakeButton(paButtons, "buHelp", QStringLiteral("&Help"), 337);
    // No step comes before step 0, and this also makes ExpertTreeChanging refuse moves back.
    buBack->setEnabled(false);
    // The glyph stands right of the caption.
    buNext->setIcon(style()->standardIcon(QStyle::SP_ArrowRight));
    buNext->setLayoutDirection(Qt::RightToLeft);

    SetCancelButton(buFirst);
    SetButtonResult(buFirst, mrCancel);
    SetDefaultButton(buNext);
    connect(buHelp, &QPushButton::clicked, this, [this] { buHelpClick(buHelp); });

    ExpertTree->SetPriorBtn(buBack);
    ExpertTree->SetNextBtn(buNext);
    ExpertTree->OnChanging = [this](QObject *Sender, int &NextPage) { return ExpertTreeChanging(Sender, NextPage); };
    paWorkArea->setFocus();
}

void TfmExpert::AddToWorkArea(QWidget *Control)
{
    auto *layout = static_cast<QVBoxLayout *>(paWorkArea->layout());
    // The stretch in front of the buttons gives way to the first control.
    if (layout->count() == 2 && layout->itemAt(0)->spacerItem())
        delete layout->takeAt(0);
    Control->setParent(paWorkArea);
    // Index count() - 1 lies just before the button row. The first control finds only that row and
    // goes in at 0; a second goes in at 1, below the first, and shares the height with it.
    layout->insertWidget(layout->count() - 1, Control, 1);
}

QStackedWidget *TfmExpert::AddPageStack()
{
    // It has no parent until AddToWorkArea makes it a child of paWorkArea, which then owns it.
    auto *pages = new QStackedWidget;
    pages->setObjectName(QStringLiteral("pcWizard"));
    AddToWorkArea(pages);
    return pages;
}

QWidget *AddWizardPage(QStackedWidget *Pages, const char *Name)
{
    auto *page = new QWidget;
    page->setObjectName(QLatin1String(Name));
    Pages->addWidget(page);
    return page;
}

void TfmExpert::buHelpClick(QObject *Sender)
{
    Q_UNUSED(Sender)
    ApplicationHelpContext(HelpContextOf(this));
}

// Only the two buttons' present state counts, however far the jump. On step 1 with Next enabled, a
// move to step 3 passes; with Next disabled, NextPage goes back to 1 and the answer is false.
bool TfmExpert::ExpertTreeChanging(QObject *Sender, int &NextPage)
{
    Q_UNUSED(Sender)
    const int current = ExpertTree->ItemIndex();
    bool allowed = false;
    if (NextPage > current)
        allowed = buNext->isEnabled();
    else if (NextPage < current)
        allowed = buBack->isEnabled();
    if (!allowed)
        NextPage = current;
    return allowed;
}
