/*
 * Turns a stream position into text and back. Parsing splits at the first colon, checks the sign
 * and digits by hand, then lets from_chars convert and catch overflow; each failure gives the same
 * error, naming the whole text.
 */
#include "core/services/stream/stream_cursor.h"

#include <charconv>

#include "core/base/outside_text.h"

namespace mor {

Result<StreamPosition> parse_stream_cursor(std::string_view text) {
  auto refuse = [&] { return fail(CoreError::invalid("not a position in a stream: " + named_value(text))); };
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos || colon + 1 == text.size()) return refuse();
  std::string_view number = text.substr(0, colon);
  // One optional sign, then digits only; from_chars takes a "-" itself but no "+".
  if (!number.empty() && number.front() == '+') {
    number.remove_prefix(1);
    // Without this, "+-5" would lose its plus and pass as -5.
    if (!number.empty() && number.front() == '-') return refuse();
  }
  // The sign is left out only for the digit check; number keeps it for from_chars.
  const std::string_view digits = !number.empty() && number.front() == '-' ? number.substr(1) : number;
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return refuse();
  StreamPosition position;
  auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), position.created_at);
  // Digits alone can still be too large: 9223372036854775808 is one past the signed 64-bit range.
  if (ec != std::errc() || end != number.data() + number.size()) return refuse();
  position.id = std::string(text.substr(colon + 1));
  return position;
}

// An empty id gives text such as "5:", which parse_stream_cursor refuses.
std::string stream_cursor(int64_t created_at, std::string_view id) {
  return std::to_string(created_at) + ":" + std::string(id);
}

}  // namespace mor
