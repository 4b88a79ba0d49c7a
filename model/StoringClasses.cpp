/*
 * Saves an object's published properties to the registry and loads them back, recursing into
 * nested objects and collections through subkeys. A walker does both directions on an already open
 * registry key. It dispatches on the property kind and moves the registry's current key down and
 * back up for each nested level, so writing and reading must agree on the form of each kind.
 * Storage objects, and the components that own one, run the walker with a kind filter and events.
 * The plain routines run it without a storage, which turns a mismatched value type or a subkey
 * that can't be created into an exception.
 */
#include "model/StoringClasses.h"

#include <QtEndian>
#include <algorithm>

namespace {

// The %s is filled by a plain text replacement, not by a printf-style call.
const QString kCannotCreateKey = QStringLiteral("Cannot create key: %s");

[[noreturn]] void raiseCannotCreate(const QString &key)
{
    throw ERegistryException(QString(kCannotCreateKey).replace(QStringLiteral("%s"), key));
}

// Walks published properties into or out of the registry. The storage form has a filter and
// events and skips a property that fails; the plain form has neither and stops at a failure.
class PropertyWalker
{
public:
    // The registry must already be open at the object's key, because values are read and written
    // relative to the current key. Both arguments are kept by reference or pointer and must
    // outlive the walker. A null storage selects the plain form.
    PropertyWalker(Registry &reg, const TRegistryStorage *storage) : m_reg(reg), m_storage(storage) {}

    // Recursive: a class property or a collection item ends up here again through writeNested,
    // with its own subkey as the current key.
    void writeObject(const PublishedObject &obj)
    {
        for (const QMetaProperty &p : obj.properties()) {
            if (m_storage) {
                try {
                    writeFiltered(obj, p);
                } catch (...) {
                    // One failing property does not stop the others.
                }
            } else {
                writeProperty(obj, p, PropertyKind(p));
            }
        }
        // Items go to subkeys numbered from zero, so a collection of three gives Item0, Item1 and
        // Item2 beside the collection's own properties. CollectionItemKeys relies on this naming
        // when they are read back.
        if (auto *coll = dynamic_cast<TCollection *>(obj.persistent())) {
            for (int i = 0; i < coll->Count(); ++i)
                writeNested(QStringLiteral("Item%1").arg(i), PublishedObject(coll->Items(i)), false);
        }
    }

    // Mirrors writeObject. A value the registry lacks leaves its property as it is, so defaults
    // set before the load survive.
    void readObject(const PublishedObject &obj)
    {
        for (const QMetaProperty &p : obj.properties()) {
            if (m_storage) {
                try {
                    readFiltered(obj, p);
                } catch (...) {
                }
            } else {
                readProperty(obj, p, PropertyKind(p));
            }
        }
        if (auto *coll = dynamic_cast<TCollection *>(obj.persistent()))
            readItems(coll);
    }

    void writeProperty(const PublishedObject &obj, const QMetaProperty &p, TTypeKind kind)
    {
        const QString name = QString::fromLatin1(p.name());
        const QVariant v = obj.read(p);
        switch (kind) {
        case tkInteger:
        case tkChar:
            m_reg.writeInteger(name, qint32(v.toLongLong()));
            break;
        case tkWChar:
            m_reg.writeInteger(name, v.value<QChar>().unicode());
            break;
        case tkEnumeration:
            // Booleans arrive under the enumeration kind and are stored as words. They are told
            // apart by the meta type, here and in readProperty.
            if (p.metaType().id() == QMetaType::Bool) {
                m_reg.writeString(name, v.toBool() ? QStringLiteral("True") : QStringLiteral("False"));
            } else if (const char *key = p.enumerator().valueToKey(v.toInt())) {
                // The name is stored rather than the number, so reordering the enumeration doesn't
                // change the meaning of saved data. A value without a name writes nothing.
                m_reg.writeString(name, QString::fromLatin1(key));
            }
            break;
        case tkFloat: {
            // The eight raw bytes keep the double exact, and the fixed little-endian order makes
            // them independent of the machine. The reader accepts exactly this size.
            QByteArray bytes(8, '\0');
            qToLittleEndian<double>(v.toDouble(), bytes.data());
            m_reg.writeBinaryData(name, bytes);
            break;
        }
        case tkString:
        case tkLString:
        case tkWString: {
            // The event works on a local copy: what it leaves in the text goes to the registry,
            // while the property keeps its value.
            QString text = v.toString();
            if (m_storage && m_storage->OnSaveString)
                m_storage->OnSaveString(obj, name, text);
            m_reg.writeString(name, text);
            break;
        }
        case tkVariant:
            m_reg.writeString(name, v.toString());
            break;
        case tkSet:
            writeSet(name, p.enumerator(), v.toInt());
            break;
        case tkClass:
            writeClass(name, p, v);
            break;
        case tkMethod: {
            const TMethod m = v.value<TMethod>();
            // Only the method's name is stored, not its target object. An unassigned method is
            // stored as an empty string.
            m_reg.writeString(name, m.IsAssigned() ? QString::fromLatin1(m.Name) : QString());
            break;
        }
        default:
            break;
        }
    }

    // Each typed read that finds nothing goes to checkType for most kinds, which separates an
    // absent value from one of another type. Variants, sets, classes and methods skip that check
    // and just leave the property alone.
    void readProperty(const PublishedObject &obj, const QMetaProperty &p, TTypeKind kind)
    {
        const QString name = QString::fromLatin1(p.name());
        switch (kind) {
        case tkInteger:
        case tkChar:
            if (auto v = m_reg.tryReadInteger(name))
                obj.write(p, QVariant(*v));
            else
                checkType(name);
            break;
        case tkWChar:
            if (auto v = m_reg.tryReadInteger(name))
                obj.write(p, QVariant::fromValue(QChar(char16_t(*v))));
            else
                checkType(name);
            break;
        case tkEnumeration:
            if (auto s = m_reg.tryReadString(name)) {
                if (p.metaType().id() == QMetaType::Bool) {
                    // Case doesn't matter, and any text other than these two words keeps the
                    // current value.
                    if (s->compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
                        obj.write(p, true);
                    else if (s->compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
                        obj.write(p, false);
                } else {
                    bool ok = false;
                    const int value = p.enumerator().keyToValue(s->toLatin1().constData(), &ok);
                    // A name the enumeration lacks keeps the current value.
                    if (ok)
                        obj.write(p, QVariant(value));
                }
            } else {
                checkType(name);
            }
            break;
        case tkFloat:
            // Binary data of another length is passed over without an error, since checkType is
            // asked only when no binary value could be read.
            if (auto b = m_reg.tryReadBinary(name); b && b->size() == 8)
                obj.write(p, QVariant(qFromLittleEndian<double>(b->constData())));
            else if (!b)
                checkType(name);
            break;
        case tkString:
        case tkLString:
        case tkWString:
            if (auto s = m_reg.tryReadString(name)) {
                QString text = *s;
                if (m_storage && m_storage->OnLoadString)
                    m_storage->OnLoadString(obj, name, text);
                // This kind is handed over as UTF-8 bytes, the other two string kinds as a
                // QString.
                if (kind == tkString)
                    obj.write(p, QVariant(text.toUtf8()));
                else
                    obj.write(p, QVariant(text));
            } else {
                checkType(name);
            }
            break;
        case tkVariant:
            if (auto s = m_reg.tryReadString(name))
                obj.write(p, QVariant(*s));
            break;
        case tkSet:
            readSet(obj, p, name);
            break;
        case tkClass:
            readClass(obj, p, name);
            break;
        case tkMethod:
            if (auto s = m_reg.tryReadString(name)) {
                // The target object comes from the property's present value, and the registry
                // supplies just the name. Without a target, or when the target has no invokable
                // method of that name, the name is cleared, so a stale entry can't leave a
                // dangling method name.
                TMethod m = obj.read(p).value<TMethod>();
                const QByteArray method = s->toLatin1();
                PublishedObject handler(static_cast<QObject *>(m.Data.data()));
                m.Name = (m.Data && handler.hasInvokableMethod(method)) ? method : QByteArray();
                obj.write(p, QVariant::fromValue(m));
            }
            break;
        default:
            break;
        }
    }

private:
    // The plain routines stop at a value stored with another type than the property's, as the
    // registry's typed read does; the storage skips it like any failing property.
    void checkType(const QString &name) const
    {
        // Called after a typed read has failed: if the value exists all the same, its type must be
        // wrong. A missing value is no error in either form.
        if (!m_storage && m_reg.valueExists(name))
            throw ERegistryException(QStringLiteral("Invalid data type for '%1'").arg(name));
    }

    void writeFiltered(const PublishedObject &obj, const QMetaProperty &p)
    {
        const TTypeKind kind = PropertyKind(p);
        if (!m_storage->PropertyKinds.contains(kind))
            return;
        // Starts as true, so without a handler every property of an admitted kind is written. The
        // kind filter comes first, and the event is not raised for kinds it excludes.
        bool accept = true;
        if (m_storage->OnSaveProperty)
            m_storage->OnSaveProperty(obj, QString::fromLatin1(p.name()), accept);
        if (accept)
            writeProperty(obj, p, kind);
    }

    void readFiltered(const PublishedObject &obj, const QMetaProperty &p)
    {
        const TTypeKind kind = PropertyKind(p);
        if (!m_storage->PropertyKinds.contains(kind))
            return;
        bool accept = true;
        if (m_storage->OnLoadProperty)
            m_storage->OnLoadProperty(obj, QString::fromLatin1(p.name()), accept);
        if (accept)
            readProperty(obj, p, kind);
    }

    // Opens the subkey relative to the current key, runs body, and returns to the current key.
    template <class Body>
    bool inSubKey(const QString &name, bool create, Body body)
    {
        // openKey changes the registry's current key, which all reads and writes depend on, so the
        // place to return to is noted before it moves.
        const QString saved = m_reg.currentPath();
        if (!m_reg.openKey(name, create)) {
            // A subkey that can't be created is an error in the plain form alone. When reading, or
            // with a storage, the caller just gets false and the body doesn't run.
            if (create && !m_storage)
                raiseCannotCreate(name);
            return false;
        }
        try {
            body();
        } catch (...) {
            // The way back is needed on failure too: with a storage, writeObject and readObject
            // swallow the exception and go on with the next property, which would otherwise land
            // in the nested key.
            m_reg.openKey(saved, false);
            throw;
        }
        m_reg.openKey(saved, false);
        return true;
    }

    void writeNested(const QString &name, const PublishedObject &obj, bool recreate)
    {
        // Dropping the old key removes items left by a longer collection. If five items were saved
        // before and three now, Item3 and Item4 would otherwise remain and be loaded again. The
        // parent path is then reopened so that the new subkey is created under it.
        if (recreate) {
            const QString saved = m_reg.currentPath();
            m_reg.deleteKey(name);
            m_reg.openKey(saved, false);
        }
        // A null object still gets its key, which stays empty.
        inSubKey(name, true, [&] {
            if (!obj.isNull())
                writeObject(obj);
        });
    }

    void writeSet(const QString &name, const QMetaEnum &e, int value)
    {
        inSubKey(name, true, [&] {
            for (int i = 0; i < e.keyCount(); ++i) {
                const int bit = e.value(i);
                // An element counts as present when all of its bits are set. With keys worth 1, 2
                // and 4, a value of 5 writes 1, 0 and 1. A key worth zero is always written as 0,
                // since it would otherwise match every value.
                const bool in = bit != 0 && (value & bit) == bit;
                m_reg.writeInteger(QString::fromLatin1(e.key(i)), in ? 1 : 0);
            }
        });
    }

    void readSet(const PublishedObject &obj, const QMetaProperty &p, const QString &name)
    {
        const QMetaEnum e = p.enumerator();
        // Built from zero, not from the current value, so an element missing from the subkey is
        // switched off. When the subkey itself is missing, the property isn't written at all.
        int value = 0;
        const bool found = inSubKey(name, false, [&] {
            for (int i = 0; i < e.keyCount(); ++i) {
                if (auto v = m_reg.tryReadInteger(QString::fromLatin1(e.key(i))); v && *v != 0)
                    value |= e.value(i);
            }
        });
        if (found)
            obj.write(p, QVariant(value));
    }

    void writeClass(const QString &name, const QMetaProperty &p, const QVariant &v)
    {
        if (IsStringListProperty(p)) {
            // A string list is one comma text value instead of a subkey, whether the property
            // holds a QStringList or points to a TStrings object.
            if (p.metaType() == QMetaType::fromType<QStringList>()) {
                m_reg.writeString(name, TStringList(v.toStringList()).CommaText());
            } else if (auto *list = dynamic_cast<TStrings *>(PublishedObject::fromVariant(v).persistent())) {
                m_reg.writeString(name, list->CommaText());
            }
            return;
        }
        const PublishedObject nested = PublishedObject::fromVariant(v);
        // Only collections have their key recreated. Other nested objects are written over the
        // existing key, and values there that match no property stay.
        const bool isCollection = dynamic_cast<TCollection *>(nested.persistent()) != nullptr;
        writeNested(name, nested, isCollection);
    }

    void readClass(const PublishedObject &obj, const QMetaProperty &p, const QString &name)
    {
        if (IsStringListProperty(p)) {
            const auto s = m_reg.tryReadString(name);
            if (!s)
                return;
            if (p.metaType() == QMetaType::fromType<QStringList>()) {
                obj.write(p, QVariant(TStrings::SplitCommaText(*s)));
            } else if (auto *list = dynamic_cast<TStrings *>(PublishedObject::fromVariant(obj.read(p)).persistent())) {
                // The existing list object is filled in place; the property itself is not
                // assigned.
                list->SetCommaText(*s);
            }
            return;
        }
        // The nested object must already exist, as loading fills it in place and creates none. A
        // null one is skipped.
        const PublishedObject nested = PublishedObject::fromVariant(obj.read(p));
        if (nested.isNull())
            return;
        inSubKey(name, false, [&] { readObject(nested); });
    }

    void readItems(TCollection *coll)
    {
        // The names are taken while the collection's own key is current. The old items are cleared
        // even when there are no item keys, so the collection ends up as saved, possibly empty.
        const QStringList names = CollectionItemKeys(m_reg.getKeyNames());
        coll->BeginUpdate();
        try {
            coll->Clear();
            for (const QString &name : names) {
                TCollectionItem *item = coll->Add();
                // The key's number decides the order but not the index: Item0 and Item2 load as
                // items 0 and 1.
                inSubKey(name, false, [&] { readObject(PublishedObject(item)); });
            }
        } catch (...) {
            // BeginUpdate must be matched on the failure path as well, or the collection would
            // stay in its update state.
            coll->EndUpdate();
            throw;
        }
        coll->EndUpdate();
    }

    Registry &m_reg;
    const TRegistryStorage *m_storage;
};

bool findColumns(const PublishedObject &obj, QMetaProperty *p)
{
    return obj.findProperty(QStringLiteral("Columns"), p);
}

} // namespace

// Keeps the names that begin with Item, case-sensitively, and sorts them by number. For example
// Item10, ItemX, Item2, Item1 become Item1, Item2, Item10, ItemX.
QStringList CollectionItemKeys(const QStringList &subKeys)
{
    // Items come back in the order of their numbers, however many there are (name order would
    // put Item10 before Item2). Names without a number follow in name order.
    struct Entry {
        qint64 number;
        int order;
        QString name;
    };
    std::vector<Entry> entries;
    for (int i = 0; i < subKeys.size(); ++i) {
        const QString &n = subKeys[i];
        if (!n.startsWith(QLatin1String("Item")))
            continue;
        bool ok = false;
        // Whatever follows the four letters must be a whole number. "Item10" gives 10, while
        // "ItemX", "Item" and "Item-3" all end up as -1, the mark for unnumbered.
        qint64 number = n.mid(4).toLongLong(&ok);
        if (!ok || number < 0)
            number = -1;
        entries.push_back({number, i, n});
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        const bool aNum = a.number >= 0, bNum = b.number >= 0;
        if (aNum != bNum)
            return aNum;
        // Unnumbered names keep the sequence they had in the input. Equal numbers, as in Item1 and
        // Item01, also keep theirs because the sort is stable.
        return aNum ? a.number < b.number : a.order < b.order;
    });
    QStringList names;
    for (const Entry &entry : entries)
        names << entry.name;
    return names;
}

// ---- TRegistryStorage ----

void TRegistryStorage::Save()
{
    if (Owner.isNull())
        return;
    Registry reg(RootKey);
    if (!reg.openKey(Key, true))
        return;
    // Passing this storage is what turns on the filter, the events and the skipping of failed
    // properties.
    PropertyWalker(reg, this).writeObject(Owner);
}

void TRegistryStorage::Load()
{
    if (Owner.isNull())
        return;
    Registry reg(RootKey);
    // A key that doesn't open, as before a first save, ends the load quietly and leaves the owner
    // unchanged. The wrappers that call this report it as success, because they look for
    // exceptions alone.
    if (!reg.openKey(Key, false))
        return;
    PropertyWalker(reg, this).readObject(Owner);
}

// ---- TRegStoringPersistent ----

TRegStoringPersistent::TRegStoringPersistent() : m_storage(std::make_unique<TRegistryStorage>())
{
    // The storage points back at the object that owns it, so Load and Save act on this object's
    // own published properties.
    m_storage->Owner = PublishedObject(this);
}

bool TRegStoringPersistent::Load()
{
    // Set before the load runs, so a property setter called during it already sees the object as
    // loaded. An exception takes it back.
    m_loaded = true;
    try {
        m_storage->Load();
    } catch (...) {
        m_loaded = false;
    }
    return m_loaded;
}

bool TRegStoringPersistent::Save()
{
    // Any exception becomes a false result, and its message is not kept.
    try {
        m_storage->Save();
        return true;
    } catch (...) {
        return false;
    }
}

// ---- TCustomStoringComponent ----

bool TCustomStoringComponent::Load()
{
    // Marks the time in which DoLoad runs. The flag is reset on both ways out, and exceptions
    // travel on to the caller.
    m_loading = true;
    try {
        const bool result = DoLoad();
        m_loading = false;
        return result;
    } catch (...) {
        m_loading = false;
        throw;
    }
}

bool TCustomStoringComponent::Save()
{
    m_saving = true;
    try {
        const bool result = DoSave();
        m_saving = false;
        return result;
    } catch (...) {
        m_saving = false;
        throw;
    }
}

bool TCustomStoringComponent::DoLoad()
{
    // Overrides call this base step first, so an error text from an earlier run doesn't outlive a
    // later success.
    m_lastError.clear();
    return true;
}

bool TCustomStoringComponent::DoSave()
{
    m_lastError.clear();
    return true;
}

// ---- TRegStoringComponent ----

TRegStoringComponent::TRegStoringComponent(QObject *owner)
    : TCustomStoringComponent(owner), m_storage(std::make_unique<TRegistryStorage>())
{
    m_storage->Owner = PublishedObject(static_cast<QObject *>(this));
}

TRegStoringComponent::~TRegStoringComponent() = default;

bool TRegStoringComponent::DoLoad()
{
    if (!TCustomStoringComponent::DoLoad())
        return false;
    try {
        m_storage->Load();
        return true;
    } catch (const std::exception &e) {
        // Standard exceptions become a false result with their text in m_lastError. Anything else
        // passes up to Load, which resets its flag and rethrows.
        m_lastError = QString::fromUtf8(e.what());
        return false;
    }
}

bool TRegStoringComponent::DoSave()
{
    if (!TCustomStoringComponent::DoSave())
        return false;
    try {
        m_storage->Save();
        return true;
    } catch (const std::exception &e) {
        m_lastError = QString::fromUtf8(e.what());
        return false;
    }
}

// ---- plain routines ----

void SaveObjectToRegistry(const PublishedObject &obj, RegistryRoot root, const QString &key)
{
    Registry reg(root);
    if (!reg.openKey(key, true))
        raiseCannotCreate(key);
    // The null storage means no filter and no events, and the first failure reaches the caller.
    PropertyWalker(reg, nullptr).writeObject(obj);
}

// False means that the key could not be opened. A value of the wrong type raises an exception
// instead.
bool LoadObjectFromRegistry(const PublishedObject &obj, RegistryRoot root, const QString &key)
{
    Registry reg(root);
    if (!reg.openKey(key, false))
        return false;
    PropertyWalker(reg, nullptr).readObject(obj);
    return true;
}

void SaveColumnsToRegistry(const PublishedObject &obj, RegistryRoot root, const QString &key)
{
    // Works on the single property named Columns and does nothing for an object without one. Going
    // through writeProperty gives it the same layout as a full save, so a collection lands in a
    // Columns subkey.
    QMetaProperty p;
    if (!findColumns(obj, &p))
        return;
    Registry reg(root);
    if (!reg.openKey(key, true))
        return;
    PropertyWalker(reg, nullptr).writeProperty(obj, p, PropertyKind(p));
}

void LoadColumnsFromRegistry(const PublishedObject &obj, RegistryRoot root, const QString &key)
{
    QMetaProperty p;
    if (!findColumns(obj, &p))
        return;
    Registry reg(root);
    if (!reg.openKey(key, false))
        return;
    PropertyWalker(reg, nullptr).readProperty(obj, p, PropertyKind(p));
}

void SaveIntArrayToRegistry(const QVector<int> &values, RegistryRoot root, const QString &key, const QString &valueName)
{
    Registry reg(root);
    if (!reg.openKey(key, true))
        return;
    QStringList parts;
    for (int v : values)
        parts << QString::number(v);
    // The loader splits at the same separator, so both sides must keep using ListSeparator. An
    // empty array stores an empty string.
    reg.writeString(valueName, parts.join(ListSeparator()));
}

void LoadIntArrayFromRegistry(QVector<int> &values, RegistryRoot root, const QString &key, const QString &valueName)
{
    Registry reg(root);
    if (!reg.openKey(key, false))
        return;
    const auto text = reg.tryReadString(valueName);
    if (!text)
        return;
    // The array keeps its size, and pieces beyond it are ignored. The index advances on valid
    // numbers alone: with 10, 20, 30 in the array and the pieces 7, x, 9, the result is 7, 9, 30.
    int next = 0;
    for (const QString &piece : text->split(ListSeparator())) {
        if (next >= values.size())
            break;
        bool ok = false;
        const int v = piece.trimmed().toInt(&ok);
        if (ok)
            values[next++] = v;
    }
}
