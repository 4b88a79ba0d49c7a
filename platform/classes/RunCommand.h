#pragma once

#include <functional>

// Runs a command the user gave: an error it raises goes to the installed exception handler, else
// to the error box. (RunGuarded, for idle updates and timers, only logs without a handler, so
// that it cannot raise box after box.)
void RunCommand(const std::function<void()> &Work);

// In a catch block: shows the exception being handled in the error box.
void ShowCaughtException();

// Runs Work; an exception it raises is shown in the error box, as the application object shows one
// that leaves an event handler (a template: every event runs through it, with no allocation). Where the program raises a Qt signal itself (a button's click),
// the handlers run in this, so that their exception never unwinds through Qt's frames: Qt's
// widgets are built without exception support, and a frame an exception passes never frees what
// it holds.
template <typename TWork>
void RunShowingErrors(TWork &&Work)
{
    try {
        Work();
    } catch (...) {
        ShowCaughtException();
    }
}

// The same for an event handler's answer (whether it took the event). An event whose handler
// raised was taken: passed on, a key the handler refused would act on the window behind as well.
template <typename TWork>
bool HandledShowingErrors(TWork &&Work)
{
    bool handled = true;
    RunShowingErrors([&] { handled = Work(); });
    return handled;
}
