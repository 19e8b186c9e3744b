/*
 * Builds AiError values, names their kinds and redacts their messages.
 */
#include "ai/errors/ai_error.h"

#include "ai/errors/redact_key.h"
#include "core/base/words.h"

namespace mor::ai {

namespace {
// In the order of AiErrorKind, one word for each kind; a new kind needs its word at the same
// position.
constexpr std::string_view kKindWords[] = {
    "auth",      "permission",    "rate_limited", "spend_cap", "overloaded", "bad_request",
    "too_large", "context_limit", "empty_reply",  "network",   "redirected", "provider_error",
};
}  // namespace

std::string_view kind_word(AiErrorKind kind) { return enum_word(kKindWords, kind); }

// Starts with no retry wait and connect_failed false; connect_error sets the flag afterwards.
AiError new_ai_error(AiErrorKind kind, std::string text) { return {std::move(text), kind, std::nullopt, false}; }

AiError redact_key_in_message(AiError error, std::string_view key) {
  error.message = redact_key(error.message, key);
  return error;
}

}  // namespace mor::ai
