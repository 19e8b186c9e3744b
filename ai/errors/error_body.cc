/*
 * Gathers a failed reply's body up to a fixed limit.
 */
#include "ai/errors/error_body.h"

namespace mor::ai {

std::string read_error_body(HttpReply& reply) {
  std::string body;
  for (;;) {
    auto chunk = reply.read_chunk();
    // Drops the pieces already read as well.
    if (!chunk) return {};
    if (chunk->empty()) return body;
    body += *chunk;
    // A body of exactly the limit is not cut.
    if (body.size() > kLongestErrorBody) {
      body.resize(kLongestErrorBody);
      return body;
    }
  }
}

}  // namespace mor::ai
