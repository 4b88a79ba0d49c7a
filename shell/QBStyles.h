#pragma once

#include "platform/classes/Classes.h"
#include "platform/classes/EnumSet.h"
#include "platform/classes/Graphics.h"
#include "shell/QBTypes.h"

#include <QObject>

// The query builder's look and text options: its colours (TQBPalette), its button and box style
// (TQBStyle with TQBObjectStyle), the letter case of generated text (TQBScriptFormat) and its
// option sets. The builder owns one of each; the settings own their own copies, which the
// builder window assigns to its builder. They live here, beside the settings, because the shell
// stores them; the query builder uses them from here.

namespace QBEnums {
Q_NAMESPACE

// Members of TQBOptions: select the condition row, drag field names, hide the selection when
// inactive, show field types.
enum TQBOption { qboRowSelect, qboDragFieldName, qboHideSelection, qboShowFieldTypes };
Q_ENUM_NS(TQBOption)

// Members of TQBVisibleTabs: the criteria, selection, group criteria and sorting pages.
enum TQBVisibleTab { qbtCriterions, qbtSelection, qbtGroupCriterions, qbtSorting };
Q_ENUM_NS(TQBVisibleTab)

// The border of the boxes in the work area.
enum TQBBorderKind { qbkBump, qbkEtched, qbkRaised, qbkSunken };
Q_ENUM_NS(TQBBorderKind)

// The look of the criteria panels' buttons.
enum TQBButtonStyle { qbsFlat, qbs3DLook, qbsRaise };
Q_ENUM_NS(TQBButtonStyle)
} // namespace QBEnums

using QBEnums::TQBBorderKind;
using QBEnums::TQBButtonStyle;
using QBEnums::TQBOption;
using QBEnums::TQBVisibleTab;
using enum QBEnums::TQBBorderKind;
using enum QBEnums::TQBButtonStyle;
using enum QBEnums::TQBOption;
using enum QBEnums::TQBVisibleTab;

using TQBOptions = TEnumSet<TQBOption>;
using TQBVisibleTabs = TEnumSet<TQBVisibleTab>;

// The stored forms: sets as one bit per member, and TQBFormatMode (a plain enumeration) under
// its members' names. Published properties use these; code uses the types above.
namespace QBStored {
Q_NAMESPACE

enum TQBOption {
    qboRowSelect = 1 << QBEnums::qboRowSelect,
    qboDragFieldName = 1 << QBEnums::qboDragFieldName,
    qboHideSelection = 1 << QBEnums::qboHideSelection,
    qboShowFieldTypes = 1 << QBEnums::qboShowFieldTypes,
};
Q_DECLARE_FLAGS(TQBOptions, TQBOption)
Q_FLAG_NS(TQBOptions)

enum TQBVisibleTab {
    qbtCriterions = 1 << QBEnums::qbtCriterions,
    qbtSelection = 1 << QBEnums::qbtSelection,
    qbtGroupCriterions = 1 << QBEnums::qbtGroupCriterions,
    qbtSorting = 1 << QBEnums::qbtSorting,
};
Q_DECLARE_FLAGS(TQBVisibleTabs, TQBVisibleTab)
Q_FLAG_NS(TQBVisibleTabs)

enum TQBFormatMode {
    qfmAsIs = ::qfmAsIs,
    qfmUpperCase = ::qfmUpperCase,
    qfmLowerCase = ::qfmLowerCase,
    qfmFirstUpper = ::qfmFirstUpper,
};
Q_ENUM_NS(TQBFormatMode)
} // namespace QBStored

// What a palette or style asks of the query builder that owns it. The settings' copies have
// no owner and only store their values.
class TQBLookOwner
{
public:
    virtual ~TQBLookOwner() = default;
    // False while the builder is being loaded or designed: changes are then only stored.
    virtual bool CanRepaintLook() const = 0;
    // The WHERE panel, then the HAVING panel (those that exist).
    virtual void RepaintCriteriaPanels() = 0;
    virtual void RepaintWorkArea() = 0;
};

// Shared by the palette and the styles: who owns them and how a change reaches the owner.
class TQBLookPart : public TPersistent
{
    Q_GADGET
    TW_GADGET
public:
    explicit TQBLookPart(TQBLookOwner *Owner) : m_owner(Owner) {}
    TQBLookOwner *LookOwner() const { return m_owner; }

protected:
    enum class TRepaint { None, CriteriaPanels, WorkArea };
    // Stores Value into Field when it differs and then repaints what uses it.
    template <class T>
    void Change(T &Field, T Value, TRepaint What)
    {
        if (Field == Value)
            return;
        Field = Value;
        Repaint(What);
    }
    void Repaint(TRepaint What);

private:
    TQBLookOwner *m_owner;
};

// The query builder's colours. A new palette holds the published defaults.
class TQBPalette : public TQBLookPart
{
    Q_GADGET
    TW_GADGET
    Q_PROPERTY(TColor ActiveCondition READ ActiveCondition WRITE SetActiveCondition)
    Q_PROPERTY(TColor ConditionText READ ConditionText WRITE SetConditionText)
    Q_PROPERTY(TColor ConditionItemText READ ConditionItemText WRITE SetConditionItemText)
    Q_PROPERTY(TColor ProcClient READ ProcClient WRITE SetProcClient)
    Q_PROPERTY(TColor TableClient READ TableClient WRITE SetTableClient)
    Q_PROPERTY(TColor ItemText READ ItemText WRITE SetItemText)
    Q_PROPERTY(TColor SelectedItemText READ SelectedItemText WRITE SetSelectedItemText)
    Q_PROPERTY(TColor ActiveCaption READ ActiveCaption WRITE SetActiveCaption)
    Q_PROPERTY(TColor InactiveCaption READ InactiveCaption WRITE SetInactiveCaption)
public:
    explicit TQBPalette(TQBLookOwner *Owner = nullptr) : TQBLookPart(Owner) {}

    // Criteria panels.
    TColor ActiveCondition() const { return m_activeCondition; }
    void SetActiveCondition(TColor Value) { Change(m_activeCondition, Value, TRepaint::CriteriaPanels); }
    TColor ConditionText() const { return m_conditionText; }
    void SetConditionText(TColor Value) { Change(m_conditionText, Value, TRepaint::CriteriaPanels); }
    TColor ConditionItemText() const { return m_conditionItemText; }
    void SetConditionItemText(TColor Value) { Change(m_conditionItemText, Value, TRepaint::CriteriaPanels); }
    // The colour a condition item takes instead of ConditionItemText in one of its states; not
    // published, and only stored.
    TColor AltConditionItemText() const { return m_altConditionItemText; }
    void SetAltConditionItemText(TColor Value) { Change(m_altConditionItemText, Value, TRepaint::None); }
    // Work area.
    TColor ProcClient() const { return m_procClient; }
    void SetProcClient(TColor Value) { Change(m_procClient, Value, TRepaint::WorkArea); }
    TColor TableClient() const { return m_tableClient; }
    void SetTableClient(TColor Value) { Change(m_tableClient, Value, TRepaint::WorkArea); }
    TColor ItemText() const { return m_itemText; }
    void SetItemText(TColor Value) { Change(m_itemText, Value, TRepaint::WorkArea); }
    TColor SelectedItemText() const { return m_selectedItemText; }
    void SetSelectedItemText(TColor Value) { Change(m_selectedItemText, Value, TRepaint::WorkArea); }
    TColor ActiveCaption() const { return m_activeCaption; }
    void SetActiveCaption(TColor Value) { Change(m_activeCaption, Value, TRepaint::WorkArea); }
    TColor InactiveCaption() const { return m_inactiveCaption; }
    void SetInactiveCaption(TColor Value) { Change(m_inactiveCaption, Value, TRepaint::WorkArea); }

    // From another palette through the writers; anything else raises.
    void Assign(const TPersistent *Source) override;

private:
    TColor m_activeCondition = clWhite;
    TColor m_procClient = clInfoBk;
    TColor m_tableClient = clWhite;
    TColor m_conditionItemText = clNavy;
    TColor m_conditionText = clBlack;
    TColor m_altConditionItemText = clRed;
    TColor m_itemText = clBlack;
    TColor m_selectedItemText = clWhite;
    TColor m_inactiveCaption = clBtnFace;
    TColor m_activeCaption = clSilver;
};

// The look of the boxes in the work area.
class TQBObjectStyle : public TQBLookPart
{
    Q_GADGET
    TW_GADGET
    Q_PROPERTY(QBEnums::TQBBorderKind BorderKind READ BorderKind WRITE SetBorderKind)
    Q_PROPERTY(bool Flat READ Flat WRITE SetFlat)
    Q_PROPERTY(bool FlatButtons READ FlatButtons WRITE SetFlatButtons)
public:
    explicit TQBObjectStyle(TQBLookOwner *Owner = nullptr) : TQBLookPart(Owner) {}

    TQBBorderKind BorderKind() const { return m_borderKind; }
    void SetBorderKind(TQBBorderKind Value) { Change(m_borderKind, Value, TRepaint::WorkArea); }
    bool Flat() const { return m_flat; }
    void SetFlat(bool Value) { Change(m_flat, Value, TRepaint::WorkArea); }
    bool FlatButtons() const { return m_flatButtons; }
    void SetFlatButtons(bool Value) { Change(m_flatButtons, Value, TRepaint::WorkArea); }

    void Assign(const TPersistent *Source) override;

private:
    TQBBorderKind m_borderKind = qbkRaised;
    bool m_flat = true;
    bool m_flatButtons = true;
};

// The button style of the criteria panels and the owned style of the boxes.
class TQBStyle : public TQBLookPart
{
    Q_GADGET
    TW_GADGET
    Q_PROPERTY(QBEnums::TQBButtonStyle ButtonStyle READ ButtonStyle WRITE SetButtonStyle)
    Q_PROPERTY(TQBObjectStyle *ObjectStyle READ ObjectStyle)
public:
    explicit TQBStyle(TQBLookOwner *Owner = nullptr) : TQBLookPart(Owner), m_objectStyle(Owner) {}

    TQBButtonStyle ButtonStyle() const { return m_buttonStyle; }
    void SetButtonStyle(TQBButtonStyle Value) { Change(m_buttonStyle, Value, TRepaint::CriteriaPanels); }
    TQBObjectStyle *ObjectStyle() { return &m_objectStyle; }
    const TQBObjectStyle *ObjectStyle() const { return &m_objectStyle; }
    // Copies Value into the owned object style (unless it is that object), then repaints the
    // work area.
    void SetObjectStyle(const TQBObjectStyle *Value);

    void Assign(const TPersistent *Source) override;

private:
    TQBButtonStyle m_buttonStyle = qbsFlat;
    TQBObjectStyle m_objectStyle;
};

// The letter case of keywords and function names in generated text, and whether every
// condition of a group is bracketed.
class TQBScriptFormat : public TPersistent
{
    Q_GADGET
    TW_GADGET
    Q_PROPERTY(QBStored::TQBFormatMode FunctionsFormat READ StoredFunctionsFormat WRITE SetStoredFunctionsFormat)
    Q_PROPERTY(QBStored::TQBFormatMode KeywordsFormat READ StoredKeywordsFormat WRITE SetStoredKeywordsFormat)
    Q_PROPERTY(bool AlwaysBracketConditions MEMBER AlwaysBracketConditions)
public:
    TQBFormatMode KeywordsFormat = qfmAsIs;
    TQBFormatMode FunctionsFormat = qfmAsIs;
    bool AlwaysBracketConditions = true;

    // From another script format; anything else raises.
    void Assign(const TPersistent *Source) override;

private:
    QBStored::TQBFormatMode StoredFunctionsFormat() const { return QBStored::TQBFormatMode(FunctionsFormat); }
    void SetStoredFunctionsFormat(QBStored::TQBFormatMode Value) { FunctionsFormat = TQBFormatMode(Value); }
    QBStored::TQBFormatMode StoredKeywordsFormat() const { return QBStored::TQBFormatMode(KeywordsFormat); }
    void SetStoredKeywordsFormat(QBStored::TQBFormatMode Value) { KeywordsFormat = TQBFormatMode(Value); }
};
