/*
 * Turns the words of the host's callback table into typed calls with Qt strings. Each method
 * fetches its routine through word() and, where that is null, gives a neutral answer (0, false,
 * null, an empty string or Stopped) or does nothing. Lists, transactions and queries pass through
 * as opaque handles, with no ownership kept here, so the caller pairs each create with its free. A
 * statement goes from CreateTransaction and CreateQuery through SetQuerySQL and SetParamByType to
 * ExecQuery.
 */
#include "plugins/seedmill/HostProcs.h"

namespace {

// A null text becomes a null QString, for which isEmpty() is true as well, so callers testing for
// empty catch both.
QString copied(const char *Text)
{
    return Text ? QString::fromUtf8(Text) : QString();
}

} // namespace

int32_t THostProcs::GetDatabaseCount() const
{
    auto proc = word<TPluginGetDatabaseCountProc>(tpwGetDatabaseCount);
    return proc ? proc() : 0;
}

QString THostProcs::GetDatabaseAlias(int32_t Index) const
{
    auto proc = word<TPluginGetDatabaseTextProc>(tpwGetDatabaseAlias);
    return proc ? copied(proc(Index)) : QString();
}

QString THostProcs::GetDatabaseName(int32_t Index) const
{
    auto proc = word<TPluginGetDatabaseTextProc>(tpwGetDatabaseName);
    return proc ? copied(proc(Index)) : QString();
}

bool THostProcs::IsDatabaseConnected(int32_t Index) const
{
    auto proc = word<TPluginIsDatabaseConnectedProc>(tpwIsDatabaseConnected);
    return proc && proc(Index) != 0;
}

QString THostProcs::QuoteName(const QString &Name, int32_t DBIndex) const
{
    auto proc = word<TPluginQuoteNameProc>(tpwQuoteName);
    // The temporary UTF-8 array lives until the end of the full expression, so the pointer stays
    // valid throughout the host's call.
    return proc ? copied(proc(Name.toUtf8().constData(), DBIndex)) : QString();
}

void *THostProcs::GetTables(int32_t DBIndex, int32_t &Count) const
{
    Count = 0;
    auto proc = word<TPluginGetTablesProc>(tpwGetTables);
    void *tables = proc ? proc(DBIndex, &Count) : nullptr;
    // A list answered with a count of -1 is still returned, but with Count 0: a loop over it runs
    // no times and the caller can still free it.
    if (!tables || Count < 0)
        Count = 0;
    return tables;
}

QString THostProcs::GetTableName(void *Tables, int32_t Index) const
{
    auto proc = word<TPluginGetTableInfoProc>(tpwGetTableInfo);
    TPluginTableInfo info{};
    if (!proc || proc(Tables, Index, &info) != 0)
        return QString();
    return copied(info.Name);
}

void THostProcs::FreeTables(void *Tables) const
{
    if (auto proc = word<TPluginFreeListProc>(tpwFreeTables))
        proc(Tables);
}

void *THostProcs::GetFields(int32_t DBIndex, const QString &TableName, int32_t &Count) const
{
    Count = 0;
    auto proc = word<TPluginGetFieldsProc>(tpwGetFields);
    void *fields = proc ? proc(DBIndex, TableName.toUtf8().constData(), &Count) : nullptr;
    if (!fields || Count < 0)
        Count = 0;
    return fields;
}

bool THostProcs::GetFieldInfo(void *Fields, int32_t Index, TPluginFieldInfo &Info) const
{
    auto proc = word<TPluginGetFieldInfoProc>(tpwGetFieldInfo);
    // Cleared first so that a failure leaves no data of the previous column. Zero is also
    // pftTinyInt, so the result must be checked. The texts in Info are not copied: they last until
    // the fields are asked for again.
    Info = TPluginFieldInfo{};
    return proc && proc(Fields, Index, &Info) == 0;
}

void THostProcs::FreeFields(void *Fields) const
{
    if (auto proc = word<TPluginFreeListProc>(tpwFreeFields))
        proc(Fields);
}

void *THostProcs::CreateTransaction(int32_t DBIndex) const
{
    auto proc = word<TPluginCreateTransactionProc>(tpwCreateTransaction);
    return proc ? proc(DBIndex) : nullptr;
}

void THostProcs::StartTransaction(void *Transaction) const
{
    if (auto proc = word<TPluginTransactionProc>(tpwStartTransaction))
        proc(Transaction);
}

void THostProcs::CommitTransaction(void *Transaction) const
{
    if (auto proc = word<TPluginTransactionProc>(tpwCommitTransaction))
        proc(Transaction);
}

// Work not committed before this call is rolled back by the host.
void THostProcs::FreeTransaction(void *Transaction) const
{
    if (auto proc = word<TPluginTransactionProc>(tpwFreeTransaction))
        proc(Transaction);
}

void *THostProcs::CreateQuery(int32_t DBIndex, void *Transaction) const
{
    auto proc = word<TPluginCreateQueryProc>(tpwCreateQuery);
    return proc ? proc(DBIndex, Transaction) : nullptr;
}

void THostProcs::SetQuerySQL(void *Query, const QString &SQL) const
{
    if (auto proc = word<TPluginSetQuerySQLProc>(tpwSetQuerySQL))
        proc(Query, SQL.toUtf8().constData());
}

THostProcs::TExecResult THostProcs::ExecQuery(void *Query) const
{
    auto proc = word<TPluginExecQueryProc>(tpwExecQuery);
    // Without the routine the answer is Stopped, which ends a caller's run. Otherwise 0 gives
    // Stopped, 2 Refused, and 1 or, say, 7 Done.
    switch (proc ? proc(Query) : kPluginExecStopped) {
    case kPluginExecStopped:
        return TExecResult::Stopped;
    case kPluginExecRefused:
        return TExecResult::Refused;
    default: // any other "go on" of a host that does not tell refusals apart
        return TExecResult::Done;
    }
}

void THostProcs::SetParamByType(void *Query, int32_t Index, int32_t FieldType, const TPluginValue &Value) const
{
    if (auto proc = word<TPluginSetParamByTypeProc>(tpwSetParamByType))
        proc(Query, Index, FieldType, &Value);
}

void THostProcs::FreeQuery(void *Query) const
{
    if (auto proc = word<TPluginQueryProc>(tpwFreeQuery))
        proc(Query);
}

// Parameters are Null afterwards, so each must be set again before the next run.
void THostProcs::ResetQuery(void *Query) const
{
    if (auto proc = word<TPluginQueryProc>(tpwResetQuery))
        proc(Query);
}

void THostProcs::ShowError(const QString &Message) const
{
    // Without the routine the message is dropped silently.
    if (auto proc = word<TPluginShowMessageProc>(tpwShowError))
        proc(Message.toUtf8().constData());
}
