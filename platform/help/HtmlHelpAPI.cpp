#include "platform/help/HtmlHelpAPI.h"
#include "platform/help/HelpPlacement.h"
#include "platform/help/TW_Help.h"

#include "platform/Exception.h"
#include "platform/classes/Application.h"
#include "platform/classes/DesktopLink.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QScreen>
#include <QWindow>
#include <QToolButton>
#include <QVBoxLayout>

THtmlHelpFunc HtmlHelpA;

namespace {

QPointer<THelpViewer> &viewer()
{
    static QPointer<THelpViewer> window;
    return window;
}

QString &helpFile()
{
    static QString file;
    return file;
}

const QString SEPARATOR = QStringLiteral("::/");

// The folder of an address, made absolute from the program's folder.
QString folderOf(const QString &Address)
{
    const int at = Address.indexOf(SEPARATOR);
    const QString folder = at < 0 ? QString() : Address.left(at);
    if (folder.isEmpty())
        return QString();
    if (QDir::isAbsolutePath(folder))
        return QDir::cleanPath(folder);
    const QString base = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    return QDir::cleanPath(base + QLatin1Char('/') + folder);
}

// True when Path lies inside Folder (both clean and absolute).
bool inside(const QString &Folder, const QString &Path)
{
    return Path.startsWith(Folder + QLatin1Char('/'));
}

// The page an address names in its folder, without its anchor.
QString pageOf(const QString &Address)
{
    const int at = Address.indexOf(SEPARATOR);
    QString page = at < 0 ? Address : Address.mid(at + SEPARATOR.size());
    const int anchor = page.indexOf(QLatin1Char('#'));
    if (anchor >= 0)
        page.truncate(anchor);
    return page;
}

// That the help has no such page, naming a topic by its number and any other page by its name.
QString noPageText(const QString &Page)
{
    static const QRegularExpression topic(QStringLiteral("^hs(\\d+)\\.htm$"));
    if (const QRegularExpressionMatch m = topic.match(Page); m.hasMatch())
        return QStringLiteral("There is no help page on topic %1").arg(m.captured(1));
    return QStringLiteral("There is no help page \"%1\"").arg(Page);
}

// The window that asks for help: the caller's, else the modal dialog that runs, else the active
// window; never the viewer itself.
QWidget *openerOf(QWidget *Caller, const QWidget *Viewer)
{
    for (QWidget *candidate : {Caller ? Caller->window() : nullptr, QApplication::activeModalWidget(),
                               QApplication::activeWindow()})
        if (candidate && candidate != Viewer)
            return candidate;
    return nullptr;
}

QWidget *viewerEntry(QWidget *Caller, const QString &File, int Command, quintptr Data)
{
    Q_UNUSED(Data)
    if (Command != HH_DISPLAY_TOPIC)
        return nullptr;
    if (!viewer())
        viewer() = new THelpViewer;
    THelpViewer *window = viewer();
    QWidget *opener = openerOf(Caller, window);
    window->ShowAddress(File);
    window->ShowBeside(opener);
    return window;
}

} // namespace

void BindHtmlHelp()
{
    HtmlHelpA = viewerEntry;
}

void ReleaseHtmlHelp()
{
    HtmlHelpA = nullptr;
    delete viewer().data();
}

QString ApplicationHelpFile()
{
    return helpFile();
}

void SetApplicationHelpFile(const QString &Value)
{
    helpFile() = Value;
}

THelpViewer *HelpViewer()
{
    return viewer();
}

// ---- THelpViewer ----

THelpViewer::THelpViewer(QWidget *Parent) : QWidget(Parent, Qt::Window)
{
    setObjectName(QStringLiteral("fmHelpViewer"));
    setWindowTitle(QStringLiteral("Tidewell Help"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(m_wanted);

    m_back = new QToolButton(this);
    m_back->setObjectName(QStringLiteral("buBack"));
    m_back->setText(QStringLiteral("Back"));
    m_back->setEnabled(false);
    m_forward = new QToolButton(this);
    m_forward->setObjectName(QStringLiteral("buForward"));
    m_forward->setText(QStringLiteral("Forward"));
    m_forward->setEnabled(false);
    m_browser = new QTextBrowser(this);
    m_browser->setObjectName(QStringLiteral("tbPage"));
    // Links are ours to route: pages of the folder here, web pages to the desktop browser.
    m_browser->setOpenLinks(false);
    m_browser->setOpenExternalLinks(false);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_back);
    buttons->addWidget(m_forward);
    buttons->addStretch();
    // Says which topic has no page while the contents stand in for it.
    m_notice = new QLabel(this);
    m_notice->setObjectName(QStringLiteral("laNotice"));
    m_notice->setWordWrap(true);
    m_notice->setMargin(4);
    m_notice->setAutoFillBackground(true);
    m_notice->setBackgroundRole(QPalette::ToolTipBase);
    m_notice->setForegroundRole(QPalette::ToolTipText);
    m_notice->hide();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(buttons);
    layout->addWidget(m_notice);
    layout->addWidget(m_browser);

    connect(m_back, &QToolButton::clicked, m_browser, &QTextBrowser::backward);
    connect(m_forward, &QToolButton::clicked, m_browser, &QTextBrowser::forward);
    connect(m_browser, &QTextBrowser::backwardAvailable, m_back, &QToolButton::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, m_forward, &QToolButton::setEnabled);
    connect(m_browser, &QTextBrowser::anchorClicked, this, &THelpViewer::linkClicked);
    connect(m_browser, &QTextBrowser::sourceChanged, this, [this](const QUrl &Source) {
        // Back and Forward move through pages: the address follows the page shown.
        const QString path = QDir::cleanPath(Source.toLocalFile());
        if (!Source.isLocalFile() || m_folder.isEmpty() || !inside(m_folder, path))
            return;
        // The notice belongs to the contents shown in place of a missing topic, not to the pages
        // the user goes on to.
        m_notice->setVisible(m_noticePending);
        m_noticePending = false;
        m_notFound = false;
        m_address = m_folder + SEPARATOR + QDir(m_folder).relativeFilePath(path) +
                    (Source.hasFragment() ? QLatin1Char('#') + Source.fragment() : QString());
    });
}

QString THelpViewer::PageFileOf(const QString &Address)
{
    const QString folder = folderOf(Address);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return QString();
    QString page = Address.mid(Address.indexOf(SEPARATOR) + SEPARATOR.size());
    const int anchor = page.indexOf(QLatin1Char('#'));
    if (anchor >= 0)
        page.truncate(anchor);
    if (page.isEmpty())
        return QString();
    const QString path = QDir::cleanPath(folder + QLatin1Char('/') + page);
    if (!inside(folder, path) || !QFileInfo(path).isFile())
        return QString();
    return path;
}

bool THelpViewer::ShowAddress(const QString &Address)
{
    m_address = Address;
    const QString folder = folderOf(Address);
    QString path = PageFileOf(Address);
    QString notice;
    if (path.isEmpty()) {
        // A topic the help has no page on yet opens the contents, saying so.
        const QString contents = folder + SEPARATOR + HelpTopicPage(HELP_CONTENTS_TOPIC);
        path = PageFileOf(contents);
        if (path.isEmpty()) {
            const bool installed = !folder.isEmpty() && QFileInfo(folder).isDir();
            showNotFound((installed ? QString()
                                    : QStringLiteral("The help folder %1 does not exist. ")
                                          .arg(folder.isEmpty() ? QStringLiteral("of the program") : folder))
                         + noPageText(pageOf(Address)) + QLatin1Char('.'));
            return false;
        }
        notice = noPageText(pageOf(Address)) + QStringLiteral(" yet; the contents are shown instead.");
    }
    m_folder = folder;
    QUrl url = QUrl::fromLocalFile(path);
    const int anchor = Address.indexOf(QLatin1Char('#'), Address.indexOf(SEPARATOR));
    if (anchor >= 0 && notice.isEmpty())
        url.setFragment(Address.mid(anchor + 1));
    m_notFound = false;
    m_notice->setText(notice);
    m_noticePending = !notice.isEmpty();
    // The same page again changes no source: the notice follows the request all the same.
    if (m_browser->source() == url)
        m_notice->setVisible(m_noticePending);
    m_browser->setSource(url, QTextDocument::HtmlResource);
    m_noticePending = false;
    // The same page asked for again still shows the address as asked.
    m_address = Address;
    return notice.isEmpty();
}

void THelpViewer::ShowBeside(QWidget *Opener)
{
    FollowModal();
    if (Opener && Opener->isVisible()) {
        // The frame's margins: the viewer's own once it has had a frame, else the opener's.
        const QWidget *framed = frameGeometry() != geometry() ? static_cast<const QWidget *>(this) : Opener;
        const QRect frame = framed->frameGeometry(), client = framed->geometry();
        const QMargins margins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                               frame.bottom() - client.bottom());
        const QSize marginSize(margins.left() + margins.right(), margins.top() + margins.bottom());
        const QRect opener = Opener->frameGeometry();
        const QRect keepClear = KeepClearOf(Opener);
        QScreen *screen = Opener->screen() ? Opener->screen() : QGuiApplication::primaryScreen();
        const QRect placed = PlaceBeside(screen->availableGeometry(), opener, keepClear, m_wanted + marginSize,
                                         QSize(360, 240) + marginSize);
        // Where the user put it stays, unless it covers what the opener must keep clear.
        const QRect now = frameGeometry();
        if (!isVisible() || now.intersects(keepClear) || (now.intersects(opener) && !placed.intersects(opener))) {
            // Placed by its inside: a window that has not been shown yet has no frame to place.
            const QRect inside = placed.marginsRemoved(margins);
            m_placedSize = inside.size();
            setGeometry(inside);
        }
    }
    show();
    raise();
    activateWindow();
}

void THelpViewer::FollowModal()
{
    QWidget *modal = QApplication::activeModalWidget();
    if (modal == this)
        modal = nullptr;
    // A window that the modal window counts as its own is not blocked by it; help blocks nothing.
    winId();
    if (QWindow *handle = windowHandle()) {
        QWindow *parent = modal ? modal->windowHandle() : nullptr;
        if (handle->transientParent() != parent)
            handle->setTransientParent(parent);
    }
}

bool THelpViewer::event(QEvent *Event)
{
    // The size the user gives the window is the size it opens at, where there is room.
    // (the window system's answer to a size the viewer gave itself is not).
    if (Event->type() == QEvent::Resize && Event->spontaneous() && isVisible())
        if (const QSize size = static_cast<QResizeEvent *>(Event)->size(); size != m_placedSize)
            m_wanted = size;
    // A modal dialog that comes up while help is open blocks it as it blocks every other window:
    // help then follows that dialog, once its modal run has begun.
    if (Event->type() == QEvent::WindowBlocked)
        QMetaObject::invokeMethod(this, &THelpViewer::FollowModal, Qt::QueuedConnection);
    return QWidget::event(Event);
}

QString THelpViewer::Notice() const
{
    return m_notice->isVisibleTo(this) ? m_notice->text() : QString();
}

void THelpViewer::linkClicked(const QUrl &Link)
{
    const QString scheme = Link.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        OpenDesktopLink(Link);
        return;
    }
    if (!Link.scheme().isEmpty() && !Link.isLocalFile()) {
        showNotFound(QStringLiteral("The link %1 cannot be opened.").arg(Link.toString()));
        return;
    }
    const QUrl target = m_browser->source().resolved(Link);
    // A link stays inside the help folder it came from.
    const QString path = QDir::cleanPath(target.toLocalFile());
    if (m_folder.isEmpty() || !inside(m_folder, path) || !QFileInfo(path).isFile()) {
        showNotFound(noPageText(Link.toString(QUrl::RemoveFragment)) + QLatin1Char('.'));
        return;
    }
    m_browser->setSource(target, QTextDocument::HtmlResource);
}

void THelpViewer::showNotFound(const QString &Message)
{
    m_notFound = true;
    m_notice->hide();
    m_browser->setHtml(QStringLiteral("<html><body><h2>The topic was not found</h2>"
                                      "<p>%1</p>"
                                      "<p>Check that the help files are installed with the program.</p>"
                                      "</body></html>")
                           .arg(Message.toHtmlEscaped()));
}
