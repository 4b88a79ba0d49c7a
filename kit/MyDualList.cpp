/*
 * Shows two lists side by side with four buttons between them that move entries across. Buttons,
 * double clicks, the space key and drag and drop all end in AddItems or RemoveItems. These put a
 * copy of a node into the other list and delete the original, so a pointer to a moved node must
 * not be kept. Each node carries two image indexes and an integer, which is its position in the
 * left list when it returns there. One index from 0 to 3 ties together a button, its Tag, its
 * glyph, its caption and its visibility. ArrangeControls places the parts by hand.
 */
#include "kit/MyDualList.h"

#include "kit/KitImages.h"
#include "kit/SohoBtns.h"
#include "platform/classes/DragDrop.h"
#include "platform/classes/FontFit.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QTreeWidget>

namespace {
// Item data roles in which a node keeps its two image indexes and its home position. A new role
// also has to be passed on by copyNode, or it is lost when the node moves.
constexpr int ImageRole = Qt::UserRole;
constexpr int SelectedImageRole = Qt::UserRole + 1;
constexpr int DataRole = Qt::UserRole + 2;
constexpr int DefaultBtnsWidth = 23;
constexpr int ButtonHeight = 23;
constexpr int LabelHeight = 18;

// Runs the update brackets of both lists for the life of the object.
struct UpdateBracket {
    // The destructor turns painting on again on every way out of the scope, also when a handler
    // throws.
    explicit UpdateBracket(TMyDualList *List) : list(List) { list->BeginUpdate(); }
    ~UpdateBracket() { list->EndUpdate(); }
    TMyDualList *list;
};
} // namespace

QStringList TMyDualList::DefaultButtonCaptions()
{
    // In button order, which ButtonClick relies on: 0 and 1 add, 2 and 3 remove.
    return {tr("Add all"), tr("Add selected"), tr("Remove selected"), tr("Remove all")};
}

TCustomImageList *TMyDualList::ButtonGlyphs()
{
    // One list for every instance, freed with the application.
    static QPointer<TCustomImageList> glyphs;
    // The QPointer turns null when the application object deletes the list, so a later call builds
    // a new one instead of using a dead pointer.
    if (!glyphs) {
        // The resources have to be registered before the strip is read, or the image would be
        // null.
        InitKitResources();
        glyphs = new TCustomImageList(16, 16, qApp);
        glyphs->AddMasked(QImage(QStringLiteral(":/kit/MYDUALLISTBTNS")), QColor(0, 255, 255));
    }
    return glyphs;
}

// A role that was never set reads as 0 in these getters.
int TMyDualList::NodeImage(const QTreeWidgetItem *Node) { return Node->data(0, ImageRole).toInt(); }
int TMyDualList::NodeSelectedImage(const QTreeWidgetItem *Node) { return Node->data(0, SelectedImageRole).toInt(); }
int TMyDualList::NodeData(const QTreeWidgetItem *Node) { return Node->data(0, DataRole).toInt(); }
void TMyDualList::SetNodeData(QTreeWidgetItem *Node, int Value) { Node->setData(0, DataRole, Value); }

TMyDualList::TMyDualList(QWidget *Parent) : QWidget(Parent)
{
    setObjectName(QStringLiteral("MyDualList"));
    m_buttonCaptions = DefaultButtonCaptions();
    const QStringList hints = DefaultButtonCaptions();
    for (int i = 0; i < 4; ++i) {
        auto *b = new TsohoBitBtn(this);
        b->setObjectName(QStringLiteral("Button%1").arg(i));
        // ButtonClick tells the buttons apart by this property.
        b->setProperty("Tag", i);
        b->setToolTip(hints[i]);
        b->resize(DefaultBtnsWidth, ButtonHeight);
        connect(b, &QAbstractButton::clicked, this, [this, b] { ButtonClick(b); });
        m_buttons[i] = b;
    }
    m_left = makeList("LeftList");
    m_right = makeList("RightList");
    for (QLabel **label : {&m_leftLabel, &m_rightLabel}) {
        auto *l = new QLabel(this);
        l->setAlignment(Qt::AlignCenter);
        // The button-shadow colour behind the caption-text colour, bold.
        l->setAutoFillBackground(true);
        l->setStyleSheet(QStringLiteral("QLabel { background-color: palette(dark); color: palette(highlighted-text); "
                                        "font-weight: bold; }"));
        *label = l;
    }
    m_leftLabel->setObjectName(QStringLiteral("LeftLabel"));
    m_rightLabel->setObjectName(QStringLiteral("RightLabel"));
    refreshButtons();
    // The list arranges its own parts whatever its size.
    setProperty(FONT_FIT_KEEP, true);
    resize(200, 200);
    // Qt holds back the resize event of a widget that is not yet shown, so the parts are placed
    // here explicitly.
    ArrangeControls();
}

TMyDualList::~TMyDualList() = default;

QTreeWidget *TMyDualList::makeList(const char *Name)
{
    auto *list = new QTreeWidget(this);
    list->setObjectName(QString::fromLatin1(Name));
    list->setColumnCount(1);
    list->header()->hide();
    list->header()->setStretchLastSection(true);
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setFrameShape(QFrame::StyledPanel);
    // Both need the filter: key presses arrive at the list itself, mouse events at its viewport.
    list->installEventFilter(this);
    list->viewport()->installEventFilter(this);
    // Dragging starts by itself; the other list is the only target.
    auto *drag = TDragControl::Attach(list, list->viewport());
    drag->DragAutomatic = true;
    // Accepting just the opposite list refuses a drop on the list the drag came from, and drags
    // from elsewhere.
    drag->OnDragOver = [this](QWidget *Sender, QWidget *Source, const QPoint &, TDragState, bool &Accept) {
        Accept = (Sender == m_left && Source == m_right) || (Sender == m_right && Source == m_left);
    };
    // As the source can only be the other list, the target alone gives the direction. The drop
    // point is not used: nodes go to the end of the right list or to their home position in the
    // left one.
    drag->OnDragDrop = [this](QWidget *Sender, QWidget *, const QPoint &) {
        if (Sender == m_right)
            AddItems(false);
        else
            RemoveItems(false);
    };
    return list;
}

QTreeWidgetItem *TMyDualList::makeNode(const QString &Caption, int Image, int SelectedImage, int Data) const
{
    // The node has no parent yet; the caller must put it into a tree, which then owns it.
    auto *node = new QTreeWidgetItem;
    node->setText(0, Caption);
    node->setData(0, ImageRole, Image);
    node->setData(0, SelectedImageRole, SelectedImage);
    node->setData(0, DataRole, Data);
    setNodeIcon(node);
    return node;
}

QTreeWidgetItem *TMyDualList::copyNode(const QTreeWidgetItem *Node) const
{
    // Text, both image indexes and the home position are all that is carried over. Anything else a
    // caller sets on a node is lost when it moves.
    return makeNode(Node->text(0), NodeImage(Node), NodeSelectedImage(Node), NodeData(Node));
}

void TMyDualList::setNodeIcon(QTreeWidgetItem *Node) const
{
    if (!m_images) {
        Node->setIcon(0, QIcon());
        return;
    }
    // An index outside the image list gives a null image, which adds no picture to the icon.
    QIcon icon(QPixmap::fromImage(m_images->GetImage(NodeImage(Node))));
    icon.addPixmap(QPixmap::fromImage(m_images->GetImage(NodeSelectedImage(Node))), QIcon::Selected);
    Node->setIcon(0, icon);
}

void TMyDualList::SetNodeImages(QTreeWidgetItem *Node, int Image, int SelectedImage)
{
    Node->setData(0, ImageRole, Image);
    Node->setData(0, SelectedImageRole, SelectedImage);
    setNodeIcon(Node);
}

void TMyDualList::refreshIcons(QTreeWidget *List)
{
    for (int i = 0; i < List->topLevelItemCount(); ++i)
        setNodeIcon(List->topLevelItem(i));
}

QTreeWidgetItem *TMyDualList::appendNode(QTreeWidget *List, const QString &Caption, int Image)
{
    // The image also serves for the selected state. The home position starts at 0, so unless
    // SetNodeData changes it the node returns to the top of the left list.
    QTreeWidgetItem *node = makeNode(Caption, Image, Image, 0);
    List->setUpdatesEnabled(false);
    List->addTopLevelItem(node);
    List->setUpdatesEnabled(true);
    return node;
}

QTreeWidgetItem *TMyDualList::AddLeftItem(const QString &Caption, int Image)
{
    return appendNode(m_left, Caption, Image);
}

QTreeWidgetItem *TMyDualList::AddRightItem(const QString &Caption, int Image)
{
    return appendNode(m_right, Caption, Image);
}

void TMyDualList::Clear()
{
    m_left->clear();
    m_right->clear();
}

void TMyDualList::BeginUpdate()
{
    // Painting is a flag and not a counter, so brackets do not nest: the first EndUpdate,
    // including the one at the end of AddItems or RemoveItems, turns it on again.
    m_left->setUpdatesEnabled(false);
    m_right->setUpdatesEnabled(false);
}

void TMyDualList::EndUpdate()
{
    m_left->setUpdatesEnabled(true);
    m_right->setUpdatesEnabled(true);
}

void TMyDualList::AddItems(bool All)
{
    UpdateBracket bracket(this);
    // Nodes are copied in a first pass and deleted in a second, so that indexes hold while the
    // handler runs. The flags are sized once, so OnAddItem must not add or remove nodes of the
    // left list.
    std::vector<bool> moved(size_t(m_left->topLevelItemCount()), false);
    for (int i = 0; i < m_left->topLevelItemCount(); ++i) {
        QTreeWidgetItem *node = m_left->topLevelItem(i);
        if (!All && !node->isSelected())
            continue;
        if (OnAddItem)
            OnAddItem(this, node->text(0));
        m_right->addTopLevelItem(copyNode(node));
        moved[size_t(i)] = true;
    }
    QTreeWidgetItem *next = nullptr;
    // Going backwards keeps the lower indexes valid. After a removal the follower has moved to
    // index i, and the lowest moved index decides last. With A B C D and B and D selected, taking
    // D leaves next null, then taking B makes it C.
    for (int i = int(moved.size()) - 1; i >= 0; --i) {
        if (!moved[size_t(i)])
            continue;
        delete m_left->takeTopLevelItem(i);
        if (!All)
            next = m_left->topLevelItem(i);
    }
    // Nothing followed the removed nodes, so the last remaining one is taken. After moving all
    // nodes the list is empty and no node becomes current.
    if (!next && m_left->topLevelItemCount() > 0)
        next = m_left->topLevelItem(m_left->topLevelItemCount() - 1);
    if (next)
        m_left->setCurrentItem(next);
}

void TMyDualList::RemoveItems(bool All)
{
    UpdateBracket bracket(this);
    QTreeWidgetItem *next = nullptr;
    for (;;) {
        // Each round takes the node with the lowest home position, because inserting in rising
        // order restores the sequence. With an empty left list and C (2) standing before B (1) on
        // the right, B goes first and then C. In list order C would go in first and B, its
        // position 1 lying past the end, would land behind it.
        QTreeWidgetItem *pick = nullptr;
        for (int i = 0; i < m_right->topLevelItemCount(); ++i) {
            QTreeWidgetItem *node = m_right->topLevelItem(i);
            if ((All || node->isSelected()) && (!pick || NodeData(node) < NodeData(pick)))
                pick = node;
        }
        if (!pick)
            break;
        if (OnRemoveItem)
            OnRemoveItem(this, pick->text(0));
        // A negative home position counts as the first.
        const int home = std::max(0, NodeData(pick));
        // A home position past the end appends, which happens while nodes that belong before it
        // are still on the right.
        if (home < m_left->topLevelItemCount())
            m_left->insertTopLevelItem(home, copyNode(pick));
        else
            m_left->addTopLevelItem(copyNode(pick));
        const int index = m_right->indexOfTopLevelItem(pick);
        delete m_right->takeTopLevelItem(index);
        // Set anew in each round, so it cannot keep pointing to a node that a later round deletes.
        if (!All)
            next = m_right->topLevelItem(index);
    }
    if (!next && m_right->topLevelItemCount() > 0)
        next = m_right->topLevelItem(m_right->topLevelItemCount() - 1);
    if (next)
        m_right->setCurrentItem(next);
}

// Selects the first node whose text matches exactly, case included. Without a match the selection
// stays as it was and the callers move nothing.
bool TMyDualList::selectOnlyByText(QTreeWidget *List, const QString &Caption)
{
    for (int i = 0; i < List->topLevelItemCount(); ++i) {
        QTreeWidgetItem *node = List->topLevelItem(i);
        if (node->text(0) == Caption) {
            // The callers move all selected nodes, so any earlier selection has to go first.
            List->clearSelection();
            node->setSelected(true);
            return true;
        }
    }
    return false;
}

void TMyDualList::AddItemByText(const QString &Caption)
{
    if (selectOnlyByText(m_left, Caption))
        AddItems(false);
}

void TMyDualList::RemoveItemByText(const QString &Caption)
{
    if (selectOnlyByText(m_right, Caption))
        RemoveItems(false);
}

void TMyDualList::ButtonClick(QObject *Sender)
{
    // A null sender does nothing, but an object without a Tag reads as 0 and would add everything.
    switch (Sender ? Sender->property("Tag").toInt() : -1) {
    case 0:
        AddItems(true);
        break;
    case 1:
        AddItems(false);
        break;
    case 2:
        RemoveItems(false);
        break;
    case 3:
        RemoveItems(true);
        break;
    default:
        break;
    }
}

void TMyDualList::moveFocusedNode(int Delta)
{
    QTreeWidgetItem *node = m_right->currentItem();
    if (!node)
        return;
    UpdateBracket bracket(this);
    // The new position is reckoned with the node already taken out. With A B C, Down on A inserts
    // at 1 and gives B A C; Down on B gets 2, equal to the count of the remaining two, and is
    // appended: A C B. Up on A gets -1 and gives B C A.
    const int index = m_right->indexOfTopLevelItem(node);
    QTreeWidgetItem *copy = copyNode(node);
    delete m_right->takeTopLevelItem(index);
    // Up on the first node wraps to the end; Down on the last keeps it last.
    const int before = index + Delta;
    if (before < 0 || before >= m_right->topLevelItemCount())
        m_right->addTopLevelItem(copy);
    else
        m_right->insertTopLevelItem(before, copy);
    m_right->setCurrentItem(copy);
}

bool TMyDualList::eventFilter(QObject *Watched, QEvent *Event)
{
    QTreeWidget *list = nullptr;
    // makeList installs this filter before its result is assigned, so events can arrive while a
    // list pointer is still unset.
    if (!m_left || !m_right)
        return QWidget::eventFilter(Watched, Event);
    if (Watched == m_left || Watched == m_left->viewport())
        list = m_left;
    else if (Watched == m_right || Watched == m_right->viewport())
        list = m_right;
    if (!list)
        return QWidget::eventFilter(Watched, Event);
    const auto activate = [this, list] {
        if (list == m_left)
            AddItems(false);
        else
            RemoveItems(false);
    };
    if (Event->type() == QEvent::MouseButtonDblClick && Watched == list->viewport()) {
        activate();
        // Returning true keeps the event from the tree, whose own reaction would otherwise follow
        // on nodes that may just have been deleted.
        return true;
    }
    if (Event->type() == QEvent::KeyPress && Watched == list) {
        auto *e = static_cast<QKeyEvent *>(Event);
        // Masking leaves out flags such as the keypad one, so arrow keys from the keypad match
        // too.
        const auto mods = e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
        if (e->key() == Qt::Key_Space && mods == Qt::NoModifier) {
            activate();
            return true;
        }
        if (list == m_right && mods == (Qt::ControlModifier | Qt::AltModifier)
            && (e->key() == Qt::Key_Up || e->key() == Qt::Key_Down)) {
            moveFocusedNode(e->key() == Qt::Key_Up ? -1 : 1);
            return true;
        }
    }
    return QWidget::eventFilter(Watched, Event);
}

void TMyDualList::refreshButtons()
{
    const QStringList defaults = DefaultButtonCaptions();
    for (int i = 0; i < 4; ++i) {
        TsohoBitBtn *b = m_buttons[i];
        // Each mode clears what the other one set, so switching back and forth leaves no stale
        // text or glyph.
        if (m_btnOptions == boGlyph) {
            b->setText(QString());
            b->SetImages(ButtonGlyphs());
            b->SetImageIndex(i);
        } else {
            b->SetImages(nullptr);
            b->SetImageIndex(-1);
            // A short caption list is filled up from the defaults: with two captions, buttons 2
            // and 3 keep theirs. An empty caption inside the list is used as it is.
            b->setText(i < m_buttonCaptions.size() ? m_buttonCaptions[i] : defaults[i]);
        }
        b->setVisible(m_visibleBtns.contains(TMyVisibleBtn(i)));
    }
}

void TMyDualList::SetBtnOptions(TMyBtnOptions Value)
{
    m_btnOptions = Value;
    refreshButtons();
}

void TMyDualList::SetVisibleBtns(TMyVisibleBtns Value)
{
    if (Value == m_visibleBtns)
        return;
    m_visibleBtns = Value;
    refreshButtons();
    // Visibility affects the layout: centred buttons close up, and the place of the right list
    // depends on the first visible button.
    ArrangeControls();
}

void TMyDualList::SetButtonCaptions(const QStringList &Value)
{
    m_buttonCaptions = Value;
    refreshButtons();
}

void TMyDualList::SetCenterAlign(bool Value)
{
    m_centerAlign = Value;
    ArrangeControls();
}

// The first button speaks for all four, as SetBtnsWidth gives them the same width.
int TMyDualList::BtnsWidth() const { return m_buttons[0] ? m_buttons[0]->width() : DefaultBtnsWidth; }

void TMyDualList::SetBtnsWidth(int Value)
{
    for (TsohoBitBtn *b : m_buttons)
        b->resize(Value, b->height());
    ArrangeControls();
}

void TMyDualList::SetImages(TCustomImageList *Value)
{
    m_images = Value;
    refreshIcons(m_left);
    refreshIcons(m_right);
}

void TMyDualList::SetLeftCaption(const QString &Value)
{
    m_leftCaption = Value;
    m_leftLabel->setText(Value);
}

void TMyDualList::SetRightCaption(const QString &Value)
{
    m_rightCaption = Value;
    m_rightLabel->setText(Value);
}

void TMyDualList::resizeEvent(QResizeEvent *Event)
{
    QWidget::resizeEvent(Event);
    ArrangeControls();
}

void TMyDualList::ArrangeControls()
{
    if (!m_left)
        return;
    const int W = width();
    const int H = height();
    // The 8 are two gaps of 4 pixels beside the buttons. At width 200 with buttons of 23, w is 84,
    // the buttons stand at 88 and the right list at 115; it ends at 199, the odd pixel being lost
    // in the division.
    const int w = (W - BtnsWidth() - 8) / 2;
    // The captions are as tall as their font needs, at least the designed height.
    const int labelHeight = std::max(LabelHeight, m_leftLabel->sizeHint().height());
    m_leftLabel->setGeometry(0, 0, w, labelHeight);
    const int listTop = labelHeight + 2;
    const int listHeight = H - labelHeight - 2;
    m_left->setGeometry(0, listTop, w, listHeight);

    QList<TsohoBitBtn *> visible;
    for (int i = 0; i < 4; ++i) {
        if (m_visibleBtns.contains(TMyVisibleBtn(i))) {
            visible << m_buttons[i];
            m_buttons[i]->move(w + 4, m_buttons[i]->y());
        }
    }
    if (m_centerAlign) {
        // Hidden buttons take no space here. With a list height of 180 starting at 20, four
        // buttons of height 23 have a step of 33, so the first top is (180 - 132) / 2 + 20 = 44.
        const int step = m_buttons[0]->height() + 10;
        int top = (listHeight - int(visible.size()) * step) / 2 + listTop;
        for (TsohoBitBtn *b : visible) {
            b->move(b->x(), top);
            top += step;
        }
    } else {
        // Space above each button; the 30 sets the removing pair apart from the adding pair. From
        // 20 with height 23 the tops are 20, 45, 98 and 123. Hidden buttons are placed as well and
        // so keep their gap.
        const int gaps[4] = {0, 2, 30, 2};
        int top = listTop;
        for (int i = 0; i < 4; ++i) {
            if (i > 0)
                top = m_buttons[i - 1]->y() + m_buttons[i - 1]->height() + gaps[i];
            m_buttons[i]->move(m_buttons[i]->x(), top);
        }
    }
    // Without visible buttons the right list starts 4 pixels after the left one.
    const int rightLeft = visible.isEmpty() ? w + 4 : visible.first()->x() + visible.first()->width() + 4;
    m_rightLabel->setGeometry(rightLeft, 0, w, labelHeight);
    m_right->setGeometry(rightLeft, listTop, w, listHeight);
}
