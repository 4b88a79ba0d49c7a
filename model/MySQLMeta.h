#pragma once

// The MySQL schema model and server access in one include: the SQL text helpers, the host with its
// accounts, variables and processes, the registered databases and their repository, tables, columns,
// indices and foreign keys, user-defined functions, the reordering of a table's columns, and the
// extractor that writes a database as an SQL script.

#include "model/MySQLDatabase.h"
#include "model/MySQLFields.h"
#include "model/MySQLForeignKeys.h"
#include "model/MySQLHelpers.h"
#include "model/MySQLHost.h"
#include "model/MySQLIndices.h"
#include "model/MySQLMetaData.h"
#include "model/MySQLRepository.h"
#include "model/MySQLTables.h"
#include "model/MySQLUDFs.h"
#include "model/MySQLUsers.h"
#include "model/ReorderTableFields.h"
