#include "core/testing/plan_trace.h"

#include <algorithm>
#include <regex>
#include <sstream>
#include <vector>

namespace mor::testing {

std::string traced_plans(sql::Connection& conn, const std::function<void()>& read) {
  static std::vector<std::string>* sink = nullptr;
  std::vector<std::string> seen;
  sink = &seen;
  sqlite3_trace_v2(conn.raw(), SQLITE_TRACE_STMT, [](unsigned, void*, void* stmt, void*) {
    if (const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(stmt))) sink->push_back(sql);
    return 0;
  }, nullptr);
  read();
  sqlite3_trace_v2(conn.raw(), 0, nullptr, nullptr);
  sink = nullptr;
  std::string plans;
  std::vector<std::string> done;
  for (const std::string& sql : seen) {
    if (!sql.starts_with("WITH") && !sql.starts_with("SELECT")) continue;
    if (std::find(done.begin(), done.end(), sql) != done.end()) continue;
    done.push_back(sql);
    plans += "== " + sql.substr(0, 60) + "\n";
    auto stmt = conn.prepare("EXPLAIN QUERY PLAN " + sql);
    if (!stmt) {
      plans += "cannot explain: " + stmt.error().display() + "\n";
      continue;
    }
    while (auto row = stmt->step()) {
      if (!*row) break;
      plans += *stmt->text(3) + "\n";
    }
  }
  return plans;
}

std::string full_scan_of_entries(const std::string& plans) {
  static const std::regex scan(R"(^SCAN (e|p|q|c|entries)( |$))");
  static const std::regex subquery(R"(^(CO-ROUTINE|MATERIALIZE) (\w+))");
  std::istringstream lines(plans);
  std::vector<std::string> subqueries;  // of the statement at hand: scanning one of them is no scan of a table
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (line.starts_with("== ")) subqueries.clear();
    else if (std::regex_search(line, m, subquery)) subqueries.push_back(m[2]);
    else if (std::regex_search(line, m, scan) && std::find(subqueries.begin(), subqueries.end(), m[1]) == subqueries.end())
      return line;
  }
  return {};
}

}  // namespace mor::testing
