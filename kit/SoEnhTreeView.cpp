/*
 * A tree control on top of QTreeWidget that paints its own rows and adds check boxes, label
 * editing, mouse handling bound to the labels, and sorting. Nodes carry a state index and an image
 * index as item data; NodeLayout turns these and the label into rectangles, and painting, sizing,
 * hit testing and the editor's place all go by them. Mouse handlers find their node through
 * GetNodeAt, key handlers through Selected; they toggle it with checkBoxClick or leave the event
 * to the base class, and report through DoNodeSelect. A press counter and a flag tie the press,
 * double click and release handlers together.
 */
#include "kit/SoEnhTreeView.h"

#include "kit/SoUtils.h"

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOption>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <set>

namespace {

// The check box strip: the part left of a label that a press toggles, and its width.
constexpr int kCheckStrip = 14;
// The room between a label's edge and its text.
constexpr int kTextPad = 2;

// A null node and a node whose role was never set both give -1, which the callers read as "no
// image".
int IndexData(const QTreeWidgetItem *Node, int Role)
{
    if (!Node)
        return -1;
    const QVariant value = Node->data(0, Role);
    return value.isValid() ? value.toInt() : -1;
}

// Measuring and painting both take the font from here. If they differed, the highlight, the hit
// areas and the text would no longer match.
QFont NodeFont(const QTreeWidgetItem *Node, const QWidget *View)
{
    const QVariant value = Node->data(0, Qt::FontRole);
    return value.isValid() ? value.value<QFont>() : View->font();
}

} // namespace

// With the check images, 1 is checked, 2 unchecked and 3 grayed. -1 means the node has no state
// image, and NodeLayout gives 0 no room either.
int NodeStateIndex(const QTreeWidgetItem *Node)
{
    return IndexData(Node, NodeStateIndexRole);
}

void SetNodeStateIndex(QTreeWidgetItem *Node, int Index)
{
    if (Node)
        Node->setData(0, NodeStateIndexRole, Index);
}

int NodeImageIndex(const QTreeWidgetItem *Node)
{
    return IndexData(Node, NodeImageIndexRole);
}

void SetNodeImageIndex(QTreeWidgetItem *Node, int Index)
{
    if (Node)
        Node->setData(0, NodeImageIndexRole, Index);
}

// The cell number is the state index that shows it: cell 1 checked, 2 unchecked, 3 grayed. Cell 0
// stays blank, because state images are drawn from index 1 on. Reordering the cells would break
// GetNodeCheckState, SetNodeCheckState and updateParents.
QImage CheckTreeViewImages()
{
    // Four 16 x 16 cells on white, the transparent colour. The box's face is a white just off
    // pure white, so that it stays opaque.
    QImage strip(64, 16, QImage::Format_RGB32);
    strip.fill(Qt::white);
    QPainter canvas(&strip);
    const QColor frame(0x80, 0x80, 0x80);
    const QColor face(0xFE, 0xFE, 0xFE);
    const QColor grayedFace(0xC0, 0xC0, 0xC0);
    // The tick: seven columns of three pixels, stepping down and then up.
    static const int tickTop[7] = {2, 3, 4, 3, 2, 1, 0};
    for (int cell = 1; cell <= 3; ++cell) {
        const int left = cell * 16;
        // The 13 pixel square shows as a one pixel frame once the 11 pixel face is laid over it.
        canvas.fillRect(left + 2, 2, 13, 13, frame);
        canvas.fillRect(left + 3, 3, 11, 11, cell == 3 ? grayedFace : face);
        if (cell == 2)
            continue;
        const QColor tick = cell == 3 ? frame : QColor(Qt::black);
        // The columns run from x 5 to 11 of the cell. The third one is lowest, covering rows 9 to
        // 11, and the last is highest with rows 5 to 7, so the tick stays inside the face.
        for (int c = 0; c < 7; ++c)
            canvas.fillRect(left + 5 + c, 5 + tickTop[c], 1, 3, tick);
    }
    return strip;
}

// ---- Item painting and label editing ----

class TsohoEnhTreeView::Delegate : public QStyledItemDelegate
{
public:
    explicit Delegate(TsohoEnhTreeView *View) : QStyledItemDelegate(View), m_view(View) {}

    // The base class is not called, so whatever a node shows in its cell comes from PaintNode.
    void paint(QPainter *Painter, const QStyleOptionViewItem &Option,
               const QModelIndex &Index) const override
    {
        if (const QTreeWidgetItem *node = m_view->itemFromIndex(Index))
            m_view->PaintNode(*Painter, Option, node);
    }

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &Index) const override
    {
        const QTreeWidgetItem *node = m_view->itemFromIndex(Index);
        return node ? m_view->NodeSizeHint(node) : QSize();
    }

    // The other editor methods cast to QLineEdit without a check, so this must go on returning
    // one.
    QWidget *createEditor(QWidget *Parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        return new QLineEdit(Parent);
    }

    void setEditorData(QWidget *Editor, const QModelIndex &Index) const override
    {
        auto *edit = static_cast<QLineEdit *>(Editor);
        edit->setText(Index.data(Qt::EditRole).toString());
        edit->selectAll();
    }

    void setModelData(QWidget *Editor, QAbstractItemModel *Model, const QModelIndex &Index) const override
    {
        // OnEdited runs before the model is written, so a handler still finds the old label on the
        // node.
        QString text = static_cast<QLineEdit *>(Editor)->text();
        if (m_view->OnEdited)
            m_view->OnEdited(m_view, m_view->itemFromIndex(Index), text);
        Model->setData(Index, text, Qt::EditRole);
    }

    void updateEditorGeometry(QWidget *Editor, const QStyleOptionViewItem &Option,
                              const QModelIndex &Index) const override
    {
        const QTreeWidgetItem *node = m_view->itemFromIndex(Index);
        // Starting at the label's rectangle keeps the check box and image visible beside the
        // editor.
        QRect r = node ? m_view->NodeLayout(node, Option.rect).Text : Option.rect;
        const int room = m_view->viewport()->width() - r.left();
        // At least 80 pixels, or the label plus 24 for typing, but not beyond the viewport's right
        // edge. A label of 40 with room for 200 gets 80; a label of 100 with room for 110 gets
        // 110. The outer max keeps the width positive when the label starts past the edge.
        r.setWidth(std::max(1, std::min(std::max(r.width() + 24, 80), room)));
        Editor->setGeometry(r);
    }

private:
    TsohoEnhTreeView *m_view;
};

// The application's style, except that a selected node's highlight stays on its label instead of
// spreading over the expand buttons left of it.
class LabelSelectionStyle : public QProxyStyle
{
public:
    int styleHint(StyleHint Hint, const QStyleOption *Option, const QWidget *Widget,
                  QStyleHintReturn *Return) const override
    {
        if (Hint == SH_ItemView_ShowDecorationSelected)
            return 0;
        return QProxyStyle::styleHint(Hint, Option, Widget, Return);
    }
};

// ---- The control ----

TsohoEnhTreeView::TsohoEnhTreeView(QWidget *Parent) : QTreeWidget(Parent)
{
    setColumnCount(1);
    setHeaderHidden(true);
    // One column as wide as its widest label; wider labels scroll sideways.
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // No click or key opens an editor through the view itself; editing goes through EditNodeText,
    // where read-only and OnEditing are checked.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setItemDelegate(new Delegate(this));
    // setStyle does not take ownership, so the parent is what frees the style with the control.
    auto *style = new LabelSelectionStyle;
    style->setParent(this);
    setStyle(style);
    // Tracking and the hover attribute bring mouse moves without a pressed button and a repaint of
    // the row below the pointer, which PaintNode's hot look depends on.
    setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_Hover);
    viewport()->setCursor(Qt::PointingHandCursor);

    m_checkImages = new TCustomImageList(16, 16, this);
    m_checkImages->AddMasked(CheckTreeViewImages(), QColor(Qt::white));
}

TsohoEnhTreeView::~TsohoEnhTreeView() = default;

void TsohoEnhTreeView::SetImages(TCustomImageList *Value)
{
    replaceImages(m_images, Value);
}

void TsohoEnhTreeView::SetStateImages(TCustomImageList *Value)
{
    replaceImages(m_stateImages, Value);
}

void TsohoEnhTreeView::replaceImages(QPointer<TCustomImageList> &Slot, TCustomImageList *Value)
{
    if (Value == Slot)
        return;
    // Without this, changes in the old list would go on causing layouts here. Slot is a QPointer
    // and turns null when its list is destroyed, so it is never left dangling.
    if (Slot)
        disconnect(Slot, nullptr, this, nullptr);
    Slot = Value;
    if (Value)
        connect(Value, &TCustomImageList::changed, this, &TsohoEnhTreeView::imagesChanged);
    imagesChanged();
}

void TsohoEnhTreeView::imagesChanged()
{
    // A repaint alone is not enough: NodeSizeHint takes row heights and widths from the image
    // sizes.
    scheduleDelayedItemsLayout();
    viewport()->update();
}

QTreeWidgetItem *TsohoEnhTreeView::Selected() const
{
    // The current node can be unselected, as after clearSelection, which leaves the current item
    // in place. Both conditions must hold here.
    QTreeWidgetItem *current = currentItem();
    return current && current->isSelected() ? current : nullptr;
}

void TsohoEnhTreeView::SetSelected(QTreeWidgetItem *Node)
{
    if (Node)
        setCurrentItem(Node);
    else
        clearSelection();
}

// Places state image, image and label from left to right; a part that is absent takes no room and
// keeps an empty rectangle. With Row starting at 19 and both images 16 wide, the label starts at
// 51.
TsohoEnhTreeView::TNodeLayout TsohoEnhTreeView::NodeLayout(const QTreeWidgetItem *Node,
                                                           const QRect &Row) const
{
    TNodeLayout layout;
    int x = Row.left();
    if (m_stateImages && NodeStateIndex(Node) >= 1) {
        const int h = m_stateImages->Height();
        // Centred in the row: a 16 pixel image in a 20 pixel row starts 2 pixels down.
        layout.State = QRect(x, Row.top() + (Row.height() - h) / 2, m_stateImages->Width(), h);
        x += m_stateImages->Width();
    }
    // Image index 0 is a real image, unlike state index 0, so only -1 is left out.
    if (m_images && NodeImageIndex(Node) != -1) {
        const int h = m_images->Height();
        layout.Image = QRect(x, Row.top() + (Row.height() - h) / 2, m_images->Width(), h);
        x += m_images->Width();
    }
    const int width = QFontMetrics(NodeFont(Node, this)).horizontalAdvance(Node->text(0)) + 2 * kTextPad;
    layout.Text = QRect(x, Row.top(), width, Row.height());
    return layout;
}

QSize TsohoEnhTreeView::NodeSizeHint(const QTreeWidgetItem *Node) const
{
    const QFontMetrics metrics(NodeFont(Node, this));
    int height = metrics.height() + 2;
    if (m_stateImages)
        height = std::max(height, m_stateImages->Height());
    if (m_images)
        height = std::max(height, m_images->Height());
    // NodeLayout reads only the left, top and height of the row, so a width of 0 will do.
    // QRect::right() is the last pixel inside, hence the 1 added to get a width from 0.
    const TNodeLayout layout = NodeLayout(Node, QRect(0, 0, 0, height));
    return {layout.Text.right() + 1, height};
}

void TsohoEnhTreeView::PaintNode(QPainter &Canvas, const QStyleOptionViewItem &Option,
                                 const QTreeWidgetItem *Node) const
{
    const TNodeLayout layout = NodeLayout(Node, Option.rect);
    const bool enabled = Option.state & QStyle::State_Enabled;
    const bool selected = Option.state & QStyle::State_Selected;
    const bool hot = m_trackSelect && (Option.state & QStyle::State_MouseOver);

    // A non-empty rectangle also proves that the list exists, since NodeLayout fills it only then.
    // That is why the pointer needs no test of its own.
    if (!layout.State.isEmpty())
        m_stateImages->Draw(Canvas, layout.State.x(), layout.State.y(), NodeStateIndex(Node), enabled);
    if (!layout.Image.isEmpty())
        m_images->Draw(Canvas, layout.Image.x(), layout.Image.y(), NodeImageIndex(Node), enabled);

    const QPalette::ColorGroup group =
        !enabled ? QPalette::Disabled : (hasFocus() ? QPalette::Active : QPalette::Inactive);
    QColor textColor = Option.palette.color(group, QPalette::Text);
    // Selection wins over the hot colour, so a selected node below the mouse keeps its highlight
    // text and gains only the underline.
    if (selected) {
        Canvas.fillRect(layout.Text, Option.palette.color(group, QPalette::Highlight));
        textColor = Option.palette.color(group, QPalette::HighlightedText);
    } else if (hot && enabled) {
        textColor = Option.palette.color(group, QPalette::Link);
    }
    QFont font = NodeFont(Node, this);
    if (hot)
        font.setUnderline(true);
    // The view goes on using this painter for other rows, so font and pen must be put back.
    Canvas.save();
    Canvas.setFont(font);
    Canvas.setPen(textColor);
    Canvas.drawText(layout.Text.adjusted(kTextPad, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, Node->text(0));
    Canvas.restore();

    if (Option.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = layout.Text;
        // Some styles draw the focus frame only when this state is set.
        focus.state |= QStyle::State_KeyboardFocusChange;
        focus.backgroundColor = Option.palette.color(group, selected ? QPalette::Highlight : QPalette::Base);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &Canvas, this);
    }
}

QRect TsohoEnhTreeView::DisplayRect(const QTreeWidgetItem *Node, bool TextOnly) const
{
    if (!Node)
        return {};
    const QRect row = visualItemRect(Node);
    // A node inside a collapsed parent has an empty row. It is returned as it is, so callers can
    // test for isEmpty().
    if (row.isEmpty() || TextOnly == false)
        return row;
    return NodeLayout(Node, row).Text;
}

QTreeWidgetItem *TsohoEnhTreeView::GetNodeAt(int X, int Y) const
{
    // itemAt answers for the row, also beside the label. The tests below narrow that to the
    // images, the label and the expand button.
    QTreeWidgetItem *node = itemAt(X, Y);
    if (!node)
        return nullptr;
    const QRect row = visualItemRect(node);
    if (X >= row.left() && X <= NodeLayout(node, row).Text.right())
        return node;
    // The expand button in the indentation just left of the node.
    const bool hasButton = node->childCount() > 0 || node->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator;
    // Nodes at the top level have an expand button only when the root is decorated.
    const bool decorated = node->parent() || rootIsDecorated();
    // With an indentation of 20 and a row starting at 40, the button covers x 20 to 39.
    if (hasButton && decorated && X >= row.left() - indentation() && X < row.left())
        return node;
    return nullptr;
}

bool TsohoEnhTreeView::EditNodeText(QTreeWidgetItem *Node)
{
    if (!Node || m_readOnly)
        return false;
    bool allow = true;
    // A handler can refuse the edit by clearing allow, before any flag of the node has changed.
    if (OnEditing)
        OnEditing(this, Node, allow);
    if (!allow)
        return false;
    // The view opens no editor on an item without this flag. It stays set afterwards.
    Node->setFlags(Node->flags() | Qt::ItemIsEditable);
    editItem(Node, 0);
    return IsEditing();
}

// ---- Check boxes ----

void TsohoEnhTreeView::SetShowChecks(bool Value)
{
    if (Value == m_showChecks)
        return;
    m_showChecks = Value;
    // The check images take the state image slot, so switching checks on replaces a list set there
    // before, and switching them off leaves none. In a designer only the flag is kept.
    if (!(ComponentState(this) & csDesigning))
        SetStateImages(Value ? m_checkImages : nullptr);
}

TCheckBoxState TsohoEnhTreeView::GetNodeCheckState(const QTreeWidgetItem *Node) const
{
    // Nodes without a state index, or with 0 or 1, read as checked, the same way updateParents
    // counts them.
    switch (NodeStateIndex(Node)) {
    case 2: return cbUnchecked;
    case 3: return cbGrayed;
    default: return cbChecked;
    }
}

void TsohoEnhTreeView::SetNodeCheckState(QTreeWidgetItem *Node, TCheckBoxState State)
{
    if (!Node)
        return;
    // This also gives a check box to a node that had none. Parents and children are left as they
    // are; only checkBoxClick carries a change through the tree.
    SetNodeStateIndex(Node, State == cbUnchecked ? 2 : State == cbGrayed ? 3 : 1);
    viewport()->update();
}

bool TsohoEnhTreeView::isCheckBoxHit(const QTreeWidgetItem *Node, int X) const
{
    // Only the node that is already selected can be hit, so the first press on another node's box
    // selects that node and the next one toggles it.
    if (!Node || Node != Selected() || NodeStateIndex(Node) == -1)
        return false;
    const QRect text = DisplayRect(Node);
    if (text.isEmpty())
        return false;
    // The image stands between box and label, so its width shifts the strip further left. A label
    // at 51 with a 16 pixel image gives a strip from 21 to 35.
    int left = text.left() - kCheckStrip;
    if (m_images && NodeImageIndex(Node) != -1)
        left -= m_images->Width();
    return X >= left && X <= left + kCheckStrip;
}

void TsohoEnhTreeView::checkBoxClick(QTreeWidgetItem *Node, bool RaiseCheckClick)
{
    // Handlers run before the automatic change and see the old state. Without m_autoChecks nothing
    // here changes the box, so that is left to them.
    if (OnCheckNode)
        OnCheckNode(this, Node, Qt::NoModifier);
    if (RaiseCheckClick)
        DoNodeCheckClick(Node);
    if (m_autoChecks) {
        // The index is read after the handlers have run, so a change they made counts. Checked
        // becomes unchecked; unchecked and grayed both become checked. The subtree comes first,
        // then the parents are worked out from it.
        setSubtreeState(Node, NodeStateIndex(Node) <= 1 ? 2 : 1);
        updateParents(Node);
    }
    viewport()->update();
}

void TsohoEnhTreeView::setSubtreeState(QTreeWidgetItem *Node, int Index)
{
    SetNodeStateIndex(Node, Index);
    for (int i = 0; i < Node->childCount(); ++i)
        setSubtreeState(Node->child(i), Index);
}

// Climbs from the node to the root. Each parent is judged by its direct children alone, which is
// enough because the child on the path was settled one step earlier.
void TsohoEnhTreeView::updateParents(QTreeWidgetItem *Node)
{
    // Children without a check box count as checked.
    for (QTreeWidgetItem *parent = Node->parent(); parent; parent = parent->parent()) {
        int unchecked = 0;
        int grayed = 0;
        for (int i = 0; i < parent->childCount(); ++i) {
            const int index = NodeStateIndex(parent->child(i));
            unchecked += index == 2;
            grayed += index == 3;
        }
        // Of three children, three unchecked make the parent unchecked and none unchecked or
        // grayed makes it checked; one unchecked or one grayed makes it grayed.
        if (unchecked == parent->childCount())
            SetNodeStateIndex(parent, 2);
        else if (unchecked == 0 && grayed == 0)
            SetNodeStateIndex(parent, 1);
        else
            SetNodeStateIndex(parent, 3);
    }
}

// ---- Look ----

void TsohoEnhTreeView::SetPaintStyle(TTVPaintStyles Value)
{
    if (Value == m_paintStyle)
        return;
    m_paintStyle = Value;
    viewport()->update();
}

void TsohoEnhTreeView::SetTrackSelect(bool Value)
{
    if (Value == m_trackSelect)
        return;
    m_trackSelect = Value;
    viewport()->update();
}

void TsohoEnhTreeView::SetToolTips(bool Value)
{
    if (Value == m_noToolTips)
        return;
    // True turns the tips off: viewportEvent then swallows tool tip events, and a tip already
    // showing is hidden at once.
    m_noToolTips = Value;
    if (Value)
        QToolTip::hideText();
}

// ---- Events ----

void TsohoEnhTreeView::DoNodeSelect(QTreeWidgetItem *Node)
{
    if (Node && OnNodeSelect)
        OnNodeSelect(this, Node);
}

void TsohoEnhTreeView::DoNodeCheckClick(QTreeWidgetItem *Node)
{
    if (OnNodeCheckClick)
        OnNodeCheckClick(this, Node);
}

void TsohoEnhTreeView::DoPrePaint(QPainter &Canvas, const QRect &Rect)
{
    if (OnPrePaint)
        OnPrePaint(this, Canvas, Rect);
}

void TsohoEnhTreeView::mousePressEvent(QMouseEvent *Event)
{
    // Lets mouseDoubleClickEvent see whether the base class passed its event on to this handler.
    ++m_presses;
    const QPoint pos = Event->position().toPoint();
    QTreeWidgetItem *node = GetNodeAt(pos.x(), pos.y());
    if (Event->button() == Qt::LeftButton) {
        // A press kept from the item view is kept from its release handling too, which would
        // otherwise act on a press it never saw.
        m_pressKept = true;
        if (m_showChecks && isCheckBoxHit(node, pos.x())) {
            // Neither selects nor starts a drag.
            checkBoxClick(node, true);
            Event->accept();
        } else if (!node) {
            // Beside a label or below the nodes: nothing is selected, and nothing cleared.
            Event->accept();
        } else {
            m_pressKept = false;
            // The item view makes the pressed node current first and selects it afterwards, so
            // whoever follows the current node would find it not yet selected (Selected() still
            // the old node). A plain press selects with the current change, as the keys do; a
            // press on a node of a multiple selection keeps it for a drag.
            const bool extend = Event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);
            if (!extend && selectionMode() != NoSelection && !node->isSelected())
                setCurrentItem(node);
            QTreeWidget::mousePressEvent(Event);
        }
        // Reached for all three cases above: a press on a check box reports its node again, and a
        // press beside the nodes passes null, which DoNodeSelect ignores.
        DoNodeSelect(node);
        return;
    }
    if (Event->button() == Qt::RightButton && m_rightClickSelect && node) {
        if (node != Selected())
            SetSelected(node);
        DoNodeSelect(node);
    }
    // Other buttons leave the selection alone.
    Event->accept();
}

void TsohoEnhTreeView::mouseDoubleClickEvent(QMouseEvent *Event)
{
    // The second press of a double click is a press of its own: on a check box it toggles
    // again, beside the labels it does nothing. On a node the view's double click (expanding)
    // runs, and the node is reported selected as for any press.
    const QPoint pos = Event->position().toPoint();
    QTreeWidgetItem *node = GetNodeAt(pos.x(), pos.y());
    if (Event->button() != Qt::LeftButton || !node || (m_showChecks && isCheckBoxHit(node, pos.x()))) {
        mousePressEvent(Event);
        return;
    }
    // The base class may turn a double click into a plain press by calling mousePressEvent, which
    // reports the node itself. An unchanged counter means it did not, so the report is made here
    // and not twice.
    const int presses = m_presses;
    QTreeWidget::mouseDoubleClickEvent(Event);
    if (presses == m_presses)
        DoNodeSelect(node);
}

void TsohoEnhTreeView::mouseReleaseEvent(QMouseEvent *Event)
{
    // Read before the flag is cleared, as the flag is valid for one press and its release only.
    const bool kept = Event->button() == Qt::LeftButton && m_pressKept;
    if (Event->button() == Qt::LeftButton)
        m_pressKept = false;
    if (kept)
        Event->accept();
    else
        QTreeWidget::mouseReleaseEvent(Event);
    if (Event->button() != Qt::LeftButton)
        return;
    // This is reached after a kept press too, so the place of the release decides: it must lie in
    // the selected node's rectangle.
    QTreeWidgetItem *selected = Selected();
    if (selected && OnNodeClick && DisplayRect(selected).contains(Event->position().toPoint()))
        OnNodeClick(this, selected, Event->modifiers());
}

void TsohoEnhTreeView::keyPressEvent(QKeyEvent *Event)
{
    const bool plainSpace = Event->key() == Qt::Key_Space &&
                            !(Event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    // Shift does not matter here, only Ctrl and Alt rule the key out. When labels can be edited,
    // the space goes to the base class instead.
    if (plainSpace && m_showChecks && m_readOnly) {
        // Passing false leaves OnNodeCheckClick to the mouse; OnCheckNode is raised for both.
        if (QTreeWidgetItem *node = Selected())
            checkBoxClick(node, false);
        Event->accept();
        return;
    }
    QTreeWidget::keyPressEvent(Event);
}

void TsohoEnhTreeView::keyReleaseEvent(QKeyEvent *Event)
{
    QTreeWidget::keyReleaseEvent(Event);
    if (Event->isAutoRepeat())
        return; // a held key is released once, at the end
    switch (Event->key()) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_End:
    case Qt::Key_Home:
    case Qt::Key_Up:
    case Qt::Key_Down:
        // Reported on release, so holding an arrow key down across many nodes gives one report,
        // for the node where it ends.
        DoNodeSelect(Selected());
        break;
    // With nothing selected EditNodeText gets null and returns false.
    case Qt::Key_F2:
        if (!m_readOnly)
            EditNodeText(Selected());
        break;
    default:
        break;
    }
}

void TsohoEnhTreeView::focusInEvent(QFocusEvent *Event)
{
    QTreeWidget::focusInEvent(Event);
    // A node selected while the focus was elsewhere is reported again when the control gets the
    // focus.
    if (QTreeWidgetItem *node = Selected())
        DoNodeSelect(node);
}

bool TsohoEnhTreeView::viewportEvent(QEvent *Event)
{
    if (Event->type() == QEvent::ToolTip) {
        if (m_noToolTips) {
            QToolTip::hideText();
            Event->accept();
            return true;
        }
        // A label cut off by the edge shows its whole text.
        const auto *help = static_cast<QHelpEvent *>(Event);
        QTreeWidgetItem *node = GetNodeAt(help->pos().x(), help->pos().y());
        // A node with a tool tip of its own is left to the base class.
        if (node && node->toolTip(0).isEmpty()) {
            const QRect text = DisplayRect(node);
            // The rectangle is in viewport coordinates: at a width of 200, a label ending at 199
            // is whole and one ending at 200 is cut. Passing the same rectangle to showText hides
            // the tip when the mouse leaves the label.
            if (text.left() < 0 || text.right() >= viewport()->width()) {
                QToolTip::showText(help->globalPos(), node->text(0), viewport(), text);
                return true;
            }
        }
    }
    return QTreeWidget::viewportEvent(Event);
}

// ---- Sorting ----

void TsohoEnhTreeView::SetSortType(TSortType Value)
{
    if (Value == m_sortType)
        return;
    m_sortType = Value;
    // Sorting by data needs a handler to compare with, so stData without OnCompare changes nothing
    // but the stored type.
    const bool byData = (Value == stData || Value == stBoth) && OnCompare;
    const bool byText = Value == stText || Value == stBoth;
    if (byData || byText)
        AlphaSort();
}

bool TsohoEnhTreeView::AlphaSort()
{
    return CustomSort();
}

void TsohoEnhTreeView::sortLevel(QTreeWidgetItem *Parent,
                                 const std::function<int(QTreeWidgetItem *, QTreeWidgetItem *)> &Compare)
{
    // The children are taken out, ordered and put back as one list; in between they belong to no
    // parent. The sort is stable, so nodes that compare equal keep their order.
    QList<QTreeWidgetItem *> children = Parent->takeChildren();
    std::stable_sort(children.begin(), children.end(),
                     [&](QTreeWidgetItem *A, QTreeWidgetItem *B) { return Compare(A, B) < 0; });
    Parent->addChildren(children);
}

bool TsohoEnhTreeView::CustomSort(const TTVCompare &Compare, qintptr Data)
{
    using Comparer = std::function<int(QTreeWidgetItem *, QTreeWidgetItem *)>;
    const Comparer byText = [](QTreeWidgetItem *A, QTreeWidgetItem *B) {
        return QString::localeAwareCompare(A->text(0), B->text(0));
    };
    const Comparer byCompare = [&](QTreeWidgetItem *A, QTreeWidgetItem *B) { return Compare(A, B, Data); };
    const Comparer byEvent = [&](QTreeWidgetItem *A, QTreeWidgetItem *B) {
        // A handler that sets no result leaves the two nodes equal, and so in their present order.
        int result = 0;
        OnCompare(this, A, B, Data, result);
        return result;
    };
    // A Compare passed in serves all levels. Without one the top level goes by text, and the
    // levels below by OnCompare if it is set, else by text.
    const Comparer &top = Compare ? byCompare : byText;
    const Comparer &lower = Compare ? byCompare : (OnCompare ? byEvent : byText);

    // Moving the nodes out and back drops the view's state of them: keep it across the sort.
    std::set<QTreeWidgetItem *> expanded;
    for (QTreeWidgetItemIterator it(this); *it; ++it)
        if ((*it)->isExpanded())
            expanded.insert(*it);
    QTreeWidgetItem *current = currentItem();
    const QList<QTreeWidgetItem *> selected = selectedItems();
    const int scrollX = horizontalScrollBar()->value();
    const int scrollY = verticalScrollBar()->value();
    {
        // Keeps the view's own signals quiet while selection and current node are taken apart and
        // rebuilt. The model's signals still pass, and the view needs them to follow the moves.
        const QSignalBlocker blocker(this);
        sortLevel(invisibleRootItem(), top);
        // Sorts the children of each node before going down into them, so the loop by index runs
        // over a level whose order is final.
        const std::function<void(QTreeWidgetItem *)> sortBelow = [&](QTreeWidgetItem *Parent) {
            for (int i = 0; i < Parent->childCount(); ++i) {
                QTreeWidgetItem *child = Parent->child(i);
                if (child->childCount() > 0) {
                    sortLevel(child, lower);
                    sortBelow(child);
                }
            }
        };
        sortBelow(invisibleRootItem());
        for (QTreeWidgetItem *node : expanded)
            node->setExpanded(true);
        // NoUpdate moves the current node without touching the selection, which is then restored
        // node by node.
        if (current)
            setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
        for (QTreeWidgetItem *node : selected)
            node->setSelected(true);
    }
    // Set last, because making a node current can scroll the view.
    horizontalScrollBar()->setValue(scrollX);
    verticalScrollBar()->setValue(scrollY);
    viewport()->update();
    return true;
}
