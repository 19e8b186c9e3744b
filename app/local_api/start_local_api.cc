/*
 * Builds one LocalApi from the vault and the setup's key store and hands it to the listener, whose
 * log lines go to standard error, flushed at once.
 */
#include "app/local_api/start_local_api.h"

#include <iostream>

namespace mor::app {

std::shared_ptr<PipeListener> start_local_api(const Vault& vault, const LocalApiSetup& setup, asio::any_io_executor io,
                                              asio::any_io_executor blocking) {
  return listen_pipe(std::move(io), std::move(blocking), setup.socket_path,
                     std::make_shared<LocalApi>(vault, setup.key_store),
                     [](std::string_view line) { std::cerr << line << std::endl; });
}

}  // namespace mor::app
