// What may end a wait for a reply before the reply does: a deadline and a
// cancel channel, either optional. Each time a wait wakes it looks at them in
// this order, before anything that arrived: a cancel reason, then the
// deadline. A wait they end takes nothing from the reply, so the next wait
// finds everything that came meanwhile.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "ai/cancel/cancel_channel.h"

namespace mor::ai {

// Not an aggregate on purpose: GCC 12 destroys an aggregate temporary made
// inside a co_await expression twice, and `co_await next({...})` is the
// natural way to write a wait.
struct WaitLimits {
  WaitLimits() = default;
  WaitLimits(std::optional<std::chrono::steady_clock::time_point> deadline, std::optional<CancelReceiver> cancel)
      : deadline(deadline), cancel(std::move(cancel)) {}

  std::optional<std::chrono::steady_clock::time_point> deadline;
  std::optional<CancelReceiver> cancel;
};

struct WaitEnded {
  enum class Why : uint8_t { Cancelled, Deadline };
  Why why = Why::Cancelled;
  bool operator==(const WaitEnded&) const = default;
};

// What already ends a wait under these limits, if anything.
inline std::optional<WaitEnded> wait_over(const WaitLimits& limits) {
  if (limits.cancel && limits.cancel->reason()) return WaitEnded{WaitEnded::Why::Cancelled};
  if (limits.deadline && std::chrono::steady_clock::now() >= *limits.deadline)
    return WaitEnded{WaitEnded::Why::Deadline};
  return std::nullopt;
}

}  // namespace mor::ai
