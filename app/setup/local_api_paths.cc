/*
 * Works out two paths for the local API: a socket named after the data folder's hash, and the
 * relay program found beside the running executable. make_local_api_setup joins them with the key
 * store.
 */
#include "app/setup/local_api_paths.h"

#include <system_error>

#include "app/platform/instance_lock.h"
#include "core/vault/vault_info.h"

namespace mor::app {

namespace fs = std::filesystem;

fs::path mcp_socket_path(const fs::path& runtime, const fs::path& data_folder) {
  return runtime / ("mcp-" + fnv1a_hex(path_display_text(data_folder)) + ".sock");
}

fs::path relay_program_path(const fs::path& program) {
  // A bare "moraine" has no parent, and without this check the result would be a relative
  // "mor-mcp" that depends on the working directory.
  if (program.empty() || !program.has_parent_path()) return {};
  return program.parent_path() / "mor-mcp";
}

fs::path running_program_path() {
  std::error_code ec;
  // The error_code form reports a failed read through ec instead of throwing.
  fs::path program = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : program;
}

LocalApiSetup make_local_api_setup(const AppFolders& folders, std::shared_ptr<ai::KeyStore> key_store) {
  // The socket's folder comes from base but its hash from data. The two differ in tutorial mode,
  // so the tutorial gets a socket of its own.
  return {mcp_socket_path(runtime_folder(folders.base / "run"), folders.data),
          relay_program_path(running_program_path()), std::move(key_store)};
}

}  // namespace mor::app
