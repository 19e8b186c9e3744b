// A request's own header lines. One of them holds the key, so every line is
// kept in a buffer that is zeroed before it is freed. Each set adds
// Content-Type "application/json"; the User-Agent comes from the client.
//
//   anthropic_headers        x-api-key: {key}, anthropic-version: 2026-10-21
//   bearer_headers           Authorization: Bearer {key}
//   optional_bearer_headers  the Authorization line only when a key is given
//
// A key that cannot be a header value (a control character in it) gives
// auth "the key cannot be sent", and nothing is built.
#pragma once

#include <expected>
#include <optional>
#include <string_view>
#include <vector>

#include "ai/errors/ai_error.h"
#include "ai/keys/secret_text.h"

namespace mor::ai {

inline constexpr std::string_view kAnthropicVersion = "2026-10-21";

class HeaderSet {
 public:
  void add(std::string_view name, std::string_view value);
  size_t size() const { return lines_.size(); }
  // "Name: value" ending in a NUL, for the HTTP library.
  const char* line(size_t i) const { return lines_[i].data(); }
  // The same without the NUL.
  std::string_view text(size_t i) const { return lines_[i].view().substr(0, lines_[i].size() - 1); }

 private:
  std::vector<SecretText> lines_;
};

std::expected<HeaderSet, AiError> anthropic_headers(std::string_view key);
std::expected<HeaderSet, AiError> bearer_headers(std::string_view key);
std::expected<HeaderSet, AiError> optional_bearer_headers(std::optional<std::string_view> key);

}  // namespace mor::ai
