// Text that comes from outside the program: how an error text names it, and
// what a text the vault stores may hold.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/base/error.h"

namespace mor {

// How many characters of a value an error text repeats.
inline constexpr size_t kNamedValueChars = 100;

// The value as an error text names it: its first kNamedValueChars characters,
// and "…" when it had more, so a reply never grows with its input.
std::string named_value(std::string_view value);
// NotFound "<what> <value>", the value named as above.
CoreError not_found_named(std::string_view what, std::string_view value);

// A text the vault stores holds no control character (U+0000..U+001F,
// U+007F..U+009F) but tab, line feed and carriage return: a NUL would end the
// text early for SQLite's length() and for every C reader. Invalid "<what>
// cannot contain control characters other than line breaks and tabs".
Status check_stored_text(std::string_view text, std::string_view what);
// The same for an optional text; an absent one passes.
Status check_given_text(const std::optional<std::string>& text, std::string_view what);

}  // namespace mor
