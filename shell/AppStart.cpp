#include "shell/AppStart.h"

#include "shell/CommonFuncs.h"
#include "shell/EnvPrefsF.h"
#include "shell/GlobalDm.h"
#include "shell/ImagesDm.h"
#include "shell/Main.h"
#include "shell/OptClasses.h"
#include "shell/PluginManager.h"
#include "shell/SplashF.h"

#include <QApplication>

namespace {
constexpr int kSplashSteps = 5;
} // namespace

void CreateApplicationForms()
{
    // Every window, the first ones included, carries the program's icon and finds the desktop's
    // standard pictures.
    QApplication::setWindowIcon(ProgramIcon());
    UseDesktopIconTheme();
    TAppSettings &settings = AppSettings();
    if (!settings.LangSelected) {
        settings.Preferences.Environment.Localization.ScanLanguages();
        settings.LangSelected = ShowEnvironmentPreferences();
        settings.Save();
    }
    if (settings.GetShowSplash()) {
        ShowSplash(false);
        SetSplashMax(kSplashSteps);
    }
    if (!dmGlobal)
        new TdmGlobal(qApp);
    if (!dmImages)
        new TdmImages(qApp);
    CreatePluginManager();
    CreateForm<TfmMain>()->show();
}

void FreeApplicationForms()
{
    delete fmMain;
    // After the windows: they hand their plugin pages back first.
    FreePluginManager();
    CloseSplash();
    delete dmImages;
    delete dmGlobal;
}
