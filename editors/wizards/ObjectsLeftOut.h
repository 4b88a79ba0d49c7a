#pragma once

// How the extract and transfer wizards name the database's objects that a run leaves out, or that
// the destination refuses: one line each, in the user's language.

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
