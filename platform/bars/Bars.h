#pragma once

#include "platform/classes/EnumSet.h"
#include "platform/classes/ImageSource.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidgetAction>
#include <functional>
#include <memory>
#include <vector>

class QComboBox;
class QDockWidget;
class QMainWindow;
class QMenuBar;
class QToolBar;
class TBar;
class TBarItem;
class TBarManager;

// Menus and toolbars of a form, laid out in docks around its client area and stored in the
// registry, on QMainWindow, QToolBar, QDockWidget, QAction and QMenu.
//
// A form with bars makes one TBarManager; the manager puts a QMainWindow (its "host") into the
// form, and the form's own controls go into ClientArea(). Docks (TDockControl) are the sides of
// the host: dcTop, dcBottom, dcLeft, dcRight each take bars that the user may move between them;
// a dock that allows no docking (the main window's dcMenu) holds its bars fixed above the others.
//
// A bar (TBar) is a QToolBar; a bar that holds a container item (a panel, a tree) is a QDockWidget;
// the main menu bar is a QMenuBar. The bar's widget carries the bar's name as objectName, so a
// stored layout (QMainWindow::saveState) finds its bars by name.
//
// Items (TBarItem and its kinds) are QActions and components of the form (named QObjects under
// the manager, so the form localizer translates their Caption and Hint). One item may be linked
// into several bars and menus: its check mark, enabled state and caption show in all of them.
// Plain QActions (the actions of an action list, ActionList.h) may be linked as well.

// The sides a bar docks to; dsNone is floating.
enum TDockingStyle { dsNone, dsLeft, dsTop, dsRight, dsBottom };
using TDockingStyles = TEnumSet<TDockingStyle>;

// The look of the bars and menus (the visual scheme's bar style), in the scheme's order.
enum class TBarManagerStyle { Standard, Enhanced, Flat, Themed, Gradient, UseLookAndFeel };
enum class TMenuAnimations { None, Random, Unfold, Slide, Fade };

// One side of the bar host.
class TDockControl : public QObject
{
    Q_OBJECT
public:
    TBarManager *Manager() const { return m_manager; }
    // dsTop, dsBottom, dsLeft or dsRight.
    TDockingStyle Align() const { return m_align; }
    // False for a dock whose bars stay where they are put and that takes no other bar.
    bool AllowDocking() const { return m_allowDocking; }

    // The visible bars docked here, in the order of their positions.
    QList<TBar *> Bars() const;
    // The rectangle the dock's bars take, in the host's coordinates; an empty dock is an empty
    // rectangle at its edge of the host.
    QRect Geometry() const;
    int Left() const { return Geometry().left(); }
    int Top() const { return Geometry().top(); }
    int Width() const { return Geometry().width(); }
    int Height() const { return Geometry().height(); }

    // Raised when one of its bars changes size (the dock's extent may have changed).
    std::function<void(TDockControl *Sender)> OnResize;

private:
    friend class TBarManager;
    TDockControl(TBarManager *Manager, const QString &Name, TDockingStyle Align, bool AllowDocking);

    TBarManager *m_manager;
    TDockingStyle m_align;
    bool m_allowDocking;
};

// Where an item stands in a bar or menu.
struct TBarItemLink {
    QPointer<QAction> Item;
    // A separator before it (none before the first visible link).
    bool BeginGroup = false;
    bool Visible = true;
};

// The items of a bar, a submenu or a popup menu, in order. Every change shows at once.
class TBarItemLinks
{
public:
    int Count() const { return int(m_links.size()); }
    const TBarItemLink &operator[](int Index) const { return m_links.at(std::size_t(Index)); }
    QAction *Item(int Index) const { return m_links.at(std::size_t(Index)).Item; }

    void Add(QAction *Item, bool BeginGroup = false);
    void Insert(int Index, QAction *Item, bool BeginGroup = false);
    void Delete(int Index);
    // Removes every link of Item.
    void Remove(QAction *Item);
    void Clear();
    int IndexOf(const QAction *Item) const;
    void Move(int From, int To);
    void SetBeginGroup(int Index, bool Value);
    void SetVisible(int Index, bool Value);
    // The items in order.
    QList<QAction *> Items() const;

private:
    friend class TBar;
    friend class TBarSubItem;
    friend class TBarPopupMenu;
    // Context lives as long as the links: it receives the notices of freed items.
    TBarItemLinks(QObject *Context, std::function<void()> Changed) : m_context(Context), m_changed(std::move(Changed)) {}
    void changed();

    QObject *m_context;
    std::vector<TBarItemLink> m_links;
    std::function<void()> m_changed;
    // The items whose freeing is watched (compared by address only).
    QList<const QAction *> m_watched;
};

// What a bar is made of.
enum class TBarKind { ToolBar, Container, MainMenu };

// How a bar is made (TBarManager::AddBar).
struct TBarOptions {
    TBarKind Kind = TBarKind::ToolBar;
    // The sides it may not dock to; dsNone: it may not float.
    TDockingStyles NotDocking{};
    // The user may hide it.
    bool AllowClose = true;
    // It takes its row alone (WholeRow: and spans it).
    bool OneOnRow = false;
    bool WholeRow = false;
    // It starts a new row of its dock.
    bool NewRow = false;
    // The customizing mark at its end (kept; Qt shows an overflow arrow only when needed).
    bool ShowMark = true;
    bool Visible = true;
};

class TBar
{
public:
    ~TBar();
    TBar(const TBar &) = delete;
    TBar &operator=(const TBar &) = delete;

    TBarManager *Manager() const { return m_manager; }
    QString Name() const;
    QString Caption() const;
    void SetCaption(const QString &Value);
    TBarKind Kind() const { return m_kind; }

    // The dock it is docked in; nullptr while it floats.
    TDockControl *DockControl() const;
    // Its side, dsNone while it floats.
    TDockingStyle DockingStyle() const;
    // Docks it at the end of Dock (a new row when NewRow), or floats it (nullptr).
    void SetDockControl(TDockControl *Dock, bool NewRow = false);
    // The dock it was made for.
    TDockControl *DesignDock() const { return m_designDock; }

    TDockingStyles NotDocking() const { return m_notDocking; }
    void SetNotDocking(TDockingStyles Value);
    bool AllowFloat() const { return !m_notDocking.contains(dsNone); }
    bool AllowClose() const { return m_allowClose; }
    void SetAllowClose(bool Value);
    bool OneOnRow() const { return m_oneOnRow; }
    bool WholeRow() const { return m_wholeRow; }
    bool ShowMark() const { return m_showMark; }
    void SetShowMark(bool Value) { m_showMark = Value; }

    // Shown (not hidden by the user or the program); independent of the form being shown.
    bool Visible() const;
    void SetVisible(bool Value);

    // Its position in its dock: distance of its left and top edges from the dock's.
    int DockedLeft() const;
    int DockedTop() const;
    // Its outer size; while floating, the height of its client area.
    QRect Geometry() const;
    int FloatClientHeight() const;

    TBarItemLinks &ItemLinks() { return m_links; }
    const TBarItemLinks &ItemLinks() const { return m_links; }

    // The widget: a QToolBar, QDockWidget or QMenuBar by Kind.
    QWidget *Widget() const { return m_widget; }
    QToolBar *ToolBar() const;
    QDockWidget *DockWidget() const;
    QMenuBar *MenuBar() const;

    // Shows the links again (after an item changed how it shows in a bar).
    void Rebuild();

private:
    friend class TBarManager;
    TBar(TBarManager *Manager, const QString &Name, const QString &Caption, TDockControl *Dock,
         const TBarOptions &Options);
    void applyRules();
    void trackState();

    TBarManager *m_manager;
    TBarKind m_kind;
    QPointer<QWidget> m_widget;
    TDockControl *m_designDock;
    TDockingStyles m_notDocking;
    bool m_allowClose;
    bool m_oneOnRow;
    bool m_wholeRow;
    bool m_showMark;
    TBarItemLinks m_links;
    QList<QAction *> m_separators;
    // The last state notices were raised for.
    bool m_lastVisible = true;
    TDockControl *m_lastDock = nullptr;
    bool m_lastFloating = false;
};

// ---- items ----------------------------------------------------------------------------------

// An item of the bar manager: a named QAction with a category and an image of the manager's
// images (or a glyph of its own). Caption and Hint are the action's text and tool tip.
class TBarItem : public QWidgetAction
{
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(QString Hint READ Hint WRITE SetHint)
public:
    TBarItem(TBarManager *Manager, const QString &Name);
    ~TBarItem() override;

    TBarManager *Manager() const { return m_manager; }
    QString Caption() const { return text(); }
    void SetCaption(const QString &Value) { setText(Value); }
    QString Hint() const { return toolTip(); }
    void SetHint(const QString &Value);
    // An index into the manager's categories.
    int Category() const { return m_category; }
    void SetCategory(int Value) { m_category = Value; }
    int ImageIndex() const { return m_imageIndex; }
    void SetImageIndex(int Value);
    QImage Glyph() const { return m_glyph; }
    void SetGlyph(const QImage &Value);
    QKeySequence ShortCut() const { return shortcut(); }
    void SetShortCut(const QKeySequence &Value) { setShortcut(Value); }

    // Raised by a click, after the action's triggered().
    std::function<void(TBarItem *Sender)> OnClick;

    // Shows the image again (after the manager's images changed).
    void RefreshImage();

protected:
    virtual void Click();
    bool event(QEvent *Event) override;

private:
    TBarManager *m_manager;
    int m_category = 0;
    int m_imageIndex = -1;
    QImage m_glyph;
};

class TBarPopupMenu;

enum class TBarButtonStyle { Default, Checked, DropDown };

// A button. Checked buttons keep Down; drop-down buttons open DropDownMenu from their arrow (or
// from a click when DropDownOnClick). Bound to an action (SetAction) it shows the action's
// caption, hint, image, enabled and check state and runs the action when clicked; a key of its
// own then runs that one command.
class TBarButton : public TBarItem
{
    Q_OBJECT
    Q_PROPERTY(bool Down READ Down WRITE SetDown)
public:
    TBarButton(TBarManager *Manager, const QString &Name);

    TBarButtonStyle ButtonStyle() const { return m_style; }
    void SetButtonStyle(TBarButtonStyle Value);
    bool Down() const { return isChecked(); }
    void SetDown(bool Value) { setChecked(Value); }
    // Buttons of one group index > 0 are down one at a time.
    int GroupIndex() const { return m_groupIndex; }
    void SetGroupIndex(int Value);
    TBarPopupMenu *DropDownMenu() const { return m_dropDown; }
    void SetDropDownMenu(TBarPopupMenu *Value);
    bool DropDownOnClick() const { return m_dropDownOnClick; }
    void SetDropDownOnClick(bool Value);

    QAction *Action() const { return m_action; }
    void SetAction(QAction *Value);
    // Runs Value when clicked and follows its enabled and check state, keeping the button's own
    // caption, picture and shortcut (a menu item that stands for another window's command).
    void BindCommand(QAction *Value);
    // In a toolbar it shows its caption beside its picture; other toolbar buttons show the
    // picture alone (the caption in their tooltip), or the caption where they have no picture.
    bool ShowCaption() const { return m_showCaption; }
    void SetShowCaption(bool Value);

protected:
    void Click() override;

private:
    void bind(QAction *Value, bool FollowLook);
    void followAction();

    TBarButtonStyle m_style = TBarButtonStyle::Default;
    int m_groupIndex = 0;
    QPointer<TBarPopupMenu> m_dropDown;
    bool m_dropDownOnClick = false;
    bool m_showCaption = false;
    QPointer<QAction> m_action;
    bool m_followLook = true;
    QMetaObject::Connection m_actionChanged;
};

// A menu of item links, built again from its links each time it opens (after OnPopup, where the
// owner may change them).
class TBarPopupMenu : public QMenu
{
    Q_OBJECT
public:
    TBarPopupMenu(TBarManager *Manager, const QString &Name);

    TBarManager *Manager() const { return m_manager; }
    TBarItemLinks &ItemLinks() { return m_links; }
    std::function<void(TBarPopupMenu *Sender)> OnPopup;
    // Opens it at a global point.
    void PopupAt(const QPoint &Global) { popup(Global); }

private:
    void rebuild();

    TBarManager *m_manager;
    TBarItemLinks m_links;
    QList<QAction *> m_separators;
};

// A submenu item: in a menu it opens its links as a submenu, in a bar as a drop-down.
class TBarSubItem : public TBarItem
{
    Q_OBJECT
public:
    TBarSubItem(TBarManager *Manager, const QString &Name);

    TBarItemLinks &ItemLinks() { return m_links; }
    const TBarItemLinks &ItemLinks() const { return m_links; }
    QMenu *Menu() const { return m_menu; }
    // Raised when it opens, before the menu is built from the links.
    std::function<void(TBarSubItem *Sender)> OnPopup;

private:
    void rebuild();

    QPointer<QMenu> m_menu;
    TBarItemLinks m_links;
    QList<QAction *> m_separators;
};

// A drop-down list in a bar. Every link shows its own combo box; they share the list and the
// selection. OnChange follows every change of the selection or text.
class TBarCombo : public TBarItem
{
    Q_OBJECT
    Q_PROPERTY(QString Text READ Text WRITE SetText)
public:
    TBarCombo(TBarManager *Manager, const QString &Name);

    QStringList Items() const { return m_items; }
    void SetItems(const QStringList &Value);
    int ItemIndex() const { return m_itemIndex; }
    void SetItemIndex(int Value);
    QString Text() const { return m_text; }
    void SetText(const QString &Value);
    bool Editable() const { return m_editable; }
    void SetEditable(bool Value);
    int Width() const { return m_width; }
    void SetWidth(int Value);

    std::function<void(TBarCombo *Sender)> OnChange;
    // Raised when one of its combo boxes loses the focus.
    std::function<void(TBarCombo *Sender)> OnExit;
    // The picture beside an item (an image combo); a null icon for none. Asked whenever the items
    // are shown anew; RefreshItemImages asks again.
    std::function<QIcon(TBarCombo *Sender, int Index)> OnGetItemIcon;
    void RefreshItemImages();

    // Its combo boxes, one per bar it shows in.
    QList<QWidget *> Controls() const { return createdWidgets(); }

protected:
    QWidget *createWidget(QWidget *Parent) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void syncAll();
    void changed();
    void showImages(QComboBox *Combo);

    QStringList m_items;
    int m_itemIndex = -1;
    QString m_text;
    bool m_editable = false;
    int m_width = 100;
    bool m_syncing = false;
};

// An item that holds a control (a panel, a tree) in a container bar (a QDockWidget).
class TBarContainerItem : public TBarItem
{
    Q_OBJECT
public:
    TBarContainerItem(TBarManager *Manager, const QString &Name);

    QWidget *Control() const { return m_control; }
    // The control moves into the container bar that links the item; nullptr takes it out (its
    // parent is left for the caller to set).
    void SetControl(QWidget *Value);

private:
    QPointer<QWidget> m_control;
};

// ---- the manager ------------------------------------------------------------------------------

class TBarManager : public QObject
{
    Q_OBJECT
public:
    // Makes the host inside Form (which gets a layout without margins holding it).
    TBarManager(QWidget *Form, const QString &Name);
    ~TBarManager() override;

    QWidget *Form() const { return m_form; }
    QMainWindow *Host() const { return m_host; }
    // Where the form's controls go.
    QWidget *ClientArea() const;
    void SetClientArea(QWidget *Client);

    // ---- docks ----
    // Makes a dock control; one per side besides a fixed top dock (AllowDocking off), which
    // stands above the top dock.
    TDockControl *AddDockControl(const QString &Name, TDockingStyle Align, bool AllowDocking = true);
    QList<TDockControl *> DockControls() const { return m_docks; }
    TDockControl *DockControlByName(const QString &Name) const;

    // ---- bars ----
    // A bar in Dock (nullptr: floating), placed at the end of the dock's last row unless it
    // starts a new one.
    TBar *AddBar(const QString &Name, const QString &Caption, TDockControl *Dock, const TBarOptions &Options = {});
    void DeleteBar(TBar *Bar);
    int BarCount() const { return int(m_bars.size()); }
    TBar *Bars(int Index) const { return m_bars.at(std::size_t(Index)).get(); }
    TBar *BarByName(const QString &Name) const;
    TBar *BarOfWidget(const QWidget *Widget) const;
    // The bars (visible or not) that link Item.
    QList<TBar *> BarsLinking(const QAction *Item) const;

    // ---- items ----
    QStringList Categories() const { return m_categories; }
    // The index of category Name, added when missing.
    int AddCategory(const QString &Name);
    QList<TBarItem *> Items() const;
    TBarItem *ItemByName(const QString &Name) const;
    template <class T>
    T *AddItem(const QString &Name, int Category = 0)
    {
        auto *item = new T(this, Name);
        item->SetCategory(Category);
        return item;
    }
    TBarButton *AddButton(const QString &Name, const QString &Caption, int Category = 0, int ImageIndex = -1);
    TBarPopupMenu *AddPopupMenu(const QString &Name);

    // The images of the items (an image list of the kit); not owned. Items already made show the
    // new images at once; after images are appended, RefreshImages shows them.
    IImageSource *Images() const { return m_imagesIsObject && !m_imagesObject ? nullptr : m_images; }
    void SetImages(IImageSource *Value);
    void RefreshImages();

    // ---- docking rules ----
    // Whether Bar may go to Dock (nullptr: float). Without OnDocking: the dock allows docking and
    // the bar's not-docking set allows that side. OnDocking sees that answer and may change it.
    bool CanDock(TBar *Bar, TDockControl *Dock) const;
    std::function<void(TBarManager *Sender, TBar *Bar, TDockControl *Dock, bool &Allow)> OnDocking;
    // Applies the rules to the bars again (after OnDocking was set or its answer changed).
    void UpdateDockingRules();

    // ---- notices ----
    std::function<void(TBarManager *Sender, TBar *Bar)> OnBarVisibleChange;
    // The bar moved to another dock, floated or docked.
    std::function<void(TBarManager *Sender, TBar *Bar)> OnBarDockingStyleChange;

    // ---- look (the visual scheme) ----
    TBarManagerStyle Style() const { return m_style; }
    void SetStyle(TBarManagerStyle Value);
    // Kept; Qt's menus do not animate.
    TMenuAnimations MenuAnimations() const { return m_menuAnimations; }
    void SetMenuAnimations(TMenuAnimations Value) { m_menuAnimations = Value; }
    // A sunken frame around the docks.
    bool SunkenBorder() const { return m_sunkenBorder; }
    void SetSunkenBorder(bool Value);
    // F10 opens the main menu bar.
    bool UseF10() const { return m_useF10; }
    void SetUseF10(bool Value);
    // Kept; Qt's menus always show every item.
    bool ShowFullMenus() const { return m_showFullMenus; }
    void SetShowFullMenus(bool Value) { m_showFullMenus = Value; }
    // Kept; the close buttons of floating bars are the window system's.
    bool FlatCloseButton() const { return m_flatCloseButton; }
    void SetFlatCloseButton(bool Value) { m_flatCloseButton = Value; }
    // Gives a menu or tool button made for a bar the manager's look.
    void ApplyLook(QWidget *Widget) const;

    // ---- layout ----
    // The layout as the form made it: recorded when the host is first shown or a layout is first
    // stored, loaded or reset.
    void ResetToDesign();
    // The layout: the docks, rows, positions, sizes and visibility of the bars.
    QByteArray SaveLayout() const;
    // False (nothing changed) for a layout that is not one of ours.
    bool LoadLayout(const QByteArray &Layout);
    // The layout as the binary value LAYOUT_VALUE of registry key Path (created).
    void SaveToRegistry(const QString &Path) const;
    // False when the key or value is missing or unreadable.
    bool LoadFromRegistry(const QString &Path);
    // Shows again every bar that is hidden although the user may not close it.
    void ShowHiddenNonClosableBars();

    static constexpr char LAYOUT_VALUE[] = "Layout";

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    friend class TBar;
    friend class TBarItem;
    friend class TDockControl;
    void recordDesign() const;
    void barStateMaybeChanged(TBar *Bar);
    void placeBar(TBar *Bar, TDockControl *Dock, bool NewRow);
    void applyStyle();

    QPointer<QWidget> m_form;
    QMainWindow *m_host = nullptr;
    QWidget *m_menuArea = nullptr;
    QList<TDockControl *> m_docks;
    std::vector<std::unique_ptr<TBar>> m_bars;
    QStringList m_categories;
    IImageSource *m_images = nullptr;
    QPointer<QObject> m_imagesObject;
    bool m_imagesIsObject = false;
    TBarManagerStyle m_style = TBarManagerStyle::Standard;
    TMenuAnimations m_menuAnimations = TMenuAnimations::None;
    bool m_sunkenBorder = false;
    bool m_useF10 = false;
    bool m_showFullMenus = false;
    bool m_flatCloseButton = false;
    QAction *m_f10 = nullptr;
    mutable QByteArray m_design;
    bool m_shown = false;
    bool m_deleting = false;
    // While a layout loads, bars move and hide on the way: notices wait for the end.
    bool m_loading = false;
};

// The room a bar takes in its dock: for a visible docked bar, the distance from its position to
// the next bar's position in the same dock (positions along the dock's depth: tops in a top or
// bottom dock, lefts in a side dock), or its own position when no bar lies behind it; for a
// floating bar its client height; 0 for nullptr or a hidden bar.
int GetBarDockExtent(const TBar *Bar);
// The number of visible bars docked in Dock; 0 for nullptr.
int CountDockedBars(const TDockControl *Dock);
