#pragma once

#include "kit/KitImages.h"
#include "platform/classes/Controls.h"

#include <QByteArray>
#include <QRect>
#include <QStringList>
#include <array>
#include <cstdint>

class QPainter;

// The kit's own bitmap picture format, small drawing helpers (centring, aligned text, 3-D frames)
// and the three image lists the kit shares.


// A bitmap that carries a data block besides its picture: four 32-bit values that describe the
// block, and the block itself. Its files are plain bitmap files under the extension "zbmp",
// which every image reader and writer of the program knows once the kit is linked in.
class TsohoBitmapGraphic : public TBitmap
{
    Q_GADGET
    TW_GADGET
public:
    TsohoBitmapGraphic() = default;
    ~TsohoBitmapGraphic() override = default;

    // The picture is copied first; a Source that is not a TsohoBitmapGraphic then raises
    // "Source is not TsohoBitmapGraphic!". Otherwise the data block is replaced by a copy of
    // Source's (or dropped when Source has none).
    void Assign(const TPersistent *Source) override;

    const std::array<std::uint32_t, 4> &DataInfo() const { return m_info; }
    const QByteArray &Data() const { return m_data; }
    bool HasData() const { return m_hasData; }
    int DataSize() const { return int(m_data.size()); }
    void SetData(const std::array<std::uint32_t, 4> &Info, const QByteArray &Data);
    void ClearData();

private:
    std::array<std::uint32_t, 4> m_info{};
    QByteArray m_data;
    bool m_hasData = false;
};

// The file extension and description under which the picture format is registered.
inline constexpr char BitmapGraphicExtension[] = "zbmp";
inline constexpr char BitmapGraphicDescription[] = "Zorb Bitmap";

// Registers the "zbmp" format with the image readers and writers; done at program start, and
// harmless to call again.
void RegisterBitmapGraphicFormat();

// ---- Drawing helpers ----

// The top that centres an item of Height in Rect; a half pixel rounds to the even neighbour.
int CenterTopInRect(const QRect &Rect, int Height);
// The left that centres an item of Width in Rect, rounded likewise.
int CenterLeftInRect(const QRect &Rect, int Width);
int RectHeight(const QRect &Rect);
// Flag 1: A := Y, B := X; any other flag: A := X, B := Y.
void PickPair(int Flag, int &A, int &B, int X, int Y);
// Text in Rect with word wrapping, aligned left, right or centred; '&' marks an accelerator.
void DrawTextAligned(QPainter &Canvas, const QString &Text, const QRect &Rect, TAlignment Alignment);
// Text in Rect without word wrapping, aligned left, right or centred.
void DrawTextInRect(QPainter &Canvas, const QString &Text, const QRect &Rect, TAlignment Alignment);
// The classic 3-D frame: Width rings, each with its top and left side in TopColor and its right
// and bottom side in BottomColor. Rect comes back shrunk by Width on every side.
void DrawFrame3D(QPainter &Canvas, QRect &Rect, const QColor &TopColor, const QColor &BottomColor,
                 int Width);

// ---- Shared image lists (aqua is their transparent colour) ----

// The navigator buttons: 20 images of 14 x 13 (ten enabled, then the same ten disabled).
TCustomImageList *SohoNavButtonImages();
// The hints of the ten navigator buttons, in image order.
QStringList SohoNavButtonHints();
// The pack levels: 4 images of 5 x 5.
TCustomImageList *SohoPackLevelImages();
// The special buttons: 2 images of 13 x 13 (drop-down arrow, ellipsis).
TCustomImageList *SohoSpecButtonImages();
// The side buttons of the typed edits: 6 images of 14 x 12, pairs of normal and disabled image
// for numbers (0, 1), dates (2, 3) and times (4, 5).
TCustomImageList *SohoEditImages();
