// Reading a reply's body into memory up to a size: until its end, a failure
// that cuts it, or once at least `at_least` bytes have arrived (the last
// piece may carry it past that; callers cut to their own limit).
#pragma once

#include <asio/awaitable.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <variant>

#include "ai/http/http_exchange.h"

namespace mor::ai {

struct BodyRead {
  std::string body;
  std::optional<TransportError> cut;
};

asio::awaitable<std::variant<BodyRead, WaitEnded>> read_body(HttpExchange& exchange, size_t at_least,
                                                             const WaitLimits& limits);

}  // namespace mor::ai
