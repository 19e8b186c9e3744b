/*
 * Grows a reply piece by piece while replacing a key that may arrive split between pieces. append
 * adds the bytes, redacts from scan_from_ on and lets settle count the characters that no later
 * redaction can reach. savable holds back an ending that might still become the key.
 */
#include "ai/conversion/reply_text.h"

#include <algorithm>

#include "ai/errors/redact_key.h"

namespace mor::ai {
namespace {

// Replaces every match at or after `from`; gives where the next scan may begin.
size_t redact_from(std::string& text, std::string_view key, size_t from) {
  size_t found = text.find(key, from);
  // With a 24-byte key and 100 bytes without a match the next scan begins at 77: the last 23 bytes
  // may be the start of a key, anything earlier is ruled out.
  if (found == std::string::npos) return std::max(from, text.size() >= key.size() ? text.size() - key.size() + 1 : 0);
  std::string out(text, 0, found);
  size_t pos = found;
  while (found != std::string::npos) {
    out.append(text, pos, found - pos);
    out += kKeyMark;
    pos = found + key.size();
    found = text.find(key, pos);
  }
  // The next scan begins after the last mark, so the mark's own characters cannot join later ones
  // into a match.
  const size_t after_last_mark = out.size();
  out.append(text, pos, std::string::npos);
  text = std::move(out);
  const size_t tail_start = text.size() >= key.size() ? text.size() - key.size() + 1 : 0;
  return std::max(after_last_mark, tail_start);
}

}  // namespace

void redact_key_in_place(std::string& text, std::string_view key) {
  if (!key.empty()) redact_from(text, key, 0);
}

size_t ReplyText::count_chars(std::string_view bytes) {
  // The text is UTF-8: every byte that does not continue a character starts one.
  return static_cast<size_t>(std::ranges::count_if(bytes, [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

bool ReplyText::append(std::string_view piece) {
  if (text_.size() + piece.size() > kLongestReplyBytes) return false;
  text_.append(piece);
  if (!key_.empty()) scan_from_ = redact_from(text_, key_, scan_from_);
  settle();
  return true;
}

void ReplyText::settle() {
  const size_t settled = key_.empty() ? text_.size() : std::min(scan_from_, text_.size());
  if (settled <= stable_) return;
  // A cut inside a character does no harm: only its first byte counts, on whichever side it falls.
  stable_chars_ += count_chars(std::string_view(text_).substr(stable_, settled - stable_));
  stable_ = settled;
}

std::string_view ReplyText::savable() const {
  std::string_view text(text_);
  if (key_.empty()) return text;
  const size_t longest = std::min(key_.size() - 1, text.size() - std::min(text.size(), scan_from_));
  // The longest run is tried first. For the key "aab" and the text "xaa" this leaves "x"; starting
  // from 1 would leave "xa".
  for (size_t k = longest; k > 0; --k) {
    if (text.ends_with(key_.substr(0, k))) return text.substr(0, text.size() - k);
  }
  return text;
}

}  // namespace mor::ai
