#pragma once

// The extractor: writes a registered database as an SQL script (the database's DROP and CREATE, a
// USE, the tables' CREATE TABLE texts in foreign-key order, the views, stored routines, triggers
// and events, the tables' rows as multi-row INSERT statements in blocks, and the user-defined
// functions), and writes the rows of any open data set as INSERT statements for a named table.

#include "model/MySQLObjects.h"
#include "platform/classes/Classes.h"

#include <QString>
#include <functional>

class QIODevice;
class DbDataSet;
class DbSession;
class TMyDatabase;
class TMyMetaData;

// A table whose rows the script writes: the columns (none: every column that can be inserted), the
// first row counted from 0 and the number of rows (0 or less: every row from the first).
class TMyDataTable : public TCollectionItem
{
    Q_GADGET
    TW_GADGET
public:
    using TCollectionItem::TCollectionItem;

    // All four values of another data table, the columns by value.
    void Assign(const TPersistent *source) override;

    TStringList &Columns() { return m_columns; }
    const TStringList &Columns() const { return m_columns; }
    QString TableName;
    int Offset = 0;
    int RowCount = 0;

private:
    TStringList m_columns;
};

class TMyDataTables : public TCollection
{
    Q_GADGET
    TW_GADGET
public:
    TMyDataTables() : TCollection(ItemClass<TMyDataTable>()) {}

    TMyDataTable *Add() { return static_cast<TMyDataTable *>(TCollection::Add()); }
    TMyDataTable *GetItem(int index) const { return static_cast<TMyDataTable *>(Items(index)); }
    using TCollection::IndexOf;
    // The first item whose TableName equals the name exactly (case-sensitive); -1 when none.
    int IndexOf(const QString &tableName) const;
};

// A view, routine, trigger or event the script makes, and the account it names as its DEFINER as
// the server writes it (`user`@`host`).
struct TMyObjectDefiner {
    TMyDatabaseObject Object;
    QString Definer;
};

// The database's default character set and collation as a clause of CREATE DATABASE
// ("DEFAULT CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci"), read on the session; empty where
// the server has none (before 4.1) or does not show them.
QString DatabaseCharsetClause(TMyDatabase &db, DbSession &session);

// Before each data row: the table's name (empty for a data set), the row's number; set abort to stop.
using TMyDataProgressEvent =
    std::function<void(TMyMetaData *sender, const QString &tableName, qint64 rowNo, bool &abort)>;
// Before each object: table, function, view, routine, trigger, event (TMyMetaData::ProgressObject
// tells which).
using TMyProgressEvent = std::function<void(TMyMetaData *sender, const QString &objectName, bool &abort)>;

// Texts are written with CRLF line breaks in UTF-8. The database's CREATE carries its default
// character set and collation in a version comment, so that the database made from the script has
// the source's defaults whatever the loading server's are. A script that turns the foreign-key checks off,
// or that carries rows, saves the session settings it changes at its head and restores them at its
// end (an aborted run too): FOREIGN_KEY_CHECKS; and, for rows, the connection's character set (the
// script is UTF-8) and the SQL mode (rows keep a 0 in an AUTO_INCREMENT column; backslash escapes
// read as written).
//
// The database's views, stored routines, triggers and events (DatabaseObjects = Write) come with
// the server's own CREATE text of each, DEFINER included: the tables with each table's triggers
// after its rows, the stored routines, the views (each after the views it reads), the rows that do
// not follow their table, the other triggers, the events, the user-defined functions, and last the
// views that call one of them (or read a view that does). A server that lacks a function's library
// refuses only the function and what calls it, and a script that stops there has lost nothing
// else. A routine,
// trigger or event is made under the SQL mode (and an event in the time zone) it was made under,
// its body between DELIMITER lines. A view's text names the database's own objects without the
// database, so the script loads into a database of any name when it carries no USE.
//
// Rows are read in one streamed query per table, ordered by the primary key or a unique key over
// NOT NULL columns where the table has one, and cut into blocks of BlockSize rows on the client;
// a block is built in memory only as far as its rows, so the table is never held. Generated
// columns are not written (the server computes them); views have no rows in the script. Values are
// escaped by the client library on the database's session, binary values written as hexadecimal.
class TMyMetaData
{
public:
    TMyMetaData();
    ~TMyMetaData();
    TMyMetaData(const TMyMetaData &) = delete;
    TMyMetaData &operator=(const TMyMetaData &) = delete;

    // The database to extract; not owned; must be set before writing.
    TMyDatabase *Database = nullptr;
    // The functions to write, in this order.
    TStringList &UDFNames() { return m_udfNames; }
    // The tables whose definitions are written; put in dependency order when the script is written.
    TStringList &TableNames() { return m_tableNames; }
    bool CreateDatabase = false;
    // Rows per INSERT statement; 0 puts all rows of a table into one statement.
    int BlockSize = 0;
    TMyDataProgressEvent OnDataProgress;
    TMyProgressEvent OnProgress;
    // Set when an event asked to stop; reset at the start of every run.
    bool Aborted = false;
    // A comment block before each object and each block of rows.
    bool Comments = true;
    // The tables whose rows are written.
    TMyDataTables &DataTables() { return m_dataTables; }
    bool UseDatabase = false;
    // "COMMIT;" after each block of rows where the server has transactions.
    bool AddCommit = false;
    // name=value: a table with an entry (names compared without regard to case) is written under
    // the value.
    TStringList &NameMap() { return m_nameMap; }
    bool DropDatabase = false;
    // DROP TABLE IF EXISTS before each table, DROP FUNCTION before each function.
    bool DropObjects = false;
    // The rows of a table that is also in TableNames follow its definition, instead of coming
    // after the views.
    bool DataAfterDefinition = false;
    // The script runs with the foreign-key checks off (restored at its end).
    bool DisableForeignKeyChecks = false;
    // The database's views, stored routines, triggers and events: Skip leaves them alone; LeaveOut
    // writes none and lists each in LeftOut(); Write writes them (the triggers of the tables in
    // TableNames), and lists in LeftOut() those it cannot (the server's text as the reason).
    enum class TObjects { Skip, LeaveOut, Write };
    TObjects DatabaseObjects = TObjects::Skip;
    // ExportDataSet writes control characters of text values (all but tab, CR and LF) as blanks;
    // binary values stay as they are.
    bool ReplaceNonPrintChars = false;

    // Writes the script into the stream (nothing without one). Raises Exception without a database;
    // errors of the server and of the stream pass to the caller.
    void WriteScript(QIODevice *stream);
    // The script into the lines (split at its line breaks).
    void GetScript(TStrings *lines);
    // The data set's rows from its first, as INSERT statements for the table, in blocks of BlockSize
    // rows (0: one statement per row); the values of the named fields in that order (none: every
    // field), names that are no field of the data set left out of values and column list alike. The
    // data set comes back to the row it stood on, unless the run was aborted.
    void ExportDataSet(QIODevice *stream, DbDataSet *dataSet, const QString &tableName, const TStrings *fieldNames);

    // After a run of WriteScript: the database's objects that the script does not carry, by
    // DatabaseObjects (a kind the server would not list is an entry without a name).
    const QList<TMyDatabaseObject> &LeftOut() const { return m_leftOut; }
    // After a run of WriteScript: the views, routines, triggers and events the script makes, each
    // with the account its DEFINER names, in the script's order.
    const QList<TMyObjectDefiner> &Definers() const { return m_definers; }
    // Inside OnProgress: the object the event is raised for.
    const TMyDatabaseObject &ProgressObject() const { return m_progressObject; }

private:
    class Run;

    void CheckDatabase() const;

    TStringList m_udfNames;
    TStringList m_tableNames;
    TMyDataTables m_dataTables;
    TStringList m_nameMap;
    QList<TMyDatabaseObject> m_leftOut;
    QList<TMyObjectDefiner> m_definers;
    TMyDatabaseObject m_progressObject;
};
