// A plain blocking client of the local socket for tests: connect, send, read
// until the server closes or a time limit passes.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace mor::app::testing {

class SocketClient {
 public:
  // Connects, retrying while the listener is still starting (up to `patience`).
  static std::optional<SocketClient> connect(const std::filesystem::path& path,
                                             std::chrono::milliseconds patience = std::chrono::seconds(5));
  SocketClient(SocketClient&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  SocketClient& operator=(SocketClient&&) = delete;
  ~SocketClient();

  bool send(std::string_view bytes);
  void close_sending();
  struct Received {
    std::string bytes;
    bool closed = false;  // the server closed (end of stream or reset) before the limit
  };
  // Reads until the server closes or `limit` has passed.
  Received read_until_closed(std::chrono::milliseconds limit);
  // Reads one line (up to its line feed) or until closed or `limit`.
  Received read_line(std::chrono::milliseconds limit);

 private:
  explicit SocketClient(int fd) : fd_(fd) {}
  Received read(std::chrono::milliseconds limit, bool stop_at_line_feed);
  int fd_ = -1;
};

}  // namespace mor::app::testing
