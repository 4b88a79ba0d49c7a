// A plugin library for the tests of the host routines: it reaches the host only through the
// callback table, as any plugin does. With a probe set (tw_set_probe), plugin_execute runs the
// scenario named by the context's object name on the context's database and reports each result
// as a key and a text. Without one it is an ordinary tool: it shows a summary of the registered
// databases in the host's information box.
#include "plugins/TidewellPlugin.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using TProbe = void (*)(const char *Key, const char *Value);
// Null selects the ordinary tool mode. The pointer outlives a single plugin_execute call, so
// whatever it points to must stay callable until tw_set_probe replaces it.
TProbe gProbe = nullptr;

// Turns one untyped entry of the callback table into a typed function pointer. Nothing checks that
// Proc fits the entry at Word: a wrong pairing still compiles and then calls the host with the
// wrong signature.
template <class Proc>
Proc proc(const TPluginProcs *Procs, int Word)
{
    return reinterpret_cast<Proc>(Procs->Words[Word]);
}

// Pairs each table entry used here with its function type in one place, so the scenarios call
// plain methods. It holds only a pointer to the table and must not outlive it. Lists, queries and
// transactions are opaque pointers that the plugin passes back without looking inside.
struct THost {
    const TPluginProcs *P;
    int32_t count() const { return proc<TPluginGetDatabaseCountProc>(P, tpwGetDatabaseCount)(); }
    const char *alias(int32_t i) const { return proc<TPluginGetDatabaseTextProc>(P, tpwGetDatabaseAlias)(i); }
    const char *name(int32_t i) const { return proc<TPluginGetDatabaseTextProc>(P, tpwGetDatabaseName)(i); }
    int32_t connected(int32_t i) const { return proc<TPluginIsDatabaseConnectedProc>(P, tpwIsDatabaseConnected)(i); }
    const char *quote(const char *n, int32_t i) const { return proc<TPluginQuoteNameProc>(P, tpwQuoteName)(n, i); }
    int32_t connect(int32_t i) const { return proc<TPluginConnectDatabaseProc>(P, tpwConnectDatabase)(i); }
    // The result is the list handle; the number of entries comes back through n.
    void *tables(int32_t i, int32_t *n) const { return proc<TPluginGetTablesProc>(P, tpwGetTables)(i, n); }
    int32_t tableInfo(void *l, int32_t i, TPluginTableInfo *t) const
    {
        return proc<TPluginGetTableInfoProc>(P, tpwGetTableInfo)(l, i, t);
    }
    void freeTables(void *l) const { proc<TPluginFreeListProc>(P, tpwFreeTables)(l); }
    void *fields(int32_t i, const char *t, int32_t *n) const { return proc<TPluginGetFieldsProc>(P, tpwGetFields)(i, t, n); }
    int32_t fieldInfo(void *l, int32_t i, TPluginFieldInfo *f) const
    {
        return proc<TPluginGetFieldInfoProc>(P, tpwGetFieldInfo)(l, i, f);
    }
    void freeFields(void *l) const { proc<TPluginFreeListProc>(P, tpwFreeFields)(l); }
    void *transaction(int32_t i) const { return proc<TPluginCreateTransactionProc>(P, tpwCreateTransaction)(i); }
    // Start, commit, rollback and free share one signature, so Word picks the operation.
    void tx(int Word, void *t) const { proc<TPluginTransactionProc>(P, Word)(t); }
    void *query(int32_t i, void *t) const { return proc<TPluginCreateQueryProc>(P, tpwCreateQuery)(i, t); }
    void sql(void *q, const char *s) const { proc<TPluginSetQuerySQLProc>(P, tpwSetQuerySQL)(q, s); }
    int32_t exec(void *q) const { return proc<TPluginExecQueryProc>(P, tpwExecQuery)(q); }
    // The position i counts from zero. The column type t is given apart from the value's own type,
    // so the two may differ and the host has to convert.
    void byType(void *q, int32_t i, int32_t t, const TPluginValue *v) const
    {
        proc<TPluginSetParamByTypeProc>(P, tpwSetParamByType)(q, i, t, v);
    }
    // Like tx, but for the operations on a query that take nothing else: reset and free.
    void q(int Word, void *h) const { proc<TPluginQueryProc>(P, Word)(h); }
    void info(const char *m) const { proc<TPluginShowMessageProc>(P, tpwShowInfo)(m); }
};

// The probe gets pointers into strings that callers often pass as temporaries, so it must copy
// what it wants to keep.
void report(const std::string &Key, const std::string &Value)
{
    if (gProbe)
        gProbe(Key.c_str(), Value.c_str());
}

// Keeps a null answer distinct from an empty one in the reports, and avoids building a std::string
// from null, which is undefined.
std::string str(const char *Text)
{
    return Text ? std::string(Text) : std::string("(null)");
}

std::string num(long long N)
{
    return std::to_string(N);
}

// The value is tagged as 32-bit although the parameter is wider, so N must fit in 32 bits.
TPluginValue integer(long long N)
{
    TPluginValue v{};
    v.Type = TIDEWELL_VALUE_INT32;
    v.Int = N;
    return v;
}

// The Type parameter lets the same double travel as a date-time, which valueFor uses for the date
// and time columns.
TPluginValue real(double D, uint32_t Type = TIDEWELL_VALUE_DOUBLE)
{
    TPluginValue v{};
    v.Type = Type;
    v.Double = D;
    return v;
}

// Stores the pointer and copies nothing, so the bytes must outlive the value. The explicit length
// allows zero bytes inside the text.
TPluginValue text(const char *Bytes, size_t Length)
{
    TPluginValue v{};
    v.Type = TIDEWELL_VALUE_STRING;
    v.Text = Bytes;
    v.Length = Length;
    return v;
}

TPluginValue text(const char *Text)
{
    return text(Text, std::strlen(Text));
}

// A value for a column of each type, chosen so that each conversion shows: text into numbers,
// numbers into text, one date-time value (15 March 2023, 18:00) into dates, date-times and times.
TPluginValue valueFor(int Type)
{
    // Static, because the returned value points into it after this function has ended. The leading
    // zero byte would make a strlen-based length 0, while sizeof gives the true 3.
    static const char blob[] = {'\0', '\xff', '\x01'};
    switch (Type) {
    case pftTinyInt:
    case pftSmallInt:
    case pftMediumInt:
    case pftInteger:
        // Adding the type number gives each integer type a value of its own, so mixed-up columns
        // show.
        return integer(100 + Type);
    case pftBigInt:
        // Too large for 32 bits and padded with spaces, so the conversion must trim the text and
        // keep the full width.
        return text(" 5000000000 ");
    case pftFloat:
    case pftDouble:
        return real(2.5);
    case pftDecimal:
        return text("12.25");
    case pftDate:
    case pftDateTime:
    case pftTimestamp:
    case pftTime:
        // The whole part counts days and the fraction is the time of day: 0.75 * 24 = 18 hours.
        return real(45000.75, TIDEWELL_VALUE_DATE);
    case pftYear:
        return text("2024");
    case pftChar:
    case pftVarChar:
        return integer(42);
    case pftTinyBlob:
        return text(blob, sizeof blob);
    case pftEnum:
        return text("b");
    case pftSet:
        return text("a,c");
    case pftTinyText:
    case pftText:
    case pftMediumText:
    case pftLongText:
        return real(1.5);
    default:
        return text("blob");
    }
}

void names(const THost &H, int32_t Db)
{
    report("count", num(H.count()));
    report("alias", str(H.alias(Db)));
    report("name", str(H.name(Db)));
    // Kept as a raw pointer across the refused call on purpose: a std::string copy would hide an
    // overwritten answer.
    const char *alias = H.alias(Db);
    const char *bad = H.alias(-1);
    report("badAlias", str(bad));
    // A refused call leaves the last answer readable.
    report("keptAlias", str(alias));
    report("quoted", str(H.quote("a`b", Db)));
    report("connected", num(H.connected(Db)));
}

// Reports the list's size and then one line per table. The count starts at -1, so a host that
// leaves it unset is visible in the report and the loop does not run.
void tables(const THost &H, int32_t Db)
{
    int32_t n = -1;
    void *list = H.tables(Db, &n);
    report("count", num(n));
    for (int32_t i = 0; i < n; ++i) {
        TPluginTableInfo t{};
        // Any result but 0 means the entry was not delivered; it is skipped, so the count can
        // exceed the lines reported.
        if (H.tableInfo(list, i, &t) != 0)
            continue;
        // The three flags are joined without separators: checksum and delayed key writes on with
        // packed keys at 0 reads "101".
        report("table." + str(t.Name), num(t.TableType) + "|" + str(t.TypeName) + "|" + num(t.AutoIncrement) + "|" +
                                           num(t.MaxRows) + "|" + num(t.MinRows) + "|" + num(t.AvgRowLength) + "|" +
                                           num(t.CheckSum) + num(t.PackKeys) + num(t.DelayKeyWrite) + "|" +
                                           num(t.RowFormat) + "|" + str(t.Comment));
    }
    H.freeTables(list);
}

void fields(const THost &H, int32_t Db, const std::string &Table)
{
    int32_t n = -1;
    void *list = H.fields(Db, Table.c_str(), &n);
    report("count", num(n));
    for (int32_t i = 0; i < n; ++i) {
        TPluginFieldInfo f{};
        if (H.fieldInfo(list, i, &f) != 0)
            continue;
        // Seven digits in fixed order: a NOT NULL auto-increment primary key with the other flags
        // at 0 gives "1100010".
        const std::string flags = num(f.NotNull) + num(f.AutoIncrement) + num(f.Binary) + num(f.Unsigned) +
                                  num(f.ZeroFill) + num(f.PriKey) + num(f.Unique);
        report("field." + str(f.Name), num(f.Index) + "|" + num(f.FieldType) + "|" + num(f.Size) + "|" +
                                           num(f.Precision) + "|" + str(f.DefaultValue) + "|" + flags + "|" +
                                           str(f.NativeType));
    }
    H.freeFields(list);
}

// Two rows into every column but the auto-increment ones, with values by type; then a commit or a
// rollback.
void insert(const THost &H, int32_t Db, const std::string &Table, bool Commit)
{
    int32_t n = 0;
    void *list = H.fields(Db, Table.c_str(), &n);
    // Grows in step with the markers, so an index here is a parameter position and not a column
    // position. For an auto-increment id followed by a and b, types[0] belongs to a and is bound
    // to :P0.
    std::vector<int> types;
    std::string columns, markers;
    for (int32_t i = 0; i < n; ++i) {
        TPluginFieldInfo f{};
        if (H.fieldInfo(list, i, &f) != 0 || f.AutoIncrement)
            continue;
        if (!types.empty()) {
            columns += ", ";
            markers += ", ";
        }
        // The quoted name is appended at once, before the next call to the host.
        columns += H.quote(f.Name, Db);
        markers += ":P" + num(long(types.size()));
        types.push_back(f.FieldType);
    }
    const std::string statement = "INSERT INTO " + str(H.quote(Table.c_str(), Db)) + " (" + columns + ") VALUES (" + markers + ")";
    void *t = H.transaction(Db);
    void *q = H.query(Db, t);
    H.sql(q, statement.c_str());
    H.tx(tpwStartTransaction, t);
    for (int row = 0; row < 2; ++row) {
        for (size_t i = 0; i < types.size(); ++i) {
            const TPluginValue v = valueFor(types[i]);
            H.byType(q, int32_t(i), types[i], &v);
        }
        // A failed row is only reported: the loop goes on, and the transaction is still committed
        // or rolled back as asked.
        report("exec" + num(row), num(H.exec(q)));
        H.q(tpwResetQuery, q);
    }
    H.tx(Commit ? tpwCommitTransaction : tpwRollbackTransaction, t);
    // The query was created on the transaction, so it is freed first.
    H.q(tpwFreeQuery, q);
    H.tx(tpwFreeTransaction, t);
}

// The same key twice into the table's first column: the second row is refused.
void refused(const THost &H, int32_t Db, const std::string &Table)
{
    void *t = H.transaction(Db);
    void *q = H.query(Db, t);
    // Without a column list the single marker has to fill the whole row, so the table must have
    // exactly one column.
    const std::string statement = "INSERT INTO " + str(H.quote(Table.c_str(), Db)) + " VALUES (:P0)";
    H.sql(q, statement.c_str());
    for (int row = 0; row < 2; ++row) {
        const TPluginValue v = integer(1);
        H.byType(q, 0, pftInteger, &v);
        // Both results are reported under their own keys, exec0 and exec1, so the test can tell
        // the accepted row from the refused one.
        report("exec" + num(row), num(H.exec(q)));
        H.q(tpwResetQuery, q);
    }
    H.tx(tpwCommitTransaction, t);
    H.q(tpwFreeQuery, q);
    H.tx(tpwFreeTransaction, t);
}

// Databases that are not connected are only named; none is connected for the sake of counting its
// tables.
void summary(const THost &H)
{
    std::string out = "Registered databases: " + num(H.count());
    for (int32_t i = 0; i < H.count(); ++i) {
        out += "\n" + str(H.alias(i));
        if (H.connected(i)) {
            int32_t n = 0;
            // Only the count is wanted, so the list is freed as soon as the call has filled n.
            H.freeTables(H.tables(i, &n));
            out += " (" + num(n) + " tables)";
        } else {
            out += " (not connected)";
        }
    }
    H.info(out.c_str());
}

} // namespace

extern "C" {

// Passing null switches the library back to its ordinary behaviour.
TIDEWELL_PLUGIN_EXPORT void tw_set_probe(TProbe Probe)
{
    gProbe = Probe;
}

TIDEWELL_PLUGIN_EXPORT void get_plugin_info(TPluginInfo *Info)
{
    // The strings are literals, so the pointers handed to the host stay good only while the
    // library is loaded.
    Info->AbiVersion = TIDEWELL_PLUGIN_ABI_VERSION;
    Info->PluginName = "Database Summary";
    Info->Description = "Lists the registered databases and how many tables each has";
    Info->MenuCaption = "Database &Summary";
}

// Splits the object name at its colons and runs the scenario named by the first part.
// "insert:t:commit" gives insert, t and commit, which fills table t and keeps the rows.
TIDEWELL_PLUGIN_EXPORT void plugin_execute(const TPluginContext *Context, const TPluginProcs *Procs)
{
    const THost host{Procs};
    if (!gProbe) {
        summary(host);
        return;
    }
    // A null object name is treated as an empty one, because a std::string must not be built from
    // null.
    const std::string scenario = Context->ObjectName ? Context->ObjectName : "";
    const int32_t db = Context->DBIndex;
    // "what:table:mode"
    std::vector<std::string> parts{""};
    for (const char c : scenario) {
        if (c == ':')
            parts.emplace_back();
        else
            parts.back() += c;
    }
    // A part that is not there reads as empty, so "insert:t" takes the rollback path.
    const auto arg = [&](size_t Part) { return Part < parts.size() ? parts[Part] : std::string(); };
    const std::string what = arg(0);
    if (what == "names")
        names(host, db);
    else if (what == "connect")
        report("connect", num(host.connect(db)));
    else if (what == "tables")
        tables(host, db);
    else if (what == "fields")
        fields(host, db, arg(1));
    else if (what == "insert")
        insert(host, db, arg(1), arg(2) == "commit");
    else if (what == "refused")
        refused(host, db, arg(1));
    // Sent for an unknown scenario too, so "done" with no other key means that the name matched
    // nothing.
    report("done", what);
}

// This plugin has no options, so the entry point is exported with an empty body.
TIDEWELL_PLUGIN_EXPORT void plugin_options_execute(const TPluginProcs *)
{
}

} // extern "C"
