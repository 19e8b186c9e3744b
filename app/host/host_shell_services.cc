#include "app/host/host_shell_services.h"

#include <fmt/format.h>

#include "app/host/host_output.h"
#include "app/platform/shortcut.h"
#include "app/platform/xdg_autostart.h"
#include "app/settings/app_folders.h"

namespace mor::app {

namespace fs = std::filesystem;

std::expected<void, std::string> HostShortcutRegistrar::register_shortcut(const Shortcut& shortcut) {
  std::lock_guard lock(mutex_);
  registered_.insert(shortcut_text(shortcut));
  return {};
}

std::expected<void, std::string> HostShortcutRegistrar::unregister_shortcut(const Shortcut& shortcut) {
  std::lock_guard lock(mutex_);
  std::string text = shortcut_text(shortcut);
  if (!registered_.erase(text)) return std::unexpected(text + " is not registered");
  return {};
}

void HostShortcutRegistrar::unregister_all() {
  std::lock_guard lock(mutex_);
  registered_.clear();
}

std::set<std::string> HostShortcutRegistrar::registered() const {
  std::lock_guard lock(mutex_);
  return registered_;
}

fs::path host_autostart_entry(const fs::path& data_dir) {
  return data_dir / "config" / "autostart" / fs::path(kAppIdentifier);
}

void HostShellServices::refuse(const std::string& what, std::string_view why) {
  const std::string line = "[moraine-host] refused: " + what + ": " + std::string(why) + "\n";
  std::lock_guard lock(log_mutex_);
  log_ << line << std::flush;
}

void HostShellServices::show_capture_bar(const std::string& mode) {
  refuse(fmt::format("showing the capture bar in mode \"{}\"", mode));
}

void HostShellServices::resize_capture_window(double height) {
  refuse(fmt::format("resizing the capture bar to {}", height));
}

void HostShellServices::hide_capture_window() { refuse("hiding the capture bar"); }

void HostShellServices::show_main_window() { refuse("showing the main window"); }

void HostShellServices::begin_quit() { refuse("quitting (end the host's input instead)"); }

void HostShellServices::emit_to_pages(const std::string& event, const std::string& payload_json,
                                      std::optional<std::string> target) {
  if (!events_) return;
  if (target) {
    events_(event_line(event, *target, payload_json));
    return;
  }
  for (const char* window : {"main", "capture"}) events_(event_line(event, window, payload_json));
}

std::expected<void, std::string> HostShellServices::reveal_file(const fs::path& file) {
  {
    std::lock_guard lock(log_mutex_);
    reveals_.push_back(file);
  }
  refuse(fmt::format("showing {} in the file manager", file.string()), "the command host never opens the desktop's programs");
  return std::unexpected("the command host does not open the file manager");
}

std::expected<void, std::string> HostShellServices::open_link(const std::string& url) {
  refuse(fmt::format("opening the link {}", url), "the command host never opens the desktop's programs");
  return std::unexpected("the command host does not open links");
}

std::expected<void, std::string> HostShellServices::open_path(const fs::path& file) {
  refuse(fmt::format("opening {}", file.string()), "the command host never opens the desktop's programs");
  return std::unexpected("the command host does not open files");
}

std::vector<fs::path> HostShellServices::reveal_requests() const {
  std::lock_guard lock(log_mutex_);
  return reveals_;
}

std::expected<std::shared_ptr<HostShellServices>, std::string> make_host_shell_services(
    const fs::path& data_dir, std::ostream& log, HostShellServices::LineWriter events) {
  auto exe = running_executable();
  if (!exe) return std::unexpected(exe.error());
  auto autostart = std::make_unique<XdgAutostart>(host_autostart_entry(data_dir), std::move(*exe));
  return std::make_shared<HostShellServices>(std::move(autostart), log, std::move(events));
}

}  // namespace mor::app
