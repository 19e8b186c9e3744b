// One request of a conversion as the attempts carry it, what they end with,
// and the rules they judge by: whether a stopped reply is complete, and
// whether a failure is tried again and after how long.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ai/destinations/destination.h"
#include "ai/errors/ai_error.h"
#include "ai/gateway/request_settings.h"
#include "core/services/conversion/chunks.h"

namespace mor::ai {

struct PreparedRequest {
  std::string chunk_id;
  ChunkStage stage = ChunkStage::Map;
  Destination destination;
  std::string requested_model;
  std::string system;
  std::string user;
  uint32_t output_tokens = 0;
};

enum class OutcomeKind { Complete, Refused, Cancelled, StreamEnded, TimedOut, Failed, AlreadyEnded };

struct RequestOutcome {
  OutcomeKind kind = OutcomeKind::Failed;
  std::string stop_reason;       // complete: the provider's, redacted; cancelled: the reason word
  std::optional<AiError> error;  // failed
};

// What the request's row records for an outcome; none for already_ended.
struct OutcomeRecord {
  ChunkStatus status = ChunkStatus::Failed;
  std::string stop_reason;
  std::string error;
  bool operator==(const OutcomeRecord&) const = default;
};
std::optional<OutcomeRecord> outcome_record(const RequestOutcome& outcome, std::string_view model,
                                            const RequestSettings& settings);

// Length limits, a full context window, or a reply of white space only; else nothing.
std::optional<AiError> check_stop_reason(std::string_view stop_reason, std::string_view text);

// "nothing arrived for 120 seconds", whatever limit ran out.
AiError silence_error(const RequestSettings& settings);

// The wait before the next attempt, or none when the failure stands: only
// before any text, within max_retries, for rate_limited with a Retry-After
// of at most retry_after_cap, overloaded, or a connection never made, and
// only when the wait ends strictly before the deadline.
std::optional<std::chrono::nanoseconds> retry_wait(const AiError& error, bool text_empty, uint32_t retries_made,
                                                   std::chrono::nanoseconds until_deadline,
                                                   const RequestSettings& settings);

}  // namespace mor::ai
