/*
 * Owns a SQLite handle and the prepared statements kept for it, and runs transactions over them. A
 * statement lent by the cache carries a pointer to its entry's in_use flag; when that Statement
 * ends it resets itself and clears the flag, so the entry can be lent again. BEGIN, COMMIT and
 * ROLLBACK take the same route. Lent statements must end before their connection closes, since
 * closing finalizes everything in the cache.
 */
#include "core/sql/connection.h"

#include <fmt/format.h>

#include "core/sql/text_functions.h"

namespace mor::sql {

Connection::Connection(Connection&& other) noexcept { *this = std::move(other); }

Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    close();
    db_ = other.db_;
    read_indexes_ = other.read_indexes_;
    // Moving the map hands over its nodes, so the in_use pointers held by lent statements stay
    // good.
    cache_ = std::move(other.cache_);
    other.db_ = nullptr;
    other.cache_.clear();
  }
  return *this;
}

Connection::~Connection() { close(); }

void Connection::close() {
  for (auto& [sql, entry] : cache_) sqlite3_finalize(entry.stmt);
  cache_.clear();
  // The v2 close accepts statements from prepare that are still open, and keeps the handle until
  // the last one is finalized.
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
}

Result<Connection> Connection::open(const std::filesystem::path& path, int flags) {
  // ":memory:" names a private in-memory database, not a file.
  std::error_code ec;
  std::filesystem::path absolute = path == ":memory:" ? path : std::filesystem::absolute(path, ec);
  if (ec) return fail(CoreError::io(ec));
  Connection conn;
  int rc = sqlite3_open_v2(absolute.c_str(), &conn.db_, flags, nullptr);
  if (rc != SQLITE_OK) {
    // The message is copied out here because conn closes the handle on return; SQLite usually sets
    // a handle even when opening fails.
    CoreError error = last_error(conn.db_, rc);
    return fail(error);
  }
  sqlite3_extended_result_codes(conn.db_, 1);
  rc = register_text_functions(conn.db_);
  if (rc != SQLITE_OK) return fail(last_error(conn.db_, rc));
  return conn;
}

Status Connection::exec(std::string_view sql) {
  std::string text(sql);
  char* message = nullptr;
  int rc = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &message);
  if (rc == SQLITE_OK) return {};
  std::string description = message ? message : sqlite3_errstr(rc);
  sqlite3_free(message);
  return fail(CoreError::db(sqlite3_extended_errcode(db_), std::move(description)));
}

Result<Statement> Connection::prepare(std::string_view sql) {
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
  if (rc != SQLITE_OK) return fail(last_error(db_, rc));
  // Blank or comment-only text compiles to no statement yet returns SQLITE_OK, so it needs its own
  // error.
  if (!stmt) return fail(CoreError::db(SQLITE_MISUSE, "empty statement"));
  return Statement(db_, stmt);
}

Result<Statement> Connection::cached(std::string_view sql) {
  auto it = cache_.find(sql);
  if (it != cache_.end()) {
    // A statement lent out already belongs to someone else right now; give out a fresh one.
    if (it->second.in_use) return prepare(sql);
    it->second.in_use = true;
    return Statement(db_, it->second.stmt, &it->second.in_use);
  }
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt,
                              nullptr);
  if (rc != SQLITE_OK) return fail(last_error(db_, rc));
  if (!stmt) return fail(CoreError::db(SQLITE_MISUSE, "empty statement"));
  // Stored only after a successful compile, so a failing text leaves no entry behind.
  auto& entry = cache_[std::string(sql)];
  entry.stmt = stmt;
  entry.in_use = true;
  return Statement(db_, stmt, &entry.in_use);
}

Status Connection::set_busy_timeout(int ms) {
  int rc = sqlite3_busy_timeout(db_, ms);
  if (rc != SQLITE_OK) return fail(last_error(db_, rc));
  return {};
}

Result<int64_t> Connection::query_int(std::string_view sql) {
  MOR_ASSIGN(Statement stmt, cached(sql));
  MOR_ASSIGN(bool row, stmt.step());
  if (!row) return fail(CoreError::db(SQLITE_DONE, fmt::format("no row from: {}", sql)));
  return stmt.integer(0);
}

namespace {
// BEGIN, COMMIT and ROLLBACK run on every write and read; kept prepared.
Status run_cached(Connection& conn, std::string_view sql) {
  MOR_ASSIGN(Statement stmt, conn.cached(sql));
  return stmt.run();
}
}  // namespace

Result<Transaction> Transaction::begin(Connection& conn, std::string_view begin_sql) {
  MOR_TRY(run_cached(conn, begin_sql));
  return Transaction(&conn);
}

Status Transaction::commit() {
  // On failure conn_ stays set, so the destructor still rolls back.
  MOR_TRY(run_cached(*conn_, "COMMIT"));
  conn_ = nullptr;
  return {};
}

void Transaction::rollback() {
  if (!conn_) return;
  // SQLite may already have rolled back by itself after some errors, such as a full disk, and
  // ROLLBACK would then fail.
  if (conn_->in_transaction()) (void)run_cached(*conn_, "ROLLBACK");
  conn_ = nullptr;
}

}  // namespace mor::sql
