/*
 * Gathers what an AI command needs before it runs, checking the window first and the gateway
 * second, and hands out both as shared pointers so they outlive the call that fetched them.
 */
#include "app/commands/ai_command_guard.h"

namespace mor::app {

std::expected<AiCommandStates, OrderedJson> require_main_window_for_ai(const CommandContext& c) {
  MOR_ASSIGN(auto state, c.require_main_window(kAiMainWindowOnly));
  auto gateway = c.gateway();
  if (!gateway) return reject_text("the vault is not open");
  return AiCommandStates{std::move(state), std::move(gateway)};
}

ai::AiDeviceSettings current_ai_settings(AppState& state) {
  std::lock_guard lock(state.settings_lock);
  return state.settings.ai;
}

}  // namespace mor::app
