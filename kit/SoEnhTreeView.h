#pragma once

#include "kit/KitImages.h"
#include "platform/classes/Controls.h"

#include <QPointer>
#include <QRect>
#include <QTreeWidget>
#include <functional>

class QPainter;
class QStyleOptionViewItem;

// The kit's tree view: a single-column tree of QTreeWidgetItem nodes with node images and state
// images drawn by the kit, label editing with F2, and three-state check boxes (checked,
// unchecked, grayed) that can propagate down to the children and up to the parents.

// A node's state image index, which also holds its check state: 1 checked, 2 unchecked,
// 3 grayed; any other value (0, -1) means no check box. A node without one answers -1.
int NodeStateIndex(const QTreeWidgetItem *Node);
void SetNodeStateIndex(QTreeWidgetItem *Node, int Index);
// A node's image in the tree's Images; -1 (no image) unless set.
int NodeImageIndex(const QTreeWidgetItem *Node);
void SetNodeImageIndex(QTreeWidgetItem *Node, int Index);

// The item data roles that keep the two indexes.
inline constexpr int NodeStateIndexRole = Qt::UserRole + 0x7E00;
inline constexpr int NodeImageIndexRole = Qt::UserRole + 0x7E01;

// The check box pictures: a strip of four 16 x 16 images on white (the transparent colour):
// index 0 empty, then checked, unchecked and grayed.
QImage CheckTreeViewImages();

enum TSortType : int { stNone, stData, stText, stBoth };
enum TTVPaintStyle : unsigned { psPrePaint = 1, psPostPaint = 2, psPaint = 4 };
using TTVPaintStyles = unsigned;

class TsohoEnhTreeView;
using TsohoNodeClickNotify =
    std::function<void(QObject *Sender, QTreeWidgetItem *Node, Qt::KeyboardModifiers Shift)>;
using TsohoNodeSelectNotify = std::function<void(QObject *Sender, QTreeWidgetItem *Node)>;
using TsohoNodeCheckNotify = std::function<void(QObject *Sender, QTreeWidgetItem *Node)>;
// Compare < 0 puts Node1 first.
using TTVCompareEvent = std::function<void(QObject *Sender, QTreeWidgetItem *Node1,
                                           QTreeWidgetItem *Node2, qintptr Data, int &Compare)>;
// A sort function for CustomSort: < 0 puts Node1 first.
using TTVCompare = std::function<int(QTreeWidgetItem *Node1, QTreeWidgetItem *Node2, qintptr Data)>;
using TTVEditingEvent = std::function<void(QObject *Sender, QTreeWidgetItem *Node, bool &AllowEdit)>;
using TTVEditedEvent = std::function<void(QObject *Sender, QTreeWidgetItem *Node, QString &S)>;
using TTVPrePaintEvent = std::function<void(QObject *Sender, QPainter &Canvas, const QRect &Rect)>;
using TTVPaintEvent =
    std::function<void(QObject *Sender, QTreeWidgetItem *Node, QPainter &Canvas, const QRect &Rect)>;

class TsohoEnhTreeView : public QTreeWidget
{
    Q_OBJECT
    Q_PROPERTY(bool AutoChecks READ AutoChecks WRITE SetAutoChecks)
    Q_PROPERTY(bool ShowChecks READ ShowChecks WRITE SetShowChecks)
    Q_PROPERTY(uint PaintStyle READ PaintStyle WRITE SetPaintStyle)
    Q_PROPERTY(int SortType READ SortTypeValue WRITE SetSortTypeValue)
    Q_PROPERTY(bool ToolTips READ ToolTips WRITE SetToolTips)
    Q_PROPERTY(bool TrackSelect READ TrackSelect WRITE SetTrackSelect)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
    Q_PROPERTY(bool RightClickSelect READ RightClickSelect WRITE SetRightClickSelect)
    Q_PROPERTY(int Indent READ Indent WRITE SetIndent)
public:
    // Track select on, no check boxes, AutoChecks on, hand-point cursor, not sorted.
    explicit TsohoEnhTreeView(QWidget *Parent = nullptr);
    ~TsohoEnhTreeView() override;

    // ---- The tree view ----

    // The node images (not owned); nullptr for none.
    TCustomImageList *Images() const { return m_images; }
    void SetImages(TCustomImageList *Value);
    // The state images drawn before the node images (not owned); ShowChecks sets them.
    TCustomImageList *StateImages() const { return m_stateImages; }
    void SetStateImages(TCustomImageList *Value);
    int Indent() const { return indentation(); }
    void SetIndent(int Value) { setIndentation(Value); }
    // No label editing.
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool Value) { m_readOnly = Value; }
    // A right press selects the node under the mouse.
    bool RightClickSelect() const { return m_rightClickSelect; }
    void SetRightClickSelect(bool Value) { m_rightClickSelect = Value; }

    // The selected node, nullptr when none.
    QTreeWidgetItem *Selected() const;
    void SetSelected(QTreeWidgetItem *Node);
    // The node whose state image, image, label or expand button is at X, Y (viewport
    // coordinates); nullptr elsewhere.
    QTreeWidgetItem *GetNodeAt(int X, int Y) const;
    // The node's label rectangle (TextOnly) or row in viewport coordinates; empty when the node
    // is not shown.
    QRect DisplayRect(const QTreeWidgetItem *Node, bool TextOnly = true) const;
    // Starts editing the node's label (asking OnEditing first); False when it does not start.
    bool EditNodeText(QTreeWidgetItem *Node);
    // While a label is being edited.
    bool IsEditing() const { return state() == QAbstractItemView::EditingState; }

    TTVCompareEvent OnCompare;
    TTVEditingEvent OnEditing;
    // Raised with the new text when an edit is accepted; the handler may change it.
    TTVEditedEvent OnEdited;

    // ---- Check boxes ----

    // Check boxes as state images (their own image list while on).
    bool ShowChecks() const { return m_showChecks; }
    void SetShowChecks(bool Value);
    // A check box click changes the node with all its descendants and updates the parents.
    bool AutoChecks() const { return m_autoChecks; }
    void SetAutoChecks(bool Value) { m_autoChecks = Value; }
    // The check box images this control owns.
    TCustomImageList *CheckImages() const { return m_checkImages; }

    // Index 2 -> unchecked, 3 -> grayed, anything else (no check box too) -> checked.
    TCheckBoxState GetNodeCheckState(const QTreeWidgetItem *Node) const;
    // Sets this node only, with no event.
    void SetNodeCheckState(QTreeWidgetItem *Node, TCheckBoxState State);

    // ---- Look ----

    // Stored (a change repaints); the control raises none of the paint events.
    TTVPaintStyles PaintStyle() const { return m_paintStyle; }
    void SetPaintStyle(TTVPaintStyles Value);
    // The node under the mouse is drawn hot (underlined).
    bool TrackSelect() const { return m_trackSelect; }
    void SetTrackSelect(bool Value);
    // True hides the tree's own tooltips (the full text of a label cut off by the edge, and the
    // nodes' tooltip texts); reading answers the tree's current style.
    bool ToolTips() const { return m_noToolTips; }
    void SetToolTips(bool Value);

    // ---- Sorting ----

    // A change sorts at once: by text for stText and stBoth, and for stData and stBoth when
    // OnCompare is assigned.
    TSortType SortType() const { return m_sortType; }
    void SetSortType(TSortType Value);
    int SortTypeValue() const { return m_sortType; }
    void SetSortTypeValue(int Value) { SetSortType(TSortType(Value)); }
    // CustomSort without a compare function.
    bool AlphaSort();
    // Sorts the top level by Compare, or without it by the nodes' texts (locale-aware,
    // case-sensitive); then the children of every node by Compare, or without it by OnCompare
    // when assigned, else by text. Expansion and selection stay. Returns True.
    bool CustomSort(const TTVCompare &Compare = {}, qintptr Data = 0);

    // ---- Events ----

    TTVPrePaintEvent OnPrePaint;
    TTVPaintEvent OnPaint;
    TTVPaintEvent OnPostPaint;
    // A left release on the selected node's label.
    TsohoNodeClickNotify OnNodeClick;
    // A check box click or Space: before the new state is set.
    TsohoNodeClickNotify OnCheckNode;
    // A press on a node, a selecting key, a right press that selects, focus on a selected node.
    TsohoNodeSelectNotify OnNodeSelect;
    // A check box click (not Space), after OnCheckNode.
    TsohoNodeCheckNotify OnNodeCheckClick;

    virtual void DoNodeSelect(QTreeWidgetItem *Node);
    virtual void DoNodeCheckClick(QTreeWidgetItem *Node);
    virtual void DoPrePaint(QPainter &Canvas, const QRect &Rect);

protected:
    // Where a node's parts stand in its row (viewport coordinates).
    struct TNodeLayout {
        QRect State;
        QRect Image;
        QRect Text;
    };
    TNodeLayout NodeLayout(const QTreeWidgetItem *Node, const QRect &Row) const;
    void PaintNode(QPainter &Canvas, const QStyleOptionViewItem &Option, const QTreeWidgetItem *Node) const;
    QSize NodeSizeHint(const QTreeWidgetItem *Node) const;

    void mousePressEvent(QMouseEvent *Event) override;
    void mouseDoubleClickEvent(QMouseEvent *Event) override;
    void mouseReleaseEvent(QMouseEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;
    void keyReleaseEvent(QKeyEvent *Event) override;
    void focusInEvent(QFocusEvent *Event) override;
    bool viewportEvent(QEvent *Event) override;

private:
    class Delegate;
    friend class Delegate;

    // True when a left press at X on Node hits its check box.
    bool isCheckBoxHit(const QTreeWidgetItem *Node, int X) const;
    // A check box click: OnCheckNode, then (RaiseCheckClick) DoNodeCheckClick, then the new
    // state when AutoChecks is on.
    void checkBoxClick(QTreeWidgetItem *Node, bool RaiseCheckClick);
    void setSubtreeState(QTreeWidgetItem *Node, int Index);
    void updateParents(QTreeWidgetItem *Node);
    void sortLevel(QTreeWidgetItem *Parent, const std::function<int(QTreeWidgetItem *, QTreeWidgetItem *)> &Compare);
    void replaceImages(QPointer<TCustomImageList> &Slot, TCustomImageList *Value);
    void imagesChanged();

    QPointer<TCustomImageList> m_images;
    QPointer<TCustomImageList> m_stateImages;
    TCustomImageList *m_checkImages = nullptr;
    TSortType m_sortType = stNone;
    TTVPaintStyles m_paintStyle = 0;
    bool m_trackSelect = true;
    bool m_noToolTips = false;
    bool m_showChecks = false;
    bool m_autoChecks = true;
    bool m_readOnly = false;
    bool m_rightClickSelect = false;
    bool m_pressKept = false;
    int m_presses = 0;
};
