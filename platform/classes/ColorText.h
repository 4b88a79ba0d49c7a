#pragma once

#include <QString>
#include <QtGlobal>

// Colours as text, the way the class library writes them into settings files.

// A colour as stored: $00BBGGRR for an RGB colour, $800000nn for the desktop's system colour nn.
using TColor = quint32;

// The name of a colour constant (clBlack, clRed, clWindow, clNone ...) when Color is one, else "$"
// followed by eight hexadecimal digits.
QString ColorToString(TColor Color);
// Reads a colour constant's name (in any case) or a number (decimal, or hexadecimal after "$" or
// "0x"); raises EConvertError for other text.
TColor StringToColor(const QString &S);
