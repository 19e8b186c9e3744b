/*
 * Builds the settings reply from three sources: the stored settings, the failure texts kept for
 * the two shortcuts, and the shell's live answers about autostart and the tray. Everything is
 * gathered into locals first and only then written into the JSON object.
 */
#include "app/commands/settings_view.h"

#include "app/commands/shell_services.h"
#include "app/commands/shortcut_registration.h"
#include "app/settings/app_version.h"
#include "core/vault/vault_info.h"

namespace mor::app {

namespace {

// An absent text becomes an explicit JSON null, so its key is still present; an empty string stays
// "".
OrderedJson text_or_null(const std::optional<std::string>& text) {
  return text ? OrderedJson(*text) : OrderedJson(nullptr);
}

}  // namespace

OrderedJson settings_view(AppState& state, ShellServices* shell) {
  std::string capture, switch_, device_id;
  std::optional<std::string> active_context_id;
  {
    // This scope ends before the failure texts and the start-up entry are read, so `settings_lock`
    // is not held during those calls.
    std::lock_guard lock(state.settings_lock);
    capture = state.settings.capture_shortcut;
    switch_ = state.settings.switch_shortcut;
    active_context_id = state.settings.active_context_id;
    device_id = state.settings.device_id;
  }
  std::optional<std::string> capture_error = state.shortcut_errors.get(std::string(kCaptureShortcutName));
  std::optional<std::string> switch_error = state.shortcut_errors.get(std::string(kSwitchShortcutName));
  bool autostart = false;
  if (shell) {
    auto enabled = shell->autostart().is_enabled();
    // The first test asks whether the entry could be read, the second what it says; a failed read
    // therefore shows as false.
    autostart = enabled && *enabled;
  }
  bool in_tray = shell && shell->tray_shown();

  // Keys are added in the order the header lists, so a new key needs its place in both.
  OrderedJson view = OrderedJson::object();
  view["capture_shortcut"] = capture;
  view["default_capture_shortcut"] = kDefaultCaptureShortcut;
  view["capture_error"] = text_or_null(capture_error);
  view["switch_shortcut"] = switch_;
  view["default_switch_shortcut"] = kDefaultSwitchShortcut;
  view["switch_error"] = text_or_null(switch_error);
  view["active_context_id"] = text_or_null(active_context_id);
  view["autostart"] = autostart;
  view["autostart_available"] = !state.tutorial;
  view["autostart_hidden"] = in_tray;
  view["vault_path"] = path_display_text(state.vault.vault_folder);
  view["device_id"] = device_id;
  view["app_version"] = kAppVersion;
  view["platform_note"] = state.tutorial ? OrderedJson(kTutorialSettingsNote) : OrderedJson(nullptr);
  return view;
}

}  // namespace mor::app
