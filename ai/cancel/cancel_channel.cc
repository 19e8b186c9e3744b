/*
 * Holds one cancel reason behind a mutex and wakes the subscribed callbacks when the channel
 * changes. The sender, the receivers and the subscriptions share one CancelState. A change goes
 * the same way whether a reason is sent or the sender goes: the state is set and the waiters are
 * copied under the lock, then the copies are called with the lock free. A callback may therefore
 * read the reason or end a subscription without a deadlock.
 */
#include "ai/cancel/cancel_channel.h"

#include <mutex>
#include <utility>
#include <vector>

namespace mor::ai {

namespace detail {

struct CancelState {
  std::mutex mutex;
  std::optional<std::string> reason;
  bool sender_gone = false;
  // Ids begin at 1, so the 0 of an empty or moved-from subscription matches no waiter.
  uint64_t next_id = 1;
  std::vector<std::pair<uint64_t, std::shared_ptr<const std::function<void()>>>> waiters;

  // The callbacks to run once the lock is let go.
  std::vector<std::shared_ptr<const std::function<void()>>> waiters_copy() {
    std::vector<std::shared_ptr<const std::function<void()>>> copy;
    copy.reserve(waiters.size());
    // The copy shares ownership: a callback stays alive while it runs even if its subscription is
    // reset meanwhile.
    for (const auto& [id, wake] : waiters) copy.push_back(wake);
    return copy;
  }
};

namespace {

void run_all(const std::vector<std::shared_ptr<const std::function<void()>>>& callbacks) {
  for (const auto& wake : callbacks) (*wake)();
}

}  // namespace

}  // namespace detail

CancelSubscription::CancelSubscription(CancelSubscription&& other) noexcept
    : state_(std::move(other.state_)), id_(std::exchange(other.id_, 0)) {}

CancelSubscription& CancelSubscription::operator=(CancelSubscription&& other) noexcept {
  if (this != &other) {
    // Overwriting state_ without this would leave the old waiter in its list, still to be called.
    reset();
    state_ = std::move(other.state_);
    id_ = std::exchange(other.id_, 0);
  }
  return *this;
}

void CancelSubscription::reset() {
  if (!state_) return;
  {
    std::lock_guard lock(state_->mutex);
    std::erase_if(state_->waiters, [this](const auto& waiter) { return waiter.first == id_; });
  }
  state_.reset();
  id_ = 0;
}

CancelSender::~CancelSender() {
  std::vector<std::shared_ptr<const std::function<void()>>> wake;
  {
    std::lock_guard lock(state_->mutex);
    state_->sender_gone = true;
    // With a reason set, reason() reads the same before and after the sender goes, so nobody is
    // woken.
    if (!state_->reason) wake = state_->waiters_copy();
  }
  detail::run_all(wake);
}

bool CancelSender::send(std::string_view reason) const {
  std::vector<std::shared_ptr<const std::function<void()>>> wake;
  {
    std::lock_guard lock(state_->mutex);
    if (state_->reason) return false;
    state_->reason = std::string(reason);
    wake = state_->waiters_copy();
  }
  detail::run_all(wake);
  return true;
}

std::optional<std::string> CancelReceiver::reason() const {
  std::lock_guard lock(state_->mutex);
  if (state_->reason) return state_->reason;
  if (state_->sender_gone) return std::string(kCancelledReason);
  return std::nullopt;
}

CancelSubscription CancelReceiver::subscribe(std::function<void()> wake) const {
  auto shared = std::make_shared<const std::function<void()>>(std::move(wake));
  uint64_t id = 0;
  bool already = false;
  {
    std::lock_guard lock(state_->mutex);
    id = state_->next_id++;
    // Adding the waiter and reading the state under one lock leaves no gap: an earlier change
    // shows in `already`, a later one finds the waiter in the list.
    state_->waiters.emplace_back(id, shared);
    already = state_->reason.has_value() || state_->sender_gone;
  }
  if (already) (*shared)();
  return CancelSubscription(state_, id);
}

CancelChannel make_cancel_channel() {
  auto state = std::make_shared<detail::CancelState>();
  return {std::make_shared<CancelSender>(state), CancelReceiver(state)};
}

}  // namespace mor::ai
