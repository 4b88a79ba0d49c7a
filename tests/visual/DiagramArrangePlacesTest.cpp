// Automatic arrangement of whole databases: the places of every box for a few generated schemas
// (the benchmark's 500 tables with 1,000 keys among them) against the places recorded in
// tests/visual/data/. The files were written by the engine before its passes were made faster,
// so a change of speed that moved a single box shows here.
//
// TIDEWELL_WRITE_ARRANGE_PLACES=1 writes the files anew from the engine as it stands (and skips
// the comparison): only for a change that is meant to move boxes.
#include "TestSourceDir.h"

#include "visual/designer/VQDArrange.h"

#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

namespace {

struct PlacedBox : IvArrBox {
    int l = 0, t = 0, w = 0, h = 0;
    PlacedBox(int W, int H) : w(W), h(H) {}
    int Left() const override { return l; }
    int Top() const override { return t; }
    int Width() const override { return w; }
    int Height() const override { return h; }
    void SetLeft(int X) override { l = X; }
    void SetTop(int Y) override { t = Y; }
};

struct Schema {
    const char *file;
    int tables;
    int keys;
    unsigned seed;
};

// The benchmark's schema: keys between random tables of the first 90 % (never a table to
// itself), the last 10 % without keys; a box is as high as its columns (three, and one per key)
// and of a few widths. The boxes are listed as the diagram lists them: the last added first.
struct Diagram {
    std::vector<std::unique_ptr<PlacedBox>> boxes;
    QList<TvArrLink> links;
    explicit Diagram(const Schema &S)
    {
        std::mt19937 rng(S.seed);
        const int linked = std::max(2, S.tables * 9 / 10);
        std::vector<std::vector<int>> refs(size_t(S.tables));
        for (int k = 0; k < S.keys; ++k) {
            const int from = int(rng() % unsigned(linked));
            int to = int(rng() % unsigned(linked));
            if (to == from)
                to = (to + 1) % linked;
            refs[size_t(from)].push_back(to);
        }
        for (int t = 0; t < S.tables; ++t)
            boxes.push_back(std::make_unique<PlacedBox>(150 + 10 * (t % 5), 24 + 18 * (3 + int(refs[size_t(t)].size()))));
        for (int t = 0; t < S.tables; ++t)
            for (int to : refs[size_t(t)])
                links.append(TvArrLink{boxes[size_t(t)].get(), boxes[size_t(to)].get()});
    }
    QList<IvArrBox *> List() const
    {
        QList<IvArrBox *> list;
        for (auto it = boxes.rbegin(); it != boxes.rend(); ++it)
            list.append(it->get());
        return list;
    }
    // The covered rectangle, then one line per table: its number, left and top.
    QStringList Places(const QRect &Covered) const
    {
        QStringList lines{QStringLiteral("covered %1 %2").arg(Covered.width()).arg(Covered.height())};
        for (size_t t = 0; t < boxes.size(); ++t)
            lines << QStringLiteral("%1 %2 %3").arg(t).arg(boxes[t]->l).arg(boxes[t]->t);
        return lines;
    }
};

QString PlacesFile(const char *Name)
{
    return QStringLiteral(TIDEWELL_SOURCE_DIR "/tests/visual/data/") + QLatin1String(Name);
}

} // namespace

TEST(DiagramArrangePlaces, WholeDatabasesLandWhereTheyAlwaysDid)
{
    const bool write = qEnvironmentVariableIntValue("TIDEWELL_WRITE_ARRANGE_PLACES") == 1;
    const Schema schemas[] = {
        {"arrange-places-500-1000.txt", 500, 1000, 20261214}, // the benchmark's
        {"arrange-places-150-450.txt", 150, 450, 7},          // denser: three keys a table
        {"arrange-places-300-200.txt", 300, 200, 99},         // sparse: many small groups
    };
    for (const Schema &s : schemas) {
        SCOPED_TRACE(s.file);
        Diagram d(s);
        TvQDArrange engine(d.List(), d.links);
        QRect covered;
        ASSERT_TRUE(engine.Execute(covered));
        const QStringList places = d.Places(covered);
        QFile file(PlacesFile(s.file));
        if (write) {
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write((places.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
            continue;
        }
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(file.fileName());
        const QStringList recorded = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ASSERT_EQ(recorded.size(), places.size());
        int moved = 0;
        for (int i = 0; i < places.size(); ++i)
            if (places.at(i) != recorded.at(i) && ++moved <= 5)
                ADD_FAILURE() << "now " << qPrintable(places.at(i)) << ", recorded " << qPrintable(recorded.at(i));
        EXPECT_EQ(moved, 0) << "boxes placed elsewhere than recorded";
    }
    if (write)
        GTEST_SKIP() << "places written";
}
