#pragma once

#include "platform/classes/Classes.h"
#include "platform/classes/EnumSet.h"

#include <QColor>
#include <QObject>
#include <QPalette>
#include <QString>

// Colours and fonts as the class library keeps them, so that stored values keep their encoding.

// A colour as stored: $00BBGGRR for an RGB colour, $800000nn for the desktop's system colour nn.
using TColor = quint32;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clAqua = 0xFFFF00;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clWhite = 0xFFFFFF;
// No colour of its own: the surrounding one shows (drawing code checks for it).
inline constexpr TColor clNone = 0x1FFFFFFF;

inline constexpr TColor clSystemColor = 0x80000000;
inline constexpr TColor clWindow = clSystemColor | 5;
inline constexpr TColor clWindowText = clSystemColor | 8;
inline constexpr TColor clHighlight = clSystemColor | 13;
inline constexpr TColor clHighlightText = clSystemColor | 14;
inline constexpr TColor clBtnFace = clSystemColor | 15;
inline constexpr TColor clBtnShadow = clSystemColor | 16;
inline constexpr TColor clGrayText = clSystemColor | 17;
inline constexpr TColor clBtnText = clSystemColor | 18;
inline constexpr TColor clBtnHighlight = clSystemColor | 20;
inline constexpr TColor clInfoText = clSystemColor | 23;
inline constexpr TColor clInfoBk = clSystemColor | 24;

// The colour to draw with: an RGB colour as it is, a system colour from Palette (window
// background Base, window text Text, highlight Highlight, button face Button, hint background
// ToolTipBase, and their companions); a system colour without a counterpart gives Window.
QColor ColorToQColor(TColor Color, const QPalette &Palette);
// The same with the application's palette.
QColor ColorToQColor(TColor Color);
// The stored form of an RGB colour (its alpha is dropped).
TColor QColorToColor(const QColor &Color);
// The name of a colour constant (clBlack, clRed, clWindow, clNone ...) when Color is one, else "$"
// followed by eight hexadecimal digits, as settings files keep colours.
QString ColorToString(TColor Color);
// Reads a colour constant's name (in any case) or a number (decimal, or hexadecimal after "$" or
// "0x"); raises EConvertError for other text.
TColor StringToColor(const QString &S);

namespace GraphicsTypes {
Q_NAMESPACE

enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
Q_ENUM_NS(TFontStyle)
} // namespace GraphicsTypes

using GraphicsTypes::TFontStyle;
using enum GraphicsTypes::TFontStyle;
using TFontStyles = TEnumSet<TFontStyle>;

// The stored form of TFontStyles: one bit per member, under the members' names.
namespace GraphicsSets {
Q_NAMESPACE

enum TFontStyle {
    fsBold = 1 << GraphicsTypes::fsBold,
    fsItalic = 1 << GraphicsTypes::fsItalic,
    fsUnderline = 1 << GraphicsTypes::fsUnderline,
    fsStrikeOut = 1 << GraphicsTypes::fsStrikeOut,
};
Q_DECLARE_FLAGS(TFontStyles, TFontStyle)
Q_FLAG_NS(TFontStyles)
} // namespace GraphicsSets

// The character set a new font has: whatever the text needs.
inline constexpr int DEFAULT_CHARSET = 1;

// A font's stored description. The name is a family name; drawing code lets Qt substitute a
// family that is present when this one is not.
class TFont : public TPersistent
{
    Q_GADGET
    TW_GADGET
    Q_PROPERTY(int Charset MEMBER Charset)
    Q_PROPERTY(TColor Color MEMBER Color)
    Q_PROPERTY(QString Name MEMBER Name)
    Q_PROPERTY(int Size MEMBER Size)
    Q_PROPERTY(GraphicsSets::TFontStyles Style READ StoredStyle WRITE SetStoredStyle)
public:
    // A new font: the desktop's sans-serif family, 8 points, window text, no style.
    TFont() = default;

    int Charset = DEFAULT_CHARSET;
    TColor Color = clWindowText;
    QString Name = QStringLiteral("Sans Serif");
    int Size = 8;
    TFontStyles Style;

    void Assign(const TPersistent *Source) override;
    bool operator==(const TFont &Other) const;

private:
    GraphicsSets::TFontStyles StoredStyle() const { return ToStoredSet<GraphicsSets::TFontStyles>(Style); }
    void SetStoredStyle(GraphicsSets::TFontStyles Value) { Style = FromStoredSet<TFontStyle>(Value); }
};
