#include "tests/shell/ShellFixtures.h"

#include "tests/kit/ModalDriver.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace shellfixtures;

namespace {

// A later start of the program with MultiInstances off: it checks and ends (0) when another
// instance runs, 1 when it would go on starting. Args: the instance name, then "halt" for the
// halting form.
int SecondStart(const QStringList &args)
{
    TAppSettings settings;
    settings.SetMultiInstances(false);
    if (settings.GetMultiInstances())
        return 3;
    const bool halt = args.value(1) == QLatin1String("halt");
    return CheckSingleInstance(args.value(0), true, halt) ? 1 : 0;
}
TIDEWELL_TEST_CHILD(second_start, SecondStart);

int RunChild(const QStringList &args)
{
    QProcess child;
    child.start(tidewell::test::TestProgram(), QStringList{"--tidewell-child", "second_start"} + args);
    EXPECT_TRUE(child.waitForStarted());
    // This process is the first instance: it must answer while the child waits.
    EXPECT_TRUE(modaldriver::WaitUntil([&] { return child.state() == QProcess::NotRunning; }, 15000));
    return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
}

QString InstanceName(const char *what)
{
    return QStringLiteral("tw-test-%1-%2").arg(QCoreApplication::applicationPid()).arg(QLatin1String(what));
}

} // namespace

TEST(SingleInstance, ALaterStartRestoresTheFirstAndEnds)
{
    const QString name = InstanceName("running");
    QMainWindow main;
    main.setCentralWidget(new QLineEdit);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    ASSERT_TRUE(CheckSingleInstance(name, true, false)) << "the first start goes on";
    // The socket is the user's alone.
    EXPECT_EQ(QFileInfo(SingleInstanceSocketPath(name)).permissions() & 0x0077, 0);

    main.showMinimized();
    QApplication::processEvents();
    ASSERT_TRUE(main.isMinimized());

    EXPECT_EQ(RunChild({name}), 0) << "the later start ends";
    EXPECT_TRUE(modaldriver::WaitUntil([&] { return !main.isMinimized() && QApplication::activeWindow() == &main; }));

    // With the halting form the later start ends the process itself, with 255.
    EXPECT_EQ(RunChild({name, QStringLiteral("halt")}), 255);

    // Once the first instance stops listening, a later start is a first one again.
    ReleaseSingleInstance();
    EXPECT_FALSE(QFileInfo::exists(SingleInstanceSocketPath(name)));
    EXPECT_EQ(RunChild({name}), 1);
}

TEST(SingleInstance, ASocketLeftByACrashIsRemoved)
{
    const QString name = InstanceName("crashed");
    const QByteArray path = QFile::encodeName(SingleInstanceSocketPath(name));
    // A socket file nobody listens on, as a killed instance leaves it.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(size_t(path.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ::close(fd);
    ASSERT_TRUE(QFileInfo::exists(SingleInstanceSocketPath(name)));

    EXPECT_TRUE(CheckSingleInstance(name, true, false));
    EXPECT_EQ(RunChild({name}), 0) << "this process now listens";
    ReleaseSingleInstance();
}

TEST(SingleInstance, NoSocketShowsTheMessageAndGoesOn)
{
    const QString name = InstanceName("blocked");
    // A folder where the socket should be: nothing can listen there.
    ASSERT_TRUE(QDir().mkpath(SingleInstanceSocketPath(name)));
    QString shown;
    const bool goesOn = modaldriver::WhileModal<QDialog>(
        [&](QDialog *box) {
            shown = box->findChild<QLabel *>(QStringLiteral("Message"))->text();
            box->accept();
        },
        [&] { return CheckSingleInstance(name, true, false); });
    EXPECT_TRUE(goesOn);
    EXPECT_EQ(shown, "Error creation of share memory area!");
    QDir().rmdir(SingleInstanceSocketPath(name));
}
