#pragma once

#include "platform/classes/Classes.h"
#include "platform/classes/ImageSource.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QString>
#include <functional>

class QPainter;

// The bitmap and the image list that the kit's controls draw with, and the greyed (embossed)
// picture that disabled images get.

// A picture that reports every change. The colour of its bottom-left pixel counts as transparent.
class TBitmap : public TPersistent
{
    Q_GADGET
    TW_GADGET
public:
    TBitmap() = default;
    explicit TBitmap(const QImage &Image) : m_image(Image) {}
    ~TBitmap() override = default;

    // Copies another bitmap's picture (nullptr empties this one); anything else is refused.
    void Assign(const TPersistent *Source) override;

    int Width() const { return m_image.width(); }
    int Height() const { return m_image.height(); }
    bool Empty() const { return m_image.isNull(); }
    bool Monochrome() const;
    const QImage &Image() const { return m_image; }
    void SetImage(const QImage &Image);

    // The colour that counts as transparent: the bottom-left pixel; invalid for an empty bitmap.
    QColor TransparentColor() const;

    // Any image format Qt reads or writes (chosen by the file's extension); False on failure.
    bool LoadFromFile(const QString &FileName);
    bool SaveToFile(const QString &FileName) const;

    // Raised after the picture changed.
    std::function<void(TBitmap *Sender)> OnChange;

protected:
    virtual void Changed();

private:
    QImage m_image;
};

// A list of images of one size. An image may have a mask: its transparent pixels show what lies
// below; an image without mask is opaque.
class TCustomImageList : public TComponent, public IImageSource
{
    Q_OBJECT
public:
    TCustomImageList(int Width, int Height, QObject *Owner = nullptr);
    ~TCustomImageList() override;

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    int Count() const { return int(m_images.size()); }

    // Appends Image; a Mask of the same size makes its white pixels transparent, without one the
    // image is opaque. An empty Image appends a blank slot. Returns the new index.
    int Add(const QImage &Image, const QImage &Mask = QImage());
    // Appends the images that stand side by side in Image (one when it is narrower than two),
    // with every pixel of MaskColor transparent. Returns the index of the first.
    int AddMasked(const QImage &Image, const QColor &MaskColor);
    void Replace(int Index, const QImage &Image, const QImage &Mask = QImage());
    void ReplaceMasked(int Index, const QImage &Image, const QColor &MaskColor);
    void Delete(int Index);
    void Clear();

    // The image with its transparency; a null image for a bad index.
    QImage GetImage(int Index) const;

    // Draws image Index with its transparent pixels showing the canvas; disabled (Enabled off)
    // as the embossed grey shape of its opaque pixels. A bad index draws nothing.
    void Draw(QPainter &Canvas, int X, int Y, int Index, bool Enabled = true) const;
    // Draws image Index without blending: its transparent pixels take BkColor.
    void DrawOpaque(QPainter &Canvas, int X, int Y, int Index, const QColor &BkColor) const;

    // The list as the platform layers draw it (bar items, menus).
    int ImageCount() const override { return Count(); }
    QImage ImageAt(int Index) const override { return GetImage(Index); }
    // The embossed grey shape Draw gives a disabled image.
    QImage DisabledImageAt(int Index) const override;
    // The desktop theme's standard name for image Index (menus and toolbars show that picture
    // where the theme has it); empty unless set.
    QString ThemeIconNameAt(int Index) const override;
    void SetThemeIconName(int Index, const QString &Name);

signals:
    void changed();

private:
    QImage fitted(const QImage &Image) const;
    QImage masked(const QImage &Image, const QImage &Mask) const;
    QImage maskedByColor(const QImage &Image, const QColor &MaskColor) const;

    int m_width;
    int m_height;
    std::vector<QImage> m_images; // ARGB32, transparency in the alpha channel
    QHash<int, QString> m_themeNames;
};

using TImageList = TCustomImageList;

// The classic greyed picture of a shape: every pixel for which IsShape holds is drawn in
// Highlight one pixel right and below, then in Shadow in its place. Pixels outside the shape
// are Background (which may be transparent).
QImage EmbossShape(const QImage &Source, const std::function<bool(QRgb)> &IsShape,
                   const QColor &Background, const QColor &Highlight, const QColor &Shadow);

// Makes the kit's compiled-in pictures (":/glyphs/...", ":/kit/...") available; called before
// the kit reads one of them.
void InitKitResources();

// The system's button colours, from the application's palette.
QColor BtnFaceColor();
QColor BtnShadowColor();
QColor BtnHighlightColor();
QColor BtnTextColor();
QColor WindowTextColor();
