/*
 * Runs a table service from a wizard, shows its progress and results, and offers a folder's files
 * for picking. The wizard owns the service and its session but not the database: SetDatabase
 * records the connection state, and Finish binds everything in SetupService before calling Run. A
 * log frame given the same service through SetService hooks its callbacks, clearing its views
 * before a run, adding lines during it and filling the result list afterwards. The file frame
 * works on its own: path, masks and display settings feed RefreshFiles, and GetSelectedFiles reads
 * the picks.
 */
#include "editors/ServiceExpertF.h"

#include "kit/MyDualList.h"
#include "kit/SohoBtns.h"
#include "model/MySQLDatabase.h"
#include "platform/bars/ActionList.h"
#include "platform/db/DbSession.h"
#include "shell/LocalizedMessage.h"

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

QLabel *MakeCaptionBar(QWidget *Parent, const char *Name, const QString &Caption)
{
    auto *bar = new QLabel(Caption, Parent);
    bar->setObjectName(QLatin1String(Name));
    bar->setFixedHeight(18);
    bar->setIndent(4);
    bar->setAutoFillBackground(true);
    // Palette roles in place of fixed colours let the bar follow the application's palette.
    bar->setStyleSheet(QStringLiteral("QLabel { background-color: palette(dark); color: palette(highlighted-text); }"));
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(8);
    bar->setFont(font);
    return bar;
}

// ---- TfmServiceExpert ------------------------------------------------------------------------

TfmServiceExpert::TfmServiceExpert(QWidget *Owner) : TfmExpert(Owner)
{
    setObjectName(QStringLiteral("fmServiceExpert"));
    ActionList = new TActionList(this, QStringLiteral("ActionList"));
    aFinish = ActionList->AddAction(QStringLiteral("aFinish"), QStringLiteral("&Finish"));
    aFinish->OnExecute = [this](TAction *) { aFinishExecute(); };
    // The button shows and runs the action until Finish detaches it.
    buFinish->setText(aFinish->text());
    // The changed signal reports later changes only, so the button's first caption and state are
    // copied by hand. Both connections are kept in members for aFinishExecute to cut.
    buFinish->setEnabled(aFinish->isEnabled());
    m_finishState = connect(aFinish, &QAction::changed, buFinish, [this] {
        buFinish->setText(aFinish->text());
        buFinish->setEnabled(aFinish->isEnabled());
    });
    m_finishClick = connect(buFinish, &QPushButton::clicked, this, [this] { aFinish->Execute(); });
}

TfmServiceExpert::~TfmServiceExpert()
{
    // The database is not owned here, so it must still exist when the wizard is freed.
    if (DisconnectOnClose && m_database && m_database->GetConnected())
        m_database->Disconnect();
    // The service holds a plain pointer to the session from SetupService, so it goes first. Left
    // to the members' own destruction, the session, declared later, would be freed before the
    // service.
    m_service.reset();
    m_session.reset();
}

TMyBaseService *TfmServiceExpert::Service()
{
    if (!m_service) {
        m_service = CreateService();
        // Copies the flag as it stands at creation; SetDatabase passes it on again whenever a new
        // database changes it.
        m_service->DisconnectAfterRun = DisconnectOnClose;
    }
    return m_service.get();
}

// Leaves the previous database as it was found: one that arrived closed is disconnected, one that
// arrived open stays open. For a database that arrives closed, DisconnectOnClose becomes true and
// WasConnected false, and the service is told to disconnect after its run. Service() may create
// the service here, so this call too must wait for the most derived constructor.
void TfmServiceExpert::SetDatabase(TMyDatabase *Value)
{
    if (Value == m_database)
        return;
    if (m_database && !WasConnected)
        m_database->Disconnect();
    // The session belongs to the previous database's connection.
    m_session.reset();
    m_database = Value;
    WasConnected = false;
    if (Value) {
        DisconnectOnClose = !Value->GetConnected();
        Service()->DisconnectAfterRun = DisconnectOnClose;
        WasConnected = Value->GetConnected();
    }
}

void TfmServiceExpert::SetupService()
{
    if (!m_database)
        return;
    // One session serves repeated calls for the same database; SetDatabase drops it, so the next
    // call makes a fresh one.
    if (!m_session)
        m_session = std::make_unique<DbSession>();
    m_session->SetConnection(&m_database->Connection());
    Service()->SetConnection(&m_database->Connection());
    Service()->SetTransaction(m_session.get());
}

void TfmServiceExpert::aFinishExecute()
{
    buFirst->setEnabled(false);
    buBack->setEnabled(false);
    buNext->setEnabled(false);
    // From now on the button only closes the wizard.
    disconnect(m_finishState);
    disconnect(m_finishClick);
    buFinish->setEnabled(true);
    buFinish->setText(GetLocalizedMessage(QStringLiteral("sClose"), QStringLiteral("Close")));
    SetButtonResult(buFinish, mrCancel);
    // Virtual, so a descendant's own settings reach the service here, just before the run.
    SetupService();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Restores the cursor when the function ends, also when Run throws.
    struct CursorGuard {
        ~CursorGuard() { QApplication::restoreOverrideCursor(); }
    } cursor;
    Service()->Run();
}

// ---- TOperationLogFrame ----------------------------------------------------------------------

TOperationLogFrame::TOperationLogFrame(QWidget *Parent) : QWidget(Parent)
{
    setObjectName(QStringLiteral("OperationLogFrame"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Splitter = new QSplitter(Qt::Vertical, this);
    Splitter->setObjectName(QStringLiteral("Splitter"));
    Splitter->setHandleWidth(3);
    Splitter->setOpaqueResize(true);
    Splitter->setChildrenCollapsible(false);
    layout->addWidget(Splitter);

    paOutput = new QWidget(Splitter);
    paOutput->setObjectName(QStringLiteral("paOutput"));
    auto *outputLayout = new QVBoxLayout(paOutput);
    outputLayout->setContentsMargins(0, 0, 0, 0);
    outputLayout->setSpacing(0);
    paLogCaption = MakeCaptionBar(paOutput, "paLogCaption", tr("Operation log"));
    outputLayout->addWidget(paLogCaption);
    mmOutput = new QPlainTextEdit(paOutput);
    mmOutput->setObjectName(QStringLiteral("mmOutput"));
    mmOutput->setReadOnly(true);
    mmOutput->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    outputLayout->addWidget(mmOutput);

    paResult = new QWidget(Splitter);
    paResult->setObjectName(QStringLiteral("paResult"));
    auto *resultLayout = new QVBoxLayout(paResult);
    resultLayout->setContentsMargins(0, 0, 0, 0);
    resultLayout->setSpacing(0);
    paResCaption = MakeCaptionBar(paResult, "paResCaption", tr("Result"));
    resultLayout->addWidget(paResCaption);
    tlResult = new QTreeWidget(paResult);
    tlResult->setObjectName(QStringLiteral("tlResult"));
    tlResult->setRootIsDecorated(false);
    tlResult->setSelectionBehavior(QAbstractItemView::SelectRows);
    tlResult->setTabKeyNavigation(true);
    tlResult->setHeaderLabels({tr("Table"), tr("Op"), tr("Msg_type"), tr("Msg_text")});
    tlResult->header()->setStretchLastSection(true);
    tlResult->header()->setSectionsMovable(false);
    tlResult->setColumnWidth(2, 85);
    tlResult->setSortingEnabled(true);
    // Column -1 means no sort column, so rows keep the order in which they are added until the
    // user clicks a header.
    tlResult->sortByColumn(-1, Qt::AscendingOrder);
    resultLayout->addWidget(tlResult);

    Splitter->addWidget(paOutput);
    Splitter->addWidget(paResult);
    // Extra height goes to the log, while the result pane keeps its size when the window grows.
    Splitter->setStretchFactor(0, 1);
    Splitter->setStretchFactor(1, 0);
    Splitter->setSizes({200, 139});
    // Stays hidden until AfterRun has something to show, which leaves the whole frame to the log
    // during the first run.
    paResult->hide();
}

TOperationLogFrame::~TOperationLogFrame() = default;

// Writes into the service the frame is leaving, so that service must still exist when SetService
// replaces it. Handlers that others installed in the meantime are overwritten.
void TOperationLogFrame::RestoreHandlers()
{
    if (!m_service)
        return;
    m_service->OnAfterExecute = m_keptAfter;
    m_service->OnBeforeExecute = m_keptBefore;
    m_service->OnMessage = m_keptMessage;
}

void TOperationLogFrame::SetService(TMyBaseService *Value)
{
    if (Value == m_service)
        return;
    RestoreHandlers();
    m_service = Value;
    m_keptAfter = nullptr;
    m_keptBefore = nullptr;
    m_keptMessage = nullptr;
    if (!Value)
        return;
    // The old handlers must be copied before the lambdas below take their place; otherwise the
    // frame would keep its own lambda and call itself without end.
    m_keptAfter = Value->OnAfterExecute;
    m_keptBefore = Value->OnBeforeExecute;
    m_keptMessage = Value->OnMessage;
    // The service may outlive the frame (a wizard frees its frames last).
    QPointer<TOperationLogFrame> self(this);
    Value->OnAfterExecute = [self](TMyBaseService *Sender) {
        if (self)
            self->AfterRun(Sender);
    };
    Value->OnBeforeExecute = [self](TMyBaseService *Sender) {
        if (self)
            self->BeforeRun(Sender);
    };
    Value->OnMessage = [self](TMyBaseService *Sender, const QString &Msg) {
        if (self)
            self->Message(Sender, Msg);
    };
}

// Clears what an earlier run left, so the log and the rows belong to one run only.
void TOperationLogFrame::BeforeRun(TMyBaseService *Sender)
{
    if (m_keptBefore)
        m_keptBefore(Sender);
    mmOutput->clear();
    tlResult->setUpdatesEnabled(false);
    tlResult->clear();
    tlResult->setUpdatesEnabled(true);
}

void TOperationLogFrame::Message(TMyBaseService *Sender, const QString &Msg)
{
    if (m_keptMessage)
        m_keptMessage(Sender, Msg);
    mmOutput->appendPlainText(Msg);
    // The run holds the event loop: the line shows only when painted now.
    mmOutput->viewport()->repaint();
}

void TOperationLogFrame::AfterRun(TMyBaseService *Sender)
{
    if (m_keptAfter)
        m_keptAfter(Sender);
    tlResult->setUpdatesEnabled(false);
    // Only a service that is a TMyResultService has rows to list; for others the list stays empty,
    // though the pane is still shown.
    if (const auto *results = dynamic_cast<const TMyResultService *>(m_service)) {
        // Rows stay in service order: sorting is the user's choice by the header.
        tlResult->setSortingEnabled(false);
        for (int i = 0; i < results->ResultCount(); ++i) {
            const TMyResultRow &row = results->ResultRows(i);
            tlResult->addTopLevelItem(new QTreeWidgetItem({row.Table, row.Op, row.MsgType, row.MsgText}));
        }
        // Switching sorting on again applies the column the header marks at that moment. After the
        // constructor's -1 that is none, so the rows stay as added.
        tlResult->setSortingEnabled(true);
        // The table names are the widest texts; the message takes what is left.
        for (int column = 0; column < 2; ++column)
            tlResult->resizeColumnToContents(column);
    }
    tlResult->setUpdatesEnabled(true);
    paResult->show();
}

// ---- TFilesDualListFrame ---------------------------------------------------------------------

TFilesDualListFrame::TFilesDualListFrame(QWidget *Parent) : QWidget(Parent)
{
    setObjectName(QStringLiteral("FilesDualListFrame"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    dlFiles = new TMyDualList(this);
    dlFiles->setObjectName(QStringLiteral("dlFiles"));
    dlFiles->SetButtonCaptions({tr("Add all"), tr("Add selected"), tr("Remove selected"), tr("Remove all")});
    layout->addWidget(dlFiles);
}

TFilesDualListFrame::~TFilesDualListFrame() = default;

void TFilesDualListFrame::SetPath(const QString &Value)
{
    if (Value == m_path)
        return;
    m_path = Value;
    // "/data" becomes "/data/", while a path ending in either separator is kept. An empty path
    // stays empty, since a lone "/" would mean the root folder.
    if (!m_path.isEmpty() && !m_path.endsWith(QLatin1Char('/')) && !m_path.endsWith(QLatin1Char('\\')))
        m_path += QLatin1Char('/');
}

void TFilesDualListFrame::SetShowExtensions(bool Value)
{
    if (Value == m_showExtensions)
        return;
    m_showExtensions = Value;
    // The captions are built in RefreshFiles, so the left list is read again at once; names
    // already picked on the right keep their old form.
    RefreshFiles();
}

void TFilesDualListFrame::SetImageIndex(int Value)
{
    if (Value == m_imageIndex)
        return;
    m_imageIndex = Value;
    // Changes the nodes in place in both lists, so the user's picks survive; nodes listed later
    // take the index from m_imageIndex.
    for (QTreeWidget *list : {dlFiles->LeftList(), dlFiles->RightList()}) {
        list->setUpdatesEnabled(false);
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            dlFiles->SetNodeImages(list->topLevelItem(i), Value, Value);
        list->setUpdatesEnabled(true);
    }
}

void TFilesDualListFrame::RefreshFiles()
{
    QTreeWidget *left = dlFiles->LeftList();
    left->setUpdatesEnabled(false);
    left->clear();

    QStringList names;
    // QDir takes an empty path as the current directory, so no path must mean no files.
    if (!m_path.isEmpty()) {
        // Every file, hidden and read-only ones included; folders never. Masks match without
        // regard to case, one mask after the other.
        const QDir dir(m_path);
        const QDir::Filters filter = QDir::Files | QDir::Hidden | QDir::System;
        const QDir::SortFlags sort = QDir::Name | QDir::IgnoreCase;
        if (Masks.isEmpty()) {
            names = dir.entryList(filter, sort);
        } else {
            for (const QString &mask : Masks)
                names += dir.entryList({QStringLiteral("*.") + mask}, filter, sort);
        }
    }
    for (int i = 0; i < names.size(); ++i) {
        const QString &name = names.at(i);
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        // Without extensions the name is cut at its last dot: "orders.MYI" shows as "orders" and
        // "a.b.MYI" as "a.b". A name with no dot gives -1 and is shown whole.
        QTreeWidgetItem *node = dlFiles->AddLeftItem(m_showExtensions || dot < 0 ? name : name.left(dot), m_imageIndex);
        // Its home position, where a removed node returns.
        TMyDualList::SetNodeData(node, i);
    }
    left->setUpdatesEnabled(true);
}

// The texts are captions, without the folder, and without the extension if it was hidden when the
// file was listed; a caller that needs full file names must add both. Earlier content of List is
// dropped.
void TFilesDualListFrame::GetSelectedFiles(QStringList &List) const
{
    List.clear();
    const QTreeWidget *right = dlFiles->RightList();
    for (int i = 0; i < right->topLevelItemCount(); ++i)
        List << right->topLevelItem(i)->text(0);
}
