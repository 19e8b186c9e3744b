// ApiKey: a key held in memory for one request or one save. Its buffer is
// zeroed over its whole capacity when it goes; the pages never see its text.
#pragma once

#include <expected>
#include <string_view>

#include "ai/keys/key_error.h"
#include "ai/keys/secret_text.h"

namespace mor::ai {

inline constexpr size_t kLongestKey = 1000;  // bytes

class ApiKey {
 public:
  std::string_view text() const { return text_.view(); }

 private:
  friend std::expected<ApiKey, KeyError> check_key_text(SecretText typed);
  explicit ApiKey(SecretText text) : text_(std::move(text)) {}
  SecretText text_;
};

// The typed key, taken over and zeroed in every case: trimmed of Unicode
// White_Space; empty: "no key was entered"; over 1000 bytes: "that is too
// long to be a key"; any byte outside 0x21..0x7E: "a key has no spaces or
// special characters" (all Invalid). Else a key holding the trimmed text.
std::expected<ApiKey, KeyError> check_key_text(SecretText typed);

}  // namespace mor::ai
