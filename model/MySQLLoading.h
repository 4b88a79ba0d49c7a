#pragma once

// What the MySQL schema objects share: the connection handling around a load, the merge of a
// server listing into a collection, and the road of an object's ALTER text to the server.

#include "model/BaseMeta.h"
#include "model/SessionScope.h"
#include "platform/db/DbQuery.h"

#include <QHash>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>

class TMyDatabase;
class TMyField;
class TMyTable;
class DbSession;

// Runs an object's ALTER text as one script on its database (Apply); nothing without a database
// or for an empty text.
void RunAlterScript(TMyDatabase *db, const QString &script);

// "ALTER TABLE `name` clauses;": one statement of a table's alteration. The server's ALTER TABLE
// makes every unique key of hashes a B-tree again where a B-tree can hold it, so the statement
// drops and adds anew each such key that the change leaves alone. Changed is the column whose
// change (with its rename) the statement carries.
QString TableAlterStatement(const TMyTable *table, const QString &clauses, const TMyField *changed = nullptr);
// The statement without those keys, for the table's log to keep (a drop): the table states them
// when it sends the statement.
QString PendingTableAlter(const TMyTable *table, const QString &clauses);
// After the server renamed columns (every column of the table's log, or only changed): the index
// parts name them by their new names.
void FollowRenamedColumns(TMyTable *table, const TMyField *changed = nullptr);

// Around one load: the database's connection and session are opened for the load when they are
// not (and closed again at its end, also after a failure); when KeepAlive is set the server is
// pinged first. Loads nest (a table's load reads its columns): only the outermost pings, and it
// ends the session's transaction at its end, so no metadata lock of the tables read outlives it,
// unless rows changed in that transaction (a data view's posted rows): a load never commits them.
class TMyLoadScope
{
public:
    // ping false: this load does without the keep-alive ping.
    explicit TMyLoadScope(TMyDatabase &db, bool ping = true);
    ~TMyLoadScope();
    TMyLoadScope(const TMyLoadScope &) = delete;
    TMyLoadScope &operator=(const TMyLoadScope &) = delete;

    DbSession &Session() const;

private:
    TMyDatabase &m_db;
    bool m_outer = false;
    std::optional<TConnectScope> m_connection;
    std::optional<TConnectScope> m_session;
};

// A number of a listing's text: an empty text or one that is no integer gives 0.
qint64 ListingInteger(const QString &text);

// Keeps a collection inside its update bracket for a scope, also when the scope ends by an exception.
class TUpdateScope
{
public:
    explicit TUpdateScope(TCollection &collection) : m_collection(collection) { collection.BeginUpdate(); }
    ~TUpdateScope() { m_collection.EndUpdate(); }
    TUpdateScope(const TUpdateScope &) = delete;
    TUpdateScope &operator=(const TUpdateScope &) = delete;

private:
    TCollection &m_collection;
};

// Every row of the listing an opened query stands on, each read by one Reader made on the query
// (with the further arguments) while it stands on the first row.
template <class Reader, class... Args>
auto ReadListing(DbQuery &query, const Args &...args)
{
    QList<decltype(std::declval<const Reader &>().Read())> rows;
    if (!query.Eof()) {
        const Reader reader(query, args...);
        for (; !query.Eof(); query.Next())
            rows << reader.Read();
    }
    return rows;
}

// Runs the collection's full load with a listing another loader read standing in for its own
// statement: given points at the listing while the load runs.
template <class Listing>
void LoadFromGiven(TMetaCollection &collection, const Listing *&given, const Listing &listing)
{
    given = &listing;
    try {
        collection.Load();
    } catch (...) {
        given = nullptr;
        throw;
    }
    given = nullptr;
}

// The statements of a child object's change log (an index, a foreign key), in log order, joined by
// CRLF. A creation gives add(), a drop drop(its name). The server cannot alter such an object in
// place: the first rename or change gives replace(the name the server knows), which carries every
// later change too. Pending statements stand as they are.
QString ChildAlterSQL(const TModifyList &log, const std::function<QString()> &add,
                      const std::function<QString(const QString &)> &drop,
                      const std::function<QString(const QString &)> &replace);

// Merges a listing read in server order into a collection: the item for the listing's P-th name
// ends at position P. An item of that name found elsewhere is replaced there by a copy (Assign) and
// deleted without drop; a missing one is made and named. Names are found by the collection's case
// rule, through a hash rather than a scan per row.
template <class Item>
class TListingMerge
{
public:
    explicit TListingMerge(TMetaCollection &collection) : m_collection(collection)
    {
        m_names.reserve(collection.Count());
        // From the last, so that of two names that match the first one wins.
        for (int i = collection.Count() - 1; i >= 0; --i)
            m_names.insert(Key(collection.Items(i)->GetName()), static_cast<Item *>(collection.Items(i)));
    }

    Item *Take(int position, const QString &name)
    {
        const QString key = Key(name);
        Item *found = m_names.value(key);
        if (found && position < m_collection.Count() && m_collection.Items(position) == found)
            return found;
        auto *item = static_cast<Item *>(m_collection.Insert(position));
        if (found) {
            item->Assign(found);
            m_collection.DeleteItem(found->Index(), false);
        } else {
            item->SetName(name);
        }
        m_names.insert(key, item);
        return item;
    }

    // Deletes, without drop, the items from the position on.
    void DropFrom(int position)
    {
        while (m_collection.Count() > position)
            m_collection.DeleteItem(m_collection.Count() - 1, false);
    }

private:
    QString Key(const QString &name) const { return m_collection.CaseSensitive() ? name : name.toCaseFolded(); }

    TMetaCollection &m_collection;
    QHash<QString, Item *> m_names;
};

// Puts a collection's items in the order of a listing's names, inside its update bracket: each
// taken at its position (TListingMerge) and handed to read with the position, the items the
// listing no longer has deleted without drop.
template <class Item, class Read>
void MergeListing(TMetaCollection &collection, const QStringList &names, Read read)
{
    const TUpdateScope update(collection);
    TListingMerge<Item> merge(collection);
    for (int p = 0; p < names.size(); ++p)
        read(merge.Take(p, names.at(p)), p);
    merge.DropFrom(int(names.size()));
}
