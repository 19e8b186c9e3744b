/*
 * Keeps text from outside in bounds in two ways: long values are shortened before they enter an
 * error message, and control characters are refused by a byte scan that needs no decoding.
 */
#include "core/base/outside_text.h"

#include <fmt/format.h>

#include "core/base/text.h"

namespace mor {

std::string named_value(std::string_view value) {
  std::string_view shown = first_scalars(value, kNamedValueChars);
  // The cut is a prefix, so equal byte sizes mean nothing was dropped and no ellipsis is due.
  if (shown.size() == value.size()) return std::string(value);
  return std::string(shown) + "\u2026";
}

CoreError not_found_named(std::string_view what, std::string_view value) {
  return CoreError::not_found(fmt::format("{} {}", what, named_value(value)));
}

Status check_stored_text(std::string_view text, std::string_view what) {
  for (size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const bool line_break_or_tab = byte == '\t' || byte == '\n' || byte == '\r';
    // U+0080..U+009F are the two bytes C2 80..C2 9F in UTF-8.
    const bool c1 = byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                    static_cast<unsigned char>(text[i + 1]) <= 0x9F;
    // C2 only ever leads a UTF-8 sequence: C2 85 is refused, while C2 A0, a no-break space,
    // passes.
    if ((byte < 0x20 && !line_break_or_tab) || byte == 0x7F || c1)
      return fail(CoreError::invalid(
          fmt::format("{} cannot contain control characters other than line breaks and tabs", what)));
  }
  return {};
}

Status check_given_text(const std::optional<std::string>& text, std::string_view what) {
  return text ? check_stored_text(*text, what) : Status{};
}

}  // namespace mor
