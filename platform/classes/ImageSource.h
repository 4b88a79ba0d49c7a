#pragma once

#include <QImage>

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
