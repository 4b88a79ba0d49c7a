#pragma once

#include "editors/reports/HTMLReport.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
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
