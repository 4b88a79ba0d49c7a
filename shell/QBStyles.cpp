/*
 * Carries changes in the query builder's look to the builder and copies whole looks between
 * objects. A setter that finds a different value stores it and calls Repaint, which redraws the
 * criteria panels or the work area, provided there is an owner that allows it. Most Assign methods
 * copy through those setters, so an owned target repaints as its values change. The script format
 * has no owner and copies its fields directly.
 */
#include "shell/QBStyles.h"

void TQBLookPart::Repaint(TRepaint What)
{
    if (What == TRepaint::None || !m_owner || !m_owner->CanRepaintLook())
        return;
    if (What == TRepaint::CriteriaPanels)
        m_owner->RepaintCriteriaPanels();
    else
        m_owner->RepaintWorkArea();
}

void TQBPalette::Assign(const TPersistent *Source)
{
    // A source of another type, or null, goes to the base class and nothing is copied here.
    const auto *other = dynamic_cast<const TQBPalette *>(Source);
    if (!other) {
        TPersistent::Assign(Source);
        return;
    }
    SetActiveCondition(other->ActiveCondition());
    SetConditionText(other->ConditionText());
    SetAltConditionItemText(other->AltConditionItemText());
    SetConditionItemText(other->ConditionItemText());
    SetTableClient(other->TableClient());
    SetItemText(other->ItemText());
    SetSelectedItemText(other->SelectedItemText());
    SetProcClient(other->ProcClient());
    SetActiveCaption(other->ActiveCaption());
    SetInactiveCaption(other->InactiveCaption());
}

void TQBObjectStyle::Assign(const TPersistent *Source)
{
    const auto *other = dynamic_cast<const TQBObjectStyle *>(Source);
    if (!other) {
        TPersistent::Assign(Source);
        return;
    }
    SetBorderKind(other->BorderKind());
    SetFlat(other->Flat());
    SetFlatButtons(other->FlatButtons());
}

void TQBStyle::SetObjectStyle(const TQBObjectStyle *Value)
{
    if (Value != &m_objectStyle)
        m_objectStyle.Assign(Value);
    // Runs even when Value is the owned object or equal to it.
    Repaint(TRepaint::WorkArea);
}

void TQBStyle::Assign(const TPersistent *Source)
{
    const auto *other = dynamic_cast<const TQBStyle *>(Source);
    if (!other) {
        TPersistent::Assign(Source);
        return;
    }
    SetButtonStyle(other->ButtonStyle());
    SetObjectStyle(other->ObjectStyle());
}

void TQBScriptFormat::Assign(const TPersistent *Source)
{
    const auto *other = dynamic_cast<const TQBScriptFormat *>(Source);
    if (!other) {
        TPersistent::Assign(Source);
        return;
    }
    KeywordsFormat = other->KeywordsFormat;
    FunctionsFormat = other->FunctionsFormat;
    AlwaysBracketConditions = other->AlwaysBracketConditions;
}
