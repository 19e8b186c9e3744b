/*
 * Looks up one named count in a usage object and gives nullopt when it is absent or does not fit
 * int64_t.
 */
#include "ai/providers/usage_counts.h"

#include <limits>

namespace mor::ai {

std::optional<int64_t> token_count(const Json& usage, const char* member) {
  if (!usage.is_object()) return std::nullopt;
  auto it = usage.find(member);
  if (it == usage.end()) return std::nullopt;
  // Tested first because is_number_integer is also true for unsigned values, and
  // 18446744073709551615 would then come out as -1.
  if (it->is_number_unsigned()) {
    auto value = it->get<uint64_t>();
    if (value > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
    return static_cast<int64_t>(value);
  }
  if (it->is_number_integer()) return it->get<int64_t>();
  return std::nullopt;
}

}  // namespace mor::ai
