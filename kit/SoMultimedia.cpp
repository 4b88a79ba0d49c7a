/*
 * Finds wave files and wave resources and plays them through QSoundEffect. The play calls of
 * TsohoSound give up early while disabled or when the target is missing, and otherwise hand a path
 * to playWave, which measures the data, looks for an output device, loads the sound and starts it.
 * Its three-way result is reduced to a bool, with an error box for resources only. The sound
 * folder is one value shared by the whole program, so a change affects later PlayFile calls.
 * Loading and synchronous playing wait on local event loops, so other events are handled
 * meanwhile.
 */
#include "kit/SoMultimedia.h"
#include "kit/KitTexts.h"
#include "kit/SoUtils.h"
#include "kit/SohoMessageDlg.h"

#include <QAudioDevice>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QTimer>
#include <QUrl>
#include <QtEndian>

// ---- Sound folder ----

namespace {
QString &soundFolder()
{
    static QString folder = QStringLiteral("Sounds/");
    return folder;
}
} // namespace

QString SoundFolder()
{
    return soundFolder();
}

void SetSoundFolder(const QString &Folder)
{
    soundFolder() = Folder;
}

QString SoundFilePath(const QString &FileName)
{
    QString path = FileName;
    if (!path.contains(PathDelim)) {
        // With the default folder and the program in /opt/app, "click" becomes
        // /opt/app/Sounds/click.wav. A name that holds a delimiter skips this step and keeps its
        // own folder.
        QString folder = AddTrailingBackslash(soundFolder());
        if (!folder.isEmpty() && QDir::isRelativePath(folder))
            folder = GetAppFolder() + folder;
        path = folder + path;
    }
    if (QFileInfo(path).suffix().isEmpty())
        path += QLatin1String(".wav");
    return path;
}

QString ProgramResourceModule()
{
    return QStringLiteral(":/sounds/");
}

// ---- Playing ----

namespace {

// The length of a wave sound in milliseconds; -1 when Data is no RIFF wave with a format and a
// data chunk.
qint64 waveDuration(const QByteArray &Data)
{
    if (Data.size() < 12 || !Data.startsWith("RIFF") || Data.mid(8, 4) != "WAVE")
        return -1;
    quint32 byteRate = 0;
    qint64 dataSize = -1;
    qsizetype pos = 12;
    while (pos + 8 <= Data.size()) {
        const QByteArray id = Data.mid(pos, 4);
        const quint32 size = qFromLittleEndian<quint32>(Data.constData() + pos + 4);
        const qsizetype body = pos + 8;
        if (id == "fmt ") {
            if (size < 16 || body + 16 > Data.size())
                return -1;
            byteRate = qFromLittleEndian<quint32>(Data.constData() + body + 8);
        } else if (id == "data") {
            // A header may promise more bytes than the file holds, so only those present count.
            dataSize = std::min<qint64>(size, Data.size() - body);
        }
        // Chunks are padded to an even length.
        pos = body + qsizetype(size) + qsizetype(size & 1);
    }
    // A zero rate would divide by zero below. 88200 bytes at 176400 bytes per second give 500 ms.
    if (byteRate == 0 || dataSize < 0)
        return -1;
    return dataSize * 1000 / byteRate;
}

enum class PlayResult { Played, NotPlayed, BadData };

bool haveAudioOutput()
{
    return !QMediaDevices::audioOutputs().isEmpty();
}

// Runs a local loop (no user input) until Done holds or Ms milliseconds have passed.
void waitFor(const std::function<bool()> &Done, QObject *Source, const char *Signal, int Ms)
{
    if (Done())
        return;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    const QMetaObject::Connection changed = QObject::connect(Source, Signal, &loop, SLOT(quit()));
    timer.start(Ms);
    // Any emission of the signal ends exec(), even when Done does not hold yet, so the loop is
    // entered again until Done holds or the single-shot timer has fired.
    while (!Done() && timer.isActive())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    QObject::disconnect(changed);
}

PlayResult playWave(const QString &Path, bool Async, QObject *Owner)
{
    QFile file(Path);
    if (!file.open(QIODevice::ReadOnly))
        return PlayResult::BadData;
    // Measured before the device check, so bad data is reported as such even on a machine without
    // audio.
    const qint64 duration = waveDuration(file.readAll());
    if (duration < 0)
        return PlayResult::BadData;
    if (!haveAudioOutput())
        return PlayResult::NotPlayed;

    auto *effect = new QSoundEffect(Owner);
    // QSoundEffect takes a URL: ":/sounds/a.wav" becomes "qrc:/sounds/a.wav".
    effect->setSource(Path.startsWith(QLatin1Char(':')) ? QUrl(QLatin1String("qrc") + Path)
                                                        : QUrl::fromLocalFile(QFileInfo(Path).absoluteFilePath()));
    const auto loaded = [effect] {
        return effect->status() == QSoundEffect::Ready || effect->status() == QSoundEffect::Error;
    };
    waitFor(loaded, effect, SIGNAL(statusChanged()), 3000);
    // A sound still loading after three seconds counts as NotPlayed; only a reported error is
    // BadData.
    if (effect->status() != QSoundEffect::Ready) {
        const bool decodeError = effect->status() == QSoundEffect::Error;
        delete effect;
        return decodeError ? PlayResult::BadData : PlayResult::NotPlayed;
    }
    effect->play();
    // A 500 ms sound gets 1500 ms. The cap keeps the conversion to int in range and the limit at
    // 61 seconds or less.
    const int limit = int(std::min<qint64>(duration, 60000)) + 1000;
    if (Async) {
        // Freed when it has ended, or after its length should the device never report the end.
        QObject::connect(effect, &QSoundEffect::playingChanged, effect, [effect] {
            if (!effect->isPlaying())
                effect->deleteLater();
        });
        // The effect is the timer's context, so the timer lapses if the effect is destroyed
        // earlier.
        QTimer::singleShot(limit, effect, &QObject::deleteLater);
        return PlayResult::Played;
    }
    waitFor([effect] { return !effect->isPlaying(); }, effect, SIGNAL(playingChanged()), limit);
    delete effect;
    return PlayResult::Played;
}

} // namespace

// ---- TsohoSound ----

TsohoSound::TsohoSound(QObject *Owner) : TComponent(Owner) {}

TsohoSound::~TsohoSound() = default;

void TsohoSound::raiseOnSound()
{
    // Calling an empty std::function would throw.
    if (OnSound)
        OnSound(this);
}

bool TsohoSound::PlayFile(const QString &FileName)
{
    if (!m_enabled)
        return false;
    const QString path = SoundFilePath(FileName);
    if (!IsExistingFile(path))
        return false;
    const bool result = playWave(path, m_async, this) == PlayResult::Played;
    raiseOnSound();
    return result;
}

bool TsohoSound::PlayResource(const QString &Module, const QString &ResourceName)
{
    if (!m_enabled)
        return false;
    const QString path = AddTrailingBackslash(Module) + ResourceName;
    if (ResourceName.isEmpty() || !QFileInfo(path).isFile())
        return false;
    const PlayResult result = playWave(path, m_async, this);
    if (result == PlayResult::BadData) {
        ShowErrorBox(objectName() + QLatin1String(": ") + KitString(KitText::ErrorPlayWaveResource));
        return false;
    }
    raiseOnSound();
    return result == PlayResult::Played;
}

bool TsohoSound::PlayProgramResource(const QString &ResourceName)
{
    return PlayResource(ProgramResourceModule(), ResourceName);
}

TsohoSound *FindSoundComponent(const QObject *Owner)
{
    // findChild searches recursively, so a component nested deeper is found as well.
    return Owner ? Owner->findChild<TsohoSound *>() : nullptr;
}
