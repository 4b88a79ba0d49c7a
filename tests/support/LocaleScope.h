#pragma once

#include <QLocale>

namespace tidewell::test {

// Makes Locale the default locale for its lifetime and restores the one before.
class LocaleScope
{
public:
    explicit LocaleScope(const QLocale &Locale) : m_saved(QLocale()) { QLocale::setDefault(Locale); }
    explicit LocaleScope(const char *Name) : LocaleScope(QLocale(QString::fromLatin1(Name))) {}
    ~LocaleScope() { QLocale::setDefault(m_saved); }
    LocaleScope(const LocaleScope &) = delete;
    LocaleScope &operator=(const LocaleScope &) = delete;

private:
    QLocale m_saved;
};

} // namespace tidewell::test
