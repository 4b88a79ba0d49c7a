#pragma once

#include "platform/db/DbError.h"
#include "platform/db/DbScanner.h"

#include <QList>
#include <QString>
#include <functional>

class DbSession;
class QIODevice;

// Runs a script statement by statement on a connected session. The script is split by
// DbSqlScanner, so a ";" inside a literal, a quoted name or a comment never splits. Statements are
// numbered from 1.
//
// The script is a text (SetScript), or a file (SetScriptFile) read in chunks while it runs, so that
// memory does not grow with the file; a file's statements go to the server as the bytes written in
// it (in whatever character set the file uses, as the command-line client sends them), and are not
// kept in Statements(). A file that cannot be opened raises EFOpenError before the run starts. An
// open device (SetScriptDevice, not owned) is read like a file from where it stands.
//
// A refused statement stops the run: without an OnError handler Execute() raises EDatabaseError with
// the server's text and the statement's number in StatementIndex(); with one, the handler gets the
// error and decides through Stop (true when called) whether the run ends, and Execute() returns
// normally (Stopped() and ErrorCount() tell what happened). AfterExecute runs in every case.
class DbScript
{
public:
    explicit DbScript(DbSession *session = nullptr) : m_session(session) {}

    DbSession *Session() const { return m_session; }
    void SetSession(DbSession *session) { m_session = session; }
    const QString &Script() const { return m_script; }
    void SetScript(const QString &script)
    {
        m_script = script;
        m_scriptFile.clear();
        m_device = nullptr;
    }
    const QString &ScriptFile() const { return m_scriptFile; }
    void SetScriptFile(const QString &fileName)
    {
        m_scriptFile = fileName;
        m_script.clear();
        m_device = nullptr;
    }
    QIODevice *ScriptDevice() const { return m_device; }
    void SetScriptDevice(QIODevice *device)
    {
        m_device = device;
        m_script.clear();
        m_scriptFile.clear();
    }

    std::function<void(DbScript &)> BeforeExecute;
    std::function<void(DbScript &, const DbStatementSpan &statement, int number)> BeforeStatement;
    // After each statement that ran, also a refused one when the run goes on.
    std::function<void(DbScript &, const DbStatementSpan &statement, int number)> AfterStatement;
    std::function<void(DbScript &, const EDatabaseError &error, bool &stop)> OnError;
    std::function<void(DbScript &)> AfterExecute;
    // Asked before each statement after the first: true ends the run there (the statement that
    // ran last is StoppedAfter()).
    std::function<bool()> ShouldStop;

    void Execute();

    // Of the last run (of a text script: a file's statements are not kept).
    const QList<DbStatementSpan> &Statements() const { return m_statements; }
    int ErrorCount() const { return m_errorCount; }
    bool Stopped() const { return m_stopped; }
    // The number of the statement after which ShouldStop ended the run; 0 when it did not.
    int StoppedAfter() const { return m_stoppedAfter; }

private:
    void Run(const std::function<bool(DbStatementSpan &)> &next, bool bytes);

    DbSession *m_session;
    QString m_script;
    QString m_scriptFile;
    QIODevice *m_device = nullptr;
    QList<DbStatementSpan> m_statements;
    int m_errorCount = 0;
    bool m_stopped = false;
    int m_stoppedAfter = 0;
};
