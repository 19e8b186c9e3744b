// SettingsView: what the Settings dialog shows, the reply of every settings
// command. Keys in this order:
//
//   capture_shortcut, default_capture_shortcut, capture_error (text or null),
//   switch_shortcut, default_switch_shortcut, switch_error (text or null),
//   active_context_id (text or null), autostart, autostart_available,
//   autostart_hidden, vault_path, device_id, app_version,
//   platform_note (text or null)
//
// `autostart` is what the start-up entry says now (false when it cannot be
// read, or there is no shell); the tutorial has no autostart and a note.
// `autostart_hidden`: a start at login would stay hidden in the tray, which
// needs a tray shown now; without one it shows the window.
#pragma once

#include <string_view>

#include "app/state/app_state.h"
#include "core/base/json.h"

namespace mor::app {

class ShellServices;

inline constexpr std::string_view kTutorialSettingsNote =
    "This is the tutorial, with example data in a database of its own: nothing you do here touches your own data. "
    "The global shortcuts are the same as in your own workspace and work with the example data; change them there. "
    "Closing the window takes you back to your own workspace.";

// Copies the settings under their lock, then the failure texts under theirs,
// then asks the start-up entry; never two of them at once.
OrderedJson settings_view(AppState& state, ShellServices* shell);

}  // namespace mor::app
