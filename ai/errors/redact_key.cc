#include "ai/errors/redact_key.h"

#include <functional>

#include "core/base/text.h"

namespace mor::ai {

namespace {

std::string without_key(std::string_view message, std::string_view key) {
  if (key.empty()) return std::string(message);
  // Boyer-Moore keeps the search linear for a key of up to a thousand bytes
  // against any message.
  const std::boyer_moore_searcher searcher(key.begin(), key.end());
  std::string out;
  out.reserve(message.size());
  auto from = message.begin();
  for (;;) {
    auto [match, match_end] = searcher(from, message.end());
    out.append(from, match);
    if (match == message.end()) break;
    out += kKeyMark;
    from = match_end;
  }
  return out;
}

bool continues_token(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '*' || c == '-' ||
         c == '.' || c == '_';
}

// A token's run ends at a character that can never begin the prefix, so the
// scan goes on after it without looking back.
std::string without_key_like_tokens(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t from = 0;
  for (;;) {
    size_t at = text.find(kSecretKeyPrefix, from);
    if (at == std::string_view::npos) break;
    out.append(text.substr(from, at - from));
    out += kKeyMark;
    size_t end = at + kSecretKeyPrefix.size();
    while (end < text.size() && continues_token(text[end])) ++end;
    from = end;
  }
  out.append(text.substr(from));
  return out;
}

std::string one_line_cut(std::string_view text) {
  std::string out;
  for (char32_t c : utf8_decode(first_scalars(text, kLongestErrorMessage))) {
    if (is_control(c))
      out += ' ';
    else
      out += utf8_encode(c);
  }
  return out;
}

}  // namespace

std::string redact_key(std::string_view message, std::string_view key) {
  return one_line_cut(without_key_like_tokens(without_key(message, key)));
}

}  // namespace mor::ai
