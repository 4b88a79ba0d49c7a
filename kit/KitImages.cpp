/*
 * Keeps the pictures that controls draw with: a bitmap that reports changes, a list of equally
 * sized images, and the embossing behind the disabled look. Images enter the list through a mask
 * picture or a mask colour; both ways first bring the input to the list's size in ARGB32, so that
 * drawing needs nothing but the alpha channel. Theme names sit in a separate hash keyed by image
 * index, so removing an image has to shift them too. Disabled drawing passes through EmbossShape
 * with colours read from the application palette at the time of the call.
 */
#include "kit/KitImages.h"

#include <QGuiApplication>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QPalette>

// ---- TBitmap ----

void TBitmap::Assign(const TPersistent *Source)
{
    if (!Source) {
        SetImage(QImage());
        return;
    }
    // AssignError must not return for a foreign type, because the statement after it dereferences
    // the cast result.
    const auto *bitmap = dynamic_cast<const TBitmap *>(Source);
    if (!bitmap)
        AssignError(Source);
    SetImage(bitmap->m_image);
}

bool TBitmap::Monochrome() const
{
    return m_image.format() == QImage::Format_Mono || m_image.format() == QImage::Format_MonoLSB;
}

void TBitmap::SetImage(const QImage &Image)
{
    // QImage shares its pixels until one side writes, so this is cheap. The change is reported
    // even when the same picture is set again.
    m_image = Image;
    Changed();
}

QColor TBitmap::TransparentColor() const
{
    if (m_image.isNull())
        return QColor();
    // QColor built from a QRgb drops the alpha, so the result is opaque. In a bitmap 16 pixels
    // high this reads row 15.
    return QColor(m_image.pixel(0, m_image.height() - 1));
}

bool TBitmap::LoadFromFile(const QString &FileName)
{
    QImageReader reader(FileName);
    QImage image = reader.read();
    // The file is read into a local image first, so a failed load keeps the current picture and
    // raises no OnChange.
    if (image.isNull())
        return false;
    SetImage(image);
    return true;
}

bool TBitmap::SaveToFile(const QString &FileName) const
{
    QImageWriter writer(FileName);
    return writer.write(m_image);
}

void TBitmap::Changed()
{
    // Calling an empty std::function would throw, hence the test.
    if (OnChange)
        OnChange(this);
}

// ---- TCustomImageList ----

TCustomImageList::TCustomImageList(int Width, int Height, QObject *Owner)
    : TComponent(Owner), m_width(Width), m_height(Height)
{
}

TCustomImageList::~TCustomImageList() = default;

// Copies Image to the top left of a transparent picture of the list's size: what is larger gets
// cut at the right and bottom, what is smaller leaves the rest transparent.
QImage TCustomImageList::fitted(const QImage &Image) const
{
    QImage result(m_width, m_height, QImage::Format_ARGB32);
    result.fill(Qt::transparent);
    if (!Image.isNull()) {
        // The painter lives in its own block so that it has finished before result is returned.
        QPainter painter(&result);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(0, 0, Image);
    }
    return result;
}

QImage TCustomImageList::masked(const QImage &Image, const QImage &Mask) const
{
    QImage result = fitted(Image);
    // Has to come before the branch without mask, which would turn the blank slot into opaque
    // black.
    if (Image.isNull())
        return result;
    if (Mask.isNull()) {
        // No mask: opaque throughout.
        for (int y = 0; y < result.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(result.scanLine(y));
            for (int x = 0; x < result.width(); ++x)
                line[x] = qRgb(qRed(line[x]), qGreen(line[x]), qBlue(line[x]));
        }
        return result;
    }
    for (int y = 0; y < result.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(result.scanLine(y));
        for (int x = 0; x < result.width(); ++x) {
            // Grey 200 in the mask makes a pixel transparent, grey 100 keeps it. Pixels beyond a
            // smaller mask stay opaque.
            const bool transparent = x < Mask.width() && y < Mask.height() &&
                                     qGray(Mask.pixel(x, y)) >= 128;
            line[x] = transparent ? 0 : qRgb(qRed(line[x]), qGreen(line[x]), qBlue(line[x]));
        }
    }
    return result;
}

QImage TCustomImageList::maskedByColor(const QImage &Image, const QColor &MaskColor) const
{
    QImage result = fitted(Image);
    // rgb() sets the alpha to 255, as qRgb does below, so the comparison is by colour alone.
    const QRgb mask = MaskColor.rgb();
    for (int y = 0; y < result.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(result.scanLine(y));
        for (int x = 0; x < result.width(); ++x) {
            // The area a smaller image does not cover stays transparent; without this it would
            // become opaque black.
            if (x >= Image.width() || y >= Image.height())
                continue;
            const QRgb rgb = qRgb(qRed(line[x]), qGreen(line[x]), qBlue(line[x]));
            line[x] = rgb == mask ? 0 : rgb;
        }
    }
    return result;
}

int TCustomImageList::Add(const QImage &Image, const QImage &Mask)
{
    m_images.push_back(masked(Image, Mask));
    emit changed();
    return Count() - 1;
}

int TCustomImageList::AddMasked(const QImage &Image, const QColor &MaskColor)
{
    const int first = Count();
    // With 16 pixel images a strip of 64 gives four, and one of 40 gives two, its last 8 columns
    // being dropped. A null image still appends one blank slot.
    const int images = m_width > 0 ? std::max(1, Image.width() / m_width) : 1;
    for (int i = 0; i < images; ++i)
        m_images.push_back(maskedByColor(Image.copy(i * m_width, 0, m_width, m_height), MaskColor));
    emit changed();
    return first;
}

void TCustomImageList::Replace(int Index, const QImage &Image, const QImage &Mask)
{
    if (Index < 0 || Index >= Count())
        return;
    m_images[std::size_t(Index)] = masked(Image, Mask);
    emit changed();
}

void TCustomImageList::ReplaceMasked(int Index, const QImage &Image, const QColor &MaskColor)
{
    if (Index < 0 || Index >= Count())
        return;
    m_images[std::size_t(Index)] = maskedByColor(Image, MaskColor);
    emit changed();
}

void TCustomImageList::Delete(int Index)
{
    if (Index < 0 || Index >= Count())
        return;
    m_images.erase(m_images.begin() + Index);
    // The names of the images after it move down with them.
    QHash<int, QString> names;
    // Built as a new hash, since renumbering in place could overwrite a name not yet moved. With
    // names at 1 and 3, deleting image 1 leaves the old 3 at 2.
    for (auto it = m_themeNames.cbegin(); it != m_themeNames.cend(); ++it)
        if (it.key() != Index)
            names.insert(it.key() > Index ? it.key() - 1 : it.key(), it.value());
    m_themeNames = names;
    emit changed();
}

void TCustomImageList::Clear()
{
    m_images.clear();
    m_themeNames.clear();
    emit changed();
}

QImage TCustomImageList::GetImage(int Index) const
{
    if (Index < 0 || Index >= Count())
        return QImage();
    return m_images[std::size_t(Index)];
}

void TCustomImageList::Draw(QPainter &Canvas, int X, int Y, int Index, bool Enabled) const
{
    if (Index < 0 || Index >= Count())
        return;
    const QImage &image = m_images[std::size_t(Index)];
    if (Enabled) {
        Canvas.drawImage(X, Y, image);
        return;
    }
    // Any pixel that is not fully transparent belongs to the shape, however faint it is.
    Canvas.drawImage(X, Y,
                     EmbossShape(image, [](QRgb c) { return qAlpha(c) != 0; }, Qt::transparent,
                                 BtnHighlightColor(), BtnShadowColor()));
}

void TCustomImageList::DrawOpaque(QPainter &Canvas, int X, int Y, int Index,
                                  const QColor &BkColor) const
{
    if (Index < 0 || Index >= Count())
        return;
    // The background must be filled first, as the image is then blended over it.
    Canvas.fillRect(X, Y, m_width, m_height, BkColor);
    Canvas.drawImage(X, Y, m_images[std::size_t(Index)]);
}

QImage TCustomImageList::DisabledImageAt(int Index) const
{
    if (Index < 0 || Index >= Count())
        return QImage();
    QImage image(m_width, m_height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    Draw(p, 0, 0, Index, false);
    return image;
}

// ---- Greyed pictures ----

QImage EmbossShape(const QImage &Source, const std::function<bool(QRgb)> &IsShape,
                   const QColor &Background, const QColor &Highlight, const QColor &Shadow)
{
    // The highlight pass runs over the whole picture before the shadow pass, so shadow wins where
    // they meet. For shape pixels (0,0) and (1,1) the first pass marks (1,1) and (2,2); the second
    // sets (0,0) and (1,1) to shadow, and (2,2) stays highlight.
    const QImage source = Source.convertToFormat(QImage::Format_ARGB32);
    QImage result(source.size(), QImage::Format_ARGB32);
    result.fill(Background);
    const QRgb highlight = Highlight.rgba();
    const QRgb shadow = Shadow.rgba();
    const int w = source.width();
    const int h = source.height();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (x + 1 < w && y + 1 < h && IsShape(source.pixel(x, y)))
                result.setPixel(x + 1, y + 1, highlight);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (IsShape(source.pixel(x, y)))
                result.setPixel(x, y, shadow);
    return result;
}

// ---- Resources ----

void InitKitResources()
{
    // The resources live in a static library, whose registration the linker would drop.
    static const bool done = [] {
        // The macro may not be used inside a namespace, so this function has to stay at global
        // scope.
        Q_INIT_RESOURCE(kit);
        return true;
    }();
    Q_UNUSED(done)
}

// ---- System colours ----

namespace {
QColor paletteColor(QPalette::ColorRole role)
{
    // Read afresh on each call, so a palette change takes effect with the next drawing. The Active
    // group keeps the colour the same in inactive windows.
    return QGuiApplication::palette().color(QPalette::Active, role);
}
} // namespace

QColor BtnFaceColor()
{
    return paletteColor(QPalette::Button);
}

QColor BtnShadowColor()
{
    return paletteColor(QPalette::Dark);
}

QColor BtnHighlightColor()
{
    return paletteColor(QPalette::Light);
}

QColor BtnTextColor()
{
    return paletteColor(QPalette::ButtonText);
}

QColor WindowTextColor()
{
    return paletteColor(QPalette::WindowText);
}

QString TCustomImageList::ThemeIconNameAt(int Index) const
{
    return m_themeNames.value(Index);
}

void TCustomImageList::SetThemeIconName(int Index, const QString &Name)
{
    // An empty name removes the entry. The index is not checked against the list, and no changed
    // signal is sent.
    if (Name.isEmpty())
        m_themeNames.remove(Index);
    else
        m_themeNames.insert(Index, Name);
}
