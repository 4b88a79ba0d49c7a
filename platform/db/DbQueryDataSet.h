#pragma once

#include "platform/db/DbDataSet.h"
#include "platform/db/DbParams.h"

#include <QStringList>
#include <memory>
#include <vector>

class DbQuery;

// A data set over a statement on a session: Open() runs SQL() (its parameter markers replaced by
// the parameters' literals) and holds the result; edits are written back to the table the result
// comes from.
//
// Reading: with StoreResult (the default) the whole result is read into the data set at Open. A
// unidirectional one (SetUniDirectional) is always streamed and read-only.
// Otherwise it is streamed: Open reads FetchBatch() records and the rest comes as navigation,
// FetchMore() or a view asks for it; the whole result is read at Open all the same when
// FetchAllOnOpen is set or when the session is its connection's own session (which other parts of
// the program use). A streamed result never blocks its session: before any other statement or
// transaction command runs there (a post of this data set included), the rest is read.
//
// Writing: the result can be modified only when its columns that come from one table (the first of
// them, by the column descriptions' database, table and alias) include every column of the table's
// primary key, or of a unique key whose columns are all NOT NULL (from SHOW KEYS). The other
// columns (expressions, other tables' columns) are read-only fields. UPDATE sets the changed
// columns where the key has the record's old values, DELETE removes by the key; both require the
// server to match exactly one row, else the post fails with "Row changed or deleted by another
// user". INSERT names only the fields that were set and takes a new AUTO_INCREMENT value into its
// field. With RefreshAfterPost the written row is read again by its key (defaults, timestamps,
// triggers). Values and parameters are escaped on the session, bytes sent as hexadecimal. Nothing
// is committed here: the session's transaction mode decides.
//
// Parameters: with ParamCheck (on by default) SetSQL finds the ":name" markers outside literals,
// quoted names and comments and keeps one parameter per name in Params(); unassigned and NULL
// parameters are sent as NULL. With ParamsAsIs the text is sent with its markers as they stand.
class DbQueryDataSet : public DbDataSet
{
public:
    explicit DbQueryDataSet(DbSession *session = nullptr);
    ~DbQueryDataSet() override;

    DbSession *Session() const override { return m_session; }
    // Closes the data set when the session changes.
    void SetSession(DbSession *session);
    const QString &SQL() const { return m_sql; }
    void SetSQL(const QString &sql);

    bool StoreResult() const { return m_storeResult; }
    void SetStoreResult(bool store) { m_storeResult = store; }
    bool FetchAllOnOpen() const { return m_fetchAll; }
    void SetFetchAllOnOpen(bool all) { m_fetchAll = all; }
    // Records that Open reads of a streamed result (at least 1; 1000 by default).
    int FetchBatch() const { return m_fetchBatch; }
    void SetFetchBatch(int count) { m_fetchBatch = std::max(1, count); }
    bool RefreshAfterPost() const { return m_refreshAfterPost; }
    void SetRefreshAfterPost(bool refresh) { m_refreshAfterPost = refresh; }

    bool ParamCheck() const { return m_paramCheck; }
    // Switching it on reads the markers of the current text.
    void SetParamCheck(bool check);
    bool ParamsAsIs() const { return m_paramsAsIs; }
    void SetParamsAsIs(bool asIs) { m_paramsAsIs = asIs; }
    DbParams &Params() { return m_params; }
    const DbParams &Params() const { return m_params; }
    DbParam &ParamByName(const QString &name) { return m_params.ParamByName(name); }

    // Closes the data set and runs SQL() as a statement without a result; the rows affected.
    quint64 ExecSQL();
    quint64 RowsAffected() const { return m_rowsAffected; }

    // Who edits through the data set: its writes (posts, deletes, ExecSQL) carry it as their
    // change tag (DbQuery::SetChangeTag).
    const void *ChangeTag() const { return m_changeTag; }
    void SetChangeTag(const void *tag) { m_changeTag = tag; }

    // Where edits go while open: the table as `database`.`table` and the names of the key's
    // fields; empty when the result cannot be modified.
    QString UpdateTable() const;
    QStringList KeyFields() const;
    // The same table unquoted; false when the result cannot be modified.
    bool UpdateTarget(QString *database, QString *table) const;
    // The table the result's columns come from and the fields that are its columns, whether or
    // not it has a key to edit rows by (a table without one takes new rows all the same); false
    // when no column comes from a table whose keys could be read, or before they were read.
    bool SourceTable(QString *database, QString *table, std::vector<int> *fields) const;
    // A field's value as this data set writes it into a statement (NULL, a number, a hexadecimal
    // literal for bytes, else a string escaped on the session).
    QString FieldLiteral(int field, const DbValue &value) const { return Literal(field, value); }

    // Runs the statement again first: when that fails the rows read before stay, open.
    void Refresh() override;

protected:
    void DoOpen() override;
    void DoClose() override;
    bool DoCanModify() const override;
    bool DoCanFetchMore() const override;
    int DoFetchMore(int count) override;
    void PrepareModify() override;
    void DoPost(const DbRow *old, std::vector<DbValue> &values, const std::vector<bool> &assigned) override;
    void DoDelete(const DbRow &row) override;

private:
    struct Target;
    QString SqlToRun() const;
    bool IsSharedSession() const;
    int ReadRows(int max);
    void EndQuery();
    void ReadRest();
    void ResolveTarget(bool ownSessionFree);
    QString Literal(int field, const DbValue &value) const;
    QString QuotedTable() const;
    // "`k1` = v1 AND ..." for the key values that value(field) gives; raises when one is NULL.
    template <class Get>
    QString KeyCondition(Get value) const;
    void ReadBack(std::vector<DbValue> &values);

    DbSession *m_session = nullptr;
    QString m_sql;
    bool m_storeResult = true;
    bool m_fetchAll = false;
    int m_fetchBatch = 1000;
    bool m_refreshAfterPost = true;
    bool m_paramCheck = true;
    bool m_paramsAsIs = false;
    DbParams m_params;
    quint64 m_rowsAffected = 0;

    std::unique_ptr<DbQuery> m_query;
    // Refresh: the statement already running, which the next open reads.
    std::unique_ptr<DbQuery> m_prepared;
    const void *m_changeTag = nullptr;
    bool m_rowPending = false;
    bool m_reading = false;
    bool m_releasing = false;
    quint64 m_fetched = 0;
    std::unique_ptr<Target> m_target;
};
