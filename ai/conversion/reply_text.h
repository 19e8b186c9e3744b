// The text of a streamed reply as it grows: capped in bytes, the key
// replaced by its marker after every piece, and counted in characters. Both
// the scan for the key and the count look again only at the last key
// length − 1 bytes, so a reply of many small pieces costs linear time.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace mor::ai {

inline constexpr size_t kLongestReplyBytes = 4'194'304;

// Every occurrence of `key` in `text` becomes the key marker; an empty key does nothing.
void redact_key_in_place(std::string& text, std::string_view key);

class ReplyText {
 public:
  // The key is kept only as a view: the caller holds it for the attempt and zeroes it after.
  explicit ReplyText(std::string_view key) : key_(key) {}

  // False, keeping nothing of the piece, when the text would pass kLongestReplyBytes.
  bool append(std::string_view piece);

  const std::string& text() const { return text_; }
  size_t chars() const { return stable_chars_ + count_chars(std::string_view(text_).substr(stable_)); }
  // What may be saved now: the text without a trailing run that could be the
  // start of the key, which waits for the next piece or the end.
  std::string_view savable() const;
  bool empty() const { return text_.empty(); }
  // The attempt is over: the key is no longer looked at.
  void forget_key() { key_ = {}; }

 private:
  static size_t count_chars(std::string_view bytes);
  void settle();

  std::string_view key_;
  std::string text_;
  size_t scan_from_ = 0;     // a match of the key can begin no earlier
  size_t stable_ = 0;        // bytes before this never change again
  size_t stable_chars_ = 0;  // characters in them
};

}  // namespace mor::ai
