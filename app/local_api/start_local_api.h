// Starts the local socket server once, at setup, after the vault is open: a
// task on the runtime that is never stopped. At quit the vault is closed for
// writing and later calls are refused by it.
#pragma once

#include <asio/any_io_executor.hpp>
#include <filesystem>
#include <memory>

#include "ai/keys/key_store.h"
#include "core/vault/vault.h"

namespace mor::app {

// `io` runs the listener and the connections; `blocking` each request's checks and tool call.
void start_local_api(const Vault& vault, const std::filesystem::path& socket_path, std::shared_ptr<ai::KeyStore> keys,
                     asio::any_io_executor io, asio::any_io_executor blocking);

}  // namespace mor::app
