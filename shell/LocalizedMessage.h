#pragma once

#include <QString>
#include <QStringList>

class TQCustomLanguageSource;

// Message texts of the program in the user's language. Keys begin with "s" ("sQuit", "sTable");
// the defaults are the program's English texts.

// The text of Key in the "Message Strings" section of the active language, read through the
// program's language source (which is left on that section); Default while no source is
// installed, no language is active or the language lacks the key. Never fails.
QString GetLocalizedMessage(const QString &Key, const QString &Default);

namespace localized {
// GetLocalizedMessage for a key and a default written in the source (the default in UTF-8); the
// windows bring it into their own files with "using localized::msg;".
inline QString msg(const char *Key, const char *Default)
{
    return GetLocalizedMessage(QLatin1String(Key), QString::fromUtf8(Default));
}
} // namespace localized

// Installs the program's language source (the global data module does, when it is made);
// nullptr removes it. A source that is freed is removed by itself.
void SetLocalizedMessageSource(TQCustomLanguageSource *Source);
TQCustomLanguageSource *LocalizedMessageSource();

// The section of a language file that holds the message texts.
inline constexpr char MESSAGE_STRINGS_SECTION[] = "Message Strings";

// A message pattern in the class library's format with its arguments put in, in order: each "%s"
// or "%d" takes the next argument (an empty text when they run out), padded with blanks on the
// left to a width written between "%" and the letter ("%3d"), or on the right after a "-"
// ("%-3d"); "%%" is one "%", anything else stands as written. Inserted texts are not read again.
QString FormatMessage(const QString &Pattern, const QStringList &Args);
