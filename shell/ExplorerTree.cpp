#include "shell/ExplorerTree.h"

#include "kit/KitImages.h"
#include "shell/ImagesDm.h"

#include <QApplication>
#include <QPainter>
#include <QRegularExpression>

namespace {

QIcon ObjectIcon(int Image)
{
    if (!dmImages || !dmImages->ImageList || Image < 0 || Image >= dmImages->ImageList->Count())
        return QIcon();
    return QIcon(QPixmap::fromImage(dmImages->ImageList->GetImage(Image)));
}

} // namespace

std::unique_ptr<TExplorerObject> NewExplorerRecord(const QString &Caption, int Kind, TMyDatabase *Database)
{
    auto record = std::make_unique<TExplorerObject>();
    record->Caption = Caption;
    record->Kind = Kind;
    record->Database = Database;
    return record;
}

TExplorerNode::TExplorerNode(const QString &Caption, int Image, std::unique_ptr<TExplorerObject> Record)
    : m_record(std::move(Record))
{
    setText(0, Caption);
    SetImageIndex(Image);
}

void TExplorerNode::SetImageIndex(int Image)
{
    if (Image == m_image)
        return;
    m_image = Image;
    setIcon(0, ObjectIcon(Image));
}

int TExplorerNode::Level() const
{
    int level = 0;
    for (QTreeWidgetItem *p = parent(); p; p = p->parent())
        ++level;
    return level;
}

TExplorerTree::TExplorerTree(QWidget *Parent) : QTreeWidget(Parent)
{
    setColumnCount(1);
    setHeaderHidden(true);
    setUniformRowHeights(true);
    setRootIsDecorated(true);
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    setItemDelegate(new TExplorerNodeDelegate(this));
    // The focused node stands out in yellow, the whole row alike.
    QPalette colors = palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        colors.setColor(group, QPalette::Highlight, QColor(Qt::yellow));
        colors.setColor(group, QPalette::HighlightedText, QColor(Qt::black));
    }
    setPalette(colors);
}

void TExplorerTree::BeginUpdate()
{
    if (m_updateCount++ == 0) {
        setUpdatesEnabled(false);
        setSortingEnabled(false);
    }
}

void TExplorerTree::EndUpdate()
{
    if (m_updateCount == 0 || --m_updateCount > 0)
        return;
    if (m_sorted)
        setSortingEnabled(true);
    setUpdatesEnabled(true);
}

void TExplorerTree::FocusNode(TExplorerNode *Node)
{
    setCurrentItem(Node);
    if (Node)
        scrollToItem(Node);
}

void TExplorerTree::SetSorted(bool Sorted)
{
    m_sorted = Sorted;
    if (!Updating())
        setSortingEnabled(Sorted);
}

void TExplorerTree::Resort()
{
    if (m_sorted)
        sortItems(0, Qt::AscendingOrder);
}

TExplorerNode *TExplorerTree::NextNode(TExplorerNode *Node) const
{
    if (!Node)
        return nullptr;
    if (Node->childCount() > 0)
        return Node->Child(0);
    for (QTreeWidgetItem *item = Node; item; item = item->parent()) {
        QTreeWidgetItem *parent = item->parent();
        const int index = parent ? parent->indexOfChild(item) : indexOfTopLevelItem(item);
        const int count = parent ? parent->childCount() : topLevelItemCount();
        if (index + 1 < count)
            return static_cast<TExplorerNode *>(parent ? parent->child(index + 1) : topLevelItem(index + 1));
    }
    return nullptr;
}

void TExplorerTree::ForEachNode(const std::function<void(TExplorerNode *)> &Visit) const
{
    const std::function<void(QTreeWidgetItem *)> walk = [&](QTreeWidgetItem *Item) {
        Visit(static_cast<TExplorerNode *>(Item));
        for (int i = 0; i < Item->childCount(); ++i)
            walk(Item->child(i));
    };
    for (int i = 0; i < topLevelItemCount(); ++i)
        walk(topLevelItem(i));
}

bool TExplorerTree::edit(const QModelIndex &Index, EditTrigger Trigger, QEvent *Event)
{
    if (Trigger != NoEditTriggers && Trigger != CurrentChanged && OnEditing) {
        auto *node = static_cast<TExplorerNode *>(itemFromIndex(Index));
        if (node && !OnEditing(node))
            return false;
    }
    return QTreeWidget::edit(Index, Trigger, Event);
}

void TExplorerTree::startDrag(Qt::DropActions Actions)
{
    if (OnStartDrag && !OnStartDrag(FocusedNode()))
        return;
    QTreeWidget::startDrag(Actions);
}

void TExplorerNodeDelegate::paint(QPainter *Painter, const QStyleOptionViewItem &Option, const QModelIndex &Index) const
{
    QStyleOptionViewItem opt = Option;
    initStyleOption(&opt, Index);
    const QWidget *widget = opt.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    // A trailing count is drawn apart, in blue.
    static const QRegularExpression countSuffix(QStringLiteral("^(.*?)( \\(\\d+\\))$"));
    const QRegularExpressionMatch m = countSuffix.match(opt.text);
    if (!m.hasMatch()) {
        style->drawControl(QStyle::CE_ItemViewItem, &opt, Painter, widget);
        return;
    }
    const QString count = m.captured(2).trimmed();
    opt.text = m.captured(1);
    style->drawControl(QStyle::CE_ItemViewItem, &opt, Painter, widget);
    QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget);
    textRect.setLeft(textRect.left() + QFontMetrics(opt.font).horizontalAdvance(opt.text) + 8);
    Painter->save();
    Painter->setFont(opt.font);
    Painter->setPen(QColor(Qt::blue));
    Painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, count);
    Painter->restore();
}
