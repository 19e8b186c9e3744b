/*
 * Parses JSON more strictly than the library does by default, and checks text for valid UTF-8. A
 * flat scan bounds the nesting before the parser runs, and a parser callback then watches for
 * repeated keys. Each kind of refusal comes back as an empty optional.
 */
#include "mcp-server/strict_json.h"

#include <set>
#include <string>
#include <vector>

namespace mor::mcp {
namespace {

using nlohmann::json;

// Brackets inside strings do not count, so "[[" in quotes adds no depth. The 512th open level
// passes and the 513th is refused.
bool nests_too_deep(std::string_view text) {
  int depth = 0;
  bool in_string = false;
  bool escaped = false;
  for (char c : text) {
    if (in_string) {
      // The character after a backslash is skipped, so an escaped quote does not end the string.
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxNesting) return true;
    } else if (c == ']' || c == '}') {
      // Stray closers can take this below zero; the parser refuses such text afterwards.
      --depth;
    }
  }
  return false;
}

}  // namespace

std::optional<json> parse_strict(std::string_view text) {
  if (nests_too_deep(text)) return std::nullopt;
  // One set of keys per open object: {"a":{"a":1}} passes, while {"a":1,"a":2} fails its second
  // insert.
  std::vector<std::set<std::string>> open_objects;
  bool repeated = false;
  auto callback = [&](int, json::parse_event_t event, json& parsed) {
    if (event == json::parse_event_t::object_start) open_objects.emplace_back();
    else if (event == json::parse_event_t::object_end && !open_objects.empty()) open_objects.pop_back();
    else if (event == json::parse_event_t::key && !open_objects.back().insert(parsed.get<std::string>()).second)
      repeated = true;
    return true;
  };
  // The last argument turns exceptions off; bad syntax gives a discarded value instead.
  json value = json::parse(text.begin(), text.end(), callback, false);
  if (value.is_discarded() || repeated) return std::nullopt;
  return value;
}

bool is_utf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    auto c = static_cast<unsigned char>(text[i]);
    size_t extra = 0;
    uint32_t point = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      extra = 1;
      point = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2;
      point = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3;
      point = c & 0x07;
    } else {
      return false;
    }
    if (text.size() - i <= extra) return false;  // cut off inside the character
    for (size_t k = 1; k <= extra; ++k) {
      auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      point = (point << 6) | (next & 0x3F);
    }
    static constexpr uint32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
    // Refuses characters written longer than needed, surrogates and values past Unicode's end. E2
    // 82 AC builds 0x2, 0x82, then 0x20AC, which passes the three-byte minimum of 0x800; C0 80
    // builds 0, below 0x80, and fails.
    if (point < kLeast[extra] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

}  // namespace mor::mcp
