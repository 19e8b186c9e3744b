/*
 * Walks the text one UTF-8 sequence at a time and uses that check to filter environment values.
 * The lead byte fixes how many continuation bytes follow and gives the first bits of the code
 * point; the rest are shifted in, and the finished number is range-checked.
 */
#include "app/setup/env_text.h"

namespace mor::app {

bool is_valid_utf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    size_t extra = 0;
    char32_t c = 0;
    if (lead < 0x80) {
      ++i;
      continue;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      extra = 1;
      c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      extra = 2;
      c = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      extra = 3;
      c = lead & 0x07;
    } else {
      // Stray continuation bytes, C0 and C1 (which could only start overlong forms) and F5 to FF
      // end here.
      return false;
    }
    // Keeps the loop below inside the text: for E2 80 at the end, two bytes remain and extra is 2,
    // so the sequence is refused before a third byte is read.
    if (text.size() - i <= extra) return false;
    for (size_t k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      // For C3 A9, c starts as 3, and 3 * 64 + 41 gives 233, which is U+00E9.
      c = (c << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not text.
    if ((extra == 2 && c < 0x800) || (extra == 3 && (c < 0x10000 || c > 0x10FFFF))) return false;
    if (c >= 0xD800 && c <= 0xDFFF) return false;
    i += extra + 1;
  }
  return true;
}

std::optional<std::string> usable_env_text(const EnvLookup& env, const char* name) {
  auto value = env(name);
  // The order matters: the optional must hold a value before it is dereferenced.
  if (!value || value->empty() || !is_valid_utf8(*value)) return std::nullopt;
  return value;
}

}  // namespace mor::app
