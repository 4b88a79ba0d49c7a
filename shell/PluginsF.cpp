/*
 * Runs the modal dialog in which plugins are added, removed, switched on and arranged, and their
 * menu captions and shortcuts edited. Common tools are nodes of a tree built from the manager's
 * menu tree, other plugins are entries of a checked list, and both carry a plain pointer to the
 * manager's registration. A change of selection runs ShowRegistration, which fills the controls
 * from the registration, and writeOptions carries edits back at once. m_showing mutes the change
 * handlers while code sets the controls. The layout of the tree reaches the manager only when
 * ShowPluginsDialog calls ApplyMenuTree after the dialog closes, just before saving.
 */
#include "shell/PluginsF.h"

#include "kit/KitImages.h"
#include "kit/SoEnhTreeView.h"
#include "kit/SohoMessageDlg.h"
#include "platform/bars/ActionList.h"
#include "platform/classes/Application.h"
#include "platform/classes/DragDrop.h"
#include "platform/classes/ShortCut.h"
#include "shell/CommonFuncs.h"
#include "shell/LocalizedMessage.h"
#include "shell/OkCancelFr.h"
#include "shell/PluginManager.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

constexpr int kHelpContext = 1060;
// KindRole tells root, submenu and plugin nodes apart. RegistrationRole holds a registration's
// address as a quintptr and is used by tree nodes and list entries alike, so code that reads it
// must cast back to the same pointer type.
constexpr int KindRole = Qt::UserRole + 1;
constexpr int RegistrationRole = Qt::UserRole + 2;

// Node images.
constexpr int kRootImage = 0;
// These numbers are positions in m_images, so they must follow the order in which the constructor
// adds the pictures.
constexpr int kSubmenuImage = 1;
constexpr int kOpenSubmenuImage = 2;
constexpr int kPluginImage = 3;

// Check states of the tree's state images.
constexpr int kChecked = 1;
constexpr int kUnchecked = 2;

using localized::msg;

// Auto-default is switched off because Qt turns it on for push buttons in a dialog, and Enter
// pressed in another control could then click one of these commands.
QPushButton *makeButton(QWidget *Parent, const char *Name)
{
    auto *b = new QPushButton(Parent);
    b->setObjectName(QLatin1String(Name));
    b->setAutoDefault(false);
    return b;
}

// Ties a button to a command in both directions: a click executes the action, and a change of the
// action updates the button. The changed signal reports only later changes, so the current state
// and text are copied once at the end.
void bindButton(QPushButton *Button, TAction *Action)
{
    QObject::connect(Button, &QPushButton::clicked, Action, [Action] { Action->Execute(); });
    QObject::connect(Action, &QAction::changed, Button, [Button, Action] {
        Button->setEnabled(Action->isEnabled());
        // The arrow actions have no text and their buttons show an icon, so an empty text is not
        // copied.
        if (!Action->text().isEmpty())
            Button->setText(Action->text());
    });
    Button->setEnabled(Action->isEnabled());
    Button->setText(Action->text());
}

// An icon can return a pixmap smaller than the size asked for, or a larger one on a high-density
// screen. The final scaling brings it to the 16 by 16 size with which m_images is created.
QImage styleImage(QStyle::StandardPixmap Pixmap)
{
    return QApplication::style()->standardIcon(Pixmap).pixmap(16, 16).toImage().scaled(16, 16);
}

// The object windows of the "Object editors" list, from the table on.
constexpr TMyObjectEditor kObjectEditors[] = {oeTable, oeFunction, oeColumn, oeIndex, oeForeignKey};

} // namespace

// Creates the widgets, commands and handlers but leaves the tree and the plugin list empty until
// FormCreate. Manager may be null: the methods that use it test it first, and the dialog then
// shows only the root node.
TfmPlugins::TfmPlugins(TMyPluginManager *Manager, QWidget *Owner) : TfmDialog(Owner), m_manager(Manager)
{
    setObjectName(QStringLiteral("fmPlugins"));
    setWindowTitle(QStringLiteral("Tidewell Plugins"));
    SetPosition(poScreenCenter);
    resize(520, 400);

    // The order of these calls defines the image numbers: the computer picture becomes 0
    // (kRootImage), the closed folder 1, the open folder 2 and the file 3. A new picture belongs
    // at the end, or the constants must change with it.
    m_images = new TCustomImageList(16, 16, this);
    m_images->Add(styleImage(QStyle::SP_ComputerIcon));
    m_images->Add(styleImage(QStyle::SP_DirClosedIcon));
    m_images->Add(styleImage(QStyle::SP_DirOpenIcon));
    m_images->Add(styleImage(QStyle::SP_FileIcon));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    pcMain = new QTabWidget(this);
    pcMain->setObjectName(QStringLiteral("pcMain"));
    layout->addWidget(pcMain, 1);

    // ---- the plugins page ----
    tsPlugins = new QWidget;
    tsPlugins->setObjectName(QStringLiteral("tsPlugins"));
    pcMain->addTab(tsPlugins, QStringLiteral("&Plugins"));
    auto *pluginsLayout = new QGridLayout(tsPlugins);
    pcPlugins = new QTabWidget(tsPlugins);
    pcPlugins->setObjectName(QStringLiteral("pcPlugins"));
    pluginsLayout->addWidget(pcPlugins, 0, 0);

    // The page is created without a parent because addTab hands it over to the tab widget, which
    // then owns it.
    tsCommon = new QWidget;
    tsCommon->setObjectName(QStringLiteral("tsCommon"));
    pcPlugins->addTab(tsCommon, QStringLiteral("&Common tools"));
    auto *commonLayout = new QVBoxLayout(tsCommon);
    commonLayout->setContentsMargins(2, 2, 2, 2);
    tvPlugins = new TsohoEnhTreeView(tsCommon);
    tvPlugins->setObjectName(QStringLiteral("tvPlugins"));
    tvPlugins->SetImages(m_images);
    tvPlugins->SetShowChecks(true);
    tvPlugins->SetAutoChecks(false);
    tvPlugins->SetTrackSelect(false);
    commonLayout->addWidget(tvPlugins);

    tsObjects = new QWidget;
    tsObjects->setObjectName(QStringLiteral("tsObjects"));
    pcPlugins->addTab(tsObjects, QStringLiteral("&Tools for objects"));
    auto *objectsLayout = new QVBoxLayout(tsObjects);
    objectsLayout->setContentsMargins(2, 2, 2, 2);
    clbPlugins = new QListWidget(tsObjects);
    clbPlugins->setObjectName(QStringLiteral("clbPlugins"));
    objectsLayout->addWidget(clbPlugins);

    auto *buttons = new QVBoxLayout;
    pluginsLayout->addLayout(buttons, 0, 1);
    buAdd = makeButton(tsPlugins, "buAdd");
    buRemove = makeButton(tsPlugins, "buRemove");
    buAddMenu = makeButton(tsPlugins, "buAddMenu");
    buRename = makeButton(tsPlugins, "buRename");
    buDeleteMenu = makeButton(tsPlugins, "buDeleteMenu");
    buUp = makeButton(tsPlugins, "buUp");
    buDown = makeButton(tsPlugins, "buDown");
    buUp->setIcon(QApplication::style()->standardIcon(QStyle::SP_ArrowUp));
    buDown->setIcon(QApplication::style()->standardIcon(QStyle::SP_ArrowDown));
    for (QPushButton *b : {buAdd, buRemove})
        buttons->addWidget(b);
    buttons->addSpacing(12);
    for (QPushButton *b : {buAddMenu, buRename, buDeleteMenu})
        buttons->addWidget(b);
    buttons->addSpacing(12);
    auto *arrows = new QHBoxLayout;
    arrows->addWidget(buUp);
    arrows->addWidget(buDown);
    buttons->addLayout(arrows);
    buttons->addStretch(1);

    laPath = new QLabel(tsPlugins);
    laPath->setObjectName(QStringLiteral("laPath"));
    laPath->setTextInteractionFlags(Qt::TextSelectableByMouse);
    pluginsLayout->addWidget(laPath, 1, 0, 1, 2);
    meDescription = new QPlainTextEdit(tsPlugins);
    meDescription->setObjectName(QStringLiteral("meDescription"));
    meDescription->setReadOnly(true);
    meDescription->setFixedHeight(60);
    pluginsLayout->addWidget(meDescription, 2, 0, 1, 2);

    // ---- the options page ----
    tsOptions = new QWidget;
    tsOptions->setObjectName(QStringLiteral("tsOptions"));
    pcMain->addTab(tsOptions, QStringLiteral("Plugin &Options"));
    auto *optionsLayout = new QVBoxLayout(tsOptions);
    laPluginName = new QLabel(tsOptions);
    laPluginName->setObjectName(QStringLiteral("laPluginName"));
    QFont bold = laPluginName->font();
    bold.setBold(true);
    laPluginName->setFont(bold);
    optionsLayout->addWidget(laPluginName);

    gbInformation = new QGroupBox(QStringLiteral(" Information "), tsOptions);
    gbInformation->setObjectName(QStringLiteral("gbInformation"));
    // Disabling the group also disables the boxes inside it, so the user can read but not change
    // them. Code can still set them, and ShowRegistration does so and then reads cbBuildIn and
    // cbHasOptions back to decide which options are editable.
    gbInformation->setEnabled(false);
    auto *info = new QGridLayout(gbInformation);
    cbCommonTool = new QCheckBox(QStringLiteral("Plugin is a common tool"), gbInformation);
    cbCommonTool->setObjectName(QStringLiteral("cbCommonTool"));
    laObjectEditors = new QLabel(QStringLiteral("Object editors"), gbInformation);
    laObjectEditors->setObjectName(QStringLiteral("laObjectEditors"));
    clbObjectEditors = new QListWidget(gbInformation);
    clbObjectEditors->setObjectName(QStringLiteral("clbObjectEditors"));
    // The rows must stay in the same order as kObjectEditors, because ShowRegistration matches
    // them by index. Row 2, "Column", for example, gets its check from kObjectEditors[2], which is
    // oeColumn.
    for (const char *caption : {"Table", "Function", "Column", "Index", "Foreign Key"}) {
        auto *item = new QListWidgetItem(QLatin1String(caption), clbObjectEditors);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    clbObjectEditors->setFixedHeight(84);
    cbBuildIn = new QCheckBox(QStringLiteral("Plugin is build in object editor"), gbInformation);
    cbBuildIn->setObjectName(QStringLiteral("cbBuildIn"));
    cbHasOptions = new QCheckBox(QStringLiteral("Plugin has options dialog"), gbInformation);
    cbHasOptions->setObjectName(QStringLiteral("cbHasOptions"));
    cbUnload = new QCheckBox(QStringLiteral("Unload plugin after executing"), gbInformation);
    cbUnload->setObjectName(QStringLiteral("cbUnload"));
    info->addWidget(cbCommonTool, 0, 0);
    info->addWidget(cbBuildIn, 1, 0);
    info->addWidget(cbHasOptions, 2, 0);
    info->addWidget(cbUnload, 3, 0);
    info->addWidget(laObjectEditors, 0, 1);
    info->addWidget(clbObjectEditors, 1, 1, 3, 1);
    optionsLayout->addWidget(gbInformation);

    gbOptions = new QGroupBox(QStringLiteral(" Options "), tsOptions);
    gbOptions->setObjectName(QStringLiteral("gbOptions"));
    auto *options = new QGridLayout(gbOptions);
    laMenuCaption = new QLabel(QStringLiteral("Menu caption"), gbOptions);
    laMenuCaption->setObjectName(QStringLiteral("laMenuCaption"));
    edMenuCaption = new QLineEdit(gbOptions);
    edMenuCaption->setObjectName(QStringLiteral("edMenuCaption"));
    hkMenu = new QKeySequenceEdit(gbOptions);
    hkMenu->setObjectName(QStringLiteral("hkMenu"));
    laOptionsCaption = new QLabel(QStringLiteral("Options menu caption"), gbOptions);
    laOptionsCaption->setObjectName(QStringLiteral("laOptionsCaption"));
    edOptionsCaption = new QLineEdit(gbOptions);
    edOptionsCaption->setObjectName(QStringLiteral("edOptionsCaption"));
    hkOptions = new QKeySequenceEdit(gbOptions);
    hkOptions->setObjectName(QStringLiteral("hkOptions"));
    cbToolbar = new QCheckBox(QStringLiteral("&Place button on toolbar"), gbOptions);
    cbToolbar->setObjectName(QStringLiteral("cbToolbar"));
    options->addWidget(laMenuCaption, 0, 0);
    options->addWidget(edMenuCaption, 1, 0);
    options->addWidget(hkMenu, 1, 1);
    options->addWidget(laOptionsCaption, 2, 0);
    options->addWidget(edOptionsCaption, 3, 0);
    options->addWidget(hkOptions, 3, 1);
    options->addWidget(cbToolbar, 4, 0);
    options->setColumnStretch(0, 2);
    options->setColumnStretch(1, 1);
    optionsLayout->addWidget(gbOptions);
    optionsLayout->addStretch(1);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    frClose = new TCloseBtnFrame(this);
    frClose->setObjectName(QStringLiteral("frClose"));
    bottom->addWidget(frClose);
    layout->addLayout(bottom);

    // ---- the commands ----
    alPlugins = new TActionList(this, QStringLiteral("alPlugins"));
    aAdd = alPlugins->AddAction(QStringLiteral("aAdd"), QStringLiteral("&Add plugin"), QKeySequence(Qt::Key_Insert));
    aRemove = alPlugins->AddAction(QStringLiteral("aRemove"), QStringLiteral("&Remove plugin"), QKeySequence(Qt::Key_Delete));
    aAddMenu = alPlugins->AddAction(QStringLiteral("aAddMenu"), QStringLiteral("&New submenu"), {});
    aRename = alPlugins->AddAction(QStringLiteral("aRename"), QStringLiteral("&Rename"), {});
    aDeleteMenu = alPlugins->AddAction(QStringLiteral("aDeleteMenu"), QStringLiteral("&Delete"), {});
    aUp = alPlugins->AddAction(QStringLiteral("aUp"), QString(), {});
    aDown = alPlugins->AddAction(QStringLiteral("aDown"), QString(), {});
    for (TAction *a : {aAdd, aRemove, aAddMenu, aRename, aDeleteMenu, aUp, aDown})
        a->setShortcutContext(Qt::WindowShortcut);
    // A QAction answers its shortcut only after it has been added to a widget. Just these two
    // commands have keys, Insert and Delete, so the others need not be added to the form.
    addActions({aAdd, aRemove});
    aAdd->OnExecute = [this](TAction *) { aAddExecute(); };
    aRemove->OnExecute = [this](TAction *) { aRemoveExecute(); };
    aAddMenu->OnExecute = [this](TAction *) { aAddMenuExecute(); };
    aRename->OnExecute = [this](TAction *) { aRenameExecute(); };
    aDeleteMenu->OnExecute = [this](TAction *) { aDeleteMenuExecute(); };
    aUp->OnExecute = [this](TAction *) { aUpExecute(); };
    aDown->OnExecute = [this](TAction *) { aDownExecute(); };
    // Remove works on both pages, since SelectedRegistration looks at the visible one. The
    // remaining OnUpdate handlers ask for the common page as well, because submenus and order
    // exist only in the tree.
    aRemove->OnUpdate = [this](TAction *Sender) { Sender->setEnabled(SelectedRegistration() != nullptr); };
    aAddMenu->OnUpdate = [this](TAction *Sender) {
        QTreeWidgetItem *node = tvPlugins->Selected();
        Sender->setEnabled(commonPage() && node && NodeKind(node) != nkPlugin);
    };
    const auto submenuSelected = [this](TAction *Sender) {
        QTreeWidgetItem *node = tvPlugins->Selected();
        Sender->setEnabled(commonPage() && node && NodeKind(node) == nkSubmenu);
    };
    aRename->OnUpdate = submenuSelected;
    aDeleteMenu->OnUpdate = submenuSelected;
    // The node below the root has the root itself as its predecessor, and nothing may be placed
    // above the root, so Up is off there. aUpExecute tests the same condition, and the two must be
    // kept in step.
    aUp->OnUpdate = [this](TAction *Sender) {
        QTreeWidgetItem *node = tvPlugins->Selected();
        QTreeWidgetItem *before = node ? NodeBefore(node) : nullptr;
        Sender->setEnabled(commonPage() && node && node != RootNode() && before && before != RootNode());
    };
    aDown->OnUpdate = [this](TAction *Sender) {
        QTreeWidgetItem *node = tvPlugins->Selected();
        Sender->setEnabled(commonPage() && node && node != RootNode() && NodeAfter(node));
    };
    bindButton(buAdd, aAdd);
    bindButton(buRemove, aRemove);
    bindButton(buAddMenu, aAddMenu);
    bindButton(buRename, aRename);
    bindButton(buDeleteMenu, aDeleteMenu);
    bindButton(buUp, aUp);
    bindButton(buDown, aDown);

    // ---- the tree and the list ----
    const auto update = [this] {
        ShowRegistration();
        alPlugins->UpdateActions();
    };
    connect(tvPlugins, &QTreeWidget::currentItemChanged, this, update);
    connect(clbPlugins, &QListWidget::currentItemChanged, this, update);
    connect(pcPlugins, &QTabWidget::currentChanged, this, update);
    connect(tvPlugins, &QTreeWidget::itemExpanded, this, [this] { updateFolderImages(); });
    connect(tvPlugins, &QTreeWidget::itemCollapsed, this, [this] { updateFolderImages(); });
    // Flips the state image and stores the result in Active in one step, so that picture and
    // registration agree. Root and submenu nodes have no registration and are left as they are.
    tvPlugins->OnCheckNode = [this](QObject *, QTreeWidgetItem *Node, Qt::KeyboardModifiers) {
        TMyPluginRegistration *registration = NodeRegistration(Node);
        if (!registration)
            return;
        const bool checked = NodeStateIndex(Node) != kChecked;
        SetNodeStateIndex(Node, checked ? kChecked : kUnchecked);
        registration->Active = checked;
    };
    // Only submenus are renamed in place.
    tvPlugins->OnEditing = [](QObject *, QTreeWidgetItem *Node, bool &AllowEdit) {
        AllowEdit = NodeKind(Node) == nkSubmenu;
    };
    // itemChanged also fires when code alters an entry's check, flags or colour, not only on a
    // click. For this reason such code sets m_showing, which entryChanged tests first.
    connect(clbPlugins, &QListWidget::itemChanged, this, [this](QListWidgetItem *Entry) { entryChanged(Entry); });

    auto *drag = TDragControl::Attach(tvPlugins, tvPlugins->viewport());
    drag->DragAutomatic = true;
    // The node is remembered at the start of the drag because the drag events pass only widgets
    // and positions. OnEndDrag clears it, so no pointer is left over to a node that may be deleted
    // later.
    drag->OnStartDrag = [this](QWidget *) { m_dragNode = tvPlugins->Selected(); };
    drag->OnDragOver = [this](QWidget *, QWidget *Source, const QPoint &Pos, TDragState State, bool &Accept) {
        // Pos is relative to the tree widget, while itemAt expects viewport coordinates, so it has
        // to be mapped first. OnDragDrop does the same.
        const QPoint at = tvPlugins->viewport()->mapFrom(tvPlugins, Pos);
        QTreeWidgetItem *target = tvPlugins->itemAt(at);
        Accept = Source == tvPlugins && m_dragNode && target && target != m_dragNode && NodeKind(target) != nkPlugin;
        // A node cannot go into its own subtree.
        for (QTreeWidgetItem *p = target; Accept && p; p = p->parent())
            Accept = p != m_dragNode;
        // Opens a closed submenu under the pointer so that the user can reach the nodes inside it
        // without ending the drag.
        if (target && State == TDragState::dsDragMove && !target->isExpanded() && target->childCount() > 0)
            target->setExpanded(true);
    };
    drag->OnDragDrop = [this](QWidget *, QWidget *, const QPoint &Pos) {
        DropNode(m_dragNode, tvPlugins->itemAt(tvPlugins->viewport()->mapFrom(tvPlugins, Pos)));
    };
    drag->OnEndDrag = [this](QWidget *, QWidget *, const QPoint &) { m_dragNode = nullptr; };

    // ---- the options ----
    connect(edMenuCaption, &QLineEdit::textEdited, this, [this] { writeOptions(); });
    connect(edOptionsCaption, &QLineEdit::textEdited, this, [this] { writeOptions(); });
    // toggled fires for changes made by code as well, unlike textEdited, which reports typing
    // only. The box and the key editors therefore depend on the m_showing test in writeOptions.
    connect(cbToolbar, &QCheckBox::toggled, this, [this] { writeOptions(); });
    for (QKeySequenceEdit *edit : {hkMenu, hkOptions})
        connect(edit, &QKeySequenceEdit::keySequenceChanged, this, [this, edit](const QKeySequence &Keys) {
            // One key, as a shortcut code holds.
            if (Keys.count() > 1) {
                // Setting the shortened sequence emits the signal again, now with one key, and
                // that second call does the writing. If the user types Ctrl+K, Ctrl+P, only Ctrl+K
                // stays in the editor and is stored.
                edit->setKeySequence(QKeySequence(Keys[0]));
                return;
            }
            writeOptions();
        });

    // Held in a member so that the way files are picked can be replaced without touching
    // aAddExecute. A cancelled file dialog gives an empty list, and AddPlugins then adds nothing.
    ChooseFiles = [](QWidget *Parent) {
        return QFileDialog::getOpenFileNames(Parent, QString(), QCoreApplication::applicationDirPath(),
                                             QStringLiteral("Tidewell Plugins (*.so)"));
    };
}

// Fills both pages from the manager. The tree comes first because the root node has to exist
// before it can be selected, and the last two calls bring the controls and commands in line with
// that selection.
void TfmPlugins::FormCreate()
{
    TfmDialog::FormCreate();
    fillTree();
    for (int i = 0; m_manager && i < m_manager->Items.Count(); ++i) {
        TMyPluginRegistration *registration = m_manager->Registration(i);
        // A plugin with pages in the object windows goes into the list even if it is marked as a
        // common tool. Tools that pass neither test are shown by fillTree, provided the menu tree
        // holds them.
        if (!registration->IsCommonTool || registration->PluginKind == TIDEWELL_PLUGIN_KIND_CONTROLS)
            addEntry(registration);
    }
    tvPlugins->SetSelected(RootNode());
    ShowRegistration();
    alPlugins->UpdateActions();
}

void TfmPlugins::InitHelpContext()
{
    SetHelpContext(this, kHelpContext);
}

// ---- nodes ----

TfmPlugins::TNodeKind TfmPlugins::NodeKind(const QTreeWidgetItem *Node)
{
    // A null node counts as the root, so a result of nkRoot does not prove that there is a node.
    // Callers that go on to use the pointer must test it separately.
    return Node ? TNodeKind(Node->data(0, KindRole).toInt()) : nkRoot;
}

// Returns null for the root, for submenus and for a null node. The pointer is borrowed from the
// manager, so a node must not be read this way once its registration has been freed.
TMyPluginRegistration *TfmPlugins::NodeRegistration(const QTreeWidgetItem *Node)
{
    return Node && NodeKind(Node) == nkPlugin
               ? reinterpret_cast<TMyPluginRegistration *>(Node->data(0, RegistrationRole).value<quintptr>())
               : nullptr;
}

// Null until fillTree has run, since the root is the tree's single top-level item and is made
// there.
QTreeWidgetItem *TfmPlugins::RootNode() const
{
    return tvPlugins->topLevelItem(0);
}

bool TfmPlugins::commonPage() const
{
    return pcPlugins->currentWidget() == tsCommon;
}

// Each page keeps its own selection, and only that of the visible page counts. The result is null
// when the root, a submenu or nothing is selected, so callers must test it.
TMyPluginRegistration *TfmPlugins::SelectedRegistration() const
{
    if (commonPage())
        return NodeRegistration(tvPlugins->Selected());
    QListWidgetItem *entry = clbPlugins->currentItem();
    return entry ? reinterpret_cast<TMyPluginRegistration *>(entry->data(RegistrationRole).value<quintptr>()) : nullptr;
}

// Walks the whole tree, including collapsed branches. Registration must not be null, as the root
// has none either and would be returned as the match.
QTreeWidgetItem *TfmPlugins::FindNode(const TMyPluginRegistration *Registration) const
{
    for (QTreeWidgetItem *node = RootNode(); node; node = NodeAfter(node))
        if (NodeRegistration(node) == Registration)
            return node;
    return nullptr;
}

QListWidgetItem *TfmPlugins::FindEntry(const TMyPluginRegistration *Registration) const
{
    for (int i = 0; i < clbPlugins->count(); ++i)
        if (reinterpret_cast<TMyPluginRegistration *>(clbPlugins->item(i)->data(RegistrationRole).value<quintptr>()) ==
            Registration)
            return clbPlugins->item(i);
    return nullptr;
}

// Gives the node one row higher in a fully expanded tree, whatever is collapsed on screen. With
// root[S[a, b], c], the node before c is b, the one before a is S, and the one before S is the
// root. The root and a null node give null.
QTreeWidgetItem *TfmPlugins::NodeBefore(QTreeWidgetItem *Node) const
{
    QTreeWidgetItem *parent = Node ? Node->parent() : nullptr;
    if (!parent)
        return nullptr;
    const int index = parent->indexOfChild(Node);
    if (index == 0)
        return parent;
    // The last node of the previous sibling's subtree.
    QTreeWidgetItem *node = parent->child(index - 1);
    while (node->childCount() > 0)
        node = node->child(node->childCount() - 1);
    return node;
}

// The counterpart of NodeBefore: first child, else next sibling, else the next sibling of the
// nearest ancestor that has one. In root[S[a, b], c], S leads to a, b climbs to S and leads to c,
// and c gives null. Loops that start at the root therefore visit each node once.
QTreeWidgetItem *TfmPlugins::NodeAfter(QTreeWidgetItem *Node) const
{
    if (!Node)
        return nullptr;
    if (Node->childCount() > 0)
        return Node->child(0);
    for (QTreeWidgetItem *node = Node; node->parent(); node = node->parent()) {
        QTreeWidgetItem *parent = node->parent();
        const int index = parent->indexOfChild(node);
        if (index + 1 < parent->childCount())
            return parent->child(index + 1);
    }
    return nullptr;
}

QTreeWidgetItem *TfmPlugins::addSubmenuNode(QTreeWidgetItem *Parent, const QString &Caption)
{
    auto *node = new QTreeWidgetItem(Parent, QStringList{Caption});
    node->setData(0, KindRole, int(nkSubmenu));
    node->setFlags(node->flags() | Qt::ItemIsEditable);
    SetNodeImageIndex(node, kSubmenuImage);
    return node;
}

// Registration must not be null, because its Active flag sets the check shown. A caller that wants
// a new node checked must set Active beforehand, as AddPlugins does.
QTreeWidgetItem *TfmPlugins::addPluginNode(QTreeWidgetItem *Parent, const QString &Caption,
                                           TMyPluginRegistration *Registration)
{
    auto *node = new QTreeWidgetItem(Parent, QStringList{Caption});
    node->setData(0, KindRole, int(nkPlugin));
    node->setData(0, RegistrationRole, QVariant::fromValue(reinterpret_cast<quintptr>(Registration)));
    node->setFlags(node->flags() & ~Qt::ItemIsEditable);
    SetNodeImageIndex(node, kPluginImage);
    SetNodeStateIndex(node, Registration->Active ? kChecked : kUnchecked);
    return node;
}

// The visible root is made here and has no counterpart among the items of the manager's tree,
// whose top-level nodes become its children. Without a manager the root stands alone.
void TfmPlugins::fillTree()
{
    tvPlugins->clear();
    auto *root = new QTreeWidgetItem(tvPlugins, QStringList{QStringLiteral("Plugins")});
    root->setData(0, KindRole, int(nkRoot));
    root->setFlags(root->flags() & ~Qt::ItemIsEditable);
    SetNodeImageIndex(root, kRootImage);
    if (m_manager) {
        const TsohoTreeNode *top = m_manager->MenuTree()->Root();
        for (int i = 0; i < top->ChildCount(); ++i)
            addTreeNodes(root, top->Child(i));
    }
    root->setExpanded(true);
    updateFolderImages();
}

void TfmPlugins::addTreeNodes(QTreeWidgetItem *Parent, const TsohoTreeNode *Node)
{
    const TMyPluginTreeItem *item = TreeItem(Node);
    if (!item)
        return;
    // A plugin item without a registration gets no node. As ApplyMenuTree rebuilds the manager's
    // tree from the nodes shown, such an item is not written back either.
    if (!item->IsFolder) {
        if (item->Registration)
            addPluginNode(Parent, item->Caption, item->Registration);
        return;
    }
    QTreeWidgetItem *submenu = addSubmenuNode(Parent, item->Caption);
    for (int i = 0; i < Node->ChildCount(); ++i)
        addTreeNodes(submenu, Node->Child(i));
}

// An expanded submenu without children keeps the closed picture, so this must run after nodes are
// moved, added or deleted and not only after a branch opens or closes.
void TfmPlugins::updateFolderImages()
{
    for (QTreeWidgetItem *node = RootNode(); node; node = NodeAfter(node))
        if (NodeKind(node) == nkSubmenu)
            SetNodeImageIndex(node, node->isExpanded() && node->childCount() > 0 ? kOpenSubmenuImage : kSubmenuImage);
}

QListWidgetItem *TfmPlugins::addEntry(TMyPluginRegistration *Registration)
{
    // The former value is put back instead of false, so the method can also be called while
    // m_showing is already set. The flag is needed because the item joins the list on creation,
    // and each setting after that would reach entryChanged.
    const bool showing = m_showing;
    m_showing = true;
    auto *entry = new QListWidgetItem(Registration->PluginName, clbPlugins);
    entry->setData(RegistrationRole, QVariant::fromValue(reinterpret_cast<quintptr>(Registration)));
    entry->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    entry->setCheckState(Registration->Active ? Qt::Checked : Qt::Unchecked);
    if (Registration->PluginKind == TIDEWELL_PLUGIN_KIND_CONTROLS && Registration->DeleteOnRestart)
        setEntryEnabled(entry, false);
    m_showing = showing;
    return entry;
}

// Changing flags and colour emits itemChanged, so callers set m_showing around this call. An empty
// brush returns the entry to the normal text colour.
void TfmPlugins::setEntryEnabled(QListWidgetItem *Entry, bool Enabled)
{
    // A disabled entry can still be selected, so that its information shows.
    Entry->setFlags(Enabled ? (Entry->flags() | Qt::ItemIsEnabled | Qt::ItemIsUserCheckable)
                            : ((Entry->flags() | Qt::ItemIsEnabled) & ~Qt::ItemIsUserCheckable));
    Entry->setForeground(Enabled ? QBrush() : palette().brush(QPalette::Disabled, QPalette::Text));
}

void TfmPlugins::entryChanged(QListWidgetItem *Entry)
{
    if (m_showing)
        return;
    auto *registration = reinterpret_cast<TMyPluginRegistration *>(Entry->data(RegistrationRole).value<quintptr>());
    if (!registration)
        return;
    const bool checked = Entry->checkState() == Qt::Checked;
    // Checking takes effect at once for any plugin, and so does unchecking one without pages in
    // the object windows. Only unchecking a plugin with such pages goes on to the question below.
    if (checked || registration->PluginKind != TIDEWELL_PLUGIN_KIND_CONTROLS) {
        registration->Active = checked;
        return;
    }
    // A plugin with pages in the object windows cannot be switched off in the running program.
    if (ConfirmYesNo(msg("sPluginIsNotCommonTool",
                         "Plugin is not a common tool.\nDo you want remove it after Tidewell restart?"))) {
        // The entry is disabled so that it cannot be checked again while removal is pending.
        // addEntry shows it the same way if the dialog is opened again before the restart.
        registration->DeleteOnRestart = true;
        registration->Active = false;
        m_showing = true;
        setEntryEnabled(Entry, false);
        m_showing = false;
        return;
    }
    // The user said no, so the check is put back. Active was not touched, and m_showing keeps this
    // change from being taken for a new click.
    m_showing = true;
    Entry->setCheckState(Qt::Checked);
    m_showing = false;
}

// ---- showing and editing a registration ----

void TfmPlugins::ShowRegistration()
{
    // Set for the whole method, because filling the key editors and the toolbar box fires their
    // signals. Without it writeOptions would store half-filled controls in the registration being
    // shown. The flag is cleared at the end, not restored, so this must not be called from within
    // a block that still needs it.
    m_showing = true;
    laPath->clear();
    meDescription->clear();
    laPluginName->clear();
    // Everything is emptied first, so that a root, a submenu or an empty selection leaves no
    // values of the plugin shown before.
    for (QCheckBox *box : {cbCommonTool, cbBuildIn, cbHasOptions, cbUnload, cbToolbar})
        box->setChecked(false);
    for (int i = 0; i < clbObjectEditors->count(); ++i)
        clbObjectEditors->item(i)->setCheckState(Qt::Unchecked);
    edMenuCaption->clear();
    edOptionsCaption->clear();
    hkMenu->clear();
    hkOptions->clear();

    TMyPluginRegistration *registration = SelectedRegistration();
    if (registration) {
        laPath->setText(registration->PathTo);
        meDescription->setPlainText(registration->Description);
        laPluginName->setText(registration->PluginName);
        cbCommonTool->setChecked(registration->IsCommonTool);
        for (int i = 0; i < clbObjectEditors->count(); ++i)
            clbObjectEditors->item(i)->setCheckState(registration->HasObjectEditor(kObjectEditors[i]) ? Qt::Checked
                                                                                                     : Qt::Unchecked);
        cbBuildIn->setChecked(registration->PluginKind == TIDEWELL_PLUGIN_KIND_CONTROLS);
        cbHasOptions->setChecked(registration->HasOptions);
        cbUnload->setChecked(registration->UnloadAfterExecute);
        edMenuCaption->setText(registration->MenuCaption);
        hkMenu->setKeySequence(ShortCutToKeySequence(registration->MenuShortCut));
        edOptionsCaption->setText(registration->OptionsMenuCaption);
        hkOptions->setKeySequence(ShortCutToKeySequence(registration->OptionsMenuShortCut));
        cbToolbar->setChecked(registration->PlaceOnToolbar);
    }
    // With no registration the box was cleared above, so this is false. A plugin built into the
    // object editor has its caption labelled as a tab caption, and its menu shortcut is disabled.
    const bool buildIn = cbBuildIn->isChecked();
    laMenuCaption->setText(buildIn ? msg("sTabCaption", "Tab caption") : msg("sMenuCaption", "Menu caption"));
    hkMenu->setEnabled(registration && !buildIn);
    edOptionsCaption->setEnabled(registration && cbHasOptions->isChecked());
    hkOptions->setEnabled(registration && cbHasOptions->isChecked());
    gbOptions->setEnabled(registration != nullptr);
    m_showing = false;
}

// Copies all five option fields whichever control was edited. This is correct only while the
// controls show the selected registration, which is why a change of selection must run
// ShowRegistration before the next edit.
void TfmPlugins::writeOptions()
{
    if (m_showing)
        return;
    TMyPluginRegistration *registration = SelectedRegistration();
    if (!registration)
        return;
    registration->MenuCaption = edMenuCaption->text();
    registration->MenuShortCut = KeySequenceToShortCut(hkMenu->keySequence());
    registration->OptionsMenuCaption = edOptionsCaption->text();
    registration->OptionsMenuShortCut = KeySequenceToShortCut(hkOptions->keySequence());
    registration->PlaceOnToolbar = cbToolbar->isChecked();
}

// ---- the commands ----

void TfmPlugins::aAddExecute()
{
    if (ChooseFiles)
        AddPlugins(ChooseFiles(this));
}

// Adds each library and places it in the list or the tree according to its registration. A file
// that the manager fails to add is passed over and the loop goes on with the next.
void TfmPlugins::AddPlugins(const QStringList &FileNames)
{
    if (!m_manager)
        return;
    for (const QString &file : FileNames) {
        // A library registered already is skipped without a word.
        if (m_manager->IsRegistered(file) || !m_manager->AddPlugin(file))
            continue;
        // Relies on AddPlugin having appended the new registration as the last of Items.
        TMyPluginRegistration *registration = m_manager->Registration(m_manager->Items.Count() - 1);
        if (registration->PluginKind != TIDEWELL_PLUGIN_KIND_TOOL || !registration->IsCommonTool) {
            QListWidgetItem *entry = addEntry(registration);
            // With m_showing set, entryChanged does not see the check, so Active is set by hand
            // below.
            m_showing = true;
            entry->setCheckState(Qt::Checked);
            m_showing = false;
            registration->Active = true;
            pcPlugins->setCurrentWidget(tsObjects);
            clbPlugins->setCurrentItem(entry);
            continue;
        }
        // The new tool goes into the selected submenu or root, or beside the selected plugin. Each
        // added node is selected in turn, so several files chosen with submenu S selected all land
        // in S: the first goes into S itself, the second finds the first selected and takes its
        // parent, S again.
        QTreeWidgetItem *parent = tvPlugins->Selected();
        if (!parent)
            parent = RootNode();
        else if (NodeKind(parent) == nkPlugin)
            parent = parent->parent();
        registration->Active = true;
        QTreeWidgetItem *node = addPluginNode(parent, registration->PluginName, registration);
        pcPlugins->setCurrentWidget(tsCommon);
        parent->setExpanded(true);
        tvPlugins->SetSelected(node);
    }
    updateFolderImages();
    ShowRegistration();
    alPlugins->UpdateActions();
}

void TfmPlugins::aRemoveExecute()
{
    TMyPluginRegistration *registration = SelectedRegistration();
    if (!registration || !m_manager)
        return;
    if (!ConfirmYesNo(msg("sRemovePlugin", "Remove plugin \"%s\"?").replace(QLatin1String("%s"), registration->PluginName)))
        return;
    // Both lookups are made before anything is removed, since they compare registration pointers.
    // Either result may be null, as a plugin is normally shown on one page only.
    QTreeWidgetItem *node = FindNode(registration);
    QListWidgetItem *entry = FindEntry(registration);
    // A plugin that stays loaded cannot leave the running program, so its node or entry remains,
    // unchecked. This branch goes on using the registration after RemoveRegistration and so needs
    // it to stay alive until the restart.
    if (registration->PluginKind == TIDEWELL_PLUGIN_KIND_CONTROLS || !registration->UnloadAfterExecute) {
        ShowInfoBox(msg("sPluginIsUnloadable",
                        "Plugin is an unloadable tool. It will be removed after Tidewell restart."));
        m_manager->RemoveRegistration(registration);
        registration->Active = false;
        m_showing = true;
        if (node)
            SetNodeStateIndex(node, kUnchecked);
        if (entry) {
            entry->setCheckState(Qt::Unchecked);
            setEntryEnabled(entry, false);
        }
        m_showing = false;
        tvPlugins->viewport()->update();
    } else {
        // The nodes go first: they point to the registration the manager frees.
        delete node;
        delete entry;
        m_manager->RemoveRegistration(registration);
    }
    updateFolderImages();
    ShowRegistration();
    alPlugins->UpdateActions();
}

void TfmPlugins::aAddMenuExecute()
{
    // Unlike AddPlugins, this does not fall back to a plugin's parent: the new submenu needs the
    // root or a submenu as the selected node.
    QTreeWidgetItem *parent = tvPlugins->Selected();
    if (!parent || NodeKind(parent) == nkPlugin)
        return;
    QTreeWidgetItem *node = addSubmenuNode(parent, msg("sSubmenu", "Submenu"));
    parent->setExpanded(true);
    updateFolderImages();
    tvPlugins->SetSelected(node);
    alPlugins->UpdateActions();
}

void TfmPlugins::aRenameExecute()
{
    QTreeWidgetItem *node = tvPlugins->Selected();
    if (node && NodeKind(node) == nkSubmenu)
        tvPlugins->EditNodeText(node);
}

void TfmPlugins::aDeleteMenuExecute()
{
    QTreeWidgetItem *node = tvPlugins->Selected();
    if (!node || NodeKind(node) != nkSubmenu)
        return;
    if (!ConfirmYesNo(msg("sSureDeleteSubmenu", "Are you sure you want to delete selected submenu?")
                      + LinesShown({node->text(0)})))
        return;
    // Its plugins and submenus stay: they move up to its parent.
    QTreeWidgetItem *parent = node->parent();
    // The children must be taken out before the delete, because a QTreeWidgetItem destroys those
    // it still has. They are appended behind the parent's other nodes in their own order: deleting
    // S in root[S[a, b], c] leaves root[c, a, b].
    while (node->childCount() > 0)
        parent->addChild(node->takeChild(0));
    delete node;
    tvPlugins->SetSelected(parent);
    updateFolderImages();
    alPlugins->UpdateActions();
}

// Moves Node with its subtree to the place just above Before, which may have another parent.
// Before must not lie inside Node. If either is a top-level item it has no parent and nothing
// happens.
void TfmPlugins::moveBefore(QTreeWidgetItem *Node, QTreeWidgetItem *Before)
{
    QTreeWidgetItem *from = Node->parent();
    QTreeWidgetItem *to = Before->parent();
    if (!from || !to)
        return;
    const bool expanded = Node->isExpanded();
    from->removeChild(Node);
    // The index is looked up after the removal, because taking out an earlier sibling would shift
    // it. With [a, b] and b moving before a, the list shrinks to [a], a is at 0, and the result is
    // [b, a].
    to->insertChild(to->indexOfChild(Before), Node);
    // Taking a node out collapses its subtree; the nodes below it keep their state.
    Node->setExpanded(expanded);
    to->setExpanded(true);
    updateFolderImages();
}

// Moves one step in the order of the expanded tree, so the node can enter or leave a submenu. In
// root[S[a, b], c], Up on c puts it into S above b, and Up on a takes it out of S and places it
// above S.
void TfmPlugins::aUpExecute()
{
    QTreeWidgetItem *node = tvPlugins->Selected();
    QTreeWidgetItem *before = NodeBefore(node);
    if (!node || node == RootNode() || !before || before == RootNode())
        return;
    moveBefore(node, before);
    // Taking the node out of the tree makes another item current, so it is selected again, which
    // also lets the user press the button repeatedly.
    tvPlugins->SetSelected(node);
    alPlugins->UpdateActions();
}

void TfmPlugins::aDownExecute()
{
    QTreeWidgetItem *node = tvPlugins->Selected();
    QTreeWidgetItem *after = NodeAfter(node);
    if (!node || node == RootNode() || !after)
        return;
    // Down is done by lifting the following node over the selected one. For an open or closed
    // submenu the following node is its own first child: in root[S[a, b]], Down on S gives root[a,
    // S[b]].
    moveBefore(after, node);
    tvPlugins->SetSelected(node);
    alPlugins->UpdateActions();
}

// Puts Node in as the first child of Target, the root or a submenu, and returns whether it moved.
// The checks of OnDragOver are repeated here, because the drop position is resolved anew and may
// hit no node at all.
bool TfmPlugins::DropNode(QTreeWidgetItem *Node, QTreeWidgetItem *Target)
{
    if (!Node || !Target || Node == RootNode() || NodeKind(Target) == nkPlugin)
        return false;
    // The walk starts at Target itself, so this refuses a drop on the node as well as into its
    // subtree, which would cut the branch off from the root.
    for (QTreeWidgetItem *p = Target; p; p = p->parent())
        if (p == Node)
            return false;
    const bool expanded = Node->isExpanded();
    Node->parent()->removeChild(Node);
    Target->insertChild(0, Node);
    Node->setExpanded(expanded);
    Target->setExpanded(true);
    updateFolderImages();
    tvPlugins->SetSelected(Node);
    alPlugins->UpdateActions();
    return true;
}

// ---- closing ----

void TfmPlugins::ApplyMenuTree()
{
    if (!m_manager)
        return;
    m_manager->MenuTree()->Clear();
    QTreeWidgetItem *root = RootNode();
    // The visible root is not stored: its children are added with a null parent, and fillTree
    // makes a new root the next time.
    for (int i = 0; root && i < root->childCount(); ++i)
        applyNode(root->child(i), nullptr);
}

void TfmPlugins::applyNode(QTreeWidgetItem *Node, TsohoTreeNode *Parent)
{
    auto *item = new TMyPluginTreeItem;
    item->IsFolder = NodeKind(Node) == nkSubmenu;
    item->Caption = Node->text(0);
    item->Registration = NodeRegistration(Node);
    // The node is added before its path is asked for and before its children are handled, since
    // GetMenuPath works from the added node and the children need it as their parent.
    TsohoTreeNode *added = m_manager->MenuTree()->AddNode(Parent, item);
    if (item->Registration)
        item->Registration->MenuPath = m_manager->GetMenuPath(added);
    for (int i = 0; i < Node->childCount(); ++i)
        applyNode(Node->child(i), added);
}

// Opens the dialog and stores the result, or does nothing without a manager. The outcome of
// ShowModal is not consulted, because option edits are already in the registrations by then and
// there is no cancelling.
void ShowPluginsDialog()
{
    TMyPluginManager *manager = PluginManager();
    if (!manager)
        return;
    TfmPlugins dialog(manager);
    dialog.Create();
    dialog.ShowModal();
    // Must come before the save, as it rebuilds the menu tree and updates each shown tool's
    // MenuPath. Saving first would store the former layout.
    dialog.ApplyMenuTree();
    manager->SaveToRegistry();
}
