/*
 * Builds the header lines that carry a provider key. The key is checked before any line is made,
 * then each line is put together inside a SecretText, so no plain string here gets a copy of it.
 */
#include "ai/http/header_sets.h"

#include <algorithm>

#include "ai/errors/error_texts.h"

namespace mor::ai {

namespace {

// Field values may hold visible characters, spaces and tabs; a control
// character would end the line or be refused on the way.
bool can_be_header_value(std::string_view text) {
  return std::ranges::none_of(text, [](char c) {
    // Without the cast a signed char would make bytes from 0x80 up negative and so refuse them;
    // UTF-8 text such as 0xC3 0xA9 passes.
    auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && byte != '\t') || byte == 0x7F;
  });
}

std::unexpected<AiError> key_cannot_be_sent() {
  return std::unexpected(new_ai_error(AiErrorKind::Auth, std::string(kKeyCannotBeSent)));
}

HeaderSet with_content_type() {
  HeaderSet set;
  set.add("Content-Type", "application/json");
  return set;
}

void add_bearer(HeaderSet& set, std::string_view key) {
  SecretText value("Bearer ");
  value.append(key);
  set.add("Authorization", value.view());
}

}  // namespace

void HeaderSet::add(std::string_view name, std::string_view value) {
  SecretText line(name);
  line.append(": ");
  line.append(value);
  // The NUL counts towards size(): "x-api-key: abc" is 14 characters and takes 15, and text()
  // takes the last one off again.
  line.append('\0');
  lines_.push_back(std::move(line));
}

std::expected<HeaderSet, AiError> anthropic_headers(std::string_view key) {
  if (!can_be_header_value(key)) return key_cannot_be_sent();
  HeaderSet set;
  set.add("x-api-key", key);
  set.add("anthropic-version", kAnthropicVersion);
  set.add("Content-Type", "application/json");
  return set;
}

std::expected<HeaderSet, AiError> bearer_headers(std::string_view key) {
  if (!can_be_header_value(key)) return key_cannot_be_sent();
  HeaderSet set;
  add_bearer(set, key);
  set.add("Content-Type", "application/json");
  return set;
}

std::expected<HeaderSet, AiError> optional_bearer_headers(std::optional<std::string_view> key) {
  if (!key) return with_content_type();
  return bearer_headers(*key);
}

}  // namespace mor::ai
