#pragma once

// The CREATE TABLE text the server writes, read for what its listings leave out: the attributes of
// columns and indices the model has no property for, the table's CHECK constraints and periods, and
// the table options. Each is kept as the server wrote it, so that it can be written back.

#include <QList>
#include <QString>
#include <QStringList>

// One table option. Key: its name in upper case with a leading DEFAULT dropped and CHARACTER SET
// written CHARSET ("ENGINE", "CHARSET", "ROW_FORMAT", "DATA DIRECTORY"), or an engine's own option
// name as written, in backticks. Value and Text: the value and the whole option as written.
struct TMyCreateOption {
    QString Key;
    QString Value;
    QString Text;
};

struct TMyCreateColumn {
    QString Name;
    // Everything after the name, as written.
    QString Definition;
    // What no listing reports, as written and in order: CHECK (...), WITH[OUT] SYSTEM VERSIONING,
    // COLUMN_FORMAT, STORAGE and SRID, an engine's `name`=value.
    QString Kept;
};

struct TMyCreateIndex {
    QString Name;      // PRIMARY for the primary key
    QString Kept;      // index options no listing reports: KEY_BLOCK_SIZE=n, WITH PARSER p, `name`=value
    QString Period;    // the period of a key WITHOUT OVERLAPS
    QString Using;     // the index type the text names (USING BTREE), or empty
    int PartCount = 0; // the columns listed, the period not counted
};

struct TMyCreateText {
    QList<TMyCreateColumn> Columns;
    QList<TMyCreateIndex> Indices;
    // Table CHECK constraints and PERIOD FOR clauses, as written, in order.
    QStringList Constraints;
    // Every table option after the column list, in order; a partitioning clause is one option with
    // the key PARTITION, and WITH SYSTEM VERSIONING one without a value.
    QList<TMyCreateOption> Options;

    // The value of the first option of that key; empty when there is none.
    QString Option(const QString &key) const;
};

// Reads a CREATE TABLE text; a text that is none gives an empty result.
TMyCreateText ParseCreateText(const QString &text);

// A value or name as written, without the quotes of a name (backticks or double quotes) or of a
// literal.
QString CreateOptionValue(const QString &value);
