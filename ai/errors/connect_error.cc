/*
 * Folds a transport failure's chain of causes into one Network error.
 */
#include "ai/errors/connect_error.h"

#include <fmt/format.h>

#include <algorithm>

namespace mor::ai {

AiError connect_error(const TransportError& error, std::string_view endpoint) {
  // The connect failure may sit on any link, not just the outermost, so the whole chain is
  // searched. An empty chain counts as a connection that was made, with an empty detail.
  const bool never_connected =
      std::ranges::any_of(error.chain, [](const TransportError::Link& link) { return link.connect_failure; });
  std::string detail;
  for (size_t i = 0; i < error.chain.size(); ++i) {
    if (i > 0) detail += ": ";
    detail += error.chain[i].description;
  }
  AiError out = new_ai_error(AiErrorKind::Network,
                             never_connected ? fmt::format("could not connect to {}: {}", endpoint, detail)
                                             : fmt::format("the connection failed with {}: {}", endpoint, detail));
  out.connect_failed = never_connected;
  return out;
}

}  // namespace mor::ai
