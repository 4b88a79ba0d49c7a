#include "platform/secrets/SecretStore.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#ifdef TIDEWELL_HAVE_KEYCHAIN
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QEventLoop>
#include <QTimer>
#include <qt6keychain/keychain.h>
#endif

namespace {

const QString kService = QStringLiteral("Tidewell");

QString secretsFile()
{
    const QByteArray env = qgetenv("TIDEWELL_SECRETS_FILE");
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    return UserConfigFolder() + QStringLiteral("/secrets.json");
}

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions kOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                             | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;

QJsonObject loadFile(const QString &name)
{
    QFile f(name);
    if (!f.exists())
        return {};
    if (f.permissions() & kOthers)
        throw ESecretStoreError(QStringLiteral("The password file %1 can be read by other users; "
                                               "make it private (chmod 600) before Tidewell uses it")
                                    .arg(name));
    if (!f.open(QIODevice::ReadOnly))
        throw ESecretStoreError(QStringLiteral("Cannot read the password file %1: %2").arg(name, f.errorString()));
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        throw ESecretStoreError(QStringLiteral("The password file %1 is damaged").arg(name));
    return doc.object();
}

void saveFile(const QString &name, const QJsonObject &obj)
{
    QDir().mkpath(QFileInfo(name).absolutePath());
    QSaveFile f(name);
    if (!f.open(QIODevice::WriteOnly) || !f.setPermissions(kOwnerOnly))
        throw ESecretStoreError(QStringLiteral("Cannot write the password file %1: %2").arg(name, f.errorString()));
    f.write(QJsonDocument(obj).toJson(QJsonDocument::Compact));
    if (!f.commit())
        throw ESecretStoreError(QStringLiteral("Cannot write the password file %1: %2").arg(name, f.errorString()));
}

#ifdef TIDEWELL_HAVE_KEYCHAIN
bool secretServiceAnswers()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    for (const char *service : {"org.freedesktop.secrets", "org.kde.kwalletd6", "org.kde.kwalletd5"})
        if (bus.interface()->isServiceRegistered(QString::fromLatin1(service)))
            return true;
    return false;
}

// Runs a keychain job to its end; the jobs report through a signal.
void runJob(QKeychain::Job &job)
{
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.setAutoDelete(false);
    job.start();
    loop.exec();
}
#endif

} // namespace

SecretStore &SecretStore::instance()
{
    static SecretStore store;
    return store;
}

QString SecretStore::fileName() const
{
    return secretsFile();
}

SecretStore::Backend SecretStore::chooseBackend()
{
    if (!qEnvironmentVariableIsEmpty("TIDEWELL_SECRETS_FILE"))
        return Backend::File;
#ifdef TIDEWELL_HAVE_KEYCHAIN
    static const bool service = secretServiceAnswers();
    if (service)
        return Backend::SecretService;
#endif
    return Backend::File;
}

SecretStore::Backend SecretStore::backend()
{
    return chooseBackend();
}

void SecretStore::write(const QString &key, const QString &secret)
{
#ifdef TIDEWELL_HAVE_KEYCHAIN
    if (chooseBackend() == Backend::SecretService) {
        QKeychain::WritePasswordJob job(kService);
        job.setKey(key);
        job.setTextData(secret);
        runJob(job);
        if (job.error() != QKeychain::NoError)
            throw ESecretStoreError(QStringLiteral("Cannot store the password: %1").arg(job.errorString()));
        return;
    }
#endif
    const QString name = secretsFile();
    QJsonObject obj = loadFile(name);
    obj.insert(key, secret);
    saveFile(name, obj);
}

std::optional<QString> SecretStore::read(const QString &key)
{
#ifdef TIDEWELL_HAVE_KEYCHAIN
    if (chooseBackend() == Backend::SecretService) {
        QKeychain::ReadPasswordJob job(kService);
        job.setKey(key);
        runJob(job);
        if (job.error() == QKeychain::EntryNotFound)
            return std::nullopt;
        if (job.error() != QKeychain::NoError)
            throw ESecretStoreError(QStringLiteral("Cannot read the password: %1").arg(job.errorString()));
        return job.textData();
    }
#endif
    const QJsonObject obj = loadFile(secretsFile());
    const auto it = obj.constFind(key);
    if (it == obj.constEnd())
        return std::nullopt;
    return it->toString();
}

void SecretStore::remove(const QString &key)
{
#ifdef TIDEWELL_HAVE_KEYCHAIN
    if (chooseBackend() == Backend::SecretService) {
        QKeychain::DeletePasswordJob job(kService);
        job.setKey(key);
        runJob(job);
        if (job.error() != QKeychain::NoError && job.error() != QKeychain::EntryNotFound)
            throw ESecretStoreError(QStringLiteral("Cannot remove the password: %1").arg(job.errorString()));
        return;
    }
#endif
    const QString name = secretsFile();
    QJsonObject obj = loadFile(name);
    if (!obj.contains(key))
        return;
    obj.remove(key);
    saveFile(name, obj);
}
