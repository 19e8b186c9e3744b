/*
 * Reads, switches and clears the device's active context in the shared application state. A switch
 * is saved first and only then announced to the pages, so they never hear of an id that failed to
 * save.
 */
#include "app/commands/active_context.h"

#include "app/commands/shell_services.h"
#include "app/settings/active_context_check.h"
#include "app/settings/device_settings_file.h"

namespace mor::app {

std::optional<std::string> get_active_context_id(AppState& state) {
  std::lock_guard lock(state.settings_lock);
  return state.settings.active_context_id;
}

std::expected<void, CommandError> switch_active_context(const CommandContext& call, AppState& state,
                                                        const std::string& id) {
  // The lock itself is handed over and not held here, so this function does not hold it while it
  // talks to the shell below.
  auto saved = set_active_context(state.settings_lock, state.settings, state.settings_path, id);
  if (!saved) return std::unexpected(shell_error(saved.error()));
  // Without a shell, the saved switch still counts as success.
  if (auto shell = call.shell()) {
    shell->emit_to_pages("mor://active-changed", dump_compact(Json(id)), std::nullopt);
    if (!state.quitting) shell->show_main_window();
  }
  return {};
}

void clear_archived_active_context(AppState& state) {
  // Under the settings lock throughout, so a switch made meanwhile is never undone by mistake.
  std::lock_guard lock(state.settings_lock);
  forget_unusable_active_context(state.vault, state.settings, state.settings_path);
}

}  // namespace mor::app
