/*
 * Changes flow one way and loads the other. Edits gather in an object's change log, LogSQL turns
 * the log into text, and Apply or ExecSQL appends that text to the fake server's executed list.
 * Loading refills a collection from one of the server's string lists. Both directions reach the
 * server through the single static pointer behind FakeServer::Current, so a test has to point it
 * at a live FakeServer before it applies, loads or runs SQL.
 */
#pragma once

// Small concrete schema classes over a fake server: they build SQL from their change logs the way
// the server classes do, "run" it by recording it, and load their children from fixed lists.

#include "model/BaseMeta.h"

#include <QObject>
#include <QStringList>

class EFakeServerError : public Exception
{
public:
    using Exception::Exception;
};

struct FakeServer {
    QStringList tables;
    QStringList fields;
    QStringList executed;     // statements applied, in order
    QString refusal;          // when set, Apply raises it
    QString loadFailure;      // when set, a single object's reload raises it
    int loads = 0;            // reloads of single objects
    bool sawCommitting = false;

    // Returns the pointer by reference, so a test installs its server by assigning to Current().
    // It starts out null, the code here dereferences it unchecked, and it owns nothing: the server
    // has to outlive its use.
    static FakeServer *&Current()
    {
        static FakeServer *server = nullptr;
        return server;
    }
};

// One statement per log entry, joined by CRLF.
inline QString LogSQL(const TMetaObject &object)
{
    QStringList out;
    const TModifyList &log = object.ModifyList();
    for (int i = 0; i < log.Count(); ++i) {
        const TModifyItem &entry = log.Items(i);
        switch (entry.Kind) {
        case mkCreated:
            out << QStringLiteral("CREATE ") + object.GetName();
            break;
        case mkDropped:
            out << QStringLiteral("DROP ") + entry.Text;
            break;
        // The entry supplies the name before TO and the object its present name. Entries a and b
        // on an object now called c therefore give RENAME a TO c and RENAME b TO c.
        case mkRenamed:
            out << QStringLiteral("RENAME ") + entry.Text + QStringLiteral(" TO ") + object.GetName();
            break;
        case mkChanged:
            out << QStringLiteral("ALTER ") + entry.Text;
            break;
        case mkPendingSQL:
            out << entry.Text;
            break;
        default:
            break;
        }
    }
    return out.join(QStringLiteral("\r\n"));
}

template <class Base>
class TTestObject : public Base
{
public:
    using Base::Base;
    QString GetAlterSQL() const override { return LogSQL(*this); }
    void Apply() override
    {
        FakeServer &server = *FakeServer::Current();
        // Noted before the refusal check, so a test can read the state even when the apply throws.
        server.sawCommitting = this->InState(osCommitting);
        if (!server.refusal.isEmpty())
            throw EFakeServerError(server.refusal);
        // Reached only when nothing was refused: a refused apply leaves executed as it was and
        // skips Base::Apply.
        server.executed << GetAlterSQL();
        Base::Apply();
    }

protected:
    void DoLoad() override
    {
        FakeServer &server = *FakeServer::Current();
        // Counted before the failure check, so a reload that fails is counted too.
        ++server.loads;
        if (!server.loadFailure.isEmpty())
            throw EFakeServerError(server.loadFailure);
        Base::DoLoad();
    }
};

// A collection that loads the names of a fake server list; its case rule can be switched.
template <class Base, class Item>
class TTestCollection : public Base
{
public:
    // The list is a pointer to a member, resolved against the current server at load time, so a
    // name added to the server's list shows up at the next load.
    TTestCollection(PublishedObject owner, QStringList FakeServer::*list)
        : Base(owner, TCollection::ItemClass<Item>()), m_list(list) {}
    bool caseInsensitive = false;
    bool CaseSensitive() const override { return !caseInsensitive; }

protected:
    void DoLoad() override
    {
        // Without this a second load would append the names again.
        this->Clear();
        for (const QString &name : FakeServer::Current()->*m_list)
            this->Add()->SetName(name);
    }
    void DoLoadNames() override { DoLoad(); }

private:
    QStringList FakeServer::*m_list;
};

using TTestField = TTestObject<TMetaField>;
using TTestIndex = TTestObject<TMetaIndex>;
using TTestFields = TTestCollection<TMetaFields, TTestField>;
using TTestIndices = TTestCollection<TMetaIndices, TTestIndex>;

class TTestTable : public TTestObject<TMetaTable>
{
public:
    using TTestObject::TTestObject;
    // The cast holds because CreateFields below makes a TTestFields.
    TTestFields *TestFields() const { return static_cast<TTestFields *>(Fields()); }

protected:
    std::unique_ptr<TMetaFields> CreateFields() override
    {
        return std::make_unique<TTestFields>(this, &FakeServer::fields);
    }
    std::unique_ptr<TMetaIndices> CreateIndices() override
    {
        // Indices are filled from the fields list as well, so a field name also yields an index of
        // that name.
        return std::make_unique<TTestIndices>(this, &FakeServer::fields);
    }
};

using TTestTables = TTestCollection<TMetaTables, TTestTable>;

class TTestDatabase : public TTestObject<TManagerDatabase>
{
public:
    using TTestObject::TTestObject;
    TTestTables *TestTables() const { return static_cast<TTestTables *>(Tables()); }

    // Goes straight to the record: a refusal set on the server is checked in Apply, not here.
    void ExecSQL(const QString &sql) override { FakeServer::Current()->executed << sql; }

protected:
    std::unique_ptr<TMetaTables> CreateTables() override
    {
        return std::make_unique<TTestTables>(this, &FakeServer::tables);
    }
};

// The registration list publishes Encrypted, as the server-specific list does.
class TTestDatabases : public TManagerDatabases
{
    Q_GADGET
    TW_GADGET
    Q_PROPERTY(bool Encrypted MEMBER Encrypted)
public:
    explicit TTestDatabases(PublishedObject owner) : TManagerDatabases(owner, ItemClass<TTestDatabase>()) {}
    TTestDatabase *Database(int index) const { return static_cast<TTestDatabase *>(GetItem(index)); }
};

class TTestRepository : public TMetaRepository
{
    Q_OBJECT
public:
    using TMetaRepository::TMetaRepository;
    TTestDatabases *TestDatabases() const { return static_cast<TTestDatabases *>(Databases()); }
    TTestDatabase *AddTestDatabase() { return static_cast<TTestDatabase *>(AddDatabase()); }

protected:
    std::unique_ptr<TMetaDatabases> CreateDatabases() override { return std::make_unique<TTestDatabases>(this); }
};
