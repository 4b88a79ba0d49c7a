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
