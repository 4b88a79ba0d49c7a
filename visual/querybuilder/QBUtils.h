#pragma once

#include "shell/QBTypes.h"

#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>

class QBitmap;
class QImage;
class QPainter;
class QPixmap;

// Routines the query builder and the designer share: quoting names and texts, the one-line form of
// a multi-line SQL text, dotted names, word case, and three drawing helpers. None keeps state.
//
// Inside a dotted name a dot that belongs to one part travels as TAB (DotsToTabs), so that only the
// real separators remain dots while the name is taken apart and put together again.

// S between Open and Close; when both are one character, every occurrence of it inside is doubled.
QString QuoteStr(const QString &S, QChar Open, QChar Close);
// S without one pair of quote characters (doubled quotes undoubled when Open equals Close; text after
// the closing quote is dropped). S comes back unchanged when it does not start with Open.
QString UnquoteStr(const QString &S, QChar Open, QChar Close);

// S as one quoted line: control characters leave the quoted text as Code and their decimal value
// (a, CR, LF, b with '"' and '#' gives ""a"#13#10"b""). The outer pair is for the file that stores it.
QString EncodeSQLText(const QString &S, QChar Quote, QChar Code);
// The text that EncodeSQLText encoded, given without its outer pair. A code that is not a number is
// skipped.
QString DecodeSQLText(const QString &S, QChar Quote, QChar Code);

QString DotsToTabs(const QString &S);
QString TabsToDots(const QString &S);
// The part of a dotted name before its last dot outside quotes (a quoted last part may hold dots);
// empty when there is none.
QString ExtractQualifier(const QString &S, QChar Quote);
// The part after that dot; S itself when there is no qualifier.
QString ExtractLastPart(const QString &S, QChar Quote);
// Whether a select-list text holds an operator or separator character (* + , - / |).
bool IsExpression(const QString &S);

// Case changes follow the Unicode rules, the same in every locale: an "i" never becomes a dotted
// capital because the user's locale is Turkish.
void UpperCaseStrings(QStringList *L);
// Text in the letter case that Mode asks for. qfmFirstUpper: the first character and every character
// after "_" in upper case, all others in lower case (GROUP_CONCAT gives Group_Concat, NOT LIKE Not like).
QString FormatWordCase(const QString &Text, TQBFormatMode Mode);

// A two-dimensional affine transform with integer entries.
struct TQBPointTransform {
    qint16 M11 = 0;
    qint16 M12 = 0;
    qint16 M21 = 0;
    qint16 M22 = 0;
    qint16 Dx = 0;
    qint16 Dy = 0;
};
// x' = M11 x + M21 y + Dx, y' = M12 x + M22 y + Dy for the first Count points, in 32-bit arithmetic.
void TransformPoints(QPoint *Points, int Count, const TQBPointTransform &T);
// The index of the first segment of the polyline that passes within Tolerance of P, or -1.
int PointOnPolyline(const QList<QPoint> &Points, const QPoint &P, double Tolerance);
// Draws the Width x Height rectangle of Source at (SrcX, SrcY) to (X, Y) through the monochrome Mask
// at (MaskX, MaskY): where the mask is black (color1) the source pixel is copied, where it is white
// the destination keeps its pixel. Mask pixels outside the bitmap count as white. Always true.
bool DrawTransparentBitmap(QPainter &Dest, int X, int Y, int Width, int Height, const QImage &Source, int SrcX,
                           int SrcY, const QBitmap &Mask, int MaskX, int MaskY);
bool DrawTransparentBitmap(QPainter &Dest, int X, int Y, int Width, int Height, const QPixmap &Source, int SrcX,
                           int SrcY, const QBitmap &Mask, int MaskX, int MaskY);
