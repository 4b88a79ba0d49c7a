#pragma once

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QString>

// A list of equally sized images that controls of the platform layers draw by index (bar items,
// menus); the kit's image lists are ones.
class IImageSource
{
public:
    virtual ~IImageSource() = default;
    virtual int ImageCount() const = 0;
    // The image with its transparency; a null image for a bad index.
    virtual QImage ImageAt(int Index) const = 0;
    // The greyed picture of a disabled control; a null image for a bad index.
    virtual QImage DisabledImageAt(int Index) const = 0;
    // The standard name (freedesktop icon naming) of the desktop theme's picture that stands for
    // image Index; empty when none fits. Menus and toolbars show that picture where the desktop's
    // theme has it, the image itself elsewhere.
    virtual QString ThemeIconNameAt(int Index) const
    {
        (void)Index;
        return QString();
    }
};

// The icon of image Index of Images: the desktop theme's picture of its standard name where the
// theme has one, else the image, greyed by the list itself when disabled; a null icon for a
// missing list or a bad index.
inline QIcon ImageSourceIcon(const IImageSource *Images, int Index)
{
    if (!Images || Index < 0 || Index >= Images->ImageCount())
        return QIcon();
    const QString name = Images->ThemeIconNameAt(Index);
    if (!name.isEmpty() && QIcon::hasThemeIcon(name))
        return QIcon::fromTheme(name);
    QIcon icon(QPixmap::fromImage(Images->ImageAt(Index)));
    icon.addPixmap(QPixmap::fromImage(Images->DisabledImageAt(Index)), QIcon::Disabled);
    return icon;
}

// The picture of a menu or toolbar command that names none of its own, by the command's name
// (its objectName): the program's table of command pictures, which its image module installs.
// A null icon when none is installed or the name is not in it.
using TCommandIconLookup = QIcon (*)(const QString &Name);
void SetCommandIconLookup(TCommandIconLookup Lookup);
QIcon CommandIcon(const QString &Name);
