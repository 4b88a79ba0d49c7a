#pragma once

#include "shell/DlgForm.h"

#include <QStringList>
#include <functional>

class QCheckBox;
class QGroupBox;
class QKeySequenceEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTreeWidgetItem;
class TAction;
class TActionList;
class TCloseBtnFrame;
class TCustomImageList;
class TMyPluginManager;
class TMyPluginRegistration;
class TsohoEnhTreeView;
struct TsohoTreeNode;

// The plugins dialog: installs and removes plugin libraries, arranges the common tools in a tree
// of submenus (the main window's Plugins menu) and edits each plugin's captions, hot keys and
// toolbar button. It changes the manager's registrations directly; closing it writes the tree
// back into the manager's menu tree and each plugin's MenuPath.
class TfmPlugins : public TfmDialog
{
    Q_OBJECT
public:
    explicit TfmPlugins(TMyPluginManager *Manager, QWidget *Owner = nullptr);

    void FormCreate() override;
    void InitHelpContext() override;

    // The kinds of the tree's nodes.
    enum TNodeKind { nkRoot, nkSubmenu, nkPlugin };
    static TNodeKind NodeKind(const QTreeWidgetItem *Node);
    static TMyPluginRegistration *NodeRegistration(const QTreeWidgetItem *Node);

    QTabWidget *pcMain = nullptr;
    QWidget *tsPlugins = nullptr;
    QWidget *tsOptions = nullptr;
    QTabWidget *pcPlugins = nullptr;
    QWidget *tsCommon = nullptr;
    QWidget *tsObjects = nullptr;
    TsohoEnhTreeView *tvPlugins = nullptr;
    QListWidget *clbPlugins = nullptr;
    QLabel *laPath = nullptr;
    QPlainTextEdit *meDescription = nullptr;
    QPushButton *buAdd = nullptr;
    QPushButton *buRemove = nullptr;
    QPushButton *buAddMenu = nullptr;
    QPushButton *buRename = nullptr;
    QPushButton *buDeleteMenu = nullptr;
    QPushButton *buUp = nullptr;
    QPushButton *buDown = nullptr;

    QLabel *laPluginName = nullptr;
    QGroupBox *gbInformation = nullptr;
    QCheckBox *cbCommonTool = nullptr;
    QLabel *laObjectEditors = nullptr;
    QListWidget *clbObjectEditors = nullptr;
    QCheckBox *cbBuildIn = nullptr;
    QCheckBox *cbHasOptions = nullptr;
    QCheckBox *cbUnload = nullptr;
    QGroupBox *gbOptions = nullptr;
    QLabel *laMenuCaption = nullptr;
    QLineEdit *edMenuCaption = nullptr;
    QKeySequenceEdit *hkMenu = nullptr;
    QLabel *laOptionsCaption = nullptr;
    QLineEdit *edOptionsCaption = nullptr;
    QKeySequenceEdit *hkOptions = nullptr;
    QCheckBox *cbToolbar = nullptr;
    TCloseBtnFrame *frClose = nullptr;

    TActionList *alPlugins = nullptr;
    TAction *aAdd = nullptr;
    TAction *aRemove = nullptr;
    TAction *aAddMenu = nullptr;
    TAction *aRename = nullptr;
    TAction *aDeleteMenu = nullptr;
    TAction *aUp = nullptr;
    TAction *aDown = nullptr;

    // The open dialog: the libraries the user picked (several at once); tests put their own.
    std::function<QStringList(QWidget *Parent)> ChooseFiles;

    // The registration shown: the selected tree node's (nullptr for the root and submenus) on the
    // Common tools page, the selected entry's on the other.
    TMyPluginRegistration *SelectedRegistration() const;
    // The root of the Common tools tree.
    QTreeWidgetItem *RootNode() const;
    // The tree's node of a registration, the object-tools entry of one; nullptr when there is none.
    QTreeWidgetItem *FindNode(const TMyPluginRegistration *Registration) const;
    QListWidgetItem *FindEntry(const TMyPluginRegistration *Registration) const;
    // The node before and after Node in tree order (every node, expanded or not).
    QTreeWidgetItem *NodeBefore(QTreeWidgetItem *Node) const;
    QTreeWidgetItem *NodeAfter(QTreeWidgetItem *Node) const;

    void aAddExecute();
    // Registers the files not registered yet and shows each in the tree or the list.
    void AddPlugins(const QStringList &FileNames);
    void aRemoveExecute();
    void aAddMenuExecute();
    void aRenameExecute();
    void aDeleteMenuExecute();
    void aUpExecute();
    void aDownExecute();
    // Drops Node onto Target (the root or a submenu) as its first child; False when refused.
    bool DropNode(QTreeWidgetItem *Node, QTreeWidgetItem *Target);
    // Shows the selected registration's fields.
    void ShowRegistration();
    // Writes the dialog's tree into the manager's menu tree and every plugin's MenuPath.
    void ApplyMenuTree();

private:
    void fillTree();
    void addTreeNodes(QTreeWidgetItem *Parent, const TsohoTreeNode *Node);
    QTreeWidgetItem *addSubmenuNode(QTreeWidgetItem *Parent, const QString &Caption);
    QTreeWidgetItem *addPluginNode(QTreeWidgetItem *Parent, const QString &Caption, TMyPluginRegistration *Registration);
    QListWidgetItem *addEntry(TMyPluginRegistration *Registration);
    void setEntryEnabled(QListWidgetItem *Entry, bool Enabled);
    // Moves Node before Before (under Before's parent).
    void moveBefore(QTreeWidgetItem *Node, QTreeWidgetItem *Before);
    void updateFolderImages();
    void applyNode(QTreeWidgetItem *Node, TsohoTreeNode *Parent);
    void entryChanged(QListWidgetItem *Entry);
    void writeOptions();
    bool commonPage() const;

    TMyPluginManager *m_manager;
    TCustomImageList *m_images = nullptr;
    QTreeWidgetItem *m_dragNode = nullptr;
    bool m_showing = false;
};

// Shows the plugins dialog of the program's plugin manager, then saves the registrations and the
// menu tree. Nothing without a manager.
void ShowPluginsDialog();
