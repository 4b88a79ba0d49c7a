#pragma once

// Opens help topic TopicId: the page "hs<TopicId>.htm" of the application's help file, through
// the bound help entry. Does nothing while the entry is unbound.
void ShowHelpTopic(int TopicId);
