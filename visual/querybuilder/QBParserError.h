#pragma once

#include "platform/Exception.h"

#include <QString>
#include <functional>

class TPersistent;

// A statement the query builder cannot read: the code, the failing token and where it begins
// (line and column from 1).
//   1 "Invalid token '%s' at position %d of line %d."   2 "Unexpected end of statement."
//   3 "Unterminated string."                             4 "Field '%s' not found."
//   5 "Unterminated comment."                            other "Unknown error (#%d)."
class EQBParserError : public Exception
{
public:
    EQBParserError(int Code, const QString &Token, int LineNo, int LinePos);

    int ErrorCode() const { return m_code; }
    int LineNo() const { return m_lineNo; }
    int LinePos() const { return m_linePos; }
    const QString &Token() const { return m_token; }

    static QString MessageText(int Code, const QString &Token, int LineNo, int LinePos);

private:
    int m_code;
    int m_lineNo;
    int m_linePos;
    QString m_token;
};

// How a parser reports an error when a handler is set instead of raising it.
using TQBParserErrorEvent = std::function<void(TPersistent *Sender, const QString &ErrorMsg, const QString &Token,
                                               int LineNo, int LinePos)>;
