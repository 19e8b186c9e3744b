#include "ai/http/utf8_lossy.h"

#include <cstdint>
#include <cstring>

namespace mor::ai {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// One step of the decoder over a lead byte: how many continuation bytes it
// needs and the range the first of them must fall in. 0 needed: not a lead.
struct Lead {
  int needed = 0;
  uint8_t lower = 0x80;
  uint8_t upper = 0xBF;
};

Lead lead_of(uint8_t b) {
  if (b >= 0xC2 && b <= 0xDF) return {1, 0x80, 0xBF};
  if (b == 0xE0) return {2, 0xA0, 0xBF};
  if (b >= 0xE1 && b <= 0xEC) return {2, 0x80, 0xBF};
  if (b == 0xED) return {2, 0x80, 0x9F};
  if (b >= 0xEE && b <= 0xEF) return {2, 0x80, 0xBF};
  if (b == 0xF0) return {3, 0x90, 0xBF};
  if (b >= 0xF1 && b <= 0xF3) return {3, 0x80, 0xBF};
  if (b == 0xF4) return {3, 0x80, 0x8F};
  return {};
}

// The length of the valid sequence at `at`, or 0 with `subpart` set to the
// length of the invalid subpart to replace (at least 1).
size_t valid_sequence(std::string_view s, size_t at, size_t& subpart) {
  const auto* p = reinterpret_cast<const uint8_t*>(s.data());
  Lead lead = lead_of(p[at]);
  subpart = 1;
  if (lead.needed == 0) return 0;
  for (int i = 1; i <= lead.needed; ++i) {
    if (at + i >= s.size()) return 0;
    uint8_t b = p[at + i];
    uint8_t lower = i == 1 ? lead.lower : 0x80;
    uint8_t upper = i == 1 ? lead.upper : 0xBF;
    if (b < lower || b > upper) return 0;
    subpart = static_cast<size_t>(i) + 1;
  }
  return static_cast<size_t>(lead.needed) + 1;
}

// The offset of the first byte at or after `at` that is not ASCII.
size_t skip_ascii(std::string_view s, size_t at) {
  while (at + 8 <= s.size()) {
    uint64_t word = 0;
    std::memcpy(&word, s.data() + at, 8);
    if (word & 0x8080808080808080ULL) break;
    at += 8;
  }
  while (at < s.size() && static_cast<uint8_t>(s[at]) < 0x80) ++at;
  return at;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  size_t at = 0;
  for (;;) {
    at = skip_ascii(bytes, at);
    if (at >= bytes.size()) return true;
    size_t subpart = 0;
    size_t length = valid_sequence(bytes, at, subpart);
    if (length == 0) return false;
    at += length;
  }
}

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + 8);
  size_t at = 0;
  for (;;) {
    size_t ascii_end = skip_ascii(bytes, at);
    out.append(bytes.substr(at, ascii_end - at));
    at = ascii_end;
    if (at >= bytes.size()) return out;
    size_t subpart = 0;
    size_t length = valid_sequence(bytes, at, subpart);
    if (length == 0) {
      out += kReplacement;
      at += subpart;
    } else {
      out.append(bytes.substr(at, length));
      at += length;
    }
  }
}

}  // namespace mor::ai
