// Changing the AI part of the settings as the connection commands do: the
// checks of what the user typed, the address rules of saving, and the caps.
// Every function works on a list the caller holds under the settings lock and
// leaves it as it was when it fails.
//
// Refusals, code ai_connection_invalid unless said otherwise:
//   name       "a connection's name is 1 to 100 characters, on one line"
//   model id   "a model id has no spaces" (also for one over 200 characters)
//   sizes      "a model's size is from 256 to 100000000 tokens"
//   new kind   "this version cannot send to that provider"
//   21st       "at most 20 connections"
//   kind edit  "a connection's provider cannot be changed: add another connection"
//   caps       "the most sent in a request is from 1000 to 1000000 tokens",
//              "the longest reply is from 256 to 200000 tokens"
//   id         ai_connection_unknown "that connection is not set up on this computer"
//   address    invalid "invalid input: …" (build_destination's refusal), or
//              ai_connection_needs_confirmation for unconfirmed plain http to the local network
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ai/settings/ai_settings.h"
#include "core/base/command_error.h"

namespace mor::ai {

inline constexpr size_t kMostConnections = 20;

// What a page sends to save a connection; absent members are empty, false or null.
struct ConnectionInput {
  std::optional<std::string> id;  // none for a new connection
  std::string kind;
  std::string name;
  std::string address;
  bool confirm_unencrypted_network = false;
  std::string model;
  // Wider than stored, so that a number out of range is refused by the size rule.
  std::optional<uint64_t> context_tokens;
  std::optional<uint64_t> max_output;
};

using EditResult = std::expected<void, CommandError>;

// Sets `address` and `confirmed_address` from the trimmed address typed for
// the connection. An address is kept only for a known provider whose address
// is editable; plain http to the local network needs `confirm`, or the same
// address confirmed before.
EditResult apply_connection_address(Connection& connection, std::string_view address, bool confirm);

// Checks the input, then creates (no id; `new_id` becomes its id) or edits
// the connection in `settings`.
EditResult save_connection_input(AiDeviceSettings& settings, const ConnectionInput& input, std::string new_id);

// Removes every connection with the id, keeping the others' order.
void remove_connection(std::vector<Connection>& connections, std::string_view id);

EditResult set_token_caps(AiDeviceSettings& settings, uint64_t input_cap, uint64_t output_cap);

}  // namespace mor::ai
