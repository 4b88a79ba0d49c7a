/*
 * Fills the editor and environment option groups with their default values, copies one group into
 * another and keeps the rules that some options carry. Defaults run top down: TEditorProperties
 * and TEnvProperties call SetDefaults on each member group, and each of those writes its own
 * fields. Copies go through TSettingsGroup::Assign, which works on published properties, while the
 * highlighter attributes copy their fields by hand. The grid group also feeds a history list for
 * each format, and the localization group builds its language list from a folder, so the folder
 * has to be set before ScanLanguages is called.
 */
#include "shell/OptGroups.h"

#include "kit/SoUtils.h"
#include "shell/QLocal.h"
#include "shell/QLocalSource.h"

#include <QDir>
#include <QFileInfo>
#include <typeinfo>

void AddStringIfNew(TStrings *List, const QString &S)
{
    // Surrounding spaces count only for the blank test; the text is added as given, so " 0.0 "
    // keeps its spaces while "   " is dropped. A null List makes the call do nothing.
    if (List && List->IndexOf(S) < 0 && !S.trimmed().isEmpty())
        List->Add(S);
}

// ---- TSettingsGroup ----

void TSettingsGroup::Assign(const TPersistent *Source)
{
    // typeid compares the run-time classes exactly, so even a descendant of this group is turned
    // away and both sides have the same published properties. A null Source falls through to the
    // base call.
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
    // The whole font is copied first: done after the next two lines, it would overwrite the family
    // and size they set.
    EditorFont.Assign(&fresh);
    EditorFont.Name = QStringLiteral("Monospace");
    EditorFont.Size = 10;
}

void THighlighterAttribute::Assign(const TPersistent *Source)
{
    // The name stays out of the copy, so a "String" attribute filled from a "Comment" one is still
    // called "String". Unlike TSettingsGroup::Assign, the cast accepts descendants, which lets
    // TEditorColorAttribute reuse this method.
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
    // Runs first because it raises for a foreign object before either flag is touched. A plain
    // THighlighterAttribute gets through here but fails the cast below, and the flags then keep
    // their values.
    THighlighterAttribute::Assign(Source);
    if (const auto *other = dynamic_cast<const TEditorColorAttribute *>(Source)) {
        UseDefForeground = other->UseDefForeground;
        UseDefBackground = other->UseDefBackground;
    }
}

TEditorColorAttribute *TEditorColors::Attribute(int Index)
{
    // Index 0 is DefaultAttri and 9 is SelectedAttri. If AttributeCount were raised without a new
    // entry here, the code would still compile and the last slot would be a null pointer.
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
    // Each row names its attribute, so the row order is free, but an attribute without a row would
    // keep its old look. Colours are filled in even where a flag is true: NumberAttri gets
    // clWindowText and clWindow although both its flags are set, while CommentAttri uses its own
    // clBlue and only the default background.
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
    // An unchanged value leaves the history alone too. A blank value becomes the format but does
    // not enter the history, because AddStringIfNew drops it.
    if (Value == Field)
        return;
    Field = Value;
    AddStringIfNew(&History, Value);
}

void TEnvGrid::SetFitWidths(bool Value)
{
    // Only switching on touches the other flag. Writing false leaves m_saveGridView as it is, so
    // both may be off but not both on.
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
    // A short date of d/m/yyyy and a long time of hh:nn:ss give "d/m/yyyy hh:nn:ss".
    m_dateTimeFormat = locale.ShortDateFormat + QLatin1Char(' ') + locale.LongTimeFormat;
    m_dateFormat = locale.ShortDateFormat;
    m_timeFormat = locale.LongTimeFormat;
    // The fields were written without SetFormat, so the histories are fed here. They are not
    // cleared first: formats used earlier stay listed, and a second call under the same locale
    // adds nothing.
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
    AssignCollectionItem(*this, Source);
}

int TAppLanguages::IndexOfFile(const QString &Path) const
{
    // A plain text comparison: case counts, and "./de.lng" does not match "de.lng".
    return IndexOfItem(*this, [&](const TAppLanguage &language) { return language.FileName == Path; });
}

void TEnvLocalization::SetDefaultDir(const QString &Value)
{
    if (Value == m_defaultDir)
        return;
    // "/opt/lang" is stored as "/opt/lang/", which ScanLanguages needs because it joins folder and
    // file name without a separator. The language list is not rescanned here.
    m_defaultDir = AddTrailingBackslash(Value);
}

void TEnvLocalization::ScanLanguages()
{
    Languages.Clear();
    // Name order: the file system lists a folder in no stable order here.
    const QDir dir(m_defaultDir.isEmpty() ? QStringLiteral(".") : m_defaultDir);
    // Hidden and system files are listed too, and the filter ignores case, so GERMAN.LNG is found
    // as well.
    const QStringList names = dir.entryList({QStringLiteral("*.lng")}, QDir::Files | QDir::Hidden | QDir::System,
                                            QDir::Name);
    for (const QString &name : names) {
        // With an empty folder this is the bare file name, relative to the current directory that
        // "." listed above.
        const QString path = m_defaultDir + name;
        if (Languages.IndexOfFile(path) < 0)
            AddLanguageFile(path);
    }
}

void TEnvLocalization::AddLanguageFile(const QString &FileName)
{
    // The entry is added before the file is looked at, so a missing file still yields one. A path
    // that is already listed is not noticed here; ScanLanguages checks that itself with
    // IndexOfFile.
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
        // "german.v2.lng" becomes "german" and then "German"; a name without a dot is kept whole.
        // A file called ".lng" leaves an empty text, which the next check keeps from being
        // indexed.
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
    // Written without SetDefaultDir, so the literal carries the trailing slash itself. The list
    // then stays empty until ScanLanguages or AddLanguageFile is called.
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
    // No group reads another one here, so the order is free, but a new group has to be added by
    // hand.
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
