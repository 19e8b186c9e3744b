// The Settings dialog's commands: the view, the two global shortcuts and
// launch at login. Every failure of their own has the code "shell".
#include "app/commands/command_table.h"
#include "app/commands/settings_view.h"
#include "app/commands/shell_services.h"
#include "app/commands/shortcut_registration.h"
#include "app/platform/shortcut.h"
#include "app/settings/device_settings_file.h"
#include "core/base/outside_text.h"
#include "core/base/text.h"

namespace mor::app {

namespace {

constexpr std::string_view kNoShortcutsHere = "Global shortcuts are not available in this program.";
constexpr std::string_view kNoAutostartHere = "Launch at login is not available in this program.";

// Equal shortcuts however they are written: "Shift+ctrl+J" is "Ctrl+Shift+J".
bool same_shortcut(std::string_view a, std::string_view b) {
  auto x = parse_shortcut(a);
  auto y = parse_shortcut(b);
  return x && y && *x == *y;
}

Outcome view_of(AppState& state, const std::shared_ptr<ShellServices>& shell) {
  return settings_view(state, shell.get());
}

Outcome settings_set_shortcut(const CommandContext& c) {
  MOR_ASSIGN(auto state, c.app_state());
  MOR_ASSIGN(std::string which, c.required<std::string>("which"));
  MOR_ASSIGN(std::string given, c.required<std::string>("shortcut"));
  if (state->tutorial)
    return reject(shell_error("Global shortcuts are changed from your own workspace, not from the tutorial."));
  const std::string new_text(trim_white_space(given));
  const bool is_capture = which == kCaptureShortcutName;
  if (!is_capture && which != kSwitchShortcutName) return reject(shell_error("unknown shortcut"));

  // Two changes at once could otherwise both pass the check against the other
  // shortcut and register the same one.
  std::lock_guard change(state->shortcut_change_lock);
  std::string old_text, other_text;
  {
    std::lock_guard lock(state->settings_lock);
    old_text = is_capture ? state->settings.capture_shortcut : state->settings.switch_shortcut;
    other_text = is_capture ? state->settings.switch_shortcut : state->settings.capture_shortcut;
  }

  auto shell = c.shell();
  if (!new_text.empty()) {
    if (same_shortcut(new_text, other_text))
      return reject(shell_error(named_value(new_text) +
                                " is already used for the other shortcut. Each shortcut does one thing."));
    if (!shell) return reject(shell_error(std::string(kNoShortcutsHere)));
    // A shortcut whose last registration failed is not registered: nothing to release.
    std::optional<std::string_view> old;
    if (!state->shortcut_errors.has(which)) old = old_text;
    if (auto swapped = swap_shortcut_registration(shell->shortcuts(), new_text, old); !swapped)
      return reject(shell_error(swapped.error()));
  } else if (is_capture) {
    return reject(shell_error("The capture shortcut can't be empty."));
  } else {
    if (!shell) return reject(shell_error(std::string(kNoShortcutsHere)));
    if (auto old = parse_shortcut(old_text)) (void)shell->shortcuts().unregister_shortcut(*old);
  }

  Status written;
  {
    std::lock_guard lock(state->settings_lock);
    (is_capture ? state->settings.capture_shortcut : state->settings.switch_shortcut) = new_text;
    written = write_device_settings(state->settings, state->settings_path);
  }
  // The registration holds now whether or not the file was written, so the
  // old failure no longer describes it.
  state->shortcut_errors.erase(which);
  if (!written) return reject(shell_error(written.error().display()));
  return view_of(*state, shell);
}

Outcome settings_set_autostart(const CommandContext& c) {
  MOR_ASSIGN(auto state, c.app_state());
  MOR_ASSIGN(bool enabled, c.required<bool>("enabled"));
  if (state->tutorial) return reject(shell_error("Launch at login cannot be changed from the tutorial."));
  auto shell = c.shell();
  if (!shell) return reject(shell_error(std::string(kNoAutostartHere)));
  auto changed = enabled ? shell->autostart().enable() : shell->autostart().disable();
  if (!changed) return reject(shell_error(changed.error()));
  return view_of(*state, shell);
}

}  // namespace

void register_settings_commands(CommandTable& t) {
  t.add("settings_get", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto state, c.app_state());
    return view_of(*state, c.shell());
  });
  t.add("settings_set_shortcut", settings_set_shortcut);
  t.add("settings_set_autostart", settings_set_autostart);
}

}  // namespace mor::app
