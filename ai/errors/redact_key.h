// Keeping keys out of every message shown to the user. In this order:
//   1. every occurrence of the request's key (when given and not empty)
//      becomes "[key]";
//   2. every key-like token becomes "[key]": a run that begins at the secret
//      key prefix "sk-" and goes on over ASCII letters, digits, '*', '-', '.'
//      and '_' (so a masked key and a full stop after it go together);
//   3. characters U+0000..U+001F and U+007F..U+009F become spaces, and the
//      text is cut to its first 500 characters.
// A replacement never makes a new match, so each step is one pass and a long
// message of key-like tokens costs linear time. Bytes that are not UTF-8
// come out as U+FFFD.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace mor::ai {

// The fixed prefix with which one provider begins its secret API keys.
inline constexpr std::string_view kSecretKeyPrefix = "sk-";
inline constexpr std::string_view kKeyMark = "[key]";
inline constexpr size_t kLongestErrorMessage = 500;

// `key` empty: no key was sent.
std::string redact_key(std::string_view message, std::string_view key);

}  // namespace mor::ai
