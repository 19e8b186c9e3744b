/*
 * Translates the events of one OpenAI reply into queued stream items. Each event is handled by its
 * type alone, and types not named here queue nothing. The one thing remembered from event to event
 * is whether a refusal was seen, which decides how the final Stop is worded, so an object must
 * serve a single reply and get its events in order.
 */
#include "ai/providers/openai_events.h"

#include "ai/errors/code_tables.h"
#include "ai/errors/error_texts.h"
#include "ai/providers/json_members.h"
#include "ai/providers/usage_counts.h"

namespace mor::ai {

namespace {

// Missing members are simply left out. One token count is enough for a Usage item, with the other
// left empty.
void queue_model_and_usage(const Json& response, ItemQueue& out) {
  if (auto model = text_copy(response, "model")) out.push(Model{std::move(*model)});
  const Json& usage = member(response, "usage");
  Usage counts{token_count(usage, "input_tokens"), token_count(usage, "output_tokens")};
  if (counts.input_tokens || counts.output_tokens) out.push(counts);
}

AiError error_of(const Json& object) {
  return new_ai_error(kind_from_error_code(object).value_or(AiErrorKind::ProviderError),
                      reported_text("OpenAI", text_copy(object, "message")));
}

class OpenAiEvents final : public ReplyEvents {
 public:
  void on_event(std::string_view type, const Json& data, std::string_view, ItemQueue& out) override {
    const Json& response = member(data, "response");
    if (type == "response.created") {
      queue_model_and_usage(response, out);
    } else if (type == "response.output_text.delta") {
      queue_delta(data, out);
    } else if (type == "response.refusal.delta") {
      refusal_seen_ = true;
      queue_delta(data, out);
    } else if (type == "response.completed") {
      queue_model_and_usage(response, out);
      // After a refusal delta this gives Stop{"refusal", true}, otherwise Stop{"end_turn", false}.
      out.push(Stop{refusal_seen_ ? "refusal" : "end_turn", refusal_seen_});
    } else if (type == "response.incomplete") {
      queue_model_and_usage(response, out);
      auto reason = text_copy(member(response, "incomplete_details"), "reason");
      if (reason == "max_output_tokens") {
        // The cause stays "max_tokens" even after a refusal; the flag alone then carries the
        // refusal.
        out.push(Stop{"max_tokens", refusal_seen_});
      } else {
        out.push(new_ai_error(AiErrorKind::ProviderError, ended_early_text("OpenAI", reason)));
      }
    } else if (type == "response.failed") {
      queue_model_and_usage(response, out);
      out.push(error_of(member(response, "error")));
    } else if (type == "error") {
      const Json& error = member(data, "error");
      // Accepts both shapes, an error nested under "error" and one whose code and message lie in
      // the event itself.
      out.push(error_of(error.is_object() ? error : data));
    }
  }

 private:
  static void queue_delta(const Json& data, ItemQueue& out) {
    auto delta = text_copy(data, "delta");
    if (delta && !delta->empty()) out.push(Text{std::move(*delta)});
  }

  // Set by the first refusal delta and not reset.
  bool refusal_seen_ = false;
};

}  // namespace

std::unique_ptr<ReplyEvents> openai_reply_events() { return std::make_unique<OpenAiEvents>(); }

}  // namespace mor::ai
