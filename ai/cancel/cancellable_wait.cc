/*
 * Turns a change of the channel into the cancelling of a timer, so that a coroutine can sleep
 * until a moment or a cancel. The callback may run on any sending thread, so it posts to a strand
 * instead of touching the timer itself. cancel_watch is the same wait with the furthest possible
 * moment.
 */
#include "ai/cancel/cancellable_wait.h"

#include <asio/bind_executor.hpp>
#include <asio/post.hpp>
#include <asio/redirect_error.hpp>
#include <asio/steady_timer.hpp>
#include <asio/strand.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include <memory>

namespace mor::ai {

asio::awaitable<WaitResult> wait_until_or_cancel(std::chrono::steady_clock::time_point until,
                                                 std::optional<CancelReceiver> cancel) {
  auto strand = asio::make_strand(co_await asio::this_coro::executor);
  auto timer = std::make_shared<asio::steady_timer>(strand, until);
  CancelSubscription subscription;
  if (cancel) {
    // Subscribing comes before the reason is checked; the other way round, a change between the
    // two would wake nobody.
    subscription = cancel->subscribe([timer, strand] { asio::post(strand, [timer] { timer->cancel(); }); });
  }
  // From here to the timer's wait the coroutine runs inside the strand, so a
  // wake-up posted there cannot come between the check and the wait.
  co_await asio::post(asio::bind_executor(strand, asio::use_awaitable));
  if (cancel && cancel->reason()) co_return WaitResult::Cancelled;
  asio::error_code ended;
  co_await timer->async_wait(asio::redirect_error(asio::use_awaitable, ended));
  subscription.reset();
  // The channel decides, not `ended`: a reason set just as the time ran out still gives Cancelled.
  if (cancel && cancel->reason()) co_return WaitResult::Cancelled;
  co_return WaitResult::Reached;
}

asio::awaitable<std::string> cancel_watch(CancelReceiver cancel) {
  co_await wait_until_or_cancel(std::chrono::steady_clock::time_point::max(), cancel);
  std::string reason = cancel.reason().value_or(std::string(kCancelledReason));
  if (reason.empty()) reason = kCancelledReason;
  co_return reason;
}

}  // namespace mor::ai
