/*
 * Gives callers awaitable access to a core that lives on its own strand. Start, waits and close
 * are all posted there, so they run in the order they were posted and the transfer's state is not
 * touched from the caller's thread.
 */
#include "ai/http/http_exchange.h"

#include <asio/async_result.hpp>
#include <asio/post.hpp>
#include <asio/strand.hpp>
#include <asio/use_awaitable.hpp>

#include "ai/http/completion.h"
#include "ai/http/exchange_core.h"

namespace mor::ai {

HttpExchange HttpExchange::start(const asio::any_io_executor& executor, HttpClient client, PostRequest request) {
  auto core = std::make_shared<ExchangeCore>(asio::make_strand(executor), std::move(client), std::move(request));
  asio::post(core->strand(), [core] { core->start(); });
  return HttpExchange(std::move(core));
}

HttpExchange& HttpExchange::operator=(HttpExchange&& other) noexcept {
  if (this != &other) {
    close();
    core_ = std::move(other.core_);
  }
  return *this;
}

void HttpExchange::close() {
  if (!core_) return;
  // Copied before the lambda's capture empties `core_`. The posted handler then holds the core
  // until close() has run on the strand, and a second close() finds nothing to do.
  const Strand strand = core_->strand();
  asio::post(strand, [core = std::move(core_)] { core->close(); });
}

namespace {

// One wait on the core's strand; `wait` is the core's member that takes it.
template <class Outcome, class Wait>
asio::awaitable<Outcome> wait_on(const std::shared_ptr<ExchangeCore>& core, const WaitLimits& limits, Wait wait) {
  return asio::async_initiate<const asio::use_awaitable_t<>&, void(Outcome)>(
      [core, wait](auto handler, WaitLimits limits) {
        // The wait gets its own copy of the limits, and the posted handler keeps the core alive
        // until the wait has been registered.
        asio::post(core->strand(),
                   [core, wait, limits = std::move(limits), done = completion_of<Outcome>(std::move(handler))]() mutable {
                     ((*core).*wait)(std::move(limits), std::move(done));
                   });
      },
      asio::use_awaitable, limits);
}

}  // namespace

asio::awaitable<HeadOutcome> HttpExchange::head(const WaitLimits& limits) {
  return wait_on<HeadOutcome>(core_, limits, &ExchangeCore::wait_head);
}

asio::awaitable<ChunkOutcome> HttpExchange::chunk(const WaitLimits& limits) {
  return wait_on<ChunkOutcome>(core_, limits, &ExchangeCore::wait_chunk);
}

}  // namespace mor::ai
