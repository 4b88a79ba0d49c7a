/*
 * Turns a numeric error code, the failing token and its position into the message handed to the
 * Exception base, and keeps the same values in fields so a caller can read them without parsing
 * the text.
 */
#include "visual/querybuilder/QBParserError.h"

EQBParserError::EQBParserError(int Code, const QString &Token, int LineNo, int LinePos)
    : Exception(MessageText(Code, Token, LineNo, LinePos)), m_code(Code), m_lineNo(LineNo), m_linePos(LinePos),
      m_token(Token)
{
}

QString EQBParserError::MessageText(int Code, const QString &Token, int LineNo, int LinePos)
{
    switch (Code) {
    case 1:
        // One pass, so that a "%2" inside the token stays as it is.
        return QStringLiteral("Invalid token '%1' at position %2 of line %3.")
            .arg(Token, QString::number(LinePos), QString::number(LineNo));
    case 2:
        return QStringLiteral("Unexpected end of statement.");
    case 3:
        return QStringLiteral("Unterminated string.");
    case 4:
        return QStringLiteral("Field '%1' not found.").arg(Token);
    case 5:
        return QStringLiteral("Unterminated comment.");
    default:
        // The code fills the placeholder, so code 9 gives "Unknown error (#9).".
        return QStringLiteral("Unknown error (#%1).").arg(Code);
    }
}
