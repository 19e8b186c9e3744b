// Global shortcuts through keybinder-3.0: X11 key grabs on the root window.
// Only X11 has them; elsewhere every registration fails with a reason.
// Keybinder reports key presses only, so the handler never sees a release.
#pragma once

#include <map>
#include <string>
#include <thread>

#include "app/platform/global_shortcuts.h"

namespace mor::app {

class KeybinderShortcuts : public GlobalShortcuts {
 public:
  // Create (and destroy) on the main loop's thread after gtk_init, with the
  // handler every registered shortcut calls.
  explicit KeybinderShortcuts(ShortcutHandler handler);
  ~KeybinderShortcuts() override;
  KeybinderShortcuts(const KeybinderShortcuts&) = delete;
  KeybinderShortcuts& operator=(const KeybinderShortcuts&) = delete;

  std::expected<void, std::string> register_shortcut(const Shortcut& shortcut) override;
  std::expected<void, std::string> unregister_shortcut(const Shortcut& shortcut) override;
  void unregister_all() override;

 private:
  static void on_key(const char* accelerator, void* self);
  void release_all_on_loop();

  ShortcutHandler handler_;
  std::thread::id main_thread_;
  bool supported_ = false;
  std::map<std::string, Shortcut> bound_;  // by accelerator name; main loop only
};

}  // namespace mor::app
