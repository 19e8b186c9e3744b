// Test stand-in for the desktop shell: fake shortcuts that call the real
// handler, a fake start-up entry, a record of capture bar openings, and the
// real opener (tests give the desktop a fake handler).
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/commands/global_shortcut_handler.h"
#include "app/commands/managed_states.h"
#include "app/commands/shell_services.h"
#include "app/platform/fake_autostart.h"
#include "app/platform/fake_global_shortcuts.h"
#include "app/platform/opener.h"

namespace mor::app {

class FakeShellServices : public ShellServices {
 public:
  // Key presses go to on_global_shortcut with these states.
  explicit FakeShellServices(std::weak_ptr<ManagedStates> states)
      : shortcuts_([states = std::move(states)](const Shortcut& s, KeyState k) {
          if (auto held = states.lock()) on_global_shortcut(*held, s, k);
        }) {}

  FakeGlobalShortcuts& shortcuts() override { return shortcuts_; }
  FakeAutostart& autostart() override { return autostart_; }
  void show_capture_bar(const std::string& mode) override {
    std::lock_guard lock(mutex_);
    shown_.push_back(mode);
  }
  void resize_capture_window(double height) override { record("resize " + std::to_string(static_cast<int>(height))); }
  void hide_capture_window() override { record("hide"); }
  std::optional<OrderedJson> capture_bar_shown() const override {
    std::lock_guard lock(mutex_);
    return bar_shown_;
  }
  void set_capture_bar_shown(std::optional<OrderedJson> payload) {
    std::lock_guard lock(mutex_);
    bar_shown_ = std::move(payload);
  }
  void show_main_window() override { record("main"); }
  bool tray_shown() const override { return tray_shown_; }
  void set_tray_shown(bool shown) { tray_shown_ = shown; }
  void begin_quit() override { record("quit"); }
  void emit_to_pages(const std::string& event, const std::string& payload_json,
                     std::optional<std::string> target) override {
    record(target ? event + " " + *target + " " + payload_json : event + " " + payload_json);
  }
  std::expected<void, std::string> reveal_file(const std::filesystem::path& file) override {
    record("reveal " + file.string());
    return {};
  }
  // Links and files open for real, so tests point the desktop at a fake handler first.
  std::expected<void, std::string> open_link(const std::string& url) override { return open_with_default(url); }
  std::expected<void, std::string> open_path(const std::filesystem::path& file) override { return open_file(file); }
  void record(std::string what) {
    std::lock_guard lock(mutex_);
    shown_.push_back(std::move(what));
  }
  std::vector<std::string> shown() const {
    std::lock_guard lock(mutex_);
    return shown_;
  }

 private:
  FakeGlobalShortcuts shortcuts_;
  FakeAutostart autostart_;
  std::atomic<bool> tray_shown_{true};
  mutable std::mutex mutex_;
  std::vector<std::string> shown_;
  std::optional<OrderedJson> bar_shown_;
};

}  // namespace mor::app
