/*
 * Declares two ways to keep an object's published properties in the registry.
 * TRegStoringPersistent and TRegStoringComponent each own a TRegistryStorage through a unique_ptr,
 * and their root, key and event accessors work directly on its fields. Callers set root and key
 * first and then call Load or Save, since setting them only changes those fields. The free
 * functions need no such holder: the object or array, the root and the key come in as arguments.
 */
#pragma once

#include "platform/classes/Classes.h"
#include "platform/classes/Locale.h"
#include "platform/registry/Registry.h"
#include "platform/rtti/TypInfo.h"

#include <QVector>
#include <functional>
#include <memory>

// Published properties stored as registry keys and values: an engine with a filter and events
// (TRegistryStorage) used by the storing classes, and plain routines without either.

using TStorageStringEvent = std::function<void(const PublishedObject &obj, const QString &name, QString &value)>;
using TStoragePropertyEvent = std::function<void(const PublishedObject &obj, const QString &name, bool &accept)>;

class TRegistryStorage
{
public:
    TRegistryStorage() = default;

    RegistryRoot RootKey = HKEY_CURRENT_USER;
    QString Key;
    PublishedObject Owner;
    // The text is passed by reference, so a handler can put another one in its place.
    TStorageStringEvent OnSaveString;
    TStorageStringEvent OnLoadString;
    TTypeKinds PropertyKinds = tkDefaultProperties;
    // The accept flag is passed by reference, so a handler can change the answer for a single
    // property by its name.
    TStoragePropertyEvent OnSaveProperty;
    TStoragePropertyEvent OnLoadProperty;

    void Save();
    void Load();
};

class TStoringPersistent : public TPersistent
{
    Q_GADGET
    TW_GADGET
public:
    virtual bool Load() = 0;
    virtual bool Save() = 0;
};

class TRegStoringPersistent : public TStoringPersistent
{
    Q_GADGET
    TW_GADGET
public:
    TRegStoringPersistent();

    bool Load() override;
    bool Save() override;

    bool Loaded() const { return m_loaded; }
    RegistryRoot RootKey() const { return m_storage->RootKey; }
    void SetRootKey(RegistryRoot root) { m_storage->RootKey = root; }
    QString Key() const { return m_storage->Key; }
    void SetKey(const QString &key) { m_storage->Key = key; }
    TRegistryStorage &Storage() { return *m_storage; }

private:
    bool m_loaded = false;
    // The accessors above dereference this pointer unchecked, so it must hold a storage from
    // construction on; with a null pointer even RootKey() would crash.
    std::unique_ptr<TRegistryStorage> m_storage;
};

// Load and Save are not virtual; a descendant supplies the work by overriding DoLoad and DoSave.
// The two progress flags are private, so a descendant can read them but not set them, while
// m_lastError is open to it.
class TCustomStoringComponent : public TComponent
{
    Q_OBJECT
public:
    explicit TCustomStoringComponent(QObject *owner = nullptr) : TComponent(owner) {}

    bool Load();
    bool Save();
    QString LastError() const { return m_lastError; }
    bool Loading() const { return m_loading; }
    bool Saving() const { return m_saving; }

protected:
    virtual bool DoLoad();
    virtual bool DoSave();
    QString m_lastError;

private:
    bool m_loading = false;
    bool m_saving = false;
};

class TRegStoringComponent : public TCustomStoringComponent
{
    Q_OBJECT
public:
    explicit TRegStoringComponent(QObject *owner = nullptr);
    ~TRegStoringComponent() override;

    RegistryRoot RootKey() const { return m_storage->RootKey; }
    void SetRootKey(RegistryRoot root) { m_storage->RootKey = root; }
    QString Key() const { return m_storage->Key; }
    void SetKey(const QString &key) { m_storage->Key = key; }
    // These accessors return references to the storage's own events, so a handler is set by
    // assignment, as in OnLoadString() = handler.
    TStorageStringEvent &OnLoadString() { return m_storage->OnLoadString; }
    TStorageStringEvent &OnSaveString() { return m_storage->OnSaveString; }
    TStoragePropertyEvent &OnLoadProperty() { return m_storage->OnLoadProperty; }
    TStoragePropertyEvent &OnSaveProperty() { return m_storage->OnSaveProperty; }
    TRegistryStorage &Storage() { return *m_storage; }

protected:
    bool DoLoad() override;
    bool DoSave() override;

private:
    std::unique_ptr<TRegistryStorage> m_storage;
};

// The subkeys of a stored collection that hold its items, in the order the items are loaded.
QStringList CollectionItemKeys(const QStringList &subKeys);

// Plain routines: no filter, no events; a key that cannot be made raises "Cannot create key: %s".
void SaveObjectToRegistry(const PublishedObject &obj, RegistryRoot root, const QString &key);
bool LoadObjectFromRegistry(const PublishedObject &obj, RegistryRoot root, const QString &key);
void SaveColumnsToRegistry(const PublishedObject &obj, RegistryRoot root, const QString &key);
void LoadColumnsFromRegistry(const PublishedObject &obj, RegistryRoot root, const QString &key);
void SaveIntArrayToRegistry(const QVector<int> &values, RegistryRoot root, const QString &key, const QString &valueName);
void LoadIntArrayFromRegistry(QVector<int> &values, RegistryRoot root, const QString &key, const QString &valueName);
