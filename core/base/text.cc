/*
 * Walks UTF-8 text one scalar at a time through a single decoder, on which the counting, cutting
 * and trimming here all rest, so they agree on where a character begins. The decoder moves forward
 * at least one byte per call, even on malformed input, which is what ends the loops. Cutting and
 * trimming return views into the caller's text, which must outlive them; character properties and
 * lower-casing come from ICU.
 */
#include "core/base/text.h"

#include <unicode/uchar.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace mor {

namespace {

// Decodes one scalar at `pos`; returns it and advances `pos`. Malformed input yields U+FFFD for one byte.
char32_t decode_one(std::string_view s, size_t& pos) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char b0 = byte(pos);
  if (b0 < 0x80) {
    pos += 1;
    return b0;
  }
  int len = 0;
  char32_t cp = 0;
  // The lead byte gives the length and the top bits. For C3 A9, cp starts as 3 and the loop below
  // makes it (3 << 6) | 0x29 = E9.
  if ((b0 & 0xE0) == 0xC0) { len = 2; cp = b0 & 0x1F; }
  else if ((b0 & 0xF0) == 0xE0) { len = 3; cp = b0 & 0x0F; }
  else if ((b0 & 0xF8) == 0xF0) { len = 4; cp = b0 & 0x07; }
  // A length of 0 means a stray continuation byte or a lead byte of F8 and above; the size test
  // keeps the loop below inside the text.
  if (len == 0 || pos + len > s.size()) {
    pos += 1;
    return 0xFFFD;
  }
  for (int i = 1; i < len; ++i) {
    unsigned char b = byte(pos + i);
    if ((b & 0xC0) != 0x80) {
      // Only the lead byte is given up, so C3 41 yields U+FFFD and then a plain "A".
      pos += 1;
      return 0xFFFD;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  // Refuses longer spellings of small values, such as C0 AF for "/", and surrogates, which UTF-8
  // does not allow.
  bool overlong = (len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000);
  if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    pos += 1;
    return 0xFFFD;
  }
  pos += len;
  return cp;
}

}  // namespace

std::vector<char32_t> utf8_decode(std::string_view text) {
  std::vector<char32_t> out;
  // A scalar takes at least one byte, so the byte count is an upper bound.
  out.reserve(text.size());
  for (size_t pos = 0; pos < text.size();) out.push_back(decode_one(text, pos));
  return out;
}

std::string utf8_encode(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    // U+2026 takes this branch and becomes E2 80 A6.
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
  return out;
}

size_t count_scalars(std::string_view text) {
  size_t n = 0;
  for (size_t pos = 0; pos < text.size(); ++n) decode_one(text, pos);
  return n;
}

std::vector<size_t> scalar_starts(std::string_view text) {
  std::vector<size_t> starts;
  starts.reserve(text.size() + 1);
  for (size_t pos = 0; pos < text.size();) {
    starts.push_back(pos);
    decode_one(text, pos);
  }
  // The closing entry lets scalar i span starts[i] to starts[i + 1]: "aé" gives 0, 1, 3, and an
  // empty text gives just 0.
  starts.push_back(text.size());
  return starts;
}

std::string_view first_scalars(std::string_view text, size_t n) {
  size_t pos = 0;
  for (size_t i = 0; i < n && pos < text.size(); ++i) decode_one(text, pos);
  return text.substr(0, pos);
}

bool is_white_space(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE); }
bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }
bool is_alphanumeric(char32_t c) {
  auto cp = static_cast<UChar32>(c);
  if (u_hasBinaryProperty(cp, UCHAR_ALPHABETIC)) return true;
  int8_t category = u_charType(cp);
  // Digits and signs such as "½" are not Alphabetic, so the number categories are asked for
  // separately.
  return category == U_DECIMAL_DIGIT_NUMBER || category == U_LETTER_NUMBER || category == U_OTHER_NUMBER;
}

std::string_view trim_white_space_start(std::string_view text) {
  size_t pos = 0;
  while (pos < text.size()) {
    size_t next = pos;
    if (!is_white_space(decode_one(text, next))) break;
    pos = next;
  }
  return text.substr(pos);
}

std::string_view trim_white_space_end(std::string_view text) {
  // Walk forward, remembering where the last non-white-space scalar ended.
  size_t end = 0;
  for (size_t pos = 0; pos < text.size();) {
    char32_t c = decode_one(text, pos);
    // Here pos is already past c, so end excludes nothing of it; a text of white space alone
    // leaves end at 0.
    if (!is_white_space(c)) end = pos;
  }
  return text.substr(0, end);
}

std::string_view trim_white_space(std::string_view text) {
  return trim_white_space_end(trim_white_space_start(text));
}

std::string preview_line(std::string_view text, size_t max_chars) {
  size_t start = 0;
  // After a final line feed start equals the size; the last line is then empty and the search
  // ends.
  while (start <= text.size()) {
    size_t nl = text.find('\n', start);
    std::string_view line = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    if (nl != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::string_view trimmed = trim_white_space(line);
    if (!trimmed.empty()) {
      std::string_view cut = first_scalars(trimmed, max_chars);
      std::string out(cut);
      // The ellipsis comes on top of the limit: "hello" with a limit of 3 gives "hel…".
      if (cut.size() < trimmed.size()) out += "\u2026";
      return out;
    }
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return {};
}

std::string unicode_lower(std::string_view text) {
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  // The root locale keeps the result independent of the user's language, as Turkish rules would
  // lower "I" differently. The byte length may change, so offsets do not carry over to the
  // original.
  u.toLower(icu::Locale::getRoot());
  std::string out;
  u.toUTF8String(out);
  return out;
}

}  // namespace mor
