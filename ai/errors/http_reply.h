// What the error steps need of the HTTP client: a reply whose head has
// arrived, and a transport failure with its chain of causes.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mor::ai {

// A failure of the HTTP client, its own description first and then each
// cause's, outermost first. No description holds the request's address.
struct TransportError {
  struct Link {
    std::string description;
    // The client's connect failure: resolving the host, opening the
    // connection, the TLS handshake or a proxy tunnel failed, or the connect
    // time-out ran out. Nothing of the request was sent.
    bool connect_failure = false;
  };
  std::vector<Link> chain;
};

class HttpReply {
 public:
  virtual ~HttpReply() = default;
  virtual uint16_t status() const = 0;
  // The bytes of the first header called `name` (ASCII, any case); none when absent.
  virtual std::optional<std::string> header(std::string_view name) const = 0;
  // The next piece of the body; empty once the body has ended.
  virtual std::expected<std::string, TransportError> read_chunk() = 0;
};

}  // namespace mor::ai
