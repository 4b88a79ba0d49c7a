#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>

// The tokens of MySQL text as the SQL highlighters colour them. One tokenizer serves the
// editors' styling (on the UTF-8 bytes of the editor's lines) and the token lookups of the editor
// control (on QString lines), so both always cut a line alike.
//
// A token never spans a line break: a comment, string or quoted name left open at the end of a
// line continues on the next, which is told by the range the line starts in.

enum class TSQLTokenKind : quint8 {
    // Blanks, tabs and line breaks.
    Space,
    // "# ...", "-- ..." (two dashes and a blank or the line's end) and "/* ... */".
    Comment,
    // '...' and "..." (the MySQL dialect reads double quotes as strings).
    String,
    // A word of the keyword list.
    Key,
    // A column type name ("INT", "VARCHAR", ...).
    DataType,
    Number,
    // Plain and back-quoted names, user variables (@name, @@name).
    Identifier,
    // Operators and punctuation.
    Symbol,
    // Characters MySQL does not use outside strings (a backslash, brackets, control characters).
    Unknown,
};

// What a line starts inside: nothing, or what the line before left open.
enum TSQLRange : int {
    rsNormal = 0,
    rsComment = 1,
    rsString = 2,
    rsDoubleString = 3,
    rsQuotedName = 4,
};

struct TSQLToken {
    TSQLTokenKind Kind = TSQLTokenKind::Space;
    // In code units of the text (UTF-16 units of a QString, bytes of UTF-8 text).
    int Start = 0;
    int Length = 0;
};

// Walks the tokens of a text from a starting range. Characters from U+0080 up are name
// characters, as in MySQL's unquoted identifiers; UTF-8 text is read byte by byte to the same end.
template <class Char>
class TSQLTokenizerT
{
public:
    TSQLTokenizerT(const Char *Text, int Length, TSQLRange Range = rsNormal)
        : m_text(Text), m_length(Length), m_range(Range)
    {
    }

    // The next token; False at the end of the text.
    bool Next(TSQLToken &Token);
    // The range open after the last token: what the next line starts inside.
    TSQLRange Range() const { return m_range; }

private:
    unsigned At(int i) const { return i < m_length ? static_cast<unsigned>(Unit(m_text[i])) : 0u; }
    static unsigned Unit(char c) { return static_cast<unsigned char>(c); }
    static unsigned Unit(char16_t c) { return c; }
    static unsigned Unit(QChar c) { return c.unicode(); }

    // Ends an open range at its closing text or at the line's end, from position i.
    int ScanBlockComment(int i);
    int ScanQuoted(int i, unsigned Quote, bool Backslash);
    TSQLTokenKind WordKind(int Start, int End) const;

    const Char *m_text;
    int m_length;
    int m_pos = 0;
    TSQLRange m_range;
};

using TSQLTokenizer = TSQLTokenizerT<QChar>;
using TSQLByteTokenizer = TSQLTokenizerT<char>;

// Whether Word (any letter case) is in the keyword list of the schema model, or is a column type
// name. Column type names are told first: they are keywords too.
bool IsSQLKeyword(QByteArrayView Word);
bool IsSQLDataType(QByteArrayView Word);

// The token of Line (one line, without its line break, tokenized from the normal range) that the
// editor control reports at a 1-based column: the first token whose 0-based start is not greater
// than Column and whose end is not less than it; empty past the line's last token or for an empty
// line. At most 255 characters.
QString SQLTokenAt(QStringView Line, int Column);
