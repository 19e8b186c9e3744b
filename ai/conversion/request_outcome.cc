/*
 * Turns the end of a request into what its row records, judges whether a stopped reply is
 * complete, and decides whether a failure is tried again. The functions keep no state: limits come
 * from the settings, and the count of retries and the time left from the caller. An error made
 * here reaches the row when an outcome of kind Failed carries it to outcome_record.
 */
#include "ai/conversion/request_outcome.h"

#include <fmt/format.h>

#include "core/base/text.h"

namespace mor::ai {

std::optional<OutcomeRecord> outcome_record(const RequestOutcome& outcome, std::string_view model,
                                            const RequestSettings& settings) {
  switch (outcome.kind) {
    case OutcomeKind::Complete: return OutcomeRecord{ChunkStatus::Complete, outcome.stop_reason, ""};
    case OutcomeKind::Refused:
      return OutcomeRecord{ChunkStatus::Failed, "refusal", fmt::format("{} declined this request", model)};
    case OutcomeKind::Cancelled: return OutcomeRecord{ChunkStatus::Stopped, outcome.stop_reason, ""};
    case OutcomeKind::StreamEnded:
      return OutcomeRecord{ChunkStatus::Failed, "stream_ended", "the reply ended before it was finished"};
    case OutcomeKind::TimedOut:
      return OutcomeRecord{ChunkStatus::Failed, "timed_out",
                           fmt::format("no complete reply within {} seconds", settings.reply_deadline.count())};
    case OutcomeKind::Failed: {
      // A failed outcome that carries no error still gets a kind and a message.
      const AiError error = outcome.error.value_or(new_ai_error(AiErrorKind::ProviderError, "the request failed"));
      return OutcomeRecord{ChunkStatus::Failed, std::string(kind_word(error.kind)), error.message};
    }
    case OutcomeKind::AlreadyEnded: return std::nullopt;
  }
  return std::nullopt;
}

// The stop reason is judged before the text, so a reply of white space that stopped at max_tokens
// reads as too_large and not as empty_reply.
std::optional<AiError> check_stop_reason(std::string_view stop_reason, std::string_view text) {
  if (stop_reason == "length" || stop_reason == "max_tokens" || stop_reason == "max_output_tokens") {
    return new_ai_error(AiErrorKind::TooLarge,
                        "the reply reached its length limit before it was finished. Raise Longest reply in Settings "
                        "(or choose a larger model), then resume");
  }
  if (stop_reason == "model_context_window_exceeded") {
    return new_ai_error(AiErrorKind::ContextLimit,
                        "the model's context window filled up, so this reply is not complete. Choose a model with a "
                        "larger context, or lower What may be sent in Settings, and start again");
  }
  if (trim_white_space(text).empty()) {
    return new_ai_error(AiErrorKind::EmptyReply,
                        "the model sent back no text. Resume to ask again, or choose another model");
  }
  return std::nullopt;
}

AiError silence_error(const RequestSettings& settings) {
  return new_ai_error(AiErrorKind::Network,
                      fmt::format("nothing arrived for {} seconds", settings.idle_timeout.count()));
}

std::optional<std::chrono::nanoseconds> retry_wait(const AiError& error, bool text_empty, uint32_t retries_made,
                                                   std::chrono::nanoseconds until_deadline,
                                                   const RequestSettings& settings) {
  if (!text_empty || retries_made >= settings.max_retries) return std::nullopt;
  const auto cap = std::chrono::duration_cast<std::chrono::nanoseconds>(settings.retry_after_cap);
  std::optional<std::chrono::nanoseconds> asked;
  if (error.retry_after) {
    // A wait beyond the cap is refused before it could overflow a count of nanoseconds.
    const uint64_t cap_seconds = static_cast<uint64_t>(settings.retry_after_cap.count());
    // This turns down a retry for any kind of error, an overload included.
    if (error.retry_after->seconds > cap_seconds) return std::nullopt;
    asked = std::chrono::seconds(error.retry_after->seconds) + std::chrono::nanoseconds(error.retry_after->nanoseconds);
    // Catches the fraction: with a cap of 60 s, 60 s and one nanosecond passes the check on whole
    // seconds and fails here.
    if (*asked > cap) return std::nullopt;
  }
  // A rate limit needs a wait named by the provider; the other two kinds can fall back on the
  // fixed waits.
  const bool retried_kind = (error.kind == AiErrorKind::RateLimited && asked) ||
                            error.kind == AiErrorKind::Overloaded ||
                            (error.kind == AiErrorKind::Network && error.connect_failed);
  if (!retried_kind) return std::nullopt;
  // A wait the provider asked for replaces the fixed one, for an overload too.
  const std::chrono::nanoseconds wait =
      asked.value_or(retries_made == 0 ? std::chrono::nanoseconds(settings.first_retry_wait)
                                       : std::chrono::nanoseconds(settings.second_retry_wait));
  // A wait of exactly the time left is refused as well, since the next attempt would start with
  // none.
  if (wait >= until_deadline) return std::nullopt;
  return wait;
}

}  // namespace mor::ai
