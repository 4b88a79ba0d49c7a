#pragma once

// The diagram as a picture file: an 8-bit bitmap, a JPEG, a GIF or a PNG of the drawn diagram, or
// an SVG drawing (the vector picture that takes the place of a metafile, which nothing on Linux
// writes).

#include <QImage>
#include <QString>

class QIODevice;
class TvQDWorkArea;

enum class TPictureKind { Bitmap, Jpeg, Gif, Svg, Png };

// The picture filter of the save dialog, in the kinds' order, then "All files".
QString PictureFilter();
// The kind of a 1-based filter position: 2 JPEG, 3 GIF, 4 SVG, 5 PNG, any other a bitmap.
TPictureKind PictureKindOfFilter(int FilterIndex);
// The kind a file name's extension names (any letter case), else Fallback: a name says what the
// file holds, whichever filter the dialog showed.
TPictureKind PictureKindOfFile(const QString &FileName, TPictureKind Fallback);
// "bmp", "jpg", "gif", "svg", "png".
QString PictureKindSuffix(TPictureKind Kind);

// Writes an 8-bit image (at most 256 colours) as a GIF; False when the device refuses it.
bool WriteGif(const QImage &Image, QIODevice *Device);

// Draws the whole diagram and writes it as Kind to FileName through a temporary file, so a failed
// write keeps an existing file. Raises EInOutError with the reason.
void SaveDiagramPicture(TvQDWorkArea *WorkArea, TPictureKind Kind, const QString &FileName);
