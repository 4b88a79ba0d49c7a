#include "editors/EditorOpeners.h"

#include "editors/AddColumnF.h"
#include "editors/DuplicateF.h"
#include "editors/LoadDataF.h"
#include "editors/TblViewF.h"
#include "shell/ShellOpeners.h"

void InstallEditorOpeners()
{
    InstallTableEditor();
    InstallColumnDialogOpeners();
    ShellOpeners().ShowLoadDataWizard = [](TMyDatabase *Database, const QString &TableName) {
        ShowLoadDataWizard(Database, TableName);
    };
    ShellOpeners().DuplicateObject = [](int ObjectType, const QString &SourceName, const QString &NewName,
                                        TMyDatabase *&Database) {
        return DuplicateObject(ObjectType, SourceName, NewName, Database);
    };
}
