#include "model/MySQLLoading.h"

#include "model/MySQLDatabase.h"

TMyLoadScope::TMyLoadScope(TMyDatabase &db, bool ping) : m_db(db), m_outer(db.LoadDepth() == 0)
{
    m_db.EnterLoad();
    try {
        m_connection.emplace(m_db.Connection());
        m_session.emplace(m_db.Transaction());
        if (m_outer && ping && m_db.KeepAlive)
            m_db.CheckConnection();
    } catch (...) {
        m_session.reset();
        m_connection.reset();
        m_db.LeaveLoad();
        throw;
    }
}

TMyLoadScope::~TMyLoadScope()
{
    // A session this load opened ends its transaction by disconnecting.
    if (m_outer && !m_session->Opened()) {
        try {
            m_db.Transaction().Commit();
        } catch (...) {
            // A load that failed has reported its own error; one that worked lost nothing.
        }
    }
    m_session.reset();
    m_connection.reset();
    m_db.LeaveLoad();
}

DbSession &TMyLoadScope::Session() const
{
    return m_db.Transaction();
}

void RunAlterScript(TMyDatabase *db, const QString &script)
{
    if (db && !script.trimmed().isEmpty())
        db->ExecScript(script);
}
