// Waiting on the async runtime until a moment of the steady clock, or until
// a cancel channel changes, whichever comes first; and waiting for the
// channel's next change alone. No thread is held meanwhile.
#pragma once

#include <asio/awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "ai/cancel/cancel_channel.h"

namespace mor::ai {

enum class WaitResult : uint8_t { Reached, Cancelled };

// Cancelled at once when the channel already holds a reason.
asio::awaitable<WaitResult> wait_until_or_cancel(std::chrono::steady_clock::time_point until,
                                                 std::optional<CancelReceiver> cancel);

// The reason of the channel's next change; "cancelled" for an empty one or
// a sending end that is gone. A channel that already holds one gives it at once.
asio::awaitable<std::string> cancel_watch(CancelReceiver cancel);

}  // namespace mor::ai
