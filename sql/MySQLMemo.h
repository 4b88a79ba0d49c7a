#pragma once

#include "platform/classes/Graphics.h"
#include "shell/CommonFuncs.h"

#include <Qsci/qsciscintilla.h>

#include <QHash>
#include <QPoint>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

class QMimeData;
class TAppSettings;
class TMySQLSyn;
namespace SynLexers {
class TSQLLexer;
}

// The SQL editor control under every SQL editing surface of the program: a QScintilla editor
// with the SQL highlighter, object names drawn as links that open with Ctrl+click or Ctrl+Enter,
// the error, highlight and marked lines painted white on maroon, the highlight colour and red,
// token look-ups, and the search and replace of the SQL editor frame.
//
// Positions. Lines and columns count from 1, in characters of the text (QString units), never in
// the editor's bytes. Character offsets into the whole text count from 1 with two characters for
// every line break, whatever the text's own line breaks are (so offsets of a text joined with
// CR LF read the same here). Every conversion between these and the editor's positions goes
// through the functions of this class.
//
// Events are std::function members; each runs after the control's own handling:
//  - OnChange (Sender): the text changed; the error line is cleared first. Sender is the control,
//    or nullptr when a routine fires it on its own.
//  - OnSpecialLineColors: the container's say on a line's colours, after the control's own rules;
//    it is asked for the lines on screen (RefreshLineColors asks again).
//  - OnLink (Sender, LinkName): the user opened a link.
//
// Marker and indicator numbers are taken from QScintilla's allocation (markerDefine and
// indicatorDefine without a number), so containers may allocate their own beside them.
class TMySQLMemo : public QsciScintilla, public ISQLEditorControl
{
    Q_OBJECT
public:
    explicit TMySQLMemo(QWidget *Owner = nullptr);
    ~TMySQLMemo() override;

    // ---- highlighter ----

    // The lexer drawing the text; the control owns it. Made with the global data module's shared
    // highlighter settings (SQLPars) when there is one, else with private ones.
    SynLexers::TSQLLexer *Highlighter() const { return m_highlighter; }
    // Takes Lexer over (nullptr: plain text). Links are looked up for SynLexers::TMySQLSyn and
    // SynLexers::TPgSQLSyn only.
    void SetHighlighter(SynLexers::TSQLLexer *Lexer);
    // A SynLexers::TMySQLSyn lexer drawing with Settings (not owned).
    void UseHighlighterSettings(::TMySQLSyn *Settings);

    // ---- events ----

    std::function<void(QObject *Sender)> OnChange;
    std::function<void(int Line, bool &Special, TColor &Foreground, TColor &Background)> OnSpecialLineColors;
    std::function<void(QObject *Sender, const QString &LinkName)> OnLink;

    // ---- special lines ----

    // Line numbers (1-based, as decimal text) painted white on red.
    const QStringList &MarkedLines() const { return m_markedLines; }
    void SetMarkedLines(const QStringList &Lines);
    // The line painted white on maroon; -1 none.
    int ErrorLine() const { return m_errorLine; }
    void SetErrorLine(int Line);
    // The line painted white on the system highlight colour; -1 none.
    int HighlightLine() const { return m_highlightLine; }
    void SetHighlightLine(int Line);
    // ErrorLine := Line, the caret to (Column, Line), scrolled into view.
    void SetErrorPos(int Line, int Column);
    // HighlightLine := Line, the caret to (Column, Line), scrolled into view.
    void MarkLine(int Line, int Column);
    // Removes the error line.
    void ClearErrorLine();
    // The look of Line by the rules, in order (later ones win): error line, highlight line,
    // marked lines, then OnSpecialLineColors. Special False: the highlighter's colours.
    void LineColors(int Line, bool &Special, TColor &Foreground, TColor &Background) const;
    // Paints the special lines anew.
    void RefreshLineColors();

    // ---- links ----

    // The link word armed by the last mouse move or Ctrl+Enter; empty when none.
    QString LinkName() const { return m_linkName; }
    // Fires OnLink.
    virtual void DoLink(const QString &LinkName);

    // ---- positions ----

    int LineCount() const;
    // Line's text without its line break; empty for a line that does not exist.
    QString LineText(int Line) const;
    int GetCaretLine() const;
    int GetCaretColumn() const;
    // The caret to line Y keeping the column (within the line), or to column X of its line.
    void SetCaretLine(int Y);
    void SetCaretColumn(int X);
    // The caret to (Column, Line), columns past the line's end taken as its end; no selection.
    void SetCaretPos(int Line, int Column);
    // The selection as character offsets: start (the caret's offset when nothing is selected),
    // end, and end - start; setting the length moves the selection's end.
    int GetSelStart() const;
    int GetSelEnd() const;
    int GetSelLength() const;
    void SetSelLength(int Length);
    // Selects StartOffset .. StartOffset + Length, the caret at the end.
    void SelectCharRange(int StartOffset, int Length);
    // The character offset of (Column, Line) and back.
    int CharOffsetOf(int Line, int Column) const;
    void LineColumnOfCharOffset(int Offset, int &Line, int &Column) const;
    // The first visible line, and scrolling so that Line is.
    int TopLine() const;
    void SetTopLine(int Line);
    // The caret's position in viewport pixels: the left of its cell and the top of its line.
    void GetCaretPixelPos(int &X, int &Y) const;
    // Viewport pixels to column and line; a line past the text is reported as such.
    void MouseToRowColumn(int X, int Y, int &Column, int &Line) const;

    // The editor's byte position of an index into text() and back (the search routines and the
    // frames speak text() indices).
    int PositionOfTextIndex(int Index) const;
    int TextIndexOfPosition(int Position) const;

    // ---- tokens ----

    // The highlighter's token at Column of Line (the token holding the character at that
    // column); empty past the line's last token, on an empty line or past the text.
    QString GetTokenAt(int Column, int Line) const;
    QString GetWordAtCaret() const;

    // ---- editing and searching ----

    // Replaces the selection (or inserts at the caret) with Text, as one undoable step.
    void ReplaceSelection(const QString &Text);
    // Finds Text from the caret, line by line, forward or backward, and selects it. Whole words:
    // the characters before and after the match are blanks, the line's ends or one of
    // ()[]+-*=,.:;|{}"'. False when there is none (caret and selection stay).
    bool SearchText(const QString &Text, bool Forward, bool CaseSensitive, bool WholeWord);
    // One search of the SQL editor frame (its DoFind, with FindSearchInfo or ReplaceSearchInfo):
    // selects the match; when there is none collapses the selection at its start, shows
    // "String '...' not found!" and answers False. An empty find text answers True at once. An
    // invalid regular expression raises ESearchError with the engine's message.
    bool FindText(const TSearchInfo &Info, bool Again);
    // The replace command after its dialog: replaces as Info says (the next match, or all), asks
    // for each match while Info's prompt bit is set (Yes to All clears it in Info). Each
    // replacement is one undoable step; all of a Replace All together are one.
    void ReplaceText(TSearchInfo &Info);
    // The text the find and replace commands propose: the selection, else the token at the caret.
    QString FindInitialText() const;
    // Whether the text holds anything but blanks, read in place: the commands' enabled states ask
    // this each time the program goes idle, and a copy of a script of many megabytes each time
    // would keep a core busy for as long as the window is open.
    bool HasNonBlankText() const;

    // Painting and line colours wait from BeginUpdate to the matching EndUpdate.
    void BeginUpdate();
    void EndUpdate();
    // A run of many edits (Replace All): the editor's change notices wait until EndBulkEdit,
    // where one textChanged stands for them all when Changed. QScintilla handles each notice in a
    // time that grows with the text, so a notice per edit would make the run quadratic.
    void BeginBulkEdit();
    void EndBulkEdit(bool Changed);
    // What a drag of the selection carries: its text, and this control as the one it comes from
    // (DragSourceEditor), so that a drop elsewhere can move it.
    QMimeData *SelectionMimeData() const;

    // ---- options ----

    // A list kept with the control; changing it repaints. Nothing else reads it.
    const QStringList &Exclude() const { return m_exclude; }
    void SetExclude(const QStringList &Value);
    // Tab and Shift+Tab go into the text (on), or move the focus (off). On when made.
    bool WantTabs() const { return m_wantTabs; }
    void SetWantTabs(bool Value) { m_wantTabs = Value; }
    // Tab moves to the column where the next word of the line above starts.
    bool SmartTabs() const { return m_smartTabs; }
    void SetSmartTabs(bool Value) { m_smartTabs = Value; }
    // The undo limit as the editor options give it; QScintilla's undo history has no cap.
    int UndoLimit() const { return m_undoLimit; }
    void SetUndoLimit(int Value) { m_undoLimit = Value; }
    // The vertical line at a column; 0 none.
    int RightEdge() const { return m_rightEdge; }
    void SetRightEdge(int Column);
    // The gutter (the first margin) width in pixels; 0 hides it. It shows line numbers on demand.
    int GutterWidth() const { return m_gutterWidth; }
    void SetGutterWidth(int Width);
    bool GutterShowsLineNumbers() const { return m_gutterNumbers; }
    void SetGutterShowsLineNumbers(bool Value);

    // The editor options of Settings on this control (its rule in ApplyEnvironmentOptions): smart
    // tabs, tab width, undo limit, auto indent, insert mode, right edge, gutter, background and
    // selection colours, font. OnChange does not fire meanwhile.
    void ApplyEditorSettings(const TAppSettings &Settings);

protected:
    QMimeData *toMimeData(const QByteArray &Text, bool Rectangular) const override;
    void keyPressEvent(QKeyEvent *Event) override;
    void keyReleaseEvent(QKeyEvent *Event) override;
    void mousePressEvent(QMouseEvent *Event) override;
    void mouseMoveEvent(QMouseEvent *Event) override;
    void leaveEvent(QEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;
    bool focusNextPrevChild(bool Next) override;

private:
    void HandleTextChanged();
    // The link and cursor step of a mouse move at Pos with Modifiers.
    void TrackLink(const QPoint &Pos, Qt::KeyboardModifiers Modifiers);
    bool LinksLookedUp() const;
    bool HighlighterIsLink(const QString &Token) const;
    void RepeatMouseMove(Qt::KeyboardModifiers Modifiers);
    bool SmartTab();
    int MarkerForColor(const QColor &Color);
    void PaintLineColors(int FromLine, int ToLine);
    bool HasCR() const { return m_hasCR; }

    SynLexers::TSQLLexer *m_highlighter = nullptr;
    QStringList m_markedLines;
    QSet<int> m_markedSet;
    int m_errorLine = -1;
    int m_highlightLine = -1;
    QString m_linkName;
    QStringList m_exclude;
    bool m_wantTabs = true;
    bool m_smartTabs = false;
    int m_undoLimit = 0;
    int m_rightEdge = 0;
    int m_gutterWidth = 0;
    bool m_gutterNumbers = false;
    bool m_applyingOptions = false;
    int m_updateCount = 0;
    bool m_colorsPending = false;
    // Whether the text may hold a CR: offsets then walk the lines.
    bool m_hasCR = false;
    int m_bulkCount = 0;
    long m_bulkEventMask = 0;

    // The mouse position last seen over the viewport, for Ctrl pressed or released at rest.
    QPoint m_mousePos;
    bool m_mouseInside = false;

    // Background markers by colour (QScintilla allocates them), and the text colour indicator.
    QHash<QRgb, int> m_colorMarkers;
    int m_textIndicator = -1;
    // Lines (1-based) painted special now, with the marker each has.
    QHash<int, int> m_painted;
};

// The SQL editor control a drag of selected text comes from; nullptr for other data or when that
// control is gone.
TMySQLMemo *DragSourceEditor(const QMimeData *Data);
