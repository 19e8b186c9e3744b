/*
 * Brings a vault's schema up to date, either with one script that makes the final tables or by
 * running numbered versions one at a time. migrate_vault reads user_version and the object count
 * to choose between the two. Both paths write the new number inside the transaction that changes
 * the tables, so a failed step leaves number and tables in agreement.
 */
#include "core/vault/migrations.h"

#include <fmt/format.h>

#include <algorithm>
#include <mutex>

#include "core/vault/upgrade_steps.h"

namespace mor {

namespace migration_data {
extern const std::string_view kMigrationTexts[];
extern const std::string_view kFinalSchema[];
}

// Version 1 sits at index 0. The index is not checked, so callers pass a version from 1 to
// kSchemaVersion, as the loop in run_versions_after does.
std::string_view migration_text(int64_t version) { return migration_data::kMigrationTexts[version - 1]; }
std::string_view final_schema_text() { return migration_data::kFinalSchema[0]; }

// Run this outside a transaction: SQLite ignores a change of foreign_keys inside one. These
// settings belong to the connection, not to the file.
Status apply_connection_settings(sql::Connection& conn) {
  MOR_TRY(conn.exec("PRAGMA foreign_keys = ON"));
  MOR_TRY(conn.set_busy_timeout(5000));
  MOR_TRY(conn.exec("PRAGMA synchronous = FULL"));
  MOR_TRY(conn.exec("PRAGMA fullfsync = ON"));
  MOR_TRY(conn.exec("PRAGMA checkpoint_fullfsync = ON"));
  return {};
}

namespace {

std::mutex version_hook_mutex;
std::function<void(int64_t, migration_testing::Point)>& version_hook() {
  static std::function<void(int64_t, migration_testing::Point)> hook;
  return hook;
}

void at_point(int64_t version, migration_testing::Point point) {
  std::function<void(int64_t, migration_testing::Point)> hook;
  {
    std::lock_guard lock(version_hook_mutex);
    // The hook is copied under the lock and called after it is released, so a hook may itself call
    // set_version_hook without deadlock.
    hook = version_hook();
  }
  if (hook) hook(version, point);
}

Status run_version(sql::Connection& conn, std::string_view device_id, int64_t n) {
  MOR_ASSIGN(auto tx, sql::Transaction::begin(conn, "BEGIN DEFERRED"));
  std::optional<NotebookUpgrade> notebooks;
  if (n == 11) {
    // Read before the version's text changes the tables, and in the same transaction, so
    // migrate_notebooks gets the state the step started from.
    MOR_ASSIGN(notebooks, read_notebooks_before_upgrade(conn));
  }
  MOR_TRY(conn.exec(migration_text(n)));
  switch (n) {
    case 2: MOR_TRY(convert_scratchpads(conn, device_id)); break;
    case 11: MOR_TRY(migrate_notebooks(conn, *notebooks)); break;
    case 17: MOR_TRY(remove_status_history(conn)); break;
    case 18: MOR_TRY(allow_fact_kind(conn)); break;
    default: break;
  }
  MOR_TRY(conn.exec(fmt::format("PRAGMA user_version = {}", n)));
  at_point(n, migration_testing::Point::BeforeCommit);
  MOR_TRY(tx.commit());
  at_point(n, migration_testing::Point::AfterCommit);
  return {};
}

Status run_versions_after(sql::Connection& conn, std::string_view device_id, int64_t current, int64_t last_version) {
  // From version 11 to 27 this runs 12, 13 and so on to 27; a vault already at the last version
  // runs nothing.
  for (int64_t n = std::max<int64_t>(current, 0) + 1; n <= last_version && n <= kSchemaVersion; ++n)
    MOR_TRY(run_version(conn, device_id, n));
  return {};
}

}  // namespace

void migration_testing::set_version_hook(std::function<void(int64_t, Point)> hook) {
  std::lock_guard lock(version_hook_mutex);
  version_hook() = std::move(hook);
}

Status migrate_vault_to(sql::Connection& conn, std::string_view device_id, int64_t last_version) {
  MOR_TRY(apply_connection_settings(conn));
  MOR_ASSIGN(int64_t current, conn.query_int("PRAGMA user_version"));
  return run_versions_after(conn, device_id, current, last_version);
}

Status create_final_schema(sql::Connection& conn) {
  MOR_ASSIGN(auto tx, sql::Transaction::begin(conn, "BEGIN IMMEDIATE"));
  MOR_TRY(conn.exec(final_schema_text()));
  MOR_TRY(conn.exec(fmt::format("PRAGMA user_version = {}", kSchemaVersion)));
  return tx.commit();
}

Status migrate_vault(sql::Connection& conn, std::string_view device_id) {
  MOR_TRY(apply_connection_settings(conn));
  MOR_ASSIGN(int64_t current, conn.query_int("PRAGMA user_version"));
  if (current == 0) {
    // Only a database with nothing in it yet is new; anything else keeps the step-by-step path.
    MOR_ASSIGN(int64_t objects, conn.query_int("SELECT COUNT(*) FROM sqlite_master"));
    if (objects == 0) return create_final_schema(conn);
  }
  return run_versions_after(conn, device_id, current, kSchemaVersion);
}

}  // namespace mor
