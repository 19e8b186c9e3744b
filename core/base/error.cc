/*
 * Builds the error variants that carry more than a text, and turns an error into its code word and
 * its display sentence. Both tables are indexed by the numeric value of ErrorKind, so a new
 * variant needs an entry at the same position in each.
 */
#include "core/base/error.h"

#include <fmt/format.h>

namespace mor {

namespace {
constexpr std::string_view kCodes[] = {
    "not_found", "invalid", "conflict", "ai_unavailable", "ai_destination_not_allowed",
    "corrupt",   "vault_too_new", "database", "io", "serialization",
};
// The empty entry belongs to VaultTooNew, whose sentence display() composes by itself.
constexpr std::string_view kPrefixes[] = {
    "not found: ", "invalid input: ", "conflict: ", "AI is not available: ", "not allowed: ",
    "damaged: ",   "",                "database error: ", "io error: ", "serialization error: ",
};
}  // namespace

std::string_view error_code_word(ErrorKind kind) { return kCodes[static_cast<int>(kind)]; }

CoreError CoreError::vault_too_new(int64_t found, int64_t supported) {
  // The text stays empty; the numbers are kept apart so that callers can read them through found()
  // and supported().
  CoreError e(ErrorKind::VaultTooNew, "");
  e.found_ = found;
  e.supported_ = supported;
  return e;
}

CoreError CoreError::db(int sqlite_code, std::string description) {
  CoreError e(ErrorKind::Db, std::move(description));
  e.sqlite_code_ = sqlite_code;
  return e;
}

CoreError CoreError::io(std::error_code code) {
  // The message is taken once, here, and the code is kept beside it for callers that need to test
  // it.
  CoreError e(ErrorKind::Io, code.message());
  e.io_code_ = code;
  return e;
}

CoreError CoreError::json(std::string description) { return {ErrorKind::Json, std::move(description)}; }

bool CoreError::has_cause() const {
  return kind_ == ErrorKind::Db || kind_ == ErrorKind::Io || kind_ == ErrorKind::Json;
}

std::string CoreError::display() const {
  if (kind_ == ErrorKind::VaultTooNew) {
    return fmt::format(
        "this vault was created by a newer version of Moraine (it uses database version {}; this app "
        "understands up to version {}). Update the app to open it. Your data has not been changed.",
        found_, supported_);
  }
  return std::string(kPrefixes[static_cast<int>(kind_)]) + text_;
}

// The view points at a string literal, so it stays valid after the error is gone.
std::string_view CoreError::code() const { return error_code_word(kind_); }

}  // namespace mor
