/*
 * Replaces the word before the caret of an SQL editor with the keyboard template it names.
 * ExpandKeyTemplate works the new text out as a string first (letter case, column loops, macros,
 * line breaks), then puts it into the editor at once or through TypeOut, and last looks for the
 * "|" mark to place the caret. The order matters: letter case is applied before clipboard words
 * and column names come in, so these keep their own, and loops are repeated before the general
 * macros run, which would otherwise fill a loop's "#" with the clipboard word.
 */
#include "sql/TemplateExpansion.h"

#include "kit/SoUtils.h"
#include "model/MySQLMeta.h"
#include "model/MySQLRepository.h"
#include "shell/CommonFuncs.h"
#include "shell/OptClasses.h"
#include "sql/EditFm.h"
#include "shell/ShellOpeners.h"
#include "sql/EditorOptionsF.h"
#include "sql/KeyTemplateF.h"
#include "sql/MySQLMemo.h"

#include <QApplication>
#include <QClipboard>
#include <QDate>
#include <QLocale>
#include <QTime>

#include <exception>

bool TypewritingActive = false;

namespace {

using B = QsciScintillaBase;

constexpr QChar kMark = QLatin1Char('|');
constexpr QChar kBackspace = QLatin1Char('^');
const QString kLoopStart = QStringLiteral("~{");

// ExpandKeyTemplate calls this twice: before it appends "|", so the mark ends up behind the last
// text and not on an empty line, and again after the macros, because a loop body ending in a break
// leaves one at the end anew.
QString WithoutTrailingBreaks(QString Text)
{
    while (!Text.isEmpty() && (Text.back() == QLatin1Char('\r') || Text.back() == QLatin1Char('\n')))
        Text.chop(1);
    return Text;
}

// The editor's line break: values are written with any of CR LF, CR or LF.
QString EditorBreak(const TMySQLMemo *Editor)
{
    switch (Editor->eolMode()) {
    case QsciScintilla::EolWindows:
        return QStringLiteral("\r\n");
    case QsciScintilla::EolMac:
        return QStringLiteral("\r");
    default:
        return QStringLiteral("\n");
    }
}

QString WithEditorBreaks(QString Text, const TMySQLMemo *Editor)
{
    // CR LF has to be folded first: replacing lone CRs before it would turn each CR LF into two
    // breaks.
    Text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    Text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QString eol = EditorBreak(Editor);
    if (eol != QLatin1String("\n"))
        Text.replace(QLatin1Char('\n'), eol);
    return Text;
}

// With nothing selected this inserts at the caret, and an empty Text deletes the selection.
// Scintilla reads the bytes up to the terminating NUL, so the array has to live until the call
// returns.
void ReplaceSel(TMySQLMemo *Editor, const QString &Text)
{
    const QByteArray bytes = Text.toUtf8();
    Editor->SendScintilla(B::SCI_REPLACESEL, 0ul, bytes.constData());
}

// Types Value out one editor command per character, each drawn before the pause that follows it,
// with no input processed in between (so no key of the user lands inside the template).
void TypeOut(TMySQLMemo *Editor, const QString &Value, int Delay)
{
    TypewritingActive = true;
    try {
        for (int i = 0; i < Value.size(); ++i) {
            const QChar c = Value.at(i);
            // "]", "[" and "`" move the caret only here. A template inserted in one go keeps them
            // as ordinary characters.
            if (c == QLatin1Char(']')) {
                Editor->SendScintilla(B::SCI_WORDRIGHT);
            } else if (c == QLatin1Char('[')) {
                Editor->SendScintilla(B::SCI_WORDLEFT);
            } else if (c == QLatin1Char('`')) {
                Editor->SendScintilla(B::SCI_LINEEND);
            } else if (c == QChar(8) || c == kBackspace) {
                // The template's own "^" were worked out by ExpandTemplateMacros before typing
                // starts, so one that arrives here came in with a macro's value, such as a
                // backquoted clipboard word.
                Editor->SendScintilla(B::SCI_DELETEBACK);
            } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
                // One break for CR LF as for a lone CR or LF.
                if (c == QLatin1Char('\r') && i + 1 < Value.size() && Value.at(i + 1) == QLatin1Char('\n'))
                    ++i;
                ReplaceSel(Editor, EditorBreak(Editor));
            } else if (c.unicode() >= 32 && c.unicode() != 127) {
                // A surrogate pair is one character on screen.
                if (c.isHighSurrogate() && i + 1 < Value.size()) {
                    ReplaceSel(Editor, Value.mid(i, 2));
                    ++i;
                } else {
                    ReplaceSel(Editor, QString(c));
                }
            }
            // Painted directly, since a queued update would have to wait until events are
            // processed again. A negative Delay counts as 0.
            Editor->viewport()->repaint();
            WaitMilliseconds(unsigned(qMax(Delay, 0)), false);
        }
    } catch (const std::exception &) {
        // A failed step ends the typing; what was typed stays.
    }
    TypewritingActive = false;
}

} // namespace

bool IsTemplateDelimiter(QChar C)
{
    // Neither the dot nor the backquote is a delimiter, so "db.tab" stays one word.
    static const QString delimiters = QStringLiteral(" :^[]\r\n\t");
    return delimiters.contains(C);
}

// "`my table` x" stops at the blank after the second backquote and gives "my table". A text that
// begins with a delimiter gives an empty word, and an unclosed backquote takes everything up to
// the end.
QString TemplateClipWord(const QString &Clipboard)
{
    bool quoted = false;
    int end = 0;
    for (; end < Clipboard.size(); ++end) {
        const QChar c = Clipboard.at(end);
        if (c == QLatin1Char('`'))
            quoted = !quoted;
        else if (!quoted && IsTemplateDelimiter(c))
            break;
    }
    QString word = Clipboard.left(end);
    if (word.startsWith(QLatin1Char('`')))
        word.remove(0, 1);
    if (word.endsWith(QLatin1Char('`')))
        word.chop(1);
    return word;
}

// Works on the raw template, macro names included: lower case turns "#DATE" into "#date", which is
// why the macros are later matched without regard to case.
QString ApplyTemplateCase(const QString &Value, int TemplateCase)
{
    const QLocale locale;
    switch (TemplateCase) {
    case 1:
        return locale.toUpper(Value);
    case 2:
        return locale.toLower(Value);
    case 3:
        return Value.isEmpty() ? Value : locale.toUpper(Value.left(1)) + Value.mid(1);
    default:
        return Value;
    }
}

QString ExpandTemplateMacros(const QString &Text, const QString &Word, const QString &Author)
{
    QString out = Text;
    // Each "^" goes together with the character before it, from left to right: "abc^^d" becomes
    // "ab^d", then "ad". At the very start there is nothing to delete and only the "^" itself
    // goes. This runs before the macros, so a "^" in their values is not acted on in this call.
    for (int at = out.indexOf(kBackspace); at >= 0; at = out.indexOf(kBackspace))
        out.remove(at > 0 ? at - 1 : 0, at > 0 ? 2 : 1);
    const QLocale locale;
    // The named macros come before the bare "#", which would otherwise replace the first character
    // of "#DATE" and leave "DATE" behind the word.
    out.replace(QLatin1String("#TIME"), locale.toString(QTime::currentTime(), QLocale::LongFormat), Qt::CaseInsensitive);
    out.replace(QLatin1String("#DATE"), locale.toString(QDate::currentDate(), QLocale::ShortFormat), Qt::CaseInsensitive);
    out.replace(QLatin1String("#AUTHOR"), Author, Qt::CaseInsensitive);
    out.replace(QLatin1Char('#'), Word);
    return out;
}

// With the columns a and b, "SELECT ~{#, }1" has its loop at 7 and the body "#, ". The body is
// repeated as "a, b, ", the result is "SELECT a, b, 1" and the search goes on at 7 + 6 = 13.
// Without columns the loop disappears.
QString ExpandColumnLoops(const QString &Value, const QStringList &Columns, const QString &Author)
{
    QString out = Value;
    // Searching on after each replacement: a column name holding "~{" must not loop for ever.
    int from = 0;
    for (int start = out.indexOf(kLoopStart, from); start >= 0; start = out.indexOf(kLoopStart, from)) {
        const int bodyStart = start + int(kLoopStart.size());
        // The first "}" ends the body, so loops do not nest. Without one the body runs to the end
        // of the text.
        const int close = out.indexOf(QLatin1Char('}'), bodyStart);
        const QString body = close < 0 ? out.mid(bodyStart) : out.mid(bodyStart, close - bodyStart);
        QString repeated;
        for (const QString &column : Columns)
            repeated += ExpandTemplateMacros(body, column, Author);
        out = out.left(start) + repeated + (close < 0 ? QString() : out.mid(close + 1));
        from = start + int(repeated.size());
    }
    return out;
}

bool ExpandKeyTemplate(TMySQLMemo *Editor, TMyDatabase *Database, const TKeyTemplates &Templates,
                       bool Typewriting, int TypewritingDelay)
{
    if (!Editor)
        return false;
    // 1, 2: the word before the caret.
    const int row = Editor->GetCaretLine();
    // Columns count from 1, so column - 1 characters stand before the caret. For "  sel" with the
    // caret at its end, column is 6, wordStart becomes 2 and the name is "SEL".
    const int column = Editor->GetCaretColumn();
    const QString before = Editor->LineText(row).left(column - 1);
    if (before.isEmpty())
        return false;
    int wordStart = int(before.size());
    while (wordStart > 0 && !IsTemplateDelimiter(before.at(wordStart - 1)))
        --wordStart;
    const QString typed = before.mid(wordStart);
    const QString name = QLocale().toUpper(typed);
    if (name.isEmpty())
        return false;
    // 3, 4
    const int index = Templates.FindByName(name);
    if (index < 0 || !Templates.Items(index)->Active)
        return false;
    QString value = ApplyTemplateCase(Templates.Items(index)->Value, Templates.TemplateCase);

    // 5: the name is selected, W (1-based) is wordStart + 1.
    const int linesBefore = Editor->LineCount();
    // One blank for each character that stands before the name on its line.
    const QString indent(wordStart, QLatin1Char(' '));
    // The selection needs document positions, which Scintilla counts in bytes, so the start of the
    // name is found by moving the caret there and reading it back.
    const long caretPos = Editor->SendScintilla(B::SCI_GETCURRENTPOS);
    Editor->SetCaretPos(row, wordStart + 1);
    const long startPos = Editor->SendScintilla(B::SCI_GETCURRENTPOS);
    Editor->SendScintilla(B::SCI_SETSEL, static_cast<unsigned long>(startPos), caretPos);

    // 6
    value = WithoutTrailingBreaks(value);
    if (!value.contains(kMark))
        value += kMark;
    // 7
    const QString clip = TemplateClipWord(QApplication::clipboard()->text());
    const QString author = Database ? Database->GetLogin() : QString();
    // 8: a missing table, or one that cannot be loaded, leaves the loop text.
    if (value.contains(kLoopStart) && !clip.isEmpty() && Database) {
        QStringList columns;
        bool found = false;
        try {
            if (TMyTable *table = Database->FindTable(clip, true)) {
                found = true;
                TMetaFields *fields = table->Fields();
                for (int i = 0; i < fields->Count(); ++i)
                    columns << fields->GetItem(i)->GetName();
            }
        } catch (const std::exception &) {
            // Columns collected before the failure are dropped, so a loop is never expanded from
            // half a table.
            found = false;
        }
        if (found)
            value = ExpandColumnLoops(value, columns, author);
    }
    // 9
    value = ExpandTemplateMacros(value, clip, author);

    // 10
    Editor->beginUndoAction();
    // Deletes the selected name inside the undo group, so one undo brings it back and removes the
    // template. Smart tabs are off only while the text goes in.
    ReplaceSel(Editor, QString());
    const bool smartTabs = Editor->SmartTabs();
    Editor->SetSmartTabs(false);
    value = WithEditorBreaks(WithoutTrailingBreaks(value), Editor);
    // Measured after the name is gone, so the later difference in length counts just what the
    // template added, indentation included.
    const long lengthBefore = Editor->SendScintilla(B::SCI_GETLENGTH);

    // 11
    if (Typewriting)
        TypeOut(Editor, value, TypewritingDelay);
    else
        ReplaceSel(Editor, value);

    // 12
    Editor->SetSmartTabs(smartTabs);
    long noted = Editor->SendScintilla(B::SCI_GETCURRENTPOS);

    // 13: the added lines start at the template's column.
    const int added = Editor->LineCount() - linesBefore;
    if (added > 0 && !indent.isEmpty()) {
        const QByteArray bytes = indent.toUtf8();
        for (int line = row; line < row + added; ++line) {
            const long at = Editor->SendScintilla(B::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
            Editor->SendScintilla(B::SCI_INSERTTEXT, static_cast<unsigned long>(at), bytes.constData());
            // Text inserted at or before the noted caret position pushes it along by as many
            // bytes.
            if (at <= noted)
                noted += bytes.size();
        }
    }

    // 14: the mark is looked for only in the text just inserted, from its first character on, so
    // a mark that opens the value is found and a "|" of the user's text further down is left.
    const long regionEnd = startPos + (Editor->SendScintilla(B::SCI_GETLENGTH) - lengthBefore);
    bool marked = false;
    // Typed backspaces can remove as much as was typed or more. The region is then empty and there
    // is nothing to search.
    if (regionEnd > startPos) {
        Editor->SendScintilla(B::SCI_SETSEARCHFLAGS, 0ul);
        Editor->SendScintilla(B::SCI_SETTARGETSTART, static_cast<unsigned long>(startPos));
        Editor->SendScintilla(B::SCI_SETTARGETEND, static_cast<unsigned long>(regionEnd));
        // With search flags 0 the "|" is plain text and not a pattern. Only the first mark is
        // taken out; further ones stay in the text.
        const long at = Editor->SendScintilla(B::SCI_SEARCHINTARGET, 1ul, "|");
        if (at >= 0) {
            Editor->SendScintilla(B::SCI_SETSEL, static_cast<unsigned long>(at), at + 1);
            Editor->SendScintilla(B::SCI_DELETEBACK);
            marked = true;
        }
    }
    // Reached when the mark did not survive, for instance because a "^" deleted it or the typing
    // stopped early. The text is in the editor all the same, but the answer is false.
    if (!marked)
        Editor->SendScintilla(B::SCI_GOTOPOS, static_cast<unsigned long>(noted));
    Editor->endUndoAction();
    return marked;
}

bool ExpandFrameTemplate(TEditFrame *Frame, bool Force)
{
    if (!Frame || !Frame->smmEdit)
        return false;
    const TAppSettings &settings = AppSettings();
    // Holding Ctrl while the key is typed expands a template even when the option is off.
    if (!Force && !settings.GetUseKeyboardTemplate() && !(QApplication::keyboardModifiers() & Qt::ControlModifier))
        return false;
    return ExpandKeyTemplate(Frame->smmEdit, Frame->Database(), settings.KeyTemplates,
                             settings.GetEmulateTypewriting(), settings.GetTypewritingDelay());
}

void InstallKeyTemplateHooks()
{
    TEditFrameHooks &hooks = EditFrameHooks();
    // Ctrl+J: the same handler with a blank of its own, which is never typed.
    hooks.InsertTemplate = [](TEditFrame *Frame) { ExpandFrameTemplate(Frame, true); };
    // The answer goes back to the frame, while the command above drops it because no typed
    // character has to be swallowed.
    hooks.ExpandTemplateOnKey = [](TEditFrame *Frame, QChar) { return ExpandFrameTemplate(Frame, false); };
    hooks.TypewritingActive = [] { return TypewritingActive; };
    hooks.ShowEditorOptions = [] { ShowEditorOptions(); };
    ShellOpeners().ShowEditorOptions = [] { ShowEditorOptions(); };
    ShellOpeners().ShowKeyTemplates = [] { ShowKeyTemplates(); };
}
