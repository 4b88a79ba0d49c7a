#pragma once

// The user-defined functions of a MySQL server as a database sees them: read from the server's
// table mysql.func, created with CREATE [AGGREGATE] FUNCTION ... SONAME and removed with DROP
// FUNCTION. The server cannot alter a function, so every change is a drop followed by a create.

#include "model/BaseMeta.h"

#include <QObject>

class TMyDatabase;

namespace MyUDFTypes {
Q_NAMESPACE

// The result type; the ordinals are the values of the column "ret" of mysql.func (3, a row result,
// has no name a function can be created with).
enum TMyUDFResType : quint8 { myrtString = 0, myrtReal = 1, myrtInteger = 2, myrtDecimal = 4 };
Q_ENUM_NS(TMyUDFResType)
} // namespace MyUDFTypes

using MyUDFTypes::TMyUDFResType;
using enum MyUDFTypes::TMyUDFResType;

// One row of mysql.func, as text.
struct TMyUDFRow {
    QString Name;
    QString Library; // "dl"
    QString Type;    // "function" or "aggregate"
    QString Ret;
};

class TMyUDF : public TMetaUDF
{
    Q_GADGET
    TW_GADGET
    Q_PROPERTY(bool Aggregate READ Aggregate WRITE SetAggregate)
    Q_PROPERTY(MyUDFTypes::TMyUDFResType Returns READ Returns WRITE SetReturns)
    Q_PROPERTY(QString LibName READ LibName WRITE SetLibName)
public:
    using TMetaUDF::TMetaUDF;

    // Aggregate and Returns of another function, then the name and the library; nothing is logged.
    void Assign(const TPersistent *source) override;
    // "CREATE [AGGREGATE] FUNCTION <name> RETURNS <type> SONAME '<library>';"
    QString GetCreateSQL() const override;
    // The statements of the change log in log order, one entry per line: CREATE for a new
    // function, DROP for a dropped one, DROP and CREATE for a renamed or changed one.
    QString GetAlterSQL() const override;
    // Runs the change log. A function the server has just created (also anew, by a rename or a
    // change) leaves no other item of its name in the list: the server refuses a CREATE while one
    // exists, so such an item stood for a function dropped elsewhere.
    void Apply() override;
    // After a refused commit: a function the server does not list stays one to create.
    void Refresh() override;

    bool Aggregate() const { return m_aggregate; }
    void SetAggregate(bool value) { ChangeProperty(m_aggregate, value); }
    TMyUDFResType Returns() const { return m_returns; }
    void SetReturns(TMyUDFResType value) { ChangeProperty(m_returns, value); }
    // "STRING", "REAL", "INTEGER", "DECIMAL"; empty for any other stored value.
    QString GetReturnsText() const;

    TMyDatabase *MyDatabase() const;
    // A row of mysql.func into the library, the kind and the result type (through the setters).
    void ReadRow(const TMyUDFRow &row);

protected:
    // The function's own row of mysql.func, when the server has that table; then mkLoaded.
    void DoLoad() override;

private:
    enum class Listing : quint8 { Unknown, Listed, Missing };

    QString CreateStatement(const TMyDatabase *db) const;
    QString DropStatement(const QString &name, const TMyDatabase *db) const;
    void forgetNamesakes();

    bool m_aggregate = false;
    TMyUDFResType m_returns = myrtString;
    // What the last load found on the server.
    Listing m_listing = Listing::Unknown;
};

// The functions of a database, in the order of mysql.func.
class TMyUDFs : public TMetaUDFs
{
    Q_GADGET
    TW_GADGET
public:
    explicit TMyUDFs(PublishedObject owner, ItemFactory itemClass = ItemClass<TMyUDF>())
        : TMetaUDFs(owner, std::move(itemClass)) {}

    TMyUDF *Add() { return static_cast<TMyUDF *>(TCollection::Add()); }
    TMyUDF *Insert(int index) { return static_cast<TMyUDF *>(TCollection::Insert(index)); }
    TMyUDF *Items(int index) const { return static_cast<TMyUDF *>(TCollection::Items(index)); }
    TMyUDF *GetItem(int index) const { return Items(index); }
    TMyUDF *FindByName(const QString &name) const { return FindByNameAs<TMyUDF>(name); }
    TMyDatabase *MyDatabase() const;

protected:
    void DoLoad() override { LoadUDFs(false); }
    void DoLoadNames() override { LoadUDFs(true); }

private:
    // Only on a connected database. Without mysql.func the functions stay as they are.
    void LoadUDFs(bool namesOnly);
};
