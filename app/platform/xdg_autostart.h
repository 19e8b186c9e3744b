// The start-up entry as an XDG autostart file,
// $XDG_CONFIG_HOME/autostart/app.moraine.desktop ($HOME/.config without it).
// Enabling writes the file whole (temporary file, flush, rename); disabling
// removes it; an entry that says Hidden=true counts as off.
#pragma once

#include <expected>
#include <filesystem>
#include <memory>
#include <string>

#include "app/platform/autostart.h"
#include "app/settings/app_folders.h"

namespace mor::app {

class XdgAutostart : public Autostart {
 public:
  XdgAutostart(std::filesystem::path entry_file, std::filesystem::path exe)
      : entry_(std::move(entry_file)), exe_(std::move(exe)) {}

  std::expected<bool, std::string> is_enabled() override;
  std::expected<void, std::string> enable(LoginStart start) override;
  std::expected<void, std::string> disable() override;

 private:
  std::filesystem::path entry_;
  std::filesystem::path exe_;
};

// Where this user's entry lies. XDG_CONFIG_HOME counts only when absolute.
std::expected<std::filesystem::path, std::string> autostart_entry_path(const EnvLookup& env = process_env);

// The running program, from /proc/self/exe.
std::expected<std::filesystem::path, std::string> running_executable();

// The entry of this user for the running program.
std::expected<std::unique_ptr<Autostart>, std::string> make_xdg_autostart(const EnvLookup& env = process_env);

}  // namespace mor::app
