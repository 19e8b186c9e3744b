// What a pressed global shortcut does: the switch shortcut opens the capture
// bar in "switch" mode, any other registered one in "capture" mode. Releases,
// presses before setup and presses while quitting do nothing.
#pragma once

#include "app/commands/managed_states.h"
#include "app/platform/global_shortcuts.h"

namespace mor::app {

// The handler of every registered shortcut; runs on the main loop.
void on_global_shortcut(const ManagedStates& states, const Shortcut& pressed, KeyState key_state);

}  // namespace mor::app
