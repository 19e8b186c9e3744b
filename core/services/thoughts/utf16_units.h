// Highlight offsets count UTF-16 code units of a thought's stored text, the
// way a page's script indexes the same string; these helpers convert between
// that view and the UTF-8 the vault stores.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace mor {

// The text's UTF-16 code units; a character above U+FFFF gives two, an
// invalid UTF-8 byte one (U+FFFD).
std::u16string utf16_units(std::string_view text);

// The UTF-8 text of units[start, end), the range clamped to the units; a
// lone surrogate becomes U+FFFD.
std::string text_of_units(std::u16string_view units, int64_t start, int64_t end);

inline bool is_low_surrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace mor
