// An owned SQLite connection. Statements prepared through `cached` are kept per
// connection, keyed by their text, so a hot statement is prepared once.
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/base/error.h"
#include "core/sql/statement.h"

namespace mor::sql {

class Connection {
 public:
  Connection() = default;
  Connection(Connection&& other) noexcept;
  Connection& operator=(Connection&& other) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection();

  // Opens with sqlite3_open_v2 flags; the path is made absolute first so that
  // it can never be read as a "file:" URI.
  static Result<Connection> open(const std::filesystem::path& path, int flags);

  // Runs a batch of statements (a script with comments is fine).
  Status exec(std::string_view sql);
  Result<Statement> prepare(std::string_view sql);
  Result<Statement> cached(std::string_view sql);

  Status set_busy_timeout(int ms);
  // Reads the single integer of a one-row query ("PRAGMA user_version" and the
  // like) through the statement cache, so its text is a fixed one.
  Result<int64_t> query_int(std::string_view sql);

  int64_t last_insert_rowid() const { return sqlite3_last_insert_rowid(db_); }
  int64_t changes() const { return sqlite3_changes64(db_); }
  bool in_transaction() const { return db_ && !sqlite3_get_autocommit(db_); }
  sqlite3* raw() const { return db_; }
  explicit operator bool() const { return db_ != nullptr; }

  // Whether the vault's read indexes (core/vault/read_indexes.h) are there for
  // this connection's statements to name; changed only under its lock.
  bool has_read_indexes() const { return read_indexes_; }
  void set_read_indexes(bool there) { read_indexes_ = there; }

 private:
  void close();

  sqlite3* db_ = nullptr;
  bool read_indexes_ = false;
  struct CachedEntry {
    sqlite3_stmt* stmt = nullptr;
    bool in_use = false;
  };
  // Looked up by string_view without building a key string on every call.
  struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  // Node-based, so the in_use flags lent to statements keep their addresses.
  std::unordered_map<std::string, CachedEntry, TextHash, std::equal_to<>> cache_;
};

// A transaction that rolls back unless committed: every early return undoes it.
class Transaction {
 public:
  static Result<Transaction> begin(Connection& conn, std::string_view begin_sql = "BEGIN DEFERRED");
  Transaction(Transaction&& other) noexcept : conn_(other.conn_) { other.conn_ = nullptr; }
  Transaction& operator=(Transaction&&) = delete;
  Transaction(const Transaction&) = delete;
  ~Transaction() { rollback(); }

  Status commit();
  void rollback();
  Connection& connection() { return *conn_; }

 private:
  explicit Transaction(Connection* conn) : conn_(conn) {}
  Connection* conn_;
};

}  // namespace mor::sql
