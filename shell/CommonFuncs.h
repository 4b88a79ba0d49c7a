#pragma once

#include "platform/classes/Classes.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QComboBox;
class QFont;
class QObject;
class QTreeWidgetItem;
class QWidget;
class TAppSettings;
class TMetaCollection;
class TMyDatabase;
class TMyDatabases;
class TMyFields;

// The shell's shared helpers: the record of every explorer node and of a text search, the
// object-type codes and their images, captions, text and list helpers, applying the environment
// fonts to a window, the registry helpers (most-recently-used lists, saved SQL Editor queries,
// stored window states, project folders), the log-file writer and the single-instance check.
//
// Helpers that belong to the bar manager (GetBarDockExtent, CountDockedBars), the window manager
// (FindObjectWindow, LimitOpenEditors) and the explorer (project-folder loaders and savers,
// FillTableSubNodes) are built with those.

// ---- the settings object --------------------------------------------------------------------

// The program's settings object. main() makes it first of all (CreateAppSettings), before any
// form; code that asks before then gets it made on the spot, so an option always has at least
// its default.
TAppSettings &AppSettings();
// Makes the program's settings object (every option at its default, registry root
// HKEY_CURRENT_USER, key PRODUCT_KEY) unless it exists, and answers it. It is not loaded here.
TAppSettings &CreateAppSettings();
// Frees the program's own settings object.
void FreeAppSettings();
// Installs Settings (not owned; a test's own object) in place of the program's; nullptr goes
// back to the program's. Answers the one installed before.
TAppSettings *SetAppSettings(TAppSettings *Settings);

// ---- the registered databases -----------------------------------------------------------------

// The list of registered databases the program iterates: the global data module's repository
// installs its own when it has loaded. nullptr before.
TMyDatabases *RegisteredDatabases();
void SetRegisteredDatabases(TMyDatabases *Databases);

// ---- records ------------------------------------------------------------------------------

// Node kinds of the explorer trees besides the object images below.
inline constexpr int NODE_KIND_HOST = 11;
inline constexpr int NODE_KIND_DATABASE = 1000;
inline constexpr int NODE_KIND_GROUP = -100;

// The record in the data of every explorer node.
struct TExplorerObject {
    // The node's object name (folder name, database alias, host name).
    QString Caption;
    // For object nodes their image (IMAGE_TABLE, ...); NODE_KIND_HOST, NODE_KIND_DATABASE,
    // NODE_KIND_GROUP.
    int Kind = 0;
    // The database the node belongs to; nullptr for host nodes.
    TMyDatabase *Database = nullptr;
    // A number carried with the node and copied with it.
    int Tag = 0;
    // Host nodes: the port.
    QString Port;
};

// The bits of TSearchInfo::Options.
enum TSearchOption : quint8 {
    soCaseSensitive = 1,
    soWholeWords = 2,
    soRegularExpressions = 4,
    soPromptOnReplace = 8,
};

// The modal results the replace dialog leaves in ReplaceAction.
inline constexpr int REPLACE_NEXT = 1;
inline constexpr int REPLACE_ALL = 8;

// The settings of a text search, shared by every SQL editor and memo.
struct TSearchInfo {
    QString FindText;
    QString ReplaceText;
    // TSearchOption bits.
    quint8 Options = 0;
    bool Backward = false;
    // Scope: the selected text only.
    bool SelectedOnly = false;
    // Origin: the entire scope instead of the cursor.
    bool EntireScope = false;
    // REPLACE_NEXT or REPLACE_ALL.
    int ReplaceAction = 0;
};

// The find dialog's and the replace dialog's settings.
extern TSearchInfo FindSearchInfo;
extern TSearchInfo ReplaceSearchInfo;

// Code completion's shared state: the word being completed and the name before its dot, its
// accept flag and the kind of its last request (TCompletionKind).
extern QString CompletionWord;
extern QString CompletionQualifier;
extern bool InsightAccept;
extern int InsightKind;

// ---- object types and images ------------------------------------------------------------------

// The window kinds a child window reports, and the objects behind them.
enum TObjectTypeCode : int {
    otTable = 1,
    otUDF = 2,
    otIndex = 3,
    otField = 4,
    otKind7 = 7,
    otSQLEditor = 10,
    otSQLScript = 11,
    otQueryBuilder = 12,
    otSQLMonitor = 13,
    otBlobEditor = 14,
    otUserManager = 15,
    otGrantManager = 16,
    otServerProperties = 17,
    otPrintMetadata = 18,
    otHTMLReport = 19,
    otVisualDesigner = 20,
};

// Images of the shared object image list that code refers to.
inline constexpr int IMAGE_TABLE = 2;
inline constexpr int IMAGE_UDF = 3;
inline constexpr int IMAGE_FIELD = 4;
inline constexpr int IMAGE_INDEX = 5;
inline constexpr int IMAGE_FOLDER = 8;
// The image of a type code that has none of its own.
inline constexpr int IMAGE_OTHER = 19;

int ObjectTypeToImageIndex(int TypeCode);
// The type code whose image Image is; -1 for an image that is no type's.
int ImageIndexToObjectType(int Image);

// "Table" for 2, "UDF" for 3, else empty (localized).
QString GetObjectKindCaption(int Kind);
// "Tables" for 2, "UDFs" for 3, else empty (localized).
QString GetObjectGroupCaption(int Kind);
// "Fields" for 0, "Indices" for 1, else empty (localized).
QString GetSubGroupCaption(int Index);

// ---- text helpers -------------------------------------------------------------------------

// Every CR LF replaced by a comma, then one trailing comma dropped.
QString LinesToCommaList(const QString &S);
// Every comma replaced by CR LF.
QString CommaListToLines(const QString &S);
// The members of a value list (SplitValueList: a member in single quotes keeps its commas) each
// in single quotes, joined by commas: a,b gives 'a','b' and a,'x,y' gives 'a','x,y'. A trailing
// comma adds no member. Without a database inner quotes are doubled; with one, each member is
// escaped by the client library through the database's session (so a member ending in a
// backslash stays one member): SQL builders pass the database.
QString QuoteValueList(const QString &S, const TMyDatabase *Database = nullptr);
// The values of a list of quoted literals ('a','x,y') as a value list (JoinValueList: a,'x,y');
// a piece that does not start with a quote becomes empty.
QString UnquoteValueList(const QString &S);
// The text between the enclosing Quote characters of S, doubled quotes undone; a text that does
// not start with Quote gives an empty text; without a closing quote the rest of S.
QString ExtractQuotedString(const QString &S, QChar Quote);
// The first name that Collection does not hold (by its own case rule): Prefix + StartNumber
// (Prefix alone for a negative StartNumber), then Prefix + "1", Prefix + "2", ...
QString MakeUniqueName(const TMetaCollection *Collection, const QString &Prefix, int StartNumber);
// ASCII letters and digits kept; every other byte of the UTF-8 text as "%" and two upper-case
// hexadecimal digits.
QString PercentEncode(const QString &S);
// Host alone when Port is "3306" and the option ShowDefPort is off, else Host:Port.
QString FormatHostAndPort(const QString &Host, const QString &Port);
// The part of S before its first ":" (all of S without one).
QString ExtractHostName(const QString &S);
// The part of S after its first ":"; "3306" when there is no colon or nothing follows it.
QString ExtractHostPort(const QString &S);
// The end of a message that names several things: each of the first Shown lines after a line
// break, then "... and %d more" for the rest (localized).
QString LinesShown(const QStringList &Lines, int Shown = 20);

// ---- registered databases for lists -----------------------------------------------------------

// One entry of a drop-down of databases: Alias + " [" + database name + "]".
struct TDatabaseListEntry {
    QString Text;
    TMyDatabase *Database = nullptr;
};
using TDatabaseList = QList<TDatabaseListEntry>;

// Each replaces Items with one entry per registered database in registration order: all, those
// of one server (all when Host is empty; else host and port text equal, letter case counting),
// the connected ones, the connected ones of one server.
void FillRegisteredDatabases(TDatabaseList &Items);
void FillHostDatabases(TDatabaseList &Items, const QString &Host, const QString &Port);
void FillConnectedDatabases(TDatabaseList &Items);
void FillConnectedHostDatabases(TDatabaseList &Items, const QString &Host, const QString &Port);
// The same for a combo box: the text of each entry, its database as the item data
// (DatabaseOfItem reads it back).
void FillRegisteredDatabases(QComboBox *Items);
void FillHostDatabases(QComboBox *Items, const QString &Host, const QString &Port);
void FillConnectedDatabases(QComboBox *Items);
void FillConnectedHostDatabases(QComboBox *Items, const QString &Host, const QString &Port);
TMyDatabase *DatabaseOfItem(const QComboBox *Items, int Index);

// ---- schema helpers -----------------------------------------------------------------------

// Copies column FieldName of table TableName as a new column: asks for its name ("New Field...",
// proposed FieldName + "_new"; again while the table has a column of that name or the name is
// blank), adds the copy without the primary-key and auto-increment flags (a table takes one
// auto-increment column only) and commits it; then asks whether to copy the data and on Yes runs
// UPDATE with every name quoted; finally tells the explorer that the table's columns changed.
// Nothing happens without a database, a column list or the column. Errors of the server go to
// the caller (the failed column is reverted).
void DuplicateTableField(TMyDatabase *Database, const QString &TableName, const QString &FieldName,
                         TMyFields *Fields);

// Change kinds of ScheduleExplorerSync.
inline constexpr int CHANGE_INDICES = 3;
inline constexpr int CHANGE_FIELDS = 4;
inline constexpr int CHANGE_FOREIGN_KEYS = 7;
inline constexpr int CHANGE_DROPPED = 8;
inline constexpr int CHANGE_OBJECT = -1;

// Records an object change for the explorer, which tells the open windows of the current
// database shortly after the last such call. Does nothing until the explorer serves it.
void ScheduleExplorerSync(const QString &Name, int ObjectTypeCode, int ChangeKind);
using TExplorerSyncHandler = std::function<void(const QString &Name, int ObjectTypeCode, int ChangeKind)>;
// The explorer installs its handler (an empty one removes it).
void SetExplorerSyncHandler(TExplorerSyncHandler Handler);
bool HasExplorerSyncHandler();

// ---- windows and controls ------------------------------------------------------------------

// The first form (a window, or a widget marked as a form) that is a T: top-level windows first,
// then the forms inside them (child windows of the main window).
QWidget *FindFormIf(const std::function<bool(QWidget *)> &Matches);
template <class T>
T *FindFormByClass()
{
    return static_cast<T *>(FindFormIf([](QWidget *w) { return dynamic_cast<T *>(w) != nullptr; }));
}
// Enables or disables every child control of Parent, at every depth.
void EnableChildControls(QWidget *Parent, bool Enabled);

// How CompareTreeListNodes reads a column's cells.
enum class TTreeColumnKind { Date, Number, Other };
// Sort comparison of two tree rows by Column: a date column compares the cell texts read as dates,
// a number column as numbers (a text that is neither counts as 0), any other the cell values as
// they are. 0 equal, 1 the first greater, -1 otherwise; negated when Descending; 0 for a
// missing node.
int CompareTreeListNodes(TTreeColumnKind Kind, const QTreeWidgetItem *Node1, const QTreeWidgetItem *Node2,
                         int Column, bool Descending);

// ---- environment fonts ----------------------------------------------------------------------

// The value of the "Tag" property that makes ApplyEnvironmentOptions pass a component by.
inline constexpr int TAG_KEEP_LOOK = 2147483647;
// The "Tag" of a memo that takes the system font instead of the editor font.
inline constexpr int TAG_SYSTEM_FONT_MEMO = 1000;

// Applies the fonts, colours and editor options of the settings to Container (a form or frame)
// and to every component it owns (Ownership.h), in creation order, skipping those whose Tag is
// TAG_KEEP_LOOK. Container itself, when it is a form, gets the system font. For each component
// the first matching rule applies, in the order of the slots below. Built in: a frame is walked
// the same way; a memo (plain or rich text edit) gets the editor font, or the system font when
// its Tag is TAG_SYSTEM_FONT_MEMO; labels, tab widgets and any other component with a font
// property get the system font; a tree gets the system font on itself and its header, and
// hover tracking exactly when it draws root decorations. Fonts Qt does not have are substituted
// by Qt (the editor font by a fixed-pitch family). Fonts carry no character set: text is Unicode.
void ApplyEnvironmentOptions(QWidget *Container, TMyDatabase *Database);

// The order in which the rules are tried. The SQL editor control, data grid and bar manager rules
// come from their own subsystems.
enum class TEnvironmentSlot { Frame, SQLEditor, Memo, Label, DataGrid, TreeList, PageControl, BarManager, AnyFont };
using TEnvironmentMatch = std::function<bool(QObject *Component)>;
using TEnvironmentApply = std::function<void(QObject *Component, TMyDatabase *Database, TAppSettings &Settings)>;
// Adds a rule in its slot, after the rules already in that slot. Answers an id for removal.
int RegisterEnvironmentRule(TEnvironmentSlot Slot, TEnvironmentMatch Matches, TEnvironmentApply Apply);
void UnregisterEnvironmentRule(int Id);
// The font that the font options name: family and point size, with a fixed-pitch hint for the
// editor font.
QFont SystemFont(const TAppSettings &Settings);
QFont EditorFont(const TAppSettings &Settings);

// ---- code completion ------------------------------------------------------------------------

// The kinds of a completion request.
enum TCompletionKind : int {
    ckPlain = 0,
    ckTables = 2,
    ckUDFs = 3,
    ckKeywords = 100,
    ckColumns = 101,
    ckFunctions = 102,
};

// Implemented by the SQL editor control, so that the shell knows one when it has the focus.
class ISQLEditorControl
{
public:
    virtual ~ISQLEditorControl() = default;
};

// Implemented by the SQL editor frame: it answers a completion request for its editor control.
class ICodeCompletionFrame
{
public:
    virtual ~ICodeCompletionFrame() = default;
    virtual void CodeCompletionRequest(QWidget *Editor, int Kind) = 0;
};

// The SQL editor control that has the focus in the active window (the focus widget or one of
// its parents), or nullptr.
QWidget *FocusedSQLEditor();
// Asks the frame around Editor (its nearest parent that is an ICodeCompletionFrame) for
// completion of Kind, from the event loop (as a posted message would); nothing when Editor or
// its frame is gone by then. False when Editor has no such frame.
bool PostCodeCompletionRequest(QWidget *Editor, int Kind);

// The completion list window, implemented by it. There is none until it registers.
class IInsightPopup
{
public:
    virtual ~IInsightPopup() = default;
    virtual QWidget *PopupWindow() = 0;
    // Empties the list, disposing of every entry's record.
    virtual void ClearItems() = 0;
};
void SetInsightPopup(IInsightPopup *Popup);
IInsightPopup *InsightPopup();
// When the completion window is visible and is not the active window: hides it and clears its
// list. Answers the completion window (nullptr while there is none).
QWidget *HideInsightPopup();
// HideInsightPopup; editors call it on exit, resize, deactivation and close, the main window
// when the application is deactivated or minimized.
void HideCodeInsight();
// HideCodeInsight, and the pause timer's pending automatic completion is dropped: a command run from
// the keyboard within the pause must not open the list later wherever the command left the caret.
void CancelCodeInsight();

// ---- registry helpers -------------------------------------------------------------------------

// Keys below HKEY_CURRENT_USER.
inline constexpr char PRODUCT_KEY[] = "\\Software\\Korvane\\Tidewell";
inline constexpr char FORMS_KEY[] = "\\Software\\Korvane\\Tidewell\\Forms";
inline constexpr char DBFORMS_KEY[] = "\\Software\\Korvane\\Tidewell\\Forms\\DBForms";
inline constexpr char PROJECTS_KEY[] = "\\Software\\Korvane\\Tidewell\\Projects";
inline constexpr char REPOSITORY_KEY[] = "\\Software\\Korvane\\Tidewell\\Repository";
inline constexpr char MRU_HOSTS_KEY[] = "\\Software\\Korvane\\Tidewell\\MRU\\Hosts";
inline constexpr char MRU_FIND_TEXT_KEY[] = "\\Software\\Korvane\\Tidewell\\MRU\\FindText";
inline constexpr char MRU_REPLACE_TEXT_KEY[] = "\\Software\\Korvane\\Tidewell\\MRU\\ReplaceText";
// The value of a stored toolbar layout that holds the program file's age.
inline constexpr char BAR_AGE_VALUE[] = "BarAge";

// Helpers that only read never create a key.
// Deletes Key with everything below it, when it is not blank and exists.
void DeleteRegistryKey(const QString &Key);
// Writes a Boolean value, creating Key (the IsActive flags of database-bound windows).
void WriteRegistryBool(const QString &Key, const QString &Name, bool Value);
// The program file's age as stored in BAR_AGE_VALUE; no value when it cannot be read.
std::optional<qint32> ProgramFileAge();
// Whether a stored toolbar layout is older than the program: True when the number in ValueName of
// Key differs from the program file's age, also when Key or the value is missing; False when the
// age cannot be read. When Key exists the age is stored in ValueName, so the next call answers
// False. Callers restore a saved layout only on False.
bool IsBarLayoutStale(const QString &Key, const QString &ValueName);

// Most-recently-used lists: values "A" to "H", newest first.
// Items := the texts of Key's values (empty when Key is missing).
void LoadMRUList(QStringList &Items, const QString &Key);
// Moves NewItem to the top of Items (inserts it when new), keeps at most 8, and writes Key anew.
// Nothing for an empty Key.
void AddToMRUList(QStringList &Items, const QString &NewItem, const QString &Key);

// Saved SQL Editor queries, one string value per query below DBFORMS_KEY\<alias>\SQLEditor\Queries,
// named after the query without its one leading "&".
QString EditorQueriesKey(const TMyDatabase *Database);
// Text := the stored text (empty when the value is missing); unchanged when the key is missing.
void LoadEditorQuery(const TMyDatabase *Database, const QString &QueryName, QString &Text);
// Names := the stored names; unchanged when the key is missing.
void GetEditorQueryNames(const TMyDatabase *Database, QStringList &Names);
void SaveEditorQuery(const TMyDatabase *Database, const QString &QueryName, const QString &Text);
void DeleteEditorQuery(const TMyDatabase *Database, const QString &QueryName);
void RenameEditorQuery(const TMyDatabase *Database, const QString &OldName, const QString &NewName);

// Stored window states of database objects, below DBFORMS_KEY: alias\Tables\<table> and
// alias\UDFs\<function>.
// Alias + "\Tables" for otTable, Alias + "\UDFs" for otUDF, else empty.
QString GetObjectStorageSubKey(const TMyDatabase *Database, int ObjectTypeCode);
// For a connected database: deletes the stored states of its tables and functions that it no
// longer has (looked up without loading), then the keys left empty.
void PruneObjectWindowStates(TMyDatabase *Database);
// Deletes the stored states of aliases no registered database has.
void PruneUnregisteredFormKeys();
// A registration's alias changed from OldAlias to NewAlias: what is kept per alias (the desktop,
// the SQL Editor's queries, the project folders) moves with it.
void MoveAliasKeys(const QString &OldAlias, const QString &NewAlias);
// Deletes the project folders of aliases no registered database has, and empty ones; then the
// projects key itself when it is empty.
void PruneProjects();

// ---- files and processes ----------------------------------------------------------------------

// Appends Text (UTF-8, as it stands) to FileName, creating the file readable by the user only.
// With MaxSizeKB > 0 the file is emptied first when (its size + the text's size) div 1024 reaches
// MaxSizeKB. Nothing for a blank name; errors are swallowed.
void AppendToLogFile(const QString &FileName, const QString &Text, int MaxSizeKB);

// The single-instance check. Name names a socket in the user's runtime folder, reachable by the
// user only. The first caller listens on it for the life of the application. A later caller
// (whose peer is checked to be the same user) asks the first to show itself (with Activate:
// restore its minimized windows and bring its last active window to the front) and answers
// False; with HaltOnExit it ends the process with exit code 255 instead. The command line is not
// passed. A socket left by a crashed instance is removed. When no socket can be made the message
// "Error creation of share memory area!" is shown and the caller goes on as the first instance
// (or the process ends with 255 with HaltOnExit). True: this process is the one that runs.
bool CheckSingleInstance(const QString &Name, bool Activate, bool HaltOnExit);
// The socket path CheckSingleInstance uses for Name.
QString SingleInstanceSocketPath(const QString &Name);
// What the first instance does when a later one asks it to show itself; the default restores
// minimized windows and raises and activates the last active one.
void SetInstanceActivationHandler(std::function<void()> Handler);
// Stops listening (the next check makes a new socket).
void ReleaseSingleInstance();
