#pragma once

#include "model/MySQLRepository.h"
#include "shell/OptClasses.h"
#include "shell/CommonFuncs.h"
#include "sql/DataFm.h"
#include "tests/model/MySQLFixtures.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace dataviewfixtures {

// The grid, table and tool settings a data view reads, put back after each test.
class GridSettingsScope
{
public:
    GridSettingsScope()
        : m_limit(s().GetLimitRecords()), m_selectAll(s().GetSelectAll()), m_noCount(s().GetDoNotRecCount()),
          m_shared(s().GetSharedConnection()), m_store(s().GetStoreResult()), m_params(s().GetAllowParams())
    {
        s().SetLimitRecords(1000);
        s().SetSelectAll(false);
        s().SetDoNotRecCount(false);
        s().SetSharedConnection(false);
        s().SetStoreResult(true);
        s().SetAllowParams(false);
    }
    ~GridSettingsScope()
    {
        s().SetLimitRecords(m_limit);
        s().SetSelectAll(m_selectAll);
        s().SetDoNotRecCount(m_noCount);
        s().SetSharedConnection(m_shared);
        s().SetStoreResult(m_store);
        s().SetAllowParams(m_params);
    }
    static TAppSettings &s() { return AppSettings(); }

private:
    int m_limit;
    bool m_selectAll, m_noCount, m_shared, m_store, m_params;
};

// A registered, connected database of the test server and a data view on it, freed by the test's
// end.
class DataViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        database = repository.AddDatabase();
        database->SetAlias(QStringLiteral("view"));
        ConfigureRegistration(database, db.name());
        ASSERT_TRUE(database->Connect());
    }
    void TearDown() override
    {
        if (frame)
            FreeDataFrame(frame);
        database->Disconnect();
    }

    TDataFrame *MakeFrame(bool limitRows = true)
    {
        CreateDataFrame(frame, nullptr, nullptr, limitRows, database);
        return frame;
    }

    // A table of count rows: id 1..count, a text, a date and a number that is NULL on every
    // tenth row.
    void MakeTable(const QString &name, int count)
    {
        db.exec(QStringLiteral("CREATE TABLE `%1` (id INT PRIMARY KEY, name VARCHAR(40), born DATE, score DOUBLE) "
                               "ENGINE=InnoDB")
                    .arg(name));
        if (count > 0)
            db.exec(QStringLiteral("INSERT INTO `%1` SELECT seq, CONCAT('row ', seq), '2020-01-01' + INTERVAL seq DAY, "
                                   "IF(seq MOD 10 = 0, NULL, seq / 4) FROM seq_1_to_%2")
                        .arg(name)
                        .arg(count));
    }

    GridSettingsScope settings;
    tidewell::test::TestDatabase db;
    TMyRepository repository;
    TMyDatabase *database = nullptr;
    TDataFrame *frame = nullptr;
};

} // namespace dataviewfixtures
