// Any bytes as an import wizard template, loaded into a wizard over a small table. A file the
// wizard refuses leaves it as it was; a file it takes saves to a template that a fresh wizard
// loads and saves again to the same bytes.
#include "import/Zorbin2Row.h"
#include "import/widgets/ImportF.h"
#include "platform/classes/Application.h"
#include "platform/db/DbMemDataSet.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

QTemporaryDir &Scratch()
{
    static int argc = 1;
    static char name[] = "import_template_fuzz";
    static char *argv[] = {name, nullptr};
    static TApplication *app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new TApplication(argc, argv);
    }();
    (void)app;
    static QTemporaryDir dir;
    static const bool registry = [] {
        // Nothing a wizard reads or writes reaches the user's own settings.
        qputenv("TIDEWELL_REGISTRY", dir.filePath(QStringLiteral("registry.sqlite")).toLocal8Bit());
        return true;
    }();
    (void)registry;
    return dir;
}

// A wizard over a table of a few typed columns, as the tests build it.
struct Wizard {
    Wizard()
    {
        Data.AddFieldDef(QStringLiteral("id"), DbFieldType::Integer, 0);
        Data.AddFieldDef(QStringLiteral("name"), DbFieldType::String, 40);
        Data.AddFieldDef(QStringLiteral("born"), DbFieldType::Date, 0);
        Data.AddFieldDef(QStringLiteral("note"), DbFieldType::Memo, 0);
        Data.Open();
        W.SetDataSet(&Data);
    }
    DbMemDataSet Data;
    TfmImportWizard W;
};

QByteArray Saved(TfmImportWizard &W, const QString &Path)
{
    W.SaveTemplate(Path);
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

[[noreturn]] void Fail(const char *What, const QByteArray &First, const QByteArray &Second)
{
    std::fprintf(stderr, "%s\n--- first\n%s\n--- second\n%s\n", What, First.constData(), Second.constData());
    std::abort();
}

} // namespace

// The application, the fonts and a first wizard cost seconds under the sanitizers: made here,
// before the inputs, they do not count against the first one's time.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    Scratch();
    Wizard warm;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QTemporaryDir &dir = Scratch();
    const QString input = dir.filePath(QStringLiteral("input.imp"));
    {
        QFile f(input);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        f.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    const QString before = dir.filePath(QStringLiteral("before.imp"));
    const QString first = dir.filePath(QStringLiteral("first.imp"));
    const QString second = dir.filePath(QStringLiteral("second.imp"));

    auto loaded = std::make_unique<Wizard>();
    const QByteArray untouched = Saved(loaded->W, before);
    try {
        loaded->W.LoadTemplate(input);
    } catch (const EZorbinError &) {
        const QByteArray after = Saved(loaded->W, first);
        if (after != untouched)
            Fail("a refused template changed the wizard", untouched, after);
        return 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "unexpected failure: %s\n", e.what());
        std::abort();
    }
    const QByteArray once = Saved(loaded->W, first);
    auto fresh = std::make_unique<Wizard>();
    try {
        fresh->W.LoadTemplate(first);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "a saved template is refused: %s\n%s\n", e.what(), once.constData());
        std::abort();
    }
    const QByteArray twice = Saved(fresh->W, second);
    if (twice != once)
        Fail("a saved template loads and saves to other bytes", once, twice);
    return 0;
}
