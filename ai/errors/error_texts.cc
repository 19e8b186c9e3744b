/*
 * Formats the provider clients' error sentences from their arguments, which go in unchanged, so
 * redaction is left to the caller.
 */
#include "ai/errors/error_texts.h"

#include <fmt/format.h>

namespace mor::ai {

std::string only_own_address_text(std::string_view article_and_name, std::string_view address) {
  return fmt::format("{} connection goes to {} and nowhere else", article_and_name, address);
}

std::string not_prepared_text(std::string_view detail) {
  return fmt::format("the connection could not be prepared: {}", detail);
}

std::string far_too_long_text(std::string_view name) { return fmt::format("{} sent something far too long", name); }

std::string unreadable_text(std::string_view name) {
  return fmt::format("{} sent something that could not be read", name);
}

std::string reported_text(std::string_view name, const std::optional<std::string>& message) {
  // The view lets both branches share a type without copying the message. Only an absent message
  // gets the stand-by words; one that is present but empty leaves nothing after the colon.
  return fmt::format("{} reported: {}", name, message ? std::string_view(*message) : "an error");
}

std::string ended_early_text(std::string_view name, const std::optional<std::string>& reason) {
  return fmt::format("{} ended the reply early: {}", name, reason ? std::string_view(*reason) : "no reason given");
}

}  // namespace mor::ai
