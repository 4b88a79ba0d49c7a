/*
 * Writes the rows of a data set to a script of INSERT statements, optionally headed by a CREATE
 * TABLE, from a dialog where the user picks file, table name and columns. PrepareExportAsInsert
 * fills the form with database, data set and table name, in that order; the right-hand field list
 * then decides the columns of both the CREATE TABLE text and the rows. The definition comes from
 * the source table when the database has one, otherwise from the result's column metadata, refined
 * by information_schema. Export writes to a staged file that is committed after the last
 * statement, so errors on the way leave the previous file in place.
 */
#include "export/ExportAsInsertF.h"

#include <mysql.h>

#include "editors/FieldsAddFr.h"
#include "export/ExportF.h"
#include "platform/files/StagedFiles.h"
#include "kit/MyDualList.h"
#include "kit/SohoBtns.h"
#include "model/MySQLTables.h"
#include "platform/classes/Application.h"
#include "platform/db/DbQueryDataSet.h"
#include "model/MySQLDatabase.h"
#include "model/MySQLFields.h"
#include "model/MySQLHelpers.h"
#include "model/MySQLIndices.h"
#include "model/MySQLMetaData.h"
#include "platform/Exception.h"
#include "platform/bars/ActionList.h"
#include "platform/db/DbField.h"
#include "platform/db/DbScanner.h"
#include "platform/db/DbText.h"
#include "platform/help/TW_Help.h"
#include "shell/LocalizedMessage.h"
#include "shell/RegControls.h"
#include "sql/DataViews.h"
#include "sql/EditFm.h"
#include "sql/SQLScriptF.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFileDevice>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

using exportf::Named;

namespace {
// The old mode is kept in a user variable, which lives as long as the session: kSqlModeEnd finds
// it only when the whole script runs on one connection.
const QString kSqlModeStart = QStringLiteral("SET @OLD_SQL_MODE = @@SESSION.sql_mode;\r\n"
                                             "SET SESSION sql_mode = 'NO_AUTO_VALUE_ON_ZERO';\r\n\r\n");
const QString kSqlModeEnd = QStringLiteral("\r\nSET SESSION sql_mode = @OLD_SQL_MODE;\r\n");
constexpr int kHelpContext = 630;
constexpr int kFieldImage = 4;
// The counter repaints at this pace; the rows in between are counted, not painted.
constexpr qint64 kRepaintIntervalMs = 50;
const QString kCRLF = QStringLiteral("\r\n");

// Removes the first occurrence of the word sequence Words (any case, blanks between) from the
// definition, with the blanks before it.
QString RemoveWords(const QString &Text, const QStringList &Words, bool OptionalLast)
{
    // The whole text is split into tokens first, because a match has to look ahead over blanks and
    // back to the token before it. Start and Length index into Text, so the cut is made on the
    // original characters.
    DbSqlLexer lexer(Text);
    DbToken t;
    QList<DbToken> tokens;
    while (lexer.Next(t))
        tokens << t;
    // Tokens of another kind give an empty string, which equals none of the words sought.
    const auto word = [&](const DbToken &Token) {
        return Token.Kind == DbTokenKind::Word ? Text.mid(Token.Start, Token.Length) : QString();
    };
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        if (word(tokens.at(i)).compare(Words.constFirst(), Qt::CaseInsensitive) != 0)
            continue;
        // The index of the last token matched so far; it moves forward word by word and marks
        // where the cut ends.
        qsizetype end = i;
        bool matched = true;
        for (qsizetype w = 1; w < Words.size(); ++w) {
            qsizetype j = end + 1;
            while (j < tokens.size() && tokens.at(j).Kind == DbTokenKind::Blank)
                ++j;
            if (j < tokens.size() && word(tokens.at(j)).compare(Words.at(w), Qt::CaseInsensitive) == 0) {
                end = j;
            } else {
                // A missing last word is accepted when it is optional. "end" then still points at
                // the word before it, so for UNIQUE without KEY just UNIQUE is cut and the token
                // that follows stays.
                matched = OptionalLast && w == Words.size() - 1;
                break;
            }
        }
        if (!matched)
            continue;
        // Taking the blank before the words and leaving the one after keeps a single separator: "a
        // int PRIMARY KEY COMMENT 'x'" becomes "a int COMMENT 'x'".
        qsizetype start = tokens.at(i).Start;
        if (i > 0 && tokens.at(i - 1).Kind == DbTokenKind::Blank)
            start = tokens.at(i - 1).Start;
        const qsizetype stop = tokens.at(end).Start + tokens.at(end).Length;
        return Text.left(start) + Text.mid(stop);
    }
    return Text;
}

using localized::msg;
} // namespace

// BuildCreateTable writes the table's indexes on lines of their own, so a key option left on the
// column would declare the same key twice. It would also keep a key whose other columns are not
// exported.
QString StripKeyOptions(const QString &Definition)
{
    // As words, not as text: a quoted name "my unique code" or a comment "is unique" stays whole;
    // UNIQUE KEY goes as one option, for a bare KEY would make the column a primary key.
    QString text = RemoveWords(Definition, {QStringLiteral("PRIMARY"), QStringLiteral("KEY")}, false);
    return RemoveWords(text, {QStringLiteral("UNIQUE"), QStringLiteral("KEY")}, true);
}

namespace {

// The bytes a column of the result holds per character of its character set (1 for binary).
unsigned CharacterBytes(const DbColumn &C)
{
    // Charset number 0, or one the client library does not know, counts as one byte per character,
    // so the division in QueryFieldTypeText never divides by zero.
    const MARIADB_CHARSET_INFO *cs = C.CharsetNr ? mariadb_get_charset_by_nr(C.CharsetNr) : nullptr;
    return cs && cs->char_maxlen > 0 ? cs->char_maxlen : 1;
}

// " CHARACTER SET ... COLLATE ..." of a text column of the result: the values came in it, so a
// column declared with it holds every one of them whatever the new table's default.
QString ResultCharsetClause(const DbColumn &C)
{
    if (C.IsBinary())
        return QString();
    // Without a known character set the clause is left out, and the column takes the new table's
    // default.
    const MARIADB_CHARSET_INFO *cs = C.CharsetNr ? mariadb_get_charset_by_nr(C.CharsetNr) : nullptr;
    if (!cs || !cs->csname || !cs->name)
        return QString();
    return QStringLiteral(" CHARACTER SET %1 COLLATE %2").arg(QString::fromLatin1(cs->csname), QString::fromLatin1(cs->name));
}

// TINYTEXT to LONGTEXT (or the BLOBs) by the most bytes a value of the column holds.
QString LongType(unsigned long Bytes, bool Binary)
{
    const QString kind = Binary ? QStringLiteral("BLOB") : QStringLiteral("TEXT");
    // The limits are the largest lengths that one, two and three length bytes can hold, and they
    // count bytes, not characters: 65535 still gives TEXT, 65536 gives MEDIUMTEXT.
    if (Bytes <= 255)
        return QStringLiteral("TINY") + kind;
    if (Bytes <= 65535)
        return kind;
    if (Bytes <= 16777215)
        return QStringLiteral("MEDIUM") + kind;
    return QStringLiteral("LONG") + kind;
}

// The family of a client library field type, and of a type name as the server writes a column's
// type ("datetime(6)", "int(10) unsigned"): a table column taken for a query's column must be of
// the query column's family.
enum class TTypeFamily { Integer, Real, Decimal, Date, Time, DateTime, Year, Bit, Text };

// Strings, ENUM, SET, BLOBs, JSON and unknown types all come out as Text; the caller has to tell
// binary from character data itself.
TTypeFamily FamilyOf(int Type)
{
    switch (Type) {
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_INT24:
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_LONGLONG:
        return TTypeFamily::Integer;
    case MYSQL_TYPE_FLOAT:
    case MYSQL_TYPE_DOUBLE:
        return TTypeFamily::Real;
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL:
        return TTypeFamily::Decimal;
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_NEWDATE:
        return TTypeFamily::Date;
    case MYSQL_TYPE_TIME:
    case MYSQL_TYPE_TIME2:
        return TTypeFamily::Time;
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_DATETIME2:
    case MYSQL_TYPE_TIMESTAMP:
    case MYSQL_TYPE_TIMESTAMP2:
        return TTypeFamily::DateTime;
    case MYSQL_TYPE_YEAR:
        return TTypeFamily::Year;
    case MYSQL_TYPE_BIT:
        return TTypeFamily::Bit;
    default:
        return TTypeFamily::Text;
    }
}

// Looks at the leading word alone, so lengths, signs and a character set clause after it do not
// matter: "int(10) unsigned" is looked up as "int" and gives Integer. A name not in the table,
// such as "enum" or "varchar", gives Text, matching the default of the other overload.
TTypeFamily FamilyOf(const QString &ColumnType)
{
    static const QRegularExpression word(QStringLiteral("^[a-z0-9_]+"));
    const QString name = word.match(ColumnType.toLower()).captured();
    static const QHash<QString, TTypeFamily> families = {
        {QStringLiteral("tinyint"), TTypeFamily::Integer},   {QStringLiteral("smallint"), TTypeFamily::Integer},
        {QStringLiteral("mediumint"), TTypeFamily::Integer}, {QStringLiteral("int"), TTypeFamily::Integer},
        {QStringLiteral("integer"), TTypeFamily::Integer},   {QStringLiteral("bigint"), TTypeFamily::Integer},
        {QStringLiteral("float"), TTypeFamily::Real},        {QStringLiteral("double"), TTypeFamily::Real},
        {QStringLiteral("real"), TTypeFamily::Real},         {QStringLiteral("decimal"), TTypeFamily::Decimal},
        {QStringLiteral("numeric"), TTypeFamily::Decimal},   {QStringLiteral("date"), TTypeFamily::Date},
        {QStringLiteral("time"), TTypeFamily::Time},         {QStringLiteral("datetime"), TTypeFamily::DateTime},
        {QStringLiteral("timestamp"), TTypeFamily::DateTime}, {QStringLiteral("year"), TTypeFamily::Year},
        {QStringLiteral("bit"), TTypeFamily::Bit},
    };
    return families.value(name, TTypeFamily::Text);
}

bool IsTimestampType(const QString &TypeText)
{
    // A prefix test, so that "timestamp(6)" counts too; either case is accepted because the server
    // writes the type in lower case and QueryFieldTypeText in upper case.
    return TypeText.startsWith(QLatin1String("timestamp"), Qt::CaseInsensitive);
}

// A TIMESTAMP column declared without NULL becomes NOT NULL with the current time as its default
// where the server gives timestamps implicit defaults: the script's NULLs would come in as the
// time it ran.
QString WithTimestampNull(const QString &TypeText)
{
    return IsTimestampType(TypeText) ? TypeText + QStringLiteral(" NULL") : TypeText;
}

} // namespace

// Derives a column type from the result's metadata alone, without asking the server. Numbers,
// dates, bits and geometry return from inside the switch; character and binary types set "type"
// and leave through the end, where the character set clause is added.
QString QueryFieldTypeText(const DbField *Field)
{
    const DbColumn &c = Field->Column();
    const bool binary = c.IsBinary();
    const QString sign = c.IsUnsigned() ? QStringLiteral(" UNSIGNED") : QString();
    // For an unsigned INT column of length 5 this gives "INT(5) UNSIGNED ZEROFILL" with the flag
    // set and "INT UNSIGNED" without it.
    const auto integer = [&](const char *Name) {
        // A display width matters only to ZEROFILL, which pads the values' text to it.
        if (c.Flags & ZEROFILL_FLAG)
            return QStringLiteral("%1(%2)%3 ZEROFILL").arg(QLatin1String(Name)).arg(c.Length).arg(sign);
        return QLatin1String(Name) + sign;
    };
    // The digits of a fraction of the seconds; a result of unknown fraction keeps all six.
    const auto fraction = [&](const char *Name) {
        // Time values have at most six fraction digits, while a result may report more when the
        // number is not known. 3 gives "DATETIME(3)", 31 gives "DATETIME(6)", 0 gives plain
        // "DATETIME".
        const unsigned digits = std::min(c.Decimals, 6U);
        return digits > 0 ? QStringLiteral("%1(%2)").arg(QLatin1String(Name)).arg(digits) : QString::fromLatin1(Name);
    };
    // The result's length is in bytes, a CHAR or VARCHAR length in characters: 80 bytes in a
    // character set of up to 4 bytes make VARCHAR(20). An expression that yields just empty
    // strings may have length 0 and still gets 1.
    const qint64 characters = std::max<qint64>(qint64(c.Length / CharacterBytes(c)), 1);
    QString type;
    switch (c.Type) {
    case MYSQL_TYPE_TINY:
        return integer("TINYINT");
    case MYSQL_TYPE_SHORT:
        return integer("SMALLINT");
    case MYSQL_TYPE_INT24:
        return integer("MEDIUMINT");
    case MYSQL_TYPE_LONG:
        return integer("INT");
    case MYSQL_TYPE_LONGLONG:
        return integer("BIGINT");
    case MYSQL_TYPE_YEAR:
        return QStringLiteral("YEAR");
    case MYSQL_TYPE_FLOAT:
    case MYSQL_TYPE_DOUBLE: {
        // FLOAT stays FLOAT: as DOUBLE its values would read back with digits they never had.
        const QString name = c.Type == MYSQL_TYPE_FLOAT ? QStringLiteral("FLOAT") : QStringLiteral("DOUBLE");
        // Fixed decimals of its own (FLOAT(7,3)); 31 and above mean none.
        if (c.Decimals < 31 && c.Length > c.Decimals)
            return QStringLiteral("%1(%2,%3)%4").arg(name).arg(c.Length).arg(c.Decimals).arg(sign);
        // A plain DOUBLE, reported with 31 decimals, ends here without a length; FLOAT(7,3), with
        // length 7 and 3 decimals, has already returned above.
        return name + sign;
    }
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL: {
        // The display length counts the point and the sign.
        const int scale = int(std::min(c.Decimals, 30U));
        // A signed DECIMAL(10,2) has length 12: less one for the point and one for the sign, 10
        // digits remain. Without decimals there is no point to take off, and an unsigned column
        // has no sign.
        int precision = int(c.Length) - (scale > 0 ? 1 : 0) - (c.IsUnsigned() ? 0 : 1);
        // The server wants a precision no smaller than the scale and no larger than 65, and at
        // least one digit.
        precision = std::clamp(precision, std::max(scale, 1), 65);
        return QStringLiteral("DECIMAL(%1,%2)%3").arg(precision).arg(scale).arg(sign);
    }
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_NEWDATE:
        return QStringLiteral("DATE");
    case MYSQL_TYPE_TIME:
    case MYSQL_TYPE_TIME2:
        return fraction("TIME");
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_DATETIME2:
        return fraction("DATETIME");
    case MYSQL_TYPE_TIMESTAMP:
    case MYSQL_TYPE_TIMESTAMP2:
        return WithTimestampNull(fraction("TIMESTAMP"));
    case MYSQL_TYPE_BIT:
        // Keeps the width within the 1 to 64 bits that the type allows.
        return QStringLiteral("BIT(%1)").arg(std::clamp<unsigned long>(c.Length, 1, 64));
    case MYSQL_TYPE_NULL:
        // Only NULLs: the server's own choice for such a column.
        return QStringLiteral("BINARY(0)");
    case MYSQL_TYPE_GEOMETRY:
        return QStringLiteral("GEOMETRY");
    case MYSQL_TYPE_STRING:
        // ENUM and SET values come as their text, without the value list.
        if (c.Flags & (ENUM_FLAG | SET_FLAG))
            type = QStringLiteral("VARCHAR(%1)").arg(characters);
        else
            type = binary ? QStringLiteral("BINARY(%1)").arg(c.Length) : QStringLiteral("CHAR(%1)").arg(characters);
        break;
    case MYSQL_TYPE_VAR_STRING:
    case MYSQL_TYPE_VARCHAR:
    case MYSQL_TYPE_ENUM:
    case MYSQL_TYPE_SET:
        type = binary ? QStringLiteral("VARBINARY(%1)").arg(std::max<unsigned long>(c.Length, 1))
                      : QStringLiteral("VARCHAR(%1)").arg(characters);
        break;
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    case MYSQL_TYPE_JSON:
        // The byte length is passed as it is, not divided into characters, since the sizes of
        // these types are limits in bytes.
        type = LongType(c.Length, binary);
        break;
    default:
        // A kind this program does not know: its values as text.
        type = QStringLiteral("LONGTEXT");
        break;
    }
    // Adds nothing for binary columns, so BINARY, VARBINARY and the BLOBs pass unchanged.
    return type + ResultCharsetClause(c);
}

// Returns one type per field, in the order of Fields. The list starts out complete with the types
// derived from the result, and an entry is replaced only when the column's origin is found and
// fits, so each early return below still gives a usable answer.
QStringList QueryFieldTypeTexts(TMyDatabase *Database, const QList<const DbField *> &Fields)
{
    QStringList types;
    for (const DbField *field : Fields)
        types << QueryFieldTypeText(field);
    if (!Database || !Database->GetConnected() || Database->ServerVersion() < MyVersion::InformationSchema)
        return types;
    // A field that is a table's column takes that column's own type: an ENUM's values, the
    // column's character set (a result comes in the connection's).
    DbSession *session = &Database->Transaction();
    QStringList tables;
    for (const DbField *field : Fields) {
        const DbColumn &c = field->Column();
        // Expressions and literals have no table behind them and keep the type derived from the
        // result. The test uses the original names, not the aliases of the query.
        if (c.OrgName.isEmpty() || c.OrgTable.isEmpty() || c.Database.isEmpty())
            continue;
        const QString where = QStringLiteral("(TABLE_SCHEMA = %1 AND TABLE_NAME = %2)")
                                  .arg(DbQuoteString(c.Database, session), DbQuoteString(c.OrgTable, session));
        // Several fields usually come from one table; one condition for each table keeps the query
        // short and reads its columns once.
        if (!tables.contains(where))
            tables << where;
    }
    if (tables.isEmpty())
        return types;
    // A failure (the session busy with a result still being read) leaves the result's own types.
    DbQuery query(session, DbQuery::ErrorMode::Quiet);
    if (!query.Open(QStringLiteral("SELECT TABLE_SCHEMA, TABLE_NAME, COLUMN_NAME, COLUMN_TYPE, CHARACTER_SET_NAME, "
                                   "COLLATION_NAME FROM information_schema.COLUMNS WHERE ")
                    + tables.join(QStringLiteral(" OR "))))
        return types;
    QHash<QString, QString> origin;
    // A zero character cannot occur in a server identifier, so two different triples of names
    // never join to the same key.
    const QChar sep(0);
    for (; !query.Eof(); query.Next()) {
        QString type = query.AsString(3);
        // The server gives NULL here for columns without a character set. The clause therefore
        // also marks a column as character data, which the binary comparison below relies on.
        if (!query.IsNull(4) && !query.IsNull(5))
            type += QStringLiteral(" CHARACTER SET %1 COLLATE %2").arg(query.AsString(4), query.AsString(5));
        // Column names are compared without regard to case, hence the lower case here and in the
        // lookup. Database and table names keep theirs, as they can be case-sensitive on the
        // server.
        origin.insert(query.AsString(0) + sep + query.AsString(1) + sep + query.AsString(2).toLower(), type);
    }
    for (int i = 0; i < Fields.size(); ++i) {
        const DbColumn &c = Fields.at(i)->Column();
        const auto it = origin.constFind(c.Database + sep + c.OrgTable + sep + c.OrgName.toLower());
        if (it == origin.constEnd())
            continue;
        // Of the query column's family and as binary as it: a derived table's alias that names a
        // table of the database too is no way to that table.
        const bool originBinary = !it->contains(QLatin1String(" CHARACTER SET "));
        // An "int(11)" found for a field that arrives as a string is rejected, and so is a
        // "varbinary" column for a field of character data; the type derived from the result then
        // stands.
        if (FamilyOf(*it) != FamilyOf(c.Type) ||
            (FamilyOf(c.Type) == TTypeFamily::Text && originBinary != c.IsBinary()))
            continue;
        // COLUMN_TYPE does not say whether NULL is allowed, so a timestamp gets its explicit NULL
        // here as well.
        types[i] = WithTimestampNull(*it);
    }
    return types;
}

// One shared instance, created at the first call. aExportExecute reads OpenScript from it each
// time, so a hook may be set or replaced at any moment before an export ends.
TExportAsInsertHooks &ExportAsInsertHooks()
{
    static TExportAsInsertHooks hooks;
    return hooks;
}

// ---- the window ---------------------------------------------------------------------------------

TfmExportAsInsert::TfmExportAsInsert(QWidget *Owner) : TBaseForm(Owner)
{
    setObjectName(QStringLiteral("fmExportAsInsert"));
    SetBorderStyle(TFormBorderStyle::Dialog);
    SetPosition(poScreenCenter);
    SetMaximizeButton(false);
    resize(440, 400);
    KeepOwnCaption();
    setWindowTitle(tr("Export Data As INSERT statement"));
    buildWindow();
}

TfmExportAsInsert::~TfmExportAsInsert() = default;

// Creates the controls with their starting values and connects the last three signals afterwards,
// so setting up the boxes and the tabs does not call BuildCreateTable on a half-built window.
// SetDatabase and SetDataSet later adjust what depends on the source.
void TfmExportAsInsert::buildWindow()
{
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(6, 6, 6, 6);

    auto *top = new QGridLayout;
    edFileName = Named(new TBrowseEdit(TBrowseEdit::TKind::FileSave, this), "edFileName");
    edFileName->DefaultExt = QStringLiteral("SQL");
    edFileName->Filter = QStringLiteral("SQL files(*.sql)|*.sql");
    laFileName = Named(new QLabel(tr("File &Name"), this), "laFileName");
    laFileName->setBuddy(edFileName);
    edTableName = Named(new QLineEdit(this), "edTableName");
    laTableName = Named(new QLabel(tr("&Table Name"), this), "laTableName");
    laTableName->setBuddy(edTableName);
    chAddCreateTable = Named(new QCheckBox(tr("Add CREATE TABLE statement"), this), "chAddCreateTable");
    top->addWidget(laFileName, 0, 0);
    top->addWidget(edFileName, 0, 1);
    top->addWidget(laTableName, 1, 0);
    top->addWidget(edTableName, 1, 1);
    top->addWidget(chAddCreateTable, 2, 1);
    v->addLayout(top);

    pcMain = Named(new QTabWidget(this), "pcMain");
    tsFields = Named(new QWidget, "tsFields");
    frFields = new TfrmFieldsAdd(tsFields);
    (new QVBoxLayout(tsFields))->addWidget(frFields);

    tsOptions = Named(new QWidget, "tsOptions");
    auto *o = new QVBoxLayout(tsOptions);
    chReplaceNonPrint =
        Named(new QCheckBox(tr("&Replace non-print characters in strings with spaces"), tsOptions), "chReplaceNonPrint");
    chReplaceNonPrint->setChecked(true);
    chLoadScript = Named(new QCheckBox(tr("&Load script into Script Editor after export"), tsOptions), "chLoadScript");
    chLoadScript->setChecked(true);
    gbDataOptions = Named(new QGroupBox(tr(" Data options "), tsOptions), "gbDataOptions");
    auto *g = new QGridLayout(gbDataOptions);
    edRecordsInBlock = Named(new QSpinBox(gbDataOptions), "edRecordsInBlock");
    edRecordsInBlock->setRange(1, 2147483647);
    edRecordsInBlock->setSingleStep(50);
    edRecordsInBlock->setValue(500);
    auto *laRecords = Named(new QLabel(tr("Records in a block"), gbDataOptions), "laRecordsInBlock");
    laRecords->setBuddy(edRecordsInBlock);
    chInsertCommit = Named(new QCheckBox(tr("Insert COMMIT after each block"), gbDataOptions), "chInsertCommit");
    chInsertCommit->setChecked(true);
    g->addWidget(laRecords, 0, 0);
    g->addWidget(edRecordsInBlock, 0, 1);
    g->addWidget(chInsertCommit, 1, 0, 1, 2);
    o->addWidget(chReplaceNonPrint);
    o->addWidget(chLoadScript);
    o->addWidget(gbDataOptions);
    o->addStretch();

    tsCreateTable = Named(new QWidget, "tsCreateTable");
    frCreateTable = new TEditFrame(tsCreateTable);
    frCreateTable->setObjectName(QStringLiteral("frCreateTable"));
    (new QVBoxLayout(tsCreateTable))->addWidget(frCreateTable);

    pcMain->addTab(tsFields, tr("&Fields"));
    pcMain->addTab(tsOptions, tr("&Options"));
    pcMain->addTab(tsCreateTable, tr("&Create Table"));
    // Hidden until the box is checked; showCreateTablePage keeps the two in step from then on.
    pcMain->setTabVisible(pcMain->indexOf(tsCreateTable), false);
    v->addWidget(pcMain, 1);

    alMain = new TActionList(this, QStringLiteral("alMain"));
    aExport = alMain->AddAction(QStringLiteral("aExport"), tr("&Export"));
    aExport->OnUpdate = [this](TAction *) { UpdateControls(); };
    aExport->OnExecute = [this](TAction *) { aExportExecute(); };

    auto *bottom = new QHBoxLayout;
    paCounter = Named(new QLabel(this), "paCounter");
    paCounter->setFrameShape(QFrame::StyledPanel);
    paCounter->setMinimumWidth(120);
    paCounter->hide();
    buExport = Named(new QPushButton(aExport->text(), this), "buExport");
    // The button goes through the action, and triggering a disabled action does nothing; its look
    // follows the action through the connection below.
    connect(buExport, &QPushButton::clicked, aExport, [this] { aExport->trigger(); });
    connect(aExport, &QAction::changed, buExport, [this] { buExport->setEnabled(aExport->isEnabled()); });
    buClose = Named(new QPushButton(tr("&Close"), this), "buClose");
    connect(buClose, &QPushButton::clicked, this, [this] { reject(); });
    buHelp = Named(new QPushButton(tr("&Help"), this), "buHelp");
    connect(buHelp, &QPushButton::clicked, this, [] { ShowHelpTopic(kHelpContext); });
    bottom->addWidget(paCounter);
    bottom->addStretch();
    bottom->addWidget(buExport);
    bottom->addWidget(buClose);
    bottom->addWidget(buHelp);
    v->addLayout(bottom);
    // In a dialog Qt makes push buttons auto-default, so Enter in one of the edits would press one
    // of them.
    for (QPushButton *b : {buExport, buClose, buHelp})
        b->setAutoDefault(false);

    // The definition is rebuilt on three occasions: when the box is checked, when the target name
    // changes and when the page is opened. Each rebuild replaces the editor's whole text.
    connect(chAddCreateTable, &QCheckBox::toggled, this, [this](bool On) {
        showCreateTablePage();
        if (On)
            BuildCreateTable();
    });
    connect(edTableName, &QLineEdit::textChanged, this, [this] { BuildCreateTable(); });
    // Changes in the field list send no signal to this form, so opening the page is the moment
    // when the chosen columns are taken up.
    connect(pcMain, &QTabWidget::currentChanged, this, [this] {
        if (pcMain->currentWidget() == tsCreateTable)
            BuildCreateTable();
    });
    UpdateControls();
}

void TfmExportAsInsert::FormCreate()
{
    TBaseForm::FormCreate();
    // A first value only: SetDatabase sets the folder again and falls back to
    // DefaultExportFolder() when the database names none.
    edFileName->InitialDir = m_database ? m_database->ExportDir : QString();
}

void TfmExportAsInsert::InitHelpContext()
{
    SetHelpContext(this, kHelpContext);
}

void TfmExportAsInsert::FormShow()
{
    TBaseForm::FormShow();
    ApplyFonts();
    showCreateTablePage();
}

void TfmExportAsInsert::showCreateTablePage()
{
    pcMain->setTabVisible(pcMain->indexOf(tsCreateTable), chAddCreateTable->isChecked());
}

// The file edit's starting folder is the one place where the folder is kept; SetTableName builds
// the proposed file name from it.
QString TfmExportAsInsert::ExportFolder() const
{
    return edFileName->InitialDir;
}

void TfmExportAsInsert::SetDatabase(TMyDatabase *Value)
{
    m_database = Value;
    QString folder = Value ? Value->ExportDir.trimmed() : QString();
    if (folder.isEmpty())
        folder = DefaultExportFolder();
    edFileName->InitialDir = folder;
    // A bare file name is moved into the new folder, while an absolute path stays as it is, since
    // QDir::filePath returns absolute paths unchanged.
    if (!edFileName->text().isEmpty())
        edFileName->setText(QDir(folder).filePath(edFileName->text()));
    const bool transactions = Value && Value->SupportsTransactions();
    // Checked by default where the server has transactions; elsewhere the box is cleared and
    // disabled, so no COMMIT is written between blocks.
    chInsertCommit->setChecked(transactions);
    chInsertCommit->setEnabled(transactions);
    frCreateTable->SetDatabase(Value);
    UpdateControls();
}

// Every field starts in the right-hand list, that is, chosen for export. A null data set leaves
// the list empty, and UpdateControls then disables Export.
void TfmExportAsInsert::SetDataSet(DbDataSet *Value)
{
    m_dataSet = Value;
    TMyDualList *list = frFields->dlFieldsList;
    list->BeginUpdate();
    list->Clear();
    if (Value)
        for (int i = 0; i < Value->FieldCount(); ++i)
            list->AddRightItem(Value->Field(i)->FieldName(), kFieldImage);
    list->EndUpdate();
    UpdateControls();
}

void TfmExportAsInsert::SetTableName(const QString &Value)
{
    // The edit follows the source name only while it still shows the last name set here. Once the
    // user has typed another target name, a later call leaves it alone, so the comparison must
    // come before m_tableName changes.
    if (edTableName->text() == m_tableName)
        edTableName->setText(Value);
    m_tableName = Value;
    setWindowTitle(msg("sExportDataFrom", "Export Data as INSERT from [%s]").replace(QLatin1String("%s"), Value));
    // A file name that is already there is kept. The proposal uses ExportFolder(), so SetDatabase
    // has to run first for it to land in the database's folder.
    if (edFileName->text().isEmpty())
        edFileName->setText(QDir(ExportFolder()).filePath(Value + QStringLiteral(".sql")));
    UpdateControls();
}

// The names come in the order of the right-hand list, which is the column order for both the
// CREATE TABLE text and the INSERT statements.
QStringList TfmExportAsInsert::ExportedColumns() const
{
    QStringList names;
    const QTreeWidget *list = frFields->dlFieldsList->RightList();
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        names << list->topLevelItem(i)->text(0);
    return names;
}

void TfmExportAsInsert::UpdateControls()
{
    const bool named = !edFileName->text().trimmed().isEmpty();
    // Export needs a file name, a target table and at least one chosen column; blanks alone do not
    // count as a name. The action's OnUpdate calls this method too, so changes in the field list
    // are noticed without a signal of their own.
    aExport->setEnabled(named && !edTableName->text().trimmed().isEmpty() && !ExportedColumns().isEmpty());
    chAddCreateTable->setEnabled(!edFileName->text().isEmpty());
}

// Writes the definition into the editor, whose text aExportExecute later copies to the file as it
// stands. Does nothing until database and data set are set and the box is checked, so the signals
// may call it at any time.
void TfmExportAsInsert::BuildCreateTable()
{
    if (!m_database || !m_dataSet || !chAddCreateTable->isChecked())
        return;
    const QStringList columns = ExportedColumns();
    QString text = kCRLF;
    // The lookup uses the name of the source, not the target name in the edit, which appears only
    // in the CREATE TABLE line at the end.
    TMyTable *table = m_database->FindTable(m_tableName, false);
    if (!table && m_database->GetConnected()) {
        // A table made since the list was read (or a list never read) is looked up on the server.
        m_database->Tables()->LoadNames();
        table = m_database->FindTable(m_tableName, false);
    }
    // The table's own definition is preferred because it carries what a result does not tell, such
    // as the indexes. A chosen column that the table does not have is passed over.
    if (table) {
        table->LoadFields();
        for (const QString &name : columns)
            if (const TMyField *field = table->Fields()->FindByName(name))
                text += QStringLiteral("  ") + StripKeyOptions(field->GetCreateSQL()) + QLatin1Char(',') + kCRLF;
        table->LoadIndices();
        TMyIndices *indices = table->Indices();
        for (int i = 0; i < indices->Count(); ++i) {
            const auto *index = static_cast<const TMyIndex *>(indices->GetItem(i));
            const TMyIndexParts *parts = index->Parts();
            // An index is written only when all its columns are exported: one on (a, b) is dropped
            // when b is not chosen, as the server would refuse a key on a missing column. An index
            // without parts is dropped too.
            bool all = parts->Count() > 0;
            for (int k = 0; all && k < parts->Count(); ++k)
                all = columns.contains(parts->GetItem(k)->FieldName(), Qt::CaseInsensitive);
            if (all)
                text += QStringLiteral("  ") + index->GetCreateSQL() + QLatin1Char(',') + kCRLF;
        }
    } else {
        // No such table, as with the result of a free query: the types come from the fields. Only
        // fields actually found are collected, so "fields" and "types" stay parallel and share the
        // index i below.
        QList<const DbField *> fields;
        for (const QString &name : columns)
            if (const DbField *field = m_dataSet->FindField(name))
                fields << field;
        const QStringList types = QueryFieldTypeTexts(m_database, fields);
        for (int i = 0; i < fields.size(); ++i)
            text += QStringLiteral("  ") + QuoteName(fields.at(i)->FieldName(), m_database) + QLatin1Char(' ') + types.at(i)
                    + QLatin1Char(',') + kCRLF;
    }
    // Each line was written with a comma after it, and just a line break follows the last one, so
    // the last comma in the text is the surplus separator, even when a default or comment contains
    // commas. With no lines there is none to remove.
    if (const qsizetype comma = text.lastIndexOf(QLatin1Char(',')); comma >= 0)
        text.remove(comma, 1);
    // The three texts are put in with a single call to arg, which replaces the markers in one
    // pass: a "%1" inside a column's default or comment is not taken for a marker.
    frCreateTable->SetEditorText(QStringLiteral("CREATE TABLE %1 (%2)%3;").arg(QuoteName(edTableName->text(), m_database), text, QString())
                                 + kCRLF + kCRLF + QStringLiteral("COMMIT;") + kCRLF);
}

namespace {
// The hourglass for the length of a scope.
struct TWaitCursor {
    // Qt keeps override cursors on a stack, so each set needs one restore; the destructor provides
    // it also when an exception leaves the scope.
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
};
} // namespace

// Runs the export: confirm the file, make the folder, fetch the rows, write mode, definition, rows
// and mode again, commit, close, and open the script if asked. Failures while reading or writing
// leave as exceptions before SetModalResult, so the window stays open for another try.
void TfmExportAsInsert::aExportExecute()
{
    const QString fileName = edFileName->text().trimmed();
    // A name the user did not pick in the file dialog (proposed, typed) may name a file they
    // never meant to lose.
    if (!edFileName->ChosenInDialog() && !ConfirmReplaceFile(fileName))
        return;
    // Declared outside the block because the script is opened after the hourglass is gone.
    QString scriptFile;
    {
        TWaitCursor wait;
        paCounter->show();
        const QFileInfo info(fileName);
        const QDir folder = info.absoluteDir();
        // Creates the last folder of the path only; when its parent is missing too, mkdir fails
        // and the export stops here, before anything is written.
        if (!folder.exists() && !QDir().mkdir(folder.absolutePath()))
            throw Exception(QStringLiteral("Cannot create the folder \"%1\"").arg(QDir::toNativeSeparators(folder.absolutePath())));
        // The script replaces the file only when it was written whole: a failed run leaves the
        // file that was there, and its message says so.
        const bool existed = info.exists();
        TStagedFiles files;
        try {
            // The script takes the rows as the server holds them now, or refuses rows whose
            // reading failed.
            if (m_sourceReader)
                m_sourceReader();
            else
                RequireWholeSource(m_dataSet);
            // Opened after the rows are fetched or checked: when that throws, the handler below
            // runs without a script having been started.
            QFileDevice &file = *files.Open(info.absoluteFilePath());
            // The rows go back as they were whatever the server's mode: a strict mode would refuse an
            // ENUM's '' or a zero date, NO_AUTO_VALUE_ON_ZERO keeps an AUTO_INCREMENT 0. The
            // session's own mode comes back at the end.
            if (!WriteWhole(file, kSqlModeStart.toUtf8()))
                throw Exception(file.errorString());
            if (chAddCreateTable->isChecked()) {
                // Brings the editor's text to CRLF line ends whatever it uses itself: "a\\nb" and
                // "a\\r\\nb" both become "a\\r\\nb\\r\\n". Text that already ends with a line
                // break gains one empty line.
                QStringList lines = frCreateTable->GetEditorText().split(QLatin1Char('\n'));
                for (QString &line : lines)
                    if (line.endsWith(QLatin1Char('\r')))
                        line.chop(1);
                QString text;
                for (const QString &line : lines)
                    text += line + kCRLF;
                if (!WriteWhole(file, text.toUtf8()))
                    throw Exception(file.errorString());
            }
            TMyMetaData extractor;
            extractor.Database = m_database;
            extractor.Comments = false;
            extractor.BlockSize = edRecordsInBlock->value();
            extractor.AddCommit = chInsertCommit->isChecked();
            extractor.ReplaceNonPrintChars = chReplaceNonPrint->isChecked();
            // Starts at zero so that the first row is painted at once. The callback holds it by
            // reference, which works because ExportDataSet is called within this scope.
            qint64 lastPaint = 0;
            extractor.OnDataProgress = [this, &lastPaint](TMyMetaData *, const QString &, qint64 RowNo, bool &) {
                const qint64 now = QDateTime::currentMSecsSinceEpoch();
                if (now - lastPaint < kRepaintIntervalMs)
                    return;
                lastPaint = now;
                // The callback's row numbers are taken as starting from 0, so the first row shows
                // as 1.
                paCounter->setText(QString::number(RowNo + 1));
                // Paints immediately: an ordinary update would wait for the event loop, which does
                // not run while this method is writing rows.
                paCounter->repaint();
            };
            // Only the chosen columns go out, in the list's order, so the rows agree with the
            // column list in the definition.
            TStringList names;
            for (const QString &name : ExportedColumns())
                names.Add(name);
            extractor.ExportDataSet(&file, m_dataSet, edTableName->text().trimmed(), &names);
            if (!WriteWhole(file, kSqlModeEnd.toUtf8()))
                throw Exception(file.errorString());
            // The last step inside the try block: an Exception raised by any write above goes to
            // the handler instead, and the staged script is discarded.
            files.Commit();
        } catch (Exception &E) {
            files.Discard();
            // E refers to the exception in flight, so the bare throw passes on the same object
            // with its type kept and the note on the file added. "existed" was read before writing
            // began and lets the note tell an untouched old file from one that was never there.
            E.SetMessage(E.Message() + QStringLiteral("\n\n") + FileNotWrittenText(info.absoluteFilePath(), existed));
            throw;
        }
        // Shows the final count, since the paced callback may have skipped the last rows.
        paCounter->setText(QString::number(m_dataSet->RecordCount()));
        scriptFile = info.absoluteFilePath();
    }
    SetModalResult(mrOk);
    // A window that is not modal has no modal loop to end with the result, so it is hidden here.
    if (!isModal())
        hide();
    if (chLoadScript->isChecked()) {
        // Lets pending events through, the window's disappearance among them, before the script is
        // loaded.
        QApplication::processEvents();
        if (ExportAsInsertHooks().OpenScript)
            ExportAsInsertHooks().OpenScript(scriptFile);
        else
            ShowSQLScriptFile(scriptFile, false);
    }
}

// ---- entry points -------------------------------------------------------------------------------

std::unique_ptr<TfmExportAsInsert> PrepareExportAsInsert(const QString &TableName, TMyDatabase *Database,
                                                         DbDataSet *DataSet, int RowWindowEnd, int RowWindowStart)
{
    // The order matters: SetDatabase sets the folder from which SetTableName proposes the file
    // name. The data set stays the caller's and must outlive the form, which keeps just a pointer
    // to it.
    auto form = std::make_unique<TfmExportAsInsert>();
    form->Create();
    form->SetDatabase(Database);
    form->SetDataSet(DataSet);
    form->SetTableName(TableName);
    form->RowWindowEnd = RowWindowEnd;
    form->RowWindowStart = RowWindowStart;
    return form;
}

void ExportAsInsert(const QString &TableName, TMyDatabase *Database, DbDataSet *DataSet, int RowWindowEnd,
                    int RowWindowStart)
{
    // The form is a temporary that lives until ShowModal returns and is destroyed at the end of
    // this statement.
    PrepareExportAsInsert(TableName, Database, DataSet, RowWindowEnd, RowWindowStart)->ShowModal();
}

void InstallExportAsInsertOpener()
{
    // Puts the export behind the data view's opener, so that a frame can start it without knowing
    // this form. A frame without a query is ignored.
    DataViewOpeners().ExportDataAsInsert = [](TDataFrame *Frame, const QString &Title) {
        DbDataSet *view = Frame->Query();
        if (!view)
            return;
        // A table's view holds one page of the table: the script takes the rows of every page that
        // pass the view's filter, in the view's order, as Export Data does.
        const std::unique_ptr<DbQueryDataSet> table = WholeTableDataSet(Frame);
        // Without a whole-table data set, as for a query's result, the view's own rows are
        // exported.
        DbDataSet *data = table ? table.get() : view;
        KeepingRecord(view, [&] {
            // The window's end comes before its start in the parameter list: a page at offset 1000
            // with a limit of 500 passes 1500, then 1000.
            auto form = PrepareExportAsInsert(Title, Frame->Database(), data, Frame->PageOffset() + Frame->PageLimit(),
                                              Frame->PageOffset());
            // The table is read when Export is pressed, not when the window opens, and again on a
            // second try. Capturing "table" by reference is sound because the form is created
            // after it and destroyed before it.
            if (table)
                form->SetSourceReader([&table, Frame] { ReadWholeTable(*table, Frame); });
            form->ShowModal();
        });
    };
}
