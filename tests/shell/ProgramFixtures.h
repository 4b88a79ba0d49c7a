#pragma once

#include "shell/AppStart.h"
#include "shell/FormHost.h"
#include "shell/Main.h"
#include "shell/OptClasses.h"
#include "shell/ShellOpeners.h"
#include "tests/shell/ShellFixtures.h"

#include <QCoreApplication>
#include <QTest>

namespace shellfixtures {

// Fresh settings for a start of the program in the MDI style after its first run: no splash, no
// questions, no language files (LanguageDir is empty), no file-type registration, no openers.
// The test installs what it needs and calls CreateApplicationForms itself.
inline void PrepareProgramStart(const QString &LanguageDir)
{
    ClearProductKey();
    FreeAppSettings();
    CreateAppSettings();
    TfmMain::SetRegisterFileType(false);
    ShellOpeners() = TShellOpeners{};
    AppSettings().SetShowSplash(false);
    AppSettings().SetConfirmations({});
    AppSettings().SetLanguageDefaultDir(LanguageDir);
    AppSettings().LangSelected = true;
    AppSettings().SetMDIStyle(true);
}

// Frees the program's forms, its pending deletions and the openers after such a test.
inline void EndProgram()
{
    FreeApplicationForms();
    QTest::qWait(5);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ShellOpeners() = TShellOpeners{};
    SetRunningMDIStyle(false);
    ClearProductKey();
}

} // namespace shellfixtures
