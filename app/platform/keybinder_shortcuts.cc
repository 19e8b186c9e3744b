/*
 * Binds shortcuts through keybinder and maps its accelerator strings back to the Shortcut the
 * handler expects. Public calls hop to the main loop through call_on_main_loop and wait there, so
 * bound_ needs no lock and the lambdas may capture locals by reference. Key presses arrive in
 * on_key, which looks the accelerator up in bound_ and calls the handler.
 */
#include "app/platform/keybinder_shortcuts.h"

#include <keybinder.h>

#include "app/platform/main_loop_call.h"

namespace mor::app {

KeybinderShortcuts::KeybinderShortcuts(ShortcutHandler handler)
    : handler_(std::move(handler)), main_thread_(std::this_thread::get_id()) {
  call_on_main_loop(main_thread_, [this] {
    // Shared by all instances: keybinder is set up once per process, while supported_ is worked
    // out for each object.
    static bool initialised = false;
    supported_ = keybinder_supported();
    if (supported_ && !initialised) {
      keybinder_init();
      // Match by key and modifiers as held: cooked matching sees Ctrl+Shift+J
      // as "J" with Shift used up, and Ctrl+Alt+F9 as a VT switch.
      keybinder_set_use_cooked_accelerators(FALSE);
      initialised = true;
    }
  });
}

// Keybinder holds a raw pointer to this object for each binding, so the bindings must be gone
// before it is.
KeybinderShortcuts::~KeybinderShortcuts() { unregister_all(); }

std::expected<void, std::string> KeybinderShortcuts::register_shortcut(const Shortcut& shortcut) {
  std::expected<void, std::string> result;
  call_on_main_loop(main_thread_, [&] {
    if (!supported_) {
      result = std::unexpected("global shortcuts need an X11 display");
      return;
    }
    std::string accelerator = accelerator_name(shortcut);
    // Registering a bound shortcut again succeeds without a second grab, so a single unregister
    // undoes both.
    if (bound_.contains(accelerator)) return;
    // FALSE: another client holds the grab, or the keyboard has no such key.
    if (!keybinder_bind_full(accelerator.c_str(), &KeybinderShortcuts::on_key, this, nullptr)) {
      result = std::unexpected("the X server refused to grab the key");
      return;
    }
    // Recorded only after the grab succeeded, so bound_ lists just the keys that need unbinding.
    bound_.emplace(std::move(accelerator), shortcut);
  });
  return result;
}

std::expected<void, std::string> KeybinderShortcuts::unregister_shortcut(const Shortcut& shortcut) {
  std::expected<void, std::string> result;
  call_on_main_loop(main_thread_, [&] {
    auto it = bound_.find(accelerator_name(shortcut));
    if (it == bound_.end()) {
      result = std::unexpected(shortcut_text(shortcut) + " is not registered");
      return;
    }
    // The name passed here lives in the map node, so unbinding comes before the erase.
    keybinder_unbind(it->first.c_str(), &KeybinderShortcuts::on_key);
    bound_.erase(it);
  });
  return result;
}

void KeybinderShortcuts::unregister_all() {
  call_on_main_loop(main_thread_, [this] { release_all_on_loop(); });
}

void KeybinderShortcuts::release_all_on_loop() {
  for (const auto& [accelerator, shortcut] : bound_) keybinder_unbind(accelerator.c_str(), &KeybinderShortcuts::on_key);
  bound_.clear();
}

void KeybinderShortcuts::on_key(const char* accelerator, void* self) {
  auto* me = static_cast<KeybinderShortcuts*>(self);
  // The lookup relies on keybinder handing back the same string that was bound.
  auto it = me->bound_.find(accelerator);
  if (it == me->bound_.end() || !me->handler_) return;
  Shortcut pressed = it->second;  // the handler may unregister it
  me->handler_(pressed, KeyState::pressed);
}

}  // namespace mor::app
