// The query plans of what a read runs: every statement SQLite saw on the
// connection while `read` ran, each SELECT or WITH explained once.
#pragma once

#include <functional>
#include <string>

#include "core/sql/connection.h"

namespace mor::testing {

// The plan lines, one a line, each statement's after a line "== <its text>".
std::string traced_plans(sql::Connection& conn, const std::function<void()>& read);

// The first plan line that scans the thoughts table whole, under its name or an alias the statement gives it, or "".
std::string full_scan_of_entries(const std::string& plans);

}  // namespace mor::testing
