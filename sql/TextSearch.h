#pragma once

#include "platform/Exception.h"

#include <QRegularExpression>
#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

struct TSearchInfo;

// The text search of the find and replace commands, shared by the SQL editor frame and the
// plain-text memo frame. A search text is a regular expression (Perl syntax) when the search
// asks for one, else it is matched literally; letter case is ignored unless asked for. Positions
// are indices into the searched QString.

// An invalid regular expression: the message is the engine's.
class ESearchError : public Exception
{
public:
    using Exception::Exception;
};

struct TTextMatch {
    int Start = 0;
    int Length = 0;
    int End() const { return Start + Length; }
};

// The delimiters of the whole-word test: codes 1 to 47, 58 to 64, 91 to 96 and 123 to 126.
// Letters, digits and everything from code 127 up are word characters; so is nothing else.
bool IsSearchDelimiter(QChar C);

// A search text compiled for one search.
class TTextSearch
{
public:
    // Raises ESearchError for an invalid expression.
    explicit TTextSearch(const TSearchInfo &Info);

    // The first match in Text starting at From or later (Backward: the last one) whose neighbours
    // pass the whole-word test, when the search asks for whole words: the character before the
    // match (none at Text's start) and the one after it (none at Text's end) are delimiters.
    // Matches are taken one after another, each search going on after the previous match.
    // BeforeFrom, when given, stands for the character before From (a null QChar: none); an
    // empty match at SkipEmptyAt is passed over (a search again must not stay where it is).
    // ValidText says that the caller has found Text to be valid UTF-16 (isValidUtf16); else Find
    // checks it once. Without that the engine checks the rest of the text on every match, which
    // makes a run of searches over one big text quadratic.
    std::optional<TTextMatch> Find(QStringView Text, int From, bool Backward,
                                   std::optional<QChar> BeforeFrom = std::nullopt, int SkipEmptyAt = -1,
                                   bool ValidText = false) const;
    // Every match in Text from From on, without the whole-word test, in order.
    std::vector<TTextMatch> Matches(QStringView Text, int From) const;
    // Whether a match passes the whole-word test in Text.
    bool WholeWordOk(QStringView Text, const TTextMatch &Match, std::optional<QChar> Before = std::nullopt) const;

    bool WholeWords() const { return m_wholeWords; }

private:
    // Valid: Text is valid UTF-16, so the engine need not check it.
    std::optional<TTextMatch> MatchAt(QStringView Text, int From, bool Valid) const;

    QRegularExpression m_pattern;
    bool m_wholeWords = false;
};

// Which of the two frames searches: they differ in the stretch of text they search.
enum class TSearchFrame { Editor, Memo };

// The stretch one search looks at: the text up to End, from From.
struct TSearchWindow {
    int From = 0;
    int End = 0;
};

// The stretch of one search of a frame, from the selection (SelStart <= SelEnd, indices) and the
// text's length:
//  - editor, forward: the whole text from the selection's end (Again) or start; with the scope
//    "selected text" the text up to the selection's end, from its start;
//  - editor, backward: Again, the text before the selection; first, the whole text from the
//    selection's start; with the scope "selected text" the selection itself;
//  - editor, a first search of the global scope with the origin "entire scope": the whole text;
//  - memo: the whole text from its start, a forward Again from the selection's end, a backward
//    Again the text before the selection.
TSearchWindow SearchWindow(TSearchFrame Frame, const TSearchInfo &Info, bool Again, int SelStart, int SelEnd,
                           int TextLength);

// The text a frame searches in and changes: its whole text, its selection and edits, in indices
// into Text().
class ISearchTarget
{
public:
    virtual ~ISearchTarget() = default;
    virtual QString Text() const = 0;
    virtual void GetSelection(int &Start, int &End) const = 0;
    // Selects Anchor .. Caret, the caret at Caret.
    virtual void SetSelection(int Anchor, int Caret) = 0;
    // Replaces Text()[Start, End) with With.
    virtual void ReplaceRange(int Start, int End, const QString &With) = 0;
    virtual void ScrollCaretIntoView() = 0;
    // Edits between these are one undoable step.
    virtual void BeginEdit() {}
    virtual void EndEdit() {}
    // A run of replacements is painted at its end.
    virtual void FreezePainting(bool Frozen) { Q_UNUSED(Frozen) }
};

// One search of a frame (its DoFind) with Info: selects the match (backward: from its end back to
// its start); none: collapses the selection at its start, shows "String '%s' not found!" and
// answers False. An empty find text answers True and does nothing. Raises ESearchError.
bool FindInTarget(ISearchTarget &Target, TSearchFrame Frame, const TSearchInfo &Info, bool Again);

// The replace command after its dialog: searches (first, then again after each replacement or
// skipped match), asks "Replace this occurence of '%s'?" (Yes, No, Cancel, Yes to All) while the
// prompt bit of Info is set (Yes to All clears it), replaces the selected match with the
// replacement text and selects it, and stops after one replacement for REPLACE_NEXT or when a
// search finds nothing (whose message then shows). A Replace All without questions runs through
// the text once, each search going on after the last replacement, as one undoable edit. With the
// scope "selected text" the searches stay inside the stretch selected when the command began.
void ReplaceInTarget(ISearchTarget &Target, TSearchFrame Frame, TSearchInfo &Info);
