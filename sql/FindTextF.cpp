/*
 * Builds the find dialog on a base form that holds the common search controls, and moves the
 * settings between those controls and a TSearchInfo. The base constructor makes the controls, and
 * TfmFindText places the option groups in the grid and adds the buttons. RunSearchDialog gives the
 * order of calls: ShowSearchInfo fills the controls, the dialog runs modally, then Finish stores
 * them if Stores accepts the result. m_info is a reference to a record outside the dialog, so
 * storing changes that record directly.
 */
#include "sql/FindTextF.h"

#include "kit/SohoBtns.h"
#include "platform/classes/Application.h"
#include "platform/classes/RadioGroup.h"
#include "shell/CommonFuncs.h"
#include "shell/OkCancelFr.h"
#include "shell/QFormLocal.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

TfmSearchText::TfmSearchText(TSearchInfo &Info, const QString &FindLabelName, QWidget *Owner)
    : TBaseForm(Owner), m_info(Info)
{
    SetBorderStyle(TFormBorderStyle::Dialog);
    SetPosition(poScreenCenter);
    m_grid = new QGridLayout(this);

    laText = new QLabel(QStringLiteral("&Text to find"), this);
    laText->setObjectName(FindLabelName);
    cbFind = new QComboBox(this);
    cbFind->setObjectName(QStringLiteral("cbFind"));
    cbFind->setEditable(true);
    // Enter in the box must not add the text to the list by itself; the recent texts are kept by
    // Remember.
    cbFind->setInsertPolicy(QComboBox::NoInsert);
    cbFind->setMinimumWidth(240);
    // The buddy makes the label's Alt+T shortcut move the focus to the combo box.
    laText->setBuddy(cbFind);
    m_grid->addWidget(laText, 0, 0);
    m_grid->addWidget(cbFind, 0, 1, 1, 2);

    gbOptions = new QGroupBox(QStringLiteral(" Options "), this);
    gbOptions->setObjectName(QStringLiteral("gbOptions"));
    auto *options = new QVBoxLayout(gbOptions);
    const auto box = [this, options](const char *name, const QString &caption) {
        auto *b = new QCheckBox(caption, gbOptions);
        b->setObjectName(QLatin1String(name));
        options->addWidget(b);
        return b;
    };
    chCase = box("chCase", QStringLiteral("&Case sensitive"));
    chWhole = box("chWhole", QStringLiteral("&Whole words only"));
    chReg = box("chReg", QStringLiteral("&Regular expressions"));
    // Only the enabled state follows chReg. A check mark in chWhole survives, and StoreSearchInfo
    // stores it even while the box is disabled.
    connect(chReg, &QCheckBox::toggled, chWhole, [this](bool on) { chWhole->setEnabled(!on); });

    const auto group = [this](const char *name, const QString &caption, const QStringList &items) {
        auto *g = new TRadioGroup(this);
        g->setObjectName(QLatin1String(name));
        g->setTitle(caption);
        g->SetItems(items);
        // Item 0 stands for false and item 1 for true in ShowSearchInfo and StoreSearchInfo, so
        // the order of the captions below matters.
        g->SetItemIndex(0);
        return g;
    };
    rgDirection = group("rgDirection", QStringLiteral(" Direction "), {QStringLiteral("&Forward"), QStringLiteral("&Backward")});
    rgScope = group("rgScope", QStringLiteral(" Scope "), {QStringLiteral("&Global"), QStringLiteral("&Selected text")});
    rgOrigin = group("rgOrigin", QStringLiteral(" Origin "), {QStringLiteral("&From cursor"), QStringLiteral("&Entire scope")});

    // The recent texts as they were when the dialog was made.
    LoadMRUList(m_recentFind, QLatin1String(MRU_FIND_TEXT_KEY));
    cbFind->addItems(m_recentFind);
    // What the user types is not the program's text.
    Localizer()->Excluded()->Add(QStringLiteral("cbFind"));
}

void TfmSearchText::ShowSearchInfo(const QString &Initial)
{
    cbFind->setEditText(InitialCounts(Initial) ? Initial : m_info.FindText);
    chCase->setChecked(m_info.Options & soCaseSensitive);
    chWhole->setChecked(m_info.Options & soWholeWords);
    chReg->setChecked(m_info.Options & soRegularExpressions);
    // toggled is emitted only when the check state changes, so the enabled state is also set here
    // directly.
    chWhole->setEnabled(!chReg->isChecked());
    rgDirection->SetItemIndex(m_info.Backward ? 1 : 0);
    rgScope->SetItemIndex(m_info.SelectedOnly ? 1 : 0);
    rgOrigin->SetItemIndex(m_info.EntireScope ? 1 : 0);
}

void TfmSearchText::FormShow()
{
    TBaseForm::FormShow();
    cbFind->setFocus();
    // With the whole text selected, the first character typed replaces the proposed text.
    cbFind->lineEdit()->selectAll();
}

void TfmSearchText::StoreSearchInfo(int)
{
    m_info.FindText = cbFind->currentText();
    // The prompt flag has no control in this class, so its stored bit is carried over. The other
    // bits start at zero and come from the boxes, so an unchecked box clears its option.
    quint8 options = m_info.Options & quint8(soPromptOnReplace);
    if (chCase->isChecked())
        options |= soCaseSensitive;
    if (chWhole->isChecked())
        options |= soWholeWords;
    if (chReg->isChecked())
        options |= soRegularExpressions;
    m_info.Options = options;
    m_info.Backward = rgDirection->ItemIndex() == 1;
    m_info.SelectedOnly = rgScope->ItemIndex() == 1;
    m_info.EntireScope = rgOrigin->ItemIndex() == 1;
}

void TfmSearchText::Remember(QComboBox *Box, QStringList &Recent, const QString &Key)
{
    const QString text = Box->currentText();
    if (!text.isEmpty())
        AddToMRUList(Recent, text, Key);
}

void TfmSearchText::Finish(int Result)
{
    if (Stores(Result))
        StoreSearchInfo(Result);
    // The text is read from the box and not from m_info, so it is remembered even when nothing was
    // stored.
    Remember(cbFind, m_recentFind, QLatin1String(MRU_FIND_TEXT_KEY));
}

// ---- find -------------------------------------------------------------------------------------

TfmFindText::TfmFindText(QWidget *Owner) : TfmSearchText(FindSearchInfo, QStringLiteral("laText"), Owner)
{
    setObjectName(QStringLiteral("fmFindText"));
    setWindowTitle(QStringLiteral("Find Text"));
    // The base constructor has already filled row 0 with the label and the combo box, so the
    // groups start at row 1.
    m_grid->addWidget(gbOptions, 1, 0, 1, 2);
    m_grid->addWidget(rgDirection, 1, 2);
    m_grid->addWidget(rgScope, 2, 0, 1, 2);
    m_grid->addWidget(rgOrigin, 2, 2);
    frmOkCancel = new TOkCancelFrame(this);
    m_grid->addWidget(frmOkCancel, 3, 0, 1, 3, Qt::AlignRight);
}

void TfmFindText::InitHelpContext()
{
    SetHelpContext(this, 610);
}

bool TfmFindText::Stores(int Result) const
{
    return Result == mrOk;
}

bool ShowFindDialog(const QString &Initial)
{
    return RunSearchDialog<TfmFindText>(Initial) == mrOk;
}
