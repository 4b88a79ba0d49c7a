/*
 * Supplies a data set whose fields come from definitions made in code instead of from a server
 * result. Definitions are added while it is closed; opening turns each into a field with a
 * server-like column description, and new records take their defaults from the same list. Field i
 * therefore has to match definition i for as long as the set is open.
 */
#include "platform/db/DbMemDataSet.h"

#include <mysql.h>

namespace {
// A column description like the server's for a field of this kind, for code that reads one.
DbColumn ColumnOf(const DbFieldDef &def)
{
    struct Shape {
        enum_field_types type;
        unsigned flags;
        unsigned charset;
        unsigned long width;
    };
    // Starts as the String shape, which is why the String case changes nothing.
    Shape s{MYSQL_TYPE_VAR_STRING, 0, 0, 20};
    switch (def.DataType) {
    case DbFieldType::Unknown: s = {MYSQL_TYPE_NULL, 0, 0, 20}; break;
    case DbFieldType::String: break;
    case DbFieldType::Smallint: s = {MYSQL_TYPE_SHORT, 0, 0, 6}; break;
    case DbFieldType::Word: s = {MYSQL_TYPE_SHORT, UNSIGNED_FLAG, 0, 5}; break;
    case DbFieldType::Integer: s = {MYSQL_TYPE_LONG, 0, 0, 11}; break;
    case DbFieldType::Largeint: s = {MYSQL_TYPE_LONGLONG, 0, 0, 20}; break;
    case DbFieldType::AutoInc: s = {MYSQL_TYPE_LONG, AUTO_INCREMENT_FLAG, 0, 11}; break;
    case DbFieldType::Float: s = {MYSQL_TYPE_DOUBLE, 0, 0, 22}; break;
    case DbFieldType::BCD: s = {MYSQL_TYPE_NEWDECIMAL, 0, 0, 20}; break;
    case DbFieldType::Date: s = {MYSQL_TYPE_DATE, 0, 0, 10}; break;
    case DbFieldType::Time: s = {MYSQL_TYPE_TIME, 0, 0, 8}; break;
    case DbFieldType::DateTime: s = {MYSQL_TYPE_DATETIME, 0, 0, 19}; break;
    case DbFieldType::Memo: s = {MYSQL_TYPE_BLOB, BLOB_FLAG, 0, 65535}; break;
    case DbFieldType::Blob: s = {MYSQL_TYPE_BLOB, BLOB_FLAG | BINARY_FLAG, 63, 65535}; break;
    case DbFieldType::Bytes: s = {MYSQL_TYPE_VAR_STRING, BINARY_FLAG, 63, 20}; break;
    case DbFieldType::Boolean: s = {MYSQL_TYPE_TINY, 0, 0, 1}; break;
    }
    DbColumn c;
    c.Name = def.Name;
    c.Type = s.type;
    // Unsigned in the definition adds to the flags of the kind, so a Word stays unsigned whatever
    // the definition says.
    c.Flags = s.flags | (def.Unsigned ? UNSIGNED_FLAG : 0u);
    c.CharsetNr = s.charset;
    // A String of size 50 gets length 50; with size 0 or less it gets the default of 20.
    c.Length = def.Size > 0 ? static_cast<unsigned long>(def.Size) : s.width;
    // A float of no fixed scale (the server's NOT_FIXED_DEC): its text is the value, as code gave it.
    if (def.DataType == DbFieldType::Float)
        c.Decimals = 31;
    return c;
}
} // namespace

DbMemDataSet::~DbMemDataSet()
{
    // Closes while this class's part of the object still exists; virtual calls made from a base
    // destructor would no longer reach its overrides.
    Close();
}

void DbMemDataSet::RequireClosed() const
{
    // A change while open would break the pairing of definitions and fields by index, on which
    // InitRecord relies.
    if (Active())
        throw EDatabaseError(QStringLiteral("Cannot change the fields of an open data set"));
}

DbFieldDef &DbMemDataSet::AddFieldDef(const QString &name, DbFieldType type, int size)
{
    RequireClosed();
    // The new definition has an invalid default, which InitRecord takes as none. The caller can
    // set one through the returned reference.
    m_defs.push_back(DbFieldDef{name, type, size, QVariant(), false});
    return m_defs.back();
}

void DbMemDataSet::ClearFieldDefs()
{
    RequireClosed();
    m_defs.clear();
}

void DbMemDataSet::DoOpen()
{
    for (const DbFieldDef &def : m_defs)
        AddField(ColumnOf(def), def.DataType);
}

void DbMemDataSet::InitRecord(std::vector<DbValue> &values)
{
    // Fields without a default keep the value they came with. Encode gives the default the field's
    // stored form.
    for (size_t i = 0; i < m_defs.size() && i < values.size(); ++i)
        if (m_defs[i].Default.isValid())
            values[i] = Field(int(i))->Encode(m_defs[i].Default);
}

void DbMemDataSet::AppendRecord(const QVariantList &values)
{
    // When Append refuses, nothing is added and the caller gets no error.
    if (!Append())
        return;
    try {
        // Surplus values are ignored, and fields beyond the end of the list keep what the new
        // record started with.
        for (qsizetype i = 0; i < values.size() && i < FieldCount(); ++i)
            Field(int(i))->SetValue(values.at(i));
        Post();
    } catch (...) {
        // A value that is refused, or a failing Post, must not leave the half-filled record being
        // edited; the caller still gets the original exception.
        Cancel();
        throw;
    }
}
