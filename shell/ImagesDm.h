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

// The program's own icon (every window's that shows no object of its own), in the sizes window
// managers ask for.
QIcon ProgramIcon();
// Where the desktop's icon theme lacks the standard pictures (a bare window manager's "hicolor"),
// the free theme the distribution installed for the program stands in as the fallback theme.
void UseDesktopIconTheme();
// The picture of a menu or toolbar command by its name (the commands of every window that have no
// image of their own); a null icon for a name that has none. Installed as the bar manager's
// lookup when the image module is made.
QIcon CommandPicture(const QString &Name);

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
// The commands of the main window and the shared commands of other windows.
inline constexpr int RegisterDatabase = 0;
inline constexpr int UnregisterDatabase = 1;
inline constexpr int RegistrationInfo = 2;
inline constexpr int RegisterHost = 4;
inline constexpr int UnregisterHost = 5;
inline constexpr int CreateDatabase = 6;
inline constexpr int DropDatabase = 7;
inline constexpr int NewObject = 8;
inline constexpr int DuplicateObject = 9;
inline constexpr int Exit = 10;
inline constexpr int Explorer = 11;
inline constexpr int ToDo = 12;
inline constexpr int SQLEditor = 15;
inline constexpr int NewSQLEditor = 16;
inline constexpr int QueryBuilder = 19;
inline constexpr int NewQueryBuilder = 20;
inline constexpr int SQLMonitor = 21;
inline constexpr int SQLScript = 22;
inline constexpr int ExtractMetadata = 23;
inline constexpr int HTMLReport = 24;
inline constexpr int ReportDesigner = 25;
inline constexpr int TransferDatabase = 26;
inline constexpr int UserManager = 27;
inline constexpr int GrantManager = 28;
inline constexpr int VisualDesigner = 29;
inline constexpr int Backup = 30;
inline constexpr int Restore = 31;
inline constexpr int Flush = 32;
inline constexpr int Analyze = 33;
inline constexpr int Check = 36;
inline constexpr int Repair = 37;
inline constexpr int Optimize = 38;
inline constexpr int ServerProperties = 39;
inline constexpr int Ping = 40;
inline constexpr int Shutdown = 42;
inline constexpr int Preferences = 43;
inline constexpr int EditorOptions = 46;
inline constexpr int VisualOptions = 47;
inline constexpr int ExternalTools = 48;
inline constexpr int KeyboardTemplates = 49;
inline constexpr int Plugins = 50;
inline constexpr int Save = 51;
inline constexpr int Language = 52;
inline constexpr int WindowList = 53;
inline constexpr int Cascade = 56;
inline constexpr int MinimizeAll = 57;
inline constexpr int TileHorizontal = 58;
inline constexpr int TileVertical = 59;
inline constexpr int CloseWindow = 60;
inline constexpr int PreviousWindow = 61;
inline constexpr int NextWindow = 62;
inline constexpr int Tip = 63;
inline constexpr int WhatsNew = 64;
inline constexpr int HelpContents = 65;
inline constexpr int Reference = 67;
inline constexpr int HomePage = 68;
inline constexpr int News = 69;
inline constexpr int Mail = 70;
inline constexpr int About = 71;
inline constexpr int Open = 72;
inline constexpr int Execute = 73;
inline constexpr int Delete = 74;
inline constexpr int Copy = 75;
inline constexpr int Undo = 76;
inline constexpr int Redo = 77;
inline constexpr int Cut = 78;
inline constexpr int Paste = 79;
inline constexpr int SaveAs = 80;
inline constexpr int Stop = 81;
inline constexpr int Help = 82;
inline constexpr int ZoomIn = 83;
inline constexpr int ZoomOut = 84;
inline constexpr int Add = 86;
inline constexpr int SelectAll = 87;
inline constexpr int Export = 88;
inline constexpr int Import = 89;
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
