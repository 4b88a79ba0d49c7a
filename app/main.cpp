// Tidewell's entry point.
#include "editors/EditorOpeners.h"
#include "editors/EditorReportHooks.h"
#include "editors/GrantManagerF.h"
#include "editors/reports/ReportOpeners.h"
#include "editors/server/ServerPropsF.h"
#include "editors/wizards/WizardOpeners.h"
#include "export/ExportF.h"
#include "import/widgets/MyImportF.h"
#include "model/BaseMeta.h"
#include "platform/classes/Application.h"
#include "platform/db/DbLoginDialog.h"
#include "platform/help/HtmlHelpAPI.h"
#include "shell/AppStart.h"
#include "shell/CommonFuncs.h"
#include "shell/InspF.h"
#include "shell/Main.h"
#include "shell/OptClasses.h"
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

#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// SIGINT and SIGTERM (Ctrl+C in the terminal that started the program, a session ending) end the
// program as an exit without questions: settings and layout saved, objects and connections freed.
int gSignalPipe[2] = {-1, -1};

void signalReceived(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(gSignalPipe[0], &byte, 1);
}

void quitOnSignals(QObject *Parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, gSignalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(gSignalPipe[1], QSocketNotifier::Read, Parent);
    QObject::connect(notifier, &QSocketNotifier::activated, Parent, [] {
        char byte;
        [[maybe_unused]] const ssize_t read = ::read(gSignalPipe[1], &byte, 1);
        // No questions: the settings and the layout are kept, then the loop ends (quit would ask
        // the windows to close first).
        if (fmMain) {
            fmMain->SaveSettings();
            fmMain->SaveBars();
        }
        QCoreApplication::exit(0);
    });
    struct sigaction action {};
    action.sa_handler = signalReceived;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

} // namespace

int main(int argc, char **argv)
{
    // Qt's application object comes first: the settings' defaults and every dialog need it.
    TApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tidewell"));
    quitOnSignals(&app);

    TAppSettings &settings = CreateAppSettings();
    settings.Load();
    // A second copy hands over to the first (which shows itself) and ends without a window.
    if (!settings.GetMultiInstances() && !CheckSingleInstance(QLatin1String(SINGLE_INSTANCE_NAME), true, false))
        return 0;

    QApplication::setApplicationDisplayName(QLatin1String(APPLICATION_TITLE));
    BindHtmlHelp();
    InstallMemoFrameInLocalizer();
    InstallExplorerOpeners();
    InstallOptionsOpeners();
    InstallDataFrameOptionHooks();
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
    DbConnection::SetDefaultLoginPrompt(DbConnectionLoginPrompt);
    CreateApplicationForms();
    // The program ends with its main window, whatever other windows are still open.
    QObject::connect(fmMain, &QObject::destroyed, &app, &QCoreApplication::quit);
    const int status = QApplication::exec();

    FreeApplicationForms();
    ReleaseHtmlHelp();
    ReleaseSingleInstance();
    FreeAppSettings();
    return status;
}
