/*
 * Failures come back in three ways: as gtest failures on the running test, as returned text that
 * is empty on success, or as a marker value such as -1 or "(no row)".
 */
#include "core/testing/fixture_db.h"

#include <gtest/gtest.h>

#include "core/vault/migrations.h"

namespace mor::testing {

sql::Connection open_at_version(const std::filesystem::path& path, int64_t version) {
  auto conn = sql::Connection::open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX);
  EXPECT_TRUE(conn) << conn.error().display();
  EXPECT_TRUE(conn->exec("PRAGMA journal_mode = WAL"));
  auto migrated = migrate_vault_to(*conn, kTestDevice, version);
  EXPECT_TRUE(migrated) << migrated.error().display();
  return std::move(*conn);
}

std::string upgrade_to(sql::Connection& conn, int64_t version) {
  auto migrated = migrate_vault_to(conn, kTestDevice, version);
  return migrated ? "" : migrated.error().display();
}

void must_exec(sql::Connection& conn, std::string_view sql) {
  auto done = conn.exec(sql);
  // ASSERT_TRUE returns from must_exec only, so the calling test goes on to its next line after
  // the failure is recorded.
  ASSERT_TRUE(done) << done.error().display() << "\n" << sql;
}

std::string exec_error(sql::Connection& conn, std::string_view sql) {
  auto done = conn.exec(sql);
  if (done) return "(succeeded)";
  return done.error().text();
}

int64_t query_int(sql::Connection& conn, std::string_view sql) {
  auto v = conn.query_int(sql);
  EXPECT_TRUE(v) << v.error().display();
  // The failure is already recorded above, so -1 only gives the caller a value to go on with.
  return v.value_or(-1);
}

std::string query_text(sql::Connection& conn, std::string_view sql) {
  auto stmt = conn.prepare(sql);
  if (!stmt) return "error: " + stmt.error().display();
  auto row = stmt->step();
  // A step that fails and a query without rows both end here; a row whose first column is NULL
  // gives "NULL" instead.
  if (!row || !*row) return "(no row)";
  auto text = stmt->optional_text(0);
  if (!text) return "error: " + text.error().display();
  return text->value_or("NULL");
}

}  // namespace mor::testing
