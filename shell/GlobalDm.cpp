/*
 * Builds the program's long-lived services, connects their events and keeps the session, caption
 * and highlighter links in step with the current database. The constructor attaches the handlers
 * before DataModuleCreate loads the repository; the destructor stops monitor events before it
 * saves and lets go of shared pointers. Repository commits and monitored statements end up in log
 * files by way of LogMetadataChange and MonitorEvent. The free routines cover log text, editor
 * colours and the merging of the two language lists.
 */
#include "shell/GlobalDm.h"

#include "kit/SoUtils.h"
#include "model/MySQLMeta.h"
#include "model/MySQLRepository.h"
#include "platform/classes/Application.h"
#include "platform/classes/DateTime.h"
#include "platform/db/DbMonitor.h"
#include "shell/CommonFuncs.h"
#include "shell/LocalizedMessage.h"
#include "shell/MySQLSyn.h"
#include "shell/OptClasses.h"
#include "shell/QLocalSource.h"

#include <QApplication>
#include <QTimer>

TdmGlobal *dmGlobal = nullptr;

namespace {

const QString kMainCaption = QStringLiteral("Korvane Tidewell");

// Names that describe the component itself, not the registrations: never stored or loaded.
bool IsComponentOwnProperty(const PublishedObject &Instance, const QString &Name)
{
    if (!Instance.object())
        return false;
    // Only these four names are held back, compared without regard to case; anything else passes
    // to the repository's storage.
    for (const char *own : {"Name", "Tag", "Keywords", "Functions"})
        if (Name.compare(QLatin1String(own), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

TdmGlobal::TdmGlobal(QObject *Owner) : QObject(Owner), m_caption(kMainCaption)
{
    // Set before the members are filled, so code reached from the rest of the constructor finds a
    // module whose pointers may still be null.
    dmGlobal = this;

    SmartTimer = new QTimer(this);
    SmartTimer->setObjectName(QStringLiteral("SmartTimer"));
    connect(SmartTimer, &QTimer::timeout, this, &TdmGlobal::SmartTimerTimer);

    Repository = new TMyRepository(this);
    Repository->setObjectName(QStringLiteral("Repository"));
    Repository->OnBeforeCommit = [this](TMetaObject *object, bool &accept) { RepositoryBeforeCommit(object, accept); };
    const auto filter = [](const PublishedObject &instance, const QString &name, bool &accept) {
        if (IsComponentOwnProperty(instance, name))
            accept = false;
    };
    // The same filter serves both directions, and it must be in place before DataModuleCreate
    // calls Load. It only ever sets accept to false, so it cannot undo another refusal.
    Repository->OnLoadProperty() = filter;
    Repository->OnSaveProperty() = filter;

    Transact.SetAutoCommit(true);
    Transact.SetTransactSafe(false);

    escGlobal.BorderStyle = SchemeTypes::xbsFlat;
    escGlobal.ButtonStyle = SchemeTypes::btsFlat;
    cscGlobal.ButtonStyle = SchemeTypes::btsFlat;

    SQLPars = new TMySQLSyn(this);
    SQLPars->setObjectName(QStringLiteral("SQLPars"));

    LangSource = new TQLanguageSource(this);
    LangSource->setObjectName(QStringLiteral("LangSource"));
    LangSource->SetDefaultFileExt(QStringLiteral("lng"));
    LangSource->SetOriginalName(QStringLiteral("Default"));
    LangSource->OnLanguageChanging = [](QObject *, int, bool &) { SetScreenCursor(Qt::WaitCursor); };
    LangSource->OnLanguageChanged = [](QObject *) { SetScreenCursor(crDefault); };
    // A chosen language whose file cannot be read shows the built-in texts: the user is told,
    // once the change is through.
    LangSource->OnFileUnreadable = [](const QString &FileName, const QString &Reason) {
        // The text is put together now but shown from the event loop. The lambda captures the
        // finished message by value, because the two string references need not outlive this call.
        const QString message =
            FormatMessage(GetLocalizedMessage(QStringLiteral("sLanguageFileUnreadable"),
                                              QStringLiteral("The language file \"%s\" cannot be read (%s). "
                                                             "The program's own texts are shown.")),
                          {FileName, Reason});
        QMetaObject::invokeMethod(
            qApp, [message] { ApplicationShowException(Exception(message)); }, Qt::QueuedConnection);
    };
    // Installed ahead of DataModuleCreate, which already asks for a localized text.
    SetLocalizedMessageSource(LangSource);

    m_monitorId = DbMonitor::Instance().Subscribe([this](const DbMonitorEvent &event) { MonitorEvent(event); });

    DataModuleCreate();
}

TdmGlobal::~TdmGlobal()
{
    // The subscription's callback captures this, so it has to go before anything else is taken
    // down.
    DbMonitor::Instance().Unsubscribe(m_monitorId);
    // Pruning and saving run while the repository and the registered list are still in place.
    DataModuleDestroy();
    // The shared pointers are cleared only if they still refer to this module's objects; a
    // replacement installed by someone else is left alone.
    if (RegisteredDatabases() == Repository->Databases())
        SetRegisteredDatabases(nullptr);
    if (LocalizedMessageSource() == LangSource)
        SetLocalizedMessageSource(nullptr);
    // The connection belongs to a database object, so the session drops it before the members are
    // destroyed and QObject deletes the children.
    Transact.SetConnection(nullptr);
    if (dmGlobal == this)
        dmGlobal = nullptr;
}

void TdmGlobal::DataModuleCreate()
{
    // Root and key tell Load where to read, so they come first; the databases are registered only
    // after they have been loaded.
    Repository->SetRootKey(HKEY_CURRENT_USER);
    Repository->SetKey(QLatin1String(REPOSITORY_KEY));
    Repository->Load();
    SetRegisteredDatabases(Repository->Databases());
    LangSource->SetOriginalName(GetLocalizedMessage(QStringLiteral("sDefault"), QStringLiteral("Default")));
}

void TdmGlobal::DataModuleDestroy()
{
    PruneUnregisteredFormKeys();
    PruneProjects();
    Repository->Save();
}

void TdmGlobal::SetCurrentDatabase(TMyDatabase *Database)
{
    // Choosing the current database again therefore does not rebuild the caption or the links.
    if (Database == m_current)
        return;
    m_current = Database;
    if (Database) {
        if (AppSettings().GetEditorOptions().contains(myeoShowHyperlinks))
            FillHighlighterLinks(Database);
        // Alias "Shop" with name "shop_db" adds " - Shop [shop_db]" to the main caption.
        m_caption = kMainCaption + QStringLiteral(" - ") + Database->Alias() + QStringLiteral(" [")
                    + Database->GetName() + QLatin1Char(']');
    } else {
        m_caption = kMainCaption;
    }
    // Emitted once m_caption is set but before Transact moves: a directly connected slot sees the
    // new caption while the session is still on the previous connection.
    emit MainCaptionChanged(m_caption);
    Transact.SetConnection(Database ? &Database->Connection() : nullptr);
}

void TdmGlobal::FillHighlighterLinks(TMyDatabase *Database)
{
    // The list starts empty, so a null database ends in SetLinks with no names, which clears the
    // old links.
    QStringList names;
    if (Database) {
        const TMyTables *tables = Database->Tables();
        for (int i = 0; i < tables->Count(); ++i)
            names << tables->Items(i)->GetName();
        const TMyUDFs *udfs = Database->UDFs();
        for (int i = 0; i < udfs->Count(); ++i)
            names << udfs->Items(i)->GetName();
    }
    SQLPars->SetLinks(names);
}

void TdmGlobal::SetSmartTimerDelay(int CodeDelay)
{
    // A QTimer with interval 0 fires whenever the event loop is idle, so zero and negative delays
    // are raised to 1 ms.
    SmartTimer->setInterval(CodeDelay > 0 ? CodeDelay : 1);
}

void TdmGlobal::RepositoryBeforeCommit(TMetaObject *Object, bool &Accept)
{
    Q_UNUSED(Accept);
    // The object is either a database itself or an item that knows its database. For anything else
    // the pointer stays null, the next cast yields null as well, and nothing is logged.
    TMetaDatabase *database = dynamic_cast<TMetaDatabase *>(Object);
    if (!database) {
        if (auto *item = dynamic_cast<TMetaItem *>(Object))
            database = item->GetDatabase();
    }
    auto *managed = dynamic_cast<TManagerDatabase *>(database);
    // MetaLog is tested here as well as in LogMetadataChange so that the ALTER text is built only
    // when it will be used.
    if (managed && managed->MetaLog)
        LogMetadataChange(database, Object->GetAlterSQL());
}

void LogMetadataChange(TMetaDatabase *Database, const QString &Sql)
{
    auto *managed = dynamic_cast<TManagerDatabase *>(Database);
    // Blank SQL is skipped so that the log gets no header without a statement.
    if (!managed || !managed->MetaLog || Sql.trimmed().isEmpty())
        return;
    AppendToLogFile(managed->MetaLogFile, LogEntryHeader() + Sql + QStringLiteral("\r\n"), 0);
}

void TdmGlobal::MonitorEvent(const DbMonitorEvent &Event)
{
    // The settings are read for each event, so a change to the logging options applies from the
    // next statement on.
    const TAppSettings &settings = AppSettings();
    const QString file = settings.GetSQLLogFile();
    if (!settings.GetLogSQLEvents() || file.trimmed().isEmpty())
        return;
    QString text = TerminatedStatement(Event.Sql);
    if (settings.GetMonitorShowTime())
        text = LogEntryHeader() + text;
    // The size limit is passed only when clearing the log is switched on; otherwise it is 0, as
    // for the metadata log.
    AppendToLogFile(file, text, settings.GetClearSQLLog() ? settings.GetSQLLogLimit() : 0);
}

void TdmGlobal::SmartTimerTimer()
{
    // A QTimer repeats by default, so stopping it makes each start give one request. It is stopped
    // before the request is posted, so a restart caused by the request is not cancelled.
    SmartTimer->stop();
    if (QWidget *editor = FocusedSQLEditor())
        PostCodeCompletionRequest(editor, ckPlain);
}

// ---- free routines ----------------------------------------------------------------------------

void ApplyEditorColors(TMySQLSyn *Highlighter, TEditorColors *Colors)
{
    if (!Highlighter || !Colors)
        return;
    const TEditorColorAttribute &fallback = Colors->DefaultAttri;
    const auto attribute = [&fallback](const TEditorColorAttribute &from) {
        TSynAttribute a;
        // Foreground and background fall back independently: with only UseDefForeground set, the
        // result has the default foreground on the setting's own background. The style has no
        // fallback.
        a.Foreground = from.UseDefForeground ? fallback.Foreground : from.Foreground;
        a.Background = from.UseDefBackground ? fallback.Background : from.Background;
        a.Style = from.Style;
        return a;
    };
    const std::pair<TSynAttributeKind, const TEditorColorAttribute *> map[] = {
        {TSynAttributeKind::Comment, &Colors->CommentAttri},   {TSynAttributeKind::String, &Colors->StringAttri},
        {TSynAttributeKind::Key, &Colors->KeyAttri},           {TSynAttributeKind::DataType, &Colors->KeyAttri},
        {TSynAttributeKind::Number, &Colors->NumberAttri},     {TSynAttributeKind::Link, &Colors->LinkAttri},
        {TSynAttributeKind::Exception, &Colors->WrongAttri},   {TSynAttributeKind::Identifier, &Colors->IdentifierAttri},
        {TSynAttributeKind::Symbol, &Colors->SymbolAttri},
    };
    // The nine assignments are bracketed as one update of the highlighter.
    Highlighter->BeginUpdate();
    for (const auto &[kind, from] : map)
        Highlighter->SetAttribute(kind, attribute(*from));
    Highlighter->EndUpdate();
}

void SyncLanguageSource(TQCustomLanguageSource *LanguageSource, TAppLanguages *Languages, int ActiveLanguage)
{
    if (!LanguageSource || !Languages)
        return;
    // This is the source's own list, edited in place, so clearing it discards the languages the
    // source had before.
    TStringList *pairs = LanguageSource->Languages();
    pairs->Clear();
    for (int i = 0; i < Languages->Count(); ++i) {
        const TAppLanguage *language = Languages->Items(i);
        // An equal name (compared as the list compares names) keeps the first spelling.
        const int at = pairs->IndexOfName(language->Name);
        // Settings of German=de.lng, French=fr.lng, German=de2.lng give two lines: German=de2.lng
        // in first place, then French=fr.lng.
        if (at >= 0)
            pairs->SetStrings(at, pairs->Names(at) + QLatin1Char('=') + language->FileName);
        else
            pairs->Add(language->Name + QLatin1Char('=') + language->FileName);
    }
    // An index of -1 or one past the end of the merged list leaves the source's active language as
    // it was.
    if (ActiveLanguage > -1 && ActiveLanguage < pairs->Count())
        LanguageSource->SetActiveLanguage(ActiveLanguage);

    // The settings list may be cleared only now, when its names and files are held in pairs.
    // TAppLanguage pointers taken from it earlier must not be used after this.
    Languages->BeginUpdate();
    Languages->Clear();
    for (int i = 0; i < pairs->Count(); ++i) {
        TAppLanguage *language = Languages->Add();
        language->Name = pairs->Names(i);
        language->FileName = pairs->ValueFromIndex(i);
    }
    Languages->EndUpdate();
}

QString LogEntryHeader()
{
    const TFormatSettings format = TFormatSettings::Current();
    // The date uses the short format but the time the long one. The stamp sits inside a block
    // comment, so it does not disturb the SQL around it.
    const QString stamp = FormatDateTime(format.ShortDateFormat + QLatin1Char(' ') + format.LongTimeFormat, Now(), format);
    return QStringLiteral("\r\n/*------ ") + stamp + QStringLiteral(" --------*/\r\n\r\n");
}

// Scans backwards for the last significant character and inserts the semicolon right after it,
// leaving the tail in place. For "SELECT 1\n" end goes from 9 to 8, giving "SELECT 1;\n" plus CR
// LF. If end reaches 0 there is no statement and no semicolon is added.
QString TerminatedStatement(const QString &Sql)
{
    qsizetype end = Sql.size();
    while (end > 0) {
        const QChar c = Sql.at(end - 1);
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\n') && c != QLatin1Char('\r')
            && c != QLatin1Char(';'))
            break;
        --end;
    }
    QString text = Sql;
    if (end > 0)
        text.insert(end, QLatin1Char(';'));
    return text + QStringLiteral("\r\n");
}
