#include "platform/help/TW_Help.h"

#include "platform/help/HtmlHelpAPI.h"

void ShowHelpTopic(int TopicId)
{
    if (!HtmlHelpA)
        return;
    HtmlHelpA(nullptr, ApplicationHelpFile() + QStringLiteral("::/hs") + QString::number(TopicId) + QStringLiteral(".htm"),
              HH_DISPLAY_TOPIC, 0);
}
