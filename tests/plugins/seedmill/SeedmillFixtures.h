#pragma once

#include "model/MySQLRepository.h"
#include "tests/model/MySQLFixtures.h"

namespace seedmillfixtures {

// A registration of the test server's database Name under Alias, not connected yet.
inline TMyDatabase *AddRegistration(TMyRepository &Repository, const QString &Alias, const QString &Name)
{
    TMyDatabase *database = Repository.AddDatabase();
    database->SetAlias(Alias);
    ConfigureRegistration(database, Name);
    return database;
}

} // namespace seedmillfixtures
