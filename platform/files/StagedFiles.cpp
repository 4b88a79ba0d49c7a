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

// The written data on the disk before any name moves, once per folder's file system (syncfs)
// rather than once per file.
void SyncFolders(const QStringList &Folders)
{
    for (const QString &folder : Folders) {
        const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            continue;
        ::syncfs(fd);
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

QFile *TStagedFiles::Open(const QString &Target)
{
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
    QStringList folders;
    for (const auto &entry : std::as_const(m_entries)) {
        const QString folder = QFileInfo(entry->Temporary).absolutePath();
        if (!folders.contains(folder))
            folders.append(folder);
    }
    SyncFolders(folders);
    while (!m_entries.isEmpty()) {
        const std::shared_ptr<TEntry> entry = m_entries.constLast();
        // rename() replaces the target in one step: a reader sees the old file or the new one.
        if (std::rename(QFile::encodeName(entry->Temporary).constData(), QFile::encodeName(entry->Target).constData()) != 0)
            CannotWrite(entry->Target, SystemError(errno));
        m_entries.removeLast();
    }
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
    // The deepest first; a folder that holds anything (a file put there meanwhile) stays.
    for (auto it = m_madeFolders.crbegin(); it != m_madeFolders.crend(); ++it)
        QDir().rmdir(*it);
    m_madeFolders.clear();
}

QString FileNotWrittenText(const QString &FileName, bool Existed)
{
    QString text = QStringLiteral("The file \"%1\" was not written.").arg(QDir::toNativeSeparators(FileName));
    if (Existed)
        text += QStringLiteral(" The file that was there is kept as it was.");
    return text;
}
