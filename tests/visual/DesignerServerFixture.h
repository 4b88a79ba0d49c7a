#pragma once

// A registered database on the test server with the designer's schema adapter over it.
#include "tests/model/MySQLFixtures.h"

#include "visual/designer/VQDSchema.h"

#include <memory>

struct ServerDiagram {
    tidewell::test::TestDatabase server;
    TMyDatabases list{PublishedObject{}};
    TMyDatabase *db = nullptr;
    std::unique_ptr<TvQDMySQLSchema> schema;

    // Connects the registration and loads the table list.
    bool Connect()
    {
        db = list.Add();
        ConfigureRegistration(db, server.name());
        if (!db->Connect())
            return false;
        db->GetTables(true);
        schema = std::make_unique<TvQDMySQLSchema>(db);
        return true;
    }
};
