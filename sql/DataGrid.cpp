#include "sql/DataGrid.h"

#include "model/MySQLDatabase.h"
#include "model/MySQLFields.h"
#include "platform/classes/Graphics.h"
#include "platform/db/DbDataSet.h"
#include "platform/db/DbTableModel.h"
#include "shell/CommonFuncs.h"
#include "shell/OptClasses.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTableView>
#include <QTimeEdit>

namespace {

constexpr char kDateFormat[] = "yyyy-MM-dd";
constexpr char kTimeFormat[] = "HH:mm:ss";
constexpr char kDateTimeFormat[] = "yyyy-MM-dd HH:mm:ss";

// Numbers are spun; a Boolean is a check box.
bool isSpinType(DbFieldType t)
{
    return DbIsNumericFieldType(t) && t != DbFieldType::Boolean;
}

// See AcceptTypedSeparators: remembers whether the last key was a digit and in which section it
// was typed, so that a separator right after an automatic move to the next section is dropped.
class TypedSeparatorFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        auto *e = qobject_cast<QDateTimeEdit *>(Watched);
        if (!e)
            return false;
        if (Event->type() == QEvent::MouseButtonPress || Event->type() == QEvent::FocusIn) {
            m_lastWasDigit = false;
            return false;
        }
        if (Event->type() != QEvent::KeyPress)
            return false;
        const QString t = static_cast<QKeyEvent *>(Event)->text();
        const int section = e->currentSectionIndex();
        const bool moved = m_lastWasDigit && section != m_digitSection;
        m_lastWasDigit = t.size() == 1 && t.at(0).isDigit();
        m_digitSection = section;
        return moved && t.size() == 1 && !t.at(0).isLetterOrNumber() && t.at(0).isPrint();
    }

private:
    bool m_lastWasDigit = false;
    int m_digitSection = -1;
};

bool isWholeType(DbFieldType t)
{
    return t != DbFieldType::Float && t != DbFieldType::BCD;
}

// A line edit for numbers; the property "whole" says whether it steps whole numbers.
QLineEdit *makeSpinEditor(QWidget *Parent, bool Whole)
{
    auto *e = new QLineEdit(Parent);
    e->setObjectName(QStringLiteral("SpinEditor"));
    e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    e->setProperty("whole", Whole);
    return e;
}

} // namespace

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
                if (i + 1 < n && s[i + 1] == QLatin1Char('\'')) {
                    member += c;
                    i += 2;
                    continue;
                }
                ++i;
                break;
            }
            if (c == QLatin1Char('\\') && i + 1 < n) {
                member += s[i + 1];
                i += 2;
                continue;
            }
            member += c;
            ++i;
        }
        items << member;
    }
    return items;
}

TMyFields *BrowsedTableFields(TMyDatabase *Database, const QString &TableName)
{
    if (!Database || TableName.isEmpty())
        return nullptr;
    try {
        if (!Database->FindTable(TableName, false))
            Database->GetTables(true);
        return Database->GetTableFields(TableName, true);
    } catch (const std::exception &) {
        // Without the table's columns the fields are shown as plain text.
        return nullptr;
    }
}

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
    const auto *f = TableFields ? dynamic_cast<const TMyField *>(TableFields->FindByName(Field->FieldName())) : nullptr;
    if (f && f->FieldType() == MyTypes::myftEnum) {
        if (EnumItems)
            *EnumItems = FillEnumItems(f->GetNativeType());
        return TGridColumnKind::Enum;
    }
    return TGridColumnKind::Plain;
}

void ApplyFieldDisplayFormats(DbDataSet *DataSet, const TAppSettings &Settings)
{
    if (!DataSet)
        return;
    const QString floatFormat = Settings.GetGridFloatFormat();
    const QString intFormat = Settings.GetGridIntFormat();
    const int strWidth = Settings.GetStrFldsWidth();
    for (int i = 0; i < DataSet->FieldCount(); ++i) {
        DbField *f = DataSet->Field(i);
        const int size = int(std::min<qint64>(f->Size(), 1 << 20));
        switch (f->DataType()) {
        case DbFieldType::Float:
            // A DECIMAL (BCD) field keeps the server's exact text with its own scale: the float
            // format would round it through a double and pad or cut its decimals.
            f->SetDisplayFormat(floatFormat);
            f->SetDisplayWidth(std::max(int(floatFormat.size()), size));
            break;
        case DbFieldType::Smallint:
        case DbFieldType::Word:
        case DbFieldType::Integer:
        case DbFieldType::AutoInc:
            f->SetDisplayFormat(intFormat);
            f->SetDisplayWidth(std::max(int(intFormat.size()), 10));
            break;
        case DbFieldType::DateTime:
        case DbFieldType::Date:
        case DbFieldType::Time: {
            const QString fmt = f->DataType() == DbFieldType::Date   ? Settings.GetGridDateFormat()
                                : f->DataType() == DbFieldType::Time ? Settings.GetGridTimeFormat()
                                                                     : Settings.GetGridDateTimeFormat();
            f->SetDisplayFormat(fmt);
            f->SetDisplayWidth(std::max(int(fmt.size()), 15));
            break;
        }
        case DbFieldType::String:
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

void FitGridColumns(QTableView *View, DbTableModel *Model)
{
    if (!View || !Model)
        return;
    const QFontMetrics fm(View->font());
    QFont bold = View->horizontalHeader()->font();
    bold.setBold(true);
    const QFontMetrics hfm(bold);
    const int zero = fm.horizontalAdvance(QLatin1Char('0'));
    const int rows = Model->rowCount();
    int first = View->rowAt(0);
    if (first < 0)
        first = 0;
    int last = View->rowAt(View->viewport()->height() - 1);
    if (last < 0)
        last = std::min(rows - 1, first + std::max(1, View->viewport()->height() / std::max(1, View->verticalHeader()->defaultSectionSize())));
    const int pad = 12;
    for (int c = 0; c < Model->columnCount(); ++c) {
        const DbField *f = Model->FieldAt(c);
        const int minimum = std::min(f ? f->DisplayWidth() : 0, 50) * zero + pad;
        int w = hfm.horizontalAdvance(Model->headerData(c, Qt::Horizontal).toString()) + pad + 16;
        for (int r = first; r <= last && r < rows; ++r) {
            const QModelIndex idx = Model->index(r, c);
            w = std::max(w, fm.horizontalAdvance(idx.data(Qt::DisplayRole).toString().left(200)) + pad);
        }
        // A long text is cut rather than making one column wider than the screen.
        w = std::min(w, std::max(minimum, 400));
        View->setColumnWidth(c, std::max(w, minimum));
    }
}

// ---- header -----------------------------------------------------------------------------------

TDataGridHeader::TDataGridHeader(QWidget *Parent) : QHeaderView(Qt::Horizontal, Parent)
{
    setSectionsClickable(true);
    setSortIndicatorShown(true);
    setSortIndicator(-1, Qt::AscendingOrder);
    setHighlightSections(false);
}

void TDataGridHeader::SetFocusedSection(int Section)
{
    if (Section == m_focused)
        return;
    m_focused = Section;
    viewport()->update();
}

void TDataGridHeader::paintSection(QPainter *Painter, const QRect &Rect, int LogicalIndex) const
{
    QFont f = font();
    f.setBold(LogicalIndex == m_focused);
    Painter->setFont(f);
    QHeaderView::paintSection(Painter, Rect, LogicalIndex);
}

// ---- cells ------------------------------------------------------------------------------------

TDataGridDelegate::TDataGridDelegate(QTableView *View, DbTableModel *Model)
    : QStyledItemDelegate(View), m_view(View), m_model(Model)
{
}

TGridColumnKind TDataGridDelegate::KindAt(int Column) const
{
    return Column >= 0 && Column < Columns.size() ? Columns[Column].Kind : TGridColumnKind::Plain;
}

void TDataGridDelegate::paint(QPainter *Painter, const QStyleOptionViewItem &Option, const QModelIndex &Index) const
{
    QStyleOptionViewItem o = Option;
    initStyleOption(&o, Index);
    const TGridColumnKind kind = KindAt(Index.column());
    const bool isNull = Index.data(DbTableModel::NullRole).toBool();
    if (kind == TGridColumnKind::Blob) {
        // BLOB cells keep the view's own look and name their content.
        o.text = isNull ? QString() : QStringLiteral("(BLOB)");
        o.features |= QStyleOptionViewItem::HasDisplay;
        QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &o, Painter, m_view);
        return;
    }
    const TAppSettings &s = AppSettings();
    const bool focusedRow = m_view->currentIndex().isValid() && m_view->currentIndex().row() == Index.row();
    const bool selected = (Option.state & QStyle::State_Selected) || focusedRow;
    if (selected) {
        const QColor back = ColorToQColor(s.GetRowColor(), o.palette);
        const QColor text = ColorToQColor(s.GetGridColor(), o.palette);
        o.backgroundBrush = back;
        for (auto group : {QPalette::Active, QPalette::Inactive}) {
            o.palette.setColor(group, QPalette::Highlight, back);
            o.palette.setColor(group, QPalette::HighlightedText, text);
        }
        o.palette.setColor(QPalette::Text, text);
    } else {
        if (isNull)
            o.palette.setColor(QPalette::Text, ColorToQColor(s.GetNullColor(), o.palette));
        if (s.GetStripyGrid() && (Index.row() + 1) % 2 == 1)
            o.backgroundBrush = ColorToQColor(s.GetStripyColor(), o.palette);
    }
    if (isNull) {
        o.text = s.GetNullText();
        o.features |= QStyleOptionViewItem::HasDisplay;
        o.features &= ~QStyleOptionViewItem::HasCheckIndicator;
    } else if (kind == TGridColumnKind::Check) {
        o.features |= QStyleOptionViewItem::HasCheckIndicator;
        o.checkState = Index.data(DbTableModel::ValueRole).toBool() ? Qt::Checked : Qt::Unchecked;
        o.text.clear();
    }
    QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &o, Painter, m_view);
}

QWidget *TDataGridDelegate::createEditor(QWidget *Parent, const QStyleOptionViewItem &Option, const QModelIndex &Index) const
{
    const DbField *f = m_model->FieldAt(Index.column());
    switch (KindAt(Index.column())) {
    case TGridColumnKind::Blob:
        return nullptr;
    case TGridColumnKind::Spin:
        return makeSpinEditor(Parent, f && isWholeType(f->DataType()));
    case TGridColumnKind::Check:
        return new QCheckBox(Parent);
    case TGridColumnKind::Date:
        if (f && f->DataType() == DbFieldType::DateTime) {
            auto *e = new QDateTimeEdit(Parent);
            e->setDisplayFormat(QLatin1String(kDateTimeFormat));
            e->setCalendarPopup(true);
            AcceptTypedSeparators(e);
            return e;
        } else {
            auto *e = new QDateEdit(Parent);
            e->setDisplayFormat(QLatin1String(kDateFormat));
            e->setCalendarPopup(true);
            AcceptTypedSeparators(e);
            return e;
        }
    case TGridColumnKind::Time: {
        auto *e = new QTimeEdit(Parent);
        e->setDisplayFormat(QLatin1String(kTimeFormat));
        AcceptTypedSeparators(e);
        return e;
    }
    case TGridColumnKind::Memo:
        return new QPlainTextEdit(Parent);
    case TGridColumnKind::Enum: {
        auto *e = new QComboBox(Parent);
        e->addItems(Columns[Index.column()].Items);
        return e;
    }
    default:
        return QStyledItemDelegate::createEditor(Parent, Option, Index);
    }
}

void TDataGridDelegate::setEditorData(QWidget *Editor, const QModelIndex &Index) const
{
    const QString text = Index.data(Qt::EditRole).toString();
    if (auto *e = qobject_cast<QDateTimeEdit *>(Editor)) {
        const QString fmt = e->displayFormat();
        const QDateTime v = QDateTime::fromString(text.left(fmt.size()), fmt);
        if (v.isValid())
            e->setDateTime(v);
        else if (qobject_cast<QTimeEdit *>(Editor))
            e->setTime(QTime(0, 0));
        else
            e->setDate(QDate::currentDate());
    } else if (auto *e = qobject_cast<QCheckBox *>(Editor)) {
        e->setChecked(Index.data(DbTableModel::ValueRole).toBool());
    } else if (auto *e = qobject_cast<QComboBox *>(Editor)) {
        e->setCurrentIndex(e->findText(text));
    } else if (auto *e = qobject_cast<QPlainTextEdit *>(Editor)) {
        e->setPlainText(text);
    } else {
        QStyledItemDelegate::setEditorData(Editor, Index);
    }
}

void TDataGridDelegate::setModelData(QWidget *Editor, QAbstractItemModel *Model, const QModelIndex &Index) const
{
    if (auto *e = qobject_cast<QDateTimeEdit *>(Editor)) {
        Model->setData(Index, e->dateTime().toString(e->displayFormat()), Qt::EditRole);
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
        r.setHeight(std::max(r.height() * 4, 60));
        r.setWidth(std::max(r.width(), 200));
        Editor->setGeometry(r);
        return;
    }
    QStyledItemDelegate::updateEditorGeometry(Editor, Option, Index);
}

void AcceptTypedSeparators(QDateTimeEdit *Editor)
{
    Editor->installEventFilter(new TypedSeparatorFilter(Editor));
}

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
    if (Event->type() == QEvent::KeyPress && Watched->objectName() == QLatin1String("SpinEditor")) {
        auto *k = static_cast<QKeyEvent *>(Event);
        if (k->key() == Qt::Key_Up || k->key() == Qt::Key_Down) {
            const bool ctrl = k->modifiers() & Qt::ControlModifier;
            if (ctrl || !AppSettings().GetUseCtrlInc()) {
                StepSpinText(static_cast<QWidget *>(Watched), k->key() == Qt::Key_Up ? 1 : -1);
                return true;
            }
        }
    }
    return QStyledItemDelegate::eventFilter(Watched, Event);
}
