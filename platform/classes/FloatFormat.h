#pragma once

#include <QString>

// The class library's number-to-text conversions, with the decimal and thousand separators of
// the locale in effect (platform/classes/Locale.h). Not-a-number and infinities are written
// "NAN", "INF" and "-INF".

enum TFloatFormat : int { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };

// Value with Precision significant digits (2 to 18; doubles carry 15, so no more are written):
// - ffGeneral: the shorter of plain and scientific form, trailing zeros removed; scientific when
//   the value has more integer digits than Precision or is below 0.00001; Digits (0 to 4) is the
//   least number of exponent digits.
// - ffExponent: "-d.ddd...E+dddd" with Precision digits, Digits (0 to 4) exponent digits at least.
// - ffFixed, ffNumber: Digits (0 to 18) decimals; ffNumber groups thousands; a value with more
//   integer digits than Precision is written in the general form.
// - ffCurrency: as ffNumber, placed with the locale's currency symbol.
QString FloatToStrF(double Value, TFloatFormat Format, int Precision, int Digits);
// The general form with 15 significant digits.
QString FloatToStr(double Value);

// Value by a picture: "0" a digit always written, "#" a digit written when significant, the first
// "." the decimal separator, "," anywhere before it groups thousands, "E+", "E-", "e+", "e-"
// followed by "0"s a scientific exponent, text in quotes literal, anything else literal. Up to
// three sections separated by ";": positive, negative (written without sign), zero. An empty
// picture gives FloatToStr.
QString FormatFloat(const QString &Format, double Value);
// The same for a number given as decimal text ("-12345678901234567890.50": an optional sign,
// digits, an optional point and digits), formatted from its digits without passing through a
// double, so that 64-bit integers and long decimals keep every digit. An empty picture writes all
// digits, without trailing fraction zeros. *Ok (when given) is false, and the result empty, for
// text of another shape.
QString FormatFloatText(const QString &Format, const QString &Number, bool *Ok = nullptr);
// A floating number as views show it by a picture (the data grid, the printed exports): the
// picture's text of Number's own digits (the server's form, an exponent allowed), unless that text
// would hide the number: a number other than zero shown with no digit other than 0 (1e-30 by
// "0.000"), or a text wider than Width characters (when Width > 0: the largest DOUBLE by
// "#,##0.00" takes 415). Such a number is written in exponent form with every significant digit it
// has ("1E-30", "-1.7976931348623157E+308"). An empty picture gives Number as it stands. *Ok (when
// given) is false, and the result empty, for text that is no number.
QString FormatDisplayFloat(const QString &Format, const QString &Number, int Width, bool *Ok = nullptr);
