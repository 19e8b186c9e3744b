// What may end a wait for a reply before the reply does: a deadline, a
// cancel channel and a silence limit, each optional. Each time a wait wakes
// it looks at them in this order: a cancel reason, then the deadline, then
// anything that arrived, and only then the silence limit, so a reply that
// came just as the silence ran out is still taken. A wait they end takes
// nothing from the reply, so the next wait finds everything that came
// meanwhile.
#pragma once

#include <algorithm>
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
  WaitLimits(std::optional<std::chrono::steady_clock::time_point> deadline, std::optional<CancelReceiver> cancel,
             std::optional<std::chrono::steady_clock::time_point> silence = std::nullopt)
      : deadline(deadline), cancel(std::move(cancel)), silence(silence) {}

  std::optional<std::chrono::steady_clock::time_point> deadline;
  std::optional<CancelReceiver> cancel;
  std::optional<std::chrono::steady_clock::time_point> silence;  // ends the wait only when nothing arrived

  // The first moment at which a limit may end the wait, if any.
  std::optional<std::chrono::steady_clock::time_point> wake() const {
    if (deadline && silence) return std::min(*deadline, *silence);
    return deadline ? deadline : silence;
  }
};

struct WaitEnded {
  enum class Why : uint8_t { Cancelled, Deadline, Silence };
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

// Whether the silence limit has run out; asked only once nothing has arrived.
inline std::optional<WaitEnded> silence_over(const WaitLimits& limits) {
  if (limits.silence && std::chrono::steady_clock::now() >= *limits.silence) return WaitEnded{WaitEnded::Why::Silence};
  return std::nullopt;
}

}  // namespace mor::ai
