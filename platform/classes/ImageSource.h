#pragma once

#include <QIcon>
#include <QImage>
#include <QPixmap>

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
};

// The icon of image Index of Images, greyed by the list itself when disabled; a null icon for a
// missing list or a bad index.
inline QIcon ImageSourceIcon(const IImageSource *Images, int Index)
{
    if (!Images || Index < 0 || Index >= Images->ImageCount())
        return QIcon();
    QIcon icon(QPixmap::fromImage(Images->ImageAt(Index)));
    icon.addPixmap(QPixmap::fromImage(Images->DisabledImageAt(Index)), QIcon::Disabled);
    return icon;
}
