// The local socket server: listens at a path in a folder only this user can
// use, accepts peers of this uid only (others are closed without a word),
// reads one request line per connection and writes one reply line.
//
// Per connection: the line must arrive within the read deadline; the checks
// and the tool call run on the blocking pool; the reply is written within the
// write deadline; then whatever the client still sends is read and dropped
// until it closes, the connection's 1 MiB read budget is spent, or the linger
// time since the reply has passed. Past the cap on open connections the
// listener stops accepting and the rest wait in the backlog.
#pragma once

#include <asio/any_io_executor.hpp>
#include <chrono>
#include <filesystem>
#include <memory>
#include <functional>
#include <string_view>

#include "app/local_api/local_api.h"

namespace mor::app {

struct PipeServerLimits {
  std::chrono::milliseconds read_deadline{10000};
  std::chrono::milliseconds write_deadline{5000};
  std::chrono::milliseconds linger{5000};
  size_t max_connections = 64;
};

// Starts the listener as a task on `io` without waiting for it. A place that
// cannot be claimed or a socket that cannot be bound ends it with the line
// "[moraine] MCP cannot listen on <path>: <error>" given to `log_line`; the
// program goes on. Nothing else is ever logged.
using LogLine = std::function<void(std::string_view)>;
struct PipeListener;
std::shared_ptr<PipeListener> listen_pipe(asio::any_io_executor io, asio::any_io_executor blocking,
                                          std::filesystem::path socket_path, std::shared_ptr<LocalApi> api,
                                          LogLine log_line, PipeServerLimits limits = {});

// Stops accepting and lets go of the socket's lock; connections already open
// finish within their deadlines. For the command host's quit: moraine never stops it.
void stop_pipe_listener(const std::shared_ptr<PipeListener>& listener);

}  // namespace mor::app
