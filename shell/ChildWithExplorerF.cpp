/*
 * Keeps a small tree of a database object's parts in a dockable pane beside a window's content.
 * The constructor wraps the tree in a bar that starts hidden and hooks the bar manager's events,
 * so that showing, hiding or docking a bar leads back here to place the splitters and to refit the
 * tree or update the main window's command. Object name and database may arrive in either order;
 * the tree is filled once both are known. Descendants supply the nodes, while this base keeps the
 * built flag, the sizes and the node helpers.
 */
#include "shell/ChildWithExplorerF.h"

#include "platform/bars/Bars.h"
#include "platform/bars/DockSplitter.h"
#include "platform/bars/FormStorage.h"
#include "platform/classes/Application.h"
#include "shell/FormHost.h"
#include "shell/OptClasses.h"
#include "shell/QFormLocal.h"
#include "shell/WindowsManager.h"

#include <QAction>
#include <QMenu>

namespace {

const char kExplorerBar[] = "ExplorerWindow";

} // namespace

// Expl may be null, as it is for the root made by GetExplorerRoot, so code that reads Expl() has
// to test it first.
TExplNode::TExplNode(const QString &Caption, int Image, std::unique_ptr<TExplObject> Expl)
    : TExplorerNode(Caption, Image, nullptr), m_expl(std::move(Expl))
{
}

TfmChildWithExplorer::TfmChildWithExplorer(QWidget *Owner) : TfmDBDepend(Owner)
{
    tlExplorer = new TExplorerTree(this);
    tlExplorer->setObjectName(QStringLiteral("tlExplorer"));
    tlExplorer->setSelectionBehavior(QAbstractItemView::SelectRows);
    tlExplorer->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The ordinary selection colours, with the notes in yellow on it.
    tlExplorer->setPalette(palette());
    tlExplorer->SelectedSuffixColor = QColor(Qt::yellow);
    tlExplorer->OnNodeStyle = [this](const TExplorerNode *Node, bool &Bold, QString &Suffix) {
        tlExplorerCustomDrawCell(Node, Bold, Suffix);
    };
    pmExplorer = new QMenu(this);
    pmExplorer->setObjectName(QStringLiteral("pmExplorer"));
    tlExplorer->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scroll area such as the tree the requested position is in viewport coordinates, so it
    // is mapped through the viewport and not through the tree itself.
    connect(tlExplorer, &QWidget::customContextMenuRequested, this, [this](const QPoint &Pos) {
        if (!pmExplorer->isEmpty())
            pmExplorer->popup(tlExplorer->viewport()->mapToGlobal(Pos));
    });

    bccExplorer = bm->AddItem<TBarContainerItem>(QStringLiteral("bccExplorer"));
    bccExplorer->SetCaption(QStringLiteral("Explorer"));
    bccExplorer->SetControl(tlExplorer);
    // The bar stays hidden until LoadWindowState applies the user's setting. It may not dock at
    // the top or bottom, which is why a left and a right splitter are enough.
    TBar *bar = bm->AddBar(QLatin1String(kExplorerBar), QStringLiteral("Explorer"), dcLeft,
                           {.Kind = TBarKind::Container, .NotDocking = {dsTop, dsBottom}, .ShowMark = false,
                            .Visible = false});
    bar->ItemLinks().Add(bccExplorer);
    spLeft = new TDockSplitter(bm, dcLeft, QStringLiteral("spLeft"));
    spRight = new TDockSplitter(bm, dcRight, QStringLiteral("spRight"));
    spLeft->OnCanResize = [this](TDockSplitter *, int &NewSize, bool &Accept) { spLeftCanResize(NewSize, Accept); };
    spRight->OnCanResize = [this](TDockSplitter *, int &NewSize, bool &Accept) { spRightCanResize(NewSize, Accept); };
    for (TDockSplitter *s : {spLeft, spRight})
        s->OnBeforeDrag = [this](TDockSplitter *) { PlaceSplitters(); };

    FormStorage()->AddStoredProp(QStringLiteral("tlExplorer.Width"));

    // The base watches its tool bar; the pane's bookkeeping comes after.
    auto visibleChange = bm->OnBarVisibleChange;
    // The handler found here is captured by value and called first; assigning without it would cut
    // off the base's own reaction.
    bm->OnBarVisibleChange = [this, visibleChange](TBarManager *Sender, TBar *Bar) {
        if (visibleChange)
            visibleChange(Sender, Bar);
        RunGuarded([&] { bmBarVisibleChange(Bar); });
    };
    auto dockingChange = bm->OnBarDockingStyleChange;
    bm->OnBarDockingStyleChange = [this, dockingChange](TBarManager *Sender, TBar *Bar) {
        if (dockingChange)
            dockingChange(Sender, Bar);
        RunGuarded([&] { bmBarDockingStyleChange(Bar); });
    };
    if (Localizer()) {
        auto languageChanged = Localizer()->OnLanguageChanged;
        Localizer()->OnLanguageChanged = [this, languageChanged](QObject *Sender) {
            if (languageChanged)
                languageChanged(Sender);
            RefreshExplorerTree(nullptr);
        };
    }
    m_built = false;
}

TfmChildWithExplorer::~TfmChildWithExplorer() = default;

// ---- the virtual operations ----

TBar *TfmChildWithExplorer::GetExplorerBar() const
{
    return bm ? bm->BarByName(QLatin1String(kExplorerBar)) : nullptr;
}

// A splitter shows only while the pane is visible and docked on its side, so a hidden or floating
// pane has neither. The left one starts where the left dock ends (dock at 0, 200 wide: position
// 200); the right one ends where the right dock begins (dock at 600, splitter 4 wide: position
// 596).
void TfmChildWithExplorer::PlaceSplitters()
{
    TBar *bar = GetExplorerBar();
    const bool visible = bar && bar->Visible();
    spLeft->SetVisible(visible && bar->DockControl() == dcLeft);
    if (spLeft->Visible())
        spLeft->SetPosition(dcLeft->Left() + dcLeft->Width());
    spRight->SetVisible(visible && bar->DockControl() == dcRight);
    if (spRight->Visible())
        spRight->SetPosition(dcRight->Left() - spRight->Width());
}

void TfmChildWithExplorer::ShowExplorerTree()
{
    // A descendant's BuildExplorerTree has to reach the base version, which sets m_built;
    // otherwise the fixed nodes would be built again on the next call.
    if (!m_built)
        BuildExplorerTree();
    RefreshExplorerTree(nullptr);
}

void TfmChildWithExplorer::BuildExplorerTree()
{
    m_built = true;
}

void TfmChildWithExplorer::RefreshExplorerTree(TExplorerNode *Node)
{
    Q_UNUSED(Node)
}

// ---- object and database ----

void TfmChildWithExplorer::SetObjectName(const QString &Name)
{
    // Compared before the base call, which takes over the new name. SetDatabase tests the mirror
    // condition, so whichever of the two values arrives second triggers the build, and setting the
    // same value again does not.
    const bool same = Name == GetObjectName();
    TfmDBDepend::SetObjectName(Name);
    if (!same && !GetObjectName().trimmed().isEmpty() && GetDatabase())
        ShowExplorerTree();
    if (tlExplorer->TopCount() > 0)
        tlExplorer->Top(0)->SetCaption(Name);
}

void TfmChildWithExplorer::SetDatabase(TMyDatabase *Database)
{
    const bool same = Database == GetDatabase();
    TfmDBDepend::SetDatabase(Database);
    if (!same && Database && !GetObjectName().trimmed().isEmpty())
        ShowExplorerTree();
}

void TfmChildWithExplorer::FormCreate()
{
    m_designedExplorerWidth = tlExplorer->width();
    TfmDBDepend::FormCreate();
}

void TfmChildWithExplorer::LoadWindowState()
{
    // The designed width unless a stored one replaces it below.
    if (m_designedExplorerWidth > 0)
        tlExplorer->resize(m_designedExplorerWidth, tlExplorer->height());
    TfmDBDepend::LoadWindowState();
    if (TBar *bar = GetExplorerBar()) {
        // The stored width of the tree (else its designed one) is the pane's; it is read before
        // showing the bar, whose docking lays the tree out anew.
        const int width = tlExplorer->width();
        // A change of visibility comes back through bmBarVisibleChange, which attaches or detaches
        // the tree, so the pane's extent is set only afterwards.
        bar->SetVisible(AppSettings().GetShowObjExplorer());
        SetBarDockExtent(bar, width);
    }
    FitExplorerHeight();
}

// ---- the pane ----

TExplorerNode *TfmChildWithExplorer::GetExplorerRoot()
{
    if (tlExplorer->TopCount() == 0)
        tlExplorer->addTopLevelItem(new TExplNode(QString(), -1, nullptr));
    return tlExplorer->Top(0);
}

TExplorerNode *TfmChildWithExplorer::GetExplorerFolder(int Index) const
{
    if (tlExplorer->TopCount() == 0)
        return nullptr;
    const TExplorerNode *root = tlExplorer->Top(0);
    if (Index < 0 || Index >= root->childCount())
        return nullptr;
    TExplorerNode *child = root->Child(Index);
    return child->Level() < 2 ? child : nullptr;
}

// The tree owns the node through its parent item and the node owns Expl, so deleting the node
// frees both; the returned pointer is for access only.
TExplNode *TfmChildWithExplorer::AddExplorerNode(TExplorerNode *Parent, const QString &Caption, int Image,
                                                std::unique_ptr<TExplObject> Expl)
{
    auto *node = new TExplNode(Caption, Image, std::move(Expl));
    if (Parent)
        Parent->addChild(node);
    else
        tlExplorer->addTopLevelItem(node);
    return node;
}

// A missing or floating bar leaves the tree as it is. A dock 400 high gives a tree of 388, and
// qMax turns a dock of 10 into 0 instead of a negative height.
void TfmChildWithExplorer::FitExplorerHeight()
{
    TBar *bar = GetExplorerBar();
    if (!bar || !bar->DockControl())
        return;
    tlExplorer->resize(tlExplorer->width(), qMax(0, bar->DockControl()->Height() - 12));
}

void TfmChildWithExplorer::FormActivate()
{
    TfmDBDepend::FormActivate();
    // The windows share one command, so the window that becomes active writes its own object name
    // and pane state into it.
    updateMainCommand(true);
}

void TfmChildWithExplorer::FormResize()
{
    TfmDBDepend::FormResize();
    FitExplorerHeight();
}

void TfmChildWithExplorer::updateMainCommand(bool CaptionToo)
{
    IMainFormHost *host = MainFormHost();
    QAction *command = host ? host->ViewObjExplorerAction() : nullptr;
    if (!command)
        return;
    if (CaptionToo)
        command->setText(QStringLiteral("Object Explorer - \"%1\"").arg(GetObjectName()));
    TBar *bar = GetExplorerBar();
    command->setCheckable(true);
    command->setChecked(bar && bar->Visible());
}

void TfmChildWithExplorer::LocalizerLanguageChanged()
{
    TfmDBDepend::LocalizerLanguageChanged();
    RefreshExplorerTree(nullptr);
}

// Hiding the bar takes the tree out of its item. If that leaves the tree without a parent, the
// form adopts it, since a parentless widget would be a window of its own that the form no longer
// deletes. Showing the bar puts the tree back only when the item is empty.
void TfmChildWithExplorer::bmBarVisibleChange(TBar *Bar)
{
    if (!Bar)
        return;
    if (Bar->ItemLinks().IndexOf(bccExplorer) >= 0) {
        if (!Bar->Visible()) {
            // The tree lives on with the form while its pane is hidden.
            bccExplorer->SetControl(nullptr);
            if (!tlExplorer->parentWidget())
                tlExplorer->setParent(this);
        } else if (!bccExplorer->Control()) {
            bccExplorer->SetControl(tlExplorer);
        }
        tlExplorer->setVisible(Bar->Visible());
    }
    // The pane's own change only needs the command's tick updated; another bar coming or going can
    // alter the dock's height, so the tree is fitted again.
    if (Bar == GetExplorerBar())
        updateMainCommand(false);
    else
        FitExplorerHeight();
    PlaceSplitters();
}

void TfmChildWithExplorer::bmBarDockingStyleChange(TBar *Bar)
{
    if (Bar != GetExplorerBar())
        FitExplorerHeight();
    PlaceSplitters();
}

void TfmChildWithExplorer::spLeftCanResize(int &NewSize, bool &Accept)
{
    Accept = ResizeBarInDock(GetExplorerBar(), dcLeft, NewSize, GetBarDockExtent(GetToolBar()) + 4, 4);
}

void TfmChildWithExplorer::spRightCanResize(int &NewSize, bool &Accept)
{
    Accept = ResizeBarInDock(GetExplorerBar(), dcRight, NewSize, GetBarDockExtent(GetToolBar()), 0);
}

// A root with children is bold without a suffix, and a folder with 3 children is bold with "(3)".
// A childless node at level 2 whose Detail is "int" gets "[int]". In other cases Suffix keeps what
// the caller passed.
void TfmChildWithExplorer::tlExplorerCustomDrawCell(const TExplorerNode *Node, bool &Bold, QString &Suffix) const
{
    if (!Node)
        return;
    const int children = Node->childCount();
    Bold = children > 0;
    if (children > 0 && Node->Level() > 0) {
        Suffix = QStringLiteral("(%1)").arg(children);
        return;
    }
    const auto *node = dynamic_cast<const TExplNode *>(Node);
    if (Node->Level() == 2 && node && node->Expl() && !node->Expl()->Detail.trimmed().isEmpty())
        Suffix = QLatin1Char('[') + node->Expl()->Detail + QLatin1Char(']');
}

void ToggleActiveObjExplorer()
{
    // The cast gives nullptr for a window of another kind as well as for none, and the command
    // then does nothing. The new tick is set by bmBarVisibleChange.
    auto *window = dynamic_cast<TfmChildWithExplorer *>(WindowsManager ? WindowsManager->ActiveWindow() : nullptr);
    if (TBar *bar = window ? window->GetExplorerBar() : nullptr)
        bar->SetVisible(!bar->Visible());
}
