/*
 * Turns a provider's reply into either the untouched reply or an AiError. The three public
 * functions differ in the kind function they pass to status_step, which does the shared work: it
 * gathers status, wait and the body's error into an ErrorReply, builds the text, and asks that
 * function for the kind. The kind functions look at nothing but the ErrorReply, so it must be
 * complete before the call.
 */
#include "ai/errors/status_step.h"

#include <fmt/format.h>

#include "ai/errors/code_tables.h"
#include "ai/errors/error_body.h"
#include "ai/errors/error_texts.h"
#include "ai/errors/redact_key.h"
#include "ai/errors/retry_after.h"
#include "core/base/json.h"

namespace mor::ai {

namespace {

struct ErrorReply {
  uint16_t status = 0;
  Json error;  // the body's `error` member, null when there is none
  std::optional<RetryAfter> wait;
};

using StatusTable = AiErrorKind (*)(const ErrorReply&);

bool is_client_error(uint16_t status) { return status >= 400 && status <= 499; }

AiErrorKind compatible_kind(const ErrorReply& reply) {
  auto code = kind_from_openai_code(reply.error);
  switch (reply.status) {
    case 401: return AiErrorKind::Auth;
    case 402: return AiErrorKind::SpendCap;
    case 403: return AiErrorKind::Permission;
    case 413: return AiErrorKind::TooLarge;
    // Only a spend code overrides the status here. A 429 with `context_length_exceeded`, which
    // gives TooLarge at 400, stays RateLimited.
    case 429: return code == AiErrorKind::SpendCap ? AiErrorKind::SpendCap : AiErrorKind::RateLimited;
    case 503: return AiErrorKind::Overloaded;
    default: break;
  }
  // Reached by the 4xx statuses the switch leaves open: a 404 whose code is `insufficient_quota`
  // gives SpendCap, one without a known code BadRequest.
  if (is_client_error(reply.status)) return code.value_or(AiErrorKind::BadRequest);
  // Takes what is left, such as 500, 529 and 204; the code found above has no say here.
  return AiErrorKind::ProviderError;
}

AiErrorKind openai_kind(const ErrorReply& reply) {
  auto code = kind_from_error_code(reply.error);
  switch (reply.status) {
    case 401: return AiErrorKind::Auth;
    case 402: return AiErrorKind::ProviderError;
    case 403: return AiErrorKind::Permission;
    case 413: return AiErrorKind::TooLarge;
    case 429:
      // An empty optional equals neither kind, so `*code` is read only when a code was recognised.
      if (code == AiErrorKind::SpendCap || code == AiErrorKind::Overloaded) return *code;
      return AiErrorKind::RateLimited;
    case 503: return AiErrorKind::Overloaded;
    default: break;
  }
  if (is_client_error(reply.status)) return code.value_or(AiErrorKind::BadRequest);
  return AiErrorKind::ProviderError;
}

bool says_spend_limit(const Json& error) {
  if (!error.is_object()) return false;
  auto details = error.find("details");
  if (details == error.end()) return false;
  const std::string* code = text_member(*details, "error_code");
  return code && *code == "enforced_spend_limit_reached";
}

bool says_prompt_too_long(const Json& error) {
  const std::string* message = text_member(error, "message");
  return message && message->starts_with("prompt is too long");
}

AiErrorKind anthropic_kind(const ErrorReply& reply) {
  switch (reply.status) {
    case 400: return says_prompt_too_long(reply.error) ? AiErrorKind::TooLarge : AiErrorKind::BadRequest;
    case 401: return AiErrorKind::Auth;
    case 402: return AiErrorKind::ProviderError;
    case 403: return AiErrorKind::Permission;
    case 413: return AiErrorKind::TooLarge;
    // `&&` binds tighter than `?:`, so both conditions guard SpendCap. A Retry-After that
    // read_retry_after refuses counts as no wait: `later` together with the spend code still gives
    // SpendCap.
    case 429: return !reply.wait && says_spend_limit(reply.error) ? AiErrorKind::SpendCap : AiErrorKind::RateLimited;
    case 503: return AiErrorKind::ProviderError;
    case 529: return AiErrorKind::Overloaded;
    default: break;
  }
  if (is_client_error(reply.status)) return AiErrorKind::BadRequest;
  return AiErrorKind::ProviderError;
}

Json error_member(std::string_view body) {
  auto parsed = parse_json(body);
  if (!parsed || !parsed->is_object()) return nullptr;
  auto it = parsed->find("error");
  if (it == parsed->end()) return nullptr;
  // Moved out because the parsed document ends with this function; the result owns its data.
  return std::move(*it);
}

// error.message when it is a text, else error itself when it is a text.
const std::string* provider_message(const Json& error) {
  if (const std::string* message = text_member(error, "message")) return message;
  if (error.is_string()) return &error.get_ref<const std::string&>();
  return nullptr;
}

CheckedReply status_step(std::unique_ptr<HttpReply> reply, std::string_view name, std::string_view key,
                         StatusTable table) {
  const uint16_t status = reply->status();
  if (status == 200) return reply;
  if (status >= 300 && status <= 399)
    return std::unexpected(new_ai_error(AiErrorKind::Redirected, std::string(kRedirectNotFollowed)));
  ErrorReply facts{status, nullptr, std::nullopt};
  // Has to be set before `table` runs, because anthropic_kind decides 429 by it.
  if (auto header = reply->header("Retry-After")) facts.wait = read_retry_after(*header);
  facts.error = error_member(read_error_body(*reply));
  std::string text = fmt::format("{} answered {}", name, status);
  // The pointer leads into facts.error, so facts must stay alive and unchanged while the text is
  // copied.
  if (const std::string* message = provider_message(facts.error)) {
    text += ": ";
    text += *message;
  }
  // Redaction covers the joined text, so a key the provider echoes in its message is replaced
  // before the text enters the error.
  AiError error = new_ai_error(table(facts), redact_key(text, key));
  error.retry_after = facts.wait;
  return std::unexpected(std::move(error));
}

}  // namespace

CheckedReply compatible_status(std::unique_ptr<HttpReply> reply, std::string_view name, std::string_view key) {
  return status_step(std::move(reply), name, key, compatible_kind);
}

CheckedReply openai_status(std::unique_ptr<HttpReply> reply, std::string_view name, std::string_view key) {
  return status_step(std::move(reply), name, key, openai_kind);
}

CheckedReply anthropic_status(std::unique_ptr<HttpReply> reply, std::string_view name, std::string_view key) {
  return status_step(std::move(reply), name, key, anthropic_kind);
}

}  // namespace mor::ai
