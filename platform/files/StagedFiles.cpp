#include "platform/files/StagedFiles.h"

#include "platform/Exception.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

struct TStagedFiles::TEntry {
    QString Target;
    QString Temporary;
    std::unique_ptr<QFile> File; // while open
};

namespace {

QString SystemError(int Code)
{
    return QString::fromLocal8Bit(std::strerror(Code));
}

[[noreturn]] void CannotCreate(const QString &Target, const QString &Reason)
{
    throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(Target, Reason));
}

[[noreturn]] void CannotWrite(const QString &Target, const QString &Reason)
{
    throw EFCreateError(QStringLiteral("Cannot write file \"%1\". %2").arg(Target, Reason));
}

// The file a write to Target ends in: a link is followed, as a write through it would be.
QString RealTarget(const QString &Target)
{
    const QFileInfo info(Target);
    return info.isSymLink() ? info.symLinkTarget() : info.absoluteFilePath();
}

QString RandomSuffix()
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString suffix(QLatin1Char('.'));
    for (int i = 0; i < 6; ++i)
        suffix += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))]);
    return suffix;
}

// The written data on the disk before any name moves: file by file for a few, else once per
// folder's file system (syncfs), which also flushes whatever else waits there.
void SyncToDisk(const QStringList &Paths, int Flags)
{
    for (const QString &path : Paths) {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | Flags);
        if (fd < 0)
            continue;
        if (Flags & O_DIRECTORY)
            ::syncfs(fd);
        else
            ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

TStagedFiles::TStagedFiles() = default;

TStagedFiles::~TStagedFiles()
{
    Discard();
}

void TStagedFiles::MakeFolder(const QString &Folder)
{
    const QString path = QDir::cleanPath(QFileInfo(Folder).absoluteFilePath());
    QStringList missing;
    for (QString at = path; !QFileInfo::exists(at); at = QFileInfo(at).absolutePath()) {
        missing.prepend(at);
        if (QFileInfo(at).absolutePath() == at)
            break;
    }
    for (const QString &folder : std::as_const(missing)) {
        if (!QDir().mkdir(folder))
            throw EFCreateError(QStringLiteral("Cannot create folder \"%1\".").arg(Folder));
        m_madeFolders.append(folder);
    }
    if (!QFileInfo(path).isDir())
        throw EFCreateError(QStringLiteral("Cannot create folder \"%1\".").arg(Folder));
}

QFile *TStagedFiles::File(const QString &Target) const
{
    const QString real = RealTarget(Target);
    for (const auto &entry : m_entries)
        if (entry->File && entry->Target == real)
            return entry->File.get();
    return nullptr;
}

void TStagedFiles::Withdraw(const QString &Target)
{
    const QString real = RealTarget(Target);
    for (qsizetype i = 0; i < m_entries.size(); ++i)
        if (m_entries[i]->Target == real) {
            if (m_entries[i]->File)
                m_entries[i]->File->close();
            QFile::remove(m_entries[i]->Temporary);
            m_entries.removeAt(i--);
        }
    if (!m_withdrawn.contains(real))
        m_withdrawn.append(real);
}

QFile *TStagedFiles::Open(const QString &Target)
{
    if (QFile *open = File(Target))
        return open;
    const QString real = RealTarget(Target);
    const QFileInfo info(real);
    if (info.isDir())
        CannotCreate(Target, SystemError(EISDIR));
    // A file the user may not write is not replaced behind its back.
    if (info.exists() && !info.isWritable())
        CannotCreate(Target, SystemError(EACCES));

    auto entry = std::make_shared<TEntry>();
    entry->Target = real;
    entry->File = std::make_unique<QFile>();
    // A name of our own beside the target, created anew (never one that is there, nor a link):
    // the user's usual permissions for a new file, the replaced file's for one that replaces.
    for (int attempt = 0;; ++attempt) {
        entry->File->setFileName(real + RandomSuffix());
        if (entry->File->open(QIODevice::WriteOnly | QIODevice::NewOnly))
            break;
        if (attempt >= 100 || !QFileInfo::exists(entry->File->fileName()))
            CannotCreate(Target, entry->File->errorString());
    }
    entry->Temporary = entry->File->fileName();
    if (info.exists())
        entry->File->setPermissions(QFile::permissions(real));
    m_withdrawn.removeAll(real);
    m_entries.append(entry);
    return entry->File.get();
}

void TStagedFiles::Close(QFile *File)
{
    for (const auto &entry : std::as_const(m_entries)) {
        if (entry->File.get() != File)
            continue;
        const bool written = File->flush() && File->error() == QFileDevice::NoError;
        const QString reason = File->errorString();
        File->close();
        if (!written || File->error() != QFileDevice::NoError)
            CannotWrite(entry->Target, written ? File->errorString() : reason);
        entry->File.reset();
        return;
    }
}

void TStagedFiles::Commit()
{
    for (const auto &entry : std::as_const(m_entries))
        if (entry->File)
            Close(entry->File.get());
    constexpr qsizetype kFewFiles = 8;
    QStringList paths;
    for (const auto &entry : std::as_const(m_entries)) {
        const QString path = m_entries.size() <= kFewFiles ? entry->Temporary : QFileInfo(entry->Temporary).absolutePath();
        if (!paths.contains(path))
            paths.append(path);
    }
    SyncToDisk(paths, m_entries.size() <= kFewFiles ? 0 : O_DIRECTORY);
    while (!m_entries.isEmpty()) {
        const std::shared_ptr<TEntry> entry = m_entries.constLast();
        // rename() replaces the target in one step: a reader sees the old file or the new one.
        if (std::rename(QFile::encodeName(entry->Temporary).constData(), QFile::encodeName(entry->Target).constData()) != 0)
            CannotWrite(entry->Target, SystemError(errno));
        m_entries.removeLast();
    }
    for (const QString &name : std::as_const(m_withdrawn))
        if (QFileInfo::exists(name) && !QFile::remove(name))
            throw EFCreateError(QStringLiteral("Cannot delete file \"%1\".").arg(QDir::toNativeSeparators(name)));
    m_withdrawn.clear();
    m_madeFolders.clear();
}

void TStagedFiles::Discard()
{
    for (const auto &entry : std::as_const(m_entries)) {
        if (entry->File)
            entry->File->close();
        QFile::remove(entry->Temporary);
    }
    m_entries.clear();
    m_withdrawn.clear();
    // The deepest first; a folder that holds anything (a file put there meanwhile) stays.
    for (auto it = m_madeFolders.crbegin(); it != m_madeFolders.crend(); ++it)
        QDir().rmdir(*it);
    m_madeFolders.clear();
}

bool WriteWhole(QIODevice &Device, const char *Data, qint64 Size)
{
    qint64 done = 0;
    while (done < Size) {
        const qint64 written = Device.write(Data + done, Size - done);
        if (written <= 0) {
            // A buffered file that ran out of room reports the short write of its buffer without
            // the reason; writing the buffer out again meets it.
            if (auto *file = qobject_cast<QFileDevice *>(&Device))
                file->flush();
            return false;
        }
        done += written;
    }
    return true;
}

QString FileNotWrittenText(const QString &FileName, bool Existed, const QString &Cause)
{
    QString text = Cause.isEmpty() ? QStringLiteral("The file \"%1\" was not written.")
                                   : Cause + QStringLiteral(": the file \"%1\" was not written.");
    text = text.arg(QDir::toNativeSeparators(FileName));
    if (Existed)
        text += QStringLiteral(" The file that was there is kept as it was.");
    return text;
}
