#pragma once

#include "platform/Exception.h"
#include "platform/classes/DateTime.h"

#include <QString>
#include <QStringList>
#include <memory>

// Reading Access database files (Jet 3 and 4 ".mdb", and ".accdb") over the mdbtools libraries:
// the user tables of a file, and queries in the SELECT subset that libmdbsql understands
// (a column list or *, one table, TOP n), stepped row by row with every field as text.

// A file that is no Access database, a table or column that does not exist, a statement the
// library refuses. The message names what failed.
class EMdbError : public Exception
{
public:
    using Exception::Exception;
};

// What a field holds, as the reader has to treat it.
enum class TMdbFieldKind {
    Text,     // Text, replication ID
    Number,   // byte, integer, long, single, double, currency, decimal, autonumber
    Boolean,  // "True" or "False"
    DateTime, // the value is AsDateTime; AsString is empty
    Memo,     // long text
    Ole,      // OLE object: the stored bytes, one character each (Latin-1)
    Binary,   // fixed binary
    Other,
};

// False when this build has no Access support (the libraries were missing when it was made);
// every call below then raises EMdbError saying so.
bool MdbAvailable();

// Raises EMdbError unless the file exists and begins with the header of an Access database.
// Checked before the library reads anything of the file.
void MdbCheckFile(const QString &FileName);

// The names of the file's user tables (no system tables), in the order of its catalog.
QStringList MdbTableNames(const QString &FileName);

// The statement that reads a whole table: "select * from [Name]". Access allows no "]" in a name
// and has no escape for it, so such a name raises EMdbError.
QString MdbTableQuery(const QString &TableName);

// One query on one file. Open runs it and stands on the first row (Eof when there is none).
class TMdbQuery
{
public:
    TMdbQuery();
    ~TMdbQuery();
    TMdbQuery(const TMdbQuery &) = delete;
    TMdbQuery &operator=(const TMdbQuery &) = delete;

    // Raises EMdbError with the library's reason when the file or the statement is refused;
    // an empty statement is refused before the library sees it.
    void Open(const QString &FileName, const QString &SQL);
    void Close();
    bool Active() const;

    // No current row: the result is empty or Next went past its last row.
    bool Eof() const;
    void Next();

    int FieldCount() const;
    QString FieldName(int Index) const;
    // By name without regard to case (as Access compares names); -1 when there is none.
    int FieldIndex(const QString &Name) const;
    TMdbFieldKind FieldKind(int Index) const;

    // The current row's value as text: numbers with "." as the decimal point whatever the
    // locale, booleans "True" or "False", NULL as the empty text. Empty for a date field.
    QString AsString(int Index) const;
    // A date field's value (0 for NULL, which IsNull tells apart).
    TDateTime AsDateTime(int Index) const;
    bool IsNull(int Index) const;

private:
    struct Data;
    std::unique_ptr<Data> d;
};
