/*
 * Translates the events of one Anthropic reply into items on the caller's queue. on_event chooses
 * a branch by the event's type, and the helpers above it pick out members that may be missing or
 * of the wrong type; an event type without a branch queues nothing. The stop reason is the only
 * state: message_delta stores it and message_stop hands it on, so an object belongs to a single
 * reply.
 */
#include "ai/providers/anthropic_events.h"

#include <limits>
#include <optional>
#include <string>

#include "ai/errors/error_texts.h"
#include "ai/providers/json_members.h"
#include "ai/providers/usage_counts.h"

namespace mor::ai {

namespace {

// The sum saturates: a count past the 64-bit range is a server's nonsense, not a reason to wrap around.
int64_t add_saturating(int64_t a, int64_t b) {
  int64_t sum = 0;
  // The builtin reports overflow, which is undefined in a plain signed addition. Two numbers
  // overflow only when their signs agree, so the sign of b alone tells which limit was passed.
  if (__builtin_add_overflow(a, b, &sum))
    return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
  return sum;
}

void queue_usage(const Json& usage, bool with_output, ItemQueue& out) {
  Usage counts;
  // Without input_tokens the cache counts are not looked at and the input stays unset, not 0. With
  // 10, 200 and 3000 the total is 3210.
  if (auto input = token_count(usage, "input_tokens")) {
    int64_t total = *input;
    total = add_saturating(total, token_count(usage, "cache_creation_input_tokens").value_or(0));
    total = add_saturating(total, token_count(usage, "cache_read_input_tokens").value_or(0));
    counts.input_tokens = total;
  }
  if (with_output) counts.output_tokens = token_count(usage, "output_tokens");
  if (counts.input_tokens || counts.output_tokens) out.push(counts);
}

AiErrorKind error_kind(const Json& error) {
  // The spend limit is tested before the type, so an error that carries both this code and
  // "rate_limit_error" is reported as SpendCap.
  const std::string* spend = text_member(member(error, "details"), "error_code");
  if (spend && *spend == "enforced_spend_limit_reached") return AiErrorKind::SpendCap;
  const std::string* type = text_member(error, "type");
  if (!type) return AiErrorKind::ProviderError;
  if (*type == "overloaded_error") return AiErrorKind::Overloaded;
  if (*type == "rate_limit_error") return AiErrorKind::RateLimited;
  if (*type == "permission_error") return AiErrorKind::Permission;
  if (*type == "request_too_large") return AiErrorKind::TooLarge;
  if (*type == "authentication_error") return AiErrorKind::Auth;
  if (*type == "invalid_request_error") return AiErrorKind::BadRequest;
  return AiErrorKind::ProviderError;
}

void queue_text(const Json& holder, const char* wanted_type, ItemQueue& out) {
  const std::string* type = text_member(holder, "type");
  const std::string* text = text_member(holder, "text");
  if (type && *type == wanted_type && text && !text->empty()) out.push(Text{*text});
}

class AnthropicEvents final : public ReplyEvents {
 public:
  void on_event(std::string_view type, const Json& data, std::string_view, ItemQueue& out) override {
    if (type == "message_start") {
      const Json& message = member(data, "message");
      if (const std::string* model = text_member(message, "model")) out.push(Model{*model});
      queue_usage(member(message, "usage"), false, out);
    } else if (type == "content_block_start") {
      queue_text(member(data, "content_block"), "text", out);
    } else if (type == "content_block_delta") {
      queue_text(member(data, "delta"), "text_delta", out);
    } else if (type == "message_delta") {
      // A delta without a text reason leaves the one stored earlier in place.
      if (const std::string* reason = text_member(member(data, "delta"), "stop_reason")) stop_reason_ = *reason;
      queue_usage(member(data, "usage"), true, out);
    } else if (type == "message_stop") {
      // Has to be worked out before the next line moves the string away.
      const bool refused = stop_reason_ == "refusal";
      out.push(Stop{std::move(stop_reason_), refused});
    } else if (type == "error") {
      const Json& error = member(data, "error");
      out.push(new_ai_error(error_kind(error), reported_text("Anthropic", text_copy(error, "message"))));
    }
  }

 private:
  std::string stop_reason_;  // the pending stop reason
};

}  // namespace

std::unique_ptr<ReplyEvents> anthropic_reply_events() { return std::make_unique<AnthropicEvents>(); }

}  // namespace mor::ai
