// The registry helpers and the log-file writer.
#include "shell/CommonFuncs.h"

#include "model/MySQLMeta.h"
#include "platform/registry/Registry.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>

namespace {

// An empty Sub gives the key itself, without a trailing separator; "shop\Tables" as Sub gives
// Key\shop\Tables.
QString Path(const char *Key, const QString &Sub = QString())
{
    const QString key = QLatin1String(Key);
    return Sub.isEmpty() ? key : key + QLatin1Char('\\') + Sub;
}

// The registry's key names compare without regard to case, so a stored key belongs to an alias
// that matches it so.
bool IsRegisteredAlias(const QString &KeyName)
{
    // With no list the answer is false for any name, so a caller that deletes on false must test
    // for the list first, as the prune functions do.
    const TMyDatabases *databases = RegisteredDatabases();
    if (!databases)
        return false;
    for (int i = 0; i < databases->Count(); ++i)
        if (databases->GetItem(i)->Alias().compare(KeyName, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Takes off one leading '&', so "&Daily" and "Daily" name the same stored query; an '&' further in
// stays.
QString QueryValueName(const QString &QueryName)
{
    return QueryName.startsWith(QLatin1Char('&')) ? QueryName.mid(1) : QueryName;
}

// The age of a file as the class library's file date: a packed local date and time
// (year - 1980, month, day, hour, minute, second / 2 from the top bit down).
qint32 PackedFileDate(const QDateTime &Stamp)
{
    // For 15 March 2024, 14:30:10 the date half is 44 << 9 | 3 << 5 | 15 = 0x586F and the time
    // half 14 << 11 | 30 << 5 | 5 = 0x73C5, together 0x586F73C5. Seconds are halved, so an even
    // second and the odd one after it come out equal.
    const QDate d = Stamp.date();
    const QTime t = Stamp.time();
    const quint32 date = quint32((d.year() - 1980) << 9 | d.month() << 5 | d.day());
    const quint32 time = quint32(t.hour() << 11 | t.minute() << 5 | t.second() / 2);
    return qint32(date << 16 | time);
}

} // namespace

void DeleteRegistryKey(const QString &Key)
{
    if (Key.trimmed().isEmpty())
        return;
    Registry reg;
    if (reg.keyExists(Key))
        reg.deleteKey(Key);
}

void WriteRegistryBool(const QString &Key, const QString &Name, bool Value)
{
    Registry reg;
    if (!reg.openKey(Key, true))
        return;
    if (reg.valueExists(Name))
        reg.deleteValue(Name);
    reg.writeBool(Name, Value);
}

std::optional<qint32> ProgramFileAge()
{
    // applicationFilePath needs the application object, so without one the age is unknown.
    if (!QCoreApplication::instance())
        return std::nullopt;
    const QFileInfo program(QCoreApplication::applicationFilePath());
    if (!program.isFile())
        return std::nullopt;
    return PackedFileDate(program.lastModified());
}

// Compares the program file's date with the stored one and then stores the new one, so a changed
// program reports stale once and, if the write succeeded, the next call returns false. An unknown
// age counts as not stale.
bool IsBarLayoutStale(const QString &Key, const QString &ValueName)
{
    const std::optional<qint32> age = ProgramFileAge();
    if (!age)
        return false;
    Registry reg;
    // Without the key there is nothing stored to compare with, so the layout counts as stale.
    if (!reg.openKey(Key, false))
        return true;
    const std::optional<qint32> stored = reg.tryReadInteger(ValueName);
    if (stored && *stored == *age)
        return false;
    try {
        reg.writeInteger(ValueName, *age);
    } catch (const ERegistryException &) {
        // The layout is stale either way; the next start asks again.
    }
    return true;
}

void LoadMRUList(QStringList &Items, const QString &Key)
{
    Items.clear();
    Registry reg;
    if (Key.trimmed().isEmpty() || !reg.openKey(Key, false))
        return;
    // The store lists values by name, so "A" (the newest) comes first.
    for (const QString &name : reg.getValueNames())
        if (const std::optional<QString> text = reg.tryReadString(name))
            Items << *text;
}

void AddToMRUList(QStringList &Items, const QString &NewItem, const QString &Key)
{
    if (Key.trimmed().isEmpty())
        return;
    // A known item moves to the front instead of appearing twice: adding c to a, b, c gives c, a,
    // b. The match is case-sensitive.
    const qsizetype at = Items.indexOf(NewItem);
    if (at >= 0)
        Items.move(at, 0);
    else
        Items.prepend(NewItem);
    // Leaves at most eight items, stored under the names "A" to "H".
    while (Items.size() >= 9)
        Items.removeLast();

    Registry reg;
    // The whole key goes first; otherwise a list that has become shorter would leave old letters
    // behind.
    if (reg.keyExists(Key))
        reg.deleteKey(Key);
    if (!reg.openKey(Key, true))
        return;
    for (qsizetype i = 0; i < Items.size(); ++i)
        reg.writeString(QString(QChar(char16_t(u'A' + i))), Items.at(i));
}

// ---- saved SQL Editor queries -------------------------------------------------------------

QString EditorQueriesKey(const TMyDatabase *Database)
{
    return Path(DBFORMS_KEY, Database->Alias()) + QStringLiteral("\\SQLEditor\\Queries");
}

void LoadEditorQuery(const TMyDatabase *Database, const QString &QueryName, QString &Text)
{
    if (!Database || QueryName.isEmpty())
        return;
    Registry reg;
    if (!reg.openKey(EditorQueriesKey(Database), false))
        return;
    // A missing value empties Text, whereas a missing key or an empty name leaves it as it was.
    Text = reg.tryReadString(QueryValueName(QueryName)).value_or(QString());
}

void GetEditorQueryNames(const TMyDatabase *Database, QStringList &Names)
{
    if (!Database)
        return;
    Registry reg;
    if (reg.openKey(EditorQueriesKey(Database), false))
        Names = reg.getValueNames();
}

void SaveEditorQuery(const TMyDatabase *Database, const QString &QueryName, const QString &Text)
{
    if (!Database)
        return;
    Registry reg;
    if (reg.openKey(EditorQueriesKey(Database), true))
        reg.writeString(QueryValueName(QueryName), Text);
}

void DeleteEditorQuery(const TMyDatabase *Database, const QString &QueryName)
{
    if (!Database)
        return;
    Registry reg;
    const QString name = QueryValueName(QueryName);
    if (reg.openKey(EditorQueriesKey(Database), true) && reg.valueExists(name))
        reg.deleteValue(name);
}

void RenameEditorQuery(const TMyDatabase *Database, const QString &OldName, const QString &NewName)
{
    const QString oldName = QueryValueName(OldName);
    const QString newName = QueryValueName(NewName);
    // The names are compared after the '&' is gone: "&Daily" to "Daily" stops here, since writing
    // and then deleting one and the same value would lose the query.
    if (!Database || oldName == newName)
        return;
    Registry reg;
    if (!reg.openKey(EditorQueriesKey(Database), true) || !reg.valueExists(oldName))
        return;
    const QString text = reg.tryReadString(oldName).value_or(QString());
    // Written before the old value is deleted, so a write that throws keeps the query. A query
    // already stored under the new name is replaced.
    reg.writeString(newName, text);
    reg.deleteValue(oldName);
}

// ---- stored window states and project folders ---------------------------------------------------

QString GetObjectStorageSubKey(const TMyDatabase *Database, int ObjectTypeCode)
{
    if (!Database)
        return QString();
    switch (ObjectTypeCode) {
    case otTable:
        return Database->Alias() + QStringLiteral("\\Tables");
    case otUDF:
        return Database->Alias() + QStringLiteral("\\UDFs");
    default:
        return QString();
    }
}

void PruneObjectWindowStates(TMyDatabase *Database)
{
    // A key is deleted when its object is not found, so only a connected database is judged.
    if (!Database || !Database->GetConnected())
        return;
    Registry reg;
    for (const int type : {int(otTable), int(otUDF)}) {
        const QString key = Path(DBFORMS_KEY, GetObjectStorageSubKey(Database, type));
        if (!reg.openKey(key, false))
            continue;
        for (const QString &name : reg.getKeyNames()) {
            const bool exists =
                type == otTable ? Database->FindTable(name, false) != nullptr : Database->FindUDF(name, false) != nullptr;
            if (!exists)
                reg.deleteKey(key + QLatin1Char('\\') + name);
        }
        // Type keys are tested after their entries, and the database key after both, so emptied
        // levels go from the inside out.
        if (!reg.hasSubKeys())
            reg.deleteKey(key);
    }
    const QString databaseKey = Path(DBFORMS_KEY, Database->Alias());
    // Saved editor queries sit in a subkey of this key and therefore keep it.
    if (reg.openKey(databaseKey, false) && !reg.hasSubKeys())
        reg.deleteKey(databaseKey);
}

void PruneUnregisteredFormKeys()
{
    // Without the list of registrations nothing can be told apart.
    if (!RegisteredDatabases())
        return;
    Registry reg;
    if (!reg.openKey(QLatin1String(DBFORMS_KEY), false))
        return;
    for (const QString &alias : reg.getKeyNames())
        if (!IsRegisteredAlias(alias))
            reg.deleteKey(Path(DBFORMS_KEY, alias));
}

void MoveAliasKeys(const QString &OldAlias, const QString &NewAlias)
{
    // An alias holding the path separator names no key of its own.
    const auto keyName = [](const QString &Alias) { return !Alias.isEmpty() && !Alias.contains(QLatin1Char('\\')); };
    if (OldAlias == NewAlias || !keyName(OldAlias) || !keyName(NewAlias))
        return;
    // Window states and projects are both filed by alias, so a renamed alias takes both along.
    for (const char *key : {DBFORMS_KEY, PROJECTS_KEY}) {
        Registry reg;
        if (reg.keyExists(Path(key, OldAlias)))
            reg.moveKey(Path(key, OldAlias), Path(key, NewAlias));
    }
}

void PruneProjects()
{
    Registry reg;
    const QString projects = QLatin1String(PROJECTS_KEY);
    if (!reg.openKey(projects, false))
        return;
    // Without the registrations only empty entries are removed, as no alias can be called
    // unregistered.
    const bool known = RegisteredDatabases() != nullptr;
    for (const QString &alias : reg.getKeyNames()) {
        try {
            // A second registry object opens the entry, so reg stays on the projects key.
            Registry sub;
            if (!sub.openKey(Path(PROJECTS_KEY, alias), false))
                continue;
            const bool empty = !sub.hasSubKeys() && sub.getValueNames().isEmpty();
            if (empty || (known && !IsRegisteredAlias(alias)))
                sub.deleteKey(Path(PROJECTS_KEY, alias));
        } catch (const Exception &) {
            // One damaged entry does not keep the others.
        }
    }
    if (reg.openKey(projects, false) && !reg.hasSubKeys() && reg.getValueNames().isEmpty())
        reg.deleteKey(projects);
}

// ---- log files ------------------------------------------------------------------------------

void AppendToLogFile(const QString &FileName, const QString &Text, int MaxSizeKB)
{
    if (FileName.trimmed().isEmpty())
        return;
    const QByteArray data = Text.toUtf8();
    QFile file(FileName);
    // Logs hold the statements the user ran: a new one is the user's alone.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return;
    // The division drops the rest: with a limit of 100, a total of 102399 bytes gives 99 and is
    // appended, while 102400 gives 100 and empties the file first. The new text is written in
    // either case, and a limit of 0 or less means none.
    if (MaxSizeKB > 0 && (file.size() + data.size()) / 1024 >= MaxSizeKB)
        file.resize(0);
    file.write(data);
}
