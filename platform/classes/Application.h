#pragma once

#include <functional>

class QObject;

// The application's help command. The main window installs the handler that opens a help topic;
// until one is installed a help request does nothing.

// The command of a request for one topic by its number.
inline constexpr int HELP_CONTEXT = 1;

// Answers True when it handled the request.
using THelpEvent = std::function<bool(int Command, int Data)>;

void SetApplicationHelpHandler(THelpEvent Handler);
// Hands Context to the handler with HELP_CONTEXT; False without a handler.
bool ApplicationHelpContext(int Context);

// The help context number of a control or form: its "HelpContext" property, 0 when it has none.
int HelpContextOf(const QObject *Control);
void SetHelpContext(QObject *Control, int Context);
