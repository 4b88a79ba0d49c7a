#include "shell/ExplorerTree.h"

#include "kit/KitImages.h"
#include "shell/ImagesDm.h"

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
    const bool selected = opt.state & QStyle::State_Selected;
    if (selected) {
        opt.palette.setColor(QPalette::Highlight, QColor(Qt::yellow));
        opt.palette.setColor(QPalette::HighlightedText, QColor(Qt::black));
    }
    // A trailing count is drawn apart, in blue.
    static const QRegularExpression countSuffix(QStringLiteral("^(.*?)( \\(\\d+\\))$"));
    const QRegularExpressionMatch m = countSuffix.match(opt.text);
    if (!m.hasMatch()) {
        QStyledItemDelegate::paint(Painter, opt, Index);
        return;
    }
    const QString count = m.captured(2);
    opt.text = m.captured(1);
    QStyledItemDelegate::paint(Painter, opt, Index);
    const QStyle *style = opt.widget ? opt.widget->style() : nullptr;
    QRect textRect = style ? style->subElementRect(QStyle::SE_ItemViewItemText, &opt, opt.widget) : opt.rect;
    textRect.setLeft(textRect.left() + QFontMetrics(opt.font).horizontalAdvance(opt.text) + 4);
    Painter->save();
    Painter->setFont(opt.font);
    Painter->setPen(QColor(Qt::blue));
    Painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, count.trimmed());
    Painter->restore();
}
