/*
 * Puts up a small frameless window that names the file being read while the caller is busy.
 * ShowLoading builds it, starts the animation, stores the name, centres the window and handles
 * events until it is exposed, then paints it at once. Painting runs from the paint box's
 * paintEvent through OnPaint to pbLoadingInfoPaint, which shortens the stored name to the box and
 * remembers what it drew.
 */
#include "import/widgets/fuZorbin2Loading.h"

#include "import/Zorbin2Consts.h"
#include "kit/SoClass.h"
#include "platform/animate/Animate.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QWindow>

void TLoadingInfoBox::paintEvent(QPaintEvent *Event)
{
    Q_UNUSED(Event)
    if (OnPaint)
        OnPaint();
}

TfmZorbin2Loading::TfmZorbin2Loading(QWidget *Owner)
    : QWidget(Owner, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("fmZorbin2Loading"));
    // The children sit at fixed places in this size: 8 pixels of margin, 272 of content and 8
    // again make the 288.
    setFixedSize(288, 103);

    auto *frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("bvFrame"));
    frame->setFrameStyle(QFrame::Panel | QFrame::Raised);
    frame->setLineWidth(1);
    frame->setGeometry(0, 0, 288, 103);

    laLoading_01 = new QLabel(QString::fromLatin1(Zorbin2Consts::sLoading), this);
    laLoading_01->setObjectName(QStringLiteral("laLoading_01"));
    QFont bold = laLoading_01->font();
    bold.setBold(true);
    laLoading_01->setFont(bold);
    laLoading_01->setAlignment(Qt::AlignCenter);
    laLoading_01->setGeometry(8, 6, 272, 16);

    Animate1 = new TAnimate(this);
    Animate1->setObjectName(QStringLiteral("Animate1"));
    Animate1->setGeometry(8, 22, 272, 60);
    Animate1->SetCommonAVI(aviCopyFile);

    pbLoadingInfo = new TLoadingInfoBox(this);
    pbLoadingInfo->setObjectName(QStringLiteral("pbLoadingInfo"));
    pbLoadingInfo->setGeometry(8, 84, 272, 15);
    // The callback reaches back into the window; the box is its child, so it does not outlive it.
    pbLoadingInfo->OnPaint = [this] { pbLoadingInfoPaint(); };
}

TfmZorbin2Loading::~TfmZorbin2Loading() = default;

void TfmZorbin2Loading::SetFileName(const QString &Value)
{
    m_fileName = Value;
    // This schedules a paint and returns, so PaintedText() still gives the previous text until the
    // box has been painted.
    pbLoadingInfo->update();
}

void TfmZorbin2Loading::pbLoadingInfoPaint()
{
    QPainter painter(pbLoadingInfo);
    painter.setFont(pbLoadingInfo->font());
    const QFontMetrics metrics(pbLoadingInfo->font());
    // The box is 272 wide, so the text gets at most 264 pixels and, being centred, keeps about 4
    // free on either side.
    m_paintedText = ShortenPathToWidth(m_fileName, metrics, pbLoadingInfo->width() - 8);
    painter.drawText(pbLoadingInfo->rect(), Qt::AlignCenter | Qt::TextSingleLine, m_paintedText);
}

TfmZorbin2Loading *ShowLoading(QWidget *Owner, const QString &FileName)
{
    auto *window = new TfmZorbin2Loading(Owner);
    window->Animate1->SetActive(true);
    window->SetFileName(FileName);
    // The owner's screen goes first, then the primary one; with neither, the window is not moved.
    // In an available area of 1920 x 1040 at the origin the centres are (959, 519) and (143, 51),
    // so the window goes to (816, 468).
    if (QScreen *screen = Owner && Owner->screen() ? Owner->screen() : QGuiApplication::primaryScreen())
        window->move(screen->availableGeometry().center() - window->rect().center());
    window->show();
    window->raise();
    // The window system maps a new window a little later; until it is exposed a repaint would
    // paint nothing the user sees. Input waits, so nothing of the caller runs meanwhile.
    const QDeadlineTimer deadline(500);
    // Ends once the window is exposed or the 500 ms are over, so a window that is not exposed
    // cannot hold up the read for good.
    while (window->windowHandle() && !window->windowHandle()->isExposed() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
    // Paints before returning; update() would leave the paint queued for an event loop that does
    // not run while the caller reads.
    window->repaint();
    return window;
}
