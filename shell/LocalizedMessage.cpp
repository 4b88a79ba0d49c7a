#include "shell/LocalizedMessage.h"

#include "shell/QLocal.h"

#include <QPointer>

namespace {
QPointer<TQCustomLanguageSource> &MessageSource()
{
    static QPointer<TQCustomLanguageSource> source;
    return source;
}
} // namespace

void SetLocalizedMessageSource(TQCustomLanguageSource *Source)
{
    MessageSource() = Source;
}

TQCustomLanguageSource *LocalizedMessageSource()
{
    return MessageSource().data();
}

QString GetLocalizedMessage(const QString &Key, const QString &Default)
{
    TQCustomLanguageSource *source = MessageSource().data();
    if (!source)
        return Default;
    try {
        source->SetSection(QLatin1String(MESSAGE_STRINGS_SECTION));
        return source->ReadString(Key, Default);
    } catch (...) {
        // A message must always be shown, in English when nothing better is at hand.
        return Default;
    }
}

QString FormatMessage(const QString &Pattern, const QStringList &Args)
{
    QString out;
    out.reserve(Pattern.size());
    int next = 0;
    for (qsizetype i = 0; i < Pattern.size(); ++i) {
        const QChar c = Pattern.at(i);
        if (c != QLatin1Char('%') || i + 1 >= Pattern.size()) {
            out += c;
            continue;
        }
        if (Pattern.at(i + 1) == QLatin1Char('%')) {
            out += c;
            ++i;
            continue;
        }
        // "%[-][width]s" or "%[-][width]d": the argument padded with blanks to the width, on the
        // left (right-aligned) or, with "-", on the right.
        qsizetype j = i + 1;
        const bool left = Pattern.at(j) == QLatin1Char('-');
        if (left)
            ++j;
        int width = 0;
        while (j < Pattern.size() && Pattern.at(j).isDigit())
            width = width * 10 + Pattern.at(j++).digitValue();
        // "%[width][.precision]f": the argument read as a number, with two decimals unless the
        // precision says otherwise.
        int precision = -1;
        if (j + 1 < Pattern.size() && Pattern.at(j) == QLatin1Char('.') && Pattern.at(j + 1).isDigit()) {
            precision = 0;
            ++j;
            while (j < Pattern.size() && Pattern.at(j).isDigit())
                precision = precision * 10 + Pattern.at(j++).digitValue();
        }
        const QChar letter = j < Pattern.size() ? Pattern.at(j) : QChar();
        if (letter == QLatin1Char('f') || ((letter == QLatin1Char('s') || letter == QLatin1Char('d')) && precision < 0)) {
            QString arg = next < Args.size() ? Args.at(next) : QString();
            if (letter == QLatin1Char('f'))
                arg = QString::number(arg.toDouble(), 'f', precision < 0 ? 2 : precision);
            out += left ? arg.leftJustified(width) : arg.rightJustified(width);
            ++next;
            i = j;
        } else {
            out += c;
        }
    }
    return out;
}
