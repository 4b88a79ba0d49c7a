#pragma once

#include <functional>

// Runs a command the user gave: an error it raises goes to the installed exception handler, else
// to the error box. (RunGuarded, for idle updates and timers, only logs without a handler, so
// that it cannot raise box after box.)
void RunCommand(const std::function<void()> &Work);
