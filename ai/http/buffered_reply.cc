/*
 * Replays a reply that has been read already: header names match in any letter case and the first
 * match wins.
 */
#include "ai/http/buffered_reply.h"

#include <strings.h>

namespace mor::ai {

std::optional<std::string> BufferedReply::header(std::string_view name) const {
  for (const auto& [key, value] : head_.headers)
    if (key.size() == name.size() && ::strncasecmp(key.data(), name.data(), name.size()) == 0) return value;
  return std::nullopt;
}

std::expected<std::string, TransportError> BufferedReply::read_chunk() {
  if (!body_given_ && !body_.empty()) {
    body_given_ = true;
    return std::move(body_);
  }
  // A cut is reported again on each later call; an empty string means the end.
  if (cut_) return std::unexpected(*cut_);
  return std::string();
}

}  // namespace mor::ai
