// The built plugin library in the program's plugin host: what it registers as, its image, a run,
// and what its dynamic section exports and needs.
#include "tests/support/QtPrinters.h"

#include "kit/KitImages.h"
#include "kit/SohoBtns.h"
#include "shell/PluginManager.h"
#include "shell/PluginProcs.h"
#include "tests/shell/ShellFixtures.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <dlfcn.h>
#include <gtest/gtest.h>

namespace {

QString libraryPath()
{
    return QFileInfo(QCoreApplication::applicationDirPath() + QStringLiteral("/../plugins/seedmill/seedmill.so"))
        .canonicalFilePath();
}

QString toolOutput(const QString &Program, const QStringList &Arguments)
{
    QProcess process;
    process.start(Program, Arguments);
    EXPECT_TRUE(process.waitForFinished(30000)) << Program.toStdString();
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The texts of the message boxes Work shows, each answered with OK.
template <class Run>
QStringList boxesOf(Run &&Work)
{
    return shellfixtures::AnswerMessageBoxes(mrOk, std::forward<Run>(Work));
}

TEST(SeedmillLibrary, RegistersAsACommonToolOnTheToolbar)
{
    const QString path = libraryPath();
    ASSERT_FALSE(path.isEmpty()) << "the plugin library is not built";
    TCustomImageList images(16, 16);
    TMyPluginManager manager;
    manager.Images = &images;
    ASSERT_TRUE(manager.AddPlugin(path));
    const TMyPluginRegistration *plugin = manager.Registration(0);
    EXPECT_EQ(plugin->PluginName, QStringLiteral("Seedmill"));
    EXPECT_EQ(plugin->Description,
              QStringLiteral("Seedmill plugin allows you to generate and insert test data into tables."));
    EXPECT_EQ(plugin->MenuCaption, QStringLiteral("&Seedmill"));
    EXPECT_TRUE(plugin->IsCommonTool);
    EXPECT_TRUE(plugin->PlaceOnToolbar);
    EXPECT_TRUE(plugin->UnloadAfterExecute);
    EXPECT_EQ(plugin->PluginKind, TIDEWELL_PLUGIN_KIND_TOOL);
    EXPECT_EQ(plugin->PluginObjectEditors, 0);
    EXPECT_EQ(plugin->MenuShortCut, 0);
    EXPECT_FALSE(plugin->HasOptions);
    EXPECT_TRUE(plugin->OptionsMenuCaption.isEmpty());
    EXPECT_EQ(plugin->OptionsMenuShortCut, 0);
    EXPECT_EQ(plugin->ImageIndex, 0);
    EXPECT_EQ(images.Count(), 1);
    EXPECT_EQ(plugin->Module, nullptr) << "registration frees the library again";

    // A run returns with the library unloaded and nothing of the host's left open. Without its
    // window the plugin says so in the host's error box.
    const QStringList shown = boxesOf([&] { EXPECT_TRUE(manager.ExecutePlugin(nullptr, -1, QString(), 0)); });
    EXPECT_EQ(shown.size(), 1);
    EXPECT_EQ(plugin->Module, nullptr);
    EXPECT_EQ(PluginObjectCount(), 0);
    // The options entry point exists and does nothing.
    EXPECT_TRUE(boxesOf([&] { manager.ExecutePluginOptions(0); }).isEmpty());
}

TEST(SeedmillLibrary, ImageIsSixteenPixelsSquareWithATransparentCorner)
{
    void *library = dlopen(libraryPath().toUtf8().constData(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_TRUE(library) << dlerror();
    auto image = reinterpret_cast<TGetPluginImageProc>(dlsym(library, "get_plugin_image"));
    ASSERT_TRUE(image);
    size_t size = 0;
    const unsigned char *bytes = image(&size);
    const QImage picture = QImage::fromData(bytes, int(size));
    dlclose(library);
    ASSERT_EQ(picture.size(), QSize(16, 16));
    EXPECT_EQ(picture.colorCount(), 16);
    const QRgb background = picture.pixel(0, 15);
    EXPECT_EQ(background, qRgb(255, 0, 255));
    // The picture is more than its background.
    int drawn = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            drawn += picture.pixel(x, y) != background ? 1 : 0;
    EXPECT_GT(drawn, 60);
}

TEST(SeedmillLibrary, ExportsExactlyTheFourEntriesAndNeedsNoProgramLibrary)
{
    const QString path = libraryPath();
    ASSERT_FALSE(path.isEmpty());
    QSet<QString> exported;
    for (const QString &line : toolOutput(QStringLiteral("nm"), {QStringLiteral("-D"), QStringLiteral("--defined-only"), path})
                                   .split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        exported << line.section(QLatin1Char(' '), -1);
    EXPECT_EQ(exported, (QSet<QString>{QStringLiteral("get_plugin_info"), QStringLiteral("get_plugin_image"),
                                       QStringLiteral("plugin_execute"), QStringLiteral("plugin_options_execute")}));

    const QRegularExpression needed(QStringLiteral(R"(\(NEEDED\).*\[(.+)\])"));
    QStringList libraries;
    for (const QString &line : toolOutput(QStringLiteral("readelf"), {QStringLiteral("-d"), path}).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = needed.match(line);
        if (m.hasMatch())
            libraries << m.captured(1);
    }
    EXPECT_TRUE(libraries.contains(QStringLiteral("libQt6Core.so.6"))) << libraries.join(QLatin1Char(' ')).toStdString();
    for (const QString &library : libraries)
        EXPECT_TRUE(library.startsWith(QStringLiteral("libQt6")) || library.startsWith(QStringLiteral("libstdc++")) ||
                    library.startsWith(QStringLiteral("libgcc_s")) || library.startsWith(QStringLiteral("libc.")) ||
                    library.startsWith(QStringLiteral("libm.")))
            << library.toStdString();
}

} // namespace
