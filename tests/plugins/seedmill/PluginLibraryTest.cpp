// The built plugin library in the program's plugin host: what it registers as, its image, a run,
// and what its dynamic section exports and needs.
#include "kit/KitImages.h"
#include "kit/SohoBtns.h"
#include "model/MySQLRepository.h"
#include "platform/bars/Bars.h"
#include "shell/AppStart.h"
#include "shell/GlobalDm.h"
#include "shell/Main.h"
#include "shell/OptClasses.h"
#include "shell/PluginManager.h"
#include "shell/PluginProcs.h"
#include "shell/ShellOpeners.h"
#include "tests/kit/ModalDriver.h"
#include "tests/model/MySQLFixtures.h"
#include "tests/plugins/seedmill/SeedmillFixtures.h"
#include "tests/shell/ShellFixtures.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QSpinBox>
#include <QTableWidget>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

// canonicalFilePath resolves the ".." and any links, and gives an empty string when the file does
// not exist. The isEmpty assertions in the tests therefore double as the check that the library
// was built.
QString libraryPath()
{
    return QFileInfo(QCoreApplication::applicationDirPath() + QStringLiteral("/../plugins/seedmill/seedmill.so"))
        .canonicalFilePath();
}

// Runs a tool to its end and returns its standard output. A tool that cannot start, takes over 30
// seconds or exits with an error is recorded by EXPECT, since ASSERT cannot be used in a function
// that returns a value; the caller then goes on with whatever output there was.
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
    // Declared before the manager, which keeps a pointer to it, so that it is destroyed after the
    // manager.
    TCustomImageList images(16, 16);
    TMyPluginManager manager;
    manager.Images = &images;
    ASSERT_TRUE(manager.AddPlugin(path));
    // This pointer is read again after the run, so the registration has to stay in place while the
    // library is loaded and unloaded.
    const TMyPluginRegistration *plugin = manager.Registration(0);
    EXPECT_EQ(plugin->PluginName, QStringLiteral("Seedmill"));
    EXPECT_EQ(plugin->Description,
              QStringLiteral("Seedmill plugin allows you to generate and insert test data into tables."));
    EXPECT_EQ(plugin->MenuCaption, QStringLiteral("&Seedmill"));
    EXPECT_TRUE(plugin->IsCommonTool);
    EXPECT_TRUE(plugin->PlaceOnToolbar);
    EXPECT_TRUE(plugin->UnloadAfterExecute);
    EXPECT_EQ(plugin->PluginKind, TIDEWELL_PLUGIN_KIND_TOOL);
    // Offered in the main window only, where its button goes on the toolbar.
    EXPECT_EQ(plugin->PluginObjectEditors, TIDEWELL_OBJECT_EDITOR_BIT(oeNone));
    EXPECT_EQ(plugin->MenuShortCut, 0);
    EXPECT_FALSE(plugin->HasOptions);
    EXPECT_TRUE(plugin->OptionsMenuCaption.isEmpty());
    EXPECT_EQ(plugin->OptionsMenuShortCut, 0);
    EXPECT_EQ(plugin->ImageIndex, 0);
    EXPECT_EQ(images.Count(), 1);
    EXPECT_EQ(plugin->Module, nullptr) << "registration frees the library again";

    // A run shows the window until it is closed, then returns with the library unloaded and
    // nothing of the host's left open.
    QString title;
    // Set up before ExecutePlugin, because that call does not return until the window is closed,
    // and only this handler closes it.
    modaldriver::OnNextModal<QDialog>([&](QDialog *Window) {
        title = Window->windowTitle();
        Window->findChild<QPushButton *>(QStringLiteral("buClose"))->click();
    });
    EXPECT_TRUE(manager.ExecutePlugin(nullptr, -1, QString(), 0));
    EXPECT_EQ(title, QStringLiteral("Test Seedmill"));
    EXPECT_EQ(plugin->Module, nullptr);
    EXPECT_EQ(PluginObjectCount(), 0);
    // The options entry point exists and does nothing.
    EXPECT_TRUE(boxesOf([&] { manager.ExecutePluginOptions(0); }).isEmpty());
}

TEST(SeedmillLibrary, ImageIsSixteenPixelsSquareWithATransparentCorner)
{
    // RTLD_NOW resolves every function symbol at load, so one the process cannot supply fails here
    // with a dlerror text instead of at a later call. RTLD_LOCAL keeps the library's names out of
    // later symbol lookups.
    void *library = dlopen(libraryPath().toUtf8().constData(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_TRUE(library) << dlerror();
    auto image = reinterpret_cast<TGetPluginImageProc>(dlsym(library, "get_plugin_image"));
    ASSERT_TRUE(image);
    size_t size = 0;
    const unsigned char *bytes = image(&size);
    // Decoded before dlclose, because bytes that live in the library's own storage go away with
    // it; the QImage holds its own decoded pixels.
    const QImage picture = QImage::fromData(bytes, int(size));
    dlclose(library);
    // Fatal, because the pixel reads below need coordinates up to 15 to be valid.
    ASSERT_EQ(picture.size(), QSize(16, 16));
    // colorCount is the length of the colour table and is 0 for an image without one, so this also
    // requires a palette picture.
    EXPECT_EQ(picture.colorCount(), 16);
    // Row 15 is the last one, so this is the bottom left corner. qRgb sets alpha to 255: the
    // picture itself stores opaque magenta here, not a see-through pixel.
    const QRgb background = picture.pixel(0, 15);
    EXPECT_EQ(background, qRgb(255, 0, 255));
    // The picture is more than its background.
    int drawn = 0;
    // Counts the pixels that differ from the corner; at least 61 of the 256 must, so a blank or
    // nearly blank picture fails.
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
    // Each nm line ends in the symbol name after its address and type, as in "0000000000001139 T
    // get_plugin_info", so the last field is the name. Skipping empty parts keeps the final line
    // break from adding an empty name to the set, which must match exactly.
    for (const QString &line : toolOutput(QStringLiteral("nm"), {QStringLiteral("-D"), QStringLiteral("--defined-only"), path})
                                   .split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        exported << line.section(QLatin1Char(' '), -1);
    EXPECT_EQ(exported, (QSet<QString>{QStringLiteral("get_plugin_info"), QStringLiteral("get_plugin_image"),
                                       QStringLiteral("plugin_execute"), QStringLiteral("plugin_options_execute")}));

    // Takes the name in brackets from lines such as "(NEEDED) Shared library: [libQt6Core.so.6]";
    // other entries of the dynamic section do not match.
    const QRegularExpression needed(QStringLiteral(R"(\(NEEDED\).*\[(.+)\])"));
    QStringList libraries;
    for (const QString &line : toolOutput(QStringLiteral("readelf"), {QStringLiteral("-d"), path}).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = needed.match(line);
        if (m.hasMatch())
            libraries << m.captured(1);
    }
    // Also guards the loop below, which would pass without checking anything if no line had been
    // parsed.
    EXPECT_TRUE(libraries.contains(QStringLiteral("libQt6Core.so.6"))) << libraries.join(QLatin1Char(' ')).toStdString();
    // Compared as prefixes, so library versions do not matter. The dot in "libc." and "libm." is
    // needed: without it, names such as libcrypto or libmysqlclient would be let through.
    QStringList allowed{QStringLiteral("libQt6"), QStringLiteral("libstdc++"), QStringLiteral("libgcc_s"),
                        QStringLiteral("libc."), QStringLiteral("libm.")};
#ifdef __SANITIZE_ADDRESS__
    // A sanitized build (scripts/test --sanitize: address and undefined) links the compiler's
    // sanitizer run-times into every library it makes.
    allowed << QStringLiteral("libasan.") << QStringLiteral("libubsan.");
#endif
    for (const QString &library : libraries)
        EXPECT_TRUE(std::any_of(allowed.cbegin(), allowed.cend(), [&](const QString &Prefix) { return library.startsWith(Prefix); }))
            << library.toStdString();
}

// The program's main window runs the registered library from its Plugins menu: the window fills
// a table of a connected database and the call returns once the user closed it.
TEST(SeedmillLibrary, RunsFromThePluginsMenuOfTheMainWindow)
{
    // Declared first so that it is destroyed last, after the cleanup object below has freed the
    // forms that use this database.
    tidewell::test::TestDatabase db;
    db.exec(QStringLiteral("CREATE TABLE items (qty INT, name VARCHAR(30), price DECIMAL(8,2)) ENGINE=InnoDB"));
    // The test never picks a table, so finding the columns of items in the window shows which of
    // the two it opened with.
    db.exec(QStringLiteral("CREATE TABLE other (id INT) ENGINE=InnoDB"));

    shellfixtures::ClearProductKey();
    FreeAppSettings();
    CreateAppSettings();
    TfmMain::SetRegisterFileType(false);
    ShellOpeners() = TShellOpeners{};
    AppSettings().SetShowSplash(false);
    AppSettings().SetConfirmations({});
    AppSettings().LangSelected = true;
    AppSettings().SetMDIStyle(true);
    ASSERT_TRUE(AppSettings().Save());
    {
        // A separate manager writes the registration and is gone before the forms are created, so
        // the menu entry checked later has to come from what was stored.
        TMyPluginManager stored;
        ASSERT_TRUE(stored.AddPlugin(libraryPath()));
        stored.SaveToRegistry();
    }
    CreateApplicationForms();
    // Runs on every way out from here on, including a failed ASSERT, which returns from the test
    // early. The posted deferred deletes are sent by hand because no event loop is left running to
    // do it.
    struct TCleanup {
        ~TCleanup()
        {
            FreeApplicationForms();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            ShellOpeners() = TShellOpeners{};
            shellfixtures::ClearProductKey();
        }
    } cleanup;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(fmMain));
    // The start-up timer's work is done before the user reaches the menu.
    ASSERT_TRUE(modaldriver::WaitUntil([] { return !fmMain->Timer->isActive(); }));
    TMyDatabase *shop = seedmillfixtures::AddRegistration(*dmGlobal->Repository, QStringLiteral("Shop"), db.name());
    // Names the same database as Shop but is never connected, so the window's database list must
    // leave it out.
    seedmillfixtures::AddRegistration(*dmGlobal->Repository, QStringLiteral("Idle"), db.name());
    ASSERT_TRUE(shop->Connect());

    ASSERT_TRUE(fmMain->siPlugins->isEnabled());
    ASSERT_EQ(fmMain->siPlugins->ItemLinks().Count(), 1);
    QAction *entry = fmMain->siPlugins->ItemLinks().Item(0);
    EXPECT_EQ(entry->text(), QStringLiteral("&Seedmill"));
    // Its button on the Tools bar is its image.
    QStringList buttons;
    // An action without an icon is skipped, so a button that lost its image leaves the list empty
    // and fails the comparison.
    for (QAction *item : fmMain->GetBar(QStringLiteral("Tools"))->ItemLinks().Items())
        if (item->objectName().startsWith(QLatin1String(PLUGIN_ITEM_PREFIX)) && !item->icon().isNull())
            buttons << item->toolTip();
    EXPECT_EQ(buttons, QStringList{QStringLiteral("Seedmill")});

    // Becomes null when the dialog is destroyed, which lets the test ask after the call whether
    // the window was freed.
    QPointer<QDialog> shown;
    QStringList databases, columns;
    QString finalState;
    bool closedByUser = false;
    modaldriver::OnNextModal<QDialog>([&](QDialog *Window) {
        shown = Window;
        // The offscreen platform leaves the main window active; a window manager would not.
        Window->activateWindow();
        // Keyboard focus set on a widget takes effect only while its window is active, and the
        // typing below relies on it.
        EXPECT_TRUE(modaldriver::WaitUntil([&] { return QApplication::activeWindow() == Window; }));
        EXPECT_EQ(Window->parentWidget(), fmMain);
        auto *cbDatabases = Window->findChild<QComboBox *>(QStringLiteral("cbDatabases"));
        for (int i = 0; i < cbDatabases->count(); ++i)
            databases << cbDatabases->itemText(i);
        auto *lv = Window->findChild<QTableWidget *>(QStringLiteral("lv"));
        for (int row = 0; row < lv->rowCount(); ++row)
            columns << lv->item(row, 0)->text() + QLatin1Char(' ') + lv->item(row, 1)->text();
        // With any other number of rows the input is skipped, finalState stays empty and the
        // checks after the call fail. The window is still closed below, so the call can return.
        if (lv->rowCount() == 3) {
            // Ticks qty and name; price stays unticked and must remain NULL in every row.
            lv->item(0, 0)->setCheckState(Qt::Checked);
            lv->item(1, 0)->setCheckState(Qt::Checked);
            // Makes qty the current row, so that the limits typed next apply to it. The click goes
            // to the viewport because visualItemRect is in its coordinates.
            QTest::mouseClick(lv->viewport(), Qt::LeftButton, {}, lv->visualItemRect(lv->item(0, 1)).center());
            for (const auto &[name, text] : {std::pair{"seMinInt", "-5"}, std::pair{"seMaxInt", "5"}}) {
                auto *spin = Window->findChild<QSpinBox *>(QLatin1String(name));
                spin->setFocus();
                // Ctrl+A selects the old value so that typing replaces it, and Tab leaves the box,
                // which ends the edit.
                QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(spin, QLatin1String(text));
                QTest::keyClick(spin, Qt::Key_Tab);
            }
            auto *count = Window->findChild<QSpinBox *>(QStringLiteral("seNumGen"));
            count->setFocus();
            QTest::keyClick(count, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(count, QStringLiteral("50"));
            // Sent straight to the button while the count box still has the focus, so the 50 must
            // count without the box being left first.
            QTest::keyClick(Window->findChild<QPushButton *>(QStringLiteral("buGenerate")), Qt::Key_Space);
            // Looked up with no waiting, so the run has to be finished when the key press returns.
            // It must be read before the window closes, as a child dialog is destroyed with its
            // parent.
            auto *progress = Window->findChild<QDialog *>(QStringLiteral("fmProgressDlg"));
            if (progress)
                finalState = progress->windowTitle() + QLatin1Char('/') +
                             progress->findChild<QLabel *>(QStringLiteral("laGeneratedValue"))->text();
        }
        closedByUser = true;
        Window->findChild<QPushButton *>(QStringLiteral("buClose"))->click();
    });
    entry->trigger();
    EXPECT_TRUE(closedByUser) << "the call returned before the window was closed";
    EXPECT_TRUE(shown.isNull()) << "the plugin frees its window";
    EXPECT_EQ(databases, QStringList{QStringLiteral("Shop [%1]").arg(db.name())});
    // The table declares a plain INT; the 11 is the display width the server reports for it.
    EXPECT_EQ(columns, (QStringList{QStringLiteral("qty int(11)"), QStringLiteral("name varchar(30)"),
                                    QStringLiteral("price decimal(8,2)")}));
    EXPECT_EQ(finalState, QStringLiteral("Generated!/50"));
    // The upper limit is exclusive: -5 to 5 gives values from -5 to 4. COUNT of a column skips
    // NULL, so name must be filled in all 50 rows and price in none.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) = 50 AND MIN(qty) >= -5 AND MAX(qty) <= 4 AND COUNT(name) = 50"
                                       " AND COUNT(price) = 0 FROM items")),
              QStringLiteral("1"));
    EXPECT_EQ(PluginObjectCount(), 0);
}

} // namespace
