#pragma once

#include "shell/CommonFuncs.h"

#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <memory>

// The trees of the explorer and of the windows that show object trees: one caption column, no
// header, one row height. Each node owns its record (TExplorerObject) and knows its image in the
// shared object image list.
// A node record with its caption, kind and database.
std::unique_ptr<TExplorerObject> NewExplorerRecord(const QString &Caption, int Kind, TMyDatabase *Database);

class TExplorerNode : public QTreeWidgetItem
{
public:
    TExplorerNode(const QString &Caption, int Image, std::unique_ptr<TExplorerObject> Record);

    TExplorerObject *Record() const { return m_record.get(); }
    int ImageIndex() const { return m_image; }
    void SetImageIndex(int Image);
    QString Caption() const { return text(0); }
    void SetCaption(const QString &Caption) { setText(0, Caption); }
    // The depth below the top level (top-level nodes: 0).
    int Level() const;
    // The parent node, nullptr at the top level.
    TExplorerNode *ParentNode() const { return static_cast<TExplorerNode *>(parent()); }
    TExplorerNode *Child(int Index) const { return static_cast<TExplorerNode *>(child(Index)); }

private:
    std::unique_ptr<TExplorerObject> m_record;
    int m_image = -1;
};

class TExplorerTree : public QTreeWidget
{
    Q_OBJECT
public:
    explicit TExplorerTree(QWidget *Parent = nullptr);

    // Updates and sorting stay off until the matching EndUpdate; nested brackets count.
    void BeginUpdate();
    void EndUpdate();
    bool Updating() const { return m_updateCount > 0; }
    // Whether a caption is being edited in place.
    bool Editing() const { return state() == EditingState; }
    // Ends an edit in place (or one a slow click is about to start) without taking its text: a
    // command the user gives meanwhile acts on the node as it stands.
    void CancelEdit();
    // A slow second click on the focused node waits out the double-click time before its caption
    // is edited in place.
    bool RenamePending() const { return m_renameTimer.isActive(); }

    int TopCount() const { return topLevelItemCount(); }
    TExplorerNode *Top(int Index) const { return static_cast<TExplorerNode *>(topLevelItem(Index)); }
    TExplorerNode *FocusedNode() const { return static_cast<TExplorerNode *>(currentItem()); }
    void FocusNode(TExplorerNode *Node);

    // Thin lines between the rows and columns (lists of several columns).
    bool GridLines() const { return m_gridLines; }
    void SetGridLines(bool Value);

    // Sorting by caption, ascending; off keeps insertion order.
    void SetSorted(bool Sorted);
    bool Sorted() const { return m_sorted; }
    // Sorts once by the caption (kept order when not sorted).
    void Resort();

    // A node's index that follows it while the tree changes, and back (nullptr once it is gone).
    QPersistentModelIndex PersistentIndex(TExplorerNode *Node) const { return QPersistentModelIndex(indexFromItem(Node)); }
    TExplorerNode *NodeOf(const QModelIndex &Index) const { return static_cast<TExplorerNode *>(itemFromIndex(Index)); }
    // The node after Node in display order (each node before its children), nullptr after the last.
    TExplorerNode *NextNode(TExplorerNode *Node) const;

    // Every node in tree order (parents before children).
    void ForEachNode(const std::function<void(TExplorerNode *)> &Visit) const;
    // Moves Node with its sub-nodes to Index among Parent's children (the top level for no Parent;
    // Index counted without Node, -1: last): the moved nodes stay expanded as they were, and the
    // focus stays on the moved node that had it.
    void MoveNode(TExplorerNode *Node, TExplorerNode *Parent, int Index);

    // Asked before a caption is edited in place: False refuses.
    std::function<bool(TExplorerNode *Node)> OnEditing;
    // Asked when a drag starts: False refuses.
    std::function<bool(TExplorerNode *Node)> OnStartDrag;
    // Asked when an in-place edit ends with Text; the handler sets the caption itself.
    std::function<void(TExplorerNode *Node, const QString &Text)> OnEdited;
    // Explorer drags over and onto the node under the mouse (nullptr: none); Source is the tree
    // the drag left.
    std::function<bool(TExplorerTree *Source, TExplorerNode *Target)> OnDragOver;
    std::function<void(TExplorerTree *Source, TExplorerNode *Target)> OnDragDrop;
    // How a node is drawn: bold, and a suffix after its caption in blue (empty: none).
    std::function<void(const TExplorerNode *Node, bool &Bold, QString &Suffix)> OnNodeStyle;
    // The suffix's colour on a selected node (blue, as on the others, unless set).
    QColor SelectedSuffixColor = QColor(Qt::blue);

protected:
    bool edit(const QModelIndex &Index, EditTrigger Trigger, QEvent *Event) override;
    void startDrag(Qt::DropActions Actions) override;
    void dragEnterEvent(QDragEnterEvent *Event) override;
    void dragMoveEvent(QDragMoveEvent *Event) override;
    void dropEvent(QDropEvent *Event) override;
    void mousePressEvent(QMouseEvent *Event) override;
    void mouseReleaseEvent(QMouseEvent *Event) override;
    void mouseDoubleClickEvent(QMouseEvent *Event) override;
    bool eventFilter(QObject *Object, QEvent *Event) override;
    void closeEditor(QWidget *Editor, QAbstractItemDelegate::EndEditHint Hint) override;

private:
    void CancelRename();

    // The in-place rename by mouse: a press on the node that was already focused and selected, in a
    // tree that had the focus, longer than the double-click time after the last click.
    QTimer m_renameTimer;
    QPersistentModelIndex m_renameIndex;
    QPersistentModelIndex m_pressedOnSelected;
    quint64 m_lastClickTime = 0;
    bool m_clicked = false;
    int m_updateCount = 0;
    bool m_sorted = false;
    bool m_gridLines = false;
};

// Draws captions as the explorer shows them: bold where the tree's style hook says so, its suffix
// ("(n)", "[alias]") in blue after the caption (the tree's palette draws the selection in yellow).
class TExplorerNodeDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *Painter, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override;
    void setModelData(QWidget *Editor, QAbstractItemModel *Model, const QModelIndex &Index) const override;

protected:
    bool eventFilter(QObject *Object, QEvent *Event) override;
};
