/*
 * Decides how each field of a data set is shown and edited in a grid, and does the drawing and
 * editing. GridColumnKind sorts a field into a kind, and the delegate looks the kind up in its
 * Columns list each time it paints a cell or makes an editor. Display formats and widths are set
 * on the fields, and FitGridColumns turns the widths into pixels, so ApplyFieldDisplayFormats has
 * to run before it to have effect. An edit goes from createEditor through setEditorData, which
 * keeps a snapshot on the editor, to setModelData, which writes to the model only when the editor
 * differs from that snapshot.
 */
#include "sql/DataGrid.h"

#include "model/MySQLDatabase.h"
#include "model/MySQLFields.h"
#include "platform/Exception.h"
#include "platform/classes/Graphics.h"
#include "platform/db/DbDataSet.h"
#include "platform/db/DbTableModel.h"
#include "shell/CommonFuncs.h"
#include "shell/LocalizedMessage.h"
#include "shell/OptClasses.h"

#include <QAbstractItemView>
#include <QStyleOptionHeader>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QToolTip>
#include <QValidator>
#include <QTimer>
#include <QMouseEvent>
#include <QCursor>

#include <mysql.h>

namespace {

// The property that keeps what an editor held when it was loaded from its cell.
constexpr char kLoadedValue[] = "loadedValue";

// Numbers are spun; a Boolean is a check box.
bool isSpinType(DbFieldType t)
{
    // GridColumnKind asks this before its switch, so a Boolean let through here would get a number
    // editor and never reach the Check case.
    return DbIsNumericFieldType(t) && t != DbFieldType::Boolean;
}

// Has a meaning only for types that passed isSpinType: everything except Float and BCD counts as
// whole, text types included.
bool isWholeType(DbFieldType t)
{
    return t != DbFieldType::Float && t != DbFieldType::BCD;
}

// A line edit for numbers; the property "whole" says whether it steps whole numbers.
QLineEdit *makeSpinEditor(QWidget *Parent, bool Whole)
{
    auto *e = new QLineEdit(Parent);
    // The delegate's eventFilter recognises the editor by this name; without it Up and Down no
    // longer step the number.
    e->setObjectName(QStringLiteral("SpinEditor"));
    e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    e->setProperty("whole", Whole);
    return e;
}

// What an editor holds, to tell whether the user changed it.
QVariant editorValue(const QWidget *Editor)
{
    // Takes in date and time editors too, as they are line edits. Their raw text is compared, not
    // the value read from it, so retyping the same date in another form counts as a change.
    if (auto *e = qobject_cast<const QLineEdit *>(Editor))
        return e->text();
    if (auto *e = qobject_cast<const QPlainTextEdit *>(Editor))
        return e->toPlainText();
    // No selection gives an invalid variant, which keeps it apart from a member that is an empty
    // string.
    if (auto *e = qobject_cast<const QComboBox *>(Editor))
        return e->currentIndex() < 0 ? QVariant() : QVariant(e->currentText());
    if (auto *e = qobject_cast<const QCheckBox *>(Editor))
        return int(e->checkState());
    // Any other editor is read through its Qt user property, the one the base delegate fills; a
    // widget without such a property has no value to compare.
    const QByteArray property = Editor->metaObject()->userProperty().name();
    return property.isEmpty() ? QVariant() : Editor->property(property.constData());
}

// Takes what can still become a value of the editor's type, and accepts a whole value or nothing.
class TServerDateTimeValidator : public QValidator
{
public:
    TServerDateTimeValidator(DbFieldType Type, QObject *Parent) : QValidator(Parent), m_type(Type) {}
    State validate(QString &Input, int &Pos) const override
    {
        Q_UNUSED(Pos);
        // Blank text passes, so a cell can be emptied while typing; where a value is required,
        // Refusal with ValueNeeded turns it down.
        if (Input.trimmed().isEmpty() || DbReadServerDateTime(Input, m_type))
            return Acceptable;
        // The longest usual form, "2024-01-31 12:34:56.123456", has 26 characters, so 32 leaves
        // room for stray blanks and still stops endless input.
        if (Input.size() > 32)
            return Invalid;
        // Invalid makes the line edit drop the keystroke, while Intermediate lets it stand: a
        // letter such as "x" cannot be typed, but "2024-" can, on the way to a whole date.
        for (QChar c : Input)
            if (!c.isDigit() && !QStringView(u"-/.: T").contains(c))
                return Invalid;
        return Intermediate;
    }

private:
    DbFieldType m_type;
};

} // namespace

TDateTimeCellEdit::TDateTimeCellEdit(DbFieldType Type, QWidget *Parent) : QLineEdit(Parent), m_type(Type)
{
    setObjectName(QStringLiteral("DateTimeEditor"));
    setValidator(new TServerDateTimeValidator(Type, this));
    // A time has no date to pick, so it gets no button; keyPressEvent and ShowCalendar make the
    // same exception, and updateEditorGeometry counts no button width for it.
    if (Type != DbFieldType::Time) {
        QAction *drop = addAction(QIcon::fromTheme(QStringLiteral("x-office-calendar"), style()->standardIcon(QStyle::SP_ArrowDown)),
                                  QLineEdit::TrailingPosition);
        drop->setObjectName(QStringLiteral("CalendarButton"));
        drop->setToolTip(QStringLiteral("Calendar (F4)"));
        connect(drop, &QAction::triggered, this, &TDateTimeCellEdit::ShowCalendar);
    }
}

// The value in the form DbReadServerDateTime writes, not the text as typed. Whether the reading
// succeeded is not reported, so setModelData asks hasAcceptableInput before it uses the result.
QString TDateTimeCellEdit::Value() const
{
    QString value;
    DbReadServerDateTime(text(), m_type, &value);
    return value;
}

// Gives the reason the present text cannot be taken, or an empty string when it can. The blank
// check must come first, because the validator accepts blank text and the second half would let it
// through.
QString TDateTimeCellEdit::Refusal(bool ValueNeeded) const
{
    if (ValueNeeded && text().trimmed().isEmpty()) {
        switch (m_type) {
        case DbFieldType::Date:
            return GetLocalizedMessage(QStringLiteral("sDateNeeded"),
                                       QStringLiteral("A date is needed here: type it as YYYY-MM-DD, or tick Null."));
        case DbFieldType::Time:
            return GetLocalizedMessage(QStringLiteral("sTimeNeeded"),
                                       QStringLiteral("A time is needed here: type it as hh:mm:ss (-838:59:59 to "
                                                      "838:59:59), or tick Null."));
        default:
            return GetLocalizedMessage(QStringLiteral("sDateTimeNeeded"),
                                       QStringLiteral("A date and time is needed here: type it as YYYY-MM-DD "
                                                      "hh:mm:ss, or tick Null."));
        }
    }
    if (hasAcceptableInput())
        return QString();
    switch (m_type) {
    case DbFieldType::Date:
        return FormatMessage(GetLocalizedMessage(QStringLiteral("sNotADate"),
                                                 QStringLiteral("\"%s\" is not a valid date. Type it as YYYY-MM-DD, "
                                                                "or press Esc to keep the value.")),
                             {text()});
    case DbFieldType::Time:
        return FormatMessage(GetLocalizedMessage(QStringLiteral("sNotATime"),
                                                 QStringLiteral("\"%s\" is not a valid time. Type it as hh:mm:ss "
                                                                "(-838:59:59 to 838:59:59), or press Esc to keep the "
                                                                "value.")),
                             {text()});
    default:
        return FormatMessage(GetLocalizedMessage(QStringLiteral("sNotADateTime"),
                                                 QStringLiteral("\"%s\" is not a valid date and time. Type it as "
                                                                "YYYY-MM-DD hh:mm:ss, or press Esc to keep the value.")),
                             {text()});
    }
}

void TDateTimeCellEdit::ShowRefusal(bool ValueNeeded)
{
    const QString why = Refusal(ValueNeeded);
    // Set even when there is no reason, so the tooltip of an earlier refusal goes away once the
    // text is right.
    setToolTip(why);
    if (!why.isEmpty())
        QToolTip::showText(mapToGlobal(QPoint(0, height())), why, this);
}

void TDateTimeCellEdit::keyPressEvent(QKeyEvent *Event)
{
    // F4 and Alt+Down open the calendar as they open a combo box; for a time both keys go on to
    // the line edit.
    if (m_type != DbFieldType::Time &&
        (Event->key() == Qt::Key_F4 || (Event->key() == Qt::Key_Down && (Event->modifiers() & Qt::AltModifier)))) {
        ShowCalendar();
        return;
    }
    QLineEdit::keyPressEvent(Event);
}

void TDateTimeCellEdit::ShowCalendar()
{
    if (m_type == DbFieldType::Time)
        return;
    // Made on first use and kept for the editor's life, so the filter and the signals are
    // connected once.
    if (!m_calendar) {
        // A child of the editor, so that the grid keeps the editor open while it has the focus.
        m_calendar = new QCalendarWidget(this);
        m_calendar->setObjectName(QStringLiteral("Calendar"));
        m_calendar->setWindowFlags(Qt::Popup);
        // These are the bounds MySQL documents for DATE and DATETIME values.
        m_calendar->setDateRange(QDate(1000, 1, 1), QDate(9999, 12, 31));
        // Lets eventFilter see the calendar hide, however it was closed.
        m_calendar->installEventFilter(this);
        // A mouse click sends clicked, while Enter or a double click sends activated; both are
        // needed for keyboard and mouse to pick a date.
        connect(m_calendar, &QCalendarWidget::clicked, this, &TDateTimeCellEdit::PickDate);
        connect(m_calendar, &QCalendarWidget::activated, this, &TDateTimeCellEdit::PickDate);
    }
    const QString value = Value();
    // The first ten characters are the date part: "2024-05-17 08:30:00" gives "2024-05-17". A
    // blank value or a zero date such as "0000-00-00" is no valid QDate, and the calendar then
    // opens on today.
    const QDate shown = QDate::fromString(value.left(10), QStringLiteral("yyyy-MM-dd"));
    m_calendar->setSelectedDate(shown.isValid() ? shown : QDate::currentDate());
    // The size must be settled before the pop-up is shown, because the placing below works with
    // its width and height.
    m_calendar->adjustSize();
    QPoint at = mapToGlobal(QPoint(0, height()));
    if (const QScreen *screen = this->screen()) {
        const QRect room = screen->availableGeometry();
        // Keeps the calendar on the screen: with room from 0 to 1919 and a width of 300, an editor
        // at 1800 gives 1619. The outer max wins when the calendar is wider than the screen, so
        // its left edge stays visible.
        at.setX(std::max(room.left(), std::min(at.x(), room.right() - m_calendar->width())));
        // Without room below the editor, the calendar goes above it, its bottom at the editor's
        // top edge.
        if (at.y() + m_calendar->height() > room.bottom())
            at.setY(mapToGlobal(QPoint(0, 0)).y() - m_calendar->height());
    }
    m_calendar->move(at);
    m_calendar->show();
    m_calendar->setFocus();
}

bool TDateTimeCellEdit::eventFilter(QObject *Watched, QEvent *Event)
{
    // Only watches: the event goes on to the base class, so the calendar hides as usual.
    if (Watched == m_calendar && Event->type() == QEvent::Hide)
        RefreshHoverAfterPopup();
    return QLineEdit::eventFilter(Watched, Event);
}

// Sends the widget under the mouse a move event, so that its hover state is right again without
// the user moving the mouse. The timer belongs to the application and not to the editor, so it
// still fires when the editor has been closed by then.
void RefreshHoverAfterPopup()
{
    // Once the pop-up is gone (and a press it passed on has arrived).
    QTimer::singleShot(0, qApp, [] {
        // Another pop-up may have opened meanwhile; what lies beneath it should not react to the
        // mouse.
        if (QApplication::activePopupWidget())
            return;
        const QPoint global = QCursor::pos();
        QWidget *under = QApplication::widgetAt(global);
        // There is no widget when the mouse is outside the application's windows.
        if (!under)
            return;
        // No button: a move with one held would drag what is under the mouse (a window's title).
        QMouseEvent move(QEvent::MouseMove, under->mapFromGlobal(QPointF(global)), QPointF(global), Qt::NoButton,
                         Qt::NoButton, QApplication::keyboardModifiers());
        QApplication::sendEvent(under, &move);
    });
}

void TDateTimeCellEdit::PickDate(const QDate &Date)
{
    // The time of a date-time stays as it was; a date-time without one starts at midnight.
    QString rest;
    // Must be read before setText replaces the text. For "2024-05-17 08:30:00", mid(10) gives "
    // 08:30:00" with its leading blank, so the new date can be put straight in front.
    if (m_type == DbFieldType::DateTime) {
        const QString value = Value();
        rest = value.isEmpty() ? QStringLiteral(" 00:00:00") : value.mid(10);
    }
    setText(Date.toString(QStringLiteral("yyyy-MM-dd")) + rest);
    // setText clears the modified flag and does not emit textEdited, so both are done by hand here
    // to make a picked date look like a typed one.
    setModified(true);
    if (m_calendar)
        m_calendar->hide();
    setFocus();
    emit textEdited(text());
}

// Splits an enum type's text into its members. For enum('S','it''s') the outer parentheses go
// first, leaving 'S','it''s', and the result is the two items S and it's. Text without parentheses
// is read as a bare list.
QStringList FillEnumItems(const QString &TypeText)
{
    QString s = TypeText.trimmed();
    const qsizetype open = s.indexOf(QLatin1Char('('));
    if (open >= 0)
        s = s.mid(open + 1);
    if (s.endsWith(QLatin1Char(')')))
        s.chop(1);
    QStringList items;
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n) {
        // Commas and blanks between members are skipped as a run, so an empty place between two
        // commas adds no item.
        while (i < n && (s[i].isSpace() || s[i] == QLatin1Char(',')))
            ++i;
        if (i >= n)
            break;
        if (s[i] != QLatin1Char('\'')) {
            // An unquoted member (not what the server writes): up to the next comma.
            qsizetype end = s.indexOf(QLatin1Char(','), i);
            if (end < 0)
                end = n;
            items << s.mid(i, end - i).trimmed();
            i = end;
            continue;
        }
        ++i;
        QString member;
        while (i < n) {
            const QChar c = s[i];
            if (c == QLatin1Char('\'')) {
                // Two quotes in a row stand for one quote inside the member; a single one ends it.
                // The look ahead has to come before the ending, or 'it''s' would break into two
                // members.
                if (i + 1 < n && s[i + 1] == QLatin1Char('\'')) {
                    member += c;
                    i += 2;
                    continue;
                }
                ++i;
                break;
            }
            // The character after a backslash is taken as it stands, so an escaped quote does not
            // end the member.
            if (c == QLatin1Char('\\') && i + 1 < n) {
                member += s[i + 1];
                i += 2;
                continue;
            }
            member += c;
            ++i;
        }
        // Reached for an empty member ('') as well, which is a value an ENUM may hold, and for a
        // last member whose closing quote is absent.
        items << member;
    }
    return items;
}

TMyFields *BrowsedTableFields(TMyDatabase *Database, const QString &TableName)
{
    // A result that belongs to no named table has no table fields; nullptr is an ordinary answer
    // that GridColumnKind accepts.
    if (!Database || TableName.isEmpty())
        return nullptr;
    try {
        // When the table is not found, GetTables runs before its fields are asked for.
        if (!Database->FindTable(TableName, false))
            Database->GetTables(true);
        return Database->GetTableFields(TableName, true);
    } catch (const std::exception &) {
        // Without the table's columns the fields are shown as plain text.
        return nullptr;
    }
}

// Numbers are told first, then the types the switch names. What is left, such as strings, can only
// be recognised as an enum through the table's own column, so without TableFields an ENUM column
// ends up Plain. EnumItems is written for an Enum only and otherwise keeps what it held.
TGridColumnKind GridColumnKind(const DbField *Field, const TMyFields *TableFields, QStringList *EnumItems)
{
    const DbFieldType t = Field->DataType();
    if (isSpinType(t))
        return TGridColumnKind::Spin;
    switch (t) {
    case DbFieldType::Boolean:
        return TGridColumnKind::Check;
    case DbFieldType::Date:
    case DbFieldType::DateTime:
        return TGridColumnKind::Date;
    case DbFieldType::Time:
        return TGridColumnKind::Time;
    case DbFieldType::Blob:
        return TGridColumnKind::Blob;
    case DbFieldType::Memo:
        return TGridColumnKind::Memo;
    default:
        break;
    }
    // The cast gives null both when the table has no column of that name, as with an alias, and
    // when the field found is not a TMyField.
    const auto *f = TableFields ? dynamic_cast<const TMyField *>(TableFields->FindByName(Field->FieldName())) : nullptr;
    if (f && f->FieldType() == MyTypes::myftEnum) {
        if (EnumItems)
            *EnumItems = FillEnumItems(f->GetNativeType());
        return TGridColumnKind::Enum;
    }
    return TGridColumnKind::Plain;
}

QString GridDisplayFormat(const DbField &Field, const TAppSettings &Settings)
{
    switch (Field.DataType()) {
    case DbFieldType::Float:
        // A DECIMAL (BCD) field keeps the server's exact text with its own scale: the float
        // format would pad or cut its decimals.
        return Settings.GetGridFloatFormat();
    case DbFieldType::Smallint:
    case DbFieldType::Word:
    case DbFieldType::Integer:
    case DbFieldType::AutoInc:
        // A year is shown as the server writes it ("0000" too), never as a quantity.
        return Field.Column().Type == MYSQL_TYPE_YEAR ? QString() : Settings.GetGridIntFormat();
    case DbFieldType::Date:
        return Settings.GetGridDateFormat();
    case DbFieldType::Time:
        return Settings.GetGridTimeFormat();
    case DbFieldType::DateTime:
        return Settings.GetGridDateTimeFormat();
    // An empty format is the answer for strings, Booleans, BCD, memos and BLOBs alike.
    default:
        return QString();
    }
}

// Widths set here are in characters; FitGridColumns multiplies them by the width of a "0". Types
// not named in the switch keep the format and width they have.
void ApplyFieldDisplayFormats(DbDataSet *DataSet, const TAppSettings &Settings)
{
    if (!DataSet)
        return;
    const int strWidth = Settings.GetStrFldsWidth();
    for (int i = 0; i < DataSet->FieldCount(); ++i) {
        DbField *f = DataSet->Field(i);
        // Limited while still 64 bits wide: a LONGTEXT size of 4294967295 would not fit an int,
        // and becomes 1048576 here.
        const int size = int(std::min<qint64>(f->Size(), 1 << 20));
        const QString format = GridDisplayFormat(*f, Settings);
        switch (f->DataType()) {
        case DbFieldType::Float:
            f->SetDisplayFormat(format);
            f->SetDisplayWidth(std::max(int(format.size()), size));
            break;
        case DbFieldType::Smallint:
        case DbFieldType::Word:
        case DbFieldType::Integer:
        case DbFieldType::AutoInc:
            // A year keeps the format and the width it already has.
            if (f->Column().Type == MYSQL_TYPE_YEAR)
                break;
            f->SetDisplayFormat(format);
            f->SetDisplayWidth(std::max(int(format.size()), 10));
            break;
        case DbFieldType::DateTime:
        case DbFieldType::Date:
        case DbFieldType::Time: {
            f->SetDisplayFormat(format);
            // Room for the fraction of seconds the column holds, which the display text adds.
            const unsigned decimals = f->Column().Decimals;
            // One place for the point and one for each digit: a DATETIME(3) adds 4, so a format of
            // 19 characters gets a width of 23. A Date adds nothing, nor do decimals outside 1 to
            // 6.
            const int fraction = f->DataType() != DbFieldType::Date && decimals >= 1 && decimals <= 6 ? int(decimals) + 1 : 0;
            f->SetDisplayWidth(std::max(int(format.size()) + fraction, 15));
            break;
        }
        case DbFieldType::String:
            // A setting of 0 means no width of the user's own, and only the cap of 150 holds: size
            // 255 gives 150. With a setting of 40, size 255 gives 40 and size 20 stays 20.
            if (strWidth == 0)
                f->SetDisplayWidth(size > 150 ? 150 : size);
            else
                f->SetDisplayWidth(size >= strWidth ? strWidth : size);
            break;
        default:
            break;
        }
    }
}

QString GridCellText(const DbField &Field)
{
    // A NULL BLOB is left to DisplayText, so the settings' text for NULL does not stand in its
    // cell.
    if (Field.IsNull() && Field.DataType() != DbFieldType::Blob)
        return AppSettings().GetNullText();
    return DbTableModel::DisplayText(Field);
}

QString GridCellText(const DbTableModel *Model, const QModelIndex &Index)
{
    const DbField *field = Model ? Model->FieldAt(Index.column()) : nullptr;
    const DbDataSet *data = Model ? Model->DataSet() : nullptr;
    // The index may be out of step with the data set, for instance after it closed, so it is
    // checked before any record is touched.
    if (!field || !data || !data->Active() || Index.row() < 0 || Index.row() >= data->RecordCount())
        return QString();
    try {
        // The field is read at the record this scope selects, so the text must be taken while the
        // scope lives.
        const DbRecordScope scope(*data, Index.row());
        return GridCellText(*field);
    } catch (const Exception &) {
        // paint calls this, and an exception must not travel through Qt's event handling; a cell
        // that cannot be read is drawn empty instead.
        return QString();
    }
}

// Sets each column's width from its header, the rows now in view and the field's display width.
// Rows outside the view are not measured, which keeps the cost independent of the size of the
// result.
void FitGridColumns(QTableView *View, DbTableModel *Model)
{
    if (!View || !Model)
        return;
    const QFontMetrics fm(View->font());
    // Measured in bold because the header draws the focused section so; a width for the normal
    // font could cut the title when the column gets the focus.
    QFont bold = View->horizontalHeader()->font();
    bold.setBold(true);
    const QFontMetrics hfm(bold);
    const int zero = fm.horizontalAdvance(QLatin1Char('0'));
    const int rows = Model->rowCount();
    int first = View->rowAt(0);
    if (first < 0)
        first = 0;
    // rowAt gives -1 when the rows end above the bottom of the view. The last row is then
    // estimated: a height of 300 with rows of 24 gives first + 12, but no more than the last row.
    // Without rows it becomes -1 and the measuring loop does not run.
    int last = View->rowAt(View->viewport()->height() - 1);
    if (last < 0)
        last = std::min(rows - 1, first + std::max(1, View->viewport()->height() / std::max(1, View->verticalHeader()->defaultSectionSize())));
    const int pad = 12;
    for (int c = 0; c < Model->columnCount(); ++c) {
        const DbField *f = Model->FieldAt(c);
        // For a display width of 15 and a "0" of 7 pixels this is 15 * 7 + 12 = 117. The limit of
        // 50 characters keeps a wide text field from claiming its whole length.
        const int minimum = std::min(f ? f->DisplayWidth() : 0, 50) * zero + pad;
        int w = hfm.horizontalAdvance(Model->headerData(c, Qt::Horizontal).toString()) + pad + 16;
        for (int r = first; r <= last && r < rows; ++r) {
            const QModelIndex idx = Model->index(r, c);
            w = std::max(w, fm.horizontalAdvance(idx.data(Qt::DisplayRole).toString().left(200)) + pad);
        }
        // A long text is cut rather than making one column wider than the screen.
        w = std::min(w, std::max(minimum, 400));
        // With a minimum of 117, a text needing 900 is cut to 400 and one needing 60 is widened to
        // 117. A minimum of 512 raises the cap to 512, so cap and minimum never contradict each
        // other.
        View->setColumnWidth(c, std::max(w, minimum));
    }
}

// ---- header -----------------------------------------------------------------------------------

TDataGridHeader::TDataGridHeader(QWidget *Parent) : QHeaderView(Qt::Horizontal, Parent)
{
    setSectionsClickable(true);
    setSortIndicatorShown(true);
    // Section -1 shows no sort mark until a column is sorted.
    setSortIndicator(-1, Qt::AscendingOrder);
    // The header view's own highlight follows the selected cells; here only the focused section is
    // marked, in paintSection.
    setHighlightSections(false);
}

void TDataGridHeader::SetFocusedSection(int Section)
{
    // Moving up and down within one column changes nothing here, so the header is not painted
    // again.
    if (Section == m_focused)
        return;
    m_focused = Section;
    viewport()->update();
}

void TDataGridHeader::paintSection(QPainter *Painter, const QRect &Rect, int LogicalIndex) const
{
    QFont f = font();
    // Set for each section, bold or not, so that the bold of the focused one does not carry over
    // to the next.
    f.setBold(LogicalIndex == m_focused);
    Painter->setFont(f);
    QHeaderView::paintSection(Painter, Rect, LogicalIndex);
}

void TDataGridHeader::initStyleOptionForIndex(QStyleOptionHeader *Option, int LogicalIndex) const
{
    // The base class fills in sortIndicator, so it has to run before the exchange below; the else
    // keeps the second exchange from undoing the first.
    QHeaderView::initStyleOptionForIndex(Option, LogicalIndex);
    // The header view hands an ascending sort to the style as "sort down", which the styles draw
    // pointing down; the mark points up for ascending, as the sort's tooltip says.
    if (Option->sortIndicator == QStyleOptionHeader::SortDown)
        Option->sortIndicator = QStyleOptionHeader::SortUp;
    else if (Option->sortIndicator == QStyleOptionHeader::SortUp)
        Option->sortIndicator = QStyleOptionHeader::SortDown;
}

// ---- cells ------------------------------------------------------------------------------------

TDataGridDelegate::TDataGridDelegate(QTableView *View, DbTableModel *Model)
    : QStyledItemDelegate(View), m_view(View), m_model(Model)
{
}

TGridColumnKind TDataGridDelegate::KindAt(int Column) const
{
    // A column with no entry in Columns is treated as Plain, so painting stays possible while the
    // list is shorter than the model's columns.
    return Column >= 0 && Column < Columns.size() ? Columns[Column].Kind : TGridColumnKind::Plain;
}

void TDataGridDelegate::paint(QPainter *Painter, const QStyleOptionViewItem &Option, const QModelIndex &Index) const
{
    QStyleOptionViewItem o = Option;
    initStyleOption(&o, Index);
    const TGridColumnKind kind = KindAt(Index.column());
    const bool isNull = Index.data(DbTableModel::NullRole).toBool();
    // Replaces the text that initStyleOption took from the model, so that NULL appears as the
    // settings say. HasDisplay is set as well, since without it the style would leave the text
    // out.
    o.text = GridCellText(m_model, Index);
    o.features |= QStyleOptionViewItem::HasDisplay;
    if (kind == TGridColumnKind::Blob) {
        // BLOB cells keep the view's own look.
        QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &o, Painter, m_view);
        return;
    }
    const TAppSettings &s = AppSettings();
    // The whole row of the current cell is painted as selected, not just the cell itself.
    const bool focusedRow = m_view->currentIndex().isValid() && m_view->currentIndex().row() == Index.row();
    const bool selected = (Option.state & QStyle::State_Selected) || focusedRow;
    if (selected) {
        const QColor back = ColorToQColor(s.GetRowColor(), o.palette);
        const QColor text = ColorToQColor(s.GetGridColor(), o.palette);
        o.backgroundBrush = back;
        // Both groups get the colours, so the row looks the same when the grid loses the focus.
        for (auto group : {QPalette::Active, QPalette::Inactive}) {
            o.palette.setColor(group, QPalette::Highlight, back);
            o.palette.setColor(group, QPalette::HighlightedText, text);
        }
        o.palette.setColor(QPalette::Text, text);
    } else {
        if (isNull)
            o.palette.setColor(QPalette::Text, ColorToQColor(s.GetNullColor(), o.palette));
        // Rows count from 0, so rows 0, 2 and 4, the first, third and fifth on screen, get the
        // stripe.
        if (s.GetStripyGrid() && (Index.row() + 1) % 2 == 1)
            o.backgroundBrush = ColorToQColor(s.GetStripyColor(), o.palette);
    }
    if (isNull) {
        // A NULL Boolean shows the text for NULL without a box, which keeps it apart from False.
        o.features &= ~QStyleOptionViewItem::HasCheckIndicator;
    } else if (kind == TGridColumnKind::Check) {
        o.features |= QStyleOptionViewItem::HasCheckIndicator;
        o.checkState = Index.data(DbTableModel::ValueRole).toBool() ? Qt::Checked : Qt::Unchecked;
        o.text.clear();
    }
    // Drawn by the style directly: the base delegate's paint would call initStyleOption again and
    // lose the text and colours set above.
    QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &o, Painter, m_view);
}

QWidget *TDataGridDelegate::createEditor(QWidget *Parent, const QStyleOptionViewItem &Option, const QModelIndex &Index) const
{
    const DbField *f = m_model->FieldAt(Index.column());
    switch (KindAt(Index.column())) {
    case TGridColumnKind::Blob:
        // Without an editor the view does not start an edit, so a BLOB is not changed in its cell.
        return nullptr;
    case TGridColumnKind::Spin:
        return makeSpinEditor(Parent, f && isWholeType(f->DataType()));
    case TGridColumnKind::Check:
        return new QCheckBox(Parent);
    case TGridColumnKind::Date:
        // Date and DateTime share one column kind, so the field's type decides whether the editor
        // keeps a time part.
        return new TDateTimeCellEdit(f && f->DataType() == DbFieldType::DateTime ? DbFieldType::DateTime : DbFieldType::Date, Parent);
    case TGridColumnKind::Time:
        return new TDateTimeCellEdit(DbFieldType::Time, Parent);
    case TGridColumnKind::Memo:
        return new QPlainTextEdit(Parent);
    case TGridColumnKind::Enum: {
        auto *e = new QComboBox(Parent);
        // The index is in range, because KindAt gives Enum only for a column that has an entry.
        e->addItems(Columns[Index.column()].Items);
        return e;
    }
    default:
        return QStyledItemDelegate::createEditor(Parent, Option, Index);
    }
}

void TDataGridDelegate::setEditorData(QWidget *Editor, const QModelIndex &Index) const
{
    // Editors start from the value in the server's form, and from nothing for NULL.
    const QString text = Index.data(Qt::EditRole).toString();
    if (auto *e = qobject_cast<QCheckBox *>(Editor)) {
        e->setChecked(Index.data(DbTableModel::ValueRole).toBool());
    } else if (auto *e = qobject_cast<QComboBox *>(Editor)) {
        // NULL or a text that is no member gives -1, which leaves the box without a selection
        // instead of on the first item.
        e->setCurrentIndex(e->findText(text));
    } else if (auto *e = qobject_cast<QPlainTextEdit *>(Editor)) {
        e->setPlainText(text);
    } else {
        QStyledItemDelegate::setEditorData(Editor, Index);
    }
    // Taken from the editor after loading and not from the cell, because an editor may alter what
    // it is given: a memo turns "\\r\\n" into "\\n", which would otherwise look like an edit by
    // the user.
    Editor->setProperty(kLoadedValue, editorValue(Editor));
}

void TDataGridDelegate::setModelData(QWidget *Editor, QAbstractItemModel *Model, const QModelIndex &Index) const
{
    // A cell the user did not change is not written: passing through it leaves the row alone, and
    // a new row's untouched columns stay out of its INSERT (NULL or the column's default).
    if (editorValue(Editor) == Editor->property(kLoadedValue))
        return;
    // Has to come before the last branch, since this editor is also a line edit and the base class
    // would write its raw text instead of Value().
    if (auto *e = qobject_cast<TDateTimeCellEdit *>(Editor)) {
        // What is not a whole value yet is not written.
        if (e->hasAcceptableInput())
            Model->setData(Index, e->Value(), Qt::EditRole);
    } else if (auto *e = qobject_cast<QCheckBox *>(Editor)) {
        Model->setData(Index, e->isChecked(), DbTableModel::ValueRole);
    } else if (auto *e = qobject_cast<QComboBox *>(Editor)) {
        if (e->currentIndex() >= 0)
            Model->setData(Index, e->currentText(), Qt::EditRole);
    } else if (auto *e = qobject_cast<QPlainTextEdit *>(Editor)) {
        Model->setData(Index, e->toPlainText(), Qt::EditRole);
    } else {
        QStyledItemDelegate::setModelData(Editor, Model, Index);
    }
}

void TDataGridDelegate::updateEditorGeometry(QWidget *Editor, const QStyleOptionViewItem &Option, const QModelIndex &Index) const
{
    if (qobject_cast<QPlainTextEdit *>(Editor)) {
        // A memo needs a few lines to be of use.
        QRect r = Option.rect;
        // A row of 20 pixels gives 80; one of 12 would give 48 and is raised to 60. The editor
        // then lies over the rows below.
        r.setHeight(std::max(r.height() * 4, 60));
        r.setWidth(std::max(r.width(), 200));
        Editor->setGeometry(r);
        return;
    }
    if (auto *e = qobject_cast<TDateTimeCellEdit *>(Editor)) {
        // Wide enough for a whole value of the column beside the calendar button, also where the
        // column shows a shorter date.
        QStyledItemDelegate::updateEditorGeometry(Editor, Option, Index);
        const DbField *f = m_model->FieldAt(Index.column());
        const int decimals = f && f->Column().Decimals >= 1 && f->Column().Decimals <= 6 ? int(f->Column().Decimals) : 0;
        // The time's pattern has a sign and three digits for the hours, as in -838:59:59.
        QString widest = e->Type() == DbFieldType::Date       ? QStringLiteral("0000-00-00")
                         : e->Type() == DbFieldType::DateTime ? QStringLiteral("0000-00-00 00:00:00")
                                                              : QStringLiteral("-000:00:00");
        if (decimals > 0 && e->Type() != DbFieldType::Date)
            widest += QLatin1Char('.') + QString(decimals, QLatin1Char('0'));
        const int button = e->Type() == DbFieldType::Time ? 0 : e->style()->pixelMetric(QStyle::PM_SmallIconSize) + 8;
        const int needed = e->fontMetrics().horizontalAdvance(widest) + button + 12;
        // Only ever widens; in a column that is wide enough the editor keeps the cell's width.
        if (e->width() < needed)
            e->resize(needed, e->height());
        return;
    }
    QStyledItemDelegate::updateEditorGeometry(Editor, Option, Index);
}

// Compares with the same snapshot as setModelData, so for a loaded value both agree on what an
// edit is. An editor that has no loaded value is reported as changed.
bool CellEditorChanged(const QWidget *Editor)
{
    const QVariant loaded = Editor->property(kLoadedValue);
    return !loaded.isValid() || editorValue(Editor) != loaded;
}

// Adds Delta to the number in the editor. Blank text counts as 0, so Up gives 1 and Down gives -1;
// text that is no number stays as it is.
void StepSpinText(QWidget *Editor, int Delta)
{
    auto *e = qobject_cast<QLineEdit *>(Editor);
    if (!e)
        return;
    const QString t = e->text().trimmed();
    if (e->property("whole").toBool()) {
        bool ok = false;
        const qint64 v = t.isEmpty() ? 0 : t.toLongLong(&ok);
        if (ok || t.isEmpty())
            e->setText(QString::number(v + Delta));
    } else {
        bool ok = false;
        const double v = t.isEmpty() ? 0 : t.toDouble(&ok);
        if (ok || t.isEmpty())
            e->setText(QString::number(v + Delta, 'g', 17));
    }
}

bool TDataGridDelegate::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Event->type() == QEvent::KeyPress) {
        // A date or time that cannot be taken keeps its editor open on the keys that end an
        // edit; the user is told why.
        const int key = static_cast<QKeyEvent *>(Event)->key();
        // Does not return: the key still goes to the base filter below, which leaves the editor
        // open as long as its text is not acceptable.
        if (auto *e = qobject_cast<TDateTimeCellEdit *>(Watched);
            e && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab || key == Qt::Key_Backtab))
            e->ShowRefusal();
    }
    if (Event->type() == QEvent::KeyPress && Watched->objectName() == QLatin1String("SpinEditor")) {
        auto *k = static_cast<QKeyEvent *>(Event);
        if (k->key() == Qt::Key_Up || k->key() == Qt::Key_Down) {
            const bool ctrl = k->modifiers() & Qt::ControlModifier;
            // With the setting on, only Ctrl with an arrow steps the number and a plain arrow goes
            // to the base filter; with it off, both step.
            if (ctrl || !AppSettings().GetUseCtrlInc()) {
                StepSpinText(static_cast<QWidget *>(Watched), k->key() == Qt::Key_Up ? 1 : -1);
                return true;
            }
        }
    }
    if (Event->type() == QEvent::KeyPress && qobject_cast<QPlainTextEdit *>(Watched)) {
        // A memo ends its edit with Tab and Enter as every other editor does, instead of typing a
        // tab or a line break; Ctrl+Enter types the line break.
        auto *k = static_cast<QKeyEvent *>(Event);
        auto *e = static_cast<QPlainTextEdit *>(Watched);
        if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
            // Committing comes first, because the view calls setModelData with this editor, which
            // must not be closed yet.
            emit commitData(e);
            // Shift+Tab usually arrives as Backtab, but a Tab with Shift held is also taken as a
            // step back.
            emit closeEditor(e, k->key() == Qt::Key_Tab && !(k->modifiers() & Qt::ShiftModifier) ? EditNextItem : EditPreviousItem);
            return true;
        }
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            if (k->modifiers() & Qt::ControlModifier) {
                e->insertPlainText(QStringLiteral("\n"));
            } else {
                emit commitData(e);
                emit closeEditor(e, SubmitModelCache);
            }
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(Watched, Event);
}
