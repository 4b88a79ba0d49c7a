#include "platform/classes/Locale.h"

#include <QLocale>

namespace {

struct Separators {
    QChar decimal;
    QChar group;
};

// Asked for every number an export formats: the locale's texts are read again only when the
// locale in effect changes.
const Separators &CurrentSeparators()
{
    thread_local QLocale locale;
    const auto read = [](const QLocale &Locale) {
        const QString decimal = Locale.decimalPoint();
        const QString group = Locale.groupSeparator();
        return Separators{decimal.isEmpty() ? QLatin1Char('.') : decimal.at(0),
                          group.isEmpty() ? QLatin1Char(',') : group.at(0)};
    };
    thread_local Separators separators = read(locale);
    const QLocale now;
    if (!(now == locale)) {
        locale = now;
        separators = read(now);
    }
    return separators;
}

} // namespace

QChar DecimalSeparator()
{
    return CurrentSeparators().decimal;
}

QChar ThousandSeparator()
{
    return CurrentSeparators().group;
}

QChar ListSeparator()
{
    return DecimalSeparator() == QLatin1Char(',') ? QLatin1Char(';') : QLatin1Char(',');
}

// Declared by the export and import suites' helpers, which share this one definition.
QChar GetListSeparator();
QChar GetListSeparator()
{
    const QChar separator = ListSeparator();
    return separator.isNull() ? QLatin1Char(',') : separator;
}
