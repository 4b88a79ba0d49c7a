/*
 * Turns topic numbers into page names and full addresses, and hands requests to the bound help
 * entry.
 */
#include "platform/help/TW_Help.h"

#include "platform/help/HtmlHelpAPI.h"

#include <QCoreApplication>
#include <QDir>

QString HelpTopicPage(int TopicId)
{
    return QStringLiteral("hs") + QString::number(TopicId) + QStringLiteral(".htm");
}

void ShowHelpTopic(int TopicId)
{
    // Calling an empty std::function throws, so an unbound entry ends the request here.
    if (!HtmlHelpA)
        return;
    HtmlHelpA(nullptr, ApplicationHelpFile() + QStringLiteral("::/") + HelpTopicPage(TopicId), HH_DISPLAY_TOPIC, 0);
}

QString ProgramHelpFolder()
{
    const QString folder = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    return folder + QStringLiteral("/help");
}
