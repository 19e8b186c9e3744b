// One POST (or GET) and its reply, driven by the HTTP library's multi interface on a
// strand of the caller's executor: the library says which sockets to watch
// and when to wake it, and the strand's reactor does the watching, so no
// thread waits on the network.
//
// The reply is read only as fast as it is asked for: `head` waits for the
// status and headers, then each `chunk` for the next piece of the body as
// the library delivers it; between two asks the transfer is paused, so a
// reply that nobody reads costs at most one piece of memory. A wait ended by
// its limits takes nothing: the next ask finds what came meanwhile.
//
// Dropping the exchange closes the connection at once (on its strand),
// whatever the server does.
#pragma once

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "ai/cancel/wait_limits.h"
#include "ai/errors/http_reply.h"
#include "ai/http/header_sets.h"
#include "ai/http/http_client.h"

namespace mor::ai {

struct PostRequest {
  std::string url;
  HeaderSet headers;
  std::string body;
  bool get = false;  // a GET, sending no body (the model lists)
};

struct ResponseHead {
  uint16_t status = 0;
  std::vector<std::pair<std::string, std::string>> headers;  // in the order they came, trailers left out
};

struct BodyEnd {};

using HeadOutcome = std::variant<ResponseHead, TransportError, WaitEnded>;
using ChunkOutcome = std::variant<std::string, BodyEnd, TransportError, WaitEnded>;

class ExchangeCore;

class HttpExchange {
 public:
  static HttpExchange start(const asio::any_io_executor& executor, HttpClient client, PostRequest request);

  HttpExchange() = default;
  HttpExchange(HttpExchange&& other) noexcept = default;
  HttpExchange& operator=(HttpExchange&& other) noexcept;
  HttpExchange(const HttpExchange&) = delete;
  HttpExchange& operator=(const HttpExchange&) = delete;
  ~HttpExchange() { close(); }

  // One wait at a time; the exchange must outlive it.
  asio::awaitable<HeadOutcome> head(const WaitLimits& limits);
  // A piece of the body (never empty), the end of the body, or the failure that cut it.
  asio::awaitable<ChunkOutcome> chunk(const WaitLimits& limits);

  // Closes the connection; later waits are not allowed.
  void close();
  explicit operator bool() const { return core_ != nullptr; }

 private:
  explicit HttpExchange(std::shared_ptr<ExchangeCore> core) : core_(std::move(core)) {}
  std::shared_ptr<ExchangeCore> core_;
};

}  // namespace mor::ai
