// A text picture of a database's schema, for comparing against a checked-in copy:
// every object of sqlite_master with its SQL, then every table's columns.
#pragma once

#include <string>

#include "core/sql/connection.h"

namespace mor::testing {

std::string dump_schema(sql::Connection& conn);

}  // namespace mor::testing
