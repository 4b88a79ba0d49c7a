#pragma once

#include "model/MySQLHelpers.h"

#include <QString>
#include <functional>

class TMyDatabase;

// The presets of a new index: the dialog works on a copy, so nothing flows back. A flag reaches
// its check box only when the box is enabled in the dialog at that moment.
struct TIndexParams {
    QString TableName;
    // Comma text: names separated by commas, a name with blanks, commas or quotes quoted.
    QString Fields;
    bool Primary = false;
    bool Fulltext = false;
    bool Unique = false;
};

// The presets of a new foreign key, written back by the dialog when it was confirmed: the chosen
// columns joined with ", ", the database's name on the server and the referenced table (empty when
// none is chosen). The rules are read only.
struct TForeignKeyParams {
    QString Fields;
    QString DatabaseName;
    QString ForeignTable;
    QString ForeignFields;
    TMyReferenceAction OnDelete = myraRestrict;
    TMyReferenceAction OnUpdate = myraRestrict;
};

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
    // The index dialog in create mode preset from Params; on OK the new index's name in IndexName.
    std::function<bool(QString &IndexName, TMyDatabase *Database, const TIndexParams &Params)> AddIndexWithParams;
    // The foreign-key dialog in add mode for TableName preset from Params; on OK the key's name in
    // KeyName and the chosen values in Params.
    std::function<bool(const QString &TableName, TMyDatabase *Database, QString &KeyName, TForeignKeyParams &Params)>
        AddForeignKeyWithParams;
    // The Create Table wizard: True when a table was made, its name then in TableName; OpenEditor
    // opens its editor afterwards.
    std::function<bool(TMyDatabase *Database, QString &TableName, bool OpenEditor)> RunCreateTableWizard;
};

// The program's table-editor dialogs.
TTableEditorOpeners &TableEditorOpeners();
