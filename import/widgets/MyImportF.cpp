#include "import/widgets/MyImportF.h"

#include "import/Zorbin2.h"
#include "import/widgets/Zorbin2WidgetTargets.h"
#include "import/widgets/fuZorbin2LogView.h"
#include "import/widgets/fuZorbin2ProgressDlg.h"
#include "kit/SohoMessageDlg.h"
#include "model/MySQLDatabase.h"
#include "model/MySQLHelpers.h"
#include "platform/Abort.h"
#include "platform/classes/DateTime.h"
#include "platform/db/DbDataSet.h"
#include "platform/db/DbField.h"
#include "platform/db/DbQueryDataSet.h"
#include "platform/db/DbSession.h"
#include "platform/db/DbText.h"
#include "shell/GlobalDm.h"
#include "shell/QLocalSource.h"
#include "shell/SessionCheck.h"
#include "sql/DataFm.h"
#include "sql/DataViews.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QPointer>
#include <QScopeGuard>
#include <functional>

namespace {
constexpr qsizetype kLogFlushBytes = 256 * 1024;
} // namespace

TfmMyImportWizard::TfmMyImportWizard(QWidget *Owner) : TfmImportWizard(Owner)
{
    setObjectName(QStringLiteral("fmMyImportWizard"));
    UpdateCaption();
}

TfmMyImportWizard::~TfmMyImportWizard() { CloseLog(); }

TMyDatabase *TfmMyImportWizard::Database() const
{
    if (m_database)
        return m_database;
    return dmGlobal ? dmGlobal->CurrentDatabase() : nullptr;
}

TQCustomLanguageSource *TfmMyImportWizard::GetLanguageSource() const
{
    return dmGlobal ? dmGlobal->LangSource : nullptr;
}

QString TfmMyImportWizard::Quote(const QString &Name) const { return QuoteName(Name, Database()); }

// ---- the run ---------------------------------------------------------------------------

bool TfmMyImportWizard::PrepareDestination()
{
    // The server may have ended the table's session while the wizard stayed open (a restart, or a
    // run before this one that the loss stopped, which could not read the table again): the
    // session is made again as the window's own commands do, saying so once, and the table read
    // again, where every later Finish was refused as a destination that cannot be modified.
    auto *query = dynamic_cast<DbQueryDataSet *>(DataSet());
    if (!query)
        return true;
    if (CheckDatabaseSessions(Database(), query->Session()) == TSessionCheck::Failed)
        return false;
    if (!query->Active())
        query->Open();
    return true;
}

void TfmMyImportWizard::DoBeforeImport(TfmZorbin2ProgressDlg *Progress, TZorbin2 *Component)
{
    // The database, and with it the quoting, may differ from the last run's.
    m_logDataSet = nullptr;
    m_sqlSaved = false;
    m_runCommitted = false;
    if (auto *query = dynamic_cast<DbQueryDataSet *>(Component->DataSet())) {
        m_savedSQL = query->SQL();
        m_sqlSaved = true;
    }
    TfmImportWizard::DoBeforeImport(Progress, Component);
    m_ran = true;
    if (EnableSQLLog)
        OpenLog(Component);
}

void TfmMyImportWizard::OpenLog(TZorbin2 *Component)
{
    const QString path = SQLLogPath();
    if (path.isEmpty())
        throw EInOutError(QStringLiteral("The SQL log file name is empty"));
    const QString folder = QFileInfo(path).absolutePath();
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
        throw EInOutError(QStringLiteral("Unable to create directory %1").arg(folder));
    // A file named by a template, not by the user, is replaced only after asking.
    if (!MayReplaceSQLLog(path))
        throw EAbort();
    auto log = std::make_unique<QFile>(path);
    if (!log->open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EInOutError(QStringLiteral("Cannot create file \"%1\": %2").arg(path, log->errorString()));
    m_log = std::move(log);
    m_logBuffer.clear();

    TFormatSettings settings = TFormatSettings::Current();
    settings.DateSeparator = DateSeparator;
    settings.TimeSeparator = TimeSeparator;
    const QString stamp = FormatDateTime(ShortDateFormat, Now(), settings) + QLatin1Char(' ') +
                          FormatDateTime(ShortTimeFormat, Now(), settings);
    TMyDatabase *database = Database();
    WriteLog(QStringLiteral("-- %1\r\n").arg(stamp));
    WriteLog(QStringLiteral("-- Import From: %1\r\n").arg(Component->FileName()));
    WriteLog(QStringLiteral("--          To: /%1/%2/%3\r\n\r\n")
                 .arg(database ? database->GetHost() : QString(), database ? database->GetName() : QString(),
                      TableName()));
}

void TfmMyImportWizard::WriteLog(const QString &Text)
{
    if (!m_log)
        return;
    m_logBuffer += Text.toUtf8();
    if (m_logBuffer.size() >= kLogFlushBytes) {
        if (m_log->write(m_logBuffer) != m_logBuffer.size())
            throw EInOutError(QStringLiteral("Cannot write file \"%1\": %2").arg(m_log->fileName(), m_log->errorString()));
        m_logBuffer.clear();
    }
}

void TfmMyImportWizard::CloseLog()
{
    if (!m_log)
        return;
    std::unique_ptr<QFile> log = std::move(m_log);
    const QByteArray rest = std::exchange(m_logBuffer, QByteArray());
    if (!rest.isEmpty() && log->write(rest) != rest.size())
        throw EInOutError(QStringLiteral("Cannot write file \"%1\": %2").arg(log->fileName(), log->errorString()));
    log->close();
}

void TfmMyImportWizard::DoNeedCommit(TfmZorbin2ProgressDlg *Progress, TZorbin2 *Component)
{
    DbDataSet *data = Component->DataSet();
    if (DbSession *session = data ? data->Session() : nullptr; session && session->Connected()) {
        session->Commit();
        m_rowsUncommitted = false;
        m_runCommitted = true;
    }
    // The rows imported so far are not kept by the data set.
    if (auto *query = dynamic_cast<DbQueryDataSet *>(data); query && Component->ImportMode() == zimInsertAll) {
        const QString empty = QStringLiteral("SELECT * FROM %1 %2;").arg(Quote(TableName()), QStringLiteral("LIMIT %1").arg(0));
        // Rows reach a server table by statements of their own, so a query that already selects
        // nothing still holds nothing: opening it again would only cost round trips.
        if (!query->Active() || query->SQL() != empty || query->RecordCount() != 0) {
            query->Close();
            query->SetSQL(empty);
            query->Open();
        }
    }
    TfmImportWizard::DoNeedCommit(Progress, Component);
}

void TfmMyImportWizard::DoAfterImport(TfmZorbin2ProgressDlg *Progress, TZorbin2 *Component)
{
    // Every step is taken whatever the others did; the first error is passed on.
    std::exception_ptr failure;
    const auto step = [&failure](const std::function<void()> &Step) {
        try {
            Step();
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    };
    DbDataSet *data = Component->DataSet();
    if (auto *query = dynamic_cast<DbQueryDataSet *>(data); query && m_sqlSaved) {
        m_sqlSaved = false;
        step([&] {
            if (query->SQL() != m_savedSQL) {
                query->Close();
                query->SetSQL(m_savedSQL);
            }
            if (!query->Active())
                query->Open();
        });
    }
    // Reading the table after the run's last commit opened a transaction that would hold the table
    // (other sessions' TRUNCATE and ALTER wait for it) as long as the wizard stays open: it ends
    // with the run. Rows left uncommitted stay the user's.
    if (m_runCommitted && !m_rowsUncommitted)
        step([data] {
            if (DbSession *session = data ? data->Session() : nullptr; session && session->Connected())
                session->Commit();
        });
    step([this] { CloseLog(); });
    // The progress window shows the end once the table is free.
    step([&] { TfmImportWizard::DoAfterImport(Progress, Component); });
    if (failure)
        std::rethrow_exception(failure);
}

void TfmMyImportWizard::DoAfterPost(TfmZorbin2ProgressDlg *Progress, TZorbin2 *Component, TZorbinRow &Row)
{
    TfmImportWizard::DoAfterPost(Progress, Component, Row);
    if (Component->LastAction() != iaNone)
        m_rowsUncommitted = true;
    if (EnableSQLLog && m_log)
        WriteLog(RowStatement(Component, Row));
}

// ---- the SQL log's statements ----------------------------------------------------------

QString TfmMyImportWizard::ValueText(TZorbin2 *Component, const TZorbinCol &Col, const DbField *Field, bool *Skip) const
{
    *Skip = false;
    const TStringList &nulls = Component->Formats().NullValues();
    for (int i = 0; i < nulls.Count(); ++i)
        if (nulls[i] == Col.Value)
            return QStringLiteral("NULL");
    DbDataSet *data = Component->DataSet();
    DbSession *session = data ? data->Session() : nullptr;
    if (!Field)
        return DbQuoteString(Col.Value, session);
    // The value as the destination got it, written as a literal of the field's type.
    QVariant value;
    DbValue stored;
    try {
        if (!Component->FieldValueOf(Field, Col.Value, value, Col.Kind)) {
            *Skip = true; // the field was left as it was
            return QString();
        }
        stored = Field->Encode(value);
    } catch (const std::exception &) {
        // The row was written all the same; its text stands in the log as a string.
        return DbQuoteString(Col.Value, session);
    }
    if (!stored)
        return QStringLiteral("NULL");
    if (DbIsBinaryFieldType(Field->DataType()))
        return DbHexLiteral(*stored);
    if (DbIsNumericFieldType(Field->DataType()) && DbIsNumberText(QByteArrayView(*stored)))
        return QString::fromLatin1(*stored);
    // The stored bytes are in the session's character set: escaped as they are, decoded once.
    const QByteArray escaped = DbEscapeBytes(*stored, session);
    return QLatin1Char('\'') + (session ? session->Decode(escaped) : QString::fromUtf8(escaped)) + QLatin1Char('\'');
}

const std::vector<TfmMyImportWizard::TLogColumn> &TfmMyImportWizard::LogColumns(TZorbin2 *Component,
                                                                                 const TZorbinRow &Row) const
{
    const DbDataSet *data = Component->DataSet();
    bool same = data == m_logDataSet && m_logTableName == TableName() && m_logColumns.size() == size_t(Row.Count());
    for (int i = 0; same && i < Row.Count(); ++i) {
        const TLogColumn &cached = m_logColumns[size_t(i)];
        // A data set opened again has new fields: the one at the same place must still be it (the
        // kept pointer is read only once the data set shows it is alive).
        same = Row[i].Name == cached.Name && (Row[i].ColumnIndex >= 0) == cached.Written &&
               (!cached.Field ||
                (cached.FieldIndex < data->FieldCount() && data->Field(cached.FieldIndex) == cached.Field &&
                 cached.Field->FieldName().compare(cached.Name, Qt::CaseInsensitive) == 0));
    }
    if (same)
        return m_logColumns;

    const TStringList &keyColumns = Component->KeyColumns();
    m_logColumns.clear();
    m_logColumns.reserve(size_t(Row.Count()));
    for (const auto &col : Row) {
        TLogColumn &c = m_logColumns.emplace_back();
        c.Name = col->Name;
        c.Quoted = Quote(col->Name);
        for (int k = 0; k < keyColumns.Count() && !c.Key; ++k)
            c.Key = keyColumns[k].compare(col->Name, Qt::CaseInsensitive) == 0;
        c.Field = data ? data->FindField(col->Name) : nullptr;
        c.FieldIndex = c.Field ? c.Field->Index() : -1;
        c.Written = col->ColumnIndex >= 0;
    }
    m_logDataSet = data;
    m_logTableName = TableName();
    m_logTable = Quote(m_logTableName);
    // Every INSERT of the run names the same columns.
    QStringList names;
    for (const TLogColumn &c : m_logColumns)
        if (c.Written)
            names << c.Quoted;
    m_logInsertHead = names.isEmpty() ? QString()
                                      : QStringLiteral("INSERT INTO %1 (%2)\r\n  VALUES (")
                                            .arg(m_logTable, names.join(QStringLiteral(", ")));
    return m_logColumns;
}

QString TfmMyImportWizard::RowStatement(TZorbin2 *Component, const TZorbinRow &Row) const
{
    const TImportAction action = Component->LastAction();
    if (action != iaInsert && action != iaUpdate && action != iaDelete)
        return QString();
    const std::vector<TLogColumn> &columns = LogColumns(Component, Row);
    // Parts joined as they come: the values for an INSERT, SET items and keys for the others.
    QString values, sets, wheres;
    if (action == iaInsert) {
        if (m_logInsertHead.isEmpty())
            return QString();
        values.reserve(m_logInsertHead.size() + 32 * Row.Count());
        values.append(m_logInsertHead);
    }
    bool firstValue = true;
    const auto add = [](QString &List, QStringView Separator, QStringView Name, QStringView Op, QStringView Value) {
        if (!List.isEmpty())
            List.append(Separator);
        List.append(Name).append(Op).append(Value);
    };
    const QStringView comma(u", "), setSeparator(u",\r\n       "), andSeparator(u"\r\nAND    ");
    // The literals the destination's own statement carried, where it wrote one: the log says
    // what the table got without converting every value a second time.
    const std::vector<std::optional<QString>> &written = Component->RowLiterals();
    QString converted;
    for (int i = 0; i < Row.Count(); ++i) {
        const TZorbinCol &col = Row[i];
        if (col.ColumnIndex < 0)
            continue;
        const TLogColumn &c = columns[size_t(i)];
        bool skip = false;
        QStringView value;
        if (!written.empty() && c.FieldIndex >= 0) {
            const std::optional<QString> *literal =
                size_t(c.FieldIndex) < written.size() ? &written[size_t(c.FieldIndex)] : nullptr;
            skip = !literal || !*literal;
            if (!skip)
                value = **literal;
        } else {
            converted = ValueText(Component, col, c.Field, &skip);
            value = converted;
        }
        if (action == iaInsert) {
            if (!std::exchange(firstValue, false))
                values.append(comma);
            values.append(skip ? QStringView(u"DEFAULT") : value);
        } else if (c.Key) {
            // A key that is NULL matches only by IS NULL.
            if (skip || value == QLatin1String("NULL"))
                add(wheres, andSeparator, c.Quoted, u" IS NULL", {});
            else
                add(wheres, andSeparator, c.Quoted, u" = ", value);
        } else if (!skip) {
            add(sets, setSeparator, c.Quoted, u" = ", value);
        }
    }
    QString statement;
    const auto put = [&statement](std::initializer_list<QStringView> Parts) {
        qsizetype size = statement.size();
        for (QStringView part : Parts)
            size += part.size();
        statement.reserve(size);
        for (QStringView part : Parts)
            statement.append(part);
    };
    switch (action) {
    case iaInsert:
        values.append(u");\r\n\r\n");
        return values;
    case iaUpdate:
        // Only key columns: nothing changes, and an empty SET would be no statement.
        if (sets.isEmpty() || wheres.isEmpty())
            return QString();
        put({u"UPDATE ", m_logTable, u"\r\nSET    ", sets, u" \r\nWHERE  ", wheres, u";\r\n\r\n"});
        return statement;
    case iaDelete:
        if (wheres.isEmpty())
            return QString();
        put({u"DELETE\r\nFROM   ", m_logTable, u"\r\nWHERE  ", wheres, u";\r\n\r\n"});
        return statement;
    default: return QString();
    }
}

// ---- the ways in -----------------------------------------------------------------------

TImportTransaction ImportTableData(DbDataSet *DataSet, const QString &TableName, const QString &ImportDir)
{
    // One wizard a data set: a second would reopen the query that the first imports into and
    // restores. The open one comes forward instead.
    static QHash<const DbDataSet *, QPointer<TfmMyImportWizard>> open;
    if (QPointer<TfmMyImportWizard> running = open.value(DataSet)) {
        running->raise();
        running->activateWindow();
        return TImportTransaction::NoRun;
    }
    TfmMyImportWizard wizard;
    open.insert(DataSet, &wizard);
    const auto forget = qScopeGuard([DataSet] { open.remove(DataSet); });
    wizard.SetDataSet(DataSet);
    wizard.SetTableName(TableName);
    wizard.odSourceFileName.InitialDir = ImportDir;
    wizard.ShowModal();
    if (!wizard.Ran())
        return TImportTransaction::NoRun;
    return wizard.RowsUncommitted() ? TImportTransaction::Uncommitted : TImportTransaction::Committed;
}

void InstallImportOpeners()
{
    InstallZorbinWidgetTargets();
    // The error log in the program's own window: a desktop without a text viewer shows nothing.
    SetZorbinFileOpener([](const QString &Path) { ShowZorbinLog(Path); });
    DataViewOpeners().ImportData = [](TDataFrame *Frame, const QString &Title) {
        DbQueryDataSet *query = Frame->Query();
        if (!query)
            return;
        const QString table = Frame->TableName().isEmpty() ? Title : Frame->TableName();
        const QString folder = Frame->Database() ? Frame->Database()->ImportDir : QString();
        // The view's own reactions to its query stay off while the wizard reopens it.
        Frame->UnhookQueryEvents();
        TImportTransaction end = TImportTransaction::NoRun;
        try {
            end = ImportTableData(query, table, folder);
        } catch (...) {
            Frame->HookQueryEvents();
            throw;
        }
        Frame->HookQueryEvents();
        Frame->RefreshData();
        // Reading the table again opened a transaction that would hold the table (TRUNCATE and
        // ALTER of other sessions wait for it): after an import that committed its rows it ends
        // here; rows left uncommitted are the user's to commit or roll back, and they are told.
        if (end == TImportTransaction::Committed && Frame->IsTransactionActive())
            Frame->CommitTransaction();
        else if (end == TImportTransaction::Uncommitted)
            ShowInfoBox(QStringLiteral("The imported rows are not committed yet. They hold the table for other "
                                       "sessions until the data view's transaction is committed or rolled back."));
    };
}
