#include "platform/classes/Application.h"

#include <QObject>
#include <QVariant>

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
