#include "editors/wizards/ObjectsLeftOut.h"

#include "platform/db/DbText.h"
#include "shell/LocalizedMessage.h"

using localized::msg;

namespace {

// The word of each kind, alone and for a whole kind; the routines are listed together, so a kind
// refused as a whole names them all.
struct TKindWords {
    TMyObjectKind Kind;
    const char *Key, *Word, *PluralKey, *Plural;
};
constexpr TKindWords kKindWords[] = {
    {TMyObjectKind::Table, "sObjectTable", "table", "sObjectTables", "tables"},
    {TMyObjectKind::UDF, "sObjectUDF", "user-defined function", "sObjectUDFs", "user-defined functions"},
    {TMyObjectKind::View, "sObjectView", "view", "sObjectViews", "views"},
    {TMyObjectKind::Procedure, "sObjectProcedure", "procedure", "sObjectRoutines", "stored routines"},
    {TMyObjectKind::Function, "sObjectFunction", "function", "sObjectRoutines", "stored routines"},
    {TMyObjectKind::Package, "sObjectPackage", "package", "sObjectRoutines", "stored routines"},
    {TMyObjectKind::PackageBody, "sObjectPackageBody", "package body", "sObjectRoutines", "stored routines"},
    {TMyObjectKind::Trigger, "sObjectTrigger", "trigger", "sObjectTriggers", "triggers"},
    {TMyObjectKind::Event, "sObjectEvent", "event", "sObjectEvents", "events"},
};

QString KindWord(TMyObjectKind Kind, bool Plural)
{
    for (const TKindWords &words : kKindWords)
        if (words.Kind == Kind)
            return Plural ? msg(words.PluralKey, words.Plural) : msg(words.Key, words.Word);
    return QString();
}

} // namespace

QString DatabaseObjectCaption(const TMyDatabaseObject &Object)
{
    if (Object.Name.isEmpty())
        return KindWord(Object.Kind, true);
    return KindWord(Object.Kind, false) + QLatin1Char(' ') + DbQuoteIdentifier(Object.Name);
}

QString LeftOutLine(const TMyDatabaseObject &Object)
{
    QString line = FormatMessage(msg("sObjectLeftOut", "Left out: %s"), {DatabaseObjectCaption(Object)});
    if (!Object.Reason.isEmpty())
        line += QStringLiteral(": ") + Object.Reason;
    return line;
}

QString RefusedLine(const TMyDatabaseObject &Object, const QString &Error)
{
    return FormatMessage(msg("sObjectRefused", "Refused by the destination: %s: %s"), {DatabaseObjectCaption(Object), Error});
}

QString IncompleteMessage(const QString &Pattern, const QList<TMyDatabaseObject> &LeftOut,
                          const QList<TMyDatabaseObject> &Refused, int Shown)
{
    QStringList lines;
    for (const TMyDatabaseObject &object : LeftOut)
        lines << LeftOutLine(object);
    for (const TMyDatabaseObject &object : Refused)
        lines << RefusedLine(object, object.Reason);
    QString text = FormatMessage(Pattern, {QString::number(lines.size())});
    for (qsizetype i = 0; i < lines.size() && i < Shown; ++i)
        text += QLatin1Char('\n') + lines.at(i);
    if (lines.size() > Shown)
        text += QLatin1Char('\n') + FormatMessage(msg("sObjectsMore", "... and %d more"), {QString::number(lines.size() - Shown)});
    return text;
}
