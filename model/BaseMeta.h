#pragma once

#include "model/StoringClasses.h"
#include "platform/classes/Classes.h"
#include "platform/rtti/TypInfo.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

// The schema model every database server shares: metadata objects with change logs that reach
// the server only through Commit, their named collections, the generic schema classes (tables,
// fields, indices, foreign keys, functions, databases) and the repository of registered databases.
//
// How schema objects are made and freed
// -------------------------------------
// C++ constructors and destructors do not reach the overrides of a descendant, so the steps that
// need them run outside:
// - Creation: an object is made by its collection's Add/Insert (the collection's item class), or
//   by CreateMetaObject<T>(collection) (standalone with nullptr, or of a class other than the
//   collection's item class). Both call AfterConstruction(), which logs mkCreated. An object made
//   with a bare `new` has no creation entry.
// - Owned parts that a virtual factory makes (the change log by CreateModifyList, a table's
//   columns and indices, a database's tables and to-do list, the repository's databases) are made
//   on first use through their accessor, so the descendant's factory is the one used, and an
//   object that is never changed or never opened carries none of them.
// - Freeing: through the collection (Delete, DeleteItem, Clear, its destructor) or Free(); both
//   call BeforeDestruction() first, which hands the DROP text of a dropped object to its parent.
//   A standalone object is freed with Free() (TFreeItem for a unique_ptr), never with `delete`.

class TMetaObject;
class TMetaRepository;
class TMetaCollection;
class TMetaDatabase;
class TMetaDatabases;

// Raised by an operation that a concrete class must supply.
class EAbstractError : public Exception
{
public:
    EAbstractError() : Exception(QStringLiteral("Abstract Error")) {}
};

// ---- change log ----

enum TModifyKind : quint8 {
    mkNone,       // never stored
    mkCreated,    // text: the name at construction; only a drop may follow it
    mkDropped,    // text: the name; empties the log
    mkRenamed,    // text: the name before the rename
    mkChanged,    // text: the name; a property changed
    mkPendingSQL, // text: a statement the owner's next Apply runs
    mkLoaded,     // these three empty the log and are never stored
    mkApplied,
    mkRefreshed,
};

struct TModifyItem {
    TModifyKind Kind = mkNone;
    QString Text;
};

// An object's change log, entries in the order they were added.
class TModifyList
{
public:
    TModifyList() = default;
    virtual ~TModifyList() = default;
    TModifyList(const TModifyList &) = delete;
    TModifyList &operator=(const TModifyList &) = delete;

    // Decides whether an entry enters the log; a drop or a loaded/applied/refreshed mark empties
    // the log whatever the answer.
    virtual bool AcceptChange(TModifyKind kind, const QString &text);
    // The new entry's index, or -1 when the rule rejects it.
    int Add(TModifyKind kind, const QString &text);
    int AddItem(const TModifyItem &item);

    const TModifyItem *FindChange(TModifyKind kind, const QString &text) const;
    bool HasKind(TModifyKind kind) const { return IndexOfKind(kind) >= 0; }
    int IndexOfKind(TModifyKind kind) const;

    int Count() const { return int(m_items.size()); }
    const TModifyItem &Items(int index) const;
    void Delete(int index);
    void Clear() { m_items.clear(); }

private:
    std::vector<TModifyItem> m_items;
};

// The repository's commit events.
using TBeforeCommitEvent = std::function<void(TMetaObject *sender, bool &accept)>;

// ---- metadata objects ----

enum TMetaObjectStateFlag : quint8 { osLoading = 1, osCommitting = 2, osReverting = 4 };

class TMetaObject : public TCollectionItem
{
    Q_GADGET
    TW_GADGET
    Q_PROPERTY(QString Name READ GetName WRITE SetName)
public:
    explicit TMetaObject(TCollection *collection);
    ~TMetaObject() override;

    // Logs the creation (see the top of this file).
    void AfterConstruction() override;
    // A dropped object logs its drop and hands the DROP text to its parent.
    void BeforeDestruction() override;

    // From another metadata object: the name, without logging a rename.
    void Assign(const TPersistent *source) override;

    // Runs DoLoad with osLoading set; Loaded is set even when it fails.
    void Load();
    // Nothing without changes. Asks the repository's OnBeforeCommit (a refusal keeps the log and
    // runs nothing), runs Apply, clears the changes and raises OnAfterCommit. When Apply fails the
    // object is reverted and Apply's exception goes on to the caller.
    void Commit();
    // Restores the name from the rename entries, empties the log and reloads (Refresh).
    void Revert();

    void LogModification(TModifyKind kind);
    void AddPendingSQL(const QString &sql);
    void DeleteModification(int index);
    // True while the object, its collection, a parent or the repository is loading.
    bool IsLoading() const;
    TMetaObject *GetParentObject() const;
    TMetaRepository *GetRepository() const;

    virtual QString GetCreateSQL() const { return QString(); }
    virtual bool IsModified() const;
    virtual QString GetName() const { return m_name; }
    virtual QString GetAlterSQL() const { return QString(); }
    virtual void Apply();
    virtual void Refresh();
    virtual void ClearChanges(bool skip);
    virtual void SetName(const QString &name);

    TModifyList &ModifyList() const;
    bool HasModifyList() const { return m_modifyList != nullptr; }
    bool InState(TMetaObjectStateFlag flag) const { return (m_state & flag) != 0; }
    TModifyKind LastModification() const { return m_lastModification; }
    bool Loaded() const { return m_loaded; }
    bool Drop() const { return m_drop; }
    void SetDrop(bool drop) { m_drop = drop; }

protected:
    virtual std::unique_ptr<TModifyList> CreateModifyList();
    virtual void DoLoad();

    // The setter of a logged property: stores a differing value and logs mkChanged.
    template <class T>
    void ChangeProperty(T &field, const T &value)
    {
        if (field == value)
            return;
        field = value;
        LogModification(mkChanged);
    }

    void Include(TMetaObjectStateFlag flag) { m_state = quint8(m_state | flag); }
    void Exclude(TMetaObjectStateFlag flag) { m_state = quint8(m_state & ~flag); }
    TMetaCollection *MetaCollection() const;

    QString m_name;

private:
    mutable std::unique_ptr<TModifyList> m_modifyList;
    quint8 m_state = 0;
    TModifyKind m_lastModification = mkNone;
    bool m_loaded = false;
    bool m_drop = false;
};

// Makes a schema object of class T in the collection (or standalone with nullptr) with the steps
// that need T's overrides.
template <class T>
T *CreateMetaObject(TCollection *collection = nullptr)
{
    T *object = new T(collection);
    object->AfterConstruction();
    return object;
}

// Frees a standalone collection item held by a unique_ptr.
struct TFreeItem {
    void operator()(TCollectionItem *item) const { item->Free(); }
};
template <class T>
using TItemPtr = std::unique_ptr<T, TFreeItem>;

class TMetaCollection : public TCollection
{
    Q_GADGET
    TW_GADGET
public:
    // The owner is the repository, a database or a table.
    TMetaCollection(PublishedObject owner, ItemFactory itemClass);

    TPersistent *GetOwner() const override { return m_owner.persistent(); }
    const PublishedObject &Owner() const { return m_owner; }
    bool Loading() const { return m_loading; }

    virtual bool CaseSensitive() const { return true; }
    // The first item whose name matches by the collection's case rule, or -1.
    int IndexOfName(const QString &name) const;

    TMetaObject *Add() { return static_cast<TMetaObject *>(TCollection::Add()); }
    TMetaObject *Insert(int index) { return static_cast<TMetaObject *>(TCollection::Insert(index)); }
    TMetaObject *Items(int index) const { return static_cast<TMetaObject *>(TCollection::Items(index)); }

    // Full reload from the server, or of the names only.
    void Load();
    void LoadNames();
    // Marks the item dropped (when the index is valid) and frees it; a bad index raises.
    void DeleteItem(int index, bool drop);

protected:
    virtual void DoLoad() = 0;
    virtual void DoLoadNames() = 0;

    template <class T>
    T *FindByNameAs(const QString &name) const
    {
        const int i = IndexOfName(name);
        return i < 0 ? nullptr : static_cast<T *>(Items(i));
    }

private:
    PublishedObject m_owner;
    bool m_loading = false;
};

// ---- generic schema classes ----

class TMetaItem : public TMetaObject
{
    Q_GADGET
    TW_GADGET
public:
    using TMetaObject::TMetaObject;
    // The database owning the item, directly or through its table.
    TMetaDatabase *GetDatabase() const;
};

class TMetaItemsCollection : public TMetaCollection
{
    Q_GADGET
    TW_GADGET
public:
    using TMetaCollection::TMetaCollection;
    virtual TMetaDatabase *GetDatabase() const;

protected:
    void DoLoad() override {}
    void DoLoadNames() override {}
};

class TMetaField : public TMetaItem
{
    Q_GADGET
    TW_GADGET
public:
    using TMetaItem::TMetaItem;

    void Assign(const TPersistent *source) override;
    virtual QString GetTypeName() const { return QString(); }
    virtual QString GetNativeType() const { return QString(); }

    int Precision() const { return m_precision; }
    void SetPrecision(int value) { ChangeProperty(m_precision, value); }
    int Size() const { return m_size; }
    void SetSize(int value) { ChangeProperty(m_size, value); }
    // Whether the type is written with a length; set without logging.
    bool UseDimension() const { return m_useDimension; }
    void SetUseDimension(bool value) { m_useDimension = value; }

protected:
    int m_precision = 0;
    int m_size = 0;
    bool m_useDimension = true;
};

class TMetaIndex : public TMetaItem
{
    Q_GADGET
    TW_GADGET
public:
    using TMetaItem::TMetaItem;

    void Assign(const TPersistent *source) override;
    // The index's columns as SQL text.
    virtual QString GetFieldList() const { return QString(); }

    bool Unique() const { return m_unique; }
    void SetUnique(bool value) { ChangeProperty(m_unique, value); }

protected:
    bool m_unique = false;
};

class TMetaForeignKey : public TMetaItem
{
    Q_GADGET
    TW_GADGET
public:
    using TMetaItem::TMetaItem;

    void Assign(const TPersistent *source) override;

    QString ReferenceTable() const { return m_referenceTable; }
    void SetReferenceTable(const QString &value) { ChangeProperty(m_referenceTable, value); }
    // The referenced columns, and the key's own referencing columns.
    TStringList &ReferenceFields() { return m_referenceFields; }
    const TStringList &ReferenceFields() const { return m_referenceFields; }
    TStringList &Fields() { return m_fields; }
    const TStringList &Fields() const { return m_fields; }

protected:
    QString m_referenceTable;
    TStringList m_referenceFields;
    TStringList m_fields;
};

class TMetaUDF : public TMetaItem
{
    Q_GADGET
    TW_GADGET
public:
    using TMetaItem::TMetaItem;

    void Assign(const TPersistent *source) override;
    QString LibName() const { return m_libName; }
    void SetLibName(const QString &value) { ChangeProperty(m_libName, value); }

protected:
    QString m_libName;
};

class TMetaFields : public TMetaItemsCollection
{
    Q_GADGET
    TW_GADGET
public:
    explicit TMetaFields(PublishedObject owner, ItemFactory itemClass = ItemClass<TMetaField>())
        : TMetaItemsCollection(owner, std::move(itemClass)) {}
    TMetaField *Add() { return static_cast<TMetaField *>(TCollection::Add()); }
    TMetaField *Insert(int index) { return static_cast<TMetaField *>(TCollection::Insert(index)); }
    TMetaField *GetItem(int index) const { return static_cast<TMetaField *>(Items(index)); }
    TMetaField *FindByName(const QString &name) const { return FindByNameAs<TMetaField>(name); }
};

class TMetaIndices : public TMetaItemsCollection
{
    Q_GADGET
    TW_GADGET
public:
    explicit TMetaIndices(PublishedObject owner, ItemFactory itemClass = ItemClass<TMetaIndex>())
        : TMetaItemsCollection(owner, std::move(itemClass)) {}
    TMetaIndex *Add() { return static_cast<TMetaIndex *>(TCollection::Add()); }
    TMetaIndex *GetItem(int index) const { return static_cast<TMetaIndex *>(Items(index)); }
    TMetaIndex *FindByName(const QString &name) const { return FindByNameAs<TMetaIndex>(name); }
};

class TMetaForeignKeys : public TMetaItemsCollection
{
    Q_GADGET
    TW_GADGET
public:
    explicit TMetaForeignKeys(PublishedObject owner, ItemFactory itemClass = ItemClass<TMetaForeignKey>())
        : TMetaItemsCollection(owner, std::move(itemClass)) {}
    TMetaForeignKey *Add() { return static_cast<TMetaForeignKey *>(TCollection::Add()); }
    TMetaForeignKey *GetItem(int index) const { return static_cast<TMetaForeignKey *>(Items(index)); }
    TMetaForeignKey *FindByName(const QString &name) const { return FindByNameAs<TMetaForeignKey>(name); }
};

class TMetaTable : public TMetaItem
{
    Q_GADGET
    TW_GADGET
public:
    using TMetaItem::TMetaItem;
    ~TMetaTable() override;

    // Copies the columns and indices item by item after the name.
    void Assign(const TPersistent *source) override;
    bool IsModified() const override;
    void ClearChanges(bool skip) override;

    // The column names joined with ", ".
    virtual QString GetFieldList() const;
    // Logs the statement that copies the source's rows into this table.
    virtual void CopyDataFrom(TMetaTable *source);

    TMetaFields *Fields() const;
    TMetaIndices *Indices() const;
    TMetaField *FindField(const QString &name) const;
    void LoadFields() { Fields()->Load(); }
    void LoadIndices() { Indices()->Load(); }

protected:
    virtual std::unique_ptr<TMetaFields> CreateFields();
    virtual std::unique_ptr<TMetaIndices> CreateIndices();
    void DoLoad() override;

private:
    mutable std::unique_ptr<TMetaFields> m_fields;
    mutable std::unique_ptr<TMetaIndices> m_indices;
};

class TMetaTables : public TMetaItemsCollection
{
    Q_GADGET
    TW_GADGET
public:
    explicit TMetaTables(PublishedObject owner, ItemFactory itemClass = ItemClass<TMetaTable>())
        : TMetaItemsCollection(owner, std::move(itemClass)) {}
    TMetaTable *Add() { return static_cast<TMetaTable *>(TCollection::Add()); }
    TMetaTable *Insert(int index) { return static_cast<TMetaTable *>(TCollection::Insert(index)); }
    TMetaTable *GetItem(int index) const { return static_cast<TMetaTable *>(Items(index)); }
    TMetaTable *FindByName(const QString &name) const { return FindByNameAs<TMetaTable>(name); }
};

class TMetaUDFs : public TMetaItemsCollection
{
    Q_GADGET
    TW_GADGET
public:
    explicit TMetaUDFs(PublishedObject owner, ItemFactory itemClass = ItemClass<TMetaUDF>())
        : TMetaItemsCollection(owner, std::move(itemClass)) {}
    TMetaUDF *Add() { return static_cast<TMetaUDF *>(TCollection::Add()); }
    TMetaUDF *Insert(int index) { return static_cast<TMetaUDF *>(TCollection::Insert(index)); }
    TMetaUDF *GetItem(int index) const { return static_cast<TMetaUDF *>(Items(index)); }
    TMetaUDF *FindByName(const QString &name) const { return FindByNameAs<TMetaUDF>(name); }
};

// ---- to-do items of a registered database ----

class TToDoItem : public TCollectionItem
{
    Q_GADGET
    TW_GADGET
    Q_PROPERTY(qint16 Priority MEMBER Priority)
    Q_PROPERTY(QString ObjectName MEMBER ObjectName)
    Q_PROPERTY(QString Category MEMBER Category)
    Q_PROPERTY(QString UserName MEMBER UserName)
    Q_PROPERTY(QString Action MEMBER Action)
public:
    using TCollectionItem::TCollectionItem;
    void Assign(const TPersistent *source) override;

    qint16 Priority = 0;
    QString ObjectName;
    QString Category;
    QString UserName;
    QString Action;
};

class TToDoItems : public TCollection
{
    Q_GADGET
    TW_GADGET
public:
    explicit TToDoItems(ItemFactory itemClass = ItemClass<TToDoItem>()) : TCollection(std::move(itemClass)) {}
    TToDoItem *Add() { return static_cast<TToDoItem *>(TCollection::Add()); }
    TToDoItem *GetItem(int index) const { return static_cast<TToDoItem *>(Items(index)); }
    // Appends an item with these values; answers its index.
    int AddItem(const QString &action, const QString &objectName, const QString &userName,
                const QString &category, qint16 priority);
};

// ---- databases ----

// Asks for a login: shows the database's name and the user name (prefilled, written back) and an
// empty password; answers whether the user confirmed.
using TLoginDialog = std::function<bool(const QString &databaseName, QString &userName, QString &password)>;
// The shell installs its dialog here. Without one a login prompt counts as cancelled, so a
// database that asks for its login does not connect unattended.
void SetLoginDialog(TLoginDialog dialog);
bool ShowLoginDialog(const QString &databaseName, QString &userName, QString &password);

// A database and its registration. The password is kept out of the published properties, so the
// registry never receives it.
class TMetaDatabase : public TMetaObject
{
    Q_GADGET
    TW_GADGET
    Q_PROPERTY(QString Alias READ Alias WRITE SetAlias)
    Q_PROPERTY(bool Cached MEMBER Cached)
    Q_PROPERTY(QString Host READ GetHost WRITE SetHost)
    Q_PROPERTY(bool LoginPrompt READ GetLoginPrompt WRITE SetLoginPrompt)
    Q_PROPERTY(QString Login READ GetLogin WRITE SetLogin)
public:
    using TMetaObject::TMetaObject;
    ~TMetaDatabase() override;

    // Copies the tables, the alias and the connection settings, logging nothing.
    void Assign(const TPersistent *source) override;
    bool IsModified() const override;
    void ClearChanges(bool skip) override;

    bool Connect();
    bool Disconnect();
    void SetConnected(bool value);
    bool Connecting() const { return m_connecting; }
    bool Disconnecting() const { return m_disconnecting; }

    QString Alias() const { return m_alias; }
    // Refuses an alias that another database of the same list has (case-sensitive).
    void SetAlias(const QString &value);

    // Whether a names-only reload also reads objects not yet loaded in full.
    bool Cached = false;

    virtual bool GetConnected() const { return m_connected; }
    virtual QString GetHost() const { return m_host; }
    virtual void SetHost(const QString &value) { m_host = value; }
    virtual QString GetLogin() const { return m_login; }
    virtual void SetLogin(const QString &value) { ChangeProperty(m_login, value); }
    virtual QString GetPassword() const { return m_password; }
    virtual void SetPassword(const QString &value) { ChangeProperty(m_password, value); }
    virtual bool GetLoginPrompt() const { return m_loginPrompt; }
    virtual void SetLoginPrompt(bool value) { m_loginPrompt = value; }
    // The password this run connects with: the one typed at the login prompt (kept for this run
    // only, never in the registration or the password store), else the registration's.
    QString ConnectPassword() const { return GetLoginPrompt() && m_promptAnswered ? m_promptPassword : GetPassword(); }
    virtual void ExecSQL(const QString &sql);
    virtual void ExecScript(const QString &script);
    virtual bool IsSystemDatabase() const { return false; }

    TMetaTables *Tables() const;
    // Lookups; with load the object returned is reloaded from the server first.
    TMetaTable *FindTable(const QString &name, bool load);
    TMetaTables *GetTables(bool load);
    TMetaFields *GetTableFields(const QString &tableName, bool load);
    TMetaIndices *GetTableIndices(const QString &tableName, bool load);
    TMetaField *FindField(const QString &tableName, const QString &fieldName, bool load);
    TMetaIndex *FindIndex(const QString &tableName, const QString &indexName, bool load);
    void GetTableNames(TStrings *list, bool refresh);

protected:
    virtual std::unique_ptr<TMetaTables> CreateTables();
    virtual std::unique_ptr<TToDoItems> CreateToDoItems();
    // The login prompt; the server connection is the concrete class's.
    virtual bool DoConnect();
    // The password typed at the login prompt goes to the connection alone.
    virtual void UsePromptPassword(const QString &Password) { Q_UNUSED(Password) }
    // The login prompt was answered in this run (its password is ConnectPassword()).
    bool PromptAnswered() const { return m_promptAnswered; }
    // Empties the log and frees the tables (no drops).
    virtual bool DoDisconnect();
    void DoLoad() override;

    // A child collection of the named table (looked up without loading), reloaded first with load;
    // nullptr when there is no such table.
    template <class Table, class Children>
    Children *TableChildren(const QString &tableName, bool load, Children *(Table::*children)() const)
    {
        auto *table = dynamic_cast<Table *>(FindTable(tableName, false));
        if (!table)
            return nullptr;
        Children *collection = (table->*children)();
        if (load)
            collection->Load();
        return collection;
    }

    bool m_connected = false;
    QString m_host;
    QString m_login;
    QString m_password;
    bool m_loginPrompt = false;
    QString m_alias;

private:
    // What the login prompt was answered with in this run; never copied, stored or published.
    bool m_promptAnswered = false;
    QString m_promptPassword;
    mutable std::unique_ptr<TMetaTables> m_tables;
    bool m_connecting = false;
    bool m_disconnecting = false;
};

// A registered database with the settings the program keeps for it.
class TManagerDatabase : public TMetaDatabase
{
    Q_GADGET
    TW_GADGET
    Q_PROPERTY(QString MetaDir MEMBER MetaDir)
    Q_PROPERTY(QString ExportDir MEMBER ExportDir)
    Q_PROPERTY(QString ImportDir MEMBER ImportDir)
    Q_PROPERTY(QString HTMLDir MEMBER HTMLDir)
    Q_PROPERTY(QString BackupDir MEMBER BackupDir)
    Q_PROPERTY(bool MetaLog MEMBER MetaLog)
    Q_PROPERTY(QString MetaLogFile MEMBER MetaLogFile)
    Q_PROPERTY(bool SQLLog MEMBER SQLLog)
    Q_PROPERTY(QString SQLLogFile MEMBER SQLLogFile)
    Q_PROPERTY(bool AutoConnect MEMBER AutoConnect)
    Q_PROPERTY(TToDoItems *ToDoItems READ ToDoItems)
public:
    using TMetaDatabase::TMetaDatabase;
    ~TManagerDatabase() override;

    void Assign(const TPersistent *source) override;

    TToDoItems *ToDoItems() const;
    void SetToDoItems(const TToDoItems *items) { ToDoItems()->Assign(items); }

    bool SQLLog = false;
    bool AutoConnect = false;
    bool MetaLog = false;
    QString ImportDir;
    QString ExportDir;
    QString MetaLogFile;
    QString MetaDir;
    QString SQLLogFile;
    QString HTMLDir;
    QString BackupDir;

private:
    mutable std::unique_ptr<TToDoItems> m_toDoItems;
};

class TMetaDatabases : public TMetaCollection
{
    Q_GADGET
    TW_GADGET
public:
    explicit TMetaDatabases(PublishedObject owner, ItemFactory itemClass = ItemClass<TMetaDatabase>())
        : TMetaCollection(owner, std::move(itemClass)) {}
    TMetaDatabase *Add() { return static_cast<TMetaDatabase *>(TCollection::Add()); }
    TMetaDatabase *GetItem(int index) const { return static_cast<TMetaDatabase *>(Items(index)); }
    TMetaDatabase *FindByName(const QString &name) const { return FindByNameAs<TMetaDatabase>(name); }

    // Exact, case-sensitive alias match; the first one.
    TMetaDatabase *FindByAlias(const QString &alias) const;
    int IndexOfAlias(const QString &alias) const;
    int GetConnectedCount() const;

protected:
    void DoLoad() override {}
    void DoLoadNames() override {}
};

class TManagerDatabases : public TMetaDatabases
{
    Q_GADGET
    TW_GADGET
public:
    explicit TManagerDatabases(PublishedObject owner, ItemFactory itemClass = ItemClass<TManagerDatabase>())
        : TMetaDatabases(owner, std::move(itemClass)) {}
    // The collection and Encrypted.
    void Assign(const TPersistent *source) override;

    // Whether stored passwords pass through the scrambler (published by the MySQL list).
    bool Encrypted = false;
};

// ---- repository ----

// The registered databases, stored in the registry, and the commit events of every schema object
// below them.
class TMetaRepository : public TRegStoringComponent
{
    Q_OBJECT
    Q_PROPERTY(TMetaDatabases *Databases READ Databases)
public:
    using TNotifyEvent = std::function<void(TMetaObject *sender)>;

    explicit TMetaRepository(QObject *owner = nullptr);
    ~TMetaRepository() override;

    TMetaDatabases *Databases() const;
    // A new registration; it logs no creation (it is not a database to create on the server).
    TMetaDatabase *AddDatabase();
    bool Adding() const { return m_adding; }

    TStringList &KeyWords() { return m_keyWords; }
    void SetKeyWords(const TStrings &list) { m_keyWords.Assign(&list); }
    TStringList &FunctionNames() { return m_functionNames; }

    TNotifyEvent OnAfterCommit;
    TBeforeCommitEvent OnBeforeCommit;

protected:
    virtual std::unique_ptr<TMetaDatabases> CreateDatabases();

private:
    mutable std::unique_ptr<TMetaDatabases> m_databases;
    TStringList m_keyWords;
    bool m_adding = false;
    TStringList m_functionNames;
};
