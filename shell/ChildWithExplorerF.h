#pragma once

#include "shell/DBDependF.h"
#include "shell/ExplorerTree.h"

#include <memory>

class QMenu;
class TBarContainerItem;
class TDockSplitter;

// What a node of a window's object explorer carries: the item's name, a detail (a field's type, an
// index's fields) and two numbers for the window's own use.
struct TExplObject {
    QString Name;
    QString Detail;
    qint32 Kind = 0;
    qint32 Data = 0;
};

// A node of the object explorer; its record goes with it.
class TExplNode : public TExplorerNode
{
public:
    TExplNode(const QString &Caption, int Image, std::unique_ptr<TExplObject> Expl);
    TExplObject *Expl() const { return m_expl.get(); }

private:
    std::unique_ptr<TExplObject> m_expl;
};

// The base of database-bound windows that show, beside their content, a small tree of the object's
// parts in a dockable pane "ExplorerWindow" (left or right, or floating). The tree is built the
// first time both an object name and a database are known; descendants add its nodes in
// BuildExplorerTree and refill them in RefreshExplorerTree. The pane's visibility follows the
// ShowObjExplorer setting when the window state loads, and the main window's "Object Explorer"
// command shows and toggles it for the active window.
class TfmChildWithExplorer : public TfmDBDepend
{
    Q_OBJECT
public:
    explicit TfmChildWithExplorer(QWidget *Owner = nullptr);
    ~TfmChildWithExplorer() override;

    TExplorerTree *tlExplorer = nullptr;
    QMenu *pmExplorer = nullptr;
    TBarContainerItem *bccExplorer = nullptr;
    TDockSplitter *spLeft = nullptr;
    TDockSplitter *spRight = nullptr;

    // ---- the virtual operations, in slot order ----
    virtual TBar *GetExplorerBar() const;
    virtual void PlaceSplitters();
    // Builds the tree once, then refreshes all of it.
    virtual void ShowExplorerTree();
    // Makes the fixed nodes; here only marks the tree built (descendants add nodes, then call it).
    virtual void BuildExplorerTree();
    // Refills the tree below Node (nullptr: all of it); nothing here.
    virtual void RefreshExplorerTree(TExplorerNode *Node);

    void FormCreate() override;
    void SetObjectName(const QString &Name) override;
    void SetDatabase(TMyDatabase *Database) override;
    void LoadWindowState() override;
    void FormActivate() override;
    void FormResize() override;

    bool ExplorerBuilt() const { return m_built; }
    // The first top-level node, added when the tree is empty.
    TExplorerNode *GetExplorerRoot();
    // The root's child Index while it is a folder (level below 2); nullptr otherwise.
    TExplorerNode *GetExplorerFolder(int Index) const;
    // Appends a node with its record under Parent (nullptr: the top level).
    TExplNode *AddExplorerNode(TExplorerNode *Parent, const QString &Caption, int Image,
                               std::unique_ptr<TExplObject> Expl);
    // When the pane is docked: the tree takes its dock's height less 12 pixels.
    void FitExplorerHeight();

    // The handlers bound in the form.
    void LocalizerLanguageChanged();
    void bmBarVisibleChange(TBar *Bar);
    void bmBarDockingStyleChange(TBar *Bar);
    void spLeftCanResize(int &NewSize, bool &Accept);
    void spRightCanResize(int &NewSize, bool &Accept);
    // How a node is drawn: bold with its number of children, or its detail in brackets.
    void tlExplorerCustomDrawCell(const TExplorerNode *Node, bool &Bold, QString &Suffix) const;

private:
    void updateMainCommand(bool CaptionToo);

    bool m_built = false;
    // The tree's width as the window was designed, before the fit to the fonts lays the window
    // out and the dock gives the tree its preferred width.
    int m_designedExplorerWidth = 0;
};

// The main window's "Object Explorer" command: shows or hides the pane of the active window.
void ToggleActiveObjExplorer();
