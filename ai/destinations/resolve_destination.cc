/*
 * Finds a stored connection by id and works out where its requests go. The provider's catalog row
 * decides which address counts, build_destination checks and normalises it, and a last test asks
 * for confirmation before unencrypted use of the local network. A failure at any stage comes back
 * as a CommandError.
 */
#include "ai/destinations/resolve_destination.h"

#include <fmt/format.h>

#include "ai/destinations/build_destination.h"
#include "ai/destinations/provider_info.h"

namespace mor::ai {

std::expected<Destination, CommandError> resolve_destination(const Connection& connection,
                                                             const AddressOverride& address_override) {
  auto info = find_provider_info(connection.kind);
  if (!info) return std::unexpected(std::move(info).error());
  std::string_view address = info->address;
  // An editable provider ignores the override, which replaces only a fixed catalog address.
  if (info->editable_address)
    address = connection.address;
  else if (address_override)
    address = *address_override;
  // Tested before build_destination, which would call an empty text no web address instead of
  // pointing to the settings.
  if (address.empty())
    return std::unexpected(CommandError{
        "ai_connection_invalid",
        fmt::format("enter the server's address for the connection \u201c{}\u201d in Settings", connection.name)});
  auto destination = build_destination(connection.id, info->id, address);
  if (!destination) return std::unexpected(core_error_to_command_error(destination.error()));
  return std::move(*destination);
}

std::expected<Destination, CommandError> resolve_confirmed_destination(const Connection& connection,
                                                                       const AddressOverride& address_override) {
  auto destination = resolve_destination(connection, address_override);
  if (destination && is_unencrypted_local_network(*destination) && connection.confirmed_address != destination->address)
    return std::unexpected(needs_confirmation_error(destination->endpoint));
  return destination;
}

CommandError needs_confirmation_error(std::string_view endpoint) {
  return {"ai_connection_needs_confirmation",
          fmt::format("{} is another device on your network and the connection is not encrypted: your notes, and "
                      "any key, could be read on the way. Confirm that to use it.",
                      endpoint)};
}

// Returns a copy made under the lock, so the caller can use it after the settings change.
std::expected<Connection, CommandError> find_connection(const GuardedAiSettings& settings, std::string_view id) {
  std::lock_guard lock(settings.lock);
  for (const Connection& connection : settings.settings.connections)
    if (connection.id == id) return connection;
  return std::unexpected(CommandError{"ai_connection_unknown", "that connection is not set up on this computer"});
}

std::expected<Destination, CommandError> find_connection_destination(const GuardedAiSettings& settings,
                                                                     const AddressOverride& address_override,
                                                                     std::string_view connection_id) {
  // The lock is released when this call returns, so the address is resolved without holding up
  // other users of the settings.
  auto connection = find_connection(settings, connection_id);
  if (!connection) return std::unexpected(std::move(connection).error());
  return resolve_confirmed_destination(*connection, address_override);
}

}  // namespace mor::ai
