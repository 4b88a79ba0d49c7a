/*
 * Collects the output files of one run as open QSaveFile objects and settles their fate together.
 * Open adds an entry for a target and Withdraw takes one out, noting its name for deletion. Commit
 * then empties both lists, while Discard, which the destructor also calls, cancels whatever is
 * still held.
 */
#include "export/ZorbexFiles.h"

#include "platform/Exception.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {
QString Native(const QString &FileName)
{
    return QDir::toNativeSeparators(FileName);
}

// Compares absolute paths as text, so a relative name matches its full form. Links are not
// resolved and letter case counts.
bool SameFile(const QString &A, const QString &B)
{
    return QFileInfo(A).absoluteFilePath() == QFileInfo(B).absoluteFilePath();
}
} // namespace

TExportFiles::TExportFiles() = default;

TExportFiles::~TExportFiles()
{
    Discard();
}

QFileDevice *TExportFiles::File(const QString &Target) const
{
    for (const auto &entry : m_entries)
        if (SameFile(entry->Target, Target))
            return entry->File.get();
    return nullptr;
}

QFileDevice *TExportFiles::Open(const QString &Target)
{
    if (QFileDevice *file = File(Target))
        return file;
    auto entry = std::make_shared<TEntry>();
    entry->Target = Target;
    entry->File = std::make_unique<QSaveFile>(Target);
    if (!entry->File->open(QIODevice::WriteOnly))
        throw Exception(QStringLiteral("Cannot create file \"%1\". %2").arg(Native(Target), entry->File->errorString()));
    // Without this, Commit would put the new file in place and then delete it as withdrawn.
    m_withdrawn.removeIf([&](const QString &Name) { return SameFile(Name, Target); });
    m_entries.append(entry);
    return entry->File.get();
}

void TExportFiles::Withdraw(const QString &Target)
{
    for (qsizetype i = 0; i < m_entries.size(); ++i)
        if (SameFile(m_entries[i]->Target, Target)) {
            m_entries[i]->File->cancelWriting();
            m_entries.removeAt(i);
            break;
        }
    m_withdrawn.append(Target);
}

void TExportFiles::Commit()
{
    while (!m_entries.isEmpty()) {
        // The entry leaves the list before its commit, so after a failure Discard meets only the
        // files not yet tried.
        const std::shared_ptr<TEntry> entry = m_entries.takeLast();
        if (!entry->File->commit())
            throw Exception(QStringLiteral("Cannot write file \"%1\". %2").arg(Native(entry->Target), entry->File->errorString()));
    }
    // Deletion waits until every commit has succeeded; a failed commit leaves the withdrawn files
    // on disk.
    for (const QString &name : std::as_const(m_withdrawn))
        if (QFileInfo::exists(name) && !QFile::remove(name))
            throw Exception(QStringLiteral("Cannot delete file \"%1\"").arg(Native(name)));
    m_withdrawn.clear();
}

void TExportFiles::Discard()
{
    // QSaveFile removes its temporary file when it goes without a commit.
    for (const auto &entry : std::as_const(m_entries))
        entry->File->cancelWriting();
    m_entries.clear();
    m_withdrawn.clear();
}

QString ExportFileNotWritten(const QString &FileName, bool Existed, bool Aborted)
{
    QString text = Aborted ? QStringLiteral("The export was aborted: the file \"%1\" was not written.")
                           : QStringLiteral("The file \"%1\" was not written.");
    text = text.arg(Native(FileName));
    if (Existed)
        text += QStringLiteral(" The file that was there is kept as it was.");
    return text;
}
