// Any bytes as a designer diagram file, read on a small schema held in memory: the read either
// goes through or stops with the damaged-file error, and the diagram is never left mid-update.
#include "visual/designer/VQDFile.h"
#include "visual/designer/VQDSchema.h"
#include "visual/designer/VQDWorkArea.h"

#include <QApplication>
#include <QBuffer>

#include <cstdio>
#include <cstdlib>

namespace {

TvQDWorkArea &Area()
{
    static int argc = 1;
    static char name[] = "diagram_file_fuzz";
    static char *argv[] = {name, nullptr};
    static QApplication *app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    (void)app;
    static TvQDMemorySchema schema(QStringLiteral("fuzz"));
    static TvQDWorkArea *area = [] {
        for (const char *table : {"a", "b", "c", "caf\xc3\xa9"})
            schema.AddTable(QString::fromUtf8(table), {{QStringLiteral("id"), QStringLiteral("int(11)"), true},
                                                       {QStringLiteral("ref"), QStringLiteral("int(11)"), false}});
        for (const auto &[from, to] : {std::pair{"b", "a"}, std::pair{"c", "b"}, std::pair{"c", "c"}}) {
            TvQDSchemaForeignKey key;
            key.Name = QStringLiteral("fk_%1_%2").arg(QLatin1String(from), QLatin1String(to));
            key.Fields = {QStringLiteral("ref")};
            key.ReferenceTable = QString::fromLatin1(to);
            key.ReferenceFields = {QStringLiteral("id")};
            schema.AddForeignKey(QString::fromLatin1(from), key);
        }
        auto *wa = new TvQDWorkArea(nullptr);
        wa->resize(400, 300);
        wa->SetDatabase(&schema);
        return wa;
    }();
    return *area;
}

} // namespace

// The application, the work area and its font (loaded when a box first measures its text) cost
// seconds under the sanitizers: made here, before the inputs, they do not count against the first
// one's time.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    Area().ObjectTextHeight();
    Area().ItemTextHeight();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TvQDWorkArea &wa = Area();
    QBuffer buffer;
    buffer.setData(reinterpret_cast<const char *>(data), qsizetype(size));
    buffer.open(QIODevice::ReadOnly);
    try {
        wa.LoadFromStream(&buffer);
    } catch (const EDiagramFileError &) {
    } catch (const std::exception &e) {
        std::fprintf(stderr, "unexpected failure: %s\n", e.what());
        std::abort();
    }
    if (wa.Updating() || buffer.pos() > qint64(size)) {
        std::fprintf(stderr, "the read left the diagram in an update or ran past the end\n");
        std::abort();
    }
    // What was loaded saves again.
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    wa.SaveToStream(&out);
    return 0;
}
