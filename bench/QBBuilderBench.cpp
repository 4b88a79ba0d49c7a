// The query builder control building its picture from a 1 MB statement over 60 tables of 50
// columns (59 joins), beside the parse alone, in one run:
//   parse    the parser's SetSQL + GetSQL of the statement;
//   build    the control's SetSQL until every box and link exists (the columns are in memory
//            first, so no server time counts);
//   paint    the work area painted offscreen, one viewport page at a time over all boxes;
//   move     the box with most links moved by 100 one-pixel steps, each step painted.
// Goals: build + paint at most 3 times parse; a move step under 16 ms.
//   qb_builder_bench [--runs N] [--size-kb K]

#include "bench/QBStatement.h"
#include "visual/querybuilder/QBWorkArea.h"
#include "visual/querybuilder/QueryBuilder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cstdio>

namespace {

double Median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v.at(v.size() / 2);
}

double Ms(const QElapsedTimer &Clock)
{
    return Clock.nsecsElapsed() / 1e6;
}

// Paints every viewport page of the boxes' extent; answers the number of pages.
int PaintAll(TQBWorkArea *Area, QImage &Image)
{
    QRect extent;
    for (const TQBTable *t : Area->Tables())
        extent |= t->BoundsRect();
    const QSize page = Area->viewport()->size();
    int pages = 0;
    for (int y = extent.top(); y <= extent.bottom(); y += page.height())
        for (int x = extent.left(); x <= extent.right(); x += page.width()) {
            Area->horizontalScrollBar()->setValue(x);
            Area->verticalScrollBar()->setValue(y);
            QPainter p(&Image);
            Area->PaintTo(p, QRegion(Image.rect()));
            ++pages;
        }
    return pages;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int runs = 3;
    qint64 sizeKb = 1024;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--runs"))
            runs = qMax(1, args.at(++i).toInt());
        else if (args.at(i) == QLatin1String("--size-kb"))
            sizeKb = qMax<qint64>(1, args.at(++i).toLongLong());
    }
    const QString sql = bench::Statement(sizeKb * 1024);

    QHash<QString, TQBColumns> columns;
    for (int t = 0; t < 60; ++t) {
        TQBColumns list;
        for (int c = 0; c < 50; ++c)
            list.append({QStringLiteral("c%1").arg(c, 2, 10, QLatin1Char('0')), DbFieldType::Integer, 2, QVariant(), true});
        columns.insert(bench::Table(t), list);
    }

    QList<double> parse, build, paint, steps;
    int boxes = 0, links = 0, pages = 0;
    for (int r = 0; r < runs; ++r) {
        qint64 written = 0;
        parse << bench::ParseAndWriteMs(sql, &written);
        if (written == 0)
            return 1;

        TMySQLQueryBuilder b;
        b.OnGetTableFields = [&columns](const QString &Table, std::optional<TQBColumns> &DataSet,
                                        std::optional<TQBColumns> &) {
            if (columns.contains(Table))
                DataSet = columns.value(Table);
        };
        b.Loaded();
        b.resize(1280, 900);
        b.show();
        QApplication::processEvents();
        TQBWorkArea *area = b.WorkArea();

        QElapsedTimer clock;
        clock.start();
        b.SetSQL(sql);
        build << Ms(clock);
        boxes = int(area->Tables().size());
        links = int(area->Links().size());
        if (boxes != 60 || links != 59) {
            std::fprintf(stderr, "qb_builder_bench: %d boxes and %d links, not 60 and 59\n", boxes, links);
            return 1;
        }

        QImage image(area->viewport()->size(), QImage::Format_RGB32);
        clock.restart();
        pages = PaintAll(area, image);
        paint << Ms(clock);

        // The box with most links, in view, moved pixel by pixel; each step's repaint is flushed.
        TQBTable *most = nullptr;
        int mostLinks = -1;
        for (TQBTable *t : area->Tables()) {
            int n = 0;
            for (const TQBLink *l : area->Links())
                n += l->Join()->Table1() == t || l->Join()->Table2() == t;
            if (n > mostLinks) {
                most = t;
                mostLinks = n;
            }
        }
        area->horizontalScrollBar()->setValue(qMax(0, most->Left() - 200));
        area->verticalScrollBar()->setValue(qMax(0, most->Top() - 100));
        QApplication::processEvents();
        for (int i = 0; i < 100; ++i) {
            clock.restart();
            most->Move(1, 0);
            QApplication::processEvents();
            steps << Ms(clock);
        }
    }
    const double p = Median(parse), bu = Median(build), pa = Median(paint);
    std::sort(steps.begin(), steps.end());
    std::printf("statement: %lld KB, %d boxes, %d links; %d pages painted\n", qlonglong(sql.size() / 1024), boxes, links,
                pages);
    std::printf("parse (SetSQL + GetSQL):   %8.1f ms\n", p);
    std::printf("build (control SetSQL):    %8.1f ms\n", bu);
    std::printf("paint (all pages):         %8.1f ms\n", pa);
    std::printf("(build + paint) / parse:   %8.2f  (goal <= 3)\n", (bu + pa) / p);
    std::printf("move step: median %.2f ms, 95th %.2f ms, max %.2f ms  (goal < 16 ms)\n", Median(steps),
                steps.at(int(steps.size() * 95 / 100)), steps.last());
    return 0;
}
