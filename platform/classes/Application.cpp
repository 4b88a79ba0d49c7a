#include "platform/classes/Application.h"

#include <QObject>
#include <QVariant>
#include <QtGlobal>

namespace {
THelpEvent &helpHandler()
{
    static THelpEvent handler;
    return handler;
}
} // namespace

void SetApplicationHelpHandler(THelpEvent Handler)
{
    helpHandler() = std::move(Handler);
}

bool ApplicationHelpContext(int Context)
{
    const THelpEvent &handler = helpHandler();
    return handler ? handler(HELP_CONTEXT, Context) : false;
}

int HelpContextOf(const QObject *Control)
{
    return Control ? Control->property("HelpContext").toInt() : 0;
}

void SetHelpContext(QObject *Control, int Context)
{
    if (Control)
        Control->setProperty("HelpContext", Context);
}

namespace {
std::function<void(const std::exception &)> &exceptionHandler()
{
    static std::function<void(const std::exception &)> handler;
    return handler;
}
} // namespace

void SetApplicationExceptionHandler(std::function<void(const std::exception &Error)> Handler)
{
    exceptionHandler() = std::move(Handler);
}

void ApplicationHandleException(const std::exception &Error)
{
    if (exceptionHandler())
        exceptionHandler()(Error);
    else
        qWarning("%s", Error.what());
}

void RunGuarded(const std::function<void()> &Work)
{
    try {
        Work();
    } catch (const std::exception &e) {
        ApplicationHandleException(e);
    }
}
