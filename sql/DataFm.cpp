/*
 * Runs a table or a statement through one query data set and shows its rows in a grid, a form page
 * and a print page, with paging, editing and transaction control. OpenData picks the mode: with a
 * table name it builds paged SELECTs, otherwise it runs the text given to SetSQLText and judges
 * from that text whether rows may be edited. The query works on the frame's own session or on the
 * database's shared one, and ListenToSession has to follow each change of session so that undone
 * changes lead to a reread. Actions that replace rows first settle an unposted edit and check the
 * connection.
 */
#include "sql/DataFm.h"

#include "kit/SoUtils.h"
#include "kit/SohoBtns.h"
#include "kit/SohoMessageDlg.h"
#include "model/MySQLDatabase.h"
#include "model/MySQLHelpers.h"
#include "platform/classes/Graphics.h"
#include "platform/classes/Ownership.h"
#include "platform/db/DbNavigator.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbQueryDataSet.h"
#include "platform/db/DbSession.h"
#include "platform/db/DbTableModel.h"
#include "platform/classes/StatusBar.h"
#include "shell/BaseF.h"
#include "shell/CommonFuncs.h"
#include "shell/LocalizedMessage.h"
#include "shell/OptClasses.h"
#include "shell/ShellOpeners.h"
#include "sql/BlobEditF.h"
#include "sql/DataGrid.h"
#include "sql/DataViews.h"
#include "sql/InputParamsF.h"
#include "sql/StatementRun.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

namespace {

// A post that a lost connection keeps from going: the user was told why already.
class EConnectionNotMadeAgain : public EDatabaseError
{
public:
    EConnectionNotMadeAgain() : EDatabaseError(QStringLiteral("The connection could not be made again")) {}
};

// A run of posts (an import, a field command on many rows) asks the server to answer at most once
// a second.
constexpr qint64 kPostIdleMs = 1000;

// The constructor adds each frame and the destructor removes it, so change tags can be matched
// against frames that still exist. As a function-local static, the list is created on first use.
std::vector<TDataFrame *> &liveFrames()
{
    static std::vector<TDataFrame *> frames;
    return frames;
}

TDataFrameViewsFactory &viewsFactory()
{
    static TDataFrameViewsFactory factory;
    return factory;
}

// MySQL's two-number form takes the offset first: an offset of 2000 and a limit of 1000 give LIMIT
// 2000, 1000, which is rows 2001 to 3000.
QString limitClause(int Offset, int Limit)
{
    return QStringLiteral("LIMIT %1, %2").arg(Offset).arg(Limit);
}

// The data grids' rule among the environment options: the system font and the grid colour.
void registerGridRule()
{
    // The static makes the registration happen once per program, although each frame's constructor
    // calls this.
    static const int id = RegisterEnvironmentRule(
        TEnvironmentSlot::DataGrid,
        [](QObject *o) {
            auto *view = qobject_cast<QTableView *>(o);
            return view && qobject_cast<DbTableModel *>(view->model());
        },
        [](QObject *o, TMyDatabase *, TAppSettings &s) {
            auto *view = static_cast<QTableView *>(o);
            QFont f = view->font();
            const QFont sys = SystemFont(s);
            f.setFamily(sys.family());
            // QFont reports -1 for a font whose size was set in pixels, and setPointSizeF needs a
            // positive size. In that case the view keeps its own size.
            if (sys.pointSizeF() > 0)
                f.setPointSizeF(sys.pointSizeF());
            view->setFont(f);
            QPalette p = view->palette();
            p.setColor(QPalette::Base, ColorToQColor(s.GetGridColor(), p));
            view->setPalette(p);
            view->viewport()->update();
        });
    Q_UNUSED(id);
}

// The first occurrence of each keyword, in this order, that a blank or a line break follows ends
// the FROM part (a tab does not count).
qsizetype findClauseEnd(const QString &R)
{
    // The order decides, not the position in the text: a WHERE that qualifies ends the part even
    // if another keyword stands before it. A keyword whose first occurrence lacks the following
    // blank or line break is given up, and the next one is tried.
    static const char *const keywords[] = {"WHERE", "GROUP BY", "HAVING", "UNION", "PLAN", "ORDER BY"};
    for (const char *k : keywords) {
        const QLatin1String key(k);
        const qsizetype at = R.indexOf(key);
        if (at < 0)
            continue;
        const qsizetype after = at + key.size();
        if (after < R.size() && (R[after] == QLatin1Char(' ') || R[after] == QLatin1Char('\r') || R[after] == QLatin1Char('\n')))
            return at;
    }
    return R.size();
}

} // namespace

// Only frames made after this call use the factory; an empty one makes the constructor fall back
// to TDataFrameViews.
void SetDataFrameViewsFactory(TDataFrameViewsFactory Factory)
{
    viewsFactory() = std::move(Factory);
}

// Decides from the text alone, without asking the server. For "select * from film where id=1",
// FROM is at 9, so the rest starts at 14 and is cut before WHERE, leaving "FILM ", which allows
// editing. "FROM a, b", a JOIN or a parenthesis in that part refuses it, as does a text without
// FROM.
bool SQLTextAllowsEditing(const QString &SQL)
{
    const QString U = SQL.toUpper();
    const qsizetype p = U.indexOf(QLatin1String("FROM"));
    if (p < 0)
        return false;
    // The character after FROM is passed over, then every blank and control character.
    qsizetype start = p + 5;
    while (start < U.size() && U[start] <= QLatin1Char(' '))
        ++start;
    const QString R = U.mid(start);
    const QString F = R.left(findClauseEnd(R));
    return !F.contains(QLatin1Char(',')) && !F.contains(QLatin1String("JOIN")) && !F.contains(QLatin1Char('('));
}

// ---- construction ---------------------------------------------------------------------------

TDataFrame::TDataFrame(QWidget *Owner) : TLocalizedFrame(Owner)
{
    setObjectName(QStringLiteral("DataFrame"));
    registerGridRule();
    // The frame's own session. The query starts on it and moves to the database's shared session
    // only if SetDatabase or SetTransaction says so; the frame keeps this one for its whole life.
    m_transact = std::make_unique<DbSession>();
    m_transact->SetAutoCommit(false);
    m_transact->SetTransactSafe(true);
    m_query = std::make_unique<DbQueryDataSet>(m_transact.get());
    // The frame's address marks the changes this query posts, so that a session's change holders
    // can be traced back to a window.
    m_query->SetChangeTag(this);
    liveFrames().push_back(this);
    // What the reconnect message calls the window that posted changes the server undid.
    ShellOpeners().NameChangeHolder = [](const void *Tag) {
        for (const TDataFrame *frame : liveFrames())
            if (frame == Tag)
                return frame->WindowCaption();
        return QString();
    };
    BuildComponents();
    // The views come after BuildComponents because they work on the widgets and the model made
    // there.
    m_views = viewsFactory() ? viewsFactory()(this) : std::make_unique<TDataFrameViews>(this);
    tsForm->setEnabled(m_views != nullptr);
    Pages->setTabEnabled(1, m_views != nullptr);
    // The print page needs the report module, which the program installs.
    Pages->setTabEnabled(2, m_views != nullptr && DataViewOpeners().MakeGridReport);
    Localize();

    // The host form lends its wheel to the frame while it lives.
    QWidget *host = nullptr;
    for (QWidget *w = parentWidget(); w && !host; w = w->parentWidget())
        if (OwnerKind(w) == TOwnerKind::Form)
            host = w;
    m_hostForm = host;
    if (auto *form = dynamic_cast<TBaseForm *>(host)) {
        // Kept so that the destructor can put the form's own wheel handlers back.
        m_savedWheelUp = form->OnMouseWheelUp;
        m_savedWheelDown = form->OnMouseWheelDown;
    }

    m_showLimitPanel = true;
    m_abortRequested = false;
    SetOffset(0);
    TAppSettings &settings = AppSettings();
    if (settings.GetSelectAll()) {
        SetLimit(0);
    } else {
        // edLimit holds 1000 from BuildComponents at this point, so the settings' value counts
        // only if that text is no number. CreateDataFrame sets the limit from the settings
        // afterwards.
        bool ok = false;
        const int typed = edLimit->text().trimmed().toInt(&ok);
        SetLimit(ok ? typed : settings.GetLimitRecords());
    }
    m_fetchedFormat = GetLocalizedMessage(QStringLiteral("sRecordsFetched"), QStringLiteral("Records fetched: %d"));
    ApplyGridSettings();
    HookQueryEvents();
    m_queryListener = m_query->AddListener([this](const DbDataNotice &n) {
        if (n.Event == DbDataEvent::Opened || n.Event == DbDataEvent::Closed || n.Event == DbDataEvent::StateChanged)
            ApplyEditability();
        // New rows are what the server holds now; an edit that ended lets a waiting reread go.
        if (n.Event == DbDataEvent::Opened)
            m_rereadPending = false;
        else if (n.Event == DbDataEvent::StateChanged && m_rereadPending && !m_query->IsEditing())
            ScheduleReread();
        // The edit ended by a post (a cancel dropped the note first).
        if (n.Event == DbDataEvent::StateChanged && !m_query->IsEditing() && !m_pendingNote.isEmpty())
            ShowStatusNote(std::exchange(m_pendingNote, QString()));
    });
    ApplyEditability();
    ListenToSession();
}

// The order matters. Listening to the session stops first, so that closing and disconnecting send
// no notices into a frame half taken down. The data is closed while the views still exist, because
// CloseData has them save the grid layout. Then the handlers go, then the views, and the data set
// last. Exceptions from the server are held here, since one leaving a destructor would end the
// program.
TDataFrame::~TDataFrame()
{
    liveFrames().erase(std::remove(liveFrames().begin(), liveFrames().end(), this), liveFrames().end());
    if (m_listened)
        m_listened->Unsubscribe(m_sessionListener);
    m_listened = nullptr;
    AbortFetch();
    try {
        CloseDataAndTransaction();
        m_transact->Disconnect();
    } catch (const Exception &) {
        // Going away: a server that no longer answers changes nothing here.
    }
    if (auto *form = dynamic_cast<TBaseForm *>(m_hostForm.data())) {
        form->OnMouseWheelUp = m_savedWheelUp;
        form->OnMouseWheelDown = m_savedWheelDown;
    }
    NotifyBlobEditor();
    UnhookQueryEvents();
    m_query->RemoveListener(m_queryListener);
    // The views go before the data set they show.
    DS->SetDataSet(nullptr);
    DBNavigator->SetDataSet(nullptr);
    m_views.reset();
    m_query.reset();
}

void TDataFrame::BuildComponents()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    paBar = new QWidget(this);
    paBar->setObjectName(QStringLiteral("paBar"));
    paBar->setFixedHeight(35);
    layout->addWidget(paBar);

    DBNavigator = new DbNavigator(paBar);
    DBNavigator->setObjectName(QStringLiteral("DBNavigator"));
    DBNavigator->setGeometry(3, 5, 240, 25);
    DBNavigator->SetConfirmDelete(false);
    // The navigator's Delete is the view's own, which asks first.
    DBNavigator->BeforeAction = [this](DbNavigator::Button Button, bool &Proceed) {
        if (Button == DbNavigator::nbDelete) {
            Proceed = false;
            DeleteRecords();
        } else if (Button == DbNavigator::nbRefresh) {
            // The view's own Refresh: a lost connection made again first, the total counted again.
            Proceed = false;
            RefreshData();
        }
    };
    DBNavigator->OnError = [](const QString &Message) { ShowErrorBox(Message); };

    paLimit = new QWidget(paBar);
    paLimit->setObjectName(QStringLiteral("paLimit"));
    paLimit->setGeometry(248, 5, 165, 25);
    // The paging buttons start disabled; BrowseTableData enables them once it knows which pages
    // exist.
    auto makeButton = [this](const char *name, const QString &glyph, int left) {
        auto *b = new QToolButton(paLimit);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(glyph);
        b->setAutoRaise(true);
        b->setGeometry(left, 0, 23, 25);
        b->setEnabled(false);
        return b;
    };
    sbFirst = makeButton("sbFirst", QStringLiteral("|\u25C0"), 0);
    sbPrev = makeButton("sbPrev", QStringLiteral("\u25C0"), 23);
    edLimit = new QLineEdit(paLimit);
    edLimit->setObjectName(QStringLiteral("edLimit"));
    edLimit->setGeometry(48, 1, 61, 23);
    edLimit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    edLimit->setText(QStringLiteral("1000"));
    edLimit->setToolTip(QStringLiteral("Limit Count"));
    sbNext = makeButton("sbNext", QStringLiteral("\u25B6"), 114);
    sbLast = makeButton("sbLast", QStringLiteral("\u25B6|"), 137);
    sbLast->setToolTip(QStringLiteral("Select All"));
    connect(sbFirst, &QToolButton::clicked, this, [this] { sbFirstClick(); });
    connect(sbPrev, &QToolButton::clicked, this, [this] { sbPrevClick(); });
    connect(sbNext, &QToolButton::clicked, this, [this] { sbNextClick(); });
    connect(sbLast, &QToolButton::clicked, this, [this] { sbLastClick(); });
    connect(edLimit, &QLineEdit::editingFinished, this, [this] {
        // Enter: the page is applied and the focus goes back to the form.
        if (edLimit->isModified() || edLimit->hasFocus()) {
            // One entry can bring editingFinished twice, from Enter and from the loss of focus.
            // Clearing the flag before the limit is applied keeps the second signal from reading
            // the page again once the focus has gone.
            edLimit->setModified(false);
            ApplyLimitEdit();
        }
    });
    connect(edLimit, &QLineEdit::returnPressed, this, [this] {
        if (QWidget *w = window())
            w->setFocus();
    });

    paPrint = new QWidget(paBar);
    paPrint->setObjectName(QStringLiteral("paPrint"));
    paPrint->setGeometry(3, 5, 240, 25);
    paPrint->hide();

    Pages = new QTabWidget(this);
    Pages->setObjectName(QStringLiteral("Pages"));
    Pages->setTabPosition(QTabWidget::South);
    Pages->setDocumentMode(true);
    tsGrid = new QWidget;
    tsGrid->setObjectName(QStringLiteral("tsGrid"));
    tsForm = new QWidget;
    tsForm->setObjectName(QStringLiteral("tsForm"));
    tsPrint = new QWidget;
    tsPrint->setObjectName(QStringLiteral("tsPrint"));
    Pages->addTab(tsGrid, QStringLiteral("&Grid View"));
    Pages->addTab(tsForm, QStringLiteral("&Form View"));
    Pages->addTab(tsPrint, QStringLiteral("&Print View"));
    layout->addWidget(Pages, 1);

    auto *gridLayout = new QVBoxLayout(tsGrid);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    dgData = new QTableView(tsGrid);
    dgData->setObjectName(QStringLiteral("dgData"));
    dgData->installEventFilter(this);
    gridLayout->addWidget(dgData);
    DS = new DbTableModel(m_query.get(), this);
    DS->setObjectName(QStringLiteral("DS"));
    dgData->setModel(DS);
    dgData->verticalHeader()->setDefaultSectionSize(dgData->fontMetrics().height() + 4);
    // Has to follow setModel, which gives the view a new selection model.
    DS->BindSelectionModel(dgData->selectionModel());
    DBNavigator->SetDataSet(m_query.get());
    connect(DS, &DbTableModel::errorOccurred, this, [](const QString &message) { ShowErrorBox(message); });

    auto *formLayout = new QVBoxLayout(tsForm);
    formLayout->setContentsMargins(0, 0, 0, 0);
    paForm = new QScrollArea(tsForm);
    paForm->setObjectName(QStringLiteral("paForm"));
    formLayout->addWidget(paForm);

    stData = new TStatusBar(this);
    stData->setObjectName(QStringLiteral("stData"));
    // Panel 0 carries the fetch count and the status notes, panel 3 the LIMIT clause of the page
    // shown.
    for (int w : {200, 100, 100, 150})
        stData->AddPanel(w);
    layout->addWidget(stData);
}

void TDataFrame::ApplyGridSettings()
{
    TAppSettings &s = AppSettings();
    dgData->setEditTriggers(s.GetImmediateEditor() ? QAbstractItemView::AllEditTriggers
                                                   : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                                         QAbstractItemView::AnyKeyPressed);
    dgData->setProperty("AutoSearch", s.GetAutoSearch());
    // Without row selection a single cell can be picked, so a deletion then covers one record at
    // most.
    dgData->setSelectionBehavior(s.GetRowMultiSelect() ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    dgData->setSelectionMode(s.GetRowMultiSelect() ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    m_query->SetStoreResult(s.GetStoreResult());
}

// ---- binding ------------------------------------------------------------------------------

void TDataFrame::SetDatabase(TMyDatabase *Database)
{
    if (Database == m_database)
        return;
    m_database = Database;
    ApplyEnvironmentOptions(this, Database);
    if (!Database)
        return;
    // With the shared connection the query works in the database's own transaction, so a commit or
    // rollback here also ends the changes of other windows on it. Otherwise the frame's own
    // session runs over the database's connection settings.
    if (AppSettings().GetSharedConnection()) {
        m_query->SetSession(&Database->Transaction());
    } else {
        m_transact->SetConnection(&Database->Connection());
        m_query->SetSession(m_transact.get());
    }
    // Read back from the query so that the two settings reach whichever session was chosen above.
    DbSession *t = m_query->Session();
    t->SetAutoCommit(Database->AutoCommit);
    t->SetTransactSafe(Database->SupportsTransactions());
    ListenToSession();
}

void TDataFrame::SetTableName(const QString &Name)
{
    if (Name != m_tableName)
        m_tableName = Name;
}

// Clearing the table name is what switches the frame to statement mode, since OpenData and the
// paging code test it. A caller that wants table mode has to call SetTableName after this, not
// before.
void TDataFrame::SetSQLText(const QString &Text)
{
    const bool allowParams = AppSettings().GetAllowParams();
    m_query->SetParamCheck(allowParams);
    m_query->SetParamsAsIs(!allowParams);
    m_query->SetSQL(Text);
    m_tableName.clear();
    // A filter belongs to the result it was set on: the next statement's rows come unfiltered
    // (the filter may name a column the new result does not have). Callers close the data first;
    // an open result keeps its rows until it is opened again.
    if (!m_query->Active()) {
        m_query->SetFiltered(false);
        m_query->SetFilter(QString());
    }
}

void TDataFrame::GetSQLText(QString &Text) const
{
    Text = m_query->SQL();
}

QString TDataFrame::SQLText() const
{
    return m_query->SQL();
}

// A null argument returns the query to the frame's own session. The subscription moves along;
// without that, rollbacks on the new session would go unnoticed.
void TDataFrame::SetTransaction(DbSession *Transaction)
{
    m_query->SetSession(Transaction ? Transaction : m_transact.get());
    ListenToSession();
}

DbSession *TDataFrame::GetTransaction() const
{
    return m_query->Session();
}

void TDataFrame::CommitTransaction()
{
    DbSession *t = GetTransaction();
    if (!t)
        throw EDatabaseError(QStringLiteral("The data view has no transaction"));
    t->Commit();
}

void TDataFrame::RollbackTransaction()
{
    DbSession *t = GetTransaction();
    if (!t)
        throw EDatabaseError(QStringLiteral("The data view has no transaction"));
    t->Rollback();
}

// A lost session may still report itself as connected, so both are tested here.
// IsTransactionConnected asks for the connection alone.
bool TDataFrame::IsTransactionActive() const
{
    const DbSession *t = GetTransaction();
    return t && t->Connected() && !t->Lost();
}

bool TDataFrame::IsTransactionLost() const
{
    const DbSession *t = GetTransaction();
    return t && t->Lost();
}

bool TDataFrame::IsTransactionConnected() const
{
    const DbSession *t = GetTransaction();
    return t && t->Connected();
}

// The callers here stop only on Failed. Rows may have been read again by the time this returns, so
// anything worked out from them beforehand has to be worked out again.
TSessionCheck TDataFrame::CheckConnection(qint64 IdleMs)
{
    return CheckDatabaseSessions(m_database, m_query->Session(), IdleMs);
}

// Called before a frame is freed, because the destructor swallows what goes wrong. A session that
// is not connected has nothing to commit. On a live one the commit either succeeds or its error
// reaches the caller, and a session lost earlier or during the commit is reported only if it took
// uncommitted changes with it.
void TDataFrame::CommitBeforeClose()
{
    DbSession *t = GetTransaction();
    if (!t || !t->Connected())
        return;
    if (!t->Lost()) {
        try {
            t->Commit();
            return;
        } catch (const EDatabaseError &) {
            // An error on a session that still lives is a real refusal and goes on. If the commit
            // itself found the connection gone, the code below tells of the lost changes instead.
            if (!t->Lost())
                throw;
        }
    }
    // Views may share the session: the changes are the database's, told once.
    if (t->TakeLostChanges())
        throw EDatabaseError(FormatMessage(
            GetLocalizedMessage(QStringLiteral("sUncommittedChangesLost"),
                                QStringLiteral("The connection to %s was lost with changes not committed. The server "
                                               "has undone them.")),
            {m_database ? m_database->Alias() : Title()}));
}

bool TDataFrame::IsTransactSafe() const
{
    const DbSession *t = GetTransaction();
    return t && t->TransactSafe();
}

void TDataFrame::PingConnection()
{
    DbSession *t = GetTransaction();
    if (!t)
        throw EDatabaseError(QStringLiteral("The data view has no transaction"));
    t->Ping();
}

// ---- what happens to the session ------------------------------------------------------------

const std::vector<TDataFrame *> &TDataFrame::Frames()
{
    return liveFrames();
}

QString TDataFrame::EditedPlace() const
{
    // A statement's result has no name of its own: the window that shows it names it.
    if (m_tableName.trimmed().isEmpty() && m_hostForm && !m_hostForm->windowTitle().isEmpty())
        return FormatMessage(GetLocalizedMessage(QStringLiteral("sResultOfWindow"), QStringLiteral("the result of %s")),
                             {m_hostForm->windowTitle()});
    return Title();
}

QString TDataFrame::WindowCaption() const
{
    if (m_hostForm && !m_hostForm->windowTitle().isEmpty())
        return m_hostForm->windowTitle();
    return Title();
}

// Keeps exactly one subscription, on the session the query uses now. It has to be called after
// each SetSession; calling it with nothing changed does no harm, because the same session returns
// at once.
void TDataFrame::ListenToSession()
{
    DbSession *session = m_query->Session();
    if (session == m_listened)
        return;
    if (m_listened)
        m_listened->Unsubscribe(m_sessionListener);
    m_listened = session;
    m_sessionListener = session ? session->Subscribe([this](const DbSessionNotice &n) { SessionNotice(n); }) : 0;
}

void TDataFrame::SessionNotice(const DbSessionNotice &Notice)
{
    switch (Notice.Event) {
    case DbSessionEvent::Destroyed:
        // Forgetting the pointer keeps ListenToSession and the destructor from unsubscribing from
        // a session that no longer exists.
        m_listened = nullptr;
        m_sessionListener = 0;
        break;
    case DbSessionEvent::RolledBack:
    case DbSessionEvent::EndedByStatement:
    case DbSessionEvent::Reconnected:
        // Rows posted and not committed are gone, or the statement may have undone them.
        if (Notice.HadChanges)
            ScheduleReread();
        break;
    case DbSessionEvent::Lost:
        // The rows are read again once the session is made again (Reconnected).
        if (Notice.HadChanges)
            m_rereadPending = true;
        break;
    case DbSessionEvent::Committed:
        break;
    }
}

void TDataFrame::ScheduleReread()
{
    m_rereadPending = true;
    if (m_rereadScheduled)
        return;
    // Several notices in a row, such as a rollback followed by a reconnect, end in one reread.
    // With this as the timer's context, Qt drops the call if the frame is destroyed first.
    m_rereadScheduled = true;
    // After the work that told the session's news, when the program is idle again.
    QTimer::singleShot(0, this, [this] {
        m_rereadScheduled = false;
        RereadIfPending();
    });
}

void TDataFrame::RereadIfPending()
{
    if (!m_rereadPending)
        return;
    if (!m_query->Active() || m_fetching) {
        // A closed query has no rows to read again, so the request is dropped; during a fetch it
        // stays noted.
        m_rereadPending = m_fetching;
        return;
    }
    // An edit the user has not posted is left alone; its end brings the reread.
    if (m_query->IsEditing() || OpenCellEditor())
        return;
    const DbSession *session = m_query->Session();
    if (!session || !session->Connected() || session->Lost())
        return;
    // Cleared before the reading, so that state notices sent during it find nothing pending and a
    // failed reread is not tried over and over.
    m_rereadPending = false;
    try {
        ReadRowsAgain();
    } catch (const Exception &) {
        // Unasked for: a failure here says nothing, and the rows stay (the user's next command
        // meets the cause and says it).
    }
}

// ---- opening ------------------------------------------------------------------------------

void TDataFrame::SetFetching(bool Value)
{
    // The early return keeps installing and removing the application-wide filter in pairs, even
    // though OpenData, QueryAfterOpen and a cancelled fetch may each switch fetching off.
    if (Value == m_fetching)
        return;
    m_fetching = Value;
    // Escape reaches AbortFetch from whichever control has the focus while rows arrive.
    if (Value)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

bool TDataFrame::eventFilter(QObject *Watched, QEvent *Event)
{
    // Escape on the grid with no cell editor open drops the row's edit, as the navigator's Cancel
    // does (an open editor takes the first Escape itself, dropping what was typed into it).
    if (Watched == dgData && Event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(Event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier && !m_fetching && !OpenCellEditor() &&
            m_query->Active() && m_query->IsEditing()) {
            m_query->Cancel();
            return true;
        }
    }
    // The run of the window's statements takes Escape itself: it ends the statement too.
    const TStatementRun *run = TStatementRun::Current();
    const bool runOfHost = run && m_hostForm && run->Window() == m_hostForm;
    if (m_fetching && !runOfHost && Event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(Event)->key() == Qt::Key_Escape) {
        auto *w = qobject_cast<QWidget *>(Watched);
        // While rows arrive the filter sees the keys of the whole program. Escape is taken only
        // from this frame or its host form, so it keeps its meaning in other windows.
        if (w && (w == this || isAncestorOf(w) || (m_hostForm && (w == m_hostForm || m_hostForm->isAncestorOf(w))))) {
            AbortFetch();
            return true;
        }
    }
    return TLocalizedFrame::eventFilter(Watched, Event);
}

// Closes the old result, runs the table or the statement, then records the row count and the time
// taken. The cursor and the fetching state are restored on both ways out. An exception goes on to
// the caller with the old rows already closed.
void TDataFrame::OpenData()
{
    SetScreenCursor(Qt::WaitCursor);
    QElapsedTimer ticks;
    try {
        ClearFormView();
        CloseData();
        m_fetchedCount = 0;
        // -1 stands for a total not known; a statement's result keeps it, and a table's is
        // replaced in BrowseTableData.
        m_totalCount = -1;
        ticks.start();
        if (!m_tableName.isEmpty()) {
            BrowseTableData(AppSettings().GetSelectAll());
        } else {
            DS->setProperty("firstRowNumber", 1);
            m_query->DisableControls();
            try {
                m_query->Open();
            } catch (...) {
                // Has to match DisableControls on the failing path too, or the attached controls
                // would stay cut off from the data set.
                m_query->EnableControls();
                throw;
            }
            m_query->EnableControls();
        }
        m_fetchedCount = m_query->RecordCount();
        m_elapsedMs = ticks.elapsed();
        update();
        if (m_tableName.isEmpty())
            UpdateReadOnlyFromSQL();
        DBNavigator->UpdateButtons();
    } catch (...) {
        // The timer is not yet valid if clearing or closing failed before it was started; the
        // earlier elapsed time then stays.
        if (ticks.isValid())
            m_elapsedMs = ticks.elapsed();
        SetScreenCursor(crDefault);
        SetFetching(false);
        throw;
    }
    SetScreenCursor(crDefault);
    SetFetching(false);
}

void TDataFrame::ExecuteSQL()
{
    CloseData();
    m_query->ExecSQL();
}

quint64 TDataFrame::RowsAffected() const
{
    return m_query->RowsAffected();
}

// True means the statement may run, also when it has no parameters or the settings do not allow
// them. Otherwise the answer of the parameter dialog is passed on.
bool TDataFrame::RequestParams()
{
    if (m_query->Params().Count() == 0 || !AppSettings().GetAllowParams())
        return true;
    return ShowInputParams(m_query->Params());
}

void TDataFrame::CloseData()
{
    if (!m_query->Active())
        return;
    // The layout is saved while the query is still open, since the grid's columns come from the
    // open result.
    if (m_views && AppSettings().GetSaveGridView())
        m_views->SaveGridLayout();
    ClearFormView();
    m_query->Close();
}

// Only the frame's own session is disconnected. A shared one belongs to the database and stays up
// for its other windows.
void TDataFrame::CloseDataAndTransaction()
{
    CloseData();
    if (m_transact->Connected())
        m_transact->Disconnect();
}

QWidget *TDataFrame::OpenCellEditor() const
{
    // The grid opens editors only on its current cell, and keeps none open beyond the edit.
    const QModelIndex current = dgData->currentIndex();
    return current.isValid() ? dgData->indexWidget(current) : nullptr;
}

// An edit can sit in two places: already in the row, where the data set calls it modified, or
// still in an open cell editor that the data set knows nothing of. Both have to be asked about
// before rows are replaced.
bool TDataFrame::HasUnpostedEdit() const
{
    if (m_query->Active() && m_query->IsEditing() && m_query->Modified())
        return true;
    const QWidget *editor = OpenCellEditor();
    return editor && CellEditorChanged(editor);
}

namespace {
// "Go back to it": the window holding the row comes to the front with the keyboard focus on the
// row (on the control of the frame that had it, else on the page's), wherever the command that
// asked came from (the explorer, the Windows menu), so that the window takes the user's next keys
// (Ctrl+F4 again) without a click into it first.
void GoBackToRow(TDataFrame *Frame, QWidget *HadFocus)
{
    // Walks up to the nearest enclosing form and stops there, so a form nested in another is the
    // one brought forward.
    for (QWidget *w = Frame->parentWidget(); w; w = w->parentWidget())
        if (auto *form = qobject_cast<TBaseForm *>(w)) {
            form->BringToFront();
            break;
        }
    if (!Frame->window()->isActiveWindow())
        Frame->window()->activateWindow();
    // The earlier control is used again only if it still exists, is visible and lies in this
    // frame. A cell editor closed in the meantime fails this, and the grid or the page's first
    // control reached by Tab takes over.
    QWidget *target = HadFocus && HadFocus->isVisible() && Frame->isAncestorOf(HadFocus) ? HadFocus : nullptr;
    QWidget *page = Frame->Pages->currentWidget();
    if (!target && page == Frame->tsGrid)
        target = Frame->dgData;
    if (!target && page)
        for (QWidget *c : page->findChildren<QWidget *>())
            if (c->isVisible() && c->isEnabled() && (c->focusPolicy() & Qt::TabFocus)) {
                target = c;
                break;
            }
    if (target)
        target->setFocus(Qt::OtherFocusReason);
}
} // namespace

// True means the caller may go on and replace the rows: nothing was unposted, the edit was
// discarded, or the post succeeded. False means the row is still being edited and the caller has
// to stop without changing anything.
bool TDataFrame::AskPostEdit()
{
    if (!HasUnpostedEdit())
        return true;
    // A QPointer, because the focused widget may be the cell editor, which is closed below and may
    // be deleted before GoBackToRow looks at it.
    const QPointer<QWidget> hadFocus = QApplication::focusWidget();
    if (QWidget *editor = OpenCellEditor()) {
        // A date or time that is no value yet is not taken: the user mends it (or drops it with
        // Escape) first.
        if (auto *dates = qobject_cast<TDateTimeCellEdit *>(editor); dates && !dates->Refusal().isEmpty()) {
            dates->setFocus();
            dates->ShowRefusal();
            return false;
        }
        // The typed value goes into the row (not to the server) before the question takes the
        // focus from the editor, which would end the edit so anyway.
        QAbstractItemDelegate *delegate = dgData->itemDelegateForIndex(dgData->currentIndex());
        emit delegate->commitData(editor);
        emit delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
    const int answer = AskYesNoCancel(
        FormatMessage(GetLocalizedMessage(QStringLiteral("sPostEditedRow"),
                                          QStringLiteral("The row you are editing in %s is not posted.\n\n"
                                                         "Post it (Yes), discard the edit (No), or go back to it "
                                                         "(Cancel)?")),
                      {EditedPlace()}));
    if (answer == mrNo) {
        DiscardEdit();
        return true;
    }
    if (answer != mrYes) {
        GoBackToRow(this, hadFocus);
        return false;
    }
    // If the edit is over by now, there is nothing left to post.
    if (!m_query->Active() || !m_query->IsEditing())
        return true;
    // The data set's post-error handler shows a refusal; the row stays in edit for the user to
    // mend.
    if (m_query->Post())
        return true;
    GoBackToRow(this, hadFocus);
    return false;
}

void TDataFrame::DiscardEdit()
{
    // The editor is closed with its text dropped before the row is cancelled; the other way round,
    // the typed value could still be written to the model.
    if (QWidget *editor = OpenCellEditor())
        emit dgData->itemDelegateForIndex(dgData->currentIndex())->closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
    if (m_query->Active() && m_query->IsEditing())
        m_query->Cancel();
}

int TDataFrame::RecordsToDelete() const
{
    return int(RowsToDelete().size());
}

// Zero-based rows, sorted and without duplicates: the set takes in a row once even if several of
// its cells are selected. The current record always counts, and RecNo is one-based, so record 5 is
// row 4. The result is empty while a row has unposted changes, so a deletion cannot discard typed
// values.
std::set<int> TDataFrame::RowsToDelete() const
{
    std::set<int> rows;
    if (!m_query->Active() || m_query->IsEmpty() || !CanEdit() || (m_query->IsEditing() && m_query->Modified()))
        return rows;
    const int current = m_query->RecNo() - 1;
    if (current >= 0)
        rows.insert(current);
    // Rows picked in the grid count only where the user sees them picked.
    if (Pages->currentWidget() == tsGrid)
        if (const QItemSelectionModel *selection = dgData->selectionModel())
            for (const QModelIndex &index : selection->selectedIndexes())
                if (index.row() < m_query->RecordCount())
                    rows.insert(index.row());
    return rows;
}

// Returns false if nothing was attempted: no rows, no connection, or the user declined. True means
// the deletion was run, even if the server refused some rows; those are told in one box at the
// end.
bool TDataFrame::DeleteRecords()
{
    // Before the question: rows read again on a connection made again are what it asks about.
    if (RowsToDelete().empty() || CheckConnection() == TSessionCheck::Failed)
        return false;
    // Worked out a second time, since the connection check may have led to the rows being read
    // again.
    const std::set<int> rows = RowsToDelete();
    if (rows.empty())
        return false;
    const int count = int(rows.size());
    const QString question =
        count == 1 ? GetLocalizedMessage(QStringLiteral("sDeleteRecord"), QStringLiteral("Delete 1 record?"))
                   : FormatMessage(GetLocalizedMessage(QStringLiteral("sDeleteRecords"), QStringLiteral("Delete %d records?")),
                                   {QString::number(count)});
    if (!ConfirmDestructive(question))
        return false;
    // A row put into edit and left unchanged has nothing to keep.
    if (m_query->IsEditing())
        m_query->Cancel();
    // Deleting shifts the record numbers behind it: once record 3 is gone, the former record 4 is
    // number 3. Bookmarks are therefore taken for all the rows before the first deletion.
    QList<DbBookmark> marks;
    const int current = m_query->RecNo();
    for (int row : rows) {
        m_query->SetRecNo(row + 1);
        marks << m_query->GetBookmark();
    }
    if (current > 0)
        m_query->SetRecNo(current);
    QStringList failures;
    // Each refusal is collected and told once, instead of one box per row.
    const DbDataSet::ErrorEvent saved = m_query->OnDeleteError;
    m_query->OnDeleteError = [&failures](DbDataSet &, const EDatabaseError &e, DbDataAction &action) {
        failures << e.Message();
        action = DbDataAction::Abort;
    };
    for (const DbBookmark &mark : marks) {
        if (!m_query->BookmarkValid(mark))
            continue;
        try {
            m_query->GotoBookmark(mark);
            m_query->Delete();
        } catch (const Exception &e) {
            failures << e.Message();
        }
    }
    m_query->OnDeleteError = saved;
    DBNavigator->UpdateButtons();
    if (!failures.isEmpty()) {
        const int failed = int(failures.size());
        // The number was taken just before, so entries with the same text still count one by one
        // while the text appears once.
        failures.removeDuplicates();
        ShowErrorBox(count == 1 ? failures.join(QLatin1Char('\n'))
                                : QStringLiteral("%1 of the selected rows could not be deleted:\n%2")
                                      .arg(failed == 1 ? QStringLiteral("One") : QString::number(failed),
                                           failures.join(QLatin1Char('\n'))));
    }
    return true;
}

void TDataFrame::ClearFormView()
{
    if (m_views)
        m_views->ClearFormView();
}

void TDataFrame::SetQueryAllRecords(bool Value)
{
    m_query->SetFetchAllOnOpen(Value);
}

bool TDataFrame::IsDataActive() const
{
    return m_query->Active();
}

bool TDataFrame::HasBlobFields() const
{
    if (!m_query->Active())
        return false;
    for (int i = 0; i < m_query->FieldCount(); ++i) {
        const DbFieldType t = m_query->Field(i)->DataType();
        if (t == DbFieldType::Blob || t == DbFieldType::Memo)
            return true;
    }
    return false;
}

void TDataFrame::RefreshData()
{
    if (CheckConnection() == TSessionCheck::Failed)
        return;
    ReadRowsAgain();
}

void TDataFrame::ReadRowsAgain()
{
    // Rows loaded or deleted outside the grid (Load Data, another session) change the table's
    // total, which the status bar shows beside the rows fetched.
    if (!m_tableName.isEmpty() && m_totalCount > -1)
        m_totalCount = CountTableRows();
    m_query->Refresh();
    m_fetchedCount = m_query->RecordCount();
}

void TDataFrame::SetShowLimitPanel(bool Value)
{
    if (Value == m_showLimitPanel)
        return;
    m_showLimitPanel = Value;
    paLimit->setVisible(Value);
}

void TDataFrame::GetTitle(QString &Title) const
{
    Title = this->Title();
}

QString TDataFrame::Title() const
{
    if (m_tableName.trimmed().isEmpty())
        return GetLocalizedMessage(QStringLiteral("sQueryResult"), QStringLiteral("Query_Result"));
    return m_tableName;
}

// ---- table mode and paging ------------------------------------------------------------------

int TDataFrame::LastPageOffset() const
{
    // Without a page size there is only one page, and the remainder below would divide by zero.
    if (m_pageLimit <= 0)
        return 0;
    // With 2500 rows and a limit of 1000 the last page starts at 2500 - 500 = 2000. With exactly
    // 2000 rows it starts at 1000, since 2000 would be an empty page. An empty table gives -1000,
    // which the max turns into 0.
    const int start = m_totalCount % m_pageLimit == 0 ? m_totalCount - m_pageLimit
                                                       : m_totalCount - m_totalCount % m_pageLimit;
    return std::max(0, start);
}

// Runs on the query's own session, so the count includes rows this transaction has changed but not
// committed. It connects first if need be, and a login that does not come about is an error.
int TDataFrame::CountTableRows()
{
    DbSession *session = m_query->Session();
    if (!session)
        throw EDatabaseError(QStringLiteral("The data view has no transaction"));
    if (!session->Connected() && !session->Connect())
        throw EDatabaseError(QStringLiteral("Login cancelled"));
    DbQuery count(session);
    count.Open(QStringLiteral("SELECT %1 FROM %2;").arg(QStringLiteral("COUNT(*)"), QuoteName(m_tableName, m_database)));
    bool ok = false;
    const int total = count.Eof() ? 0 : count.AsString(0).toInt(&ok);
    // A count that does not fit an int, such as 3000000000, fails the conversion and is reported
    // as -1, the same as a total not known.
    return ok ? total : -1;
}

// Reads one page of the table, or all of it with SelectAll, and sets the paging controls to match.
// It relies on m_pageOffset and m_pageLimit being set already. It closes the current rows without
// asking, so callers settle an unposted edit first.
void TDataFrame::BrowseTableData(bool SelectAll)
{
    CloseData();
    const QString quoted = QuoteName(m_tableName, m_database);
    TAppSettings &settings = AppSettings();
    m_query->DisableControls();
    try {
        if (settings.GetDoNotRecCount()) {
            m_totalCount = -1;
        } else {
            m_totalCount = CountTableRows();
            // With the select-all setting one page is made as large as the table. The field is set
            // directly, so the limit box and the tool tips keep their earlier text.
            if (settings.GetSelectAll() && m_totalCount > 0)
                m_pageLimit = m_totalCount;
        }

        // The hint follows what sbLastClick will do: with a known total and a page size it jumps
        // to the last page, otherwise it reads the whole table.
        sbLast->setToolTip(m_totalCount > -1 && m_pageLimit > 0
                               ? limitClause(LastPageOffset(), m_pageLimit)
                               : GetLocalizedMessage(QStringLiteral("sSelectAll"), QStringLiteral("Select All")));

        if (SelectAll)
            m_query->SetSQL(QStringLiteral("SELECT * FROM %1;").arg(quoted));
        else
            m_query->SetSQL(QStringLiteral("SELECT * FROM %1 %2;").arg(quoted, limitClause(m_pageOffset, m_pageLimit)));
        // Row numbers go on from page to page: at offset 2000 the first row is numbered 2001.
        DS->setProperty("firstRowNumber", SelectAll ? 1 : m_pageOffset + 1);
        m_query->Open();
        m_fetchedCount = m_query->RecordCount();

        if (!SelectAll) {
            edLimit->setEnabled(true);
            sbFirst->setEnabled(m_pageOffset > 0);
            sbPrev->setEnabled(m_pageOffset > 0);
            // With 2500 rows and a limit of 1000, offset 1000 has more because 2500 > 2000, and
            // offset 2000 has none because 2500 is not above 3000. If the total is not known, a
            // page that brought rows counts as having a next one, so the last step forward may
            // show an empty page.
            const bool more = (m_totalCount < 0 && m_fetchedCount > 0) ||
                              (m_totalCount >= 0 && m_totalCount > m_pageOffset + m_pageLimit);
            sbNext->setEnabled(more);
            sbLast->setEnabled(more);
            stData->SetPanelText(3, limitClause(m_pageOffset, m_pageLimit));
        } else {
            for (QWidget *w : {static_cast<QWidget *>(sbFirst), static_cast<QWidget *>(sbPrev),
                               static_cast<QWidget *>(edLimit), static_cast<QWidget *>(sbNext),
                               static_cast<QWidget *>(sbLast)})
                w->setEnabled(false);
            stData->SetPanelText(3, QString());
        }
    } catch (...) {
        m_query->EnableControls();
        throw;
    }
    m_query->EnableControls();
}

// For a limit of 1000, offset 2000 gives LIMIT 1000, 1000 for the previous page, while offset 500
// gives LIMIT 0, 1000 instead of a negative start. The hint of sbLast needs the total and is set
// in BrowseTableData.
void TDataFrame::SetPagingHints()
{
    const int O = m_pageOffset, L = m_pageLimit;
    sbFirst->setToolTip(limitClause(0, L));
    sbPrev->setToolTip(limitClause(L <= O ? O - L : 0, L));
    sbNext->setToolTip(limitClause(O + L, L));
}

// Changes the page size, the hints and the box, but reads nothing; the caller decides whether to
// browse again.
void TDataFrame::SetLimit(int Value)
{
    if (Value == m_pageLimit)
        return;
    m_pageLimit = Value;
    SetPagingHints();
    edLimit->setText(QString::number(Value));
}

void TDataFrame::SetOffset(int Value)
{
    if (Value == m_pageOffset)
        return;
    // Going back from offset 500 with a limit of 1000 asks for -500 and lands on 0, so sbPrevClick
    // needs no check of its own.
    m_pageOffset = std::max(0, Value);
    SetPagingHints();
}

void TDataFrame::BrowsePage(int Offset)
{
    // Another page replaces the rows: a row in edit is answered for first.
    if (!AskPostEdit() || CheckConnection() == TSessionCheck::Failed)
        return;
    // Set only after both checks, so a cancelled question or a failed connection leaves the offset
    // that belongs to the rows on screen.
    SetOffset(Offset);
    BrowseTableData(false);
}

void TDataFrame::sbFirstClick()
{
    BrowsePage(0);
}

void TDataFrame::sbPrevClick()
{
    BrowsePage(m_pageOffset - m_pageLimit);
}

void TDataFrame::sbNextClick()
{
    BrowsePage(m_pageOffset + m_pageLimit);
}

// With a known total the last page is found by arithmetic. Without one the button reads the whole
// table, and since that path does not go through BrowsePage it makes the same two checks itself.
void TDataFrame::sbLastClick()
{
    if (m_totalCount > -1 && m_pageLimit > 0)
        BrowsePage(LastPageOffset());
    else if (AskPostEdit() && CheckConnection() != TSessionCheck::Failed)
        BrowseTableData(true);
}

// Text that is no integer raises EConvertError and leaves the page size alone; 0 and negative
// numbers become 1. The offset is kept, so the new page starts at the same row as the old one.
void TDataFrame::ApplyLimitEdit()
{
    bool ok = false;
    int value = edLimit->text().trimmed().toInt(&ok);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(edLimit->text()));
    if (value < 1) {
        value = 1;
        edLimit->setText(QStringLiteral("1"));
    }
    // Only a table has pages to read again. Reading them replaces the rows: a row in edit is
    // answered for first, and a Cancel keeps the page size it had with the edit.
    if (!m_tableName.isEmpty() && !AskPostEdit()) {
        edLimit->setText(QString::number(m_pageLimit));
        return;
    }
    SetLimit(value);
    if (!m_tableName.isEmpty() && CheckConnection() != TSessionCheck::Failed)
        BrowseTableData(false);
}

// ---- editability --------------------------------------------------------------------------

void TDataFrame::UpdateReadOnlyFromSQL()
{
    // Starts from read-only and lifts it only for a text that passes, so leftovers of the previous
    // statement do not decide.
    SetReadOnly(true);
    if (SQLTextAllowsEditing(m_query->SQL()))
        SetReadOnly(false);
}

void TDataFrame::SetReadOnly(bool Value)
{
    if (Value == m_readOnly)
        return;
    m_readOnly = Value;
    m_query->SetReadOnly(Value);
    ApplyEditability();
}

// While the query is closed only the frame's own flag counts, because the data set can judge its
// result only once that is open.
bool TDataFrame::CanEdit() const
{
    return !m_readOnly && (!m_query->Active() || m_query->CanModify());
}

// Runs on each open, close and change of state, so it returns early when nothing has changed. The
// navigator's width is tested as well, because at the first call m_editable alone would not show
// that the buttons were ever set. Ten buttons take 240 pixels and five take 120, which is 24 each.
void TDataFrame::ApplyEditability()
{
    const bool editable = CanEdit();
    if (editable == m_editable && DBNavigator->width() == (editable ? 240 : 120))
        return;
    m_editable = editable;
    if (editable) {
        DBNavigator->SetVisibleButtons({DbNavigator::nbFirst, DbNavigator::nbPrior, DbNavigator::nbNext,
                                        DbNavigator::nbLast, DbNavigator::nbInsert, DbNavigator::nbDelete,
                                        DbNavigator::nbEdit, DbNavigator::nbPost, DbNavigator::nbCancel,
                                        DbNavigator::nbRefresh});
        DBNavigator->resize(240, DBNavigator->height());
    } else {
        DBNavigator->SetVisibleButtons({DbNavigator::nbFirst, DbNavigator::nbPrior, DbNavigator::nbNext,
                                        DbNavigator::nbLast, DbNavigator::nbRefresh});
        DBNavigator->resize(120, DBNavigator->height());
    }
    DBNavigator->UpdateButtons();
}

// ---- the query's events -------------------------------------------------------------------

void TDataFrame::HookQueryEvents()
{
    // The handlers capture the frame and are called by the query, which is why they are taken off
    // before the frame's views and query go.
    DbQueryDataSet &q = *m_query;
    q.OnFetchProgress = [this](DbDataSet &ds, quint64 position, bool &cancel) { QueryFetchProgress(ds, position, cancel); };
    q.BeforeOpen = [this](DbDataSet &) { QueryBeforeOpen(); };
    q.AfterOpen = [this](DbDataSet &) { QueryAfterOpen(); };
    q.AfterClose = [this](DbDataSet &) { NotifyBlobEditor(); };
    q.AfterInsert = [this](DbDataSet &) {
        if (m_views)
            m_views->AfterInsert();
    };
    q.AfterCancel = [this](DbDataSet &) {
        if (m_views)
            m_views->AfterCancel();
    };
    q.BeforePost = [this](DbDataSet &) { QueryBeforePost(); };
    // Without this, the note on rounding made for a refused post would be shown when the user then
    // cancels the row.
    q.BeforeCancel = [this](DbDataSet &) { m_pendingNote.clear(); };
    auto onError = [this](DbDataSet &, const EDatabaseError &e, DbDataAction &action) { QueryError(e, action); };
    q.OnPostError = onError;
    q.OnEditError = onError;
    q.OnDeleteError = onError;
}

void TDataFrame::UnhookQueryEvents()
{
    DbQueryDataSet &q = *m_query;
    q.OnFetchProgress = nullptr;
    q.BeforeOpen = nullptr;
    q.AfterOpen = nullptr;
    q.AfterClose = nullptr;
    q.AfterInsert = nullptr;
    q.BeforeCancel = nullptr;
    q.AfterCancel = nullptr;
    q.OnPostError = nullptr;
    q.OnEditError = nullptr;
    q.OnDeleteError = nullptr;
}

// Called while rows arrive. The panel reads, for instance, "Records fetched: 300/2500", or without
// the second number if no positive total is known.
void TDataFrame::QueryFetchProgress(DbDataSet &, quint64 Position, bool &Cancel)
{
    m_fetchedCount = int(Position);
    QString text = FormatMessage(m_fetchedFormat, {QString::number(Position)});
    if (m_totalCount > 0)
        text += QLatin1Char('/') + QString::number(m_totalCount);
    stData->SetPanelText(0, text);
    // Each hundredth row lets the event loop run, which is when a pressed Escape can reach
    // eventFilter. Other commands can arrive in here too, so code started by an event has to allow
    // for m_fetching being set.
    if (Position % 100 == 0) {
        stData->repaint();
        QCoreApplication::processEvents();
    }
    Cancel = m_abortRequested;
    if (m_abortRequested) {
        // The request counts once; left set, it would cancel the next opening at its first
        // progress call.
        m_abortRequested = false;
        SetFetching(false);
    }
}

void TDataFrame::QueryBeforeOpen()
{
    // Stays in the panel for a result that reports no progress, and is otherwise overwritten by
    // the first count.
    stData->SetPanelText(0, GetLocalizedMessage(QStringLiteral("sEmpty"), QStringLiteral("(empty)")));
    SetFetching(true);
}

void TDataFrame::QueryAfterOpen()
{
    SetFetching(false);
    if (m_views)
        m_views->RebuildViews();
}

// Shows the server's message and aborts the action, so no second report comes from the data set.
// The class for a failed reconnect is left out because the user has already seen why.
void TDataFrame::QueryError(const EDatabaseError &Error, DbDataAction &Action)
{
    if (!dynamic_cast<const EConnectionNotMadeAgain *>(&Error))
        ShowErrorBox(Error.Message());
    Action = DbDataAction::Abort;
}

void TDataFrame::QueryBeforePost()
{
    // The row goes to a server that answers: one that ended the session is reached again first.
    if (CheckConnection(kPostIdleMs) == TSessionCheck::Failed)
        throw EConnectionNotMadeAgain();
    if (m_views)
        m_views->BeforePost();
    // Taken last, from the values as they are about to be sent. The listener set up in the
    // constructor shows the note once the edit has ended.
    m_pendingNote = RoundingNote();
}

namespace {

// Text of a decimal number rounded to Scale places, half away from zero, as the server rounds a
// DECIMAL; Text itself when it holds no more places (or is no plain decimal number).
QString roundedDecimal(const QString &Text, int Scale)
{
    // Works on the digits as text, so long decimals lose nothing to floating point. The sign is
    // put aside and added back at the end.
    QString t = Text.trimmed();
    const bool negative = t.startsWith(QLatin1Char('-'));
    if (negative || t.startsWith(QLatin1Char('+')))
        t.remove(0, 1);
    const qsizetype dot = t.indexOf(QLatin1Char('.'));
    const QString whole = dot < 0 ? t : t.left(dot);
    const QString fraction = dot < 0 ? QString() : t.mid(dot + 1);
    const auto digitsOnly = [](const QString &s) {
        return std::all_of(s.begin(), s.end(), [](QChar c) { return c.isDigit() && c.unicode() < 128; });
    };
    // Once past this line the fraction has more than Scale digits, so reading the digit at index
    // Scale below is within range.
    if (fraction.size() <= Scale || !digitsOnly(whole) || !digitsOnly(fraction))
        return Text;
    QString digits = whole + fraction.left(Scale);
    // The first dropped digit decides. For "9.996" at scale 2 the digits are 999 and the dropped
    // digit is 6; the carry turns all the nines to 000, a 1 goes in front, and 1000 is split into
    // 10 and 00, giving 10.00.
    if (fraction.at(Scale) >= QLatin1Char('5')) {
        qsizetype i = digits.size() - 1;
        while (i >= 0 && digits.at(i) == QLatin1Char('9'))
            digits[i--] = QLatin1Char('0');
        if (i < 0)
            digits.prepend(QLatin1Char('1'));
        else
            digits[i] = QChar(digits.at(i).unicode() + 1);
    }
    // The last Scale digits are the fraction and the rest is the integer part. "007.125" at scale
    // 2 becomes 00713 and then 7.13; ".456" has no integer digits and becomes 0.46.
    QString integer = digits.left(digits.size() - Scale);
    while (integer.size() > 1 && integer.startsWith(QLatin1Char('0')))
        integer.remove(0, 1);
    if (integer.isEmpty())
        integer = QStringLiteral("0");
    QString result = Scale > 0 ? integer + QLatin1Char('.') + digits.right(Scale) : integer;
    // Keeps a negative number that rounds to nothing from showing as minus zero: "-0.004" at scale
    // 2 gives 0.00.
    const bool zero = std::all_of(result.begin(), result.end(), [](QChar c) { return c == QLatin1Char('0') || c == QLatin1Char('.'); });
    if (negative && !zero)
        result.prepend(QLatin1Char('-'));
    return result;
}

} // namespace

QString TDataFrame::RoundingNote() const
{
    QStringList notes;
    for (int i = 0; i < m_query->FieldCount(); ++i) {
        const DbField *f = m_query->Field(i);
        // Values read from the server never hold more places than the column: only typed ones do.
        if (f->DataType() != DbFieldType::BCD || f->IsNull())
            continue;
        // The column's declared number of decimals: with 2, a typed 12.345 is reported as stored
        // as 12.35.
        const int scale = int(f->Column().Decimals);
        const QString typed = f->AsString();
        const QString stored = roundedDecimal(typed, scale);
        if (stored != typed)
            notes << FormatMessage(GetLocalizedMessage(QStringLiteral("sDecimalRounded"),
                                                       QStringLiteral("%s holds %s decimals: %s is stored as %s.")),
                                   {f->FieldName(), QString::number(scale), typed, stored});
    }
    return notes.join(QLatin1Char(' '));
}

// A host that sets OnStatusNote takes over the display. Otherwise the note goes into panel 0 and
// also into the tool tip, since several fields' notes may be longer than the 200 pixel panel.
void TDataFrame::ShowStatusNote(const QString &Text)
{
    if (OnStatusNote) {
        OnStatusNote(Text);
        return;
    }
    stData->SetPanelText(0, Text);
    stData->setToolTip(Text);
}

// Called after each close and from the destructor, so that a blob editor does not hold on to a
// data set whose rows have gone.
void TDataFrame::NotifyBlobEditor()
{
    ReleaseBlobDataSet(m_query.get(), m_hostForm);
}

// ---- shared transactions --------------------------------------------------------------------

QString SharedTransactionNote(const TDataFrame *Frame, TTransactionEnd End)
{
    TMyDatabase *database = Frame ? Frame->Database() : nullptr;
    const DbSession *session = Frame ? Frame->GetTransaction() : nullptr;
    // A frame on its own session shares its transaction with no other window, so there is nothing
    // to add to the question.
    if (!database || !session || session != &database->Transaction())
        return QString();
    QStringList holders;
    // The session names its holders by tag, and only live frames still on this session are
    // matched. Two frames in one window have the same caption, which is listed once.
    for (const void *tag : session->ChangeHolders())
        for (const TDataFrame *frame : TDataFrame::Frames())
            if (frame == tag && frame->GetTransaction() == session && !holders.contains(frame->WindowCaption()))
                holders << frame->WindowCaption();
    QString note = FormatMessage(GetLocalizedMessage(QStringLiteral("sSharedTransaction"),
                                                     QStringLiteral("The windows of %s share one transaction.")),
                                 {database->Alias()});
    if (holders.isEmpty()) {
        note += QLatin1Char(' ') + GetLocalizedMessage(QStringLiteral("sNoWindowHoldsChanges"),
                                                        QStringLiteral("No window holds changes that are not committed."));
        return note;
    }
    const QString names = holders.join(QStringLiteral(", "));
    switch (End) {
    case TTransactionEnd::Commit:
        note += QLatin1Char(' ') + FormatMessage(GetLocalizedMessage(QStringLiteral("sCommitsChangesIn"),
                                                                     QStringLiteral("Committing it commits the changes posted in: %s.")),
                                                 {names});
        break;
    case TTransactionEnd::Rollback:
        note += QLatin1Char(' ') + FormatMessage(GetLocalizedMessage(QStringLiteral("sUndoesChangesIn"),
                                                                     QStringLiteral("Rolling it back undoes the changes posted in: %s.")),
                                                 {names});
        break;
    case TTransactionEnd::Either:
        note += QLatin1Char(' ') + FormatMessage(GetLocalizedMessage(QStringLiteral("sHoldsChangesIn"),
                                                                     QStringLiteral("It holds changes posted and not committed in: %s.")),
                                                 {names});
        break;
    }
    return note;
}

// Callers can pass their question through this in either case: without a shared transaction it
// comes back unchanged.
QString TransactionQuestion(const QString &Question, const TDataFrame *Frame, TTransactionEnd End)
{
    const QString note = SharedTransactionNote(Frame, End);
    return note.isEmpty() ? Question : Question + QStringLiteral("\n\n") + note;
}

// ---- making and freeing -----------------------------------------------------------------

void CreateDataFrame(TDataFrame *&Frame, QWidget *Owner, QWidget *Parent, bool LimitRows, TMyDatabase *Database)
{
    if (Frame)
        return;
    // The host form is looked up from Owner inside the constructor. Moving the frame to Parent
    // afterwards does not change it, so Owner has to lie within the right form already.
    Frame = new TDataFrame(Owner);
    Frame->SetDatabase(Database);
    if (Parent && Parent != Frame->parentWidget())
        Frame->setParent(Parent);
    if (Parent) {
        // A parent without a layout gets the frame at its present size only; nothing here resizes
        // the frame when that parent grows later.
        if (Parent->layout())
            Parent->layout()->addWidget(Frame);
        else
            Frame->setGeometry(Parent->rect());
        Frame->show();
    }
    TAppSettings &settings = AppSettings();
    Frame->SetShowLimitPanel(LimitRows && !settings.GetSelectAll());
    Frame->edLimit->setText(QString::number(settings.GetLimitRecords()));
    // A limit of 0 stands for no paging; BrowseTableData replaces it by the row count when that is
    // known and above zero.
    Frame->SetLimit(settings.GetSelectAll() ? 0 : settings.GetLimitRecords());
    Frame->update();
}

// The commit comes before the deletion because the frame's destructor holds back exceptions, which
// would hide a failed commit. Frame is null afterwards on both ways out, so a caller that catches
// the error cannot use or free it again.
void FreeDataFrame(TDataFrame *&Frame)
{
    if (!Frame)
        return;
    try {
        Frame->CommitBeforeClose();
    } catch (...) {
        // The frame goes all the same; the refused commit reaches the caller.
        delete Frame;
        Frame = nullptr;
        throw;
    }
    delete Frame;
    Frame = nullptr;
}
