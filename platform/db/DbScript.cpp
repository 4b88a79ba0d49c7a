/*
 * Feeds a script's statements one at a time to a single query and lets callbacks watch or end the
 * run. Execute() picks the source (device first, then text, then file) and wraps it in a callable
 * that fills a span and returns false at the end. Run() pulls from that callable, so one loop
 * handles errors, stops and numbering for all three.
 */
#include "platform/db/DbScript.h"

#include "platform/db/DbQuery.h"

#include <QFile>

void DbScript::Execute()
{
    m_statements.clear();
    m_errorCount = 0;
    m_stopped = false;
    m_stoppedAfter = 0;
    if (m_device) {
        if (!m_session)
            throw EDatabaseError(QStringLiteral("The script has no session"));
        DbSqlStreamScanner scanner(m_device);
        Run([&](DbStatementSpan &s) { return scanner.Next(s); }, true);
        return;
    }
    if (m_scriptFile.isEmpty()) {
        // The split comes before the session check, so Statements() is filled even when the
        // missing session raises.
        m_statements = DbSqlScanner::Split(m_script);
        if (!m_session)
            throw EDatabaseError(QStringLiteral("The script has no session"));
        qsizetype i = 0;
        Run([&](DbStatementSpan &s) {
            if (i >= m_statements.size())
                return false;
            s = m_statements.at(i++);
            return true;
        }, false);
        return;
    }
    if (!m_session)
        throw EDatabaseError(QStringLiteral("The script has no session"));
    QFile file(m_scriptFile);
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(m_scriptFile, file.errorString()));
    DbSqlStreamScanner scanner(&file);
    Run([&](DbStatementSpan &s) { return scanner.Next(s); }, true);
}

void DbScript::Run(const std::function<bool(DbStatementSpan &)> &next, bool bytes)
{
    if (BeforeExecute)
        BeforeExecute(*this);
    try {
        DbQuery query(m_session);
        DbStatementSpan statement;
        for (int number = 1; next(statement); ++number) {
            // Tested after the next statement is fetched: a stop asked for before statement 3
            // gives StoppedAfter() 2, while a script that ends at 2 does not count as stopped.
            if (number > 1 && ShouldStop && ShouldStop()) {
                m_stopped = true;
                m_stoppedAfter = number - 1;
                break;
            }
            if (BeforeStatement)
                BeforeStatement(*this, statement, number);
            try {
                if (bytes)
                    query.ExecuteBytes(statement.Bytes, statement.Text);
                else
                    query.Execute(statement.Text);
            } catch (EDatabaseError &e) {
                // Counted before the rethrow, so ErrorCount() includes the error that ends a run
                // without a handler.
                ++m_errorCount;
                e.SetStatementIndex(number);
                bool stop = true;
                if (!OnError)
                    throw;
                OnError(*this, e, stop);
                if (stop) {
                    m_stopped = true;
                    // Skips AfterStatement for the refused statement and leaves StoppedAfter() at
                    // 0.
                    break;
                }
            }
            if (AfterStatement)
                AfterStatement(*this, statement, number);
        }
    } catch (EDatabaseError &) {
        // Also reached by an EDatabaseError raised in a callback inside the loop; other exception
        // types leave Stopped() unchanged.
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
