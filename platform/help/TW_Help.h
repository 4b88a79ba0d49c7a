#pragma once

#include <QString>

// The topic that lists the others: the help's first page, and what a topic without a page of its
// own shows.
inline constexpr int HELP_CONTENTS_TOPIC = 670;

// The page of a topic in the help folder: "hs<TopicId>.htm".
QString HelpTopicPage(int TopicId);

// Opens help topic TopicId: the page "hs<TopicId>.htm" of the application's help file, through
// the bound help entry. Does nothing while the entry is unbound.
void ShowHelpTopic(int TopicId);

// The installed help folder: "help" in the program's folder, where the pages of resources/help
// are installed. The shell makes it the application's help file at start-up.
QString ProgramHelpFolder();
