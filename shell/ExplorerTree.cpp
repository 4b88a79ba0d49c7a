#include "shell/ExplorerTree.h"

#include "kit/KitImages.h"
#include "platform/bars/ActionList.h"
#include "shell/ExplorerDrag.h"
#include "shell/ImagesDm.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDropEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QToolBar>

namespace {

QIcon ObjectIcon(int Image)
{
    if (!dmImages || !dmImages->ImageList || Image < 0 || Image >= dmImages->ImageList->Count())
        return QIcon();
    return QIcon(QPixmap::fromImage(dmImages->ImageList->GetImage(Image)));
}

} // namespace

std::unique_ptr<TExplorerObject> NewExplorerRecord(const QString &Caption, int Kind, TMyDatabase *Database)
{
    auto record = std::make_unique<TExplorerObject>();
    record->Caption = Caption;
    record->Kind = Kind;
    record->Database = Database;
    return record;
}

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
    // A click on the selected node renames only when slow (below); the view's own trigger would
    // also take the click after a double click, or on a node a re-sort just moved under the mouse.
    setEditTriggers(QAbstractItemView::EditKeyPressed);
    setItemDelegate(new TExplorerNodeDelegate(this));
    m_renameTimer.setSingleShot(true);
    connect(&m_renameTimer, &QTimer::timeout, this, [this] {
        const QModelIndex index = m_renameIndex;
        m_renameIndex = QPersistentModelIndex();
        if (index.isValid() && index == currentIndex() && selectionModel()->isSelected(index) && hasFocus())
            QTreeWidget::edit(index);
    });
    // Rows that move, come or go take the pending rename with them.
    connect(model(), &QAbstractItemModel::layoutChanged, this, &TExplorerTree::CancelRename);
    connect(model(), &QAbstractItemModel::rowsInserted, this, &TExplorerTree::CancelRename);
    connect(model(), &QAbstractItemModel::rowsRemoved, this, &TExplorerTree::CancelRename);
    // A command, of whichever window, by key, menu or button, acts on the node as it stands: a
    // caption being edited in place ends without its text (only Enter or a click elsewhere in
    // the tree takes it), before the command moves the focus and the focus change would take it.
    AddCommandStartHandler(this, [this] { CancelEdit(); });
    // The focused node stands out in yellow, the whole row alike.
    QPalette colors = palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        colors.setColor(group, QPalette::Highlight, QColor(Qt::yellow));
        colors.setColor(group, QPalette::HighlightedText, QColor(Qt::black));
    }
    setPalette(colors);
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

void TExplorerTree::SetGridLines(bool Value)
{
    if (m_gridLines == Value)
        return;
    m_gridLines = Value;
    viewport()->update();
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

TExplorerNode *TExplorerTree::NextNode(TExplorerNode *Node) const
{
    if (!Node)
        return nullptr;
    if (Node->childCount() > 0)
        return Node->Child(0);
    for (QTreeWidgetItem *item = Node; item; item = item->parent()) {
        QTreeWidgetItem *parent = item->parent();
        const int index = parent ? parent->indexOfChild(item) : indexOfTopLevelItem(item);
        const int count = parent ? parent->childCount() : topLevelItemCount();
        if (index + 1 < count)
            return static_cast<TExplorerNode *>(parent ? parent->child(index + 1) : topLevelItem(index + 1));
    }
    return nullptr;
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

void TExplorerTree::MoveNode(TExplorerNode *Node, TExplorerNode *Parent, int Index)
{
    if (!Node)
        return;
    // A node taken out of the tree loses what the view knew of it and of its sub-nodes.
    QList<QTreeWidgetItem *> expanded;
    QTreeWidgetItem *current = nullptr;
    const std::function<void(QTreeWidgetItem *)> remember = [&](QTreeWidgetItem *Item) {
        if (Item->isExpanded())
            expanded << Item;
        if (Item == currentItem())
            current = Item;
        for (int i = 0; i < Item->childCount(); ++i)
            remember(Item->child(i));
    };
    remember(Node);
    if (QTreeWidgetItem *parent = Node->parent())
        parent->takeChild(parent->indexOfChild(Node));
    else
        takeTopLevelItem(indexOfTopLevelItem(Node));
    const int count = Parent ? Parent->childCount() : topLevelItemCount();
    const int at = Index < 0 || Index > count ? count : Index;
    if (Parent)
        Parent->insertChild(at, Node);
    else
        insertTopLevelItem(at, Node);
    for (QTreeWidgetItem *item : expanded)
        item->setExpanded(true);
    if (current)
        setCurrentItem(current);
}

bool TExplorerTree::edit(const QModelIndex &Index, EditTrigger Trigger, QEvent *Event)
{
    if (Trigger == SelectedClicked)
        return false; // the slow second click renames (mouseReleaseEvent)
    if (Trigger != NoEditTriggers && Trigger != CurrentChanged && OnEditing) {
        auto *node = static_cast<TExplorerNode *>(itemFromIndex(Index));
        if (node && !OnEditing(node))
            return false;
    }
    const bool started = QTreeWidget::edit(Index, Trigger, Event);
    // While a caption is edited, the menus that open anywhere end the edit (eventFilter).
    if (started && state() == EditingState)
        qApp->installEventFilter(this);
    return started;
}

bool TExplorerTree::eventFilter(QObject *Object, QEvent *Event)
{
    // A menu that opens while a caption is edited (of any window, by key or mouse, not the
    // editor's own): the edit ends without its text, as the command then chosen, or none, acts
    // on the node as it stands.
    if (Event->type() == QEvent::Show && state() == EditingState) {
        auto *popup = qobject_cast<QWidget *>(Object);
        QWidget *editor = indexWidget(currentIndex());
        bool own = false;
        for (QWidget *w = popup; w && !own; w = w->parentWidget())
            own = w == editor;
        if (popup && popup->isWindow() && popup->windowType() == Qt::Popup && !own)
            CancelEdit();
    }
    return QTreeWidget::eventFilter(Object, Event);
}

void TExplorerTree::closeEditor(QWidget *Editor, QAbstractItemDelegate::EndEditHint Hint)
{
    QTreeWidget::closeEditor(Editor, Hint);
    if (state() != EditingState)
        qApp->removeEventFilter(this);
}

void TExplorerTree::CancelEdit()
{
    CancelRename();
    if (state() != EditingState)
        return;
    if (QWidget *editor = indexWidget(currentIndex()))
        closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void TExplorerTree::CancelRename()
{
    m_renameTimer.stop();
    m_renameIndex = QPersistentModelIndex();
    m_pressedOnSelected = QPersistentModelIndex();
}

void TExplorerTree::mousePressEvent(QMouseEvent *Event)
{
    CancelRename();
    const QModelIndex index = indexAt(Event->position().toPoint());
    const bool slow = !m_clicked || Event->timestamp() - m_lastClickTime > quint64(QApplication::doubleClickInterval());
    if (Event->button() == Qt::LeftButton && Event->modifiers() == Qt::NoModifier && slow && hasFocus()
        && index.isValid() && index == currentIndex() && selectionModel()->isSelected(index))
        m_pressedOnSelected = index;
    QTreeWidget::mousePressEvent(Event);
}

void TExplorerTree::mouseReleaseEvent(QMouseEvent *Event)
{
    const QModelIndex pressed = m_pressedOnSelected;
    m_pressedOnSelected = QPersistentModelIndex();
    QTreeWidget::mouseReleaseEvent(Event);
    if (Event->button() != Qt::LeftButton)
        return;
    m_clicked = true;
    m_lastClickTime = Event->timestamp();
    // Unless a double click follows within its time.
    if (pressed.isValid() && pressed == indexAt(Event->position().toPoint()) && state() != EditingState) {
        m_renameIndex = pressed;
        m_renameTimer.start(QApplication::doubleClickInterval());
    }
}

void TExplorerTree::mouseDoubleClickEvent(QMouseEvent *Event)
{
    CancelRename();
    m_clicked = true;
    m_lastClickTime = Event->timestamp();
    QTreeWidget::mouseDoubleClickEvent(Event);
}

void TExplorerTree::startDrag(Qt::DropActions Actions)
{
    if (OnStartDrag && !OnStartDrag(FocusedNode()))
        return;
    QTreeWidget::startDrag(Actions);
}

namespace {

// The tree's drag source and the node under the mouse when the drag carries an explorer node.
bool ExplorerDrag(TExplorerTree *Tree, const QDropEvent *Event, TExplorerTree *&Source, TExplorerNode *&Target)
{
    const TExplorerDragNode *node = ExplorerDragNode(Event->mimeData());
    if (!node)
        return false;
    Source = qobject_cast<TExplorerTree *>(const_cast<QTreeWidget *>(node->Source));
    Target = static_cast<TExplorerNode *>(Tree->itemAt(Event->position().toPoint()));
    return true;
}

} // namespace

void TExplorerTree::dragEnterEvent(QDragEnterEvent *Event)
{
    if (OnDragOver && ExplorerDragNode(Event->mimeData())) {
        Event->acceptProposedAction();
        return;
    }
    QTreeWidget::dragEnterEvent(Event);
}

void TExplorerTree::dragMoveEvent(QDragMoveEvent *Event)
{
    TExplorerTree *source = nullptr;
    TExplorerNode *target = nullptr;
    if (!OnDragOver || !ExplorerDrag(this, Event, source, target)) {
        Event->ignore();
        return;
    }
    if (OnDragOver(source, target))
        Event->acceptProposedAction();
    else
        Event->ignore();
}

void TExplorerTree::dropEvent(QDropEvent *Event)
{
    TExplorerTree *source = nullptr;
    TExplorerNode *target = nullptr;
    if (!OnDragOver || !OnDragDrop || !ExplorerDrag(this, Event, source, target) || !OnDragOver(source, target)) {
        Event->ignore();
        return;
    }
    // The tree's own move of items never runs: the handler places the nodes.
    Event->setDropAction(Qt::CopyAction);
    Event->accept();
    OnDragDrop(source, target);
}

namespace {

// Whether the pointer is over a menu bar or a toolbar: a click there gives a command.
bool PointerOnCommandBar()
{
    for (QWidget *w = QApplication::widgetAt(QCursor::pos()); w; w = w->parentWidget())
        if (qobject_cast<QMenuBar *>(w) || qobject_cast<QToolBar *>(w))
            return true;
    return false;
}

} // namespace

bool TExplorerNodeDelegate::eventFilter(QObject *Object, QEvent *Event)
{
    auto *editor = qobject_cast<QWidget *>(Object);
    // The context-menu key opens the node's menu, as it does in the tree: the edit ends without
    // its text first (the editor's own menu stays the right click's).
    if (editor && Event->type() == QEvent::ContextMenu
        && static_cast<QContextMenuEvent *>(Event)->reason() == QContextMenuEvent::Keyboard) {
        auto *tree = qobject_cast<TExplorerTree *>(parent());
        const QModelIndex index = tree ? tree->currentIndex() : QModelIndex();
        emit closeEditor(editor, NoHint);
        if (tree && index.isValid()) {
            const QPoint at = tree->visualRect(index).center();
            QCoreApplication::postEvent(tree->viewport(),
                                        new QContextMenuEvent(QContextMenuEvent::Keyboard, at, tree->viewport()->mapToGlobal(at)));
        }
        return true;
    }
    // The editor hidden with its tree (a key shows another page of the explorer, its window is
    // hidden): the edit ends without its text before the focus leaves it, which would take it.
    if (editor && Event->type() == QEvent::Hide && !Event->spontaneous() && !editor->isWindow()) {
        emit closeEditor(editor, NoHint);
        return false;
    }
    if (editor && Event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(Event)->reason();
        // The menu bar takes the focus to open a menu by its key (Alt and a menu's letter, Alt
        // alone, F10): the edit ends without its text, as it does when a menu opens (the tree's
        // eventFilter).
        if (reason == Qt::MenuBarFocusReason) {
            emit closeEditor(editor, NoHint);
            return true;
        }
        // A right click elsewhere in the tree takes the focus from the caption's editor before its
        // menu opens: the edit ends without its text, as the command then chosen acts on the node
        // as it stands (a left click elsewhere keeps the usual rule and takes the text).
        if (reason == Qt::MouseFocusReason && QGuiApplication::mouseButtons().testFlag(Qt::RightButton)) {
            emit closeEditor(editor, NoHint);
            return true;
        }
        // A click on a menu bar or toolbar (of this window, or of another one that the click
        // activates: the main window's, in the floating style) may take the focus before the
        // command it gives: the edit stays until that command ends it without its text (a click
        // into another window's work takes the text).
        if ((reason == Qt::ActiveWindowFocusReason || reason == Qt::MouseFocusReason) && PointerOnCommandBar())
            return true;
    }
    return QStyledItemDelegate::eventFilter(Object, Event);
}

void TExplorerNodeDelegate::setModelData(QWidget *Editor, QAbstractItemModel *Model, const QModelIndex &Index) const
{
    auto *tree = qobject_cast<TExplorerTree *>(parent());
    auto *edit = qobject_cast<QLineEdit *>(Editor);
    if (tree && edit && tree->OnEdited) {
        if (TExplorerNode *node = tree->NodeOf(Index))
            tree->OnEdited(node, edit->text());
        return;
    }
    QStyledItemDelegate::setModelData(Editor, Model, Index);
}

void TExplorerNodeDelegate::paint(QPainter *Painter, const QStyleOptionViewItem &Option, const QModelIndex &Index) const
{
    QStyleOptionViewItem opt = Option;
    initStyleOption(&opt, Index);
    const QWidget *widget = opt.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    const auto *tree = qobject_cast<const TExplorerTree *>(widget);
    bool bold = false;
    QString suffix;
    if (tree && tree->OnNodeStyle)
        if (const TExplorerNode *node = tree->NodeOf(Index))
            tree->OnNodeStyle(node, bold, suffix);
    opt.font.setBold(bold);
    style->drawControl(QStyle::CE_ItemViewItem, &opt, Painter, widget);
    if (tree && tree->GridLines()) {
        Painter->save();
        Painter->setPen(opt.palette.color(QPalette::Midlight));
        Painter->drawLine(opt.rect.bottomLeft(), opt.rect.bottomRight());
        Painter->drawLine(opt.rect.topRight(), opt.rect.bottomRight());
        Painter->restore();
    }
    if (suffix.isEmpty())
        return;
    QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget);
    const QFontMetrics metrics(opt.font);
    textRect.setLeft(textRect.left() + metrics.horizontalAdvance(opt.text + QLatin1Char(' ')) + 2);
    QFont regular = opt.font;
    regular.setBold(false);
    Painter->save();
    Painter->setFont(regular);
    Painter->setPen(tree && opt.state.testFlag(QStyle::State_Selected) ? tree->SelectedSuffixColor : QColor(Qt::blue));
    Painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, suffix);
    Painter->restore();
}
