#pragma once

#include <QString>
#include <functional>

class TMyDatabase;

// The dialogs the table editor and its lists open, made by the dialogs' own units: the column,
// index and foreign-key editors, the table properties, the column order and the grants on a
// table. Each answers True when it changed the table. A command whose dialog is not installed
// stays disabled.
struct TTableEditorOpeners {
    // A new column offered after the column at Position of the table's order (-1: appended).
    std::function<bool(const QString &TableName, TMyDatabase *Database, int Position)> AddTableField;
    std::function<bool(const QString &TableName, const QString &FieldName, TMyDatabase *Database)> EditTableField;
    // A new index (IndexName empty: the dialog names it) and an existing one; the index dialog
    // tells the explorer of its change itself.
    std::function<bool(const QString &TableName, const QString &IndexName, TMyDatabase *Database)> AddTableIndex;
    std::function<bool(const QString &TableName, const QString &IndexName, TMyDatabase *Database)> EditTableIndex;
    std::function<bool(const QString &TableName, TMyDatabase *Database)> AddForeignKey;
    std::function<bool(const QString &TableName, TMyDatabase *Database, const QString &KeyName, bool ViewOnly)>
        EditForeignKey;
    std::function<bool(const QString &TableName, TMyDatabase *Database)> EditTableProperties;
    std::function<bool(const QString &TableName, TMyDatabase *Database)> ShowReorderColumnsDialog;
    std::function<void(TMyDatabase *Database, const QString &TableName)> ShowObjectGrants;
};

// The program's table-editor dialogs.
TTableEditorOpeners &TableEditorOpeners();
