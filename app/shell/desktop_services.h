// What the commands and shortcut handler use of the desktop: the keybinder
// shortcuts, the autostart entry, the capture bar and the main window.
#pragma once

#include <atomic>
#include <memory>

#include "app/commands/shell_services.h"
#include "app/platform/keybinder_shortcuts.h"
#include "app/shell/quit_sequence.h"
#include "app/shell/webview_shell.h"

namespace mor::app {

class DesktopServices : public ShellServices {
 public:
  // Create on the main thread after gtk_init (the shortcuts need it).
  DesktopServices(WebViewShell& shell, std::weak_ptr<ManagedStates> states);

  GlobalShortcuts& shortcuts() override { return shortcuts_; }
  Autostart& autostart() override { return *autostart_; }
  void show_capture_bar(const std::string& mode) override;
  void resize_capture_window(double height) override;
  void hide_capture_window() override;
  std::optional<OrderedJson> capture_bar_shown() const override { return capture_bar_->payload(); }
  void show_main_window() override { shell_.show_main_window(); }
  bool tray_shown() const override { return tray_shown_.load(); }
  // Said by the tray at each change of its host; none is known until then.
  void set_tray_shown(bool shown) { tray_shown_.store(shown); }
  void begin_quit() override { quit_.begin_quit(); }
  void emit_to_pages(const std::string& event, const std::string& payload_json,
                     std::optional<std::string> target) override {
    shell_.emit(event, payload_json, std::move(target));
  }
  std::expected<void, std::string> reveal_file(const std::filesystem::path& file) override;
  std::expected<void, std::string> open_link(const std::string& url) override;
  std::expected<void, std::string> open_path(const std::filesystem::path& file) override;
  QuitSequence& quit_sequence() { return quit_; }

 private:
  void show_capture_bar_now(const std::string& mode);

  WebViewShell& shell_;
  // The shell's own, kept here too: a command may read it after the windows are gone.
  std::shared_ptr<CaptureBarState> capture_bar_;
  std::weak_ptr<ManagedStates> states_;
  KeybinderShortcuts shortcuts_;
  std::unique_ptr<Autostart> autostart_;
  QuitSequence quit_;
  std::atomic<bool> tray_shown_{false};
};

}  // namespace mor::app
