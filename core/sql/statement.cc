/*
 * Wraps a prepared statement through binding, stepping and column reads. Bind calls chain and so
 * return no error; the first failure is held in bind_rc_, and step reports it without running the
 * statement. Column reads work on the row the last step left, and the type-checked ones test the
 * stored type before fetching, so that SQLite's silent conversions don't apply. Ending a statement
 * finalizes it or, for one lent by a connection's cache, hands it back.
 */
#include "core/sql/statement.h"

#include <fmt/format.h>

namespace mor::sql {

// Call this right after the failure: a later call on the same handle replaces its message and
// code. rc counts only when db is null.
CoreError last_error(sqlite3* db, int rc) {
  std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  int code = db ? sqlite3_extended_errcode(db) : rc;
  return CoreError::db(code, std::move(message));
}

CoreError conversion_error(int column, std::string_view what) {
  return CoreError::db(SQLITE_MISMATCH, fmt::format("conversion error in column {}: {}", column, what));
}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    release();
    db_ = other.db_;
    stmt_ = other.stmt_;
    cache_in_use_ = other.cache_in_use_;
    bind_rc_ = other.bind_rc_;
    // A null stmt_ is enough to make the moved-from object's release do nothing, so its leftover
    // cache_in_use_ pointer is not written through.
    other.stmt_ = nullptr;
    other.db_ = nullptr;
  }
  return *this;
}

Statement::~Statement() { release(); }

void Statement::release() {
  if (!stmt_) return;
  if (!cache_in_use_) {
    sqlite3_finalize(stmt_);
  } else {
    // A cached statement goes back to its connection clean.
    sqlite3_reset(stmt_);
    // sqlite3_reset keeps the bindings, so without this the next borrower would inherit old
    // values. The flag is cleared last, once the statement is fit to lend.
    sqlite3_clear_bindings(stmt_);
    *cache_in_use_ = false;
  }
  stmt_ = nullptr;
}

void Statement::note_bind(int rc) {
  // A later good bind doesn't hide an earlier bad one: an out-of-range index 9 followed by a valid
  // index 1 still makes step fail.
  if (rc != SQLITE_OK && bind_rc_ == SQLITE_OK) bind_rc_ = rc;
}

Statement& Statement::bind(int index, int64_t value) {
  note_bind(sqlite3_bind_int64(stmt_, index, value));
  return *this;
}
Statement& Statement::bind(int index, double value) {
  note_bind(sqlite3_bind_double(stmt_, index, value));
  return *this;
}
Statement& Statement::bind(int index, std::string_view value) {
  // SQLite reads a null pointer as NULL; an empty view is still the empty text.
  const char* data = value.data() ? value.data() : "";
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's buffer may go before the step.
  note_bind(sqlite3_bind_text64(stmt_, index, data, value.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
  return *this;
}
Statement& Statement::bind(int index, Null) {
  note_bind(sqlite3_bind_null(stmt_, index));
  return *this;
}
Statement& Statement::bind_blob(int index, const void* data, size_t n) {
  note_bind(sqlite3_bind_blob64(stmt_, index, data, n, SQLITE_TRANSIENT));
  return *this;
}

Result<bool> Statement::step() {
  if (bind_rc_ != SQLITE_OK) return fail(last_error(db_, bind_rc_));
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  return fail(last_error(db_, rc));
}

Status Statement::run() {
  for (;;) {
    MOR_ASSIGN(bool row, step());
    if (!row) return {};
  }
}

void Statement::reset() {
  // The result code is ignored because it only repeats the last step's error, which step already
  // returned.
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
  bind_rc_ = SQLITE_OK;
}

std::string Statement::column_name(int col) const {
  const char* name = sqlite3_column_name(stmt_, col);
  return name ? name : "";
}

namespace {
const char* type_name(int type) {
  switch (type) {
    case SQLITE_INTEGER: return "integer";
    case SQLITE_FLOAT: return "real";
    case SQLITE_TEXT: return "text";
    case SQLITE_BLOB: return "blob";
    default: return "null";
  }
}
}  // namespace

Result<std::string> Statement::text(int col) const {
  if (col >= column_count()) return fail(conversion_error(col, "no such column"));
  int type = column_type(col);
  if (type != SQLITE_TEXT)
    return fail(conversion_error(col, fmt::format("{} holds {}, not text", column_name(col), type_name(type))));
  auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
  // The byte count keeps embedded NULs: a 9-byte text with a NUL after its fourth byte comes back
  // as 9 bytes, where a C string would stop at 4.
  return std::string(p, static_cast<size_t>(sqlite3_column_bytes(stmt_, col)));
}

Result<std::string_view> Statement::text_view(int col) const {
  // There is no column-count check here, so the caller must pass a column the query has.
  if (column_type(col) != SQLITE_TEXT) return fail(conversion_error(col, "not text"));
  auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
  return std::string_view(p, static_cast<size_t>(sqlite3_column_bytes(stmt_, col)));
}

Result<std::string_view> Statement::strict_text_view(int col) const {
  // sqlite3_column_text converts other types: an integer 42 comes back as two bytes of text.
  auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
  if (p == nullptr) return fail(conversion_error(col, "not text"));  // a NULL, or out of memory
  return std::string_view(p, static_cast<size_t>(sqlite3_column_bytes(stmt_, col)));
}

Result<std::optional<std::string>> Statement::optional_text(int col) const {
  // A missing column falls through to text and fails there, rather than passing for a NULL.
  if (col < column_count() && is_null(col)) return std::optional<std::string>{};
  MOR_ASSIGN(std::string s, text(col));
  return std::optional<std::string>(std::move(s));
}

Result<int64_t> Statement::integer(int col) const {
  if (col >= column_count()) return fail(conversion_error(col, "no such column"));
  int type = column_type(col);
  if (type != SQLITE_INTEGER)
    return fail(conversion_error(col, fmt::format("{} holds {}, not an integer", column_name(col), type_name(type))));
  return static_cast<int64_t>(sqlite3_column_int64(stmt_, col));
}

Result<std::optional<int64_t>> Statement::optional_integer(int col) const {
  if (col < column_count() && is_null(col)) return std::optional<int64_t>{};
  MOR_ASSIGN(int64_t v, integer(col));
  return std::optional<int64_t>(v);
}

Result<bool> Statement::flag(int col) const {
  MOR_ASSIGN(int64_t v, integer(col));
  return v != 0;
}

Result<double> Statement::real(int col) const {
  if (col >= column_count()) return fail(conversion_error(col, "no such column"));
  int type = column_type(col);
  // An untyped column may hold whole numbers as integers, so a stored 3 is accepted and read as
  // 3.0.
  if (type != SQLITE_FLOAT && type != SQLITE_INTEGER)
    return fail(conversion_error(col, fmt::format("{} holds {}, not a number", column_name(col), type_name(type))));
  return sqlite3_column_double(stmt_, col);
}

Result<std::span<const unsigned char>> Statement::blob(int col) const {
  if (col >= column_count()) return fail(conversion_error(col, "no such column"));
  int type = column_type(col);
  if (type != SQLITE_BLOB)
    return fail(conversion_error(col, fmt::format("{} holds {}, not a blob", column_name(col), type_name(type))));
  auto* p = static_cast<const unsigned char*>(sqlite3_column_blob(stmt_, col));
  size_t n = static_cast<size_t>(sqlite3_column_bytes(stmt_, col));
  if (!p) return std::span<const unsigned char>{};  // an empty blob has no bytes to point at
  return std::span<const unsigned char>(p, n);
}

}  // namespace mor::sql
