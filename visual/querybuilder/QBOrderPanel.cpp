/*
 * Lets the user choose and order the fields a query is sorted by, in two lists. LoadFromQuery
 * fills both from the query, and the direction of a line is held only as the text of its second
 * column. Each command changes the lists first, then calls StoreToQuery, which rewrites the ORDER
 * BY lines from the rows, and ends with UpdateButtons. The commands act on an item only if it is
 * both current and selected, and UpdateButtons enables the buttons by the same test.
 */
#include "visual/querybuilder/QBOrderPanel.h"

#include "platform/Exception.h"
#include "platform/classes/DragDrop.h"
#include "platform/classes/FontFit.h"
#include "visual/querybuilder/QBClauseLists.h"
#include "visual/querybuilder/QBParser.h"

#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>

namespace {
constexpr int PictureWidth = 23;
constexpr int PictureHeight = 22;

// Our pictures of the four move buttons: one or two arrow heads to the right or to the left.
QIcon MovePicture(bool Right, bool Double)
{
    // The heads are 5 wide on a 16 pixel square: a pair spans 3 to 13 and a single one 5 to 10, so
    // both stay close to the middle.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 128));
    const auto head = [&](int X) {
        const QPolygon tri = Right ? QPolygon({QPoint(X, 3), QPoint(X + 5, 8), QPoint(X, 13)})
                                   : QPolygon({QPoint(X + 5, 3), QPoint(X, 8), QPoint(X + 5, 13)});
        p.drawPolygon(tri);
    };
    if (Double) {
        head(3);
        head(8);
    } else {
        head(5);
    }
    return QIcon(pixmap);
}
} // namespace

TQBOrderPanel::TQBOrderPanel(QWidget *Owner) : QWidget(Owner)
{
    if (!Owner)
        throw Exception(tr("Invalid parent for OrderPanel"));
    setObjectName(QStringLiteral("OrderPanel"));
    setFocusPolicy(Qt::TabFocus);
    m_label = new QLabel(tr("Output fields"), this);
    m_output = new QListWidget(this);
    m_output->setObjectName(QStringLiteral("lbOutput"));
    m_sorted = new QTreeWidget(this);
    m_sorted->setObjectName(QStringLiteral("lvSorted"));
    m_sorted->setColumnCount(2);
    m_sorted->setHeaderLabels({tr("Sorted fields"), tr("Sort order")});
    m_sorted->setRootIsDecorated(false);
    m_sorted->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_sorted->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_sorted->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_sorted->header()->setStretchLastSection(true);
    const char *names[] = {"ADD", "ADD_ALL", "REMOVE", "REMOVE_ALL"};
    for (int i = 0; i < 4; ++i) {
        auto *b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(names[i]));
        b->setAutoRaise(true);
        // Index 0 gives one head to the right, 1 two to the right, 2 one to the left and 3 two to
        // the left, matching the names above.
        b->setIcon(MovePicture(i < 2, i % 2 == 1));
        // resizeEvent only moves these buttons, so the size given here stays.
        b->setGeometry(0, 30 + 25 * i, PictureWidth, PictureHeight);
        m_buttons[i] = b;
    }
    m_order = new QPushButton(QStringLiteral("A..Z"), this);
    m_order->setObjectName(QStringLiteral("buOrder"));
    m_up = new QPushButton(tr("Up"), this);
    m_up->setObjectName(QStringLiteral("buUp"));
    m_down = new QPushButton(tr("Down"), this);
    m_down->setObjectName(QStringLiteral("buDown"));

    connect(m_buttons[0], &QToolButton::clicked, this, &TQBOrderPanel::Add);
    connect(m_buttons[1], &QToolButton::clicked, this, &TQBOrderPanel::AddAll);
    connect(m_buttons[2], &QToolButton::clicked, this, &TQBOrderPanel::Remove);
    connect(m_buttons[3], &QToolButton::clicked, this, &TQBOrderPanel::RemoveAll);
    connect(m_order, &QPushButton::clicked, this, &TQBOrderPanel::ToggleOrder);
    connect(m_up, &QPushButton::clicked, this, &TQBOrderPanel::MoveUp);
    connect(m_down, &QPushButton::clicked, this, &TQBOrderPanel::MoveDown);
    // The clicked item is not passed on: Add and Remove work on the current item of their list.
    connect(m_output, &QListWidget::itemDoubleClicked, this, [this] { Add(); });
    connect(m_sorted, &QTreeWidget::itemDoubleClicked, this, [this] { Remove(); });
    connect(m_output, &QListWidget::itemSelectionChanged, this, &TQBOrderPanel::UpdateButtons);
    connect(m_sorted, &QTreeWidget::itemSelectionChanged, this, &TQBOrderPanel::UpdateButtons);

    // Fields are dragged between the two lists.
    for (QAbstractItemView *list : {static_cast<QAbstractItemView *>(m_output), static_cast<QAbstractItemView *>(m_sorted)}) {
        TDragControl *drag = TDragControl::Attach(list, list->viewport());
        drag->DragAutomatic = true;
        QAbstractItemView *other = list == m_output ? static_cast<QAbstractItemView *>(m_sorted) : m_output;
        // A drop runs Add or Remove, which take the selected item of the other list, so a drag
        // from anywhere else, or with nothing selected there, is refused. The drop position is
        // ignored and the field lands at the end.
        drag->OnDragOver = [other](QWidget *, QWidget *Source, const QPoint &, TDragState, bool &Accept) {
            Accept = Source == other && !other->selectionModel()->selectedIndexes().isEmpty();
        };
        drag->OnDragDrop = [this, list](QWidget *, QWidget *, const QPoint &) {
            if (list == m_sorted)
                Add();
            else
                Remove();
        };
    }
    UpdateButtons();
    // The panel arranges its parts itself (below), for their fonts too.
    setProperty(FONT_FIT_KEEP, true);
}

void TQBOrderPanel::resizeEvent(QResizeEvent *Event)
{
    QWidget::resizeEvent(Event);
    const int w = width();
    const int h = height();
    // The designed sizes, or what the captions need in the panel's font.
    const auto need = [](QWidget *Control, int Width, int Height) {
        // Each dimension takes the larger value: a caption needing 48 by 18 against a designed 35
        // by 20 gives 48 by 20. An invalid size leaves the designed one.
        const QSize text = CaptionNeed(Control);
        return text.isValid() ? text.expandedTo(QSize(Width, Height)) : QSize(Width, Height);
    };
    const QSize up = need(m_up, 35, 20), down = need(m_down, 35, 20), order = need(m_order, 30, 20);
    const int row = std::max({need(m_label, 0, 20).height(), up.height(), down.height(), order.height()});
    // The button column sits between two equal halves. At a width of 223 labelWidth is 100, the
    // lists are 98 wide, the buttons start at 100 and the right list runs from 125 to 223.
    const int labelWidth = (w - PictureWidth) / 2;
    m_label->setGeometry(0, 0, labelWidth, row);
    // A panel narrower than the button column makes labelWidth negative, hence the lower bound of
    // 0 here and for the heights.
    const int listWidth = std::max(0, labelWidth - 2);
    const int listTop = row + 2;
    m_output->setGeometry(0, listTop, listWidth, std::max(0, h - row - listTop));
    for (int i = 0; i < 4; ++i)
        m_buttons[i]->move(labelWidth, listTop + 8 + 25 * i);
    const int sortedLeft = labelWidth + PictureWidth + 2;
    m_sorted->setGeometry(sortedLeft, listTop, listWidth, std::max(0, h - listTop));
    m_up->setGeometry(sortedLeft, 0, up.width(), row);
    m_down->setGeometry(sortedLeft + up.width() + 2, 0, down.width(), row);
    m_order->setGeometry(w - order.width() - 2, 0, order.width(), row);
}

QStringList TQBOrderPanel::GetOutputFields()
{
    // Without a handler the list is empty; LoadFromQuery then still shows the sorted lines.
    QStringList list;
    if (OnGetOutputFields)
        OnGetOutputFields(this, list);
    return list;
}

// Empties only the widgets; the query keeps its ORDER BY lines until StoreToQuery runs.
void TQBOrderPanel::Clear()
{
    m_output->clear();
    m_sorted->clear();
    m_order->setText(QStringLiteral("A..Z"));
    UpdateButtons();
}

void TQBOrderPanel::AppendSorted(const QString &Field, bool Descending)
{
    // The tree given as parent appends the item as its last row and owns it.
    auto *item = new QTreeWidgetItem(m_sorted, {Field, Descending ? tr("Descending") : tr("Ascending")});
    Q_UNUSED(item);
}

void TQBOrderPanel::LoadFromQuery()
{
    // Output fields a, b, c with ORDER BY b DESC leave a and c on the left and put b on the right
    // as Descending. Without a query both lists stay empty.
    m_output->clear();
    m_sorted->clear();
    if (m_query) {
        m_output->addItems(GetOutputFields());
        const TQBOrderByItems *order = m_query->OrderByItems();
        for (int i = 0; i < order->Count(); ++i) {
            const QString line = order->Strings(i);
            const QList<QListWidgetItem *> found = m_output->findItems(line, Qt::MatchExactly);
            // Deleting the item also takes it out of the list. Only the first match goes, so a
            // second output field of the same name stays available.
            if (!found.isEmpty())
                delete found.first();
            // A line that is no output name (an expression, a column named otherwise) is shown
            // and kept as it stands, so the next change does not drop it from the statement.
            AppendSorted(line, order->GetDirection(i) == 1);
        }
    }
    UpdateButtons();
}

void TQBOrderPanel::StoreToQuery()
{
    if (!m_query)
        return;
    TQBOrderByItems *order = m_query->OrderByItems();
    order->BeginUpdate();
    // The lines are rebuilt from nothing, so their order in the query is the order of the rows.
    order->Clear();
    for (int i = 0; i < m_sorted->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = m_sorted->topLevelItem(i);
        // The direction is read back from the shown text, so this must be the same translated word
        // that AppendSorted and ToggleOrder write. 1 means descending, as in LoadFromQuery.
        order->AddItem(item->text(0), item->text(1) == tr("Descending") ? 1 : 0);
    }
    order->EndUpdate();
}

// After a field left a list nothing is selected there: the next click chooses.
static void Unselect(QAbstractItemView *List)
{
    // Clearing the selection leaves the current index where it is, so that is reset too.
    List->clearSelection();
    List->setCurrentIndex(QModelIndex());
}

void TQBOrderPanel::Add()
{
    QListWidgetItem *item = m_output->currentItem();
    // The current item can be unselected, for example after a Ctrl click; it is then not taken as
    // chosen.
    if (!item || !item->isSelected())
        return;
    // The text must be read before the item is deleted. A new line goes last and starts ascending.
    AppendSorted(item->text(), false);
    delete item;
    Unselect(m_output);
    StoreToQuery();
    UpdateButtons();
}

void TQBOrderPanel::AddAll()
{
    // Taking row 0 each time keeps the order: a and b added to a sorted c give c, a, b. takeItem
    // hands over ownership, hence the delete.
    while (m_output->count() > 0) {
        AppendSorted(m_output->item(0)->text(), false);
        delete m_output->takeItem(0);
        StoreToQuery();
    }
    UpdateButtons();
}

void TQBOrderPanel::Remove()
{
    QTreeWidgetItem *item = m_sorted->currentItem();
    if (!item || !item->isSelected())
        return;
    // The field goes to the end of the left list, not to its former place, and its direction is
    // lost: adding it again makes it ascending.
    m_output->addItem(item->text(0));
    delete item;
    Unselect(m_sorted);
    StoreToQuery();
    UpdateButtons();
}

void TQBOrderPanel::RemoveAll()
{
    // Works like AddAll in the other direction, from the top row down, so the fields keep their
    // sorted order behind those already on the left.
    while (m_sorted->topLevelItemCount() > 0) {
        m_output->addItem(m_sorted->topLevelItem(0)->text(0));
        delete m_sorted->takeTopLevelItem(0);
        StoreToQuery();
    }
    UpdateButtons();
}

void TQBOrderPanel::ToggleOrder()
{
    QTreeWidgetItem *item = m_sorted->currentItem();
    if (!item || !item->isSelected())
        return;
    item->setText(1, item->text(1) == tr("Ascending") ? tr("Descending") : tr("Ascending"));
    StoreToQuery();
    UpdateButtons();
}

void TQBOrderPanel::MoveSelected(int Step)
{
    QTreeWidgetItem *item = m_sorted->currentItem();
    if (!item || !item->isSelected())
        return;
    const int from = m_sorted->indexOfTopLevelItem(item);
    // The target stays within the rows: of three rows, row 1 with Step 1 goes to 2, while row 0
    // with Step -1 stays at 0.
    const int to = std::clamp(from + Step, 0, m_sorted->topLevelItemCount() - 1);
    if (to != from) {
        // Once the item is out, the rows below it move up by one, so inserting at the target index
        // gives exactly that final place in either direction.
        m_sorted->takeTopLevelItem(from);
        m_sorted->insertTopLevelItem(to, item);
    }
    // Taking a row out drops its selection; restoring it lets repeated clicks move the same line
    // further.
    m_sorted->setCurrentItem(item);
    item->setSelected(true);
    StoreToQuery();
    UpdateButtons();
}

void TQBOrderPanel::MoveUp()
{
    MoveSelected(-1);
}

void TQBOrderPanel::MoveDown()
{
    MoveSelected(1);
}

void TQBOrderPanel::UpdateButtons()
{
    const QListWidgetItem *output = m_output->currentItem();
    const bool outputSelected = output && output->isSelected();
    const QTreeWidgetItem *sorted = m_sorted->currentItem();
    const bool sortedSelected = sorted && sorted->isSelected();
    m_buttons[0]->setEnabled(outputSelected);
    m_buttons[1]->setEnabled(m_output->count() > 0);
    m_buttons[2]->setEnabled(sortedSelected);
    m_buttons[3]->setEnabled(m_sorted->topLevelItemCount() > 0);
    m_order->setEnabled(sortedSelected);
    // The cast is needed only because indexOfTopLevelItem takes a non-const pointer; the item is
    // not changed.
    const int index = sortedSelected ? m_sorted->indexOfTopLevelItem(const_cast<QTreeWidgetItem *>(sorted)) : -1;
    // Up is off on the first row and Down on the last, so a single row has both disabled.
    m_up->setEnabled(sortedSelected && index > 0);
    m_down->setEnabled(sortedSelected && index < m_sorted->topLevelItemCount() - 1);
    // The caption shows what a click will give: Z..A on an ascending line, A..Z on a descending
    // one or with no selection.
    m_order->setText(sortedSelected && sorted->text(1) == tr("Ascending") ? QStringLiteral("Z..A")
                                                                         : QStringLiteral("A..Z"));
}
