#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

#include <memory>

class QIODevice;

// Lexical reading of MySQL statement text: string literals in single or double quotes (backslash
// escapes and doubled quotes), names in backticks (doubled backticks), and the three comment forms
// "# ...", "-- ..." (two dashes and a blank or control character) and "/* ... */". A "/*! ... */" or
// "/*M! ... */" comment is text that the server runs, so it counts as statement text. Blanks are
// the ASCII ones (blank, tab, line breaks, vertical tab, form feed), as the server reads them.

enum class DbTokenKind {
    Blank,      // blanks, tabs, line breaks
    Comment,    // a comment the server ignores
    Executable, // a /*! ... */ comment the server runs
    String,     // '...' or "..."
    QuotedName, // `...`
    Word,       // letters, digits, "_", "$" and non-ASCII characters
    Symbol,     // any other single character
    Delimiter,  // the statement delimiter (only the statement scanners ask for it)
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

// One statement of a script: its text (without the delimiter, without the comments and blanks
// before it and the blanks after it), its 0-based start and length in the script, and the 1-based
// line on which it starts (a CR LF pair, a LF or a lone CR ends a line).
//
// LeadStart is where the statement's lead begins: the first character after the previous
// statement's delimiter (or the script's start, or a DELIMITER line) that is not a blank, tab or
// line feed; a carriage return or a comment before the statement stops it.
//
// A statement read from a file (DbSqlStreamScanner) carries its bytes as written in Bytes, and
// Start, Length and LeadStart count bytes of the file; its Text is those bytes read as UTF-8.
struct DbStatementSpan {
    QString Text;
    qsizetype Start = 0;
    qsizetype Length = 0;
    int Line = 1;
    qsizetype LeadStart = 0;
    QByteArray Bytes;
};

// Splits a script at every ";" outside literals, quoted names and comments. Text between two
// delimiters that holds only blanks and comments is no statement; a byte-order mark before a
// statement (at the start of the script, or where two files were joined) is skipped.
//
// The client's DELIMITER command is honoured: a statement whose first word is DELIMITER, followed
// by a blank and a text, sets the delimiter to the first word of that text (quotes around it
// dropped) up to the end of the line; the command itself is no statement. Until the next
// DELIMITER command statements end at the new delimiter, and a ";" is statement text.
class DbSqlScanner
{
public:
    explicit DbSqlScanner(const QString &script);
    ~DbSqlScanner();
    DbSqlScanner(const DbSqlScanner &) = delete;
    DbSqlScanner &operator=(const DbSqlScanner &) = delete;
    bool Next(DbStatementSpan &statement);
    static QList<DbStatementSpan> Split(const QString &script);

private:
    struct State;
    QString m_script;
    std::unique_ptr<State> m_state;
};

// The same splitting of a script read from a device (a file) in chunks as the statements are asked
// for, so that memory holds about one chunk and one statement whatever the size of the file.
// A device that fails to read makes Next() raise Exception with the device's error text.
class DbSqlStreamScanner
{
public:
    explicit DbSqlStreamScanner(QIODevice *device, qsizetype chunkSize = 1 << 20);
    ~DbSqlStreamScanner();
    DbSqlStreamScanner(const DbSqlStreamScanner &) = delete;
    DbSqlStreamScanner &operator=(const DbSqlStreamScanner &) = delete;
    bool Next(DbStatementSpan &statement);

private:
    struct State;
    QIODevice *m_device;
    qsizetype m_chunkSize;
    QByteArray m_buffer;
    qsizetype m_base = 0; // the device offset of m_buffer's first byte
    bool m_atEnd = false;
    std::unique_ptr<State> m_state;
};

// The text with every comment that the server ignores replaced by one blank.
QString DbStripComments(const QString &sql);
