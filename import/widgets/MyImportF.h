#pragma once

#include "import/widgets/ImportF.h"

#include <QFile>
#include <QString>
#include <memory>
#include <vector>

class DbDataSet;
class DbField;
class TMyDatabase;
class TZorbinCol;

// The import wizard as a table's data view opens it: the program's texts, the destination's
// transaction committed whenever the component asks, an optional SQL log of every row written,
// and, for Insert All, a destination query that holds no rows while the run goes on.
class TfmMyImportWizard : public TfmImportWizard
{
    Q_OBJECT
public:
    explicit TfmMyImportWizard(QWidget *Owner = nullptr);
    ~TfmMyImportWizard() override;

    // The database whose host, name and quoting the SQL log uses; the program's current database
    // unless set.
    TMyDatabase *Database() const;
    void SetDatabase(TMyDatabase *Value) { m_database = Value; }

    // The statement the log writes for Row as the component handled it (LastAction), ending with
    // an empty line; empty for a row that was not written or has nothing to write.
    QString RowStatement(TZorbin2 *Component, const TZorbinRow &Row) const;

    // Whether a run was started, and whether rows it wrote wait for a commit (the run ended
    // without its final commit).
    bool Ran() const { return m_ran; }
    bool RowsUncommitted() const { return m_rowsUncommitted; }

protected:
    TQCustomLanguageSource *GetLanguageSource() const override;
    void DoBeforeImport(TfmZorbin2ProgressDlg *Progress, TZorbin2 *Component) override;
    void DoNeedCommit(TfmZorbin2ProgressDlg *Progress, TZorbin2 *Component) override;
    void DoAfterImport(TfmZorbin2ProgressDlg *Progress, TZorbin2 *Component) override;
    void DoAfterPost(TfmZorbin2ProgressDlg *Progress, TZorbin2 *Component, TZorbinRow &Row) override;
    bool PrepareDestination() override;

private:
    // What the log needs of one of the row's columns: its quoted name, whether it is a key column
    // and its field in the destination (none when the data set has no such field).
    struct TLogColumn {
        QString Name;
        QString Quoted;
        bool Key = false;
        const DbField *Field = nullptr;
        int FieldIndex = -1;
        // The column is written (it has a destination column).
        bool Written = false;
    };
    // The row's columns as the log writes them. Worked out once and kept while the row's columns
    // and the data set's fields stay the same, since every row of a run asks again.
    const std::vector<TLogColumn> &LogColumns(TZorbin2 *Component, const TZorbinRow &Row) const;
    // The SQL literal of a column's text as the destination got it.
    QString ValueText(TZorbin2 *Component, const TZorbinCol &Col, const DbField *Field, bool *Skip) const;
    QString Quote(const QString &Name) const;
    void OpenLog(TZorbin2 *Component);
    void WriteLog(const QString &Text);
    void CloseLog();

    TMyDatabase *m_database = nullptr;
    mutable std::vector<TLogColumn> m_logColumns;
    mutable const DbDataSet *m_logDataSet = nullptr;
    mutable QString m_logTableName;
    mutable QString m_logTable;
    // "INSERT INTO table (columns)" up to the first value.
    mutable QString m_logInsertHead;
    std::unique_ptr<QFile> m_log;
    QByteArray m_logBuffer;
    // The destination query's text when the run started; restored when it ends.
    QString m_savedSQL;
    bool m_sqlSaved = false;
    bool m_ran = false;
    bool m_rowsUncommitted = false;
    // A commit of the current run took its rows: what the session reads after it is no work of
    // the user's, and its transaction ends with the run.
    bool m_runCommitted = false;
};

// Opens the wizard modally for a data set of a table (the data view's query), with ImportDir as the
// source dialog's starting folder. How its runs left the data set's transaction:
enum class TImportTransaction { NoRun, Committed, Uncommitted };
TImportTransaction ImportTableData(DbDataSet *DataSet, const QString &TableName, const QString &ImportDir);

// Puts the wizard behind the data view's Import command and lets the import components write into
// the program's grids and lists; called once at start-up.
void InstallImportOpeners();
