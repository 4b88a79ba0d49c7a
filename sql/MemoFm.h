#pragma once

#include <QFrame>

class QPlainTextEdit;
class TAction;
class TActionList;
class TStatusBar;

// The plain-text memo frame: a text editor for text that is not SQL (the BLOB editor's text
// page, the localization editor) with a status bar of three panels (the caret's line and column,
// "Modified", one free) and find, replace and search-again commands.
//
// Its search differs from the SQL editor frame's: the scope is ignored (the whole text, a backward
// search again the text before the selection), and a first search in either direction starts at
// the start of the text.
//
// The three commands are hidden and disabled when the frame is made: a container shows and enables
// Find and Replace where it offers them; Search Again is enabled exactly while the last find
// command found its text.
class TMemoFrame : public QFrame
{
    Q_OBJECT
public:
    explicit TMemoFrame(QWidget *Owner = nullptr);

    // Both scroll bars, no word wrap.
    QPlainTextEdit *Memo = nullptr;
    TStatusBar *StatusBar = nullptr;
    // With the image module's menu images.
    TActionList *Actions = nullptr;
    // "Find..." (Ctrl+F), "Replace..." (Ctrl+R), "Search Again" (Ctrl+G).
    TAction *aFind = nullptr;
    TAction *aReplace = nullptr;
    TAction *aSearchAgain = nullptr;

    bool Modified() const { return m_modified; }
    // Whether the last find command found its text.
    bool LastFindFound() const { return m_lastFindFound; }

    // One search with FindSearchInfo, or ReplaceSearchInfo in replace mode: selects the match or
    // says that there is none (False). Raises ESearchError for an invalid expression.
    bool DoFind(bool Again, bool ReplaceMode);
    // Panel 1 shows "Modified" or nothing; the memo's own modified flag follows.
    void SetModified(bool Value);
    // SetModified with the memo's own modified flag.
    void RefreshModified();
    // Panel 0 shows the caret's line and column, counted from 1; then RefreshModified.
    void UpdateStatusBar();

    // The commands: the find dialog and a first search; the same search again; the replace
    // dialog and its replacements.
    void FindExecute();
    void SearchAgainExecute();
    void ReplaceExecute();
    // The replacements the replace dialog asked for (ReplaceSearchInfo), from the selection.
    void DoReplace();

    // Shows and enables Find and Replace (and shows Search Again), for a container that offers them.
    void OfferSearchCommands();

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    bool m_modified = false;
    bool m_lastFindFound = false;
};

// Makes the localization editor edit its sections in a memo frame, with its search commands on
// the editor's tool bar.
void InstallMemoFrameInLocalizer();
