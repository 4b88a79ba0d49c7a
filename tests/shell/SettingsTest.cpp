/*
 * Exercises the application settings object end to end: the values it holds when constructed, what
 * Save writes to the registry, what Load brings back, and the side effects of its writers. Most
 * tests build a TAppSettings, point it at the fixture's own registry key, save it, and then read
 * the key directly or through a second, freshly loaded object. Flatten turns the object's
 * published properties into a path-to-text map, so whole objects are compared at once, and Mutate
 * moves the options off their defaults. Construction and loading differ, and many tests depend on
 * it: a constructed object already has its defaults and external tools, but the built-in visual
 * schemes appear only after Load or Save.
 */
#include "kit/SoUtils.h"
#include "platform/registry/Registry.h"
#include "shell/LocalizedMessage.h"
#include "shell/QLocalSource.h"
#include "tests/shell/LanguageFixtures.h"
#include "tests/shell/SettingsFixtures.h"
#include "tests/support/LocaleScope.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace settingsfixtures;

namespace {

// Uses the same spelling as Flatten and as the stored Boolean values, so expected texts read alike
// throughout.
QString b(bool v)
{
    return v ? QStringLiteral("True") : QStringLiteral("False");
}

// Settings on a registry key of their own; the tools file is one that does not exist unless a
// test writes it.
struct SettingsTest : ::testing::Test {
    // Supplies the paths for the tools file and for the language files that single tests write.
    langfixtures::LanguageFolder folder;
    // GoogleTest builds a new fixture object for each test, so this initialiser runs once per test
    // and the counter in FreshKey moves on. What one test saves is therefore not seen by the next
    // one in the same run.
    QString key = FreshKey();

    // The path is global state that the TAppSettings constructor reads, so it has to be in place
    // before a test body creates its first settings object.
    void SetUp() override { SetExtToolsFileName(folder.file(QStringLiteral("tools.tls"))); }
    // Resets the global path while the folder member still exists, so later code does not keep
    // pointing at this test's folder.
    void TearDown() override { SetExtToolsFileName(QString()); }

    // Sets where Load and Save work, without doing either. Both the root and the key are needed:
    // the key alone is only a path below HKEY_CURRENT_USER. Objects that are only inspected in
    // memory skip this step.
    void place(TAppSettings &s) const
    {
        s.SetRootKey(HKEY_CURRENT_USER);
        s.SetKey(key);
    }
    // Reads the store into a new object, so a test sees what was saved and not what the saving
    // object still has in memory. The caller owns the result.
    std::unique_ptr<TAppSettings> loaded() const
    {
        auto s = std::make_unique<TAppSettings>();
        place(*s);
        // EXPECT and not ASSERT, because ASSERT macros return without a value and cannot be used
        // in a function that returns one. A failed load is reported and the test goes on with the
        // object as it is.
        EXPECT_TRUE(s->Load());
        return s;
    }
    // Opens a key below the test's own key to look at the raw store. The false argument means a
    // missing key is not created, so a wrong path shows up as a failure with its name.
    Registry at(const QString &subKey) const
    {
        Registry reg;
        EXPECT_TRUE(reg.openKey(key + QLatin1Char('\\') + subKey, false)) << subKey.toStdString();
        return reg;
    }
};

// Looks at an object that was neither placed on a key nor loaded, so the values can come only from
// construction.
TEST_F(SettingsTest, FreshObjectHoldsEveryDefault)
{
    // Grid formats come from the locale in effect when the defaults are set.
    tidewell::test::LocaleScope german("de_DE");
    // Read after the locale scope is set up, so that the expected texts and the settings object
    // draw on the same formats.
    const TFormatSettings locale = TFormatSettings::Current();
    // Proves that the German locale really took effect. Without it the format rows would still
    // agree with each other under whatever locale happened to be active, and the test would say
    // nothing about where the defaults come from.
    ASSERT_EQ(locale.ShortDateFormat, QStringLiteral("dd.MM.yyyy"));
    TAppSettings s;

    // Each option is turned into text so that one table can hold numbers, colours, sets and lists.
    // An empty set gives an empty text. In the list rows, comma text quotes an entry that contains
    // a comma or a space: "#,###,##0" and the combined date and time format are quoted, while
    // dd.MM.yyyy is not.
    const struct {
        const char *what;
        QString actual;
        QString expected;
    } rows[] = {
        {"EditorOptions", Members(s.GetEditorOptions()),
         "myeoAutoIndent|myeoInsertMode|myeoSyntaxHighlight|myeoFindTextAtCursor|myeoShowHyperlinks"},
        {"SmartTabs", b(s.GetSmartTabs()), "True"},
        {"TabStops", QString::number(s.GetTabStops()), "4"},
        {"UndoLimit", QString::number(s.GetUndoLimit()), "50"},
        {"VisibleRightMargin", b(s.GetVisibleRightMargin()), "True"},
        {"VisibleGutter", b(s.GetVisibleGutter()), "True"},
        {"RightMargin", QString::number(s.GetRightMargin()), "80"},
        {"GutterWidth", QString::number(s.GetGutterWidth()), "30"},
        {"EditorFont", QStringLiteral("%1 %2 %3 %4 [%5]")
                           .arg(s.GetEditorFont()->Name)
                           .arg(s.GetEditorFont()->Size)
                           .arg(s.GetEditorFont()->Charset)
                           .arg(Hex(s.GetEditorFont()->Color), Members(s.GetEditorFont()->Style)),
         "Monospace 10 1 $80000008 []"},
        {"CodeParameters", b(s.GetCodeParameters()), "True"},
        {"CodeCompletion", b(s.GetCodeCompletion()), "True"},
        {"CodeDelay", QString::number(s.GetCodeDelay()), "1000"},
        {"CodeCase", Key(s.GetCodeCase()), "eccUpper"},
        {"EmulateTypewriting", b(s.GetEmulateTypewriting()), "False"},
        {"UseKeyboardTemplate", b(s.GetUseKeyboardTemplate()), "False"},
        {"TypewritingDelay", QString::number(s.GetTypewritingDelay()), "4"},
        {"ColorScopes", b(s.GetColorScopes()), "True"},
        {"ListSort", Key(s.GetListSort()), "qsByName"},
        {"Confirmations", Members(s.GetConfirmations()),
         "encSaveObject|encExitEditor|encDropObject|encAppExit|encSuccessCompile"},
        {"EditorsRestricted", b(s.GetEditorsRestricted()), "False"},
        {"EditorsCount", QString::number(s.GetEditorsCount()), "10"},
        {"ZoomOptions", Key(s.GetZoomOptions()), "zooMainInspector"},
        {"ShowHosts", b(s.GetShowHosts()), "True"},
        {"ShowDefPort", b(s.GetShowDefPort()), "False"},
        {"ShowSplash", b(s.GetShowSplash()), "True"},
        {"SaveDesktop", b(s.GetSaveDesktop()), "True"},
        {"ShowTableSubobjs", b(s.GetShowTableSubobjs()), "False"},
        {"TableDetails", Key(s.GetTableDetails()), "tdFields"},
        {"MultiInstances", b(s.GetMultiInstances()), "True"},
        {"WordWrapDesc", b(s.GetWordWrapDesc()), "False"},
        {"MDIStyle", b(s.GetMDIStyle()), "False"},
        {"MDIChildState", Key(s.GetMDIChildState()), "wsNormal"},
        {"ControlBtnsAction", Key(s.GetControlBtnsAction()), "bacCreateNew"},
        {"SQLEditorOptions", Members(s.GetSQLEditorOptions()), ""},
        {"SQLScriptOptions", Members(s.GetSQLScriptOptions()), "sqlsAbortOnError|sqlsRollbackOnAbort"},
        {"RecentCount", QString::number(s.GetRecentCount()), "10"},
        {"ShowEachResult", b(s.GetShowEachResult()), "False"},
        {"DisableTransactConfirm", b(s.GetDisableTransactConfirm()), "True"},
        {"TransactDefaultAction", Key(s.GetTransactDefaultAction()), "tcCommit"},
        {"ShowConnectedDBs", b(s.GetShowConnectedDBs()), "False"},
        {"AllowParams", b(s.GetAllowParams()), "False"},
        {"SysFontName", s.GetSysFontName(), "Sans Serif"},
        {"SysFontSize", QString::number(s.GetSysFontSize()), "8"},
        {"GridColor", Hex(s.GetGridColor()), "$80000005"},
        {"RowColor", Hex(s.GetRowColor()), "$8000000D"},
        {"StripyColor", Hex(s.GetStripyColor()), "$80000005"},
        {"GridIntFormat", s.GetGridIntFormat(), "#,###,##0"},
        {"GridFloatFormat", s.GetGridFloatFormat(), "#,###,##0.000"},
        {"GridDateFormat", s.GetGridDateFormat(), locale.ShortDateFormat},
        {"GridTimeFormat", s.GetGridTimeFormat(), locale.LongTimeFormat},
        {"GridDateTimeFormat", s.GetGridDateTimeFormat(), locale.ShortDateFormat + " " + locale.LongTimeFormat},
        {"GridIntFormats", s.GetGridIntFormats()->CommaText(), "\"#,###,##0\""},
        {"GridFloatFormats", s.GetGridFloatFormats()->CommaText(), "\"#,###,##0.000\""},
        {"GridDateFormats", s.GetGridDateFormats()->CommaText(), locale.ShortDateFormat},
        {"GridTimeFormats", s.GetGridTimeFormats()->CommaText(), locale.LongTimeFormat},
        {"GridDateTimeFormats", s.GetGridDateTimeFormats()->CommaText(),
         "\"" + locale.ShortDateFormat + " " + locale.LongTimeFormat + "\""},
        {"StripyGrid", b(s.GetStripyGrid()), "False"},
        {"FitWidths", b(s.GetFitWidths()), "False"},
        {"SaveGridView", b(s.GetSaveGridView()), "True"},
        {"NullText", s.GetNullText(), "Null"},
        {"NullColor", Hex(s.GetNullColor()), "$80000008"},
        {"StrFldsWidth", QString::number(s.GetStrFldsWidth()), "0"},
        {"LimitRecords", QString::number(s.GetLimitRecords()), "1000"},
        {"SelectAll", b(s.GetSelectAll()), "False"},
        {"UseCtrlInc", b(s.GetUseCtrlInc()), "False"},
        {"ImmediateEditor", b(s.GetImmediateEditor()), "False"},
        {"AutoSearch", b(s.GetAutoSearch()), "False"},
        {"RowMultiSelect", b(s.GetRowMultiSelect()), "False"},
        {"StoreResult", b(s.GetStoreResult()), "True"},
        {"SharedConnection", b(s.GetSharedConnection()), "True"},
        {"SQLMonitorOperations", Members(s.GetSQLMonitorOperations()),
         "sqlmConnect|sqlmDisconnect|sqlmBegin|sqlmCommit|sqlmRollback|sqlmShow|sqlmExecute"},
        {"MonitorShowTime", b(s.GetMonitorShowTime()), "True"},
        {"LogSQLEvents", b(s.GetLogSQLEvents()), "False"},
        {"SQLLogFile", s.GetSQLLogFile(), ""},
        {"ClearSQLLog", b(s.GetClearSQLLog()), "False"},
        {"SQLLogLimit", QString::number(s.GetSQLLogLimit()), "50"},
        {"QBOptions", Members(s.GetQBOptions()), "qboRowSelect"},
        {"QBVisibleTabs", Members(s.GetQBVisibleTabs()), "qbtCriterions|qbtSelection|qbtGroupCriterions|qbtSorting"},
        {"QBPalette",
         QStringList{Hex(s.GetQBPalette()->ActiveCondition()), Hex(s.GetQBPalette()->ConditionText()),
                     Hex(s.GetQBPalette()->ConditionItemText()), Hex(s.GetQBPalette()->ProcClient()),
                     Hex(s.GetQBPalette()->TableClient()), Hex(s.GetQBPalette()->ItemText()),
                     Hex(s.GetQBPalette()->SelectedItemText()), Hex(s.GetQBPalette()->ActiveCaption()),
                     Hex(s.GetQBPalette()->InactiveCaption())}
             .join(' '),
         "$00FFFFFF $00000000 $00800000 $80000018 $00FFFFFF $00000000 $00FFFFFF $00C0C0C0 $8000000F"},
        {"QBStyle",
         QStringList{Key(s.GetQBStyle()->ButtonStyle()), Key(s.GetQBStyle()->ObjectStyle()->BorderKind()),
                     b(s.GetQBStyle()->ObjectStyle()->Flat()), b(s.GetQBStyle()->ObjectStyle()->FlatButtons())}
             .join(' '),
         "qbsFlat qbkRaised True True"},
        {"QBScriptFormat",
         QStringList{QString::number(s.GetQBScriptFormat()->KeywordsFormat),
                     QString::number(s.GetQBScriptFormat()->FunctionsFormat),
                     b(s.GetQBScriptFormat()->AlwaysBracketConditions)}
             .join(' '),
         "0 0 True"},
        {"DesignerPalette",
         QStringList{Hex(s.GetDesignerPalette()->Color), Hex(s.GetDesignerPalette()->LinkColor),
                     Hex(s.GetDesignerPalette()->ObjColor), Hex(s.GetDesignerPalette()->ObjFontColor),
                     Hex(s.GetDesignerPalette()->ActiveObjColor), Hex(s.GetDesignerPalette()->ActiveObjFontColor),
                     Hex(s.GetDesignerPalette()->ItemColor), Hex(s.GetDesignerPalette()->ItemFontColor),
                     Hex(s.GetDesignerPalette()->ActiveItemColor), Hex(s.GetDesignerPalette()->ActiveItemFontColor)}
             .join(' '),
         "$00FFFFFF $00000000 $00FFFFFF $00000000 $00C0C0C0 $00000000 $00FFFFFF $00000000 $00800000 $00FFFFFF"},
        {"DesignerBorderKind", Key(s.GetDesignerBorderKind()), "edgeRaised"},
        {"DesignerDragFieldName", b(s.GetDesignerDragFieldName()), "False"},
        {"DesignerHideSelection", b(s.GetDesignerHideSelection()), "True"},
        {"DesignerFlat", b(s.GetDesignerFlat()), "True"},
        {"DesignerFlatButtons", b(s.GetDesignerFlatButtons()), "True"},
        {"DesignerShowGrid", b(s.GetDesignerShowGrid()), "False"},
        {"DesignerShowIcons", b(s.GetDesignerShowIcons()), "False"},
        {"ReportPaperSize", QString::number(s.GetReportPaperSize()), "0"},
        {"OpenFieldsTab", b(s.GetOpenFieldsTab()), "False"},
        {"ShowObjExplorer", b(s.GetShowObjExplorer()), "True"},
        {"DoNotRecCount", b(s.GetDoNotRecCount()), "False"},
        {"Languages", QString::number(s.GetLanguages()->Count()), "0"},
        {"ActiveLanguage", QString::number(s.GetActiveLanguage()), "-1"},
        {"LanguageDefaultDir", s.GetLanguageDefaultDir(), GetAppFolder() + "Languages/"},
        {"AutoPoll", b(s.GetAutoPoll()), "False"},
        {"PollInterval", QString::number(s.GetPollInterval()), "7"},
        {"LastUpdate", QString::number(s.GetLastUpdate()), "0"},
        {"VisualSchemes", QString::number(s.GetVisualSchemes()->Count()), "0"},
        {"ActiveSchemeIndex", QString::number(s.GetActiveSchemeIndex()), "0"},
        {"ExternalTools", QString::number(s.GetExternalTools()->Items.Count()), "0"},
        {"TemplateCase", QString::number(s.GetTemplateCase()), "0"},
        {"ShowTipsOnStartup", b(s.ShowTipsOnStartup), "True"},
        {"LastTip", QString::number(s.LastTip), "0"},
        {"LangSelected", b(s.LangSelected), "False"},
    };
    // EXPECT lets the loop run on, so one run reports every default that differs, each by its
    // option name.
    for (const auto &row : rows)
        EXPECT_EQ(row.actual, row.expected) << row.what;

    // The editor colours: foreground, background, style, use default foreground and background.
    const struct {
        const char *name;
        const char *values;
    } colors[] = {
        {"Default", "$80000008 $80000005 [] False False"},
        {"String", "$80000008 $00FFFF00 [] False False"},
        {"Number", "$80000008 $80000005 [] True True"},
        {"SQL Keyword", "$80000008 $80000005 [fsBold] True True"},
        {"Symbol", "$80000008 $80000005 [fsBold] True True"},
        {"Comment", "$00FF0000 $80000005 [fsItalic] False True"},
        {"Wrong Symbols", "$0000FFFF $000000FF [] False False"},
        {"Identifier", "$80000008 $80000005 [] True True"},
        {"Link", "$00008000 $80000005 [fsUnderline] False True"},
        {"Selected Text", "$80000005 $8000000D [] False False"},
    };
    TEditorColors *editorColors = s.GetEditorColors();
    // The table is indexed by attribute number, so it needs one row for each attribute, in the
    // same order. A new attribute has to be given its row here as well.
    for (int i = 0; i < TEditorColors::AttributeCount; ++i) {
        // The five parts follow the order of the table. For "Link" they give $00008000 as its own
        // foreground, the underline style, False because that foreground is not the default one,
        // and True because the background is.
        const TEditorColorAttribute *a = editorColors->Attribute(i);
        EXPECT_EQ(a->Name(), QString::fromLatin1(colors[i].name));
        EXPECT_EQ(QStringLiteral("%1 %2 [%3] %4 %5")
                      .arg(Hex(a->Foreground), Hex(a->Background), Members(a->Style), b(a->UseDefForeground),
                           b(a->UseDefBackground)),
                  QString::fromLatin1(colors[i].values))
            << colors[i].name;
    }
}

// Four steps build on each other: change the options, prove that they changed, save and load them,
// then inspect the raw keys. A round trip of default values would pass even for an option that is
// never stored, which is why the first two steps matter.
TEST_F(SettingsTest, EveryOptionRoundTripsThroughTheRegistry)
{
    // Stays untouched as the source of the default values.
    TAppSettings fresh;
    TAppSettings s;
    place(s);
    // Mutate reads each option just before it writes it, so options that switch each other off can
    // end up back where they began. Turning FitWidths on clears SaveGridView; negating
    // SaveGridView afterwards turns it on again and clears FitWidths. That pair is therefore set
    // once more below, after this call.
    Mutate(PublishedObject(&s));
    // Writers with side effects and the values the store checks below.
    s.SetFitWidths(true);
    // A named value that differs from the default eccUpper, so the check of the stored text does
    // not depend on the order of the enumeration's members.
    s.SetCodeCase(eccLower);
    // The default set has all five members, so flipping them leaves it empty. Putting one back
    // gives the store both a 1 and zeros to check.
    s.SetConfirmations({encDropObject});
    // Item 0 is the scheme that Mutate has just added: this object was never loaded, so no
    // built-in scheme stands before it.
    s.GetVisualSchemes()->Items(0)->SchemeName = QStringLiteral("Mine");

    // The test changes every option it knows of, so an option missing from the store shows.
    const QMap<QString, QString> defaults = Flatten(fresh);
    // Taken before Save, since saving changes the scheme list of this object.
    const QMap<QString, QString> changed = Flatten(s);
    // Walks the paths of the untouched object only. Items that Mutate added have no default to
    // compare with, but the collections themselves are covered by their Count entries.
    for (auto it = defaults.begin(); it != defaults.end(); ++it)
        EXPECT_NE(changed.value(it.key()), it.value()) << it.key().toStdString() << " kept its default";

    // Everything below reads the store, so there is no point in going on when saving fails.
    ASSERT_TRUE(s.Save());
    const auto back = loaded();
    // The object is flattened again here and not taken from the earlier map. The loaded copy holds
    // the two built-in schemes in front of "Mine", and the two sides agree only because Save
    // leaves the built-in schemes in the saved object too.
    EXPECT_EQ(Flatten(*back), Flatten(s));

    // The layout: every key's values and subkeys.
    const struct {
        const char *key;
        const char *values;
        const char *subKeys;
    } layout[] = {
        {"", "LangSelected LastTip ShowTipsOnStartup", "KeyTemplates Preferences"},
        {"Preferences", "", "Editor Environment ExtTools Visual"},
        {"Preferences\\Editor", "", "Colors Display General QuickCode"},
        {"Preferences\\Editor\\General", "SmartTabs TabStops UndoLimit", "Options"},
        {"Preferences\\Editor\\General\\Options",
         "myeoAutoIndent myeoFindTextAtCursor myeoInsertMode myeoShowHyperlinks myeoShowLineNums myeoSyntaxHighlight",
         ""},
        {"Preferences\\Editor\\Display", "GutterWidth RightMargin VisibleGutter VisibleRightMargin", "EditorFont"},
        {"Preferences\\Editor\\Display\\EditorFont", "Charset Color Name Size", "Style"},
        {"Preferences\\Editor\\Display\\EditorFont\\Style", "fsBold fsItalic fsStrikeOut fsUnderline", ""},
        {"Preferences\\Editor\\Colors", "",
         "CommentAttri DefaultAttri IdentifierAttri KeyAttri LinkAttri NumberAttri SelectedAttri StringAttri "
         "SymbolAttri WrongAttri"},
        {"Preferences\\Editor\\Colors\\LinkAttri", "Background Foreground UseDefBackground UseDefForeground",
         "Style"},
        {"Preferences\\Editor\\QuickCode",
         "CodeCase CodeCompletion CodeDelay CodeParameters ColorScopes EmulateTypewriting ListSort TypewritingDelay "
         "UseKeyboardTemplate",
         ""},
        {"Preferences\\Environment", "",
         "Fonts Grid InfoDirect Localization Preferences QueryBuilder Reports SQLMonitor Table Tools VisualDesigner"},
        {"Preferences\\Environment\\Preferences",
         "EditorsCount EditorsRestricted MDIChildState MDIStyle MultiInstances SaveDesktop ShowDefPort ShowHosts "
         "ShowSplash ShowTableSubobjs TableDetails WordWrapDesc ZoomOptions",
         "Confirmations"},
        {"Preferences\\Environment\\Preferences\\Confirmations",
         "encAppExit encDropObject encExitEditor encSaveObject encSuccessCompile", ""},
        {"Preferences\\Environment\\Tools",
         "AllowParams ControlBtnsAction DisableTransactConfirm RecentCount ShowConnectedDBs ShowEachResult "
         "TransactDefaultAction",
         "SQLEditorOptions SQLScriptOptions"},
        {"Preferences\\Environment\\Tools\\SQLEditorOptions", "sqleExplainQuery sqleFetchAll", ""},
        {"Preferences\\Environment\\Tools\\SQLScriptOptions", "sqlsAbortOnError sqlsRollbackOnAbort", ""},
        {"Preferences\\Environment\\Fonts", "SysFontName SysFontSize", ""},
        {"Preferences\\Environment\\Grid",
         "AutoSearch DateFormat DateFormats DateTimeFormat DateTimeFormats FitWidths FloatFormat FloatFormats "
         "GridColor ImmediateEditor IntFormat IntFormats LimitRecords NullColor NullText RowColor RowMultiSelect "
         "SaveGridView SelectAll SharedConnection StoreResult StrFldsWidth StripyColor StripyGrid TimeFormat "
         "TimeFormats UseCtrlInc",
         ""},
        {"Preferences\\Environment\\SQLMonitor", "ClearSQLLog LogSQLEvents ShowTime SQLLogFile SQLLogLimit",
         "SQLMonitorOperations"},
        {"Preferences\\Environment\\SQLMonitor\\SQLMonitorOperations",
         "sqlmBegin sqlmCommit sqlmConnect sqlmDisconnect sqlmExecute sqlmRollback sqlmShow", ""},
        {"Preferences\\Environment\\QueryBuilder", "", "General Palette ScriptFormat Style Tabs"},
        {"Preferences\\Environment\\QueryBuilder\\General",
         "qboDragFieldName qboHideSelection qboRowSelect qboShowFieldTypes", ""},
        {"Preferences\\Environment\\QueryBuilder\\Tabs", "qbtCriterions qbtGroupCriterions qbtSelection qbtSorting",
         ""},
        {"Preferences\\Environment\\QueryBuilder\\Palette",
         "ActiveCaption ActiveCondition ConditionItemText ConditionText InactiveCaption ItemText ProcClient "
         "SelectedItemText TableClient",
         ""},
        {"Preferences\\Environment\\QueryBuilder\\Style", "ButtonStyle", "ObjectStyle"},
        {"Preferences\\Environment\\QueryBuilder\\Style\\ObjectStyle", "BorderKind Flat FlatButtons", ""},
        {"Preferences\\Environment\\QueryBuilder\\ScriptFormat",
         "AlwaysBracketConditions FunctionsFormat KeywordsFormat", ""},
        {"Preferences\\Environment\\VisualDesigner",
         "BorderKind DragFieldName Flat FlatButtons HideSelection ShowGrid ShowIcons", "Palette"},
        {"Preferences\\Environment\\VisualDesigner\\Palette",
         "ActiveItemColor ActiveItemFontColor ActiveObjColor ActiveObjFontColor Color ItemColor ItemFontColor "
         "LinkColor ObjColor ObjFontColor",
         ""},
        {"Preferences\\Environment\\Reports", "PaperSize", ""},
        {"Preferences\\Environment\\Table", "DoNotRecCount OpenFieldsTab ShowObjExplorer", ""},
        {"Preferences\\Environment\\Localization", "ActiveLanguage DefaultDir", "Languages"},
        {"Preferences\\Environment\\Localization\\Languages", "", "Item0"},
        {"Preferences\\Environment\\Localization\\Languages\\Item0", "FileName Name", ""},
        {"Preferences\\Environment\\InfoDirect", "AutoPoll LastUpdate PollInterval", ""},
        {"Preferences\\Visual", "ActiveScheme", "Schemes"},
        {"Preferences\\Visual\\Schemes", "", "Item0"},
        {"Preferences\\Visual\\Schemes\\Item0", "SchemeName",
         "BarOptions ButtonOptions CheckBoxOptions EditCtrlOptions TabCtrlOptions TreeListOptions"},
        {"Preferences\\Visual\\Schemes\\Item0\\EditCtrlOptions",
         "BorderStyle ButtonStyle ButtonTransparence HotTrack Shadow", "Edges"},
        {"Preferences\\ExtTools", "", "Items"},
        {"Preferences\\ExtTools\\Items\\Item0", "Name Params ProgramFile ShortCut WorkDir", ""},
        {"KeyTemplates", "TemplateCase", "Item0"},
        {"KeyTemplates\\Item0", "Active Name Value", ""},
    };
    // The order in which the registry lists names must not matter, so both sides are sorted.
    // Ignoring case decides the order the table has to use: ShowTime comes before SQLLogFile,
    // while a case-sensitive sort would put SQLLogFile first.
    const auto sorted = [](QStringList names) {
        names.sort(Qt::CaseInsensitive);
        return names.join(QLatin1Char(' '));
    };
    // Names are compared as a whole list, so a surplus value or subkey fails just as a missing one
    // does.
    for (const auto &entry : layout) {
        Registry reg = at(QString::fromLatin1(entry.key));
        EXPECT_EQ(sorted(reg.getValueNames()), QString::fromLatin1(entry.values)) << entry.key;
        EXPECT_EQ(sorted(reg.getKeyNames()), QString::fromLatin1(entry.subKeys)) << entry.key;
    }

    // The stored encodings.
    EXPECT_EQ(at("Preferences\\Environment\\Reports").getDataType("PaperSize"), RegDataType::Integer);
    // The registry holds a hot key as a number, unlike the tools file, where it is written as text
    // such as Ctrl+Shift+F5.
    EXPECT_EQ(at("Preferences\\ExtTools\\Items\\Item0").getDataType("ShortCut"), RegDataType::Integer);
    // Enumerations are stored by member name and not by number, so renaming a member changes the
    // stored format.
    EXPECT_EQ(at("Preferences\\Editor\\QuickCode").readString("CodeCase"), "eccLower");
    // ShowDefPort starts as False and MultiInstances as True. After Mutate has negated them, the
    // two checks cover both spellings of a stored Boolean.
    Registry prefs = at("Preferences\\Environment\\Preferences");
    EXPECT_EQ(prefs.readString("ShowDefPort"), "True");
    EXPECT_EQ(prefs.readString("MultiInstances"), "False");
    // A set is not one value but a subkey with an integer for each member, 1 when the member is in
    // the set and 0 when it is not.
    Registry confirmations = at("Preferences\\Environment\\Preferences\\Confirmations");
    EXPECT_EQ(confirmations.getDataType("encDropObject"), RegDataType::Integer);
    EXPECT_EQ(confirmations.readInteger("encDropObject"), 1);
    // A member outside the set is written as 0 and not left out. Loading can then tell "switched
    // off" from "not stored", which matters for a member that is on by default.
    EXPECT_EQ(confirmations.readInteger("encAppExit"), 0);
    Registry grid = at("Preferences\\Environment\\Grid");
    EXPECT_EQ(grid.getDataType("GridColor"), RegDataType::Integer);
    // Colours such as the default $80000005 have the top bit set and come out negative as a signed
    // 32-bit integer. The cast compares the bits and not the sign.
    EXPECT_EQ(quint32(grid.readInteger("GridColor")), s.GetGridColor());
    // Three steps lead to this text. The list starts with the default format; extending IntFormat
    // by "~" goes through its writer, which adds the new format to the list; then Mutate adds its
    // own entry, named after the count of 2 at that moment. The first two are quoted for their
    // commas, the last for its blank.
    EXPECT_EQ(grid.readString("IntFormats"), "\"#,###,##0\",\"#,###,##0~\",\"extra 2\"");
    // The time is kept as raw bytes, eight of them, which is the size of a double.
    EXPECT_EQ(at("Preferences\\Environment\\InfoDirect").readBinaryData("LastUpdate").size(), 8);
    // Keywords are bold by default, so flipping the style members has switched this one off.
    EXPECT_EQ(at("Preferences\\Editor\\Colors\\KeyAttri\\Style").readInteger("fsBold"), 0);
    // The default name with the character that Mutate appends to texts.
    EXPECT_EQ(at("Preferences\\Editor\\Display\\EditorFont").readString("Name"), "Monospace~");
    // This option is shown as the number 0 in the table of defaults, but the store keeps a member
    // name here as well.
    EXPECT_EQ(at("Preferences\\Environment\\QueryBuilder\\ScriptFormat").readString("KeywordsFormat"),
              "qfmUpperCase");
    // All four tabs are visible by default, so flipping the set turns this one to 0.
    EXPECT_EQ(at("Preferences\\Environment\\QueryBuilder\\Tabs").readInteger("qbtSorting"), 0);
    // The built-in schemes are not stored: the first item is the user's scheme.
    Registry schemes = at("Preferences\\Visual\\Schemes");
    // The numbering in the store starts again at 0 for the user's schemes, although "Mine" comes
    // after the two built-in ones in a loaded list.
    EXPECT_EQ(schemes.getKeyNames(), QStringList{"Item0"});
    EXPECT_EQ(at("Preferences\\Visual\\Schemes\\Item0").readString("SchemeName"), "Mine");
    // A new scheme starts as a copy of the first built-in one, whose button kind is lfUltraFlat.
    // The step that Mutate takes from there lands on lfFlat.
    EXPECT_EQ(at("Preferences\\Visual\\Schemes\\Item0\\ButtonOptions").readString("Kind"), "lfFlat");
    // The default 0 raised by one.
    EXPECT_EQ(at("KeyTemplates").readInteger("TemplateCase"), 1);
    EXPECT_EQ(at("KeyTemplates\\Item0").readString("Active"), "True");
}

// One value is unreadable as an enumeration, one is unreadable as a Boolean and one is good. The
// good one has to arrive, so a damaged neighbour must not stop or undo the rest of the load.
TEST_F(SettingsTest, MissingOrDamagedValuesKeepTheirDefaults)
{
    {
        // The inner block ends the life of this registry object before the settings are loaded.
        Registry reg;
        // Here the argument is true: nothing has been saved yet, so the key has to be created.
        ASSERT_TRUE(reg.openKey(key + "\\Preferences\\Editor\\QuickCode", true));
        reg.writeString("CodeCase", "eccNoSuchCase");
        reg.writeInteger("CodeDelay", 250);
        // The default of ColorScopes is True. A reader that took every text other than "True" for
        // False would be caught by this value.
        reg.writeString("ColorScopes", "perhaps");
    }
    const auto s = loaded();
    EXPECT_EQ(s->GetCodeCase(), eccUpper);
    EXPECT_EQ(s->GetCodeDelay(), 250);
    EXPECT_TRUE(s->GetColorScopes());
}

TEST_F(SettingsTest, WithoutTheKeyEveryOptionKeepsItsDefaultAndTheBuiltInSchemesAreThere)
{
    TAppSettings fresh;
    // Nothing was saved under the key, yet the check inside loaded() expects Load to report
    // success: a missing key is the normal state of a first start and not an error.
    const auto s = loaded();
    QMap<QString, QString> expected = Flatten(fresh);
    QMap<QString, QString> actual = Flatten(*s);
    // The built-in schemes are the one thing that loading adds. Their items are dropped from both
    // maps, and the count, which is 0 in an unloaded object, is set to 2 below. All other paths
    // have to match exactly.
    for (auto *map : {&expected, &actual})
        map->removeIf([](const auto &it) { return it.key().startsWith("/Preferences/Visual/Schemes/Item"); });
    expected["/Preferences/Visual/Schemes/Count"] = "2";
    EXPECT_EQ(actual, expected);
    EXPECT_EQ(s->GetActiveSchemeIndex(), 0);
    // Stops the test before the pointer is used if there is no active scheme.
    ASSERT_NE(s->GetActiveScheme(), nullptr);
    EXPECT_EQ(s->GetActiveScheme()->SchemeName, "Flat style");
}

// Spells out each option of both built-in schemes, since these values live in the program and not
// in the user's store.
TEST_F(SettingsTest, TheBuiltInSchemesHoldTheirTables)
{
    const auto s = loaded();
    // The two items are accessed by index right after this.
    ASSERT_EQ(s->GetVisualSchemes()->Count(), 2);
    // Flattened with an empty starting path, so the keys begin at the scheme itself, for example
    // "/BarOptions/UseF10".
    QMap<QString, QString> flat, classic;
    Flatten(PublishedObject(s->GetVisualSchemes()->Items(0)), QString(), flat);
    Flatten(PublishedObject(s->GetVisualSchemes()->Items(1)), QString(), classic);
    const QString allEdges = "edgLeft|edgTop|edgRight|edgBottom";
    const struct {
        const char *path;
        QString flat;
        QString classic;
    } rows[] = {
        {"/SchemeName", "Flat style", "Classic style"},
        {"/BarOptions/ShowFullMenus", "True", "True"},
        {"/BarOptions/SunkenBorder", "False", "False"},
        {"/BarOptions/UseF10", "True", "True"},
        {"/BarOptions/FlatCloseButton", "True", "False"},
        {"/BarOptions/BarStyle", "bmsFlat", "bmsStandard"},
        {"/BarOptions/MenuAnimations", "maNone", "maNone"},
        {"/CheckBoxOptions/HotTrack", "False", "False"},
        {"/CheckBoxOptions/Shadow", "False", "False"},
        {"/CheckBoxOptions/BorderStyle", "xbsNone", "xbsNone"},
        {"/CheckBoxOptions/ButtonStyle", "btsFlat", "bts3D"},
        {"/CheckBoxOptions/ButtonTransparence", "ebtNone", "ebtNone"},
        {"/CheckBoxOptions/Edges", allEdges, allEdges},
        {"/EditCtrlOptions/HotTrack", "False", "False"},
        {"/EditCtrlOptions/Shadow", "False", "False"},
        {"/EditCtrlOptions/BorderStyle", "xbsFlat", "xbs3D"},
        {"/EditCtrlOptions/ButtonStyle", "btsHotFlat", "bts3D"},
        {"/EditCtrlOptions/ButtonTransparence", "ebtNone", "ebtNone"},
        {"/EditCtrlOptions/Edges", allEdges, allEdges},
        {"/TabCtrlOptions/HotTrack", "False", "False"},
        {"/TabCtrlOptions/Multiline", "False", "False"},
        {"/TabCtrlOptions/TabStyle", "ctsFlat", "ctsTabs"},
        {"/TreeListOptions/HideSelection", "False", "False"},
        {"/TreeListOptions/HideFocusRect", "False", "True"},
        {"/TreeListOptions/BorderStyle", "bsSingle", "bsSingle"},
        {"/TreeListOptions/LookAndFeel", "lfUltraFlat", "lfStandard"},
        {"/ButtonOptions/Kind", "lfUltraFlat", "lfStandard"},
    };
    // A path that does not exist yields an empty text and so fails against its row, which catches
    // renamed options.
    for (const auto &row : rows) {
        EXPECT_EQ(flat.value(row.path), row.flat) << row.path;
        EXPECT_EQ(classic.value(row.path), row.classic) << row.path;
    }
    // The table has 27 rows. An option added to a scheme raises the size of the map and fails here
    // until it gets a row.
    EXPECT_EQ(flat.size(), 27) << "every option of a scheme is in the table";

    // A new scheme starts with the first built-in scheme's values, without its name.
    TVisualScheme *added = s->GetVisualSchemes()->Add();
    QMap<QString, QString> fresh;
    Flatten(PublishedObject(added), QString(), fresh);
    flat.remove("/SchemeName");
    fresh.remove("/SchemeName");
    EXPECT_EQ(fresh, flat);
    // The flag belongs to the origin of a scheme and is not copied with its values. Save leaves
    // built-in schemes out, so a copied flag would lose the user's scheme.
    EXPECT_FALSE(added->BuiltIn());
}

TEST_F(SettingsTest, BuiltInSchemeNamesFollowTheLanguage)
{
    // Only the classic name is translated. The flat scheme has no entry in this file and must fall
    // back to its English name.
    const QString file = folder.write("fr.lng", "[Message Strings]\r\nsClassicStyle=\"Style classique\"\r\n");
    TQLanguageSource source;
    langfixtures::SetLanguages(source, {"Fran\u00e7ais=" + file});
    source.SetActiveLanguage(0);
    // Has to happen before loading, because Load creates the built-in schemes and gives them their
    // names.
    SetLocalizedMessageSource(&source);
    const auto s = loaded();
    // The source is a local object, so the global pointer is cleared before it goes out of scope.
    // The names checked below were fixed during Load and stay French without it.
    SetLocalizedMessageSource(nullptr);
    EXPECT_EQ(s->GetVisualSchemes()->Items(0)->SchemeName, "Flat style");
    EXPECT_EQ(s->GetVisualSchemes()->Items(1)->SchemeName, "Style classique");
}

// The index counts positions in the loaded list, with the two built-in schemes first. With one
// user scheme the valid positions are 0 to 2, so 3 is the first one past the end and falls back to
// 0.
TEST_F(SettingsTest, ActiveSchemeIsCheckedAgainstTheLoadedList)
{
    const struct {
        int stored;
        int loaded;
        const char *active;
    } cases[] = {
        {5, 0, "Flat style"}, // three schemes after loading: past the end
        {3, 0, "Flat style"},
        {2, 2, "User"},
        {-1, -1, nullptr}, // stays, and names no scheme
    };
    for (const auto &c : cases) {
        // Each round uses a new object on the same key, so its save replaces the list and index of
        // the round before.
        TAppSettings s;
        place(s);
        // The list holds only this scheme when the index is set, yet position 2 will mean "User"
        // once the built-in schemes stand in front of it.
        s.GetVisualSchemes()->Add()->SchemeName = "User";
        s.SetActiveSchemeIndex(c.stored);
        ASSERT_TRUE(s.Save());
        const auto back = loaded();
        // Still three in each round: saving again on the same key must not pile up schemes.
        EXPECT_EQ(back->GetVisualSchemes()->Count(), 3);
        EXPECT_EQ(back->GetActiveSchemeIndex(), c.loaded) << c.stored;
        // With no active scheme there is no object to take a name from, so the null pointer itself
        // is what is checked.
        if (c.active)
            EXPECT_EQ(back->GetActiveScheme()->SchemeName, c.active) << c.stored;
        else
            EXPECT_EQ(back->GetActiveScheme(), nullptr) << c.stored;
    }
}

// Guards the step in which Save takes the built-in schemes out of the stored list and keeps them
// in memory. A mistake there would duplicate the built-in schemes, lose user schemes or change
// their order over several rounds.
TEST_F(SettingsTest, UserSchemesKeepTheirOrderOverSaveAndLoadRounds)
{
    // Loaded and not just constructed, so the built-in schemes take positions 0 and 1, and "A" and
    // "B" become 2 and 3.
    const auto first = loaded();
    first->GetVisualSchemes()->Add()->SchemeName = "A";
    first->GetVisualSchemes()->Add()->SchemeName = "B";
    // Changes an option inside "B", to show that the contents of a scheme stay with its name
    // through the rounds.
    first->GetVisualSchemes()->Items(3)->BarOptions.UseF10 = false;
    ASSERT_TRUE(first->Save());
    const QStringList expected{"Flat style", "Classic style", "A", "B"};
    const auto names = [](const TAppSettings &s) {
        QStringList list;
        for (int i = 0; i < s.Preferences.Visual.Schemes.Count(); ++i)
            list << s.Preferences.Visual.Schemes.Items(i)->SchemeName;
        return list;
    };
    EXPECT_EQ(names(*first), expected) << "the built-in schemes come back after saving";

    const auto second = loaded();
    EXPECT_EQ(names(*second), expected);
    ASSERT_TRUE(second->Save());
    // A second save of the same object without loading in between. It fails the checks below if
    // the first save left the list in a different state from the one it found.
    ASSERT_TRUE(second->Save());
    const auto third = loaded();
    EXPECT_EQ(names(*third), expected);
    EXPECT_FALSE(third->GetVisualSchemes()->Items(3)->BarOptions.UseF10);
    // Four schemes in memory, two keys in the store, numbered from 0 without gaps.
    EXPECT_EQ(at("Preferences\\Visual\\Schemes").getKeyNames(), (QStringList{"Item0", "Item1"}));

    // A list without the built-in schemes (never loaded) loses nothing when it is saved.
    TAppSettings unloaded;
    place(unloaded);
    // The first item here is a user scheme. Save must go by what a scheme is and not simply skip
    // the first two positions.
    unloaded.GetVisualSchemes()->Add()->SchemeName = "Only";
    ASSERT_TRUE(unloaded.Save());
    EXPECT_EQ(names(*loaded()), (QStringList{"Flat style", "Classic style", "Only"}));
}

TEST_F(SettingsTest, FormatWritersKeepAHistory)
{
    TAppSettings s;
    // A copy of the list as it stands before any writer is called, to compare against later.
    const QStringList before = s.GetGridDateFormats()->List();
    // Four writes cover a new format, the same one again, a return to the listed default and a
    // return to the new one. Only the first adds an entry, and choosing a listed format again does
    // not move it.
    s.SetGridDateFormat("yyyy-MM-dd");
    s.SetGridDateFormat("yyyy-MM-dd");
    s.SetGridDateFormat(before.first());
    s.SetGridDateFormat("yyyy-MM-dd");
    EXPECT_EQ(s.GetGridDateFormat(), "yyyy-MM-dd");
    EXPECT_EQ(s.GetGridDateFormats()->List(), before + QStringList{"yyyy-MM-dd"});

    // The current format and its history follow different rules for a text of blanks only.
    s.SetGridIntFormat("   ");
    EXPECT_EQ(s.GetGridIntFormat(), "   ") << "a blank format is stored";
    EXPECT_EQ(s.GetGridIntFormats()->List(), QStringList{"#,###,##0"}) << "but not listed";

    // Each of the five writers feeds its own list.
    s.SetGridFloatFormat("0.0");
    s.SetGridTimeFormat("HH:mm");
    s.SetGridDateTimeFormat("yyyy HH");
    // New formats go to the end of the list, behind the default.
    EXPECT_EQ(s.GetGridFloatFormats()->List().last(), "0.0");
    EXPECT_EQ(s.GetGridTimeFormats()->List().last(), "HH:mm");
    EXPECT_EQ(s.GetGridDateTimeFormats()->List().last(), "yyyy HH");
    // Still the default alone, so neither the blank text nor the writes to the other formats
    // reached this list.
    EXPECT_EQ(s.GetGridIntFormats()->Count(), 1);
}

TEST_F(SettingsTest, FitWidthsAndSaveGridViewExcludeEachOther)
{
    TAppSettings s;
    // The start state matters: with SaveGridView already off, the next step could not show that
    // FitWidths clears it.
    ASSERT_TRUE(s.GetSaveGridView());
    // Turning one option on turns the other off, in both directions. Both may be off together, as
    // the last step shows, but the writers never leave both on.
    s.SetFitWidths(true);
    EXPECT_TRUE(s.GetFitWidths());
    EXPECT_FALSE(s.GetSaveGridView());
    s.SetSaveGridView(true);
    EXPECT_TRUE(s.GetSaveGridView());
    EXPECT_FALSE(s.GetFitWidths());
    s.SetSaveGridView(false);
    EXPECT_FALSE(s.GetSaveGridView());
    EXPECT_FALSE(s.GetFitWidths()) << "writing False touches only its own option";
}

// A separator is added only where one is missing, so writing back a folder that was read does not
// make it longer. Relative paths are treated in the same way.
TEST_F(SettingsTest, LanguageFolderGetsATrailingSeparator)
{
    TAppSettings s;
    const struct {
        const char *written;
        const char *read;
    } cases[] = {{"/opt/lang", "/opt/lang/"}, {"/opt/lang/", "/opt/lang/"}, {"", ""}, {"rel", "rel/"}};
    for (const auto &c : cases) {
        s.SetLanguageDefaultDir(c.written);
        EXPECT_EQ(s.GetLanguageDefaultDir(), c.read) << c.written;
    }
}

TEST_F(SettingsTest, LanguagesAreListedFromTheFolder)
{
    // Each file stands for one rule. This one has no LanguageName, so its name comes from the file
    // name with a capital first letter. An empty file is listed too, and "pt.br.lng" is cut at its
    // first dot to give "Pt". A LanguageName entry takes precedence over the file name. The text
    // file is passed over for its extension, although it has such an entry.
    folder.write("german.lng", "[Message Strings]\r\nsQuit=\"Ende?\"\r\n");
    folder.write("pt.br.lng", "");
    folder.write("named.lng", "[General Settings]\r\nLanguageName=\"Deutsch (Schweiz)\"\r\n");
    folder.write("notes.txt", "[General Settings]\r\nLanguageName=Text\r\n");
    // A folder whose name ends like a language file must not be listed.
    QDir().mkpath(folder.file("folder.lng"));

    TAppSettings s;
    // Set before the scan to show that filling the list leaves the user's choice alone.
    s.SetActiveLanguage(1);
    // Cutting off the last character hands over the folder without its separator, so the scan also
    // relies on the writer putting it back.
    s.SetLanguageDefaultDir(folder.file(QString()).chopped(1));
    TEnvLocalization &localization = s.Preferences.Environment.Localization;
    localization.ScanLanguages();
    // Captures the settings by reference and reads the list anew on each call, so the same helper
    // serves before and after the rescan.
    const auto listed = [&] {
        QStringList lines;
        for (int i = 0; i < s.GetLanguages()->Count(); ++i)
            lines << s.GetLanguages()->Items(i)->Name + "=" + QFileInfo(s.GetLanguages()->Items(i)->FileName).fileName();
        return lines;
    };
    // The order follows the file names german, named, pt. Sorting by language name would put
    // "Deutsch (Schweiz)" first.
    const QStringList expected{"German=german.lng", "Deutsch (Schweiz)=named.lng", "Pt=pt.br.lng"};
    EXPECT_EQ(listed(), expected);
    // The full path is kept, while the helper above shows only its last part.
    EXPECT_EQ(s.GetLanguages()->Items(0)->FileName, folder.file("german.lng"));
    EXPECT_EQ(s.GetActiveLanguage(), 1);
    EXPECT_EQ(s.GetLanguages()->IndexOfFile(folder.file("pt.br.lng")), 2);
    // The search compares the case of the file name, and -1 means not found.
    EXPECT_EQ(s.GetLanguages()->IndexOfFile(folder.file("PT.BR.lng")), -1);

    localization.ScanLanguages();
    EXPECT_EQ(listed(), expected) << "a rescan adds nothing";

    // A file that is not there is listed under its file name.
    localization.AddLanguageFile(folder.file("russian.lng"));
    // Added behind the three scanned entries, with the name formed by the same rule as for
    // "german.lng".
    EXPECT_EQ(s.GetLanguages()->Items(3)->Name, "Russian");
}

// The tools come from two places. The constructor fills the list from the tools file, and Load
// replaces that list only if the registry holds one.
TEST_F(SettingsTest, ToolsAreSeededFromTheToolsFile)
{
    // Written before the settings object exists, because the file is read during construction. A
    // section name becomes the name of a tool, and its entries are optional.
    folder.write("tools.tls", "[Zeta editor]\r\nProgram File=/usr/bin/zeta\r\nParameters=--sql %f\r\n"
                              "Working Dir=/tmp\r\nHot Key=Ctrl+Shift+F5\r\n\r\n"
                              "[Alpha]\r\nProgram File=alpha\r\n\r\n"
                              "[Broken key]\r\nProgram File=b\r\nHot Key=Ctrl+Nothing\r\n");
    // Neither placed on a key nor loaded, so the three tools can come only from the file.
    TAppSettings s;
    const TExtTools &tools = s.GetExternalTools()->Items;
    ASSERT_EQ(tools.Count(), 3);
    const TExtTool *zeta = tools.Items(0);
    EXPECT_EQ(zeta->Name, "Zeta editor");
    EXPECT_EQ(zeta->ProgramFile, "/usr/bin/zeta");
    EXPECT_EQ(zeta->Params, "--sql %f");
    EXPECT_EQ(zeta->WorkDir, "/tmp");
    // The modifiers are combined with the key code. Function keys are numbered in sequence, so F1
    // plus 4 is F5.
    EXPECT_EQ(zeta->ShortCut, TShortCut(scCtrl | scShift | (VK_F1 + 4)));
    EXPECT_EQ(tools.Items(1)->Name, "Alpha") << "file order";
    EXPECT_EQ(tools.Items(1)->ShortCut, 0) << "no hot key";
    EXPECT_EQ(tools.Items(1)->WorkDir, "");
    // A hot key that cannot be read costs the tool its shortcut but not its place in the list.
    EXPECT_EQ(tools.Items(2)->ShortCut, 0) << "a hot key that is no shortcut";

    // A registry without a list keeps the seeded one; a stored list replaces it.
    EXPECT_EQ(loaded()->GetExternalTools()->Items.Count(), 3);
    // This object is seeded with the three tools as well, so the list is cleared before the one
    // tool to be stored is added.
    TAppSettings other;
    place(other);
    other.GetExternalTools()->Items.Clear();
    other.GetExternalTools()->Items.Add()->Name = "Stored";
    ASSERT_TRUE(other.Save());
    const auto back = loaded();
    // The loading object also started with three seeded tools. A count of 1 shows that the stored
    // list took their place and was not added to them.
    ASSERT_EQ(back->GetExternalTools()->Items.Count(), 1);
    EXPECT_EQ(back->GetExternalTools()->Items.Items(0)->Name, "Stored");
}

// Source and target are made to differ in every part that Assign should leave alone, so that a
// value copied by mistake is visible.
TEST_F(SettingsTest, AssignCopiesThePreferencesButNotTheLanguageChoiceOrTemplates)
{
    TAppSettings source;
    Mutate(PublishedObject(&source));
    TAppSettings target;
    target.LangSelected = false;
    TKeyTemplate *mine = target.KeyTemplates.Add();
    mine->Name = "mine";
    // Three different values are in play: 0 is the default, 1 is what Mutate gave the source, and
    // 2 belongs to the target. Each wrong outcome can be told apart.
    target.SetTemplateCase(2);
    // If both objects held False, the later check that the flag was not copied would prove
    // nothing.
    ASSERT_TRUE(source.LangSelected);

    target.Assign(&source);
    QMap<QString, QString> copied = Flatten(target);
    QMap<QString, QString> original = Flatten(source);
    // Keeps only the paths below Preferences, which must match completely. What lies outside is
    // copied in part and is checked option by option below.
    for (auto *map : {&copied, &original})
        map->removeIf([](const auto &it) { return !it.key().startsWith("/Preferences/"); });
    EXPECT_EQ(copied, original);
    EXPECT_EQ(target.ShowTipsOnStartup, source.ShowTipsOnStartup);
    EXPECT_EQ(target.LastTip, source.LastTip);
    EXPECT_FALSE(target.LangSelected);
    // Guards the lookup that follows and shows that the source's own template was not added.
    ASSERT_EQ(target.KeyTemplates.Count(), 1);
    EXPECT_EQ(target.KeyTemplates.FindByName("mine"), 0);
    EXPECT_EQ(target.GetTemplateCase(), 2);

    // A deep copy: changing the source afterwards leaves the target alone.
    source.GetEditorFont()->Name = "Changed";
    // Nested objects and collection items are where a shared pointer would show, so one of each is
    // changed.
    source.GetVisualSchemes()->Items(0)->SchemeName = "Changed";
    EXPECT_NE(target.GetEditorFont()->Name, "Changed");
    EXPECT_NE(target.GetVisualSchemes()->Items(0)->SchemeName, "Changed");

    // The keyboard templates are copied through their own property.
    target.SetKeyTemplates(&source.KeyTemplates);
    // The template case travels with the collection, so the target's 2 has given way to the
    // source's 1.
    EXPECT_EQ(target.GetTemplateCase(), source.GetTemplateCase());
    // The collection is replaced and not merged: the target's own template is gone.
    EXPECT_EQ(target.KeyTemplates.FindByName("mine"), -1);
}

// Assign takes its source through a common base type, so the compiler accepts a wrong group and
// the mismatch has to be caught when the program runs.
TEST_F(SettingsTest, AssignBetweenDifferentClassesRaises)
{
    TAppSettings s;
    TEnvProperties &env = s.Preferences.Environment;
    TVisualScheme *scheme = s.GetVisualSchemes()->Add();
    // Two groups of the same editor settings, but of different classes.
    EXPECT_THROW(s.Preferences.Editor.General.Assign(&s.Preferences.Editor.Display), Exception);
    // These two groups publish options with the same six names. The exception shows that the class
    // decides and not a matching set of properties.
    EXPECT_THROW(scheme->EditCtrlOptions.Assign(&scheme->CheckBoxOptions), Exception);
    // The whole settings object is refused as the source for one of its groups, and in the next
    // check a group is refused as the source for the whole.
    EXPECT_THROW(env.Grid.Assign(&s), Exception);
    EXPECT_THROW(s.Assign(&env.Grid), Exception);
    // A null source raises as well and does not count as "nothing to copy".
    EXPECT_THROW(env.Grid.Assign(nullptr), Exception);
    EXPECT_THROW(env.QueryBuilder.ScriptFormat.Assign(&env.QueryBuilder.Palette), Exception);

    // Group writers copy, and writing the owned group itself changes nothing.
    TEnvGrid other;
    // Gives the free-standing group defined values before it is copied as a whole.
    other.SetDefaults();
    // Differs from the default of 1000, so the copy can be recognised.
    other.LimitRecords = 5;
    env.SetGrid(&other);
    EXPECT_EQ(s.GetLimitRecords(), 5);
    // Source and target are the same object here. A copy that cleared the target first would lose
    // the 5.
    env.SetGrid(&env.Grid);
    EXPECT_EQ(s.GetLimitRecords(), 5);

    // An editor colour attribute takes the flags only from another editor colour attribute.
    TEditorColorAttribute &number = s.GetEditorColors()->NumberAttri;
    // A plain highlighter attribute has colours and a style but none of the flags for using the
    // default colours.
    THighlighterAttribute plain(QStringLiteral("Plain"));
    plain.Foreground = clRed;
    plain.Style = {fsItalic};
    // Foreground and style are taken over. UseDefForeground keeps the True it has by default for
    // "Number", and the name stays because it identifies the attribute and is not part of its
    // look.
    number.Assign(&plain);
    EXPECT_EQ(number.Foreground, clRed);
    EXPECT_EQ(number.Style, TFontStyles{fsItalic});
    EXPECT_TRUE(number.UseDefForeground);
    EXPECT_EQ(number.Name(), "Number");
    // The default attribute has this flag set to False, so the change from True shows that the
    // flag was copied this time.
    number.Assign(&s.GetEditorColors()->DefaultAttri);
    EXPECT_FALSE(number.UseDefForeground);
}

} // namespace
