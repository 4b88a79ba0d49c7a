#pragma once

#include "shell/BaseF.h"

#include <QString>

class TBarManager;
class TFormStorage;
class TMyDatabase;

// The base of every document and tool window (editors, SQL windows, monitor, designer, reports).
// In the MDI style it is a child window inside the main window's area, in the floating style a
// top-level window placed beside the explorer. It enters the window manager's list when it is
// activated (its database becomes the current one) and leaves it when it closes; it stores its
// placement and toolbar layout in the registry under GetStorageKey \ GetStorageSection (only
// placements of the running style are restored); its icon is the image of its object type.
//
// Openers make it hidden (CreateForm), set the database and the object name, then show it; the
// first object name loads the stored state. Closing frees it.
//
// Descendants return their bar manager from GetBarManager, name their storage key and section,
// and report their object type code.
class TfmChild : public TBaseForm
{
    Q_OBJECT
public:
    explicit TfmChild(QWidget *Owner = nullptr);
    ~TfmChild() override;

    // F5 maximise/restore, Ctrl+F4 and Alt+F3 close, Ctrl+D default size; every command of the
    // list hides the code-completion popup first.
    TActionList *ObjectActions() const { return m_objectActions; }
    TAction *aResize() const { return m_aResize; }
    TAction *aClose1() const { return m_aClose1; }
    TAction *aClose2() const { return m_aClose2; }
    TAction *aDefaultSize() const { return m_aDefaultSize; }
    // The placement storage: the position only, version 2, the stored value "WinState".
    TFormStorage *FormStorage() const { return m_formStorage; }

    bool CompileLocked() const { return m_compileLocked; }
    // Set while the window applies its texts after a language change.
    bool Localizing() const { return m_localizing; }
    // Set once LoadWindowState has run.
    bool StateLoaded() const { return m_stateLoaded; }

    // ---- the virtual operations, in slot order ----
    virtual void SetCompileLocked(bool Value);
    virtual QString GetObjectName() const;
    // A new name is stored; the first one (HasObjectName) loads the stored state and refreshes
    // the explorer's Windows page.
    virtual void SetObjectName(const QString &Name);
    // -1 here (1 table, 2 function, 3 index, 4 field, 10 SQL Editor ... in the descendants).
    virtual int GetObjectTypeCode() const;
    // A new database is stored and the fonts applied again (its character set).
    virtual void SetDatabase(TMyDatabase *Database);
    virtual TMyDatabase *GetDatabase() const;
    // A text or a number handed to the window (the SQL Editor shows texts in its log pane);
    // empty here.
    virtual void ApplyMessageText(const QString &Text);
    virtual void ApplyMessageValue(qint64 Value);
    // The registry key of the placement and the section below it; empty here.
    virtual QString GetStorageKey() const;
    virtual QString GetStorageSection() const;
    // Key \ section \ "Bars"; empty when the key is.
    virtual QString GetBarsStorageKey() const;
    virtual TBarManager *GetBarManager() const = 0;
    // The section of the language file with the window's texts: its component name here.
    virtual QString GetLocalizationName() const;
    // The state is not loaded yet and the object name is not blank.
    virtual bool HasObjectName() const;
    // An object was changed elsewhere; nothing here.
    virtual void ObjectChanged(const QString &Name, int TypeCode, int ChangeKind);
    // Bar layout (when its stored age is the program's), then the placement when it was stored
    // in the running style, the floating style's window state, a minimised window registered as
    // activated. Errors leave the default bounds. Sets StateLoaded.
    virtual void LoadWindowState();
    // Placement (normal windows), "WinState", "MDI" and the bar layout (stamped with the
    // program's age; a per-window layout left behind by a shared one is deleted).
    virtual void SaveWindowState();
    // Beside the explorer and below the main window's bars, for a normal, sizeable window with a
    // maximise button that is not centred on the screen. A floating window shown for the first
    // time at the place of another one (no stored placement brought it there) moves one caption
    // height right and down, and further, until it covers none.
    virtual void SetDefaultBounds();

    // ---- the base form's steps ----
    void FormCreate() override;
    void ApplyFonts() override;
    void ApplyEnvironmentStyle() override;
    void CreateWnd() override;
    QString LocalizationSection() const override { return GetLocalizationName(); }
    QRect MaximizedRect() const override;

    void FormActivate() override;
    void FormDeactivate() override;
    void FormResize() override;
    void FormMoved(const QPoint &Delta) override;
    void FormCloseQuery(bool &CanClose) override;
    void FormClose(TCloseAction &Action) override;

    // The localizer's handlers: a language change is let through only while the window applies
    // its texts; after one, the window applies the section GetLocalizationName.
    void LocalizerLanguageChanging(int LanguageIndex, bool &AllowChange);
    void LocalizerLanguageChanged();

    void setVisible(bool Visible) override;

protected:
    void showEvent(QShowEvent *Event) override;

private:
    bool hasDefaultBounds() const;
    void cascadeOverOpenWindows();

    TActionList *m_objectActions = nullptr;
    TAction *m_aResize = nullptr;
    TAction *m_aClose1 = nullptr;
    TAction *m_aClose2 = nullptr;
    TAction *m_aDefaultSize = nullptr;
    TFormStorage *m_formStorage = nullptr;
    QString m_objectName;
    TMyDatabase *m_database = nullptr;
    bool m_compileLocked = false;
    bool m_localizing = false;
    bool m_stateLoaded = false;
    bool m_placementRestored = false;
    bool m_shown = false;
};

// The value of the registry entries a child window stores beside its placement.
inline constexpr char WIN_STATE_VALUE[] = "WinState";
inline constexpr char MDI_VALUE[] = "MDI";
