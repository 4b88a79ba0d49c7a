// The import wizard's value formats, per-field conversions and run options, and the wiring of
// every page's controls to their handlers.
#include "import/widgets/ImportF.h"

#include "import/Zorbin2.h"
#include "import/Zorbin2Common.h"
#include "import/Zorbin2Formats.h"
#include "import/widgets/Zorbin2TXTView.h"
#include "import/widgets/fuZorbin2ReplacementEdit.h"
#include "kit/SoGrids.h"
#include "platform/classes/DragDrop.h"
#include "platform/classes/RadioGroup.h"
#include "platform/db/DbDataSet.h"
#include "platform/db/DbField.h"
#include "platform/db/DbQueryDataSet.h"
#include "shell/LocalizedMessage.h"
#include "shell/RegControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>

using importf::FocusFirst;

namespace {

// Leaves Item as the list's single selected row as well as its current one. The two are separate
// states in Qt, and the handlers here read both: isSelected() decides what moves or is stored,
// currentItem() which row is edited.
void FocusItem(QTreeWidget *List, QTreeWidgetItem *Item)
{
    List->clearSelection();
    List->setCurrentItem(Item);
    Item->setSelected(true);
}

} // namespace

// ---- wiring ------------------------------------------------------------------------------

void TfmImportWizard::ConnectHandlers()
{
    // The three mapping pages have the same controls but separate handlers, so the pairing is kept
    // as a table and wired by one loop. A further page of this kind needs just another row, with
    // the handlers in the order of the members above.
    const struct {
        TMapPage *Page;
        void (TfmImportWizard::*Add)(QObject *);
        void (TfmImportWizard::*AutoFill)(QObject *);
        void (TfmImportWizard::*Remove)(QObject *);
        void (TfmImportWizard::*Clear)(QObject *);
        void (TfmImportWizard::*DataSetChange)(QObject *);
        void (TfmImportWizard::*FieldsChange)(QObject *);
        void (TfmImportWizard::*MapChange)(QObject *);
    } maps[] = {
        {&DBFPage, &TfmImportWizard::buDBFAddClick, &TfmImportWizard::buDBFAutoFillClick,
         &TfmImportWizard::buDBFRemoveClick, &TfmImportWizard::buDBFClearClick, &TfmImportWizard::lstDBFDataSetChange,
         &TfmImportWizard::lstDBFFieldsChange, &TfmImportWizard::lstDBFMapChange},
        {&XMLPage, &TfmImportWizard::buXMLAddClick, &TfmImportWizard::buXMLAutoFillClick,
         &TfmImportWizard::buXMLRemoveClick, &TfmImportWizard::buXMLClearClick, &TfmImportWizard::lstXMLDataSetChange,
         &TfmImportWizard::lstXMLFieldsChange, &TfmImportWizard::lstXMLMapChange},
        {&AccessPage, &TfmImportWizard::buAccessAddClick, &TfmImportWizard::buAccessAutoFillClick,
         &TfmImportWizard::buAccessRemoveClick, &TfmImportWizard::buAccessClearClick,
         &TfmImportWizard::lstAccessDataSetChange, &TfmImportWizard::lstAccessFieldsChange,
         &TfmImportWizard::lstAccessMapChange},
    };
    // The clicked signal comes from a user's click and not from setChecked(), so the setters below
    // can tick a box without running its handler again. The lambdas copy the button and the
    // handler pointer, so nothing refers to the local table once this method returns.
    auto onClick = [this](QAbstractButton *Button, void (TfmImportWizard::*Handler)(QObject *)) {
        connect(Button, &QAbstractButton::clicked, this, [this, Button, Handler] { (this->*Handler)(Button); });
    };
    // Follows the selection, which can change while the current item stays the same, for instance
    // when a row is added to a multiple selection.
    auto onSelect = [this](QTreeWidget *List, void (TfmImportWizard::*Handler)(QObject *)) {
        connect(List, &QTreeWidget::itemSelectionChanged, this, [this, List, Handler] { (this->*Handler)(List); });
    };
    // Follows the current item instead, for lists whose handler shows the details of one row. It
    // also fires when code moves the current item, as FocusItem does.
    auto onCurrent = [this](QTreeWidget *List, void (TfmImportWizard::*Handler)(QObject *)) {
        connect(List, &QTreeWidget::currentItemChanged, this, [this, List, Handler] { (this->*Handler)(List); });
    };
    for (const auto &m : maps) {
        onClick(m.Page->buAdd, m.Add);
        onClick(m.Page->buAutoFill, m.AutoFill);
        onClick(m.Page->buRemove, m.Remove);
        onClick(m.Page->buClear, m.Clear);
        onSelect(m.Page->lstDataSet, m.DataSetChange);
        onSelect(m.Page->lstFields, m.FieldsChange);
        onSelect(m.Page->lstMap, m.MapChange);
    }

    // CSV page: the handler paints every cell.
    sgrCSV->SetDefaultDrawing(false);
    sgrCSV->OnDrawCell = [this](QObject *Sender, QPainter &Canvas, int ACol, int ARow, const QRect &Rect,
                                TGridDrawState State) { sgrCSVDrawCell(Sender, Canvas, ACol, ARow, Rect, State); };
    sgrCSV->OnMouseDown = [this](QObject *Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y) {
        sgrCSVMouseDown(Sender, Button, Shift, X, Y);
    };
    onClick(chDBFSkipDeleted, &TfmImportWizard::chDBFSkipDeletedClick);
    onClick(buCSVAutoFill, &TfmImportWizard::buCSVAutoFillClick);
    onClick(buCSVClear, &TfmImportWizard::buCSVClearClick);
    onCurrent(lstCSVFields, &TfmImportWizard::lstCSVFieldsChange);
    connect(cbCSVCol, &QComboBox::currentIndexChanged, this, [this] { cbCSVColChange(cbCSVCol); });
    connect(edCSVSkip, &QSpinBox::valueChanged, this, [this] { edCSVSkipChange(edCSVSkip); });

    // TXT page.
    TXTViewer->OnSelectionChange = [this](QObject *Sender) { TXTViewerSelectionChange(Sender); };
    TXTViewer->OnDeleteArrow = [this](QObject *Sender, int Column) { TXTViewerDeleteArrow(Sender, Column); };
    TXTViewer->OnMoveArrow = [this](QObject *Sender, int From, int To) { TXTViewerMoveArrow(Sender, From, To); };
    TXTViewer->OnArrowOverlap = [this](QObject *Sender, int Column) { TXTViewerArrowOverlap(Sender, Column); };
    onCurrent(lstTXTFields, &TfmImportWizard::lstTXTFieldsChange);
    onClick(buTXTClear, &TfmImportWizard::buTXTClearClick);
    connect(edTXTSkip, &QSpinBox::valueChanged, this, [this] { edTXTSkipChange(edTXTSkip); });

    // Base Formats: separators are read on leaving the edit and on Enter (eventFilter).
    for (QLineEdit *e : {edDecimalSeparator, edThousandSeparator, edDateSeparator, edTimeSeparator})
        e->installEventFilter(this);
    // textChanged is also sent after setText() from code, so a format loaded into one of these
    // edits reaches its field without a separate assignment.
    connect(edShortDateFmt, &QLineEdit::textChanged, this, [this] { edShortDateFmtPropertiesChange(edShortDateFmt); });
    connect(edLongDateFmt, &QLineEdit::textChanged, this, [this] { edLongDateFmtPropertiesChange(edLongDateFmt); });
    connect(edShortTimeFmt, &QLineEdit::textChanged, this, [this] { edShortTimeFmtPropertiesChange(edShortTimeFmt); });
    connect(edLongTimeFmt, &QLineEdit::textChanged, this, [this] { edLongTimeFmtPropertiesChange(edLongTimeFmt); });

    // Data Formats.
    onCurrent(lstFormatFields, &TfmImportWizard::lstFormatFieldsChange);
    // These editors also signal when lstFormatFieldsChange fills them for another field.
    // LoadingFieldFormat is what keeps such signals from being taken for the user's input.
    connect(edGeneratorValue, &QSpinBox::valueChanged, this, [this] { edGeneratorValueChange(edGeneratorValue); });
    connect(edGeneratorStep, &QSpinBox::valueChanged, this, [this] { edGeneratorStepChange(edGeneratorStep); });
    connect(edConstantValue, &QLineEdit::textChanged, this, [this] { edConstantValuePropertiesChange(edConstantValue); });
    connect(edNullValue, &QLineEdit::textChanged, this, [this] { edNullValuePropertiesChange(edNullValue); });
    connect(edDefaultValue, &QLineEdit::textChanged, this, [this] { edDefaultValuePropertiesChange(edDefaultValue); });
    connect(edLeftQuotation, &QLineEdit::textChanged, this, [this] { edLeftQuotationPropertiesChange(edLeftQuotation); });
    connect(edRightQuotation, &QLineEdit::textChanged, this, [this] { edRightQuotationPropertiesChange(edRightQuotation); });
    connect(cbQuotationAction, &QComboBox::currentIndexChanged, this,
            [this] { cbQuotationActionPropertiesChange(cbQuotationAction); });
    connect(cbCharCase, &QComboBox::currentIndexChanged, this, [this] { cbCharCasePropertiesChange(cbCharCase); });
    connect(cbCharSet, &QComboBox::currentIndexChanged, this, [this] { cbCharSetPropertiesChange(cbCharSet); });
    onClick(buAddReplacement, &TfmImportWizard::buAddReplacementClick);
    onClick(buEditReplacement, &TfmImportWizard::buEditReplacementClick);
    onClick(buDeleteReplacement, &TfmImportWizard::buDeleteReplacementClick);
    connect(lstReplacements, &QTreeWidget::itemDoubleClicked, this,
            [this] { lstReplacementsDblClick(lstReplacements); });
    onCurrent(lstReplacements, &TfmImportWizard::lstReplacementsChange);

    // Import Options.
    connect(edCommitRecCount, &QSpinBox::valueChanged, this, [this] { edCommitRecCountChange(edCommitRecCount); });
    onClick(chCommitAfterDone, &TfmImportWizard::chCommitAfterDoneClick);
    onClick(chImportAllRecords, &TfmImportWizard::chImportAllRecordsClick);
    connect(edImportRecCount, &QSpinBox::valueChanged, this, [this] { edImportRecCountChange(edImportRecCount); });
    onClick(chEnableErrorLog, &TfmImportWizard::chEnableErrorLogClick);
    onClick(chShowErrorLog, &TfmImportWizard::chShowErrorLogClick);
    onClick(chEnableSQLLog, &TfmImportWizard::chEnableSQLLogClick);
    connect(edSQLLogFileName, &QLineEdit::textChanged, this,
            [this] { edSQLLogFileNamePropertiesChange(edSQLLogFileName); });
    edSQLLogFileName->ChooseFile = [this](TBrowseEdit &) {
        edSQLLogFileNamePropertiesButtonClick(edSQLLogFileName);
        return QString(); // the handler has put the name in already
    };
    connect(rgImportMode, &TRadioGroup::ItemIndexChanged, this, [this] { rgImportModeClick(rgImportMode); });
    connect(rgAddType, &TRadioGroup::ItemIndexChanged, this, [this] { rgAddTypeClick(rgAddType); });
    onClick(buAllToRight, &TfmImportWizard::buAllToRightClick);
    onClick(buOneToRight, &TfmImportWizard::buOneToRightClick);
    onClick(buOneToLeft, &TfmImportWizard::buOneToLeftClick);
    onClick(buAllToLeft, &TfmImportWizard::buAllToLeftClick);
    connect(lstAvailableColumns, &QTreeWidget::itemDoubleClicked, this,
            [this] { lstAvailableColumnsDblClick(lstAvailableColumns); });
    connect(lstSelectedColumns, &QTreeWidget::itemDoubleClicked, this,
            [this] { lstSelectedColumnsDblClick(lstSelectedColumns); });
    // Both lists share one pair of handlers, which tell the direction of the move from Sender and
    // Source. The control is attached with the viewport because that is where Qt delivers the
    // mouse events of an item view.
    for (QTreeWidget *list : {lstAvailableColumns, lstSelectedColumns}) {
        TDragControl *drag = TDragControl::Attach(list, list->viewport());
        drag->DragAutomatic = true;
        drag->OnDragOver = [this](QWidget *Sender, QWidget *Source, const QPoint &Pos, TDragState, bool &Accept) {
            KeyColumnsDragOver(Sender, Source, Pos.x(), Pos.y(), Accept);
        };
        drag->OnDragDrop = [this](QWidget *Sender, QWidget *Source, const QPoint &Pos) {
            KeyColumnsDragDrop(Sender, Source, Pos.x(), Pos.y());
        };
    }

    // Excel page.
    connect(edXLSSkipCols, &QSpinBox::valueChanged, this, [this] { edXLSSkipColsChange(edXLSSkipCols); });
    connect(edXLSSkipRows, &QSpinBox::valueChanged, this, [this] { edXLSSkipRowsChange(edXLSSkipRows); });
    lstXLSRanges->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The selection list lies exactly over the ranges list and starts hidden, so one can be shown
    // in place of the other.
    lstXLSSelection->setGeometry(lstXLSRanges->geometry());
    lstXLSSelection->hide();
    // The labels are found by object name, so renaming laXLSSelection or laXLSRanges in the form
    // has to be repeated here. The second one must exist whenever the first does, since its
    // position is copied.
    if (auto *label = findChild<QLabel *>(QStringLiteral("laXLSSelection"))) {
        label->move(findChild<QLabel *>(QStringLiteral("laXLSRanges"))->pos());
        label->hide();
    }
    onCurrent(lstXLSFields, &TfmImportWizard::lstXLSFieldsSelectItem);
    // One signal drives two handlers, and lstXLSRangesSelectItem runs before lstXLSRangesChange.
    connect(lstXLSRanges, &QTreeWidget::itemSelectionChanged, this, [this] {
        lstXLSRangesSelectItem(lstXLSRanges);
        lstXLSRangesChange(lstXLSRanges);
    });
    onClick(buXLSAutoFillCols, &TfmImportWizard::buXLSFillColsClick);
    onClick(buXLSAutoFillRows, &TfmImportWizard::buAutoFillRowsClick);
    onClick(buXLSClearFieldRanges, &TfmImportWizard::buXLSClearFieldRangesClick);
    onClick(buXLSClearAllRanges, &TfmImportWizard::buXLSClearAllRangesClick);
}

void TfmImportWizard::chDBFSkipDeletedClick(QObject *Sender)
{
    Q_UNUSED(Sender)
    SkipDeleted = chDBFSkipDeleted->isChecked();
}

// ---- Base Formats ------------------------------------------------------------------------

void TfmImportWizard::ReadSeparator(QLineEdit *Edit, QChar &Setting)
{
    // Setting is a reference to the wizard's own separator field. It goes in as the fallback and
    // takes the result, so the value in force changes at this point and the edit is then rewritten
    // from it.
    Setting = TextToChar(Edit->text(), Setting);
    // A text that was not read (two letters) gives way to the separator in force.
    Edit->setText(CharToText(Setting));
}

// The four separator setters write both the field and its edit. Both writes are needed: these
// edits have no textChanged handler, so a text set from code would not reach the field until the
// edit is left or Enter is pressed in it.
void TfmImportWizard::SetDecimalSeparator(QChar Value)
{
    DecimalSeparator = Value;
    edDecimalSeparator->setText(CharToText(Value));
}

void TfmImportWizard::SetThousandSeparator(QChar Value)
{
    ThousandSeparator = Value;
    edThousandSeparator->setText(CharToText(Value));
}

void TfmImportWizard::SetDateSeparator(QChar Value)
{
    DateSeparator = Value;
    edDateSeparator->setText(CharToText(Value));
}

void TfmImportWizard::SetTimeSeparator(QChar Value)
{
    TimeSeparator = Value;
    edTimeSeparator->setText(CharToText(Value));
}

// The exit handlers are the single way from a typed separator to its field, and the key handlers
// below go through them too, so leaving the edit and pressing Enter give the same result.
void TfmImportWizard::edDecimalSeparatorExit(QObject *Sender)
{
    Q_UNUSED(Sender)
    ReadSeparator(edDecimalSeparator, DecimalSeparator);
}

void TfmImportWizard::edThousandSeparatorExit(QObject *Sender)
{
    Q_UNUSED(Sender)
    ReadSeparator(edThousandSeparator, ThousandSeparator);
}

void TfmImportWizard::edDateSeparatorExit(QObject *Sender)
{
    Q_UNUSED(Sender)
    ReadSeparator(edDateSeparator, DateSeparator);
}

void TfmImportWizard::edTimeSeparatorExit(QObject *Sender)
{
    Q_UNUSED(Sender)
    ReadSeparator(edTimeSeparator, TimeSeparator);
}

// Enter without Shift, Ctrl or Alt reads the separator, as leaving the edit does; it is then
// used up, so that it does not press Next as well.
static bool PlainEnter(int Key, Qt::KeyboardModifiers Shift)
{
    // Qt reports the main Enter key and the keypad one as different keys, hence the two tests. The
    // keypad key also carries Qt::KeypadModifier, which is left out of the mask, so it still
    // counts as plain.
    return (Key == Qt::Key_Return || Key == Qt::Key_Enter) &&
           !(Shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
}

// Key is passed by reference, and setting it to 0 tells the caller that the key has been dealt
// with. Any other key, or Enter with one of the modifiers, leaves it unchanged.
void TfmImportWizard::edDecimalSeparatorKeyDown(QObject *Sender, int &Key, Qt::KeyboardModifiers Shift)
{
    if (PlainEnter(Key, Shift)) {
        edDecimalSeparatorExit(Sender);
        Key = 0;
    }
}

void TfmImportWizard::edThousandSeparatorKeyDown(QObject *Sender, int &Key, Qt::KeyboardModifiers Shift)
{
    if (PlainEnter(Key, Shift)) {
        edThousandSeparatorExit(Sender);
        Key = 0;
    }
}

void TfmImportWizard::edDateSeparatorKeyDown(QObject *Sender, int &Key, Qt::KeyboardModifiers Shift)
{
    if (PlainEnter(Key, Shift)) {
        edDateSeparatorExit(Sender);
        Key = 0;
    }
}

void TfmImportWizard::edTimeSeparatorKeyDown(QObject *Sender, int &Key, Qt::KeyboardModifiers Shift)
{
    if (PlainEnter(Key, Shift)) {
        edTimeSeparatorExit(Sender);
        Key = 0;
    }
}

// The date and time formats are stored at every change of the text, half-typed ones included,
// unlike the separators, which wait until the edit is left or Enter is pressed.
void TfmImportWizard::edShortDateFmtPropertiesChange(QObject *Sender)
{
    Q_UNUSED(Sender)
    ShortDateFormat = edShortDateFmt->text();
}

void TfmImportWizard::edLongDateFmtPropertiesChange(QObject *Sender)
{
    Q_UNUSED(Sender)
    LongDateFormat = edLongDateFmt->text();
}

void TfmImportWizard::edShortTimeFmtPropertiesChange(QObject *Sender)
{
    Q_UNUSED(Sender)
    ShortTimeFormat = edShortTimeFmt->text();
}

void TfmImportWizard::edLongTimeFmtPropertiesChange(QObject *Sender)
{
    Q_UNUSED(Sender)
    LongTimeFormat = edLongTimeFmt->text();
}

// ---- Data Formats ------------------------------------------------------------------------

void TfmImportWizard::lstFormatFieldsChange(QObject *Sender)
{
    Q_UNUSED(Sender)
    QTreeWidgetItem *item = lstFormatFields->currentItem();
    // The list items lead to the format objects through FieldFormatOf. A null result, for an item
    // without a format, leaves the editors as they are.
    TZorbinFieldFormat *format = FieldFormatOf(item);
    // CurrentFormatItem remembers whose format the editors show, so a repeated call for the same
    // item does not fill them again. Code that deletes or replaces the list's items has to keep
    // this pointer in step.
    if (format && item != CurrentFormatItem) {
        CurrentFormatItem = item;
        // Every assignment below can raise a change signal that ends in StoreFieldFormat. Without
        // the flag the format would be written to while it is still being read, and the controls
        // would be enabled from a mix of the old field's values and the new one's.
        LoadingFieldFormat = true;
        edGeneratorValue->setValue(format->GeneratorValue);
        edGeneratorStep->setValue(format->GeneratorStep);
        edConstantValue->setText(format->ConstantValue);
        edNullValue->setText(format->NullValue);
        edDefaultValue->setText(format->DefaultValue);
        edLeftQuotation->setText(format->LeftQuote);
        edRightQuotation->setText(format->RightQuote);
        // The enumerators are used directly as combo box indexes, here and when the choice is
        // stored. The entries of the three boxes must therefore stay in the order of their
        // enumerations.
        cbQuotationAction->setCurrentIndex(int(format->QuoteAction));
        cbCharCase->setCurrentIndex(int(format->CharCase));
        cbCharSet->setCurrentIndex(int(format->CharSet));
        // Rows are added in the order of Replacements(), because editing and deleting use the row
        // number as the index into that collection. Sorting this list on screen would break the
        // match.
        lstReplacements->clear();
        const TZorbinReplacements &replacements = format->Replacements();
        for (int i = 0; i < replacements.Count(); ++i) {
            const TZorbinReplacement *r = replacements.Items(i);
            ShowReplacementItem(new QTreeWidgetItem(lstReplacements), r->TextToFind, r->ReplaceWith, r->IgnoreCase);
        }
        // Done once, after all the editors are filled, since StoreFieldFormat returns before its
        // own call to this method while the flag is set.
        ApplyFormatEnabling();
        LoadingFieldFormat = false;
    }
    // Runs even when nothing was loaded, so the buttons also follow a list that has lost its
    // current item.
    UpdateButtons();
}

// The common path for all editors on this page: the caller passes a function that copies one
// editor into the format, and this method decides whether and to which field it applies. Store is
// called before the return, so it may safely capture the wizard by pointer.
void TfmImportWizard::StoreFieldFormat(const std::function<void(TZorbinFieldFormat &)> &Store)
{
    if (LoadingFieldFormat)
        return;
    QTreeWidgetItem *item = lstFormatFields->currentItem();
    // The field must be selected as well as current. With a current but unselected row the value
    // is not stored anywhere, though the controls below are still enabled to suit what the editors
    // show.
    TZorbinFieldFormat *format = item && item->isSelected() ? FieldFormatOf(item) : nullptr;
    if (format)
        Store(*format);
    ApplyFormatEnabling();
}

// Keeps settings that exclude each other from being entered together, judging by what the editors
// hold and not by the stored format. With a step of 5, the constant, null and default values, the
// quotation and the combo boxes are off. With a step of 0 and the constant \"X\", the generator,
// null and default editors are off, while quotation, character case and character set stay open.
void TfmImportWizard::ApplyFormatEnabling()
{
    // The label is greyed with its control. It is looked up by object name, and one that is not
    // found is passed over without notice, so a misspelt name shows up just as a label that stays
    // enabled.
    auto enable = [this](QWidget *Control, const char *Label, bool On) {
        Control->setEnabled(On);
        if (auto *label = findChild<QLabel *>(QLatin1String(Label)))
            label->setEnabled(On);
    };
    // The step alone says whether a generator is in use: 0 means none, whatever stands in the
    // generator's start value.
    const bool noStep = edGeneratorStep->value() == 0;
    // The generator is offered while every other setting is at its neutral value. For the combo
    // boxes that is index 0 or -1, the latter being Qt's index for no choice.
    const bool generator = edConstantValue->text().isEmpty() && edNullValue->text().isEmpty() &&
                           edDefaultValue->text().isEmpty() && edLeftQuotation->text().isEmpty() &&
                           edRightQuotation->text().isEmpty() && cbQuotationAction->currentIndex() <= 0 &&
                           cbCharCase->currentIndex() <= 0 && cbCharSet->currentIndex() <= 0;
    enable(edGeneratorValue, "laGeneratorValue", generator);
    enable(edGeneratorStep, "laGeneratorStep", generator);
    // The constant's own text is not part of its condition. It thus stays editable while it is
    // filled in, and can be emptied to open the null and default values again.
    enable(edConstantValue, "laConstantValue",
           noStep && edNullValue->text().isEmpty() && edDefaultValue->text().isEmpty());
    // The null and default values share one condition and do not exclude each other, so a field
    // can have both. Either of them closes the constant, and the constant closes both.
    const bool defaults = noStep && edConstantValue->text().isEmpty();
    enable(edNullValue, "laNullValue", defaults);
    enable(edDefaultValue, "laDefaultValue", defaults);
    enable(edLeftQuotation, "laLeftQuotation", noStep);
    enable(edRightQuotation, "laRightQuotation", noStep);
    enable(cbQuotationAction, "laQuotationAction", noStep);
    enable(cbCharCase, "laCharCase", noStep);
    enable(cbCharSet, "laCharSet", noStep);
}

void TfmImportWizard::edGeneratorValueChange(QObject *Sender)
{
    Q_UNUSED(Sender)
    StoreFieldFormat([this](TZorbinFieldFormat &F) { F.GeneratorValue = edGeneratorValue->value(); });
}

// Going from 0 to another step, or back, switches most of the page, which happens through the
// ApplyFormatEnabling call at the end of StoreFieldFormat.
void TfmImportWizard::edGeneratorStepChange(QObject *Sender)
{
    Q_UNUSED(Sender)
    StoreFieldFormat([this](TZorbinFieldFormat &F) { F.GeneratorStep = edGeneratorStep->value(); });
}

void TfmImportWizard::edConstantValuePropertiesChange(QObject *Sender)
{
    Q_UNUSED(Sender)
    StoreFieldFormat([this](TZorbinFieldFormat &F) { F.ConstantValue = edConstantValue->text(); });
}

void TfmImportWizard::edNullValuePropertiesChange(QObject *Sender)
{
    Q_UNUSED(Sender)
    StoreFieldFormat([this](TZorbinFieldFormat &F) { F.NullValue = edNullValue->text(); });
}

void TfmImportWizard::edDefaultValuePropertiesChange(QObject *Sender)
{
    Q_UNUSED(Sender)
    StoreFieldFormat([this](TZorbinFieldFormat &F) { F.DefaultValue = edDefaultValue->text(); });
}

void TfmImportWizard::edLeftQuotationPropertiesChange(QObject *Sender)
{
    Q_UNUSED(Sender)
    StoreFieldFormat([this](TZorbinFieldFormat &F) { F.LeftQuote = edLeftQuotation->text(); });
}

void TfmImportWizard::edRightQuotationPropertiesChange(QObject *Sender)
{
    Q_UNUSED(Sender)
    StoreFieldFormat([this](TZorbinFieldFormat &F) { F.RightQuote = edRightQuotation->text(); });
}

// With nothing chosen the combo box reports -1, which qMax turns into 0, the first enumerator, so
// no value outside the enumeration is stored. The case and character set handlers do the same.
void TfmImportWizard::cbQuotationActionPropertiesChange(QObject *Sender)
{
    Q_UNUSED(Sender)
    StoreFieldFormat(
        [this](TZorbinFieldFormat &F) { F.QuoteAction = TQuoteAction(qMax(0, cbQuotationAction->currentIndex())); });
}

void TfmImportWizard::cbCharCasePropertiesChange(QObject *Sender)
{
    Q_UNUSED(Sender)
    StoreFieldFormat([this](TZorbinFieldFormat &F) { F.CharCase = TZorbinCharCase(qMax(0, cbCharCase->currentIndex())); });
}

void TfmImportWizard::cbCharSetPropertiesChange(QObject *Sender)
{
    Q_UNUSED(Sender)
    StoreFieldFormat([this](TZorbinFieldFormat &F) { F.CharSet = TZorbinCharSet(qMax(0, cbCharSet->currentIndex())); });
}

// Column 2 holds a translated word for display. The flag itself is kept in the TZorbinReplacement
// and must be read from there, not from the row.
void TfmImportWizard::ShowReplacementItem(QTreeWidgetItem *Item, const QString &Find, const QString &With,
                                          bool IgnoreCase)
{
    Item->setText(0, Find);
    Item->setText(1, With);
    Item->setText(2, IgnoreCase ? GetText(QStringLiteral("sIgnoreCaseYes"), QStringLiteral("Yes"))
                                : GetText(QStringLiteral("sIgnoreCaseNo"), QStringLiteral("No")));
}

void TfmImportWizard::buAddReplacementClick(QObject *Sender)
{
    Q_UNUSED(Sender)
    TZorbinFieldFormat *format = FieldFormatOf(lstFormatFields->currentItem());
    if (!format)
        return;
    QString find, with;
    bool ignoreCase = false;
    // A dialog that is given up returns false before anything has been touched, so neither the
    // format nor the list gets an empty entry.
    if (!EditReplacement(find, with, ignoreCase))
        return;
    TZorbinReplacement *r = format->Replacements().Add();
    r->TextToFind = find;
    r->ReplaceWith = with;
    r->IgnoreCase = ignoreCase;
    // The new row goes to the end of the list. Its position matters, as the edit and delete
    // handlers take it for the index of the entry in Replacements().
    auto *item = new QTreeWidgetItem(lstReplacements);
    ShowReplacementItem(item, find, with, ignoreCase);
    FocusItem(lstReplacements, item);
    UpdateButtons();
}

void TfmImportWizard::buEditReplacementClick(QObject *Sender)
{
    Q_UNUSED(Sender)
    TZorbinFieldFormat *format = FieldFormatOf(lstFormatFields->currentItem());
    QTreeWidgetItem *item = lstReplacements->currentItem();
    // The row number doubles as the index into the format's replacements. It is -1 without a
    // current row, and the range test below also covers a list that shows more rows than the
    // format has entries.
    const int index = item ? lstReplacements->indexOfTopLevelItem(item) : -1;
    if (!format || index < 0 || index >= format->Replacements().Count())
        return;
    TZorbinReplacement *r = format->Replacements().Items(index);
    // The dialog works on copies, so cancelling leaves the stored entry as it was. The entry and
    // its row are updated together afterwards.
    QString find = r->TextToFind, with = r->ReplaceWith;
    bool ignoreCase = r->IgnoreCase;
    if (!EditReplacement(find, with, ignoreCase))
        return;
    r->TextToFind = find;
    r->ReplaceWith = with;
    r->IgnoreCase = ignoreCase;
    ShowReplacementItem(item, find, with, ignoreCase);
    UpdateButtons();
}

void TfmImportWizard::buDeleteReplacementClick(QObject *Sender)
{
    Q_UNUSED(Sender)
    TZorbinFieldFormat *format = FieldFormatOf(lstFormatFields->currentItem());
    QTreeWidgetItem *item = lstReplacements->currentItem();
    const int index = item ? lstReplacements->indexOfTopLevelItem(item) : -1;
    if (!format || index < 0 || index >= format->Replacements().Count())
        return;
    // The entry goes first and its row second. Deleting the row can make another one current and
    // so run lstReplacementsChange, at which time the format should already be without the entry.
    // Removing both at the same position keeps the later rows and indexes matched.
    format->Replacements().Delete(index);
    // Deleting a QTreeWidgetItem also takes it out of its tree, so no separate removal is needed.
    delete item;
    UpdateButtons();
}

// The double click obeys the button's state, so the conditions under which a replacement can be
// edited are decided in one place, UpdateButtons.
void TfmImportWizard::lstReplacementsDblClick(QObject *Sender)
{
    if (buEditReplacement->isEnabled())
        buEditReplacementClick(Sender);
}

void TfmImportWizard::lstReplacementsChange(QObject *Sender)
{
    Q_UNUSED(Sender)
    UpdateButtons();
}

// Carries the wizard's formats over to the component that uses them. Entries of the component for
// fields that are not in the list are left alone, as the loop goes over the list and not over the
// target.
void TfmImportWizard::CopyFieldFormats(TZorbin2 *Component) const
{
    TZorbinFieldFormats &target = Component->FieldFormats();
    for (int i = 0; i < lstFormatFields->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = lstFormatFields->topLevelItem(i);
        const TZorbinFieldFormat *format = FieldFormatOf(item);
        if (!format)
            continue;
        // An existing entry is overwritten even by a default format, or a setting the user has
        // taken back would live on in the component. Where there is no entry, a default format is
        // skipped: with ten fields and one of them given a constant, an empty target ends up with
        // one entry.
        if (TZorbinFieldFormat *entry = target.Find(item->text(0)))
            entry->Assign(format);
        else if (!format->IsDefault())
            target.Add()->Assign(format);
    }
}

// ---- Import Options ----------------------------------------------------------------------

void TfmImportWizard::SetCommitRecCount(int Value)
{
    CommitRecCount = Value;
    // setValue() comes back here through edCommitRecCountChange, with the value the spin box
    // accepted. On that second pass the field and the box agree, so the calls end there.
    if (edCommitRecCount->value() != Value)
        edCommitRecCount->setValue(Value);
}

void TfmImportWizard::SetCommitAfterDone(bool Value)
{
    CommitAfterDone = Value;
    chCommitAfterDone->setChecked(Value);
}

void TfmImportWizard::SetImportRecCount(int Value)
{
    // A count of 0 stands for all records. Since edImportRecCountChange leads here too, typing 0
    // ticks the box and disables the edit, while 100 unticks it and leaves the edit open.
    ImportRecCount = Value;
    if (edImportRecCount->value() != Value)
        edImportRecCount->setValue(Value);
    chImportAllRecords->setChecked(Value == 0);
    // setChecked() does not send clicked, so the handler is called by hand to bring the edit and
    // its labels in line with the box.
    chImportAllRecordsClick(chImportAllRecords);
}

// Turning the error log off also turns off showing it. Turning it on again just makes the second
// box available and does not bring back its earlier tick.
void TfmImportWizard::SetEnableErrorLog(bool Value)
{
    EnableErrorLog = Value;
    chEnableErrorLog->setChecked(Value);
    if (!Value)
        SetShowErrorLog(false);
    chShowErrorLog->setEnabled(Value);
}

// Depends on EnableErrorLog, so when settings are loaded SetEnableErrorLog(true) has to come
// first. In the other order the request to show the log is dropped.
void TfmImportWizard::SetShowErrorLog(bool Value)
{
    // The error log is shown only when there is one.
    if (Value && !EnableErrorLog)
        Value = false;
    ShowErrorLog = Value;
    chShowErrorLog->setChecked(Value);
}

// The file name is greyed while the log is off but not cleared, so it is there again when the log
// is switched back on.
void TfmImportWizard::SetEnableSQLLog(bool Value)
{
    EnableSQLLog = Value;
    chEnableSQLLog->setChecked(Value);
    edSQLLogFileName->setEnabled(Value);
    laSQLLogFileName->setEnabled(Value);
}

void TfmImportWizard::SetSQLLogFileName(const QString &Value)
{
    SQLLogFileName = Value;
    // Comparing first spares the edit a needless setText(), which would move the cursor to the end
    // and clear the undo history.
    if (edSQLLogFileName->text() != Value)
        edSQLLogFileName->setText(Value);
}

void TfmImportWizard::SetImportMode(int Value)
{
    ImportMode = Value;
    if (rgImportMode->ItemIndex() != Value)
        rgImportMode->SetItemIndex(Value);
    // Called directly because no signal comes from the radio group when it already shows this
    // mode, and the note must then still be brought up to date.
    UpdateKeyColumnsNote();
}

void TfmImportWizard::SetAddType(int Value)
{
    AddType = Value;
    if (rgAddType->ItemIndex() != Value)
        rgAddType->SetItemIndex(Value);
}

void TfmImportWizard::edCommitRecCountChange(QObject *Sender)
{
    Q_UNUSED(Sender)
    SetCommitRecCount(edCommitRecCount->value());
}

void TfmImportWizard::chCommitAfterDoneClick(QObject *Sender)
{
    Q_UNUSED(Sender)
    SetCommitAfterDone(chCommitAfterDone->isChecked());
}

// Changes just what is enabled and leaves ImportRecCount alone, so a count of 100 is still there
// when the box is unticked. For the same reason the field by itself does not tell whether all
// records are wanted; the box has to be read as well.
void TfmImportWizard::chImportAllRecordsClick(QObject *Sender)
{
    Q_UNUSED(Sender)
    const bool some = !chImportAllRecords->isChecked();
    edImportRecCount->setEnabled(some);
    laImportFirst->setEnabled(some);
    laImportRecords->setEnabled(some);
}

void TfmImportWizard::edImportRecCountChange(QObject *Sender)
{
    Q_UNUSED(Sender)
    SetImportRecCount(edImportRecCount->value());
}

// Goes through the setter and does not write the field itself, so that unticking this box also
// clears and disables the one for showing the log.
void TfmImportWizard::chEnableErrorLogClick(QObject *Sender)
{
    Q_UNUSED(Sender)
    SetEnableErrorLog(chEnableErrorLog->isChecked());
}

void TfmImportWizard::chShowErrorLogClick(QObject *Sender)
{
    Q_UNUSED(Sender)
    SetShowErrorLog(chShowErrorLog->isChecked());
}

void TfmImportWizard::chEnableSQLLogClick(QObject *Sender)
{
    Q_UNUSED(Sender)
    SetEnableSQLLog(chEnableSQLLog->isChecked());
}

// Writes the field directly, since the text is already in the edit that sent the signal.
void TfmImportWizard::edSQLLogFileNamePropertiesChange(QObject *Sender)
{
    Q_UNUSED(Sender)
    SQLLogFileName = edSQLLogFileName->text();
}

void TfmImportWizard::edSQLLogFileNamePropertiesButtonClick(QObject *Sender)
{
    Q_UNUSED(Sender)
    const QString name = sdSQLLog.Execute(this, true);
    // An empty name means that no file was chosen, and the old one stays. Otherwise setText()
    // raises textChanged, whose handler stores the name in SQLLogFileName.
    if (!name.isEmpty())
        edSQLLogFileName->setText(name);
}

void TfmImportWizard::rgImportModeClick(QObject *Sender)
{
    Q_UNUSED(Sender)
    ImportMode = rgImportMode->ItemIndex();
    UpdateKeyColumnsNote();
}

void TfmImportWizard::rgAddTypeClick(QObject *Sender)
{
    Q_UNUSED(Sender)
    AddType = rgAddType->ItemIndex();
}

// ---- key columns -------------------------------------------------------------------------

void TfmImportWizard::FillKeyColumns(const QStringList &Names)
{
    lstAvailableColumns->clear();
    lstSelectedColumns->clear();
    if (!m_dataSet)
        return;
    // Names found in the data set keep the caller's order, which becomes the order of the key
    // columns, but are shown in the field's own spelling. Unknown names drop out. With the fields
    // ID, NAME and CITY, the names ID and GONE select ID and leave NAME and CITY available.
    QStringList chosen;
    for (const QString &name : Names)
        if (DbField *f = m_dataSet->FindField(name)) {
            new QTreeWidgetItem(lstSelectedColumns, {f->FieldName()});
            chosen << f->FieldName();
        }
    // The remaining fields follow in data set order. The comparison ignores case, so a column
    // cannot stand in both lists through a difference in spelling alone.
    for (int i = 0; i < m_dataSet->FieldCount(); ++i) {
        const QString name = m_dataSet->Field(i)->FieldName();
        if (!chosen.contains(name, Qt::CaseInsensitive))
            new QTreeWidgetItem(lstAvailableColumns, {name});
    }
    FocusFirst(lstAvailableColumns);
    FocusFirst(lstSelectedColumns);
    UpdateKeyColumnsNote();
}

// The note depends on the import mode and on whether Selected Columns is empty, so whatever
// changes either must call this. The mode handlers, FillKeyColumns and MoveKeyColumns do.
void TfmImportWizard::UpdateKeyColumnsNote()
{
    // Every mode but Insert All locates the rows already in the destination by these columns,
    // a table's own key or not.
    const QStringList modes = rgImportMode->Items();
    // The upper bound makes sure that the mode has a caption in the radio group, because the
    // message quotes it.
    const bool needed = int(ImportMode) > int(zimInsertAll) && int(ImportMode) < modes.size();
    const bool missing = needed && lstSelectedColumns->topLevelItemCount() == 0;
    if (missing)
        laKeyColumnsNote->setText(
            FormatMessage(GetText(QStringLiteral("sKeyColumnsNeeded"),
                                  QStringLiteral("The import mode \"%s\" finds the rows already in the table by key "
                                                 "columns: move at least one to Selected Columns.")),
                          {modes.value(int(ImportMode))}));
    laKeyColumnsNote->setVisible(missing);
}

void TfmImportWizard::UpdateTableKeyNote()
{
    // A server table without a key cannot name the rows that updating or deleting would change:
    // the import refuses those modes, so they are off, and the first page says why.
    QString database, table;
    // SourceTable fills this along with the two names. Only the table name is used afterwards, for
    // the message.
    std::vector<int> fields;
    // The cast gives null for other kinds of data set and when there is none. The table then does
    // not count as keyless, so the modes stay available and the note is hidden.
    auto *query = dynamic_cast<DbQueryDataSet *>(m_dataSet);
    // The order of the tests matters: the key is looked at only once the query is known to have a
    // source table, as a missing key says nothing otherwise.
    const bool keyless = query && query->SourceTable(&database, &table, &fields) && query->KeyFields().isEmpty();
    // Relies on the modes from zimUpdate to zimDeleteOrInsert being consecutive and equal to their
    // button indexes. The buttons are set in both directions, so changing from a keyless table to
    // one with a key turns them on again.
    for (int mode = zimUpdate; mode <= zimDeleteOrInsert; ++mode)
        if (QRadioButton *button = rgImportMode->Button(mode))
            button->setEnabled(!keyless);
    if (keyless)
        laTableKeyNote->setText(FormatMessage(
            GetText(QStringLiteral("sTableWithoutKey"),
                    QStringLiteral("Table %s has no primary key, nor a unique key of NOT NULL columns: the import "
                                   "modes Update, Update or Insert, Delete and Delete or Insert, which change the rows "
                                   "they find by such a key, are off. Insert All and Insert New add rows.")),
            {table}));
    laTableKeyNote->setVisible(keyless);
}

// Returns the columns from top to bottom, so the order the user has arranged by dragging is the
// order handed on.
QStringList TfmImportWizard::SelectedKeyColumns() const
{
    QStringList names;
    for (int i = 0; i < lstSelectedColumns->topLevelItemCount(); ++i)
        names << lstSelectedColumns->topLevelItem(i)->text(0);
    return names;
}

// Moves all or just the selected columns between the two lists. Index is the place for a single
// item, with -1 for the end. Buttons, double clicks and drops from one list to the other all come
// through here, so the note about missing key columns is kept current in one place.
void TfmImportWizard::MoveKeyColumns(QTreeWidget *From, QTreeWidget *To, bool All, int Index)
{
    QList<QTreeWidgetItem *> moved;
    {
        // Keeps both lists silent while items are in neither of them. The views still repaint, as
        // their models are separate objects that are not blocked. The block ends with the inner
        // scope, so the final FocusItem is signalled normally.
        const QSignalBlocker a(From), b(To);
        // Chosen before any is taken out: taking the selected item selects the next one.
        for (int i = From->topLevelItemCount() - 1; i >= 0; --i)
            if (All || From->topLevelItem(i)->isSelected())
                moved.prepend(From->topLevelItem(i));
        // takeTopLevelItem() hands over the item without deleting it. Until it is inserted into
        // To, the moved list holds the sole pointers to the items.
        for (QTreeWidgetItem *item : std::as_const(moved))
            From->takeTopLevelItem(From->indexOfTopLevelItem(item));
        // With nothing selected there is no last item to focus below and no change for the note,
        // so the method ends here.
        if (moved.isEmpty())
            return;
        // The index is cut to the length of the list: 5 in a list of three columns inserts at 3,
        // which is the end. Several items are appended in their former order, whatever Index says.
        if (moved.size() == 1 && Index >= 0)
            To->insertTopLevelItem(qMin(Index, To->topLevelItemCount()), moved.constFirst());
        else
            To->addTopLevelItems(moved);
        // Selects the row that has become current in the source list, so that pressing the same
        // button again moves the next column.
        if (QTreeWidgetItem *current = From->currentItem())
            current->setSelected(true);
    }
    FocusItem(To, moved.constLast());
    UpdateKeyColumnsNote();
}

void TfmImportWizard::buAllToRightClick(QObject *Sender)
{
    Q_UNUSED(Sender)
    MoveKeyColumns(lstAvailableColumns, lstSelectedColumns, true, -1);
}

void TfmImportWizard::buOneToRightClick(QObject *Sender)
{
    Q_UNUSED(Sender)
    MoveKeyColumns(lstAvailableColumns, lstSelectedColumns, false, -1);
}

void TfmImportWizard::buOneToLeftClick(QObject *Sender)
{
    Q_UNUSED(Sender)
    MoveKeyColumns(lstSelectedColumns, lstAvailableColumns, false, -1);
}

void TfmImportWizard::buAllToLeftClick(QObject *Sender)
{
    Q_UNUSED(Sender)
    MoveKeyColumns(lstSelectedColumns, lstAvailableColumns, true, -1);
}

void TfmImportWizard::lstAvailableColumnsDblClick(QObject *Sender)
{
    Q_UNUSED(Sender)
    MoveKeyColumns(lstAvailableColumns, lstSelectedColumns, false, -1);
}

void TfmImportWizard::lstSelectedColumnsDblClick(QObject *Sender)
{
    Q_UNUSED(Sender)
    MoveKeyColumns(lstSelectedColumns, lstAvailableColumns, false, -1);
}

// Accepts a drag from any tree widget, wherever the mouse is. The drop handler makes the narrower
// check that the source is one of the two column lists.
void TfmImportWizard::KeyColumnsDragOver(QWidget *Sender, QWidget *Source, int X, int Y, bool &Accept)
{
    Q_UNUSED(Sender)
    Q_UNUSED(X)
    Q_UNUSED(Y)
    Accept = qobject_cast<QTreeWidget *>(Source) != nullptr;
}

void TfmImportWizard::KeyColumnsDragDrop(QWidget *Sender, QWidget *Source, int X, int Y)
{
    auto *target = qobject_cast<QTreeWidget *>(Sender);
    auto *source = qobject_cast<QTreeWidget *>(Source);
    if (!target || !source)
        return;
    // The coordinates are relative to the list, while itemAt() expects them relative to its
    // viewport, which lies inside the frame and below any header. The result is null over empty
    // space.
    QTreeWidgetItem *under = target->itemAt(target->viewport()->mapFrom(target, QPoint(X, Y)));
    // A drop within one list changes the order of the columns. The number of rows stays the same,
    // so the note needs no update.
    if (source == target) {
        QTreeWidgetItem *selected = target->currentItem();
        if (!under || !selected || !selected->isSelected())
            return;
        const QSignalBlocker block(target);
        // Dropping an item on itself moves nothing. Taking it out first would leave no row to look
        // up as the target.
        if (under != selected) {
            // After the item under the mouse, counted once the dragged item is out.
            target->takeTopLevelItem(target->indexOfTopLevelItem(selected));
            // With A, B, C, D and A dropped on C, taking A out puts C at 1, and A goes in at 2: B,
            // C, A, D. An index of C read beforehand would be 2 and put A one place too far down,
            // after D.
            target->insertTopLevelItem(target->indexOfTopLevelItem(under) + 1, selected);
        }
        FocusItem(target, selected);
        return;
    }
    if (source != lstAvailableColumns && source != lstSelectedColumns)
        return;
    // A column from the other list goes below the row under the mouse, or to the end when dropped
    // on empty space. If several are selected, MoveKeyColumns appends them and the position is not
    // used.
    MoveKeyColumns(source, target, false, under ? target->indexOfTopLevelItem(under) + 1 : -1);
}
