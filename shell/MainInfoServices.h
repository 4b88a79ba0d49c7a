#pragma once

#include "platform/classes/DateTime.h"

#include <QObject>
#include <QString>

class QAction;
class QWidget;
class TNetDetector;
class TTips;

// What the main window keeps for the tip of the day, the news and the to-do list: made in its
// creation (the tips from "<program>.tps" beside the program, help context 740; the network
// detector at 30 s), used by its start timer, its on-line event and its commands "To-Do List",
// "Tip of the Day" and "Tidewell Direct".
class TMainInfoServices : public QObject
{
    Q_OBJECT
public:
    // TipsFile: the tips file to read (empty: TipsFileName()).
    explicit TMainInfoServices(QObject *Owner = nullptr, const QString &TipsFile = QString());

    TTips *Tips = nullptr;
    TNetDetector *NetDetector = nullptr;

    // "<program base name>.tps" in the program's folder.
    static QString TipsFileName();

    // Nothing without tips; else the tip window takes ShowTipsOnStartup and LastTip + 1 and is
    // shown when Force or its show-on-start-up state is on.
    void ShowTips(bool Force);
    // The detector's change: on going on line with AutoPoll on and PollInterval days passed
    // since LastUpdate, the news window opens with a download.
    void NetDetectorChange();
    // Whether the automatic poll is due at Now.
    static bool NewsPollDue(bool Online, TDateTime Now);

    // "To-Do List" (a check action; enabled while the current database is connected): checked
    // shows the current database's to-do window, unchecked frees it.
    static bool ToDoEnabled();
    static void ToDoExecute(QAction *Action);
    // "Tip of the Day" and "Tidewell Direct".
    void TipsDayClick() { ShowTips(true); }
    static void TidewellDirectClick();
};
