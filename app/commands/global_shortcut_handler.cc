/*
 * Compares each press with the switch shortcut as the settings hold it at that moment, so a
 * changed setting counts from the next press without a new handler.
 */
#include "app/commands/global_shortcut_handler.h"

#include "app/commands/shell_services.h"
#include "app/state/app_state.h"

namespace mor::app {

void on_global_shortcut(const ManagedStates& states, const Shortcut& pressed, KeyState key_state) {
  if (key_state != KeyState::pressed) return;
  auto state = states.app_state();
  if (!state || state->quitting) return;
  std::string switch_text;
  {
    // Held just for the copy, so parsing and the shell call run without the settings lock.
    std::lock_guard lock(state->settings_lock);
    switch_text = state->settings.switch_shortcut;
  }
  auto switch_shortcut = parse_shortcut(switch_text);
  const bool is_switch = switch_shortcut && *switch_shortcut == pressed;
  if (auto shell = states.shell()) shell->show_capture_bar(is_switch ? "switch" : "capture");
}

}  // namespace mor::app
