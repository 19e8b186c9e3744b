/*
 * Works out where the program's files lie, from environment variables read through a function the
 * caller may replace. The override and the per-user folder are looked up separately;
 * resolve_folders() and tutorial_app_folders() then join names without touching the disk.
 */
#include "app/settings/app_folders.h"

#include <stdlib.h>

namespace mor::app {

namespace fs = std::filesystem;

namespace {

std::optional<std::string> non_empty(const EnvLookup& env, const char* name) {
  auto value = env(name);
  if (!value || value->empty()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<std::string> process_env(const char* name) {
  const char* value = ::getenv(name);
  if (!value) return std::nullopt;
  return std::string(value);
}

fs::path resolve_data_folder(const fs::path& folder) {
  std::error_code ec;
  fs::path absolute = fs::absolute(folder, ec);
  if (ec) return folder.lexically_normal();
  // Resolves the part of the path that exists and normalises the rest, so the folder need not
  // exist yet. On an error the absolute path is tidied as text, with links left in place.
  fs::path resolved = fs::weakly_canonical(absolute, ec);
  return ec ? absolute.lexically_normal() : resolved;
}

std::optional<fs::path> data_dir_override(const EnvLookup& env) {
  auto value = non_empty(env, "MOR_DATA_DIR");
  if (!value) return std::nullopt;
  return resolve_data_folder(*value);
}

Result<fs::path> app_data_folder(const EnvLookup& env) {
  if (auto xdg = non_empty(env, "XDG_DATA_HOME"); xdg && fs::path(*xdg).is_absolute())
    return fs::path(*xdg) / kAppIdentifier;
  if (auto home = non_empty(env, "HOME")) return fs::path(*home) / ".local" / "share" / kAppIdentifier;
  return fail(CoreError::not_found(std::string(kDataFolderUnknown)));
}

Result<fs::path> app_config_folder(const EnvLookup& env) {
  MOR_ASSIGN(fs::path data, app_data_folder(env));
  return data / "config";
}

AppFolders resolve_folders(const std::optional<fs::path>& data_dir, const fs::path& app_data,
                           const fs::path& app_config) {
  // With an override both other arguments are ignored, app_config too.
  if (data_dir) return {*data_dir / "vault", *data_dir / "config", *data_dir, *data_dir};
  return {app_data / "vault", app_config, app_data, app_data};
}

// `base` stays outside the tutorial folder, so its models folder is the one directly under `base`:
// /b/models, not /b/tutorial/models.
AppFolders tutorial_app_folders(const fs::path& base) {
  fs::path tutorial = base / "tutorial";
  return {tutorial / "vault", tutorial / "config", tutorial, base};
}

std::expected<fs::path, std::string> tutorial_base_folder(const EnvLookup& env) {
  if (auto dir = data_dir_override(env)) return *dir;
  auto data = app_data_folder(env);
  if (!data) return std::unexpected(std::string(kDataFolderUnknown));
  return *data;
}

}  // namespace mor::app
