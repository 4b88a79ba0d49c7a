/*
 * Runs two modal dialogs that choose the program language, the first-run one also the window
 * style, and stores the answers in the settings. FillLanguageList puts the default entry in row 0
 * and the languages after it, so the Show functions turn a row back into a language index by
 * subtracting one. Both store the language first and then pass it to the language source. While
 * the first-run dialog is open, ProgramHelpRequest is the installed handler for help requests.
 */
#include "shell/EnvPrefsF.h"

#include "kit/SohoBtns.h"
#include "platform/classes/Application.h"
#include "platform/classes/RadioGroup.h"
#include "platform/help/HtmlHelpAPI.h"
#include "platform/help/TW_Help.h"
#include "shell/CommonFuncs.h"
#include "shell/GlobalDm.h"
#include "shell/LocalizedMessage.h"
#include "shell/OkCancelFr.h"
#include "shell/OptClasses.h"
#include "shell/QLocalSource.h"

#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <algorithm>
#include <memory>

namespace {

constexpr int kEnvPrefsHelpContext = 670;
constexpr int kSelectLanguageHelpContext = 477;

// The source may not list a language file found since it was made: it takes the settings' list.
void ApplyLanguageToSource(int Language)
{
    // The data module or its source may not exist yet; the language then stays in the settings
    // alone.
    if (dmGlobal && dmGlobal->LangSource)
        SyncLanguageSource(dmGlobal->LangSource, AppSettings().GetLanguages(), Language);
}

} // namespace

bool ProgramHelpRequest(int Command, int Data)
{
    if (Command == HELP_CONTEXT)
        ShowHelpTopic(Data);
    else if (Command == HELP_CONTENTS)
        ShowHelpTopic(HELP_CONTENTS_TOPIC);
    // A command other than the two above opens nothing but is still reported as handled.
    return true;
}

void FillLanguageList(QListWidget *List)
{
    List->clear();
    List->addItem(GetLocalizedMessage(QStringLiteral("sDefault"), QStringLiteral("Default")) + QStringLiteral(" - ")
                  + GetLocalizedMessage(QStringLiteral("sNoLocalApplied"), QStringLiteral("no localization (English)")));
    TAppLanguages *languages = AppSettings().GetLanguages();
    for (int i = 0; i < languages->Count(); ++i)
        List->addItem(languages->Items(i)->Name);
    const int active = AppSettings().GetActiveLanguage();
    // The list holds one row more than there are languages, so count() - 2 is the last valid
    // index. With three languages the list has four rows: index 2 selects row 3, -1 selects row 0,
    // and an index of 3 falls back to row 0.
    List->setCurrentRow(active >= -1 && active <= List->count() - 2 ? active + 1 : 0);
}

// ---- first run ----

TfmEnvPrefs::TfmEnvPrefs(QWidget *Owner) : TfmDialog(Owner)
{
    setObjectName(QStringLiteral("fmEnvPrefs"));
    setWindowTitle(QStringLiteral("Welcome to Tidewell!"));
    // No border icons: the dialog ends by OK (or Escape).
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    resize(420, 372);

    laWelcome = new QLabel(this);
    laWelcome->setObjectName(QStringLiteral("laWelcome"));
    laWelcome->setText(QStringLiteral("Welcome to Korvane Tidewell 2 - a powerful MySQL administration tool! "
                                      "Choose your environment and language preferences below."));
    laWelcome->setWordWrap(true);
    laWelcome->setMargin(8);
    laWelcome->setAutoFillBackground(true);
    laWelcome->setBackgroundRole(QPalette::ToolTipBase);
    laWelcome->setForegroundRole(QPalette::ToolTipText);
    laWelcome->setFrameShape(QFrame::Panel);
    laWelcome->setGeometry(8, 8, 404, 56);

    rgEnvStyle = new TRadioGroup(this);
    rgEnvStyle->setObjectName(QStringLiteral("rgEnvStyle"));
    rgEnvStyle->setTitle(QStringLiteral(" Environment Style "));
    // ShowEnvironmentPreferences reads item 0 as the MDI style, so the order of the two items
    // matters.
    rgEnvStyle->SetItems({QStringLiteral("MDI Environment (child windows inside one main window)"),
                          QStringLiteral("Floating-windows Environment (separate windows)")});
    rgEnvStyle->SetItemIndex(0);
    rgEnvStyle->setGeometry(8, 72, 404, 72);

    lbLangs = new QListWidget(this);
    lbLangs->setObjectName(QStringLiteral("lbLangs"));
    lbLangs->setGeometry(8, 172, 404, 158);
    laLanguage = new QLabel(QStringLiteral("Program Language"), this);
    laLanguage->setObjectName(QStringLiteral("laLanguage"));
    laLanguage->setBuddy(lbLangs);
    laLanguage->setGeometry(8, 152, 404, 16);

    buOK = new QPushButton(QStringLiteral("OK"), this);
    buOK->setObjectName(QStringLiteral("buOK"));
    buOK->setGeometry(252, 340, 75, 24);
    buHelp = new QPushButton(QStringLiteral("Help"), this);
    buHelp->setObjectName(QStringLiteral("buHelp"));
    buHelp->setGeometry(337, 340, 75, 24);
    SetDefaultButton(buOK);
    SetButtonResult(buOK, mrOk);
    connect(buHelp, &QPushButton::clicked, this, [] { ApplicationHelpContext(kEnvPrefsHelpContext); });
}

TfmEnvPrefs::~TfmEnvPrefs()
{
    // Ends what FormCreate set up: no handler is left installed, and one set before the dialog is
    // not restored.
    SetApplicationHelpHandler(nullptr);
}

void TfmEnvPrefs::InitHelpContext()
{
    SetHelpContext(this, kEnvPrefsHelpContext);
}

void TfmEnvPrefs::FormCreate()
{
    TfmDialog::FormCreate();
    SetApplicationHelpFile(ProgramHelpFolder());
    SetApplicationHelpHandler(ProgramHelpRequest);
    FillLanguageList(lbLangs);
}

void TfmEnvPrefs::keyPressEvent(QKeyEvent *Event)
{
    // Only Escape without modifiers cancels here; the return keeps the base form from handling the
    // same key again.
    if (Event->key() == Qt::Key_Escape && Event->modifiers() == Qt::NoModifier) {
        SetModalResult(mrCancel);
        return;
    }
    TfmDialog::keyPressEvent(Event);
}

bool ShowEnvironmentPreferences()
{
    // The dialog must outlive ShowModal because its controls are read afterwards; the pointer
    // deletes it on either return.
    std::unique_ptr<TfmEnvPrefs> dialog(CreateForm<TfmEnvPrefs>());
    if (dialog->ShowModal() != mrOk)
        return false;
    // With no current row currentRow() is -1, which max raises to 0, so the result is -1, the
    // default; row 3 gives language 2.
    const int language = std::max(dialog->lbLangs->currentRow(), 0) - 1;
    AppSettings().SetActiveLanguage(language);
    ApplyLanguageToSource(language);
    AppSettings().SetMDIStyle(dialog->rgEnvStyle->ItemIndex() == 0);
    return true;
}

// ---- language selection ----

TfmSelectLanguage::TfmSelectLanguage(QWidget *Owner) : TfmDialog(Owner)
{
    setObjectName(QStringLiteral("fmSelectLanguage"));
    setWindowTitle(QStringLiteral("Select Language"));
    resize(262, 260);
    lbLangs = new QListWidget(this);
    lbLangs->setObjectName(QStringLiteral("lbLangs"));
    lbLangs->setGeometry(8, 8, 246, 208);
    auto *buttons = new TOkCancelFrame(this);
    buttons->move(8, 226);
    connect(lbLangs, &QListWidget::itemDoubleClicked, this, [this] { SetModalResult(mrOk); });
}

void TfmSelectLanguage::InitHelpContext()
{
    SetHelpContext(this, kSelectLanguageHelpContext);
}

void TfmSelectLanguage::FormCreate()
{
    TfmDialog::FormCreate();
    FillLanguageList(lbLangs);
}

bool ShowSelectLanguage()
{
    std::unique_ptr<TfmSelectLanguage> dialog(CreateForm<TfmSelectLanguage>());
    if (dialog->ShowModal() != mrOk)
        return false;
    const int language = dialog->lbLangs->currentRow() - 1;
    // No current row gives -1 - 1 = -2 and is refused here, unlike in the first-run dialog, which
    // takes it as the default. With three languages, rows 0 to 3 pass as -1 to 2.
    if (language < -1 || language >= AppSettings().GetLanguages()->Count())
        return false;
    AppSettings().SetActiveLanguage(language);
    ApplyLanguageToSource(language);
    return true;
}
