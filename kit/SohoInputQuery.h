#pragma once

#include <QString>

// The kit's one-line input dialog: a prompt, a typed edit holding Value, OK and Cancel, laid out
// in dialog units of the message font. True, and Value replaced by the edited text, when OK
// closed it; False and Value untouched otherwise.
bool ShowInputQuery(const QString &Caption, const QString &Prompt, QString &Value);
