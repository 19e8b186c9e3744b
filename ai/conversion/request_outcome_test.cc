/*
 * Runs tables of inputs through the functions that judge a finished attempt: check_stop_reason
 * decides whether a reply counts as an error, retry_wait whether a failed attempt is tried again
 * and after how long, and outcome_record what words the request's row gets. error_of builds the
 * errors for the last two tables. Limits come from a default RequestSettings, so changed defaults
 * show up here as changed waits and messages.
 */
#include "ai/conversion/request_outcome.h"

#include <gtest/gtest.h>

namespace mor::ai {
namespace {

using std::chrono::nanoseconds;
using std::chrono::seconds;

// A length limit wins over an empty text: max_output_tokens with "" is TooLarge, not EmptyReply. A
// normal stop fails just when the text is blank, and blank includes Unicode space, as the row with
// U+3000 shows.
TEST(CheckStopReason, LengthLimitsAFullWindowAndAnEmptyReplyFail) {
  struct Row {
    const char* reason;
    const char* text;
    std::optional<AiErrorKind> kind;
  };
  const Row rows[] = {
      {"max_tokens", "some text", AiErrorKind::TooLarge},
      {"length", "some text", AiErrorKind::TooLarge},
      {"max_output_tokens", "", AiErrorKind::TooLarge},
      {"model_context_window_exceeded", "some text", AiErrorKind::ContextLimit},
      {"end_turn", " \n\u3000", AiErrorKind::EmptyReply},
      {"end_turn", "Oak.", std::nullopt},
      {"stop", "Oak.", std::nullopt},
  };
  for (const Row& row : rows) {
    const auto error = check_stop_reason(row.reason, row.text);
    // Both sides are optional kinds, so a row that expects success fails if an error comes back,
    // and the other way round.
    EXPECT_EQ(error ? std::optional(error->kind) : std::nullopt, row.kind) << row.reason << " " << row.text;
    if (error) {
      EXPECT_FALSE(error->retry_after);
    }
  }
  EXPECT_EQ(check_stop_reason("length", "x")->message,
            "the reply reached its length limit before it was finished. Raise Longest reply in Settings (or choose "
            "a larger model), then resume");
}

// The fixed message lets the record table tell an error's own words from words made by
// outcome_record.
AiError error_of(AiErrorKind kind, std::optional<uint64_t> retry_after = std::nullopt, bool connect_failed = false) {
  AiError error = new_ai_error(kind, "from the server");
  if (retry_after) error.retry_after = RetryAfter{.seconds = *retry_after, .nanoseconds = 0};
  error.connect_failed = connect_failed;
  return error;
}

TEST(RetryWait, OnlyAFewFailuresBeforeAnyTextAreTriedAgain) {
  const RequestSettings settings;
  // Longer than the longest accepted wait, 60 seconds, so the deadline decides nothing except in
  // the two rows that set their own.
  const nanoseconds plenty = seconds(800);
  struct Row {
    const char* name;
    AiError error;
    bool text_empty;
    uint32_t retries;
    nanoseconds until_deadline;
    std::optional<nanoseconds> wait;
  };
  // An overloaded request waits 2 seconds, then 8, then gives up, and a Retry-After of 5 replaces
  // the 8. Rate limits need a Retry-After of at most 60 seconds. UINT64_MAX seconds would not fit
  // a 64-bit nanosecond count, and that row expects no wait rather than a wrapped one. The wait
  // must end strictly before the deadline: 2 seconds does not fit into 2 seconds, but fits with
  // one nanosecond more.
  const Row rows[] = {
      {"rate limited with Retry-After 1", error_of(AiErrorKind::RateLimited, 1), true, 0, plenty, seconds(1)},
      {"rate limited with Retry-After 60", error_of(AiErrorKind::RateLimited, 60), true, 0, plenty, seconds(60)},
      {"rate limited with Retry-After 61", error_of(AiErrorKind::RateLimited, 61), true, 0, plenty, std::nullopt},
      {"rate limited without Retry-After", error_of(AiErrorKind::RateLimited), true, 0, plenty, std::nullopt},
      {"an endless Retry-After", error_of(AiErrorKind::RateLimited, UINT64_MAX), true, 0, plenty, std::nullopt},
      {"overloaded, first", error_of(AiErrorKind::Overloaded), true, 0, plenty, seconds(2)},
      {"overloaded, second", error_of(AiErrorKind::Overloaded), true, 1, plenty, seconds(8)},
      {"overloaded, third", error_of(AiErrorKind::Overloaded), true, 2, plenty, std::nullopt},
      {"overloaded after text", error_of(AiErrorKind::Overloaded), false, 0, plenty, std::nullopt},
      {"overloaded, asking its own wait", error_of(AiErrorKind::Overloaded, 5), true, 1, plenty, seconds(5)},
      {"no connection made", error_of(AiErrorKind::Network, std::nullopt, true), true, 0, plenty, seconds(2)},
      {"a network error once connected", error_of(AiErrorKind::Network), true, 0, plenty, std::nullopt},
      {"bad request", error_of(AiErrorKind::BadRequest), true, 0, plenty, std::nullopt},
      {"the wait would reach the deadline", error_of(AiErrorKind::Overloaded), true, 0, seconds(2), std::nullopt},
      {"the wait ends just before it", error_of(AiErrorKind::Overloaded), true, 0, seconds(2) + nanoseconds(1),
       seconds(2)},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(retry_wait(row.error, row.text_empty, row.retries, row.until_deadline, settings), row.wait) << row.name;
  }
}

TEST(OutcomeRecord, EachOutcomeRecordsItsWords) {
  const RequestSettings settings;
  struct Row {
    RequestOutcome outcome;
    std::optional<OutcomeRecord> record;
  };
  // Complete and Cancelled pass their own reason through, Failed takes both words from its error,
  // and the others get fixed words although their reason is empty. AlreadyEnded gives no record,
  // which tells the caller to write nothing.
  const Row rows[] = {
      {{OutcomeKind::Complete, "end_turn", std::nullopt}, OutcomeRecord{ChunkStatus::Complete, "end_turn", ""}},
      {{OutcomeKind::Refused, "", std::nullopt},
       OutcomeRecord{ChunkStatus::Failed, "refusal", "model-a declined this request"}},
      {{OutcomeKind::Cancelled, "key_removed", std::nullopt}, OutcomeRecord{ChunkStatus::Stopped, "key_removed", ""}},
      {{OutcomeKind::StreamEnded, "", std::nullopt},
       OutcomeRecord{ChunkStatus::Failed, "stream_ended", "the reply ended before it was finished"}},
      {{OutcomeKind::TimedOut, "", std::nullopt},
       OutcomeRecord{ChunkStatus::Failed, "timed_out", "no complete reply within 900 seconds"}},
      {{OutcomeKind::Failed, "", error_of(AiErrorKind::Overloaded)},
       OutcomeRecord{ChunkStatus::Failed, "overloaded", "from the server"}},
      {{OutcomeKind::AlreadyEnded, "", std::nullopt}, std::nullopt},
  };
  for (const Row& row : rows) EXPECT_EQ(outcome_record(row.outcome, "model-a", settings), row.record);
  EXPECT_EQ(silence_error(settings).message, "nothing arrived for 120 seconds");
  EXPECT_EQ(silence_error(settings).kind, AiErrorKind::Network);
  // With connect_failed set, the same kind of error would be retried after 2 seconds.
  EXPECT_FALSE(silence_error(settings).connect_failed);
}

}  // namespace
}  // namespace mor::ai
