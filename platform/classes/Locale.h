#pragma once

#include <QChar>

// The user's number and list formats, from the locale in effect.
QChar DecimalSeparator();
QChar ThousandSeparator();
// A semicolon where the decimal separator is a comma, else a comma.
QChar ListSeparator();
