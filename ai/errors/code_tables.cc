/*
 * Turns the code and type texts of a provider's error object into an AiErrorKind. Both public
 * lookups read members through text_member, search a table by exact match, and treat the type
 * "insufficient_quota" as a spend cap. They differ in when the type is allowed to decide.
 */
#include "ai/errors/code_tables.h"

#include <string_view>
#include <utility>

namespace mor::ai {

namespace {

using CodeRow = std::pair<std::string_view, AiErrorKind>;

constexpr CodeRow kCompatibleCodes[] = {
    {"insufficient_quota", AiErrorKind::SpendCap},
    {"context_length_exceeded", AiErrorKind::TooLarge},
};

constexpr CodeRow kOpenAiCodes[] = {
    {"insufficient_quota", AiErrorKind::SpendCap},
    {"credit_balance_exhausted", AiErrorKind::SpendCap},
    {"billing_hard_limit_reached", AiErrorKind::SpendCap},
    {"project_spend_limit_exceeded", AiErrorKind::SpendCap},
    {"organization_spend_limit_exceeded", AiErrorKind::SpendCap},
    {"organization_usage_limit_exceeded", AiErrorKind::SpendCap},
    {"slow_down", AiErrorKind::RateLimited},
    {"rate_limit_exceeded", AiErrorKind::RateLimited},
    {"server_is_overloaded", AiErrorKind::Overloaded},
    {"invalid_api_key", AiErrorKind::Auth},
    {"model_not_found", AiErrorKind::BadRequest},
    {"invalid_prompt", AiErrorKind::BadRequest},
    {"context_length_exceeded", AiErrorKind::TooLarge},
};

// A null code, from a member that is absent or not a text, gives no kind, just like a word not in
// the table.
template <size_t N>
std::optional<AiErrorKind> look_up(const CodeRow (&rows)[N], const std::string* code) {
  if (!code) return std::nullopt;
  for (const auto& [word, kind] : rows)
    if (*code == word) return kind;
  return std::nullopt;
}

bool is_insufficient_quota_type(const Json& error) {
  const std::string* type = text_member(error, "type");
  return type && *type == "insufficient_quota";
}

}  // namespace

// The pointer leads into `value` itself, so it must not be used after that JSON is changed or
// destroyed.
const std::string* text_member(const Json& value, const char* name) {
  if (!value.is_object()) return nullptr;
  auto it = value.find(name);
  if (it == value.end() || !it->is_string()) return nullptr;
  return &it->get_ref<const std::string&>();
}

std::optional<AiErrorKind> kind_from_openai_code(const Json& error) {
  // Any code in the table beats the type here: "context_length_exceeded" with the type
  // "insufficient_quota" gives TooLarge, where kind_from_error_code gives SpendCap.
  if (auto kind = look_up(kCompatibleCodes, text_member(error, "code"))) return kind;
  if (is_insufficient_quota_type(error)) return AiErrorKind::SpendCap;
  return std::nullopt;
}

// The spend codes come before the type, and the type before the other codes;
// no code is in two groups, so one lookup with the type checked in between
// gives the same result.
std::optional<AiErrorKind> kind_from_error_code(const Json& error) {
  auto kind = look_up(kOpenAiCodes, text_member(error, "code"));
  if (kind == AiErrorKind::SpendCap) return kind;
  // Overrides a code that was found but is not a spend code: "rate_limit_exceeded" with this type
  // becomes SpendCap, not RateLimited.
  if (is_insufficient_quota_type(error)) return AiErrorKind::SpendCap;
  return kind;
}

}  // namespace mor::ai
