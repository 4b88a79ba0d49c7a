#pragma once

#include "shell/QLocal.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace langfixtures {

// A folder of language files for one test.
class LanguageFolder
{
public:
    LanguageFolder() : m_dir(tidewell::test::ScratchDir() + QStringLiteral("/lang-XXXXXX")) {}

    // Writes a file of that name with these bytes; returns its path.
    QString write(const QString &name, const QByteArray &bytes) const
    {
        const QString path = file(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        return path;
    }
    QString file(const QString &name) const { return m_dir.path() + QLatin1Char('/') + name; }
    QByteArray read(const QString &name) const
    {
        QFile f(file(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private:
    QTemporaryDir m_dir;
};

// Fills the source's languages with lines "display name=file", as the program does at start-up
// (the lines themselves, so that the first activation is still the silent one).
inline void SetLanguages(TQCustomLanguageSource &source, const QStringList &lines)
{
    source.Languages()->SetList(lines);
}

// A localizer that only records what it is told.
class RecordingLocalizer : public TQCustomLocalizer
{
public:
    RecordingLocalizer(QObject *owner, std::vector<std::string> &log) : TQCustomLocalizer(owner), m_log(log) {}
    void Localize() override { m_log.push_back("Localize"); }
    void LanguageChanging(int Index, bool &Allow) override
    {
        m_log.push_back("LanguageChanging " + std::to_string(Index));
        TQCustomLocalizer::LanguageChanging(Index, Allow);
    }
    void LanguageChanged() override
    {
        m_log.push_back("LanguageChanged");
        TQCustomLocalizer::LanguageChanged();
    }

private:
    std::vector<std::string> &m_log;
};

} // namespace langfixtures
