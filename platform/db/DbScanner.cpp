#include "platform/db/DbScanner.h"

#include "platform/Exception.h"

#include <QIODevice>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// The scanners read text held as UTF-16 (an editor's script) and bytes (a script file, UTF-8 or
// another ASCII-based set): every character that matters to them is ASCII, so one reading serves
// both.
template <class Char>
inline char16_t Unit(Char c)
{
    if constexpr (sizeof(Char) == 1)
        return static_cast<unsigned char>(c);
    else
        return c;
}

inline bool IsBlank(char16_t u)
{
    return u == ' ' || (u >= 9 && u <= 13);
}

inline bool IsWordChar(char16_t u)
{
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '$' ||
           u > 127;
}

inline bool IsLineBreak(char16_t u)
{
    return u == '\n' || u == '\r';
}

enum class Step { Token, End, More };

// Reads tokens of the text between the offsets Base and End (Data[0] stands at offset Base). Final:
// the text ends at End; otherwise a token that reaches End may go on in text not read yet, so it is
// not given: Next() answers More and leaves pos where that token starts.
template <class Char>
struct Lexer {
    const Char *Data;
    qsizetype Base;
    qsizetype End;
    bool Final;
    const Char *Delim = nullptr;
    qsizetype DelimLength = 0;

    char16_t At(qsizetype k) const { return k < End ? Unit(Data[k - Base]) : char16_t(0); }

    // 1 when the delimiter stands at k, 0 when not, -1 when the text read so far ends inside it.
    int DelimiterAt(qsizetype k) const
    {
        if (!DelimLength)
            return 0;
        const qsizetype n = std::min(DelimLength, End - k);
        for (qsizetype i = 0; i < n; ++i)
            if (Data[k - Base + i] != Delim[i])
                return 0;
        if (n == DelimLength)
            return 1;
        return Final ? 0 : -1;
    }

    qsizetype LineEnd(qsizetype from) const
    {
        while (from < End && !IsLineBreak(Unit(Data[from - Base])))
            ++from;
        return from;
    }

    Step Next(qsizetype &pos, DbToken &token) const
    {
        if (pos >= End)
            return Final ? Step::End : Step::More;
        const qsizetype start = pos;
        qsizetype k = pos;
        const char16_t c = At(k);
        DbTokenKind kind;

        if (const int d = DelimiterAt(k); d != 0) {
            if (d < 0)
                return Step::More;
            kind = DbTokenKind::Delimiter;
            k += DelimLength;
        } else if (IsBlank(c)) {
            kind = DbTokenKind::Blank;
            while (k < End && IsBlank(At(k)))
                ++k;
        } else if (c == '#' || (c == '-' && At(k + 1) == '-' && (k + 2 >= End || At(k + 2) <= ' '))) {
            kind = DbTokenKind::Comment;
            k = LineEnd(k);
        } else if (c == '/' && At(k + 1) == '*') {
            const bool runs = At(k + 2) == '!' || (At(k + 2) == 'M' && At(k + 3) == '!');
            kind = runs ? DbTokenKind::Executable : DbTokenKind::Comment;
            qsizetype e = k + 2;
            while (e + 1 < End && !(At(e) == '*' && At(e + 1) == '/'))
                ++e;
            k = e + 1 < End ? e + 2 : End;
        } else if (c == '\'' || c == '"') {
            kind = DbTokenKind::String;
            ++k;
            while (k < End) {
                const char16_t u = Unit(Data[k - Base]);
                if (u == '\\') {
                    k += 2;
                } else if (u == c) {
                    if (At(k + 1) == c) {
                        k += 2;
                    } else {
                        ++k;
                        break;
                    }
                } else {
                    ++k;
                }
            }
            k = std::min(k, End);
        } else if (c == '`') {
            kind = DbTokenKind::QuotedName;
            ++k;
            while (k < End) {
                if (Unit(Data[k - Base]) == '`') {
                    if (At(k + 1) == '`') {
                        k += 2;
                        continue;
                    }
                    ++k;
                    break;
                }
                ++k;
            }
            k = std::min(k, End);
        } else if (IsWordChar(c)) {
            kind = DbTokenKind::Word;
            // A delimiter such as "$$" may end a word ("END$$").
            const bool delimiterInWords = DelimLength && IsWordChar(Unit(Delim[0]));
            ++k;
            while (k < End && IsWordChar(Unit(Data[k - Base]))) {
                if (delimiterInWords && DelimiterAt(k) != 0)
                    break;
                ++k;
            }
        } else {
            kind = DbTokenKind::Symbol;
            ++k;
        }
        // Whatever reaches the end of the text read so far may go on after it (a literal, a word, a
        // closing quote that is doubled, "-" of "--").
        if (!Final && k >= End && kind != DbTokenKind::Delimiter)
            return Step::More;
        token.Kind = kind;
        token.Start = start;
        token.Length = k - start;
        pos = k;
        return Step::Token;
    }
};

// The statement splitter's state between two statements: resumable after More, so that a file is
// read in chunks.
template <class Char>
struct ScanState {
    std::basic_string<Char> Delimiter = std::basic_string<Char>(1, Char(';'));
    qsizetype Pos = 0;
    int Line = 1;
    bool AfterCR = false;
    // The statement being read.
    qsizetype Start = -1;
    qsizetype End = -1;
    qsizetype Lead = 0;
    bool LeadFixed = false;
    int StatementLine = 1;

    struct Found {
        qsizetype Start, Length, Lead;
        int Line;
    };

    void CountLines(const Char *data, qsizetype base, const DbToken &t)
    {
        const Char *p = data + (t.Start - base), *e = p + t.Length;
        if constexpr (sizeof(Char) == 1) {
            // Most of a file's bytes are in literals without a line break.
            if (p < e && !std::memchr(p, '\n', size_t(e - p)) && !std::memchr(p, '\r', size_t(e - p))) {
                AfterCR = false;
                return;
            }
        }
        for (; p < e; ++p) {
            const char16_t c = Unit(*p);
            if (c > '\r') {
                AfterCR = false;
            } else if (c == '\r') {
                ++Line;
                AfterCR = true;
            } else {
                if (c == '\n' && !AfterCR)
                    ++Line;
                AfterCR = false;
            }
        }
    }

    // The length of the byte-order mark at k (U+FEFF, in UTF-8 three bytes), 0 when none stands
    // there, -1 when the text read so far ends inside one.
    static int ByteOrderMarkAt(const Char *data, qsizetype base, qsizetype end, bool final, qsizetype k)
    {
        if (k >= end)
            return 0;
        if constexpr (sizeof(Char) == 1) {
            static const char mark[] = "\xEF\xBB\xBF";
            const qsizetype n = std::min<qsizetype>(3, end - k);
            if (std::memcmp(data + (k - base), mark, size_t(n)) != 0)
                return 0;
            return n == 3 ? 3 : final ? 0 : -1;
        } else {
            return data[k - base] == 0xFEFF ? 1 : 0;
        }
    }

    static bool IsDelimiterCommand(const Lexer<Char> &lx, const DbToken &t)
    {
        static const char word[] = "DELIMITER";
        if (t.Length != 9)
            return false;
        for (int i = 0; i < 9; ++i) {
            char16_t u = lx.At(t.Start + i);
            if (u >= 'a' && u <= 'z')
                u -= 32;
            if (u != char16_t(word[i]))
                return false;
        }
        const char16_t next = lx.At(t.Start + 9);
        return next == ' ' || next == '\t';
    }

    // The first word of the command's text, without quotes around it; empty when there is none.
    static std::basic_string<Char> DelimiterArgument(const Lexer<Char> &lx, qsizetype from, qsizetype to)
    {
        while (from < to && IsBlank(lx.At(from)))
            ++from;
        qsizetype e = from;
        while (e < to && !IsBlank(lx.At(e)))
            ++e;
        std::basic_string<Char> arg(lx.Data + (from - lx.Base), lx.Data + (e - lx.Base));
        if (arg.size() >= 2 && arg.front() == arg.back() &&
            (arg.front() == Char('\'') || arg.front() == Char('"') || arg.front() == Char('`')))
            arg = arg.substr(1, arg.size() - 2);
        return arg;
    }

    Found Take()
    {
        const Found f{Start, End - Start, Lead, StatementLine};
        Start = End = -1;
        Lead = Pos;
        LeadFixed = false;
        return f;
    }

    Step Next(const Char *data, qsizetype base, qsizetype end, bool final, Found &out)
    {
        Lexer<Char> lx{data, base, end, final, Delimiter.data(), qsizetype(Delimiter.size())};
        DbToken t;
        for (;;) {
            // A byte-order mark that an editor put before a script is no statement text, also
            // where two files were joined and it stands before a later statement.
            if (Start < 0) {
                const int mark = ByteOrderMarkAt(data, base, end, final, Pos);
                if (mark < 0)
                    return Step::More;
                if (mark > 0) {
                    Pos += mark;
                    if (!LeadFixed)
                        Lead = Pos;
                    continue;
                }
            }
            qsizetype p = Pos;
            const Step s = lx.Next(p, t);
            if (s == Step::More)
                return Step::More;
            if (s == Step::End)
                break;
            if (t.Kind == DbTokenKind::Delimiter) {
                Pos = p;
                AfterCR = false;
                if (Start >= 0) {
                    out = Take();
                    return Step::Token;
                }
                Lead = Pos;
                LeadFixed = false;
                continue;
            }
            if (Start < 0 && t.Kind == DbTokenKind::Word && IsDelimiterCommand(lx, t)) {
                const qsizetype from = t.Start + t.Length, lineEnd = lx.LineEnd(from);
                if (lineEnd == end && !final)
                    return Step::More;
                std::basic_string<Char> arg = DelimiterArgument(lx, from, lineEnd);
                if (!arg.empty()) {
                    Delimiter = std::move(arg);
                    lx.Delim = Delimiter.data();
                    lx.DelimLength = qsizetype(Delimiter.size());
                }
                Pos = lineEnd;
                AfterCR = false;
                Lead = Pos;
                LeadFixed = false;
                continue;
            }
            if (!LeadFixed) {
                if (t.Kind == DbTokenKind::Blank) {
                    qsizetype q = t.Start;
                    const qsizetype e = t.Start + t.Length;
                    while (q < e) {
                        const char16_t u = lx.At(q);
                        if (u != ' ' && u != '\t' && u != '\n')
                            break;
                        ++q;
                    }
                    Lead = q;
                    LeadFixed = q < e;
                } else {
                    Lead = t.Start;
                    LeadFixed = true;
                }
            }
            if (t.Kind != DbTokenKind::Blank && t.Kind != DbTokenKind::Comment) {
                if (Start < 0) {
                    Start = t.Start;
                    StatementLine = Line;
                }
                End = t.Start + t.Length;
            } else if (Start >= 0 && t.Kind == DbTokenKind::Comment) {
                // A comment inside a statement stays part of its text.
                End = t.Start + t.Length;
            }
            CountLines(data, base, t);
            Pos = p;
        }
        if (Start < 0)
            return Step::End;
        out = Take();
        return Step::Token;
    }
};

const char16_t *Units(const QString &s)
{
    return reinterpret_cast<const char16_t *>(s.utf16());
}

} // namespace

qsizetype DbCommentAt(QStringView text, qsizetype from, DbTokenKind *kind)
{
    if (from < 0 || from >= text.size())
        return 0;
    const Lexer<char16_t> lx{reinterpret_cast<const char16_t *>(text.utf16()), 0, text.size(), true};
    DbToken token;
    if (lx.Next(from, token) != Step::Token ||
        (token.Kind != DbTokenKind::Comment && token.Kind != DbTokenKind::Executable))
        return 0;
    if (kind)
        *kind = token.Kind;
    return token.Length;
}

bool DbSqlLexer::Next(DbToken &token)
{
    const Lexer<char16_t> lx{Units(m_text), 0, m_text.size(), true};
    return lx.Next(m_pos, token) == Step::Token;
}

struct DbSqlScanner::State : ScanState<char16_t> {
};

DbSqlScanner::DbSqlScanner(const QString &script) : m_script(script), m_state(std::make_unique<State>()) {}

DbSqlScanner::~DbSqlScanner() = default;

bool DbSqlScanner::Next(DbStatementSpan &statement)
{
    State::Found f;
    if (m_state->Next(Units(m_script), 0, m_script.size(), true, f) != Step::Token)
        return false;
    statement.Start = f.Start;
    statement.Length = f.Length;
    statement.Line = f.Line;
    statement.LeadStart = f.Lead;
    statement.Text = m_script.mid(f.Start, f.Length);
    statement.Bytes.clear();
    return true;
}

QList<DbStatementSpan> DbSqlScanner::Split(const QString &script)
{
    QList<DbStatementSpan> out;
    DbSqlScanner scanner(script);
    DbStatementSpan s;
    while (scanner.Next(s))
        out.append(s);
    return out;
}

struct DbSqlStreamScanner::State : ScanState<char> {
};

DbSqlStreamScanner::DbSqlStreamScanner(QIODevice *device, qsizetype chunkSize)
    : m_device(device), m_chunkSize(std::max<qsizetype>(chunkSize, 16)), m_state(std::make_unique<State>())
{
}

DbSqlStreamScanner::~DbSqlStreamScanner() = default;

bool DbSqlStreamScanner::Next(DbStatementSpan &statement)
{
    State &st = *m_state;
    for (;;) {
        State::Found f;
        const Step step = st.Next(m_buffer.constData(), m_base, m_base + m_buffer.size(), m_atEnd, f);
        if (step == Step::Token) {
            statement.Start = f.Start;
            statement.Length = f.Length;
            statement.Line = f.Line;
            statement.LeadStart = f.Lead;
            statement.Bytes = m_buffer.mid(f.Start - m_base, f.Length);
            statement.Text = QString::fromUtf8(statement.Bytes);
            return true;
        }
        if (step == Step::End)
            return false;

        // What comes before the statement being read (or the next token) is done with; it is
        // dropped once it is half the buffer, so each byte moves a bounded number of times.
        const qsizetype keep = (st.Start >= 0 ? st.Start : st.Pos) - m_base;
        if (keep > 0 && keep >= m_buffer.size() / 2) {
            m_buffer.remove(0, keep);
            m_base += keep;
        }
        const qsizetype size = m_buffer.size();
        m_buffer.resize(size + m_chunkSize);
        const qint64 got = m_device->read(m_buffer.data() + size, m_chunkSize);
        if (got < 0)
            throw Exception(m_device->errorString());
        m_buffer.resize(size + got);
        if (got == 0)
            m_atEnd = true;
    }
}

QString DbStripComments(const QString &sql)
{
    QString out;
    out.reserve(sql.size());
    DbSqlLexer lexer(sql);
    DbToken token;
    while (lexer.Next(token)) {
        if (token.Kind == DbTokenKind::Comment)
            out += QLatin1Char(' ');
        else
            out += QStringView(sql).mid(token.Start, token.Length);
    }
    return out;
}
