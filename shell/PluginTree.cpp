/*
 * Keeps an ordered tree under a root that callers cannot delete; clearing reuses the recursive
 * node deletion, so both report nodes the same way.
 */
#include "shell/PluginTree.h"

TsohoMemoryTree::TsohoMemoryTree() : m_root(new TsohoTreeNode)
{
    m_root->Children = new TNodes;
}

TsohoMemoryTree::~TsohoMemoryTree()
{
    delete m_root->Children;
    delete m_root;
}

TsohoTreeNode *TsohoMemoryTree::AddNode(TsohoTreeNode *Parent, void *Data)
{
    if (!Parent)
        Parent = m_root;
    auto *node = new TsohoTreeNode;
    node->Data = Data;
    node->Children = new TNodes;
    node->Parent = Parent;
    Parent->Children->Add(node);
    ++m_count;
    return node;
}

void TsohoMemoryTree::DeleteNode(TsohoTreeNode *Node)
{
    if (!Node || Node == m_root)
        return;
    // Each call unlinks child 0 from this list, which is what ends the loop.
    while (Node->ChildCount() > 0)
        DeleteNode(Node->Child(0));
    delete Node->Children;
    Node->Children = nullptr;
    if (Node->Parent && Node->Parent->Children)
        Node->Parent->Children->Remove(Node);
    // The handler sees a node already unlinked and childless, but Data and Parent are still
    // readable and Count() still includes it.
    DoFreeNode(Node);
    delete Node;
    --m_count;
}

void TsohoMemoryTree::Clear()
{
    while (m_root->ChildCount() > 0)
        DeleteNode(m_root->Child(0));
}

void TsohoMemoryTree::DoFreeNode(TsohoTreeNode *Node)
{
    if (OnFreeNode)
        OnFreeNode(this, Node);
}
