// The single-instance check on a local socket of the user's own.
#include "shell/CommonFuncs.h"

#include "kit/SohoMessageDlg.h"

#include <QApplication>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QMainWindow>
#include <QPointer>
#include <QStandardPaths>
#include <QWidget>
#include <QWindow>

#include <cstdlib>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kWaitMs = 2000;
// Requests and answers are one line each. The server compares the whole line, newline included, so
// the newline belongs to the constant.
const QByteArray kActivate = QByteArrayLiteral("activate\n");
const QByteArray kPing = QByteArrayLiteral("ping\n");
const QByteArray kAnswer = QByteArrayLiteral("ok\n");

// The pointer turns null by itself when the server is deleted, whether by ReleaseSingleInstance or
// with the application that owns it.
QPointer<QLocalServer> &Server()
{
    static QPointer<QLocalServer> server;
    return server;
}

std::function<void()> &ActivationHandler()
{
    static std::function<void()> handler;
    return handler;
}

// The window that was active last, for bringing it back to the front.
QPointer<QWidget> &LastActiveWindow()
{
    static QPointer<QWidget> window;
    return window;
}

// Whether the process at the other end of a connected local socket runs as this user.
bool PeerIsSameUser(const QLocalSocket &Socket)
{
    ucred credentials{};
    socklen_t length = sizeof credentials;
    // SO_PEERCRED has the kernel name the peer's user. If the call fails, the peer counts as a
    // stranger.
    if (getsockopt(int(Socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    return credentials.uid == getuid();
}

void DefaultActivation()
{
    QWidget *main = nullptr;
    QWidget *firstShown = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (!main && qobject_cast<QMainWindow *>(w) && (w->isVisible() || w->isMinimized()))
            main = w;
        if (!firstShown && w->isVisible())
            firstShown = w;
    }
    // A modal dialog comes first because it blocks input to the other windows; then the last
    // active window, the main window and the first shown one.
    QWidget *target = QApplication::activeModalWidget();
    if (!target)
        target = LastActiveWindow().data();
    if (!target)
        target = main ? main : firstShown;
    // Both may need restoring, as when a dialog's main window is minimised. Clearing the one flag
    // keeps a maximised window maximised.
    for (QWidget *w : {main, target})
        if (w && w->isMinimized())
            w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
    if (target && target->isVisible() && target->isEnabled()) {
        target->raise();
        target->activateWindow();
    }
}

void Activate()
{
    if (const std::function<void()> &handler = ActivationHandler())
        handler();
    else
        DefaultActivation();
}

void ServeConnection(QLocalSocket *Socket)
{
    Socket->setParent(Server());
    // Connected before the user check, so that a socket aborted there is freed as well.
    QObject::connect(Socket, &QLocalSocket::disconnected, Socket, &QObject::deleteLater);
    if (!PeerIsSameUser(*Socket)) {
        Socket->abort();
        return;
    }
    // readyRead can come with half a line; nothing is taken until the newline has arrived.
    QObject::connect(Socket, &QLocalSocket::readyRead, Socket, [Socket] {
        if (!Socket->canReadLine())
            return;
        const QByteArray request = Socket->readLine();
        // The answer leaves before Activate runs, because a handler that takes long would keep the
        // asking process waiting.
        Socket->write(kAnswer);
        Socket->flush();
        if (request == kActivate)
            Activate();
    });
}

void ShowFailure()
{
    ShowErrorBox(QStringLiteral("Error creation of share memory area!"));
}

// Asks the instance listening at Path to show itself. True when an instance of this user
// answered there.
bool AskRunningInstance(const QString &Path, bool Activate)
{
    QLocalSocket socket;
    socket.connectToServer(Path);
    if (!socket.waitForConnected(kWaitMs))
        return false;
    if (!PeerIsSameUser(socket))
        return false;
    socket.write(Activate ? kActivate : kPing);
    socket.flush();
    // An instance that accepted the connection runs, even when it is too busy to answer now.
    while (!socket.canReadLine() && socket.waitForReadyRead(kWaitMs)) {
    }
    socket.disconnectFromServer();
    return true;
}

bool Listen(const QString &Path)
{
    auto *server = new QLocalServer(QCoreApplication::instance());
    server->setSocketOptions(QLocalServer::UserAccessOption);
    // A leftover socket file makes the first attempt fail; CheckSingleInstance has by then found
    // that nobody answers at the path.
    if (!server->listen(Path)) {
        // A socket file no instance listens on is left from a crash.
        QLocalServer::removeServer(Path);
        if (!server->listen(Path)) {
            delete server;
            return false;
        }
    }
    QObject::connect(server, &QLocalServer::newConnection, server, [server] {
        while (QLocalSocket *socket = server->nextPendingConnection())
            ServeConnection(socket);
    });
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance())) {
        // A null window means the focus left the application; ignoring it keeps the last window
        // remembered while another program is in front.
        QObject::connect(app, &QGuiApplication::focusWindowChanged, server, [](QWindow *window) {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (window && w->windowHandle() == window)
                    LastActiveWindow() = w;
        });
        // A window that is active already sends no change signal, so it is recorded here.
        if (QWidget *active = QApplication::activeWindow())
            LastActiveWindow() = active;
    }
    Server() = server;
    return true;
}

} // namespace

QString SingleInstanceSocketPath(const QString &Name)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return QDir(folder).filePath(Name + QStringLiteral(".instance"));
}

bool CheckSingleInstance(const QString &Name, bool Activate, bool HaltOnExit)
{
    const QString path = SingleInstanceSocketPath(Name);
    // Without this test the process would connect to itself and wait for an answer its own blocked
    // event loop cannot give.
    if (Server() && Server()->fullServerName() == path)
        return true;

    // Two instances starting together must not both become the first.
    QLockFile lock(path + QStringLiteral(".lock"));
    lock.setStaleLockTime(kWaitMs * 5);
    lock.tryLock(kWaitMs * 5);

    if (AskRunningInstance(path, Activate)) {
        if (HaltOnExit)
            std::exit(255);
        return false;
    }
    if (!Listen(path)) {
        ShowFailure();
        if (HaltOnExit)
            std::exit(255);
    }
    return true;
}

// An empty handler restores DefaultActivation, since Activate tests it before the call.
void SetInstanceActivationHandler(std::function<void()> Handler)
{
    ActivationHandler() = std::move(Handler);
}

// Deleting the server stops the listening and takes its connections, which are its children, with
// it. With no server the delete does nothing, and a later check can listen anew.
void ReleaseSingleInstance()
{
    delete Server().data();
}
