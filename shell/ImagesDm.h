#pragma once

#include <QIcon>
#include <QObject>

class TCustomImageList;

// The image module: the program's shared image lists, made after the global data module. The
// pictures are drawn by the program itself; the indices below are the ones windows refer to (a
// slot without a picture is blank).
class TdmImages : public QObject
{
    Q_OBJECT
public:
    explicit TdmImages(QObject *Owner = nullptr);
    ~TdmImages() override;

    // Menu and toolbar glyphs, 16 x 16 (plugin images are appended at run time).
    TCustomImageList *MenuImages = nullptr;
    // Object images, 16 x 16, also the icons of child windows (ObjectTypeToImageIndex).
    TCustomImageList *ImageList = nullptr;
    // Object images, 32 x 32.
    TCustomImageList *LargeObjects = nullptr;
    // The external tools' program icons, 16 x 16, appended at run time.
    TCustomImageList *ilTools = nullptr;
    // Editor gutter marks, 11 x 14.
    TCustomImageList *ilGutter = nullptr;
};

// The image module; nullptr before it is made and after it is freed.
extern TdmImages *dmImages;

// The object image at Index of ImageList as an icon; an empty icon without the module or the image.
QIcon ObjectImageIcon(int Index);

// The indices of MenuImages that windows use.
namespace MenuImage {
inline constexpr int DatabaseConnected = 3;
inline constexpr int ShowTables = 13;
inline constexpr int ShowUDFs = 14;
inline constexpr int Generate = 17;
inline constexpr int PrintPreview = 18;
inline constexpr int Refresh = 34;
inline constexpr int Print = 35;
inline constexpr int SearchAgain = 41;
inline constexpr int Replace = 44;
inline constexpr int Find = 45;
inline constexpr int MoveUp = 54;
inline constexpr int MoveDown = 55;
inline constexpr int ShowAll = 66;
inline constexpr int DefaultSize = 85;
inline constexpr int DatabaseDisconnected = 99;
inline constexpr int ExtractUserGrants = 102;
inline constexpr int ExtractAllGrants = 103;
inline constexpr int AddUser = 111;
inline constexpr int EditUser = 112;
inline constexpr int DeleteUser = 113;
// The size of the list at start (plugin images follow).
inline constexpr int Count = 114;
} // namespace MenuImage

// The indices of ImageList (see also the object images of CommonFuncs.h: IMAGE_TABLE ...).
namespace ObjectImage {
inline constexpr int DatabaseConnected = 0;
inline constexpr int DatabaseDisconnected = 1;
inline constexpr int Table = 2;
inline constexpr int UDF = 3;
inline constexpr int Field = 4;
inline constexpr int Index = 5;
inline constexpr int Kind7 = 7;
inline constexpr int Folder = 8;
inline constexpr int SQLEditor = 9;
inline constexpr int User = 10;
inline constexpr int Host = 11;
inline constexpr int QueryBuilder = 13;
inline constexpr int SQLMonitor = 14;
inline constexpr int GrantManager = 15;
inline constexpr int SQLScript = 16;
inline constexpr int BlobEditor = 17;
inline constexpr int None = 19;
inline constexpr int PrintMetadata = 20;
inline constexpr int HTMLReport = 23;
inline constexpr int VisualDesigner = 24;
inline constexpr int SSHHost = 25;
inline constexpr int Count = 26;
} // namespace ObjectImage

// The indices of LargeObjects.
namespace LargeImage {
inline constexpr int Table = 0;
inline constexpr int UDF = 1;
inline constexpr int Count = 2;
} // namespace LargeImage

// The indices of ilGutter.
namespace GutterImage {
inline constexpr int Bookmark = 0;
inline constexpr int RunMarker = 1;
inline constexpr int Count = 2;
} // namespace GutterImage
