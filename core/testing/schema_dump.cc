#include "core/testing/schema_dump.h"

#include <fmt/format.h>

#include <vector>

namespace mor::testing {

namespace {
std::string column_text(sqlite3_stmt* s, int col) {
  if (sqlite3_column_type(s, col) == SQLITE_NULL) return "NULL";
  return reinterpret_cast<const char*>(sqlite3_column_text(s, col));
}
}  // namespace

std::string dump_schema(sql::Connection& conn) {
  std::string out;
  std::vector<std::string> tables;
  auto objects = conn.prepare(
      "SELECT type, name, tbl_name, sql FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' ORDER BY type, name");
  if (!objects) return "error: " + objects.error().display();
  while (auto row = objects->step()) {
    if (!*row) break;
    sqlite3_stmt* s = objects->raw();
    std::string type = column_text(s, 0), name = column_text(s, 1);
    out += fmt::format("== {} {} on {}\n{}\n", type, name, column_text(s, 2), column_text(s, 3));
    if (type == "table") tables.push_back(name);
  }
  for (const auto& table : tables) {
    out += fmt::format("== columns of {}\n", table);
    auto cols = conn.prepare(fmt::format("PRAGMA table_xinfo(\"{}\")", table));
    if (!cols) return "error: " + cols.error().display();
    while (auto row = cols->step()) {
      if (!*row) break;
      sqlite3_stmt* s = cols->raw();
      out += fmt::format("{}|{}|{}|{}|{}|{}|{}\n", column_text(s, 0), column_text(s, 1), column_text(s, 2),
                         column_text(s, 3), column_text(s, 4), column_text(s, 5), column_text(s, 6));
    }
  }
  return out;
}

}  // namespace mor::testing
