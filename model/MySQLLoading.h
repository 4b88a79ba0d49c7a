#pragma once

// What the MySQL schema objects share: the connection handling around a load, the merge of a
// server listing into a collection, and the road of an object's ALTER text to the server.

#include "model/BaseMeta.h"
#include "model/SessionScope.h"

#include <QHash>
#include <optional>

class TMyDatabase;
class DbSession;

// Runs an object's ALTER text as one script on its database (Apply); nothing without a database
// or for an empty text.
void RunAlterScript(TMyDatabase *db, const QString &script);

// Around one load: the database's connection and session are opened for the load when they are
// not (and closed again at its end, also after a failure); when KeepAlive is set the server is
// pinged first. Loads nest (a table's load reads its columns): only the outermost pings, and it
// ends the session's transaction at its end, so no metadata lock of the tables read outlives it.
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
