#pragma once

#include <QString>

// The pages of the server's reference manual that the editors' "Help on SQL" commands open.
// The manual is not shipped with the program: a copy of its HTML pages installed in the "manual"
// folder of the program's help folder is shown in the help viewer; without that copy (or while
// the help entry is unbound) a request does nothing.

// The page and anchor of topic Index (taken as a byte): 0 CREATE TABLE, 1 CREATE FUNCTION,
// 2 the reference chapter, 3 SELECT. Empty for other indexes.
void GetManualTopicAnchor(int Index, QString &Anchor);
// The help address of topic Index in the installed manual copy ("<folder>::/<page#anchor>").
QString ManualTopicAddress(int Index);
// Shows topic Index when the help entry is bound and the manual copy holds its page; True when
// the viewer was asked to show it.
bool ShowManualTopic(int Index);
