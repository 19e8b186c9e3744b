// CoreError: the one error type of every vault operation and service.
//
// The variants form a closed set in a fixed order; that order indexes the
// display prefixes and the wire codes the pages receive. Db, Io and Json keep
// the underlying library's or system's description whole, never parsed.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <system_error>

namespace mor {

enum class ErrorKind : int {
  NotFound = 0,
  Invalid = 1,
  Conflict = 2,
  AiUnavailable = 3,
  AiNotAllowed = 4,
  Corrupt = 5,
  VaultTooNew = 6,
  Db = 7,
  Io = 8,
  Json = 9,
};

class CoreError {
 public:
  static CoreError not_found(std::string text) { return {ErrorKind::NotFound, std::move(text)}; }
  static CoreError invalid(std::string text) { return {ErrorKind::Invalid, std::move(text)}; }
  static CoreError conflict(std::string text) { return {ErrorKind::Conflict, std::move(text)}; }
  static CoreError ai_unavailable(std::string text) { return {ErrorKind::AiUnavailable, std::move(text)}; }
  static CoreError ai_not_allowed(std::string text) { return {ErrorKind::AiNotAllowed, std::move(text)}; }
  static CoreError corrupt(std::string text) { return {ErrorKind::Corrupt, std::move(text)}; }
  static CoreError vault_too_new(int64_t found, int64_t supported);
  // A database failure: SQLite's (extended) result code and its description.
  static CoreError db(int sqlite_code, std::string description);
  static CoreError io(std::error_code code);
  static CoreError json(std::string description);

  ErrorKind kind() const { return kind_; }
  // The payload text of NotFound..Corrupt; the library's description for Db/Io/Json.
  const std::string& text() const { return text_; }
  int64_t found() const { return found_; }
  int64_t supported() const { return supported_; }
  int sqlite_code() const { return sqlite_code_; }
  std::error_code io_code() const { return io_code_; }
  // Whether the variant wraps an underlying error (Db, Io, Json).
  bool has_cause() const;

  std::string display() const;
  std::string_view code() const;

 private:
  CoreError(ErrorKind kind, std::string text) : kind_(kind), text_(std::move(text)) {}

  ErrorKind kind_;
  std::string text_;
  int64_t found_ = 0;
  int64_t supported_ = 0;
  int sqlite_code_ = 0;
  std::error_code io_code_;
};

template <class T>
using Result = std::expected<T, CoreError>;
using Status = std::expected<void, CoreError>;

inline std::unexpected<CoreError> fail(CoreError error) { return std::unexpected(std::move(error)); }

// The wire code of each variant, in variant order.
std::string_view error_code_word(ErrorKind kind);

}  // namespace mor

// Propagates a failed Result/Status out of the enclosing function.
#define MOR_TRY(expr)                                              \
  do {                                                             \
    if (auto mor_try_result_ = (expr); !mor_try_result_)           \
      return std::unexpected(std::move(mor_try_result_).error());  \
  } while (0)

// Binds the value of a Result to `var`, or returns its error.
#define MOR_CONCAT_INNER(a, b) a##b
#define MOR_CONCAT(a, b) MOR_CONCAT_INNER(a, b)
#define MOR_ASSIGN(var, expr) MOR_ASSIGN_IMPL(MOR_CONCAT(mor_assign_, __LINE__), var, expr)
// `tmp` is a name and `var` a declaration ("auto x"): neither can be parenthesised.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define MOR_ASSIGN_IMPL(tmp, var, expr)                  \
  auto tmp = (expr);                                     \
  if (!tmp) return std::unexpected(std::move(tmp).error()); \
  var = std::move(*tmp)
// NOLINTEND(bugprone-macro-parentheses)
