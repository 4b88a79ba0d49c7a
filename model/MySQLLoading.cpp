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
    // A session this load opened ends its transaction by disconnecting. A transaction that holds
    // changes (rows a data view on the shared session posted) is the user's to end: the load's
    // metadata locks stay with it until then.
    if (m_outer && !m_session->Opened() && !m_db.Transaction().HasUncommittedChanges()) {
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

qint64 ListingInteger(const QString &text)
{
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    return ok ? v : 0;
}

QString ChildAlterSQL(const TModifyList &log, const std::function<QString()> &add,
                      const std::function<QString(const QString &)> &drop,
                      const std::function<QString(const QString &)> &replace)
{
    bool replaced = false;
    QStringList out;
    for (int i = 0; i < log.Count(); ++i) {
        const TModifyItem &entry = log.Items(i);
        switch (entry.Kind) {
        case mkCreated:
            out << add();
            break;
        case mkDropped:
            out << drop(entry.Text);
            break;
        case mkRenamed:
        case mkChanged:
            if (!replaced)
                out << replace(entry.Text);
            replaced = true;
            break;
        case mkPendingSQL:
            out << entry.Text;
            break;
        default:
            break;
        }
    }
    out.removeAll(QString());
    return out.join(QStringLiteral("\r\n"));
}
