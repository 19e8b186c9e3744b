// Where the program keeps its files. Everything lies in one data folder:
// MOR_DATA_DIR when set and not empty, else the per-user folder
// $XDG_DATA_HOME/app.moraine.desktop ($HOME/.local/share/... without it).
//
//   <data>/vault/               the vault
//   <data>/config/device.json   this computer's settings
//   <data>/models/              the embedding model
//   <data>/tutorial/            the tutorial's own vault, config and page storage
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/error.h"

namespace mor::app {

inline constexpr std::string_view kAppIdentifier = "app.moraine.desktop";
inline constexpr std::string_view kDataFolderUnknown = "the application data folder is not known";

struct AppFolders {
  std::filesystem::path vault;   // given to open_vault
  std::filesystem::path config;  // holds device.json
  std::filesystem::path data;    // names the local MCP socket
  std::filesystem::path base;    // holds the models folder

  bool operator==(const AppFolders&) const = default;
};

// An environment variable's value, none when unset; tests pass their own.
using EnvLookup = std::function<std::optional<std::string>(const char* name)>;
std::optional<std::string> process_env(const char* name);

// A data folder given by its user, made absolute and resolved once (links,
// "." and ".."), so that the vault, its backups and exports and the lock of
// the running program all name the same folder however the path was written.
std::filesystem::path resolve_data_folder(const std::filesystem::path& folder);

// MOR_DATA_DIR when it is set and not empty (resolved); an empty value counts as unset.
std::optional<std::filesystem::path> data_dir_override(const EnvLookup& env = process_env);

// The per-user application data folder. XDG_DATA_HOME counts only when it is
// an absolute path, as the XDG base-directory rules say.
// NotFound (kDataFolderUnknown): neither it nor HOME is usable.
Result<std::filesystem::path> app_data_folder(const EnvLookup& env = process_env);
// The application configuration folder: `config` inside the data folder.
Result<std::filesystem::path> app_config_folder(const EnvLookup& env = process_env);

// Pure joining: with a data folder override D everything lies under D,
// else under the application data folder A and configuration folder C.
AppFolders resolve_folders(const std::optional<std::filesystem::path>& data_dir,
                           const std::filesystem::path& app_data, const std::filesystem::path& app_config);

// The tutorial's folders under its base folder B: B/tutorial/{vault,config}.
AppFolders tutorial_app_folders(const std::filesystem::path& base);

// The tutorial's base folder: the override, else the application data
// folder; else the text kDataFolderUnknown.
std::expected<std::filesystem::path, std::string> tutorial_base_folder(const EnvLookup& env = process_env);

}  // namespace mor::app
