#pragma once

#include "kit/KitImages.h"
#include "platform/classes/EnumSet.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;
class TCustomImageList;
class TsohoBitBtn;

// The program's two-list selector: available items on the left, chosen ones on the right, four
// buttons between them that move the selected or all items across, plus double click, Space and
// dragging between the lists, and Ctrl+Alt+Up/Down to reorder the chosen items. Each item keeps
// an integer, its home position in the left list, so that items moved back land where they came
// from.

enum TMyBtnOptions : int { boText, boGlyph };
enum TMyVisibleBtn : int { btAddAll, btAddSelected, btRemoveSelected, btRemoveAll };
using TMyVisibleBtns = TEnumSet<TMyVisibleBtn>;

using TMyAddNotify = std::function<void(QObject *Sender, const QString &Item)>;
using TMyRemoveNotify = std::function<void(QObject *Sender, const QString &Item)>;

class TMyDualList : public QWidget
{
    Q_OBJECT
public:
    explicit TMyDualList(QWidget *Parent = nullptr);
    ~TMyDualList() override;

    // The four buttons' default captions (and hints), in button order.
    static QStringList DefaultButtonCaptions();
    // The glyph strip every instance's buttons share (glyph i for button i).
    static TCustomImageList *ButtonGlyphs();

    // ---- nodes ----
    // A node: its caption (column 0), image, selected image and data (its home position).
    static int NodeImage(const QTreeWidgetItem *Node);
    static int NodeSelectedImage(const QTreeWidgetItem *Node);
    static int NodeData(const QTreeWidgetItem *Node);
    static void SetNodeData(QTreeWidgetItem *Node, int Value);
    // Gives a node of either list new images (its icon follows the list's images).
    void SetNodeImages(QTreeWidgetItem *Node, int Image, int SelectedImage);

    // Appends a node (image and selected image both Image, data 0) and returns it.
    QTreeWidgetItem *AddLeftItem(const QString &Caption, int Image);
    QTreeWidgetItem *AddRightItem(const QString &Caption, int Image);
    // Removes every node of both lists.
    void Clear();
    void BeginUpdate();
    void EndUpdate();

    // Moves the selected (or all) left nodes to the end of the right list.
    virtual void AddItems(bool All);
    // Moves the selected (or all) right nodes back to their home positions, smallest data first.
    virtual void RemoveItems(bool All);
    // The first node with exactly that caption (letter case counts), alone selected and moved;
    // nothing when there is none.
    virtual void AddItemByText(const QString &Caption);
    virtual void RemoveItemByText(const QString &Caption);
    // The buttons' click: by the button's tag (0 add all, 1 add selected, 2 remove selected,
    // 3 remove all).
    virtual void ButtonClick(QObject *Sender);

    // Lays out the caption bars, the lists and the buttons for the current size.
    void ArrangeControls();

    QTreeWidget *LeftList() const { return m_left; }
    QTreeWidget *RightList() const { return m_right; }
    QLabel *LeftLabel() const { return m_leftLabel; }
    QLabel *RightLabel() const { return m_rightLabel; }
    TsohoBitBtn *Button(int Index) const { return m_buttons[Index]; }

    TMyBtnOptions BtnOptions() const { return m_btnOptions; }
    void SetBtnOptions(TMyBtnOptions Value);
    TMyVisibleBtns VisibleBtns() const { return m_visibleBtns; }
    void SetVisibleBtns(TMyVisibleBtns Value);
    QStringList ButtonCaptions() const { return m_buttonCaptions; }
    void SetButtonCaptions(const QStringList &Value);
    bool CenterAlign() const { return m_centerAlign; }
    void SetCenterAlign(bool Value);
    int BtnsWidth() const;
    void SetBtnsWidth(int Value);
    TCustomImageList *Images() const { return m_images; }
    void SetImages(TCustomImageList *Value);
    QString LeftCaption() const { return m_leftCaption; }
    void SetLeftCaption(const QString &Value);
    QString RightCaption() const { return m_rightCaption; }
    void SetRightCaption(const QString &Value);

    TMyAddNotify OnAddItem;
    TMyRemoveNotify OnRemoveItem;

protected:
    void resizeEvent(QResizeEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    QTreeWidget *makeList(const char *Name);
    QTreeWidgetItem *makeNode(const QString &Caption, int Image, int SelectedImage, int Data) const;
    QTreeWidgetItem *copyNode(const QTreeWidgetItem *Node) const;
    QTreeWidgetItem *appendNode(QTreeWidget *List, const QString &Caption, int Image);
    // Selects the first node of List with exactly that caption, alone; False when there is none.
    static bool selectOnlyByText(QTreeWidget *List, const QString &Caption);
    void refreshButtons();
    void refreshIcons(QTreeWidget *List);
    void setNodeIcon(QTreeWidgetItem *Node) const;
    // Ctrl+Alt+Up (Delta -1) and Ctrl+Alt+Down (Delta 1) on the right list's focused node.
    void moveFocusedNode(int Delta);

    TsohoBitBtn *m_buttons[4] = {};
    QTreeWidget *m_left = nullptr;
    QTreeWidget *m_right = nullptr;
    QString m_leftCaption;
    QString m_rightCaption;
    QLabel *m_leftLabel = nullptr;
    QLabel *m_rightLabel = nullptr;
    TMyBtnOptions m_btnOptions = boGlyph;
    TMyVisibleBtns m_visibleBtns{btAddAll, btAddSelected, btRemoveSelected, btRemoveAll};
    QPointer<TCustomImageList> m_images;
    bool m_centerAlign = false;
    QStringList m_buttonCaptions;
};
