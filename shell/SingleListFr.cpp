/*
 * Builds a one-column list whose rows the user can reorder, and the rows themselves, which carry
 * two image indexes and a data object they own. Dragging, the shortcuts and the two buttons all
 * end in MoveItem, which works on top-level indexes. The buttons do no work of their own: each
 * executes its action and copies that action's enabled state. Whether an action is enabled depends
 * on the focused row's index and the row count, so code that changes either one calls
 * UpdateActions afterwards.
 */
#include "shell/SingleListFr.h"

#include "kit/KitImages.h"
#include "kit/SohoBtns.h"
#include "platform/bars/ActionList.h"
#include "platform/classes/DragDrop.h"
#include "shell/ImagesDm.h"

#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

// The one index serves as both the normal and the selected image; SetImages can set them apart
// later.
TSingleListItem::TSingleListItem(const QString &Caption, int ImageIndex, std::unique_ptr<TListItemData> Data)
    : m_data(std::move(Data))
{
    setText(0, Caption);
    SetImages(ImageIndex, ImageIndex);
}

void TSingleListItem::SetImages(int ImageIndex, int SelectedIndex)
{
    m_imageIndex = ImageIndex;
    m_selectedIndex = SelectedIndex;
    RefreshIcon();
}

// An index outside the image list, or a missing list, clears the icon but leaves the stored
// indexes alone, so a later call can still show the image. With 5 images, 4 is the last valid
// index. A bad selected index only drops the separate selected picture.
void TSingleListItem::RefreshIcon()
{
    TCustomImageList *images = dmImages ? dmImages->ilTools : nullptr;
    if (!images || m_imageIndex < 0 || m_imageIndex >= images->Count()) {
        setIcon(0, QIcon());
        return;
    }
    QIcon icon(QPixmap::fromImage(images->GetImage(m_imageIndex)));
    if (m_selectedIndex >= 0 && m_selectedIndex < images->Count())
        icon.addPixmap(QPixmap::fromImage(images->GetImage(m_selectedIndex)), QIcon::Selected);
    setIcon(0, icon);
}

TSingleListFrame::TSingleListFrame(QWidget *Parent) : QFrame(Parent)
{
    setObjectName(QStringLiteral("SingleListFrame"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    tlItems = new QTreeWidget(this);
    tlItems->setObjectName(QStringLiteral("tlItems"));
    tlItems->setColumnCount(1);
    tlItems->setHeaderLabels({QStringLiteral("Tools")});
    tlItems->headerItem()->setData(0, Qt::UserRole, QStringLiteral("tlItemsTool"));
    tlItems->setRootIsDecorated(false);
    tlItems->setIconSize(QSize(16, 16));
    tlItems->setSelectionBehavior(QAbstractItemView::SelectRows);
    tlItems->setSelectionMode(QAbstractItemView::SingleSelection);
    // The rows keep the user's order until a click on the header sorts them.
    tlItems->setSortingEnabled(false);
    tlItems->header()->setSectionsClickable(true);
    // The first click sorts ascending, and each further click reverses the order. The sort runs
    // once per click because automatic sorting stays off; otherwise a row moved by hand would jump
    // back to its sorted place. Sorting can shift the focused row without changing which row is
    // current, hence the explicit update.
    connect(tlItems->header(), &QHeaderView::sectionClicked, this, [this](int Column) {
        QHeaderView *header = tlItems->header();
        const Qt::SortOrder order = header->isSortIndicatorShown() && header->sortIndicatorOrder() == Qt::AscendingOrder
                                        ? Qt::DescendingOrder
                                        : Qt::AscendingOrder;
        header->setSortIndicatorShown(true);
        header->setSortIndicator(Column, order);
        tlItems->sortItems(Column, order);
        UpdateActions();
    });
    connect(tlItems, &QTreeWidget::currentItemChanged, this, [this] { UpdateActions(); });
    layout->addWidget(tlItems, 1);

    auto *drag = TDragControl::Attach(tlItems, tlItems->viewport());
    drag->DragAutomatic = true;
    // Pos is relative to the tree, while itemAt expects viewport coordinates, which start below
    // the header; without the mapping the row found would be too low. A row is accepted only from
    // this same list and only over a different row.
    drag->OnDragOver = [this](QWidget *, QWidget *Source, const QPoint &Pos, TDragState, bool &Accept) {
        QTreeWidgetItem *target = tlItems->itemAt(tlItems->viewport()->mapFrom(tlItems, Pos));
        Accept = Source == tlItems && tlItems->currentItem() && target && target != tlItems->currentItem();
    };
    drag->OnDragDrop = [this](QWidget *, QWidget *, const QPoint &Pos) {
        QTreeWidgetItem *target = tlItems->itemAt(tlItems->viewport()->mapFrom(tlItems, Pos));
        if (target && tlItems->currentItem())
            MoveItem(FocusedIndex(), tlItems->indexOfTopLevelItem(target), MoveImages);
    };

    paButtons = new QFrame(this);
    paButtons->setObjectName(QStringLiteral("paButtons"));
    paButtons->setFixedHeight(34);
    layout->addWidget(paButtons);

    alList = new TActionList(this, QStringLiteral("alList"));
    aMoveItemUp = alList->AddAction(QStringLiteral("aMoveItemUp"), QStringLiteral("Move Up"),
                                    QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Up));
    aMoveItemDown = alList->AddAction(QStringLiteral("aMoveItemDown"), QStringLiteral("Move Down"),
                                      QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Down));
    // The shortcuts work only while the focus is inside this frame, which also requires the
    // actions to be added to the frame itself.
    for (TAction *a : {aMoveItemUp, aMoveItemDown})
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addActions({aMoveItemUp, aMoveItemDown});
    aMoveItemUp->OnExecute = [this](TAction *) {
        const int index = FocusedIndex();
        if (index > 0)
            MoveItem(index, index - 1, MoveImages);
    };
    aMoveItemDown->OnExecute = [this](TAction *) {
        const int index = FocusedIndex();
        if (index >= 0 && index < Count() - 1)
            MoveItem(index, index + 1, MoveImages);
    };
    // With 3 rows, index 0 allows only Move Down, 1 allows both and 2 only Move Up; with no
    // focused row the index is -1 and both are disabled.
    aMoveItemUp->OnUpdate = [this](TAction *Sender) { Sender->setEnabled(FocusedIndex() > 0); };
    aMoveItemDown->OnUpdate = [this](TAction *Sender) {
        const int index = FocusedIndex();
        Sender->setEnabled(index >= 0 && index < Count() - 1);
    };

    const auto button = [this](const char *Name, int Image, int Top) {
        auto *b = new TsohoSpeedButton(paButtons);
        b->setObjectName(QLatin1String(Name));
        b->SetImages(dmImages ? dmImages->MenuImages : nullptr);
        b->SetImageIndex(Image);
        b->setGeometry(2, Top, 23, 16);
        return b;
    };
    buUp = button("buUp", MenuImage::MoveUp, 1);
    buDown = button("buDown", MenuImage::MoveDown, 17);
    linkButton(buUp, aMoveItemUp);
    linkButton(buDown, aMoveItemDown);
    laInfo = new QLabel(QStringLiteral("Drag-N-Drop to reorder items\nor use Ctrl+Shift+Up/Ctrl+Shift+Down"), paButtons);
    laInfo->setObjectName(QStringLiteral("laInfo"));
    laInfo->setGeometry(30, 2, 260, 30);
    UpdateActions();
}

// The changed signal reports only later changes, so the enabled state is also copied once here.
// The tooltip is taken once and does not follow the action's text.
void TSingleListFrame::linkButton(TsohoSpeedButton *Button, TAction *Action)
{
    Button->setToolTip(Action->text());
    connect(Button, &TsohoSpeedButton::clicked, Action, [Action] { Action->Execute(); });
    connect(Action, &QAction::changed, Button, [Button, Action] { Button->setEnabled(Action->isEnabled()); });
    Button->setEnabled(Action->isEnabled());
}

int TSingleListFrame::Count() const
{
    return tlItems->topLevelItemCount();
}

// The cast is unchecked, so every top-level row must be a TSingleListItem, as AddItem makes them.
// An index outside the rows gives null.
TSingleListItem *TSingleListFrame::Item(int Index) const
{
    return static_cast<TSingleListItem *>(tlItems->topLevelItem(Index));
}

TSingleListItem *TSingleListFrame::FocusedItem() const
{
    return static_cast<TSingleListItem *>(tlItems->currentItem());
}

int TSingleListFrame::FocusedIndex() const
{
    QTreeWidgetItem *item = tlItems->currentItem();
    return item ? tlItems->indexOfTopLevelItem(item) : -1;
}

// The tree owns the new row; the returned pointer is for use only. Appending below a focused last
// row makes Move Down possible although the focus has not changed, so the actions are updated
// here.
TSingleListItem *TSingleListFrame::AddItem(const QString &Caption, int ImageIndex, std::unique_ptr<TListItemData> Data)
{
    auto *item = new TSingleListItem(Caption, ImageIndex, std::move(Data));
    tlItems->addTopLevelItem(item);
    UpdateActions();
    return item;
}

// ToIndex is the row's final position, counted after it has been taken out. Moving 0 to 2 in A, B,
// C, D leaves B, C, D, and inserting at 2 gives B, C, A, D. If the images were 10, 11, 12, 13 and
// MoveImages is false, B then shows 10, C 11 and A 12. The parameter hides the field of the same
// name, so callers pass the field in.
void TSingleListFrame::MoveItem(int FromIndex, int ToIndex, bool MoveImages)
{
    if (FromIndex < 0 || FromIndex >= Count() || ToIndex < 0 || ToIndex >= Count())
        return;
    // Without MoveImages the images stay where they were; the rows move beneath them.
    QList<std::pair<int, int>> images;
    for (int i = 0; i < Count(); ++i)
        images.append({Item(i)->ImageIndex(), Item(i)->SelectedIndex()});
    tlItems->setUpdatesEnabled(false);
    QTreeWidgetItem *row = tlItems->takeTopLevelItem(FromIndex);
    tlItems->insertTopLevelItem(ToIndex, row);
    if (!MoveImages)
        for (int i = 0; i < Count(); ++i)
            Item(i)->SetImages(images.at(i).first, images.at(i).second);
    tlItems->setUpdatesEnabled(true);
    // Taking out the current row makes the tree choose another one, so the moved row is made
    // current again; repeated Move Up or Move Down then keeps carrying the same row.
    tlItems->setCurrentItem(row);
    UpdateActions();
}

void TSingleListFrame::UpdateActions()
{
    alList->UpdateActions();
}
