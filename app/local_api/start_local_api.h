// Starts the local socket server once, at setup, after the vault is open: a
// task on the runtime, at the socket path and with the key store of the run's
// LocalApiSetup. moraine never stops it: at quit the vault is closed for
// writing and later calls are refused by it.
#pragma once

#include <asio/any_io_executor.hpp>
#include <memory>

#include "app/local_api/local_api_setup.h"
#include "app/local_api/pipe_server.h"
#include "core/vault/vault.h"

namespace mor::app {

// `io` runs the listener and the connections; `blocking` each request's checks and tool call.
std::shared_ptr<PipeListener> start_local_api(const Vault& vault, const LocalApiSetup& setup, asio::any_io_executor io,
                                              asio::any_io_executor blocking);

}  // namespace mor::app
