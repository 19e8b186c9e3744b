// Test stand-in for the desktop's global shortcuts: remembers what is
// registered, refuses the shortcuts "another program" holds, and presses keys.
#pragma once

#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "app/platform/global_shortcuts.h"

namespace mor::app {

class FakeGlobalShortcuts : public GlobalShortcuts {
 public:
  explicit FakeGlobalShortcuts(ShortcutHandler handler = {}) : handler_(std::move(handler)) {}

  std::expected<void, std::string> register_shortcut(const Shortcut& shortcut) override {
    std::string text = shortcut_text(shortcut);
    if (before_register_) before_register_(text);
    std::lock_guard lock(mutex_);
    calls_.push_back("register " + text);
    if (held_by_others_.contains(text)) return std::unexpected("the key is taken");
    registered_.insert(text);
    return {};
  }
  std::expected<void, std::string> unregister_shortcut(const Shortcut& shortcut) override {
    std::lock_guard lock(mutex_);
    std::string text = shortcut_text(shortcut);
    calls_.push_back("unregister " + text);
    if (!registered_.erase(text)) return std::unexpected(text + " is not registered");
    return {};
  }
  void unregister_all() override {
    std::lock_guard lock(mutex_);
    calls_.push_back("unregister all");
    registered_.clear();
  }

  // Runs at the start of every registration, on the registering thread, with
  // the shortcut's text: a test may hold a registration there. Set it before
  // any registration runs.
  void before_register(std::function<void(const std::string&)> hook) { before_register_ = std::move(hook); }

  // Another program takes (or gives back) a shortcut, as written by shortcut_text.
  void hold_elsewhere(const std::string& text) {
    std::lock_guard lock(mutex_);
    held_by_others_.insert(text);
  }
  void release_elsewhere(const std::string& text) {
    std::lock_guard lock(mutex_);
    held_by_others_.erase(text);
  }
  std::set<std::string> registered() const {
    std::lock_guard lock(mutex_);
    return registered_;
  }
  // "register Ctrl+Shift+J", "unregister Ctrl+Shift+J", "unregister all", in order.
  std::vector<std::string> calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  void clear_calls() {
    std::lock_guard lock(mutex_);
    calls_.clear();
  }
  // The desktop reports a key event of a registered shortcut; false when it is not registered.
  bool press(const std::string& text, KeyState state = KeyState::pressed) {
    auto shortcut = parse_shortcut(text);
    {
      std::lock_guard lock(mutex_);
      if (!shortcut || !registered_.contains(shortcut_text(*shortcut))) return false;
    }
    if (handler_) handler_(*shortcut, state);
    return true;
  }

 private:
  mutable std::mutex mutex_;
  ShortcutHandler handler_;
  std::function<void(const std::string&)> before_register_;
  std::set<std::string> registered_;
  std::set<std::string> held_by_others_;
  std::vector<std::string> calls_;
};

}  // namespace mor::app
