/*
 * Shows news headlines and their links in a tree, and downloads a fresh news file over HTTPS.
 * UpdateNews streams the reply through readyRead into a QSaveFile; finished decides whether it
 * counts, and endDownload commits nothing itself but cleans up, reloads the tree and emits
 * NewsUpdated. The tree reports hovering and clicks through callbacks that the window sets.
 * ShowNewsWindow keeps to one window at a time by means of g_newsWindow and g_newsShown.
 */
#include "shell/KorvaneDirect.h"

#include "platform/Paths.h"
#include "platform/classes/DateTime.h"
#include "shell/CommonFuncs.h"
#include "shell/FormHost.h"
#include "shell/LocalizedMessage.h"
#include "shell/NewsInfo.h"
#include "shell/OptClasses.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMdiArea>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QSaveFile>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A QPointer turns null by itself when the window is destroyed, so it does not dangle after the
// form has been freed.
QPointer<TfmKorvaneDirect> g_newsWindow;
// Whether the news window is open (the program-wide flag).
bool g_newsShown = false;

// Empty means that UpdateNews uses Qt's default configuration. The local static is created on
// first use, independent of the order in which other globals are set up.
std::optional<QSslConfiguration> &testSsl()
{
    static std::optional<QSslConfiguration> configuration;
    return configuration;
}

// The window's images: 0 a headline, 1 a link, 2 news, 3 information.
QIcon newsImage(int Index)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    switch (Index) {
    case 0: // a folded page
        p.setPen(QColor(70, 90, 120));
        p.setBrush(QColor(250, 250, 240));
        p.drawRect(2, 2, 11, 12);
        p.drawLine(4, 5, 11, 5);
        p.drawLine(4, 8, 11, 8);
        p.drawLine(4, 11, 9, 11);
        break;
    case 1: // a chain link
        p.setPen(QPen(QColor(0, 90, 200), 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(1.5, 5.5, 8, 5));
        p.drawEllipse(QRectF(6.5, 5.5, 8, 5));
        break;
    case 2: // a star
    {
        p.setPen(QColor(160, 110, 0));
        p.setBrush(QColor(255, 200, 40));
        QPolygonF star;
        // Ten corners 36 degrees apart, alternating between radius 7 and 3 around (8, 8). The
        // first angle is -90 degrees, so the star begins with its tip at (8, 1).
        for (int i = 0; i < 10; ++i) {
            const double r = i % 2 ? 3.0 : 7.0;
            const double a = -M_PI / 2 + i * M_PI / 5;
            star << QPointF(8 + r * std::cos(a), 8 + r * std::sin(a));
        }
        p.drawPolygon(star);
        break;
    }
    default: // information
        p.setPen(QColor(20, 60, 140));
        p.setBrush(QColor(60, 120, 220));
        p.drawEllipse(QRectF(1, 1, 14, 14));
        p.setPen(QPen(Qt::white, 2));
        p.drawPoint(8, 4);
        p.drawLine(8, 7, 8, 12);
        break;
    }
    return QIcon(pixmap);
}

// Has to match the cases of newsImage, whose default branch would draw the information image for
// an index past the end.
constexpr int kNewsImageCount = 4;

void setNodeImage(QTreeWidgetItem *Node, int Index)
{
    // An index outside 0 to 3, such as -1, clears the icon.
    Node->setIcon(0, Index >= 0 && Index < kNewsImageCount ? newsImage(Index) : QIcon());
}

// Underlines the hot sub-item, in blue unless it is selected.
class NewsDelegate : public QStyledItemDelegate
{
public:
    explicit NewsDelegate(TNewsTree *Tree) : QStyledItemDelegate(Tree), m_tree(Tree) {}

protected:
    void initStyleOption(QStyleOptionViewItem *Option, const QModelIndex &Index) const override
    {
        QStyledItemDelegate::initStyleOption(Option, Index);
        QTreeWidgetItem *hot = m_tree->HotItem();
        // Only the second level qualifies: the hot item needs a parent but no grandparent.
        // Headlines are therefore not underlined.
        if (!hot || !hot->parent() || hot->parent()->parent() || m_tree->itemFromIndex(Index) != hot)
            return;
        Option->font.setUnderline(true);
        // A selected row keeps its highlight colours, against which blue text could be hard to
        // read.
        if (!(Option->state & QStyle::State_Selected))
            Option->palette.setColor(QPalette::Text, Qt::blue);
    }

private:
    // Not owned. The tree is the delegate's parent and deletes it, so the pointer is valid for the
    // delegate's lifetime.
    TNewsTree *m_tree;
};

} // namespace

// ---- the tree ----

TNewsTree::TNewsTree(QWidget *Parent) : QTreeWidget(Parent)
{
    setObjectName(QStringLiteral("tlInfo"));
    setColumnCount(1);
    setHeaderHidden(true);
    header()->setStretchLastSection(true);
    // Makes Qt send moves without a pressed button, which the hot item depends on.
    setMouseTracking(true);
    setFrameShape(QFrame::StyledPanel);
    setCursor(Qt::PointingHandCursor);
    setItemDelegate(new NewsDelegate(this));
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(8);
    setFont(f);
}

QTreeWidgetItem *TNewsTree::HotItem() const
{
    // The persistent index becomes invalid when its item is removed, so after clear() this gives
    // nullptr and not a deleted item.
    return m_hot.isValid() ? itemFromIndex(m_hot) : nullptr;
}

// x
void TNewsTree::setHot(QTreeWidgetItem *Item)
{
    QTreeWidgetItem *old = HotItem();
    // Moves within one item cause no repaint and no callback.
    if (old == Item)
        return;
    m_hot = Item ? QPersistentModelIndex(indexFromItem(Item)) : QPersistentModelIndex();
    // Both rows are repainted, the old one to lose its underline and the new one to gain it.
    if (old)
        viewport()->update(visualItemRect(old));
    if (Item)
        viewport()->update(visualItemRect(Item));
    if (OnHotTrack)
        OnHotTrack(Item);
}

void TNewsTree::mouseMoveEvent(QMouseEvent *Event)
{
    QTreeWidget::mouseMoveEvent(Event);
    setHot(itemAt(Event->position().toPoint()));
}

void TNewsTree::leaveEvent(QEvent *Event)
{
    // No further move event arrives once the pointer is outside, so the hot item has to be cleared
    // here.
    QTreeWidget::leaveEvent(Event);
    setHot(nullptr);
}

void TNewsTree::mouseReleaseEvent(QMouseEvent *Event)
{
    QTreeWidget::mouseReleaseEvent(Event);
    // The item is the one under the pointer at release, and is null over empty space; the handler
    // has to allow for that.
    if (Event->button() == Qt::LeftButton && OnMouseUp)
        OnMouseUp(itemAt(Event->position().toPoint()));
}

// ---- the window ----

TfmKorvaneDirect::TfmKorvaneDirect(QWidget *Owner) : TBaseForm(Owner)
{
    setObjectName(QStringLiteral("fmKorvaneDirect"));
    setWindowTitle(QStringLiteral("Tidewell Direct"));
    SetPosition(poScreenCenter);
    SetMaximizeButton(false);
    resize(481, 426);
    setMinimumSize(480, 320);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    paTop = new QWidget(this);
    paTop->setObjectName(QStringLiteral("paTop"));
    paTop->setFixedHeight(23);
    auto *top = new QHBoxLayout(paTop);
    top->setContentsMargins(2, 0, 2, 0);
    sbuUpdate = new QToolButton(paTop);
    sbuUpdate->setObjectName(QStringLiteral("sbuUpdate"));
    sbuUpdate->setText(QStringLiteral("Update"));
    sbuUpdate->setAutoRaise(true);
    chAutoPoll = new QCheckBox(QStringLiteral("Automatically poll network in interval (in days)"), paTop);
    chAutoPoll->setObjectName(QStringLiteral("chAutoPoll"));
    chAutoPoll->setCursor(Qt::PointingHandCursor);
    edPollInterval = new QSpinBox(paTop);
    edPollInterval->setObjectName(QStringLiteral("edPollInterval"));
    edPollInterval->setAlignment(Qt::AlignRight);
    edPollInterval->setRange(1, 30);
    edPollInterval->setValue(7);
    top->addWidget(sbuUpdate);
    top->addSpacing(8);
    top->addWidget(chAutoPoll);
    top->addWidget(edPollInterval);
    top->addStretch();

    tlInfo = new TNewsTree(this);
    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(false);

    layout->addWidget(paTop);
    layout->addWidget(tlInfo, 1);
    layout->addWidget(StatusBar);

    m_network = new QNetworkAccessManager(this);

    // Connected after the initial values are set, so the default of 7 days is not written to the
    // settings.
    connect(sbuUpdate, &QToolButton::clicked, this, [this] { sbuUpdateClick(); });
    connect(chAutoPoll, &QCheckBox::toggled, this, [this] { chAutoPollChange(); });
    connect(edPollInterval, &QSpinBox::valueChanged, this, [this] { edPollIntervalChange(); });
    tlInfo->OnHotTrack = [this](QTreeWidgetItem *Item) { tlInfoHotTrackNode(Item); };
    tlInfo->OnMouseUp = [this](QTreeWidgetItem *Item) { tlInfoMouseUp(Item); };
}

TfmKorvaneDirect::~TfmKorvaneDirect()
{
    if (m_reply) {
        // Disconnected first, because abort() emits finished, which would otherwise run the
        // completion code on a window being destroyed.
        m_reply->disconnect(this);
        m_reply->abort();
    }
    // Drops the partial download, leaving the existing news file untouched.
    if (m_file)
        m_file->cancelWriting();
    delete m_file;
    if (g_newsWindow == this || !g_newsWindow)
        g_newsShown = false;
}

void TfmKorvaneDirect::FormCreate()
{
    TBaseForm::FormCreate();
    // The check box first: its change handler sets the spin edit's state.
    const int interval = AppSettings().GetPollInterval();
    edPollInterval->setValue(interval);
    chAutoPoll->setChecked(AppSettings().GetAutoPoll());
    // Called directly because toggled is not emitted when the stored state equals the box's
    // present one. With polling off from the start, the spin edit would otherwise stay enabled.
    chAutoPollChange();
}

void TfmKorvaneDirect::FormClose(TCloseAction &Action)
{
    TBaseForm::FormClose(Action);
    Action = caFree;
    // Cleared at closing and not only in the destructor, so NewsWindow stops returning a window
    // that is about to be freed.
    if (g_newsWindow == this)
        g_newsShown = false;
}

void TfmKorvaneDirect::ApplyEnvironmentStyle()
{
    TBaseForm::ApplyEnvironmentStyle();
    ApplyToolWindowStyle(this);
}

void TfmKorvaneDirect::chAutoPollChange()
{
    edPollInterval->setEnabled(chAutoPoll->isChecked());
    AppSettings().SetAutoPoll(chAutoPoll->isChecked());
}

void TfmKorvaneDirect::edPollIntervalChange()
{
    // The spin edit's range of 1 to 30 fits into a quint8.
    AppSettings().SetPollInterval(quint8(edPollInterval->value()));
}

void TfmKorvaneDirect::sbuUpdateClick()
{
    UpdateNews();
}

void TfmKorvaneDirect::tlInfoMouseUp(QTreeWidgetItem *Item)
{
    if (!Item)
        return;
    const QString url = Item->data(0, NewsUrlRole).toString();
    if (!url.isEmpty())
        OpenNewsUrl(url);
}

void TfmKorvaneDirect::tlInfoHotTrackNode(QTreeWidgetItem *Item)
{
    // The address is shown for sub-items only; a null item or a headline restores the arrow and
    // empties the status bar.
    const QString url = Item && Item->parent() ? Item->data(0, NewsUrlRole).toString() : QString();
    if (!url.isEmpty()) {
        tlInfo->viewport()->setCursor(Qt::PointingHandCursor);
        StatusBar->showMessage(url);
    } else {
        tlInfo->viewport()->setCursor(Qt::ArrowCursor);
        StatusBar->clearMessage();
    }
}

void TfmKorvaneDirect::FillNewsNode(QTreeWidgetItem *Node, const QString &Value)
{
    QString caption, url;
    int image = 0;
    // A value that cannot be parsed leaves the node's text, address and image as they were.
    if (!ParseNewsValue(Value, caption, url, image))
        return;
    Node->setText(0, caption);
    Node->setData(0, NewsUrlRole, url);
    setNodeImage(Node, image);
}

void TfmKorvaneDirect::fillTree(const QList<TNewsItem> &Items)
{
    tlInfo->setUpdatesEnabled(false);
    tlInfo->clear();
    // Headlines are built outside the tree and added in one call, with repainting off, so the view
    // changes once.
    QList<QTreeWidgetItem *> tops;
    tops.reserve(Items.size());
    for (const TNewsItem &headline : Items) {
        auto *node = new QTreeWidgetItem(QStringList{headline.Caption});
        node->setData(0, NewsUrlRole, headline.Url);
        setNodeImage(node, headline.ImageIndex);
        for (const TNewsItem &sub : headline.Children) {
            auto *child = new QTreeWidgetItem(node, QStringList{sub.Caption});
            child->setData(0, NewsUrlRole, sub.Url);
            setNodeImage(child, sub.ImageIndex);
        }
        tops.append(node);
    }
    tlInfo->addTopLevelItems(tops);
    // Expanding works only on items that are already in a tree, so it cannot be done while they
    // are built.
    for (QTreeWidgetItem *node : std::as_const(tops))
        if (node->childCount() > 0)
            node->setExpanded(true);
    tlInfo->setUpdatesEnabled(true);
}

void TfmKorvaneDirect::LoadNews()
{
    // Emptied before the file is opened, so an unreadable file leaves an empty tree.
    tlInfo->clear();
    QFile file(NewsFileToRead());
    if (!file.open(QIODevice::ReadOnly))
        return;
    fillTree(ReadNewsItems(NewsLines(file.readAll())));
}

void TfmKorvaneDirect::SetSslConfigurationForTests(const std::optional<QSslConfiguration> &Configuration)
{
    testSsl() = Configuration;
}

void TfmKorvaneDirect::UpdateNews()
{
    // One download at a time: a call made while a reply is pending is ignored.
    if (m_reply)
        return;
    sbuUpdate->setEnabled(false);
    m_failed = false;
    m_received = 0;
    const QUrl url = NewsUrl();
    // Only a verified HTTPS download; anything else fails at once and keeps the file.
    if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0 || !QDir().mkpath(UserDataFolder())) {
        // Queued so that a failure, like a real download, reports after this method has returned.
        // The call is dropped if the window is destroyed first.
        QMetaObject::invokeMethod(this, [this] { endDownload(false); }, Qt::QueuedConnection);
        return;
    }
    // QSaveFile writes to a temporary file and replaces the news file only in commit(), so a
    // broken download leaves the previous news readable.
    m_file = new QSaveFile(NewsFileName());
    if (!m_file->open(QIODevice::WriteOnly)) {
        QMetaObject::invokeMethod(this, [this] { endDownload(false); }, Qt::QueuedConnection);
        return;
    }
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    request.setTransferTimeout(TransferTimeoutMs);
    QSslConfiguration ssl = testSsl() ? *testSsl() : QSslConfiguration::defaultConfiguration();
    // Set after the configuration is chosen, so one supplied for tests cannot turn verification
    // off.
    ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
    request.setSslConfiguration(ssl);
    m_reply = m_network->get(request);
    // Limits what Qt holds in memory, so the size check in readyRead acts while the data is still
    // arriving.
    m_reply->setReadBufferSize(64 * 1024);
    connect(m_reply, &QNetworkReply::readyRead, this, &TfmKorvaneDirect::readyRead);
    connect(m_reply, &QNetworkReply::finished, this, &TfmKorvaneDirect::finished);
    connect(m_reply, &QNetworkReply::redirected, this, [this](const QUrl &Target) {
        // Never leave HTTPS, whatever the redirect policy allows.
        if (Target.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0) {
            // Must be set before abort(), which emits finished; that handler reads the flag to
            // reject the download.
            m_failed = true;
            m_reply->abort();
        }
    });
    connect(m_reply, &QNetworkReply::metaDataChanged, this, [this] {
        // Refuses an oversized file by its announced length. The header may be missing, so
        // readyRead also counts the bytes that really arrive.
        const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > MaxNewsSize) {
            m_failed = true;
            m_reply->abort();
        }
    });
}

void TfmKorvaneDirect::readyRead()
{
    if (!m_reply || m_failed)
        return;
    const QByteArray chunk = m_reply->readAll();
    m_received += chunk.size();
    // The size is tested first, so the chunk that exceeds the limit is not written. A short write
    // fails the download as well.
    if (m_received > MaxNewsSize || m_file->write(chunk) != chunk.size()) {
        m_failed = true;
        m_reply->abort();
    }
}

void TfmKorvaneDirect::finished()
{
    if (!m_reply)
        return;
    // Fetches what is still buffered before the outcome is judged. Only status 200 counts, so an
    // error page or an empty answer does not replace the news.
    readyRead();
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool ok = !m_failed && m_reply->error() == QNetworkReply::NoError && status == 200
        && m_reply->url().scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    // Deleted later because this runs inside the reply's own signal. The member is cleared at
    // once, so a new download can start from NewsUpdated.
    m_reply->deleteLater();
    m_reply = nullptr;
    // The commit is tried only for a good reply, and a commit that fails is reported as a failed
    // update.
    endDownload(ok && m_file->commit());
}

// The common end of every download, including those that never started, where m_file may be null
// or unopened.
void TfmKorvaneDirect::endDownload(bool Success)
{
    if (m_file) {
        if (!Success)
            m_file->cancelWriting();
        delete m_file;
        m_file = nullptr;
    }
    StatusBar->showMessage(
        Success ? GetLocalizedMessage(QStringLiteral("sInfoHasBeenUpdated"),
                                      QStringLiteral("Information has been successfully updated!"))
                : GetLocalizedMessage(QStringLiteral("sInfoUpdateFailed"),
                                      QStringLiteral("Information update failed. Using previous file")));
    // The time is stored after a failure too, so it marks the last attempt. The reload then shows
    // the previous file.
    AppSettings().SetLastUpdate(Now());
    LoadNews();
    sbuUpdate->setEnabled(true);
    // Emitted last, when the file is closed and the button enabled, so a receiver finds the window
    // ready again.
    emit NewsUpdated(Success);
}

// ---- opening ----

TfmKorvaneDirect *NewsWindow()
{
    // The flag decides, so a closed window that still awaits deletion is not returned.
    return g_newsShown ? g_newsWindow.data() : nullptr;
}

void ShowNewsWindow(bool Download)
{
    TfmKorvaneDirect *window = nullptr;
    if (g_newsShown) {
        window = g_newsWindow;
        if (!window) {
            g_newsShown = false;
            return;
        }
    } else {
        window = CreateForm<TfmKorvaneDirect>();
        g_newsWindow = window;
        // Applies to a new window only; one that is already open is brought forward without
        // loading anything. Downloading needs no separate load, since endDownload does it on
        // success and on failure.
        if (Download)
            window->UpdateNews();
        else
            window->LoadNews();
    }
    if (window->Frame()->isVisible())
        window->BringToFront();
    else
        window->show();
    g_newsShown = true;
}
