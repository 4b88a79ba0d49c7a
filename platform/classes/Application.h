#pragma once

#include <QApplication>
#include <QString>
#include <exception>
#include <functional>

class QObject;

// The application object of the program. Qt's event loop does not let an exception pass through
// it, so one that leaves an event handler, slot or timer is caught in notify and shown in the
// error box (ApplicationShowException); the event counts as handled and the program goes on.
class TApplication : public QApplication
{
public:
    TApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

// The box that shows the message of an exception caught by the application object. The kit
// installs its error box; without one the message goes to the error log.
using TErrorBox = std::function<void(const QString &Message)>;
void SetApplicationErrorBox(TErrorBox Box);
// Shows the exception's message (the program's own exceptions by their Message) in the error box.
void ApplicationShowException(const std::exception &E);

// The application's help command. The main window installs the handler that opens a help topic;
// until one is installed a help request does nothing.

// The command of a request for one topic by its number.
inline constexpr int HELP_CONTEXT = 1;

// Answers True when it handled the request.
using THelpEvent = std::function<bool(int Command, int Data)>;

// While a handler is installed, F1 opens the help context of the focused control (or its
// window's) anywhere in the program.
void SetApplicationHelpHandler(THelpEvent Handler);
// Hands Context to the handler with HELP_CONTEXT; False without a handler.
bool ApplicationHelpContext(int Context);

// The help context number of a control or form: its "HelpContext" property, 0 when it has none.
int HelpContextOf(const QObject *Control);
// The first help context of Control and its parents (a dialog's owner too): the topic F1 or a
// Help button opens there; 0 when none has one.
int HelpContextAt(const QWidget *Control);
void SetHelpContext(QObject *Control, int Context);

// An error that leaves a handler the program runs from the event loop (a command, an idle update)
// goes to the installed handler, which shows it; without one it is written to the log.
void SetApplicationExceptionHandler(std::function<void(const std::exception &Error)> Handler);
void ApplicationHandleException(const std::exception &Error);
// Runs Work, handing an error it raises to ApplicationHandleException.
void RunGuarded(const std::function<void()> &Work);
