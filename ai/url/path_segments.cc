/*
 * Builds the path in one pass: code points are encoded into a buffer, and at a separator or the
 * end the buffer becomes a segment or acts as a dot segment. Dot segments are recognised after
 * encoding, in their plain and "%2e" spellings. The result has at least one segment, so even an
 * empty text gives "/".
 */
#include "ai/url/path_segments.h"

#include <vector>

#include "core/base/text.h"

namespace mor::ai {

namespace {

// Node's path set: C0 controls, space, '"', '#', '<', '>', '?', '`', '{', '}'
// and everything above '~'.
bool in_path_set(unsigned char byte) {
  if (byte < 0x20 || byte > 0x7E) return true;
  switch (byte) {
    case ' ':
    case '"':
    case '#':
    case '<':
    case '>':
    case '?':
    case '`':
    case '{':
    case '}': return true;
    default: return false;
  }
}

void append_encoded(std::string& out, char32_t c) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (char ch : utf8_encode(c)) {
    auto byte = static_cast<unsigned char>(ch);
    // '%' is not in the set, so escapes already in the text pass through unchanged and are not
    // encoded twice.
    if (in_path_set(byte)) {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    } else {
      out += ch;
    }
  }
}

// The second argument must already be lower case, as only the segment is folded.
bool equals_folded(std::string_view segment, std::string_view lower) {
  if (segment.size() != lower.size()) return false;
  for (size_t i = 0; i < lower.size(); ++i) {
    char c = segment[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return true;
}

bool is_single_dot(std::string_view segment) { return segment == "." || equals_folded(segment, "%2e"); }

bool is_double_dot(std::string_view segment) {
  return segment == ".." || equals_folded(segment, ".%2e") || equals_folded(segment, "%2e.") ||
         equals_folded(segment, "%2e%2e");
}

}  // namespace

std::string special_url_path(std::u32string_view text) {
  // The slash that starts the path is not a separator.
  if (!text.empty() && (text.front() == '/' || text.front() == '\\')) text.remove_prefix(1);
  std::vector<std::string> segments;
  std::string buffer;
  for (size_t i = 0;; ++i) {
    const bool at_end = i == text.size();
    if (at_end || text[i] == '/' || text[i] == '\\') {
      // A ".." with nothing before it is dropped. At the end of the text a dot segment leaves an
      // empty segment, which keeps the last slash: "/a/b/.." gives "/a/".
      if (is_double_dot(buffer)) {
        if (!segments.empty()) segments.pop_back();
        if (at_end) segments.emplace_back();
      } else if (is_single_dot(buffer)) {
        if (at_end) segments.emplace_back();
      } else {
        segments.push_back(std::move(buffer));
      }
      // The buffer may have been moved from, so it is cleared before it is used again.
      buffer.clear();
      if (at_end) break;
      continue;
    }
    append_encoded(buffer, text[i]);
  }
  std::string out;
  for (const auto& segment : segments) {
    out += '/';
    out += segment;
  }
  return out;
}

}  // namespace mor::ai
