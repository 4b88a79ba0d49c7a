/*
 * Runs the editors' own Install functions, then sets two entries of ShellOpeners() that forward to
 * the load-data wizard and the duplicate dialog, so a caller of the table needs no editor header.
 */
#include "editors/EditorOpeners.h"

#include "editors/AddColumnF.h"
#include "editors/AddForeignKeyF.h"
#include "editors/AddIndexF.h"
#include "editors/DuplicateF.h"
#include "editors/LoadDataF.h"
#include "editors/TblViewF.h"
#include "editors/UDFViewF.h"
#include "shell/ShellOpeners.h"

void InstallEditorOpeners()
{
    InstallTableEditor();
    InstallColumnDialogOpeners();
    InstallIndexDialog();
    InstallForeignKeyDialog();
    InstallUDFEditor();
    ShellOpeners().ShowLoadDataWizard = [](TMyDatabase *Database, const QString &TableName) {
        ShowLoadDataWizard(Database, TableName);
    };
    // Database stays a reference through the lambda, so what DuplicateObject stores reaches the
    // caller.
    ShellOpeners().DuplicateObject = [](int ObjectType, const QString &SourceName, const QString &NewName,
                                        TMyDatabase *&Database) {
        return DuplicateObject(ObjectType, SourceName, NewName, Database);
    };
}
