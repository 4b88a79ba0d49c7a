/*
 * Keeps the passwords of the registered databases in the secret store, while the base repository
 * loads and saves the registrations themselves, and supplies the function names and keywords for
 * completion. A load first lets the base class build the registrations, then gives them their
 * passwords from registry values if there are some, otherwise from the store. A save brings the
 * store up to date first and writes the registry afterwards. Both sides share m_stored, the
 * picture of what the store holds, which lets a save write just the differences and remove entries
 * that are no longer wanted.
 */
#include "model/MySQLRepository.h"

#include "model/StoringClasses.h"
#include "platform/registry/Registry.h"
#include "platform/secrets/SecretStore.h"

#include <QSet>
#include <QUuid>

namespace {

// The names under which ReadStoredPasswords looks in the registry. With another spelling,
// passwords still lying there would not be found, and the load would turn to the secret store
// instead.
const QString kDatabases = QStringLiteral("Databases");
const QString kPassword = QStringLiteral("Password");
const QString kSSHPassword = QStringLiteral("SSHPassword");

} // namespace

// For example "A" (0x41) becomes 0x7E - 0x21 = 0x5D, which is "]", and "]" becomes 0x7E - 0x3D =
// 0x41, "A" again. The length of the text does not change.
QString ScramblePassword(const QString &value)
{
    // Mirrors the printable ASCII range (space <-> "~"); other characters stay. Applied twice it
    // gives the text back, and it never makes a control character.
    QString out = value;
    for (QChar &c : out) {
        const char16_t u = c.unicode();
        if (u >= 0x20 && u <= 0x7E)
            c = QChar(char16_t(0x7E - (u - 0x20)));
    }
    return out;
}

// Built on the first call and kept until the program ends, so the reference may be held. Some
// entries, such as CHAR and LEFT, are in MyKeyWords as well; code that merges the lists has to
// expect duplicates.
const QStringList &MyFunctionNames()
{
    static const QStringList names{
    "BIT_COUNT", "IFNULL", "NULLIF", "IF", "DAYOFWEEK", "WEEKDAY", "DAYOFMONTH", "DAYOFYEAR", "MONTH",
    "DAYNAME", "MONTHNAME", "QUARTER", "WEEK", "YEAR", "YEARWEEK", "HOUR", "MINUTE", "SECOND", "PERIOD_ADD",
    "PERIOD_DIFF", "DATE_ADD", "DATE_SUB", "ADDDATE", "SUBDATE", "TO_DAYS", "FROM_DAYS", "DATE_FORMAT",
    "TIME_FORMAT", "CURDATE", "CURRENT_DATE", "CURTIME", "CURRENT_TIME", "NOW", "SYSDATE",
    "CURRENT_TIMESTAMP", "UNIX_TIMESTAMP", "FROM_UNIXTIME", "SEC_TO_TIME", "TIME_TO_SEC", "COUNT", "AVG",
    "MIN", "MAX", "SUM", "STD", "STDDEV", "BIT_OR", "BIT_AND", "ABS", "SIGN", "MOD", "FLOOR", "CEILING",
    "ROUND", "EXP", "LOG", "LOG10", "POW", "POWER", "SQRT", "PI", "COS", "SIN", "TAN", "ACOS", "ASIN", "ATAN",
    "ATAN2", "COT", "RAND", "LEAST", "GREATEST", "DEGREES", "RADIANS", "TRUNCATE", "DATABASE", "USER",
    "SYSTEM_USER", "SESSION_USER", "PASSWORD", "ENCRYPT", "ENCODE", "DECODE", "MD5", "LAST_INSERT_ID",
    "FORMAT", "VERSION", "CONNECTION_ID", "GET_LOCK", "RELEASE_LOCK", "BENCHMARK", "INET_NTOA", "INET_ATON",
    "MASTER_POS_WAIT", "ASCII", "ORD", "CONV", "BIN", "OCT", "HEX", "CHAR", "CONCAT", "CONCAT_WS", "LENGTH",
    "OCTET_LENGTH", "CHAR_LENGTH", "CHARACTER_LENGTH", "LOCATE", "POSITION", "LOCATE", "INSTR", "LPAD",
    "RPAD", "LEFT", "RIGHT", "SUBSTRING", "MID", "SUBSTRING_INDEX", "LTRIM", "RTRIM", "TRIM", "SOUNDEX",
    "SPACE", "REPLACE", "REPEAT", "REVERSE", "ELT", "FIELD", "FIND_IN_SET", "MAKE_SET", "EXPORT_SET", "LCASE",
    "LOWER", "UCASE", "UPPER", "LOAD_FILE",
    };
    return names;
}

// Built once, like the function names, and returned by reference. The order of the words is the
// order in which they are handed on.
const QStringList &MyKeyWords()
{
    static const QStringList words{
    "ACTION", "ADD", "AGGREGATE", "ALL", "ALTER", "AFTER", "AND", "AS", "ASC", "AVG", "AVG_ROW_LENGTH",
    "AUTO_INCREMENT", "BETWEEN", "BIGINT", "BIT", "BINARY", "BLOB", "BOOL", "BOTH", "BY", "CASCADE", "CASE",
    "CHAR", "CHARACTER", "CHANGE", "CHECK", "CHECKSUM", "COLUMN", "COLUMNS", "COMMENT", "CONSTRAINT",
    "CREATE", "CROSS", "CURRENT_DATE", "CURRENT_TIME", "CURRENT_TIMESTAMP", "DATA", "DATABASE", "DATABASES",
    "DATE", "DATETIME", "DAY", "DAY_HOUR", "DAY_MINUTE", "DAY_SECOND", "DAYOFMONTH", "DAYOFWEEK", "DAYOFYEAR",
    "DEC", "DECIMAL", "DEFAULT", "DELAYED", "DELAY_KEY_WRITE", "DELETE", "DESC", "DESCRIBE", "DISTINCT",
    "DISTINCTROW", "DOUBLE", "DROP", "END", "ELSE", "ESCAPE", "ESCAPED", "ENCLOSED", "ENUM", "EXPLAIN",
    "EXISTS", "FIELDS", "FILE", "FIRST", "FLOAT", "FLOAT4", "FLOAT8", "FLUSH", "FOREIGN", "FROM", "FOR",
    "FULL", "FUNCTION", "GLOBAL", "GRANT", "GRANTS", "GROUP", "HAVING", "HEAP", "HIGH_PRIORITY", "HOUR",
    "HOUR_MINUTE", "HOUR_SECOND", "HOSTS", "IDENTIFIED", "IGNORE", "IN", "INDEX", "INFILE", "INNER", "INSERT",
    "INSERT_ID", "INT", "INTEGER", "INTERVAL", "INT1", "INT2", "INT3", "INT4", "INT8", "INTO", "IF", "IS",
    "ISAM", "JOIN", "KEY", "KEYS", "KILL", "LAST_INSERT_ID", "LEADING", "LEFT", "LENGTH", "LIKE", "LINES",
    "LIMIT", "LOAD", "LOCAL", "LOCK", "LOGS", "LONG", "LONGBLOB", "LONGTEXT", "LOW_PRIORITY", "MAX",
    "MAX_ROWS", "MATCH", "MEDIUMBLOB", "MEDIUMTEXT", "MEDIUMINT", "MIDDLEINT", "MIN_ROWS", "MINUTE",
    "MINUTE_SECOND", "MODIFY", "MONTH", "MONTHNAME", "MYISAM", "NATURAL", "NUMERIC", "NO", "NOT", "NULL",
    "ON", "OPTIMIZE", "OPTION", "OPTIONALLY", "OR", "ORDER", "OUTER", "OUTFILE", "PACK_KEYS", "PARTIAL",
    "PASSWORD", "PRECISION", "PRIMARY", "PROCEDURE", "PROCESS", "PROCESSLIST", "PRIVILEGES", "READ", "REAL",
    "REFERENCES", "RELOAD", "REGEXP", "RENAME", "REPLACE", "RESTRICT", "RETURNS", "REVOKE", "RLIKE", "ROW",
    "ROWS", "SECOND", "SELECT", "SET", "SHOW", "SHUTDOWN", "SMALLINT", "SONAME", "SQL_BIG_TABLES",
    "SQL_BIG_SELECTS", "SQL_LOW_PRIORITY_UPDATES", "SQL_LOG_OFF", "SQL_LOG_UPDATE", "SQL_SELECT_LIMIT",
    "SQL_SMALL_RESULT", "SQL_BIG_RESULT", "SQL_WARNINGS", "STRAIGHT_JOIN", "STARTING", "STATUS", "STRING",
    "TABLE", "TABLES", "TEMPORARY", "TERMINATED", "TEXT", "THEN", "TIME", "TIMESTAMP", "TINYBLOB", "TINYTEXT",
    "TINYINT", "TRAILING", "TO", "TYPE", "USE", "USING", "UNIQUE", "UNLOCK", "UNSIGNED", "UPDATE", "USAGE",
    "VALUES", "VARCHAR", "VARIABLES", "VARYING", "VARBINARY", "WITH", "WRITE", "WHEN", "WHERE", "YEAR",
    "YEAR_MONTH", "ZEROFILL",
    };
    return words;
}

// Both lists are filled at construction, so they are there before anything is loaded.
TMyRepository::TMyRepository(QObject *owner) : TMetaRepository(owner)
{
    FunctionNames().SetList(MyFunctionNames());
    KeyWords().SetList(MyKeyWords());
}

// Databases() casts the base class's collection to TMyDatabases without a check. That holds
// because the collection is made here, so an override has to return this type or one derived from
// it.
std::unique_ptr<TMetaDatabases> TMyRepository::CreateDatabases()
{
    return std::make_unique<TMyDatabases>(this);
}

// A SecretKey of "k1" gives "Repository/k1/Password". With an empty SecretKey different
// registrations would share one entry, so the callers test for it or assign a key first.
QString TMyRepository::PasswordKey(const TMyDatabase *db)
{
    return QStringLiteral("Repository/%1/Password").arg(db->SecretKey);
}

// Has an ending of its own, so that both passwords of a registration can lie side by side under
// one SecretKey.
QString TMyRepository::SSHPasswordKey(const TMyDatabase *db)
{
    return QStringLiteral("Repository/%1/SSHPassword").arg(db->SecretKey);
}

bool TMyRepository::DoLoad()
{
    // Has to come first: the registrations and their SecretKey values must exist before passwords
    // can be matched to them.
    const bool loaded = TMetaRepository::DoLoad();
    // Still loading: the passwords set here are no changes.
    try {
        ReadStoredPasswords();
    } catch (const Exception &e) {
        // A failure of the store makes the whole load answer false, even when the registrations
        // themselves were read.
        m_lastError = e.Message();
        return false;
    }
    return loaded;
}

void TMyRepository::ReadStoredPasswords()
{
    // Forgets what an earlier load or save knew, so that m_stored describes the store as this load
    // finds it.
    m_stored.clear();
    TMyDatabases *list = Databases();
    // Values an older version left in the registry, matched to the registrations in load order.
    QList<QString> legacyPassword, legacySSHPassword;
    QList<bool> hasLegacy, hasLegacySSH;
    // The four lists run parallel to the registrations; index i in each belongs to registration i.
    for (int i = 0; i < list->Count(); ++i) {
        legacyPassword << QString();
        legacySSHPassword << QString();
        hasLegacy << false;
        hasLegacySSH << false;
    }
    Registry reg(RootKey());
    const QString listKey = Key() + QLatin1Char('\\') + kDatabases;
    if (reg.openKey(listKey, false)) {
        const QStringList items = CollectionItemKeys(reg.getKeyNames());
        // Pairs the item keys with the registrations by position. The double bound covers a
        // registry that holds more or fewer items than were loaded.
        for (int i = 0; i < items.size() && i < list->Count(); ++i) {
            Registry item(RootKey());
            if (!item.openKey(listKey + QLatin1Char('\\') + items[i], false))
                continue;
            const auto unscramble = [list](const QString &text) { return list->Encrypted ? ScramblePassword(text) : text; };
            // A value that exists but is empty counts as found too, so the flag, not the text,
            // decides below whether the store is asked.
            if (const auto text = item.tryReadString(kPassword)) {
                legacyPassword[i] = unscramble(*text);
                hasLegacy[i] = true;
            }
            if (const auto text = item.tryReadString(kSSHPassword)) {
                legacySSHPassword[i] = unscramble(*text);
                hasLegacySSH[i] = true;
            }
        }
    }
    SecretStore &store = SecretStore::instance();
    for (int i = 0; i < list->Count(); ++i) {
        TMyDatabase *db = list->GetItem(i);
        const bool keyed = !db->SecretKey.isEmpty();
        // A registry value goes before the store. It is not entered in m_stored, so the next
        // WritePasswords takes it for unknown and writes it to the store, which is how it moves
        // there.
        if (hasLegacy[i]) {
            db->SetPassword(legacyPassword[i]);
        } else if (keyed) {
            if (const auto secret = store.read(PasswordKey(db))) {
                db->SetPassword(*secret);
                // Noting the value as known keeps the next save from writing an unchanged password
                // again.
                m_stored.insert(PasswordKey(db), *secret);
            }
        }
        if (hasLegacySSH[i]) {
            db->SSHPassword = legacySSHPassword[i];
        } else if (keyed) {
            if (const auto secret = store.read(SSHPasswordKey(db))) {
                db->SSHPassword = *secret;
                m_stored.insert(SSHPasswordKey(db), *secret);
            }
        }
    }
}

bool TMyRepository::DoSave()
{
    // The password store first: when it refuses, the registry keeps what it holds, passwords of
    // an older version included, and nothing is lost.
    try {
        WritePasswords();
    } catch (const Exception &e) {
        m_lastError = e.Message();
        return false;
    }
    return TMetaRepository::DoSave();
}

void TMyRepository::WritePasswords()
{
    TMyDatabases *list = Databases();
    // What the store should hold after this save. Empty passwords are left out, which makes the
    // last loop remove their entries.
    QHash<QString, QString> wanted;
    QSet<QString> keys;
    for (int i = 0; i < list->Count(); ++i) {
        TMyDatabase *db = list->GetItem(i);
        // A copied registration shares its original's key until it gets its own here.
        if (db->SecretKey.isEmpty() || keys.contains(db->SecretKey))
            db->SecretKey = QUuid::createUuid().toString(QUuid::WithoutBraces);
        // The first registration with a key keeps it; a later one with the same key has just
        // received a new one. Its password is then unknown under the new key and is written there,
        // and the original's entry stays untouched.
        keys.insert(db->SecretKey);
        if (!db->GetPassword().isEmpty())
            wanted.insert(PasswordKey(db), db->GetPassword());
        if (!db->SSHPassword.isEmpty())
            wanted.insert(SSHPasswordKey(db), db->SSHPassword);
    }
    SecretStore &store = SecretStore::instance();
    for (auto it = wanted.cbegin(); it != wanted.cend(); ++it) {
        // An entry that is known with the same value needs no access to the store.
        const auto known = m_stored.constFind(it.key());
        if (known != m_stored.cend() && *known == it.value())
            continue;
        // The store is written before m_stored is updated. If the write throws, the map still
        // describes the store correctly and the next save tries this entry again.
        store.write(it.key(), it.value());
        m_stored.insert(it.key(), it.value());
    }
    // Passwords of registrations that are gone, or that were cleared.
    const QStringList stored = m_stored.keys();
    // Walks a copy of the keys, because entries are removed from m_stored on the way. Keys this
    // repository has neither read nor written are not touched in the store.
    for (const QString &key : stored) {
        if (wanted.contains(key))
            continue;
        store.remove(key);
        m_stored.remove(key);
    }
}
