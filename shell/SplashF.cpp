/*
 * Paints a borderless picture window that reports start-up progress, or serves as the About box.
 * ShowSplash builds the window and remembers it in g_splash; SetSplashMax, SplashStep and
 * CloseSplash act on that pointer and leave things alone once it is null. Each step repaints at
 * once, so progress shows without a return to the event loop. The version text comes from a lookup
 * in the table of version strings.
 */
#include "shell/SplashF.h"

#include "shell/LocalizedMessage.h"
#include "shell/VersionStrings.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>
#include <QUrl>

namespace {

// A QPointer, because in about mode the window deletes itself on closing; the pointer then becomes
// null instead of dangling.
QPointer<TfmSplash> g_splash;

// The address behind laPowered; none is shown.
const QString kPoweredUrl;

constexpr int kPictureWidth = 420;
constexpr int kPictureHeight = 240;
constexpr int kGaugeHeight = 16;

// The product picture: a sea-blue field with the product's name and a tide line.
QPixmap productPicture()
{
    // The image memory starts uninitialised. The gradient fill covers the whole rectangle, so it
    // has to come before the other drawing.
    QImage image(kPictureWidth, kPictureHeight, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient sky(0, 0, 0, kPictureHeight);
    sky.setColorAt(0, QColor(236, 246, 252));
    sky.setColorAt(1, QColor(176, 214, 236));
    p.fillRect(image.rect(), sky);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath wave;
    wave.moveTo(0, 170);
    // Each pass adds one 70-pixel period, a crest and then a trough around y = 170. With x running
    // from 0 to 420 inclusive, the seventh period ends at 490, so the slope that closes the
    // outline on the right falls outside the picture.
    for (int x = 0; x <= kPictureWidth; x += 70)
        wave.quadTo(x + 17, 150, x + 35, 170), wave.quadTo(x + 52, 190, x + 70, 170);
    wave.lineTo(kPictureWidth, kPictureHeight);
    wave.lineTo(0, kPictureHeight);
    wave.closeSubpath();
    p.fillPath(wave, QColor(0, 138, 194));
    QFont title(QStringLiteral("Tahoma"));
    // Sizes in pixels, not points, keep the text in proportion to the fixed 420 x 240 picture at
    // any screen resolution.
    title.setPixelSize(52);
    title.setBold(true);
    p.setFont(title);
    p.setPen(QColor(0, 104, 185));
    p.drawText(QRect(0, 40, kPictureWidth, 70), Qt::AlignCenter, QStringLiteral("Tidewell"));
    QFont sub(QStringLiteral("Tahoma"));
    sub.setPixelSize(14);
    p.setFont(sub);
    p.setPen(QColor(40, 70, 100));
    p.drawText(QRect(0, 108, kPictureWidth, 24), Qt::AlignCenter, QStringLiteral("Database administration"));
    return QPixmap::fromImage(image);
}

} // namespace

TfmSplash::TfmSplash(QWidget *Owner) : QWidget(Owner, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("fmSplash"));
    setAttribute(Qt::WA_DeleteOnClose);
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(8);
    setFont(font);

    imSplash = new QLabel(this);
    imSplash->setObjectName(QStringLiteral("imSplash"));
    imSplash->setPixmap(productPicture());
    imSplash->setGeometry(0, 0, kPictureWidth, kPictureHeight);
    imSplash->installEventFilter(this);

    laVersion = new QLabel(this);
    laVersion->setObjectName(QStringLiteral("laVersion"));
    laVersion->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    laVersion->setAttribute(Qt::WA_TranslucentBackground);
    QFont bold = font;
    bold.setBold(true);
    laVersion->setFont(bold);
    laVersion->setStyleSheet(QStringLiteral("color: rgb(0, 104, 185); background: transparent;"));
    laVersion->setGeometry(8, kPictureHeight - 94, kPictureWidth - 16, 18);

    gaCaption = new QProgressBar(this);
    gaCaption->setObjectName(QStringLiteral("gaCaption"));
    gaCaption->setTextVisible(false);
    // Five steps fill the gauge unless SetSplashMax sets another maximum.
    gaCaption->setRange(0, 5);
    gaCaption->setValue(0);
    gaCaption->setStyleSheet(QStringLiteral("QProgressBar { border: none; background: rgb(0, 138, 194); }"
                                            "QProgressBar::chunk { background: white; }"));
    gaCaption->setGeometry(0, kPictureHeight, kPictureWidth, kGaugeHeight);

    // Created after gaCaption and given the same geometry, so the text lies over the bar, which
    // shows through the transparent background.
    laGauge = new QLabel(this);
    laGauge->setObjectName(QStringLiteral("laGauge"));
    laGauge->setAlignment(Qt::AlignCenter);
    laGauge->setStyleSheet(QStringLiteral("background: transparent; color: rgb(0, 60, 110);"));
    laGauge->setGeometry(gaCaption->geometry());

    laPowered = new QLabel(this);
    laPowered->setObjectName(QStringLiteral("laPowered"));
    laPowered->setCursor(Qt::PointingHandCursor);
    laPowered->setToolTip(QStringLiteral("Visit the database library's site!"));
    laPowered->installEventFilter(this);
    laPowered->hide();

    layoutContents();
}

// The height depends on the mode, so the layout must be redone after the change: 256 pixels with
// the gauge, 240 without it.
void TfmSplash::SetAboutMode(bool Value)
{
    m_aboutMode = Value;
    gaCaption->setVisible(!Value);
    laGauge->setVisible(!Value);
    layoutContents();
}

void TfmSplash::layoutContents()
{
    // Sized to the contents: in about mode the picture alone.
    setFixedSize(kPictureWidth, kPictureHeight + (m_aboutMode ? 0 : kGaugeHeight));
    QScreen *screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
}

// Sees the events of the two labels on which the constructor installed it. A click on the picture
// counts only in about mode, so it cannot close the start-up splash.
bool TfmSplash::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Event->type() == QEvent::MouseButtonRelease) {
        if (Watched == imSplash && m_aboutMode) {
            // WA_DeleteOnClose leaves the deletion to the event loop, so the label that is
            // handling this event still exists when the filter returns.
            close();
            return true;
        }
        if (Watched == laPowered && !kPoweredUrl.isEmpty())
            QDesktopServices::openUrl(QUrl(kPoweredUrl));
    }
    return QWidget::eventFilter(Watched, Event);
}

void ShowSplash(bool AboutMode)
{
    // A visible splash of either mode counts. It keeps its own mode, and AboutMode is then
    // ignored.
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *open = qobject_cast<TfmSplash *>(w); open && open->isVisible()) {
            open->raise();
            open->activateWindow();
            return;
        }
    }
    auto *splash = new TfmSplash;
    g_splash = splash;
    // Text and mode are set before show(), so the window first appears at its final size and
    // place.
    splash->laVersion->setText(GetLocalizedMessage(QStringLiteral("sProEdition"), QStringLiteral("Professional Edition"))
                               + QLatin1Char(' ') + GetAppFileVersion());
    splash->SetAboutMode(AboutMode);
    splash->show();
    splash->repaint();
}

void SplashStep(const QString &Text)
{
    if (!g_splash)
        return;
    // QProgressBar ignores a value above its maximum: with a maximum of 5, a sixth step leaves the
    // gauge at 5 while the text still changes.
    g_splash->gaCaption->setValue(g_splash->gaCaption->value() + 1);
    g_splash->laGauge->setText(Text);
    g_splash->gaCaption->repaint();
    g_splash->laGauge->repaint();
}

void SetSplashMax(int Max)
{
    if (g_splash)
        g_splash->gaCaption->setMaximum(Max);
}

void CloseSplash()
{
    // A direct delete removes the window at once, where close() would need the event loop to free
    // it.
    if (g_splash)
        delete g_splash.data();
    g_splash = nullptr;
}

TfmSplash *Splash()
{
    return g_splash;
}

QString GetVersionString(const QString &Name)
{
    // Names are compared exactly, including case, and the first matching entry wins.
    for (const versionstrings::Entry &entry : versionstrings::Table)
        if (Name == QLatin1String(entry.Name))
            return QString::fromLatin1(entry.Value);
    return QString();
}

QString GetAppFileVersion()
{
    return GetVersionString(QStringLiteral("FileVersion"));
}
