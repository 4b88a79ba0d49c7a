#pragma once

#include "tests/model/MySQLFixtures.h"

#include <QStringList>
#include <gtest/gtest.h>

// A registered database that presents the server version a test chooses (after connect, or without
// a server at all), so the texts of older servers can be checked.
class TVersionedDatabase : public TMyDatabase
{
public:
    using TMyDatabase::TMyDatabase;
    void SetVersion(int version) { OverrideServerVersion(version); }
};

// Registrations of TVersionedDatabase outside any repository.
struct VersionedDatabases {
    TMyDatabases list{PublishedObject{}, TCollection::ItemClass<TVersionedDatabase>()};
    TVersionedDatabase *Add(int version)
    {
        auto *db = static_cast<TVersionedDatabase *>(list.Add());
        db->ClearChanges(false);
        db->SetVersion(version);
        return db;
    }
};

// Every property of a column, one "name=value" text each, for comparing two loads.
inline QStringList Describe(const TMyField *f)
{
    const QString def = f->DefaultValue() == TMyField::NullDefault() ? QStringLiteral("<NULL>") : f->DefaultValue();
    return {
        QStringLiteral("name=") + f->GetName(),
        QStringLiteral("type=") + FieldTypeName(f->FieldType()),
        QStringLiteral("native=") + f->NativeType(),
        QStringLiteral("size=%1").arg(f->Size()),
        QStringLiteral("precision=%1").arg(f->Precision()),
        QStringLiteral("dimension=%1").arg(f->UseDimension()),
        QStringLiteral("flags=%1").arg(f->Flags().Bits()),
        QStringLiteral("default=") + def,
        QStringLiteral("expression=%1").arg(f->DefaultExpression()),
        QStringLiteral("values=") + f->Values(),
        QStringLiteral("charset=") + f->Charset(),
        QStringLiteral("collation=") + f->Collation(),
        QStringLiteral("comment=") + f->Comment(),
        QStringLiteral("onupdate=") + f->OnUpdate(),
        QStringLiteral("generation=") + f->Generation() + QLatin1Char(' ') + f->GenerationKind(),
        QStringLiteral("invisible=%1").arg(f->Invisible()),
        QStringLiteral("kept=") + f->TypeAttributes() + QLatin1Char('|') + f->ServerAttributes(),
    };
}

// The entries of two descriptions that differ ("was -> now").
inline QStringList Differences(const QStringList &before, const QStringList &after)
{
    QStringList out;
    for (int i = 0; i < std::max(before.size(), after.size()); ++i)
        if (before.value(i) != after.value(i))
            out << before.value(i) + QStringLiteral(" -> ") + after.value(i);
    return out;
}

// A registration of the fixture's database, connected.
class ServerSchemaTest : public ::testing::Test
{
protected:
    ServerSchemaTest()
    {
        database = repository.AddDatabase();
        database->SetAlias(QStringLiteral("schema"));
        ConfigureRegistration(database, db.name());
    }
    void SetUp() override { ASSERT_TRUE(database->Connect()); }

    // The table loaded in full from the server (the whole table list is reloaded first).
    TMyTable *Loaded(const QString &name)
    {
        database->GetTables(true);
        TMyTable *table = database->FindTable(name, false);
        EXPECT_NE(table, nullptr) << name.toStdString();
        return table;
    }
    // The server's CREATE TABLE text of a table (of the fixture's database, or of another one).
    QString CreateText(const QString &table) { return CreateTextIn(db, table); }
    static QString CreateTextIn(tidewell::test::TestDatabase &in, const QString &table)
    {
        MYSQL *h = in.handle();
        const QByteArray sql = QStringLiteral("SHOW CREATE TABLE `%1`").arg(QString(table).replace("`", "``")).toUtf8();
        if (mysql_real_query(h, sql.constData(), static_cast<unsigned long>(sql.size())) != 0) {
            ADD_FAILURE() << mysql_error(h);
            return QString();
        }
        MYSQL_RES *res = mysql_store_result(h);
        MYSQL_ROW row = res ? mysql_fetch_row(res) : nullptr;
        const QString text = row ? QString::fromUtf8(row[1]) : QString();
        if (res)
            mysql_free_result(res);
        return text;
    }

    tidewell::test::TestDatabase db;
    TMyRepository repository;
    TMyDatabase *database = nullptr;
};

// Rows written into mysql.func for one test and removed after it.
class FunctionRows
{
public:
    explicit FunctionRows(tidewell::test::TestDatabase &db) : m_db(db) {}
    FunctionRows(const FunctionRows &) = delete;
    FunctionRows &operator=(const FunctionRows &) = delete;

    QString Add(const QString &suffix, int ret, const char *library, const char *type)
    {
        m_rows.push_back(std::make_unique<tidewell::test::StandInFunction>(m_db, m_db.name() + suffix, ret, QString::fromLatin1(library),
                                                                            QString::fromLatin1(type)));
        return m_rows.back()->name();
    }

private:
    tidewell::test::TestDatabase &m_db;
    std::vector<std::unique_ptr<tidewell::test::StandInFunction>> m_rows;
};
