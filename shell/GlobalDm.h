#pragma once

#include "platform/db/DbSession.h"
#include "shell/OptSchemes.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class QTimer;
class TAppLanguages;
class TEditorColors;
class TMetaDatabase;
class TMetaObject;
class TMyDatabase;
class TMyRepository;
class TMySQLSyn;
class TQCustomLanguageSource;
class TQLanguageSource;
struct DbMonitorEvent;

// The global data module: made first of all the program's long-lived objects and reached through
// dmGlobal. It owns the repository of registered databases, the session that follows the current
// database, the shared SQL highlighter, the language source of every form and message, the SQL
// log fed by the SQL monitor, the code-completion delay timer and the edit and check-box style
// settings the visual scheme applies to.
//
// Making it loads the repository (REPOSITORY_KEY) and installs its databases as the program's
// registered list and its language source as the source of messages; freeing it removes the
// stored window states and project folders of databases no longer registered and saves the
// repository.
class TdmGlobal : public QObject
{
    Q_OBJECT
public:
    explicit TdmGlobal(QObject *Owner = nullptr);
    ~TdmGlobal() override;

    // The code-completion delay: stopped until an editor starts it; its interval is the option
    // CodeDelay (SetSmartTimerDelay).
    QTimer *SmartTimer = nullptr;
    // The registered databases. Passwords never pass its storage events, so they need no
    // scrambling; the program's keyword and function lists are never read from the registry.
    TMyRepository *Repository = nullptr;
    // The current database's own session on its connection, committing every statement as it
    // runs; not connected while there is no current database.
    DbSession Transact;
    // What the visual scheme sets for edit controls and check boxes (flat borders and buttons
    // here); the bar and dock layer applies them.
    TVisualEditCtrlOptions escGlobal;
    TVisualCheckBoxOptions cscGlobal;
    // The highlighter most SQL editors share; its links are the current database's objects.
    TMySQLSyn *SQLPars = nullptr;
    // The program's language source (files "*.lng"); the built-in language is "Default".
    TQLanguageSource *LangSource = nullptr;

    TMyDatabase *CurrentDatabase() const { return m_current; }
    // Makes a registered database (or none) the current one: the highlighter's links follow it
    // when the editor shows links, the main window's caption names it and Transact moves to its
    // connection. Nothing when it is current already.
    void SetCurrentDatabase(TMyDatabase *Database);
    // The caption the main window shows now: "Korvane Tidewell", with " - alias [name]" while a
    // database is current.
    QString MainCaption() const { return m_caption; }
    // Replaces the highlighter's links with the database's tables, then its functions, in
    // collection order (nothing is read from the server); no database: no links.
    void FillHighlighterLinks(TMyDatabase *Database);
    // Interval of SmartTimer for the code-completion delay option: 1 ms for 0.
    void SetSmartTimerDelay(int CodeDelay);

    // The handlers bound to the repository, the monitor and the timer.
    // Writes the ALTER text of the object about to be committed to its database's metadata log,
    // when that log is on; never refuses.
    void RepositoryBeforeCommit(TMetaObject *Object, bool &Accept);
    // Appends a statement to the SQL log, when SQL logging is on.
    void MonitorEvent(const DbMonitorEvent &Event);
    // Asks the focused SQL editor's frame for plain completion.
    void SmartTimerTimer();

signals:
    void MainCaptionChanged(const QString &Caption);

private:
    void DataModuleCreate();
    void DataModuleDestroy();

    TMyDatabase *m_current = nullptr;
    QString m_caption;
    int m_monitorId = 0;
};

// The global data module; nullptr before it is made and after it is freed.
extern TdmGlobal *dmGlobal;

// Copies the editor colour settings into the highlighter's attributes: comments, strings,
// keywords (also data types), numbers, links, wrong symbols, identifiers and symbols from their
// setting, each colour from the default attribute where the setting says so. Nothing when either
// is missing.
void ApplyEditorColors(TMySQLSyn *Highlighter, TEditorColors *Colors);

// Makes the language source's list and the settings' language list agree: the source gets one
// "name=file" line per settings language (a later language of an equal name replacing the file
// of the earlier), the active language when ActiveLanguage is one of them, and the settings list
// is rebuilt from those lines, so languages of equal names collapse into one.
void SyncLanguageSource(TQCustomLanguageSource *LanguageSource, TAppLanguages *Languages, int ActiveLanguage);

// The header that opens an entry of the SQL and metadata logs: CR LF "/*------ ", the current date
// and time in the system's short format, " --------*/" CR LF CR LF.
QString LogEntryHeader();
// Appends an entry with Sql to the database's metadata log when the database keeps one.
void LogMetadataChange(TMetaDatabase *Database, const QString &Sql);
// An SQL log entry's statement: ";" after its last character that is neither white space nor
// ";" (a text of only those stays as it is), then CR LF.
QString TerminatedStatement(const QString &Sql);
