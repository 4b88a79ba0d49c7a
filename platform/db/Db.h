#pragma once

// The database layer over the MySQL client library, in one include.
//
//   DbConnection  parameters shared by a registered database's sessions (host, port, database,
//                 login, password, client flags, character set, login prompt), BeforeConnect and
//                 AfterDisconnect, and the connection's own session.
//   DbSession     one client handle: connect, auto-commit, transactions, ping, server information,
//                 shutdown; its last error.
//   DbQuery       one statement on a session: Execute() without result, Open() with a stored or
//                 streamed result; raising or quiet error mode; exact values; column descriptions.
//   DbScript      a script (a text, or a file read in chunks) run statement by statement, stopping
//                 at (or reporting) refused ones.
//   DbSqlScanner  the statement splitter that knows literals, quoted names, comments and the
//                 client's DELIMITER command; DbSqlStreamScanner splits a file as it reads it.
//   DbMonitor     the hub that sees every statement and session operation, passwords masked.
//   DbDataSet     records in memory: typed fields, navigation, bookmarks, editing through an edit
//                 buffer, in-memory filter and sort, Locate, linked controls.
//   DbQueryDataSet a data set over a statement (stored or streamed, with parameters) that writes
//                 edits back to its table by key.
//   DbMemDataSet  a data set over records made in code.
//   DbTableModel  the Qt table model over a data set.
//   DbText        identifier quoting, value escaping on the session, number and version reading.
//   EDatabaseError the failure: server text, error number, SQLSTATE, statement number in a script.

#include "platform/db/DbConnection.h"
#include "platform/db/DbDataSet.h"
#include "platform/db/DbError.h"
#include "platform/db/DbMemDataSet.h"
#include "platform/db/DbMonitor.h"
#include "platform/db/DbParams.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbQueryDataSet.h"
#include "platform/db/DbScanner.h"
#include "platform/db/DbScript.h"
#include "platform/db/DbSession.h"
#include "platform/db/DbTableModel.h"
#include "platform/db/DbText.h"
