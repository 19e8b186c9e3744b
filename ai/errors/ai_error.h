// AiError: how every request to an AI provider fails, as one value.
//
// `message` is shown to the user; whenever it can hold text that came from a
// server or a key it has passed through redact_key (no key, no control
// characters, at most 500 characters). `kind` is a fixed word that a failed
// command reports as its code. `retry_after` is the wait a server asked for in
// its Retry-After header. `connect_failed` is set only by connect_error: the
// connection was never made, so nothing of the request reached the server.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mor::ai {

// One byte; the order is the kinds' numbers.
enum class AiErrorKind : uint8_t {
  Auth,           // the key was refused, is missing, or cannot be sent
  Permission,     // the key may not do this
  RateLimited,    // too many requests for now
  SpendCap,       // the account's quota or spending limit is used up
  Overloaded,     // the provider is overloaded
  BadRequest,     // the provider refused the request
  TooLarge,       // the request or its reply is too long for the model
  ContextLimit,   // the model's context window filled up while it wrote
  EmptyReply,     // the model sent no text
  Network,        // the connection failed
  Redirected,     // the server answered with a redirect, never followed
  ProviderError,  // anything else the provider or the transport did wrong
};

std::string_view kind_word(AiErrorKind kind);

// A wait of up to 2^64 seconds, to the nanosecond: more than a signed count
// of nanoseconds holds, and a server may ask for that.
struct RetryAfter {
  uint64_t seconds = 0;
  uint32_t nanoseconds = 0;

  bool operator==(const RetryAfter&) const = default;
};

struct AiError {
  std::string message;
  AiErrorKind kind = AiErrorKind::ProviderError;
  std::optional<RetryAfter> retry_after;
  bool connect_failed = false;

  bool operator==(const AiError&) const = default;
};

// The text is taken as it is: callers redact what may hold a key.
AiError new_ai_error(AiErrorKind kind, std::string text);

// The same error with its message redacted (the other fields unchanged).
AiError redact_key_in_message(AiError error, std::string_view key);

}  // namespace mor::ai
