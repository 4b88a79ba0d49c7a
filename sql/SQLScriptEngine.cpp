/*
 * Runs SQL scripts on a session and keeps a grouped tree of the parsed statements, reporting
 * through callbacks. ExecuteScript and ExecuteScriptFile prepare a DbScript for RunScript, which
 * connects, refreshes the parse and ties the batch's events to the handlers from BeforeBatch to
 * AfterBatch. RunIndex is the state those handlers share; in an editor run it also indexes Parser,
 * so batch and parser must split the script alike. The tree points into Parser, so TimerTimer
 * rebuilds it after each parse.
 */
#include "sql/SQLScriptEngine.h"

#include "platform/Exception.h"
#include "platform/db/DbMonitor.h"
#include "platform/db/DbScript.h"
#include "platform/db/DbSession.h"

#include <QSaveFile>

#include <algorithm>

namespace {

struct GroupInfo {
    const char *Key;
    const char *Default;
    int Image;
};

// Indexed by the Group enum, so the rows must stay in its order. The image serves the group node
// and the name nodes under it.
const GroupInfo kGroups[TSQLScriptEngine::GroupCount] = {
    {"sDatabase", "Database", 0},   {"sTables", "Tables", 2},
    {"sUDFs", "UDFs", 3},           {"sIndices", "Indices", 5},
    {"sMiscellaneous", "Miscellaneous", 9}, {"sUnknown", "Unknown", 19},
};

// How much of a file's statement is read for its progress text.
constexpr qsizetype kClassifiedLength = 65536;

// The first "%s" of a text replaced by the argument.
QString FillText(QString text, const QString &argument)
{
    // Only the first marker is filled, and a "%s" inside the argument stays as it is. A text
    // without the marker comes back unchanged, without the argument.
    const qsizetype at = text.indexOf(QLatin1String("%s"));
    if (at >= 0)
        text.replace(at, 2, argument);
    return text;
}

// The lines of a statement for the log: CR LF and lone CR become "\n".
QString LogLines(const QString &text)
{
    if (!text.contains(QLatin1Char('\r')))
        return text;
    QString out = text;
    // The pairs go first: replacing lone CRs first would turn each CR LF into two line breaks.
    out.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return out;
}

} // namespace

TSQLScriptEngine::TSQLScriptEngine() = default;

// Defined here because the header only declares QSaveFile, and destroying the unique_ptr member
// needs the complete type.
TSQLScriptEngine::~TSQLScriptEngine() = default;

QString TSQLScriptEngine::Text(const char *key, const char *defaultText) const
{
    const QString def = QString::fromUtf8(defaultText);
    // The default goes along with the key, so a localizer can hand it back for a key it has no
    // text for.
    return Localize ? Localize(QString::fromLatin1(key), def) : def;
}

void TSQLScriptEngine::Status(const QString &text)
{
    if (OnStatus)
        OnStatus(text);
}

void TSQLScriptEngine::TimerTimer()
{
    // Nothing to do while the statement list matches the script; ForceParse overrides this.
    if (Parsed && !ForceParse)
        return;
    Status(Text("sParsingScript", "Parsing script..."));
    // With parsing off and not forced, the parser keeps its former statements and Parsed stays
    // false, so the next call comes through here again. The explorer is rebuilt either way.
    if (ParsingEnabled || ForceParse) {
        Parser.Parse(EditorText ? EditorText() : QString());
        Parsed = true;
    }
    BuildScriptExplorer();
    Status(QString());
}

// The trailing space lets the object names follow directly. An empty verb tells
// BuildScriptExplorer to make no leaf for the statement.
QString TSQLScriptEngine::Verb(TStatementKind kind)
{
    switch (kind) {
    case skCreateDatabase:
    case skCreateTable:
    case skCreateIndex:
        return QStringLiteral("Create ");
    case skAlterTable:
        return QStringLiteral("Alter ");
    case skDropDatabase:
    case skDropTable:
    case skDropIndex:
        return QStringLiteral("Drop ");
    case skUse:
        return QStringLiteral("Use ");
    case skInsert:
        return QStringLiteral("Insert into ");
    case skUpdate:
        return QStringLiteral("Update ");
    case skSelect:
        return QStringLiteral("Select from ");
    case skDelete:
        return QStringLiteral("Delete from ");
    case skLoadData:
        return QStringLiteral("Load Data into ");
    case skAnalyzeTable:
        return QStringLiteral("Analyze ");
    case skCheckTable:
        return QStringLiteral("Check ");
    case skOptimizeTable:
        return QStringLiteral("Optimize ");
    case skRepairTable:
        return QStringLiteral("Repair ");
    case skBackupTable:
        return QStringLiteral("Backup ");
    case skRestoreTable:
        return QStringLiteral("Restore ");
    default:
        return QString();
    }
}

QString TSQLScriptEngine::DisplayText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    bool control = false;
    // A run of control characters becomes one space, while real spaces are all kept: "SELECT 1",
    // CR, LF, tab, "FROM t" gives "SELECT 1 FROM t".
    for (const QChar c : text) {
        if (c.unicode() < ' ') {
            if (!control)
                out += QLatin1Char(' ');
            control = true;
            continue;
        }
        control = false;
        out += c;
    }
    return out;
}

void TSQLScriptEngine::BuildScriptExplorer()
{
    struct Entry {
        QString Caption;
        TMyStatement *Statement;
    };
    std::vector<Entry> lists[GroupCount];
    for (const auto &owned : Parser.Statements()) {
        TMyStatement *s = owned.get();
        // A statement with object names is filed once under each name, in the group of its meta
        // class. One without names is filed by its own text, under Miscellaneous when its kind is
        // known and under Unknown when it is skOther.
        if (!s->ObjectNames.isEmpty()) {
            int group = -1;
            switch (s->GetMetaClass()) {
            case TMetaClass::Database:
                group = grDatabase;
                break;
            case TMetaClass::Table:
                group = grTables;
                break;
            case TMetaClass::UDF:
                group = grUDFs;
                break;
            case TMetaClass::Index:
                group = grIndices;
                break;
            case TMetaClass::None:
                break;
            }
            // The group is still -1 for a statement that has names but no meta class; it gets no
            // node.
            if (group >= 0)
                for (const QString &name : s->ObjectNames)
                    lists[group].push_back({name, s});
        } else {
            lists[s->Kind != skOther ? grMiscellaneous : grUnknown].push_back({DisplayText(s->Text()), s});
        }
    }

    m_explorer.clear();
    m_explorer.reserve(GroupCount);
    for (int g = 0; g < GroupCount; ++g) {
        // Sorted without regard to case; equal captions keep the script's order.
        std::vector<Entry> &list = lists[g];
        std::stable_sort(list.begin(), list.end(), [](const Entry &a, const Entry &b) {
            return QString::compare(a.Caption, b.Caption, Qt::CaseInsensitive) < 0;
        });
        TScriptExplorerNode group{Text(kGroups[g].Key, kGroups[g].Default), kGroups[g].Image, nullptr, {}};
        for (size_t i = 0; i < list.size(); ++i) {
            const Entry &e = list[i];
            // This comparison heeds case although the sort does not, so "Users" and "users" stand
            // side by side as two nodes.
            if (i == 0 || e.Caption != list[i - 1].Caption)
                group.Children.push_back({e.Caption, kGroups[g].Image, nullptr, {}});
            TScriptExplorerNode &name = group.Children.back();
            const QString verb = Verb(e.Statement->Kind);
            // Without a verb there is no leaf, so the name node itself carries the statement and
            // takes the statement image.
            if (verb.isEmpty()) {
                name.Statement = e.Statement;
                name.ImageIndex = kStatementImage;
            } else {
                // The leaf lists all names of the statement: DROP TABLE a, b shows as "Drop a, b"
                // both under a and under b.
                name.Children.push_back(
                    {verb + JoinObjectNames(e.Statement->ObjectNames, false), kStatementImage, e.Statement, {}});
            }
        }
        // Empty groups are added too, so a group's place in the tree equals its enum value.
        m_explorer.push_back(std::move(group));
    }
    if (OnExplorerChanged)
        OnExplorerChanged();
}

QString TSQLScriptEngine::JoinObjectNames(const QStringList &names, bool quote)
{
    QString out;
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (i)
            out += QLatin1String(", ");
        const QString &name = names.at(i);
        // A blank name is left bare, since quoting it would show a pair of backticks around
        // nothing.
        if (quote && !name.trimmed().isEmpty())
            out += QLatin1Char('`') + name + QLatin1Char('`');
        else
            out += name;
    }
    return out;
}

QString TSQLScriptEngine::TwoDigits(int value)
{
    return value >= 0 && value < 10 ? QStringLiteral("0%1").arg(value) : QString::number(value);
}

QString TSQLScriptEngine::TimeText(qint64 ms)
{
    // 3725042 ms gives 1 hour, 2 minutes, 5 seconds and 42 ms, shown as "! (1:02:05.042)"; 5042 ms
    // has no hours and gives "! (00:05.042)". The exclamation mark ends the text before it, as in
    // "Done! (00:05.042)".
    const qint64 hours = ms / 3600000;
    const int minutes = int((ms % 3600000) / 60000), seconds = int((ms % 60000) / 1000), millis = int(ms % 1000);
    const QString rest = QStringLiteral("%1:%2.%3").arg(TwoDigits(minutes), TwoDigits(seconds)).arg(millis, 3, 10, QLatin1Char('0'));
    return hours ? QStringLiteral("! (%1:%2)").arg(hours).arg(rest) : QStringLiteral("! (%1)").arg(rest);
}

QString TSQLScriptEngine::ProgressSuffix(int runIndex, int count)
{
    // The total appears only while the index lies below it: index 0 of 3 gives "... (0/3)". A
    // batch that runs past the parsed statements, as it can when parsing is off, shows the index
    // alone.
    return runIndex < count ? QStringLiteral("... (%1/%2)").arg(runIndex).arg(count)
                            : QStringLiteral("... (%1)").arg(runIndex);
}

QString TSQLScriptEngine::ProgressText(const TMyStatement *statement) const
{
    if (!statement)
        return Text("sExecutingQuery", "Executing the query");
    const QString names = JoinObjectNames(statement->ObjectNames, true);
    // Texts built this way end in the names. Those for insert, update and delete go through
    // FillText instead, so a translation can place the names anywhere in the sentence.
    const auto with = [&](const char *key, const char *def) { return Text(key, def) + QLatin1Char(' ') + names; };
    switch (statement->Kind) {
    case skCreateDatabase:
        return with("sCreatingDB", "Creating database");
    case skUse:
        return with("sConnectingTo", "Connecting to");
    case skCreateTable:
        return with("sCreatingTable", "Creating table");
    case skAlterTable:
        return with("sAlteringTable", "Altering table");
    case skDropTable:
        return with("sDroppingTable", "Dropping table");
    case skInsert:
        return FillText(Text("sInsertingData", "Inserting data into %s"), names);
    case skUpdate:
        return FillText(Text("sUpdatingData", "Updating data for %s"), names);
    case skDelete:
        return FillText(Text("sDeletingData", "Deleting data from %s"), names);
    case skCreateIndex:
        return with("sCreatingIndex", "Creating index");
    case skDropIndex:
        return with("sDroppingIndex", "Dropping index");
    case skCommit:
        return Text("sCommitingChanges", "Commiting changes");
    default:
        return Text("sExecutingQuery", "Executing the query");
    }
}

bool TSQLScriptEngine::ExecuteScript(DbSession &session, const QString &script)
{
    // Messages of an earlier run must go first: AfterBatch takes any message as a sign that this
    // run had errors.
    ClearMessages();
    DbScript batch(&session);
    batch.SetScript(script);
    return RunScript(session, batch, false);
}

bool TSQLScriptEngine::ExecuteScriptFile(DbSession &session, const QString &fileName, const QString &resultFile)
{
    ClearMessages();
    SaveResults = ResultLogEnabled && !resultFile.isEmpty();
    if (SaveResults) {
        // QSaveFile writes to a temporary file and replaces the target only on commit, so an
        // existing result file stays intact until the run is over.
        m_resultFile = std::make_unique<QSaveFile>(resultFile);
        if (!m_resultFile->open(QIODevice::WriteOnly)) {
            // The error text is read before the reset destroys the file object that holds it.
            const QString error = m_resultFile->errorString();
            m_resultFile.reset();
            SaveResults = false;
            throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(resultFile, error));
        }
    }
    DbScript batch(&session);
    batch.SetScriptFile(fileName);
    bool ran = false;
    try {
        ran = RunScript(session, batch, true);
    } catch (...) {
        // The log written up to the exception is still kept. The outcome of this commit is ignored
        // so that the caller sees the first error.
        if (m_resultFile)
            m_resultFile->commit();
        m_resultFile.reset();
        SaveResults = false;
        throw;
    }
    // Log does not check its writes; QSaveFile remembers a failed one and makes the commit fail,
    // so write errors surface here.
    if (m_resultFile && !m_resultFile->commit()) {
        const QString error = m_resultFile->errorString();
        m_resultFile.reset();
        SaveResults = false;
        throw EFCreateError(QStringLiteral("Cannot write file \"%1\". %2").arg(resultFile, error));
    }
    m_resultFile.reset();
    SaveResults = false;
    if (BareSession && BareSession->Connected())
        BareSession->Disconnect();
    TimerTimer();
    return ran;
}

bool TSQLScriptEngine::RunScript(DbSession &session, DbScript &batch, bool fromFile)
{
    if (!session.Connected() && !session.Connect())
        return false;
    // Progress texts and message positions of an editor run are looked up in Parser by index, so a
    // pending parse is done before the first statement. With parsing switched off, the old
    // statements stay.
    ForceParse = !Parsed && ParsingEnabled;
    TimerTimer();
    ForceParse = false;
    batch.BeforeExecute = [this](DbScript &) { BeforeBatch(); };
    batch.BeforeStatement = [this, fromFile](DbScript &, const DbStatementSpan &s, int) { BeforeStatement(s, fromFile); };
    batch.AfterStatement = [this](DbScript &, const DbStatementSpan &, int) { AfterStatement(); };
    batch.OnError = [this, fromFile](DbScript &, const EDatabaseError &e, bool &stop) { StatementFailed(e, fromFile, stop); };
    batch.ShouldStop = ShouldStop;
    batch.AfterExecute = [this, fromFile](DbScript &b) { AfterBatch(b, fromFile); };
    batch.Execute();
    // True means that the batch was run, not that its statements succeeded; failures are found in
    // Messages().
    return true;
}

void TSQLScriptEngine::Log(const QString &lines)
{
    if (OnResultLog)
        OnResultLog(lines);
    // The callback gets the lines without a final line break; the file needs one added to keep
    // entries apart.
    if (SaveResults && m_resultFile) {
        m_resultFile->write(lines.toUtf8());
        m_resultFile->write("\n", 1);
    }
}

void TSQLScriptEngine::BeforeBatch()
{
    if (OnResultLogCleared)
        OnResultLogCleared();
    // BeforeStatement increments before it uses the index, so the first statement gets 0.
    RunIndex = -1;
    m_ticks.start();
}

void TSQLScriptEngine::BeforeStatement(const DbStatementSpan &statement, bool fromFile)
{
    // The text passes through DbMaskPasswords before Log, so the window and the result file both
    // get the masked form.
    if (ResultLogEnabled)
        Log(LogLines(DbMaskPasswords(statement.Text)));
    // Raised before the statement runs, so its progress text and a failure reported later share
    // one index.
    ++RunIndex;
    if (fromFile) {
        // The file's own statement: the editor may hold another script. Its start is enough to
        // classify it, so a long INSERT of a dump costs no more than a short one.
        const QString head = QString::fromRawData(statement.Text.constData(),
                                                  std::min<qsizetype>(statement.Text.size(), kClassifiedLength));
        m_fileStatement.SetText(TMyStatement::NormalizedText(head));
        // The file is read as the run goes, so there is no total to show.
        Status(ProgressText(&m_fileStatement) + QStringLiteral("... (%1)").arg(RunIndex));
    } else {
        Status(ProgressText(Parser.Items(RunIndex)) + ProgressSuffix(RunIndex, Parser.Count()));
    }
}

void TSQLScriptEngine::AfterStatement()
{
    // Calls the callback directly and not Log, so this separating empty line reaches the window
    // but not the result file.
    if (ResultLogEnabled && OnResultLog)
        OnResultLog(QString());
    if (OnRepaint)
        OnRepaint();
}

void TSQLScriptEngine::AddMessage(int Index, const QString &Text, bool fromFile)
{
    TScriptMessage message;
    // Index counts from 0 and the number shown from 1: index 4 is statement 5.
    message.StatementNumber = Index + 1;
    message.Message = Text;
    // A statement of a file has no place in the editor.
    if (!fromFile)
        if (const TMyStatement *s = Parser.Items(Index)) {
            // Position is a statement held by the message itself, not a pointer into Parser, so it
            // stays usable after the next parse.
            message.Position.emplace();
            message.Position->AssignPosition(*s);
        }
    m_messages.push_back(std::move(message));
    if (OnMessage)
        OnMessage(m_messages.back());
}

void TSQLScriptEngine::StatementFailed(const EDatabaseError &error, bool fromFile, bool &stop)
{
    Status(QString());
    if (ResultLogEnabled)
        Log(QLatin1Char('"') + error.Message() + QLatin1Char('"'));
    // Recorded before the error box opens, so the message list is already up to date while the box
    // is showing.
    AddMessage(RunIndex, error.Message(), fromFile);
    stop = AbortOnError;
    if (stop && OnErrorBox)
        OnErrorBox(error.Message());
}

void TSQLScriptEngine::AfterBatch(const DbScript &batch, bool fromFile)
{
    // Read first, so the time spent on logging and messages below is not counted.
    const qint64 elapsed = m_ticks.elapsed();
    if (const int last = batch.StoppedAfter(); last > 0) {
        // Where the run stopped, in the log, the messages and the status bar alike.
        const QString where = fromFile || last >= Parser.Count()
                                  ? QString::number(last)
                                  : QStringLiteral("%1 of %2").arg(last).arg(Parser.Count());
        // In an editor run of 10 parsed statements stopped after 3, the marker becomes "3 of 10".
        // A file run, or a stop at or past the parsed count, gives just the number.
        const QString said = QString(Text("sStoppedAfterStatement", "Stopped by the user after statement %s"))
                                 .replace(QStringLiteral("%s"), where);
        if (ResultLogEnabled)
            Log(QStringLiteral("/* ") + said + QStringLiteral(" */"));
        // last counts the statements that were run, so taken as an index from 0 it names the first
        // one that was not: after 3 statements the message carries number 4.
        AddMessage(last, said + QStringLiteral(": this statement and the ones after it were not run"), fromFile);
        Status(said + TimeText(elapsed));
    } else {
        // StatementFailed adds a message for each failure, so an empty list means that none
        // failed.
        const QString done = m_messages.empty() ? Text("sDone", "Done") : Text("sDoneWErrors", "Done with errors");
        Status(done + TimeText(elapsed));
    }
    if (OnBatchDone)
        OnBatchDone();
    if (BareSession && BareSession->Connected())
        BareSession->Disconnect();
}
