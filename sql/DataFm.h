#pragma once

#include "shell/BaseF.h"
#include "shell/LocalizedFrame.h"
#include "shell/SessionCheck.h"

#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <set>
#include <vector>

class DbDataSet;
class DbNavigator;
class DbQueryDataSet;
class DbSession;
struct DbSessionNotice;
class DbTableModel;
class EDatabaseError;
class QLineEdit;
class QScrollArea;
class QTabWidget;
class QTableView;
class QToolButton;
class TDataFrame;
class TMyDatabase;
class TStatusBar;
enum class DbDataAction;

// What the grid, form and print pages add to a data view (column kinds and drawing, the form
// view, the printed view): TDataFrameViews (sql/DataViews.h), unless a factory installed here
// makes another (an empty factory restores it). The print page stays disabled until the report
// module installs its grid report (DataViewOpeners).
class IDataFrameViews
{
public:
    virtual ~IDataFrameViews() = default;
    // After the data set opened: the grid's columns and the form view are built anew.
    virtual void RebuildViews() = 0;
    virtual void ClearFormView() = 0;
    // Before the data set closes, while the grid layout is kept by the settings.
    virtual void SaveGridLayout() = 0;
    virtual void AfterInsert() = 0;
    virtual void AfterCancel() = 0;
    // Before a row is written: raising EDatabaseError refuses it with that reason.
    virtual void BeforePost() {}
};
using TDataFrameViewsFactory = std::function<std::unique_ptr<IDataFrameViews>(TDataFrame *Frame)>;
// Installs the factory (an empty one removes it); frames made afterwards use it.
void SetDataFrameViewsFactory(TDataFrameViewsFactory Factory);

// The editability rule for the text of a query: False when it has no FROM, or when the part after
// its first FROM, up to the first of WHERE, GROUP BY, HAVING, UNION, PLAN, ORDER BY (tried in this
// order) that is followed by a blank or a line break, holds a comma, JOIN or a parenthesis.
bool SQLTextAllowsEditing(const QString &SQL);

// The data view: a navigator, the paging controls and a grid over a query data set, with a status
// bar of four panels (fetch progress and count, modified mark, filtered mark, the LIMIT clause).
//
// Table mode (SetTableName): the frame counts the table's rows and reads it one page at a time
// ("SELECT * FROM t LIMIT start, size;"); query mode (SetSQLText): the given statement runs as it
// stands. The data set works on the frame's own session (Transact: auto-commit off, transactions
// as the server supports them) or, with the SharedConnection grid setting, on the database's.
//
// A result can be edited when the frame is not read-only and the data set can write it back (one
// table's columns with a whole primary or NOT NULL unique key). In query mode every open also
// applies the rule of the statement's text (SQLTextAllowsEditing): both must allow editing.
//
// While rows arrive the status bar counts them, every hundred rows it is repainted and pending
// events are processed, so Escape pressed meanwhile (or AbortFetch) stops the fetch with the rows
// read so far kept.
class TDataFrame : public TLocalizedFrame
{
    Q_OBJECT
public:
    explicit TDataFrame(QWidget *Owner = nullptr);
    ~TDataFrame() override;

    // ---- components ----
    QWidget *paBar = nullptr;
    DbNavigator *DBNavigator = nullptr;
    QWidget *paLimit = nullptr;
    QToolButton *sbFirst = nullptr;
    QToolButton *sbPrev = nullptr;
    QLineEdit *edLimit = nullptr;
    QToolButton *sbNext = nullptr;
    QToolButton *sbLast = nullptr;
    QWidget *paPrint = nullptr;
    QTabWidget *Pages = nullptr;
    QWidget *tsGrid = nullptr;
    QWidget *tsForm = nullptr;
    QWidget *tsPrint = nullptr;
    QTableView *dgData = nullptr;
    QScrollArea *paForm = nullptr;
    TStatusBar *stData = nullptr;
    DbTableModel *DS = nullptr;
    DbQueryDataSet *Query() const { return m_query.get(); }
    DbSession *Transact() const { return m_transact.get(); }
    IDataFrameViews *Views() const { return m_views.get(); }

    // ---- state ----
    TMyDatabase *Database() const { return m_database; }
    const QString &TableName() const { return m_tableName; }
    bool Fetching() const { return m_fetching; }
    bool AbortRequested() const { return m_abortRequested; }
    // Rows fetched so far; after OpenData the data set's record count.
    int FetchedCount() const { return m_fetchedCount; }
    // Milliseconds the last OpenData took.
    qint64 ElapsedMs() const { return m_elapsedMs; }
    // Rows of the browsed table by COUNT(*); -1 when unknown.
    int TotalCount() const { return m_totalCount; }
    int PageOffset() const { return m_pageOffset; }
    // Rows per page; 0 means no paging.
    int PageLimit() const { return m_pageLimit; }
    bool ShowLimitPanel() const { return m_showLimitPanel; }
    const QString &FetchedFormat() const { return m_fetchedFormat; }
    // The form that hosts the frame (none when the frame was made outside a form).
    QWidget *HostForm() const { return m_hostForm; }
    // The caption of the window that shows the view; the view's title without one.
    QString WindowCaption() const;
    // What the questions about the row in edit call the view: the table's name, or "the result
    // of" the window that shows a statement's result.
    QString EditedPlace() const;
    // Where the view says what a post did beyond what was typed (a DECIMAL rounded to its
    // column's scale): the host window's status bar when it sets this, else the view's own.
    std::function<void(const QString &)> OnStatusNote;
    // Every data view that lives now, oldest first.
    static const std::vector<TDataFrame *> &Frames();

    // ---- operations ----
    void SetDatabase(TMyDatabase *Database);
    void SetTableName(const QString &Name);
    void SetSQLText(const QString &Text);
    void GetSQLText(QString &Text) const;
    QString SQLText() const;
    // Errors of the server reach the caller; the cursor and Fetching are restored all the same.
    void OpenData();
    void ExecuteSQL();
    quint64 RowsAffected() const;
    // False when the user cancelled the parameter dialog.
    bool RequestParams();
    void CloseData();
    void CloseDataAndTransaction();
    // An edit of the current row that the user has not posted: a changed field of the row in edit
    // or insert mode, or a grid cell editor holding a changed value.
    bool HasUnpostedEdit() const;
    // Before the view goes away: an unposted edit reaches the server only on the user's word.
    // A cell editor's value is taken into the row first (a date or time that is no value yet is
    // refused with the reason, and False). Then Yes posts the row (False when the server refused
    // it: the row stays in edit, the refusal shown); No drops the edit; Cancel keeps the row in
    // edit and answers False. True at once without an unposted edit.
    bool AskPostEdit();
    // Drops an unposted edit, the cell editor's text with it, without asking.
    void DiscardEdit();
    // How many rows DeleteRecords works on: on the grid page the rows selected in the grid and the
    // current one, elsewhere the current row; 0 when rows cannot be deleted (read-only, empty,
    // closed, a row in edit).
    int RecordsToDelete() const;
    // Every way of deleting rows (the navigator's Delete, Ctrl+Del on the grid, the menu command):
    // asks first, naming how many rows ("Delete 3 records?", No the default), and sends nothing on
    // No. On Yes each row goes by its own DELETE; rows the server refuses are told once, the
    // others still go. False when nothing was asked or the answer was No.
    bool DeleteRecords();
    // The query uses Transaction, or the frame's own session for nullptr.
    void SetTransaction(DbSession *Transaction);
    DbSession *GetTransaction() const;
    // Raise EDatabaseError when the transaction is not connected.
    void CommitTransaction();
    void RollbackTransaction();
    // Connected and not lost: there is a transaction to end.
    bool IsTransactionActive() const;
    // The transaction's session was found lost (DbSession::Lost).
    bool IsTransactionLost() const;
    // Connected, lost or not: the commands on the data stay on, and the first one makes a lost
    // connection again.
    bool IsTransactionConnected() const;
    // Before a command of the user on the view's data: a connection the server ended is made
    // again, the user told once what was lost (CheckDatabaseSessions). IdleMs: the session is
    // asked to answer only after so long without an answer.
    TSessionCheck CheckConnection(qint64 IdleMs = 0);
    // Before the view goes: commits its transaction. A session found lost, now or before, has
    // nothing left to end: nothing more is sent, and nothing is said unless rows changed in its
    // transaction were not committed, which raises EDatabaseError saying so (once for a session
    // that views share, naming the database). A commit the server refuses raises its error.
    void CommitBeforeClose();
    bool IsTransactSafe() const;
    void PingConnection();
    void SetReadOnly(bool Value);
    bool IsReadOnly() const { return m_readOnly; }
    // Not read-only and the data set can write its rows back (when open).
    bool CanEdit() const;
    void SetQueryAllRecords(bool Value);
    bool IsDataActive() const;
    bool HasBlobFields() const;
    // The user's Refresh: the connection checked first (CheckConnection; nothing more when it
    // cannot be made again), then the rows read again; rows that cannot be read again stay.
    void RefreshData();
    void AbortFetch() { m_abortRequested = true; }
    void SetShowLimitPanel(bool Value);
    void GetTitle(QString &Title) const;
    QString Title() const;

    // ---- paging ----
    // COUNT(*) of the browsed table on the view's own session; -1 when the answer is no number.
    int CountTableRows();
    void BrowseTableData(bool SelectAll);
    void SetLimit(int Value);
    void SetOffset(int Value);
    void sbFirstClick();
    void sbPrevClick();
    void sbNextClick();
    void sbLastClick();
    // The page size typed into edLimit: below 1 becomes 1; a text that is no whole number raises
    // EConvertError and leaves the page size as it was.
    void ApplyLimitEdit();
    // The start of the last page of TotalCount rows (0 at least).
    int LastPageOffset() const;

    // The query's events, bound at creation; UnhookQueryEvents clears them (around an import).
    void HookQueryEvents();
    void UnhookQueryEvents();
    // The text rule of the statement (run after every open in query mode).
    void UpdateReadOnlyFromSQL();
    // Tells the BLOB editor that the data set is closing or going away.
    void NotifyBlobEditor();

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void BuildComponents();
    void ApplyEditability();
    void ApplyGridSettings();
    void SetPagingHints();
    void QueryFetchProgress(DbDataSet &DataSet, quint64 Position, bool &Cancel);
    void QueryBeforeOpen();
    void QueryAfterOpen();
    void QueryError(const EDatabaseError &Error, DbDataAction &Action);
    void QueryBeforePost();
    // What the server will round of the row about to be posted: each DECIMAL typed with more
    // decimals than its column holds, with the value stored; empty when nothing.
    QString RoundingNote() const;
    void ShowStatusNote(const QString &Text);
    void ClearFormView();
    // The grid's open cell editor; none while no cell is edited.
    QWidget *OpenCellEditor() const;
    void SetFetching(bool Value);
    void BrowsePage(int Offset);
    // The view follows what happens to the session its data set uses: a transaction that another
    // window (or a statement) rolled back, or a session made again after the server ended it,
    // leaves rows on screen that the server no longer holds, so the rows are read again once,
    // when the view is idle (after an edit the user has not posted yet).
    void ListenToSession();
    void SessionNotice(const DbSessionNotice &Notice);
    void ScheduleReread();
    void RereadIfPending();
    // Reads the rows again (table mode: the total counted again too).
    void ReadRowsAgain();
    // The data set's record numbers (from 0) that DeleteRecords works on.
    std::set<int> RowsToDelete() const;

    std::unique_ptr<DbSession> m_transact;
    std::unique_ptr<DbQueryDataSet> m_query;
    std::unique_ptr<IDataFrameViews> m_views;
    int m_queryListener = 0;
    DbSession *m_listened = nullptr;
    int m_sessionListener = 0;
    bool m_rereadPending = false;
    QString m_pendingNote; // said once the post it belongs to has gone through
    bool m_rereadScheduled = false;

    TMyDatabase *m_database = nullptr;
    QString m_tableName;
    bool m_readOnly = false;
    bool m_editable = true;
    bool m_abortRequested = false;
    bool m_fetching = false;
    int m_fetchedCount = 0;
    qint64 m_elapsedMs = 0;
    int m_totalCount = -1;
    int m_pageOffset = -1;
    int m_pageLimit = -1;
    bool m_showLimitPanel = true;
    QString m_fetchedFormat;
    QPointer<QWidget> m_hostForm;
    TBaseForm::TMouseWheelUpDownEvent m_savedWheelUp;
    TBaseForm::TMouseWheelUpDownEvent m_savedWheelDown;
};

// Makes the data view of a window when Frame is none yet: owned by Owner, placed in Parent, bound
// to Database, paging as the grid settings say (LimitRows and not SelectAll shows the paging
// controls).
void CreateDataFrame(TDataFrame *&Frame, QWidget *Owner, QWidget *Parent, bool LimitRows, TMyDatabase *Database);
// Commits the transaction of the frame's data set (CommitBeforeClose), then frees the frame.
void FreeDataFrame(TDataFrame *&Frame);

// Which end of a transaction a question asks about.
enum class TTransactionEnd { Commit, Rollback, Either };
// What a question about ending the transaction of Frame's data set adds when every window of its
// database shares that transaction (the SharedConnection grid setting): that it acts on all of
// them, and the windows that hold changes posted and not committed; empty when the view has a
// transaction of its own.
QString SharedTransactionNote(const TDataFrame *Frame, TTransactionEnd End);
// Question, followed by SharedTransactionNote after an empty line when there is one.
QString TransactionQuestion(const QString &Question, const TDataFrame *Frame, TTransactionEnd End);
