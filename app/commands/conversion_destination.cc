/*
 * Reads the stored conversion from the vault first, then resolves the connection id kept on it
 * against the AI settings in force at the time of the call.
 */
#include "app/commands/conversion_destination.h"

#include "core/services/conversion/generation.h"

namespace mor::app {

std::expected<ai::Destination, CommandError> conversion_destination(const AiCommandStates& states,
                                                                    std::string_view generation_id) {
  auto generation = with_reader(*states.state->vault.shared,
                                [&](sql::Connection& conn) { return get_generation(conn, generation_id); });
  // A failed read returns here, so the settings are not consulted for it.
  if (!generation) return std::unexpected(core_error_to_command_error(generation.error()));
  return ai::find_connection_destination(guarded_ai_settings(*states.state), states.gateway->address_override,
                                         generation->connection_id);
}

}  // namespace mor::app
