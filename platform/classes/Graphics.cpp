#include "platform/classes/Graphics.h"

#include <QGuiApplication>

namespace {

struct SystemColorRole {
    TColor color;
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
};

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
        return Palette.color(QPalette::Active, QPalette::Window);
    }
    return QColor(int(Color & 0xFF), int((Color >> 8) & 0xFF), int((Color >> 16) & 0xFF));
}

QColor ColorToQColor(TColor Color)
{
    return ColorToQColor(Color, QGuiApplication::palette());
}

TColor QColorToColor(const QColor &Color)
{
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
    TPersistent::Assign(Source);
}

bool TFont::operator==(const TFont &Other) const
{
    return Charset == Other.Charset && Color == Other.Color && Name == Other.Name && Size == Other.Size &&
           Style == Other.Style;
}
