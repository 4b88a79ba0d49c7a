#pragma once

#include <QString>
#include <QStringList>

class TEditFrame;
class TKeyTemplates;
class TMyDatabase;
class TMySQLMemo;

// Keyboard templates in the SQL editors: the word before the caret, when it names an active
// template, is replaced by the template's text. The text may hold
//  - "|" where the caret goes (one is appended when it has none), "^" deleting the character
//    before it, "[" and "]" moving a word left or right and "`" to the line's end when typed out;
//  - the macros #TIME, #DATE, #AUTHOR (any letter case) and "#", the first word of the clipboard;
//  - "~{" body "}": the body once per column of the table the clipboard word names, with "#" as
//    the column's name.
// With the typewriting option the text is typed out one character at a time.

// On while a template is being typed out; the frame passes typed characters through meanwhile.
extern bool TypewritingActive;

// What ends a template name and the clipboard word.
bool IsTemplateDelimiter(QChar C);
// The first word of a clipboard text: up to the first delimiter outside backquotes, then one
// leading and one trailing backquote removed.
QString TemplateClipWord(const QString &Clipboard);
// A template value in the letter case of TemplateCase: 1 upper, 2 lower, 3 first character upper;
// other values leave it.
QString ApplyTemplateCase(const QString &Value, int TemplateCase);
// Works out "^" and the macros of Text; "#" becomes Word, #AUTHOR becomes Author.
QString ExpandTemplateMacros(const QString &Text, const QString &Word, const QString &Author);
// Repeats every loop of Value once per name of Columns, with the macros worked out in each.
QString ExpandColumnLoops(const QString &Value, const QStringList &Columns, const QString &Author);

// Expands the template whose name ends at the caret of Editor. Database gives the author and the
// tables of column loops (may be null). Answers whether the caret mark was found, in which case
// the blank the user typed is swallowed; False leaves the text as it was when no template applies.
bool ExpandKeyTemplate(TMySQLMemo *Editor, TMyDatabase *Database, const TKeyTemplates &Templates,
                       bool Typewriting, int TypewritingDelay);

// The frame's handler for a typed blank: expands when the templates option is on or Force (the
// Insert Template command) is given.
bool ExpandFrameTemplate(TEditFrame *Frame, bool Force);

// Fills the SQL editor frame's hooks (templates on a typed blank and Ctrl+J, the typewriting
// flag, the editor options dialog on "Properties") and the main window's openers of the editor
// options and keyboard templates dialogs.
void InstallKeyTemplateHooks();
