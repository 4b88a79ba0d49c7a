#pragma once

#include "shell/OptTypes.h"

#include <QColor>
#include <QRect>

class QPainter;

// Drawing routines the designer's objects share. Lines are cosmetic (one pixel at any zoom) and
// run along the rectangle's inside: R's right and bottom edges are exclusive.

// Which bevels an edge has: the outer and the inner ring, each raised or sunken.
enum class TvQDBevel { None, Raised, Sunken };

// One 1-pixel ring along the inside of R: the left and top edges in TopLeft, then the right and
// bottom edges in BottomRight.
void DrawBevel(QPainter &P, const QRect &R, const QColor &TopLeft, const QColor &BottomRight);
// A frame of the given kind, two rings (bump: raised outside, sunken inside; etched: sunken outside,
// raised inside; raised; sunken); Flat draws both rings in the shadow colour. Answers the rectangle
// inside the frame.
QRect DrawBorderEdge(QPainter &P, const QRect &R, TBorderKind Kind, bool Flat);
// A sunken two-ring edge (the inner area of a box, a pressed button).
QRect DrawSunkenEdge(QPainter &P, const QRect &R);
// A push button face: filled with the button colour, raised (or a single shadow ring when Flat,
// sunken when Pressed). Answers the face inside the bevels.
QRect DrawPushButton(QPainter &P, const QRect &R, bool Pressed, bool Flat);
// A small filled triangle pointing left (0), up (1), right (2) or down (3), centred in R.
void DrawArrowGlyph(QPainter &P, const QRect &R, int Direction, const QColor &Color);
// A dotted focus frame along the inside of R.
void DrawFocusFrame(QPainter &P, const QRect &R);

// The colours of the three-dimensional look: highlight, light, shadow, dark shadow, face.
QColor BevelHighlight();
QColor BevelLight();
QColor BevelShadow();
QColor BevelDarkShadow();
QColor ButtonFace();
