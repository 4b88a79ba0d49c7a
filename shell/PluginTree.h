#pragma once

#include "kit/SoClass.h"

#include <QString>
#include <functional>

// A tree kept in memory only: nodes carry an untyped data pointer whose owner frees it through
// OnFreeNode. The plugin manager arranges its common tools in one (folders and plugin nodes),
// and the main window's Plugins submenu mirrors it.

using TNodes = TsohoList;

struct TsohoTreeNode {
    // The root for a top-level node; nullptr only for the root.
    TsohoTreeNode *Parent = nullptr;
    void *Data = nullptr;
    // The children in order (TsohoTreeNode pointers), owned by the node.
    TNodes *Children = nullptr;

    int ChildCount() const { return Children ? Children->Count() : 0; }
    TsohoTreeNode *Child(int Index) const { return static_cast<TsohoTreeNode *>(Children->Items(Index)); }
};

class TsohoMemoryTree
{
public:
    TsohoMemoryTree();
    // Frees the root only: an owner that needs OnFreeNode for every node clears the tree first.
    virtual ~TsohoMemoryTree();
    TsohoMemoryTree(const TsohoMemoryTree &) = delete;
    TsohoMemoryTree &operator=(const TsohoMemoryTree &) = delete;

    TsohoTreeNode *Root() const { return m_root; }
    // Nodes added minus nodes deleted, the root not counted.
    int Count() const { return m_count; }

    // Appends a node with Data to Parent's children (nullptr: the root's).
    TsohoTreeNode *AddNode(TsohoTreeNode *Parent, void *Data);
    // Deletes the node's children first (each in full, first to last), then the node itself;
    // OnFreeNode sees every node, children before their parent. Nothing for nullptr.
    void DeleteNode(TsohoTreeNode *Node);
    void Clear();

    std::function<void(TsohoMemoryTree *Sender, TsohoTreeNode *Node)> OnFreeNode;

protected:
    virtual void DoFreeNode(TsohoTreeNode *Node);

private:
    TsohoTreeNode *m_root;
    int m_count = 0;
};

class TMyPluginRegistration;

// The data of a node of the plugin menu tree: a folder, or a plugin node of a registration (not
// owned).
struct TMyPluginTreeItem {
    bool IsFolder = false;
    // The folder's name, or the plugin's name.
    QString Caption;
    TMyPluginRegistration *Registration = nullptr;
};

inline TMyPluginTreeItem *TreeItem(const TsohoTreeNode *Node)
{
    return Node ? static_cast<TMyPluginTreeItem *>(Node->Data) : nullptr;
}
