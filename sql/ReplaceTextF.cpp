/*
 * Builds the replace dialog on top of the search dialog, adding a replacement box, a prompt option
 * and its own buttons. The base constructor must already have made the grid, the option box and
 * the radio groups, since they are only placed here. Values travel through m_info: ShowSearchInfo
 * copies them into the controls and StoreSearchInfo writes them back. ShowReplaceDialog runs the
 * form and reduces its result to a bool.
 */
#include "sql/ReplaceTextF.h"

#include "kit/SohoBtns.h"
#include "platform/classes/Application.h"
#include "platform/classes/RadioGroup.h"
#include "shell/CommonFuncs.h"
#include "shell/QFormLocal.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

TfmReplaceText::TfmReplaceText(QWidget *Owner) : TfmSearchText(ReplaceSearchInfo, QStringLiteral("laFindText"), Owner)
{
    setObjectName(QStringLiteral("fmReplaceText"));
    setWindowTitle(QStringLiteral("Replace Text"));

    laReplaceText = new QLabel(QStringLiteral("Text to &replace"), this);
    laReplaceText->setObjectName(QStringLiteral("laReplaceText"));
    cbReplace = new QComboBox(this);
    cbReplace->setObjectName(QStringLiteral("cbReplace"));
    cbReplace->setEditable(true);
    // Qt would otherwise add the typed text to the list itself on Enter; here the list comes from
    // m_recentReplace, which Finish hands to Remember.
    cbReplace->setInsertPolicy(QComboBox::NoInsert);
    laReplaceText->setBuddy(cbReplace);
    LoadMRUList(m_recentReplace, QLatin1String(MRU_REPLACE_TEXT_KEY));
    cbReplace->addItems(m_recentReplace);
    Localizer()->Excluded()->Add(QStringLiteral("cbReplace"));

    chPrompt = new QCheckBox(QStringLiteral("&Prompt on replace"), gbOptions);
    chPrompt->setObjectName(QStringLiteral("chPrompt"));
    gbOptions->layout()->addWidget(chPrompt);

    m_grid->addWidget(laReplaceText, 1, 0);
    m_grid->addWidget(cbReplace, 1, 1, 1, 2);
    m_grid->addWidget(gbOptions, 2, 0, 1, 2);
    m_grid->addWidget(rgDirection, 2, 2);
    m_grid->addWidget(rgScope, 3, 0, 1, 2);
    m_grid->addWidget(rgOrigin, 3, 2);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    const auto button = [this, buttons](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        // In a QDialog an auto-default button takes over Enter when focused; with this off, Enter
        // stays with the button set as default below.
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    buNext = button("buNext", QStringLiteral("OK"));
    buAll = button("buAll", QStringLiteral("Replace &All"));
    buCancel = button("buCancel", QStringLiteral("Cancel"));
    buHelp = button("buHelp", QStringLiteral("&Help"));
    m_grid->addLayout(buttons, 4, 0, 1, 3);
    SetDefaultButton(buNext);
    SetCancelButton(buCancel);
    SetButtonResult(buNext, REPLACE_NEXT);
    SetButtonResult(buAll, REPLACE_ALL);
    SetButtonResult(buCancel, mrCancel);
    // Help gets no button result, unlike the other three: its click only opens the help topic.
    connect(buHelp, &QPushButton::clicked, this, [this] { ApplicationHelpContext(HelpContextOf(this)); });
}

void TfmReplaceText::InitHelpContext()
{
    SetHelpContext(this, 1150);
}

void TfmReplaceText::ShowSearchInfo(const QString &Initial)
{
    TfmSearchText::ShowSearchInfo(Initial);
    cbReplace->setEditText(m_info.ReplaceText);
    chPrompt->setChecked(m_info.Options & soPromptOnReplace);
}

bool TfmReplaceText::Stores(int Result) const
{
    // Both REPLACE_NEXT and REPLACE_ALL count as accepted.
    return Result != mrCancel;
}

void TfmReplaceText::StoreSearchInfo(int Result)
{
    TfmSearchText::StoreSearchInfo(Result);
    m_info.ReplaceText = cbReplace->currentText();
    // Sets or clears the prompt bit alone, so the other option bits stay as they were.
    if (chPrompt->isChecked())
        m_info.Options |= soPromptOnReplace;
    else
        m_info.Options &= quint8(~soPromptOnReplace);
    // Keeps which button was pressed, as ShowReplaceDialog returns true for both replace actions.
    m_info.ReplaceAction = Result;
}

void TfmReplaceText::Finish(int Result)
{
    TfmSearchText::Finish(Result);
    Remember(cbReplace, m_recentReplace, QLatin1String(MRU_REPLACE_TEXT_KEY));
}

bool ShowReplaceDialog(const QString &Initial)
{
    const int result = RunSearchDialog<TfmReplaceText>(Initial);
    return result == REPLACE_NEXT || result == REPLACE_ALL;
}
