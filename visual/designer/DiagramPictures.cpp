/*
 * Turns save-dialog filter positions and file extensions into a picture kind, and writes the drawn
 * diagram to disk in that kind. SaveDiagramPicture checks the size, opens a QSaveFile, then either
 * paints the work area into an SVG generator or has it fill an image for a raster writer. The
 * raster writers share that open file and report failure as false, which is turned into an
 * exception at the end. The target file is replaced only by the final commit.
 */
#include "visual/designer/DiagramPictures.h"

#include "platform/Exception.h"
#include "shell/LocalizedMessage.h"
#include "visual/designer/VQDWorkArea.h"

#include <QBuffer>
#include <QFileInfo>
#include <QPainter>
#include <QSaveFile>
#include <QSvgGenerator>

#include <gif_lib.h>

#include <limits>
#include <vector>

namespace {

using localized::msg;

// giflib's output callback. EGifOpen stores its first argument in UserData, which is how the
// device gets here. The returned count tells giflib of a short or failed write (-1).
int WriteToDevice(GifFileType *Gif, const GifByteType *Data, int Length)
{
    auto *device = static_cast<QIODevice *>(Gif->UserData);
    return int(device->write(reinterpret_cast<const char *>(Data), Length));
}

// Writes the 8-bit picture as the JPEG of its 32-bit form, without making that form (four bytes a
// pixel): the JPEG writer turns each row of a colour table into red, green and blue itself, but
// writes a one-channel JPEG when every entry is grey, so an unused colour keeps the three channels.
bool WriteJpeg(QImage Image, QIODevice *Device)
{
    if (Image.format() == QImage::Format_Indexed8 && Image.allGray()) {
        // A table of 200 greys becomes 201 entries with red at index 200, which no pixel uses.
        // Image is this function's own copy, so the new table reaches no other QImage sharing the
        // pixels.
        if (Image.colorCount() < 256) {
            QList<QRgb> table = Image.colorTable();
            table.append(qRgb(255, 0, 0));
            Image.setColorTable(table);
        } else {
            // All 256 entries used, all grey: the 32-bit form after all.
            Image = Image.convertToFormat(QImage::Format_RGB32);
        }
    }
    return Image.save(Device, "JPG");
}

} // namespace

// Label and pattern pairs divided by "|". The order of the pairs must match the positions
// PictureKindOfFilter switches on.
QString PictureFilter()
{
    return msg("sBitmaps", "Bitmaps") + QStringLiteral(" (*.bmp)|*.bmp|") + msg("sJPEGImages", "JPEG images")
           + QStringLiteral(" (*.jpg, *.jpeg)|*.jpg;*.jpeg|") + msg("sGIFImages", "GIF images")
           + QStringLiteral(" (*.gif)|*.gif|") + msg("sSVGImages", "SVG drawings") + QStringLiteral(" (*.svg)|*.svg|")
           + msg("sPNGImages", "PNG images") + QStringLiteral(" (*.png)|*.png|") + msg("sAllFiles", "All files")
           + QStringLiteral(" (*.*)|*.*");
}

TPictureKind PictureKindOfFilter(int FilterIndex)
{
    switch (FilterIndex) {
    case 2:
        return TPictureKind::Jpeg;
    case 3:
        return TPictureKind::Gif;
    case 4:
        return TPictureKind::Svg;
    case 5:
        return TPictureKind::Png;
    default:
        return TPictureKind::Bitmap;
    }
}

TPictureKind PictureKindOfFile(const QString &FileName, TPictureKind Fallback)
{
    // Only the part after the last dot counts: "plan.v2.PNG" gives "png". A name without a dot
    // gives an empty suffix and so ends at Fallback.
    const QString suffix = QFileInfo(FileName).suffix().toLower();
    if (suffix == QLatin1String("bmp") || suffix == QLatin1String("dib"))
        return TPictureKind::Bitmap;
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
        return TPictureKind::Jpeg;
    if (suffix == QLatin1String("gif"))
        return TPictureKind::Gif;
    if (suffix == QLatin1String("svg"))
        return TPictureKind::Svg;
    if (suffix == QLatin1String("png"))
        return TPictureKind::Png;
    return Fallback;
}

QString PictureKindSuffix(TPictureKind Kind)
{
    switch (Kind) {
    case TPictureKind::Jpeg:
        return QStringLiteral("jpg");
    case TPictureKind::Gif:
        return QStringLiteral("gif");
    case TPictureKind::Svg:
        return QStringLiteral("svg");
    case TPictureKind::Png:
        return QStringLiteral("png");
    default:
        return QStringLiteral("bmp");
    }
}

bool WriteGif(const QImage &Source, QIODevice *Device)
{
    const QImage image = Source.format() == QImage::Format_Indexed8
                             ? Source
                             : Source.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
    if (image.isNull())
        return false;
    // GIF colour tables hold a power of two entries.
    const QList<QRgb> table = image.colorTable();
    // GifMakeMapObject refuses other counts. Five colours step through 2 and 4 to 8, leaving three
    // black entries; starting at 2 also covers a table of one or none.
    int size = 2;
    while (size < table.size())
        size *= 2;
    std::vector<GifColorType> colors(size_t(size), GifColorType{0, 0, 0});
    for (qsizetype i = 0; i < table.size(); ++i)
        colors[size_t(i)] = GifColorType{GifByteType(qRed(table[i])), GifByteType(qGreen(table[i])), GifByteType(qBlue(table[i]))};
    // giflib copies the colours here, and EGifPutScreenDesc copies the map again, so this one
    // stays ours to free on each way out.
    ColorMapObject *map = GifMakeMapObject(size, colors.data());
    if (!map)
        return false;
    int error = 0;
    GifFileType *gif = EGifOpen(Device, WriteToDevice, &error);
    if (!gif) {
        GifFreeMapObject(map);
        return false;
    }
    // The null colour map in the image descriptor makes the picture use the screen's map.
    bool ok = EGifPutScreenDesc(gif, image.width(), image.height(), 8, 0, map) == GIF_OK
              && EGifPutImageDesc(gif, 0, 0, image.width(), image.height(), false, nullptr) == GIF_OK;
    for (int y = 0; ok && y < image.height(); ++y)
        ok = EGifPutLine(gif, const_cast<GifPixelType *>(image.constScanLine(y)), image.width()) == GIF_OK;
    // The close stands left of the && so that it also runs after a failed row; otherwise the
    // giflib handle would leak.
    ok = EGifCloseFile(gif, &error) == GIF_OK && ok;
    GifFreeMapObject(map);
    return ok;
}

void SaveDiagramPicture(TvQDWorkArea *WorkArea, TPictureKind Kind, const QString &FileName)
{
    // What a kind of file cannot hold is refused before anything is drawn: GIF keeps a side in 16
    // bits, JPEG up to 65500, and a BMP's size is a 32-bit number.
    const QSize size = WorkArea->PictureSize();
    // Headers, colour table, then rows padded to four bytes: 10 x 4 pixels give 14 + 40 + 1024 +
    // 12 * 4 = 1126. In 64 bits, so the product cannot overflow before the check.
    const qint64 bmpBytes = 14 + 40 + 256 * 4 + ((qint64(size.width()) + 3) & ~qint64(3)) * size.height();
    const char *tooLargeFor = Kind == TPictureKind::Gif && (size.width() > 65535 || size.height() > 65535)    ? "GIF"
                              : Kind == TPictureKind::Jpeg && (size.width() > 65500 || size.height() > 65500) ? "JPEG"
                              : Kind == TPictureKind::Bitmap && bmpBytes > std::numeric_limits<qint32>::max() ? "BMP"
                                                                                                              : nullptr;
    if (tooLargeFor)
        throw Exception(QStringLiteral("A picture of %1 x %2 pixels is too large for a %3 file")
                            .arg(size.width())
                            .arg(size.height())
                            .arg(QLatin1String(tooLargeFor)));
    QSaveFile file(FileName);
    // Always throws, so code after a call runs only on success. Leaving the function this way
    // destroys the uncommitted QSaveFile, which discards its temporary file.
    const auto fail = [&FileName](const QString &Reason) {
        throw EInOutError(FormatMessage(msg("sCannotCreateFile", "Cannot create file \"%s\": %s"), {FileName, Reason}));
    };
    if (!file.open(QIODevice::WriteOnly))
        fail(file.errorString());
    bool written = false;
    if (Kind == TPictureKind::Svg) {
        QSvgGenerator svg;
        svg.setOutputDevice(&file);
        svg.setSize(WorkArea->PictureSize());
        svg.setViewBox(QRect(QPoint(0, 0), WorkArea->PictureSize()));
        svg.setTitle(QStringLiteral("Diagram"));
        QPainter p;
        written = p.begin(&svg);
        if (written) {
            WorkArea->DrawToPainter(p);
            // Ending the painter completes the SVG on the device, so it must come before the flush
            // below.
            written = p.end();
        }
    } else {
        QImage image;
        WorkArea->DrawToGraphic(&image);
        if (Kind == TPictureKind::Gif)
            written = WriteGif(image, &file);
        else if (Kind == TPictureKind::Jpeg)
            written = WriteJpeg(std::move(image), &file);
        else if (Kind == TPictureKind::Png)
            written = image.save(&file, "PNG");
        else
            written = image.save(&file, "BMP");
    }
    // Buffered data may fail to reach the disk only at the flush, after a writer has already
    // reported success.
    written = written && file.flush() && file.error() == QFileDevice::NoError;
    if (!written)
        fail(file.errorString().isEmpty() ? QStringLiteral("the picture could not be written") : file.errorString());
    if (!file.commit())
        fail(file.errorString());
}
