#pragma once

#include "platform/db/DbConnection.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbSession.h"
#include "tests/support/DbTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

// A fresh database on the test server and a connection to it.
class DbFixture : public ::testing::Test
{
protected:
    DbFixture() { tidewell::test::ConfigureConnection(connection, db.name()); }

    // The first column of the first row, read through the layer.
    static QString Scalar(DbSession &session, const QString &sql)
    {
        DbQuery q(&session);
        q.Open(sql);
        return q.Eof() ? QString() : q.AsString(0);
    }

    tidewell::test::TestDatabase db;
    DbConnection connection;
};
