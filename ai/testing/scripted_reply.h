// An HttpReply that plays back a status, headers and body chunks a test
// gives, optionally failing after its chunks. The count of chunks read
// outlives the reply, which the status step may drop.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ai/errors/http_reply.h"

namespace mor::ai::testing {

class ScriptedReply final : public HttpReply {
 public:
  ScriptedReply(uint16_t status, std::vector<std::pair<std::string, std::string>> headers,
                std::vector<std::string> chunks, bool fails_after_chunks = false)
      : status_(status), headers_(std::move(headers)), chunks_(std::move(chunks)), fails_(fails_after_chunks) {}

  uint16_t status() const override { return status_; }
  std::optional<std::string> header(std::string_view name) const override;
  std::expected<std::string, TransportError> read_chunk() override;

  std::shared_ptr<const size_t> chunks_read() const { return next_; }

 private:
  uint16_t status_;
  std::vector<std::pair<std::string, std::string>> headers_;
  std::vector<std::string> chunks_;
  bool fails_;
  std::shared_ptr<size_t> next_ = std::make_shared<size_t>(0);
};

}  // namespace mor::ai::testing
