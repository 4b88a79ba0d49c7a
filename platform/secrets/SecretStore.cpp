/*
 * Keeps text secrets by key, in a desktop keychain when one is compiled in and running, otherwise
 * in one JSON file with a string per key. Each write, read and remove picks the backend first, and
 * the keychain branch returns before the file code is reached. Changes to the file go through
 * updateFile, which locks, loads the whole object, alters it and replaces the file. Reads take no
 * lock, because the replacement is atomic. Failures surface as ESecretStoreError.
 */
#include "platform/secrets/SecretStore.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QSaveFile>

#include <sys/stat.h>

#ifdef TIDEWELL_HAVE_KEYCHAIN
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QEventLoop>
#include <QTimer>
#include <qt6keychain/keychain.h>
#endif

namespace {

// The keychain files entries under this name, so changing it would leave stored passwords unfound.
const QString kService = QStringLiteral("Tidewell");

QString secretsFile()
{
    // Looked up on each call; a variable set to nothing counts as unset, as it does in
    // chooseBackend.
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
    // One bit for group or others is enough: mode 0640 leaves ReadGroup and is refused, 0600
    // leaves nothing.
    if (f.permissions() & kOthers)
        throw ESecretStoreError(QStringLiteral("The password file %1 can be read by other users; "
                                               "make it private (chmod 600) before Tidewell uses it")
                                    .arg(name));
    if (!f.open(QIODevice::ReadOnly))
        throw ESecretStoreError(QStringLiteral("Cannot read the password file %1: %2").arg(name, f.errorString()));
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &err);
    // Valid JSON with another root, such as [], is refused too. Throwing here also keeps
    // updateFile from replacing a damaged file with one that holds a single entry.
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        throw ESecretStoreError(QStringLiteral("The password file %1 is damaged").arg(name));
    return doc.object();
}

void saveFile(const QString &name, const QJsonObject &obj)
{
    // QSaveFile writes a temporary file and commit renames it over the old one, so a failure
    // midway leaves the old passwords whole. The permissions are set before the first byte is
    // written.
    QSaveFile f(name);
    if (!f.open(QIODevice::WriteOnly) || !f.setPermissions(kOwnerOnly))
        throw ESecretStoreError(QStringLiteral("Cannot write the password file %1: %2").arg(name, f.errorString()));
    f.write(QJsonDocument(obj).toJson(QJsonDocument::Compact));
    // QSaveFile remembers a failed write and commit then returns false, so this test covers the
    // write above.
    if (!f.commit())
        throw ESecretStoreError(QStringLiteral("Cannot write the password file %1: %2").arg(name, f.errorString()));
}

// Creates the folders of the path that are missing, each readable by the user only.
void makePrivateFolder(const QString &dir)
{
    if (dir.isEmpty() || QFileInfo(dir).isDir())
        return;
    const QString parent = QFileInfo(dir).absolutePath();
    // The root is its own parent, which ends the recursion there; otherwise it ends at the first
    // folder that exists.
    if (parent != dir)
        makePrivateFolder(parent);
    // Another process may make it meanwhile; that is no failure.
    if (::mkdir(QFile::encodeName(dir).constData(), 0700) != 0 && !QFileInfo(dir).isDir())
        throw ESecretStoreError(QStringLiteral("Cannot create the folder %1 for the password file").arg(dir));
}

// Holds the lock beside the password file, so that processes of the program that change the file
// at the same time each read the other's work before writing theirs.
class FileLock
{
public:
    // The lock is a file of its own because saveFile replaces the password file.
    explicit FileLock(const QString &name) : m_lock(name + QStringLiteral(".lock"))
    {
        // The lock file needs its folder, and saveFile relies on the folder made here.
        makePrivateFolder(QFileInfo(name).absolutePath());
        // A lock left by a process that died is taken over once its owner is gone.
        if (!m_lock.tryLock(20000))
            throw ESecretStoreError(m_lock.error() == QLockFile::LockFailedError
                                        ? QStringLiteral("The password file %1 stays locked by another program").arg(name)
                                        : QStringLiteral("Cannot lock the password file %1").arg(name));
    }

private:
    QLockFile m_lock;
};

// Reads the file, lets change alter its entries and writes it back when they changed, all under
// the lock.
template <class Change>
void updateFile(const QString &name, Change change)
{
    FileLock lock(name);
    QJsonObject obj = loadFile(name);
    if (change(obj))
        saveFile(name, obj);
}

#ifdef TIDEWELL_HAVE_KEYCHAIN
bool secretServiceAnswers()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    // Only a service running now counts, not one that D-Bus could start on demand.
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
    // The callers keep the job on the stack and read its error after the loop, so it must not
    // delete itself.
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
    // Asked once per process, so the store does not change midway; a service that starts later is
    // not noticed.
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
    updateFile(secretsFile(), [&](QJsonObject &obj) {
        obj.insert(key, secret);
        return true;
    });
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
        // Removing a missing entry succeeds, as it does with the file.
        if (job.error() != QKeychain::NoError && job.error() != QKeychain::EntryNotFound)
            throw ESecretStoreError(QStringLiteral("Cannot remove the password: %1").arg(job.errorString()));
        return;
    }
#endif
    updateFile(secretsFile(), [&](QJsonObject &obj) {
        // Returning false spares the file a rewrite.
        if (!obj.contains(key))
            return false;
        obj.remove(key);
        return true;
    });
}
