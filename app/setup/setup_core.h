// The part of the start-up sequence that needs no windows, shared by
// `moraine` and the command host. In order:
//
//   1. the data folder override D: MOR_DATA_DIR when set, UTF-8 and not empty
//   2. a tutorial folder error from the start: fatal stop
//   3. the folders (AppFolders): both per-user folders are asked for even with D;
//      in tutorial mode the tutorial's under its base, which without D must be
//      the per-user data folder
//   4. the AI base override (MOR_AI_BASE_URL, only with D)
//   5. the settings: config/device.json, created with the defaults when missing
//   6. the vault, opened with the settings' device id; a tutorial vault in
//      the user's folder is refused
//   7. tutorial mode: the tutorial's vault, reset when its seed was
//      interrupted, seeded when fresh (its opening context made active)
//   9. tutorial mode: the user's own global shortcuts
//  10. a remembered active context that is archived or unreadable is forgotten
//  11. the work timer's start the caller gives (recovery, then the heartbeat)
//  13. the change sink the caller gives, then the key store over the Secret
//      Service: the test service name of the data folder when MOR_DATA_DIR or
//      tutorial mode chose it (key_service_name.h), else the default one;
//      the local API's setup over it (local_api_paths.h), registered; then
//      the AI gateway on the caller's runtime, with the four provider
//      clients (on the AI base override when there is one), the vault, the
//      key store and the caller's progress callback, and its change
//      listener; registered with the caller's states
//  14. the Knowledge index: its indexer over the vault (model folder
//      MOR_EMBED_MODEL_DIR or <base>/models/bge-small-en-v1.5), its change
//      listener and its thread, registered with the caller's states
//  17. AppState, registered with the caller's states
//
// The windowed steps in between (local API, shortcuts, tray, showing the
// window) are the program's own.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include <asio/any_io_executor.hpp>

#include "ai/gateway/gateway.h"
#include "ai/keys/secret_service_key_store.h"
#include "app/commands/managed_states.h"
#include "app/local_api/local_api_setup.h"
#include "app/settings/app_folders.h"
#include "app/setup/fatal_stop.h"
#include "app/setup/start_info.h"
#include "app/state/app_state.h"
#include "core/vault/vault.h"

namespace mor::app {

struct SetupReady {
  std::shared_ptr<AppState> state;  // already registered
  AppFolders folders;
  std::optional<std::string> ai_base_override;
  std::shared_ptr<ai::SecretServiceKeyStore> key_store;  // opens nothing until its first use
  std::shared_ptr<ai::Gateway> gateway;                  // already registered
  std::shared_ptr<const LocalApiSetup> local_api;        // already registered
};

// The start cannot go on: the program ends through its build error with this text.
struct SetupFailure {
  std::string text;
};

// A fatal stop leaves nothing open and nothing registered.
using SetupOutcome = std::variant<SetupReady, FatalStop, SetupFailure>;

struct SetupInput {
  StartInfo start;
  EnvLookup env = process_env;
  ChangeCallback change_sink;             // every commit from step 13 on reaches it
  std::shared_ptr<ManagedStates> states;  // where AppState is registered
  // Runs on whichever vault is open, before any page command can reach it.
  std::function<void(const Vault&)> start_work_timer;
  // The worker pool the gateway starts its runs on, and where their progress goes.
  asio::any_io_executor runtime;
  ai::ConversionProgress conversion_progress;
};

SetupOutcome run_setup_core(const SetupInput& input);

// The fatal stop's message for a vault that could not be opened: our own
// words with the file's path; the error's own text where it is already ours.
std::string vault_failure_text(const CoreError& error, const std::filesystem::path& vault_folder);

}  // namespace mor::app
