// Interface languages at scale, offscreen:
//   language_switch_bench [--forms N] [--components N] [--runs N]
// Opens N forms of N labelled buttons each (with a frame), writes two language files that
// translate every text, then times a switch between the two languages (every form localized
// again) and the saving of one form's section, once as the localizer does it (one file write)
// and once key by key (a file write per key).
#include "platform/classes/Ownership.h"
#include "shell/QFormLocal.h"
#include "shell/QLocalSource.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Defaults for options not given: 30 forms of 200 buttons make 6,000 buttons, and 7 runs give a
// median that is a measured value with three on either side.
struct Settings {
    int forms = 30;
    int components = 200;
    int runs = 7;
};

Settings ReadArguments(const QStringList &args)
{
    Settings s;
    // Options are read as name and value pairs after the program name. An unknown name is skipped
    // together with its value, and a last name without a value is ignored.
    for (int i = 1; i + 1 < args.size(); i += 2) {
        const int value = args[i + 1].toInt();
        if (args[i] == QLatin1String("--forms"))
            s.forms = value;
        else if (args[i] == QLatin1String("--components"))
            s.components = value;
        else if (args[i] == QLatin1String("--runs"))
            s.runs = value;
    }
    return s;
}

// The caller owns the form, and the form owns its frame, buttons and localizer. The localizer is
// given the source as a bare pointer, so the source should outlive the form.
std::unique_ptr<QWidget> MakeForm(int index, int components, TQCustomLanguageSource *source)
{
    auto form = std::make_unique<QWidget>();
    form->setObjectName(QStringLiteral("fmBench%1").arg(index));
    form->setWindowTitle(QStringLiteral("Form %1").arg(index));
    SetOwnerKind(form.get(), TOwnerKind::Form);
    auto *layout = new QHBoxLayout(form.get());
    auto *frame = new QFrame(form.get());
    frame->setObjectName(QStringLiteral("frmPart"));
    SetOwnerKind(frame, TOwnerKind::Frame);
    layout->addWidget(frame);
    for (int c = 0; c < components; ++c) {
        // Every fourth button, from 0 on, goes into the frame and the others straight onto the
        // form: of 200 buttons, 50 sit in the frame. WriteLanguage repeats this test to build its
        // keys, so change both together.
        auto *button = new QPushButton(QStringLiteral("Button %1").arg(c), c % 4 ? form.get() : frame);
        button->setObjectName(QStringLiteral("bu%1").arg(c));
        button->setToolTip(QStringLiteral("Hint %1").arg(c));
    }
    auto *localizer = new TQFormLocalizer(form.get());
    localizer->SetSaveOptions({soIncludeFrames});
    localizer->SetSource(source);
    return form;
}

// A language file that translates every text of every form.
void WriteLanguage(const QString &path, const QString &word, const Settings &s)
{
    TQLanguageFile file(path);
    file.BeginUpdate();
    for (int f = 0; f < s.forms; ++f) {
        // The section carries the form's object name from MakeForm, and the bare Caption key
        // stands for the form's own title.
        const QString section = QStringLiteral("fmBench%1").arg(f);
        file.WriteString(section, QStringLiteral("Caption"), QStringLiteral("%1 %2").arg(word).arg(f));
        for (int c = 0; c < s.components; ++c) {
            // Buttons inside the frame get its name as a prefix: button 4 is frmPart.bu4, button 5
            // just bu5.
            const QString path = c % 4 ? QStringLiteral("bu%1").arg(c) : QStringLiteral("frmPart.bu%1").arg(c);
            file.WriteString(section, path + QStringLiteral(".Caption"), QStringLiteral("%1 %2").arg(word).arg(c));
            file.WriteString(section, path + QStringLiteral(".Hint"), QStringLiteral("%1 hint %2").arg(word).arg(c));
        }
    }
    file.EndUpdate();
}

// Sorts its own copy, so the caller's vector keeps its order. Needs at least one value; 7 values
// give index 3, and an even count gives the upper of the middle two.
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    // Must come before QApplication, which picks its platform plugin on construction. A value
    // already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const Settings s = ReadArguments(app.arguments());
    QTemporaryDir dir;
    WriteLanguage(dir.filePath("one.lng"), QStringLiteral("Eins"), s);
    WriteLanguage(dir.filePath("two.lng"), QStringLiteral("Zwei"), s);

    TQLanguageSource source;
    source.Languages()->SetList({"One=" + dir.filePath("one.lng"), "Two=" + dir.filePath("two.lng"),
                                 "Save=" + dir.filePath("save.lng")});
    // Declared after the source, so the forms and their localizers are destroyed before it.
    std::vector<std::unique_ptr<QWidget>> forms;
    for (int f = 0; f < s.forms; ++f)
        forms.push_back(MakeForm(f, s.components, &source));
    // Starts on language 0 so that the first timed switch, to 1, is a real change; later runs
    // alternate between the two.
    source.SetActiveLanguage(0);

    std::vector<double> switches;
    QElapsedTimer timer;
    for (int r = 0; r < s.runs; ++r) {
        timer.start();
        source.SetActiveLanguage(r % 2 ? 0 : 1);
        switches.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::printf("language switch, %d forms x %d components: %.1f ms (median of %d)\n", s.forms, s.components,
                Median(switches), s.runs);

    // Entry 2 is save.lng, so the saves below leave the two translation files alone.
    source.SetActiveLanguage(2);
    auto *localizer = forms.front()->findChild<TQFormLocalizer *>();
    std::vector<double> batched, perKey;
    for (int r = 0; r < s.runs; ++r) {
        timer.start();
        localizer->Save();
        batched.push_back(timer.nsecsElapsed() / 1e6);

        TStringList lines;
        // Collects the name and value lines before the timer restarts, so that only the writes are
        // timed.
        localizer->SaveComponent(forms.front().get(), forms.front().get(), *localizer->PropNames(), QString(), &lines);
        source.SetSection(QStringLiteral("PerKey"));
        timer.start();
        for (int i = 0; i < lines.Count(); ++i)
            source.WriteString(lines.Names(i), lines.ValueFromIndex(i));
        perKey.push_back(timer.nsecsElapsed() / 1e6);
    }
    // The key count is computed, not measured: a caption and a hint per button plus the form's
    // caption, 401 for 200 buttons.
    std::printf("saving a section of %d keys: %.2f ms in one write, %.1f ms written key by key (median of %d)\n",
                2 * s.components + 1, Median(batched), Median(perKey), s.runs);
    return 0;
}
