#pragma once

// Column types as lists and trees show them: as the server has them.

#include <QString>

class TMyField;

// A type text as the server wrote it, its words upper-cased and its quoted values as they are:
// "enum('new','Paid')" gives "ENUM('new','Paid')", "bigint(20) unsigned" "BIGINT(20) UNSIGNED".
QString TypeTextForDisplay(const QString &typeText);
// A column's type as lists show it beside its size: the type's name (the server's, where the model
// has none: BIT, INET6) with UNSIGNED and ZEROFILL.
QString TypeCaption(const TMyField *field);
