/*
 * Ties the tip window, the network detector and the news and to-do windows to the application
 * settings. The constructor wires the callbacks: closing the tip dialog writes its start-up flag
 * and tip number to AppSettings, where ShowTips reads them for the next showing. A change reported
 * by the detector has to pass NewsPollDue before the news window opens. The to-do functions keep
 * no state and go by dmGlobal's current database.
 */
#include "shell/MainInfoServices.h"

#include "kit/SoUtils.h"
#include "model/MySQLDatabase.h"
#include "shell/BaseF.h"
#include "shell/CommonFuncs.h"
#include "shell/GlobalDm.h"
#include "shell/KorvaneDirect.h"
#include "shell/NetDetector.h"
#include "shell/OptClasses.h"
#include "shell/Tips.h"
#include "shell/ToDoF.h"

#include <QAction>
#include <QDialog>
#include <QFileInfo>

namespace {
constexpr int kTipsHelpContext = 740;
constexpr int kNetCheckInterval = 30000;
} // namespace

TMainInfoServices::TMainInfoServices(QObject *Owner, const QString &TipsFile) : QObject(Owner)
{
    Tips = new TTips(this);
    Tips->SetHelpContext(kTipsHelpContext);
    const QString file = TipsFile.isEmpty() ? TipsFileName() : TipsFile;
    // A missing file is no error: no tips are loaded and ShowTips then returns at once.
    if (QFileInfo(file).isFile())
        Tips->LoadFromFile(file);
    Tips->OnCloseDialog = [](TTips *Sender) {
        AppSettings().ShowTipsOnStartup = Sender->ShowOnStartup();
        AppSettings().LastTip = Sender->CurrentTip();
    };
    Tips->OnShowDialog = [](QDialog *Dialog) {
        ApplyEnvironmentOptions(Dialog, nullptr);
        ApplySchemeToControls(Dialog, AppSettings().GetActiveScheme());
    };

    NetDetector = new TNetDetector(this);
    NetDetector->SetInterval(kNetCheckInterval);
    NetDetector->OnChange = [this](TNetDetector *) { NetDetectorChange(); };
}

QString TMainInfoServices::TipsFileName()
{
    return GetAppFolder() + ProgramBaseName() + QStringLiteral(".tps");
}

void TMainInfoServices::ShowTips(bool Force)
{
    if (Tips->Tips().isEmpty())
        return;
    Tips->SetShowOnStartup(AppSettings().ShowTipsOnStartup);
    // LastTip is the tip on view when the dialog was last closed, so a stored 4 makes this 5.
    Tips->SetCurrentTip(AppSettings().LastTip + 1);
    if (Force || Tips->ShowOnStartup())
        Tips->ShowTip();
}

bool TMainInfoServices::NewsPollDue(bool Online, TDateTime Now)
{
    const TAppSettings &settings = AppSettings();
    // The difference is in days: 1.5 satisfies an interval of 1 but not of 2.
    return Online && settings.GetAutoPoll() && Now - settings.GetLastUpdate() >= settings.GetPollInterval();
}

void TMainInfoServices::NetDetectorChange()
{
    if (NewsPollDue(NetDetector->Online(), Now()))
        ShowNewsWindow(true);
}

bool TMainInfoServices::ToDoEnabled()
{
    TMyDatabase *current = dmGlobal ? dmGlobal->CurrentDatabase() : nullptr;
    return current && current->GetConnected();
}

void TMainInfoServices::ToDoExecute(QAction *Action)
{
    if (Action->isChecked()) {
        // Without a connected database the check mark is taken back, so the command does not claim
        // a window that was not opened.
        if (ToDoEnabled())
            ShowToDoWindow(dmGlobal->CurrentDatabase());
        else
            Action->setChecked(false);
    } else {
        FreeToDoWindow();
    }
}

void TMainInfoServices::TidewellDirectClick()
{
    ShowNewsWindow(false);
}
