#include "model/MySQLUDFs.h"

#include "model/MySQLDatabase.h"
#include "model/MySQLLoading.h"
#include "platform/db/DbError.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbText.h"

namespace {

const QString kCRLF = QStringLiteral("\r\n");

// Refusals that mean "this account may not look there".
constexpr unsigned kDatabaseAccessDenied = 1044;
constexpr unsigned kTableAccessDenied = 1142;

// The row the query stands on.
TMyUDFRow ReadFunctionRow(const DbQuery &query)
{
    const auto text = [&query](const char *name) {
        const int i = query.FieldIndex(QString::fromLatin1(name));
        return i < 0 || query.IsNull(i) ? QString() : query.AsString(i);
    };
    return {text("name"), text("dl"), text("type"), text("ret")};
}

// Whether the server has mysql.func where this session can see it. An account without rights on
// the database mysql sees no functions: that is no error.
bool HasFunctionTable(DbSession &session)
{
    DbQuery query(&session);
    try {
        query.Open(QStringLiteral("SHOW TABLES FROM mysql LIKE 'func';"));
    } catch (const EDatabaseError &e) {
        if (e.ErrorCode() == kDatabaseAccessDenied || e.ErrorCode() == kTableAccessDenied)
            return false;
        throw;
    }
    return query.RowCount() == 1;
}

} // namespace

// ---- TMyUDF ----

TMyDatabase *TMyUDF::MyDatabase() const
{
    return dynamic_cast<TMyDatabase *>(GetDatabase());
}

void TMyUDF::Assign(const TPersistent *source)
{
    if (const auto *other = dynamic_cast<const TMyUDF *>(source)) {
        m_aggregate = other->m_aggregate;
        m_returns = other->m_returns;
    }
    TMetaUDF::Assign(source);
}

QString TMyUDF::GetReturnsText() const
{
    switch (m_returns) {
    case myrtString:
        return QStringLiteral("STRING");
    case myrtReal:
        return QStringLiteral("REAL");
    case myrtInteger:
        return QStringLiteral("INTEGER");
    case myrtDecimal:
        return QStringLiteral("DECIMAL");
    }
    return QString();
}

QString TMyUDF::CreateStatement(const TMyDatabase *db) const
{
    // The library is a value: escaped, in single quotes (double quotes are names under ANSI_QUOTES).
    return QStringLiteral("CREATE %1FUNCTION %2 RETURNS %3 SONAME %4;")
        .arg(m_aggregate ? QStringLiteral("AGGREGATE ") : QString(), QuoteName(m_name, db), GetReturnsText(),
             DbQuoteString(m_libName, db ? &db->Transaction() : nullptr));
}

QString TMyUDF::DropStatement(const QString &name, const TMyDatabase *db) const
{
    return QStringLiteral("DROP FUNCTION %1;").arg(QuoteName(name, db));
}

QString TMyUDF::GetCreateSQL() const
{
    return CreateStatement(MyDatabase());
}

QString TMyUDF::GetAlterSQL() const
{
    if (!HasModifyList())
        return QString();
    const TMyDatabase *db = MyDatabase();
    const TModifyList &log = ModifyList();
    // Each drop names the function as the server has it at that point of the script: before the
    // first rename the name that rename replaced, after any re-creation the current name.
    QString onServer = m_name;
    if (const int rename = log.IndexOfKind(mkRenamed); rename >= 0)
        onServer = log.Items(rename).Text;
    QStringList out;
    for (int i = 0; i < log.Count(); ++i) {
        switch (log.Items(i).Kind) {
        case mkCreated:
            out << CreateStatement(db);
            onServer = m_name;
            break;
        case mkDropped:
            out << DropStatement(m_name, db);
            break;
        case mkRenamed:
        case mkChanged:
            out << DropStatement(onServer, db) + kCRLF + CreateStatement(db);
            onServer = m_name;
            break;
        default:
            out << QString();
            break;
        }
    }
    return out.join(kCRLF);
}

void TMyUDF::Apply()
{
    const bool creates = HasModifyList() && !ModifyList().HasKind(mkDropped)
                         && (ModifyList().HasKind(mkCreated) || ModifyList().HasKind(mkRenamed)
                             || ModifyList().HasKind(mkChanged));
    RunAlterScript(MyDatabase(), GetAlterSQL());
    TMetaUDF::Apply();
    if (creates)
        forgetNamesakes();
}

void TMyUDF::forgetNamesakes()
{
    TMetaCollection *list = MetaCollection();
    // The server compares function names without regard to letter case.
    for (int i = list ? list->Count() - 1 : -1; i >= 0; --i)
        if (list->Items(i) != this && list->Items(i)->GetName().compare(m_name, Qt::CaseInsensitive) == 0)
            list->DeleteItem(i, false);
}

void TMyUDF::Refresh()
{
    TMetaUDF::Refresh();
    // A refused CREATE (or a change whose DROP ran and whose CREATE did not) leaves no function on
    // the server: the object must not pose as one the server has, so it is again one to create.
    if (InState(osReverting) && m_listing == Listing::Missing)
        ModifyList().Add(mkCreated, QString());
}

void TMyUDF::ReadRow(const TMyUDFRow &row)
{
    SetLibName(row.Library);
    SetAggregate(row.Type == QLatin1String("aggregate"));
    bool ok = false;
    const int ret = row.Ret.trimmed().toInt(&ok);
    SetReturns(ok ? TMyUDFResType(quint8(ret)) : myrtString);
}

void TMyUDF::DoLoad()
{
    TMyDatabase *db = MyDatabase();
    if (!db)
        return;
    m_listing = Listing::Unknown;
    {
        const TMyLoadScope scope(*db);
        if (HasFunctionTable(scope.Session())) {
            DbQuery query(&scope.Session());
            query.Open(QStringLiteral("SELECT * FROM mysql.func WHERE name = %1;")
                           .arg(DbQuoteString(m_name, &scope.Session())));
            if (query.RowCount() == 1) {
                ReadRow(ReadFunctionRow(query));
                m_listing = Listing::Listed;
            } else {
                m_listing = Listing::Missing;
            }
        }
    }
    TMetaUDF::DoLoad();
}

// ---- TMyUDFs ----

TMyDatabase *TMyUDFs::MyDatabase() const
{
    return dynamic_cast<TMyDatabase *>(GetDatabase());
}

void TMyUDFs::LoadUDFs(bool namesOnly)
{
    TMyDatabase *db = MyDatabase();
    if (!db || !db->GetConnected())
        return;
    QList<TMyUDFRow> rows;
    {
        const TMyLoadScope scope(*db);
        if (!HasFunctionTable(scope.Session()))
            return;
        DbQuery query(&scope.Session());
        for (query.Open(QStringLiteral("SELECT * FROM mysql.func;")); !query.Eof(); query.Next())
            rows << ReadFunctionRow(query);
    }
    QStringList names;
    for (const TMyUDFRow &row : rows)
        names << row.Name;
    MergeListing<TMyUDF>(*this, names, [&](TMyUDF *udf, int p) {
        if (!namesOnly || (db->Cached && !udf->Loaded()))
            udf->ReadRow(rows.at(p));
    });
}
