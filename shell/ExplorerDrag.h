#pragma once

#include "shell/CommonFuncs.h"

#include <QMimeData>
#include <QStringList>

class QTreeWidget;
class QTreeWidgetItem;

// What a drag from an explorer tree carries to the SQL editors: the focused node, its level as far
// as a drop target cares, its record, and the selected nodes beside it. The explorer starts the
// drag with a TExplorerDragData; a drop target reads it back with ExplorerDragNode.

// The MIME type of such a drag (the data inside is the node; the bytes are only a marker).
inline constexpr char EXPLORER_NODE_MIME[] = "application/x-tidewell-explorer-node";

// The levels a drop target tells apart.
enum class TExplorerDragLevel {
    Other,
    // A table or function node.
    Object,
    // A field or index node.
    SubObject,
};

struct TExplorerDragNode {
    TExplorerDragLevel Level = TExplorerDragLevel::Other;
    // The focused node's record; nothing when the node has none.
    bool HasRecord = false;
    TExplorerObject Record;
    // The first-column captions of the selected nodes among the focused node's siblings (the
    // focused node included when it is selected), in tree order.
    QStringList SelectedSiblings;
    // The tree the drag left (its focused node is the one dragged); nullptr when unknown.
    const QTreeWidget *Source = nullptr;
};

class TExplorerDragData : public QMimeData
{
    Q_OBJECT
public:
    explicit TExplorerDragData(const TExplorerDragNode &Node);
    const TExplorerDragNode &Node() const { return m_node; }

private:
    TExplorerDragNode m_node;
};

// The node a drag carries; nullptr for any other data.
const TExplorerDragNode *ExplorerDragNode(const QMimeData *Data);

// The node of Tree's focused item (current item) as a drag carries it, with the level and record
// the explorer gives; SelectedSiblings from the tree's selection. Nothing when there is no focused
// item (Level Other, no record).
TExplorerDragNode ExplorerDragNodeOf(const QTreeWidget *Tree, TExplorerDragLevel Level, const TExplorerObject *Record);
