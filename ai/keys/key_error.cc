/*
 * Turns a KeyError into what a failed command reports: a fixed code for each kind and a display
 * text, which is either carried by the error or built from the addresses in it.
 */
#include "ai/keys/key_error.h"

#include <fmt/format.h>

namespace mor::ai {

// The views point at string literals, so they stay valid after the error is gone.
std::string_view KeyError::code() const {
  switch (kind_) {
    case Kind::Invalid: return "ai_key_invalid";
    case Kind::NeedsConfirmation: return "ai_key_needs_confirmation";
    case Kind::Missing: return "ai_key_missing";
    case Kind::OtherAddress: return "ai_key_other_address";
    case Kind::Damaged: return "ai_key_damaged";
    case Kind::Store: return "ai_key_store";
  }
  // Reached only if kind_ holds none of the enumerators; a new Kind needs its own case in both
  // switches, or it would be reported as a store failure.
  return "ai_key_store";
}

std::string KeyError::text() const {
  switch (kind_) {
    case Kind::Invalid:
    case Kind::Store: return first_;
    case Kind::NeedsConfirmation:
      return fmt::format(
          "{} is another device on your network and the connection is not encrypted, so the key could be read "
          "on the way: confirm that to save and send it",
          first_);
    case Kind::Missing: return "there is no key saved for this connection";
    case Kind::OtherAddress:
      return fmt::format("the saved key was entered for {}, not {}: enter it again to use it there", first_, second_);
    case Kind::Damaged: return "the saved key cannot be read: enter it again";
  }
  return first_;
}

std::string key_error_text(const KeyError& error) { return error.text(); }

CommandError key_error_to_command_error(const KeyError& error) { return {std::string(error.code()), error.text()}; }

}  // namespace mor::ai
