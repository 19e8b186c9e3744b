// A text picture of a database's schema, for comparing against a checked-in copy:
// every object of sqlite_master with its SQL, then every table's columns. The
// read indexes (core/vault/read_indexes.h) are not part of it.
#pragma once

#include <string>

#include "core/sql/connection.h"

namespace mor::testing {

std::string dump_schema(sql::Connection& conn);
// Every row of every table, full-text shadow tables included, in a stable order.
std::string dump_rows(sql::Connection& conn);
// A script that makes this schema in an empty database: tables, then indexes,
// views and triggers, each in the order it was made; shadow tables come with
// their full-text table.
std::string schema_script(sql::Connection& conn);

}  // namespace mor::testing
