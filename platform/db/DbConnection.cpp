/*
 * Opens and closes a connection's own session and keeps the list of sessions bound to it. Connect
 * runs the BeforeConnect hook, an optional login question and then m_main's Open; Disconnect goes
 * the other way, other sessions first. m_sessions holds plain pointers that enter and leave
 * through Attach and Detach, so loops that call into sessions work on a copy of it.
 */
#include "platform/db/DbConnection.h"

#include "platform/db/DbSession.h"

#include <algorithm>

namespace {
DbConnection::LoginPromptHandler &DefaultPrompt()
{
    static DbConnection::LoginPromptHandler handler;
    return handler;
}
} // namespace

DbConnection::DbConnection() : m_main(std::make_unique<DbSession>(nullptr))
{
    // Set before SetConnection, so that the session is already marked as the connection's own when
    // it is bound.
    m_main->m_isMain = true;
    m_main->SetConnection(this);
}

DbConnection::~DbConnection()
{
    Disconnect();
    // Unbind the sessions that others own; the own session goes with m_main.
    const std::vector<DbSession *> sessions = m_sessions;
    for (DbSession *s : sessions)
        if (s != m_main.get())
            s->SetConnection(nullptr);
}

void DbConnection::SetClientFlag(DbClientFlag flag, bool on)
{
    if (on)
        m_clientFlags |= flag;
    else
        m_clientFlags &= ~unsigned(flag);
}

QString DbConnection::EffectiveCharset() const
{
    const QString cs = m_clientCharset.trimmed();
    return cs.isEmpty() ? QStringLiteral("utf8mb4") : cs;
}

void DbConnection::SetDefaultLoginPrompt(LoginPromptHandler handler)
{
    DefaultPrompt() = std::move(handler);
}

bool DbConnection::Connect()
{
    if (m_connected)
        return true;
    if (BeforeConnect)
        BeforeConnect(*this);
    try {
        if (m_loginPrompt) {
            const LoginPromptHandler &prompt = OnLoginPrompt ? OnLoginPrompt : DefaultPrompt();
            if (prompt) {
                QString login = m_login, password = m_password;
                if (!prompt(*this, login, password)) {
                    if (AfterDisconnect)
                        AfterDisconnect(*this);
                    return false;
                }
                // Kept even when the Open below fails, so the next prompt starts from the values
                // typed last.
                m_login = login;
                m_password = password;
            }
        }
        m_main->Open();
    } catch (...) {
        if (AfterDisconnect)
            AfterDisconnect(*this);
        throw;
    }
    m_connected = true;
    return true;
}

void DbConnection::Disconnect()
{
    if (!m_connected)
        return;
    const std::vector<DbSession *> sessions = m_sessions;
    for (DbSession *s : sessions)
        if (s != m_main.get())
            s->Disconnect();
    // The own handle closes after the others, and m_connected drops before AfterDisconnect, so the
    // hook sees a connection that is already down.
    m_main->Close();
    m_connected = false;
    if (AfterDisconnect)
        AfterDisconnect(*this);
}

std::vector<DbSession *> DbConnection::LostSessions()
{
    std::vector<DbSession *> lost;
    const std::vector<DbSession *> sessions = m_sessions;
    for (DbSession *s : sessions) {
        // A session whose rows are still coming is answering: asking it would read them all first.
        if (!s->Connected() || (!s->Lost() && s->Streaming()))
            continue;
        // A session already known lost is reported without another ping.
        if (!s->Lost()) {
            try {
                s->Ping();
            } catch (const EDatabaseError &) {
                // A failure that shows the connection gone marks the session lost.
            }
        }
        if (s->Lost())
            lost.push_back(s);
    }
    return lost;
}

// Binding a session twice leaves one entry, so Disconnect and LostSessions handle it once.
void DbConnection::Attach(DbSession *session)
{
    if (std::find(m_sessions.begin(), m_sessions.end(), session) == m_sessions.end())
        m_sessions.push_back(session);
}

void DbConnection::Detach(DbSession *session)
{
    m_sessions.erase(std::remove(m_sessions.begin(), m_sessions.end(), session), m_sessions.end());
}
