/*
 * Asks the user for the values of a list of parameters, with one row for each: a name, a Null box
 * and an editor chosen by the field type. ShowInputParams sets Params before showing the dialog,
 * because FormShow builds the rows from it. The Null box refers to its editor through the "Editor"
 * property, and the editor refers to its parameter through "Tag". Editing a value unchecks its
 * box, and checking the box empties the editor. Closing with OK converts all rows and only then
 * writes them to the parameters.
 */
#include "sql/InputParamsF.h"

#include "kit/SoClass.h"
#include "kit/SohoBtns.h"
#include "kit/SohoCheckBox.h"
#include "kit/SohoEdit.h"
#include "kit/SohoMessageDlg.h"
#include "platform/Exception.h"
#include "platform/classes/Application.h"
#include "platform/classes/FloatFormat.h"
#include "platform/db/DbParams.h"
#include "shell/CommonFuncs.h"
#include "shell/LocalizedMessage.h"
#include "shell/OkCancelFr.h"
#include "shell/OptClasses.h"

#include <QLabel>
#include <QLocale>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

namespace {

QString nullCaption()
{
    return GetLocalizedMessage(QStringLiteral("sNull"), QStringLiteral("Null"));
}

QFont systemFont()
{
    return SystemFont(AppSettings());
}

// Decides which rows get the numeric editor. Types found neither here nor in isDateTimeType get a
// plain text editor.
bool isNumericType(DbFieldType t)
{
    switch (t) {
    case DbFieldType::Smallint:
    case DbFieldType::Integer:
    case DbFieldType::Word:
    case DbFieldType::Float:
    case DbFieldType::BCD:
    case DbFieldType::AutoInc:
    case DbFieldType::Largeint:
        return true;
    default:
        return false;
    }
}

bool isDateTimeType(DbFieldType t)
{
    return t == DbFieldType::Date || t == DbFieldType::Time || t == DbFieldType::DateTime;
}

// Being noreturn, it can end a function such as readDateTime that has no value to return.
[[noreturn]] void conversionError(const QString &Text, const char *Kind)
{
    throw EConvertError(QStringLiteral("'%1' is not a valid %2").arg(Text, QLatin1String(Kind)));
}

double readNumber(const QString &Text)
{
    bool error = false;
    const double v = StrToFloatChecked(Text.trimmed(), error);
    // Blank text is refused here, so an empty numeric editor without its Null box checked is an
    // error and not zero. Infinities and NaN are refused too.
    if (error || Text.trimmed().isEmpty() || !std::isfinite(v))
        conversionError(Text, "floating point value");
    return v;
}

// A number as the smallest exact kind: a whole number as an integer, else a float.
QVariant numberValue(double Value)
{
    // Below this limit a double holds each whole number exactly, so the conversion loses nothing:
    // 5.0 becomes the integer 5, while 2.5 stays a double.
    if (Value == std::trunc(Value) && std::fabs(Value) < 9.0e15)
        return QVariant(qint64(Value));
    return QVariant(Value);
}

QDateTime readDateTime(const QString &Text)
{
    const QString t = Text.trimmed();
    // fromString must match the whole text, so a text with hours and minutes but no seconds fails
    // the first format and matches the second. A date alone gives midnight.
    for (const QString &format : {QStringLiteral("yyyy-MM-dd HH:mm:ss"), QStringLiteral("yyyy-MM-dd HH:mm"),
                                  QStringLiteral("yyyy-MM-dd")}) {
        const QDateTime dt = QDateTime::fromString(t, format);
        if (dt.isValid())
            return dt;
    }
    // The short format of the user's locale is tried last, so the fixed formats win when both
    // would fit.
    const QDateTime local = QLocale().toDateTime(t, QLocale::ShortFormat);
    if (local.isValid())
        return local;
    conversionError(Text, "date and time");
}

// The value of one row for a parameter: converted to the kind of value the parameter holds, or,
// when it holds none, to the kind of its editor.
QVariant rowValue(const DbParam &P, QWidget *Editor)
{
    auto *frame = qobject_cast<TfrmDateTime *>(Editor);
    auto *edit = qobject_cast<TsohoEdit *>(Editor);
    // An editor of another kind gives an invalid QVariant.
    if (!frame && !edit)
        return QVariant();
    const bool numericRow = edit && edit->ValueKind() == vkFloat;
    // A date row is held both as a number and as text, because the value the parameter holds may
    // call for either one.
    const TDateTime moment = frame ? frame->GetDateTime() : 0;
    const QString text = frame ? ValueToDateTime(moment).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : edit->text();
    const QVariant current = P.Value();
    // A QVariant that is null but has a type is still valid, so such a parameter keeps its type.
    if (current.isValid()) {
        switch (current.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort: {
            const double v = frame ? moment : readNumber(text);
            // A fraction is refused and not rounded: 2.5 typed for an integer parameter raises an
            // error.
            if (v != std::trunc(v))
                conversionError(text, "integer value");
            return QVariant(qint64(v));
        }
        case QMetaType::Double:
        case QMetaType::Float:
            return QVariant(frame ? moment : readNumber(text));
        case QMetaType::Bool:
            // Any number except zero means true, so the user types 1 or 0 and not a word.
            return QVariant((frame ? moment : readNumber(text)) != 0);
        case QMetaType::QDate:
            return QVariant(frame ? ValueToDate(moment) : readDateTime(text).date());
        case QMetaType::QTime:
            return QVariant(frame ? ValueToTime(moment) : readDateTime(text).time());
        case QMetaType::QDateTime:
            return QVariant(frame ? ValueToDateTime(moment) : readDateTime(text));
        case QMetaType::QByteArray:
            return QVariant(text.toUtf8());
        default:
            if (current.canConvert<DbDecimal>() && current.userType() == qMetaTypeId<DbDecimal>()) {
                // Called only to refuse text that is not a number. The decimal itself is made from
                // the text, so its digits do not pass through a double.
                readNumber(text);
                return QVariant::fromValue(DbDecimal(text.trimmed()));
            }
            return QVariant(text);
        }
    }
    if (frame) {
        // The parameter holds no value to copy the type from, so the declared field type decides
        // which part of the moment is kept.
        switch (P.DataType()) {
        case DbFieldType::Date:
            return QVariant(ValueToDate(moment));
        case DbFieldType::Time:
            return QVariant(ValueToTime(moment));
        default:
            return QVariant(ValueToDateTime(moment));
        }
    }
    // The text editor leaves the value kind alone, so only rows made by AddNumericEditor are meant
    // to convert to a number here.
    if (numericRow)
        return numberValue(readNumber(text));
    return QVariant(text);
}

} // namespace

// ---- TfrmDateTime ---------------------------------------------------------------------------

TfrmDateTime::TfrmDateTime(QWidget *Parent) : QFrame(Parent)
{
    // Two edits of 93 pixels with a gap of one: 93 + 1 + 93 = 187.
    setFixedSize(187, 21);
    DateEdit = new TsohoEdit(this);
    DateEdit->setObjectName(QStringLiteral("DateEdit"));
    DateEdit->SetValueKind(vkDate);
    DateEdit->setGeometry(0, 0, 93, 21);
    DateEdit->setAlignment(Qt::AlignCenter);
    DateEdit->clear();
    TimeEdit = new TsohoEdit(this);
    TimeEdit->setObjectName(QStringLiteral("TimeEdit"));
    TimeEdit->SetValueKind(vkTime);
    TimeEdit->setGeometry(94, 0, 93, 21);
    TimeEdit->clear();
    connect(DateEdit, &QLineEdit::textChanged, this, [this] { DateEditChange(); });
    connect(TimeEdit, &QLineEdit::textChanged, this, [this] { DateEditChange(); });
}

// Reports the frame and not the edit that changed, because the Null box refers to the frame as its
// editor.
void TfrmDateTime::DateEditChange()
{
    if (!m_quiet && OnChange)
        OnChange(this);
}

TDateTime TfrmDateTime::GetDate() const
{
    return DatePart(DateEdit->AsDate());
}

TDateTime TfrmDateTime::GetDateTime() const
{
    return ComposeDateTime(GetDate(), TimePart(TimeEdit->AsTime()));
}

// The whole part of the value is the date and the rest is the time: 45000.75 gives day 45000 and
// 0.75, which is 18:00. Day 0 means that there is no date, so a value with only a time leaves the
// date edit empty. Unlike ClearValue, this does not silence OnChange.
void TfrmDateTime::SetDateTime(TDateTime Value)
{
    const TDateTime date = std::trunc(Value);
    if (date == 0)
        DateEdit->clear();
    else
        DateEdit->SetAsDate(date);
    TimeEdit->SetAsTime(Value - date);
}

void TfrmDateTime::ClearValue()
{
    // Without this the emptied edits would report a change, and EditControlChange would uncheck
    // the Null box that asked for the clearing. The flag gets its old value back when the method
    // ends.
    QScopedValueRollback<bool> quiet(m_quiet, true);
    DateEdit->clear();
    TimeEdit->clear();
}

// ---- TfmInputParams -------------------------------------------------------------------------

TfmInputParams::TfmInputParams(QWidget *Owner) : TBaseForm(Owner)
{
    setObjectName(QStringLiteral("fmInputParams"));
    setWindowTitle(QStringLiteral("Input Parameters "));
    SetBorderStyle(TFormBorderStyle::Dialog);
    SetPosition(poScreenCenter);
    setFixedSize(535, 346);
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSize(8);
    setFont(font);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    paClient = new QFrame(this);
    paClient->setObjectName(QStringLiteral("paClient"));
    paClient->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    layout->addWidget(paClient, 1);
    auto *clientLayout = new QVBoxLayout(paClient);
    clientLayout->setContentsMargins(1, 1, 1, 1);
    ScrollBox = new QScrollArea(paClient);
    ScrollBox->setObjectName(QStringLiteral("ScrollBox"));
    ScrollBox->setFrameShape(QFrame::NoFrame);
    // The scroll area leaves the size of m_rows alone; BuildParamRows sets it once the rows are
    // known.
    ScrollBox->setWidgetResizable(false);
    clientLayout->addWidget(ScrollBox);
    // Made without a parent, because setWidget below gives its ownership to the scroll area.
    m_rows = new QWidget;
    m_rows->setObjectName(QStringLiteral("ScrollBoxRows"));
    ScrollBox->setWidget(m_rows);

    paButtons = new QFrame(this);
    paButtons->setObjectName(QStringLiteral("paButtons"));
    paButtons->setFixedHeight(38);
    layout->addWidget(paButtons);
    frmButtons = new TOkCancelFrame(paButtons);
    frmButtons->setObjectName(QStringLiteral("frmButtons"));
    // 535 repeats the form's fixed width set above, so both must change together. The buttons end
    // 8 pixels before the right edge.
    frmButtons->move(535 - frmButtons->width() - 8, 6);
}

void TfmInputParams::InitHelpContext()
{
    SetHelpContext(this, 1240);
}

void TfmInputParams::FormShow()
{
    BuildParamRows();
}

int TfmInputParams::EditorLeft() const
{
    // Leaves room for the label and the Null box. With LabelWidth 60 and a caption of 24 pixels
    // the editor starts at 134, while the box runs from 70 to 124, which leaves 10 pixels between
    // them.
    return LabelWidth + 30 + fontMetrics().horizontalAdvance(nullCaption()) + 20;
}

void TfmInputParams::BuildParamRows()
{
    // Built once per dialog: showing it again keeps the rows and what was typed.
    if (!Params || !m_rows->children().isEmpty())
        return;
    NextTop = 7;
    LabelWidth = 0;
    // The font must be set before the names are measured, since LabelWidth comes from the form's
    // font metrics.
    setFont(systemFont());
    // All names are measured before any row is made, so that the editors of all rows start at the
    // same left edge.
    for (int i = 0; i < Params->Count(); ++i)
        LabelWidth = std::max(LabelWidth, fontMetrics().horizontalAdvance(Params->At(i).Name()));
    LabelWidth += 10;
    // The rows span the scroll box as it is laid out now (the form has its fixed size).
    if (layout())
        layout()->activate();
    // The width must be fixed before the rows are added, because the editors and separators take
    // their own width from it.
    m_rows->setFixedWidth(ScrollBox->viewport()->width());
    for (int i = 0; i < Params->Count(); ++i) {
        // Comes first in each row, because it sets RowHeight, which the editors and FinishEditor
        // use.
        AddParamLabel(i);
        const DbFieldType type = Params->At(i).DataType();
        if (isNumericType(type))
            AddNumericEditor(i);
        else if (isDateTimeType(type))
            AddDateTimeEditor(i);
        else
            AddTextEditor(i);
        AddSeparator();
    }
    // NextTop is now the bottom of the last row. This height gives the scroll area its range.
    m_rows->setFixedHeight(NextTop);
    // Made while the dialog is on screen: shown one by one.
    for (QWidget *w : m_rows->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        w->show();
    QFont f = font();
    f.setBold(false);
    setFont(f);
}

void TfmInputParams::AddParamLabel(int Index)
{
    auto *label = new QLabel(Params->At(Index).Name(), m_rows);
    label->setFont(systemFont());
    // Room for two lines of text plus 3 pixels, which is 29 for a font 13 pixels high.
    const int height = 2 * label->fontMetrics().height() + 3;
    label->setGeometry(5, NextTop + 4, LabelWidth, height);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setAutoFillBackground(true);
    RowHeight = height;
}

void TfmInputParams::AddSeparator()
{
    auto *bevel = new QFrame(m_rows);
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);
    bevel->setGeometry(0, NextTop + 2, m_rows->width() - 1, 4);
    // With a RowHeight of 29, a row that starts at 7 moves NextTop to 7 + 29 + 9 = 45 in
    // FinishEditor and to 51 here, where the next row starts.
    NextTop += 6;
}

// The common last step for the three kinds of editor. The editor must already hold its value,
// because the change handlers are attached at the end; attached earlier, filling it in would count
// as an edit by the user.
void TfmInputParams::FinishEditor(QWidget *Editor, int Index)
{
    Editor->setProperty("Tag", Index);
    Editor->setFont(systemFont());
    Editor->move(EditorLeft(), NextTop);
    // Must come before the handlers are attached, so that the first state of the box is set
    // without any reply from the editor.
    AddNullBox(Index, LabelWidth + 10, Editor, NextTop);
    if (auto *frame = qobject_cast<TfrmDateTime *>(Editor))
        frame->OnChange = [this](QObject *Sender) { EditControlChange(Sender); };
    else if (auto *edit = qobject_cast<QLineEdit *>(Editor))
        connect(edit, &QLineEdit::textChanged, this, [this, edit] { EditControlChange(edit); });
    NextTop += RowHeight + 9;
}

void TfmInputParams::AddNumericEditor(int Index)
{
    auto *edit = new TsohoEdit(m_rows);
    edit->setObjectName(QStringLiteral("edParam%1").arg(Index));
    edit->SetValueKind(vkFloat);
    edit->SetRightControl(true);
    edit->setFont(systemFont());
    const int left = EditorLeft();
    // The calculator button (square, 2 pixels off) stands beside the edit, inside the row.
    const int height = edit->sizeHint().height();
    // With a row width of 500, a left edge of 134 and a height of 21, this is 500 - 134 - 4 - 23 =
    // 339 pixels.
    edit->resize(m_rows->width() - left - 4 - (height + 2), height);
    const DbParam &p = Params->At(Index);
    if (!p.IsNull()) {
        bool ok = false;
        const double v = p.Value().toDouble(&ok);
        // A value that does not convert to a number is shown as its plain text, so the user can
        // see and correct it.
        edit->setText(ok ? FloatToStr(v) : p.Value().toString());
    } else {
        edit->clear();
    }
    FinishEditor(edit, Index);
}

void TfmInputParams::AddTextEditor(int Index)
{
    auto *edit = new TsohoEdit(m_rows);
    edit->setObjectName(QStringLiteral("edParam%1").arg(Index));
    edit->setFont(systemFont());
    const int left = EditorLeft();
    edit->resize(m_rows->width() - left - 4, RowHeight + 10);
    const DbParam &p = Params->At(Index);
    edit->setText(p.IsNull() ? QString() : p.Value().toString());
    FinishEditor(edit, Index);
}

void TfmInputParams::AddDateTimeEditor(int Index)
{
    auto *frame = new TfrmDateTime(m_rows);
    frame->setObjectName(QStringLiteral("dte%1").arg(Index));
    const DbParam &p = Params->At(Index);
    // A null parameter leaves both edits empty, as the frame's constructor made them.
    if (!p.IsNull()) {
        const QVariant v = p.Value();
        TDateTime value = 0;
        // The held value is converted by its own type and not by the field type; anything that is
        // not a date or time is read as a number of days.
        if (v.typeId() == QMetaType::QDate)
            value = DateToValue(v.toDate());
        else if (v.typeId() == QMetaType::QTime)
            value = TimeToValue(v.toTime());
        else if (v.typeId() == QMetaType::QDateTime)
            value = DateTimeToValue(v.toDateTime());
        else
            value = v.toDouble();
        frame->SetDateTime(value);
    }
    FinishEditor(frame, Index);
}

void TfmInputParams::AddNullBox(int Index, int Left, QWidget *Editor, int Top)
{
    Q_UNUSED(Index);
    auto *box = new TsohoCheckBox(m_rows);
    box->setObjectName(QStringLiteral("cbNull%1").arg(Index));
    box->SetCaption(nullCaption());
    box->setFont(systemFont());
    box->setGeometry(Left, Top, fontMetrics().horizontalAdvance(nullCaption()) + 30, 21);
    // The only link between a box and its editor. EditControlChange, CheckBoxChange and WriteBack
    // all depend on it.
    box->setProperty("Editor", QVariant::fromValue<QObject *>(Editor));
    box->OnChange = [this](TsohoCustomCheckBox *Sender) { CheckBoxChange(Sender); };
    box->SetChecked(Params->At(Index).IsNull());
}

// Sender is the object stored in the box's "Editor" property: the frame of a date row, or the edit
// of the other rows.
void TfmInputParams::EditControlChange(QObject *Sender)
{
    for (auto *box : m_rows->findChildren<TsohoCheckBox *>(Qt::FindDirectChildrenOnly)) {
        if (box->property("Editor").value<QObject *>() != Sender)
            continue;
        auto handler = std::move(box->OnChange);
        // The handler is taken out while the box is unchecked, so this change is not reported to
        // CheckBoxChange. A moved-from std::function has no specified state, hence the explicit
        // nullptr.
        box->OnChange = nullptr;
        box->SetChecked(false);
        box->OnChange = std::move(handler);
    }
}

void TfmInputParams::CheckBoxChange(QObject *Sender)
{
    auto *box = qobject_cast<TsohoCheckBox *>(Sender);
    // Unchecking needs no action: the editor stays empty until the user types something.
    if (!box || !box->Checked())
        return;
    QObject *editor = box->property("Editor").value<QObject *>();
    if (auto *frame = qobject_cast<TfrmDateTime *>(editor)) {
        frame->ClearValue();
    } else if (auto *edit = qobject_cast<QLineEdit *>(editor)) {
        // As with the quiet flag of the date frame, the clearing must not reach EditControlChange,
        // which would uncheck the box again.
        const QSignalBlocker quiet(edit);
        edit->clear();
    }
}

void TfmInputParams::WriteBack()
{
    if (!Params)
        return;
    // Every row is converted first, so that a value that does not convert changes nothing.
    std::vector<std::pair<int, QVariant>> values;
    // The boxes are walked and not the editors, since each row has exactly one box, whatever kind
    // of editor it uses.
    for (auto *box : m_rows->findChildren<TsohoCheckBox *>(Qt::FindDirectChildrenOnly)) {
        auto *editor = qobject_cast<QWidget *>(box->property("Editor").value<QObject *>());
        if (!editor)
            continue;
        const int index = editor->property("Tag").toInt();
        // Params is borrowed and can be changed by its owner, so an index outside its present
        // range is skipped.
        if (index < 0 || index >= Params->Count())
            continue;
        // A checked box gives an invalid QVariant, and the text of its editor is not read at all.
        values.emplace_back(index, box->Checked() ? QVariant() : rowValue(Params->At(index), editor));
    }
    for (const auto &[index, value] : values)
        Params->At(index).SetValue(value);
}

// Any result other than OK closes the dialog without touching the parameters. With OK, an
// Exception from WriteBack is shown and the dialog stays open with the typed texts in place.
void TfmInputParams::FormCloseQuery(bool &CanClose)
{
    CanClose = true;
    if (ModalResult() != mrOk)
        return;
    try {
        WriteBack();
    } catch (const Exception &e) {
        ShowErrorBox(e.Message());
        CanClose = false;
    }
}

bool ShowInputParams(DbParams &Params)
{
    // With nothing to ask for, no dialog is made and the answer is the same as for OK.
    if (Params.Count() == 0)
        return true;
    std::unique_ptr<TfmInputParams> form(CreateForm<TfmInputParams>(nullptr));
    // The dialog keeps only a pointer and writes through it while closing, so the list must live
    // until ShowModal returns.
    form->Params = &Params;
    return form->ShowModal() == mrOk;
}
