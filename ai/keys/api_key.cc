#include "ai/keys/api_key.h"

#include <algorithm>

#include "core/base/text.h"

namespace mor::ai {

std::expected<ApiKey, KeyError> check_key_text(SecretText typed) {
  // A local, so that the typed text is zeroed before this returns rather than after the caller's statement.
  const SecretText taken = std::move(typed);
  std::string_view trimmed = trim_white_space(taken.view());
  if (trimmed.empty()) return std::unexpected(KeyError::invalid(kNoKeyEntered));
  if (trimmed.size() > kLongestKey) return std::unexpected(KeyError::invalid(kKeyTooLong));
  if (!std::ranges::all_of(trimmed, [](char c) { return c >= 0x21 && c <= 0x7E; }))
    return std::unexpected(KeyError::invalid(kKeyHasSpaces));
  return ApiKey(SecretText(trimmed));
}

}  // namespace mor::ai
