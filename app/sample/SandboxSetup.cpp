// Prepares the settings of a sandbox run: registers the sample database through the repository
// (connecting at start-up) and marks the first-run choices as made (the MDI style). The settings
// store and the password store are the ones the environment names.
//
//   tidewell_sandbox_setup register ALIAS DATABASE HOST PORT USER PASSWORD
//   tidewell_sandbox_setup check ALIAS     prints the registration as the repository reads it
//   tidewell_sandbox_setup single-instance one copy of the program at a time
#include "model/MySQLDatabase.h"
#include "model/MySQLRepository.h"
#include "shell/CommonFuncs.h"
#include "shell/OptClasses.h"

#include <QCoreApplication>
#include <QTextStream>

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
                        << "\npassword=" << (database->GetPassword().isEmpty() ? "missing" : "stored") << Qt::endl;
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
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const QString command = args.isEmpty() ? QString() : args.takeFirst();
    if (command == QLatin1String("register"))
        return registerSample(args);
    if (command == QLatin1String("check"))
        return checkSample(args);
    if (command == QLatin1String("single-instance"))
        return singleInstance();
    return fail(QStringLiteral("usage: register ALIAS DATABASE HOST PORT USER PASSWORD | check ALIAS | single-instance"));
}
