/*
 * Turns a topic index into the address of a page in the manual under the program's help folder,
 * and asks the help viewer for it once that page is known to exist.
 */
#include "sql/ManualTopics.h"

#include "platform/help/HtmlHelpAPI.h"
#include "platform/help/TW_Help.h"

#include <QFileInfo>

namespace {

const char *const kAnchors[] = {
    "manual_Reference.html#CREATE_TABLE",
    "manual_Extending_MySQL.html#CREATE_FUNCTION",
    "manual_Reference.html#Reference",
    "manual_Reference.html#SELECT",
};

} // namespace

void GetManualTopicAnchor(int Index, QString &Anchor)
{
    // The cast keeps the low byte: -1 becomes 255 and fails the range check, while 256 becomes 0
    // and picks the first anchor.
    const quint8 index = quint8(Index);
    Anchor = index < std::size(kAnchors) ? QString::fromLatin1(kAnchors[index]) : QString();
}

QString ManualTopicAddress(int Index)
{
    QString anchor;
    GetManualTopicAnchor(Index, anchor);
    return ProgramHelpFolder() + QStringLiteral("/manual::/") + anchor;
}

bool ShowManualTopic(int Index)
{
    if (!HtmlHelpA)
        return false;
    const QString address = ManualTopicAddress(Index);
    // Without an installed copy the request stays silent rather than showing "topic not found".
    if (THelpViewer::PageFileOf(address).isEmpty())
        return false;
    HtmlHelpA(nullptr, address, HH_DISPLAY_TOPIC, 0);
    return true;
}
