// Prepares the settings of a sandbox run: registers the sample database through the repository
// (connecting at start-up) and marks the first-run choices as made (the MDI style). The settings
// store and the password store are the ones the environment names.
//
//   tidewell_sandbox_setup register ALIAS DATABASE HOST PORT USER PASSWORD
//   tidewell_sandbox_setup check ALIAS     prints the registration as the repository reads it,
//                                          and the documents folder the program writes to
//   tidewell_sandbox_setup single-instance one copy of the program at a time
//   tidewell_sandbox_setup plugin PATH     registers a plugin library (once) for the Plugins menu
#include "model/MySQLDatabase.h"
#include "model/MySQLRepository.h"
#include "shell/CommonFuncs.h"
#include "shell/OptClasses.h"
#include "shell/PluginManager.h"

#include <QApplication>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTextStream>
#include <memory>

namespace {

int fail(const QString &Message)
{
    QTextStream(stderr) << "tidewell_sandbox_setup: " << Message << Qt::endl;
    return 1;
}

bool loadRepository(TMyRepository &Repository)
{
    Repository.SetRootKey(HKEY_CURRENT_USER);
    Repository.SetKey(QLatin1String(REPOSITORY_KEY));
    return Repository.Load();
}

int registerSample(const QStringList &Args)
{
    if (Args.size() != 6)
        return fail(QStringLiteral("register needs ALIAS DATABASE HOST PORT USER PASSWORD"));
    TMyRepository repository;
    if (!loadRepository(repository))
        return fail(repository.LastError());
    TMyDatabases *databases = repository.Databases();
    auto *database = static_cast<TMyDatabase *>(databases->FindByAlias(Args[0]));
    if (!database)
        database = databases->Add();
    database->SetAlias(Args[0]);
    database->SetName(Args[1]);
    database->SetHost(Args[2]);
    database->SetPort(Args[3]);
    database->SetLogin(Args[4]);
    database->SetPassword(Args[5]);
    database->AutoConnect = true;
    if (!repository.Save())
        return fail(repository.LastError());

    TAppSettings &settings = CreateAppSettings();
    settings.Load();
    settings.LangSelected = true;
    settings.SetMDIStyle(true);
    if (!settings.Save())
        return fail(QStringLiteral("the settings could not be saved"));
    return 0;
}

int checkSample(const QStringList &Args)
{
    if (Args.size() != 1)
        return fail(QStringLiteral("check needs ALIAS"));
    TMyRepository repository;
    if (!loadRepository(repository))
        return fail(repository.LastError());
    auto *database = static_cast<TMyDatabase *>(repository.Databases()->FindByAlias(Args[0]));
    if (!database)
        return fail(QStringLiteral("no database registered as \"%1\"").arg(Args[0]));
    QTextStream(stdout) << "alias=" << database->Alias() << "\ndatabase=" << database->GetName()
                        << "\nhost=" << database->GetHost() << "\nport=" << database->GetPort()
                        << "\nautoconnect=" << (database->AutoConnect ? "yes" : "no")
                        << "\npassword=" << (database->GetPassword().isEmpty() ? "missing" : "stored")
                        << "\ndocuments=" << QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                        << Qt::endl;
    TMyPluginManager plugins;
    plugins.LoadFromRegistry();
    for (int i = 0; i < plugins.Items.Count(); ++i)
        QTextStream(stdout) << "plugin=" << plugins.Registration(i)->PluginName
                            << (plugins.Registration(i)->Active ? "" : " (inactive)") << Qt::endl;
    return 0;
}

int registerPlugin(const QStringList &Args)
{
    if (Args.size() != 1)
        return fail(QStringLiteral("plugin needs PATH"));
    const QString path = QFileInfo(Args[0]).canonicalFilePath();
    if (path.isEmpty())
        return fail(QStringLiteral("no plugin library at %1").arg(Args[0]));
    TMyPluginManager plugins;
    plugins.LoadFromRegistry();
    if (!plugins.IsRegistered(path)) {
        if (!plugins.AddPlugin(path))
            return fail(QStringLiteral("%1 is not a plugin library").arg(path));
        plugins.SaveToRegistry();
    }
    return 0;
}

int singleInstance()
{
    TAppSettings &settings = CreateAppSettings();
    settings.Load();
    settings.SetMultiInstances(false);
    return settings.Save() ? 0 : fail(QStringLiteral("the settings could not be saved"));
}

} // namespace

int main(int argc, char **argv)
{
    // Registering or checking a plugin loads its library, which may answer in a message box:
    // that needs the widgets, on no screen.
    const bool widgets = argc > 1 && (qstrcmp(argv[1], "plugin") == 0 || qstrcmp(argv[1], "check") == 0);
    if (widgets && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const std::unique_ptr<QCoreApplication> app =
        widgets ? std::make_unique<QApplication>(argc, argv) : std::make_unique<QCoreApplication>(argc, argv);
    QStringList args = app->arguments().mid(1);
    const QString command = args.isEmpty() ? QString() : args.takeFirst();
    if (command == QLatin1String("register"))
        return registerSample(args);
    if (command == QLatin1String("check"))
        return checkSample(args);
    if (command == QLatin1String("single-instance"))
        return singleInstance();
    if (command == QLatin1String("plugin"))
        return registerPlugin(args);
    return fail(QStringLiteral(
        "usage: register ALIAS DATABASE HOST PORT USER PASSWORD | check ALIAS | single-instance | plugin PATH"));
}
