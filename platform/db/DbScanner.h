#pragma once

#include <QList>
#include <QString>
#include <QStringView>

// Lexical reading of MySQL statement text: string literals in single or double quotes (backslash
// escapes and doubled quotes), names in backticks (doubled backticks), and the three comment forms
// "# ...", "-- ..." (two dashes and a blank or control character) and "/* ... */". A "/*! ... */" or
// "/*M! ... */" comment is text that the server runs, so it counts as statement text.

enum class DbTokenKind {
    Blank,      // blanks, tabs, line breaks
    Comment,    // a comment the server ignores
    Executable, // a /*! ... */ comment the server runs
    String,     // '...' or "..."
    QuotedName, // `...`
    Word,       // letters, digits, "_", "$" and non-ASCII characters
    Symbol,     // any other single character
};

struct DbToken {
    DbTokenKind Kind = DbTokenKind::Blank;
    qsizetype Start = 0;
    qsizetype Length = 0;
};

// The comment that starts at index from (0-based) of the text: its length, 0 when none starts there.
// Kind receives Comment or Executable. "#" and "-- " comments end before the line break; an
// unterminated "/*" comment runs to the end of the text.
qsizetype DbCommentAt(QStringView text, qsizetype from, DbTokenKind *kind = nullptr);

class DbSqlLexer
{
public:
    explicit DbSqlLexer(const QString &text) : m_text(text) {}
    // The next token; false at the end of the text. An unterminated literal or comment runs to the end.
    bool Next(DbToken &token);
    qsizetype Position() const { return m_pos; }

private:
    const QString &m_text;
    qsizetype m_pos = 0;
};

// One statement of a script: its text (without the ";", without the comments and blanks before it
// and the blanks after it), its 0-based start and length in the script, and the 1-based line on which
// it starts (a CR LF pair, a LF or a lone CR ends a line).
struct DbStatementSpan {
    QString Text;
    qsizetype Start = 0;
    qsizetype Length = 0;
    int Line = 1;
};

// Splits a script at every ";" outside literals, quoted names and comments. Text between two ";"
// that holds only blanks and comments is no statement.
class DbSqlScanner
{
public:
    explicit DbSqlScanner(const QString &script) : m_script(script), m_lexer(m_script) {}
    DbSqlScanner(const DbSqlScanner &) = delete;
    DbSqlScanner &operator=(const DbSqlScanner &) = delete;
    bool Next(DbStatementSpan &statement);
    static QList<DbStatementSpan> Split(const QString &script);

private:
    void CountLines(const DbToken &token);
    QString m_script;
    DbSqlLexer m_lexer;
    int m_line = 1;
    bool m_afterCR = false;
};

// The text with every comment that the server ignores replaced by one blank.
QString DbStripComments(const QString &sql);
