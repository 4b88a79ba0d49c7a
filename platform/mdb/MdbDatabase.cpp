#ifdef TIDEWELL_HAVE_MDB
// The library's headers come first: they pull in GLib, whose names Qt's keywords must not touch.
// Their headers declare C linkage around their own includes: what they include in C++ mode must
// already be there.
#include <glib.h>
#include <iconv.h>
#include <mdbsql.h>
#include <clocale>
#include <cstdio>
#include <locale.h>
#include <unistd.h>
#endif

#include "platform/mdb/MdbDatabase.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <vector>

namespace {
const char *const sNotAccessDatabase = "File %1 is not an Access database";
const char *const sCannotOpenFile = "File %1 cannot be opened: %2";
const char *const sCannotReadDatabase = "File %1 cannot be read as an Access database: %2";
const char *const sQueryFailed = "Access query failed: %1";
const char *const sEmptyStatement = "the statement is empty";
const char *const sOnlySelect = "only SELECT statements can be run";
const char *const sBadTableName = "Table name %1 is not valid: Access names cannot hold \"]\"";
const char *const sValueTooLong = "Field %1 holds a value longer than %2 bytes";
const char *const sNotBuilt = "This build of Tidewell cannot read Access databases (the mdbtools libraries were missing)";
const char *const sNotOpen = "The Access query is not open";
} // namespace

QString MdbTableQuery(const QString &TableName)
{
    if (TableName.contains(QLatin1Char(']')))
        throw EMdbError(QString::fromUtf8(sBadTableName).arg(TableName));
    return QStringLiteral("select * from [%1]").arg(TableName);
}

void MdbCheckFile(const QString &FileName)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EMdbError(QString::fromUtf8(sCannotOpenFile).arg(FileName, file.errorString()));
    // Page 0 begins with 00 01 00 00 and the format's name: Jet for ".mdb", ACE for ".accdb".
    const QByteArray head = file.read(20);
    const bool isAccess = head.size() == 20 && head.startsWith(QByteArray("\x00\x01\x00\x00", 4)) &&
                          (head.mid(4) == QByteArray("Standard Jet DB\0", 16) ||
                           head.mid(4) == QByteArray("Standard ACE DB\0", 16));
    if (!isAccess)
        throw EMdbError(QString::fromUtf8(sNotAccessDatabase).arg(FileName));
}

#ifndef TIDEWELL_HAVE_MDB

bool MdbAvailable()
{
    return false;
}

QStringList MdbTableNames(const QString &)
{
    throw EMdbError(QString::fromUtf8(sNotBuilt));
}

struct TMdbQuery::Data {
};

TMdbQuery::TMdbQuery() = default;
TMdbQuery::~TMdbQuery() = default;
void TMdbQuery::Open(const QString &, const QString &)
{
    throw EMdbError(QString::fromUtf8(sNotBuilt));
}
void TMdbQuery::Close() {}
bool TMdbQuery::Active() const
{
    return false;
}
bool TMdbQuery::Eof() const
{
    return true;
}
void TMdbQuery::Next()
{
    throw EMdbError(QString::fromUtf8(sNotOpen));
}
int TMdbQuery::FieldCount() const
{
    return 0;
}
QString TMdbQuery::FieldName(int) const
{
    return QString();
}
int TMdbQuery::FieldIndex(const QString &) const
{
    return -1;
}
TMdbFieldKind TMdbQuery::FieldKind(int) const
{
    return TMdbFieldKind::Other;
}
QString TMdbQuery::AsString(int) const
{
    return QString();
}
TDateTime TMdbQuery::AsDateTime(int) const
{
    return 0;
}
bool TMdbQuery::IsNull(int) const
{
    return true;
}

#else

namespace {
const char kTrue[] = "True";
const char kFalse[] = "False";
// Text and memo values go into buffers of this size; a memo is read into the larger one.
constexpr size_t kBindSize = 16384;
constexpr size_t kMemoBindSize = size_t(1) << 20;

// The library formats numbers with printf: in the C locale they keep "." whatever the user's.
class CLocaleScope
{
public:
    CLocaleScope()
    {
        static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
        m_previous = uselocale(c);
    }
    ~CLocaleScope() { uselocale(m_previous); }
    CLocaleScope(const CLocaleScope &) = delete;
    CLocaleScope &operator=(const CLocaleScope &) = delete;

private:
    locale_t m_previous;
};

// The library reports why a file or a statement failed only on standard error; while it works,
// standard error goes to a temporary file, whose lines become the message.
class ErrorCapture
{
public:
    ErrorCapture()
    {
        std::fflush(stderr);
        m_file = std::tmpfile();
        if (!m_file)
            return;
        m_saved = dup(STDERR_FILENO);
        if (m_saved < 0 || dup2(fileno(m_file), STDERR_FILENO) < 0) {
            if (m_saved >= 0)
                close(m_saved);
            m_saved = -1;
        }
    }
    ~ErrorCapture() { Finish(); }
    ErrorCapture(const ErrorCapture &) = delete;
    ErrorCapture &operator=(const ErrorCapture &) = delete;

    // The lines written meanwhile; standard error is itself again.
    QStringList Finish()
    {
        QStringList lines;
        if (m_saved >= 0) {
            std::fflush(stderr);
            dup2(m_saved, STDERR_FILENO);
            close(m_saved);
            m_saved = -1;
        }
        if (m_file) {
            std::rewind(m_file);
            QByteArray text;
            char buffer[4096];
            size_t n;
            while (text.size() < 65536 && (n = std::fread(buffer, 1, sizeof buffer, m_file)) > 0)
                text.append(buffer, qsizetype(n));
            std::fclose(m_file);
            m_file = nullptr;
            for (const QString &line : QString::fromUtf8(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
                if (!line.trimmed().isEmpty())
                    lines << line.trimmed();
        }
        return lines;
    }

private:
    FILE *m_file = nullptr;
    int m_saved = -1;
};

// The library's reasons without its closing summaries, which repeat the whole statement.
QString Reason(const QStringList &lines, const char *fallback)
{
    static const QRegularExpression summary(
        QStringLiteral("^(Got no result for '|Could not parse '|Error at Line )"));
    QStringList reasons;
    for (const QString &line : lines)
        if (!summary.match(line).hasMatch() && !reasons.contains(line))
            reasons << line;
    if (reasons.isEmpty())
        return QString::fromUtf8(fallback);
    return reasons.join(QStringLiteral("; "));
}

QByteArray NativePath(const QString &FileName)
{
    // An absolute path: the library searches other folders for relative names.
    return QFile::encodeName(QFileInfo(FileName).absoluteFilePath());
}

MdbHandle *OpenHandle(const QString &FileName)
{
    MdbCheckFile(FileName);
    ErrorCapture capture;
    MdbHandle *mdb = mdb_open(NativePath(FileName).constData(), MDB_NOFLAGS);
    const QStringList lines = capture.Finish();
    if (!mdb)
        throw EMdbError(QString::fromUtf8(sCannotReadDatabase).arg(FileName, Reason(lines, "unknown format")));
    return mdb;
}

TMdbFieldKind KindOf(int type)
{
    switch (type) {
    case MDB_TEXT:
    case MDB_REPID:
        return TMdbFieldKind::Text;
    case MDB_BYTE:
    case MDB_INT:
    case MDB_LONGINT:
    case MDB_COMPLEX:
    case MDB_MONEY:
    case MDB_FLOAT:
    case MDB_DOUBLE:
    case MDB_NUMERIC:
        return TMdbFieldKind::Number;
    case MDB_BOOL:
        return TMdbFieldKind::Boolean;
    case MDB_DATETIME:
        return TMdbFieldKind::DateTime;
    case MDB_MEMO:
        return TMdbFieldKind::Memo;
    case MDB_OLE:
        return TMdbFieldKind::Ole;
    case MDB_BINARY:
        return TMdbFieldKind::Binary;
    default:
        return TMdbFieldKind::Other;
    }
}
} // namespace

bool MdbAvailable()
{
    return true;
}

QStringList MdbTableNames(const QString &FileName)
{
    MdbHandle *mdb = OpenHandle(FileName);
    QStringList names;
    ErrorCapture capture;
    // A catalog that cannot be read (a cut file, a page beyond its end) is a damaged file, not
    // one without tables: a readable one lists at least its own table, MSysObjects.
    const bool read = mdb_read_catalog(mdb, MDB_TABLE) != nullptr && mdb->num_catalog > 0;
    if (read) {
        for (unsigned i = 0; i < mdb->num_catalog; ++i) {
            auto *entry = static_cast<MdbCatalogEntry *>(g_ptr_array_index(mdb->catalog, i));
            if (entry->object_type == MDB_TABLE && mdb_is_user_table(entry))
                names << QString::fromUtf8(entry->object_name);
        }
    }
    mdb_close(mdb);
    const QStringList lines = capture.Finish();
    if (!read)
        throw EMdbError(QString::fromUtf8(sCannotReadDatabase).arg(FileName, Reason(lines, "its catalog cannot be read")));
    return names;
}

struct TMdbQuery::Data {
    struct Field {
        QString Name;
        MdbColumn *Column = nullptr;
        TMdbFieldKind Kind = TMdbFieldKind::Other;
        std::vector<char> Buffer;
        int Length = 0;
        bool Null = true;
        TDateTime Date = 0;
        QByteArray Ole;
    };
    MdbSQL *Sql = nullptr;
    std::vector<Field> Fields;
    size_t BindSize = kBindSize;
    bool Eof = true;

    void Fetch();
};

TMdbQuery::TMdbQuery() : d(std::make_unique<Data>()) {}

TMdbQuery::~TMdbQuery()
{
    Close();
}

void TMdbQuery::Open(const QString &FileName, const QString &SQL)
{
    Close();
    const QString statement = SQL.trimmed();
    if (statement.isEmpty())
        throw EMdbError(QString::fromUtf8(sQueryFailed).arg(QString::fromUtf8(sEmptyStatement)));
    // The library also takes "connect to", "disconnect" and listings; "connect to" expands the
    // file name like a shell would. A query here only reads.
    static const QRegularExpression select(QStringLiteral("^select\\b"),
                                           QRegularExpression::CaseInsensitiveOption);
    if (!select.match(statement).hasMatch())
        throw EMdbError(QString::fromUtf8(sQueryFailed).arg(QString::fromUtf8(sOnlySelect)));

    MdbHandle *mdb = OpenHandle(FileName);
    // The library's own open expands the name as a shell word; the handle is set directly.
    d->Sql = mdb_sql_init();
    d->Sql->mdb = mdb;
    mdb->boolean_true_value = kTrue;
    mdb->boolean_false_value = kFalse;

    const QByteArray text = statement.toUtf8();
    QStringList lines;
    MdbSQL *result;
    {
        CLocaleScope c;
        ErrorCapture capture;
        result = mdb_sql_run_query(d->Sql, text.constData());
        lines = capture.Finish();
    }
    if (!result || !d->Sql->cur_table) {
        const QString reason = Reason(lines, mdb_sql_has_error(d->Sql) ? mdb_sql_last_error(d->Sql) : "refused");
        Close();
        throw EMdbError(QString::fromUtf8(sQueryFailed).arg(reason));
    }

    MdbTableDef *table = d->Sql->cur_table;
    bool memo = false;
    d->Fields.resize(d->Sql->num_columns);
    for (unsigned i = 0; i < d->Sql->num_columns; ++i) {
        auto *sqlColumn = static_cast<MdbSQLColumn *>(g_ptr_array_index(d->Sql->columns, i));
        Data::Field &field = d->Fields[i];
        field.Name = QString::fromUtf8(sqlColumn->name);
        for (unsigned j = 0; j < table->num_cols && !field.Column; ++j) {
            auto *column = static_cast<MdbColumn *>(g_ptr_array_index(table->columns, j));
            if (g_ascii_strcasecmp(column->name, sqlColumn->name) == 0)
                field.Column = column;
        }
        field.Kind = field.Column ? KindOf(field.Column->col_type) : TMdbFieldKind::Other;
        memo = memo || field.Kind == TMdbFieldKind::Memo;
    }
    // The values go into buffers of our own, large enough for the size the library is told.
    d->BindSize = memo ? kMemoBindSize : kBindSize;
    for (Data::Field &field : d->Fields) {
        field.Buffer.assign(d->BindSize, '\0');
        if (field.Column) {
            field.Column->bind_ptr = field.Buffer.data();
            field.Column->len_ptr = &field.Length;
        }
    }
    mdb_set_bind_size(mdb, d->BindSize);
    try {
        d->Fetch();
    } catch (...) {
        Close();
        throw;
    }
}

void TMdbQuery::Data::Fetch()
{
    {
        CLocaleScope c;
        for (Field &field : Fields) {
            field.Length = 0;
            field.Buffer[0] = '\0';
        }
        Eof = !mdb_sql_fetch_row(Sql, Sql->cur_table);
    }
    for (Field &field : Fields) {
        field.Null = true;
        field.Date = 0;
        field.Ole.clear();
        MdbColumn *column = field.Column;
        if (Eof || !column)
            continue;
        field.Null = field.Kind != TMdbFieldKind::Boolean && column->cur_value_len <= 0;
        if (field.Null)
            continue;
        if (field.Kind == TMdbFieldKind::DateTime && column->cur_value_len >= 8) {
            // The stored value itself: the library's text loses dates before 1900.
            field.Date = mdb_get_double(Sql->mdb->pg_buf, column->cur_value_start);
        } else if (field.Kind == TMdbFieldKind::Ole) {
            size_t size = 0;
            void *bytes = mdb_ole_read_full(Sql->mdb, column, &size);
            field.Ole = QByteArray(static_cast<const char *>(bytes), qsizetype(size));
            g_free(bytes);
        } else if (field.Kind == TMdbFieldKind::Memo && size_t(field.Length) + 1 >= BindSize) {
            // A cut value must not pass for the whole one.
            throw EMdbError(QString::fromUtf8(sValueTooLong).arg(field.Name).arg(BindSize - 1));
        }
    }
}

void TMdbQuery::Close()
{
    if (d->Sql) {
        // Our buffers go with the fields: the library must not write to them any more.
        if (d->Sql->cur_table)
            for (Data::Field &field : d->Fields)
                if (field.Column) {
                    field.Column->bind_ptr = nullptr;
                    field.Column->len_ptr = nullptr;
                }
        ErrorCapture capture;
        // Frees the statement's state, closes the file and frees the object itself.
        mdb_sql_exit(d->Sql);
        d->Sql = nullptr;
    }
    d->Fields.clear();
    d->Eof = true;
}

bool TMdbQuery::Active() const
{
    return d->Sql != nullptr;
}

bool TMdbQuery::Eof() const
{
    return d->Eof;
}

void TMdbQuery::Next()
{
    if (!d->Sql)
        throw EMdbError(QString::fromUtf8(sNotOpen));
    if (!d->Eof)
        d->Fetch();
}

int TMdbQuery::FieldCount() const
{
    return int(d->Fields.size());
}

QString TMdbQuery::FieldName(int Index) const
{
    return d->Fields.at(size_t(Index)).Name;
}

int TMdbQuery::FieldIndex(const QString &Name) const
{
    for (size_t i = 0; i < d->Fields.size(); ++i)
        if (d->Fields[i].Name.compare(Name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

TMdbFieldKind TMdbQuery::FieldKind(int Index) const
{
    return d->Fields.at(size_t(Index)).Kind;
}

QString TMdbQuery::AsString(int Index) const
{
    const Data::Field &field = d->Fields.at(size_t(Index));
    if (d->Eof || field.Null || field.Kind == TMdbFieldKind::DateTime)
        return QString();
    if (field.Kind == TMdbFieldKind::Ole)
        return QString::fromLatin1(field.Ole);
    return QString::fromUtf8(field.Buffer.data(), qsizetype(qstrnlen(field.Buffer.data(), uint(field.Buffer.size()))));
}

TDateTime TMdbQuery::AsDateTime(int Index) const
{
    return d->Fields.at(size_t(Index)).Date;
}

bool TMdbQuery::IsNull(int Index) const
{
    return d->Eof || d->Fields.at(size_t(Index)).Null;
}

#endif
