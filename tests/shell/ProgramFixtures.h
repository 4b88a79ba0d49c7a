#pragma once

#include "model/MySQLDatabase.h"
#include "model/MySQLRepository.h"
#include "shell/AppStart.h"
#include "shell/FormHost.h"
#include "shell/GlobalDm.h"
#include "shell/InspF.h"
#include "shell/Main.h"
#include "shell/OptClasses.h"
#include "shell/ShellOpeners.h"
#include "shell/WindowsManager.h"
#include "tests/model/MySQLFixtures.h"
#include "tests/shell/ShellFixtures.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>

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

// The desktop's font, of Points, for the application and in its settings: the font it replaced.
inline QFont UseDesktopFont(int Points)
{
    const QFont saved = QApplication::font();
    QFont font(QStringLiteral("Sans Serif"));
    font.setPointSize(Points);
    QApplication::setFont(font);
    AppSettings().SetSysFontName(font.family());
    AppSettings().SetSysFontSize(Points);
    return saved;
}

// Closes the windows the window manager holds and lets them go.
inline void CloseProgramWindows()
{
    if (WindowsManager)
        WindowsManager->CloseAll();
    QTest::qWait(5);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The aliases a fresh start reads from the settings store.
inline QStringList StoredAliases()
{
    TMyRepository stored;
    stored.SetRootKey(HKEY_CURRENT_USER);
    stored.SetKey(QLatin1String(REPOSITORY_KEY));
    stored.Load();
    QStringList out;
    for (int i = 0; i < stored.Databases()->Count(); ++i)
        out << stored.Databases()->GetItem(i)->Alias();
    return out;
}

// Creates the program's forms, waits for its start to end, registers the database Name as
// "Sample shop" and connects it from the explorer: the registration, or nullptr (the failure said).
inline TMyDatabase *StartProgramConnectedTo(const QString &Name,
                                            const tidewell::test::ServerSettings &Server = tidewell::test::Server())
{
    CreateApplicationForms();
    if (!fmMain || !QTest::qWaitForWindowExposed(fmMain)
        || !QTest::qWaitFor([] { return !fmMain->Timer->isActive(); }, 10000)) {
        ADD_FAILURE() << "the program's start did not end";
        return nullptr;
    }
    TfmDBExplorer *explorer = TfmDBExplorer::Instance();
    if (!explorer || !dmGlobal) {
        ADD_FAILURE() << "the program has no explorer";
        return nullptr;
    }
    auto *database = static_cast<TMyDatabase *>(dmGlobal->Repository->AddDatabase());
    database->SetAlias(QStringLiteral("Sample shop"));
    ConfigureRegistration(database, Name, Server);
    explorer->AddDatabaseToTree(database);
    if (!explorer->ConnectDatabase(database)) {
        ADD_FAILURE() << "the registration did not connect";
        return nullptr;
    }
    return database;
}

} // namespace shellfixtures
