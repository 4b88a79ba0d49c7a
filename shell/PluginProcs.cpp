/*
 * Answers the calls plugins make back into the program, from listing databases to running queries
 * and showing messages. FillPluginProcs puts the routines into the table a plugin receives.
 * Plugins hold numbers as handles; the routines look them up in one shared store, so a stale
 * handle gives a failure answer. A transaction is made before the query that names it, and both
 * stay until the plugin or FreePluginObjects frees them. Texts are pointers into the host's
 * buffers, valid only until a later call refills or frees them. Errors are shown to the user and
 * turned into answers, since a plugin cannot catch them.
 */
#include "shell/PluginProcs.h"

#include "kit/SohoMessageDlg.h"
#include "model/MySQLDatabase.h"
#include "model/MySQLFields.h"
#include "model/MySQLHelpers.h"
#include "model/MySQLTables.h"
#include "platform/Exception.h"
#include "platform/classes/Application.h"
#include "platform/classes/DateTime.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbError.h"
#include "platform/db/DbField.h"
#include "platform/db/DbQueryDataSet.h"
#include "platform/db/DbSession.h"
#include "shell/CommonFuncs.h"
#include "shell/ShellOpeners.h"

#include <QLocale>
#include <QStringDecoder>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

// ---- the objects handed out ----
//
// Handles are serial numbers, never addresses: a freed handle can never name a later object, and
// a pointer a plugin makes up names nothing.

enum class TObjectKind { Tables, Fields, Transaction, Query };

// The destructor is virtual because the store deletes its objects through this base. Kind is fixed
// on construction and is what makes the cast in Find valid.
struct THostObject {
    explicit THostObject(TObjectKind Kind) : Kind(Kind) {}
    virtual ~THostObject() = default;
    const TObjectKind Kind;
};

// The host's list of a database's tables or of one table's columns, and the UTF-8 copies of the
// texts its info records point to.
struct TListObject : THostObject {
    using THostObject::THostObject;
    // Not owned and possibly gone: isRegistered has to be asked before it is used.
    TMyDatabase *Database = nullptr;
    // Empty for a list of tables.
    QString TableName;
    // One inner list per entry, by the entry's index; the texts inside follow the order in which
    // the info routine passes them.
    std::vector<std::vector<QByteArray>> Texts;
};

// Owns a session of its own, so a plugin's uncommitted work stays apart from that of other
// transactions.
struct TTransactionObject : THostObject {
    TTransactionObject() : THostObject(TObjectKind::Transaction) {}
    DbSession Session;
};

struct TQueryObject : THostObject {
    TQueryObject() : THostObject(TObjectKind::Query) {}
    DbQueryDataSet DataSet;
    // The handle number of its transaction, 0 for none. Being a number, it can be looked up again
    // and simply finds nothing once the transaction is freed.
    quintptr Transaction = 0;
    // The text of the last value read.
    QByteArray ValueText;
};

// The store is shared by all plugins, and so is its text buffer: a text fetched by one call is
// replaced by the next call that uses the buffer, whoever makes it.
struct THostObjects {
    std::map<quintptr, std::unique_ptr<THostObject>> Objects;
    // Starts at 1 because 0 would read as nullptr, which is the failure answer of the creating
    // routines.
    quintptr Next = 1;
    // The shared text buffer of the alias, name and quoted-name routines.
    std::unique_ptr<char[]> Shared = std::make_unique<char[]>(1);

    quintptr Add(std::unique_ptr<THostObject> Object)
    {
        const quintptr id = Next++;
        Objects.emplace(id, std::move(Object));
        return id;
    }
    template <class T>
    T *Find(const void *Handle, TObjectKind Kind) const
    {
        // The kind must match as well as the number: a query's handle given as a transaction finds
        // nothing instead of being cast to the wrong type. T has to be the type that goes with
        // Kind.
        const auto it = Objects.find(reinterpret_cast<quintptr>(Handle));
        return it != Objects.end() && it->second->Kind == Kind ? static_cast<T *>(it->second.get()) : nullptr;
    }
};

THostObjects &hostObjects()
{
    static THostObjects objects;
    return objects;
}

void *handleOf(quintptr Id)
{
    return reinterpret_cast<void *>(Id);
}

// ---- guards ----

// Runs Work; an error it raises is shown in the error box and Failure is the answer.
template <class R, class Work>
R guarded(R Failure, Work &&work) noexcept
{
    // The function is noexcept, so an error that escaped would end the program. That is why even
    // showing the message has its own try: if the box fails too, the error is dropped and Failure
    // is still returned.
    try {
        return work();
    } catch (const std::exception &error) {
        try {
            ApplicationShowException(error);
        } catch (...) {
        }
    } catch (...) {
        try {
            ShowErrorBox(QStringLiteral("Unknown error"));
        } catch (...) {
        }
    }
    return Failure;
}

template <class Work>
void guardedVoid(Work &&work) noexcept
{
    // Lends guarded a result to return, as it needs one even for work that has none.
    guarded(0, [&] {
        work();
        return 0;
    });
}

// ---- databases ----

TMyDatabase *databaseAt(int32_t Index)
{
    // An index is only a position in the current list, so it is checked on every call; -1, which
    // stands for no database, gives nullptr.
    TMyDatabases *databases = RegisteredDatabases();
    if (!databases || Index < 0 || Index >= databases->Count())
        return nullptr;
    return databases->GetItem(Index);
}

// Whether the database is still registered (a list may outlive its database).
bool isRegistered(const TMyDatabase *Database)
{
    // Compares addresses and never reads through the pointer, so it may be asked about a database
    // that has been deleted.
    TMyDatabases *databases = RegisteredDatabases();
    for (int i = 0; databases && i < databases->Count(); ++i)
        if (databases->GetItem(i) == Database)
            return true;
    return false;
}

const char *toSharedBuffer(const QString &Text)
{
    const QByteArray bytes = Text.toUtf8();
    auto block = std::make_unique<char[]>(size_t(bytes.size()) + 1);
    // The extra byte copies the closing zero that QByteArray keeps behind its data.
    std::memcpy(block.get(), bytes.constData(), size_t(bytes.size()) + 1);
    // The old block is freed here, which ends the pointer handed out before it. The new text is
    // complete by then, so it may have been made from the old one.
    hostObjects().Shared = std::move(block);
    return hostObjects().Shared.get();
}

// The list object of a database (and table), made on first use; its old texts are dropped.
TListObject *listFor(TObjectKind Kind, TMyDatabase *Database, const QString &TableName, quintptr &Id)
{
    // Asking twice for the same database and table gives the same handle, so repeated calls do not
    // pile up lists. Clearing the texts ends the pointers in info records filled from the earlier
    // request.
    THostObjects &objects = hostObjects();
    for (auto &[id, object] : objects.Objects) {
        if (object->Kind != Kind)
            continue;
        auto *list = static_cast<TListObject *>(object.get());
        if (list->Database == Database && list->TableName == TableName) {
            list->Texts.clear();
            Id = id;
            return list;
        }
    }
    auto list = std::make_unique<TListObject>(Kind);
    list->Database = Database;
    list->TableName = TableName;
    TListObject *out = list.get();
    Id = objects.Add(std::move(list));
    return out;
}

// The texts of entry Index of a list, kept until the list is asked for again.
std::vector<QByteArray> &textsOf(TListObject *List, int Index, std::vector<QString> Texts)
{
    // Growing the outer list moves the inner ones without moving their text data, so records
    // filled for other entries keep valid pointers. Asking for the same entry again replaces its
    // texts.
    if (int(List->Texts.size()) <= Index)
        List->Texts.resize(size_t(Index) + 1);
    std::vector<QByteArray> &slot = List->Texts[size_t(Index)];
    slot.clear();
    for (const QString &text : Texts)
        slot.push_back(text.toUtf8());
    return slot;
}

// ---- values ----

QString textOfValue(const TPluginValue &Value)
{
    // Uses the given length and not a closing zero, so a text may contain zero bytes.
    return QString::fromUtf8(Value.Text, qsizetype(Value.Length));
}

// Does not return, which is why the converting functions can end with it after their switch.
[[noreturn]] void cannotConvert(const TPluginValue &Value, const char *Into)
{
    throw EConvertError(QStringLiteral("Could not convert a value of type %1 into %2")
                            .arg(Value.Type)
                            .arg(QLatin1String(Into)));
}

qint64 integerOf(const TPluginValue &Value)
{
    switch (Value.Type) {
    case TIDEWELL_VALUE_INT32:
    case TIDEWELL_VALUE_INT64:
        return Value.Int;
    case TIDEWELL_VALUE_DOUBLE:
    case TIDEWELL_VALUE_DATE:
        // The limit lies just below 2^63, about 9.22e18, so the rounding cannot overflow. NaN and
        // the infinities are turned away by the first test.
        if (!std::isfinite(Value.Double) || std::fabs(Value.Double) > 9.2e18)
            cannotConvert(Value, "an integer");
        // Halves round away from zero: 2.5 becomes 3 and -2.5 becomes -3.
        return std::llround(Value.Double);
    case TIDEWELL_VALUE_STRING: {
        bool ok = false;
        const QString text = textOfValue(Value).trimmed();
        // Stricter than for numbers: the text " 42 " gives 42, but "2.5" is an error and is not
        // rounded.
        const qint64 out = text.toLongLong(&ok);
        if (!ok)
            throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
        return out;
    }
    }
    cannotConvert(Value, "an integer");
}

double floatOf(const TPluginValue &Value)
{
    switch (Value.Type) {
    case TIDEWELL_VALUE_INT32:
    case TIDEWELL_VALUE_INT64:
        return double(Value.Int);
    case TIDEWELL_VALUE_DOUBLE:
    case TIDEWELL_VALUE_DATE:
        return Value.Double;
    case TIDEWELL_VALUE_STRING: {
        const QString text = textOfValue(Value).trimmed();
        bool ok = false;
        // The C locale is tried first, so "1.5" means the same on every machine; the user's own
        // locale is a second chance for text written with its decimal sign.
        double out = QLocale::c().toDouble(text, &ok);
        if (!ok)
            out = QLocale().toDouble(text, &ok);
        if (!ok)
            throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
        return out;
    }
    }
    cannotConvert(Value, "a float");
}

// A date-time value as days since 30 December 1899.
TDateTime dateTimeOf(const TPluginValue &Value)
{
    if (Value.Type != TIDEWELL_VALUE_STRING) {
        // Integers count as whole days: 2 is 1 January 1900, and 2.25 is six in the morning of
        // that day. NaN is refused before the date functions see it.
        const double days = floatOf(Value);
        if (!std::isfinite(days) || !ValueToDate(days).isValid())
            cannotConvert(Value, "a date");
        return days;
    }
    const QString text = textOfValue(Value).trimmed();
    // A format must fit the whole text, so "2024-05-01" fails the first three and is taken by the
    // last. These fixed forms come before the locale's, which keeps their meaning the same for
    // every user.
    for (const char *format : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd HH:mm", "yyyy-MM-dd"}) {
        const QDateTime parsed = QDateTime::fromString(text, QLatin1String(format));
        if (parsed.isValid())
            return DateTimeToValue(parsed);
    }
    for (const char *format : {"HH:mm:ss", "HH:mm"}) {
        const QTime time = QTime::fromString(text, QLatin1String(format));
        if (time.isValid())
            return TimeToValue(time);
    }
    const QLocale locale;
    // Last resort, in the user's locale: for the short and then the long form, a full date-time is
    // tried before a date alone and a time alone.
    for (const QLocale::FormatType type : {QLocale::ShortFormat, QLocale::LongFormat}) {
        const QDateTime dateTime = locale.toDateTime(text, type);
        if (dateTime.isValid())
            return DateTimeToValue(dateTime);
        const QDate date = locale.toDate(text, type);
        if (date.isValid())
            return DateToValue(date);
        const QTime time = locale.toTime(text, type);
        if (time.isValid())
            return TimeToValue(time);
    }
    throw EConvertError(QStringLiteral("'%1' is not a valid date and time").arg(text));
}

QString stringOf(const TPluginValue &Value)
{
    switch (Value.Type) {
    case TIDEWELL_VALUE_INT32:
    case TIDEWELL_VALUE_INT64:
        return QString::number(Value.Int);
    case TIDEWELL_VALUE_DOUBLE:
        // Fifteen significant digits hide the noise of binary fractions: the sum of 0.1 and 0.2 is
        // written as 0.3.
        return QLocale::c().toString(Value.Double, 'g', 15);
    case TIDEWELL_VALUE_DATE: {
        const QDateTime dateTime = ValueToDateTime(Value.Double);
        if (!dateTime.isValid())
            cannotConvert(Value, "a string");
        // A value without a time part is written as a date only: 2 gives 1900-01-01, while 2.25
        // gives 1900-01-01 06:00:00.
        return TimePart(Value.Double) == 0 ? dateTime.date().toString(Qt::ISODate)
                                           : dateTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    case TIDEWELL_VALUE_STRING:
        return textOfValue(Value);
    }
    cannotConvert(Value, "a string");
}

bool isNullValue(const TPluginValue &Value)
{
    return Value.Type == TIDEWELL_VALUE_EMPTY || Value.Type == TIDEWELL_VALUE_NULL;
}

void checkValue(const TPluginValue &Value)
{
    // A null pointer is accepted with length 0, as an empty text. With a greater length, reading
    // it would run through a null pointer, so it is refused before any conversion.
    if (Value.Type == TIDEWELL_VALUE_STRING && !Value.Text && Value.Length > 0)
        throw EConvertError(QStringLiteral("A text value without its text"));
}

// A field's value as a record; its text lives in Buffer.
void fillValue(const DbField *Field, TPluginValue &Value, QByteArray &Buffer)
{
    // The record is cleared and set to null first, so a missing field, a null field and a closed
    // query all look the same to the plugin.
    Value = TPluginValue{};
    Value.Type = TIDEWELL_VALUE_NULL;
    if (!Field || Field->IsNull())
        return;
    const QVariant value = Field->Value();
    const auto setText = [&](const QByteArray &Bytes) {
        // The bytes are copied into Buffer before its address is taken. The pointer therefore
        // holds only until the same query's next value is read or the query is freed.
        Buffer = Bytes;
        Value.Type = TIDEWELL_VALUE_STRING;
        Value.Text = Buffer.constData();
        Value.Length = size_t(Buffer.size());
    };
    switch (value.typeId()) {
    case QMetaType::Bool:
        Value.Type = TIDEWELL_VALUE_INT32;
        Value.Int = value.toBool() ? 1 : 0;
        return;
    case QMetaType::Int:
    case QMetaType::LongLong: {
        const qint64 n = value.toLongLong();
        // The type tells whether the number fits 32 bits, so 5 is INT32 and 3000000000 is INT64;
        // both are stored in the same Int member.
        Value.Type = n >= std::numeric_limits<int32_t>::min() && n <= std::numeric_limits<int32_t>::max()
                         ? TIDEWELL_VALUE_INT32
                         : TIDEWELL_VALUE_INT64;
        Value.Int = n;
        return;
    }
    case QMetaType::UInt:
    case QMetaType::ULongLong: {
        const quint64 n = value.toULongLong();
        // Int is signed, so anything above 9223372036854775807 would turn negative there. Such a
        // number, 18446744073709551615 for one, goes out as its digits in text.
        if (n > quint64(std::numeric_limits<qint64>::max())) {
            setText(QByteArray::number(n));
            return;
        }
        Value.Type = n <= quint64(std::numeric_limits<int32_t>::max()) ? TIDEWELL_VALUE_INT32 : TIDEWELL_VALUE_INT64;
        Value.Int = qint64(n);
        return;
    }
    case QMetaType::Double:
        Value.Type = TIDEWELL_VALUE_DOUBLE;
        Value.Double = value.toDouble();
        return;
    case QMetaType::QDate:
        Value.Type = TIDEWELL_VALUE_DATE;
        Value.Double = DateToValue(value.toDate());
        return;
    case QMetaType::QTime:
        Value.Type = TIDEWELL_VALUE_DATE;
        Value.Double = TimeToValue(value.toTime());
        return;
    case QMetaType::QDateTime:
        Value.Type = TIDEWELL_VALUE_DATE;
        Value.Double = DateTimeToValue(value.toDateTime());
        return;
    case QMetaType::QByteArray:
        // Passed on byte for byte with no text conversion; the plugin must go by Length, as the
        // data may contain zeros.
        setText(value.toByteArray());
        return;
    default:
        setText(Field->AsString().toUtf8());
    }
}

// ---- the objects of a call ----

TTransactionObject *transactionOf(const void *Handle)
{
    return hostObjects().Find<TTransactionObject>(Handle, TObjectKind::Transaction);
}

TQueryObject *queryOf(const void *Handle)
{
    return hostObjects().Find<TQueryObject>(Handle, TObjectKind::Query);
}

// Connects the session when it is not, and opens a transaction when none is open: opening one
// per statement would commit the statements before it.
void startTransaction(DbSession &Session)
{
    // A transaction made with a bad database index still gets a handle, and this is where that
    // shows up as an error.
    if (!Session.Connection())
        throw EDatabaseError(QStringLiteral("The transaction has no database"));
    if (!Session.Connected() && !Session.Connect())
        throw EDatabaseError(QStringLiteral("Not connected to the server"));
    if (!Session.InTransaction())
        Session.StartTransaction();
}

void freeTransaction(quintptr Id)
{
    THostObjects &objects = hostObjects();
    const auto it = objects.Objects.find(Id);
    if (it == objects.Objects.end())
        return;
    // Its queries lose it rather than keep a session that is gone.
    for (auto &[id, object] : objects.Objects) {
        if (object->Kind != TObjectKind::Query)
            continue;
        auto *query = static_cast<TQueryObject *>(object.get());
        if (query->Transaction == Id) {
            query->DataSet.SetSession(nullptr);
            query->Transaction = 0;
        }
    }
    // Work the plugin neither committed nor rolled back is undone.
    std::unique_ptr<THostObject> owned = std::move(it->second);
    // The entry leaves the store before the rollback. If the rollback raises an error, the handle
    // is already dead and the object is still freed on the way out.
    objects.Objects.erase(it);
    auto *transaction = static_cast<TTransactionObject *>(owned.get());
    // A lost session has nothing left to undo: the server undid it when the connection went.
    if (transaction->Session.Connected() && !transaction->Session.Lost())
        transaction->Session.Rollback();
}

// ---- the routines ----

extern "C" {

int32_t PluginGetDatabaseCount()
{
    return guarded<int32_t>(0, [] {
        TMyDatabases *databases = RegisteredDatabases();
        return databases ? int32_t(databases->Count()) : 0;
    });
}

const char *PluginGetDatabaseAlias(int32_t Index)
{
    // The answer is a pointer into the shared buffer, so a plugin has to copy an alias before it
    // asks for the next text. A bad index gives nullptr.
    return guarded<const char *>(nullptr, [&]() -> const char * {
        TMyDatabase *database = databaseAt(Index);
        return database ? toSharedBuffer(database->Alias()) : nullptr;
    });
}

const char *PluginGetDatabaseName(int32_t Index)
{
    return guarded<const char *>(nullptr, [&]() -> const char * {
        TMyDatabase *database = databaseAt(Index);
        return database ? toSharedBuffer(database->GetName()) : nullptr;
    });
}

int32_t PluginIsDatabaseConnected(int32_t Index)
{
    return guarded<int32_t>(0, [&] {
        TMyDatabase *database = databaseAt(Index);
        return database && database->GetConnected() ? 1 : 0;
    });
}

const char *PluginQuoteName(const char *Name, int32_t DBIndex)
{
    return guarded<const char *>(nullptr, [&]() -> const char * {
        TMyDatabase *database = databaseAt(DBIndex);
        if (!Name || !database)
            return nullptr;
        // Name is decoded into a string of its own first, so a plugin may pass the pointer it has
        // just got from the shared buffer.
        return toSharedBuffer(QuoteName(QString::fromUtf8(Name), database));
    });
}

int32_t PluginConnectDatabase(int32_t Index)
{
    // Three answers: -1 when it was connected already, 1 when this call connected it, 0 when it is
    // not connected or the index is bad.
    return guarded<int32_t>(0, [&] {
        TMyDatabase *database = databaseAt(Index);
        if (!database)
            return 0;
        if (database->GetConnected())
            return -1;
        if (ShellOpeners().ConnectDatabase)
            ShellOpeners().ConnectDatabase(database);
        // The explorer shows its own errors; the answer is the outcome.
        return isRegistered(database) && database->GetConnected() ? 1 : 0;
    });
}

void *PluginGetTables(int32_t DBIndex, int32_t *Count)
{
    // Set before anything can fail, so a plugin that loops up to Count does nothing after a failed
    // call.
    if (Count)
        *Count = 0;
    return guarded<void *>(nullptr, [&]() -> void * {
        TMyDatabase *database = databaseAt(DBIndex);
        if (!database || !database->GetConnected())
            return nullptr;
        TMyTables *tables = database->GetTables(true);
        if (!tables)
            return nullptr;
        quintptr id = 0;
        // The list object keeps only the database and the texts, not the tables;
        // PluginGetTableInfo reads those afresh.
        listFor(TObjectKind::Tables, database, QString(), id);
        if (Count)
            *Count = int32_t(tables->Count());
        return handleOf(id);
    });
}

int32_t PluginGetTableInfo(void *Tables, int32_t Index, TPluginTableInfo *Info)
{
    return guarded<int32_t>(-1, [&] {
        TListObject *list = hostObjects().Find<TListObject>(Tables, TObjectKind::Tables);
        if (!list || !Info || !isRegistered(list->Database))
            return -1;
        // The tables are those of this moment, so Index is checked against the present count and
        // not the one PluginGetTables reported. The answer is 0 for a filled record and -1
        // otherwise.
        TMyTables *tables = list->Database->Tables();
        if (!tables || Index < 0 || Index >= tables->Count())
            return -1;
        const TMyTable *table = tables->GetItem(Index);
        const TMyTableOptions *options = table->Options();
        const std::vector<QByteArray> &texts =
            textsOf(list, Index, {table->GetName(), table->Comment(), options->GetUnion(), table->Engine()});
        Info->Name = texts[0].constData();
        Info->TableType = uint16_t(table->TableType());
        Info->Comment = texts[1].constData();
        Info->AutoIncrement = options->AutoIncrement();
        // The record has 32 unsigned bits for this: a negative length becomes 0 and 5000000000
        // becomes 4294967295.
        Info->AvgRowLength = uint32_t(std::clamp<qint64>(options->AvgRowLength(), 0, std::numeric_limits<uint32_t>::max()));
        Info->CheckSum = options->GetCheckSum() ? 1 : 0;
        Info->DelayKeyWrite = options->GetDelayKeyWrite() ? 1 : 0;
        Info->MaxRows = options->GetMaxRows();
        Info->MinRows = options->GetMinRows();
        Info->PackKeys = options->GetPackKeys() ? 1 : 0;
        Info->RowFormat = uint16_t(options->GetRowFormat());
        Info->Union = texts[2].constData();
        Info->TypeName = texts[3].constData();
        return 0;
    });
}

// Nothing is freed, because the same list handle goes to every caller that asks for the same
// database and table. The lists stay until FreePluginObjects.
void PluginFreeList(void *)
{
}

void *PluginGetFields(int32_t DBIndex, const char *TableName, int32_t *Count)
{
    if (Count)
        *Count = 0;
    return guarded<void *>(nullptr, [&]() -> void * {
        TMyDatabase *database = databaseAt(DBIndex);
        if (!TableName || !database || !database->GetConnected())
            return nullptr;
        // The name is part of the list's identity and is compared exactly, so two spellings of a
        // table name get two handles.
        const QString name = QString::fromUtf8(TableName);
        TMyFields *fields = database->GetTableFields(name, true);
        if (!fields)
            return nullptr;
        quintptr id = 0;
        listFor(TObjectKind::Fields, database, name, id);
        if (Count)
            *Count = int32_t(fields->Count());
        return handleOf(id);
    });
}

int32_t PluginGetFieldInfo(void *Fields, int32_t Index, TPluginFieldInfo *Info)
{
    return guarded<int32_t>(-1, [&] {
        TListObject *list = hostObjects().Find<TListObject>(Fields, TObjectKind::Fields);
        if (!list || !Info || !isRegistered(list->Database))
            return -1;
        // Looked up again: the table may have been reloaded since.
        TMyTable *table = list->Database->FindTable(list->TableName, false);
        TMyFields *fields = table ? table->Fields() : nullptr;
        if (!fields || Index < 0 || Index >= fields->Count())
            return -1;
        const TMyField *field = fields->GetItem(Index);
        QString defaultValue = field->DefaultValue();
        // The marker for a NULL default is internal to the model, so the plugin gets an empty text
        // in its place.
        if (defaultValue == TMyField::NullDefault())
            defaultValue.clear();
        const std::vector<QByteArray> &texts = textsOf(list, Index, {field->GetName(), defaultValue, field->NativeType()});
        const TMyFieldFlags flags = field->Flags();
        Info->Name = texts[0].constData();
        Info->Index = Index;
        Info->FieldType = uint16_t(field->FieldType());
        Info->Size = int32_t(field->Size());
        Info->Precision = int32_t(field->Precision());
        Info->DefaultValue = texts[1].constData();
        Info->NotNull = flags.contains(myffNotNull) ? 1 : 0;
        Info->AutoIncrement = flags.contains(myffAutoIncrement) ? 1 : 0;
        Info->Binary = flags.contains(myffBinary) ? 1 : 0;
        Info->Unsigned = flags.contains(myffUnsigned) ? 1 : 0;
        Info->ZeroFill = flags.contains(myffZeroFill) ? 1 : 0;
        Info->PriKey = flags.contains(myffPriKey) ? 1 : 0;
        Info->Unique = flags.contains(myffUnique) ? 1 : 0;
        Info->NativeType = texts[2].constData();
        return 0;
    });
}

void *PluginCreateTransaction(int32_t DBIndex)
{
    return guarded<void *>(nullptr, [&] {
        // A bad index does not fail here: the session simply gets no connection, and starting it
        // raises the error. With autocommit off, what the plugin runs waits for its commit.
        auto transaction = std::make_unique<TTransactionObject>();
        if (TMyDatabase *database = databaseAt(DBIndex))
            transaction->Session.SetConnection(&database->Connection());
        transaction->Session.SetTransactSafe(true);
        transaction->Session.SetAutoCommit(false);
        return handleOf(hostObjects().Add(std::move(transaction)));
    });
}

void PluginStartTransaction(void *Transaction)
{
    guardedVoid([&] {
        // Does nothing when a transaction is open already, so a plugin may call it explicitly or
        // leave it to PluginExecQuery.
        if (TTransactionObject *transaction = transactionOf(Transaction))
            startTransaction(transaction->Session);
    });
}

void PluginCommitTransaction(void *Transaction)
{
    guardedVoid([&] {
        if (TTransactionObject *transaction = transactionOf(Transaction))
            transaction->Session.Commit();
    });
}

void PluginRollbackTransaction(void *Transaction)
{
    guardedVoid([&] {
        if (TTransactionObject *transaction = transactionOf(Transaction))
            transaction->Session.Rollback();
    });
}

void PluginFreeTransaction(void *Transaction)
{
    guardedVoid([&] {
        // The handle is checked to be a transaction first, as freeTransaction takes the number on
        // trust and would cast an object of another kind.
        if (transactionOf(Transaction))
            freeTransaction(reinterpret_cast<quintptr>(Transaction));
    });
}

void *PluginCreateQuery(int32_t DBIndex, void *Transaction)
{
    return guarded<void *>(nullptr, [&] {
        auto query = std::make_unique<TQueryObject>();
        // Only a transaction of the same database carries the query; a query of a bad index has
        // no database.
        TMyDatabase *database = databaseAt(DBIndex);
        TTransactionObject *transaction = transactionOf(Transaction);
        // The connections are compared by address. When they differ, the query still gets a handle
        // but no session, and running it reports that it has no database.
        if (database && transaction && transaction->Session.Connection() == &database->Connection()) {
            query->DataSet.SetSession(&transaction->Session);
            query->Transaction = reinterpret_cast<quintptr>(Transaction);
        }
        query->DataSet.SetParamsAsIs(false);
        return handleOf(hostObjects().Add(std::move(query)));
    });
}

void PluginSetQuerySQL(void *Query, const char *SQL)
{
    guardedVoid([&] {
        TQueryObject *query = queryOf(Query);
        if (query && SQL) {
            // Closed first, so the rows of the old statement are not left open under the new text.
            query->DataSet.Close();
            query->DataSet.SetSQL(QString::fromUtf8(SQL));
        }
    });
}

int32_t PluginExecQuery(void *Query)
{
    // Not wrapped in guarded like the other routines, because a failed statement is a question to
    // the user and the answer decides the result: done, refused but going on, or stopped.
    TQueryObject *query = queryOf(Query);
    if (!query)
        return 0;
    // Found through its number on every run, so a transaction freed in the meantime is noticed
    // here; number 0 finds nothing.
    TTransactionObject *transaction = transactionOf(handleOf(query->Transaction));
    try {
        if (!transaction)
            throw EDatabaseError(QStringLiteral("The query has no database"));
        // Opens a transaction only when none is open, so the statements of a run stay together
        // until the plugin commits.
        startTransaction(transaction->Session);
        query->DataSet.ExecSQL();
        return kPluginExecDone;
    } catch (const std::exception &error) {
        // The program's own exceptions carry their message as a string; for others the text of
        // what() is used.
        const auto *own = dynamic_cast<const Exception *>(&error);
        const QString message = own ? own->Message() : QString::fromUtf8(error.what());
        // A lost connection refuses every later row too, and took the transaction's rows with it:
        // going on could only fail, so the run is told to stop without a question.
        if (transaction && transaction->Session.Lost())
            return guarded<int32_t>(kPluginExecStopped, [&] {
                ShowErrorBox(message + QStringLiteral("\n\nThe connection to the server was lost: the rows not "
                                                      "committed were undone, and the run stops."));
                return kPluginExecStopped;
            });
        // Yes lets the plugin go on with its next statement, No stops the run. If the question
        // itself cannot be shown, the run stops, which is the answer that does no more work.
        return guarded<int32_t>(kPluginExecStopped, [&] {
            return ConfirmYesNo(message + QStringLiteral("\n\nContinue?")) ? kPluginExecRefused : kPluginExecStopped;
        });
    } catch (...) {
        return guarded<int32_t>(kPluginExecStopped, [&] {
            return ConfirmYesNo(QStringLiteral("Unknown error\n\nContinue?")) ? kPluginExecRefused : kPluginExecStopped;
        });
    }
}

int32_t PluginSetQueryParamCheck(void *Query, int32_t Value)
{
    return guarded<int32_t>(0, [&] {
        TQueryObject *query = queryOf(Query);
        if (!query)
            return 0;
        query->DataSet.SetParamCheck(Value != 0);
        return 1;
    });
}

// Parameter Index of the query, nullptr for a bad handle or index.
DbParam *paramOf(void *Query, int32_t Index)
{
    TQueryObject *query = queryOf(Query);
    if (!query || Index < 0 || Index >= query->DataSet.Params().Count())
        return nullptr;
    // Points into the query's own parameter list, so it is for immediate use and not to be kept
    // across a change of the SQL.
    return &query->DataSet.Params().At(Index);
}

void PluginSetParamValue(void *Query, int32_t Index, const TPluginValue *Value)
{
    guardedVoid([&] {
        DbParam *param = paramOf(Query, Index);
        // The value is converted before SetValue is called, so a failed conversion shows its error
        // and leaves the parameter as it was.
        if (param && Value)
            param->SetValue(PluginValueToVariant(*Value));
    });
}

void PluginSetParamByType(void *Query, int32_t Index, int32_t FieldType, const TPluginValue *Value)
{
    guardedVoid([&] {
        DbParam *param = paramOf(Query, Index);
        // FieldType is the number a plugin got in a field's info record, so values read from a
        // source can be fitted to the target column.
        if (param && Value)
            param->SetValue(PluginValueForFieldType(*Value, FieldType));
    });
}

void PluginGetFieldValueByName(void *Query, const char *FieldName, TPluginValue *Value)
{
    guardedVoid([&] {
        if (!Value)
            return;
        TQueryObject *query = queryOf(Query);
        if (!query || !FieldName) {
            *Value = TPluginValue{};
            Value->Type = TIDEWELL_VALUE_NULL;
            return;
        }
        // A closed query or an unknown name ends as a null value, not as an error box, which would
        // otherwise come up once per row.
        const DbField *field = query->DataSet.Active() ? query->DataSet.FindField(QString::fromUtf8(FieldName)) : nullptr;
        fillValue(field, *Value, query->ValueText);
    });
}

void PluginGetFieldValue(void *Query, int32_t Index, TPluginValue *Value)
{
    guardedVoid([&] {
        if (!Value)
            return;
        TQueryObject *query = queryOf(Query);
        // Only gives the reference something to bind to: without a query the field is nullptr, and
        // fillValue returns before it touches the buffer.
        QByteArray unused;
        const DbField *field = query && query->DataSet.Active() && Index >= 0 && Index < query->DataSet.FieldCount()
                                   ? query->DataSet.Field(Index)
                                   : nullptr;
        fillValue(field, *Value, query ? query->ValueText : unused);
    });
}

int32_t PluginQueryEof(void *Query)
{
    // Every doubtful case answers 1, so a plugin that loops until the end stops on a bad handle, a
    // closed query or an error.
    return guarded<int32_t>(1, [&] {
        TQueryObject *query = queryOf(Query);
        return !query || !query->DataSet.Active() || query->DataSet.Eof() ? 1 : 0;
    });
}

void PluginQueryNext(void *Query)
{
    guardedVoid([&] {
        TQueryObject *query = queryOf(Query);
        if (query && query->DataSet.Active())
            query->DataSet.Next();
    });
}

void PluginFreeQuery(void *Query)
{
    guardedVoid([&] {
        // The kind is checked before erasing, so a transaction's handle passed by mistake is not
        // freed without its rollback. The query's transaction stays open.
        if (queryOf(Query))
            hostObjects().Objects.erase(reinterpret_cast<quintptr>(Query));
    });
}

void PluginResetQuery(void *Query)
{
    guardedVoid([&] {
        if (TQueryObject *query = queryOf(Query)) {
            // The SQL text and the transaction are kept, so the same statement can be given new
            // values and run again.
            query->DataSet.Close();
            query->DataSet.Params().ClearValues();
        }
    });
}

void PluginShowError(const char *Msg)
{
    guardedVoid([&] {
        if (Msg)
            ShowErrorBox(QString::fromUtf8(Msg));
    });
}

void PluginShowInfo(const char *Msg)
{
    guardedVoid([&] {
        if (Msg)
            ShowInfoBox(QString::fromUtf8(Msg));
    });
}

} // extern "C"

} // namespace

void FillPluginProcs(TPluginProcs &Procs)
{
    // Word 0, the main window, is not touched here; the opener that loads the plugins sets it.
    void **w = Procs.Words;
    // The cast drops the signature, so the compiler cannot check a routine against what the plugin
    // calls. A change to its parameters has to be made on both sides.
    const auto set = [w](int Word, auto Routine) { w[Word] = reinterpret_cast<void *>(Routine); };
    set(tpwGetDatabaseCount, &PluginGetDatabaseCount);
    set(tpwGetDatabaseAlias, &PluginGetDatabaseAlias);
    set(tpwGetDatabaseName, &PluginGetDatabaseName);
    set(tpwIsDatabaseConnected, &PluginIsDatabaseConnected);
    set(tpwQuoteName, &PluginQuoteName);
    set(tpwConnectDatabase, &PluginConnectDatabase);
    // Words without a routine are set to nullptr explicitly, so they do not depend on what the
    // table held before.
    w[7] = nullptr;
    set(tpwGetTables, &PluginGetTables);
    set(tpwGetTableInfo, &PluginGetTableInfo);
    set(tpwFreeTables, &PluginFreeList);
    set(tpwGetFields, &PluginGetFields);
    set(tpwGetFieldInfo, &PluginGetFieldInfo);
    set(tpwFreeFields, &PluginFreeList);
    set(tpwCreateTransaction, &PluginCreateTransaction);
    set(tpwStartTransaction, &PluginStartTransaction);
    set(tpwCommitTransaction, &PluginCommitTransaction);
    set(tpwRollbackTransaction, &PluginRollbackTransaction);
    set(tpwFreeTransaction, &PluginFreeTransaction);
    set(tpwCreateQuery, &PluginCreateQuery);
    set(tpwSetQuerySQL, &PluginSetQuerySQL);
    set(tpwExecQuery, &PluginExecQuery);
    set(tpwSetQueryParamCheck, &PluginSetQueryParamCheck);
    set(tpwSetParamValue, &PluginSetParamValue);
    set(tpwSetParamByType, &PluginSetParamByType);
    set(tpwGetFieldValueByName, &PluginGetFieldValueByName);
    set(tpwGetFieldValue, &PluginGetFieldValue);
    set(tpwQueryEof, &PluginQueryEof);
    set(tpwQueryNext, &PluginQueryNext);
    w[29] = w[30] = w[31] = nullptr;
    set(tpwFreeQuery, &PluginFreeQuery);
    set(tpwResetQuery, &PluginResetQuery);
    set(tpwShowError, &PluginShowError);
    set(tpwShowInfo, &PluginShowInfo);
}

void FreePluginObjects()
{
    THostObjects &objects = hostObjects();
    // Queries first: they run on the transactions' sessions.
    for (auto it = objects.Objects.begin(); it != objects.Objects.end();)
        it = it->second->Kind == TObjectKind::Query ? objects.Objects.erase(it) : std::next(it);
    // The numbers are collected first, because freeTransaction erases from the map and would break
    // a loop running over it.
    std::vector<quintptr> transactions;
    for (const auto &[id, object] : objects.Objects)
        if (object->Kind == TObjectKind::Transaction)
            transactions.push_back(id);
    // Guarded one by one, so a rollback that fails does not keep the others from being undone.
    for (const quintptr id : transactions)
        guardedVoid([&] { freeTransaction(id); });
    // What is left are the lists. Next is not set back, so a handle from before the clearing
    // cannot match an object made later.
    objects.Objects.clear();
    objects.Shared = std::make_unique<char[]>(1);
}

int PluginObjectCount()
{
    // Lists are left out: PluginFreeList does not release them, so they would be counted even
    // after a plugin had freed all it could.
    int count = 0;
    for (const auto &[id, object] : hostObjects().Objects)
        count += object->Kind == TObjectKind::Transaction || object->Kind == TObjectKind::Query ? 1 : 0;
    return count;
}

QVariant PluginValueToVariant(const TPluginValue &Value)
{
    checkValue(Value);
    switch (Value.Type) {
    case TIDEWELL_VALUE_EMPTY:
    case TIDEWELL_VALUE_NULL:
        return QVariant();
    case TIDEWELL_VALUE_INT32:
    case TIDEWELL_VALUE_INT64:
        // Both integer types become 64-bit values, so a parameter's type does not depend on the
        // size of the number.
        return QVariant(qint64(Value.Int));
    case TIDEWELL_VALUE_DOUBLE:
        return QVariant(Value.Double);
    case TIDEWELL_VALUE_DATE: {
        const QDateTime dateTime = ValueToDateTime(Value.Double);
        if (!std::isfinite(Value.Double) || !dateTime.isValid())
            cannotConvert(Value, "a date");
        return QVariant(dateTime);
    }
    case TIDEWELL_VALUE_STRING: {
        const QByteArray bytes(Value.Text ? Value.Text : "", qsizetype(Value.Length));
        // Bytes that are no UTF-8 text (a BLOB's) go as they are.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        // The decoder works only when its result is turned into a string, so this has to be a
        // QString before hasError is asked. Bytes such as FF D8 set the error and are passed on as
        // a byte array.
        const QString text = decoder.decode(bytes);
        if (decoder.hasError())
            return QVariant(bytes);
        return QVariant(text);
    }
    }
    cannotConvert(Value, "a parameter");
}

QVariant PluginValueForFieldType(const TPluginValue &Value, int FieldType)
{
    checkValue(Value);
    // Null is settled before the type is looked at, so it stays null for every column type and
    // never becomes 0 or an empty text.
    if (isNullValue(Value))
        return QVariant();
    switch (FieldType) {
    case myftTinyInt:
    case myftSmallInt:
    case myftMediumInt:
    case myftInteger:
    case myftBigInt:
    case myftYear:
        // The text "42" and the number 42.0 both arrive as the integer 42 here, while the text
        // "abc" raises an error.
        return QVariant(integerOf(Value));
    case myftFloat:
    case myftDouble:
    case myftDecimal:
        return QVariant(floatOf(Value));
    case myftDate:
        // All three date cases go through the same day number and differ only in the part they
        // keep: from 2.25 a date column gets 1 January 1900 and a time column gets 06:00.
        return QVariant(ValueToDate(dateTimeOf(Value)));
    case myftDateTime:
    case myftTimestamp:
        return QVariant(ValueToDateTime(dateTimeOf(Value)));
    case myftTime:
        return QVariant(ValueToTime(dateTimeOf(Value)));
    case myftChar:
    case myftVarChar:
    case myftBlob:
    case myftMediumBlob:
    case myftLongBlob:
    case myftTinyText:
    case myftText:
    case myftMediumText:
    case myftLongText:
        // Bytes that are no text stay bytes.
        if (Value.Type == TIDEWELL_VALUE_STRING)
            return PluginValueToVariant(Value);
        // Numbers and dates are written out as text by stringOf, so a date without a time goes
        // into a text column as 1900-01-01 and not as its day number.
        return QVariant(stringOf(Value));
    default:
        // A type not listed above gets the value in its natural form and is not refused.
        return PluginValueToVariant(Value);
    }
}
