#pragma once

#include "platform/Exception.h"

#include <QString>

typedef struct st_mysql MYSQL;

// A failure reported by the server or the client library, or a wrong use of the database layer.
// Message() is the server's own text; ErrorCode() is the server's or client library's number (0 for
// the layer's own errors) and SqlState() the five-character SQLSTATE (empty when there is none).
// A statement refused inside a script carries its 1-based position in StatementIndex().
class EDatabaseError : public Exception
{
public:
    explicit EDatabaseError(QString message, unsigned errorCode = 0, QString sqlState = QString())
        : Exception(std::move(message)), m_errorCode(errorCode), m_sqlState(std::move(sqlState))
    {
    }

    // The last error of a client handle.
    static EDatabaseError FromHandle(MYSQL *handle);

    unsigned ErrorCode() const { return m_errorCode; }
    const QString &SqlState() const { return m_sqlState; }
    int StatementIndex() const { return m_statementIndex; }
    void SetStatementIndex(int index) { m_statementIndex = index; }

private:
    unsigned m_errorCode = 0;
    QString m_sqlState;
    int m_statementIndex = 0;
};
