#pragma once

// The files one export run writes: the target and whatever goes beside it (a memo file, an
// external style sheet, the pages of a split HTML export). Each is written under a temporary name
// in its target's folder (QSaveFile, which gives it the permissions of the file it replaces) and
// put in place only by Commit, at the end of a run that ended well. Anything else drops them: the
// targets stay byte for byte as they were, or absent when they were absent, and no temporary file
// is left behind.

#include <QList>
#include <QString>
#include <memory>

class QFileDevice;
class QSaveFile;

class TExportFiles
{
public:
    TExportFiles();
    // Drops whatever was not committed.
    ~TExportFiles();
    TExportFiles(const TExportFiles &) = delete;
    TExportFiles &operator=(const TExportFiles &) = delete;

    // A file for Target, open for writing (and seeking); raises "Cannot create file ..." when its
    // folder does not take it. A target opened twice gets the file it already has.
    QFileDevice *Open(const QString &Target);
    // The file opened for Target; nullptr when none.
    QFileDevice *File(const QString &Target) const;
    // Target is not written after all, and a file of that name left from before is removed when
    // the run commits.
    void Withdraw(const QString &Target);
    // Puts the files in place, the one opened first last (a table after its memo file, an index
    // after its pages), then removes the withdrawn targets; raises "Cannot write file ..." naming
    // the file that could not be put in place.
    void Commit();
    // Drops every file that was not put in place.
    void Discard();

private:
    struct TEntry {
        QString Target;
        std::unique_ptr<QSaveFile> File;
    };
    QList<std::shared_ptr<TEntry>> m_entries;
    QStringList m_withdrawn;
};

// What a run that wrote nothing tells about its target: "The file "X" was not written", and
// whether the file that was there is kept. Aborted: the user stopped it; else it failed.
QString ExportFileNotWritten(const QString &FileName, bool Existed, bool Aborted);
