/*
 * Takes the tutorial from its base folder to an open vault with matching settings. The placement
 * of the base is checked before any folder is derived from it. The vault is opened under the
 * device id held in the settings, so when the folder is reset both have to be loaded again,
 * settings first. Once the vault has been opened, a failure is returned only after it is closed.
 */
#include "app/setup/tutorial_setup.h"

#include "app/fs/file_io.h"
#include "app/settings/device_settings_file.h"
#include "app/tutorial/tutorial_folders.h"
#include "core/vault/vault_info.h"
#include "core/tutorial/environment.h"
#include "core/tutorial/prepare.h"

namespace mor::app {

namespace fs = std::filesystem;

TutorialFolders tutorial_folders(const fs::path& base, bool data_dir_given, const EnvLookup& env) {
  // An explicit data folder skips the comparison, and any base is then accepted here. The two
  // failures differ in kind: a failed lookup is returned as text, a mismatch as a FatalStop that
  // also carries the path.
  if (!data_dir_given) {
    auto app_data = app_data_folder(env);
    if (!app_data) return std::unexpected(app_data.error().display());
    if (!same_path(*app_data, base))
      return std::unexpected(FatalStop{std::string(kTutorialPlacementRefused), path_display_text(base)});
  }
  return tutorial_app_folders(base);
}

namespace {

std::expected<Vault, std::string> open_at(const AppFolders& folders, const DeviceSettings& settings) {
  auto vault = open_vault(folders.vault, settings.device_id);
  if (!vault) return std::unexpected(vault.error().display());
  return std::move(*vault);
}

}  // namespace

std::expected<TutorialVault, std::string> open_tutorial_vault(const fs::path& base, const AppFolders& folders,
                                                              DeviceSettings settings) {
  const fs::path settings_path = folders.config / "device.json";
  auto vault = open_at(folders, settings);
  if (!vault) return std::unexpected(vault.error());
  auto environment = vault_environment(*vault);
  if (!environment) {
    close_vault(*vault->shared);
    return std::unexpected(environment.error().display());
  }
  if (*environment == VaultEnvironment::TutorialUnfinished) {
    // A seed that stopped half-way: start again on an empty folder.
    close_vault(*vault->shared);
    // Assigning an error destroys the Vault held here, so this function keeps no hold on the old
    // one while its folder is reset. The empty text is never returned: each path below returns its
    // own error or assigns vault again.
    vault = std::unexpected(std::string());
    if (auto reset = reset_tutorial_folder(base); !reset) return std::unexpected(reset.error());
    if (auto prepared = prepare_tutorial_folder(base); !prepared) return std::unexpected(prepared.error());
    // The settings passed in belong to the folder that was just reset. Reading the file again
    // gives open_at the device id that goes with the new folder.
    auto fresh = load_device_settings(settings_path);
    if (!fresh) return std::unexpected(fresh.error().display());
    settings = std::move(*fresh);
    vault = open_at(folders, settings);
    if (!vault) return std::unexpected(vault.error());
  }
  auto opening = prepare_tutorial_vault(*vault);
  if (!opening) {
    close_vault(*vault->shared);
    return std::unexpected(opening.error().display());
  }
  // Two layers: the outer one is failure, handled above, and the inner one is empty when there is
  // no opening context to remember. In that case the settings file is not written.
  if (*opening) {
    settings.active_context_id = **opening;
    if (auto wrote = write_device_settings(settings, settings_path); !wrote) {
      close_vault(*vault->shared);
      return std::unexpected(wrote.error().display());
    }
  }
  return TutorialVault{std::move(*vault), std::move(settings)};
}

void take_user_shortcuts(DeviceSettings& tutorial, const fs::path& user_settings_file) {
  auto bytes = read_file(user_settings_file);
  // Both the read and the parse must succeed before anything is assigned, so the two shortcuts
  // change together or not at all.
  if (!bytes) return;
  auto user = read_device_settings(*bytes);
  if (!user) return;
  tutorial.capture_shortcut = user->capture_shortcut;
  tutorial.switch_shortcut = user->switch_shortcut;
}

}  // namespace mor::app
