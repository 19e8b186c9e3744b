// The command host's stand-in for the desktop's facilities, so that the
// Settings commands run there as they do in the program. The host has no
// display and must never touch the user's own desktop:
// - global shortcuts are accepted and remembered, but no key is grabbed (in
//   the program, registering one is the desktop's key grab);
// - launch at login is the real XDG autostart entry, written under the data
//   folder's own configuration folder, <data>/config/autostart/;
// - the capture bar and the windows do not exist here: asking for them is
//   refused with a line on standard error (their commands answer nothing);
// - an event for every page is written as one event line per window;
// - a tray is taken to be there, as on the desktops the program is made for.
// - the file manager is never opened: a request to show a file is recorded
//   and refused with a line on standard error, whatever the environment.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "app/commands/shell_services.h"
#include "app/platform/autostart.h"
#include "app/platform/global_shortcuts.h"

namespace mor::app {

// Remembers which shortcuts are registered; callable from any thread.
class HostShortcutRegistrar : public GlobalShortcuts {
 public:
  std::expected<void, std::string> register_shortcut(const Shortcut& shortcut) override;
  std::expected<void, std::string> unregister_shortcut(const Shortcut& shortcut) override;
  void unregister_all() override;

  // As written by shortcut_text.
  std::set<std::string> registered() const;

 private:
  mutable std::mutex mutex_;
  std::set<std::string> registered_;
};

// Where the host keeps its start-up entry for `data_dir`.
std::filesystem::path host_autostart_entry(const std::filesystem::path& data_dir);

class HostShellServices : public ShellServices {
 public:
  using LineWriter = std::function<void(std::string_view line)>;

  // Refusals are written to `log`, which must outlive the services; event
  // lines go to `events` (dropped when there is none).
  HostShellServices(std::unique_ptr<Autostart> autostart, std::ostream& log, LineWriter events = {})
      : autostart_(std::move(autostart)), log_(log), events_(std::move(events)) {}

  GlobalShortcuts& shortcuts() override { return shortcuts_; }
  Autostart& autostart() override { return *autostart_; }
  void show_capture_bar(const std::string& mode) override;
  void resize_capture_window(double height) override;
  void hide_capture_window() override;
  std::optional<OrderedJson> capture_bar_shown() const override { return std::nullopt; }
  void show_main_window() override;
  bool tray_shown() const override { return true; }
  void begin_quit() override;
  void emit_to_pages(const std::string& event, const std::string& payload_json,
                     std::optional<std::string> target) override;
  std::expected<void, std::string> reveal_file(const std::filesystem::path& file) override;
  std::expected<void, std::string> open_link(const std::string& url) override;
  std::expected<void, std::string> open_path(const std::filesystem::path& file) override;

  HostShortcutRegistrar& registrar() { return shortcuts_; }
  // The files the commands asked to show, in order.
  std::vector<std::filesystem::path> reveal_requests() const;

 private:
  void refuse(const std::string& what, std::string_view why = "the command host has no windows");

  HostShortcutRegistrar shortcuts_;
  std::unique_ptr<Autostart> autostart_;
  mutable std::mutex log_mutex_;
  std::ostream& log_;
  LineWriter events_;
  std::vector<std::filesystem::path> reveals_;
};

// The host's services for `data_dir`, with the running program as the
// entry's program; fails when the program's own path is not known.
std::expected<std::shared_ptr<HostShellServices>, std::string> make_host_shell_services(
    const std::filesystem::path& data_dir, std::ostream& log, HostShellServices::LineWriter events = {});

}  // namespace mor::app
