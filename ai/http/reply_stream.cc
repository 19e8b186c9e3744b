/*
 * Hands out a reply's items one at a time, either from another source or by feeding body pieces to
 * a driver until it has an item. Queued items go out before more of the body is read, though the
 * limits are checked ahead of both.
 */
#include "ai/http/reply_stream.h"

#include "ai/errors/connect_error.h"

namespace mor::ai {

namespace {

NextItem as_next(StreamItem item) {
  return std::visit([](auto&& value) -> NextItem { return std::forward<decltype(value)>(value); }, std::move(item));
}

}  // namespace

asio::awaitable<NextItem> ReplyStream::next(WaitLimits limits) {
  if (source_) co_return co_await source_->next(std::move(limits));
  for (;;) {
    if (auto over = wait_over(limits)) co_return *over;
    if (auto item = driver_.take()) co_return as_next(std::move(*item));
    if (!exchange_) {
      driver_.stop();
      continue;
    }
    ChunkOutcome got = co_await exchange_.chunk(limits);
    if (auto* ended = std::get_if<WaitEnded>(&got)) co_return *ended;
    if (auto* failed = std::get_if<TransportError>(&got)) {
      driver_.stop();
      exchange_.close();
      co_return connect_error(*failed, destination_.endpoint);
    }
    if (std::holds_alternative<BodyEnd>(got)) {
      driver_.body_ended();
    } else if (auto too_long = driver_.feed(std::get<std::string>(got))) {
      exchange_.close();
      co_return std::move(*too_long);
    }
    // Nothing more is read once the driver is done; items it still holds go out on the following
    // rounds.
    if (driver_.done()) exchange_.close();
  }
}

}  // namespace mor::ai
