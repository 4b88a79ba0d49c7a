#include "shell/OptClasses.h"

#include "kit/SoUtils.h"
#include "platform/ini/IniFile.h"
#include "shell/LocalizedMessage.h"
#include "shell/QLocal.h"
#include "shell/QLocalSource.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <typeinfo>

namespace {

QString &extToolsFileOverride()
{
    static QString name;
    return name;
}

} // namespace

// ---- helpers ----

QString ProgramBaseName()
{
    if (!QCoreApplication::instance())
        return QString();
    return ExtractFileNameNoExt(QCoreApplication::applicationFilePath());
}

QString ExtToolsFileName()
{
    if (!extToolsFileOverride().isEmpty())
        return extToolsFileOverride();
    return GetAppFolder() + ProgramBaseName() + QStringLiteral(".tls");
}

void SetExtToolsFileName(const QString &FileName)
{
    extToolsFileOverride() = FileName;
}

void AddStringIfNew(TStrings *List, const QString &S)
{
    if (List && List->IndexOf(S) < 0 && !S.trimmed().isEmpty())
        List->Add(S);
}

// ---- TSettingsGroup ----

void TSettingsGroup::Assign(const TPersistent *Source)
{
    if (Source && typeid(*Source) == typeid(*this)) {
        AssignPublished(PublishedObject(this), PublishedObject(const_cast<TPersistent *>(Source)));
        return;
    }
    TPersistent::Assign(Source);
}

// ---- editor ----

void TEditorGeneral::SetDefaults()
{
    Options = {myeoAutoIndent, myeoInsertMode, myeoSyntaxHighlight, myeoFindTextAtCursor, myeoShowHyperlinks};
    SmartTabs = true;
    TabStops = 4;
    UndoLimit = 50;
}

void TEditorDisplay::SetDefaults()
{
    VisibleRightMargin = true;
    VisibleGutter = true;
    RightMargin = 80;
    GutterWidth = 30;
    // A new font, in the desktop's monospaced family at 10 points.
    const TFont fresh;
    EditorFont.Assign(&fresh);
    EditorFont.Name = QStringLiteral("Monospace");
    EditorFont.Size = 10;
}

void THighlighterAttribute::Assign(const TPersistent *Source)
{
    if (const auto *other = dynamic_cast<const THighlighterAttribute *>(Source)) {
        Background = other->Background;
        Foreground = other->Foreground;
        Style = other->Style;
        return;
    }
    TPersistent::Assign(Source);
}

void TEditorColorAttribute::Assign(const TPersistent *Source)
{
    THighlighterAttribute::Assign(Source);
    if (const auto *other = dynamic_cast<const TEditorColorAttribute *>(Source)) {
        UseDefForeground = other->UseDefForeground;
        UseDefBackground = other->UseDefBackground;
    }
}

TEditorColorAttribute *TEditorColors::Attribute(int Index)
{
    TEditorColorAttribute *const all[AttributeCount] = {
        &DefaultAttri, &StringAttri, &NumberAttri,     &KeyAttri,  &SymbolAttri,
        &CommentAttri, &WrongAttri,  &IdentifierAttri, &LinkAttri, &SelectedAttri,
    };
    if (Index < 0 || Index >= AttributeCount)
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    return all[Index];
}

void TEditorColors::SetDefaults()
{
    struct Row {
        TEditorColorAttribute *attr;
        TColor foreground;
        TColor background;
        TFontStyles style;
        bool useDefForeground;
        bool useDefBackground;
    };
    const Row rows[] = {
        {&DefaultAttri, clWindowText, clWindow, {}, false, false},
        {&StringAttri, clWindowText, clAqua, {}, false, false},
        {&NumberAttri, clWindowText, clWindow, {}, true, true},
        {&KeyAttri, clWindowText, clWindow, {fsBold}, true, true},
        {&SymbolAttri, clWindowText, clWindow, {fsBold}, true, true},
        {&CommentAttri, clBlue, clWindow, {fsItalic}, false, true},
        {&WrongAttri, clYellow, clRed, {}, false, false},
        {&IdentifierAttri, clWindowText, clWindow, {}, true, true},
        {&LinkAttri, clGreen, clWindow, {fsUnderline}, false, true},
        {&SelectedAttri, clWindow, clHighlight, {}, false, false},
    };
    for (const Row &row : rows) {
        row.attr->Foreground = row.foreground;
        row.attr->Background = row.background;
        row.attr->Style = row.style;
        row.attr->UseDefForeground = row.useDefForeground;
        row.attr->UseDefBackground = row.useDefBackground;
    }
}

void TEditorQuickCode::SetDefaults()
{
    CodeParameters = true;
    CodeCompletion = true;
    CodeDelay = 1000;
    CodeCase = eccUpper;
    EmulateTypewriting = false;
    UseKeyboardTemplate = false;
    TypewritingDelay = 4;
    ColorScopes = true;
    ListSort = qsByName;
}

void TEditorProperties::SetDefaults()
{
    General.SetDefaults();
    Display.SetDefaults();
    Colors.SetDefaults();
    QuickCode.SetDefaults();
}

// ---- environment ----

void TEnvPreferences::SetDefaults()
{
    Confirmations = {encSaveObject, encExitEditor, encDropObject, encAppExit, encSuccessCompile};
    EditorsRestricted = false;
    EditorsCount = 10;
    ZoomOptions = zooMainInspector;
    ShowHosts = true;
    ShowDefPort = false;
    ShowSplash = true;
    SaveDesktop = true;
    ShowTableSubobjs = false;
    TableDetails = tdFields;
    MultiInstances = true;
    WordWrapDesc = false;
    MDIStyle = false;
    MDIChildState = wsNormal;
}

void TEnvTools::SetDefaults()
{
    ControlBtnsAction = bacCreateNew;
    SQLEditorOptions = {};
    SQLScriptOptions = {sqlsAbortOnError, sqlsRollbackOnAbort};
    RecentCount = 10;
    ShowEachResult = false;
    DisableTransactConfirm = true;
    TransactDefaultAction = tcCommit;
    ShowConnectedDBs = false;
    AllowParams = false;
}

void TEnvFonts::SetDefaults()
{
    SysFontName = QStringLiteral("Sans Serif");
    SysFontSize = 8;
}

void TEnvGrid::SetFormat(QString &Field, TStringList &History, const QString &Value)
{
    if (Value == Field)
        return;
    Field = Value;
    AddStringIfNew(&History, Value);
}

void TEnvGrid::SetFitWidths(bool Value)
{
    if (Value)
        m_saveGridView = false;
    m_fitWidths = Value;
}

void TEnvGrid::SetSaveGridView(bool Value)
{
    if (Value)
        m_fitWidths = false;
    m_saveGridView = Value;
}

void TEnvGrid::SetDefaults()
{
    const TFormatSettings locale = TFormatSettings::Current();
    GridColor = clWindow;
    RowColor = clHighlight;
    StripyColor = clWindow;
    m_intFormat = QStringLiteral("#,###,##0");
    m_floatFormat = QStringLiteral("#,###,##0.000");
    m_dateTimeFormat = locale.ShortDateFormat + QLatin1Char(' ') + locale.LongTimeFormat;
    m_dateFormat = locale.ShortDateFormat;
    m_timeFormat = locale.LongTimeFormat;
    AddStringIfNew(&m_dateFormats, m_dateFormat);
    AddStringIfNew(&m_intFormats, m_intFormat);
    AddStringIfNew(&m_floatFormats, m_floatFormat);
    AddStringIfNew(&m_dateTimeFormats, m_dateTimeFormat);
    AddStringIfNew(&m_timeFormats, m_timeFormat);
    StripyGrid = false;
    m_fitWidths = false;
    m_saveGridView = true;
    NullText = QStringLiteral("Null");
    NullColor = clWindowText;
    StrFldsWidth = 0;
    LimitRecords = 1000;
    SelectAll = false;
    UseCtrlInc = false;
    ImmediateEditor = false;
    AutoSearch = false;
    RowMultiSelect = false;
    StoreResult = true;
    SharedConnection = true;
}

void TEnvSQLMonitor::SetDefaults()
{
    SQLMonitorOperations = {sqlmConnect, sqlmDisconnect, sqlmBegin, sqlmCommit, sqlmRollback, sqlmShow, sqlmExecute};
    ShowTime = true;
    LogSQLEvents = false;
    SQLLogFile.clear();
    ClearSQLLog = false;
    SQLLogLimit = 50;
}

void TEnvQueryBuilder::SetDefaults()
{
    General = {qboRowSelect};
    Tabs = {qbtCriterions, qbtSelection, qbtGroupCriterions, qbtSorting};
    Palette.SetActiveCondition(clWhite);
    Palette.SetTableClient(clWhite);
    Style.SetButtonStyle(qbsFlat);
    Style.ObjectStyle()->SetBorderKind(qbkRaised);
    Style.ObjectStyle()->SetFlat(true);
    Style.ObjectStyle()->SetFlatButtons(true);
}

void TEnvVDDPalette::SetDefaults()
{
    Color = clWhite;
    LinkColor = clBlack;
    ObjColor = clWhite;
    ObjFontColor = clBlack;
    ActiveObjColor = clSilver;
    ActiveObjFontColor = clBlack;
    ItemColor = clWhite;
    ItemFontColor = clBlack;
    ActiveItemColor = clNavy;
    ActiveItemFontColor = clWhite;
}

void TEnvVisualDesigner::SetDefaults()
{
    Palette.SetDefaults();
    BorderKind = edgeRaised;
    DragFieldName = false;
    HideSelection = true;
    Flat = true;
    FlatButtons = true;
    ShowGrid = false;
    ShowIcons = false;
}

void TEnvReports::SetDefaults()
{
    PaperSize = 0;
}

void TEnvTable::SetDefaults()
{
    OpenFieldsTab = false;
    ShowObjExplorer = true;
    DoNotRecCount = false;
}

void TAppLanguage::Assign(const TPersistent *Source)
{
    if (const auto *other = dynamic_cast<const TAppLanguage *>(Source)) {
        Name = other->Name;
        FileName = other->FileName;
        return;
    }
    TCollectionItem::Assign(Source);
}

int TAppLanguages::IndexOfFile(const QString &Path) const
{
    for (int i = 0; i < Count(); ++i) {
        if (Items(i)->FileName == Path)
            return i;
    }
    return -1;
}

void TEnvLocalization::SetDefaultDir(const QString &Value)
{
    if (Value == m_defaultDir)
        return;
    m_defaultDir = AddTrailingBackslash(Value);
}

void TEnvLocalization::ScanLanguages()
{
    Languages.Clear();
    // Name order: the file system lists a folder in no stable order here.
    const QDir dir(m_defaultDir.isEmpty() ? QStringLiteral(".") : m_defaultDir);
    const QStringList names = dir.entryList({QStringLiteral("*.lng")}, QDir::Files | QDir::Hidden | QDir::System,
                                            QDir::Name);
    for (const QString &name : names) {
        const QString path = m_defaultDir + name;
        if (Languages.IndexOfFile(path) < 0)
            AddLanguageFile(path);
    }
}

void TEnvLocalization::AddLanguageFile(const QString &FileName)
{
    TAppLanguage *language = Languages.Add();
    QString name;
    if (QFileInfo(FileName).isFile()) {
        try {
            const TQLanguageFile file(FileName);
            name = file.ReadString(QString::fromLatin1(GENERAL_SETTINGS_SECTION), QStringLiteral("LanguageName"),
                                   QString());
        } catch (const EIniFileError &) {
            // An unreadable file is still listed, under its file name.
        }
    }
    if (name.isEmpty()) {
        name = QFileInfo(FileName).fileName().toLower();
        name = name.left(name.indexOf(QLatin1Char('.')) < 0 ? name.size() : name.indexOf(QLatin1Char('.')));
        if (!name.isEmpty())
            name[0] = name[0].toUpper();
    }
    language->Name = name;
    language->FileName = FileName;
}

void TEnvLocalization::SetDefaults()
{
    ActiveLanguage = -1;
    m_defaultDir = GetAppFolder() + QStringLiteral("Languages/");
    Languages.Clear();
}

void TEnvInfoDirect::SetDefaults()
{
    AutoPoll = false;
    PollInterval = 7;
    LastUpdate = 0;
}

void TEnvProperties::SetDefaults()
{
    Preferences.SetDefaults();
    Tools.SetDefaults();
    Fonts.SetDefaults();
    Grid.SetDefaults();
    SQLMonitor.SetDefaults();
    QueryBuilder.SetDefaults();
    VisualDesigner.SetDefaults();
    Reports.SetDefaults();
    Table.SetDefaults();
    Localization.SetDefaults();
    InfoDirect.SetDefaults();
}

// ---- visual schemes ----

namespace {

// The two built-in schemes side by side: index 0 flat (also every new scheme's values), index 1
// classic.
struct BuiltInScheme {
    const char *nameKey;
    const char *name;
    bool showFullMenus, sunkenBorder, useF10, flatCloseButton;
    SchemeTypes::TBarManagerStyle barStyle;
    SchemeTypes::TMenuAnimations menuAnimations;
    SchemeTypes::TEditBorderStyle checkBorder;
    SchemeTypes::TEditButtonStyle checkButton;
    SchemeTypes::TEditBorderStyle editBorder;
    SchemeTypes::TEditButtonStyle editButton;
    SchemeTypes::TPageTabStyle tabStyle;
    bool hideFocusRect;
    SchemeTypes::TTreeLookAndFeel treeLook;
    SchemeTypes::TButtonKind buttonKind;
};

constexpr BuiltInScheme kBuiltIn[2] = {
    {"sFlatStyle", "Flat style", true, false, true, true, SchemeTypes::bmsFlat, SchemeTypes::maNone,
     SchemeTypes::xbsNone, SchemeTypes::btsFlat, SchemeTypes::xbsFlat, SchemeTypes::btsHotFlat, SchemeTypes::ctsFlat,
     false, SchemeTypes::TTreeLookAndFeel::lfUltraFlat, SchemeTypes::TButtonKind::lfUltraFlat},
    {"sClassicStyle", "Classic style", true, false, true, false, SchemeTypes::bmsStandard, SchemeTypes::maNone,
     SchemeTypes::xbsNone, SchemeTypes::bts3D, SchemeTypes::xbs3D, SchemeTypes::bts3D, SchemeTypes::ctsTabs, true,
     SchemeTypes::TTreeLookAndFeel::lfStandard, SchemeTypes::TButtonKind::lfStandard},
};
const BuiltInScheme &kDefaultScheme = kBuiltIn[0];

void fillBar(TVisualBarOptions &bar, const BuiltInScheme &values)
{
    bar.ShowFullMenus = values.showFullMenus;
    bar.SunkenBorder = values.sunkenBorder;
    bar.UseF10 = values.useF10;
    bar.FlatCloseButton = values.flatCloseButton;
    bar.BarStyle = values.barStyle;
    bar.MenuAnimations = values.menuAnimations;
}

void fillEdit(TVisualEditOptions &options, SchemeTypes::TEditBorderStyle border, SchemeTypes::TEditButtonStyle button)
{
    options.HotTrack = false;
    options.Shadow = false;
    options.BorderStyle = border;
    options.ButtonStyle = button;
    options.ButtonTransparence = SchemeTypes::ebtNone;
    options.Edges = AllEdges;
}

void fillTab(TVisualTabCtrlOptions &tab, const BuiltInScheme &values)
{
    tab.HotTrack = false;
    tab.Multiline = false;
    tab.TabStyle = values.tabStyle;
}

void fillTree(TVisualTreeListOptions &tree, const BuiltInScheme &values)
{
    tree.HideSelection = false;
    tree.HideFocusRect = values.hideFocusRect;
    tree.BorderStyle = bsSingle;
    tree.LookAndFeel = values.treeLook;
}

void fillScheme(TVisualScheme &scheme, const BuiltInScheme &values)
{
    fillBar(scheme.BarOptions, values);
    fillEdit(scheme.CheckBoxOptions, values.checkBorder, values.checkButton);
    fillEdit(scheme.EditCtrlOptions, values.editBorder, values.editButton);
    fillTab(scheme.TabCtrlOptions, values);
    fillTree(scheme.TreeListOptions, values);
    scheme.ButtonOptions.Kind = values.buttonKind;
}

} // namespace

void TVisualBarOptions::SetDefaults()
{
    fillBar(*this, kDefaultScheme);
}

void TVisualTreeListOptions::SetDefaults()
{
    fillTree(*this, kDefaultScheme);
}

void TVisualEditCtrlOptions::SetDefaults()
{
    fillEdit(*this, kDefaultScheme.editBorder, kDefaultScheme.editButton);
}

void TVisualCheckBoxOptions::SetDefaults()
{
    fillEdit(*this, kDefaultScheme.checkBorder, kDefaultScheme.checkButton);
}

void TVisualTabCtrlOptions::SetDefaults()
{
    fillTab(*this, kDefaultScheme);
}

void TVisualButtonOptions::SetDefaults()
{
    Kind = kDefaultScheme.buttonKind;
}

TVisualScheme::TVisualScheme(TCollection *Collection) : TCollectionItem(Collection)
{
    BarOptions.SetDefaults();
    TreeListOptions.SetDefaults();
    EditCtrlOptions.SetDefaults();
    CheckBoxOptions.SetDefaults();
    TabCtrlOptions.SetDefaults();
    ButtonOptions.SetDefaults();
}

void TVisualScheme::Assign(const TPersistent *Source)
{
    if (const auto *other = dynamic_cast<const TVisualScheme *>(Source)) {
        AssignPublished(PublishedObject(this), PublishedObject(const_cast<TVisualScheme *>(other)));
        m_builtIn = other->m_builtIn;
        return;
    }
    TCollectionItem::Assign(Source);
}

int TVisualSchemes::IndexOfName(const QString &Name) const
{
    for (int i = 0; i < Count(); ++i) {
        if (Items(i)->SchemeName == Name)
            return i;
    }
    return -1;
}

void TVisualOptions::InsertBuiltInSchemes()
{
    for (int i = 0; i < 2; ++i) {
        TVisualScheme *scheme = Schemes.Insert(i);
        fillScheme(*scheme, kBuiltIn[i]);
        scheme->SchemeName =
            GetLocalizedMessage(QString::fromLatin1(kBuiltIn[i].nameKey), QString::fromLatin1(kBuiltIn[i].name));
        scheme->m_builtIn = true;
    }
}

void TVisualOptions::RemoveBuiltInSchemes()
{
    // Only schemes that are built in go: a list that never had them loses no user scheme.
    for (int i = 0; i < 2; ++i) {
        if (Schemes.Count() > 0 && Schemes.Items(0)->BuiltIn())
            Schemes.Delete(0);
    }
}

void TVisualOptions::SetDefaults()
{
    Schemes.Clear();
}

// ---- external tools and keyboard templates ----

void TExtTool::Assign(const TPersistent *Source)
{
    if (const auto *other = dynamic_cast<const TExtTool *>(Source)) {
        Name = other->Name;
        ProgramFile = other->ProgramFile;
        Params = other->Params;
        WorkDir = other->WorkDir;
        ShortCut = other->ShortCut;
        return;
    }
    TCollectionItem::Assign(Source);
}

void TExternalTools::SetDefaults()
{
    Items.Clear();
    const QString fileName = ExtToolsFileName();
    if (!QFileInfo(fileName).isFile())
        return;
    try {
        const TMemIniFile ini(fileName);
        TStringList sections;
        ini.ReadSections(sections);
        for (int i = 0; i < sections.Count(); ++i) {
            const QString section = sections[i];
            TExtTool *tool = Items.Add();
            tool->Name = section;
            tool->ProgramFile = ini.ReadString(section, QStringLiteral("Program File"), QString());
            tool->Params = ini.ReadString(section, QStringLiteral("Parameters"), QString());
            tool->WorkDir = ini.ReadString(section, QStringLiteral("Working Dir"), QString());
            tool->ShortCut = TextToShortCut(ini.ReadString(section, QStringLiteral("Hot Key"), QString()));
        }
    } catch (const EIniFileError &) {
        // An unreadable tools file gives an empty list, as a missing one does.
        Items.Clear();
    }
}

void TKeyTemplate::Assign(const TPersistent *Source)
{
    if (const auto *other = dynamic_cast<const TKeyTemplate *>(Source)) {
        Active = other->Active;
        Name = other->Name;
        Value = other->Value;
        return;
    }
    TCollectionItem::Assign(Source);
}

int TKeyTemplates::FindByName(const QString &Name) const
{
    for (int i = 0; i < Count(); ++i) {
        if (Items(i)->Name == Name)
            return i;
    }
    return -1;
}

void TKeyTemplates::Assign(const TPersistent *Source)
{
    const auto *other = dynamic_cast<const TKeyTemplates *>(Source);
    if (!other) {
        TCollection::Assign(Source);
        return;
    }
    if (other == this)
        return;
    Clear();
    for (int i = 0; i < other->Count(); ++i)
        Add()->Assign(other->Items(i));
    TemplateCase = other->TemplateCase;
}

// ---- the tree's top ----

void TPreferences::SetDefaults()
{
    Editor.SetDefaults();
    Environment.SetDefaults();
    Visual.SetDefaults();
    ExtTools.SetDefaults();
}

TAppSettings::TAppSettings()
{
    SetDefaults();
}

void TAppSettings::SetPreferences(const TPreferences *Value)
{
    if (Value != &Preferences)
        Preferences.Assign(Value);
}

void TAppSettings::SetKeyTemplates(const TKeyTemplates *Value)
{
    if (Value != &KeyTemplates)
        KeyTemplates.Assign(Value);
}

void TAppSettings::Assign(const TPersistent *Source)
{
    const auto *other = dynamic_cast<const TAppSettings *>(Source);
    if (!other) {
        TRegStoringPersistent::Assign(Source);
        return;
    }
    if (other == this)
        return;
    Preferences.Assign(&other->Preferences);
    ShowTipsOnStartup = other->ShowTipsOnStartup;
    LastTip = other->LastTip;
}

void TAppSettings::SetDefaults()
{
    Preferences.SetDefaults();
    KeyTemplates.TemplateCase = 0;
    ShowTipsOnStartup = true;
    LastTip = 0;
    LangSelected = false;
}

bool TAppSettings::Load()
{
    TVisualOptions &visual = Preferences.Visual;
    visual.Schemes.Clear();
    const bool result = TRegStoringPersistent::Load();
    visual.InsertBuiltInSchemes();
    if (visual.ActiveScheme >= visual.Schemes.Count())
        visual.ActiveScheme = 0;
    return result;
}

bool TAppSettings::Save()
{
    TVisualOptions &visual = Preferences.Visual;
    visual.RemoveBuiltInSchemes();
    bool result = false;
    try {
        result = TRegStoringPersistent::Save();
    } catch (...) {
        visual.InsertBuiltInSchemes();
        throw;
    }
    visual.InsertBuiltInSchemes();
    return result;
}

TVisualScheme *TAppSettings::GetActiveScheme() const
{
    const TVisualOptions &visual = Preferences.Visual;
    if (visual.ActiveScheme >= 0 && visual.ActiveScheme < visual.Schemes.Count())
        return visual.Schemes.Items(visual.ActiveScheme);
    return nullptr;
}
