// The streamed reply a successful send gives, owned by its reader. `next`
// gives the reply's items in order: stream events, an error, or the end.
// It reads the body only while nothing is queued and the reply is not over;
// once it is over the connection is closed. Dropping the stream closes the
// connection; that is how a request under way is stopped.
//
// Errors are not redacted here: the reader passes each through
// redact_key_in_message with the request's key, and stops at the first.
#pragma once

#include <asio/awaitable.hpp>

#include <memory>
#include <variant>

#include "ai/cancel/wait_limits.h"
#include "ai/destinations/destination.h"
#include "ai/http/http_exchange.h"
#include "ai/http/stream_driver.h"

namespace mor::ai {

// A wait that its limits ended took no item: the next one finds it.
using NextItem = std::variant<StreamEvent, AiError, ReplyEnd, WaitEnded>;

// A reply that does not come over the network: the in-process providers of
// the tests give their scripted items through it, under the same limits.
class ReplySource {
 public:
  virtual ~ReplySource() = default;
  virtual asio::awaitable<NextItem> next(WaitLimits limits) = 0;
};

class ReplyStream {
 public:
  ReplyStream(HttpExchange exchange, Destination destination, StreamDriver driver)
      : exchange_(std::move(exchange)), destination_(std::move(destination)), driver_(std::move(driver)) {}
  ReplyStream(std::unique_ptr<ReplySource> source, Destination destination)
      : destination_(std::move(destination)), driver_("", nullptr), source_(std::move(source)) {}

  // One call at a time; the stream must outlive it and must not move meanwhile.
  asio::awaitable<NextItem> next(WaitLimits limits);

  const Destination& destination() const { return destination_; }

 private:
  HttpExchange exchange_;
  Destination destination_;
  StreamDriver driver_;
  std::unique_ptr<ReplySource> source_;
};

}  // namespace mor::ai
