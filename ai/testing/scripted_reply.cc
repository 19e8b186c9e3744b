/*
 * Hands out the chunks in order through a counter shared with the test; the first header whose
 * name matches, in either case, wins.
 */
#include "ai/testing/scripted_reply.h"

#include <strings.h>

namespace mor::ai::testing {

std::optional<std::string> ScriptedReply::header(std::string_view name) const {
  for (const auto& [key, value] : headers_)
    if (key.size() == name.size() && ::strncasecmp(key.data(), name.data(), name.size()) == 0) return value;
  return std::nullopt;
}

std::expected<std::string, TransportError> ScriptedReply::read_chunk() {
  if (*next_ < chunks_.size()) return chunks_[(*next_)++];
  // Later calls repeat this failure, or the empty string below.
  if (fails_) return std::unexpected(TransportError{{{"the body was cut off", false}}});
  return std::string();
}

}  // namespace mor::ai::testing
