// From a saved connection to where its requests go. Every AI feature goes
// through these before anything leaves the computer.
//
// resolve_destination:
//   1. the connection's kind must be in the catalog (ai_provider_unsupported);
//   2. the address: the connection's own when the provider's is editable,
//      else the override when one is given, else the catalog's;
//   3. an empty address: ai_connection_invalid "enter the server's address
//      for the connection “{name}” in Settings";
//   4. build_destination; its refusal as code `invalid`, "invalid input: …".
// resolve_confirmed_destination adds one rule: plain http to the local
// network needs the connection's confirmed_address to equal the destination's
// address exactly, else needs_confirmation_error.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "ai/destinations/destination.h"
#include "ai/settings/ai_settings.h"
#include "core/base/command_error.h"

namespace mor::ai {

// The base address that replaces the catalog's for the providers whose address is not editable.
using AddressOverride = std::optional<std::string>;

std::expected<Destination, CommandError> resolve_destination(const Connection& connection,
                                                             const AddressOverride& address_override);
std::expected<Destination, CommandError> resolve_confirmed_destination(const Connection& connection,
                                                                       const AddressOverride& address_override);

// ai_connection_needs_confirmation "{endpoint} is another device on your network
// and the connection is not encrypted: your notes, and any key, could be read on
// the way. Confirm that to use it."
CommandError needs_confirmation_error(std::string_view endpoint);

// A copy of the first connection with exactly this id, taken under the settings
// lock, which is let go at once; else ai_connection_unknown "that connection is
// not set up on this computer".
std::expected<Connection, CommandError> find_connection(const GuardedAiSettings& settings, std::string_view id);

// find_connection, then resolve_confirmed_destination of it.
std::expected<Destination, CommandError> find_connection_destination(const GuardedAiSettings& settings,
                                                                     const AddressOverride& address_override,
                                                                     std::string_view connection_id);

}  // namespace mor::ai
