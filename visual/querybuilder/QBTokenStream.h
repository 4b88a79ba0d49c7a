#pragma once

#include "visual/querybuilder/QBScanner.h"

#include <deque>

// One token as the parser sees it: its value, kinds and place. The end of the statement has no text.
struct TQBToken {
    QString Text;
    TQBTokenKinds Kind;
    int LineNo = 1;
    int LinePos = 1;
    int Start = 0; // the written text, from 1, last character included
    int End = 0;
    int Blanks = 0; // blanks, line breaks and comments before it
    int Depth = 0;  // brackets open after it
    bool Quoted = false;
    bool EndsWithSemicolon = false;

    bool IsEnd() const { return Kind.contains(qtkEnd); }
    bool Has(TQBTokenKind K) const { return Kind.contains(K); }
    // A word outside quotes, compared without regard to case.
    bool IsWord(const char *Word) const
    {
        // Lengths first: most tokens are checked against many words.
        const QLatin1String word(Word);
        return !Quoted && Text.size() == word.size() && !IsEnd() && Text.compare(word, Qt::CaseInsensitive) == 0;
    }
    bool IsDelimiter(char C) const
    {
        return !Quoted && Kind.contains(qtkDelimiter) && Text.size() == 1 && Text.at(0) == QLatin1Char(C);
    }
    // A word of the keyword list outside quotes.
    bool IsKeyword() const { return !Quoted && Kind.contains(qtkKeyword); }
    // A keyword that is no function name.
    bool IsPureKeyword() const { return IsKeyword() && !Kind.contains(qtkFunction); }
    bool IsFunctionWord() const { return !Quoted && Kind.contains(qtkFunction); }
};

// The scanner's tokens with a look-ahead of any length: the parser reads forwards only, so the
// statement is scanned once.
class TQBTokenStream
{
public:
    explicit TQBTokenStream(TQBSQLScanner *Scanner) : m_scanner(Scanner)
    {
        CheckQuote();
        m_cur = Capture();
    }

    const TQBToken &Cur() const { return m_cur; }
    void Next()
    {
        if (m_cur.IsEnd())
            return;
        if (m_ahead.empty()) {
            Read();
            m_cur = Capture();
        } else {
            m_cur = std::move(m_ahead.front());
            m_ahead.pop_front();
        }
    }
    // The token N places after the current one (the end repeats).
    const TQBToken &Peek(size_t N = 1)
    {
        while (m_ahead.size() < N) {
            const TQBToken &last = m_ahead.empty() ? m_cur : m_ahead.back();
            if (last.IsEnd())
                return last;
            Read();
            m_ahead.push_back(Capture());
        }
        return m_ahead[N - 1];
    }
    // The text as written between two places (from 1, both included).
    QString Written(int From, int To) const { return m_scanner->Text().mid(From - 1, To - From + 1); }
    TQBSQLScanner *Scanner() const { return m_scanner; }

private:
    void Read()
    {
        QString s;
        m_scanner->NextToken(s);
        CheckQuote();
    }
    // A quoted text that never closes is read on, so that the scanner reports it.
    void CheckQuote()
    {
        if (m_scanner->InQuote() && !m_scanner->Kind().contains(qtkString) && !m_scanner->Kind().contains(qtkIdentifier)) {
            QString s;
            m_scanner->NextToken(s);
        }
    }
    TQBToken Capture() const
    {
        TQBToken t;
        t.Kind = m_scanner->Kind();
        t.LineNo = m_scanner->TokenLineNo();
        t.LinePos = m_scanner->TokenLinePos();
        t.Blanks = m_scanner->BlanksBefore();
        t.Depth = m_scanner->Depth();
        t.Quoted = m_scanner->InQuote();
        if (t.IsEnd()) {
            t.EndsWithSemicolon = m_scanner->Token() == QLatin1String(";");
            t.Start = t.End = m_scanner->Position() - (t.EndsWithSemicolon ? 1 : 0);
        } else {
            t.Text = m_scanner->Token();
            t.Start = m_scanner->TokenStart();
            t.End = m_scanner->TokenEnd();
        }
        return t;
    }

    TQBSQLScanner *m_scanner;
    TQBToken m_cur;
    std::deque<TQBToken> m_ahead;
};
