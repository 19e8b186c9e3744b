/*
 * Collects pieces until the size is reached: with `at_least` 100 and pieces of 60 bytes it returns
 * 120. A failure keeps what came before it, while an ended wait returns only WaitEnded.
 */
#include "ai/http/read_body.h"

namespace mor::ai {

asio::awaitable<std::variant<BodyRead, WaitEnded>> read_body(HttpExchange& exchange, size_t at_least,
                                                             const WaitLimits& limits) {
  BodyRead read;
  while (read.body.size() < at_least) {
    ChunkOutcome got = co_await exchange.chunk(limits);
    if (auto* ended = std::get_if<WaitEnded>(&got)) co_return *ended;
    if (auto* failed = std::get_if<TransportError>(&got)) {
      read.cut = std::move(*failed);
      break;
    }
    if (std::holds_alternative<BodyEnd>(got)) break;
    read.body += std::get<std::string>(got);
  }
  co_return read;
}

}  // namespace mor::ai
