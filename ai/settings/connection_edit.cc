/*
 * Applies typed changes to the stored connections and token caps, and refuses bad input before the
 * stored settings are touched. A save first runs all fields through check_input, then works on a
 * new or copied Connection, lets apply_connection_address settle its address, and only then puts
 * it in the list. Callers must provide any locking, as none is done here.
 */
#include "ai/settings/connection_edit.h"

#include <algorithm>

#include "ai/destinations/build_destination.h"
#include "ai/destinations/provider_info.h"
#include "ai/destinations/resolve_destination.h"
#include "core/base/text.h"

namespace mor::ai {

namespace {

constexpr size_t kLongestName = 100;
constexpr size_t kLongestModelId = 200;
constexpr uint64_t kSmallestModelSize = 256;
constexpr uint64_t kLargestModelSize = 100'000'000;

std::unexpected<CommandError> invalid_connection(std::string text) {
  return std::unexpected(CommandError{"ai_connection_invalid", std::move(text)});
}

// The length is counted in decoded characters after trimming, not in bytes, so 100 two-byte
// letters still pass. Line breaks are refused as control characters.
std::expected<std::string, CommandError> checked_name(std::string_view typed) {
  std::string_view name = trim_white_space(typed);
  const std::vector<char32_t> chars = utf8_decode(name);
  if (chars.empty() || chars.size() > kLongestName || std::ranges::any_of(chars, is_control))
    return invalid_connection("a connection's name is 1 to 100 characters, on one line");
  return std::string(name);
}

// Covers the control characters on both sides of ASCII's printable range, and white space beyond
// the plain space.
bool breaks_model_id(char32_t c) { return c <= 0x20 || is_white_space(c) || (c >= 0x7F && c <= 0x9F); }

// An empty model id is accepted, unlike an empty name.
std::expected<std::string, CommandError> checked_model(std::string_view typed) {
  std::string_view model = trim_white_space(typed);
  const std::vector<char32_t> chars = utf8_decode(model);
  if (chars.size() > kLongestModelId || std::ranges::any_of(chars, breaks_model_id))
    return invalid_connection("a model id has no spaces");
  return std::string(model);
}

// The two layers differ in meaning: an empty optional is a size left unset, which is valid, and an
// error is a refused one. The range is checked before narrowing, because 4294967552 would
// otherwise turn into 256.
std::expected<std::optional<uint32_t>, CommandError> checked_size(std::optional<uint64_t> size) {
  if (!size) return std::optional<uint32_t>{};
  if (*size < kSmallestModelSize || *size > kLargestModelSize)
    return invalid_connection("a model's size is from 256 to 100000000 tokens");
  return std::optional<uint32_t>(static_cast<uint32_t>(*size));
}

struct CheckedInput {
  std::string name;
  std::string model;
  std::optional<uint32_t> context_tokens;
  std::optional<uint32_t> max_output;
  std::string address;
};

// Stops at the first bad field, so one error is reported at a time. The address is only trimmed
// here; apply_connection_address judges it.
std::expected<CheckedInput, CommandError> check_input(const ConnectionInput& input) {
  CheckedInput out;
  auto name = checked_name(input.name);
  if (!name) return std::unexpected(std::move(name).error());
  auto model = checked_model(input.model);
  if (!model) return std::unexpected(std::move(model).error());
  auto context_tokens = checked_size(input.context_tokens);
  if (!context_tokens) return std::unexpected(std::move(context_tokens).error());
  auto max_output = checked_size(input.max_output);
  if (!max_output) return std::unexpected(std::move(max_output).error());
  return CheckedInput{std::move(*name), std::move(*model), *context_tokens, *max_output,
                      std::string(trim_white_space(input.address))};
}

// Leaves out the address, which must pass through apply_connection_address.
void take_fields(Connection& connection, const CheckedInput& checked) {
  connection.name = checked.name;
  connection.model = checked.model;
  connection.context_tokens = checked.context_tokens;
  connection.max_output = checked.max_output;
}

}  // namespace

// Consent to unencrypted sending is tied to one exact address: saving the same address again needs
// no new confirmation, a different one does. On an error the connection is left unchanged.
EditResult apply_connection_address(Connection& connection, std::string_view address, bool confirm) {
  auto info = find_provider_info(connection.kind);
  if (!info || !info->editable_address || address.empty()) {
    connection.address.clear();
    connection.confirmed_address.clear();
    return {};
  }
  auto destination = build_destination(connection.id, connection.kind, address);
  if (!destination) return std::unexpected(core_error_to_command_error(destination.error()));
  if (is_unencrypted_local_network(*destination)) {
    if (confirm)
      connection.confirmed_address = destination->address;
    else if (connection.confirmed_address != destination->address)
      return std::unexpected(needs_confirmation_error(destination->endpoint));
  } else {
    // Moving to a destination that needs no consent forgets the old one, so going back asks again.
    connection.confirmed_address.clear();
  }
  // Stores the form given by build_destination, not the typed text, so that the comparison with
  // confirmed_address is between like forms.
  connection.address = destination->address;
  return {};
}

// The presence of input.id decides between editing and adding; new_id is used only when adding and
// must not already be in the list, since edits take the first match.
EditResult save_connection_input(AiDeviceSettings& settings, const ConnectionInput& input, std::string new_id) {
  auto checked = check_input(input);
  if (!checked) return std::unexpected(std::move(checked).error());
  std::vector<Connection>& list = settings.connections;

  if (!input.id) {
    if (!find_provider_info(input.kind)) return invalid_connection("this version cannot send to that provider");
    if (list.size() >= kMostConnections) return invalid_connection("at most 20 connections");
    Connection made{std::move(new_id), input.kind};
    take_fields(made, *checked);
    if (auto applied = apply_connection_address(made, checked->address, input.confirm_unencrypted_network); !applied)
      return applied;
    list.push_back(std::move(made));
    return {};
  }

  auto found = std::ranges::find(list, *input.id, &Connection::id);
  if (found == list.end())
    return std::unexpected(CommandError{"ai_connection_unknown", "that connection is not set up on this computer"});
  // An empty kind means the caller leaves the provider as it is.
  if (!input.kind.empty() && input.kind != found->kind)
    return invalid_connection("a connection's provider cannot be changed: add another connection");
  // Edited on a copy: a refused address leaves the stored connection whole.
  Connection edited = *found;
  take_fields(edited, *checked);
  if (auto applied = apply_connection_address(edited, checked->address, input.confirm_unencrypted_network); !applied)
    return applied;
  *found = std::move(edited);
  return {};
}

// An id that is not in the list changes nothing and is not reported.
void remove_connection(std::vector<Connection>& connections, std::string_view id) {
  std::erase_if(connections, [&](const Connection& c) { return c.id == id; });
}

// Both caps are checked before either is written, so a refused pair changes neither. The ranges
// also make the casts to 32 bits lossless.
EditResult set_token_caps(AiDeviceSettings& settings, uint64_t input_cap, uint64_t output_cap) {
  if (input_cap < 1000 || input_cap > 1'000'000)
    return invalid_connection("the most sent in a request is from 1000 to 1000000 tokens");
  if (output_cap < 256 || output_cap > 200'000)
    return invalid_connection("the longest reply is from 256 to 200000 tokens");
  settings.input_cap = static_cast<uint32_t>(input_cap);
  settings.output_cap = static_cast<uint32_t>(output_cap);
  return {};
}

}  // namespace mor::ai
