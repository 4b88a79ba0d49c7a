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
// How much of a number its text holds. The server writes a DECIMAL, and a DOUBLE in the shortest
// form that reads back to the stored value, as the value itself: the text holds every digit, and
// zeros past its last one are the value's too. A FLOAT it writes rounded to 6 significant digits
// (123456.703125 as "123457", 16777216 as "16777200", 0.1 as "0.1"), ending at its last digit
// other than 0, and a column of a fixed scale rounded to its decimals: the text holds no digit
// past those (a FLOAT's none past its last one).
struct TNumberDigits {
    int Significant = 0; // the text is the value rounded to so many significant digits; 0: exact
    int Decimals = -1;   // the text is the value rounded to so many decimals; -1: not
};

// A floating number as views show it by a picture (the data grid, the printed exports): the
// picture's text of Number's own digits (the server's form, an exponent allowed), showing no digit
// that Number does not hold (Digits): the fraction stops at the text's last digit, and a number
// whose integer places the text does not hold is written in exponent form by a picture without
// one ("123457" of a FLOAT by "#,##0.000" is "123,457", "0.1" is "0.1", "16777200" is
// "1.67772E+7"; "0.1" of a DOUBLE is "0.100"). Exponent
// form also where the text would hide the number: a number other than zero shown with no digit
// other than 0 (1e-30 by "0.000"), or a text wider than Width characters (when Width > 0: the
// largest DOUBLE by "#,##0.00" takes 415); it has every significant digit of the text ("1E-30",
// "-1.7976931348623157E+308"). An empty picture gives Number as it stands. *Ok (when given) is
// false, and the result empty, for text that is no number.
QString FormatDisplayFloat(const QString &Format, const QString &Number, int Width, bool *Ok = nullptr,
                           TNumberDigits Digits = {});
// The picture by which a number formatter of another program (a workbook's number cell) shows
// Number's value as FormatDisplayFloat shows it (Width 0) where Format would show digits that the
// text does not hold: each section's fraction cut to the places the text holds ("#,##0" of
// "#,##0.000" for "123457" of a FLOAT), or the exponent form's picture ("0.00000E+0" for
// "16777200", "0E+0" for "1e-30"); else Format itself (also for text that is no number).
QString DisplayFloatPicture(const QString &Format, const QString &Number, TNumberDigits Digits);
