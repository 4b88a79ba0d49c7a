#pragma once

#include "app/ProgramParts.h"
#include "tests/shell/ProgramFixtures.h"

#include <gtest/gtest.h>

// The whole program started in one of its window styles (the one-main-window style or floating
// windows) after its first run, with the database Name registered as "Sample shop" and connected
// from the explorer: the registration, or nullptr (the failure said).
inline TMyDatabase *StartProgramInStyle(const QString &LanguageDir, const QString &Name, bool MDIStyle)
{
    shellfixtures::PrepareProgramStart(LanguageDir);
    InstallProgramParts();
    AppSettings().SetMDIStyle(MDIStyle);
    if (!AppSettings().Save()) {
        ADD_FAILURE() << "the settings were not saved";
        return nullptr;
    }
    return shellfixtures::StartProgramConnectedTo(Name);
}
