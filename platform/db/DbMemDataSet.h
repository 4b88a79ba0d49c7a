#pragma once

#include "platform/db/DbDataSet.h"

#include <QVariantList>

// The definition of one field of a memory data set.
struct DbFieldDef {
    QString Name;
    DbFieldType DataType = DbFieldType::String;
    // Characters of a text field (its display width); 0 gives a kind's usual width.
    int Size = 0;
    // The value a new record starts with; invalid for NULL.
    QVariant Default;
    // An integer field of an UNSIGNED column (its description carries UNSIGNED_FLAG).
    bool Unsigned = false;
};

// A data set over records made in code: Open() creates the fields from the definitions, records
// come in through the editing interface (Append or Insert, the fields' setters, Post) and stay in
// memory until Close. Every field may be edited unless it is set read-only. Filter, sort, Locate,
// bookmarks and views work as on any data set, without a server.
class DbMemDataSet : public DbDataSet
{
public:
    DbMemDataSet() = default;
    ~DbMemDataSet() override;

    // Definitions change only while the data set is closed (else EDatabaseError).
    DbFieldDef &AddFieldDef(const QString &name, DbFieldType type, int size = 0);
    const std::vector<DbFieldDef> &FieldDefs() const { return m_defs; }
    void ClearFieldDefs();

    // Appends a record with values in field order (fewer values leave the rest at their defaults)
    // and posts it.
    void AppendRecord(const QVariantList &values);
    // Removes every record; the data set stays open.
    void EmptyTable() { RemoveAllRecords(); }

protected:
    void DoOpen() override;
    bool DoCanModify() const override { return true; }
    void InitRecord(std::vector<DbValue> &values) override;
    void DoPost(const DbRow *, std::vector<DbValue> &, const std::vector<bool> &) override {}
    void DoDelete(const DbRow &) override {}

private:
    void RequireClosed() const;
    std::vector<DbFieldDef> m_defs;
};
