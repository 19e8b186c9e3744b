/*
 * Records the SQL that a callback makes SQLite run, asks SQLite for the plan of each distinct
 * read, and searches such plans for a scan of one table. The "== " lines written by traced_plans
 * tell full_scan_of_entries where a statement starts and which aliases it gives. Recording stops
 * before explaining starts, so the EXPLAIN statements are not recorded themselves.
 */
#include "core/testing/plan_trace.h"

#include <algorithm>
#include <regex>
#include <sstream>
#include <vector>

namespace mor::testing {

std::string traced_plans(sql::Connection& conn, const std::function<void()>& read) {
  // SQLite takes a plain function pointer, so the lambda can capture nothing and reaches the list
  // through this static. Two calls at the same time would share it.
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
  for (std::string sql : seen) {
    sql.erase(0, sql.find_first_not_of(" \n"));
    if (!sql.starts_with("WITH") && !sql.starts_with("SELECT")) continue;
    // sqlite3_sql gives the text with its parameters unfilled, so runs that differ only in bound
    // values count as one.
    if (std::find(done.begin(), done.end(), sql) != done.end()) continue;
    done.push_back(sql);
    std::string one_line = sql;
    // The header must stay on one line, or the alias search below would see only the statement's
    // first line.
    std::replace(one_line.begin(), one_line.end(), '\n', ' ');
    plans += "== " + one_line + "\n";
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
  // "FROM entries e" gives e and "JOIN entries AS o" gives o. In "FROM entries WHERE" the
  // lookahead keeps WHERE from being taken for an alias.
  static const std::regex alias(R"((?:FROM|JOIN)\s+entries(?:\s+(?:AS\s+)?(?!INDEXED|NOT|WHERE|ON|JOIN|CROSS|LEFT|ORDER|GROUP)(\w+))?)",
                                std::regex::icase);
  // The pattern ends after the name, so a scan that goes through an index matches too; a SEARCH
  // line does not.
  static const std::regex scan(R"(^SCAN (\w+))");
  static const std::regex subquery(R"(^(?:CO-ROUTINE|MATERIALIZE) (\w+))");
  std::istringstream lines(plans);
  // Of the statement at hand: the thought table's names, and the subqueries (a scan of one reads no table).
  std::vector<std::string> names, subqueries;
  auto named = [](const std::vector<std::string>& list, const std::string& name) {
    return std::find(list.begin(), list.end(), name) != list.end();
  };
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (line.starts_with("== ")) {
      names = {"entries"};
      subqueries.clear();
      for (std::sregex_iterator it(line.begin(), line.end(), alias), end; it != end; ++it)
        if ((*it)[1].matched) names.push_back((*it)[1]);
    } else if (std::regex_search(line, m, subquery)) {
      subqueries.push_back(m[1]);
    } else if (std::regex_search(line, m, scan) && named(names, m[1]) && !named(subqueries, m[1])) {
      return line;
    }
  }
  return {};
}

}  // namespace mor::testing
