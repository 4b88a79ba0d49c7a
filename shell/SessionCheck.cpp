#include "shell/SessionCheck.h"

#include "kit/SohoMessageDlg.h"
#include "model/MySQLDatabase.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbSession.h"
#include "shell/CommonFuncs.h"
#include "shell/LocalizedMessage.h"
#include "shell/ShellOpeners.h"

#include <QStringList>

using localized::msg;

TSessionCheck CheckDatabaseSessions(TMyDatabase *Database, DbSession *Session, qint64 IdleMs)
{
    if (!Database || !Database->GetConnected())
        return TSessionCheck::Alive;
    DbSession *session = Session ? Session : &Database->Transaction();
    if (!session->Lost()) {
        // Rows still coming show it alive; a ping would read them all first.
        if (!session->Connected() || session->Streaming() || session->IdleMs() < IdleMs)
            return TSessionCheck::Alive;
        try {
            session->Ping();
        } catch (const EDatabaseError &) {
            // A failure that shows the connection gone marks the session lost.
        }
        if (!session->Lost())
            return TSessionCheck::Alive;
    }

    // A restart ends every session at once: all that the server ended are made again together,
    // and told once.
    const std::vector<DbSession *> lost = Database->Connection().LostSessions();
    QStringList holders;
    bool changes = false;
    for (DbSession *s : lost) {
        changes = s->TakeLostChanges() || changes;
        for (const void *tag : s->ChangeHolders()) {
            const QString name = ShellOpeners().NameChangeHolder ? ShellOpeners().NameChangeHolder(tag) : QString();
            if (!name.isEmpty() && !holders.contains(name))
                holders << name;
        }
    }
    try {
        for (DbSession *s : lost)
            s->Reconnect();
    } catch (const EDatabaseError &error) {
        ShowErrorBox(error.Message());
        return TSessionCheck::Failed;
    }
    // The server ended the old sessions: whatever they held is gone, and a later COMMIT would
    // report success for work the server rolled back.
    QString text = FormatMessage(msg("sConnectionRestored",
                                     "The connection to %s was lost and has been made again.\r\nUncommitted changes, "
                                     "table locks, temporary tables and session settings of the old session are lost."),
                                 {Database->Alias()});
    if (!holders.isEmpty())
        text += QStringLiteral("\r\n\r\n") +
                FormatMessage(msg("sChangesUndoneIn", "The server has undone the changes posted and not committed in: %s. "
                                                      "The windows show what it holds now."),
                              {holders.join(QStringLiteral(", "))});
    else if (changes)
        text += QStringLiteral("\r\n\r\n") + msg("sChangesUndone", "The server has undone changes that were not committed.");
    ShowInfoBox(text);
    return TSessionCheck::MadeAgain;
}

bool DatabaseAnswersQuietly(TMyDatabase *Database)
{
    if (!Database || !Database->GetConnected())
        return true;
    DbSession &session = Database->Transaction();
    if (session.Lost())
        return false;
    if (!session.Connected() || session.Streaming())
        return true;
    try {
        session.Ping();
    } catch (const EDatabaseError &) {
        return !session.Lost();
    }
    return true;
}
