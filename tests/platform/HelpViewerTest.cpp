// The help viewer: topic addresses, pages, links, and the entry that stays empty until bound.
#include "TestSourceDir.h"
#include "platform/help/HtmlHelpAPI.h"
#include "platform/help/TW_Help.h"
#include "platform/classes/Application.h"
#include "tests/support/RealClick.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>
#include <QTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// An absolute path fixed at build time, so the tests find the shipped pages from any working
// directory.
const QString HelpFolder = QStringLiteral(TIDEWELL_SOURCE_DIR "/resources/help");

// Binds the viewer for one test and unbinds it (closing the window) afterwards.
struct BoundHelp {
    // The folder is set before binding. Being a destructor, the undoing below also runs when an
    // ASSERT leaves the test early, so the next test does not inherit a bound viewer.
    explicit BoundHelp(const QString &File)
    {
        SetApplicationHelpFile(File);
        BindHtmlHelp();
    }
    ~BoundHelp()
    {
        ReleaseHtmlHelp();
        SetApplicationHelpFile(QString());
    }
};

// Records the web addresses handed to the desktop browser.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    // The handler is found by its name, so open must stay a slot and the class needs Q_OBJECT with
    // the .moc include at the end. QDesktopServices keeps a pointer to this object, which is why
    // the destructor must unregister it.
    UrlRecorder() { QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open"); }
    ~UrlRecorder() override { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); }
    QList<QUrl> urls;
public slots:
    void open(const QUrl &Url) { urls << Url; }
};

// Gives the file actually loaded, which can differ from the address asked for when the contents
// stand in for a missing page.
QString pageName(const THelpViewer *Viewer)
{
    return QFileInfo(Viewer->Browser()->source().toLocalFile()).fileName();
}

} // namespace

TEST(HelpTopic, AddressesOpenTheirPageTheContentsOrTheNotFoundPage)
{
    QTemporaryDir empty;
    // Topic 0 is a page like any other.
    QTemporaryDir zero;
    tidewell::test::WriteFile(zero.path() + QStringLiteral("/hs0.htm"), "<html><body><h2>Topic zero</h2></body></html>");
    struct Case {
        QString helpFile;
        int context;
        QString page;   // empty: the not-found page
        QString notice; // shown above the contents in place of a missing page
        QString message; // the not-found page's, naming the topic rather than the address
    } cases[] = {
        {HelpFolder, 440, QStringLiteral("hs440.htm"), {}, {}},
        {HelpFolder, 1190, QStringLiteral("hs1190.htm"), {}, {}},
        {HelpFolder, 265, QStringLiteral("hs265.htm"), {}, {}},
        {zero.path(), 0, QStringLiteral("hs0.htm"), {}, {}},
        // A topic without a page of its own opens the contents, saying which topic it was.
        {HelpFolder, 4711, QStringLiteral("hs670.htm"),
         QStringLiteral("There is no help page on topic 4711 yet; the contents are shown instead."), {}},
        // A folder without the page and without contents.
        {empty.path(), 0, {}, {}, QStringLiteral("There is no help page on topic 0.")},
        // No help folder set, or one that is not there.
        {QString(), 440, {}, {},
         QStringLiteral("The help folder of the program does not exist. There is no help page on topic 440.")},
        {HelpFolder + QStringLiteral("/missing"), 440, {}, {},
         QStringLiteral("The help folder %1/missing does not exist. There is no help page on topic 440.").arg(HelpFolder)},
    };
    for (const Case &c : cases) {
        // Bound anew for each row, so no row sees the viewer or the notice of the one before.
        BoundHelp bound(c.helpFile);
        ShowHelpTopic(c.context);
        THelpViewer *viewer = HelpViewer();
        ASSERT_NE(viewer, nullptr);
        const QString address = c.helpFile + QStringLiteral("::/hs") + QString::number(c.context) + QStringLiteral(".htm");
        SCOPED_TRACE(address.toStdString());
        // The address stays the one requested even if another page is shown: topic 4711 keeps
        // hs4711.htm here while the browser displays hs670.htm.
        EXPECT_EQ(viewer->Address(), address);
        EXPECT_TRUE(viewer->isVisible());
        EXPECT_FALSE(viewer->isModal());
        EXPECT_EQ(viewer->Notice(), c.notice);
        if (c.page.isEmpty()) {
            EXPECT_TRUE(viewer->NotFound());
            EXPECT_TRUE(viewer->Browser()->toPlainText().contains(c.message)) << viewer->Browser()->toPlainText().toStdString();
            // The reader should see a topic number and not the inner address notation.
            EXPECT_FALSE(viewer->Browser()->toPlainText().contains(QStringLiteral("::/")));
        } else {
            EXPECT_FALSE(viewer->NotFound());
            EXPECT_EQ(pageName(viewer), c.page);
        }
    }
}

TEST(HelpTopic, TheNoticeStaysWithTheContentsThatStandInForAMissingPage)
{
    BoundHelp bound(HelpFolder);
    ShowHelpTopic(4711);
    THelpViewer *viewer = HelpViewer();
    // Leaves at once if there is no notice, since the steps below would then prove nothing about
    // its removal.
    ASSERT_FALSE(viewer->Notice().isEmpty());
    // On to a page of the contents: the notice goes; back to the contents it does not return.
    emit viewer->Browser()->anchorClicked(QUrl(QStringLiteral("hs440.htm")));
    EXPECT_EQ(pageName(viewer), QStringLiteral("hs440.htm"));
    EXPECT_TRUE(viewer->Notice().isEmpty());
    // Going back loads the same contents page, but the notice belonged to the request for topic
    // 4711 and not to the page.
    viewer->Browser()->backward();
    EXPECT_EQ(pageName(viewer), QStringLiteral("hs670.htm"));
    EXPECT_TRUE(viewer->Notice().isEmpty());
    // The contents asked for as a topic of their own carry none; a missing topic again does.
    ShowHelpTopic(HELP_CONTENTS_TOPIC);
    EXPECT_TRUE(viewer->Notice().isEmpty());
    // A different missing number, so that a notice left over from 4711 would not match.
    ShowHelpTopic(4712);
    EXPECT_TRUE(viewer->Notice().contains(QStringLiteral("topic 4712"))) << viewer->Notice().toStdString();
    ShowHelpTopic(440);
    EXPECT_TRUE(viewer->Notice().isEmpty());
}

TEST(HelpTopic, UnboundEntryOpensNothing)
{
    // Binding is state shared by the whole program, so it is undone explicitly and does not depend
    // on which test ran before.
    ReleaseHtmlHelp();
    SetApplicationHelpFile(HelpFolder);
    ShowHelpTopic(440);
    EXPECT_EQ(HelpViewer(), nullptr);
    // HelpViewer() could be null while a window exists all the same, so the open windows are
    // searched too.
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<THelpViewer *>(w), nullptr);
    SetApplicationHelpFile(QString());
}

TEST(HelpTopic, OneWindowServesEveryRequest)
{
    BoundHelp bound(HelpFolder);
    ShowHelpTopic(440);
    THelpViewer *first = HelpViewer();
    // Closing only hides the window: the pointer stays valid and the next request shows the same
    // object again.
    first->close();
    ShowHelpTopic(600);
    EXPECT_EQ(HelpViewer(), first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(pageName(first), QStringLiteral("hs600.htm"));
    // A command the viewer does not know opens nothing.
    EXPECT_EQ(HtmlHelpA(nullptr, HelpFolder + QStringLiteral("::/hs440.htm"), 99, 0), nullptr);
    EXPECT_EQ(pageName(first), QStringLiteral("hs600.htm"));
}

TEST(HelpViewer, LinksStayInTheFolderAndWebLinksGoToTheBrowser)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkdir(QStringLiteral("help"));
    // The help folder lies one level down, so that ../secret.htm names a file that really exists
    // and is refused for its place, not for being absent.
    const QString folder = dir.path() + QStringLiteral("/help");
    // An ASSERT in here returns from the lambda only, not from the test.
    auto write = [](const QString &Path, const QByteArray &Text) {
        QFile f(Path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Text);
    };
    write(folder + QStringLiteral("/hs1.htm"), "<html><body><p>one</p></body></html>");
    write(folder + QStringLiteral("/hs2.htm"), "<html><body><p>two</p></body></html>");
    write(dir.path() + QStringLiteral("/secret.htm"), "<html><body><p>outside</p></body></html>");
    UrlRecorder recorder;
    BoundHelp bound(folder);
    ShowHelpTopic(1);
    THelpViewer *viewer = HelpViewer();
    // Emits the browser's own signal with the link as written in the page, so the viewer has to
    // resolve relative links itself.
    auto click = [viewer](const char *Link) { emit viewer->Browser()->anchorClicked(QUrl(QString::fromLatin1(Link))); };

    click("hs2.htm");
    EXPECT_EQ(pageName(viewer), QStringLiteral("hs2.htm"));
    // The address follows links and the Back step, and not only calls to ShowHelpTopic.
    EXPECT_EQ(viewer->Address(), folder + QStringLiteral("::/hs2.htm"));
    viewer->Browser()->backward();
    EXPECT_EQ(viewer->Address(), folder + QStringLiteral("::/hs1.htm"));

    click("https://example.org/mysql");
    // Must be an ASSERT, since the next line reads element 0.
    ASSERT_EQ(recorder.urls.size(), 1);
    EXPECT_EQ(recorder.urls[0], QUrl(QStringLiteral("https://example.org/mysql")));
    // Handing a link to the desktop browser leaves the viewer on its page.
    EXPECT_EQ(pageName(viewer), QStringLiteral("hs1.htm"));

    // Addresses and links that leave the folder are not shown; the message names the link.
    for (const char *link : {"../secret.htm", "missing.htm", "ftp://example.org/x"}) {
        // Returns to a page that exists, so that NotFound cannot be left over from the previous
        // link.
        ShowHelpTopic(1);
        click(link);
        EXPECT_TRUE(viewer->NotFound()) << link;
        EXPECT_FALSE(viewer->Browser()->toPlainText().contains(QStringLiteral("outside"))) << link;
        EXPECT_TRUE(viewer->Browser()->toPlainText().contains(QString::fromLatin1(link))) << link;
        // The message may name the link but not the place of the folder on disk.
        EXPECT_FALSE(viewer->Browser()->toPlainText().contains(folder)) << link;
    }
    EXPECT_TRUE(THelpViewer::PageFileOf(folder + QStringLiteral("::/../secret.htm")).isEmpty());
    // The part after # is dropped when looking for the file, so a link into the middle of a page
    // still finds it.
    EXPECT_EQ(THelpViewer::PageFileOf(folder + QStringLiteral("::/hs2.htm#top")), folder + QStringLiteral("/hs2.htm"));
}

TEST(HelpViewer, AWebLinkWithoutABrowserSaysSoWithTheAddress)
{
    // The offscreen desktop has no browser: opening the address fails as it does without one.
    QStringList shown;
    // Collects the messages in place of the program's error box. No handler for https is set in
    // this test, so the request goes to the desktop.
    SetApplicationErrorBox([&](const QString &Message) { shown << Message; });
    BoundHelp bound(HelpFolder);
    ShowHelpTopic(440);
    emit HelpViewer()->Browser()->anchorClicked(QUrl(QStringLiteral("https://example.org/manual")));
    // The handler holds a reference to shown, so it is taken out before the ASSERT below can leave
    // the test.
    SetApplicationErrorBox(nullptr);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].contains(QStringLiteral("https://example.org/manual"))) << shown[0].toStdString();
}

TEST(HelpKey, F1OpensTheTopicOfTheFocusedControlOrItsWindowAlsoInAModalDialog)
{
    QList<int> asked;
    // Records the topic numbers in place of opening help, so the test sees exactly which topic
    // each key press asks for.
    SetApplicationHelpHandler([&](int Command, int Data) {
        if (Command == HELP_CONTEXT)
            asked << Data;
        return true;
    });
    QWidget window;
    SetHelpContext(&window, 600);
    auto *plain = new QLineEdit(&window);
    auto *own = new QLineEdit(&window);
    own->move(0, 40);
    SetHelpContext(own, 440);
    window.show();
    // Focus takes effect only in an active window, and F1 looks at the focused control.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    plain->setFocus();
    QTest::keyClick(plain, Qt::Key_F1);
    own->setFocus();
    QTest::keyClick(own, Qt::Key_F1);
    QTest::keyClick(own, Qt::Key_F1, Qt::ShiftModifier); // not F1 alone
    // plain has no topic of its own and so passes on the window's 600, while own answers with 440.
    // The press with Shift adds nothing.
    EXPECT_EQ(asked, (QList<int>{600, 440}));

    QDialog dialog(&window);
    SetHelpContext(&dialog, 710);
    auto *field = new QLineEdit(&dialog);
    // exec() blocks until the dialog ends, so the key press is queued first and runs inside the
    // dialog's own event loop; accept() then lets exec() return.
    QTimer::singleShot(0, &dialog, [&] {
        field->setFocus();
        QTest::keyClick(field, Qt::Key_F1);
        dialog.accept();
    });
    dialog.exec();
    SetApplicationHelpHandler(nullptr);
    EXPECT_EQ(asked, (QList<int>{600, 440, 710}));
}

namespace {

// A modal dialog with OK, Cancel and Help buttons, centred on the screen.
struct ButtonsDialog : QDialog {
    // These initialisers run after the QDialog base is built, so this can already serve as the
    // parent.
    QPushButton *ok = new QPushButton(QStringLiteral("OK"), this);
    QPushButton *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    QPushButton *help = new QPushButton(QStringLiteral("Help"), this);
    ButtonsDialog()
    {
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(new QLineEdit(this));
        auto *row = new QHBoxLayout;
        row->addStretch();
        for (QPushButton *b : {ok, cancel, help})
            row->addWidget(b);
        layout->addLayout(row);
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        connect(help, &QPushButton::clicked, this, [] { ShowHelpTopic(440); });
        resize(300, 200);
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        // Half of the 300 by 200 size set above, which puts the middle of the dialog on the middle
        // of the screen.
        move(screen.center() - QPoint(150, 100));
    }
    // Runs the dialog with Work inside it; a dialog that no click ends is rejected after a while.
    int run(const std::function<void()> &Work)
    {
        // A timer of 0 ms fires once exec() has started its event loop, so Work finds the dialog
        // running.
        QTimer::singleShot(0, this, Work);
        // If Work leaves early, this ends exec() with Rejected after five seconds, so a test that
        // expects Accepted fails and does not hang.
        QTimer::singleShot(5000, this, &QDialog::reject);
        return exec();
    }
};

} // namespace

TEST(HelpViewer, HelpBesideAModalDialogAndTheDialogBothTakeClicks)
{
    BoundHelp bound(HelpFolder);
    ButtonsDialog dialog;
    // Set inside the dialog's event loop and checked after it has ended. A step that is not
    // reached leaves its flag false and so fails below.
    bool helpOpened = false, linkFollowed = false, backTaken = false, besideDialog = false;
    const int result = dialog.run([&] {
        // The dialog's Help button, clicked as the window system delivers it.
        RealClick(dialog.help, dialog.help->rect().center());
        THelpViewer *viewer = HelpViewer();
        helpOpened = viewer && viewer->isVisible() && pageName(viewer) == QStringLiteral("hs440.htm");
        // The steps below use the viewer, so they cannot run without it; the dialog then ends by
        // its timer.
        if (!helpOpened)
            return;
        EXPECT_FALSE(viewer->isModal());
        // Opening help must not take the dialog's place as the modal window, or the dialog would
        // stop taking clicks.
        EXPECT_EQ(QApplication::activeModalWidget(), &dialog);
        // Compares frames, title bars included, so that help covers no part of the dialog.
        besideDialog = !viewer->frameGeometry().intersects(dialog.frameGeometry());
        // Help takes clicks while the dialog runs: a link, then its Back button.
        emit viewer->Browser()->anchorClicked(QUrl(QStringLiteral("hs600.htm")));
        linkFollowed = pageName(viewer) == QStringLiteral("hs600.htm");
        // Found by its object name, which therefore has to stay buBack in the viewer.
        auto *back = viewer->findChild<QToolButton *>(QStringLiteral("buBack"));
        RealClick(back, back->rect().center());
        backTaken = pageName(viewer) == QStringLiteral("hs440.htm");
        // And the dialog takes them with help open: OK ends it.
        RealClick(dialog.ok, dialog.ok->rect().center());
    });
    EXPECT_TRUE(helpOpened);
    EXPECT_TRUE(besideDialog);
    EXPECT_TRUE(linkFollowed);
    EXPECT_TRUE(backTaken);
    EXPECT_EQ(result, QDialog::Accepted) << "the dialog took no click while help was open";
    ASSERT_TRUE(HelpViewer());
    EXPECT_TRUE(HelpViewer()->isVisible()) << "help stays open after the dialog";
    // Whatever lets help take clicks during the dialog must not leave the window modal afterwards.
    EXPECT_EQ(HelpViewer()->windowModality(), Qt::NonModal);
}

TEST(HelpViewer, HelpOpenBeforeAModalDialogStaysUsable)
{
    BoundHelp bound(HelpFolder);
    ShowHelpTopic(440);
    THelpViewer *viewer = HelpViewer();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(viewer));
    // Gives the viewer a second page, so that Back has somewhere to go while the dialog is open.
    emit viewer->Browser()->anchorClicked(QUrl(QStringLiteral("hs600.htm")));
    ButtonsDialog dialog;
    bool backTaken = false;
    const int result = dialog.run([&] {
        // Lets pending events of the newly opened dialog be handled before the first click.
        QCoreApplication::processEvents();
        auto *back = viewer->findChild<QToolButton *>(QStringLiteral("buBack"));
        RealClick(back, back->rect().center());
        backTaken = pageName(viewer) == QStringLiteral("hs440.htm");
        RealClick(dialog.cancel, dialog.cancel->rect().center());
    });
    EXPECT_TRUE(backTaken);
    EXPECT_EQ(result, QDialog::Rejected);
}

TEST(HelpViewer, OpensBesideTheWindowThatAskedAndStaysWhereTheUserPutIt)
{
    BoundHelp bound(HelpFolder);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget window;
    SetHelpContext(&window, 440);
    auto *field = new QLineEdit(&window);
    // A small window in the top left corner leaves the room on its right, so the expected place of
    // help is known.
    window.setGeometry(screen.left(), screen.top(), 150, 120);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    field->setFocus();
    // Sends F1 through the real viewer, so that the window with the focus is the one that asks for
    // help.
    SetApplicationHelpHandler([](int, int Topic) {
        ShowHelpTopic(Topic);
        return true;
    });
    QTest::keyClick(field, Qt::Key_F1);
    THelpViewer *viewer = HelpViewer();
    ASSERT_TRUE(viewer && viewer->isVisible());
    EXPECT_FALSE(viewer->frameGeometry().intersects(window.frameGeometry()));
    // QRect::right() is the last column inside: a frame from 0 that is 150 wide ends at 149, and
    // help begins at 150.
    EXPECT_EQ(viewer->frameGeometry().left(), window.frameGeometry().right() + 1);
    EXPECT_EQ(viewer->frameGeometry().top(), window.frameGeometry().top());
    // Moved by the user where it covers nothing of the window: it stays there.
    viewer->move(viewer->pos() + QPoint(20, 30));
    // Read back after the move, since this is the position the next request has to keep.
    const QPoint moved = viewer->pos();
    // Help may have become the active window, and F1 has to come from the window again for the
    // place to be judged against it.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(field, Qt::Key_F1);
    EXPECT_EQ(viewer->pos(), moved);
    // Moved over the window: back beside it.
    viewer->move(window.pos());
    // The same request as before, but help now lies on the window's own corner, so keeping its
    // place would hide what the user works on.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(field, Qt::Key_F1);
    EXPECT_FALSE(viewer->frameGeometry().intersects(window.frameGeometry()));
    SetApplicationHelpHandler(nullptr);
}

TEST(HelpPages, EveryShippedTopicExistsAndItsLinksResolve)
{
    // These are the topics that must have a page of their own. A new shipped topic has to be added
    // here to be checked.
    for (int context : {440, 450, 460, 470, 600, 670, 740, 770, 820, 1180, 1190}) {
        const QString address = HelpFolder + QStringLiteral("::/hs") + QString::number(context) + QStringLiteral(".htm");
        const QString file = THelpViewer::PageFileOf(address);
        // PageFileOf gives an empty name when there is no such page, and there is nothing to read
        // then.
        ASSERT_FALSE(file.isEmpty()) << context;
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(f.readAll());
        EXPECT_TRUE(html.contains(QStringLiteral("<title>"))) << context;
        // Static, so the pattern is compiled once for all pages. It sees only links written in
        // lower case with double quotes.
        static const QRegularExpression href(QStringLiteral("href=\"([^\"]+)\""));
        for (auto it = href.globalMatch(html); it.hasNext();) {
            const QString target = it.next().captured(1);
            // Each target is looked up as an address in the help folder, the way a topic is, so a
            // link to a page that is not there fails with the page and the link named.
            EXPECT_FALSE(THelpViewer::PageFileOf(HelpFolder + QStringLiteral("::/") + target).isEmpty())
                << context << " links to " << target.toStdString();
        }
    }
}

#include "HelpViewerTest.moc"
