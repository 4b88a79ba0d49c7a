#pragma once

#include "kit/SoClass.h"

#include <QColor>
#include <QCursor>
#include <QRect>
#include <QString>
#include <optional>

class QObject;
class QWidget;
class TStrings;

// Free routines of the kit that the whole program calls: files and folders, the program's and
// the temporary folder, starting documents and programs, registering a file type, a timed wait,
// the saved-cursor stack and small helpers for the kit's controls.
//
// Paths use '/'; a folder name returned here ends with '/'.

// ---- Files and folders ----

// Attribute bits of ListFiles: plain files are always listed; hidden ones (names beginning
// with '.'), special files (sockets, devices, pipes) and folders only when their bit is given.
enum TFileAttr : int {
    faReadOnly = 0x01,
    faHidden = 0x02,
    faSysFile = 0x04,
    faVolumeID = 0x08,
    faDirectory = 0x10,
    faArchive = 0x20,
    faAnyFile = 0x3F,
};

// True when a file (not a folder) of that name exists; a name with '*' or '?' is a mask that
// is true when some file matches it.
bool IsExistingFile(const QString &Path);
// True for a folder that can be listed; one trailing '/' is ignored; False for an empty Dir.
bool FolderExists(const QString &Dir);
// Replaces List's lines with the names (without folder) that match Mask, in the order the file
// system reports them. When nothing matches, List keeps its content.
void ListFiles(TStrings &List, const QString &Mask, int Attr);
// The file name without folder and without its last extension ("dump.tar.gz" gives "dump.tar").
QString ExtractFileNameNoExt(const QString &Path);
// S with '/' appended, unless S is empty or already ends with one.
QString AddTrailingBackslash(const QString &S);
// The program's own folder, else the current folder.
QString GetAppFolder();
QString GetTempFolder();

// ---- Shell ----

// Show commands: the started program chooses its own window state here, so they are kept
// for callers only.
enum TShowCmd : int {
    SW_HIDE = 0,
    SW_SHOWNORMAL = 1,
    SW_SHOWMINIMIZED = 2,
    SW_SHOWMAXIMIZED = 3,
    SW_SHOWNOACTIVATE = 4,
    SW_SHOW = 5,
    SW_MINIMIZE = 6,
    SW_SHOWMINNOACTIVE = 7,
    SW_SHOWNA = 8,
    SW_RESTORE = 9,
    SW_SHOWDEFAULT = 10,
};

// The error codes ShellExecuteFile reports through ShellErrorText.
enum TShellError : int {
    seFileNotFound = 2,
    seDirectoryNotFound = 3,
    seBadFormat = 11,
    seNoAssociation = 31,
};

// The kit's text for a shell start error code.
QString ShellErrorText(int Code);

// Opens FileName, a document, folder or address, with the desktop's application for it
// (QDesktopServices). A file is never run, whatever its execute bit says: on FAT and NTFS mounts
// every file has one, and opening a script must not execute it. Params, ShowCmd and Wait have no
// effect on a document handed to another application (it is not waited for). ErrorText is empty
// after a successful start and holds the error text otherwise; ExitCode, when given, is -1.
void ShellExecuteFile(const QString &FileName, const QString &Params, int ShowCmd, bool Wait,
                      QString &ErrorText, int *ExitCode = nullptr);

// Runs Program, an executable file or a bare name found on the search path, with Params split into
// arguments ("..." groups blanks, \" is a quote); nothing passes through a command shell. For the
// callers that mean to start a program. With Wait, returns once it has ended (pending events are
// processed meanwhile, and the wait ends early when the application quits). ErrorText as above;
// ExitCode, when given, receives the program's exit code after a wait (-1 when there was nothing
// to wait for or it crashed). WorkDir, when not empty, is the program's working folder.
void ShellRunProgram(const QString &Program, const QString &Params, bool Wait, QString &ErrorText,
                     int *ExitCode = nullptr, const QString &WorkDir = QString());

// Params split the way ShellExecuteFile hands them to a program.
QStringList SplitShellParams(const QString &Params);

// Registers ExePath as the handler of files ending in "." + Ext (given without the dot):
// writes the keys ".Ext", ProgID, ProgID\DefaultIcon, ProgID\shell and ProgID\shell\Open\Command
// under HKEY_CLASSES_ROOT of the registry store, and a desktop entry and MIME association in
// the user's data folder. Without Overwrite nothing is written and the result is False when the
// extension is registered already (a ".Ext" key, or a default application for its MIME type in
// the user's associations). Returns False when a key or a file could not be written.
bool RegisterFileType(const QString &ExePath, const QString &ProgID, const QString &Description,
                      const QString &Ext, int IconIndex, bool Overwrite);

// ---- Timing and cursors ----

// Sleeps Ms milliseconds; with ProcessMessages pending events are processed meanwhile
// (at least once, also for 0).
void WaitMilliseconds(unsigned Ms, bool ProcessMessages);

// A screen cursor: a Qt::CursorShape value, or crDefault (any other value too) for the widgets'
// own cursors.
using TCursor = int;
inline constexpr TCursor crDefault = -1;

// The application-wide cursor over every window (Screen.Cursor).
TCursor ScreenCursor();
void SetScreenCursor(TCursor Cursor);

// The kit's stack of saved screen cursors; its last entry is the top.
TsohoIntegerList &SavedCursors();
// Pops the top of SavedCursors into the screen cursor; the default cursor when it is empty.
void RestoreCursor();

// The cursor image ":/cursors/<Name>" of the program's resources (any image format; hot spot
// from the image texts "HotSpotX" and "HotSpotY", else its centre); nothing when there is none.
std::optional<QCursor> LoadCursorResource(const QString &Name);

// ---- Control helpers ----

// The geometry of the screen a widget is on (the primary screen's when it has none).
QRect ScreenAreaOf(const QWidget *Widget);
// Moves a window to the middle of its screen.
void CentreOnScreen(QWidget *Form);
// Moves Form's top-left corner to Anchor's left edge, one pixel below Anchor's bottom edge, in
// screen coordinates. With KeepOnScreen a form that would pass the right or bottom screen edge
// moves left or up so that it ends one pixel inside the screen. False, and nothing moved, when
// Anchor is nullptr or has no parent.
bool PlaceBelowControl(QWidget *Form, const QWidget *Anchor, bool KeepOnScreen);

// The control's background colour; the button face colour for nullptr.
QColor ControlColor(const QWidget *Control);
// ControlColor of the control's parent widget, of the control itself when it has none.
QColor ParentColorOf(const QWidget *Control);

// A component's state set, kept on the object; the kit's controls hand their loading and
// designing state to controls they make inside themselves.
enum TComponentStateFlag : unsigned {
    csLoading = 0x001,
    csReading = 0x002,
    csWriting = 0x004,
    csDestroying = 0x008,
    csDesigning = 0x010,
    csAncestor = 0x020,
    csUpdating = 0x040,
    csFixups = 0x080,
    csFreeNotification = 0x100,
    csInline = 0x200,
    csDesignInstance = 0x400,
};
using TComponentState = unsigned;
TComponentState ComponentState(const QObject *Component);
// Stores State as the component's whole state set, without any notification.
void SetComponentStateValue(QObject *Component, TComponentState State);

// True when the control's clicked signal has a receiver (its OnClick is assigned).
bool HasOnClick(const QObject *Control);

// Releases Widget's shortcut ShortcutId (0: none) and grabs the accelerator of Caption (Alt and
// the character after '&') in its window instead; returns the new id, 0 when Caption has none.
int RegrabAccelerator(QWidget *Widget, int ShortcutId, const QString &Caption);

// The first window up the owner chain, starting with the component's owner; nullptr when none.
QWidget *OwnerForm(const QObject *Component);
