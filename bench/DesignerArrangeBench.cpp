// A designer diagram of a whole database, offscreen, against the schema model's load of it:
//   designer_arrange_bench --host H --port P --user U --password-file F --database D
//                          [--create TABLES KEYS] [--pictures DIR] [--places FILE]
// --create first makes the database anew: TABLES InnoDB tables and KEYS foreign keys between
// random tables of the first 90 % (a fixed seed); the last 10 % have no key. In one run it times
// the model's full load, the boxes added, the arrangement, a paint of the whole diagram at the
// fitted zoom and the picture of the diagram, and prints the ratio arrangement / model load; then
// the designer window's Reverse Engineer of the same database (list, boxes, links, arrangement).
// --pictures also saves the diagram into DIR as diagram.bmp, .gif and .jpg, each with its time, the
// process's peak resident memory during the save and the file's size (the files are kept).
// --places writes every box's name, left and top after the arrangement into FILE, so that two
// builds can be shown to place the boxes alike.
#include "bench/BenchSupport.h"

#include "visual/designer/DiagramPictures.h"
#include "visual/designer/VQDSchema.h"
#include "visual/designer/VQDTable.h"
#include "visual/designer/VQDWorkArea.h"
#include "visual/designer/VisualDDF.h"

#include "shell/CommonFuncs.h"
#include "shell/OptClasses.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <random>

namespace {

constexpr const char *kProgram = "designer_arrange_bench";

struct Settings : bench::Server {
    int tables = 0;
    int keys = 0;
    QString pictures;
    QString places;
};

Settings ReadArguments(const QStringList &args)
{
    Settings s;
    static_cast<bench::Server &>(s) =
        bench::ReadServerArguments(kProgram, args, [&s](const QString &a, const std::function<QString()> &value) {
            if (a == QLatin1String("--pictures")) {
                s.pictures = value();
                return true;
            }
            if (a == QLatin1String("--places")) {
                s.places = value();
                return true;
            }
            if (a != QLatin1String("--create"))
                return false;
            s.tables = value().toInt();
            s.keys = value().toInt();
            return true;
        });
    if (s.database.isEmpty())
        s.database = QStringLiteral("designer_arrange_bench");
    return s;
}

void CreateSchema(const Settings &s)
{
    bench::FreshDatabase query(s);
    query.Execute(QStringLiteral("SET FOREIGN_KEY_CHECKS=0"));
    std::mt19937 rng(20261214);
    const int linked = std::max(2, s.tables * 9 / 10);
    std::vector<std::vector<int>> refs(size_t(s.tables));
    for (int k = 0; k < s.keys; ++k) {
        const int from = int(rng() % unsigned(linked));
        int to = int(rng() % unsigned(linked));
        if (to == from)
            to = (to + 1) % linked;
        refs[size_t(from)].push_back(to);
    }
    for (int t = 0; t < s.tables; ++t) {
        QStringList parts{QStringLiteral("id INT NOT NULL"), QStringLiteral("name VARCHAR(40)"),
                          QStringLiteral("created DATETIME")};
        for (size_t r = 0; r < refs[size_t(t)].size(); ++r)
            parts << QStringLiteral("ref%1 INT").arg(r);
        parts << QStringLiteral("PRIMARY KEY (id)");
        for (size_t r = 0; r < refs[size_t(t)].size(); ++r)
            parts << QStringLiteral("CONSTRAINT fk_%1_%2 FOREIGN KEY (ref%2) REFERENCES t%3 (id)")
                         .arg(t)
                         .arg(r)
                         .arg(refs[size_t(t)][r], 4, 10, QLatin1Char('0'));
        query.Execute(QStringLiteral("CREATE TABLE t%1 (%2) ENGINE=InnoDB")
                          .arg(t, 4, 10, QLatin1Char('0'))
                          .arg(parts.join(QStringLiteral(", "))));
    }
}

// A figure of /proc/self/status ("VmRSS:", "VmHWM:") in MiB.
double StatusMiB(const char *Key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine())
        if (line.startsWith(Key))
            return line.mid(int(qstrlen(Key))).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

// Starts the peak resident memory (VmHWM) afresh from the current one.
void ResetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

double Ms(QElapsedTimer &Clock)
{
    const double ms = double(Clock.nsecsElapsed()) / 1e6;
    Clock.restart();
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The window stores its layout: in a registry file of the run's own, never the user's.
    QTemporaryDir scratch;
    qputenv("TIDEWELL_REGISTRY", scratch.filePath(QStringLiteral("registry.db")).toUtf8());
    QApplication app(argc, argv);
    TAppSettings settings;
    SetAppSettings(&settings);
    const Settings s = ReadArguments(app.arguments());
    try {
        if (s.tables > 0) {
            std::printf("creating %d tables with %d foreign keys in %s ...\n", s.tables, s.keys,
                        qPrintable(s.database));
            CreateSchema(s);
        }
        QElapsedTimer clock;
        clock.start();
        TMyDatabases list(PublishedObject{});
        TMyDatabase *db = bench::ConnectModel(kProgram, list, s);
        db->Tables()->LoadInBulk = true;
        TMyTables *tables = db->GetTables(true);
        const double loadMs = Ms(clock);

        TvQDMySQLSchema schema(db);
        TvQDWorkArea wa(nullptr);
        wa.resize(1200, 800);
        wa.SetDatabase(&schema);
        wa.BeginUpdate();
        for (int i = 0; i < tables->Count(); ++i)
            wa.AddTable(tables->GetItem(i)->GetName());
        wa.EndUpdate();
        const double addMs = Ms(clock);

        wa.Arrange();
        const double arrangeMs = Ms(clock);
        if (!s.places.isEmpty()) {
            QFile places(s.places);
            if (!places.open(QIODevice::WriteOnly | QIODevice::Truncate))
                bench::Fail(kProgram, QStringLiteral("cannot write ") + s.places);
            for (int i = 0; i < wa.ObjectCount(); ++i) {
                const TvQDPlotObject *box = wa.GetObject(i);
                places.write(QStringLiteral("%1 %2 %3\n").arg(box->Name()).arg(box->Left()).arg(box->Top()).toUtf8());
            }
            clock.restart();
        }

        QImage screen(wa.viewport()->size(), QImage::Format_RGB32);
        wa.viewport()->render(&screen);
        const double paintMs = Ms(clock);

        QImage picture;
        ResetPeak();
        const double beforePicture = StatusMiB("VmRSS:");
        clock.restart();
        wa.DrawToGraphic(&picture);
        const double pictureMs = Ms(clock);
        const double picturePeak = StatusMiB("VmHWM:") - beforePicture;

        std::printf("database %s: %d tables, %lld links on the diagram\n", qPrintable(s.database),
                    tables->Count(), static_cast<long long>(wa.Links.size()));
        std::printf("model full load:        %8.1f ms\n", loadMs);
        std::printf("boxes added:            %8.1f ms\n", addMs);
        std::printf("arrangement:            %8.1f ms (extent %d x %d, zoom %d %%)\n", arrangeMs, wa.DiagramWidth(),
                    wa.DiagramHeight(), wa.Zoom());
        std::printf("paint at fitted zoom:   %8.1f ms\n", paintMs);
        std::printf("picture of the diagram: %8.1f ms (%d x %d), peak memory %.0f MB above the start\n", pictureMs,
                    picture.width(), picture.height(), picturePeak);
        std::printf("ratio arrangement / model load: %.2f (goal <= 5)\n", loadMs > 0 ? arrangeMs / loadMs : 0.0);
        picture = QImage();

        for (const TPictureKind kind : {TPictureKind::Bitmap, TPictureKind::Gif, TPictureKind::Jpeg}) {
            if (s.pictures.isEmpty())
                continue;
            const QString file = QDir(s.pictures).filePath(QStringLiteral("diagram.") + PictureKindSuffix(kind));
            ResetPeak();
            const double before = StatusMiB("VmRSS:");
            clock.restart();
            SaveDiagramPicture(&wa, kind, file);
            const double saveMs = Ms(clock);
            std::printf("saved as %-4s %8.1f ms, peak memory %.0f MB above the %.0f MB before, file %.1f MB\n",
                        qPrintable(PictureKindSuffix(kind)), saveMs, StatusMiB("VmHWM:") - before, before,
                        double(QFileInfo(file).size()) / 1e6);
        }

        clock.restart();
        auto *window = CreateForm<TfmVisualDD>();
        window->SetDatabase(db);
        const double listMs = Ms(clock);
        window->ReverseEngineer();
        const double reverseMs = Ms(clock);
        std::printf("designer window: table list %.1f ms, Reverse Engineer %.1f ms (%d boxes, %lld links)\n", listMs,
                    reverseMs, window->WorkArea->ObjectCount(), static_cast<long long>(window->WorkArea->Links.size()));
        window->Modified = false;
        delete window;
        db->Disconnect();
    } catch (const Exception &e) {
        bench::Fail(kProgram, e.Message());
    }
    return 0;
}
