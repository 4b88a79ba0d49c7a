#pragma once

// What the table-service wizards (backup, restore, analyze, check, repair, optimize) share.

#include <QRect>
#include <QStringList>

#include <functional>

class QComboBox;
class QLabel;
class QStackedWidget;
class QTimer;
class QTreeWidget;
class QWidget;
class TMyDatabase;
class TMyTableService;
class TOperationLogFrame;
class TSelectObjectsFrame;

// The distinct servers of the registered databases: the host alone for port 3306 unless the
// ShowDefPort option is on, else host, ":" and port.
QStringList RegisteredServerAddresses();

// After a run: every column of a result list fitted to its contents; when the list is still wider,
// the last column takes the rest (and keeps filling it when the window grows).
void FitResultColumns(QTreeWidget *List);

// The line a wizard shows on its first page while the chosen database's server lacks the service;
// hidden until then.
QLabel *MakeNotSupportedLabel(QWidget *Parent, const char *Name, const QRect &Bounds);
QString ServiceNotSupportedText();
// True when Database is connected and its server lacks the service. A database not connected
// says nothing yet: the run finds out and logs it.
bool ServiceRefusedBy(const TMyTableService &Service, const TMyDatabase *Database);

// Chooses the entry of a database list that holds Database (signals blocked); -1 when none does.
int ChooseDatabaseItem(QComboBox *Items, const TMyDatabase *Database);

// The one-shot 400 ms timer "Timer" that lists a wizard's tables when its tables step is entered;
// Work runs guarded (an error goes to the application's error box).
QTimer *MakeTablesTimer(QObject *Owner, std::function<void()> Work);
// The operation log frame "frmLog" filling the run's page.
TOperationLogFrame *MakeLogPage(QWidget *Page);
// A step change: the page of the step shows; entering TablesPage starts Timer.
void ShowStepPage(QStackedWidget *Pages, int Step, const QWidget *TablesPage, QTimer *Timer);
// The timer's work: the database is connected (for the rest of the wizard, which disconnects it
// again at its end when it was not connected before) and its tables listed in the picker.
void ListDatabaseTables(TMyDatabase *Database, TSelectObjectsFrame *Picker);
