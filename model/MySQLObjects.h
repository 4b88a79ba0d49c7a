#pragma once

// The objects of a database beside its tables and user-defined functions: views, stored routines
// (procedures, functions, packages and package bodies), triggers and events, as the server lists
// them, with the server's own CREATE text of each (DEFINER and all).

#include <QList>
#include <QString>
#include <QStringList>

class DbSession;
class TMyDatabase;

enum class TMyObjectKind { Table, UDF, View, Procedure, Function, Package, PackageBody, Trigger, Event };

struct TMyDatabaseObject {
    TMyObjectKind Kind = TMyObjectKind::Table;
    // Empty for a whole kind that the server would not list.
    QString Name;
    // A trigger's table.
    QString Table;
    // Why a script does not carry the object (the server's text); empty when it was not chosen.
    QString Reason;
};

// The kind's keyword in SHOW CREATE and DROP ("VIEW", "PACKAGE BODY" ...).
QString ObjectKindKeyword(TMyObjectKind kind);

// An object's CREATE text as the server shows it, and the session settings it was made under.
struct TMyObjectDefinition {
    QString Create;
    QString SqlMode;  // routines, triggers and events
    QString TimeZone; // events
};

// The database's views (from the last listing of its tables), stored routines (packages before
// their bodies), triggers (each table's in the order in which they fire) and events, where the
// server has each kind. A kind the server refuses to list comes back as one entry without a name,
// its Reason the server's text.
QList<TMyDatabaseObject> ListDatabaseObjects(TMyDatabase &db, DbSession &session);

// The object's definition; EDatabaseError when the server refuses it or shows no text (a routine
// of another definer without the right to read it). A view's text names the database's own tables
// and views without the database, as the server shows them to a session in that database, so that
// it can be made in a database of another name.
TMyObjectDefinition ReadObjectDefinition(TMyDatabase &db, DbSession &session, const TMyDatabaseObject &object);

// The account a CREATE text names after DEFINER= as it is written there (`shop`@`localhost`, a
// role's `name` alone); empty when the text names none.
QString ObjectDefiner(const QString &createText);

// The views in an order in which each comes after the views its text reads (a view's text lists
// the names it reads in backticks); a cycle, which only names that are no references can make,
// keeps the given order. Texts holds the definition of each view, by index.
QList<int> ViewCreationOrder(const QStringList &names, const QStringList &texts, bool caseSensitive);

// Of the views (texts by index), those whose text calls one of the functions (its name, bare or in
// backticks, before "(" and qualified by no database; function names compare without case), and
// those that read such a view.
QList<bool> ViewsCallingFunctions(const QStringList &names, const QStringList &texts, const QStringList &functions,
                                  bool caseSensitive);
