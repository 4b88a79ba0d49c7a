/*
 * Keeps a tree of database objects in memory (databases, tables, fields, indices) and records what
 * was changed in each, so that changes can be committed, reverted or turned into SQL. Changes go
 * through LogModification into a TModifyList, which decides what is stored; loading an object
 * empties its log. Objects find their parent and repository through the owner of the collection
 * they sit in, and loading flags met on that way up keep read-in data from counting as edits.
 * Child collections and logs are made on first use, so tests that must not create them read the
 * member pointers directly.
 */
#include "model/BaseMeta.h"

#include <exception>

namespace {

// Runs a step when the scope ends, whether it ends normally or by an exception.
template <class F>
class Finally
{
public:
    explicit Finally(F f) : m_f(std::move(f)) {}
    // The step runs inside a destructor, which is noexcept by default, so a step that throws would
    // end the program through std::terminate.
    ~Finally() { m_f(); }
    // With copying deleted, the step belongs to one scope and runs once.
    Finally(const Finally &) = delete;
    Finally &operator=(const Finally &) = delete;

private:
    F m_f;
};

// Kinds that leave the log empty whether or not they are accepted.
bool EmptiesLog(TModifyKind kind)
{
    return kind == mkDropped || kind == mkLoaded || kind == mkApplied || kind == mkRefreshed;
}

// Marks that are never stored.
bool IsTransient(TModifyKind kind)
{
    // mkDropped is absent here although EmptiesLog has it: a drop empties the log and can then
    // stand in it as the sole entry.
    return kind == mkLoaded || kind == mkApplied || kind == mkRefreshed;
}

[[noreturn]] void RaiseBadIndex(int index)
{
    throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

bool AnyModified(const TMetaCollection *collection)
{
    // A null collection is one that was not made yet, so it has no changes. Callers pass the raw
    // member for this reason, as the accessor would create the collection just to look at it.
    if (!collection)
        return false;
    for (int i = 0; i < collection->Count(); ++i)
        if (collection->Items(i)->IsModified())
            return true;
    return false;
}

void ClearModified(const TMetaCollection *collection)
{
    if (!collection)
        return;
    for (int i = 0; i < collection->Count(); ++i) {
        TMetaObject *item = collection->Items(i);
        // ClearChanges is called on modified items alone. For a table, IsModified also looks at
        // its fields and indices, so a change further down is still reached.
        if (item->IsModified())
            item->ClearChanges(false);
    }
}

// Makes an owned part on first use through the owner's (possibly overridden) factory.
template <class Part, class Owner, class Factory>
Part *MadeOnFirstUse(std::unique_ptr<Part> &part, const Owner *owner, Factory factory)
{
    // The const_cast lets const accessors create the part: callers see a logically constant object
    // whose collection or log appears when first asked for. The owner keeps ownership; the
    // returned pointer is borrowed.
    if (!part)
        part = (const_cast<Owner *>(owner)->*factory)();
    return part.get();
}

TLoginDialog &InstalledLoginDialog()
{
    // A function-local static is constructed on first call, so a dialog can be installed even
    // while other static objects are still being initialized.
    static TLoginDialog dialog;
    return dialog;
}

} // namespace

// ---- TModifyList ----

bool TModifyList::AcceptChange(TModifyKind kind, const QString &text)
{
    // A created object logs nothing more until it reaches the server. Its drop is refused too:
    // the drop empties the log below, so a creation and a drop cancel out and no DROP is sent for
    // an object the server never had.
    const bool accepted = !FindChange(kind, text) && kind != mkNone && !HasKind(mkCreated)
                          && (!text.isEmpty() || kind == mkCreated) && !IsTransient(kind);
    // Must follow the test above. With a log holding mkCreated, a drop of "T1" is refused and the
    // log ends empty; emptied first, the log would no longer show the creation and the drop would
    // be accepted.
    if (EmptiesLog(kind))
        Clear();
    return accepted;
}

int TModifyList::Add(TModifyKind kind, const QString &text)
{
    if (!AcceptChange(kind, text))
        return -1;
    // AddItem runs AcceptChange again. The answer stays the same: an accepted ordinary change has
    // not altered the log, and an accepted drop now meets an empty one.
    return AddItem(TModifyItem{kind, text});
}

// Returns the position of the new entry, or -1 when it was refused. Even a refused item can empty
// the log, as AcceptChange does that for some kinds.
int TModifyList::AddItem(const TModifyItem &item)
{
    if (!AcceptChange(item.Kind, item.Text))
        return -1;
    m_items.push_back(item);
    return Count() - 1;
}

// Kind and text must both match exactly, so the same SQL or the same old name is stored once,
// while renames from different names each get an entry. The pointer leads into the list and must
// not be kept across changes to it.
const TModifyItem *TModifyList::FindChange(TModifyKind kind, const QString &text) const
{
    for (const TModifyItem &item : m_items)
        if (item.Kind == kind && item.Text == text)
            return &item;
    return nullptr;
}

int TModifyList::IndexOfKind(TModifyKind kind) const
{
    for (int i = 0; i < Count(); ++i)
        if (m_items[size_t(i)].Kind == kind)
            return i;
    return -1;
}

const TModifyItem &TModifyList::Items(int index) const
{
    if (index < 0 || index >= Count())
        RaiseBadIndex(index);
    return m_items[size_t(index)];
}

// Raises EListError for a bad index, unlike TMetaObject::DeleteModification, which ignores one.
void TModifyList::Delete(int index)
{
    if (index < 0 || index >= Count())
        RaiseBadIndex(index);
    m_items.erase(m_items.begin() + index);
}

// ---- TMetaObject ----

TMetaObject::TMetaObject(TCollection *collection) : TCollectionItem(collection) {}

TMetaObject::~TMetaObject() = default;

void TMetaObject::AfterConstruction()
{
    TCollectionItem::AfterConstruction();
    // A registration being loaded or added is not a database to create on the server.
    const TMetaRepository *repository = GetRepository();
    if (repository && (repository->Loading() || repository->Adding()))
        return;
    // LogModification ignores this mark while the collection or a parent is loading, so objects
    // read from the server start unmodified. Objects made outside a load or registration start
    // with a creation to commit.
    LogModification(mkCreated);
}

void TMetaObject::BeforeDestruction()
{
    if (m_drop) {
        // This empties the object's log before trying to store the drop, so the HasKind test below
        // tells a real drop from a cancelled creation. An object without a name stores no drop
        // either, because an empty text is refused.
        LogModification(mkDropped);
        // Only a stored drop carries SQL: a creation that was dropped again left an empty log.
        TMetaObject *parent = GetParentObject();
        if (parent && m_modifyList && m_modifyList->HasKind(mkDropped))
            parent->AddPendingSQL(GetAlterSQL());
    }
    TCollectionItem::BeforeDestruction();
}

void TMetaObject::Assign(const TPersistent *source)
{
    if (const auto *other = dynamic_cast<const TMetaObject *>(source)) {
        // The name is copied directly, not through SetName, so assigning logs no rename. The
        // source's log is not copied.
        m_name = other->m_name;
        return;
    }
    TCollectionItem::Assign(source);
}

std::unique_ptr<TModifyList> TMetaObject::CreateModifyList()
{
    return std::make_unique<TModifyList>();
}

TModifyList &TMetaObject::ModifyList() const
{
    return *MadeOnFirstUse(m_modifyList, this, &TMetaObject::CreateModifyList);
}

void TMetaObject::Load()
{
    Include(osLoading);
    // The flag has to go off even when DoLoad throws; left on, IsLoading would stay true and later
    // edits would not be logged.
    const Finally done([this] {
        Exclude(osLoading);
        m_loaded = true;
    });
    DoLoad();
}

void TMetaObject::Commit()
{
    // IsModified takes child collections into account where overridden, so a table with one
    // changed field is committed even if its own log is empty.
    if (!IsModified())
        return;
    TMetaRepository *repository = GetRepository();
    Include(osCommitting);
    bool accept = true;
    try {
        // The handler can veto the commit through accept. A veto or an exception here leaves the
        // log as it was, so the commit can be tried again.
        if (repository && repository->OnBeforeCommit)
            repository->OnBeforeCommit(this, accept);
    } catch (...) {
        Exclude(osCommitting);
        throw;
    }
    if (!accept) {
        Exclude(osCommitting);
        return;
    }
    try {
        Apply();
    } catch (...) {
        // The server refused: undo renames, empty the log, reload, and report the refusal itself
        // even when the reload fails too.
        const std::exception_ptr failure = std::current_exception();
        try {
            // The nested catch drops a second error from the reload, so the caller gets the
            // exception saved above.
            Revert();
        } catch (...) {
        }
        Exclude(osCommitting);
        std::rethrow_exception(failure);
    }
    Exclude(osCommitting);
    // Apply's mkApplied mark empties only this object's log; this call also reaches the children
    // in overrides such as TMetaTable's. It runs before OnAfterCommit, so the handler meets
    // cleared logs.
    ClearChanges(false);
    if (repository && repository->OnAfterCommit)
        repository->OnAfterCommit(this);
}

void TMetaObject::Revert()
{
    Include(osReverting);
    const Finally done([this] { Exclude(osReverting); });
    // Has to come before Refresh: loading logs mkLoaded, which empties the log, and the old names
    // needed for undoing renames would be gone.
    ClearChanges(false);
    Refresh();
}

void TMetaObject::LogModification(TModifyKind kind)
{
    // mkLoaded passes although the object is loading at that moment, because it is the mark that
    // empties the log during DoLoad. Other kinds are ignored then, as they stem from reading and
    // not from an edit.
    if (kind != mkLoaded && IsLoading())
        return;
    // Set even when the log goes on to refuse the entry, so it tells the last mark received, not
    // the last one stored.
    m_lastModification = kind;
    // A log that was never made has nothing for these marks to empty.
    if (!m_modifyList && IsTransient(kind))
        return;
    ModifyList().Add(kind, m_name);
}

void TMetaObject::AddPendingSQL(const QString &sql)
{
    // The log refuses empty SQL, SQL it already holds, and all SQL while this object's own
    // creation is logged.
    ModifyList().Add(mkPendingSQL, sql);
}

void TMetaObject::DeleteModification(int index)
{
    if (m_modifyList && index >= 0 && index < m_modifyList->Count())
        m_modifyList->Delete(index);
}

TMetaCollection *TMetaObject::MetaCollection() const
{
    return dynamic_cast<TMetaCollection *>(Collection());
}

bool TMetaObject::IsLoading() const
{
    // Asks the object, its collection, its parents in turn and finally the repository. A field
    // made while its table loads is covered by the table's osLoading, although the field itself
    // has no flag set.
    if (InState(osLoading))
        return true;
    if (const TMetaCollection *collection = MetaCollection(); collection && collection->Loading())
        return true;
    if (const TMetaObject *parent = GetParentObject(); parent && parent->IsLoading())
        return true;
    const TMetaRepository *repository = GetRepository();
    return repository && repository->Loading();
}

TMetaObject *TMetaObject::GetParentObject() const
{
    const TMetaCollection *collection = MetaCollection();
    // Null when the collection belongs to something other than a TMetaObject, as for a database
    // listed in a repository. GetRepository relies on this to end its climb.
    return collection ? dynamic_cast<TMetaObject *>(collection->Owner().persistent()) : nullptr;
}

TMetaRepository *TMetaObject::GetRepository() const
{
    // Climbs, for example, from field to table to database, then takes the owner of the topmost
    // object's collection. An object outside a collection, or in one with another kind of owner,
    // yields null.
    const TMetaObject *top = this;
    while (const TMetaObject *parent = top->GetParentObject())
        top = parent;
    const TMetaCollection *collection = top->MetaCollection();
    return collection ? qobject_cast<TMetaRepository *>(collection->Owner().object()) : nullptr;
}

bool TMetaObject::IsModified() const
{
    return m_modifyList && m_modifyList->Count() > 0;
}

void TMetaObject::DoLoad()
{
    LogModification(mkLoaded);
}

void TMetaObject::Apply()
{
    LogModification(mkApplied);
}

void TMetaObject::Refresh()
{
    Load();
    LogModification(mkRefreshed);
}

void TMetaObject::ClearChanges(bool skip)
{
    if (skip || !m_modifyList)
        return;
    TModifyList &log = *m_modifyList;
    // Outside a revert the names stay as they are and just the log goes, which is what a
    // successful commit needs.
    if (!InState(osReverting)) {
        log.Clear();
        return;
    }
    // From the last entry back, so the name ends as it was before the first logged rename.
    for (int i = log.Count() - 1; i >= 0; --i) {
        // After A to B to C the log holds the old names A and B: B is restored first, then A. The
        // name is set directly, since SetName would log another rename into the list being
        // emptied.
        const TModifyItem &entry = log.Items(i);
        if (entry.Kind == mkRenamed && entry.Text != m_name)
            m_name = entry.Text;
        // The entry refers into the log, so its text has to be read before this deletion.
        log.Delete(i);
    }
}

// The name changes even when no entry is stored: a newly created object refuses renames until its
// creation has left the log, and a change from an empty name is refused as well.
void TMetaObject::SetName(const QString &name)
{
    if (name == m_name)
        return;
    LogModification(mkRenamed); // the entry keeps the old name
    m_name = name;
}

// ---- TMetaCollection ----

TMetaCollection::TMetaCollection(PublishedObject owner, ItemFactory itemClass)
    : TCollection(std::move(itemClass)), m_owner(owner)
{
}

// Searches linearly and returns the first match, or -1. CaseSensitive() decides whether "Orders"
// and "ORDERS" are the same name.
int TMetaCollection::IndexOfName(const QString &name) const
{
    const Qt::CaseSensitivity cs = CaseSensitive() ? Qt::CaseSensitive : Qt::CaseInsensitive;
    for (int i = 0; i < Count(); ++i)
        if (QString::compare(Items(i)->GetName(), name, cs) == 0)
            return i;
    return -1;
}

void TMetaCollection::Load()
{
    // While this is set, IsLoading is true for the items of this collection, so adding or naming
    // them here logs nothing.
    m_loading = true;
    const Finally done([this] { m_loading = false; });
    DoLoad();
}

void TMetaCollection::LoadNames()
{
    m_loading = true;
    const Finally done([this] { m_loading = false; });
    DoLoadNames();
}

void TMetaCollection::DeleteItem(int index, bool drop)
{
    // The mark must be set before Delete, because BeforeDestruction reads it as the item goes.
    // With drop true the parent may receive the DROP statement; with false the item merely leaves
    // memory.
    if (index >= 0 && index < Count())
        Items(index)->SetDrop(drop);
    Delete(index);
}

// ---- items ----

TMetaDatabase *TMetaItem::GetDatabase() const
{
    const auto *collection = dynamic_cast<const TMetaItemsCollection *>(Collection());
    return collection ? collection->GetDatabase() : nullptr;
}

TMetaDatabase *TMetaItemsCollection::GetDatabase() const
{
    // The owner is either the database itself or an item such as a table, which is asked in turn
    // through its own collection. Other owners, or none, give nullptr.
    TPersistent *owner = GetOwner();
    if (auto *database = dynamic_cast<TMetaDatabase *>(owner))
        return database;
    if (const auto *item = dynamic_cast<const TMetaItem *>(owner))
        return item->GetDatabase();
    return nullptr;
}

void TMetaField::Assign(const TPersistent *source)
{
    // The common part is copied first; the field's own values follow only if the source is a field
    // too. The other items' Assign methods work the same way.
    TMetaItem::Assign(source);
    if (const auto *other = dynamic_cast<const TMetaField *>(source)) {
        m_size = other->m_size;
        m_precision = other->m_precision;
        m_useDimension = other->m_useDimension;
    }
}

void TMetaIndex::Assign(const TPersistent *source)
{
    TMetaItem::Assign(source);
    if (const auto *other = dynamic_cast<const TMetaIndex *>(source))
        m_unique = other->m_unique;
}

void TMetaForeignKey::Assign(const TPersistent *source)
{
    TMetaItem::Assign(source);
    if (const auto *other = dynamic_cast<const TMetaForeignKey *>(source)) {
        m_fields.Assign(&other->m_fields);
        m_referenceTable = other->m_referenceTable;
        m_referenceFields.Assign(&other->m_referenceFields);
    }
}

void TMetaUDF::Assign(const TPersistent *source)
{
    TMetaItem::Assign(source);
    if (const auto *other = dynamic_cast<const TMetaUDF *>(source))
        m_libName = other->m_libName;
}

// ---- tables ----

TMetaTable::~TMetaTable() = default;

void TMetaTable::Assign(const TPersistent *source)
{
    TMetaItem::Assign(source);
    if (const auto *other = dynamic_cast<const TMetaTable *>(source)) {
        // Fields() and Indices() make missing collections on both sides, the source included, so
        // there is always a collection to copy from.
        Fields()->Assign(other->Fields());
        Indices()->Assign(other->Indices());
    }
}

TMetaFields *TMetaTable::Fields() const
{
    return MadeOnFirstUse(m_fields, this, &TMetaTable::CreateFields);
}

TMetaIndices *TMetaTable::Indices() const
{
    return MadeOnFirstUse(m_indices, this, &TMetaTable::CreateIndices);
}

std::unique_ptr<TMetaFields> TMetaTable::CreateFields()
{
    return std::make_unique<TMetaFields>(this);
}

std::unique_ptr<TMetaIndices> TMetaTable::CreateIndices()
{
    return std::make_unique<TMetaIndices>(this);
}

bool TMetaTable::IsModified() const
{
    // Uses the members and not Fields() and Indices(), so asking about changes creates no empty
    // collections.
    return AnyModified(m_fields.get()) || AnyModified(m_indices.get()) || TMetaItem::IsModified();
}

void TMetaTable::ClearChanges(bool skip)
{
    TMetaItem::ClearChanges(skip);
    if (skip)
        return;
    ClearModified(m_fields.get());
    ClearModified(m_indices.get());
}

QString TMetaTable::GetFieldList() const
{
    QStringList names;
    // Names are joined in collection order, such as "ID, NAME". The result is empty when the
    // fields were never made; nothing is loaded here.
    if (m_fields)
        for (int i = 0; i < m_fields->Count(); ++i)
            names << m_fields->GetItem(i)->GetName();
    return names.join(QStringLiteral(", "));
}

void TMetaTable::CopyDataFrom(TMetaTable *)
{
    throw EAbstractError();
}

TMetaField *TMetaTable::FindField(const QString &name) const
{
    // Looks only at the fields already in memory, so nullptr can also mean that the table has not
    // been loaded.
    return Fields()->FindByName(name);
}

void TMetaTable::DoLoad()
{
    // The base step empties the table's log before the fields and indices are read. Load keeps
    // osLoading set throughout, so the items made by these steps log no creation.
    TMetaItem::DoLoad();
    LoadFields();
    LoadIndices();
}

// ---- to-do items ----

void TToDoItem::Assign(const TPersistent *source)
{
    if (const auto *other = dynamic_cast<const TToDoItem *>(source)) {
        Priority = other->Priority;
        ObjectName = other->ObjectName;
        Action = other->Action;
        UserName = other->UserName;
        Category = other->Category;
        return;
    }
    TCollectionItem::Assign(source);
}

int TToDoItems::AddItem(const QString &action, const QString &objectName, const QString &userName,
                        const QString &category, qint16 priority)
{
    TToDoItem *item = Add();
    item->Action = action;
    item->ObjectName = objectName;
    item->UserName = userName;
    item->Category = category;
    item->Priority = priority;
    return item->Index();
}

// ---- databases ----

void SetLoginDialog(TLoginDialog dialog)
{
    InstalledLoginDialog() = std::move(dialog);
}

bool ShowLoginDialog(const QString &databaseName, QString &userName, QString &password)
{
    const TLoginDialog &dialog = InstalledLoginDialog();
    // With no dialog installed the answer is false, the same as a refusal, and both strings stay
    // unchanged.
    return dialog ? dialog(databaseName, userName, password) : false;
}

TMetaDatabase::~TMetaDatabase() = default;

void TMetaDatabase::Assign(const TPersistent *source)
{
    TMetaObject::Assign(source);
    const auto *other = dynamic_cast<const TMetaDatabase *>(source);
    if (!other)
        return;
    // Skipped when neither side has tables, which spares making two empty collections. If just one
    // side has them, the other's is created for the copy.
    if (m_tables || other->m_tables)
        Tables()->Assign(other->Tables());
    m_alias = other->m_alias;
    m_host = other->GetHost();
    m_login = other->GetLogin();
    m_password = other->GetPassword();
    m_loginPrompt = other->GetLoginPrompt();
    // Edited settings are asked for anew at the next connect.
    m_promptAnswered = false;
    m_promptPassword.clear();
}

bool TMetaDatabase::IsModified() const
{
    return AnyModified(m_tables.get()) || TMetaObject::IsModified();
}

void TMetaDatabase::ClearChanges(bool skip)
{
    TMetaObject::ClearChanges(skip);
    if (!skip)
        ClearModified(m_tables.get());
}

bool TMetaDatabase::Connect()
{
    m_connecting = true;
    const Finally done([this] { m_connecting = false; });
    return DoConnect();
}

bool TMetaDatabase::Disconnect()
{
    m_disconnecting = true;
    const Finally done([this] { m_disconnecting = false; });
    return DoDisconnect();
}

void TMetaDatabase::SetConnected(bool value)
{
    if (value == m_connected)
        return;
    m_connected = value;
    if (value)
        Connect();
    else
        Disconnect();
}

void TMetaDatabase::SetAlias(const QString &value)
{
    // This return also matters for the search below, which would find this database itself under
    // its unchanged alias and report a duplicate.
    if (value == m_alias)
        return;
    if (const auto *list = dynamic_cast<const TMetaDatabases *>(Collection()); list && list->IndexOfAlias(value) >= 0)
        throw Exception(QStringLiteral("Database with alias '%s' already exists").replace(QStringLiteral("%s"), value));
    m_alias = value;
}

void TMetaDatabase::ExecSQL(const QString &)
{
    // The base class cannot run SQL; a database class that can has to override this.
    throw EAbstractError();
}

void TMetaDatabase::ExecScript(const QString &)
{
    throw EAbstractError();
}

TMetaTables *TMetaDatabase::Tables() const
{
    return MadeOnFirstUse(m_tables, this, &TMetaDatabase::CreateTables);
}

std::unique_ptr<TMetaTables> TMetaDatabase::CreateTables()
{
    // Passing this as owner is what lets a table find its database, parent and repository later.
    return std::make_unique<TMetaTables>(this);
}

std::unique_ptr<TToDoItems> TMetaDatabase::CreateToDoItems()
{
    return std::make_unique<TToDoItems>();
}

TMetaTable *TMetaDatabase::FindTable(const QString &name, bool load)
{
    // Searches the tables already listed and does not fetch the list. With load set, the table
    // found is read again, including its fields and indices.
    TMetaTable *table = Tables()->FindByName(name);
    if (table && load)
        table->Load();
    return table;
}

TMetaTables *TMetaDatabase::GetTables(bool load)
{
    if (load)
        Tables()->Load();
    return Tables();
}

TMetaFields *TMetaDatabase::GetTableFields(const QString &tableName, bool load)
{
    return TableChildren(tableName, load, &TMetaTable::Fields);
}

TMetaIndices *TMetaDatabase::GetTableIndices(const QString &tableName, bool load)
{
    return TableChildren(tableName, load, &TMetaTable::Indices);
}

TMetaField *TMetaDatabase::FindField(const QString &tableName, const QString &fieldName, bool load)
{
    const TMetaFields *fields = GetTableFields(tableName, load);
    // The collection may be null, so it is tested before the search.
    return fields ? fields->FindByName(fieldName) : nullptr;
}

TMetaIndex *TMetaDatabase::FindIndex(const QString &tableName, const QString &indexName, bool load)
{
    const TMetaIndices *indices = GetTableIndices(tableName, load);
    return indices ? indices->FindByName(indexName) : nullptr;
}

void TMetaDatabase::GetTableNames(TStrings *list, bool refresh)
{
    if (!list)
        return;
    // Done before the caller's list is cleared: if reading the names throws, that list keeps its
    // old content.
    if (refresh)
        Tables()->LoadNames();
    list->Clear();
    if (m_tables)
        for (int i = 0; i < m_tables->Count(); ++i)
            list->Add(m_tables->GetItem(i)->GetName());
}

bool TMetaDatabase::DoConnect()
{
    // Without a login prompt there is nothing to ask, and the step succeeds at once.
    if (!GetLoginPrompt())
        return true;
    QString userName = GetLogin();
    QString password;
    // A refused dialog ends here, before the login or the prompt password is touched.
    if (!ShowLoginDialog(GetName(), userName, password))
        return false;
    SetLogin(userName);
    // The user chose to type the password each time: it serves this run's connections and never
    // reaches the registration (nor, through it, the password store).
    m_promptAnswered = true;
    m_promptPassword = password;
    UsePromptPassword(password);
    return true;
}

bool TMetaDatabase::DoDisconnect()
{
    // Uncommitted changes of the database are discarded. The HasModifyList test avoids creating a
    // log just to clear it.
    if (HasModifyList())
        ModifyList().Clear();
    // The tables only leave memory; this path sets no drop mark, so it asks for no DROP on the
    // server.
    if (m_tables)
        m_tables->Clear();
    return true;
}

void TMetaDatabase::DoLoad()
{
    TMetaObject::DoLoad();
    Tables()->Load();
}

TManagerDatabase::~TManagerDatabase() = default;

TToDoItems *TManagerDatabase::ToDoItems() const
{
    // The factory is a member of TMetaDatabase, so the owner is passed as that type to match the
    // member pointer.
    return MadeOnFirstUse(m_toDoItems, static_cast<const TMetaDatabase *>(this), &TManagerDatabase::CreateToDoItems);
}

void TManagerDatabase::Assign(const TPersistent *source)
{
    TMetaDatabase::Assign(source);
    const auto *other = dynamic_cast<const TManagerDatabase *>(source);
    if (!other)
        return;
    SQLLog = other->SQLLog;
    AutoConnect = other->AutoConnect;
    MetaLog = other->MetaLog;
    ImportDir = other->ImportDir;
    ExportDir = other->ExportDir;
    MetaLogFile = other->MetaLogFile;
    MetaDir = other->MetaDir;
    SQLLogFile = other->SQLLogFile;
    HTMLDir = other->HTMLDir;
    BackupDir = other->BackupDir;
    SetToDoItems(other->ToDoItems());
}

TMetaDatabase *TMetaDatabases::FindByAlias(const QString &alias) const
{
    const int i = IndexOfAlias(alias);
    return i < 0 ? nullptr : GetItem(i);
}

int TMetaDatabases::IndexOfAlias(const QString &alias) const
{
    // Aliases are compared exactly, including case, unlike names in a collection that is not case
    // sensitive.
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->Alias() == alias)
            return i;
    return -1;
}

int TMetaDatabases::GetConnectedCount() const
{
    int count = 0;
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->GetConnected())
            ++count;
    return count;
}

void TManagerDatabases::Assign(const TPersistent *source)
{
    TMetaDatabases::Assign(source);
    if (const auto *other = dynamic_cast<const TManagerDatabases *>(source))
        Encrypted = other->Encrypted;
}

// ---- repository ----

TMetaRepository::TMetaRepository(QObject *owner) : TRegStoringComponent(owner) {}

TMetaRepository::~TMetaRepository()
{
    // The databases go while the repository is still whole: freeing them may ask for it.
    m_databases.reset();
}

TMetaDatabases *TMetaRepository::Databases() const
{
    return MadeOnFirstUse(m_databases, this, &TMetaRepository::CreateDatabases);
}

std::unique_ptr<TMetaDatabases> TMetaRepository::CreateDatabases()
{
    return std::make_unique<TMetaDatabases>(this);
}

TMetaDatabase *TMetaRepository::AddDatabase()
{
    // Add constructs the database, whose AfterConstruction asks Adding() and then logs no
    // creation. A registered database therefore starts unmodified. The flag is cleared even if Add
    // throws, and the collection owns the result.
    m_adding = true;
    const Finally done([this] { m_adding = false; });
    return Databases()->Add();
}
