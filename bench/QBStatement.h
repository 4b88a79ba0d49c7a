#pragma once

// The query builder benchmarks' statement: 60 tables of 50 columns (t00.c00 ... t59.c49), every
// column selected, the tables joined in a chain of 59 joins and the WHERE filled with nested AND/OR
// groups up to a size.

#include "visual/querybuilder/QBMySQLParser.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

namespace bench {

inline QString Table(int t)
{
    return QStringLiteral("t%1").arg(t, 2, 10, QLatin1Char('0'));
}

inline QString Column(int t, int c)
{
    return Table(t) + QStringLiteral(".c%1").arg(c, 2, 10, QLatin1Char('0'));
}

// The statement of about Bytes characters over 60 tables of 50 columns.
inline QString Statement(qint64 Bytes)
{
    QStringList columns;
    for (int t = 0; t < 60; ++t)
        for (int c = 0; c < 50; ++c)
            columns << Column(t, c);
    QString sql = QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) + QStringLiteral("\nFROM t00");
    for (int t = 1; t < 60; ++t)
        sql += QStringLiteral("\n  JOIN %1 ON %2 = %3").arg(Table(t), Column(t, 0), Column(t - 1, 0));
    sql += QStringLiteral("\nWHERE ");
    for (int g = 0; sql.size() < Bytes; ++g) {
        const int t = g % 60, c = g % 50;
        if (g > 0)
            sql += g % 3 ? QStringLiteral("\n  OR ") : QStringLiteral("\n  AND ");
        sql += QStringLiteral("(%1 = %2 AND (%3 > %4 OR NOT %5 < %6))")
                   .arg(Column(t, c))
                   .arg(g)
                   .arg(Column((t + 1) % 60, (c + 1) % 50))
                   .arg(g % 97)
                   .arg(Column((t + 2) % 60, (c + 2) % 50))
                   .arg(g % 89);
    }
    return sql;
}

// One read of Sql into the parser's model and one write of it (SetSQL and GetSQL), in ms; Written
// gets the length of the text written.
inline double ParseAndWriteMs(const QString &Sql, qint64 *Written)
{
    TQBMySelectParser p;
    QElapsedTimer clock;
    clock.start();
    p.SetSQL(Sql);
    const QString out = p.GetSQL();
    const double ms = clock.nsecsElapsed() / 1e6;
    *Written = out.size();
    return ms;
}

} // namespace bench
