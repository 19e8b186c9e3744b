/*
 * Plays a script of answers. Each send records its request, takes the next answer, waits out its
 * delay, then gives an error or a stream whose source times its own items. Both waits go through
 * wait_for, which puts the limits against the script's clock. Sources use the provider's mutex and
 * its clock by reference, so the provider and the clock must outlive the streams.
 */
#include "ai/testing/scripted_provider.h"

#include <algorithm>

#include "ai/cancel/cancellable_wait.h"

namespace mor::ai::testing {

namespace {

// Waits for `due` of the clock under the limits; the limit that ended it, if
// any. A cancel or a deadline already there ends it before `due`; the
// silence ends it only when `due` has not come by then.
asio::awaitable<std::optional<WaitEnded>> wait_for(const RunClock& clock, std::optional<RunClock::time_point> due,
                                                   const WaitLimits& limits) {
  if (auto over = wait_over(limits)) co_return over;
  for (;;) {
    if (due && clock.now() >= *due) co_return std::nullopt;
    if (auto over = silence_over(limits)) co_return over;
    // Sleeps until the nearest of the due time, the deadline and the silence limit, all as steady
    // moments, then looks again. With none of them, only a cancel wakes it.
    auto until = std::chrono::steady_clock::time_point::max();
    if (due) until = clock.wake_at(*due);
    const bool deadline_first = limits.deadline && *limits.deadline < until;
    if (deadline_first) until = *limits.deadline;
    if (limits.silence) until = std::min(until, *limits.silence);
    if (co_await wait_until_or_cancel(until, limits.cancel) == WaitResult::Cancelled)
      co_return WaitEnded{WaitEnded::Why::Cancelled};
    // Checked before the loop turns, since the top looks at `due` first and an item that came due
    // meanwhile would win over the earlier deadline.
    if (deadline_first && std::chrono::steady_clock::now() >= *limits.deadline)
      co_return WaitEnded{WaitEnded::Why::Deadline};
  }
}

class ScriptedSource final : public ReplySource {
 public:
  ScriptedSource(const RunClock& clock, std::vector<ScriptedItem> items, std::mutex& mutex,
                 std::shared_ptr<std::vector<RunClock::time_point>> dropped)
      : clock_(clock), items_(std::move(items)), mutex_(mutex), dropped_(std::move(dropped)) {
    // Due times form a chain from the making of the stream, not from the calls of next: items
    // after 100 ms and 50 ms are due at 100 and 150 ms, however late the reader asks.
    due_ = clock_.now() + (items_.empty() ? std::chrono::nanoseconds(0) : items_[0].after);
  }
  ~ScriptedSource() override {
    std::lock_guard lock(mutex_);
    dropped_->push_back(clock_.now());
  }
  ScriptedSource(const ScriptedSource&) = delete;
  ScriptedSource& operator=(const ScriptedSource&) = delete;

  asio::awaitable<NextItem> next(WaitLimits limits) override {
    if (next_ >= items_.size()) {
      // Without a due time only the limits end this wait, so a script with no ReplyEnd falls
      // silent after its last item.
      if (auto over = co_await wait_for(clock_, std::nullopt, limits)) co_return *over;
      co_return ReplyEnd{};
    }
    const ScriptedItem& item = items_[next_];
    const bool silent = std::holds_alternative<Silence>(item.item);
    if (auto over = co_await wait_for(clock_, silent ? std::nullopt : std::optional(due_), limits)) co_return *over;
    // Moves on only after a completed wait; one ended by its limits leaves the item and its due
    // time for the next call.
    ++next_;
    if (next_ < items_.size()) due_ += items_[next_].after;
    co_return std::visit(
        [](const auto& value) -> NextItem {
          // Silence is no NextItem, so the visitor needs some value for it; a silent wait comes
          // back only through its limits, above.
          if constexpr (std::is_same_v<std::decay_t<decltype(value)>, Silence>) return ReplyEnd{};
          else return value;
        },
        item.item);
  }

 private:
  const RunClock& clock_;
  std::vector<ScriptedItem> items_;
  size_t next_ = 0;
  RunClock::time_point due_;
  std::mutex& mutex_;
  std::shared_ptr<std::vector<RunClock::time_point>> dropped_;
};

}  // namespace

asio::awaitable<SendOutcome> ScriptedProvider::send(const ProviderRequest& request, const ApiKey* key,
                                                    uint32_t max_output_tokens, WaitLimits limits) const {
  ScriptedAnswer answer;
  {
    // The lock ends before the first co_await, as a suspended coroutine must not hold a mutex. The
    // answer is taken before the wait, so a send ended by its limits has still used it up.
    std::lock_guard lock(mutex_);
    sent_.push_back(SentRequest{request, key ? std::optional<std::string>(key->text()) : std::nullopt,
                                max_output_tokens, clock_.now()});
    if (next_ < answers_.size()) answer = std::move(answers_[next_++]);  // each is given once
    else answer.error = new_ai_error(AiErrorKind::ProviderError, "the script has no more replies");
  }
  const auto due = clock_.now() + answer.after;
  if (auto over = co_await wait_for(clock_, answer.silent_send ? std::nullopt : std::optional(due), limits))
    co_return *over;
  if (answer.error) co_return *answer.error;
  co_return ReplyStream(std::make_unique<ScriptedSource>(clock_, std::move(answer.items), mutex_, dropped_),
                        request.destination);
}

asio::awaitable<ModelsOutcome> ScriptedProvider::list_models(const Destination&, const ApiKey*, WaitLimits) const {
  co_return new_ai_error(AiErrorKind::ProviderError, "the scripted provider lists no models");
}

std::vector<SentRequest> ScriptedProvider::sent() const {
  std::lock_guard lock(mutex_);
  return sent_;
}

std::vector<RunClock::time_point> ScriptedProvider::dropped() const {
  std::lock_guard lock(mutex_);
  return *dropped_;
}

RunClock::time_point FastClock::now() const {
  // At speed 1000, 5 ms of steady time after the making reads as 5 s.
  return origin_ + (std::chrono::steady_clock::now() - origin_) * speed_;
}

RunClock::time_point FastClock::wake_at(time_point moment) const {
  if (moment == time_point::max()) return moment;
  // For example, 1500 ticks ahead at speed 1000 gives (1500 + 999) / 1000 = 2 steady ticks, when
  // now() reads 2000. Rounding down would wake at 1000, too early.
  const auto ahead = moment - origin_;
  // Rounded up, so that by the steady moment given this clock has reached `moment`.
  return origin_ + (ahead + std::chrono::steady_clock::duration(speed_ - 1)) / speed_;
}

}  // namespace mor::ai::testing
