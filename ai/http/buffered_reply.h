// A reply whose head and (for an error status) first body bytes have been
// read already, for the status step, which reads them as any reply.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ai/errors/http_reply.h"
#include "ai/http/http_exchange.h"

namespace mor::ai {

class BufferedReply final : public HttpReply {
 public:
  BufferedReply(ResponseHead head, std::string body, std::optional<TransportError> cut)
      : head_(std::move(head)), body_(std::move(body)), cut_(std::move(cut)) {}

  uint16_t status() const override { return head_.status; }
  std::optional<std::string> header(std::string_view name) const override;
  // The body read so far as one piece, then the end, or the failure that cut it.
  std::expected<std::string, TransportError> read_chunk() override;

 private:
  ResponseHead head_;
  std::string body_;
  std::optional<TransportError> cut_;
  bool body_given_ = false;
};

}  // namespace mor::ai
