/*
 * Plays a GIF from the program's resources in a label. Selecting an animation replaces the QMovie,
 * which the control owns as its child; starting, stopping and measuring all go through that one
 * pointer, which is null while nothing is selected.
 */
#include "platform/animate/Animate.h"

#include <QFile>
#include <QMovie>

// Outside any namespace: the resource initialiser is a global function.
static void initResources()
{
    // The frames live in a static library, whose registration the linker would drop.
    static const bool done = [] {
        Q_INIT_RESOURCE(animations);
        return true;
    }();
    Q_UNUSED(done)
}

QString CommonAVIFile(TCommonAVI Animation)
{
    initResources();
    switch (Animation) {
    case aviFindFolder:
        return QStringLiteral(":/animations/findfolder.gif");
    case aviCopyFile:
        return QStringLiteral(":/animations/copyfile.gif");
    case aviNone:
        break;
    }
    return QString();
}

TAnimate::TAnimate(QWidget *Parent) : QLabel(Parent)
{
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

TAnimate::~TAnimate() = default;

void TAnimate::SetAutoSize(bool Value)
{
    m_autoSize = Value;
    fitSize();
}

void TAnimate::SetCommonAVI(TCommonAVI Value)
{
    // The order matters: stop, detach the label, then delete, so that the label does not refer to
    // a movie that is gone.
    SetActive(false);
    setMovie(nullptr);
    delete m_movie;
    m_movie = nullptr;
    m_commonAVI = Value;
    const QString file = CommonAVIFile(Value);
    if (!file.isEmpty() && QFile::exists(file)) {
        m_movie = new QMovie(file, QByteArray(), this);
        // Decoded frames are kept, so later loops need not decode the file again.
        m_movie->setCacheMode(QMovie::CacheAll);
        // Show the first frame while stopped.
        m_movie->jumpToFrame(0);
        setMovie(m_movie);
    }
    fitSize();
}

bool TAnimate::Active() const
{
    return m_movie && m_movie->state() == QMovie::Running;
}

void TAnimate::SetActive(bool Value)
{
    // Asking for the state it is already in does nothing, so a running animation is not disturbed.
    if (!m_movie || Value == Active())
        return;
    if (Value)
        m_movie->start();
    else
        m_movie->stop();
}

QSize TAnimate::FrameSize() const
{
    return m_movie ? m_movie->frameRect().size() : QSize();
}

int TAnimate::FrameCount() const
{
    return m_movie ? m_movie->frameCount() : 0;
}

void TAnimate::fitSize()
{
    if (m_autoSize && m_movie)
        resize(FrameSize());
}
