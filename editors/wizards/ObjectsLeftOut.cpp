/*
 * Builds the closing messages of a run from lists of database objects, keeping no state between
 * calls. KindWord gives the translated word for a kind, DatabaseObjectCaption joins it to the
 * quoted name, and the line functions set that caption into their sentences. IncompleteMessage and
 * DefinerMissingMessage collect such lines, put the full count in the heading and leave the cut at
 * Shown to LinesShown. DefinersNote takes the opposite view: it groups the objects under the
 * account they name.
 */
#include "editors/wizards/ObjectsLeftOut.h"

#include "platform/db/DbText.h"
#include "shell/CommonFuncs.h"
#include "shell/LocalizedMessage.h"

using localized::msg;

namespace {

// The word of each kind, alone and for a whole kind; the routines are listed together, so a kind
// refused as a whole names them all.
struct TKindWords {
    TMyObjectKind Kind;
    const char *Key, *Word, *PluralKey, *Plural;
};
// KindWord searches this table by kind, so the order of the rows is free, but a kind without a row
// gets an empty word. The four routine kinds share one plural key and must keep the same plural
// text.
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
    // An empty name stands for the whole kind, so it is tested before quoting, which would
    // otherwise leave a pair of quotes around nothing.
    if (Object.Name.isEmpty())
        return KindWord(Object.Kind, true);
    return KindWord(Object.Kind, false) + QLatin1Char(' ') + DbQuoteIdentifier(Object.Name);
}

QString LeftOutLine(const TMyDatabaseObject &Object)
{
    // The reason is joined on outside the translated pattern, so a line without one ends right
    // after the caption.
    QString line = FormatMessage(msg("sObjectLeftOut", "Left out: %s"), {DatabaseObjectCaption(Object)});
    if (!Object.Reason.isEmpty())
        line += QStringLiteral(": ") + Object.Reason;
    return line;
}

QString RefusedLine(const TMyDatabaseObject &Object, const QString &Error)
{
    // The text comes from Error, not from Object.Reason; IncompleteMessage passes the reason in
    // itself. A translation has to keep the caption before the error.
    return FormatMessage(msg("sObjectRefused", "Refused by the destination: %s: %s"), {DatabaseObjectCaption(Object), Error});
}

QString DefinerMissingLine(const TMyDatabaseObject &Object)
{
    return FormatMessage(msg("sObjectDefinerMissing", "Definer missing on the destination: %s: %s"),
                         {DatabaseObjectCaption(Object), Object.Reason});
}

QString DefinerMissingMessage(const QList<TMyDatabaseObject> &Objects, int Shown)
{
    if (Objects.isEmpty())
        return QString();
    QStringList lines;
    for (const TMyDatabaseObject &object : Objects)
        lines << DefinerMissingLine(object);
    // The count covers every object, not just those listed: with 25 objects and Shown at 20 the
    // heading still says 25. It is passed as text because the arguments are strings.
    return FormatMessage(msg("sTransferDefinersMissing",
                             "%d of the objects name a DEFINER account that the destination server lacks: each fails "
                             "when it is used until that account is made there."),
                         {QString::number(Objects.size())})
           + LinesShown(lines, Shown);
}

QString DefinersNote(const QList<TMyObjectDefiner> &Definers)
{
    // One entry per account, in the order first met, with its objects.
    QStringList accounts;
    // Runs parallel to accounts: objects[i] holds the captions for accounts[i], so both lists must
    // grow together.
    QList<QStringList> objects;
    for (const TMyObjectDefiner &definer : Definers) {
        qsizetype at = accounts.indexOf(definer.Definer);
        if (at < 0) {
            accounts << definer.Definer;
            objects << QStringList();
            at = accounts.size() - 1;
        }
        objects[at] << DatabaseObjectCaption(definer.Object);
    }
    if (accounts.isEmpty())
        return QString();
    // For view a of u1, trigger t of u2 and event e of u1 the entries are "u1 (view `a`, event
    // `e`)" and "u2 (trigger `t`)", joined by a semicolon.
    QStringList entries;
    for (qsizetype i = 0; i < accounts.size(); ++i)
        entries << accounts.at(i) + QStringLiteral(" (") + objects.at(i).join(QStringLiteral(", ")) + QLatin1Char(')');
    return QStringLiteral("\n\n")
           + FormatMessage(msg("sExtractDefiners",
                               "The script's objects name these DEFINER accounts, which the server that loads it must "
                               "have (an object whose definer is missing fails when it is used): %s."),
                           {entries.join(QStringLiteral("; "))});
}

QString IncompleteMessage(const QString &Pattern, const QList<TMyDatabaseObject> &LeftOut,
                          const QList<TMyDatabaseObject> &Refused, int Shown)
{
    // Left out objects come first, so a cut falls on the refused ones: 18 left out and 5 refused
    // with Shown at 20 give a count of 23 and list all 18 but just 2 refused. Two empty lists
    // still return Pattern, with a count of 0.
    QStringList lines;
    for (const TMyDatabaseObject &object : LeftOut)
        lines << LeftOutLine(object);
    for (const TMyDatabaseObject &object : Refused)
        lines << RefusedLine(object, object.Reason);
    return FormatMessage(Pattern, {QString::number(lines.size())}) + LinesShown(lines, Shown);
}
