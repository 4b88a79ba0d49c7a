#pragma once

// Giving the columns of an existing MySQL table a new order.

#include <QString>

class TMyTable;
class TStrings;

// Puts the table's columns in the order of the names: the listed columns take, in list order, the
// places the listed columns held; columns the list does not name stay where they are; names the
// table lacks (and repeated names) are skipped. The server gets one ALTER TABLE that moves each
// column that must move (MODIFY with its full definition as the server's CREATE TABLE text gives
// it, FIRST or AFTER its new predecessor), so rows, keys, foreign keys, triggers, comment, engine
// and every column's definition stay as they are. It goes through the table's Commit: the
// repository's commit events and the SQL monitor see it; a refused commit leaves the table and the
// model as they were, and the server's refusal reaches the caller after the table was reverted.
// Changes the table had pending are committed first. Nothing happens without a table or a list,
// for a table in no collection or without a database.
void ReorderTableFields(TMyTable *table, const TStrings *names);

// The ALTER TABLE statement of that reordering; empty when no column moves. The definitions come
// from the table's CREATE text as last read, or from the model for columns it does not hold.
QString ReorderTableFieldsSQL(const TMyTable *table, const TStrings &names);
