/*
 * Turns the login start on and off through one file in the user's autostart folder. No state is
 * kept in memory besides the two paths, so is_enabled() reads the file afresh on each call.
 * make_xdg_autostart() finds both paths first and creates the object when neither lookup failed.
 */
#include "app/platform/xdg_autostart.h"

#include "app/fs/file_io.h"
#include "app/platform/desktop_entry.h"
#include "core/base/private_files.h"

namespace mor::app {

namespace fs = std::filesystem;

std::expected<bool, std::string> XdgAutostart::is_enabled() {
  auto text = read_file(entry_);
  if (!text) {
    // A missing file is a plain "off"; other read errors go to the caller, since they leave the
    // state unknown.
    if (text.error().io_code() == std::errc::no_such_file_or_directory) return false;
    return std::unexpected(text.error().display());
  }
  return !entry_is_hidden(*text);
}

std::expected<void, std::string> XdgAutostart::enable() {
  auto text = autostart_entry_text(exe_);
  if (!text) return std::unexpected(text.error());
  if (auto made = create_private_folders(entry_.parent_path()); !made) return std::unexpected(made.error().display());
  fs::path temp = entry_;
  temp += ".tmp";
  if (auto written = replace_file(entry_, temp, *text); !written) return std::unexpected(written.error().display());
  return {};
}

std::expected<void, std::string> XdgAutostart::disable() {
  std::error_code ec;
  bool removed = fs::remove(entry_, ec);
  if (ec) return std::unexpected(CoreError::io(ec).display());
  if (!removed) return {};  // a missing entry is already off
  // Flushes the folder, so that the removal itself survives a crash.
  if (auto synced = sync_folder(entry_.parent_path()); !synced) return std::unexpected(synced.error().display());
  return {};
}

std::expected<fs::path, std::string> autostart_entry_path(const EnvLookup& env) {
  const fs::path name(kAppIdentifier);  // already ends in .desktop
  // An empty or relative value falls through to HOME: "rel" with HOME=/h gives
  // /h/.config/autostart/app.moraine.desktop.
  if (auto xdg = env("XDG_CONFIG_HOME"); xdg && !xdg->empty() && fs::path(*xdg).is_absolute())
    return fs::path(*xdg) / "autostart" / name;
  if (auto home = env("HOME"); home && !home->empty()) return fs::path(*home) / ".config" / "autostart" / name;
  return std::unexpected("the user's configuration folder is not known");
}

std::expected<fs::path, std::string> running_executable() {
  std::error_code ec;
  // The kernel keeps this link, so the answer depends neither on argv[0] nor on the working
  // folder.
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return std::unexpected("the program's own path is not known: " + ec.message());
  return exe;
}

std::expected<std::unique_ptr<Autostart>, std::string> make_xdg_autostart(const EnvLookup& env) {
  auto entry = autostart_entry_path(env);
  if (!entry) return std::unexpected(entry.error());
  auto exe = running_executable();
  if (!exe) return std::unexpected(exe.error());
  return std::make_unique<XdgAutostart>(std::move(*entry), std::move(*exe));
}

}  // namespace mor::app
