#pragma once

// An 8-bit picture converted from 32-bit strips, top to bottom, so that a huge picture never needs
// its 32-bit form whole. The colour table and the pixels are those that converting the whole 32-bit
// picture at once gives (QImage::convertToFormat to Format_Indexed8 with Qt::ThresholdDither |
// Qt::AvoidDither): while there are at most 256 colours, each colour exactly, in the order of its
// first pixel; past that, every pixel rounded to a 6 x 6 x 6 colour cube held in the first 216
// entries, the other 40 keeping the 217th to 256th colours found.

#include <QImage>
#include <QList>

#include <array>

class TIndexedPicture
{
public:
    // Target: an image of Format_Indexed8 of the whole picture's size.
    explicit TIndexedPicture(QImage &Target);

    // Converts the first Rows rows of Strip (32 bits, the target's width) into the target's next rows.
    void AddRows(const QImage &Strip, int Rows);
    // Gives the target its colour table; called after the last rows.
    void Finish();

private:
    // The colour's entry in the table, appending it while there is room; -1 when the table is full.
    int Find(QRgb Color);
    // Past 256 colours: the rows of earlier strips are mapped onto the cube.
    void SwitchToCube();
    // Strip's first Rows rows rounded to the cube into the target's next rows.
    void CubeRows(const QImage &Strip, int Rows);
    void ClearPadding(uchar *Row) const;

    QImage &m_target;
    int m_row = 0;
    bool m_cube = false;
    QList<QRgb> m_colors;
    // An open-addressing table of the colours found and their entries. Every colour looked up has
    // its alpha set, so 0 marks a free slot.
    static constexpr unsigned kSlots = 1024;
    std::array<QRgb, kSlots> m_slotColor{};
    std::array<uchar, kSlots> m_slotIndex{};
};
