// The providers' error codes, as they appear in the `error` object of an
// error reply or an error event. `error` may be any JSON value; a member that
// is missing or not a text matches nothing.
#pragma once

#include <optional>

#include "ai/errors/ai_error.h"
#include "core/base/json.h"

namespace mor::ai {

// The OpenAI-compatible client's table:
//   code "insufficient_quota" → spend_cap; code "context_length_exceeded" →
//   too_large; type "insufficient_quota" → spend_cap.
std::optional<AiErrorKind> kind_from_openai_code(const Json& error);

// The OpenAI client's table, in order:
//   1. code insufficient_quota, credit_balance_exhausted,
//      billing_hard_limit_reached, project_spend_limit_exceeded,
//      organization_spend_limit_exceeded, organization_usage_limit_exceeded → spend_cap
//   2. type insufficient_quota → spend_cap
//   3. code slow_down, rate_limit_exceeded → rate_limited; server_is_overloaded →
//      overloaded; invalid_api_key → auth; model_not_found, invalid_prompt →
//      bad_request; context_length_exceeded → too_large
std::optional<AiErrorKind> kind_from_error_code(const Json& error);

// The text member `name` of `value` when it is an object holding one.
const std::string* text_member(const Json& value, const char* name);

}  // namespace mor::ai
