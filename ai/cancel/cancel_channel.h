// A run's cancel channel: it holds at most one reason word. The first reason
// sent wins and later ones are dropped; when every share of the sending end
// is gone with no reason sent, the receiver reads "cancelled". Any thread may
// send. A waiter learns of a change through a callback it subscribes, which
// runs on the thread that made the change, outside the channel's lock.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace mor::ai {

inline constexpr std::string_view kCancelledReason = "cancelled";

namespace detail {
struct CancelState;
}

// Ends a subscription when it goes. A callback already under way on another
// thread may still finish after that: callbacks hold what they need.
class CancelSubscription {
 public:
  CancelSubscription() = default;
  CancelSubscription(std::shared_ptr<detail::CancelState> state, uint64_t id) : state_(std::move(state)), id_(id) {}
  CancelSubscription(CancelSubscription&& other) noexcept;
  CancelSubscription& operator=(CancelSubscription&& other) noexcept;
  CancelSubscription(const CancelSubscription&) = delete;
  CancelSubscription& operator=(const CancelSubscription&) = delete;
  ~CancelSubscription() { reset(); }

  void reset();

 private:
  std::shared_ptr<detail::CancelState> state_;
  uint64_t id_ = 0;
};

// The sending end, shared by whoever may cancel the run; the channel counts
// it gone when the last share goes.
class CancelSender {
 public:
  explicit CancelSender(std::shared_ptr<detail::CancelState> state) : state_(std::move(state)) {}
  CancelSender(const CancelSender&) = delete;
  CancelSender& operator=(const CancelSender&) = delete;
  ~CancelSender();

  // Sets the reason unless one is set already; true when this one was taken.
  bool send(std::string_view reason) const;

 private:
  std::shared_ptr<detail::CancelState> state_;
};

// The receiving end, held by the run. Copies read the same channel.
class CancelReceiver {
 public:
  explicit CancelReceiver(std::shared_ptr<detail::CancelState> state) : state_(std::move(state)) {}

  // The reason sent, "cancelled" once the sender is gone without one, else none.
  std::optional<std::string> reason() const;
  // `wake` runs after each change of the channel, and once at once when it
  // already holds a reason.
  CancelSubscription subscribe(std::function<void()> wake) const;

 private:
  std::shared_ptr<detail::CancelState> state_;
};

struct CancelChannel {
  std::shared_ptr<CancelSender> sender;
  CancelReceiver receiver;
};

CancelChannel make_cancel_channel();

}  // namespace mor::ai
