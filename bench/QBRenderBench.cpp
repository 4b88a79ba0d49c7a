// The query model built and rendered at three sizes: the time per byte of statement text should stay
// flat as the statement grows (finders, places and join walks answer from indexes).
//   qb_render_bench [RUNS [SIZE...]]   (sizes 1, 10 and 100 by default)
// Each size s has 20 s tables of 12 columns (10 selected, one COUNT), a chain of joins with a second
// condition on each, a WHERE of 200 s conditions in nested groups and an ORDER BY of 10 lines; the
// median over RUNS of building the model and of GetSQL is printed in ns per byte of text.

#include "visual/querybuilder/QBMySQLParser.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
void Build(TQBMySelectParser &p, int size)
{
    const int tables = 20 * size;
    p.TableDefs()->BeginUpdate();
    for (int t = 0; t < tables; ++t) {
        TQBTableDef *table = p.TableDefs()->Add();
        table->SetTableName(QStringLiteral("table_%1").arg(t));
        table->SetAlias(QStringLiteral("t%1").arg(t));
        for (int c = 0; c < 10; ++c) {
            TQBFieldDef *f = table->FieldDefs()->Add();
            f->SetName(QStringLiteral("column_%1").arg(c));
            f->SetKind(qfkField);
        }
        TQBFieldDef *count = table->FieldDefs()->Add();
        count->SetName(QStringLiteral("COUNT"));
        count->SetKind(qfkFunction);
        TQBFunctionDef *arg = count->Args()->Add();
        arg->SetName(QStringLiteral("id"));
        arg->SetKind(qfkField);
        count->SetAlias(QStringLiteral("n%1").arg(t));
        if (t > 0) {
            TQBTableDef *previous = p.TableDefs()->FindByAlias(QStringLiteral("t%1").arg(t - 1));
            for (const char *field : {"id", "column_1"}) {
                TQBJoinDef *j = previous->JoinDefs()->Add();
                j->SetSourceField(QString::fromLatin1(field));
                j->SetTargetTable(table->Alias());
                j->SetTargetField(QString::fromLatin1(field));
                j->SetJoinType(quint8(t % 3));
            }
        }
    }
    p.TableDefs()->EndUpdate();
    TQBCriterions *where = p.WhereItems();
    where->SetGroupKind(qgkAny);
    for (int g = 0; g < 20 * size; ++g) {
        TQBCriterions *group = where->Add()->SubCriteria();
        group->SetGroupKind(g % 2 ? qgkAll : qgkNotAll);
        for (int c = 0; c < 10; ++c) {
            TQBCriterion *cond = group->Add();
            cond->Expression()->SetName(QStringLiteral("t%1.column_%2").arg(g % (20 * size)).arg(c));
            cond->Expression()->SetKind(qfkExpression);
            cond->SetOperator(c % 2 ? QStringLiteral("LIKE") : QStringLiteral("BETWEEN"));
            for (int v = 0; v < (c % 2 ? 1 : 2); ++v) {
                TQBFunctionDef *value = cond->Values()->Add();
                value->SetName(QStringLiteral("it's %1").arg(v));
                value->SetKind(qfkString);
            }
        }
    }
    for (int i = 0; i < 10; ++i)
        p.OrderByItems()->AddItem(QStringLiteral("t%1.column_%2").arg(i).arg(i), i % 2);
    p.MySQLOptions()->SetLimit(100, 10);
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    std::vector<int> sizes;
    for (int i = 2; i < argc; ++i)
        sizes.push_back(std::max(1, atoi(argv[i])));
    if (sizes.empty())
        sizes = {1, 10, 100};
    std::printf("%6s %10s %14s %14s\n", "size", "bytes", "build ns/B", "render ns/B");
    double first = 0, last = 0;
    for (int size : sizes) {
        std::vector<double> build, render;
        qsizetype bytes = 0;
        for (int r = 0; r < runs; ++r) {
            TQBMySelectParser p;
            QElapsedTimer timer;
            timer.start();
            Build(p, size);
            const double built = double(timer.nsecsElapsed());
            timer.restart();
            const QString sql = p.GetSQL();
            const double rendered = double(timer.nsecsElapsed());
            bytes = sql.toUtf8().size();
            build.push_back(built / double(bytes));
            render.push_back(rendered / double(bytes));
        }
        const double r = Median(render);
        std::printf("%6d %10lld %14.1f %14.1f\n", size, static_cast<long long>(bytes), Median(build), r);
        if (size == sizes.front())
            first = r;
        last = r;
    }
    std::printf("render time per byte, largest over smallest: %.2f\n", last / first);
    return 0;
}
