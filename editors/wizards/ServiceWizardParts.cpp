/*
 * Small building blocks for the service wizards: filling and searching their lists, making their
 * shared pages and labels, and reading tables with a delay. The functions keep no state of their
 * own; they work on the widgets passed in. ShowStepPage starts the timer that MakeTablesTimer
 * builds.
 */
#include "editors/wizards/ServiceWizardParts.h"

#include "editors/MySQLServices.h"
#include "editors/ServiceExpertF.h"
#include "model/MySQLDatabase.h"
#include "shell/CommonFuncs.h"
#include "shell/LocalizedMessage.h"
#include "shell/OptClasses.h"
#include "shell/SelectObjectsFr.h"
#include "platform/classes/Application.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QStackedWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

QStringList RegisteredServerAddresses()
{
    QStringList out;
    if (const TMyDatabases *databases = RegisteredDatabases()) {
        TStringList servers;
        // The restore wizard looks servers up by their exact address text, so the form given here
        // has to match that of FormatHostAndPort.
        databases->GetServerList(&servers, AppSettings().GetShowDefPort());
        for (int i = 0; i < servers.Count(); ++i)
            out << servers[i];
    }
    return out;
}

void FitResultColumns(QTreeWidget *List)
{
    if (!List || List->columnCount() == 0)
        return;
    // The list was just shown: its width is known only once the pending layouts have run.
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QHeaderView *header = List->header();
    // Switched off before measuring, or the last column would count with its stretched width.
    // Columns of 80, 120 and 200 make 400: a viewport of 620 stretches the last one, one of 300
    // leaves them as they are.
    header->setStretchLastSection(false);
    int total = 0;
    for (int column = 0; column < List->columnCount(); ++column) {
        List->resizeColumnToContents(column);
        total += List->columnWidth(column);
    }
    if (List->viewport()->width() > total)
        header->setStretchLastSection(true);
}

QString ServiceNotSupportedText()
{
    return localized::msg("sServiceNotSupported", "This service is not supported by this version of MySQL server!");
}

QLabel *MakeNotSupportedLabel(QWidget *Parent, const char *Name, const QRect &Bounds)
{
    auto *label = new QLabel(ServiceNotSupportedText(), Parent);
    label->setObjectName(QLatin1String(Name));
    label->setGeometry(Bounds);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("QLabel { color: #b00000; }"));
    label->hide();
    return label;
}

// False also covers no database and one not connected, whose version is not asked for.
bool ServiceRefusedBy(const TMyTableService &Service, const TMyDatabase *Database)
{
    return Database && Database->GetConnected() && !Service.SupportedOn(Database->ServerVersion());
}

// Returns the index, or -1 with the selection untouched. Signals are blocked, so the caller has to
// run its own change handler.
int ChooseDatabaseItem(QComboBox *Items, const TMyDatabase *Database)
{
    int found = -1;
    for (int i = 0; Database && i < Items->count() && found < 0; ++i)
        if (DatabaseOfItem(Items, i) == Database)
            found = i;
    if (found >= 0) {
        const QSignalBlocker blocker(Items);
        Items->setCurrentIndex(found);
    }
    return found;
}

// Starting it again restarts the wait: starts at 0 and 300 ms run Work once, at about 700 ms.
// Owner is also the connection's context, so Work is not called after it is gone.
QTimer *MakeTablesTimer(QObject *Owner, std::function<void()> Work)
{
    auto *timer = new QTimer(Owner);
    timer->setObjectName(QStringLiteral("Timer"));
    timer->setInterval(400);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, Owner, [Work = std::move(Work)] { RunGuarded(Work); });
    return timer;
}

TOperationLogFrame *MakeLogPage(QWidget *Page)
{
    auto *layout = new QVBoxLayout(Page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *log = new TOperationLogFrame(Page);
    log->setObjectName(QStringLiteral("frmLog"));
    layout->addWidget(log);
    return log;
}

void ShowStepPage(QStackedWidget *Pages, int Step, const QWidget *TablesPage, QTimer *Timer)
{
    if (Step >= 0 && Step < Pages->count())
        Pages->setCurrentIndex(Step);
    // Tests the page now showing, so a Step out of range still restarts the timer if the tables
    // page is open.
    if (Pages->currentWidget() == TablesPage)
        Timer->start();
}

void ListDatabaseTables(TMyDatabase *Database, TSelectObjectsFrame *Picker)
{
    // Connects a closed database first; if that fails, the picker stays as it was.
    if (!Database || (!Database->GetConnected() && !Database->Connect()))
        return;
    Picker->SetObjectType(TSelectObjectsFrame::otTables);
}
