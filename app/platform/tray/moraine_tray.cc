/*
 * Builds the application's tray on top of the generic Tray. build_tray turns the identity into a
 * TraySetup and the caller's actions into TrayHandlers, then hands both to Tray::start. A menu
 * click comes back as an entry id, which on_tray_menu maps to one action, so the entry list and
 * that chain have to use the same ids.
 */
#include "app/platform/tray/moraine_tray.h"

#include <utility>

#include "app/platform/tray/tray_pixmap.h"

namespace mor::app {

std::vector<TrayMenuEntry> moraine_tray_entries() {
  return {
      {std::string(kTrayCaptureId), "Capture"},   {std::string(kTraySwitchId), "Switch context\u2026"},
      {std::string(kTrayOpenId), "Open Moraine"}, {"", ""},
      {std::string(kTrayQuitId), "Quit"},
  };
}

std::string moraine_tray_tooltip(bool tutorial) { return tutorial ? "Moraine \u2014 Tutorial" : "Moraine"; }

// An action left unset makes its entry do nothing. The separator's empty id matches no branch.
void on_tray_menu(const TrayActions& actions, std::string_view id) {
  if (id == kTrayCaptureId) {
    if (actions.show_capture_bar) actions.show_capture_bar("capture");
  } else if (id == kTraySwitchId) {
    if (actions.show_capture_bar) actions.show_capture_bar("switch");
  } else if (id == kTrayOpenId) {
    if (actions.show_main_window) actions.show_main_window();
  } else if (id == kTrayQuitId) {
    if (actions.begin_quit) actions.begin_quit();
  }
}

std::expected<std::unique_ptr<Tray>, std::string> build_tray(const TrayIdentity& identity, TrayActions actions,
                                                             std::function<void(std::string_view line)> warn,
                                                             std::function<void(TrayHost)> host_changed) {
  TraySetup setup{identity.identifier,
                  identity.name,
                  moraine_tray_tooltip(identity.tutorial),
                  kTrayIconName,
                  identity.icon.empty() ? moraine_tray_pixmaps() : identity.icon,
                  moraine_tray_entries()};
  TrayHandlers handlers;
  // This copy has to come before the next statement, which moves actions into the menu handler.
  handlers.activate = actions.show_main_window;
  handlers.menu = [actions = std::move(actions)](std::string_view id) { on_tray_menu(actions, id); };
  // The warning goes out before host_changed hears of the same change.
  handlers.host = [warn = std::move(warn), host_changed = std::move(host_changed)](TrayHost host) {
    if (host == TrayHost::none && warn) warn(kNoTrayLine);
    if (host_changed) host_changed(host);
  };
  return Tray::start(std::move(setup), std::move(handlers));
}

}  // namespace mor::app
