#include "model/ReorderTableFields.h"

#include "model/MySQLLoading.h"

#include "model/MySQLCreateText.h"
#include "model/MySQLDatabase.h"
#include "model/MySQLLoading.h"
#include "model/MySQLTables.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <vector>

namespace {

// The columns in their new order: the listed ones, in list order, on the places the listed ones
// held; the others where they are.
QList<TMyField *> NewOrder(const TMyTable &table, const TStrings &names)
{
    const TMyFields *fields = table.Fields();
    QList<TMyField *> order;
    for (int i = 0; i < fields->Count(); ++i)
        order << fields->GetItem(i);
    QList<TMyField *> listed;
    QSet<const TMyField *> named;
    for (int i = 0; i < names.Count(); ++i) {
        TMyField *field = fields->FindByName(names[i]);
        if (field && !named.contains(field)) {
            named.insert(field);
            listed << field;
        }
    }
    qsizetype next = 0;
    for (TMyField *&field : order)
        if (named.contains(field))
            field = listed.at(next++);
    return order;
}

// The columns that need not move: a longest run of the present order that the new order keeps in
// sequence. The others are moved around them.
QSet<const TMyField *> Staying(const TMyFields &fields, const QList<TMyField *> &order)
{
    QHash<const TMyField *, int> place;
    for (int i = 0; i < order.size(); ++i)
        place.insert(order.at(i), i);
    const int n = fields.Count();
    std::vector<int> target(size_t(n), 0);
    for (int i = 0; i < n; ++i)
        target[size_t(i)] = place.value(fields.GetItem(i));
    // tails[k]: the column ending the increasing run of length k + 1 with the smallest new place.
    std::vector<int> tails;
    std::vector<int> previous(size_t(n), -1);
    for (int i = 0; i < n; ++i) {
        const auto at = std::lower_bound(tails.begin(), tails.end(), target[size_t(i)],
                                         [&target](int column, int value) { return target[size_t(column)] < value; });
        if (at != tails.begin())
            previous[size_t(i)] = *(at - 1);
        if (at == tails.end())
            tails.push_back(i);
        else
            *at = i;
    }
    QSet<const TMyField *> staying;
    for (int i = tails.empty() ? -1 : tails.back(); i >= 0; i = previous[size_t(i)])
        staying.insert(fields.GetItem(i));
    return staying;
}

void PutInOrder(const QList<TMyField *> &order)
{
    for (int i = 0; i < order.size(); ++i)
        order.at(i)->SetIndex(i);
}

// Puts the columns back in an order kept by their IDs, when the collection still holds exactly
// those columns (a reload may have replaced some of them by copies).
void RestoreOrder(TMyFields &fields, const QList<int> &ids)
{
    QHash<int, TMyField *> live;
    for (int i = 0; i < fields.Count(); ++i)
        live.insert(fields.GetItem(i)->ID(), fields.GetItem(i));
    QList<TMyField *> order;
    for (const int id : ids) {
        TMyField *field = live.value(id);
        if (!field)
            return;
        order << field;
    }
    if (order.size() == fields.Count())
        PutInOrder(order);
}

// The definition of each column in a CREATE TABLE text as the server writes it, by folded name.
QHash<QString, QString> ServerDefinitions(const QString &createText)
{
    QHash<QString, QString> out;
    for (const TMyCreateColumn &column : ParseCreateText(createText).Columns)
        if (!column.Definition.isEmpty())
            out.insert(column.Name.toCaseFolded(), column.Definition);
    return out;
}

int PendingEntry(const TMetaObject &object, const QString &sql)
{
    if (!object.HasModifyList())
        return -1;
    const TModifyList &log = object.ModifyList();
    for (int i = 0; i < log.Count(); ++i)
        if (log.Items(i).Kind == mkPendingSQL && log.Items(i).Text == sql)
            return i;
    return -1;
}

} // namespace

QString ReorderTableFieldsSQL(const TMyTable *table, const TStrings &names)
{
    if (!table)
        return QString();
    const TMyDatabase *db = table->MyDatabase();
    const QList<TMyField *> order = NewOrder(*table, names);
    const QSet<const TMyField *> staying = Staying(*table->Fields(), order);
    const QHash<QString, QString> server = ServerDefinitions(table->CreateStatement());
    // The server takes the moved columns out and puts them back one by one in clause order, so each
    // clause names a predecessor that is already in place: the clauses follow the new order.
    QStringList clauses;
    for (int i = 0; i < order.size(); ++i) {
        if (staying.contains(order.at(i)))
            continue;
        const TMyField *field = order.at(i);
        // The server's own definition where its CREATE text was read: nothing of the column may
        // change on the way. Otherwise the model's, without inline keys (they stay with the
        // table's indices and would be declared a second time).
        const QString definition = server.value(field->GetName().toCaseFolded());
        clauses << QStringLiteral("MODIFY COLUMN ")
                       + (definition.isEmpty() ? field->GetDefinition(false, false)
                                               : QuoteName(field->GetName(), db) + QLatin1Char(' ') + definition)
                       + (i == 0 ? QStringLiteral(" FIRST")
                                 : QStringLiteral(" AFTER ") + QuoteName(order.at(i - 1)->GetName(), db));
    }
    if (clauses.isEmpty())
        return QString();
    return PendingTableAlter(table, clauses.join(QStringLiteral(", ")));
}

void ReorderTableFields(TMyTable *table, const TStrings *names)
{
    if (!table || !names || !table->Collection() || !table->MyDatabase())
        return;
    // What the model has pending reaches the server first: the statement names the columns as the
    // model does, and a column renamed in the model is known to the server by its old name until then.
    if (table->IsModified()) {
        table->Commit();
        if (table->IsModified())
            return; // the commit was refused
    }
    // The columns' definitions as the server has them now.
    table->LoadCreateStatement();
    const QString sql = ReorderTableFieldsSQL(table, *names);
    if (sql.isEmpty())
        return;
    TMyFields &fields = *table->Fields();
    QList<int> before;
    for (int i = 0; i < fields.Count(); ++i)
        before << fields.GetItem(i)->ID();
    const QList<TMyField *> after = NewOrder(*table, *names);

    // The model takes the new order first, so the commit's events see the table as it will be.
    PutInOrder(after);
    table->AddPendingSQL(sql);
    try {
        table->Commit();
    } catch (...) {
        // The table was reverted, and reloaded in the server's order unless the reload failed too.
        RestoreOrder(fields, before);
        throw;
    }
    if (const int entry = PendingEntry(*table, sql); entry >= 0) {
        // Refused before it ran: the statement must not go out with a later commit.
        table->DeleteModification(entry);
        RestoreOrder(fields, before);
        return;
    }
    table->LoadCreateStatement();
}
