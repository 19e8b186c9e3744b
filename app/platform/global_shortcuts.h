// System-wide keyboard shortcuts: registered with the desktop, answered by one
// handler for all of them even while no window of ours has the focus.
#pragma once

#include <expected>
#include <functional>
#include <string>

#include "app/platform/shortcut.h"

namespace mor::app {

enum class KeyState { pressed, released };

// Runs on the main loop with the shortcut as it was registered.
using ShortcutHandler = std::function<void(const Shortcut&, KeyState)>;

class GlobalShortcuts {
 public:
  virtual ~GlobalShortcuts() = default;

  // Callable from any thread; the work itself happens on the main loop and
  // the caller waits for it. Failures carry a reason for the user.
  virtual std::expected<void, std::string> register_shortcut(const Shortcut& shortcut) = 0;
  virtual std::expected<void, std::string> unregister_shortcut(const Shortcut& shortcut) = 0;
  virtual void unregister_all() = 0;
};

}  // namespace mor::app
