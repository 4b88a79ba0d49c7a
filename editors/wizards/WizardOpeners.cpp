#include "editors/wizards/WizardOpeners.h"

#include "editors/wizards/CreateDBF.h"
#include "editors/wizards/ExtractMetaF.h"
#include "editors/wizards/NewObjectF.h"
#include "shell/ShellOpeners.h"

void InstallWizardOpeners()
{
    TShellOpeners &openers = ShellOpeners();
    openers.ShowExtractMetadataWizard = [] { ShowExtractMetadataWizard(); };
    openers.ShowNewObjectDialog = [](int &ObjectType, bool &Duplicate, QString &SourceName, QString &NewName,
                                     TMyDatabase *&Database) {
        return ShowNewObjectDialog(ObjectType, Duplicate, SourceName, NewName, Database);
    };
    openers.CreateDatabaseWizard = [](TMyDatabase *Database, bool &RegisterAfter) {
        return CreateDatabaseWizard(Database, RegisterAfter);
    };
}
