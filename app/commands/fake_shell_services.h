// Test stand-in for the desktop shell: fake shortcuts that call the real
// handler, a fake start-up entry, and a record of capture bar openings.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/commands/global_shortcut_handler.h"
#include "app/commands/managed_states.h"
#include "app/commands/shell_services.h"
#include "app/platform/fake_autostart.h"
#include "app/platform/fake_global_shortcuts.h"

namespace mor::app {

class FakeShellServices : public ShellServices {
 public:
  // Key presses go to on_global_shortcut with these states.
  explicit FakeShellServices(std::weak_ptr<ManagedStates> states)
      : shortcuts_([states](const Shortcut& s, KeyState k) {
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
  void show_main_window() override { record("main"); }
  void begin_quit() override { record("quit"); }
  void emit_to_pages(const std::string& event, const std::string& payload_json) override {
    record(event + " " + payload_json);
  }
  std::expected<void, std::string> reveal_file(const std::filesystem::path& file) override {
    record("reveal " + file.string());
    return {};
  }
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
  mutable std::mutex mutex_;
  std::vector<std::string> shown_;
};

}  // namespace mor::app
