#pragma once

// The plain routines that every writer of MySQL text shares: identifier quoting, value escaping,
// the names of column types, table types, row formats, table options, flush commands, client
// character sets and foreign-key actions, the parsing of the type and option texts the server
// reports, and the packed server version.

#include "platform/classes/EnumSet.h"
#include "platform/db/DbDataSet.h"

#include <QObject>
#include <QString>
#include <initializer_list>

class DbSession;

// The enumerations live in a namespace so that the property storage finds their member names; a
// published property of one of these types must name it qualified (MyTypes::TEncodingType).
namespace MyTypes {
Q_NAMESPACE

// Column types; the ordinals are passed to plugins and never change.
enum TMyFieldType : quint8 {
    myftTinyInt, myftSmallInt, myftMediumInt, myftInteger, myftBigInt, myftFloat, myftDouble,
    myftDecimal, myftDate, myftDateTime, myftTimestamp, myftTime, myftYear, myftChar, myftVarChar,
    myftTinyBlob, myftBlob, myftMediumBlob, myftLongBlob, myftTinyText, myftText, myftMediumText,
    myftLongText, myftEnum, myftSet, myftGeometry, myftUnknown
};
Q_ENUM_NS(TMyFieldType)

enum TMyFieldFlag { myffAutoIncrement, myffBinary, myffNotNull, myffUnsigned, myffZeroFill, myffPriKey, myffUnique };
Q_ENUM_NS(TMyFieldFlag)

enum TMyTableType { myttMyISAM, myttISAM, myttHeap, myttMerge, myttInnoDB, myttBDB, myttGemini };
Q_ENUM_NS(TMyTableType)

enum TMyRowFormat { myrfDefault, myrfFixed, myrfDynamic, myrfCompressed };
Q_ENUM_NS(TMyRowFormat)

// The bit numbers of a table's changed-options set.
enum TMyTableOptionKind {
    mytoCheckSum, mytoDelayKeyWrite, mytoPackKeys, mytoAutoIncrement, mytoAvgRowLength, mytoMinRows,
    mytoMaxRows, mytoUnion, mytoPassword, mytoRowFormat, mytoRaidType
};
Q_ENUM_NS(TMyTableOptionKind)

enum TMyFlushOption { myfoHosts, myfoLogs, myfoPrivileges, myfoTables, myfoTablesWithReadLock, myfoStatus };
Q_ENUM_NS(TMyFlushOption)

// The client character set stored with a registration.
enum TEncodingType { etNone, et866, etKoi8r, etKoi8u, etCp1251, etIso88592, etCp1250 };
Q_ENUM_NS(TEncodingType)

enum TMyReferenceAction { myraRestrict, myraNoAction, myraCascade, myraSetNull, myraSetDefault };
Q_ENUM_NS(TMyReferenceAction)

// The sort order the server reports for an index.
enum TMyIndexCollation : quint8 { icAscending, icNotSorted };
Q_ENUM_NS(TMyIndexCollation)
} // namespace MyTypes

using MyTypes::TEncodingType;
using MyTypes::TMyFieldFlag;
using MyTypes::TMyFieldType;
using MyTypes::TMyFlushOption;
using MyTypes::TMyIndexCollation;
using MyTypes::TMyReferenceAction;
using MyTypes::TMyRowFormat;
using MyTypes::TMyTableOptionKind;
using MyTypes::TMyTableType;
using enum MyTypes::TEncodingType;
using enum MyTypes::TMyFieldFlag;
using enum MyTypes::TMyFieldType;
using enum MyTypes::TMyFlushOption;
using enum MyTypes::TMyIndexCollation;
using enum MyTypes::TMyReferenceAction;
using enum MyTypes::TMyRowFormat;
using enum MyTypes::TMyTableOptionKind;
using enum MyTypes::TMyTableType;

using TMyFieldFlags = TEnumSet<TMyFieldFlag>;
using TMyReferenceActions = TEnumSet<TMyReferenceAction>;

// What the quoting and capability routines read of a registered database (TMyDatabase).
class IMyDatabaseTraits
{
public:
    virtual ~IMyDatabaseTraits() = default;
    virtual bool GetUseQuotes() const = 0;
    // The packed server version; 0 while it is not known.
    virtual int GetServerVersion() const = 0;
};

// What the table-option routines read of a table's options object (TMyTableOptions).
class IMyTableOptionValues
{
public:
    virtual ~IMyTableOptionValues() = default;
    virtual bool GetCheckSum() const = 0;
    virtual bool GetDelayKeyWrite() const = 0;
    virtual bool GetPackKeys() const = 0;
    virtual qint64 GetMinRows() const = 0;
    virtual qint64 GetMaxRows() const = 0;
    // Comma-separated table names of a MERGE table.
    virtual QString GetUnion() const = 0;
    virtual TMyRowFormat GetRowFormat() const = 0;
};

// Packed server versions from which a server offers a feature.
namespace MyVersion {
constexpr int MinMaxRows = 32200;
constexpr int CheckSum = 32300;
constexpr int TableComment = 32300;
constexpr int MyISAM = 32300;
constexpr int PackKeys = 32300;
constexpr int TableStatus = 32300;
constexpr int TemporaryTables = 32302;
constexpr int DelayKeyWrite = 32303;
constexpr int Quotes = 32306;
constexpr int RowFormat = 32306;
constexpr int BerkeleyDB = 32315;
constexpr int ShowCreateTable = 32320;
constexpr int Merge = 32325;
constexpr int Gemini = 32334;
constexpr int InnoDB = 32334;
constexpr int ForeignKeys = 32344;
constexpr int OnDelete = 32350;
constexpr int ReferenceQuotes = 32350;
constexpr int CreateTableForeignKeys = 32350;
constexpr int UnsignedFloat = 40002;
constexpr int OnUpdate = 40008;
constexpr int Geometry = 40100;
// Dropping and naming foreign keys: from 40013, but not in 40100.
constexpr bool SupportsDropForeignKey(int version) { return version >= 40013 && version != 40100; }

// Engines later servers no longer have: Gemini came only with 3.23 builds, BDB left with 5.1.12.
constexpr int GeminiRemoved = 40000;
constexpr int BerkeleyDBRemoved = 50112;

// Forms that later servers added, renamed or removed.
constexpr int FullProcessList = 32307; // SHOW FULL PROCESSLIST
constexpr int EngineClause = 40018;    // ENGINE= beside TYPE= (4.1 has it from 4.1.2)
constexpr int ShowEngines = 40102;     // SHOW ENGINES; SHOW TABLE STATUS names the column "Engine"
constexpr int GlobalStatus = 50002;    // SHOW STATUS and SHOW VARIABLES give the session's values
constexpr int TypeClauseRemoved = 50500; // TYPE= refused
constexpr int Collations = 40100;        // SHOW FULL COLUMNS with Collation and Comment; "Type" holds
                                         // the declared length, TIMESTAMP(n) is a fraction of a second
constexpr int InformationSchema = 50000; // information_schema.COLUMNS and friends
constexpr int FullTables = 50001;        // SHOW FULL TABLES tells views from tables
constexpr int DropFunctionIfExists = 50003;
constexpr int CreateDatabaseIfNotExists = 32312;
// Objects beside tables: stored routines (information_schema.ROUTINES), triggers with their own
// CREATE text (SHOW CREATE TRIGGER), events.
constexpr int StoredRoutines = 50003;
constexpr int ShowCreateTrigger = 50121;
constexpr int Events = 50106;
constexpr int Utf8mb4 = 50503;           // the character set utf8mb4 (SET NAMES utf8mb4)
// MariaDB: defaults of BLOB and TEXT columns; information_schema writes literal defaults quoted.
constexpr int MariaDBBlobDefaults = 100201;
constexpr int MariaDBQuotedDefaults = 100207;
// Index definitions: USING after the column list, COMMENT, descending parts, ignored (MariaDB) or
// invisible (MySQL) indices.
constexpr int IndexTypeAfterColumns = 50110;
constexpr int IndexComment = 50503;
constexpr int MySQLDescendingIndexes = 80000; // also INVISIBLE
constexpr int MariaDBIgnoredIndexes = 100600;
constexpr int MariaDBDescendingIndexes = 100800;
constexpr bool SupportsEngineClause(int version)
{
    return version >= EngineClause && !(version >= 40100 && version < ShowEngines);
}
} // namespace MyVersion

// ---- identifiers --------------------------------------------------------------------------

// The name in backticks, embedded backticks doubled (a name already in backticks is not trusted and
// is quoted again); unchanged when empty or when the server (a known version below 32306) has no
// backticks.
QString BacktickName(const QString &name, int serverVersion);
// The identifier rule of every SQL builder: BacktickName when the database uses quotes; otherwise,
// and without a database, a plain identifier stays bare and any other name is still quoted.
QString QuoteName(const QString &name, const IMyDatabaseTraits *database);
// As QuoteName, but quoting by choice only on servers that accept quoted referenced tables (32350).
QString QuoteReferenceName(const QString &name, const IMyDatabaseTraits *database);
// An engine, character set or collation name: bare when it is a plain identifier (as the server
// lists them), else quoted.
QString QuoteOptionName(const QString &name);

// ---- values -------------------------------------------------------------------------------

// Backslash escapes of one character: \\ \' \" \0 \b \t \n \r \Z; any other character stands for itself.
QString EscapeSQLChar(QChar c);
// A value for SQL text. For a numeric field type a value that reads as a number is returned bare;
// anything else is escaped by the client library (on the session when it is connected) and, with
// quote, put in single quotes.
QString EscapeSQLValue(const QString &value, DbFieldType type, bool quote, const DbSession *session = nullptr);
// The same for exact bytes; with quote, binary types (Blob, Bytes) give a hexadecimal literal.
QString EscapeSQLValue(const QByteArray &value, DbFieldType type, bool quote, const DbSession *session = nullptr);
// The text as a LIKE pattern that matches only itself ("\", "_" and "%" escaped), as an escaped
// literal in single quotes.
QString LikeLiteral(const QString &text, const DbSession *session = nullptr);
// The value of a single-quoted SQL string literal as the server writes one ('it''s', 'a\nb'); a
// text that is not one is returned as it stands.
QString UnquoteSQLString(const QString &literal);
// The SQL literal of a field's current value: "" for no field, NULL, 'yyyy-MM-dd' dates,
// 'HH:mm:ss' times, 'yyyy-MM-dd HH:mm:ss' date-times (the date alone at midnight; fractions of a
// second kept), bare numbers, X'..' for binary data, else escaped text in quotes. A date or time the
// server wrote that does not read as one (a zero date, a TIME beyond a day) is quoted as it stands.
QString FieldToSQLValue(const DbField *field);

// ---- column types -------------------------------------------------------------------------

QString FieldTypeName(TMyFieldType type);
int DefaultFieldSize(TMyFieldType type);
int DefaultFieldDecimals(TMyFieldType type);
TMyFieldType FieldTypeFromText(const QString &typeText);
// "('a','b')" of "enum('a','b')" or "set(...)"; empty for other types.
QString ValuesFromTypeText(const QString &typeText);
// The members of an ENUM or SET list as the user edits it: members split at commas, except that
// a member written in single quotes (doubled quotes inside; blanks before the opening quote are
// dropped) keeps its commas: a,'x,y',it's gives a / x,y / it's. A quote that does not close before
// a comma or the end is text. A trailing comma adds no member.
QStringList SplitValueList(const QString &list);
// The members joined by commas in the form SplitValueList reads back: a member that holds a comma
// or begins with a quote, and an empty last member, is written in single quotes with its quotes
// doubled.
QString JoinValueList(const QStringList &members);
// The values of an SQL list of quoted literals, with or without its parentheses, as the server
// writes one ("('x,y','it''s')"); blanks around a piece are dropped, escapes undone; a piece
// that is not quoted is taken as it stands (trimmed) and marked in unquoted when asked.
QStringList SQLValueList(const QString &text, QList<bool> *unquoted = nullptr);
TMyFieldFlags FieldFlagsFromClientFlags(unsigned flags);

// ---- tables -------------------------------------------------------------------------------

QString TableTypeName(TMyTableType type);
TMyTableType TableTypeFromName(const QString &name);
bool IsTransactionalTableType(TMyTableType type);
QString RowFormatName(TMyRowFormat format);
TMyRowFormat RowFormatFromIndex(int index);
// One option's clause. The UNION list's table names (each as written or in backticks, with or
// without a database before a dot) are quoted one by one by QuoteName for the database.
QString TableOptionText(const IMyTableOptionValues *options, TMyTableOptionKind kind,
                        const IMyDatabaseTraits *database = nullptr);
QString TableOptionClause(const IMyTableOptionValues *options, TMyTableOptionKind kind,
                          const IMyDatabaseTraits *database);
// The value of one option in a create-options text as the server reports it
// ("max_rows=100 checksum=1 row_format=dynamic"); empty when absent.
QString TableOptionValue(const QString &createOptions, TMyTableOptionKind kind);

// ---- flush, character sets, foreign keys ----------------------------------------------------

QString FlushOptionCaption(TMyFlushOption option);
QString FlushOptionSQL(TMyFlushOption option);
QString CharsetName(TEncodingType charset);
QString ReferenceActionName(TMyReferenceAction action);
TMyReferenceAction ReferenceActionFromName(const QString &name);
// Rule 0 is ON DELETE, rule 1 ON UPDATE.
TMyReferenceActions SupportedReferenceActions(int rule, const IMyDatabaseTraits *database);

// ---- server version -----------------------------------------------------------------------

// The server information text of the session's connection; empty without a session.
QString ServerInfoText(const DbSession *session);
// The packed version from the first three numbers of the server information; 0 when there is none.
int ServerVersionNumber(const DbSession *session);
int ServerVersionNumber(const QString &serverInfo);
bool IsMariaDB(const DbSession *session);
bool IsMariaDB(const QString &serverInfo);
