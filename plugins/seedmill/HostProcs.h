#pragma once

#include "plugins/TidewellPlugin.h"

#include <QString>
#include <QStringList>

// The host's callback table as the plugin calls it. Every text the host answers is copied at once:
// the host reuses its buffers on the next call. A word the host left null answers as a failure.
class THostProcs
{
public:
    explicit THostProcs(const TPluginProcs &Procs) : m_procs(Procs) {}

    const TPluginProcs &Procs() const { return m_procs; }
    // Word 0: the host's main window (a QWidget *).
    void *ApplicationWindow() const { return m_procs.Words[TIDEWELL_PLUGIN_APPLICATION_WORD]; }

    int32_t GetDatabaseCount() const;
    QString GetDatabaseAlias(int32_t Index) const;
    QString GetDatabaseName(int32_t Index) const;
    bool IsDatabaseConnected(int32_t Index) const;
    // Empty when the host cannot quote it.
    QString QuoteName(const QString &Name, int32_t DBIndex) const;

    void *GetTables(int32_t DBIndex, int32_t &Count) const;
    // The table's name, empty when the host reports none.
    QString GetTableName(void *Tables, int32_t Index) const;
    void FreeTables(void *Tables) const;
    void *GetFields(int32_t DBIndex, const QString &TableName, int32_t &Count) const;
    bool GetFieldInfo(void *Fields, int32_t Index, TPluginFieldInfo &Info) const;
    void FreeFields(void *Fields) const;

    void *CreateTransaction(int32_t DBIndex) const;
    void StartTransaction(void *Transaction) const;
    void CommitTransaction(void *Transaction) const;
    void FreeTransaction(void *Transaction) const;
    void *CreateQuery(int32_t DBIndex, void *Transaction) const;
    void SetQuerySQL(void *Query, const QString &SQL) const;
    // What became of the statement: run (Done), refused with the user going on (Refused), or the
    // run must stop (Stopped: the user declined to go on, or the connection is lost).
    enum class TExecResult { Stopped, Done, Refused };
    TExecResult ExecQuery(void *Query) const;
    void SetParamByType(void *Query, int32_t Index, int32_t FieldType, const TPluginValue &Value) const;
    void FreeQuery(void *Query) const;
    void ResetQuery(void *Query) const;
    void ShowError(const QString &Message) const;

private:
    template <class Proc>
    Proc word(int Word) const
    {
        return reinterpret_cast<Proc>(m_procs.Words[Word]);
    }

    TPluginProcs m_procs;
};
