#pragma once

#include "model/StoringClasses.h"
#include "platform/classes/ShortCut.h"
#include "shell/OptGroups.h"
#include "shell/OptSchemes.h"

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
// The groups are in OptGroups.h and OptSchemes.h.

// ---- helpers ----

// The executable's file name without folder and extension ("tidewell"); other units build the
// names of the help and history files from it.
QString ProgramBaseName();

// The file the external tools are seeded from: the executable's path with ".tls" as extension.
// SetExtToolsFileName names another file (empty: back to that one).
QString ExtToolsFileName();
void SetExtToolsFileName(const QString &FileName);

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
