#pragma once

#include "sql/MySQLParser.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class DbSession;
class DbScript;
class EDatabaseError;
class QSaveFile;
struct DbStatementSpan;

// The texts of the SQL Script window by key with their built-in defaults; a localizer given to the
// engine may replace them.
using TScriptLocalizer = std::function<QString(const QString &key, const QString &defaultText)>;

// A node of the statement explorer: the six groups, under them the names (or statement texts), under
// a name the verb leaves. Statement points into the engine's Parser and is valid until the next parse.
struct TScriptExplorerNode {
    QString Caption;
    int ImageIndex = -1;
    TMyStatement *Statement = nullptr;
    std::vector<TScriptExplorerNode> Children;
};

// One failing statement of a run: its number in the batch (from 1), the server's message, and the
// statement's place in the editor's script, when the batch is the editor's script.
struct TScriptMessage {
    int StatementNumber = 0;
    QString Message;
    std::optional<TMyStatement> Position;
};

// The working half of the SQL Script window, without widgets: the parse step and the statement
// explorer, and the batch run with its progress texts, result log, optional result file and
// messages. The window shows what the events hand it.
class TSQLScriptEngine
{
public:
    enum Group { grDatabase, grTables, grUDFs, grIndices, grMiscellaneous, grUnknown, GroupCount };
    static constexpr int kStatementImage = 18;

    TSQLScriptEngine();
    ~TSQLScriptEngine();

    // What the window supplies.
    TScriptLocalizer Localize;
    std::function<QString()> EditorText;
    // The bare-server session (the window's own connection when no database is chosen): it is
    // disconnected after each batch.
    DbSession *BareSession = nullptr;
    // Parsing is on (the explorer button is down).
    bool ParsingEnabled = true;
    // The result log is on.
    bool ResultLogEnabled = false;
    // sqlsAbortOnError of the SQLScriptOptions setting: a failing statement ends the batch.
    bool AbortOnError = false;
    // Asked before each statement after the first: true (the user's Stop) ends the batch there,
    // which the status text, the result log and a message then say.
    std::function<bool()> ShouldStop;

    // What the window shows.
    std::function<void(const QString &)> OnStatus;
    std::function<void()> OnExplorerChanged;
    std::function<void()> OnResultLogCleared;
    // Lines for the result log (one or more, separated by "\n"; an empty text is one empty line).
    std::function<void(const QString &)> OnResultLog;
    std::function<void(const TScriptMessage &)> OnMessage;
    // The batch stops at a failing statement: the error box with its message.
    std::function<void(const QString &)> OnErrorBox;
    // After each statement: the window repaints.
    std::function<void()> OnRepaint;
    // The batch has ended (its status text is shown): the window beeps.
    std::function<void()> OnBatchDone;

    // Run state.
    TMyParser Parser;
    bool Parsed = false;
    bool ForceParse = false;
    int RunIndex = -1;
    bool SaveResults = false;

    // An edit of the script: the statement list no longer matches it.
    void ScriptChanged() { Parsed = false; }
    // The parse step (the re-parse timer's event, also called for an immediate parse).
    void TimerTimer();
    void BuildScriptExplorer();
    const std::vector<TScriptExplorerNode> &Explorer() const { return m_explorer; }

    const std::vector<TScriptMessage> &Messages() const { return m_messages; }
    void ClearMessages() { m_messages.clear(); }

    // Execute: the script text as the batch. Connects the session when needed (false: its login
    // prompt was cancelled); a failing connection or batch raises.
    bool ExecuteScript(DbSession &session, const QString &script);
    // Execute Script from File: the file's statements as the batch, read as the run goes; with a
    // result file (and the result log on) the log is also written there. Progress texts and messages
    // come from the file's own statements. A result file that cannot be created raises
    // EFCreateError before the batch starts.
    bool ExecuteScriptFile(DbSession &session, const QString &fileName, const QString &resultFile = QString());

    QString Text(const char *key, const char *defaultText) const;
    // The status text before a statement of the given kind and names (no statement: a query).
    QString ProgressText(const TMyStatement *statement) const;
    // "... (%d/%d)" or "... (%d)".
    static QString ProgressSuffix(int runIndex, int count);
    static QString JoinObjectNames(const QStringList &names, bool quote);
    static QString TwoDigits(int value);
    // "! (mm:ss.zzz)" or "! (h:mm:ss.zzz)".
    static QString TimeText(qint64 milliseconds);
    // The verb of a leaf ("Create ", "Insert into "...), empty for kinds without one.
    static QString Verb(TStatementKind kind);
    // The statement text on one line.
    static QString DisplayText(const QString &text);

private:
    bool RunScript(DbSession &session, DbScript &batch, bool fromFile);
    void BeforeBatch();
    void BeforeStatement(const DbStatementSpan &statement, bool fromFile);
    void AfterStatement();
    void StatementFailed(const EDatabaseError &error, bool fromFile, bool &stop);
    void AfterBatch(const DbScript &batch, bool fromFile);
    // A message about the statement at Index (from 0) of the run.
    void AddMessage(int Index, const QString &Text, bool fromFile);
    void Status(const QString &text);
    void Log(const QString &lines);

    std::vector<TScriptExplorerNode> m_explorer;
    std::vector<TScriptMessage> m_messages;
    QElapsedTimer m_ticks;
    std::unique_ptr<QSaveFile> m_resultFile;
    TMyStatement m_fileStatement; // the statement of a file run being run
};
