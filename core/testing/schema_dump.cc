/*
 * Writes a database out as text in three forms: its schema with columns, its rows, and a script
 * that builds the schema again. Each reads the catalogue first; the two dumps collect table names
 * from it and then query table by table. If a statement cannot be prepared, the error text is
 * returned in place of everything gathered so far.
 */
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
  // A bare _ in LIKE matches any one character, so it is escaped here to leave out "read_x" but
  // keep "reader". The type test keeps a table named "read_x" in. Sorting by type and name makes
  // the text independent of the order of creation.
  auto objects = conn.prepare(
      "SELECT type, name, tbl_name, sql FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' "
      "AND NOT (type = 'index' AND name LIKE 'read\\_%' ESCAPE '\\') ORDER BY type, name");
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

std::string dump_rows(sql::Connection& conn) {
  std::string out;
  std::vector<std::string> tables;
  // Views and virtual tables are left out; what a full-text table stores is seen through its
  // shadow tables.
  auto list = conn.prepare("SELECT name FROM pragma_table_list WHERE schema = 'main' AND type IN ('table', 'shadow') "
                           "AND name NOT LIKE 'sqlite_%' ORDER BY name");
  if (!list) return "error: " + list.error().display();
  while (auto row = list->step()) {
    if (!*row) break;
    tables.push_back(column_text(list->raw(), 0));
  }
  for (const auto& table : tables) {
    out += fmt::format("== rows of {}\n", table);
    auto rows = conn.prepare(fmt::format("SELECT * FROM \"{}\" ORDER BY 1", table));
    if (!rows) return "error: " + rows.error().display();
    while (auto row = rows->step()) {
      if (!*row) break;
      sqlite3_stmt* s = rows->raw();
      for (int c = 0; c < sqlite3_column_count(s); ++c) {
        if (c) out += '|';
        // Read as text, a blob would end at its first zero byte. In hex the bytes 0, 10 and 255
        // give "000aff".
        if (sqlite3_column_type(s, c) == SQLITE_BLOB) {
          auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(s, c));
          for (int i = 0; i < sqlite3_column_bytes(s, c); ++i) out += fmt::format("{:02x}", bytes[i]);
        } else {
          out += column_text(s, c);
        }
      }
      out += '\n';
    }
  }
  return out;
}

std::string schema_script(sql::Connection& conn) {
  std::string out;
  // Creating a full-text table makes its shadow tables, so a script that also created those would
  // fail on names already taken. Indexes and triggers need their tables to exist, hence tables
  // first.
  auto objects = conn.prepare(
      "SELECT sql FROM sqlite_master WHERE sql IS NOT NULL AND name NOT LIKE 'sqlite_%' "
      "AND name NOT IN (SELECT name FROM pragma_table_list WHERE type = 'shadow') "
      "AND NOT (type = 'index' AND name LIKE 'read\\_%' ESCAPE '\\') "
      "ORDER BY CASE type WHEN 'table' THEN 0 WHEN 'index' THEN 1 WHEN 'view' THEN 2 ELSE 3 END, rowid");
  if (!objects) return "error: " + objects.error().display();
  while (auto row = objects->step()) {
    if (!*row) break;
    out += column_text(objects->raw(), 0);
    // sqlite_master keeps each statement without its closing semicolon.
    out += ";\n\n";
  }
  return out;
}

}  // namespace mor::testing
