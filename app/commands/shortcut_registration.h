// Registering the two global shortcuts: the swap every change goes through,
// and the registration at start-up.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "app/platform/global_shortcuts.h"
#include "app/state/app_state.h"

namespace mor::app {

inline constexpr std::string_view kCaptureShortcutName = "capture";
inline constexpr std::string_view kSwitchShortcutName = "switch";

// Registers `new_text` in place of `old_text` (none or empty: nothing to
// release). A text that does not parse changes nothing. When the new one
// cannot be registered, the old one is registered again (failures ignored).
// Failure texts:
//   '<new text>' is not a valid shortcut (<reason>)
//   Could not register <new text>: <reason>. Another application may be using it.
std::expected<void, std::string> swap_shortcut_registration(GlobalShortcuts& shortcuts, std::string_view new_text,
                                                            std::optional<std::string_view> old_text);

// Registers the stored capture, then switch shortcut (an empty one is
// skipped). A failure is printed as "[moraine] <text>" and kept in
// `shortcut_errors` under the shortcut's name; the start goes on.
void register_startup_shortcuts(AppState& state, GlobalShortcuts& shortcuts);

}  // namespace mor::app
