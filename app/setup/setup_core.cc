/*
 * Brings the program from its environment to a registered AppState, or to one of two failures. The
 * folders are settled first, then the AI address and the settings, then the vault, and the
 * services that work on the vault are started last. Checks that can fail come before the services
 * start, so a failing path has at most the vault to close. The user's start and the tutorial's
 * split twice, for the folders and for the vault, and are otherwise one sequence.
 */
#include "app/setup/setup_core.h"

#include <fmt/format.h>

#include "ai/conversion/run_conversion.h"
#include "ai/gateway/provider_clients.h"
#include "app/settings/device_settings_file.h"
#include "app/settings/active_context_check.h"
#include "app/setup/ai_base_override.h"
#include "app/setup/local_api_paths.h"
#include "app/setup/env_text.h"
#include "app/setup/key_service_name.h"
#include "app/setup/tutorial_setup.h"
#include "core/changes/notify.h"
#include "core/services/conversion/chunks.h"
#include "core/vault/vault_info.h"
#include "core/tutorial/environment.h"
#include "knowledge/download_address.h"
#include "knowledge/run_knowledge_index.h"

namespace mor::app {

namespace fs = std::filesystem;

namespace {

// How long the vault stays unwritten before the full-text indexes merge.
constexpr std::chrono::milliseconds kFulltextMergeIdle{2000};

// Conversions an earlier process left running have no run any more: they
// end as stopped, before the gateway exists to start any. A failure is
// reported and start-up goes on.
void mark_unfinished_conversions(const Vault& vault) {
  // The marking is one write transaction, so a failure in it leaves the rows as they were.
  auto marked = write_tx(vault, [](WriteTx& tx) { return stop_running_generations(tx, std::nullopt, "interrupted"); });
  if (!marked)
    fmt::print(stderr, "[moraine] unfinished conversions could not be marked: {}\n", marked.error().display());
}

// Whether this holds a value matters as much as the path: it also decides whether the test
// addresses count and which key service name is used.
std::optional<fs::path> setup_data_dir(const EnvLookup& env) {
  auto value = usable_env_text(env, "MOR_DATA_DIR");
  if (!value) return std::nullopt;
  return resolve_data_folder(*value);
}

// Both per-user folders are looked up even when data_dir is given, so a missing HOME fails the
// start in either case.
std::expected<AppFolders, std::string> user_folders(const EnvLookup& env, const std::optional<fs::path>& data_dir) {
  auto app_data = app_data_folder(env);
  if (!app_data) return std::unexpected(app_data.error().display());
  auto app_config = app_config_folder(env);
  if (!app_config) return std::unexpected(app_config.error().display());
  return resolve_folders(data_dir, *app_data, *app_config);
}

// The user's vault, or the message of the fatal stop.
std::expected<Vault, std::string> open_user_vault(const AppFolders& folders, const std::string& device_id) {
  auto vault = open_vault(folders.vault, device_id);
  if (!vault) return std::unexpected(vault_failure_text(vault.error(), folders.vault));
  auto tutorial = is_tutorial_vault(*vault);
  // Only a clear "no" lets the vault through. When the marker cannot be read, the vault is refused
  // too, with the read error as the message.
  if (!tutorial || *tutorial) {
    // The vault is already open here and no caller will receive it, so it has to be closed before
    // the error goes back.
    close_vault(*vault->shared);
    return std::unexpected(tutorial ? std::string(kTutorialVaultRefused) : tutorial.error().display());
  }
  return std::move(*vault);
}

// The model folder is MOR_EMBED_MODEL_DIR as given, else the data folder's own;
// the download's test address counts only beside MOR_DATA_DIR.
std::shared_ptr<KnowledgeIndexer> start_index(const Vault& vault, const AppFolders& folders, bool data_dir_present,
                                              const EnvLookup& env) {
  auto chosen = usable_env_text(env, "MOR_EMBED_MODEL_DIR");
  // In tutorial mode base is the user's data folder and not the tutorial's, so both use one model
  // folder and the model is not needed twice.
  fs::path model_folder = chosen ? fs::path(*chosen) : folders.base / "models" / "bge-small-en-v1.5";
  return start_knowledge_index(vault, std::move(model_folder),
                               download_base_override(data_dir_present, usable_env_text(env, "MOR_EMBED_BASE_URL")));
}

}  // namespace

std::string vault_failure_text(const CoreError& error, const fs::path& vault_folder) {
  // The library's or system's words alone do not tell the user which file failed or what to do.
  if (!error.has_cause()) return error.display();
  return fmt::format("Moraine could not open the vault file {} ({}). The file may be damaged or out of reach.",
                     path_display_text(vault_folder / "moraine.db"), error.display());
}

SetupOutcome run_setup_core(const SetupInput& input) {
  const std::optional<fs::path> data_dir = setup_data_dir(input.env);
  // Comes before the folder, settings and vault steps, so this stop has nothing to undo and no
  // real folder to show.
  if (input.start.tutorial_error) return FatalStop{*input.start.tutorial_error, std::string(kTutorialFolderText)};
  const std::optional<fs::path>& tutorial_base = input.start.tutorial_base;

  std::optional<AppFolders> folders;
  if (tutorial_base) {
    auto placed = tutorial_folders(*tutorial_base, data_dir.has_value(), input.env);
    if (!placed) {
      // The error holds one of two kinds: a fatal stop for the dialog, or plain text that ends the
      // start as a setup failure.
      if (auto* stop = std::get_if<FatalStop>(&placed.error())) return *stop;
      return SetupFailure{std::get<std::string>(placed.error())};
    }
    folders = std::move(*placed);
  } else {
    auto user = user_folders(input.env, data_dir);
    if (!user) return SetupFailure{user.error()};
    folders = std::move(*user);
  }

  // Must stay ahead of the settings step, which creates device.json when it is missing. A bad
  // address thus leaves the disk as it was.
  auto ai_base = ai_base_override(data_dir.has_value(), input.env);
  if (!ai_base) return SetupFailure{ai_base.error()};

  const fs::path settings_path = folders->config / "device.json";
  auto settings = load_device_settings(settings_path);
  if (!settings) return SetupFailure{settings.error().display()};

  std::optional<Vault> vault;
  if (tutorial_base) {
    // The settings go in by move and come back with the vault, because a reset of an interrupted
    // seed replaces them, device id included.
    auto opened = open_tutorial_vault(*tutorial_base, *folders, std::move(*settings));
    if (!opened) return FatalStop{opened.error(), path_display_text(folders->vault)};
    vault = std::move(opened->vault);
    settings = std::move(opened->settings);
    // The tutorial answers to the user's own global shortcuts.
    auto user = user_folders(input.env, data_dir);
    if (!user) {
      // Unlike the earlier failures, this one comes with a vault open.
      close_vault(*vault->shared);
      return SetupFailure{user.error()};
    }
    // Changes the settings in memory; the tutorial's device.json is not rewritten with the user's
    // shortcuts.
    take_user_shortcuts(*settings, user->config / "device.json");
  } else {
    auto opened = open_user_vault(*folders, settings->device_id);
    if (!opened) return FatalStop{opened.error(), path_display_text(folders->vault)};
    vault = std::move(*opened);
  }

  // Needs the open vault to look the context up, and the path because forgetting one rewrites the
  // settings file.
  forget_unusable_active_context(*vault, *settings, settings_path);
  // Runs while no state is registered yet, so no command can reach the vault before the timer has
  // recovered.
  if (input.start_work_timer) input.start_work_timer(*vault);

  // Set before the marking below, so that the changes it makes to unfinished conversions are
  // reported as well.
  if (input.change_sink) set_change_sink(*vault->shared, input.change_sink);
  mark_unfinished_conversions(*vault);
  // Either choice keeps the run's keys apart from the user's own; a tutorial counts even when
  // MOR_DATA_DIR is unset.
  const bool root_chosen = data_dir.has_value() || tutorial_base.has_value();
  auto key_store = std::make_shared<ai::SecretServiceKeyStore>(
      root_chosen ? test_key_service_name(folders->data) : std::string(key_service_name()));
  auto local_api = std::make_shared<const LocalApiSetup>(make_local_api_setup(*folders, key_store));
  if (input.states) input.states->manage_local_api(local_api);
  // The address override is given twice: to the provider clients, and to the gateway itself, which
  // keeps it for resolving destinations.
  auto gateway = ai::start_gateway({input.runtime, ai::make_provider_clients(*ai_base), *vault, key_store,
                                    input.conversion_progress, *ai_base, ai::conversion_steps()});
  if (input.states) input.states->manage_gateway(gateway);
  auto knowledge = start_index(*vault, *folders, data_dir.has_value(), input.env);
  if (input.states) input.states->manage_knowledge(knowledge);

  auto state = std::make_shared<AppState>();
  state->settings_path = settings_path;
  // From here on vault, settings and ai_base are moved from. Anything that still needs them
  // belongs above, or must read them through state.
  state->vault = std::move(*vault);
  state->settings = std::move(*settings);
  state->tutorial = tutorial_base.has_value();
  // Reads the vault through state because the local one was moved from three lines earlier.
  state->fulltext_merger = IdleFulltextMerger::start(state->vault.shared, kFulltextMergeIdle);
  // Registered last, with all its fields set, since a command may use the state as soon as it is
  // there.
  if (input.states) input.states->manage(state);
  return SetupReady{std::move(state), std::move(*folders), std::move(*ai_base), std::move(key_store),
                    std::move(gateway), std::move(local_api)};
}

}  // namespace mor::app
