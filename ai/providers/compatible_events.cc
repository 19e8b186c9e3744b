/*
 * Translates the chunks of one chat-completions reply into queued items and keeps the stop for the
 * end. on_event takes a chunk either as an error or as model, choices and usage, in that order.
 * The finish reason waits in the object until end_step, so usage arriving in a later chunk is
 * still queued ahead of the stop. The flags last for the whole reply and are not reset, so each
 * reply needs an object of its own.
 */
#include "ai/providers/compatible_events.h"

#include <optional>

#include "ai/errors/code_tables.h"
#include "ai/errors/error_texts.h"
#include "ai/providers/json_members.h"
#include "ai/providers/usage_counts.h"

namespace mor::ai {

namespace {

// Only a JSON integer above 0 names another choice: an index of 0, a missing
// one, or any other value counts as the first.
bool is_first_choice(const Json& choice) {
  // The unsigned test comes first because the JSON library counts unsigned numbers as integers
  // too; a value above the signed range, read as int64_t, could turn negative and pass for the
  // first choice.
  const Json& index = member(choice, "index");
  if (index.is_number_unsigned()) return index.get<uint64_t>() == 0;
  if (index.is_number_integer()) return index.get<int64_t>() <= 0;
  return true;
}

std::string error_message(const Json& chunk) {
  const Json& error = member(chunk, "error");
  if (auto message = text_copy(error, "message")) return *message;
  if (error.is_string()) return error.get<std::string>();
  if (auto message = text_copy(chunk, "message")) return *message;
  return "an error";
}

class CompatibleEvents final : public ReplyEvents {
 public:
  explicit CompatibleEvents(std::string name) : name_(std::move(name)) {}

  void on_event(std::string_view, const Json& chunk, std::string_view name, ItemQueue& out) override {
    const Json& error = member(chunk, "error");
    if (!error.is_null() || name == "error") {
      out.push(new_ai_error(kind_from_openai_code(error).value_or(AiErrorKind::ProviderError),
                            reported_text(name_, error_message(chunk))));
      // Nothing else in an error chunk is read, so choices or usage beside the error are ignored.
      return;
    }
    if (!model_reported_) {
      auto model = text_copy(chunk, "model");
      // An empty model does not set the flag, so a later chunk can still supply the name.
      if (model && !model->empty()) {
        out.push(Model{std::move(*model)});
        model_reported_ = true;
      }
    }
    const Json& choices = member(chunk, "choices");
    if (choices.is_array())
      for (const Json& choice : choices) take_choice(choice, out);
    const Json& usage = member(chunk, "usage");
    Usage counts{token_count(usage, "prompt_tokens"), token_count(usage, "completion_tokens")};
    if (counts.input_tokens || counts.output_tokens) out.push(counts);
  }

  void on_done_marker(ItemQueue& out) override { end_step(out); }
  void on_body_end(ItemQueue& out) override { end_step(out); }

 private:
  void take_choice(const Json& choice, ItemQueue& out) {
    if (!is_first_choice(choice)) return;
    const Json& delta = member(choice, "delta");
    auto content = text_copy(delta, "content");
    if (content && !content->empty()) out.push(Text{std::move(*content)});
    auto refusal = text_copy(delta, "refusal");
    if (refusal && !refusal->empty()) {
      refusal_seen_ = true;
      out.push(Text{std::move(*refusal)});
    }
    // Assigned only when a text came: a later chunk with a null finish_reason must not wipe out
    // the pending one.
    if (auto reason = text_copy(choice, "finish_reason")) finish_reason_ = std::move(reason);
  }

  void end_step(ItemQueue& out) {
    // Taking the reason out makes the step happen once: after "[DONE]" has queued the stop, the
    // end of the body finds nothing pending.
    std::optional<std::string> pending = std::exchange(finish_reason_, std::nullopt);
    if (!pending) return;
    std::string& reason = *pending;
    // A refusal outranks the reason, so refusal text followed by "stop" ends as "refusal" and not
    // as "end_turn".
    if (refusal_seen_) {
      out.push(Stop{"refusal", true});
    } else if (reason == "length") {
      out.push(Stop{"max_tokens", false});
    } else if (reason == "stop") {
      out.push(Stop{"end_turn", false});
    } else if (reason == "content_filter") {
      out.push(new_ai_error(AiErrorKind::ProviderError, ended_early_text(name_, reason)));
    } else {
      out.push(Stop{std::move(reason), false});
    }
    out.set_done();
  }

  std::string name_;
  std::optional<std::string> finish_reason_;
  bool model_reported_ = false;
  bool refusal_seen_ = false;
};

}  // namespace

std::unique_ptr<ReplyEvents> compatible_reply_events(std::string name) {
  return std::make_unique<CompatibleEvents>(std::move(name));
}

}  // namespace mor::ai
