#pragma once

#include <mysql.h>

#include <QString>
#include <QStringList>

namespace tidewell::test {

// Every row of a statement as its values joined by '|' (NULL as \N); ok is false with the server's
// message as the only row.
inline QStringList ServerRows(MYSQL *handle, const QString &sql, bool &ok)
{
    const QByteArray q = sql.toUtf8();
    ok = mysql_real_query(handle, q.constData(), q.size()) == 0;
    if (!ok)
        return {QString::fromUtf8(mysql_error(handle))};
    MYSQL_RES *result = mysql_store_result(handle);
    QStringList rows;
    if (!result)
        return rows;
    const unsigned n = mysql_num_fields(result);
    while (MYSQL_ROW row = mysql_fetch_row(result)) {
        const unsigned long *lengths = mysql_fetch_lengths(result);
        QStringList values;
        for (unsigned i = 0; i < n; ++i)
            values << (row[i] ? QString::fromUtf8(row[i], qsizetype(lengths[i])) : QStringLiteral("\\N"));
        rows << values.join(QLatin1Char('|'));
    }
    mysql_free_result(result);
    return rows;
}

} // namespace tidewell::test
