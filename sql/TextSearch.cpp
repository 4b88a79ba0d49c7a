/*
 * Finds and replaces text in any ISearchTarget, with plain text and regular expressions both run
 * as one compiled pattern. FindInTarget and ReplaceInTarget build a TTextSearch, take a window
 * from SearchWindow and the current selection, and select what they find. That selection is the
 * state that carries a run on: searching again starts from its end, or from its start when going
 * backward, so each match or replacement has to be selected before the next search. Replace All
 * makes its first replacement in the ordinary loop and hands the remainder to ReplaceRest, which
 * works on one copy of the text.
 */
#include "sql/TextSearch.h"

#include "kit/SohoBtns.h"
#include "kit/SohoMessageDlg.h"
#include "shell/CommonFuncs.h"
#include "shell/LocalizedMessage.h"

#include <QApplication>
#include <QCursor>

// Below code 127 only digits, letters and NUL are no delimiters. The underscore (95) is one, so
// "table" is a whole word in "my_table". Codes from 127 on count as parts of words, accented
// letters among them.
bool IsSearchDelimiter(QChar C)
{
    const char16_t c = C.unicode();
    return (c >= 1 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 96) || (c >= 123 && c <= 126);
}

// ---- TTextSearch ------------------------------------------------------------------------------

TTextSearch::TTextSearch(const TSearchInfo &Info) : m_wholeWords(Info.Options & soWholeWords)
{
    // Plain text is escaped, so a "." in it matches only a dot. The multiline option lets "^" and
    // "$" match at every line of the text.
    const bool regular = Info.Options & soRegularExpressions;
    QRegularExpression::PatternOptions options = QRegularExpression::MultilineOption;
    if (!(Info.Options & soCaseSensitive))
        options |= QRegularExpression::CaseInsensitiveOption;
    m_pattern.setPattern(regular ? Info.FindText : QRegularExpression::escape(Info.FindText));
    m_pattern.setPatternOptions(options);
    // Thrown while the search is being built, before the commands touch the selection or open an
    // undo group.
    if (!m_pattern.isValid())
        throw ESearchError(QStringLiteral("%1 at offset %2").arg(m_pattern.errorString()).arg(m_pattern.patternErrorOffset()));
}

// From is an offset into Text and not a cut, so a lookbehind still sees what stands before it.
// Valid must be true only for text known to be valid UTF-16, because it turns the engine's own
// check off.
std::optional<TTextMatch> TTextSearch::MatchAt(QStringView Text, int From, bool Valid) const
{
    const QRegularExpressionMatch match =
        m_pattern.match(Text, From, QRegularExpression::NormalMatch,
                        Valid ? QRegularExpression::DontCheckSubjectStringMatchOption : QRegularExpression::NoMatchOption);
    if (!match.hasMatch())
        return std::nullopt;
    return TTextMatch{int(match.capturedStart()), int(match.capturedLength())};
}

// "id" passes in "a.id" and fails in "uid". Before, when given, stands in for the character in
// front of the match, and a null character means the start of the text. The end of Text counts as
// a word end, so the cut callers make at the end of their window does too.
bool TTextSearch::WholeWordOk(QStringView Text, const TTextMatch &Match, std::optional<QChar> Before) const
{
    const QChar before = Before ? *Before : (Match.Start > 0 ? Text.at(Match.Start - 1) : QChar());
    if (!before.isNull() && !IsSearchDelimiter(before))
        return false;
    return Match.End() >= Text.size() || IsSearchDelimiter(Text.at(Match.End()));
}

// Going backward also scans forward from From and keeps the last match that passes, so matches are
// those of a left-to-right pass: "aa" in "aaa" is found at 0, not at 1. SkipEmptyAt names a
// position where an empty match is passed over.
std::optional<TTextMatch> TTextSearch::Find(QStringView Text, int From, bool Backward, std::optional<QChar> BeforeFrom,
                                            int SkipEmptyAt, bool ValidText) const
{
    const bool valid = ValidText || Text.isValidUtf16();
    std::optional<TTextMatch> last;
    int pos = From;
    // The position may equal the size, so that an empty match at the very end, such as "$", is
    // still found.
    while (pos <= Text.size()) {
        const std::optional<TTextMatch> m = MatchAt(Text, pos, valid);
        if (!m)
            break;
        const bool skipped = m->Length == 0 && m->Start == SkipEmptyAt;
        // BeforeFrom describes only the character in front of From, so a match starting further on
        // is judged by Text itself.
        if (!skipped
            && (!m_wholeWords || WholeWordOk(Text, *m, m->Start == From ? BeforeFrom : std::nullopt))) {
            if (!Backward)
                return m;
            last = m;
        }
        // An empty match moves the search on by one character; staying at its end would find it
        // for ever.
        pos = m->Length > 0 ? m->End() : m->Start + 1;
    }
    return last;
}

// Does not apply the whole-word option: ReplaceRest tests each match itself, against a limit that
// moves as it replaces.
std::vector<TTextMatch> TTextSearch::Matches(QStringView Text, int From) const
{
    const bool valid = Text.isValidUtf16();
    std::vector<TTextMatch> all;
    int pos = From;
    while (pos <= Text.size()) {
        const std::optional<TTextMatch> m = MatchAt(Text, pos, valid);
        if (!m)
            break;
        all.push_back(*m);
        pos = m->Length > 0 ? m->End() : m->Start + 1;
    }
    return all;
}

// ---- windows ----------------------------------------------------------------------------------

TSearchWindow SearchWindow(TSearchFrame Frame, const TSearchInfo &Info, bool Again, int SelStart, int SelEnd,
                           int TextLength)
{
    // A memo's first search covers the whole text, wherever the caret is, and the scope options
    // are not consulted. With 10 to 14 selected in 100 characters, searching again gives 14 to 100
    // forward and 0 to 10 backward.
    if (Frame == TSearchFrame::Memo) {
        if (Info.Backward)
            return {0, Again ? SelStart : TextLength};
        return {Again ? SelEnd : 0, TextLength};
    }
    if (Info.SelectedOnly)
        return {SelStart, SelEnd};
    // The origin "entire scope": a first search looks at the whole text, wherever the caret is;
    // searching again goes on from the match it found.
    if (!Again && Info.EntireScope)
        return {0, TextLength};
    if (!Info.Backward)
        return {Again ? SelEnd : SelStart, TextLength};
    if (Again)
        return {0, SelStart};
    return {SelStart, TextLength};
}

// ---- commands ---------------------------------------------------------------------------------

namespace {

void ShowNotFound(const TSearchInfo &Info)
{
    ShowInfoBox(FormatMessage(GetLocalizedMessage(QStringLiteral("sStringNotFound"), QStringLiteral("String '%s' not found!")),
                              {Info.FindText}));
}

// The end of Replace All: how many it replaced, or that there was nothing to replace.
void ShowReplaced(const TSearchInfo &Info, int Count)
{
    if (Count == 0) {
        ShowNotFound(Info);
        return;
    }
    ShowInfoBox(Count == 1 ? FormatMessage(GetLocalizedMessage(QStringLiteral("sReplacedOne"),
                                                               QStringLiteral("1 occurrence of '%s' replaced.")),
                                           {Info.FindText})
                           : FormatMessage(GetLocalizedMessage(QStringLiteral("sReplacedMany"),
                                                               QStringLiteral("%s occurrences of '%s' replaced.")),
                                           {QString::number(Count), Info.FindText}));
}

// The end of a search that found nothing: the selection collapsed at its start, the message.
bool NotFound(ISearchTarget &Target, const TSearchInfo &Info)
{
    int start = 0, end = 0;
    Target.GetSelection(start, end);
    Target.SetSelection(start, start);
    ShowNotFound(Info);
    Target.ScrollCaretIntoView();
    return false;
}

// Going backward hands the two ends over in reverse order.
void SelectMatch(ISearchTarget &Target, const TTextMatch &Match, bool Backward)
{
    if (Backward)
        Target.SetSelection(Match.End(), Match.Start);
    else
        Target.SetSelection(Match.Start, Match.End());
    Target.ScrollCaretIntoView();
}

// The window of a search and the empty match it must not take again.
struct Step {
    TSearchWindow Window;
    // -1 stands for none, as no match starts there.
    int SkipEmptyAt = -1;
};

// One search on the target's current text; Stretch keeps a replace run inside the stretch it
// began on (the scope "selected text").
std::optional<TTextMatch> SearchStep(ISearchTarget &Target, const TTextSearch &Search, TSearchFrame Frame,
                                     const TSearchInfo &Info, bool Again, const TSearchWindow *Stretch)
{
    // Read anew at each step, because a replacement in between changes the text and its positions.
    const QString text = Target.Text();
    int selStart = 0, selEnd = 0;
    Target.GetSelection(selStart, selEnd);
    Step step;
    // Once a match is selected, the selection no longer tells the scope, so the remembered stretch
    // supplies the far end and the selection only the near one.
    if (Stretch && Again)
        step.Window = Info.Backward ? TSearchWindow{Stretch->From, selStart} : TSearchWindow{selEnd, Stretch->End};
    else
        step.Window = SearchWindow(Frame, Info, Again, selStart, selEnd, int(text.size()));
    // Searching again must not find the empty match it stands on.
    if (Again)
        step.SkipEmptyAt = Info.Backward ? step.Window.End : step.Window.From;
    // The text is cut at the window's end, so no match reaches past it, but not at its start, so
    // the whole-word test sees the real character in front.
    const int end = qBound(0, step.Window.End, int(text.size()));
    const int from = qBound(0, step.Window.From, end);
    return Search.Find(QStringView(text).left(end), from, Info.Backward, std::nullopt, step.SkipEmptyAt);
}

// Replace All without questions, after the first replacement (selected now): one pass over the
// text, each search going on where the last replacement left off.
int ReplaceRest(ISearchTarget &Target, const TTextSearch &Search, const TSearchInfo &Info,
                TSearchFrame Frame, const TSearchWindow *Stretch)
{
    int count = 0;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Forward, all searches run on this unchanged copy, and delta converts its positions to those
    // in the target. With "id" replaced by "name", matches at 10 and 20 are replaced at 10 and at
    // 20 + 2 = 22.
    const QString text = Target.Text();
    const QString &with = Info.ReplaceText;
    int selStart = 0, selEnd = 0;
    Target.GetSelection(selStart, selEnd);
    // If nothing more is found, the selection collapses at the replacement made before this call.
    int lastStart = selStart;
    Target.FreezePainting(true);
    if (!Info.Backward) {
        const TSearchWindow window = Stretch ? TSearchWindow{selEnd, Stretch->End}
                                             : SearchWindow(Frame, Info, true, selStart, selEnd, int(text.size()));
        const QStringView subject = QStringView(text).left(qBound(0, window.End, int(text.size())));
        int pos = qMin(window.From, int(subject.size()));
        int skipEmptyAt = pos;
        // The character before pos in the changed text, where it differs from the original's.
        std::optional<QChar> before;
        int delta = 0;
        // Checked once for the whole pass, as the copy does not change; otherwise each search
        // would check the text again.
        const bool valid = subject.isValidUtf16();
        while (const std::optional<TTextMatch> m = Search.Find(subject, pos, false, before, skipEmptyAt, valid)) {
            Target.ReplaceRange(m->Start + delta, m->End() + delta, with);
            ++count;
            lastStart = m->Start + delta;
            delta += int(with.size()) - m->Length;
            // Has to come before pos moves on. After an inserted "x", a match starting right
            // behind it is no whole word, though the copy may show a delimiter there. When the
            // match is deleted, the character before it becomes the neighbour; if it began at pos,
            // the neighbour known so far remains.
            if (!with.isEmpty())
                before = with.back();
            else if (m->Start != pos)
                before = m->Start > 0 ? subject.at(m->Start - 1) : QChar();
            pos = m->End();
            // After an empty match the same one must not be taken again. After a longer one, an
            // empty match right behind it may be.
            skipEmptyAt = m->Length == 0 ? pos : -1;
        }
    } else {
        const int from = Stretch ? Stretch->From : 0;
        int limit = selStart;
        const QStringView subject = QStringView(text).left(limit);
        // Going backward, the matches are collected once and replaced from the last to the first.
        // Positions further up stay right, so no delta is needed.
        const std::vector<TTextMatch> found = Search.Matches(subject, qMin(from, limit));
        for (auto it = found.rbegin(); it != found.rend(); ++it) {
            const TTextMatch &m = *it;
            // An empty match at the limit touches the replacement just made and is passed over, as
            // SearchStep does.
            if (m.End() > limit || (m.Length == 0 && m.Start == limit))
                continue;
            // The text is cut at the last replacement, just as a single backward step would see
            // it.
            if (Search.WholeWords() && !Search.WholeWordOk(subject.left(limit), m))
                continue;
            Target.ReplaceRange(m.Start, m.End(), with);
            ++count;
            lastStart = m.Start;
            limit = m.Start;
        }
    }
    Target.FreezePainting(false);
    QApplication::restoreOverrideCursor();
    // The last search finds nothing: the selection collapses at the last replacement's start.
    Target.SetSelection(lastStart, lastStart);
    Target.ScrollCaretIntoView();
    // Counts only its own replacements; the caller adds those it made before.
    return count;
}

} // namespace

bool FindInTarget(ISearchTarget &Target, TSearchFrame Frame, const TSearchInfo &Info, bool Again)
{
    // An empty search text counts as success and leaves the selection as it is.
    if (Info.FindText.isEmpty())
        return true;
    const TTextSearch search(Info);
    const std::optional<TTextMatch> m = SearchStep(Target, search, Frame, Info, Again, nullptr);
    if (!m)
        return NotFound(Target, Info);
    SelectMatch(Target, *m, Info.Backward);
    return true;
}

void ReplaceInTarget(ISearchTarget &Target, TSearchFrame Frame, TSearchInfo &Info)
{
    // Nothing to look for is nothing to replace (a search for it "succeeds" without a match).
    if (Info.FindText.isEmpty())
        return;
    const TTextSearch search(Info);
    std::optional<TSearchWindow> stretch;
    // Taken before the first search, since selecting a match overwrites the user's selection.
    if (Frame == TSearchFrame::Editor && Info.SelectedOnly) {
        int start = 0, end = 0;
        Target.GetSelection(start, end);
        stretch = TSearchWindow{start, end};
    }
    // Whatever it replaces is one step to undo.
    struct EditGroup {
        ISearchTarget &target;
        explicit EditGroup(ISearchTarget &t) : target(t) { target.BeginEdit(); }
        ~EditGroup() { target.EndEdit(); }
    };
    // Ended before the closing message, so the text shows its replacements behind it.
    std::optional<EditGroup> group(std::in_place, Target);
    bool again = false;
    int replaced = 0;
    for (;;) {
        const bool prompt = Info.Options & soPromptOnReplace;
        // The first replacement goes through the loop below, because ReplaceRest starts from a
        // replacement that is already selected.
        if (!prompt && Info.ReplaceAction == REPLACE_ALL && again) {
            replaced += ReplaceRest(Target, search, Info, Frame, stretch ? &*stretch : nullptr);
            group.reset();
            ShowReplaced(Info, replaced);
            return;
        }
        const std::optional<TTextMatch> m = SearchStep(Target, search, Frame, Info, again, stretch ? &*stretch : nullptr);
        again = true;
        if (!m) {
            // With earlier replacements, running out of matches is the normal end and the count is
            // shown instead of "not found".
            if (Info.ReplaceAction == REPLACE_ALL && replaced > 0) {
                int start = 0, end = 0;
                Target.GetSelection(start, end);
                Target.SetSelection(start, start);
                group.reset();
                ShowReplaced(Info, replaced);
                Target.ScrollCaretIntoView();
            } else {
                NotFound(Target, Info);
            }
            return;
        }
        SelectMatch(Target, *m, Info.Backward);
        if (prompt) {
            const int answer = SohoMessageDlg(
                FormatMessage(GetLocalizedMessage(QStringLiteral("sReplaceThisOccurence"),
                                                  QStringLiteral("Replace this occurence of '%s'?")),
                              {Info.FindText}),
                mtConfirmation, TMsgDlgButtons{mbYes, mbNo, mbCancel, mbYesToAll}, 0);
            // The refused match stays selected, so the next search goes on beyond it. This holds
            // for a single replacement too, which then offers the next match.
            if (answer == mrNo)
                continue;
            // Clears the flag in the caller's Info. This match is replaced below, and in a Replace
            // All the next round goes to ReplaceRest without asking.
            if (answer == mrYesToAll)
                Info.Options &= quint8(~soPromptOnReplace);
            else if (answer != mrYes)
                return;
        }
        Target.ReplaceRange(m->Start, m->End(), Info.ReplaceText);
        ++replaced;
        // Selecting the new text makes the next search start beyond it, so replacing "a" with "aa"
        // does not find its own result.
        SelectMatch(Target, TTextMatch{m->Start, int(Info.ReplaceText.size())}, Info.Backward);
        // Keeps the end of the stretch on the same text: one from 10 to 50 ends at 52 after "id"
        // became "name".
        if (stretch)
            stretch->End += int(Info.ReplaceText.size()) - m->Length;
        if (Info.ReplaceAction == REPLACE_NEXT)
            return;
    }
}
