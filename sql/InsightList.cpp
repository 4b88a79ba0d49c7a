/*
 * Keeps one popup list of completion entries and supplies the text helpers a completion request
 * needs. Entries are added one by one through a prefix filter, with kind and hint stored as item
 * data that the delegate reads back when painting. Showing the window applies the system font and
 * the saved sort choice and then sorts, so entries are meant to be in place before it is shown;
 * hiding it saves the choice. Clicks on the list hand the focus back to EditorMemo. The free
 * routines at the end place the window, cut the typed word out of a line and fix quotes and letter
 * case.
 */
#include "sql/InsightList.h"

#include "shell/FormHost.h"
#include "shell/LocalizedMessage.h"
#include "shell/OptClasses.h"
#include "sql/MySQLMemo.h"

#include <QActionGroup>
#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int RecordRole = Qt::UserRole + 1;
constexpr int KindRole = Qt::UserRole + 2;
constexpr int HintRole = Qt::UserRole + 3;

// Set by InsightListF() and reset by the destructor, so a list destroyed early is simply made
// again on the next call.
TInsightListF *theList = nullptr;

struct KindInfo {
    int Kind;
    const char *Key;
    const char *Label;
    QColor Color;
};

// Label and colour lookups scan this table, and the delegate measures its labels for the column
// width, so a new kind needs just a row here.
const KindInfo kinds[] = {
    {ckTables, "sTable", "Table", QColor(0, 0, 255)},
    {ckUDFs, "sUDF", "UDF", QColor(128, 128, 128)},
    {5, "sIndex", "Index", QColor(0, 128, 0)},
    {ckKeywords, "sSQL", "SQL", QColor(128, 0, 128)},
    {ckColumns, "sField", "Field", QColor(0, 0, 128)},
    {ckFunctions, "sFunction", "Function", QColor(255, 0, 255)},
};

// Draws a row: the label in the kind's colour, the name in bold after the label column, the hint.
class InsightDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Paints the whole row itself, background included, without calling the base class. The
    // painter's state is saved and restored because pen and font change on the way.
    void paint(QPainter *Painter, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        const bool selected = Option.state & QStyle::State_Selected;
        const QPalette &pal = Option.palette;
        Painter->save();
        Painter->fillRect(Option.rect, selected ? pal.highlight() : pal.base());
        const int kind = Index.data(KindRole).toInt();
        const QString label = InsightKindLabel(kind);
        QFont font = Option.font;
        QFontMetrics normal(font);
        int labelColumn = 0;
        // The widest label of the whole table sets the column, not the widest one in the list, so
        // names start at the same x whatever kinds are present.
        for (const KindInfo &k : kinds)
            labelColumn = qMax(labelColumn, normal.horizontalAdvance(InsightKindLabel(k.Kind) + QLatin1Char(' ')));
        QColor labelColor = AppSettings().GetColorScopes() ? InsightKindColor(kind) : QColor(Qt::black);
        if (selected)
            labelColor = pal.highlightedText().color();
        const QColor textColor = selected ? pal.highlightedText().color() : pal.text().color();
        QRect r = Option.rect;
        Painter->setFont(font);
        Painter->setPen(labelColor);
        Painter->drawText(r.adjusted(1, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, label + QLatin1Char(' '));
        QFont bold = font;
        bold.setBold(true);
        QFontMetrics boldMetrics(bold);
        const int textLeft = labelColumn + boldMetrics.horizontalAdvance(QLatin1Char('W'));
        const QString text = Index.data(Qt::DisplayRole).toString();
        Painter->setFont(bold);
        Painter->setPen(textColor);
        Painter->drawText(r.adjusted(textLeft, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
        const QString hint = Index.data(HintRole).toString();
        if (!hint.isEmpty()) {
            Painter->setFont(font);
            // The hint follows this row's own name, so hints do not line up between rows; the gap
            // is a bold W plus 3 pixels.
            const int hintLeft = labelColumn + boldMetrics.horizontalAdvance(text)
                                 + boldMetrics.horizontalAdvance(QLatin1Char('W')) + 3;
            Painter->drawText(r.adjusted(hintLeft, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, hint);
        }
        Painter->restore();
    }

    // Keeps the base width but fixes the height, so rows do not grow with the system font that
    // showEvent sets.
    QSize sizeHint(const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(Option, Index);
        size.setHeight(16);
        return size;
    }
};

} // namespace

// The label is looked up in the current language on each call. SortItems compares these labels, so
// the scope order follows the translation.
QString InsightKindLabel(int Kind)
{
    for (const KindInfo &k : kinds)
        if (k.Kind == Kind)
            return GetLocalizedMessage(QLatin1String(k.Key), QLatin1String(k.Label));
    return QString();
}

QColor InsightKindColor(int Kind)
{
    for (const KindInfo &k : kinds)
        if (k.Kind == Kind)
            return k.Color;
    return QColor(Qt::black);
}

// ---- the window --------------------------------------------------------------------------------

TInsightListF::TInsightListF(QWidget *Owner)
    : QWidget(Owner, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
{
    setObjectName(QStringLiteral("InsightListF"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    resize(370, 146);
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(11);
    setFont(f);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    ListBox = new QListWidget(this);
    ListBox->setObjectName(QStringLiteral("ListBox"));
    ListBox->setFrameShape(QFrame::NoFrame);
    ListBox->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListBox->setUniformItemSizes(true);
    ListBox->setFocusPolicy(Qt::NoFocus);
    ListBox->setItemDelegate(new InsightDelegate(ListBox));
    ListBox->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(ListBox);
    setStyleSheet(QStringLiteral("TInsightListF { border: 1px solid palette(shadow); }"));

    pmList = new QMenu(this);
    pmList->setObjectName(QStringLiteral("pmList"));
    auto *group = new QActionGroup(pmList);
    miSortByScope = pmList->addAction(QStringLiteral("Sort by scope"));
    miSortByScope->setObjectName(QStringLiteral("miSortByScope"));
    miSortByName = pmList->addAction(QStringLiteral("Sort by name"));
    miSortByName->setObjectName(QStringLiteral("miSortByName"));
    for (QAction *a : {miSortByScope, miSortByName}) {
        a->setCheckable(true);
        group->addAction(a);
        connect(a, &QAction::triggered, this, [this, a] { miSortClick(a); });
    }
    miSortByScope->setChecked(true);
    connect(ListBox, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { pmList->popup(ListBox->viewport()->mapToGlobal(pos)); });

    // Mouse events of an item view arrive at its viewport and focus events at the view itself, so
    // both are watched.
    ListBox->installEventFilter(this);
    ListBox->viewport()->installEventFilter(this);
}

// Unregisters the popup only if it is still this window, so another one registered meanwhile
// stays.
TInsightListF::~TInsightListF()
{
    ClearItems();
    if (InsightPopup() == this)
        SetInsightPopup(nullptr);
    if (theList == this)
        theList = nullptr;
}

void TInsightListF::AddItem(const QString &Text, int Kind, const QString &Hint, const QString &Filter)
{
    // The caller must pass Filter in upper case: "SE" accepts "select", while "se" accepts
    // nothing. An empty Filter accepts every text, and a text shorter than Filter is refused.
    if (Text.left(Filter.size()).toUpper() != Filter)
        return;
    auto *item = new QListWidgetItem(Text);
    item->setData(KindRole, Kind);
    item->setData(HintRole, Hint);
    ListBox->addItem(item);
}

void TInsightListF::ClearItems()
{
    ListBox->clear();
}

int TInsightListF::GetItemKind(int Index) const
{
    // An index out of range, such as the -1 of an empty selection, gives no item and so kind 0.
    const QListWidgetItem *item = ListBox->item(Index);
    return item ? item->data(KindRole).toInt() : 0;
}

QString TInsightListF::GetItemHint(int Index) const
{
    const QListWidgetItem *item = ListBox->item(Index);
    return item ? item->data(HintRole).toString() : QString();
}

int TInsightListF::FindItem(const QString &Text, int Kind) const
{
    for (int i = 0; i < ListBox->count(); ++i)
        if (ListBox->item(i)->text() == Text && GetItemKind(i) == Kind)
            return i;
    return -1;
}

// Moves the items out of the list, inserts each at its sorted place and puts them back. By scope,
// Table a, Field b, Field A becomes Field A, Field b, Table a. Emptying the list loses the current
// row, which miSortClick restores.
void TInsightListF::SortItems()
{
    if (ListBox->count() < 2)
        return;
    const bool byName = miSortByName->isChecked();
    QList<QListWidgetItem *> sorted;
    const auto less = [byName](QListWidgetItem *a, QListWidgetItem *b) {
        if (!byName) {
            const int c = QString::compare(InsightKindLabel(a->data(KindRole).toInt()),
                                           InsightKindLabel(b->data(KindRole).toInt()), Qt::CaseInsensitive);
            if (c != 0)
                return c < 0;
        }
        return QString::compare(a->text(), b->text(), Qt::CaseInsensitive) < 0;
    };
    while (ListBox->count() > 0) {
        // takeItem hands over ownership, so each item taken must be added again below or it would
        // leak.
        QListWidgetItem *item = ListBox->takeItem(0);
        // Before the first entry that sorts after the new one; equal ones keep their order.
        const auto at = std::upper_bound(sorted.begin(), sorted.end(), item, less);
        sorted.insert(at, item);
    }
    for (QListWidgetItem *item : sorted)
        ListBox->addItem(item);
}

void TInsightListF::miSortClick(QAction *Item)
{
    if (ListBox->count() < 2)
        return;
    Item->setChecked(true);
    // Row numbers change in the sort, so the focused entry is remembered by text and kind; the
    // text alone could match a table and a field of the same name.
    const int focused = ListBox->currentRow();
    const QString text = focused >= 0 ? ListBox->item(focused)->text() : QString();
    const int kind = GetItemKind(focused);
    SortItems();
    const int found = FindItem(text, kind);
    if (found >= 0) {
        ListBox->setCurrentRow(found, QItemSelectionModel::ClearAndSelect);
        ListBox->scrollToItem(ListBox->item(found));
    }
}

void TInsightListF::MoveInsightList(int DX, int DY)
{
    if (isVisible())
        move(pos() + QPoint(DX, DY));
}

void TInsightListF::showEvent(QShowEvent *Event)
{
    const TAppSettings &settings = AppSettings();
    QFont f(settings.GetSysFontName());
    if (settings.GetSysFontSize() > 0)
        f.setPointSize(settings.GetSysFontSize());
    setFont(f);
    (settings.GetListSort() == qsByName ? miSortByName : miSortByScope)->setChecked(true);
    // setChecked does not emit triggered, so miSortClick has not run and the sort must be called
    // here. It comes before the base call so that the list appears already ordered.
    SortItems();
    QWidget::showEvent(Event);
}

void TInsightListF::hideEvent(QHideEvent *Event)
{
    AppSettings().SetListSort(miSortByName->isChecked() ? qsByName : qsByScope);
    QWidget::hideEvent(Event);
}

// The main window is activated first in MDI style, since setFocus takes effect only in an active
// window. EditorMemo is a QPointer and reads as null once the editor is gone.
void TInsightListF::GiveFocusBack()
{
    if (RunningMDIStyle())
        if (IMainFormHost *host = MainFormHost())
            if (QWidget *main = host->MainForm())
                main->activateWindow();
    if (EditorMemo)
        EditorMemo->setFocus();
}

bool TInsightListF::eventFilter(QObject *Watched, QEvent *Event)
{
    // The zero timer lets the list finish handling the click, and so select the entry, before the
    // focus moves. The event itself is passed on.
    switch (Event->type()) {
    case QEvent::FocusIn:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
        // The list is pointed at, never typed into: the keyboard stays with the editor.
        QTimer::singleShot(0, this, [this] { GiveFocusBack(); });
        break;
    default:
        break;
    }
    return QWidget::eventFilter(Watched, Event);
}

// The exit routine deletes through theList, which is null if the window has already gone; deleting
// null does nothing.
TInsightListF *InsightListF()
{
    if (!theList) {
        theList = new TInsightListF;
        SetInsightPopup(theList);
        // Top-level widgets must go before the application does.
        qAddPostRoutine([] { delete theList; });
    }
    return theList;
}

TInsightListF *ExistingInsightList()
{
    return theList;
}

// ---- free routines ------------------------------------------------------------------------------

QPoint InsightListPosition(const QPoint &CaretScreen, int LineHeight, const QSize &Size, const QRect &Screen)
{
    const int x = CaretScreen.x();
    const int y = CaretScreen.y();
    // On a 1920 x 1080 screen at 0,0, a 370 x 146 list for a caret at 1700,1000 with line height
    // 16 goes to x 1700 - 370 = 1330 and y 1000 - 146 - 16 = 838. The comparison is strict, so a
    // list that would just touch the edge flips too.
    int left = Screen.left() + Screen.width() > x + Size.width() ? x : x - Size.width();
    int top = Screen.top() + Screen.height() > y + Size.height() ? y : y - Size.height() - LineHeight;
    return QPoint(qMax(left, 0), qMax(top, 0));
}

// The dot and the backquote are not delimiters, so a qualified name like db.tab is scanned as one
// word.
bool IsCompletionDelimiter(QChar C)
{
    static const QString delimiters = QStringLiteral(" (),:;^[]*+-=><\r\n\t");
    return delimiters.contains(C);
}

QString ScanCompletionWord(const QString &LineText, int Column)
{
    if (Column - 1 > LineText.size())
        return QString();
    QString word;
    bool quoted = false;
    // Column - 2 is the index of the character left of the caret; at column 1 the loop does not
    // run. With the caret after the last backquote of FROM `my tab`, the blank inside the quotes
    // is kept and the one after FROM ends the scan, giving the name with its quotes.
    for (int i = Column - 2; i >= 0; --i) {
        const QChar c = LineText.at(i);
        if (!quoted && IsCompletionDelimiter(c))
            break;
        if (c == QLatin1Char('`'))
            quoted = !quoted;
        word.prepend(c);
    }
    return word;
}

QString UnquoteTypedName(const QString &Name)
{
    QString s = Name;
    const bool leading = s.startsWith(QLatin1Char('`'));
    if (leading)
        s.remove(0, 1);
    // A closing quote goes only with an opening one, and before doubled quotes are folded, so that
    // it cannot pair with an inner one: `a``` gives a` here.
    if (leading && s.endsWith(QLatin1Char('`')))
        s.chop(1);
    return s.replace(QStringLiteral("``"), QStringLiteral("`"));
}

QString ApplyCodeCase(const QString &Text)
{
    if (Text.startsWith(QLatin1Char('`')))
        return Text;
    switch (AppSettings().GetCodeCase()) {
    case eccLower:
        return Text.toLower();
    case eccUpper:
        return Text.toUpper();
    // Only the first character is raised: ORDER BY becomes Order by.
    case eccFirstUpper: {
        QString s = Text.toLower();
        if (!s.isEmpty())
            s[0] = s.at(0).toUpper();
        return s;
    }
    }
    return Text;
}
