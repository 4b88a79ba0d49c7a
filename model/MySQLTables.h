#pragma once

// The tables of a registered MySQL database with their columns.

#include "model/BaseMeta.h"
#include "model/MySQLFields.h"
#include "model/MySQLHelpers.h"

class TMyDatabase;

// A table: its columns are TMyFields.
class TMyTable : public TMetaTable
{
    Q_GADGET
    TW_GADGET
    Q_PROPERTY(TMyFields *Fields READ Fields)
public:
    using TMetaTable::TMetaTable;

    TMyFields *Fields() const { return static_cast<TMyFields *>(TMetaTable::Fields()); }
    TMyField *FindField(const QString &name) const { return Fields()->FindByName(name); }
    TMyDatabase *MyDatabase() const;

protected:
    std::unique_ptr<TMetaFields> CreateFields() override;
};

// The tables of a database, listed by SHOW TABLES.
class TMyTables : public TMetaTables
{
    Q_GADGET
    TW_GADGET
public:
    explicit TMyTables(PublishedObject owner, ItemFactory itemClass = ItemClass<TMyTable>())
        : TMetaTables(owner, std::move(itemClass)) {}

    // False when the server compares table names without case.
    bool CaseSensitive() const override;
    TMyTable *Add() { return static_cast<TMyTable *>(TCollection::Add()); }
    TMyTable *GetItem(int index) const { return static_cast<TMyTable *>(Items(index)); }
    TMyTable *FindByName(const QString &name) const { return FindByNameAs<TMyTable>(name); }
    TMyDatabase *MyDatabase() const;

    // Table names compare without regard to case (set on connect from lower_case_table_names).
    bool CaseInsensitive = false;

protected:
    void DoLoad() override { LoadTables(false); }
    void DoLoadNames() override { LoadTables(true); }

private:
    void LoadTables(bool namesOnly);
};
