// A prepared SQLite statement: binding by 1-based index, stepping, and typed
// column reads that fail as database errors when a column has another type.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/base/error.h"

namespace mor::sql {

// The error of the last failed call on a connection.
CoreError last_error(sqlite3* db, int rc);
// A row that could not be mapped: a wrong column type or an unknown stored word.
CoreError conversion_error(int column, std::string_view what);

struct Null {};
inline constexpr Null null{};

class Statement {
 public:
  Statement() = default;
  Statement(sqlite3* db, sqlite3_stmt* stmt, bool* cache_in_use = nullptr)
      : db_(db), stmt_(stmt), cache_in_use_(cache_in_use) {}
  Statement(Statement&& other) noexcept { *this = std::move(other); }
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  Statement& bind(int index, int64_t value);
  Statement& bind(int index, int value) { return bind(index, static_cast<int64_t>(value)); }
  Statement& bind(int index, double value);
  Statement& bind(int index, std::string_view value);
  Statement& bind(int index, const std::string& value) { return bind(index, std::string_view(value)); }
  Statement& bind(int index, const char* value) { return bind(index, std::string_view(value)); }
  Statement& bind(int index, Null);
  Statement& bind_blob(int index, const void* data, size_t n);
  template <class T>
  Statement& bind(int index, const std::optional<T>& value) {
    return value ? bind(index, *value) : bind(index, null);
  }

  // Steps once: true when a row is ready, false when the statement is done.
  Result<bool> step();
  // Steps to completion, ignoring rows.
  Status run();
  // Resets for another run; bindings are cleared.
  void reset();

  int column_count() const { return sqlite3_column_count(stmt_); }
  int column_type(int col) const { return sqlite3_column_type(stmt_, col); }
  bool is_null(int col) const { return column_type(col) == SQLITE_NULL; }
  std::string column_name(int col) const;

  Result<std::string> text(int col) const;
  // A TEXT column's bytes in place, for a value only compared, looked up or
  // kept by the read, so that it is not copied out for every row. The view is
  // valid until the statement steps, resets or ends, or until the same column
  // is read as another type; reading the row's other columns leaves it alone.
  // Fails unless the column holds text.
  Result<std::string_view> text_view(int col) const;
  // The same for a NOT NULL TEXT column of a STRICT table, whose type SQLite
  // itself holds: two calls instead of four for each of thousands of rows. A
  // column of another type is read as text; a NULL fails.
  Result<std::string_view> strict_text_view(int col) const;
  Result<std::optional<std::string>> optional_text(int col) const;
  Result<int64_t> integer(int col) const;
  Result<std::optional<int64_t>> optional_integer(int col) const;
  Result<bool> flag(int col) const;  // an integer; non-zero is true
  Result<double> real(int col) const;
  // The bytes of a BLOB column, valid until the next step or reset.
  Result<std::span<const unsigned char>> blob(int col) const;
  // Raw access for values of any type (fingerprints, dumps).
  sqlite3_stmt* raw() const { return stmt_; }

  // The first error of a bind call, reported by the next step.
  bool valid() const { return stmt_ != nullptr; }

 private:
  void note_bind(int rc);
  void release();

  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
  bool* cache_in_use_ = nullptr;  // set for a statement lent out by its connection's cache
  int bind_rc_ = SQLITE_OK;
};

}  // namespace mor::sql
