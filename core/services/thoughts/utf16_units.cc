/*
 * Converts between UTF-8 text and UTF-16 code units. Both directions go one code point at a time,
 * splitting or joining surrogate pairs.
 */
#include "core/services/thoughts/utf16_units.h"

#include <algorithm>

#include "core/base/text.h"

namespace mor {

namespace {

bool is_high_surrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }

}  // namespace

std::u16string utf16_units(std::string_view text) {
  std::u16string units;
  // UTF-8 never takes fewer bytes than UTF-16 takes units, so this is enough room.
  units.reserve(text.size());
  for (char32_t c : utf8_decode(text)) {
    if (c >= 0x10000) {
      // For example U+1F600 leaves 0xF600, which gives 0xD83D and 0xDE00.
      c -= 0x10000;
      units.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      units.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      units.push_back(static_cast<char16_t>(c));
    }
  }
  return units;
}

std::string text_of_units(std::u16string_view units, int64_t start, int64_t end) {
  const auto n = static_cast<int64_t>(units.size());
  start = std::clamp<int64_t>(start, 0, n);
  // Clamping from start makes a reversed range empty.
  end = std::clamp<int64_t>(end, start, n);
  std::string out;
  for (int64_t i = start; i < end; ++i) {
    char16_t unit = units[static_cast<size_t>(i)];
    char32_t c = unit;
    // A pair cut by the end of the range is not joined; its half becomes U+FFFD.
    if (is_high_surrogate(unit) && i + 1 < end && is_low_surrogate(units[static_cast<size_t>(i + 1)])) {
      c = 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (units[static_cast<size_t>(i + 1)] - 0xDC00);
      ++i;
    } else if (is_high_surrogate(unit) || is_low_surrogate(unit)) {
      c = 0xFFFD;
    }
    out += utf8_encode(c);
  }
  return out;
}

}  // namespace mor
