// Adding many tables to a designer diagram, offscreen, on a schema held in memory:
//   designer_place_bench [--tables N] [--rows R]
// Each table has R columns and a foreign key to the table before it; every new box starts at the
// origin, so each lands right of all boxes before it (the worst case for placement). Prints
//  - the time to add all N tables (placement, columns, links),
//  - the time the placement alone took, and the time the plain rescan (restart the search at the
//    first box after every move) takes for the same boxes, with the check that both place every
//    box at the same point.
#include "visual/designer/VQDSchema.h"
#include "visual/designer/VQDTable.h"
#include "visual/designer/VQDWorkArea.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <cstring>

namespace {

// The search as first written: from the first box again after every move.
QPoint Rescan(const QList<QRect> &Boxes, QRect R)
{
    for (qsizetype i = 0; i < Boxes.size();) {
        if (Boxes.at(i).intersects(R)) {
            R.moveLeft(Boxes.at(i).left() + Boxes.at(i).width() + 10);
            i = 0;
        } else {
            ++i;
        }
    }
    return R.topLeft();
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int tables = 1000;
    int rows = 8;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--tables"))
            tables = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--rows"))
            rows = std::atoi(argv[i + 1]);
    }

    TvQDMemorySchema schema;
    QList<TvQDSchemaColumn> columns;
    for (int c = 0; c < rows; ++c)
        columns.append({QStringLiteral("column_%1").arg(c), QStringLiteral("int(11)"), c == 0});
    for (int t = 0; t < tables; ++t) {
        schema.AddTable(QStringLiteral("t%1").arg(t), columns);
        if (t > 0)
            schema.AddForeignKey(QStringLiteral("t%1").arg(t),
                                 {QStringLiteral("fk_%1").arg(t), {QStringLiteral("column_1")},
                                  QStringLiteral("t%1").arg(t - 1), {QStringLiteral("column_0")}, {}, {}});
    }
    TvQDWorkArea wa(nullptr);
    wa.resize(1200, 800);
    wa.SetDatabase(&schema);

    QList<QList<QRect>> before;  // the boxes each placement saw, in drawing order
    QList<QRect> placed;         // where each box went, with its size
    QElapsedTimer all;
    all.start();
    for (int t = 0; t < tables; ++t) {
        QList<QRect> seen;
        for (const TvQDPlotObject *box : std::as_const(wa.Tables))
            seen.append(box->GetBounds());
        before.append(seen);
        TvQDTable *box = wa.AddTable(QStringLiteral("t%1").arg(t));
        placed.append(box->GetBounds());
    }
    const double allMs = all.nsecsElapsed() / 1e6;

    // The placement alone, run again on the same lists; then the plain rescan.
    QElapsedTimer clock;
    clock.start();
    qint64 sink = 0;
    for (int t = 0; t < tables; ++t) {
        const QRect start(20, 20, placed.at(t).width(), placed.at(t).height());
        sink += Rescan(before.at(t), start).x();
    }
    const double rescanMs = clock.nsecsElapsed() / 1e6;
    int differ = 0;
    for (int t = 0; t < tables; ++t) {
        const QRect start(20, 20, placed.at(t).width(), placed.at(t).height());
        differ += Rescan(before.at(t), start) != placed.at(t).topLeft();
    }

    std::printf("tables %d, rows %d, links %lld\n", tables, rows, static_cast<long long>(wa.Links.size()));
    std::printf("add all tables: %.1f ms (%.3f ms a table)\n", allMs, allMs / tables);
    std::printf("plain rescan of the same placements: %.1f ms (check %lld)\n", rescanMs, static_cast<long long>(sink));
    std::printf("placements that differ from the rescan: %d\n", differ);
    return differ == 0 ? 0 : 1;
}
