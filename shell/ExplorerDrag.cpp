/*
 * Packs an explorer tree's focused node into the drag's MIME object and gives a drop target that
 * same node back, without parsing any bytes.
 */
#include "shell/ExplorerDrag.h"

#include <QTreeWidget>

TExplorerDragData::TExplorerDragData(const TExplorerDragNode &Node) : m_node(Node)
{
    setData(QLatin1String(EXPLORER_NODE_MIME), Node.Record.Caption.toUtf8());
}

const TExplorerDragNode *ExplorerDragNode(const QMimeData *Data)
{
    // The cast tests the object's class, not its MIME type, so data that merely carries the same
    // type string gives nullptr.
    const auto *data = qobject_cast<const TExplorerDragData *>(Data);
    return data ? &data->Node() : nullptr;
}

TExplorerDragNode ExplorerDragNodeOf(const QTreeWidget *Tree, TExplorerDragLevel Level, const TExplorerObject *Record)
{
    TExplorerDragNode node;
    const QTreeWidgetItem *focused = Tree ? Tree->currentItem() : nullptr;
    if (!focused)
        return node;
    node.Level = Level;
    node.Source = Tree;
    if (Record) {
        node.HasRecord = true;
        node.Record = *Record;
    }
    // A top-level item has no parent, so its siblings are counted and read from the tree itself.
    const QTreeWidgetItem *parent = focused->parent();
    const int count = parent ? parent->childCount() : Tree->topLevelItemCount();
    for (int i = 0; i < count; ++i) {
        const QTreeWidgetItem *sibling = parent ? parent->child(i) : Tree->topLevelItem(i);
        if (sibling->isSelected())
            node.SelectedSiblings << sibling->text(0);
    }
    return node;
}
