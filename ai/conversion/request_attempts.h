// Carrying one recorded request of a conversion to its outcome: send it,
// read the streamed reply under the time and size limits, save the text as
// it grows, obey the cancel channel, retry what may be retried, and report
// text and retries.
//
// Each attempt, in order: a cancel reason; the run's stop check; the key,
// loaded for this attempt alone and zeroed when it ends; `send`, waited on
// for a cancel, the deadline, its end, then the first-reply limit (the idle
// limit for a remote endpoint, the deadline's length for one on this
// computer or the local network). Then the stream, each wake-up looking in
// this order: a cancel, the deadline, the save timer (armed only while the
// text grew since the last save), the next item, the idle timer.
//
// The deadline is fixed once, before the first attempt; retries keep it,
// the request row and its attempt number.
#pragma once

#include <asio/awaitable.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "ai/cancel/cancel_channel.h"
#include "ai/conversion/request_outcome.h"
#include "ai/conversion/run_clock.h"
#include "ai/conversion/run_progress.h"
#include "ai/keys/key_store.h"
#include "ai/providers/provider.h"
#include "core/base/error.h"

namespace mor::ai {

inline constexpr size_t kLongestModelName = 200;  // characters

// What came back, kept across the attempts of one request.
struct ReplyState {
  std::string text;  // the key replaced by its marker
  std::optional<std::string> model;
  std::optional<int64_t> input_tokens;
  std::optional<int64_t> output_tokens;
};

struct AttemptsResult {
  RequestOutcome outcome;
  ReplyState reply;
};

// The streamed text so far and the reported model, in a write of its own;
// false when the row no longer streams.
using SaveReply = std::function<Result<bool>(std::string_view text, std::optional<std::string_view> model)>;
// The reason the conversion may not go on, if any (run_stop_reason).
using StopCheck = std::function<std::optional<std::string>()>;

struct AttemptServices {
  KeyStore* key_store = nullptr;
  const RequestSettings* settings = nullptr;
  const RunClock* clock = nullptr;
  const Provider* provider = nullptr;
  std::optional<CancelReceiver> cancel;
  StopCheck stop_check;
  SaveReply save;
  RunReports* reports = nullptr;
};

asio::awaitable<AttemptsResult> run_request_attempts(const PreparedRequest& request, const AttemptServices& services);

}  // namespace mor::ai
