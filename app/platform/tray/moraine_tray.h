// Moraine's tray: its menu, its tooltip and where each click goes.
#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/platform/tray/tray.h"

namespace mor::app {

inline constexpr std::string_view kTrayCaptureId = "tray-capture";
inline constexpr std::string_view kTraySwitchId = "tray-switch";
inline constexpr std::string_view kTrayOpenId = "tray-open";
inline constexpr std::string_view kTrayQuitId = "tray-quit";

inline constexpr const char* kTrayIconName = "moraine";
inline constexpr std::string_view kNoTrayLine = "[moraine] no tray is available; Moraine keeps running";

// What the tray's clicks do; each brings its own checks (nothing while quitting).
struct TrayActions {
  std::function<void(std::string_view mode)> show_capture_bar;  // "capture" or "switch"
  std::function<void()> show_main_window;
  std::function<void()> begin_quit;
};

struct TrayIdentity {
  std::string identifier;  // the application identifier
  std::string name;        // the product name
  bool tutorial = false;
  std::vector<TrayPixmap> icon;  // the application's icon; empty: the one drawn in code
};

// "Capture", "Switch context…", "Open Moraine", a separator, "Quit".
std::vector<TrayMenuEntry> moraine_tray_entries();

// "Moraine", or "Moraine — Tutorial" in the tutorial instance.
std::string moraine_tray_tooltip(bool tutorial);

// Runs the action of the entry whose id matches exactly; other ids do nothing.
void on_tray_menu(const TrayActions& actions, std::string_view id);

// Starts the tray: the menu above, a left click showing the main window,
// `warn` given kNoTrayLine each time no tray host is there to show it, and
// `host_changed` told of every change of host, the first one included.
// Fails only when the tray cannot be exported.
std::expected<std::unique_ptr<Tray>, std::string> build_tray(const TrayIdentity& identity, TrayActions actions,
                                                             std::function<void(std::string_view line)> warn,
                                                             std::function<void(TrayHost)> host_changed = {});

}  // namespace mor::app
