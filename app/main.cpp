// Tidewell's entry point.
#include "app/LookDriver.h"
#include "app/ProgramParts.h"
#include "platform/classes/Application.h"
#include "platform/classes/DesktopLink.h"
#include "platform/help/HtmlHelpAPI.h"
#include "shell/AppStart.h"
#include "shell/CommonFuncs.h"
#include "shell/Main.h"
#include "shell/OptClasses.h"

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

    // No application display name: the window system would append it to every window title, and
    // the main window's caption names the program already.
    BindHtmlHelp();
    InstallDesktopLinkHandler();
    InstallProgramParts();
    // The developers' look at the windows (scripts/look): its steps begin once the program is up.
    if (const QString steps = qEnvironmentVariable("TIDEWELL_LOOK"); !steps.isEmpty())
        StartLookDriver(steps, qEnvironmentVariable("TIDEWELL_LOOK_DIR", QStringLiteral("look")));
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
