/*
 * Holds the values of two built-in look schemes in one table and writes them into scheme objects.
 * The fill helpers copy a table row into one options group each, and fillScheme runs them for a
 * whole scheme. Each SetDefaults of a group uses the same helpers or table with row 0, so defaults
 * and the flat scheme can't drift apart. TVisualOptions puts both schemes at the head of its list
 * and takes them out again, telling them from user schemes by m_builtIn.
 */
#include "shell/OptSchemes.h"

#include "shell/LocalizedMessage.h"

namespace {

// The two built-in schemes side by side: index 0 flat (also every new scheme's values), index 1
// classic.
struct BuiltInScheme {
    // Both strings go through QString::fromLatin1, so they have to stay within Latin-1.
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

// Border and button come as separate arguments because a table row holds two such pairs, one for
// check boxes and one for edit controls. The other options are the same in both schemes.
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

// The SetDefaults calls replace the members' initializers, which differ: BarStyle starts as
// bmsStandard and ends as bmsFlat. SchemeName stays empty.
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
    AssignCollectionItem(*this, Source);
    // m_builtIn is no Q_PROPERTY and is copied by hand here. A copy of a built-in scheme thus
    // counts as built in too. The cast is unchecked: Source must be a TVisualScheme.
    m_builtIn = static_cast<const TVisualScheme *>(Source)->m_builtIn;
}

int TVisualSchemes::IndexOfName(const QString &Name) const
{
    return IndexOfItem(*this, [&](const TVisualScheme &scheme) { return scheme.SchemeName == Name; });
}

void TVisualOptions::InsertBuiltInSchemes()
{
    // Inserting at 0 and then 1 keeps the table's order and moves user schemes up by two: one at
    // index 0 ends at 2. ActiveScheme is not adjusted.
    for (int i = 0; i < 2; ++i) {
        TVisualScheme *scheme = Schemes.Insert(i);
        // Needed for the classic row, since the constructor has already set the flat values.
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
        // Index 0 is tested on both passes because deleting moves the next scheme down: flat,
        // classic, user becomes classic, user and then user.
        if (Schemes.Count() > 0 && Schemes.Items(0)->BuiltIn())
            Schemes.Delete(0);
    }
}

void TVisualOptions::SetDefaults()
{
    // Built-in schemes go as well, until InsertBuiltInSchemes is called again.
    Schemes.Clear();
}
