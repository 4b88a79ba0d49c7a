/*
 * Shows what a DbMonitor reports as labelled text in a read-only editor window. HookMonitor makes
 * the subscription; each event then goes to OnMonitorEvent, which has FormatEntry filter and lay
 * it out and appends the lines that come back. gMonitorWindow holds the one shared window:
 * ShowSQLMonitor sets it, FormClose and FreeSQLMonitor clear it. The subscription must end before
 * the window does, so FormClose and the destructor both unhook.
 */
#include "sql/SQLMonF.h"

#include "kit/KitImages.h"
#include "platform/bars/ActionList.h"
#include "platform/classes/Application.h"
#include "platform/bars/Bars.h"
#include "platform/classes/DateTime.h"
#include "platform/db/DbMonitor.h"
#include "shell/CommonFuncs.h"
#include "shell/GlobalDm.h"
#include "shell/ImagesDm.h"
#include "shell/LocalizedMessage.h"
#include "shell/OptClasses.h"
#include "shell/ShellOpeners.h"
#include "sql/EditFm.h"
#include "sql/MySQLMemo.h"
#include "sql/SynLexers.h"

#include <QFileDialog>
#include <QMenu>
#include <QPointer>
#include <QScrollBar>
#include <QVBoxLayout>
#include <utility>

namespace {

// A QPointer turns null by itself when the window is deleted by any route, so ShowSQLMonitor then
// builds a new window instead of using a dangling pointer.
QPointer<TfmSQLMonitor> gMonitorWindow;

// The environment options dialog's page of the SQL monitor settings.
constexpr int kSQLMonitorOptionsPage = 6;

} // namespace

TfmSQLMonitor::TfmSQLMonitor(QWidget *Owner) : TfmChild(Owner)
{
    setObjectName(QStringLiteral("fmSQLMonitor"));
    KeepOwnCaption();
    setWindowTitle(QStringLiteral("SQL Monitor"));

    bm = new TBarManager(this, QStringLiteral("bm"));
    if (dmImages)
        bm->SetImages(dmImages->MenuImages);
    dcTop = bm->AddDockControl(QStringLiteral("dcTop"), dsTop);
    dcLeft = bm->AddDockControl(QStringLiteral("dcLeft"), dsLeft);
    dcRight = bm->AddDockControl(QStringLiteral("dcRight"), dsRight);
    dcBottom = bm->AddDockControl(QStringLiteral("dcBottom"), dsBottom);

    // The editor lives in the bar manager's client area, so the manager has to exist first; the
    // tool bar further down in turn links actions that belong to the editor.
    frmEdit = new TEditFrame(bm->ClientArea());
    frmEdit->setObjectName(QStringLiteral("frmEdit"));
    auto *layout = new QVBoxLayout(bm->ClientArea());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frmEdit);
    frmEdit->SetReadOnly(true);
    // A log is not edited: its case commands go.
    for (TAction *a : {frmEdit->aCaseUpper, frmEdit->aCaseLower, frmEdit->aCaseToggle, frmEdit->aCaseToggle2})
        a->setVisible(false);
    // Hiding the four actions would still leave the entry of their submenu in the popup menu, so
    // that entry is hidden too. The submenu is looked up by object name and may be absent.
    if (QMenu *caseMenu = frmEdit->pmEdit->findChild<QMenu *>(QStringLiteral("miChangeCase")))
        caseMenu->menuAction()->setVisible(false);
    frmEdit->dlgSave->setDefaultSuffix(QStringLiteral("txt"));
    frmEdit->dlgSave->setNameFilters({QStringLiteral("Text Files (*.txt)"), QStringLiteral("SQL Files (*.sql)"),
                                      QStringLiteral("All files (*)")});

    ActionList = new TActionList(this, QStringLiteral("ActionList"));
    if (dmImages)
        ActionList->SetImages(dmImages->MenuImages);
    aClear = ActionList->AddAction(QStringLiteral("aClear"), QStringLiteral("Clear contents"));
    aClear->OnExecute = [this](TAction *) { frmEdit->SetEditorText(QString()); };
    aOptions = ActionList->AddAction(QStringLiteral("aOptions"), QStringLiteral("SQL Monitor options"));
    // The opener is looked up at each click and not captured here, so one that is set after this
    // window was built still works.
    aOptions->OnExecute = [](TAction *) {
        if (ShellOpeners().ShowEnvironmentOptions)
            ShellOpeners().ShowEnvironmentOptions(kSQLMonitorOptionsPage);
    };
    aOptions->OnUpdate = [](TAction *Sender) { Sender->setEnabled(bool(ShellOpeners().ShowEnvironmentOptions)); };
    aAlwaysOnTop = ActionList->AddAction(QStringLiteral("aAlwaysOnTop"), QStringLiteral("Always on Top"));
    aAlwaysOnTop->setCheckable(true);
    // The new state comes from m_stayOnTop, not from the action's own check mark; OnUpdate copies
    // the member back, so the mark follows the member.
    aAlwaysOnTop->OnExecute = [this](TAction *) { SetStayOnTop(!m_stayOnTop); };
    aAlwaysOnTop->OnUpdate = [this](TAction *Sender) { Sender->setChecked(m_stayOnTop); };

    ToolBar = bm->AddBar(QStringLiteral("Tool Bar"), QStringLiteral("Tool Bar"), dcTop,
                         {.NotDocking = {dsLeft, dsRight}});
    TBarItemLinks &links = ToolBar->ItemLinks();
    links.Add(aClear);
    links.Add(frmEdit->aSaveToFile);
    links.Add(aOptions, true);
    links.Add(frmEdit->aFind, true);
    links.Add(frmEdit->aSearchAgain);
    links.Add(aAlwaysOnTop, true);
    links.Add(aDefaultSize());
}

TfmSQLMonitor::~TfmSQLMonitor()
{
    // FreeSQLMonitor deletes the window without FormClose, so the subscription has to end here as
    // well. After a normal close m_monitor is already null and this does nothing.
    HookMonitor(nullptr);
    // The bars go before the actions they link, which would otherwise rebuild them half freed.
    // Cleared first: handlers that run while the manager goes see no manager.
    delete std::exchange(bm, nullptr);
}

void TfmSQLMonitor::InitHelpContext()
{
    SetHelpContext(this, 370);
}

int TfmSQLMonitor::GetObjectTypeCode() const
{
    return otSQLMonitor;
}

QString TfmSQLMonitor::GetStorageKey() const
{
    return QStringLiteral("\\Software\\Korvane\\Tidewell\\Forms\\Tools");
}

QString TfmSQLMonitor::GetStorageSection() const
{
    return QStringLiteral("SQLMonitor");
}

void TfmSQLMonitor::FormCreate()
{
    TfmChild::FormCreate();
    // The localized name replaces the fixed English title that the constructor set.
    SetObjectName(GetLocalizedMessage(QStringLiteral("sSQLMonitor"), QStringLiteral("SQL Monitor")));
    setWindowTitle(GetObjectName());
    frmEdit->SetReadOnly(true);
}

void TfmSQLMonitor::FormActivate()
{
    // The database is taken afresh at each activation, so the editor follows the program's current
    // one; without dmGlobal it is null.
    SetDatabase(dmGlobal ? dmGlobal->CurrentDatabase() : nullptr);
    TfmChild::FormActivate();
    frmEdit->SetDatabase(GetDatabase());
}

void TfmSQLMonitor::HookMonitor(DbMonitor *Monitor)
{
    if (Monitor == m_monitor)
        return;
    // The old monitor is called through a plain pointer, so it must still exist here: unhook the
    // window before destroying a monitor it listens to.
    if (m_monitor)
        m_monitor->Unsubscribe(m_subscription);
    m_subscription = 0;
    m_monitor = Monitor;
    if (m_monitor) {
        // The handler holds a weak pointer, so an event delivered after the window is gone does
        // nothing.
        QPointer<TfmSQLMonitor> self(this);
        m_subscription = m_monitor->Subscribe([self](const DbMonitorEvent &Event) {
            if (self)
                self->OnMonitorEvent(Event.Sql, Event.Result);
        });
    }
}

QString TfmSQLMonitor::FormatEntry(const QString &Sql, const QString &Result, const QString &Stamp)
{
    // The member is overwritten for each entry, and the filter below reads the Kind this text
    // gives it.
    Statement.SetText(Sql);
    const TEnvSQLMonitorOperations operations = AppSettings().GetSQLMonitorOperations();
    struct Rule {
        TStatementKind Kind;
        TEnvSQLMonitorOperation Operation;
    };
    static constexpr Rule rules[] = {{skConnect, sqlmConnect},   {skDisconnect, sqlmDisconnect},
                                     {skBegin, sqlmBegin},       {skCommit, sqlmCommit},
                                     {skRollback, sqlmRollback}, {skShow, sqlmShow}};
    // A kind listed in the rules obeys its own option alone; all other kinds fall under
    // sqlmExecute. With only sqlmCommit chosen, a COMMIT is shown and a SELECT is dropped.
    bool special = false;
    for (const Rule &rule : rules) {
        if (Statement.Kind == rule.Kind) {
            special = true;
            if (!operations.contains(rule.Operation))
                return QString();
        }
    }
    if (!special && !operations.contains(sqlmExecute))
        return QString();

    const bool showTime = AppSettings().GetMonitorShowTime();
    QString executed = showTime ? GetLocalizedMessage(QStringLiteral("sExecuted"), QStringLiteral("Executed")) : QString();
    QString operation = GetLocalizedMessage(QStringLiteral("sOperation"), QStringLiteral("Operation"));
    QString result = GetLocalizedMessage(QStringLiteral("sResult"), QStringLiteral("Result"));
    // Labels are padded to the longest one so that the colons line up. With the default texts the
    // lengths are 8, 9 and 6, so the width is 9. Without the time, the first label is empty and
    // cannot widen the others.
    const qsizetype width = std::max({executed.size(), operation.size(), result.size()});
    executed = executed.leftJustified(width);
    operation = operation.leftJustified(width);
    result = result.leftJustified(width);

    QString lines;
    if (showTime)
        lines += executed + QStringLiteral(" : ") + Stamp + QLatin1Char('\n');
    lines += operation + QStringLiteral(" : ") + Sql + QLatin1Char('\n');
    lines += result + QStringLiteral(" : \"") + Result + QStringLiteral("\"\n");
    // This blank line separates entries. An entry that passes the filter is therefore not empty,
    // and OnMonitorEvent can read an empty text as dropped.
    lines += QLatin1Char('\n');
    return lines;
}

void TfmSQLMonitor::OnMonitorEvent(const QString &Sql, const QString &Result)
{
    // Events that arrive while the window is hidden are discarded, not kept for later.
    if (!isVisible() || !frmEdit)
        return;
    const TFormatSettings format = TFormatSettings::Current();
    const QString stamp = FormatDateTime(format.ShortDateFormat + QLatin1Char(' ') + format.LongTimeFormat, Now(), format);
    QString lines = FormatEntry(Sql, Result, stamp);
    if (lines.isEmpty())
        return;
    TMySQLMemo *memo = frmEdit->smmEdit;
    // The time stamp's line is no SQL: its month is no keyword, its numbers no values.
    if (auto *lexer = qobject_cast<SynLexers::TSQLLexer *>(memo->lexer())) {
        // The stamp counts only when it stands in the first line behind a label; one found after a
        // line break belongs to the statement or its result. With the default texts the prefix is
        // "Executed", one padding space and " : ", so at is 12.
        const qsizetype at = lines.indexOf(stamp);
        const bool stamped = AppSettings().GetMonitorShowTime() && at > 0 && !lines.left(at).contains(QLatin1Char('\n'));
        lexer->SetPlainLinePrefix(stamped ? lines.left(at).toUtf8() : QByteArray());
    }
    if (memo->eolMode() == QsciScintilla::EolWindows)
        lines.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    // Appended at the end whatever the caret does: the monitor is read-only for the user only.
    const bool readOnly = memo->isReadOnly();
    // Scintilla refuses changes to a read-only document even from code, so the flag is lifted for
    // the append and then put back as it was found.
    memo->setReadOnly(false);
    memo->append(lines);
    memo->setReadOnly(readOnly);
    // Lines count from 0 and an entry ends in a line break, so this is the empty line below the
    // newest entry. Moving the caret there keeps the log scrolled to its end.
    const int last = memo->lines() - 1;
    memo->setCursorPosition(last, 0);
    memo->ensureLineVisible(last);
}

void TfmSQLMonitor::SetStayOnTop(bool Value)
{
    m_stayOnTop = Value;
    QWidget *frame = Frame();
    // The stay-on-top hint has an effect only on a top-level window. With no frame, or a frame
    // inside another widget, just the member changes.
    if (!frame || frame->parentWidget())
        return;
    // Qt hides a widget when its window flags change, so a frame that was visible must be shown
    // again.
    const bool shown = frame->isVisible();
    frame->setWindowFlag(Qt::WindowStaysOnTopHint, Value);
    if (shown)
        frame->show();
}

void TfmSQLMonitor::FormCloseQuery(bool &CanClose)
{
    TfmChild::FormCloseQuery(CanClose);
    // The base handler runs for its other work, but its answer is overridden: this window does not
    // refuse to close.
    CanClose = true;
}

void TfmSQLMonitor::FormClose(TCloseAction &Action)
{
    // Unhooked only once closing is sure: a command that asked the window and was then abandoned
    // leaves it showing the statements.
    HookMonitor(nullptr);
    TfmChild::FormClose(Action);
    // Set after the base handler so that its choice does not stand.
    Action = caFree;
    if (gMonitorWindow == this)
        gMonitorWindow.clear();
}

// Monitor is used only when the window is created; a later call leaves the open window on the
// monitor it already has.
TfmSQLMonitor *ShowSQLMonitor(DbMonitor *Monitor)
{
    if (!gMonitorWindow) {
        gMonitorWindow = CreateForm<TfmSQLMonitor>();
        gMonitorWindow->HookMonitor(Monitor);
        gMonitorWindow->show();
    } else {
        if (gMonitorWindow->WindowState() == wsMinimized)
            gMonitorWindow->SetWindowState(wsNormal);
        gMonitorWindow->BringToFront();
    }
    return gMonitorWindow;
}

TfmSQLMonitor *SQLMonitorWindow()
{
    return gMonitorWindow;
}

void FreeSQLMonitor()
{
    if (TfmSQLMonitor *window = gMonitorWindow) {
        // Cleared before the rest, so code that runs during the teardown and asks for the window
        // gets null.
        gMonitorWindow.clear();
        // Its placement is kept as a close would keep it.
        bool canClose = true;
        window->FormCloseQuery(canClose);
        QWidget *frame = window->Frame();
        delete (frame ? frame : window);
    }
}
