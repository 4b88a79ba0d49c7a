#pragma once

// How the extract and transfer wizards name the database's objects that a run leaves out, or that
// the destination refuses: one line each, in the user's language.

#include "model/MySQLMetaData.h"
#include "model/MySQLObjects.h"

#include <QList>
#include <QString>

// "view `order_totals`", "trigger `t_ins`"; a whole kind without a name: "events".
QString DatabaseObjectCaption(const TMyDatabaseObject &Object);
// "Left out: view `v`", with the reason after a colon when there is one.
QString LeftOutLine(const TMyDatabaseObject &Object);
// "Refused by the destination: view `v`: the server's text".
QString RefusedLine(const TMyDatabaseObject &Object, const QString &Error);
// The end of a run that carried not every object: Pattern with the count, then a line for each
// object left out and each refused (the first Shown of them, then how many more).
QString IncompleteMessage(const QString &Pattern, const QList<TMyDatabaseObject> &LeftOut,
                          const QList<TMyDatabaseObject> &Refused = {}, int Shown = 20);

// "Definer missing on the destination: procedure `p`: " and the server's note (the object's Reason).
QString DefinerMissingLine(const TMyDatabaseObject &Object);
// The end of a run whose destination lacks the DEFINER account of some objects: a line with their
// count, then a line for each (the first Shown, then how many more); empty for none.
QString DefinerMissingMessage(const QList<TMyDatabaseObject> &Objects, int Shown = 20);
// The accounts the script's objects name as their DEFINER, each with its objects, as a paragraph
// for the end of a run (starting with an empty line); empty for none.
QString DefinersNote(const QList<TMyObjectDefiner> &Definers);
