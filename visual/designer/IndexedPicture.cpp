#include "visual/designer/IndexedPicture.h"

#include <algorithm>

namespace {

// A channel rounded to the cube's six steps and weighted by its place in the entry's number
// (red * 36 + green * 6 + blue), as the whole-picture conversion rounds it.
struct CubeSteps {
    std::array<uchar, 256> red{}, green{}, blue{};
    CubeSteps()
    {
        for (int v = 0; v < 256; ++v) {
            const int step = (v * 5 + 127) / 255;
            red[size_t(v)] = uchar(step * 36);
            green[size_t(v)] = uchar(step * 6);
            blue[size_t(v)] = uchar(step);
        }
    }
};

const CubeSteps &Steps()
{
    static const CubeSteps steps;
    return steps;
}

inline uchar CubeEntry(const CubeSteps &S, QRgb Color)
{
    return uchar(S.red[qRed(Color)] + S.green[qGreen(Color)] + S.blue[qBlue(Color)]);
}

} // namespace

TIndexedPicture::TIndexedPicture(QImage &Target) : m_target(Target) {}

int TIndexedPicture::Find(QRgb Color)
{
    for (unsigned slot = (Color * 2654435761u) >> 22;; slot = (slot + 1) & (kSlots - 1)) {
        if (m_slotColor[slot] == Color)
            return m_slotIndex[slot];
        if (m_slotColor[slot] == 0) {
            if (m_colors.size() == 256)
                return -1;
            m_slotColor[slot] = Color;
            m_slotIndex[slot] = uchar(m_colors.size());
            m_colors.append(Color);
            return m_slotIndex[slot];
        }
    }
}

void TIndexedPicture::AddRows(const QImage &Strip, int Rows)
{
    Rows = std::min({Rows, Strip.height(), m_target.height() - m_row});
    if (Rows <= 0)
        return;
    if (m_cube) {
        CubeRows(Strip, Rows);
        return;
    }
    const int w = m_target.width();
    for (int y = 0; y < Rows; ++y) {
        const auto *s = reinterpret_cast<const QRgb *>(Strip.constScanLine(y));
        uchar *d = m_target.scanLine(m_row + y);
        // Long runs of one colour (the background, box faces) skip the look-up.
        QRgb last = 0;
        uchar lastEntry = 0;
        for (int x = 0; x < w; ++x) {
            const QRgb color = s[x] | 0xff000000u;
            if (color != last) {
                const int entry = Find(color);
                if (entry < 0) {
                    // The 257th colour: the earlier strips' rows go onto the cube and this strip is
                    // converted afresh from its first row.
                    SwitchToCube();
                    CubeRows(Strip, Rows);
                    return;
                }
                last = color;
                lastEntry = uchar(entry);
            }
            d[x] = lastEntry;
        }
        ClearPadding(d);
    }
    m_row += Rows;
}

void TIndexedPicture::ClearPadding(uchar *Row) const
{
    // A bitmap file holds each row with its padding to four bytes: zeros, not what memory held.
    std::fill(Row + m_target.width(), Row + m_target.bytesPerLine(), uchar(0));
}

void TIndexedPicture::SwitchToCube()
{
    const CubeSteps &steps = Steps();
    std::array<uchar, 256> entry{};
    for (qsizetype i = 0; i < m_colors.size(); ++i)
        entry[size_t(i)] = CubeEntry(steps, m_colors.at(i));
    const int w = m_target.width();
    for (int y = 0; y < m_row; ++y) {
        uchar *d = m_target.scanLine(y);
        for (int x = 0; x < w; ++x)
            d[x] = entry[d[x]];
    }
    m_cube = true;
}

void TIndexedPicture::CubeRows(const QImage &Strip, int Rows)
{
    const CubeSteps &steps = Steps();
    const int w = m_target.width();
    for (int y = 0; y < Rows; ++y) {
        const auto *s = reinterpret_cast<const QRgb *>(Strip.constScanLine(y));
        uchar *d = m_target.scanLine(m_row + y);
        for (int x = 0; x < w; ++x)
            d[x] = CubeEntry(steps, s[x]);
        ClearPadding(d);
    }
    m_row += Rows;
}

void TIndexedPicture::Finish()
{
    if (!m_cube) {
        m_target.setColorTable(m_colors);
        return;
    }
    QList<QRgb> table(256);
    for (int r = 0; r <= 5; ++r)
        for (int g = 0; g <= 5; ++g)
            for (int b = 0; b <= 5; ++b)
                table[(r * 6 + g) * 6 + b] = qRgb(r * 255 / 5, g * 255 / 5, b * 255 / 5);
    for (int i = 216; i < 256; ++i)
        table[i] = m_colors.at(i);
    m_target.setColorTable(table);
}
