// The notification-area icon: a StatusNotifierItem with a com.canonical.dbusmenu
// menu, exported over GDBus on the session bus. A left click reaches us as
// Activate; the host shows the menu itself on a right click. The tray knows
// nothing of windows: every click ends in one of the caller's handlers.
//
// On the bus: the name org.kde.StatusNotifierItem-<pid>-1, the item at
// /StatusNotifierItem and the menu at /MenuBar. The item is registered with
// org.kde.StatusNotifierWatcher whenever that name has an owner; a refused
// registration is tried once more, half a second later. While no watcher is
// there the tray says so and keeps its objects exported for the next one.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace mor::app {

// One ARGB32 image, four bytes a pixel in network byte order (A, R, G, B).
struct TrayPixmap {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> argb;
};

// A menu entry; an empty id makes a separator.
struct TrayMenuEntry {
  std::string id;     // what the menu handler receives
  std::string label;  // shown as given (no mnemonics)
};

struct TraySetup {
  std::string id;     // the item's Id, e.g. the application identifier
  std::string title;  // the application's name
  std::string tooltip;
  std::string icon_name;            // a themed icon; may be empty
  std::vector<TrayPixmap> pixmaps;  // used where the name is not found
  std::vector<TrayMenuEntry> menu;
};

enum class TrayHost {
  registered,  // a watcher accepted the item
  none,        // no watcher on the bus, no bus, or the watcher refused twice
};

struct TrayHandlers {
  std::function<void()> activate;                 // left click
  std::function<void(std::string_view id)> menu;  // a menu entry was clicked
  std::function<void(TrayHost)> host;             // each change of host, first one included
};

class Tray {
 public:
  // Exports the item and its menu and starts looking for a watcher; the
  // handlers run on the thread-default main context of the caller. Fails only
  // when the objects cannot be exported; a missing session bus is a missing host.
  static std::expected<std::unique_ptr<Tray>, std::string> start(TraySetup setup, TrayHandlers handlers);
  ~Tray();
  Tray(const Tray&) = delete;
  Tray& operator=(const Tray&) = delete;

  // Change what the host shows (NewToolTip, NewTitle).
  void set_tooltip(std::string tooltip);
  void set_title(std::string title);

  // The name the item is registered under, once the bus has answered
  // (empty until then, and without a bus).
  const std::string& bus_name() const;

 private:
  struct State;
  explicit Tray(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace mor::app
