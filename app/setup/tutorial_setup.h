// The tutorial branch of start-up: the tutorial's folders under its base,
// its vault made usable (an interrupted seed reset, a fresh vault seeded),
// and the user's own global shortcuts carried over.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>

#include "app/settings/app_folders.h"
#include "app/settings/device_settings.h"
#include "app/setup/fatal_stop.h"
#include "core/vault/vault.h"

namespace mor::app {

inline constexpr std::string_view kTutorialPlacementRefused = "The tutorial's folder could not be placed safely.";

// With no data folder override the base must be the per-user data folder
// itself; else a fatal stop. A failure to find that folder is a failure text.
using TutorialFolders = std::expected<AppFolders, std::variant<FatalStop, std::string>>;
TutorialFolders tutorial_folders(const std::filesystem::path& base, bool data_dir_given, const EnvLookup& env);

struct TutorialVault {
  Vault vault;
  DeviceSettings settings;  // replaced when the folder had to be reset
};

// Opens the tutorial's vault; a seed that was interrupted resets the folder
// and starts on new settings. A fresh vault is seeded and its opening
// context remembered in the settings file. Else the fatal message.
std::expected<TutorialVault, std::string> open_tutorial_vault(const std::filesystem::path& base,
                                                              const AppFolders& folders, DeviceSettings settings);

// The user's own capture and switch shortcuts replace the tutorial's in
// memory; an unreadable file changes nothing.
void take_user_shortcuts(DeviceSettings& tutorial, const std::filesystem::path& user_settings_file);

}  // namespace mor::app
