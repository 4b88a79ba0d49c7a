// The moc output of the picture format's plugin below is compiled into this file; it must register
// as a plugin linked into the program, not as a loadable library.
#define QT_STATICPLUGIN

#include "kit/SoGraph.h"
#include "kit/KitTexts.h"

#include <QCoreApplication>
#include <QImageIOPlugin>
#include <QImageWriter>
#include <QPainter>
#include <QtPlugin>

#include <cmath>
#include <memory>

// ---- TsohoBitmapGraphic ----

void TsohoBitmapGraphic::Assign(const TPersistent *Source)
{
    TBitmap::Assign(Source);
    const auto *graphic = dynamic_cast<const TsohoBitmapGraphic *>(Source);
    if (!graphic)
        throw Exception(KitString(KitText::SourceNotBitmapGraphic));
    // Assigning a picture to itself has to stop here: ClearData would drop the very block that is
    // then to be copied.
    if (graphic == this)
        return;
    ClearData();
    if (graphic->m_hasData)
        SetData(graphic->m_info, graphic->m_data);
}

void TsohoBitmapGraphic::SetData(const std::array<std::uint32_t, 4> &Info, const QByteArray &Data)
{
    m_info = Info;
    m_data = Data;
    // A deep copy: the block belongs to this picture alone.
    m_data.detach();
    // The flag, not the size, says whether there is a block: SetData with an empty Data still
    // makes HasData true, with DataSize 0.
    m_hasData = true;
}

void TsohoBitmapGraphic::ClearData()
{
    m_info = {};
    m_data.clear();
    m_hasData = false;
}

// ---- The "zbmp" picture format ----

namespace {

// Reads and writes the plain bitmap format under the kit's own extension.
class BitmapGraphicHandler : public QImageIOHandler
{
public:
    bool canRead() const override
    {
        // Peeking leaves the two signature bytes in the device, so read still gets the file from
        // its first byte.
        if (!device() || device()->peek(2) != "BM")
            return false;
        setFormat(BitmapGraphicExtension);
        return true;
    }
    bool read(QImage *image) override
    {
        // The whole file is read here, so that the bitmap reader never shares our device.
        const QImage result = QImage::fromData(device()->readAll(), "BMP");
        // A failed decode leaves the caller's image untouched.
        if (result.isNull())
            return false;
        *image = result;
        return true;
    }
    bool write(const QImage &image) override
    {
        // The format is named outright so that Qt's own bitmap writer does the work; asking for
        // the kit's extension would lead back to this handler.
        QImageWriter writer(device(), "bmp");
        return writer.write(image);
    }
};

} // namespace

class SohoBitmapGraphicPlugin : public QImageIOPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QImageIOHandlerFactoryInterface_iid FILE "SoGraphFormat.json")
public:
    // Only files named with the extension (or readers told the format) use it; plain bitmap
    // files keep their own reader.
    Capabilities capabilities(QIODevice *, const QByteArray &format) const override
    {
        if (format == BitmapGraphicExtension)
            return CanRead | CanWrite;
        return {};
    }
    QImageIOHandler *create(QIODevice *device, const QByteArray &format) const override
    {
        // Ownership passes to the caller, as Qt expects of a plugin's create; the handler does not
        // own the device.
        auto *handler = new BitmapGraphicHandler;
        handler->setDevice(device);
        handler->setFormat(format);
        return handler;
    }
};

// Declared by hand because the definition comes with the moc output included at the end of the
// file, after its first use here.
extern const QStaticPlugin qt_static_plugin_SohoBitmapGraphicPlugin();

void RegisterBitmapGraphicFormat()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    qRegisterStaticPluginFunction(qt_static_plugin_SohoBitmapGraphicPlugin());
}

namespace {
void registerAtStart()
{
    RegisterBitmapGraphicFormat();
}
} // namespace
// Qt runs this from the QCoreApplication constructor. Code that needs the format earlier has to
// call RegisterBitmapGraphicFormat itself.
Q_COREAPP_STARTUP_FUNCTION(registerAtStart)

// ---- Drawing helpers ----

namespace {
// Halves round to the even neighbour.
int centerOffset(int space, int size)
{
    // The division is done in floating point so that halves survive until the rounding: space 17
    // and size 14 give 1.5 and so 2, space 15 and size 14 give 0.5 and so 0. An item larger than
    // the space gets a negative offset and sticks out on both sides.
    return int(std::nearbyint(double(space - size) / 2.0));
}

Qt::Alignment horizontalAlignment(TAlignment Alignment)
{
    switch (Alignment) {
    case taRightJustify: return Qt::AlignRight;
    case taCenter: return Qt::AlignHCenter;
    case taLeftJustify: break;
    }
    return Qt::AlignLeft;
}
} // namespace

int CenterTopInRect(const QRect &Rect, int Height)
{
    return Rect.top() + centerOffset(Rect.height(), Height);
}

int CenterLeftInRect(const QRect &Rect, int Width)
{
    return Rect.left() + centerOffset(Rect.width(), Width);
}

int RectHeight(const QRect &Rect)
{
    return Rect.height();
}

void PickPair(int Flag, int &A, int &B, int X, int Y)
{
    if (Flag == 1) {
        A = Y;
        B = X;
    } else {
        A = X;
        B = Y;
    }
}

void DrawTextAligned(QPainter &Canvas, const QString &Text, const QRect &Rect, TAlignment Alignment)
{
    Canvas.drawText(Rect, int(horizontalAlignment(Alignment) | Qt::AlignTop) | Qt::TextWordWrap |
                              Qt::TextShowMnemonic,
                    Text);
}

void DrawTextInRect(QPainter &Canvas, const QString &Text, const QRect &Rect, TAlignment Alignment)
{
    // Only word wrapping is off: line breaks inside Text still start new lines, because
    // Qt::TextSingleLine is not set.
    Canvas.drawText(Rect, int(horizontalAlignment(Alignment) | Qt::AlignTop) | Qt::TextShowMnemonic,
                    Text);
}

void DrawFrame3D(QPainter &Canvas, QRect &Rect, const QColor &TopColor, const QColor &BottomColor,
                 int Width)
{
    Canvas.save();
    // Without antialiasing the one-pixel strips stay sharp under a scaled painter; the save and
    // restore around the loop give the caller its own setting back.
    Canvas.setRenderHint(QPainter::Antialiasing, false);
    // The loop also ends when the rectangle is used up. A 3 x 3 Rect with Width 5 gets two rings,
    // shrinks to 1 x 1 and then to -1 x -1, and comes back in that state.
    for (int i = 0; i < Width && Rect.width() > 0 && Rect.height() > 0; ++i) {
        // QRect's right and bottom are the last pixels inside, hence the + 1 in the lengths below.
        // For a 10 x 5 Rect at 0, 0 the top row covers x 0 to 8, and the right column at x 9 takes
        // the top-right corner.
        const int l = Rect.left(), t = Rect.top(), r = Rect.right(), b = Rect.bottom();
        // Top row and left column (the bottom-left corner goes to the bottom side).
        Canvas.fillRect(QRect(l, t, r - l, 1), TopColor);
        Canvas.fillRect(QRect(l, t, 1, b - t), TopColor);
        // Right column and bottom row, corners included.
        Canvas.fillRect(QRect(r, t, 1, b - t + 1), BottomColor);
        Canvas.fillRect(QRect(l, b, r - l + 1, 1), BottomColor);
        Rect.adjust(1, 1, -1, -1);
    }
    Canvas.restore();
}

// ---- Shared image lists ----

namespace {

struct SharedLists {
    std::unique_ptr<TCustomImageList> navButtons;
    std::unique_ptr<TCustomImageList> packLevels;
    std::unique_ptr<TCustomImageList> specButtons;
    std::unique_ptr<TCustomImageList> editButtons;
};

SharedLists &sharedLists()
{
    // Built on the first call, so the slots are ready even if another file's static initialisation
    // asks for a list.
    static SharedLists lists;
    return lists;
}

void freeSharedLists()
{
    // Pointers handed out earlier become invalid here. The slots themselves stay usable, and a
    // later request would build its list anew.
    SharedLists &lists = sharedLists();
    lists.navButtons.reset();
    lists.packLevels.reset();
    lists.specButtons.reset();
    lists.editButtons.reset();
}

// Builds the list on the first request and returns the same pointer afterwards. The slot keeps
// ownership, so callers must not delete the result.
TCustomImageList *sharedList(std::unique_ptr<TCustomImageList> &slot, int width, int height,
                             const char *resource)
{
    if (!slot) {
        InitKitResources();
        static bool cleanupRegistered = false;
        // Post routines run while the application object is being destroyed, which frees the
        // images before static destruction. If no application exists yet, the registration is left
        // to the next list that gets built.
        if (!cleanupRegistered && QCoreApplication::instance()) {
            qAddPostRoutine(freeSharedLists);
            cleanupRegistered = true;
        }
        slot = std::make_unique<TCustomImageList>(width, height);
        slot->AddMasked(QImage(QLatin1String(":/kit/") + QLatin1String(resource)), QColor(0, 255, 255));
    }
    return slot.get();
}

} // namespace

TCustomImageList *SohoNavButtonImages()
{
    return sharedList(sharedLists().navButtons, 14, 13, "SOHONAVBTNS");
}

QStringList SohoNavButtonHints()
{
    QStringList hints;
    // Relies on the ids from NavFirstRecord to NavRefresh being consecutive and in the order of
    // the images; a text inserted between them would shift the hints.
    for (int id = int(KitText::NavFirstRecord); id <= int(KitText::NavRefresh); ++id)
        hints << KitString(KitText(id));
    return hints;
}

TCustomImageList *SohoPackLevelImages()
{
    return sharedList(sharedLists().packLevels, 5, 5, "SOHOPACKLEVEL");
}

TCustomImageList *SohoSpecButtonImages()
{
    return sharedList(sharedLists().specButtons, 13, 13, "SOHOSPECBTNS");
}

TCustomImageList *SohoEditImages()
{
    return sharedList(sharedLists().editButtons, 14, 12, "SOHOEDITBMPS");
}

#include "SoGraph.moc"
