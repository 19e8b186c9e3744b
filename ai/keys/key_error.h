// KeyError: how loading or saving an API key fails. Each variant has the code
// a failed command reports and its display text:
//
//   Invalid            ai_key_invalid             the fixed text it carries
//   NeedsConfirmation  ai_key_needs_confirmation  "{endpoint} is another device on your network and the
//                                                 connection is not encrypted, so the key could be read on
//                                                 the way: confirm that to save and send it"
//   Missing            ai_key_missing             "there is no key saved for this connection"
//   OtherAddress       ai_key_other_address       "the saved key was entered for {saved origin}, not
//                                                 {current endpoint}: enter it again to use it there"
//   Damaged            ai_key_damaged             "the saved key cannot be read: enter it again"
//   Store              ai_key_store               the credential store's failure text
#pragma once

#include <string>
#include <string_view>

#include "core/base/command_error.h"

namespace mor::ai {

inline constexpr std::string_view kNoKeyEntered = "no key was entered";
inline constexpr std::string_view kKeyTooLong = "that is too long to be a key";
inline constexpr std::string_view kKeyHasSpaces = "a key has no spaces or special characters";
inline constexpr std::string_view kKeyTooLongForStore = "this key is too long for the system's credential store";

class KeyError {
 public:
  enum class Kind { Invalid, NeedsConfirmation, Missing, OtherAddress, Damaged, Store };

  static KeyError invalid(std::string_view text) { return {Kind::Invalid, std::string(text), {}}; }
  static KeyError needs_confirmation(std::string endpoint) {
    return {Kind::NeedsConfirmation, std::move(endpoint), {}};
  }
  static KeyError missing() { return {Kind::Missing, {}, {}}; }
  static KeyError other_address(std::string saved_origin, std::string endpoint) {
    return {Kind::OtherAddress, std::move(saved_origin), std::move(endpoint)};
  }
  static KeyError damaged() { return {Kind::Damaged, {}, {}}; }
  static KeyError store(std::string text) { return {Kind::Store, std::move(text), {}}; }

  Kind kind() const { return kind_; }
  std::string_view code() const;
  std::string text() const;

  bool operator==(const KeyError&) const = default;

 private:
  KeyError(Kind kind, std::string first, std::string second)
      : kind_(kind), first_(std::move(first)), second_(std::move(second)) {}

  Kind kind_;
  std::string first_;   // Invalid and Store: the text; NeedsConfirmation: the endpoint; OtherAddress: the saved origin
  std::string second_;  // OtherAddress: the current endpoint
};

std::string key_error_text(const KeyError& error);
CommandError key_error_to_command_error(const KeyError& error);

}  // namespace mor::ai
