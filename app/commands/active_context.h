// The device's active context: the one the main window shows and the capture
// bar files into, kept in the device settings under their lock.
#pragma once

#include <optional>
#include <string>

#include "app/commands/command_context.h"
#include "app/state/app_state.h"

namespace mor::app {

std::optional<std::string> get_active_context_id(AppState& state);

// Run with no vault lock held: stores the id and rewrites the settings file
// (a failure ends here with code "shell": nothing is sent, no window moves),
// sends mor://active-changed with the id to every page, then shows the main
// window unless the program is quitting.
std::expected<void, CommandError> switch_active_context(const CommandContext& call, AppState& state,
                                                        const std::string& id);

// After an archiving commit: clears the active context when it is now
// archived or can no longer be read. A failed settings write is ignored.
void clear_archived_active_context(AppState& state);

}  // namespace mor::app
