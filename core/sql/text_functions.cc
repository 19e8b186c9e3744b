/*
 * Registers has_text, which reads its argument as text and asks whether anything remains once
 * leading white space is trimmed.
 */
#include "core/sql/text_functions.h"

#include <string_view>

#include "core/base/text.h"

namespace mor::sql {

namespace {

void has_text(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
    sqlite3_result_int(ctx, 0);
    return;
  }
  // A number is converted to text first, so has_text(0) gives 1.
  const auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
  std::string_view text(bytes ? bytes : "", static_cast<size_t>(sqlite3_value_bytes(argv[0])));
  sqlite3_result_int(ctx, trim_white_space_start(text).empty() ? 0 : 1);
}

}  // namespace

int register_text_functions(sqlite3* db) {
  // SQLITE_INNOCUOUS lets views and indexes call it even with SQLite's trusted_schema setting off.
  return sqlite3_create_function_v2(db, "has_text", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                    nullptr, has_text, nullptr, nullptr, nullptr);
}

}  // namespace mor::sql
