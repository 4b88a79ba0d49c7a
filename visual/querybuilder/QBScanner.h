#pragma once

#include "platform/classes/EnumSet.h"
#include "visual/querybuilder/QBParserError.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>
#include <string>
#include <vector>

// The query builder's scanner: cuts the text of one SELECT statement into tokens for the parser and
// answers its questions about names (keyword or function, needs quotes, quoted part by part).
//
// Positions and columns count characters from 1. Quoted text is handed out as its value: the quote
// marks are read as tokens of their own that are never handed out, a doubled mark is one mark, and a
// dialect may decode escapes. Comments ("# ...", "-- ...", "/* ... */") are skipped like blanks; a
// comment that the server runs ("/*! ... */") is refused. A CR LF pair, a lone CR and a lone LF each end
// a line.

enum TQBTokenKind : quint8 {
    qtkKeyword,    // a word of Keywords
    qtkFunction,   // a word of Functions (a word may be both)
    qtkDelimiter,  // one delimiter character
    qtkInteger,    // digits only
    qtkFloat,      // digits, '.', digits
    qtkString,     // the value of a text in string quotes
    qtkQuote,      // a quote mark; never handed out
    qtkBlank,      // a blank or a comment; never handed out
    qtkLineBreak,  // CR LF, CR or LF; never handed out
    qtkEnd,        // the end of the text, or ";"
    qtkIdentifier, // a plain name, or the name between identifier quotes
    qtkArithmetic, // a token of ArithmeticOperators (besides its other kinds)
    qtkComparison, // one or two characters of "<=>"
    qtkBoolean,    // TrueLiteral or FalseLiteral
    qtkLiteral,    // an operand written as read: X'41', B'01', N'x', 1e5, 2.5E-3 (and dialect forms)
};
using TQBTokenKinds = TEnumSet<TQBTokenKind>;

// A word list kept sorted without regard to case and searched by halving; every change sorts again.
class TQBSortedList
{
public:
    int Count() const { return int(m_list.size()); }
    const QString &operator[](int index) const { return m_list.at(index); }
    const QStringList &List() const { return m_list; }
    void SetList(const QStringList &list);
    // Items by the class library's comma text.
    void SetCommaText(const QString &text);
    QString CommaText() const;
    void Add(const QString &s);
    void Clear();
    // Whether the list holds S in any letter case; Index receives its place (or where it would go).
    bool Find(const QString &S, int *Index = nullptr) const;

private:
    // Whether the list holds a plain ASCII word, from the upper-cased copy; nullopt when that copy
    // cannot answer (a word or an entry beyond ASCII, where case folding may join other letters).
    std::optional<bool> FindAscii(const QString &S) const;

    QStringList m_list;
    // The entries upper-cased in a hash table (open addressing: an index into m_upper plus one, 0
    // empty), made on the first lookup after a change: the scanner asks for every word of a
    // statement, which a search by folded comparisons makes slow.
    mutable std::vector<std::string> m_upper;
    mutable std::vector<qint32> m_slots;
    mutable bool m_upperMade = false;
    mutable bool m_allAscii = false;
};

// The character machinery: text, position, parenthesis depth and quote state; no token rules.
class TQBScanner
{
public:
    TQBScanner() = default;
    virtual ~TQBScanner() = default;
    TQBScanner(const TQBScanner &) = delete;
    TQBScanner &operator=(const TQBScanner &) = delete;

    // Character classes.
    virtual bool IsLetter(QChar c) const;    // ASCII letters and the letters of other scripts
    virtual bool IsDelimiter(QChar c) const; // .,/\;:(){}[]*+-<=>!~ and CR
    virtual bool IsDigit(QChar c) const;     // 0-9
    virtual bool IsQuote(QChar c) const;     // ' and "
    virtual bool IsBlank(QChar c) const;     // tab and space
    // The text of the next token; every field is left as it was.
    virtual void Peek(QString &S);
    virtual bool IsOpenBracket(QChar c) const;
    virtual bool IsCloseBracket(QChar c) const;
    virtual QChar CloseQuoteOf(QChar c) const;
    // Back to the start of the text.
    virtual void Reset();
    // Fills what a dialect's overrides supply; runs once, on first use (a constructor cannot reach
    // the overrides).
    virtual void Create() {}
    virtual void First(QString &S);
    // Reads the next significant token into S and Token.
    virtual void NextToken(QString &S) = 0;
    // Moves the position by Count characters (backwards when negative) with the quote state, depth and
    // line that the scan has there; a position inside a comment moves to its start (backwards) or past
    // its end (forwards).
    virtual void MoveBy(int Count);
    // A new statement: the first token is read at once.
    void SetText(const QString &Text);

    const QString &Text() const { return m_text; }
    int TextLength() const { return int(m_text.size()); }
    int Position() const { return m_s.Position; }
    const QString &Token() const { return m_s.Token; }
    int Depth() const { return m_s.Depth; }
    bool InQuote() const { return m_s.InQuote; }
    QChar QuoteChar() const { return m_s.QuoteChar; }

protected:
    // Whether c opens a quoted text.
    virtual bool IsQuoteMark(QChar c) const { return IsQuote(c); }
    // The position of the mark that closes the quote opened at Open; 0 when the text ends first.
    virtual int QuoteCloseAt(int Open) const;
    // The length of the comment that starts at Pos (0: none); Runs tells a comment the server runs.
    virtual int CommentAt(int /*Pos*/, bool * /*Runs*/) const { return 0; }
    // Whether a comment may start with c (CommentAt is asked only there).
    virtual bool MayStartComment(QChar /*c*/) const { return true; }
    // Whether c ends the statement where it stands outside quotes and comments; nothing after it is read.
    virtual bool EndsStatement(QChar /*c*/) const { return false; }

    // The character at a position from 1; a null character outside the text.
    QChar At(int Pos) const { return Pos >= 1 && Pos <= m_text.size() ? m_text.at(Pos - 1) : QChar(); }
    QStringView Slice(int From, int To) const; // From..To inclusive

    // A quoted text or comment as the text holds it, found when the text is set.
    enum TRegionKind : quint8 { rkQuote, rkComment, rkRunComment };
    struct TRegion {
        int Start = 0; // the opening mark or comment start
        int End = 0;   // the last character covered (the closing mark, or the text's last one)
        int Close = 0; // the closing mark of a quote, the end of a terminated comment; 0 when unterminated
        TRegionKind Kind = rkQuote;
    };
    const TRegion *RegionStartingAt(int Pos) const;
    const TRegion *RegionAround(int Pos) const; // Start < Pos <= End
    // The line (index into the line starts) that holds Pos.
    int LineIndexOf(int Pos) const;
    int LineStart(int Index) const { return m_lineStarts[size_t(Index)]; }
    int LineCount() const { return int(m_lineStarts.size()); }

    struct TScanState {
        QString Token;
        int Position = 1;
        int Depth = 0;
        bool InQuote = false;
        QChar QuoteChar;
        bool ContentRead = false; // the value of the open quote was handed out
        int Stop = 0;             // the last position that is read: the statement's end
    };
    TScanState m_s;

private:
    void FindRegions();
    QString m_text;
    std::vector<TRegion> m_regions;
    int m_statementEnd = 0; // the first character that ends the statement, else the text's length
    std::vector<int> m_lineStarts{1};
    mutable int m_lineHint = 0; // the line found last: reads move forwards, so it is mostly the answer
    std::vector<int> m_parenPos;   // brackets outside quotes and comments
    std::vector<int> m_parenDepth; // the depth after each of them
};

// The SQL tokenizer with the generic keyword, function and operator lists.
class TQBSQLScanner : public TQBScanner
{
public:
    TQBSQLScanner() = default;

    virtual bool IsArithmetic(const QString &S);
    virtual bool IsComparisonChar(QChar c) const; // < = >
    virtual bool IsIdentChar(QChar c) const;      // letters, digits (of any script) and _
    virtual bool IsIdentQuote(QChar c) const;     // "
    // Starts with a letter or _ and goes on with identifier characters.
    virtual bool IsIdentifier(const QString &S) const;
    virtual bool IsNumber(const QString &S) const;
    virtual bool IsBoolean(const QString &S);
    virtual bool IsKeyword(const QString &S);
    virtual bool IsFunction(const QString &S);
    // Whether the mark c closes the quote: S is the quoted text read so far as written (marks and
    // escapes undecoded), Next the character after c (a null character at the end).
    virtual bool IsQuoteEnd(QChar c, QStringView S, QChar Quote, QChar Next) const;
    virtual QChar IdentQuoteChar() const;
    virtual bool QuoteAliases() const;
    virtual bool QuoteIdentifiers() const { return m_quoteIdentifiers; }
    virtual QChar StringQuoteChar() const;
    // Whether a single name must stand in identifier quotes: it is not a plain identifier, or it is a
    // word of the keyword or function list or a reserved word of the server.
    virtual bool NeedsQuoting(const QString &S);
    virtual QString KeywordsText() const;
    virtual QString FunctionsText() const;
    virtual QString OperatorsText() const;
    // S without its identifier quotes, doubled marks undoubled; S when it is not one quoted name.
    virtual QString UnquoteName(const QString &S) const;
    // Whether S is one name in identifier quotes, every mark inside doubled.
    bool IsQuotedName(const QString &S) const;
    virtual void LoadKeywords();
    virtual void LoadFunctions();
    virtual void LoadOperators();
    virtual void InitBooleans();
    virtual QString NormalizeIdentifier(const QString &S, bool Quoted);
    // A possibly dotted name with each part that needs it in identifier quotes (parts already in
    // quotes stay as they are); TAB inside a part becomes a dot after quoting.
    virtual QString QuoteName(const QString &S);
    // Each dotted part unquoted and quoted again when it needs it.
    virtual QString NormalizeName(const QString &S);
    // The value of a quoted text as written between its marks.
    virtual QString DecodeQuoted(QStringView Raw, QChar Quote) const;
    // The string literal for a value: the inverse of DecodeQuoted for the string quote.
    virtual QString QuoteString(const QString &Value) const;
    // Whether a word directly followed by the quote mark Quote starts one literal (X'41').
    virtual bool IsLiteralIntroducer(const QString &S, QChar Quote) const;
    // Whether a plain word is a literal other than a number (1e5).
    virtual bool IsLiteralWord(const QString &S) const;

    void Peek(QString &S) override;
    void Reset() override;
    void Create() override;
    void NextToken(QString &S) override;
    void MoveBy(int Count) override;

    TQBTokenKinds Kind() const { return m_q.Kind; }
    TQBTokenKinds PeekKind() const { return m_peekKind; }
    TQBSortedList &Keywords();
    TQBSortedList &Functions();
    TQBSortedList &ArithmeticOperators();
    int LineNo() const { return m_q.LineNo; }
    int LinePos() const { return m_q.LinePos; }
    // The line and column where the current token's text begins (a quoted token: its first inner
    // character), for error messages.
    int TokenLineNo() const { return m_q.TokenLineNo; }
    int TokenLinePos() const { return m_q.TokenLinePos; }
    // Where the current token stands in the text as written (from 1, last character included): a
    // quoted token with its marks, a literal with its introducer.
    int TokenStart() const { return InQuote() ? m_q.TokenStart - 1 : m_q.TokenStart; }
    int TokenEnd() const { return InQuote() ? Position() : Position() - 1; }
    int BlanksBefore() const { return m_q.BlanksBefore; }
    bool EmptyQuoted() const { return m_q.EmptyQuoted; }
    void SetQuoteIdentifiers(bool Value) { m_quoteIdentifiers = Value; }
    const QString &TrueLiteral() const { return m_trueLiteral; }
    const QString &FalseLiteral() const { return m_falseLiteral; }

protected:
    bool IsQuoteMark(QChar c) const override { return IsQuote(c) || IsIdentQuote(c); }
    int QuoteCloseAt(int Open) const override;
    int CommentAt(int Pos, bool *Runs) const override;
    bool MayStartComment(QChar c) const override;
    bool EndsStatement(QChar c) const override { return c == QLatin1Char(';'); }
    // A name may start with this character.
    virtual bool IsIdentStart(QChar c) const;
    void EnsureCreated();

    QString m_trueLiteral;
    QString m_falseLiteral;

private:
    // Only these characters can start a quoted text or a comment: the others skip the search.
    bool MayStartRegion(QChar c) const
    {
        return c == QLatin1Char('#') || c == QLatin1Char('-') || c == QLatin1Char('/') || IsQuoteMark(c);
    }
    const TRegion *RegionAt(int Pos) const { return MayStartRegion(At(Pos)) ? RegionStartingAt(Pos) : nullptr; }
    TQBTokenKinds ReadToken(QString &S, int &TokenStart);
    TQBTokenKinds ReadWord(QString &S);
    bool IsWordEnd(int Pos) const;
    void SetLine(int Pos, int &LineNo, int &LinePos);

    struct TSQLState {
        TQBTokenKinds Kind;
        int LineNo = 1;
        int LinePos = 1;
        int TokenLineNo = 1;
        int TokenLinePos = 1;
        int TokenStart = 1;
        int BlanksBefore = 0;
        bool EmptyQuoted = false;
    };
    TSQLState m_q;
    TQBTokenKinds m_peekKind;
    TQBSortedList m_keywords;
    TQBSortedList m_functions;
    TQBSortedList m_operators;
    bool m_quoteIdentifiers = true;
    bool m_quoteAliases = false; // nothing sets it in this class
    bool m_created = false;
};
