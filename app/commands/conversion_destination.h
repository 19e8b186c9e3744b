// Where a conversion's requests would go now: its connection as this
// computer's settings give it today, which a resume must still match.
#pragma once

#include <expected>
#include <string_view>

#include "app/commands/ai_command_guard.h"
#include "core/base/command_error.h"

namespace mor::app {

// NotFound "conversion <id>" as a CommandError, else find_connection_destination's refusals.
std::expected<ai::Destination, CommandError> conversion_destination(const AiCommandStates& states,
                                                                    std::string_view generation_id);

}  // namespace mor::app
