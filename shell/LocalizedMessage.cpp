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
        const QChar kind = Pattern.at(i + 1);
        if (kind == QLatin1Char('%')) {
            out += c;
            ++i;
        } else if (kind == QLatin1Char('s') || kind == QLatin1Char('d')) {
            out += next < Args.size() ? Args.at(next) : QString();
            ++next;
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}
