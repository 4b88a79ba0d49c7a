/*
 * Maps backslash-separated key paths to numeric ids in the shared RegistryStore and reads and
 * writes typed values there. A path is walked one key at a time from the root or from the open
 * key, and id 0 means that there is no such key. openKey sets the current key, on which the value
 * methods work, so it has to succeed before a value can be written or read. The bool methods that
 * take a path turn an ERegistryException into false; the value methods let it reach the caller.
 */
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryStore.h"

#include <QtEndian>

namespace {

// Key names longer than this are refused, as on the platform the layout comes from.
constexpr int kMaxKeyNameLength = 255;

// Empty parts are dropped, so leading, trailing and doubled backslashes make no difference here.
QStringList splitPath(const QString &path)
{
    return path.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
}

QString joinPath(const QStringList &parts)
{
    return QLatin1Char('\\') + parts.join(QLatin1Char('\\'));
}

} // namespace

Registry::Registry(RegistryRoot root) : m_root(root) {}

// The open key belongs to the old root; left open, it would still be the start of relative paths.
void Registry::setRootKey(RegistryRoot root)
{
    closeKey();
    m_root = root;
}

QString Registry::storeFileName()
{
    return RegistryStore::defaultFileName();
}

// Returns 0 when a part is too long, is missing without create, or cannot be created. Keys made
// before a later part fails are not removed again. An empty path gives the starting key itself.
qint64 Registry::resolve(const QString &path, bool create, QString *absPath) const
{
    RegistryStore &store = RegistryStore::instance();
    const bool relative = !path.startsWith(QLatin1Char('\\')) && m_current != 0;
    // The root's enum value doubles as its key id. With "\A\B" open, "C\D" starts at the id of B
    // and yields "\A\B\C\D"; "\C\D" starts at the root.
    qint64 id = relative ? m_current : qint64(m_root);
    QStringList abs = relative ? splitPath(m_currentPath) : QStringList();
    for (const QString &part : splitPath(path)) {
        if (part.size() > kMaxKeyNameLength)
            return 0;
        qint64 child = store.childKey(id, part);
        if (!child) {
            if (!create)
                return 0;
            child = store.createChildKey(id, part);
            if (!child)
                return 0;
        }
        id = child;
        abs << part;
    }
    if (absPath)
        *absPath = joinPath(abs);
    return id;
}

// The members change only after the whole path is resolved, so a failed call leaves the previous
// key open.
bool Registry::openKey(const QString &path, bool create)
{
    QString abs;
    qint64 id = 0;
    try {
        id = resolve(path, create, &abs);
    } catch (const ERegistryException &) {
        return false;
    }
    if (!id)
        return false;
    m_current = id;
    m_currentPath = abs;
    return true;
}

void Registry::closeKey()
{
    m_current = 0;
    m_currentPath.clear();
}

bool Registry::keyExists(const QString &path) const
{
    try {
        return resolve(path, false, nullptr) != 0;
    } catch (const ERegistryException &) {
        return false;
    }
}

// Does not open the key, and also returns true when it already exists.
bool Registry::createKey(const QString &path)
{
    try {
        return resolve(path, true, nullptr) != 0;
    } catch (const ERegistryException &) {
        return false;
    }
}

bool Registry::moveKey(const QString &from, const QString &to)
{
    try {
        QString fromPath;
        const qint64 id = resolve(from, false, &fromPath);
        // Root ids are enum values, so this bound refuses them as well as a missing key.
        if (!id || id <= HKEY_LOCAL_MACHINE)
            return false;
        // Below itself: refused before any parent of the destination is made.
        const QString toPath = to.startsWith(QLatin1Char('\\')) || !m_current ? to : m_currentPath + QLatin1Char('\\') + to;
        // The backslash added to the source path makes the test stop at a whole name: "\A\B" may
        // not go to "\A\B\C", but may go to "\A\BC".
        if (splitPath(toPath).join(QLatin1Char('\\')).startsWith(splitPath(fromPath).join(QLatin1Char('\\')) + QLatin1Char('\\'), Qt::CaseInsensitive))
            return false;
        const qsizetype cut = to.lastIndexOf(QLatin1Char('\\'));
        const QString name = to.mid(cut + 1);
        if (name.isEmpty() || name.size() > kMaxKeyNameLength)
            return false;
        // "\A\New" gives the parent "\A", and plain "New" gives the empty path, which is the open
        // key or else the root. "\New" needs its own case: left(0) would be empty and would mean
        // the open key instead of the root.
        const QString parentPath = cut < 0 ? QString() : cut == 0 ? QStringLiteral("\\") : to.left(cut);
        const qint64 parent = resolve(parentPath, true, nullptr);
        if (!parent)
            return false;
        const bool moved = RegistryStore::instance().moveKey(id, parent, name);
        if (m_current && !RegistryStore::instance().keyAlive(m_current))
            closeKey();
        return moved;
    } catch (const ERegistryException &) {
        return false;
    }
}

// An empty path while a key is open means that key itself.
bool Registry::deleteKey(const QString &path)
{
    try {
        const qint64 id = resolve(path, false, nullptr);
        if (!id || id <= HKEY_LOCAL_MACHINE)
            return false;
        RegistryStore::instance().deleteKey(id);
        // The open key may have gone with the deleted one; closing it keeps later calls from using
        // a dead id.
        if (m_current && !RegistryStore::instance().keyAlive(m_current))
            closeKey();
        return true;
    } catch (const ERegistryException &) {
        return false;
    }
}

// Without an open key this lists the keys of the root, whereas getValueNames then returns nothing.
QStringList Registry::getKeyNames() const
{
    return RegistryStore::instance().childNames(m_current ? m_current : qint64(m_root));
}

QStringList Registry::getValueNames() const
{
    if (!m_current)
        return {};
    return RegistryStore::instance().valueNames(m_current);
}

bool Registry::hasSubKeys() const
{
    return !getKeyNames().isEmpty();
}

bool Registry::valueExists(const QString &name) const
{
    return m_current && RegistryStore::instance().value(m_current, name).has_value();
}

// A stored type number outside these three gives Unknown, just as a missing value does.
RegDataType Registry::getDataType(const QString &name) const
{
    if (!m_current)
        return RegDataType::Unknown;
    const auto v = RegistryStore::instance().value(m_current, name);
    if (!v)
        return RegDataType::Unknown;
    switch (v->type) {
    case int(RegDataType::String):
        return RegDataType::String;
    case int(RegDataType::Binary):
        return RegDataType::Binary;
    case int(RegDataType::Integer):
        return RegDataType::Integer;
    default:
        return RegDataType::Unknown;
    }
}

bool Registry::deleteValue(const QString &name)
{
    return m_current && RegistryStore::instance().deleteValue(m_current, name);
}

void Registry::writeInteger(const QString &name, qint32 value)
{
    if (!m_current)
        throw ERegistryException(QStringLiteral("Failed to set data for '%1'").arg(name));
    // Four bytes, lowest first, whatever the machine's byte order: 258 is stored as 02 01 00 00.
    QByteArray data(4, '\0');
    qToLittleEndian<qint32>(value, data.data());
    RegistryStore::instance().setValue(m_current, name, int(RegDataType::Integer), data);
}

void Registry::writeString(const QString &name, const QString &value)
{
    if (!m_current)
        throw ERegistryException(QStringLiteral("Failed to set data for '%1'").arg(name));
    RegistryStore::instance().setValue(m_current, name, int(RegDataType::String), value.toUtf8());
}

void Registry::writeBinaryData(const QString &name, const QByteArray &value)
{
    if (!m_current)
        throw ERegistryException(QStringLiteral("Failed to set data for '%1'").arg(name));
    RegistryStore::instance().setValue(m_current, name, int(RegDataType::Binary), value);
}

std::optional<qint32> Registry::tryReadInteger(const QString &name) const
{
    if (!m_current)
        return std::nullopt;
    const auto v = RegistryStore::instance().value(m_current, name);
    // The size is checked because the conversion below reads four bytes from the pointer. Types
    // are not converted: an integer stored as a string gives nullopt.
    if (!v || v->type != int(RegDataType::Integer) || v->data.size() != 4)
        return std::nullopt;
    return qFromLittleEndian<qint32>(v->data.constData());
}

std::optional<QString> Registry::tryReadString(const QString &name) const
{
    if (!m_current)
        return std::nullopt;
    const auto v = RegistryStore::instance().value(m_current, name);
    if (!v || v->type != int(RegDataType::String))
        return std::nullopt;
    return QString::fromUtf8(v->data);
}

std::optional<QByteArray> Registry::tryReadBinary(const QString &name) const
{
    if (!m_current)
        return std::nullopt;
    const auto v = RegistryStore::instance().value(m_current, name);
    if (!v || v->type != int(RegDataType::Binary))
        return std::nullopt;
    return v->data;
}

// A missing value, another type and no open key all end in the same exception; callers that expect
// a value to be absent can use tryReadInteger.
qint32 Registry::readInteger(const QString &name) const
{
    if (auto v = tryReadInteger(name))
        return *v;
    throw ERegistryException(QStringLiteral("Invalid data type for '%1'").arg(name));
}

QString Registry::readString(const QString &name) const
{
    if (auto v = tryReadString(name))
        return *v;
    throw ERegistryException(QStringLiteral("Invalid data type for '%1'").arg(name));
}

QByteArray Registry::readBinaryData(const QString &name) const
{
    if (auto v = tryReadBinary(name))
        return *v;
    throw ERegistryException(QStringLiteral("Invalid data type for '%1'").arg(name));
}
