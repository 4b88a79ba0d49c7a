// The options dialog's data: filling the controls, checking them, writing them back, and telling
// the open windows.
#include "shell/OptionsF.h"

#include "kit/SohoBtns.h"
#include "kit/SohoMessageDlg.h"
#include "model/MySQLDatabase.h"
#include "platform/classes/Application.h"
#include "platform/classes/RadioGroup.h"
#include "shell/ChildF.h"
#include "shell/ColorControls.h"
#include "shell/CommonFuncs.h"
#include "shell/FormHost.h"
#include "shell/InspF.h"
#include "shell/LocalizationFr.h"
#include "shell/LocalizedMessage.h"
#include "shell/OptClasses.h"
#include "shell/ShellOpeners.h"
#include "shell/WindowsManager.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTreeWidget>

#include <memory>

namespace {

// The condition-button list's entries, in the list's order.
constexpr TQBButtonStyle kButtonStyles[] = {qbs3DLook, qbsFlat, qbsRaise};

// A radio group takes an ordinal within its items; another keeps its designed choice.
void loadRadio(TRadioGroup *Group, int Ordinal)
{
    // The ordinal is used directly as an item position, so the group's items must stand in the
    // order of the enumeration's members. With three items 0 to 2 are taken, while -1 and 3 change
    // nothing.
    if (Ordinal >= 0 && Ordinal < Group->Items().size())
        Group->SetItemIndex(Ordinal);
}

// A list takes an ordinal within its items; another selects the first.
void loadList(QComboBox *List, int Ordinal)
{
    // With two items, ordinal 1 selects the second, while 2 and -1 both select the first. On an
    // empty list Qt turns the 0 into no selection.
    List->setCurrentIndex(Ordinal >= 0 && Ordinal < List->count() ? Ordinal : 0);
}

// The chosen position when it is below Count, else 0.
int position(int Index, int Count)
{
    // ApplyOptions passes control positions through here before casting them to an enumeration, so
    // a group or list with nothing chosen (-1) never becomes a value outside it. With Count 3, 2
    // stays 2, and 3 and -1 give 0.
    return Index >= 0 && Index < Count ? Index : 0;
}

// Sets each box from its member, unticking as well as ticking, so what a box showed before does
// not matter. A member of the set that has no box is simply not shown; whether it survives saving
// depends on which of the two functions below is used.
template <class E>
void loadMembers(TEnumSet<E> Set, std::initializer_list<std::pair<QCheckBox *, E>> Boxes)
{
    for (const auto &[box, member] : Boxes)
        box->setChecked(Set.contains(member));
}

// The set rebuilt from the boxes.
template <class E>
TEnumSet<E> members(std::initializer_list<std::pair<QCheckBox *, E>> Boxes)
{
    // Starts empty, so a member without a box is lost. It therefore suits only sets whose boxes
    // cover the whole enumeration, as with the five confirmations or the seven monitor operations;
    // when a member is added to such an enumeration, it needs a box too. Callers name E themselves
    // because it cannot be deduced from nested braces.
    TEnumSet<E> set;
    for (const auto &[box, member] : Boxes)
        if (box->isChecked())
            set.include(member);
    // With no box ticked this is the empty set, which is a valid choice and not a request for
    // defaults.
    return set;
}

// The members the boxes stand for changed one by one; the others stay.
template <class E>
TEnumSet<E> updateMembers(TEnumSet<E> Set, std::initializer_list<std::pair<QCheckBox *, E>> Boxes)
{
    // Set is a copy of what the caller read from the settings, so the caller must store the
    // returned value for the change to count.
    for (const auto &[box, member] : Boxes) {
        // Both branches are needed: without the exclude, unticking a box could not remove a member
        // that was already stored.
        if (box->isChecked())
            Set.include(member);
        else
            Set.exclude(member);
    }
    return Set;
}

// Offers the stored formats of a grid mask as choices and shows the current one, which need not be
// among them.
void loadFormats(QComboBox *Combo, const TStringList *History, const QString &Format)
{
    // Emptying first keeps the entries from doubling when the controls are loaded again.
    Combo->clear();
    // A missing history is accepted and leaves the list empty; the current format is still shown.
    if (History)
        for (int i = 0; i < History->Count(); ++i)
            Combo->addItem(History->Strings(i));
    // The text goes in last: adding the first item to an empty combo box makes it current and
    // would replace the text with that item.
    Combo->setEditText(Format);
}

} // namespace

// ---- loading ----

void TfmOptions::LoadControls()
{
    // This is the mirror of ApplyOptions: it only moves values from the settings to the controls.
    // A control handled in one must be handled in the other with the same mapping, or pressing OK
    // without touching anything would alter the stored value.
    TAppSettings &s = AppSettings();

    chSplash->setChecked(s.GetShowSplash());
    chSaveDesktop->setChecked(s.GetSaveDesktop());
    // The box states the opposite of the setting, so the value is inverted here and again when it
    // is written back.
    chDisableMultiInsts->setChecked(!s.GetMultiInstances());
    // There may be no list of registered databases. The box is then unticked and disabled, and
    // ApplyOptions skips the flag for the same reason.
    const TMyDatabases *databases = RegisteredDatabases();
    chEncPasswords->setChecked(databases && databases->Encrypted);
    chEncPasswords->setEnabled(databases != nullptr);

    loadMembers(s.GetConfirmations(), {std::pair{chObjectSave, encSaveObject}, {chObjectExit, encExitEditor},
                                       {chObjectDrop, encDropObject}, {chExit, encAppExit}, {chSuccess, encSuccessCompile}});

    chWinRestrict->setChecked(s.GetEditorsRestricted());
    edOpenNumber->setValue(s.GetEditorsCount());
    // An ordinal outside the group's items leaves the choice the form was designed with, and that
    // choice is what OK then stores.
    loadRadio(rgZoom, int(s.GetZoomOptions()));
    // A style chosen earlier in this run is what the next start gets.
    rgEnvStyle->SetItemIndex(PendingMDIStyle().value_or(s.GetMDIStyle()) ? 0 : 1);

    loadRadio(rgControlTBCreateNew, int(s.GetControlBtnsAction()));
    chDisableTransactConfirm->setChecked(s.GetDisableTransactConfirm());
    loadList(cbDefAction, int(s.GetTransactDefaultAction()));
    chShowConnectedDBs->setChecked(s.GetShowConnectedDBs());
    chAllowParams->setChecked(s.GetAllowParams());

    loadRadio(rgTablesDetails, int(s.GetTableDetails()));
    chShowHost->setChecked(s.GetShowHosts());
    chShowTblSubobjs->setChecked(s.GetShowTableSubobjs());
    edRecentCount->setValue(s.GetRecentCount());

    loadMembers(s.GetSQLEditorOptions(), {std::pair{chFetchAll, sqleFetchAll}, {chExplainQuery, sqleExplainQuery}});
    chShowResult->setChecked(s.GetShowEachResult());

    loadMembers(s.GetSQLMonitorOperations(),
                {std::pair{chSMConnect, sqlmConnect}, {chSMDiscnnect, sqlmDisconnect}, {chSMTransStart, sqlmBegin},
                 {chSMCommit, sqlmCommit}, {chSMRollback, sqlmRollback}, {chSMShow, sqlmShow}, {chSMExecute, sqlmExecute}});
    chSMShowTime->setChecked(s.GetMonitorShowTime());
    chLogSQLEvents->setChecked(s.GetLogSQLEvents());
    edSQLLog->setText(s.GetSQLLogFile());
    chClearSQLLog->setChecked(s.GetClearSQLLog());
    edSQLLogLimit->setValue(s.GetSQLLogLimit());

    loadMembers(s.GetSQLScriptOptions(),
                {std::pair{chAbortOnError, sqlsAbortOnError}, {chRollbackOnAbort, sqlsRollbackOnAbort}});

    loadMembers(s.GetQBOptions(), {std::pair{chRowSelect, qboRowSelect}, {chDragFieldName, qboDragFieldName},
                                   {chHideSelection, qboHideSelection}, {chShowFieldTypes, qboShowFieldTypes}});
    const TQBStyle *style = s.GetQBStyle();
    // The list shows the styles in the order of kButtonStyles, so the position is looked up and
    // not taken from the enumeration's value. A style that is not in the table shows as position
    // 0, qbs3DLook.
    int button = 0;
    for (int i = 0; i < int(std::size(kButtonStyles)); ++i)
        if (kButtonStyles[i] == style->ButtonStyle())
            button = i;
    cbConditionButton->setCurrentIndex(button);
    loadList(cbObjectBorderKind, int(style->ObjectStyle()->BorderKind()));
    chFlatObjects->setChecked(style->ObjectStyle()->Flat());
    chFlatObjectButtons->setChecked(style->ObjectStyle()->FlatButtons());
    loadMembers(s.GetQBVisibleTabs(), {std::pair{chCriterions, qbtCriterions}, {chSelection, qbtSelection},
                                       {chGroupCriterions, qbtGroupCriterions}, {chSorting, qbtSorting}});
    loadList(cbKeywordsFormat, int(s.GetQBScriptFormat()->KeywordsFormat));
    loadList(cbFunctionsFormat, int(s.GetQBScriptFormat()->FunctionsFormat));

    const TQBPalette *qb = s.GetQBPalette();
    pxActiveCondition->SetColor(qb->ActiveCondition());
    pxConditionText->SetColor(qb->ConditionText());
    pxConditionItemText->SetColor(qb->ConditionItemText());
    pxTableClient->SetColor(qb->TableClient());
    pxActiveCaption->SetColor(qb->ActiveCaption());
    pxInactiveCaption->SetColor(qb->InactiveCaption());
    pxFieldText->SetColor(qb->ItemText());
    pxSelectedFieldText->SetColor(qb->SelectedItemText());

    cbFonts->setCurrentFont(QFont(s.GetSysFontName()));
    // The size is put in as text, not picked from the list, so a size the list does not offer can
    // still be shown. CheckedFontSize and ApplyOptions read the same text.
    cbFontSize->setEditText(QString::number(s.GetSysFontSize()));

    // Each mask has its own history list and current format; pairing a box with another kind's
    // history would offer formats meant for other values.
    loadFormats(cbIntMask, s.GetGridIntFormats(), s.GetGridIntFormat());
    loadFormats(cbFltMask, s.GetGridFloatFormats(), s.GetGridFloatFormat());
    loadFormats(cbDateTimeMask, s.GetGridDateTimeFormats(), s.GetGridDateTimeFormat());
    loadFormats(cbDateMask, s.GetGridDateFormats(), s.GetGridDateFormat());
    loadFormats(cbTimeMask, s.GetGridTimeFormats(), s.GetGridTimeFormat());
    cbRowColor->SetColorValue(s.GetRowColor());
    cbGridColor->SetColorValue(s.GetGridColor());
    cbStripyColor->SetColorValue(s.GetStripyColor());
    edNullText->setText(s.GetNullText());
    cbNullColor->SetColorValue(s.GetNullColor());
    edLimit->setValue(s.GetLimitRecords());
    chSelectAll->setChecked(s.GetSelectAll());
    chStripy->setChecked(s.GetStripyGrid());
    chFitColumns->setChecked(s.GetFitWidths());
    chSaveGridView->setChecked(s.GetSaveGridView());
    chUseCtrlInc->setChecked(s.GetUseCtrlInc());
    chImmediateEditor->setChecked(s.GetImmediateEditor());
    chAutoSearch->setChecked(s.GetAutoSearch());
    chRowMultiSelect->setChecked(s.GetRowMultiSelect());
    edStrFldWidth->setValue(s.GetStrFldsWidth());

    loadList(cbObjBorder, int(s.GetDesignerBorderKind()));
    chHideSelect->setChecked(s.GetDesignerHideSelection());
    chFlatBtns->setChecked(s.GetDesignerFlatButtons());
    chDragFldName->setChecked(s.GetDesignerDragFieldName());
    chShowGrid->setChecked(s.GetDesignerShowGrid());
    chFlatObjs->setChecked(s.GetDesignerFlat());
    chShowIcons->setChecked(s.GetDesignerShowIcons());

    // In these names Obj stands for a table's caption and Item for its field area, with Active for
    // the selected state and Font for the text colour. ApplyOptions has to use the same pairs, or
    // colours would change places on OK.
    const TEnvVDDPalette *vdd = s.GetDesignerPalette();
    pxWorkArea->SetColor(vdd->Color);
    pxDefLink->SetColor(vdd->LinkColor);
    pxTableCaption->SetColor(vdd->ObjColor);
    pxSelectedTableCaption->SetColor(vdd->ActiveObjColor);
    pxFieldArea->SetColor(vdd->ItemColor);
    pxSelectedFieldArea->SetColor(vdd->ActiveItemColor);
    pxTableText->SetColor(vdd->ObjFontColor);
    pxSelectedTableText->SetColor(vdd->ActiveObjFontColor);
    pxField->SetColor(vdd->ItemFontColor);
    pxSelectedField->SetColor(vdd->ActiveItemFontColor);

    // The paper size falls back to its first item.
    raPaperSize->SetItemIndex(position(s.GetReportPaperSize(), raPaperSize->Items().size()));

    chOpenFieldsTab->setChecked(s.GetOpenFieldsTab());
    chShowObjExplorer->setChecked(s.GetShowObjExplorer());
    chDoNotRecCount->setChecked(s.GetDoNotRecCount());

    // Item 0 stands for a true store-result setting and item 1 for false; ApplyOptions tests for
    // item 0 to turn it back.
    rgFetchFunction->SetItemIndex(s.GetStoreResult() ? 0 : 1);
    chSharedConnection->setChecked(s.GetSharedConnection());

    // The handlers are called by hand once all values are in. A Qt control that is set to the
    // value it already has sends no change signal, so relying on signals could leave some of them
    // unrun. Calling them earlier would let them see controls that are not loaded yet.
    chWinRestrictClick();
    rgEnvStyleClick();
    chAbortOnErrorClick();
    chDisableTransactConfirmChange();
    chLogSQLEventsChange();
    chSelectAllChange();
    chFitColumnsChange();
    cbFontsChange();
    cbFontSizeChange();
    // The dialog applies the options to itself here because NotifyOptionsChanged passes over
    // TfmOptions forms. It belongs to no database, hence the null.
    ApplyEnvironmentOptions(this, nullptr);
}

// ---- checking ----

std::optional<int> CheckedFontSize(const QComboBox *SizeBox)
{
    // The text must be a whole number above zero once the blanks around it are removed: " 10 "
    // gives 10. Empty text, "abc" and "9.5" fail the conversion, while "0" and "-3" convert but
    // fail the second test.
    bool ok = false;
    const int value = SizeBox->currentText().trimmed().toInt(&ok);
    if (ok && value > 0)
        return value;
    // The message quotes the text as typed, blanks included. The caller gets an empty result and
    // need not report the error again.
    ShowErrorBox(FormatMessage(GetLocalizedMessage(QStringLiteral("sInvalidFontSize"),
                                                   QStringLiteral("'%s' is not a valid font size.")),
                               {SizeBox->currentText()}));
    return std::nullopt;
}

// The font size is the one entry checked before closing. The condition tests whether
// CheckedFontSize returned a value at all, not the number itself.
bool TfmOptions::ValidateControls()
{
    if (CheckedFontSize(cbFontSize))
        return true;
    // The page is brought up before the focus is set, since the size box may lie on a page that is
    // not showing. The user then lands on the entry the message was about.
    FocusPage(tsFonts);
    cbFontSize->setFocus();
    return false;
}

// Checks the entries while the dialog is still open, so that a bad one can be corrected in place.
void TfmOptions::FormCloseQuery(bool &CanClose)
{
    TfmDialog::FormCloseQuery(CanClose);
    // The base class decides first and its refusal stands. The check runs only for a close with
    // OK, so a wrong font size cannot keep the user from cancelling.
    if (CanClose && ModalResult() == mrOk)
        CanClose = ValidateControls();
}

// ---- applying ----

void TfmOptions::ApplyOptions()
{
    // Call this only after the dialog closed with mrOk, as FormCloseQuery has then accepted the
    // font size. The new values go into the shared settings object first and are saved in the last
    // step, so the steps in between that call other parts of the program already work with them.
    TAppSettings &s = AppSettings();
    // The explorer may be absent; steps 2 and 3 then change only the settings.
    TfmDBExplorer *explorer = TfmDBExplorer::Instance();

    // 1
    s.SetConfirmations(members<TEnvConfirmation>({{chObjectSave, encSaveObject}, {chObjectExit, encExitEditor},
                                                  {chObjectDrop, encDropObject}, {chExit, encAppExit},
                                                  {chSuccess, encSuccessCompile}}));
    // Item 0 is the MDI style. The chosen value stays in the settings through the final Save;
    // ShowEnvironmentOptions reads it from there and then puts the running style back.
    s.SetMDIStyle(rgEnvStyle->ItemIndex() == 0);
    s.SetEditorsRestricted(chWinRestrict->isChecked());
    s.SetEditorsCount(edOpenNumber->value());
    // The 3 is the number of members in TEnvZoomOptions and must grow with it, or a new last
    // choice would be stored as zooFullScreen. The other position calls that are cast to an
    // enumeration follow the same pattern.
    s.SetZoomOptions(TEnvZoomOptions(position(rgZoom->ItemIndex(), 3)));
    s.SetShowSplash(chSplash->isChecked());
    s.SetSaveDesktop(chSaveDesktop->isChecked());

    // 2: the explorer rebuilds only for a real change.
    if (s.GetShowHosts() != chShowHost->isChecked()) {
        // The explorer's action takes the new state before the tree is rebuilt, while the setting
        // is written below only after the rebuild.
        if (explorer) {
            explorer->aShowHosts->setChecked(chShowHost->isChecked());
            explorer->BuildDatabaseTree();
        }
        s.SetShowHosts(chShowHost->isChecked());
    }
    // 3
    if (s.GetShowTableSubobjs() != chShowTblSubobjs->isChecked()) {
        // Here the setting is written before the explorer is touched, so the table groups are
        // reloaded with the new value in place. Only connected databases are reloaded; the others
        // have their turn when their objects are next loaded.
        s.SetShowTableSubobjs(chShowTblSubobjs->isChecked());
        if (explorer) {
            explorer->aShowTblSubObjs->setChecked(chShowTblSubobjs->isChecked());
            if (TMyDatabases *list = RegisteredDatabases())
                for (int i = 0; i < list->Count(); ++i)
                    if (list->GetItem(i)->GetConnected())
                        explorer->LoadObjectGroup(otTable, list->GetItem(i), true);
        }
    }

    // 4
    s.SetTableDetails(TEnvTableDetails(position(rgTablesDetails->ItemIndex(), 3)));
    s.SetRecentCount(edRecentCount->value());
    s.SetMultiInstances(!chDisableMultiInsts->isChecked());
    // The flag only records the choice: passwords stay in the secret store either way.
    if (TMyDatabases *databases = RegisteredDatabases())
        databases->Encrypted = chEncPasswords->isChecked();
    // The position is limited to the two members of TEnvBtnsAction; nothing chosen gives
    // bacCreateNew.
    s.SetControlBtnsAction(TEnvBtnsAction(position(rgControlTBCreateNew->ItemIndex(), 2)));
    s.SetShowConnectedDBs(chShowConnectedDBs->isChecked());
    s.SetAllowParams(chAllowParams->isChecked());

    // 5
    s.SetSQLEditorOptions(members<TEnvSQLEditorOption>({{chFetchAll, sqleFetchAll}, {chExplainQuery, sqleExplainQuery}}));
    s.SetSQLScriptOptions(members<TEnvSQLScriptOption>(
        {{chAbortOnError, sqlsAbortOnError}, {chRollbackOnAbort, sqlsRollbackOnAbort}}));
    s.SetShowEachResult(chShowResult->isChecked());
    s.SetDisableTransactConfirm(chDisableTransactConfirm->isChecked());
    s.SetTransactDefaultAction(TEncTransactConfirm(position(cbDefAction->currentIndex(), 2)));

    // 6 (the size was checked before anything was written)
    s.SetSysFontName(cbFonts->currentFont().family());
    // Trimmed exactly as in CheckedFontSize, so the number stored is the number checked. Unchecked
    // text that is no number would become 0 here.
    s.SetSysFontSize(cbFontSize->currentText().trimmed().toInt());

    // 7
    s.SetGridIntFormat(cbIntMask->currentText());
    s.SetGridFloatFormat(cbFltMask->currentText());
    s.SetGridDateTimeFormat(cbDateTimeMask->currentText());
    s.SetGridDateFormat(cbDateMask->currentText());
    s.SetGridTimeFormat(cbTimeMask->currentText());
    s.SetStrFldsWidth(edStrFldWidth->value());
    s.SetStripyGrid(chStripy->isChecked());
    s.SetFitWidths(chFitColumns->isChecked());
    s.SetSaveGridView(chSaveGridView->isChecked());
    // A colour box that stands on its default entry writes nothing, and the setting keeps the
    // colour it had. The grid, stripe and null colours follow the same rule.
    if (!cbRowColor->DefaultSelected())
        s.SetRowColor(cbRowColor->ColorValue());
    if (!cbGridColor->DefaultSelected())
        s.SetGridColor(cbGridColor->ColorValue());
    if (!cbStripyColor->DefaultSelected())
        s.SetStripyColor(cbStripyColor->ColorValue());
    s.SetLimitRecords(edLimit->value());
    s.SetSelectAll(chSelectAll->isChecked());
    s.SetUseCtrlInc(chUseCtrlInc->isChecked());
    s.SetImmediateEditor(chImmediateEditor->isChecked());
    s.SetAutoSearch(chAutoSearch->isChecked());
    s.SetRowMultiSelect(chRowMultiSelect->isChecked());
    s.SetStoreResult(rgFetchFunction->ItemIndex() == 0);
    s.SetSharedConnection(chSharedConnection->isChecked());

    // 8
    s.SetSQLMonitorOperations(members<TEnvSQLMonitorOperation>(
        {{chSMConnect, sqlmConnect}, {chSMDiscnnect, sqlmDisconnect}, {chSMTransStart, sqlmBegin},
         {chSMCommit, sqlmCommit}, {chSMRollback, sqlmRollback}, {chSMShow, sqlmShow}, {chSMExecute, sqlmExecute}}));
    s.SetMonitorShowTime(chSMShowTime->isChecked());
    s.SetLogSQLEvents(chLogSQLEvents->isChecked());
    s.SetSQLLogFile(edSQLLog->text());
    s.SetClearSQLLog(chClearSQLLog->isChecked());
    s.SetSQLLogLimit(edSQLLogLimit->value());

    // 9
    s.SetQBOptions(updateMembers(s.GetQBOptions(), {std::pair{chRowSelect, qboRowSelect}, {chDragFieldName, qboDragFieldName},
                                                    {chHideSelection, qboHideSelection},
                                                    {chShowFieldTypes, qboShowFieldTypes}}));
    // The palette is changed in place through the pointer, with no call that hands it back to the
    // settings. The script format, the style and the designer palette below work the same way.
    TQBPalette *qb = s.GetQBPalette();
    qb->SetActiveCondition(pxActiveCondition->Color());
    qb->SetConditionText(pxConditionText->Color());
    qb->SetConditionItemText(pxConditionItemText->Color());
    qb->SetTableClient(pxTableClient->Color());
    qb->SetActiveCaption(pxActiveCaption->Color());
    qb->SetInactiveCaption(pxInactiveCaption->Color());
    qb->SetItemText(pxFieldText->Color());
    qb->SetSelectedItemText(pxSelectedFieldText->Color());
    s.GetQBScriptFormat()->KeywordsFormat = TQBFormatMode(position(cbKeywordsFormat->currentIndex(), 4));
    s.GetQBScriptFormat()->FunctionsFormat = TQBFormatMode(position(cbFunctionsFormat->currentIndex(), 4));
    TQBStyle *style = s.GetQBStyle();
    const int button = cbConditionButton->currentIndex();
    // The reverse of the lookup in LoadControls: position 2 gives qbsRaise. With nothing chosen
    // the result is qbsFlat, which is not the first entry.
    style->SetButtonStyle(button >= 0 && button < int(std::size(kButtonStyles)) ? kButtonStyles[button] : qbsFlat);
    style->ObjectStyle()->SetBorderKind(TQBBorderKind(position(cbObjectBorderKind->currentIndex(), 4)));
    style->ObjectStyle()->SetFlat(chFlatObjects->isChecked());
    style->ObjectStyle()->SetFlatButtons(chFlatObjectButtons->isChecked());
    // Starts from the stored tabs, as the options above do, so that only the four tabs with boxes
    // here are switched.
    s.SetQBVisibleTabs(updateMembers(s.GetQBVisibleTabs(), {std::pair{chCriterions, qbtCriterions}, {chSelection, qbtSelection},
                                                            {chGroupCriterions, qbtGroupCriterions},
                                                            {chSorting, qbtSorting}}));

    // 10
    s.SetDesignerFlat(chFlatObjs->isChecked());
    s.SetDesignerFlatButtons(chFlatBtns->isChecked());
    s.SetDesignerShowGrid(chShowGrid->isChecked());
    s.SetDesignerShowIcons(chShowIcons->isChecked());
    s.SetDesignerHideSelection(chHideSelect->isChecked());
    s.SetDesignerDragFieldName(chDragFldName->isChecked());
    // TBorderKind has four members, hence the 4; nothing chosen gives edgeBump.
    s.SetDesignerBorderKind(TBorderKind(position(cbObjBorder->currentIndex(), 4)));
    TEnvVDDPalette *vdd = s.GetDesignerPalette();
    vdd->Color = pxWorkArea->Color();
    vdd->LinkColor = pxDefLink->Color();
    vdd->ObjColor = pxTableCaption->Color();
    vdd->ActiveObjColor = pxSelectedTableCaption->Color();
    vdd->ItemColor = pxFieldArea->Color();
    vdd->ActiveItemColor = pxSelectedFieldArea->Color();
    vdd->ObjFontColor = pxTableText->Color();
    vdd->ActiveObjFontColor = pxSelectedTableText->Color();
    vdd->ItemFontColor = pxField->Color();
    vdd->ActiveItemFontColor = pxSelectedField->Color();

    // 11
    s.SetReportPaperSize(quint8(position(raPaperSize->ItemIndex(), 2)));

    // 12
    frLocalization->ApplyLocalization();

    // 13
    s.SetOpenFieldsTab(chOpenFieldsTab->isChecked());
    s.SetShowObjExplorer(chShowObjExplorer->isChecked());
    s.SetDoNotRecCount(chDoNotRecCount->isChecked());

    // 14
    LimitOpenEditors();
    // This runs after step 4 has stored the action of the control buttons, so captions built from
    // that setting match the new choice. Without a main form there is nothing to update.
    if (IMainFormHost *main = MainFormHost())
        main->UpdateControlButtonCaptions();
    if (!cbNullColor->DefaultSelected())
        s.SetNullColor(cbNullColor->ColorValue());
    s.SetNullText(edNullText->text());

    // 15
    s.Save();
}

// ---- running the dialog ----

bool ShowEnvironmentOptions(int StartPage)
{
    // Three values of the window style are kept apart below: stored is the one this run goes by,
    // shown is what the dialog displays on opening, and chosen is what the user leaves behind on
    // OK.
    TAppSettings &s = AppSettings();
    const bool stored = s.GetMDIStyle();
    const bool shown = PendingMDIStyle().value_or(stored);
    bool ok = false;
    {
        // The inner block ends the dialog's life before the other forms are told. ApplyOptions has
        // to stay inside it because it reads the controls.
        std::unique_ptr<TfmOptions> dialog(CreateForm<TfmOptions>());
        // Page 0, a negative number or one past the last page leaves the dialog on the page it
        // opened with.
        if (StartPage > 0 && StartPage < dialog->Pages->count() && StartPage != dialog->Pages->currentIndex())
            dialog->FocusPage(StartPage);
        ok = dialog->ShowModal() == mrOk;
        if (ok)
            dialog->ApplyOptions();
    }
    // On cancel nothing has been written, so no form is told and a style chosen earlier in the run
    // stays pending.
    if (!ok)
        return false;
    NotifyOptionsChanged();

    // The window style changes at the next start: the running one and its stored value stay.
    const bool chosen = s.GetMDIStyle();
    // Going back to the running style clears the pending value, because there is nothing left to
    // change at the next start.
    if (chosen != stored)
        SetPendingMDIStyle(chosen);
    else
        SetPendingMDIStyle(std::nullopt);
    s.SetMDIStyle(stored);
    // Compared with what the dialog showed, not with the running style, so the message appears
    // once for each change. Say the program runs with true: choosing false gives the message;
    // opening again and pressing OK compares false with false and stays quiet; choosing true again
    // clears the pending value and gives the message once more.
    if (chosen != shown)
        ShowInfoBox(GetLocalizedMessage(
            QStringLiteral("sEnvStyleChangedRestart"),
            QStringLiteral("Environment style has been changed. Changes will take effect after the application is restarted.")));
    // True means the dialog was accepted, even if no value differs.
    return true;
}

// The hooks through which other units join in when the options change; NotifyOptionsChanged runs
// them for each open form.
TOptionsChangedHooks &OptionsChangedHooks()
{
    // A local static is built on the first call, so hooks can be added from any unit without
    // depending on the order in which globals are initialized.
    static TOptionsChangedHooks hooks;
    return hooks;
}

// Tells each form in three stages: the WindowOptions hooks, then ApplyEnvironmentOptions, then the
// FrameOptions hooks. A hook that relies on the environment options being applied to the form
// belongs in the last group.
void NotifyOptionsChanged()
{
    // Forms may close while they are told; the list is taken first and each checked again.
    QList<QPointer<TBaseForm>> forms;
    // Qt's list also holds hidden and nested widgets, so a form is told even when it is not on the
    // screen.
    for (QWidget *w : QApplication::allWidgets())
        if (auto *form = qobject_cast<TBaseForm *>(w); form && !qobject_cast<TfmOptions *>(form))
            forms << form;
    for (const QPointer<TBaseForm> &form : forms) {
        // A QPointer turns null when its form is deleted. The test stands inside the loop because
        // one hook may destroy the form before the next is called.
        for (const auto &hook : OptionsChangedHooks().WindowOptions)
            if (form)
                hook(form);
        if (!form)
            continue;
        // A child window passes on its own database; for other forms the cast gives null and they
        // are treated as belonging to none.
        auto *child = qobject_cast<TfmChild *>(form.data());
        ApplyEnvironmentOptions(form, child ? child->GetDatabase() : nullptr);
        for (const auto &hook : OptionsChangedHooks().FrameOptions)
            if (form)
                hook(form);
    }
}

// Makes the dialog reachable through ShellOpeners for code that does not call this unit directly.
// The opener drops the result, so such callers do not learn whether the user pressed OK.
void InstallOptionsOpeners()
{
    ShellOpeners().ShowEnvironmentOptions = [](int Page) { ShowEnvironmentOptions(Page); };
}
