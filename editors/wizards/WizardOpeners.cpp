/*
 * Fills the shell's table of window openers with lambdas that forward to the wizards' own entry
 * functions. The shell can then open these windows through ShellOpeners() without including a
 * wizard header. The lambdas capture nothing, so they depend on no object's lifetime; an opener
 * called before InstallWizardOpeners() has run does not reach these wizards.
 */
#include "editors/wizards/WizardOpeners.h"

#include "editors/wizards/BackupDBF.h"
#include "editors/wizards/CreateDBF.h"
#include "editors/wizards/ExtractMetaF.h"
#include "editors/wizards/NewObjectF.h"
#include "editors/wizards/RestoreDBF.h"
#include "editors/wizards/TableExpertF.h"
#include "editors/wizards/TransferDBF.h"
#include "shell/ShellOpeners.h"

void InstallWizardOpeners()
{
    TShellOpeners &openers = ShellOpeners();
    openers.ShowExtractMetadataWizard = [] { ShowExtractMetadataWizard(); };
    // The parameters are references all the way through: what the dialog writes into them reaches
    // the shell's caller, along with the returned result.
    openers.ShowNewObjectDialog = [](int &ObjectType, bool &Duplicate, QString &SourceName, QString &NewName,
                                     TMyDatabase *&Database) {
        return ShowNewObjectDialog(ObjectType, Duplicate, SourceName, NewName, Database);
    };
    openers.CreateDatabaseWizard = [](TMyDatabase *Database, bool &RegisterAfter) {
        return CreateDatabaseWizard(Database, RegisterAfter);
    };
    openers.ShowTransferDatabaseWizard = [] { ShowTransferDatabaseWizard(); };
    openers.ShowBackupWizard = [](TMyDatabase *Database) { ShowBackupWizard(Database); };
    openers.ShowRestoreWizard = [](TMyDatabase *Database) { ShowRestoreWizard(Database); };
    openers.ShowAnalyzeTablesWizard = [](TMyDatabase *Database) { ShowAnalyzeTablesWizard(Database); };
    openers.ShowCheckTablesWizard = [](TMyDatabase *Database) { ShowCheckTablesWizard(Database); };
    openers.ShowRepairTablesWizard = [](TMyDatabase *Database) { ShowRepairTablesWizard(Database); };
    openers.ShowOptimizeTablesWizard = [](TMyDatabase *Database) { ShowOptimizeTablesWizard(Database); };
}
