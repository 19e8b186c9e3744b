// A short one-line text field: trimmed of Unicode White_Space, 1 to `limit`
// characters, no control characters (U+0000..U+001F, U+007F..U+009F).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/base/error.h"

namespace mor::ai {

// The trimmed text, or Invalid "a {field word} is 1 to {limit} characters, on one line".
Result<std::string> check_text_field(std::string_view field_word, std::string_view text, size_t limit);

}  // namespace mor::ai
