/*
 * Splits SQL text into tokens, one for each call of Next, which scans from m_pos, fills in the
 * token and moves m_pos behind it. Comments and quoted text stop at a line break and leave their
 * state in m_range, so the following calls go on inside them and a block comment over two lines
 * comes out in pieces. Bare words are sorted into data types, keywords and identifiers by two word
 * sets built on first use. SQLTokenAt runs the same scan to find the word at a column.
 */
#include "sql/SQLTokenizer.h"

#include "model/MySQLHelpers.h"
#include "model/MySQLRepository.h"

#include <string>
#include <string_view>
#include <unordered_set>

namespace {

bool IsSpace(unsigned c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

bool IsLineBreak(unsigned c)
{
    return c == '\r' || c == '\n';
}

bool IsDigit(unsigned c)
{
    return c >= '0' && c <= '9';
}

bool IsHexDigit(unsigned c)
{
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// MySQL's unquoted identifier characters: ASCII letters, digits, "$", "_" and everything from
// U+0080 up (in UTF-8 every byte of such a character is 0x80 or more).
bool IsNameChar(unsigned c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || IsDigit(c) || c == '_' || c == '$' || c >= 0x80;
}

bool IsSymbol(unsigned c)
{
    switch (c) {
    case '!': case '%': case '&': case '(': case ')': case '*': case '+': case ',': case '-': case '.':
    case '/': case ':': case ';': case '<': case '=': case '>': case '?': case '@': case '^': case '{':
    case '|': case '}': case '~':
        return true;
    default:
        return false;
    }
}

// Upper-case ASCII words (keywords and type names are ASCII) kept for look-ups without copies.
class WordSet
{
public:
    explicit WordSet(const QStringList &Words)
    {
        // All strings are stored before the first view is taken: m_set points into m_storage, and
        // a vector that grows moves its strings and would leave the views dangling. Copying a
        // WordSet would likewise leave the copy's views on the source's strings.
        for (const QString &w : Words)
            m_storage.push_back(w.toUpper().toStdString());
        for (const std::string &w : m_storage)
            m_set.insert(w);
    }

    bool Contains(QByteArrayView Word) const
    {
        char upper[64];
        // The buffer bounds the look-up: a word longer than 64 characters is never found, even if
        // it was listed.
        if (Word.size() == 0 || Word.size() > qsizetype(sizeof upper))
            return false;
        for (qsizetype i = 0; i < Word.size(); ++i) {
            const char c = Word[i];
            if (static_cast<unsigned char>(c) >= 0x80)
                return false;
            upper[i] = (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
        }
        return m_set.count(std::string_view(upper, size_t(Word.size()))) != 0;
    }

private:
    std::vector<std::string> m_storage;
    std::unordered_set<std::string_view> m_set;
};

const WordSet &Keywords()
{
    static const WordSet set(MyKeyWords());
    return set;
}

const WordSet &DataTypes()
{
    static const WordSet set([] {
        QStringList names;
        // Relies on the enum's order: a type outside the span from myftTinyInt up to, but without,
        // myftUnknown is not recognised.
        for (int t = myftTinyInt; t < myftUnknown; ++t)
            names << FieldTypeName(TMyFieldType(t));
        return names;
    }());
    return set;
}

} // namespace

bool IsSQLKeyword(QByteArrayView Word)
{
    return Keywords().Contains(Word);
}

bool IsSQLDataType(QByteArrayView Word)
{
    return DataTypes().Contains(Word);
}

template <class Char>
TSQLTokenKind TSQLTokenizerT<Char>::WordKind(int Start, int End) const
{
    const int length = End - Start;
    char word[64];
    if (length > int(sizeof word))
        return TSQLTokenKind::Identifier;
    for (int i = 0; i < length; ++i) {
        const unsigned c = At(Start + i);
        if (c >= 0x80)
            return TSQLTokenKind::Identifier;
        word[i] = char(c);
    }
    const QByteArrayView view(word, length);
    // Data types are asked first, so a word in both sets counts as a DataType.
    if (IsSQLDataType(view))
        return TSQLTokenKind::DataType;
    if (IsSQLKeyword(view))
        return TSQLTokenKind::Key;
    return TSQLTokenKind::Identifier;
}

// Expects i behind the opening mark or at the start of a continued piece. Returns the position
// after the closing mark, or that of the line break or text end with m_range left at rsComment.
template <class Char>
int TSQLTokenizerT<Char>::ScanBlockComment(int i)
{
    while (i < m_length && !IsLineBreak(At(i))) {
        if (At(i) == '*' && At(i + 1) == '/') {
            m_range = rsNormal;
            return i + 2;
        }
        ++i;
    }
    m_range = rsComment;
    return i;
}

// Returns the position after the closing quote; without one before the line break or text end,
// m_range records which quote is open. From i = 1, 'it''s' steps over the pair at 3 and 4 and
// closes at 6, returning 7.
template <class Char>
int TSQLTokenizerT<Char>::ScanQuoted(int i, unsigned Quote, bool Backslash)
{
    while (i < m_length && !IsLineBreak(At(i))) {
        const unsigned c = At(i);
        if (Backslash && c == '\\' && i + 1 < m_length && !IsLineBreak(At(i + 1))) {
            i += 2;
            continue;
        }
        if (c == Quote) {
            // A doubled quote stands for one inside the text.
            if (At(i + 1) == Quote) {
                i += 2;
                continue;
            }
            m_range = rsNormal;
            return i + 1;
        }
        ++i;
    }
    m_range = Quote == '\'' ? rsString : Quote == '"' ? rsDoubleString : rsQuotedName;
    return i;
}

template <class Char>
bool TSQLTokenizerT<Char>::Next(TSQLToken &Token)
{
    if (m_pos >= m_length)
        return false;
    const int start = m_pos;
    int i = start;
    TSQLTokenKind kind;
    const unsigned c = At(i);

    // Must come before the open ranges: their scans stop at a break without passing it, so Next
    // would return empty tokens there forever.
    if (IsLineBreak(c)) {
        // Line breaks are blanks of their own; the open range carries on.
        kind = TSQLTokenKind::Space;
        i += (c == '\r' && At(i + 1) == '\n') ? 2 : 1;
    } else if (m_range == rsComment) {
        kind = TSQLTokenKind::Comment;
        i = ScanBlockComment(i);
    } else if (m_range == rsString || m_range == rsDoubleString) {
        kind = TSQLTokenKind::String;
        i = ScanQuoted(i, m_range == rsString ? '\'' : '"', true);
    } else if (m_range == rsQuotedName) {
        kind = TSQLTokenKind::Identifier;
        i = ScanQuoted(i, '`', false);
    } else if (IsSpace(c)) {
        kind = TSQLTokenKind::Space;
        while (i < m_length && IsSpace(At(i)) && !IsLineBreak(At(i)))
            ++i;
    } else if (c == '#' || (c == '-' && At(i + 1) == '-' && (i + 2 >= m_length || At(i + 2) <= ' '))) {
        // Two dashes need a blank, control character or the text end after them: 5--3 gives a
        // number, two symbols and a number.
        kind = TSQLTokenKind::Comment;
        while (i < m_length && !IsLineBreak(At(i)))
            ++i;
    } else if (c == '/' && At(i + 1) == '*') {
        kind = TSQLTokenKind::Comment;
        i = ScanBlockComment(i + 2);
    } else if (c == '\'' || c == '"') {
        kind = TSQLTokenKind::String;
        i = ScanQuoted(i + 1, c, true);
    } else if (c == '`') {
        kind = TSQLTokenKind::Identifier;
        i = ScanQuoted(i + 1, '`', false);
    } else if (c == '0' && (At(i + 1) == 'x' || At(i + 1) == 'X') && IsHexDigit(At(i + 2))) {
        i += 2;
        // This and the later digit and name loops have no length test; they rely on At giving a
        // non-matching value past the end.
        while (IsHexDigit(At(i)))
            ++i;
        kind = IsNameChar(At(i)) ? TSQLTokenKind::Identifier : TSQLTokenKind::Number;
        while (IsNameChar(At(i)))
            ++i;
    } else if (IsDigit(c) || (c == '.' && IsDigit(At(i + 1)))) {
        while (IsDigit(At(i)))
            ++i;
        bool fraction = false;
        if (At(i) == '.') {
            fraction = true;
            ++i;
            while (IsDigit(At(i)))
                ++i;
        }
        if ((At(i) == 'e' || At(i) == 'E')
            && (IsDigit(At(i + 1)) || ((At(i + 1) == '+' || At(i + 1) == '-') && IsDigit(At(i + 2))))) {
            fraction = true;
            // Passes the "e" and the sign or first digit. 1e+5 is thus one number, while 1e fails
            // the test above and becomes an identifier.
            i += 2;
            while (IsDigit(At(i)))
                ++i;
        }
        // A name may begin with digits (1st_table): whole digits running into letters are a name.
        if (!fraction && IsNameChar(At(i))) {
            kind = TSQLTokenKind::Identifier;
            while (IsNameChar(At(i)))
                ++i;
        } else {
            kind = TSQLTokenKind::Number;
        }
    } else if (IsNameChar(c)) {
        while (IsNameChar(At(i)))
            ++i;
        kind = WordKind(start, i);
    } else if (c == '@' && (IsNameChar(At(i + 1)) || (At(i + 1) == '@' && IsNameChar(At(i + 2))))) {
        // The name ends at a dot, so @@session.sql_mode gives three tokens. An @ before a quote is
        // a plain symbol.
        i += At(i + 1) == '@' ? 2 : 1;
        while (IsNameChar(At(i)))
            ++i;
        kind = TSQLTokenKind::Identifier;
    } else if (IsSymbol(c)) {
        kind = TSQLTokenKind::Symbol;
        ++i;
    } else {
        kind = TSQLTokenKind::Unknown;
        ++i;
    }

    m_pos = i;
    Token.Kind = kind;
    Token.Start = start;
    Token.Length = i - start;
    return true;
}

// The member templates are defined in this source file, so another character type needs its own
// line here.
template class TSQLTokenizerT<QChar>;
template class TSQLTokenizerT<char>;

QString SQLTokenAt(QStringView Line, int Column)
{
    TSQLTokenizer tokens(Line.data(), int(Line.size()));
    TSQLToken token;
    while (tokens.Next(token)) {
        // Both ends count, so between two touching tokens the left one wins: in "a b", column 1
        // gives "a", not the blank. A column beyond the line gives an empty string.
        if (token.Start <= Column && token.Start + token.Length >= Column)
            return Line.mid(token.Start, qMin(token.Length, 255)).toString();
    }
    return QString();
}
