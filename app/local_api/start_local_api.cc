#include "app/local_api/start_local_api.h"

#include <iostream>

#include "app/local_api/pipe_server.h"

namespace mor::app {

void start_local_api(const Vault& vault, const std::filesystem::path& socket_path, std::shared_ptr<ai::KeyStore> keys,
                     asio::any_io_executor io, asio::any_io_executor blocking) {
  auto api = std::make_shared<LocalApi>(vault, std::move(keys));
  listen_pipe(std::move(io), std::move(blocking), socket_path, std::move(api),
              [](std::string_view line) { std::cerr << line << std::endl; });
}

}  // namespace mor::app
