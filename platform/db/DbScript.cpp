#include "platform/db/DbScript.h"

#include "platform/db/DbQuery.h"

void DbScript::Execute()
{
    m_statements = DbSqlScanner::Split(m_script);
    m_errorCount = 0;
    m_stopped = false;
    if (!m_session)
        throw EDatabaseError(QStringLiteral("The script has no session"));

    if (BeforeExecute)
        BeforeExecute(*this);
    try {
        DbQuery query(m_session);
        for (int i = 0; i < m_statements.size(); ++i) {
            const DbStatementSpan &statement = m_statements.at(i);
            const int number = i + 1;
            if (BeforeStatement)
                BeforeStatement(*this, statement, number);
            try {
                query.Execute(statement.Text);
            } catch (EDatabaseError &e) {
                ++m_errorCount;
                e.SetStatementIndex(number);
                bool stop = true;
                if (!OnError)
                    throw;
                OnError(*this, e, stop);
                if (stop) {
                    m_stopped = true;
                    break;
                }
            }
            if (AfterStatement)
                AfterStatement(*this, statement, number);
        }
    } catch (EDatabaseError &) {
        m_stopped = true;
        if (AfterExecute)
            AfterExecute(*this);
        throw;
    } catch (...) {
        if (AfterExecute)
            AfterExecute(*this);
        throw;
    }
    if (AfterExecute)
        AfterExecute(*this);
}
