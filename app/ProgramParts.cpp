// The program's parts installed into one another.
#include "app/ProgramParts.h"

#include "editors/EditorOpeners.h"
#include "editors/EditorReportHooks.h"
#include "editors/GrantManagerF.h"
#include "editors/reports/ReportOpeners.h"
#include "editors/server/ServerPropsF.h"
#include "editors/wizards/WizardOpeners.h"
#include "export/ExportF.h"
#include "import/widgets/MyImportF.h"
#include "model/BaseMeta.h"
#include "platform/db/DbLoginDialog.h"
#include "shell/InspF.h"
#include "shell/OptionsF.h"
#include "sql/DDLFm.h"
#include "sql/DataViews.h"
#include "sql/EditFm.h"
#include "sql/MemoFm.h"
#include "sql/SQLEditorF.h"
#include "sql/SQLScriptF.h"
#include "sql/TemplateExpansion.h"
#include "visual/designer/VisualDDF.h"
#include "visual/querybuilder/SQLBuilder.h"

// Returns nothing, so a caller learns of no failure here. main calls it once the settings are
// loaded and before CreateApplicationForms, so the hooks are in place when the first window is
// built.
void InstallProgramParts()
{
    InstallMemoFrameInLocalizer();
    InstallExplorerOpeners();
    InstallOptionsOpeners();
    InstallDataFrameOptionHooks();
    // The lambda captures nothing and asks for the explorer at each call, so the hook can be
    // installed before an explorer exists. While Instance() gives null, a request to focus a node
    // does nothing.
    EditFrameHooks().FocusNodeByCaption = [](const QString &Caption) {
        if (TfmDBExplorer *explorer = TfmDBExplorer::Instance())
            explorer->FocusNodeByCaption(Caption);
    };
    InstallEditorReportHooks();
    InstallEditorOpeners();
    InstallSQLEditor();
    InstallSQLBuilder();
    InstallSQLScriptOpeners();
    InstallKeyTemplateHooks();
    InstallExportOpeners();
    InstallImportOpeners();
    InstallDDLFrameOpeners();
    InstallVisualDD();
    InstallGrantManagerOpeners();
    InstallWizardOpeners();
    InstallServerToolOpeners();
    InstallReportOpeners();
    // Registrations and servers that ask for their login before connecting ask with this dialog;
    // connections that bring a question of their own keep it.
    SetLoginDialog(DbLoginDialog);
    // Set on the class, not on one connection, so no DbConnection has to exist yet.
    DbConnection::SetDefaultLoginPrompt(DbConnectionLoginPrompt);
}
