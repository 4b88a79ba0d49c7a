#pragma once

#include "platform/db/DbConnection.h"
#include "platform/db/DbError.h"
#include "platform/db/DbSession.h"

// "Connect for the call": a connection or session that is not connected is connected for the
// length of a scope and disconnected again when the scope ends, also by an exception. One that was
// connected already is left as it is.
class TConnectScope
{
public:
    // A cancelled login prompt raises EDatabaseError: the call cannot run without the server.
    explicit TConnectScope(DbConnection &connection)
    {
        if (connection.Connected())
            return;
        if (!connection.Connect())
            throw EDatabaseError(QStringLiteral("The login was cancelled"));
        m_connection = &connection;
    }
    explicit TConnectScope(DbSession &session)
    {
        if (session.Connected())
            return;
        if (!session.Connect())
            throw EDatabaseError(QStringLiteral("The login was cancelled"));
        m_session = &session;
    }
    ~TConnectScope()
    {
        if (m_session)
            m_session->Disconnect();
        if (m_connection)
            m_connection->Disconnect();
    }
    TConnectScope(const TConnectScope &) = delete;
    TConnectScope &operator=(const TConnectScope &) = delete;

    // Whether this scope made the connection.
    bool Opened() const { return m_connection || m_session; }

private:
    DbConnection *m_connection = nullptr;
    DbSession *m_session = nullptr;
};

// Asks the server to answer before a loader's statements; a failure is left to those statements,
// which then fail on their own.
inline void PingQuietly(DbSession &session)
{
    try {
        session.Ping();
    } catch (const EDatabaseError &) {
    }
}
