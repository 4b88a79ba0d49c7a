#pragma once

#include "model/StoringClasses.h"
#include "platform/classes/Controls.h"
#include "platform/classes/DateTime.h"
#include "platform/classes/Graphics.h"
#include "platform/classes/ShortCut.h"
#include "shell/OptTypes.h"
#include "shell/QBStyles.h"

#include <QString>

// The settings object and its tree of option groups.
//
// TAppSettings holds every user option of the program. It is made with the built-in defaults,
// then loaded from the registry key its owner names, and saved back on request. Other code reads
// and writes options only through its accessors (GetLimitRecords, SetCodeCase, ...); getters of
// object options return the owned object, which callers change in place.
//
// Storage: every published property is a value named after it in the key of its group; a group
// is a subkey named after its property; a set is a subkey of one 0/1 value per member; a
// collection is a subkey holding its own properties and one subkey "Item<n>" per item.
// Enumerations and Booleans are stored as their names ("eccUpper", "True"), colours as DWORDs.
//
// Every group implements SetDefaults (the values of the option table) and Assign, which copies
// a group of the same class and raises for any other object. Writing a group property through
// its setter (SetGeneral, ...) copies the given group into the owned one.

// ---- helpers ----

// The executable's file name without folder and extension ("tidewell"); other units build the
// names of the help and history files from it.
QString ProgramBaseName();

// The file the external tools are seeded from: the executable's path with ".tls" as extension.
// SetExtToolsFileName names another file (empty: back to that one).
QString ExtToolsFileName();
void SetExtToolsFileName(const QString &FileName);

// Appends S to List when List is given, S is not blank and List does not hold S already.
void AddStringIfNew(TStrings *List, const QString &S);

// ---- the group base ----

class TSettingsGroup : public TPersistent
{
    Q_GADGET
    TW_GADGET
public:
    // Sets every option of the group to its default, sub-groups included.
    virtual void SetDefaults() = 0;
    // Copies a group of exactly this class (every published option, sub-groups, lists and
    // collections through their own Assign); raises for anything else.
    void Assign(const TPersistent *Source) override;

protected:
    // Copies Value into Owned unless it is Owned itself (the writers of group properties).
    template <class T>
    static void AssignGroup(T &Owned, const T *Value)
    {
        if (Value != &Owned)
            Owned.Assign(Value);
    }
};

// ---- editor ----

class TEditorGeneral : public TSettingsGroup
{
    Q_GADGET
    TW_GADGET
    Q_PROPERTY(OptSets::TEditorOptions Options READ StoredOptions WRITE SetStoredOptions)
    Q_PROPERTY(bool SmartTabs MEMBER SmartTabs)
    Q_PROPERTY(int TabStops MEMBER TabStops)
    Q_PROPERTY(int UndoLimit MEMBER UndoLimit)
public:
    TEditorOptions Options;
    bool SmartTabs = false;
    int TabStops = 0;
    int UndoLimit = 0;

    void SetDefaults() override;

private:
    OptSets::TEditorOptions StoredOptions() const { return ToStoredSet<OptSets::TEditorOptions>(Options); }
    void SetStoredOptions(OptSets::TEditorOptions Value) { Options = FromStoredSet<TEditorOption>(Value); }
};

class TEditorDisplay : public TSettingsGroup
{
    Q_GADGET
    TW_GADGET
    Q_PROPERTY(bool VisibleRightMargin MEMBER VisibleRightMargin)
    Q_PROPERTY(bool VisibleGutter MEMBER VisibleGutter)
    Q_PROPERTY(int RightMargin MEMBER RightMargin)
    Q_PROPERTY(int GutterWidth MEMBER GutterWidth)
    Q_PROPERTY(TFont *EditorFont READ GetEditorFont)
public:
    bool VisibleRightMargin = false;
    bool VisibleGutter = false;
    int RightMargin = 0;
    int GutterWidth = 0;
    TFont EditorFont;

    TFont *GetEditorFont() { return &EditorFont; }
    void SetEditorFont(const TFont *Value) { EditorFont.Assign(Value); }
    void SetDefaults() override;
};

// The colours and font style of one kind of text in the SQL editors, as the highlighter
// draws it. The name is fixed when the attribute is made.
class THighlighterAttribute : public TPersistent
{
    Q_GADGET
    TW_GADGET
    Q_PROPERTY(TColor Background MEMBER Background)
    Q_PROPERTY(TColor Foreground MEMBER Foreground)
    Q_PROPERTY(GraphicsSets::TFontStyles Style READ StoredStyle WRITE SetStoredStyle)
public:
    explicit THighlighterAttribute(const QString &Name) : m_name(Name) {}

    QString Name() const { return m_name; }
    TColor Background = 0;
    TColor Foreground = 0;
    TFontStyles Style;

    // Copies the colours and style of another attribute.
    void Assign(const TPersistent *Source) override;

private:
    GraphicsSets::TFontStyles StoredStyle() const { return ToStoredSet<GraphicsSets::TFontStyles>(Style); }
    void SetStoredStyle(GraphicsSets::TFontStyles Value) { Style = FromStoredSet<TFontStyle>(Value); }

    QString m_name;
};

// A highlighter attribute that can take either colour from the default attribute instead.
class TEditorColorAttribute : public THighlighterAttribute
{
    Q_GADGET
    TW_GADGET
    Q_PROPERTY(bool UseDefForeground MEMBER UseDefForeground)
    Q_PROPERTY(bool UseDefBackground MEMBER UseDefBackground)
public:
    using THighlighterAttribute::THighlighterAttribute;

    bool UseDefForeground = false;
    bool UseDefBackground = false;

    // The base's copy, and the two flags when Source is an editor colour attribute too.
    void Assign(const TPersistent *Source) override;
};

class TEditorColors : public TSettingsGroup
{
    Q_GADGET
    TW_GADGET
    Q_PROPERTY(TEditorColorAttribute *DefaultAttri READ GetDefaultAttri)
    Q_PROPERTY(TEditorColorAttribute *StringAttri READ GetStringAttri)
    Q_PROPERTY(TEditorColorAttribute *NumberAttri READ GetNumberAttri)
    Q_PROPERTY(TEditorColorAttribute *KeyAttri READ GetKeyAttri)
    Q_PROPERTY(TEditorColorAttribute *SymbolAttri READ GetSymbolAttri)
    Q_PROPERTY(TEditorColorAttribute *CommentAttri READ GetCommentAttri)
    Q_PROPERTY(TEditorColorAttribute *WrongAttri READ GetWrongAttri)
    Q_PROPERTY(TEditorColorAttribute *IdentifierAttri READ GetIdentifierAttri)
    Q_PROPERTY(TEditorColorAttribute *LinkAttri READ GetLinkAttri)
    Q_PROPERTY(TEditorColorAttribute *SelectedAttri READ GetSelectedAttri)
public:
    TEditorColorAttribute DefaultAttri{QStringLiteral("Default")};
    TEditorColorAttribute StringAttri{QStringLiteral("String")};
    TEditorColorAttribute NumberAttri{QStringLiteral("Number")};
    TEditorColorAttribute KeyAttri{QStringLiteral("SQL Keyword")};
    TEditorColorAttribute SymbolAttri{QStringLiteral("Symbol")};
    TEditorColorAttribute CommentAttri{QStringLiteral("Comment")};
    TEditorColorAttribute WrongAttri{QStringLiteral("Wrong Symbols")};
    TEditorColorAttribute IdentifierAttri{QStringLiteral("Identifier")};
    TEditorColorAttribute LinkAttri{QStringLiteral("Link")};
    TEditorColorAttribute SelectedAttri{QStringLiteral("Selected Text")};

    // The ten attributes in the order above (for lists of them).
    static constexpr int AttributeCount = 10;
    TEditorColorAttribute *Attribute(int Index);

    TEditorColorAttribute *GetDefaultAttri() { return &DefaultAttri; }
    TEditorColorAttribute *GetStringAttri() { return &StringAttri; }
    TEditorColorAttribute *GetNumberAttri() { return &NumberAttri; }
    TEditorColorAttribute *GetKeyAttri() { return &KeyAttri; }
    TEditorColorAttribute *GetSymbolAttri() { return &SymbolAttri; }
    TEditorColorAttribute *GetCommentAttri() { return &CommentAttri; }
    TEditorColorAttribute *GetWrongAttri() { return &WrongAttri; }
    TEditorColorAttribute *GetIdentifierAttri() { return &IdentifierAttri; }
    TEditorColorAttribute *GetLinkAttri() { return &LinkAttri; }
    TEditorColorAttribute *GetSelectedAttri() { return &SelectedAttri; }

    void SetDefaults() override;
};

class TEditorQuickCode : public TSettingsGroup
{
    Q_GADGET
    TW_GADGET
    Q_PROPERTY(bool CodeParameters MEMBER CodeParameters)
    Q_PROPERTY(bool CodeCompletion MEMBER CodeCompletion)
    Q_PROPERTY(int CodeDelay MEMBER CodeDelay)
    Q_PROPERTY(OptTypes::TEditorCodeCase CodeCase MEMBER CodeCase)
    Q_PROPERTY(bool EmulateTypewriting MEMBER EmulateTypewriting)
    Q_PROPERTY(bool UseKeyboardTemplate MEMBER UseKeyboardTemplate)
    Q_PROPERTY(int TypewritingDelay MEMBER TypewritingDelay)
    Q_PROPERTY(bool ColorScopes MEMBER ColorScopes)
    Q_PROPERTY(OptTypes::TEditorQuickCodeSort ListSort MEMBER ListSort)
public:
    bool CodeParameters = false;
    bool CodeCompletion = false;
    int CodeDelay = 0;
    TEditorCodeCase CodeCase = eccLower;
    bool EmulateTypewriting = false;
    bool UseKeyboardTemplate = false;
    int TypewritingDelay = 0;
    bool ColorScopes = false;
    TEditorQuickCodeSort ListSort = qsByScope;

    void SetDefaults() override;
};

class TEditorProperties : public TSettingsGroup
{
    Q_GADGET
    TW_GADGET
    Q_PROPERTY(TEditorGeneral *General READ GetGeneral)
    Q_PROPERTY(TEditorDisplay *Display READ GetDisplay)
    Q_PROPERTY(TEditorColors *Colors READ GetColors)
    Q_PROPERTY(TEditorQuickCode *QuickCode READ GetQuickCode)
public:
    TEditorGeneral General;
    TEditorDisplay Display;
    TEditorColors Colors;
    TEditorQuickCode QuickCode;

    TEditorGeneral *GetGeneral() { return &General; }
    TEditorDisplay *GetDisplay() { return &Display; }
    TEditorColors *GetColors() { return &Colors; }
    TEditorQuickCode *GetQuickCode() { return &QuickCode; }
    void SetGeneral(const TEditorGeneral *Value) { AssignGroup(General, Value); }
    void SetDisplay(const TEditorDisplay *Value) { AssignGroup(Display, Value); }
    void SetColors(const TEditorColors *Value) { AssignGroup(Colors, Value); }
    void SetQuickCode(const TEditorQuickCode *Value) { AssignGroup(QuickCode, Value); }

    void SetDefaults() override;
};

// ---- environment ----

class TEnvPreferences : public TSettingsGroup
{
    Q_GADGET
    TW_GADGET
    Q_PROPERTY(OptSets::TEnvConfirmations Confirmations READ StoredConfirmations WRITE SetStoredConfirmations)
    Q_PROPERTY(bool EditorsRestricted MEMBER EditorsRestricted)
    Q_PROPERTY(int EditorsCount MEMBER EditorsCount)
    Q_PROPERTY(OptTypes::TEnvZoomOptions ZoomOptions MEMBER ZoomOptions)
    Q_PROPERTY(bool ShowHosts MEMBER ShowHosts)
    Q_PROPERTY(bool ShowDefPort MEMBER ShowDefPort)
    Q_PROPERTY(bool ShowSplash MEMBER ShowSplash)
    Q_PROPERTY(bool SaveDesktop MEMBER SaveDesktop)
    Q_PROPERTY(bool ShowTableSubobjs MEMBER ShowTableSubobjs)
    Q_PROPERTY(OptTypes::TEnvTableDetails TableDetails MEMBER TableDetails)
    Q_PROPERTY(bool MultiInstances MEMBER MultiInstances)
    Q_PROPERTY(bool WordWrapDesc MEMBER WordWrapDesc)
    Q_PROPERTY(bool MDIStyle MEMBER MDIStyle)
    Q_PROPERTY(ControlTypes::TWindowState MDIChildState MEMBER MDIChildState)
public:
    TEnvConfirmations Confirmations;
    bool EditorsRestricted = false;
    int EditorsCount = 0;
    TEnvZoomOptions ZoomOptions = zooFullScreen;
    bool ShowHosts = false;
    bool ShowDefPort = false;
    bool ShowSplash = false;
    bool SaveDesktop = false;
    bool ShowTableSubobjs = false;
    TEnvTableDetails TableDetails = tdFields;
    bool MultiInstances = false;
    bool WordWrapDesc = false;
    bool MDIStyle = false;
    TWindowState MDIChildState = wsNormal;

    void SetDefaults() override;

private:
    OptSets::TEnvConfirmations StoredConfirmations() const
    {
        return ToStoredSet<OptSets::TEnvConfirmations>(Confirmations);
    }
    void SetStoredConfirmations(OptSets::TEnvConfirmations Value)
    {
        Confirmations = FromStoredSet<TEnvConfirmation>(Value);
    }
};

class TEnvTools : public TSettingsGroup
{
    Q_GADGET
    TW_GADGET
    Q_PROPERTY(OptTypes::TEnvBtnsAction ControlBtnsAction MEMBER ControlBtnsAction)
    Q_PROPERTY(OptSets::TEnvSQLEditorOptions SQLEditorOptions READ StoredSQLEditorOptions WRITE SetStoredSQLEditorOptions)
    Q_PROPERTY(OptSets::TEnvSQLScriptOptions SQLScriptOptions READ StoredSQLScriptOptions WRITE SetStoredSQLScriptOptions)
    Q_PROPERTY(int RecentCount MEMBER RecentCount)
    Q_PROPERTY(bool ShowEachResult MEMBER ShowEachResult)
    Q_PROPERTY(bool DisableTransactConfirm MEMBER DisableTransactConfirm)
    Q_PROPERTY(OptTypes::TEncTransactConfirm TransactDefaultAction MEMBER TransactDefaultAction)
    Q_PROPERTY(bool ShowConnectedDBs MEMBER ShowConnectedDBs)
    Q_PROPERTY(bool AllowParams MEMBER AllowParams)
public:
    TEnvBtnsAction ControlBtnsAction = bacCreateNew;
    TEnvSQLEditorOptions SQLEditorOptions;
    TEnvSQLScriptOptions SQLScriptOptions;
    int RecentCount = 0;
    bool ShowEachResult = false;
    bool DisableTransactConfirm = false;
    TEncTransactConfirm TransactDefaultAction = tcCommit;
    bool ShowConnectedDBs = false;
    bool AllowParams = false;

    void SetDefaults() override;

private:
    OptSets::TEnvSQLEditorOptions StoredSQLEditorOptions() const
    {
        return ToStoredSet<OptSets::TEnvSQLEditorOptions>(SQLEditorOptions);
    }
    void SetStoredSQLEditorOptions(OptSets::TEnvSQLEditorOptions Value)
    {
        SQLEditorOptions = FromStoredSet<TEnvSQLEditorOption>(Value);
    }
    OptSets::TEnvSQLScriptOptions StoredSQLScriptOptions() const
    {
        return ToStoredSet<OptSets::TEnvSQLScriptOptions>(SQLScriptOptions);
    }
    void SetStoredSQLScriptOptions(OptSets::TEnvSQLScriptOptions Value)
    {
        SQLScriptOptions = FromStoredSet<TEnvSQLScriptOption>(Value);
    }
};

class TEnvFonts : public TSettingsGroup
{
    Q_GADGET
    TW_GADGET
    Q_PROPERTY(QString SysFontName MEMBER SysFontName)
    Q_PROPERTY(int SysFontSize MEMBER SysFontSize)
public:
    QString SysFontName;
    int SysFontSize = 0;

    void SetDefaults() override;
};

// Data grid options. Each display format keeps a history list of the formats used: writing a
// format adds it to its list. FitWidths and SaveGridView exclude each other.
class TEnvGrid : public TSettingsGroup
{
    Q_GADGET
    TW_GADGET
    Q_PROPERTY(TColor GridColor MEMBER GridColor)
    Q_PROPERTY(TColor RowColor MEMBER RowColor)
    Q_PROPERTY(TColor StripyColor MEMBER StripyColor)
    Q_PROPERTY(QString IntFormat READ IntFormat WRITE SetIntFormat)
    Q_PROPERTY(QString FloatFormat READ FloatFormat WRITE SetFloatFormat)
    Q_PROPERTY(QString DateTimeFormat READ DateTimeFormat WRITE SetDateTimeFormat)
    Q_PROPERTY(QString DateFormat READ DateFormat WRITE SetDateFormat)
    Q_PROPERTY(QString TimeFormat READ TimeFormat WRITE SetTimeFormat)
    Q_PROPERTY(TStringList *IntFormats READ IntFormats)
    Q_PROPERTY(TStringList *FloatFormats READ FloatFormats)
    Q_PROPERTY(TStringList *DateFormats READ DateFormats)
    Q_PROPERTY(TStringList *TimeFormats READ TimeFormats)
    Q_PROPERTY(TStringList *DateTimeFormats READ DateTimeFormats)
    Q_PROPERTY(bool StripyGrid MEMBER StripyGrid)
    Q_PROPERTY(bool FitWidths READ FitWidths WRITE SetFitWidths)
    Q_PROPERTY(bool SaveGridView READ SaveGridView WRITE SetSaveGridView)
    Q_PROPERTY(QString NullText MEMBER NullText)
    Q_PROPERTY(TColor NullColor MEMBER NullColor)
    Q_PROPERTY(int StrFldsWidth MEMBER StrFldsWidth)
    Q_PROPERTY(int LimitRecords MEMBER LimitRecords)
    Q_PROPERTY(bool SelectAll MEMBER SelectAll)
    Q_PROPERTY(bool UseCtrlInc MEMBER UseCtrlInc)
    Q_PROPERTY(bool ImmediateEditor MEMBER ImmediateEditor)
    Q_PROPERTY(bool AutoSearch MEMBER AutoSearch)
    Q_PROPERTY(bool RowMultiSelect MEMBER RowMultiSelect)
    Q_PROPERTY(bool StoreResult MEMBER StoreResult)
    Q_PROPERTY(bool SharedConnection MEMBER SharedConnection)
public:
    TColor GridColor = 0;
    TColor RowColor = 0;
    TColor StripyColor = 0;
    bool StripyGrid = false;
    QString NullText;
    TColor NullColor = 0;
    int StrFldsWidth = 0;
    int LimitRecords = 0;
    bool SelectAll = false;
    bool UseCtrlInc = false;
    bool ImmediateEditor = false;
    bool AutoSearch = false;
    bool RowMultiSelect = false;
    bool StoreResult = false;
    bool SharedConnection = false;

    QString IntFormat() const { return m_intFormat; }
    void SetIntFormat(const QString &Value) { SetFormat(m_intFormat, m_intFormats, Value); }
    QString FloatFormat() const { return m_floatFormat; }
    void SetFloatFormat(const QString &Value) { SetFormat(m_floatFormat, m_floatFormats, Value); }
    QString DateTimeFormat() const { return m_dateTimeFormat; }
    void SetDateTimeFormat(const QString &Value) { SetFormat(m_dateTimeFormat, m_dateTimeFormats, Value); }
    QString DateFormat() const { return m_dateFormat; }
    void SetDateFormat(const QString &Value) { SetFormat(m_dateFormat, m_dateFormats, Value); }
    QString TimeFormat() const { return m_timeFormat; }
    void SetTimeFormat(const QString &Value) { SetFormat(m_timeFormat, m_timeFormats, Value); }

    TStringList *IntFormats() { return &m_intFormats; }
    TStringList *FloatFormats() { return &m_floatFormats; }
    TStringList *DateFormats() { return &m_dateFormats; }
    TStringList *TimeFormats() { return &m_timeFormats; }
    TStringList *DateTimeFormats() { return &m_dateTimeFormats; }

    bool FitWidths() const { return m_fitWidths; }
    // True clears SaveGridView first.
    void SetFitWidths(bool Value);
    bool SaveGridView() const { return m_saveGridView; }
    // True clears FitWidths first.
    void SetSaveGridView(bool Value);

    // The formats from the user's locale as they are now.
    void SetDefaults() override;

private:
    static void SetFormat(QString &Field, TStringList &History, const QString &Value);

    QString m_intFormat;
    QString m_floatFormat;
    QString m_dateTimeFormat;
    QString m_dateFormat;
    QString m_timeFormat;
    TStringList m_intFormats;
    TStringList m_floatFormats;
    TStringList m_dateFormats;
    TStringList m_timeFormats;
    TStringList m_dateTimeFormats;
    bool m_fitWidths = false;
    bool m_saveGridView = false;
};

class TEnvSQLMonitor : public TSettingsGroup
{
    Q_GADGET
    TW_GADGET
    Q_PROPERTY(OptSets::TEnvSQLMonitorOperations SQLMonitorOperations READ StoredOperations WRITE SetStoredOperations)
    Q_PROPERTY(bool ShowTime MEMBER ShowTime)
    Q_PROPERTY(bool LogSQLEvents MEMBER LogSQLEvents)
    Q_PROPERTY(QString SQLLogFile MEMBER SQLLogFile)
    Q_PROPERTY(bool ClearSQLLog MEMBER ClearSQLLog)
    Q_PROPERTY(int SQLLogLimit MEMBER SQLLogLimit)
public:
    TEnvSQLMonitorOperations SQLMonitorOperations;
    bool ShowTime = false;
    bool LogSQLEvents = false;
    QString SQLLogFile;
    bool ClearSQLLog = false;
    // Kilobytes.
    int SQLLogLimit = 0;

    void SetDefaults() override;

private:
    OptSets::TEnvSQLMonitorOperations StoredOperations() const
    {
        return ToStoredSet<OptSets::TEnvSQLMonitorOperations>(SQLMonitorOperations);
    }
    void SetStoredOperations(OptSets::TEnvSQLMonitorOperations Value)
    {
        SQLMonitorOperations = FromStoredSet<TEnvSQLMonitorOperation>(Value);
    }
};

// The query builder's options. SetDefaults resets the option sets and a few of the look values;
// the other palette, style and script-format values stay as those objects were made.
class TEnvQueryBuilder : public TSettingsGroup
{
    Q_GADGET
    TW_GADGET
    Q_PROPERTY(QBStored::TQBOptions General READ StoredGeneral WRITE SetStoredGeneral)
    Q_PROPERTY(TQBPalette *Palette READ GetPalette)
    Q_PROPERTY(TQBStyle *Style READ GetStyle)
    Q_PROPERTY(QBStored::TQBVisibleTabs Tabs READ StoredTabs WRITE SetStoredTabs)
    Q_PROPERTY(TQBScriptFormat *ScriptFormat READ GetScriptFormat)
public:
    TQBOptions General;
    TQBPalette Palette;
    TQBStyle Style;
    TQBVisibleTabs Tabs;
    TQBScriptFormat ScriptFormat;

    TQBPalette *GetPalette() { return &Palette; }
    TQBStyle *GetStyle() { return &Style; }
    TQBScriptFormat *GetScriptFormat() { return &ScriptFormat; }
    void SetPalette(const TQBPalette *Value) { AssignGroup(Palette, Value); }
    void SetStyle(const TQBStyle *Value) { AssignGroup(Style, Value); }
    void SetScriptFormat(const TQBScriptFormat *Value) { AssignGroup(ScriptFormat, Value); }

    void SetDefaults() override;

private:
    QBStored::TQBOptions StoredGeneral() const { return ToStoredSet<QBStored::TQBOptions>(General); }
    void SetStoredGeneral(QBStored::TQBOptions Value) { General = FromStoredSet<TQBOption>(Value); }
    QBStored::TQBVisibleTabs StoredTabs() const { return ToStoredSet<QBStored::TQBVisibleTabs>(Tabs); }
    void SetStoredTabs(QBStored::TQBVisibleTabs Value) { Tabs = FromStoredSet<TQBVisibleTab>(Value); }
};

// The designer's diagram colours.
class TEnvVDDPalette : public TSettingsGroup
{
    Q_GADGET
    TW_GADGET
    Q_PROPERTY(TColor Color MEMBER Color)
    Q_PROPERTY(TColor LinkColor MEMBER LinkColor)
    Q_PROPERTY(TColor ObjColor MEMBER ObjColor)
    Q_PROPERTY(TColor ObjFontColor MEMBER ObjFontColor)
    Q_PROPERTY(TColor ActiveObjColor MEMBER ActiveObjColor)
    Q_PROPERTY(TColor ActiveObjFontColor MEMBER ActiveObjFontColor)
    Q_PROPERTY(TColor ItemColor MEMBER ItemColor)
    Q_PROPERTY(TColor ItemFontColor MEMBER ItemFontColor)
    Q_PROPERTY(TColor ActiveItemColor MEMBER ActiveItemColor)
    Q_PROPERTY(TColor ActiveItemFontColor MEMBER ActiveItemFontColor)
public:
    TColor Color = 0;
    TColor LinkColor = 0;
    TColor ObjColor = 0;
    TColor ObjFontColor = 0;
    TColor ActiveObjColor = 0;
    TColor ActiveObjFontColor = 0;
    TColor ItemColor = 0;
    TColor ItemFontColor = 0;
    TColor ActiveItemColor = 0;
    TColor ActiveItemFontColor = 0;

    void SetDefaults() override;
};

class TEnvVisualDesigner : public TSettingsGroup
{
    Q_GADGET
    TW_GADGET
    Q_PROPERTY(TEnvVDDPalette *Palette READ GetPalette)
    Q_PROPERTY(OptTypes::TBorderKind BorderKind MEMBER BorderKind)
    Q_PROPERTY(bool DragFieldName MEMBER DragFieldName)
    Q_PROPERTY(bool HideSelection MEMBER HideSelection)
    Q_PROPERTY(bool Flat MEMBER Flat)
    Q_PROPERTY(bool FlatButtons MEMBER FlatButtons)
    Q_PROPERTY(bool ShowGrid MEMBER ShowGrid)
    Q_PROPERTY(bool ShowIcons MEMBER ShowIcons)
public:
    TEnvVDDPalette Palette;
    TBorderKind BorderKind = edgeBump;
    bool DragFieldName = false;
    bool HideSelection = false;
    bool Flat = false;
    bool FlatButtons = false;
    bool ShowGrid = false;
    bool ShowIcons = false;

    TEnvVDDPalette *GetPalette() { return &Palette; }
    void SetPalette(const TEnvVDDPalette *Value) { AssignGroup(Palette, Value); }
    void SetDefaults() override;
};

class TEnvReports : public TSettingsGroup
{
    Q_GADGET
    TW_GADGET
    Q_PROPERTY(quint8 PaperSize MEMBER PaperSize)
public:
    // 0 A4, 1 Letter.
    quint8 PaperSize = 0;

    void SetDefaults() override;
};

class TEnvTable : public TSettingsGroup
{
    Q_GADGET
    TW_GADGET
    Q_PROPERTY(bool OpenFieldsTab MEMBER OpenFieldsTab)
    Q_PROPERTY(bool ShowObjExplorer MEMBER ShowObjExplorer)
    Q_PROPERTY(bool DoNotRecCount MEMBER DoNotRecCount)
public:
    bool OpenFieldsTab = false;
    bool ShowObjExplorer = false;
    bool DoNotRecCount = false;

    void SetDefaults() override;
};

// A known language file and the name it is listed under.
class TAppLanguage : public TCollectionItem
{
    Q_GADGET
    TW_GADGET
    Q_PROPERTY(QString Name MEMBER Name)
    Q_PROPERTY(QString FileName MEMBER FileName)
public:
    using TCollectionItem::TCollectionItem;
    QString Name;
    QString FileName;

    void Assign(const TPersistent *Source) override;
};

class TAppLanguages : public TCollection
{
    Q_GADGET
    TW_GADGET
public:
    TAppLanguages() : TCollection(ItemClass<TAppLanguage>()) {}
    TAppLanguage *Add() { return static_cast<TAppLanguage *>(TCollection::Add()); }
    TAppLanguage *Items(int Index) const { return static_cast<TAppLanguage *>(TCollection::Items(Index)); }
    // The first language whose FileName is Path exactly, or -1.
    int IndexOfFile(const QString &Path) const;
};

class TEnvLocalization : public TSettingsGroup
{
    Q_GADGET
    TW_GADGET
    Q_PROPERTY(TAppLanguages *Languages READ GetLanguages)
    Q_PROPERTY(int ActiveLanguage MEMBER ActiveLanguage)
    Q_PROPERTY(QString DefaultDir READ DefaultDir WRITE SetDefaultDir)
public:
    TAppLanguages Languages;
    // -1: the built-in English texts.
    int ActiveLanguage = -1;

    TAppLanguages *GetLanguages() { return &Languages; }
    QString DefaultDir() const { return m_defaultDir; }
    // A changed folder gets a trailing "/" unless it is empty.
    void SetDefaultDir(const QString &Value);

    // Lists the "*.lng" files of DefaultDir in name order, replacing the list; ActiveLanguage is
    // left as it is.
    void ScanLanguages();
    // Adds FileName under its "General Settings" LanguageName, or, without one, under its file
    // name up to the first dot with the first letter in upper case (german.lng: German).
    void AddLanguageFile(const QString &FileName);

    // No active language, the "Languages" folder beside the program, no languages listed.
    void SetDefaults() override;

private:
    QString m_defaultDir;
};

class TEnvInfoDirect : public TSettingsGroup
{
    Q_GADGET
    TW_GADGET
    Q_PROPERTY(bool AutoPoll MEMBER AutoPoll)
    Q_PROPERTY(quint8 PollInterval MEMBER PollInterval)
    Q_PROPERTY(double LastUpdate MEMBER LastUpdate)
public:
    bool AutoPoll = false;
    // Days.
    quint8 PollInterval = 0;
    TDateTime LastUpdate = 0;

    void SetDefaults() override;
};

class TEnvProperties : public TSettingsGroup
{
    Q_GADGET
    TW_GADGET
    Q_PROPERTY(TEnvPreferences *Preferences READ GetPreferences)
    Q_PROPERTY(TEnvTools *Tools READ GetTools)
    Q_PROPERTY(TEnvFonts *Fonts READ GetFonts)
    Q_PROPERTY(TEnvGrid *Grid READ GetGrid)
    Q_PROPERTY(TEnvSQLMonitor *SQLMonitor READ GetSQLMonitor)
    Q_PROPERTY(TEnvQueryBuilder *QueryBuilder READ GetQueryBuilder)
    Q_PROPERTY(TEnvVisualDesigner *VisualDesigner READ GetVisualDesigner)
    Q_PROPERTY(TEnvReports *Reports READ GetReports)
    Q_PROPERTY(TEnvTable *Table READ GetTable)
    Q_PROPERTY(TEnvLocalization *Localization READ GetLocalization)
    Q_PROPERTY(TEnvInfoDirect *InfoDirect READ GetInfoDirect)
public:
    TEnvPreferences Preferences;
    TEnvTools Tools;
    TEnvFonts Fonts;
    TEnvGrid Grid;
    TEnvSQLMonitor SQLMonitor;
    TEnvQueryBuilder QueryBuilder;
    TEnvVisualDesigner VisualDesigner;
    TEnvReports Reports;
    TEnvTable Table;
    TEnvLocalization Localization;
    TEnvInfoDirect InfoDirect;

    TEnvPreferences *GetPreferences() { return &Preferences; }
    TEnvTools *GetTools() { return &Tools; }
    TEnvFonts *GetFonts() { return &Fonts; }
    TEnvGrid *GetGrid() { return &Grid; }
    TEnvSQLMonitor *GetSQLMonitor() { return &SQLMonitor; }
    TEnvQueryBuilder *GetQueryBuilder() { return &QueryBuilder; }
    TEnvVisualDesigner *GetVisualDesigner() { return &VisualDesigner; }
    TEnvReports *GetReports() { return &Reports; }
    TEnvTable *GetTable() { return &Table; }
    TEnvLocalization *GetLocalization() { return &Localization; }
    TEnvInfoDirect *GetInfoDirect() { return &InfoDirect; }
    void SetPreferences(const TEnvPreferences *Value) { AssignGroup(Preferences, Value); }
    void SetTools(const TEnvTools *Value) { AssignGroup(Tools, Value); }
    void SetFonts(const TEnvFonts *Value) { AssignGroup(Fonts, Value); }
    void SetGrid(const TEnvGrid *Value) { AssignGroup(Grid, Value); }
    void SetSQLMonitor(const TEnvSQLMonitor *Value) { AssignGroup(SQLMonitor, Value); }
    void SetQueryBuilder(const TEnvQueryBuilder *Value) { AssignGroup(QueryBuilder, Value); }
    void SetVisualDesigner(const TEnvVisualDesigner *Value) { AssignGroup(VisualDesigner, Value); }
    void SetReports(const TEnvReports *Value) { AssignGroup(Reports, Value); }
    void SetTable(const TEnvTable *Value) { AssignGroup(Table, Value); }
    void SetLocalization(const TEnvLocalization *Value) { AssignGroup(Localization, Value); }
    void SetInfoDirect(const TEnvInfoDirect *Value) { AssignGroup(InfoDirect, Value); }

    void SetDefaults() override;
};

// ---- visual schemes ----

class TVisualBarOptions : public TSettingsGroup
{
    Q_GADGET
    TW_GADGET
    Q_PROPERTY(SchemeTypes::TBarManagerStyle BarStyle MEMBER BarStyle)
    Q_PROPERTY(SchemeTypes::TMenuAnimations MenuAnimations MEMBER MenuAnimations)
    Q_PROPERTY(bool SunkenBorder MEMBER SunkenBorder)
    Q_PROPERTY(bool UseF10 MEMBER UseF10)
    Q_PROPERTY(bool ShowFullMenus MEMBER ShowFullMenus)
    Q_PROPERTY(bool FlatCloseButton MEMBER FlatCloseButton)
public:
    SchemeTypes::TBarManagerStyle BarStyle = SchemeTypes::bmsStandard;
    SchemeTypes::TMenuAnimations MenuAnimations = SchemeTypes::maNone;
    bool SunkenBorder = false;
    bool UseF10 = false;
    bool ShowFullMenus = false;
    bool FlatCloseButton = false;

    // The values of the first built-in scheme.
    void SetDefaults() override;
};

class TVisualTreeListOptions : public TSettingsGroup
{
    Q_GADGET
    TW_GADGET
    Q_PROPERTY(SchemeTypes::TTreeLookAndFeel LookAndFeel MEMBER LookAndFeel)
    Q_PROPERTY(ControlTypes::TBorderStyle BorderStyle MEMBER BorderStyle)
    Q_PROPERTY(bool HideSelection MEMBER HideSelection)
    Q_PROPERTY(bool HideFocusRect MEMBER HideFocusRect)
public:
    SchemeTypes::TTreeLookAndFeel LookAndFeel = SchemeTypes::TTreeLookAndFeel::lfStandard;
    TBorderStyle BorderStyle = bsSingle;
    bool HideSelection = false;
    bool HideFocusRect = false;

    void SetDefaults() override;
};

// The options edit controls and check boxes share; the two are separate classes.
class TVisualEditOptions : public TSettingsGroup
{
    Q_GADGET
    TW_GADGET
    Q_PROPERTY(bool HotTrack MEMBER HotTrack)
    Q_PROPERTY(bool Shadow MEMBER Shadow)
    Q_PROPERTY(SchemeTypes::TEditBorderStyle BorderStyle MEMBER BorderStyle)
    Q_PROPERTY(SchemeTypes::TEditButtonStyle ButtonStyle MEMBER ButtonStyle)
    Q_PROPERTY(SchemeTypes::TEditButtonTransparence ButtonTransparence MEMBER ButtonTransparence)
    Q_PROPERTY(OptSets::TEditEdges Edges READ StoredEdges WRITE SetStoredEdges)
public:
    bool HotTrack = false;
    bool Shadow = false;
    SchemeTypes::TEditBorderStyle BorderStyle = SchemeTypes::xbsNone;
    SchemeTypes::TEditButtonStyle ButtonStyle = SchemeTypes::btsDefault;
    SchemeTypes::TEditButtonTransparence ButtonTransparence = SchemeTypes::ebtNone;
    TEditEdges Edges;

private:
    OptSets::TEditEdges StoredEdges() const { return ToStoredSet<OptSets::TEditEdges>(Edges); }
    void SetStoredEdges(OptSets::TEditEdges Value) { Edges = FromStoredSet<SchemeTypes::TEditEdge>(Value); }
};

class TVisualEditCtrlOptions : public TVisualEditOptions
{
    Q_GADGET
    TW_GADGET
public:
    void SetDefaults() override;
};

class TVisualCheckBoxOptions : public TVisualEditOptions
{
    Q_GADGET
    TW_GADGET
public:
    void SetDefaults() override;
};

class TVisualTabCtrlOptions : public TSettingsGroup
{
    Q_GADGET
    TW_GADGET
    Q_PROPERTY(bool HotTrack MEMBER HotTrack)
    Q_PROPERTY(bool Multiline MEMBER Multiline)
    Q_PROPERTY(SchemeTypes::TPageTabStyle TabStyle MEMBER TabStyle)
public:
    bool HotTrack = false;
    bool Multiline = false;
    SchemeTypes::TPageTabStyle TabStyle = SchemeTypes::ctsTabs;

    void SetDefaults() override;
};

class TVisualButtonOptions : public TSettingsGroup
{
    Q_GADGET
    TW_GADGET
    Q_PROPERTY(SchemeTypes::TButtonKind Kind MEMBER Kind)
public:
    SchemeTypes::TButtonKind Kind = SchemeTypes::TButtonKind::lfStandard;

    void SetDefaults() override;
};

// A named set of look options. A new scheme holds the groups' defaults.
class TVisualScheme : public TCollectionItem
{
    Q_GADGET
    TW_GADGET
    Q_PROPERTY(QString SchemeName MEMBER SchemeName)
    Q_PROPERTY(TVisualBarOptions *BarOptions READ GetBarOptions)
    Q_PROPERTY(TVisualTreeListOptions *TreeListOptions READ GetTreeListOptions)
    Q_PROPERTY(TVisualEditCtrlOptions *EditCtrlOptions READ GetEditCtrlOptions)
    Q_PROPERTY(TVisualCheckBoxOptions *CheckBoxOptions READ GetCheckBoxOptions)
    Q_PROPERTY(TVisualTabCtrlOptions *TabCtrlOptions READ GetTabCtrlOptions)
    Q_PROPERTY(TVisualButtonOptions *ButtonOptions READ GetButtonOptions)
public:
    explicit TVisualScheme(TCollection *Collection);

    QString SchemeName;
    TVisualBarOptions BarOptions;
    TVisualTreeListOptions TreeListOptions;
    TVisualEditCtrlOptions EditCtrlOptions;
    TVisualCheckBoxOptions CheckBoxOptions;
    TVisualTabCtrlOptions TabCtrlOptions;
    TVisualButtonOptions ButtonOptions;

    TVisualBarOptions *GetBarOptions() { return &BarOptions; }
    TVisualTreeListOptions *GetTreeListOptions() { return &TreeListOptions; }
    TVisualEditCtrlOptions *GetEditCtrlOptions() { return &EditCtrlOptions; }
    TVisualCheckBoxOptions *GetCheckBoxOptions() { return &CheckBoxOptions; }
    TVisualTabCtrlOptions *GetTabCtrlOptions() { return &TabCtrlOptions; }
    TVisualButtonOptions *GetButtonOptions() { return &ButtonOptions; }

    // One of the two schemes the program brings along (never stored).
    bool BuiltIn() const { return m_builtIn; }

    void Assign(const TPersistent *Source) override;

private:
    friend class TVisualOptions;
    bool m_builtIn = false;
};

class TVisualSchemes : public TCollection
{
    Q_GADGET
    TW_GADGET
public:
    TVisualSchemes() : TCollection(ItemClass<TVisualScheme>()) {}
    TVisualScheme *Add() { return static_cast<TVisualScheme *>(TCollection::Add()); }
    TVisualScheme *Insert(int Index) { return static_cast<TVisualScheme *>(TCollection::Insert(Index)); }
    TVisualScheme *Items(int Index) const { return static_cast<TVisualScheme *>(TCollection::Items(Index)); }
    // The first scheme named Name (letter case counts), or -1.
    int IndexOfName(const QString &Name) const;
};

class TVisualOptions : public TSettingsGroup
{
    Q_GADGET
    TW_GADGET
    Q_PROPERTY(TVisualSchemes *Schemes READ GetSchemes)
    Q_PROPERTY(int ActiveScheme MEMBER ActiveScheme)
public:
    TVisualSchemes Schemes;
    // An index into Schemes with the built-in schemes first; -1 names none.
    int ActiveScheme = 0;

    TVisualSchemes *GetSchemes() { return &Schemes; }

    // Puts the two built-in schemes at the head of the list, their names in the user's language.
    void InsertBuiltInSchemes();
    // Takes them out again.
    void RemoveBuiltInSchemes();

    // Empties the scheme list; ActiveScheme stays.
    void SetDefaults() override;
};

// ---- external tools and keyboard templates ----

class TExtTool : public TCollectionItem
{
    Q_GADGET
    TW_GADGET
    Q_PROPERTY(QString Name MEMBER Name)
    Q_PROPERTY(QString ProgramFile MEMBER ProgramFile)
    Q_PROPERTY(QString Params MEMBER Params)
    Q_PROPERTY(QString WorkDir MEMBER WorkDir)
    Q_PROPERTY(quint16 ShortCut MEMBER ShortCut)
public:
    using TCollectionItem::TCollectionItem;
    QString Name;
    QString ProgramFile;
    QString Params;
    QString WorkDir;
    TShortCut ShortCut = 0;

    void Assign(const TPersistent *Source) override;
};

class TExtTools : public TCollection
{
    Q_GADGET
    TW_GADGET
public:
    TExtTools() : TCollection(ItemClass<TExtTool>()) {}
    TExtTool *Add() { return static_cast<TExtTool *>(TCollection::Add()); }
    TExtTool *Items(int Index) const { return static_cast<TExtTool *>(TCollection::Items(Index)); }
};

class TExternalTools : public TSettingsGroup
{
    Q_GADGET
    TW_GADGET
    Q_PROPERTY(TExtTools *Items READ GetItems)
public:
    TExtTools Items;

    TExtTools *GetItems() { return &Items; }
    // Seeds the list from the tools file (ExtToolsFileName): one tool per section in file
    // order, from the keys "Program File", "Parameters", "Working Dir" and "Hot Key" (a
    // shortcut text such as Ctrl+Shift+F5; 0 when missing or not a shortcut). A missing or
    // unreadable file gives an empty list.
    void SetDefaults() override;
};

class TKeyTemplate : public TCollectionItem
{
    Q_GADGET
    TW_GADGET
    Q_PROPERTY(bool Active MEMBER Active)
    Q_PROPERTY(QString Name MEMBER Name)
    Q_PROPERTY(QString Value MEMBER Value)
public:
    using TCollectionItem::TCollectionItem;
    bool Active = false;
    QString Name;
    QString Value;

    void Assign(const TPersistent *Source) override;
};

class TKeyTemplates : public TCollection
{
    Q_GADGET
    TW_GADGET
    Q_PROPERTY(int TemplateCase MEMBER TemplateCase)
public:
    TKeyTemplates() : TCollection(ItemClass<TKeyTemplate>()) {}

    // Letter case mode of expanded templates (the keyboard templates dialog's values).
    int TemplateCase = 0;

    TKeyTemplate *Add() { return static_cast<TKeyTemplate *>(TCollection::Add()); }
    TKeyTemplate *Items(int Index) const { return static_cast<TKeyTemplate *>(TCollection::Items(Index)); }
    TKeyTemplate *GetTemplate(int Index) const { return Items(Index); }
    // The first template named Name (letter case counts), or -1.
    int FindByName(const QString &Name) const;

    // From another template list: its templates and TemplateCase.
    void Assign(const TPersistent *Source) override;
};

// ---- the tree's top ----

class TPreferences : public TSettingsGroup
{
    Q_GADGET
    TW_GADGET
    Q_PROPERTY(TEditorProperties *Editor READ GetEditor)
    Q_PROPERTY(TEnvProperties *Environment READ GetEnvironment)
    Q_PROPERTY(TVisualOptions *Visual READ GetVisual)
    Q_PROPERTY(TExternalTools *ExtTools READ GetExtTools)
public:
    TEditorProperties Editor;
    TEnvProperties Environment;
    TVisualOptions Visual;
    TExternalTools ExtTools;

    TEditorProperties *GetEditor() { return &Editor; }
    TEnvProperties *GetEnvironment() { return &Environment; }
    TVisualOptions *GetVisual() { return &Visual; }
    TExternalTools *GetExtTools() { return &ExtTools; }
    void SetEditor(const TEditorProperties *Value) { AssignGroup(Editor, Value); }
    void SetEnvironment(const TEnvProperties *Value) { AssignGroup(Environment, Value); }
    void SetVisual(const TVisualOptions *Value) { AssignGroup(Visual, Value); }
    void SetExtTools(const TExternalTools *Value) { AssignGroup(ExtTools, Value); }

    void SetDefaults() override;
};

class TAppSettings : public TRegStoringPersistent
{
    Q_GADGET
    TW_GADGET
    Q_PROPERTY(TPreferences *Preferences READ GetPreferences)
    Q_PROPERTY(TKeyTemplates *KeyTemplates READ GetKeyTemplates)
    Q_PROPERTY(bool ShowTipsOnStartup MEMBER ShowTipsOnStartup)
    Q_PROPERTY(int LastTip MEMBER LastTip)
    Q_PROPERTY(bool LangSelected MEMBER LangSelected)
public:
    // Every option at its default; the registry root and key are set by whoever owns it.
    TAppSettings();

    TPreferences Preferences;
    TKeyTemplates KeyTemplates;
    bool ShowTipsOnStartup = true;
    int LastTip = 0;
    // The first-run dialog has chosen a language.
    bool LangSelected = false;

    TPreferences *GetPreferences() { return &Preferences; }
    TKeyTemplates *GetKeyTemplates() { return &KeyTemplates; }
    void SetPreferences(const TPreferences *Value);
    void SetKeyTemplates(const TKeyTemplates *Value);

    // Copies the preferences, ShowTipsOnStartup and LastTip of other settings; LangSelected and
    // the keyboard templates stay. Anything else raises.
    void Assign(const TPersistent *Source) override;
    // The preferences' defaults, TemplateCase 0 (the templates stay), tips on, no language chosen.
    void SetDefaults();
    // Reads the registry (values it lacks keep their options), puts the built-in schemes first
    // and sets ActiveScheme to 0 when it points past the list. False when the store failed.
    bool Load() override;
    // Writes the registry without the built-in schemes. False when the store failed.
    bool Save() override;

    // The scheme ActiveScheme names, or nullptr when it names none.
    TVisualScheme *GetActiveScheme() const;

    // ---- accessors, by group ----

    // Editor, general
    TEditorOptions GetEditorOptions() const { return Editor().General.Options; }
    void SetEditorOptions(TEditorOptions Value) { Editor().General.Options = Value; }
    bool GetSmartTabs() const { return Editor().General.SmartTabs; }
    void SetSmartTabs(bool Value) { Editor().General.SmartTabs = Value; }
    int GetTabStops() const { return Editor().General.TabStops; }
    void SetTabStops(int Value) { Editor().General.TabStops = Value; }
    int GetUndoLimit() const { return Editor().General.UndoLimit; }
    void SetUndoLimit(int Value) { Editor().General.UndoLimit = Value; }

    // Editor, display
    bool GetVisibleRightMargin() const { return Editor().Display.VisibleRightMargin; }
    void SetVisibleRightMargin(bool Value) { Editor().Display.VisibleRightMargin = Value; }
    bool GetVisibleGutter() const { return Editor().Display.VisibleGutter; }
    void SetVisibleGutter(bool Value) { Editor().Display.VisibleGutter = Value; }
    int GetRightMargin() const { return Editor().Display.RightMargin; }
    void SetRightMargin(int Value) { Editor().Display.RightMargin = Value; }
    int GetGutterWidth() const { return Editor().Display.GutterWidth; }
    void SetGutterWidth(int Value) { Editor().Display.GutterWidth = Value; }
    TFont *GetEditorFont() { return &Preferences.Editor.Display.EditorFont; }

    // Editor, colours
    TEditorColors *GetEditorColors() { return &Preferences.Editor.Colors; }

    // Editor, code completion and templates
    bool GetCodeParameters() const { return Editor().QuickCode.CodeParameters; }
    void SetCodeParameters(bool Value) { Editor().QuickCode.CodeParameters = Value; }
    bool GetCodeCompletion() const { return Editor().QuickCode.CodeCompletion; }
    void SetCodeCompletion(bool Value) { Editor().QuickCode.CodeCompletion = Value; }
    int GetCodeDelay() const { return Editor().QuickCode.CodeDelay; }
    void SetCodeDelay(int Value) { Editor().QuickCode.CodeDelay = Value; }
    TEditorCodeCase GetCodeCase() const { return Editor().QuickCode.CodeCase; }
    void SetCodeCase(TEditorCodeCase Value) { Editor().QuickCode.CodeCase = Value; }
    bool GetEmulateTypewriting() const { return Editor().QuickCode.EmulateTypewriting; }
    void SetEmulateTypewriting(bool Value) { Editor().QuickCode.EmulateTypewriting = Value; }
    bool GetUseKeyboardTemplate() const { return Editor().QuickCode.UseKeyboardTemplate; }
    void SetUseKeyboardTemplate(bool Value) { Editor().QuickCode.UseKeyboardTemplate = Value; }
    int GetTypewritingDelay() const { return Editor().QuickCode.TypewritingDelay; }
    void SetTypewritingDelay(int Value) { Editor().QuickCode.TypewritingDelay = Value; }
    bool GetColorScopes() const { return Editor().QuickCode.ColorScopes; }
    void SetColorScopes(bool Value) { Editor().QuickCode.ColorScopes = Value; }
    TEditorQuickCodeSort GetListSort() const { return Editor().QuickCode.ListSort; }
    void SetListSort(TEditorQuickCodeSort Value) { Editor().QuickCode.ListSort = Value; }

    // Environment, preferences
    TEnvConfirmations GetConfirmations() const { return Env().Preferences.Confirmations; }
    void SetConfirmations(TEnvConfirmations Value) { Env().Preferences.Confirmations = Value; }
    bool GetEditorsRestricted() const { return Env().Preferences.EditorsRestricted; }
    void SetEditorsRestricted(bool Value) { Env().Preferences.EditorsRestricted = Value; }
    int GetEditorsCount() const { return Env().Preferences.EditorsCount; }
    void SetEditorsCount(int Value) { Env().Preferences.EditorsCount = Value; }
    TEnvZoomOptions GetZoomOptions() const { return Env().Preferences.ZoomOptions; }
    void SetZoomOptions(TEnvZoomOptions Value) { Env().Preferences.ZoomOptions = Value; }
    bool GetShowHosts() const { return Env().Preferences.ShowHosts; }
    void SetShowHosts(bool Value) { Env().Preferences.ShowHosts = Value; }
    bool GetShowDefPort() const { return Env().Preferences.ShowDefPort; }
    bool GetShowSplash() const { return Env().Preferences.ShowSplash; }
    void SetShowSplash(bool Value) { Env().Preferences.ShowSplash = Value; }
    bool GetSaveDesktop() const { return Env().Preferences.SaveDesktop; }
    void SetSaveDesktop(bool Value) { Env().Preferences.SaveDesktop = Value; }
    bool GetShowTableSubobjs() const { return Env().Preferences.ShowTableSubobjs; }
    void SetShowTableSubobjs(bool Value) { Env().Preferences.ShowTableSubobjs = Value; }
    TEnvTableDetails GetTableDetails() const { return Env().Preferences.TableDetails; }
    void SetTableDetails(TEnvTableDetails Value) { Env().Preferences.TableDetails = Value; }
    bool GetMultiInstances() const { return Env().Preferences.MultiInstances; }
    void SetMultiInstances(bool Value) { Env().Preferences.MultiInstances = Value; }
    bool GetWordWrapDesc() const { return Env().Preferences.WordWrapDesc; }
    void SetWordWrapDesc(bool Value) { Env().Preferences.WordWrapDesc = Value; }
    bool GetMDIStyle() const { return Env().Preferences.MDIStyle; }
    void SetMDIStyle(bool Value) { Env().Preferences.MDIStyle = Value; }
    TWindowState GetMDIChildState() const { return Env().Preferences.MDIChildState; }
    void SetMDIChildState(TWindowState Value) { Env().Preferences.MDIChildState = Value; }

    // Environment, tools
    TEnvBtnsAction GetControlBtnsAction() const { return Env().Tools.ControlBtnsAction; }
    void SetControlBtnsAction(TEnvBtnsAction Value) { Env().Tools.ControlBtnsAction = Value; }
    TEnvSQLEditorOptions GetSQLEditorOptions() const { return Env().Tools.SQLEditorOptions; }
    void SetSQLEditorOptions(TEnvSQLEditorOptions Value) { Env().Tools.SQLEditorOptions = Value; }
    TEnvSQLScriptOptions GetSQLScriptOptions() const { return Env().Tools.SQLScriptOptions; }
    void SetSQLScriptOptions(TEnvSQLScriptOptions Value) { Env().Tools.SQLScriptOptions = Value; }
    int GetRecentCount() const { return Env().Tools.RecentCount; }
    void SetRecentCount(int Value) { Env().Tools.RecentCount = Value; }
    bool GetShowEachResult() const { return Env().Tools.ShowEachResult; }
    void SetShowEachResult(bool Value) { Env().Tools.ShowEachResult = Value; }
    bool GetDisableTransactConfirm() const { return Env().Tools.DisableTransactConfirm; }
    void SetDisableTransactConfirm(bool Value) { Env().Tools.DisableTransactConfirm = Value; }
    TEncTransactConfirm GetTransactDefaultAction() const { return Env().Tools.TransactDefaultAction; }
    void SetTransactDefaultAction(TEncTransactConfirm Value) { Env().Tools.TransactDefaultAction = Value; }
    bool GetShowConnectedDBs() const { return Env().Tools.ShowConnectedDBs; }
    void SetShowConnectedDBs(bool Value) { Env().Tools.ShowConnectedDBs = Value; }
    bool GetAllowParams() const { return Env().Tools.AllowParams; }
    void SetAllowParams(bool Value) { Env().Tools.AllowParams = Value; }

    // Environment, fonts
    QString GetSysFontName() const { return Env().Fonts.SysFontName; }
    void SetSysFontName(const QString &Value) { Env().Fonts.SysFontName = Value; }
    int GetSysFontSize() const { return Env().Fonts.SysFontSize; }
    void SetSysFontSize(int Value) { Env().Fonts.SysFontSize = Value; }

    // Environment, grids (the format setters go through the writers and record the history)
    TColor GetGridColor() const { return Env().Grid.GridColor; }
    void SetGridColor(TColor Value) { Env().Grid.GridColor = Value; }
    TColor GetRowColor() const { return Env().Grid.RowColor; }
    void SetRowColor(TColor Value) { Env().Grid.RowColor = Value; }
    TColor GetStripyColor() const { return Env().Grid.StripyColor; }
    void SetStripyColor(TColor Value) { Env().Grid.StripyColor = Value; }
    QString GetGridIntFormat() const { return Env().Grid.IntFormat(); }
    void SetGridIntFormat(const QString &Value) { Env().Grid.SetIntFormat(Value); }
    QString GetGridFloatFormat() const { return Env().Grid.FloatFormat(); }
    void SetGridFloatFormat(const QString &Value) { Env().Grid.SetFloatFormat(Value); }
    QString GetGridDateTimeFormat() const { return Env().Grid.DateTimeFormat(); }
    void SetGridDateTimeFormat(const QString &Value) { Env().Grid.SetDateTimeFormat(Value); }
    QString GetGridDateFormat() const { return Env().Grid.DateFormat(); }
    void SetGridDateFormat(const QString &Value) { Env().Grid.SetDateFormat(Value); }
    QString GetGridTimeFormat() const { return Env().Grid.TimeFormat(); }
    void SetGridTimeFormat(const QString &Value) { Env().Grid.SetTimeFormat(Value); }
    TStringList *GetGridIntFormats() { return Env().Grid.IntFormats(); }
    TStringList *GetGridFloatFormats() { return Env().Grid.FloatFormats(); }
    TStringList *GetGridDateFormats() { return Env().Grid.DateFormats(); }
    TStringList *GetGridTimeFormats() { return Env().Grid.TimeFormats(); }
    TStringList *GetGridDateTimeFormats() { return Env().Grid.DateTimeFormats(); }
    bool GetStripyGrid() const { return Env().Grid.StripyGrid; }
    void SetStripyGrid(bool Value) { Env().Grid.StripyGrid = Value; }
    bool GetFitWidths() const { return Env().Grid.FitWidths(); }
    void SetFitWidths(bool Value) { Env().Grid.SetFitWidths(Value); }
    bool GetSaveGridView() const { return Env().Grid.SaveGridView(); }
    void SetSaveGridView(bool Value) { Env().Grid.SetSaveGridView(Value); }
    QString GetNullText() const { return Env().Grid.NullText; }
    void SetNullText(const QString &Value) { Env().Grid.NullText = Value; }
    TColor GetNullColor() const { return Env().Grid.NullColor; }
    void SetNullColor(TColor Value) { Env().Grid.NullColor = Value; }
    // Characters; 0 means 150.
    int GetStrFldsWidth() const { return Env().Grid.StrFldsWidth; }
    void SetStrFldsWidth(int Value) { Env().Grid.StrFldsWidth = Value; }
    int GetLimitRecords() const { return Env().Grid.LimitRecords; }
    void SetLimitRecords(int Value) { Env().Grid.LimitRecords = Value; }
    bool GetSelectAll() const { return Env().Grid.SelectAll; }
    void SetSelectAll(bool Value) { Env().Grid.SelectAll = Value; }
    bool GetUseCtrlInc() const { return Env().Grid.UseCtrlInc; }
    void SetUseCtrlInc(bool Value) { Env().Grid.UseCtrlInc = Value; }
    bool GetImmediateEditor() const { return Env().Grid.ImmediateEditor; }
    void SetImmediateEditor(bool Value) { Env().Grid.ImmediateEditor = Value; }
    bool GetAutoSearch() const { return Env().Grid.AutoSearch; }
    void SetAutoSearch(bool Value) { Env().Grid.AutoSearch = Value; }
    bool GetRowMultiSelect() const { return Env().Grid.RowMultiSelect; }
    void SetRowMultiSelect(bool Value) { Env().Grid.RowMultiSelect = Value; }
    bool GetStoreResult() const { return Env().Grid.StoreResult; }
    void SetStoreResult(bool Value) { Env().Grid.StoreResult = Value; }
    bool GetSharedConnection() const { return Env().Grid.SharedConnection; }
    void SetSharedConnection(bool Value) { Env().Grid.SharedConnection = Value; }

    // Environment, SQL monitor
    TEnvSQLMonitorOperations GetSQLMonitorOperations() const { return Env().SQLMonitor.SQLMonitorOperations; }
    void SetSQLMonitorOperations(TEnvSQLMonitorOperations Value) { Env().SQLMonitor.SQLMonitorOperations = Value; }
    bool GetMonitorShowTime() const { return Env().SQLMonitor.ShowTime; }
    void SetMonitorShowTime(bool Value) { Env().SQLMonitor.ShowTime = Value; }
    bool GetLogSQLEvents() const { return Env().SQLMonitor.LogSQLEvents; }
    void SetLogSQLEvents(bool Value) { Env().SQLMonitor.LogSQLEvents = Value; }
    QString GetSQLLogFile() const { return Env().SQLMonitor.SQLLogFile; }
    void SetSQLLogFile(const QString &Value) { Env().SQLMonitor.SQLLogFile = Value; }
    bool GetClearSQLLog() const { return Env().SQLMonitor.ClearSQLLog; }
    void SetClearSQLLog(bool Value) { Env().SQLMonitor.ClearSQLLog = Value; }
    int GetSQLLogLimit() const { return Env().SQLMonitor.SQLLogLimit; }
    void SetSQLLogLimit(int Value) { Env().SQLMonitor.SQLLogLimit = Value; }

    // Environment, query builder
    TQBOptions GetQBOptions() const { return Env().QueryBuilder.General; }
    void SetQBOptions(TQBOptions Value) { Env().QueryBuilder.General = Value; }
    TQBPalette *GetQBPalette() { return &Preferences.Environment.QueryBuilder.Palette; }
    TQBStyle *GetQBStyle() { return &Preferences.Environment.QueryBuilder.Style; }
    TQBVisibleTabs GetQBVisibleTabs() const { return Env().QueryBuilder.Tabs; }
    void SetQBVisibleTabs(TQBVisibleTabs Value) { Env().QueryBuilder.Tabs = Value; }
    TQBScriptFormat *GetQBScriptFormat() { return &Preferences.Environment.QueryBuilder.ScriptFormat; }

    // Environment, visual designer
    TEnvVDDPalette *GetDesignerPalette() { return &Preferences.Environment.VisualDesigner.Palette; }
    TBorderKind GetDesignerBorderKind() const { return Env().VisualDesigner.BorderKind; }
    void SetDesignerBorderKind(TBorderKind Value) { Env().VisualDesigner.BorderKind = Value; }
    bool GetDesignerDragFieldName() const { return Env().VisualDesigner.DragFieldName; }
    void SetDesignerDragFieldName(bool Value) { Env().VisualDesigner.DragFieldName = Value; }
    bool GetDesignerHideSelection() const { return Env().VisualDesigner.HideSelection; }
    void SetDesignerHideSelection(bool Value) { Env().VisualDesigner.HideSelection = Value; }
    bool GetDesignerFlat() const { return Env().VisualDesigner.Flat; }
    void SetDesignerFlat(bool Value) { Env().VisualDesigner.Flat = Value; }
    bool GetDesignerFlatButtons() const { return Env().VisualDesigner.FlatButtons; }
    void SetDesignerFlatButtons(bool Value) { Env().VisualDesigner.FlatButtons = Value; }
    bool GetDesignerShowGrid() const { return Env().VisualDesigner.ShowGrid; }
    void SetDesignerShowGrid(bool Value) { Env().VisualDesigner.ShowGrid = Value; }
    bool GetDesignerShowIcons() const { return Env().VisualDesigner.ShowIcons; }
    void SetDesignerShowIcons(bool Value) { Env().VisualDesigner.ShowIcons = Value; }

    // Environment, reports and tables
    quint8 GetReportPaperSize() const { return Env().Reports.PaperSize; }
    void SetReportPaperSize(quint8 Value) { Env().Reports.PaperSize = Value; }
    bool GetOpenFieldsTab() const { return Env().Table.OpenFieldsTab; }
    void SetOpenFieldsTab(bool Value) { Env().Table.OpenFieldsTab = Value; }
    bool GetShowObjExplorer() const { return Env().Table.ShowObjExplorer; }
    void SetShowObjExplorer(bool Value) { Env().Table.ShowObjExplorer = Value; }
    bool GetDoNotRecCount() const { return Env().Table.DoNotRecCount; }
    void SetDoNotRecCount(bool Value) { Env().Table.DoNotRecCount = Value; }

    // Environment, localization
    TAppLanguages *GetLanguages() { return &Preferences.Environment.Localization.Languages; }
    int GetActiveLanguage() const { return Env().Localization.ActiveLanguage; }
    void SetActiveLanguage(int Value) { Env().Localization.ActiveLanguage = Value; }
    QString GetLanguageDefaultDir() const { return Env().Localization.DefaultDir(); }
    void SetLanguageDefaultDir(const QString &Value) { Env().Localization.SetDefaultDir(Value); }

    // Environment, news
    bool GetAutoPoll() const { return Env().InfoDirect.AutoPoll; }
    void SetAutoPoll(bool Value) { Env().InfoDirect.AutoPoll = Value; }
    quint8 GetPollInterval() const { return Env().InfoDirect.PollInterval; }
    void SetPollInterval(quint8 Value) { Env().InfoDirect.PollInterval = Value; }
    TDateTime GetLastUpdate() const { return Env().InfoDirect.LastUpdate; }
    void SetLastUpdate(TDateTime Value) { Env().InfoDirect.LastUpdate = Value; }

    // Visual schemes and external tools
    TVisualSchemes *GetVisualSchemes() { return &Preferences.Visual.Schemes; }
    int GetActiveSchemeIndex() const { return Preferences.Visual.ActiveScheme; }
    void SetActiveSchemeIndex(int Value) { Preferences.Visual.ActiveScheme = Value; }
    TExternalTools *GetExternalTools() { return &Preferences.ExtTools; }

    // Keyboard templates
    int GetTemplateCase() const { return KeyTemplates.TemplateCase; }
    void SetTemplateCase(int Value) { KeyTemplates.TemplateCase = Value; }

private:
    const TEditorProperties &Editor() const { return Preferences.Editor; }
    TEditorProperties &Editor() { return Preferences.Editor; }
    const TEnvProperties &Env() const { return Preferences.Environment; }
    TEnvProperties &Env() { return Preferences.Environment; }
};
