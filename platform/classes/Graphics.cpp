/*
 * Converts the class library's integer colours to and from QColor and text, and gives TFont its
 * copying and comparison. A colour is either a plain value with red in its lowest byte or a system
 * colour marked by the clSystemColor bits, which is looked up in a QPalette when it is converted.
 * The text functions share one name table, searched from the top in both directions, and fall back
 * to numbers for values without a name.
 */
#include "platform/classes/Graphics.h"

#include "platform/Exception.h"

#include <QGuiApplication>

#include <climits>

namespace {

struct SystemColorRole {
    TColor color;
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
};

// Matched on the whole value, so the order of rows is free. clGrayText alone reads the Disabled
// group, as its look is that of disabled text.
constexpr SystemColorRole kSystemRoles[] = {
    {clWindow, QPalette::Active, QPalette::Base},
    {clWindowText, QPalette::Active, QPalette::Text},
    {clHighlight, QPalette::Active, QPalette::Highlight},
    {clHighlightText, QPalette::Active, QPalette::HighlightedText},
    {clBtnFace, QPalette::Active, QPalette::Button},
    {clBtnShadow, QPalette::Active, QPalette::Dark},
    {clGrayText, QPalette::Disabled, QPalette::Text},
    {clBtnText, QPalette::Active, QPalette::ButtonText},
    {clBtnHighlight, QPalette::Active, QPalette::Light},
    {clInfoText, QPalette::Active, QPalette::ToolTipText},
    {clInfoBk, QPalette::Active, QPalette::ToolTipBase},
};

} // namespace

QColor ColorToQColor(TColor Color, const QPalette &Palette)
{
    if (Color & clSystemColor) {
        for (const SystemColorRole &entry : kSystemRoles) {
            if (entry.color == Color)
                return Palette.color(entry.group, entry.role);
        }
        // A system colour without a row, such as clMenuText, comes out as the window background,
        // even if it names a text colour.
        return Palette.color(QPalette::Active, QPalette::Window);
    }
    // Red is the low byte: 0x000080 (clMaroon) gives red 128, green 0, blue 0.
    return QColor(int(Color & 0xFF), int((Color >> 8) & 0xFF), int((Color >> 16) & 0xFF));
}

QColor ColorToQColor(TColor Color)
{
    // The application palette is read at each call, so a stored result does not follow a later
    // palette change.
    return ColorToQColor(Color, QGuiApplication::palette());
}

TColor QColorToColor(const QColor &Color)
{
    // Alpha is lost here, and an invalid QColor yields 0, the same as black. QColor(255, 128, 0)
    // becomes 0x0080FF.
    const QColor rgb = Color.toRgb();
    return TColor(rgb.red()) | (TColor(rgb.green()) << 8) | (TColor(rgb.blue()) << 16);
}

// ---- TFont ----

void TFont::Assign(const TPersistent *Source)
{
    if (const auto *other = dynamic_cast<const TFont *>(Source)) {
        Charset = other->Charset;
        Color = other->Color;
        Name = other->Name;
        Size = other->Size;
        Style = other->Style;
        return;
    }
    // Reached for null as well as for an object of another class, with no field of this font
    // changed.
    TPersistent::Assign(Source);
}

// Compares the same five fields that Assign copies; a new field belongs in both.
bool TFont::operator==(const TFont &Other) const
{
    return Charset == Other.Charset && Color == Other.Color && Name == Other.Name && Size == Other.Size &&
           Style == Other.Style;
}

// ---- colours as text ----

namespace {

struct NamedColor {
    TColor color;
    const char *name;
};

// Number 25 has no row below, so that value is written in hex.
constexpr TColor kSystem = clSystemColor;

// The class library's colour constants; the first of two names for one value is the one written.
constexpr NamedColor kNamedColors[] = {
    {0x000000, "clBlack"},
    {0x000080, "clMaroon"},
    {0x008000, "clGreen"},
    {0x008080, "clOlive"},
    {0x800000, "clNavy"},
    {0x800080, "clPurple"},
    {0x808000, "clTeal"},
    {0x808080, "clGray"},
    {0xC0C0C0, "clSilver"},
    {0x0000FF, "clRed"},
    {0x00FF00, "clLime"},
    {0x00FFFF, "clYellow"},
    {0xFF0000, "clBlue"},
    {0xFF00FF, "clFuchsia"},
    {0xFFFF00, "clAqua"},
    {0xFFFFFF, "clWhite"},
    {0xC0DCC0, "clMoneyGreen"},
    {0xF0CAA6, "clSkyBlue"},
    {0xF0FBFF, "clCream"},
    {0xA4A0A0, "clMedGray"},
    {0x1FFFFFFF, "clNone"},
    {0x20000000, "clDefault"},
    {kSystem | 0, "clScrollBar"},
    {kSystem | 1, "clBackground"},
    {kSystem | 2, "clActiveCaption"},
    {kSystem | 3, "clInactiveCaption"},
    {kSystem | 4, "clMenu"},
    {kSystem | 5, "clWindow"},
    {kSystem | 6, "clWindowFrame"},
    {kSystem | 7, "clMenuText"},
    {kSystem | 8, "clWindowText"},
    {kSystem | 9, "clCaptionText"},
    {kSystem | 10, "clActiveBorder"},
    {kSystem | 11, "clInactiveBorder"},
    {kSystem | 12, "clAppWorkSpace"},
    {kSystem | 13, "clHighlight"},
    {kSystem | 14, "clHighlightText"},
    {kSystem | 15, "clBtnFace"},
    {kSystem | 16, "clBtnShadow"},
    {kSystem | 17, "clGrayText"},
    {kSystem | 18, "clBtnText"},
    {kSystem | 19, "clInactiveCaptionText"},
    {kSystem | 20, "clBtnHighlight"},
    {kSystem | 21, "cl3DDkShadow"},
    {kSystem | 22, "cl3DLight"},
    {kSystem | 23, "clInfoText"},
    {kSystem | 24, "clInfoBk"},
    {kSystem | 26, "clHotLight"},
    {kSystem | 27, "clGradientActiveCaption"},
    {kSystem | 28, "clGradientInactiveCaption"},
    {kSystem | 29, "clMenuHighlight"},
    {kSystem | 30, "clMenuBar"},
};

} // namespace

QString ColorToString(TColor Color)
{
    for (const NamedColor &c : kNamedColors)
        if (c.color == Color)
            return QString::fromLatin1(c.name);
    // Padded to eight digits: 0x123456 becomes "$00123456".
    return QLatin1Char('$') + QString::number(Color, 16).toUpper().rightJustified(8, QLatin1Char('0'));
}

// Names are tried before numbers, ignoring case and surrounding blanks; text that is neither
// throws EConvertError.
TColor StringToColor(const QString &S)
{
    const QString t = S.trimmed();
    for (const NamedColor &c : kNamedColors)
        if (t.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0)
            return c.color;
    qint64 n = 0;
    // Negative numbers are the 32-bit patterns the class library writes for high colours.
    if (!TryStrToInt64(t, n) || n < INT_MIN || n > qint64(UINT_MAX))
        throw EConvertError(QStringLiteral("'%1' is not a valid colour").arg(S));
    // The range check admits both signed and unsigned 32-bit forms, and the cast wraps negatives:
    // -16777211 becomes 0xFF000005.
    return TColor(quint32(n));
}
