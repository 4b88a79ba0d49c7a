#pragma once

// What the two kit buttons share inside the button unit; not for use outside it.

#include "kit/SohoBtns.h"

// Opens Menu for Button at its drop-down point and returns when the menu has closed. The menu's
// PopupComponent becomes Button.
void ExecDropDownMenu(QWidget *Button, QMenu *Menu, TsohoDropDownMenuPos Position);
// Drops the next mouse press or double click inside Button should one be pending already (the
// press that closed a drop-down menu).
void EatNextPressInside(QWidget *Button);
// A button's content when its image comes from an image list: the image (greyed when disabled,
// image ImageIndex + 1 then when NumGlyphs > 1) placed with the caption. Returns the caption's
// rectangle.
QRect DrawImageListContent(QPainter &Canvas, const TCustomImageList *Images, int ImageIndex,
                           int NumGlyphs, const QRect &Client, TButtonState State, int Spacing,
                           int Margin, TButtonLayout Layout, const QString &Caption);
// A dotted focus rectangle along the inside of Rect.
void DrawFocusRectangle(QPainter &Canvas, const QRect &Rect, const QColor &Color);

// Stores Value in Field; True when that changed it.
template <class T>
bool StoreChanged(T &Field, const T &Value)
{
    if (Field == Value)
        return false;
    Field = Value;
    return true;
}

// A glyph count as the buttons accept it: below 0 gives 1, above 4 gives 4 (0 is left to the
// glyph, which ignores it).
inline int LimitGlyphCount(int Value)
{
    return Value < 0 ? 1 : Value > 4 ? 4 : Value;
}
