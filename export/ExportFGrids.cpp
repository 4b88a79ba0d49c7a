// The captions grid and the user formats grid of the export wizard, with their in-place editors.

#include "export/ExportFPages.h"
#include "export/ZorbexSources.h"

#include "kit/SoGrids.h"
#include "platform/classes/DateTime.h"
#include "platform/classes/FloatFormat.h"
#include "platform/db/DbDataSet.h"
#include "platform/db/DbField.h"
#include "shell/LocalizedMessage.h"
#include "shell/OptClasses.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <climits>

using exportf::Named;

namespace {
using localized::msg;

// The alignment a data type gets before the user picks one. None is not a fourth choice:
// LayoutCaptionsGrid writes nothing into the align cell for it.
enum class TAlignKind { None, Left, Center, Right };

// Numbers, dates and times go right, texts and binary data left, booleans to the centre. A field
// of unknown type falls out of the switch and gives None.
TAlignKind DefaultAlign(DbFieldType Type)
{
    switch (Type) {
    case DbFieldType::String:
    case DbFieldType::Memo:
    case DbFieldType::Blob:
    case DbFieldType::Bytes:
        return TAlignKind::Left;
    case DbFieldType::Smallint:
    case DbFieldType::Word:
    case DbFieldType::Integer:
    case DbFieldType::Largeint:
    case DbFieldType::AutoInc:
    case DbFieldType::Float:
    case DbFieldType::BCD:
    case DbFieldType::Date:
    case DbFieldType::Time:
    case DbFieldType::DateTime:
        return TAlignKind::Right;
    case DbFieldType::Boolean:
        return TAlignKind::Center;
    case DbFieldType::Unknown:
        break;
    }
    return TAlignKind::None;
}

// The type text of the user formats grid, empty for a field that takes no user format.
QString FormatTypeText(DbFieldType Type)
{
    // The texts returned here also serve as keys. FillUserFormatsGrid stores them in column 1, and
    // FormatsOfType and UnreadableFormat compare that cell with the same literals, so they stay
    // untranslated and a change here must be made there too.
    switch (Type) {
    case DbFieldType::Smallint:
    case DbFieldType::Word:
    case DbFieldType::Integer:
    case DbFieldType::Largeint:
    case DbFieldType::AutoInc:
        return QStringLiteral("Integer");
    case DbFieldType::Float:
    case DbFieldType::BCD:
        return QStringLiteral("Float");
    case DbFieldType::Date:
    case DbFieldType::Time:
    case DbFieldType::DateTime:
        return QStringLiteral("Date/Time");
    default:
        break;
    }
    return QString();
}

// Keeps the data set's own field order. Without a data set the list is empty, which the two grid
// fillers turn into a single blank row rather than an error.
QList<DbField *> VisibleFields(DbDataSet *DataSet)
{
    QList<DbField *> fields;
    if (!DataSet)
        return fields;
    for (int i = 0; i < DataSet->FieldCount(); ++i)
        if (DbField *f = DataSet->Field(i); f && f->Visible())
            fields << f;
    return fields;
}

// The keypad modifier is not tested, so Enter on the numeric keypad still counts as unmodified and
// ends an edit just as Return does.
bool Unmodified(const QKeyEvent *Key)
{
    return !(Key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
}
} // namespace

// The formats page must be built first: this method installs the event filter on cbUserFormat and
// sets handlers on sgUserFormats, and it creates neither of them. The width and align editors are
// made once, kept hidden and moved over whichever cell is being edited.
void TExportPages::buildCaptions()
{
    tsCaptions = Named(new QWidget, "tsCaptions");
    auto *v = new QVBoxLayout(tsCaptions);
    chAllowCaptions = Named(new QCheckBox(tr("Allow captions"), tsCaptions), "chAllowCaptions");
    sgCaptions = Named(new TsohoStringGrid(tsCaptions), "sgCaptions");
    sgCaptions->SetColCount(2);
    sgCaptions->SetRowCount(2);
    sgCaptions->SetFixedCols(0);
    sgCaptions->SetFixedRows(1);
    sgCaptions->SetOptions(sgCaptions->Options() | goEditing);
    v->addWidget(chAllowCaptions);
    v->addWidget(sgCaptions, 1);
    bindCheck(chAllowCaptions, Settings.AllowCaptions);

    spnColumnWidth = Named(new QSpinBox(sgCaptions->viewport()), "spnColumnWidth");
    // A QSpinBox stops at 99 by default, so without this range setValue would turn a stored width
    // of 250 into 99 and leaving the editor would write that back.
    spnColumnWidth->setRange(0, INT_MAX);
    spnColumnWidth->hide();
    cbColumnAlign = Named(new QComboBox(sgCaptions->viewport()), "cbColumnAlign");
    cbColumnAlign->addItems({tr("Left"), tr("Center"), tr("Right")});
    cbColumnAlign->hide();
    for (QWidget *editor : {static_cast<QWidget *>(spnColumnWidth), static_cast<QWidget *>(cbColumnAlign),
                            static_cast<QWidget *>(cbUserFormat)})
        editor->installEventFilter(this);

    // The grid asks this before it moves to a cell, which is how the Allow captions setting locks
    // the caption column.
    sgCaptions->OnSelectCell = [this](QObject *, int ACol, int ARow, bool &CanSelect) {
        captionsSelectCell(ACol, ARow, CanSelect);
    };
    sgCaptions->OnGetEditText = [this](QObject *, int ACol, int ARow, QString &Value) {
        captionsGetEditText(ACol, ARow, Value);
    };
    // Name, type and sample are derived from the field, so only the format in column 2 can be
    // edited.
    sgUserFormats->OnCanEdit = [](QObject *, int ACol, int, bool &CanEdit) { CanEdit = ACol == 2; };
    sgUserFormats->OnGetEditText = [this](QObject *, int ACol, int ARow, QString &Value) {
        if (ACol != 2)
            return;
        // The list depends on the type in the edited row, so it is rebuilt for each edit. The
        // blank first entry lets the user go back to no format of their own.
        cbUserFormat->clear();
        cbUserFormat->addItem(QString());
        cbUserFormat->addItems(FormatsOfType(sgUserFormats->Cells(1, ARow)));
        // This has to follow the filling, because clearing and adding items changes the edit text
        // of the combo box. A format typed by hand, found nowhere in the list, is shown this way
        // too.
        cbUserFormat->setEditText(Value);
        // Kept for Escape: leaveFormat puts this text back when AcceptFormat has become false.
        m_oldFormat = Value;
        AcceptFormat = true;
        placeEditor(cbUserFormat, sgUserFormats, ACol, ARow, 1);
    };
}

// Only the pointer is kept, so the data set must outlive its use here. The captions grid is
// refilled at once; LayoutCaptionsGrid and FillUserFormatsGrid read the new data set when they are
// next called.
void TExportPages::BindDataSet(DbDataSet *DataSet)
{
    m_dataSet = DataSet;
    FillCaptionsGrid();
}

// Resets each caption to its field name, so captions typed before are lost. Column 0 is also the
// key by which LayoutCaptionsGrid finds the field again; the align and width cells of the rows are
// filled there.
void TExportPages::FillCaptionsGrid()
{
    const QList<DbField *> fields = VisibleFields(m_dataSet);
    // One heading row plus at least one data row: five fields give 6 rows, none gives 2.
    sgCaptions->SetRowCount(std::max<int>(int(fields.size()), 1) + 1);
    // With no visible field the loop below writes nothing, and row 1 would go on showing the field
    // of an earlier data set.
    for (int c = 0; c < sgCaptions->ColCount(); ++c)
        sgCaptions->SetCells(c, 1, QString());
    for (int i = 0; i < fields.size(); ++i) {
        sgCaptions->SetCells(0, i + 1, fields.at(i)->FieldName());
        sgCaptions->SetCells(1, i + 1, fields.at(i)->FieldName());
    }
}

// The column that holds widths for the chosen target, or -1 when it has none. Excel (0) has no
// align column, so its width sits in column 2; Word, RTF, PDF and text (2, 3, 5, 6) have align in
// column 2 and width in column 3.
int TExportPages::widthColumn() const
{
    switch (Settings.ExportType) {
    case 0:
        return 2;
    case 2:
    case 3:
    case 5:
    case 6:
        return 3;
    default:
        return -1;
    }
}

// The range covers Word, RTF, HTML, PDF and text. For these targets align is in column 2, HTML
// being the one that has it without a width column.
bool TExportPages::hasAlignColumn() const
{
    return Settings.ExportType >= 2 && Settings.ExportType <= 6;
}

// Shapes the grid for the chosen target, then fills the align and width cells from the fields'
// defaults. It reads the field names from column 0, so FillCaptionsGrid must have run before. Each
// call overwrites aligns and widths the user has edited, but leaves the captions in column 1
// alone.
void TExportPages::LayoutCaptionsGrid()
{
    const QString caption = msg("sExportCaptionTabSheetCaption", "Caption");
    const QString align = msg("sAlign", "Align");
    const QString width = msg("sWidth", "Width");
    const int target = Settings.ExportType;
    // A width in column 3 implies an align column in front of it, so this one test picks out the
    // four-column targets. Excel and HTML get three columns with different third headings, the
    // remaining targets just name and caption.
    if (widthColumn() == 3) {
        sgCaptions->SetColCount(4);
        const int widths[] = {156, 156, 60, 60};
        for (int c = 0; c < 4; ++c)
            sgCaptions->SetColWidths(c, widths[c]);
        sgCaptions->SetCells(2, 0, align);
        sgCaptions->SetCells(3, 0, width);
        m_captionsCaption = QStringList{caption, width, align}.join(QStringLiteral(" - "));
    } else if (target == 0 || target == 4) {
        sgCaptions->SetColCount(3);
        const int widths[] = {186, 186, 60};
        for (int c = 0; c < 3; ++c)
            sgCaptions->SetColWidths(c, widths[c]);
        const QString title = target == 0 ? width : align;
        sgCaptions->SetCells(2, 0, title);
        m_captionsCaption = caption + QStringLiteral(" - ") + title;
    } else {
        sgCaptions->SetColCount(2);
        sgCaptions->SetColWidths(0, 216);
        sgCaptions->SetColWidths(1, 216);
        m_captionsCaption = caption;
    }
    sgCaptions->SetCells(0, 0, msg("sExportCaptionGridFieldName", "Field Name"));
    sgCaptions->SetCells(1, 0, msg("sExportCaptionGridColumnCaption", "Column Caption"));
    tsCaptions->setWindowTitle(m_captionsCaption);

    // Headings and column widths do not need a data set, the defaults below do.
    if (!m_dataSet)
        return;
    const int widthCol = widthColumn();
    for (int row = 1; row < sgCaptions->RowCount(); ++row) {
        const DbField *field = m_dataSet->FindField(sgCaptions->Cells(0, row));
        // Skips the blank row that stands in when there are no fields, and any name the data set
        // does not know.
        if (!field || sgCaptions->Cells(0, row).isEmpty())
            continue;
        if (hasAlignColumn()) {
            switch (DefaultAlign(field->DataType())) {
            case TAlignKind::Left:
                sgCaptions->SetCells(2, row, msg("sLeft", "Left"));
                break;
            case TAlignKind::Center:
                sgCaptions->SetCells(2, row, msg("sCenter", "Center"));
                break;
            case TAlignKind::Right:
                sgCaptions->SetCells(2, row, msg("sRight", "Right"));
                break;
            case TAlignKind::None:
                break;
            }
        }
        // The test keeps -1 from being used as a column, as for HTML, which gets an align but no
        // width.
        if (widthCol >= 0)
            sgCaptions->SetCells(widthCol, row, QString::number(FieldTextWidth(field)));
    }
}

// Field names can never be selected, captions only while captions are allowed. For the align and
// width columns CanSelect stays as the grid passed it.
void TExportPages::captionsSelectCell(int ACol, int, bool &CanSelect)
{
    if (ACol == 0)
        CanSelect = false;
    else if (ACol == 1)
        CanSelect = Settings.AllowCaptions;
}

// Lays an editor over a cell. The height is the larger of the cell's and the editor's own: a cell
// 18 high with an editor that wants 24 gives 24, so the editor may cover part of the row below.
void TExportPages::placeEditor(QWidget *Editor, TsohoStringGrid *Grid, int ACol, int ARow, int Top)
{
    const QRect cell = Grid->CellRect(ACol, ARow);
    Editor->setGeometry(cell.left() + 1, cell.top() + Top, cell.width() + 2,
                        std::max(cell.height(), Editor->sizeHint().height()));
    // Shown before it is focused, since a hidden widget cannot take the focus at once. Losing that
    // focus later is what makes eventFilter store the value.
    Editor->show();
    Editor->raise();
    Editor->setFocus(Qt::OtherFocusReason);
}

// Opens the align or width editor in place of plain text editing. Column 2 is tested for align
// first; for Excel hasAlignColumn is false, so the same column falls through to the width. The
// caption column matches neither branch and no editor is placed.
void TExportPages::captionsGetEditText(int ACol, int ARow, QString &Value)
{
    if (ACol == 2 && hasAlignColumn()) {
        m_oldAlignIndex = cbColumnAlign->findText(Value);
        cbColumnAlign->setCurrentIndex(m_oldAlignIndex);
        // Each edit starts accepting: a previous Escape must not drop an edit left by the mouse.
        AcceptAlign = true;
        placeEditor(cbColumnAlign, sgCaptions, ACol, ARow, 0);
    } else if (ACol == widthColumn()) {
        bool ok = false;
        const int width = Value.toInt(&ok);
        // A cell without a readable number starts the spin box at 0.
        m_oldWidth = ok ? width : 0;
        spnColumnWidth->setValue(m_oldWidth);
        AcceptWidth = true;
        placeEditor(spnColumnWidth, sgCaptions, ACol, ARow, 0);
    }
}

// Called by eventFilter when the align box loses the focus. The text goes into the grid's current
// cell, so the selection must still be on the edited cell at that moment. After Escape the index
// remembered at the start is restored first, and the old text is written back.
void TExportPages::leaveAlign()
{
    if (!AcceptAlign)
        cbColumnAlign->setCurrentIndex(m_oldAlignIndex);
    sgCaptions->SetCells(sgCaptions->Col(), sgCaptions->Row(), cbColumnAlign->currentText());
    cbColumnAlign->hide();
    sgCaptions->setFocus(Qt::OtherFocusReason);
}

void TExportPages::leaveWidth()
{
    // Typed digits may not have reached the spin box's value yet; without this, value() could
    // return the number from before the typing.
    spnColumnWidth->interpretText();
    const int width = AcceptWidth ? spnColumnWidth->value() : m_oldWidth;
    sgCaptions->SetCells(sgCaptions->Col(), sgCaptions->Row(), QString::number(width));
    spnColumnWidth->hide();
    sgCaptions->setFocus(Qt::OtherFocusReason);
}

// Stores the format in column 2 of the current row, the only column of that grid that can be
// edited, and then checks all date formats again, so the refusal line appears or goes away as soon
// as the edit ends.
void TExportPages::leaveFormat()
{
    if (!AcceptFormat)
        cbUserFormat->setEditText(m_oldFormat);
    sgUserFormats->SetCells(2, sgUserFormats->Row(), cbUserFormat->currentText());
    cbUserFormat->hide();
    sgUserFormats->setFocus(Qt::OtherFocusReason);
    ShowFormatRefusal();
}

// ---- unreadable formats -------------------------------------------------------------------------

QString TExportPages::FormatRefusal(const QString &Format, const QString &What)
{
    if (Format.isEmpty())
        return QString();
    const QString letters = UnreadableFormatLetters(Format);
    if (!letters.isEmpty()) {
        // The letters are listed singly so that the sentence fits their number: "q" gives "the
        // letter q", "qx" gives "the letters q, x".
        QStringList each;
        for (QChar c : letters)
            each << QString(c);
        return FormatMessage(msg("sExportFormatLetters",
                                 "%s \"%s\" cannot be read: %s means nothing in a date or time format. Put text "
                                 "that is to be written as it stands in quotes ('text')."),
                             {What, Format,
                              each.size() == 1 ? FormatMessage(msg("sExportFormatLetter", "the letter %s"), {each.first()})
                                               : FormatMessage(msg("sExportFormatLettersList", "the letters %s"),
                                                               {each.join(QStringLiteral(", "))})});
    }
    // Only the first callback, which receives the date and time fields, sets the flag. A format
    // made of nothing but quoted text never reaches it and is refused, because every value would
    // come out the same.
    bool fields = false;
    WalkDateTimeFormat(
        Format, [&](QChar, int) { fields = true; }, [](char, const QString &) {}, [](const QString &) {});
    if (!fields)
        return FormatMessage(msg("sExportFormatNoField", "%s \"%s\" shows nothing of the value: it has no day, "
                                                          "month, year, hour, minute or second."),
                             {What, Format});
    return QString();
}

// Returns the first refusal, looking at the three edits before the grid rows. At most one of the
// outputs is set: Edit for a format of the page, Row for a field's own format. With an empty
// result Edit is nullptr and Row is -1.
QString TExportPages::UnreadableFormat(QLineEdit *&Edit, int &Row) const
{
    Edit = nullptr;
    Row = -1;
    const struct {
        QLineEdit *Edit;
        QString What;
    } fields[] = {{edDateFormat, msg("sExportTheDateFormat", "The date format")},
                  {edTimeFormat, msg("sExportTheTimeFormat", "The time format")},
                  {edDateTimeFormat, msg("sExportTheDateTimeFormat", "The date and time format")}};
    for (const auto &f : fields)
        if (const QString why = FormatRefusal(f.Edit->text(), f.What); !why.isEmpty()) {
            Edit = f.Edit;
            return why;
        }
    for (int row = 1; row < sgUserFormats->RowCount(); ++row) {
        // Number formats are not checked here; the rows are told apart by the type text that
        // FormatTypeText gave them.
        if (sgUserFormats->Cells(1, row) != QLatin1String("Date/Time"))
            continue;
        const QString what = FormatMessage(msg("sExportTheFieldFormat", "The format of the field \"%s\""),
                                           {sgUserFormats->Cells(0, row)});
        if (const QString why = FormatRefusal(sgUserFormats->Cells(2, row), what); !why.isEmpty()) {
            Row = row;
            return why;
        }
    }
    return QString();
}

// Shows the first refusal under the formats, or hides the label when there is none. The place of
// the bad format is not needed for that, so edit and row are dropped.
void TExportPages::ShowFormatRefusal()
{
    if (!laFormatRefusal)
        return;
    QLineEdit *edit = nullptr;
    int row = -1;
    const QString why = UnreadableFormat(edit, row);
    laFormatRefusal->setText(why);
    laFormatRefusal->setVisible(!why.isEmpty());
}

// Serves two kinds of widget: the samples of the preview and the three in-place editors. For an
// editor, Return and Escape only set the accept flag and move the focus to the grid; the FocusOut
// that follows does the storing. Leaving by mouse or Tab therefore takes the same path, with the
// flag still true from the start of the edit.
bool TExportPages::eventFilter(QObject *Watched, QEvent *Event)
{
    const bool isAlign = Watched == cbColumnAlign, isWidth = Watched == spnColumnWidth,
               isFormat = Watched == cbUserFormat;
    if (!isAlign && !isWidth && !isFormat) {
        // The preview's samples: hover marks a group, a click picks the sample's colour. The
        // click stops at the sample, so the panel beneath does not pick its own colour too.
        if (auto *w = qobject_cast<QWidget *>(Watched)) {
            switch (Event->type()) {
            case QEvent::Enter:
                previewHover(w, true);
                break;
            case QEvent::Leave:
                previewHover(w, false);
                break;
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
                return true;
            case QEvent::MouseButtonRelease:
                if (static_cast<QMouseEvent *>(Event)->button() == Qt::LeftButton)
                    previewClick(w);
                return true;
            default:
                break;
            }
        }
        return QObject::eventFilter(Watched, Event);
    }
    auto *editor = static_cast<QWidget *>(Watched);
    // A reference, so the key handling below sets the flag of the very editor that the matching
    // leave method reads.
    bool &accept = isAlign ? AcceptAlign : isWidth ? AcceptWidth : AcceptFormat;
    if (Event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(Event);
        // While a combo box shows its list, Return and Escape belong to the list and must not end
        // the edit. The isWidth test has to come first, since the spin box is no QComboBox and the
        // cast would be invalid.
        const bool dropped = !isWidth && static_cast<QComboBox *>(editor)->view()->isVisible();
        if (Unmodified(key) && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !dropped) {
            // Set before the focus moves: setFocus delivers FocusOut to the editor at once, and
            // the leave method reads the flag during that call.
            accept = true;
            (isFormat ? sgUserFormats : sgCaptions)->setFocus(Qt::OtherFocusReason);
            return true;
        }
        if (Unmodified(key) && key->key() == Qt::Key_Escape && !dropped) {
            // The same order as for Return. With the flag false the leave method writes the old
            // value back into the cell.
            accept = false;
            (isFormat ? sgUserFormats : sgCaptions)->setFocus(Qt::OtherFocusReason);
            return true;
        }
    } else if (Event->type() == QEvent::FocusOut && editor->isVisible() && !m_leaving) {
        // The drop-down list takes the focus while it is open; that is not leaving the editor.
        if (static_cast<QFocusEvent *>(Event)->reason() == Qt::PopupFocusReason)
            return false;
        // The leave methods hide the editor and move the focus, which can bring another FocusOut
        // while they run. The flag stops that one from storing the value a second time.
        m_leaving = true;
        if (isAlign)
            leaveAlign();
        else if (isWidth)
            leaveWidth();
        else
            leaveFormat();
        m_leaving = false;
    }
    // The editor still gets the event, so it can do its own work on losing the focus.
    return false;
}

// ---- user formats -------------------------------------------------------------------------------

QStringList TExportPages::FormatsOfType(const QString &TypeText) const
{
    auto &app = const_cast<TAppSettings &>(m_app);
    const TStringList *list = nullptr;
    if (TypeText == QLatin1String("Integer"))
        list = app.GetGridIntFormats();
    else if (TypeText == QLatin1String("Float") || TypeText == QLatin1String("Currency"))
        list = app.GetGridFloatFormats();
    else if (TypeText == QLatin1String("Date/Time"))
        list = app.GetGridDateFormats();
    QStringList out;
    if (list)
        for (int i = 0; i < list->Count(); ++i)
            out << list->Strings(i);
    return out;
}

// Placeholders show what an empty edit stands for without becoming its text, so the edits stay
// empty and no format counts as chosen. Exact replaces the display formats by a note that the
// value is written as it is.
void TExportPages::ShowFormatDefaults(bool Exact)
{
    const TExportFormatTexts display = DisplayFormats(m_app);
    const QString exact = msg("sExportExactValue", "(exact value)");
    const struct {
        QLineEdit *Edit;
        const QString &Display;
    } fields[] = {{edIntegerFormat, display.Integer}, {edFloatFormat, display.Float},
                  {edDateFormat, display.Date},       {edTimeFormat, display.Time},
                  {edDateTimeFormat, display.DateTime}, {edCurrencyFormat, display.Currency}};
    for (const auto &f : fields)
        f.Edit->setPlaceholderText(Exact ? exact : f.Display);
    edNullString->setPlaceholderText(Exact ? msg("sExportNullAsNothing", "(empty: NULL writes nothing)")
                                           : display.Null);
}

// Lists the visible fields that can take a format; texts, booleans and binary fields have an empty
// type text and are passed over. Formats entered before are blanked, and the samples use the
// program's display formats, not the user's.
void TExportPages::FillUserFormatsGrid()
{
    sgUserFormats->SetCells(0, 0, msg("sExportUserFormatGridFieldName", "Field Name"));
    sgUserFormats->SetCells(1, 0, msg("sExportUserFormatGridFieldType", "Field Type"));
    sgUserFormats->SetCells(2, 0, msg("sExportUserFormatGridFormat", "Format"));
    sgUserFormats->SetCells(3, 0, msg("sExportUserFormatGridSample", "Sample"));
    struct Row {
        QString Name, Type, Sample;
    };
    QList<Row> rows;
    for (DbField *field : VisibleFields(m_dataSet)) {
        const QString type = FormatTypeText(field->DataType());
        if (type == QLatin1String("Integer"))
            rows.append({field->FieldName(), type, FormatFloat(m_app.GetGridIntFormat(), 1234)});
        else if (type == QLatin1String("Float"))
            rows.append({field->FieldName(), type, FormatFloat(m_app.GetGridFloatFormat(), 1234.567)});
        else if (type == QLatin1String("Date/Time")) {
            // The sample shows what the field holds: a date without its time, a time without its date.
            const QString format = field->DataType() == DbFieldType::Date   ? m_app.GetGridDateFormat()
                                   : field->DataType() == DbFieldType::Time ? m_app.GetGridTimeFormat()
                                                                            : m_app.GetGridDateTimeFormat();
            rows.append({field->FieldName(), type, FormatDateTime(format, Now())});
        }
    }
    // The heading plus at least one row: three fields give 4 rows, none gives 2.
    sgUserFormats->SetRowCount(std::max<int>(int(rows.size()), 1) + 1);
    for (int i = 0; i < rows.size(); ++i) {
        sgUserFormats->SetCells(0, i + 1, rows.at(i).Name);
        sgUserFormats->SetCells(1, i + 1, rows.at(i).Type);
        sgUserFormats->SetCells(2, i + 1, QString());
        sgUserFormats->SetCells(3, i + 1, rows.at(i).Sample);
    }
    // Without a number or date field there is nothing to format, so the whole tab disappears.
    pcFormats->setTabVisible(pcFormats->indexOf(tsUserFormats), !rows.isEmpty());
    // The formats in the grid have just been emptied, so a refusal that named one of them must be
    // worked out again.
    ShowFormatRefusal();
}
