/*
 * Wraps the platform's words in the two failure sentences that callers return as errors, with
 * kStoreFailed standing in when a failure has no words.
 */
#include "ai/keys/key_store.h"

#include <fmt/format.h>

namespace mor::ai {

std::string store_failed_text(std::string_view platform_text) {
  if (platform_text.empty()) return std::string(kStoreFailed);
  return fmt::format("the credential store failed: {}", platform_text);
}

std::string store_refused_text(std::string_view platform_text) {
  return fmt::format("the credential store refused access: {}", platform_text);
}

}  // namespace mor::ai
