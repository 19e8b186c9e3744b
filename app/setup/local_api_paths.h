// Where the local MCP socket and the relay program are, as start-up gives
// them to LocalApiSetup.
#pragma once

#include <filesystem>
#include <memory>

#include "ai/keys/key_store.h"
#include "app/local_api/local_api_setup.h"
#include "app/settings/app_folders.h"

namespace mor::app {

// `runtime` / "mcp-" + fnv1a_hex(the data folder's UTF-8 text) + ".sock".
// Named apart from the single-instance guard's "instance-<hash>" files.
std::filesystem::path mcp_socket_path(const std::filesystem::path& runtime, const std::filesystem::path& data_folder);

// "mor-mcp" in the folder of `program` (the running executable); empty when
// `program` is empty or has no folder.
std::filesystem::path relay_program_path(const std::filesystem::path& program);

// The running executable as /proc/self/exe names it; empty when unreadable.
std::filesystem::path running_program_path();

// The socket under the same runtime folder as the instance lock (its fallback
// <base>/run), for the folders' data folder; the relay beside this program.
LocalApiSetup make_local_api_setup(const AppFolders& folders, std::shared_ptr<ai::KeyStore> key_store);

}  // namespace mor::app
