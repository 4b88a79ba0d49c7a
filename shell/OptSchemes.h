#pragma once

#include "shell/OptGroups.h"

// The visual schemes: named sets of look options for bars and menus, trees and lists, edit
// controls, check boxes, page controls and buttons. Two built-in schemes head the list while
// the settings are loaded; they are never stored.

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
