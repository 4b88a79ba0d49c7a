#pragma once

#include "shell/CommonFuncs.h"

#include <QFrame>
#include <QStringList>

#include <functional>

class QFileDialog;
class QMenu;
class QMimeData;
class QKeyEvent;
class TAction;
class TActionList;
class TMyDatabase;
class TMySQLMemo;
class TStatusBar;
class TEditFrame;

// What the SQL editor frame calls that other parts of the program provide. A command whose hook
// is not installed stays disabled (printing, previewing, templates, the options dialog); a step
// whose hook is missing does nothing.
struct TEditFrameHooks {
    // The report module's editor report: prints (Preview false) or previews the lines of the
    // text for the database.
    std::function<void(TMyDatabase *Database, const QStringList &Lines, bool Preview)> PrintEditorText;
    // Keyboard templates: expands the template before the caret (Ctrl+J); on a typed blank,
    // answers whether the blank was taken; whether a template is being typed out now.
    std::function<void(TEditFrame *Frame)> InsertTemplate;
    std::function<bool(TEditFrame *Frame, QChar Typed)> ExpandTemplateOnKey;
    std::function<bool()> TypewritingActive;
    // The editor options dialog.
    std::function<void()> ShowEditorOptions;
    // The explorer: focuses the node whose caption is Caption.
    std::function<void(const QString &Caption)> FocusNodeByCaption;
};
TEditFrameHooks &EditFrameHooks();

// The SQL editing surface every window that edits SQL embeds: an SQL editor control with the
// program's keystrokes, its commands (clipboard, search, case, load, save, print) on a context
// menu with bookmarks, object-name links bound to a database, drops of tables and columns from the
// explorer, a caret-position status, a read-only mode and code completion.
//
// Containers set StatusBar and ShowModified, bind smmEdit's OnChange to their own handler, and may
// put items of their own at the top of pmEdit (whose first item is a separator).
class TEditFrame : public QFrame, public ICodeCompletionFrame
{
    Q_OBJECT
public:
    explicit TEditFrame(QWidget *Owner = nullptr);
    ~TEditFrame() override;

    TMySQLMemo *smmEdit = nullptr;
    TActionList *ActionList = nullptr;
    QMenu *pmEdit = nullptr;
    QMenu *miToggleBookmarks = nullptr;
    QMenu *miGotoBookmarks = nullptr;
    QAction *miProperties = nullptr;
    QFileDialog *dlgOpen = nullptr;
    QFileDialog *dlgSave = nullptr;

    TAction *aCut = nullptr;
    TAction *aCopy = nullptr;
    TAction *aPaste = nullptr;
    TAction *aSelectAll = nullptr;
    TAction *aFind = nullptr;
    TAction *aReplace = nullptr;
    TAction *aSearchAgain = nullptr;
    TAction *aIncrementalSearch = nullptr;
    TAction *aGoToLineNum = nullptr;
    TAction *aLoadFromFile = nullptr;
    TAction *aSaveToFile = nullptr;
    TAction *aInsertTemplate = nullptr;
    TAction *aCaseUpper = nullptr;
    TAction *aCaseLower = nullptr;
    TAction *aCaseToggle = nullptr;
    TAction *aCaseToggle2 = nullptr;
    TAction *aPreview = nullptr;
    TAction *aPrint = nullptr;

    // Swallow the next typed character (after Ctrl+Space).
    bool SuppressNextKey = false;
    // Not owned; set by the container.
    TStatusBar *StatusBar = nullptr;
    // Whether SetModified writes "Modified" into the status bar.
    bool ShowModified = false;

    bool ReadOnly() const { return m_readOnly; }
    TMyDatabase *Database() const { return m_database; }
    bool Modified() const { return m_modified; }

    // The database the text belongs to: the shared highlighter's links become its objects, the
    // environment options follow it.
    void SetDatabase(TMyDatabase *Database);
    void SetEditorText(const QString &Text);
    QString GetEditorText() const;
    void SetReadOnly(bool Value);
    void SetModified(bool Value);
    // Panel 0 of StatusBar := "%5d:%5d" of the caret's line and column.
    void UpdateStatusBar();
    // Does nothing: containers bind the editor's change event to their own handler.
    void EditMChange(QObject *Sender);

    // One search with FindSearchInfo (ReplaceSearchInfo in replace mode); False when nothing was
    // found.
    bool DoFind(bool Again, bool ReplaceMode);

    // Reads a file into the editor (UTF-8, or the locale's 8-bit encoding when it is no valid
    // UTF-8) and fires the editor's change event without sender; EFOpenError when it cannot be
    // read (the text stays).
    void LoadFromFile(const QString &FileName);
    // Writes the editor's lines as UTF-8 with CR LF after each; EFCreateError when it cannot be
    // written.
    void SaveToFile(const QString &FileName) const;

    // Bookmarks 0 to 9: set one at the caret, clear it, go to it; the line of a set one (1-based)
    // or 0.
    void SetBookmark(int Number);
    void ClearBookmark(int Number);
    void GotoBookmark(int Number);
    int BookmarkLine(int Number) const;
    // Fills the bookmark submenus (the menu does it whenever it opens).
    void pmEditPopup();

    // The case commands on the selection, which stays selected.
    enum class TCaseChange { Upper, Lower, Toggle };
    void ChangeCase(TCaseChange Change);

    // Drop handling: whether a drag of Data (Source: the dragging editor control, or nullptr) may
    // drop here, and the drop at viewport point (X, Y).
    bool AcceptsDrop(const QMimeData *Data, QObject *Source) const;
    void DropData(const QMimeData *Data, QObject *Source, int X, int Y);

    // A completion request for Editor (sent: a direct call).
    void CodeCompletionRequest(QWidget *Editor, int Kind) override;
    // Fills the completion list with the entries of one kind that start with CompletionWord.
    void FillInsight(int Kind);
    // Inserts the selected entries of the completion list in place of the typed word.
    void AcceptInsight();

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void CreateActions();
    void CreateMenu();
    void SetupKeys();
    void ActionListExecute(TAction *Action);
    void ActionListUpdate(TAction *Action);
    void RemoveLinksUnlessShown();
    // The key handlers; True: the key is swallowed.
    bool smmEditKeyDown(QKeyEvent *Event);
    bool smmEditKeyPress(QChar Typed);
    bool EditorCommandKey(QKeyEvent *Event);
    void ShowInsightList();
    void LoadExecute();
    void SaveExecute();
    void PrintText(bool Preview);
    QStringList EditorLines() const;

    bool m_readOnly = false;
    TMyDatabase *m_database = nullptr;
    bool m_modified = false;
    // The marker handles and columns of bookmarks 0 to 9 (-1: not set).
    int m_bookmarkHandle[10];
    int m_bookmarkColumn[10];
    int m_bookmarkMarker = -1;
    // How many characters before the caret the accepted entries replace.
    int m_typedLength = 0;
};
