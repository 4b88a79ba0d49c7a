/*
 * Holds the editor and environment settings as a tree of value objects: TEditorProperties and
 * TEnvProperties own their groups as members, and the groups own their fonts, colours, lists and
 * collections in the same way. Options exist both as C++ members and as Q_PROPERTY entries, and
 * the second form is what TSettingsGroup::Assign uses to copy a group. Option sets are converted
 * on that path by private pairs of functions. Construction gives only neutral starting values, so
 * SetDefaults has to be called before the real defaults apply. Getters of sub-objects return
 * pointers into the owner, valid as long as it lives.
 */
#pragma once

#include "platform/classes/Controls.h"
#include "platform/classes/DateTime.h"
#include "platform/classes/Graphics.h"
#include "platform/rtti/TypInfo.h"
#include "shell/OptTypes.h"
#include "shell/QBStyles.h"

#include <QString>

// The option groups of the settings (OptClasses.h): the base every group follows, and the
// editor and environment groups.
//
// Every group implements SetDefaults (the values of the option table) and Assign, which copies
// a group of the same class and raises for any other object. Writing a group property through
// its setter (SetGeneral, ...) copies the given group into the owned one.

// Appends S to List when List is given, S is not blank and List does not hold S already.
void AddStringIfNew(TStrings *List, const QString &S);

// Copies a collection item of the same class (every published property); anything else raises.
template <class Item>
void AssignCollectionItem(Item &Target, const TPersistent *Source)
{
    // The cast accepts descendants of Item, where TSettingsGroup::Assign insists on the exact
    // class. A null Source gives a null result and goes to the base call below.
    if (const auto *other = dynamic_cast<const Item *>(Source)) {
        AssignPublished(PublishedObject(&Target), PublishedObject(const_cast<Item *>(other)));
        return;
    }
    // The qualified name switches off virtual dispatch. Item::Assign may itself be written as a
    // call to this function, as in TAppLanguage, and a plain Target.Assign(Source) would then
    // recurse without end.
    Target.TCollectionItem::Assign(Source);
}

// The index of the first item of a typed collection that Matches, or -1.
template <class Collection, class Match>
int IndexOfItem(const Collection &Items, Match Matches)
{
    // Matches gets a reference to each item in index order and the walk stops at the first hit, so
    // of two matching items the lower index is returned. An empty collection gives -1.
    for (int i = 0; i < Items.Count(); ++i) {
        if (Matches(*Items.Items(i)))
            return i;
    }
    return -1;
}

// ---- the group base ----

class TSettingsGroup : public TPersistent
{
    // The groups below repeat these macros because a property list belongs to the class that
    // declares it. An option needs a Q_PROPERTY entry beside its field, or Assign does not copy
    // it.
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
        // Addresses are compared, not contents, so a call such as SetGeneral(GetGeneral()) does
        // nothing. A null Value differs from the address as well and goes on to Assign. T only
        // needs an Assign that takes the pointer, which is why TEnvQueryBuilder can use this for
        // its TQBPalette too.
        if (Value != &Owned)
            Owned.Assign(Value);
    }
};

// ---- editor ----

class TEditorGeneral : public TSettingsGroup
{
    // The numbers and the flag are published straight from their fields with MEMBER. Options needs
    // a READ and WRITE pair because its property has a different set type from the field.
    Q_GADGET
    TW_GADGET
    Q_PROPERTY(OptSets::TEditorOptions Options READ StoredOptions WRITE SetStoredOptions)
    Q_PROPERTY(bool SmartTabs MEMBER SmartTabs)
    Q_PROPERTY(int TabStops MEMBER TabStops)
    Q_PROPERTY(int UndoLimit MEMBER UndoLimit)
public:
    // A newly made group has no options, TabStops 0 and UndoLimit 0; SetDefaults turns these into
    // five options, 4 and 50.
    TEditorOptions Options;
    bool SmartTabs = false;
    int TabStops = 0;
    int UndoLimit = 0;

    void SetDefaults() override;

private:
    // The two converters behind the Options property. They can be private because the accessor
    // code that moc generates is a member of the class. A write replaces the whole set and merges
    // nothing.
    OptSets::TEditorOptions StoredOptions() const { return ToStoredSet<OptSets::TEditorOptions>(Options); }
    void SetStoredOptions(OptSets::TEditorOptions Value) { Options = FromStoredSet<TEditorOption>(Value); }
};

class TEditorDisplay : public TSettingsGroup
{
    // EditorFont is published as a pointer without a WRITE function: code that uses the property
    // can change the font it points to but cannot put another object in its place.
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
    // Copies into the owned font, so a pointer taken from GetEditorFont earlier stays valid and
    // shows the new values.
    void SetEditorFont(const TFont *Value) { EditorFont.Assign(Value); }
    void SetDefaults() override;
};

// The colours and font style of one kind of text in the SQL editors, as the highlighter
// draws it. The name is fixed when the attribute is made.
class THighlighterAttribute : public TPersistent
{
    // The name is not a property, so code that walks the published properties meets the two
    // colours and the style only.
    Q_GADGET
    TW_GADGET
    Q_PROPERTY(TColor Background MEMBER Background)
    Q_PROPERTY(TColor Foreground MEMBER Foreground)
    Q_PROPERTY(GraphicsSets::TFontStyles Style READ StoredStyle WRITE SetStoredStyle)
public:
    // There is no default constructor, so an attribute has to be given its name where it is
    // declared, as TEditorColors does below.
    explicit THighlighterAttribute(const QString &Name) : m_name(Name) {}

    QString Name() const { return m_name; }
    TColor Background = 0;
    TColor Foreground = 0;
    TFontStyles Style;

    // Copies the colours and style of another attribute.
    void Assign(const TPersistent *Source) override;

private:
    // The same kind of converter pair as for the option sets: TFontStyles in memory, the
    // GraphicsSets type in the property.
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

    // A flag does not alter the colour field beside it. After SetDefaults, CommentAttri has
    // UseDefBackground true and still holds clWindow in Background, so clearing the flag later
    // leaves a stored colour to use.
    bool UseDefForeground = false;
    bool UseDefBackground = false;

    // The base's copy, and the two flags when Source is an editor colour attribute too.
    void Assign(const TPersistent *Source) override;
};

class TEditorColors : public TSettingsGroup
{
    // A new attribute has to be added in several places that must agree: the property, the member,
    // the getter, AttributeCount, the array in Attribute and a row in SetDefaults.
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
    // The text in braces is the attribute's fixed name and may differ from the member's, as with
    // KeyAttri and "SQL Keyword". SetDefaults and Assign change the look and leave these names
    // alone.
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
    // Index runs from 0 to AttributeCount - 1, and any other value raises EListError. The result
    // points to the member itself, so a change made through it changes this group.
    TEditorColorAttribute *Attribute(int Index);

    // The READ functions of the properties. They are not const because they give out writable
    // pointers to the members.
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
    // These are plain values without setters, so nothing here checks a range: keeping CodeDelay
    // and TypewritingDelay sensible is up to the code that writes them.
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
    // The starting value is not the default: this begins as eccLower and SetDefaults makes it
    // eccUpper, just as ListSort goes from qsByScope to qsByName.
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
    // The root of the editor settings. Its four groups are made and destroyed with it, and their
    // properties are pointers without WRITE functions, so a copy of this object fills the existing
    // groups and does not exchange them.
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
    // The setters copy contents, so Value stays the caller's and may be destroyed afterwards. An
    // object of a class derived from the group raises, because TSettingsGroup::Assign asks for the
    // exact class.
    void SetGeneral(const TEditorGeneral *Value) { AssignGroup(General, Value); }
    void SetDisplay(const TEditorDisplay *Value) { AssignGroup(Display, Value); }
    void SetColors(const TEditorColors *Value) { AssignGroup(Colors, Value); }
    void SetQuickCode(const TEditorQuickCode *Value) { AssignGroup(QuickCode, Value); }

    void SetDefaults() override;
};

// ---- environment ----

class TEnvPreferences : public TSettingsGroup
{
    // EditorsCount is kept apart from EditorsRestricted, so the number survives while the flag is
    // off: SetDefaults stores 10 with the flag false.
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
    // Starts as zooFullScreen, while SetDefaults picks zooMainInspector. TableDetails and
    // MDIChildState already start at their default values.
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
    // The set is built anew from Confirmations on each read and returned by value, so changing the
    // result has no effect until it is written back through the property.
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
    // Two of these options are sets, each with its own converter pair below. A further set option
    // would need such a pair too, while a bool, int or enum can use MEMBER.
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
    // Stays empty even after SetDefaults, whereas SQLScriptOptions then holds sqlsAbortOnError and
    // sqlsRollbackOnAbort.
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
        // The type named here is the element type of the set, not the set type. The script pair
        // below follows the same pattern with TEnvSQLScriptOption.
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
    // The font is kept as a family name and a size, not as a TFont, so both parts are ordinary
    // values that MEMBER can publish.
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
    // The formats and the two exclusive flags name a WRITE function where the simple options use
    // MEMBER, so a write through the property follows the same rules as a direct call. The five
    // lists have only READ and are changed through the pointer it returns.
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
    // The field and the list passed to SetFormat must be of the same kind, or a format would land
    // in another kind's history. After SetDefaults, writing "0" over "#,###,##0" makes "0" current
    // and leaves both in IntFormats.
    void SetIntFormat(const QString &Value) { SetFormat(m_intFormat, m_intFormats, Value); }
    QString FloatFormat() const { return m_floatFormat; }
    void SetFloatFormat(const QString &Value) { SetFormat(m_floatFormat, m_floatFormats, Value); }
    QString DateTimeFormat() const { return m_dateTimeFormat; }
    void SetDateTimeFormat(const QString &Value) { SetFormat(m_dateTimeFormat, m_dateTimeFormats, Value); }
    QString DateFormat() const { return m_dateFormat; }
    void SetDateFormat(const QString &Value) { SetFormat(m_dateFormat, m_dateFormats, Value); }
    QString TimeFormat() const { return m_timeFormat; }
    void SetTimeFormat(const QString &Value) { SetFormat(m_timeFormat, m_timeFormats, Value); }

    // These return the lists themselves, not copies. What a caller adds through the pointers skips
    // the blank and duplicate test of AddStringIfNew.
    TStringList *IntFormats() { return &m_intFormats; }
    TStringList *FloatFormats() { return &m_floatFormats; }
    TStringList *DateFormats() { return &m_dateFormats; }
    TStringList *TimeFormats() { return &m_timeFormats; }
    TStringList *DateTimeFormats() { return &m_dateTimeFormats; }

    // Copying this pair through the setters works in either order. For a source with FitWidths
    // true and SaveGridView false, the write of true clears the other flag and the write of false
    // changes only its own.
    bool FitWidths() const { return m_fitWidths; }
    // True clears SaveGridView first.
    void SetFitWidths(bool Value);
    bool SaveGridView() const { return m_saveGridView; }
    // True clears FitWidths first.
    void SetSaveGridView(bool Value);

    // The formats from the user's locale as they are now.
    void SetDefaults() override;

private:
    // Static because it works on the field and list it is given and not on the object, so one body
    // serves all five formats.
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
    // At most one of these two is true. Code that writes them without the setters, as SetDefaults
    // does, has to keep that rule itself.
    bool m_fitWidths = false;
    bool m_saveGridView = false;
};

class TEnvSQLMonitor : public TSettingsGroup
{
    // Only the set of operations needs converting; the other options are published directly from
    // their fields.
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
    // Cleared by SetDefaults, which also turns LogSQLEvents off, so a reset drops the name of a
    // log file chosen earlier.
    QString SQLLogFile;
    bool ClearSQLLog = false;
    // Kilobytes.
    int SQLLogLimit = 0;

    void SetDefaults() override;

private:
    // The converters have shorter names than their property: SQLMonitorOperations reads through
    // StoredOperations and writes through SetStoredOperations.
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
    // Mixes two kinds of option: General and Tabs are sets with converter pairs, while Palette,
    // Style and ScriptFormat are owned objects published by pointer.
    Q_GADGET
    TW_GADGET
    Q_PROPERTY(QBStored::TQBOptions General READ StoredGeneral WRITE SetStoredGeneral)
    Q_PROPERTY(TQBPalette *Palette READ GetPalette)
    Q_PROPERTY(TQBStyle *Style READ GetStyle)
    Q_PROPERTY(QBStored::TQBVisibleTabs Tabs READ StoredTabs WRITE SetStoredTabs)
    Q_PROPERTY(TQBScriptFormat *ScriptFormat READ GetScriptFormat)
public:
    // A set of options here, unlike the member of the same name in TEditorProperties, which is a
    // whole sub-group.
    TQBOptions General;
    // SetDefaults writes two colours of this palette and leaves ScriptFormat untouched, so calling
    // it on an object already in use does not undo edits to the remaining values.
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
    // General and Tabs use different element types, TQBOption and TQBVisibleTab, and each pair has
    // to name its own.
    QBStored::TQBOptions StoredGeneral() const { return ToStoredSet<QBStored::TQBOptions>(General); }
    void SetStoredGeneral(QBStored::TQBOptions Value) { General = FromStoredSet<TQBOption>(Value); }
    QBStored::TQBVisibleTabs StoredTabs() const { return ToStoredSet<QBStored::TQBVisibleTabs>(Tabs); }
    void SetStoredTabs(QBStored::TQBVisibleTabs Value) { Tabs = FromStoredSet<TQBVisibleTab>(Value); }
};

// The designer's diagram colours.
class TEnvVDDPalette : public TSettingsGroup
{
    // Apart from Color and LinkColor, the fields go in pairs of surface and font colour, for the
    // plain and the active state. Change a pair together to keep text readable: SetDefaults puts
    // clWhite on clNavy for the active item and clBlack on clSilver for the active object.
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
    // The palette is a sub-group of this group, so SetDefaults here resets the colours as well,
    // and a copy of the designer options takes them along.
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
    // Starts as edgeBump; SetDefaults makes it edgeRaised.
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
    // The property and the field share the same byte type, so the value stays within 0 to 255;
    // which of these numbers mean something is not checked here.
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
    // The three switches do not depend on each other, so they need no setters and are published
    // directly.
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
    // Assign copies the published properties, so a field added here without a Q_PROPERTY entry
    // would be lost when a language list is copied.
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
    // ItemClass tells the base collection which class to create. The static_casts in Add and Items
    // rely on this and do no check of their own.
    TAppLanguages() : TCollection(ItemClass<TAppLanguage>()) {}
    // The qualified call is needed because a plain Add() would call this function again. The new
    // item stays in the collection and starts with an empty Name and FileName, which
    // AddLanguageFile then fills.
    TAppLanguage *Add() { return static_cast<TAppLanguage *>(TCollection::Add()); }
    // The collection keeps the item; the pointer is good only until the item is removed, for
    // example by the Clear at the start of ScanLanguages.
    TAppLanguage *Items(int Index) const { return static_cast<TAppLanguage *>(TCollection::Items(Index)); }
    // The first language whose FileName is Path exactly, or -1.
    int IndexOfFile(const QString &Path) const;
};

class TEnvLocalization : public TSettingsGroup
{
    // Folder, list and active language are separate pieces of state, and changing one does not
    // refresh the others. Set DefaultDir first, then call ScanLanguages, and only then choose
    // ActiveLanguage.
    Q_GADGET
    TW_GADGET
    Q_PROPERTY(TAppLanguages *Languages READ GetLanguages)
    Q_PROPERTY(int ActiveLanguage MEMBER ActiveLanguage)
    Q_PROPERTY(QString DefaultDir READ DefaultDir WRITE SetDefaultDir)
public:
    TAppLanguages Languages;
    // -1: the built-in English texts.
    int ActiveLanguage = -1;

    // Gives access to the owned list. Items changed through it are not written to any file by this
    // class.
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
    // Either empty or ending in "/", because ScanLanguages puts a file name directly behind it.
    // Empty stands for the current directory.
    QString m_defaultDir;
};

class TEnvInfoDirect : public TSettingsGroup
{
    // LastUpdate is a TDateTime in the class and a plain double in the property, so code using the
    // property sees a bare number.
    Q_GADGET
    TW_GADGET
    Q_PROPERTY(bool AutoPoll MEMBER AutoPoll)
    Q_PROPERTY(quint8 PollInterval MEMBER PollInterval)
    Q_PROPERTY(double LastUpdate MEMBER LastUpdate)
public:
    bool AutoPoll = false;
    // Days.
    quint8 PollInterval = 0;
    // 0 at the start and again after SetDefaults, so a reset to defaults also forgets the date
    // stored here.
    TDateTime LastUpdate = 0;

    void SetDefaults() override;
};

class TEnvProperties : public TSettingsGroup
{
    // The root of the environment settings. A new group needs a property, a member, a getter, a
    // setter and a call in SetDefaults: without the property Assign skips it, and without the call
    // it keeps its neutral starting values.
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
    // Grid and Localization have defaults that depend on where the program runs: the first reads
    // the user's locale, the second the program's folder.
    TEnvGrid Grid;
    TEnvSQLMonitor SQLMonitor;
    TEnvQueryBuilder QueryBuilder;
    TEnvVisualDesigner VisualDesigner;
    TEnvReports Reports;
    TEnvTable Table;
    TEnvLocalization Localization;
    TEnvInfoDirect InfoDirect;

    // A change made through one of these pointers takes effect in this object at once, with no
    // setter call needed afterwards.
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
    // Use these to replace a whole group. They copy into the existing member, so pointers taken
    // from the getters before the call remain valid.
    void SetPreferences(const TEnvPreferences *Value) { AssignGroup(Preferences, Value); }
    void SetTools(const TEnvTools *Value) { AssignGroup(Tools, Value); }
    void SetFonts(const TEnvFonts *Value) { AssignGroup(Fonts, Value); }
    void SetGrid(const TEnvGrid *Value) { AssignGroup(Grid, Value); }
    void SetSQLMonitor(const TEnvSQLMonitor *Value) { AssignGroup(SQLMonitor, Value); }
    void SetQueryBuilder(const TEnvQueryBuilder *Value) { AssignGroup(QueryBuilder, Value); }
    void SetVisualDesigner(const TEnvVisualDesigner *Value) { AssignGroup(VisualDesigner, Value); }
    void SetReports(const TEnvReports *Value) { AssignGroup(Reports, Value); }
    void SetTable(const TEnvTable *Value) { AssignGroup(Table, Value); }
    // Copies the language list as it stands in Value; the folder is not read again.
    void SetLocalization(const TEnvLocalization *Value) { AssignGroup(Localization, Value); }
    void SetInfoDirect(const TEnvInfoDirect *Value) { AssignGroup(InfoDirect, Value); }

    void SetDefaults() override;
};
