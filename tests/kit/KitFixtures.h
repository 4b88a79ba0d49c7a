#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <vector>

namespace kitfixtures {

// The transparent colour of the glyph bitmaps below.
inline const QColor Olive(0x80, 0x80, 0x00);

// A glyph bitmap of Count images of Size x Size side by side on olive: image i is a filled square
// in Colors[i] with a one-pixel olive border.
inline QImage GlyphStrip(int Count, int Size, const std::vector<QColor> &Colors)
{
    QImage image(Count * Size, Size, QImage::Format_RGB32);
    image.fill(Olive);
    QPainter painter(&image);
    for (int i = 0; i < Count; ++i)
        painter.fillRect(i * Size + 1, 1, Size - 2, Size - 2, Colors[std::size_t(i) % Colors.size()]);
    return image;
}

} // namespace kitfixtures
