/*
 * Trims a field, then counts and screens its decoded characters rather than its bytes, so a limit
 * of 3 admits three two-byte letters.
 */
#include "ai/destinations/text_field.h"

#include <fmt/format.h>

#include <algorithm>

#include "core/base/text.h"

namespace mor::ai {

Result<std::string> check_text_field(std::string_view field_word, std::string_view text, size_t limit) {
  std::string_view trimmed = trim_white_space(text);
  const std::vector<char32_t> chars = utf8_decode(trimmed);
  // Text that was all white space is empty by now and is refused.
  if (chars.empty() || chars.size() > limit || std::ranges::any_of(chars, is_control))
    return fail(CoreError::invalid(fmt::format("a {} is 1 to {} characters, on one line", field_word, limit)));
  return std::string(trimmed);
}

}  // namespace mor::ai
