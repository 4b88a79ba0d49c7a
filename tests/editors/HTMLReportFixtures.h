#pragma once

#include "editors/reports/HTMLReport.h"
#include "tests/support/TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QStringList>

namespace htmlreport {

inline QString Scratch(const QString &name)
{
    return tidewell::test::ScratchDir() + QLatin1Char('/') + name;
}

// A file's bytes as Latin-1 text (a report's pages are 7-bit).
inline QString ReadText(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLatin1(f.readAll());
}

inline void WriteText(const QString &file, const QByteArray &bytes)
{
    QFile f(file);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

// Every file and folder below Dir, by its path there: a file's permissions, size and digest, a
// folder as "<folder>". Two equal snapshots mean that nothing was added, removed or changed.
inline QMap<QString, QString> Snapshot(const QString &Dir)
{
    QMap<QString, QString> out;
    QDirIterator it(Dir, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info = it.nextFileInfo();
        const QString name = QDir(Dir).relativeFilePath(info.filePath());
        if (info.isDir()) {
            out.insert(name, QStringLiteral("<folder>"));
            continue;
        }
        QFile f(info.filePath());
        const QByteArray bytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
        out.insert(name, QStringLiteral("%1 %2 %3")
                             .arg(int(info.permissions()), 0, 16)
                             .arg(bytes.size())
                             .arg(QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex())));
    }
    return out;
}

// Records what the report would open instead of opening it, for one test.
class OpenerScope
{
public:
    OpenerScope()
    {
        m_previous = THTMLReport::SetPageOpener([this](const QString &file) { opened << file; });
    }
    ~OpenerScope() { THTMLReport::SetPageOpener(m_previous); }
    OpenerScope(const OpenerScope &) = delete;
    OpenerScope &operator=(const OpenerScope &) = delete;

    QStringList opened;

private:
    THTMLReport::TPageOpener m_previous;
};

} // namespace htmlreport
