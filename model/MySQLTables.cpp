#include "model/MySQLTables.h"

#include "model/MySQLDatabase.h"
#include "model/MySQLLoading.h"
#include "platform/db/DbQuery.h"

TMyDatabase *TMyTable::MyDatabase() const
{
    return dynamic_cast<TMyDatabase *>(GetDatabase());
}

std::unique_ptr<TMetaFields> TMyTable::CreateFields()
{
    return std::make_unique<TMyFields>(this);
}

TMyDatabase *TMyTables::MyDatabase() const
{
    return dynamic_cast<TMyDatabase *>(GetDatabase());
}

bool TMyTables::CaseSensitive() const
{
    const TMyDatabase *db = MyDatabase();
    if (db && db->LowerCaseNames())
        return false;
    return !CaseInsensitive;
}

void TMyTables::LoadTables(bool namesOnly)
{
    TMyDatabase *db = MyDatabase();
    if (!db || !db->GetConnected())
        return;
    const TMyLoadScope scope(*db);
    QStringList names;
    {
        DbQuery query(&scope.Session());
        for (query.Open(QStringLiteral("SHOW TABLES;")); !query.Eof(); query.Next())
            names << query.AsString(0);
    }
    BeginUpdate();
    try {
        TListingMerge<TMyTable> merge(*this);
        for (int p = 0; p < names.size(); ++p) {
            TMyTable *table = merge.Take(p, names.at(p));
            if (!namesOnly)
                table->LoadFields();
        }
        merge.DropFrom(int(names.size()));
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}
