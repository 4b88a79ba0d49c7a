// Where the help window goes beside the window that asked for it.
#include "platform/help/HelpPlacement.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// Makes a rectangle readable in a failure message, as a std::string because the test library
// prints that directly.
std::string text(const QRect &R)
{
    return QStringLiteral("%1,%2 %3x%4").arg(R.x()).arg(R.y()).arg(R.width()).arg(R.height()).toStdString();
}

} // namespace

TEST(HelpPlacement, BesideTheOpenerWholeOrShrunkElseClearOfItsMenusAndButtons)
{
    const QRect screen(0, 0, 1280, 800);
    // Help takes the wanted size where it fits and may shrink no further than the least size
    // beside the opener. In the middle case each side has 440 pixels, less than 640 but more than
    // 360, so help becomes 440 wide.
    const QSize wanted(640, 520), least(360, 240);
    struct Case {
        const char *what;
        QRect opener;
        // A null rectangle stands for the opener itself.
        QRect keepClear;
        QRect placed;
    } cases[] = {
        {"a dialog at the left: right of it, whole, level with its top", QRect(0, 100, 400, 300), {},
         QRect(400, 100, 640, 520)},
        {"a dialog at the right: left of it", QRect(880, 150, 400, 300), {}, QRect(240, 150, 640, 520)},
        {"a dialog low on the screen: beside it, kept on the screen", QRect(0, 600, 400, 200), {},
         QRect(400, 280, 640, 520)},
        {"a dialog in the middle: the wider side, shrunk", QRect(440, 250, 400, 300), {}, QRect(840, 250, 440, 520)},
        {"the main window's strip across the top: below it, at its right edge", QRect(0, 0, 1280, 90), {},
         QRect(640, 90, 640, 520)},
        {"a maximised main window: below its menu bar and toolbars", QRect(0, 0, 1280, 800), QRect(0, 0, 1280, 70),
         QRect(640, 70, 640, 520)},
        {"no room anywhere: the screen's corner", QRect(0, 0, 1280, 800), QRect(0, 0, 1280, 800),
         QRect(640, 280, 640, 520)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QRect placed = PlaceBeside(screen, c.opener, c.keepClear.isNull() ? c.opener : c.keepClear, wanted, least);
        EXPECT_EQ(placed, c.placed) << text(placed);
        EXPECT_TRUE(screen.contains(placed)) << text(placed);
        // The last row keeps the whole screen clear, which cannot be met, so for it only the place
        // and staying on the screen are checked.
        if (c.keepClear.isNull())
            EXPECT_FALSE(placed.intersects(c.opener)) << text(placed);
        else if (c.keepClear != c.opener)
            EXPECT_FALSE(placed.intersects(c.keepClear)) << text(placed);
    }
    // A screen smaller than help: as much of it as the screen holds.
    EXPECT_EQ(PlaceBeside(QRect(0, 0, 500, 400), QRect(0, 0, 100, 100), QRect(0, 0, 100, 100), wanted, least),
              QRect(100, 0, 400, 400));
}

TEST(HelpPlacement, KeepsClearTheMenuBandOfAMainWindowAndTheButtonsOfADialog)
{
    QMainWindow main;
    main.setMenuBar(new QMenuBar(&main));
    main.menuBar()->addMenu(QStringLiteral("&File"));
    main.addToolBar(QStringLiteral("Tools"))->addAction(QStringLiteral("Run"));
    main.setCentralWidget(new QWidget(&main));
    main.setGeometry(50, 40, 700, 500);
    main.show();
    // Frame and toolbar positions are settled only once the window is really shown, so measuring
    // must wait for that.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    const QRect band = KeepClearOf(&main);
    EXPECT_EQ(band.left(), main.frameGeometry().left());
    EXPECT_EQ(band.right(), main.frameGeometry().right());
    EXPECT_EQ(band.top(), main.frameGeometry().top());
    QToolBar *tools = main.findChild<QToolBar *>();
    // QRect::bottom() is the last row inside the rectangle, hence height - 1.
    EXPECT_EQ(band.bottom(), tools->mapToGlobal(QPoint(0, tools->height() - 1)).y());
    // Without this bound, an answer covering the whole window could pass for a band.
    EXPECT_LT(band.height(), main.frameGeometry().height() / 2);

    QDialog dialog;
    auto *layout = new QVBoxLayout(&dialog);
    // The stretch gives this widget the spare height and pushes the buttons to the bottom, so the
    // strip to keep clear stays well under half of the dialog.
    layout->addWidget(new QWidget(&dialog), 1);
    auto *buttons = new QHBoxLayout;
    auto *ok = new QPushButton(QStringLiteral("OK"), &dialog);
    auto *help = new QPushButton(QStringLiteral("Help"), &dialog);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(help);
    layout->addLayout(buttons);
    dialog.resize(400, 300);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const QRect clear = KeepClearOf(&dialog);
    EXPECT_TRUE(clear.contains(QRect(ok->mapToGlobal(QPoint(0, 0)), ok->size())));
    EXPECT_TRUE(clear.contains(QRect(help->mapToGlobal(QPoint(0, 0)), help->size())));
    EXPECT_LT(clear.height(), dialog.height() / 2);

    // A window with neither: all of it.
    QWidget plain;
    plain.resize(200, 100);
    plain.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&plain));
    EXPECT_EQ(KeepClearOf(&plain), plain.frameGeometry());
}
