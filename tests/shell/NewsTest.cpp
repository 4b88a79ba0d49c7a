// The news file parser, the news window with its download against a local HTTPS server, link
// opening and the network detector.
#include "TestSourceDir.h"
#include "shell/KorvaneDirect.h"
#include "shell/NetDetector.h"
#include "shell/NewsInfo.h"
#include "shell/OptClasses.h"
#include "tests/shell/FormFixtures.h"
#include "tests/shell/UrlRecorder.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QSslKey>
#include <QSpinBox>
#include <QSslServer>
#include <QSslSocket>
#include <QStatusBar>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

using shellfixtures::SettingsScope;

namespace {

// ---- the parser ----

// The headlines as "caption|url|image" with their children indented below.
QStringList Outline(const QList<TNewsItem> &Items)
{
    // QString::arg with two strings fills %1 and %2 in one pass and leaves %3 for the number, so a
    // headline Release without a link and with image 2 becomes "Release||2". Children get two
    // spaces in front, which keeps nesting visible in a flat list.
    QStringList out;
    for (const TNewsItem &h : Items) {
        out << QStringLiteral("%1|%2|%3").arg(h.Caption, h.Url).arg(h.ImageIndex);
        for (const TNewsItem &c : h.Children)
            out << QStringLiteral("  %1|%2|%3").arg(c.Caption, c.Url).arg(c.ImageIndex);
    }
    return out;
}

// One row of the parser table: lines goes into ReadNewsItems, outline is the expected result in
// Outline's notation, and name is printed when the two differ.
struct ParseCase {
    const char *name;
    QStringList lines;
    QStringList outline;
};

TEST(NewsFileTest, LinesBecomeHeadlinesAndLinks)
{
    // Sub-item numbers count from 0 over the sorted headlines: with First and Second present,
    // subitem0 would belong to First, and subitem5 is past the end and goes to Second. A sub-item
    // whose image is not a valid number is dropped whole instead of getting image 0. 4294967296 is
    // 2^32, which would pass as image 0 if it were cut to 32 bits.
    const std::vector<ParseCase> cases = {
        {"headline with a linked child",
         {QStringLiteral("item1=Release|"
                         "|2"),
          QStringLiteral("subitem0-a=Notes|https://tidewell.example/notes|3")},
         {QStringLiteral("Release||2"), QStringLiteral("  Notes|https://tidewell.example/notes|3")}},
        {"one bar: caption only, no link",
         {QStringLiteral("item1=Head|https://x.example")},
         {QStringLiteral("Head||0")}},
        {"no bar: all caption; three or more: image 0",
         {QStringLiteral("item1=Just text"), QStringLiteral("item2=A|https://a.example|4|extra")},
         {QStringLiteral("Just text||0"), QStringLiteral("A|https://a.example|0")}},
        {"sorted without regard to case; sub-item past the last headline joins the last",
         {QStringLiteral("ITEM2=Second"), QStringLiteral("item1=First"), QStringLiteral("subitem5-x=Late|u|1")},
         {QStringLiteral("First||0"), QStringLiteral("Second||0"), QStringLiteral("  Late|u|1")}},
        {"skipped: no name, other names, no dash, negative and malformed numbers, bad image",
         {QStringLiteral("item1=Head"), QStringLiteral("=novalue"), QStringLiteral("no equals sign"),
          QStringLiteral("other=x"), QStringLiteral("subitem0=nodash"), QStringLiteral("subitem-1-a=neg"),
          QStringLiteral("subitemX-a=bad"), QStringLiteral("subitem99999999999-a=huge"),
          QStringLiteral("subitem0-b=Bad image|u|two"), QStringLiteral("subitem0-c=Huge image|u|4294967296"),
          QStringLiteral("subitem0-d=Empty image|u|"), QStringLiteral("subitem0-e=Kept|u|1")},
         {QStringLiteral("Head||0"), QStringLiteral("  Kept|u|1")}},
        {"sub-items before any headline are dropped",
         {QStringLiteral("subitem0-a=Orphan")},
         {}},
    };
    // EXPECT rather than ASSERT, so one failing row does not hide the rows after it.
    for (const ParseCase &c : cases)
        EXPECT_EQ(Outline(ReadNewsItems(c.lines)), c.outline) << c.name;
}

TEST(NewsFileTest, HostileFilesLoadWithoutErrorOrHang)
{
    // 100,000 sub-items of the last of two headlines, NUL bytes, invalid UTF-8 and a 1 MB caption.
    QByteArray data("item1=One\nitem2=Two\n");
    // The numbers start at 1000000, far past any headline index, so each of these lines takes the
    // path that joins the last headline.
    for (int i = 0; i < 100000; ++i)
        data += "subitem" + QByteArray::number(1000000 + i) + "-x=c|https://h.example|1\n";
    // The explicit length of 21 keeps the bytes after the NUL; without it QByteArray would stop at
    // the NUL and the line would end at "item3=nul".
    data += QByteArray("item3=nul\0inside|u|0\n", 21);
    // 0xff and 0xfe never occur in UTF-8, and 0xc3 opens a two-byte sequence that the line break
    // cuts short.
    data += "item4=\xff\xfe broken \xc3\n";
    data += "item5=" + QByteArray(1024 * 1024, 'w') + "\n";
    QElapsedTimer clock;
    clock.start();
    const QList<TNewsItem> items = ReadNewsItems(NewsLines(data));
    // An ASSERT, because the at() calls below need indexes up to 4 to exist.
    ASSERT_EQ(items.size(), 5);
    EXPECT_EQ(items.at(4).Caption.size(), 1024 * 1024);
    // The sub-items stand before item3, item4 and item5 in the data and still end up under item5,
    // so "last headline" means the last after the whole input is read, not the last one seen so
    // far.
    EXPECT_EQ(items.at(4).Children.size(), 100000);
    EXPECT_TRUE(items.at(2).Caption.contains(QChar(0)));
    EXPECT_TRUE(items.at(3).Caption.contains(QChar::ReplacementCharacter));
}

TEST(NewsFileTest, OnlyAbsoluteWebAddressesOpen)
{
    UrlRecorder recorder({QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("file"),
                          QStringLiteral("javascript"), QStringLiteral("mailto"), QStringLiteral("ftp")});
    for (const char *url : {"https://tidewell.example/a", "http://tidewell.example/b"})
        EXPECT_TRUE(OpenNewsUrl(QLatin1String(url))) << url;
    // The last entries are near misses: "https:relative" has a scheme but no host,
    // "//tidewell.example/x" has a host but no scheme, and the empty string has neither.
    for (const char *url : {"file:///etc/passwd", "javascript:alert(1)", "/usr/bin/xterm", "xterm", "mailto:a@b.example",
                            "ftp://tidewell.example/x", "https:relative", "//tidewell.example/x", ""})
        EXPECT_FALSE(OpenNewsUrl(QLatin1String(url))) << url;
    // Comparing the whole list checks the order as well, and that no refused address was recorded
    // besides the two accepted ones.
    EXPECT_EQ(recorder.opened,
              (QStringList{QStringLiteral("https://tidewell.example/a"), QStringLiteral("http://tidewell.example/b")}));
}

// ---- the detector ----

TEST(NetDetectorTest, ReportsEachChangeBothWays)
{
    TNetDetector detector;
    // The state straight after construction: enabled, checking once a second, and offline until a
    // check has found otherwise.
    EXPECT_TRUE(detector.Enabled());
    EXPECT_EQ(detector.Interval(), 1000);
    EXPECT_FALSE(detector.Online());
    // With the timer stopped, only the explicit Check calls below can add to the list of changes,
    // so its contents do not depend on timing.
    detector.SetEnabled(false);
    EXPECT_FALSE(detector.Timer()->isActive());

    QList<QHostAddress> addresses;
    // The lambda captures by reference, so assigning to addresses later changes what the next
    // check sees.
    detector.AddressSource = [&] { return addresses; };
    QList<bool> changes;
    detector.OnChange = [&](TNetDetector *Sender) { changes << Sender->Online(); };

    const QHostAddress loopback(QStringLiteral("127.0.0.1")), loopback6(QStringLiteral("::1")),
        linkLocal(QStringLiteral("fe80::1")), linkLocal4(QStringLiteral("169.254.3.4")),
        lan(QStringLiteral("192.168.1.20"));
    // Four addresses are present, yet none counts as a connection: loopback and link-local
    // addresses reach no further than this machine or its own link.
    addresses = {loopback, loopback6, linkLocal, linkLocal4};
    detector.Check();
    EXPECT_FALSE(detector.Online()) << "loopback and link-local only";
    addresses << lan;
    // The second check sees the same addresses and must stay silent; if it reported again, the
    // list below would hold true twice.
    detector.Check();
    detector.Check();
    EXPECT_TRUE(detector.Online());
    addresses = {loopback};
    detector.Check();
    // Traced: offline at the start, no entry for the four local addresses, true when the LAN
    // address appears, nothing for the repeat, false when only loopback is left.
    EXPECT_EQ(changes, (QList<bool>{true, false}));
    // The address text still lists loopback although the detector is offline, so it is not
    // filtered the way Online is.
    EXPECT_EQ(detector.Addresses(), QStringLiteral("127.0.0.1"));

    detector.SetInterval(20);
    detector.SetEnabled(true);
    addresses = {lan};
    // 200 ms leaves room for several 20 ms ticks, but only the first one that sees the LAN address
    // is a change, hence a single new entry.
    QTest::qWait(200);
    EXPECT_EQ(changes, (QList<bool>{true, false, true})) << "the timer checks";
    // A QTimer with interval 0 would fire on every pass of the event loop; here zero has to stop
    // it instead.
    detector.SetInterval(0);
    EXPECT_FALSE(detector.Timer()->isActive());
}

// ---- the window and its download ----

QString DataFile(const char *Name)
{
    return QStringLiteral(TIDEWELL_SOURCE_DIR "/tests/shell/data/") + QLatin1String(Name);
}

QSslCertificate Certificate(const char *Name)
{
    // ASSERT cannot be used in a function that returns a value. If the file does not open, the
    // failure is recorded and the caller gets a null certificate.
    QFile f(DataFile(Name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return QSslCertificate(f.readAll());
}

// A small HTTPS server on loopback answering:
// /news.inf the body; /redirect a redirect to plain HTTP; /big 2 MiB without a length; else 404.
class NewsServer : public QObject
{
public:
    explicit NewsServer(const char *CertName, const char *KeyName)
    {
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setLocalCertificate(Certificate(CertName));
        QFile keyFile(DataFile(KeyName));
        EXPECT_TRUE(keyFile.open(QIODevice::ReadOnly));
        config.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Rsa));
        // The server does not check a certificate from the client; only the client's check of the
        // server is under test.
        config.setPeerVerifyMode(QSslSocket::VerifyNone);
        server.setSslConfiguration(config);
        // No port is given, so the system picks a free one and url() asks for it afterwards.
        // Several servers can therefore run side by side.
        EXPECT_TRUE(server.listen(QHostAddress::LocalHost));
        // The loop empties the queue because more than one connection may be waiting when the
        // signal arrives; nextPendingConnection returns null once there are none.
        connect(&server, &QSslServer::pendingConnectionAvailable, this, [this] {
            while (QTcpSocket *socket = server.nextPendingConnection())
                serve(socket);
        });
    }
    QUrl url(const QString &Path) const
    {
        return QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(server.serverPort()).arg(Path));
    }

    QByteArray body = "item1=Fresh news\nsubitem0-a=Read it|https://tidewell.example/fresh|1\n";
    // Counts complete request heads only, so a connection that fails during the TLS handshake
    // leaves it unchanged.
    int requests = 0;

private:
    void serve(QTcpSocket *Socket)
    {
        connect(Socket, &QTcpSocket::disconnected, Socket, &QObject::deleteLater);
        connect(Socket, &QTcpSocket::readyRead, Socket, [this, Socket] {
            // peek leaves the bytes in the buffer. If the head arrives in pieces, the early return
            // waits for more and the next readyRead sees it from the start; readAll consumes it
            // once the blank line is there.
            const QByteArray request = Socket->peek(8192);
            if (!request.contains("\r\n\r\n"))
                return;
            Socket->readAll();
            ++requests;
            // "GET /news.inf HTTP/1.1" splits into three parts and the second is the path. value()
            // gives an empty array when there is no second part, which ends in the 404 branch.
            const QByteArray path = request.split(' ').value(1);
            QByteArray response;
            if (path == "/news.inf") {
                response = "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size())
                    + "\r\nConnection: close\r\n\r\n" + body;
            } else if (path == "/redirect") {
                response = "HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:1/news.inf\r\nContent-Length: 0\r\n"
                           "Connection: close\r\n\r\n";
            } else if (path == "/big") {
                // Without a Content-Length the end of the body is marked by closing the
                // connection, so the client can notice the size only while reading.
                response = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + QByteArray(2 * 1024 * 1024, 'x');
            } else {
                response = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
            }
            Socket->write(response);
            // disconnectFromHost closes only after the pending bytes have been written, so the
            // response is not cut off.
            Socket->disconnectFromHost();
        });
    }

    QSslServer server;
};

// The user's data folder in a temporary place, with a previous news file; the test's own
// certificate trusted; a settings object of the test's own.
struct NewsWindowTest : ::testing::Test {
    void SetUp() override
    {
        savedData = qgetenv("XDG_DATA_HOME");
        // Must come before writeNews, which asks NewsFileName() where the file belongs.
        qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
        ASSERT_TRUE(QDir().mkpath(home.path() + QStringLiteral("/Tidewell")));
        writeNews(previous);
        QSslConfiguration trusting = QSslConfiguration::defaultConfiguration();
        // This replaces the whole list of authorities, so the certificate in news-untrusted.crt
        // has nothing to vouch for it.
        trusting.setCaCertificates({Certificate("news-trusted.crt")});
        TfmKorvaneDirect::SetSslConfigurationForTests(trusting);
        // Starting from zero lets a test show that an update recorded its time by finding a value
        // above 0.
        scope.settings.SetLastUpdate(0);
    }
    void TearDown() override
    {
        // The window goes away only once the event loop has run after close(), so this happens
        // before the address and the TLS settings it uses are reset.
        if (TfmKorvaneDirect *window = NewsWindow()) {
            window->close();
            formfixtures::RunEventLoop(10);
        }
        SetNewsUrlForTests(QUrl());
        TfmKorvaneDirect::SetSslConfigurationForTests(std::nullopt);
        qputenv("XDG_DATA_HOME", savedData);
    }
    void writeNews(const QByteArray &Data)
    {
        // WriteOnly truncates, so a test can call this again to replace the news file that SetUp
        // wrote.
        QFile f(NewsFileName());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Data);
    }
    QByteArray newsFile() const { return shellfixtures::ReadFile(NewsFileName()); }
    static QStringList Captions(QTreeWidget *Tree)
    {
        QStringList out;
        // The iterator visits a parent before its children, which gives the same order and
        // two-space indent as Outline.
        for (QTreeWidgetItemIterator it(Tree); *it; ++it)
            out << QString((*it)->parent() ? 2 : 0, QLatin1Char(' ')) + (*it)->text(0);
        return out;
    }
    // Runs an update against Url; answers whether it succeeded.
    bool Update(TfmKorvaneDirect *Window, const QUrl &Url)
    {
        SetNewsUrlForTests(Url);
        // The spy exists before the click, so a failure reported during the click itself is caught
        // too.
        QSignalSpy done(Window, &TfmKorvaneDirect::NewsUpdated);
        Window->sbuUpdate->click();
        EXPECT_FALSE(Window->sbuUpdate->isEnabled()) << "Update waits for the download";
        // The count is looked at first because wait() listens for a further signal and would run
        // its full 15 seconds if the only one had already come.
        EXPECT_TRUE(done.count() == 1 || done.wait(15000));
        EXPECT_TRUE(Window->sbuUpdate->isEnabled());
        // If the signal never came, value(0) yields empty values at both levels and the answer is
        // false.
        return done.value(0).value(0).toBool();
    }

    SettingsScope scope;
    QTemporaryDir home;
    QByteArray savedData;
    const QByteArray previous = "item1=Old news\n";
};

TEST_F(NewsWindowTest, GoodDownloadReplacesTheFileAndFillsTheTree)
{
    NewsServer server("news-trusted.crt", "news-trusted.key");
    ShowNewsWindow(false);
    TfmKorvaneDirect *window = NewsWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Captions(window->tlInfo), QStringList{QStringLiteral("Old news")});

    EXPECT_TRUE(Update(window, server.url(QStringLiteral("/news.inf"))));
    // Compares raw bytes: the file on disk is exactly what the server sent, not a rewritten form
    // of the parsed items.
    EXPECT_EQ(newsFile(), server.body);
    EXPECT_EQ(Captions(window->tlInfo), (QStringList{QStringLiteral("Fresh news"), QStringLiteral("  Read it")}));
    EXPECT_TRUE(window->tlInfo->topLevelItem(0)->isExpanded());
    EXPECT_EQ(window->StatusBar->currentMessage(), QStringLiteral("Information has been successfully updated!"));
    EXPECT_GT(scope.settings.GetLastUpdate(), 0);
}

TEST_F(NewsWindowTest, FailedDownloadsKeepThePreviousFile)
{
    NewsServer trusted("news-trusted.crt", "news-trusted.key");
    NewsServer untrusted("news-untrusted.crt", "news-untrusted.key");
    // Listening and closing again yields a port number that was just free, so connecting to it is
    // refused.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 closedPort = closed.serverPort();
    closed.close();

    ShowNewsWindow(false);
    TfmKorvaneDirect *window = NewsWindow();
    const std::vector<std::pair<const char *, QUrl>> cases = {
        {"untrusted certificate", untrusted.url(QStringLiteral("/news.inf"))},
        {"plain http address", QUrl(QStringLiteral("http://127.0.0.1:%1/news.inf").arg(trusted.url({}).port()))},
        {"redirect to http", trusted.url(QStringLiteral("/redirect"))},
        {"oversized body", trusted.url(QStringLiteral("/big"))},
        {"404", trusted.url(QStringLiteral("/missing"))},
        {"refused connection", QUrl(QStringLiteral("https://127.0.0.1:%1/news.inf").arg(closedPort))},
    };
    for (const auto &[name, url] : cases) {
        // Reset for each case, so the check at the end of the loop proves that this failed
        // attempt, not an earlier one, set the time.
        scope.settings.SetLastUpdate(0);
        EXPECT_FALSE(Update(window, url)) << name;
        EXPECT_EQ(newsFile(), previous) << name;
        EXPECT_EQ(Captions(window->tlInfo), QStringList{QStringLiteral("Old news")}) << name;
        EXPECT_EQ(window->StatusBar->currentMessage(), QStringLiteral("Information update failed. Using previous file"))
            << name;
        EXPECT_GT(scope.settings.GetLastUpdate(), 0) << name;
    }
    // The three are /redirect, /big and /missing. The first case goes to the other server, and the
    // redirect target and the refused address use other ports.
    EXPECT_EQ(trusted.requests, 3) << "the plain http address is never asked";
    EXPECT_EQ(QDir(home.path() + QStringLiteral("/Tidewell")).entryList(QDir::Files), QStringList{QStringLiteral("news.inf")})
        << "no temporary file left behind";
}

TEST_F(NewsWindowTest, OneWindowAndNoRequestWhileItIsOpen)
{
    NewsServer server("news-trusted.crt", "news-trusted.key");
    SetNewsUrlForTests(server.url(QStringLiteral("/news.inf")));
    ShowNewsWindow(false);
    TfmKorvaneDirect *window = NewsWindow();
    // A call with true downloads when it makes a new window, as further down, but with one already
    // open it must reuse that window and start nothing.
    ShowNewsWindow(true);
    EXPECT_EQ(NewsWindow(), window);
    EXPECT_FALSE(window->Downloading());
    // Runs the event loop long enough for an unwanted request to reach the server, which lives in
    // this same thread; without it the count would be 0 regardless.
    QTest::qWait(100);
    EXPECT_EQ(server.requests, 0);

    // Closed, the next automatic call makes a new window that downloads.
    window->close();
    formfixtures::RunEventLoop(20);
    EXPECT_EQ(NewsWindow(), nullptr);
    ShowNewsWindow(true);
    ASSERT_NE(NewsWindow(), nullptr);
    // The download is already under way here, but its reply needs the event loop, which first runs
    // inside wait(), so the spy is in time.
    QSignalSpy done(NewsWindow(), &TfmKorvaneDirect::NewsUpdated);
    ASSERT_TRUE(done.wait(15000));
    EXPECT_EQ(server.requests, 1);
}

TEST_F(NewsWindowTest, SettingsAndLinksOfTheWindow)
{
    // Set before the window opens, because the checks right after it expect the controls to show
    // these values.
    scope.settings.SetAutoPoll(false);
    scope.settings.SetPollInterval(12);
    writeNews("item1=Head|https://tidewell.example/head|0\n"
              "subitem0-a=Child|https://tidewell.example/child|1\n"
              "subitem0-b=Dangerous|file:///etc/passwd|9\n");
    ShowNewsWindow(false);
    TfmKorvaneDirect *window = NewsWindow();
    EXPECT_FALSE(window->chAutoPoll->isChecked());
    EXPECT_EQ(window->edPollInterval->value(), 12);
    EXPECT_FALSE(window->edPollInterval->isEnabled());
    window->chAutoPoll->setChecked(true);
    window->edPollInterval->setValue(30);
    EXPECT_TRUE(window->edPollInterval->isEnabled());
    // The window is still open, so changes in the controls reach the settings at once and not on
    // closing.
    EXPECT_TRUE(scope.settings.GetAutoPoll());
    EXPECT_EQ(scope.settings.GetPollInterval(), 30);

    // The file scheme is listed as well, so that opening the Dangerous link would show up in
    // recorder.opened.
    UrlRecorder recorder({QStringLiteral("https"), QStringLiteral("file")});

    QTreeWidgetItem *head = window->tlInfo->topLevelItem(0);
    QTreeWidgetItem *child = head->child(0);
    QTreeWidgetItem *dangerous = head->child(1);
    EXPECT_TRUE(dangerous->icon(0).isNull()) << "an image index outside the list shows no image";
    EXPECT_FALSE(child->icon(0).isNull());

    // Item positions and simulated mouse events depend on a laid-out window, so wait until it is
    // on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window->Frame()));
    QWidget *viewport = window->tlInfo->viewport();
    // visualItemRect answers in viewport coordinates, which is why the mouse events go to the
    // viewport and not to the tree.
    const QPoint childAt = window->tlInfo->visualItemRect(child).center();
    QTest::mouseMove(viewport, childAt);
    EXPECT_EQ(window->tlInfo->HotItem(), child);
    EXPECT_EQ(window->StatusBar->currentMessage(), QStringLiteral("https://tidewell.example/child"));
    EXPECT_EQ(viewport->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(viewport, Qt::LeftButton, {}, childAt);
    QTest::mouseClick(viewport, Qt::LeftButton, {}, window->tlInfo->visualItemRect(dangerous).center());
    const QPoint headAt = window->tlInfo->visualItemRect(head).center();
    QTest::mouseMove(viewport, headAt);
    // The headline does carry an address in the file, and the empty message also shows that the
    // child's address was cleared when the pointer left it.
    EXPECT_TRUE(window->StatusBar->currentMessage().isEmpty()) << "a headline shows no link";
    EXPECT_EQ(viewport->cursor().shape(), Qt::ArrowCursor);
    // Two links were clicked but one address is recorded: the click on the file: link opened
    // nothing.
    EXPECT_EQ(recorder.opened, QStringList{QStringLiteral("https://tidewell.example/child")});
}

} // namespace

namespace {

TEST(NewsFileTest, ShippedFileHasHeadlinesAndOpenableLinks)
{
    QFile f(QStringLiteral(TIDEWELL_SOURCE_DIR "/resources/news.inf"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<TNewsItem> items = ReadNewsItems(NewsLines(f.readAll()));
    ASSERT_GE(items.size(), 2);
    // Counted so that a file without any sub-items fails, since the loop would otherwise pass
    // without checking a single link.
    int links = 0;
    for (const TNewsItem &headline : items)
        for (const TNewsItem &child : headline.Children) {
            EXPECT_TRUE(IsOpenableNewsUrl(child.Url)) << child.Url.toStdString();
            ++links;
        }
    EXPECT_GT(links, 0);
}

} // namespace
