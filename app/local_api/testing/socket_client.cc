/*
 * Connects to the local socket, sends bytes and collects what comes back, with connecting and
 * reading bounded by time limits. Both public reads share one loop and differ only in whether a
 * line feed ends it.
 */
#include "app/local_api/testing/socket_client.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <thread>

namespace mor::app::testing {

std::optional<SocketClient> SocketClient::connect(const std::filesystem::path& path,
                                                  std::chrono::milliseconds patience) {
  auto until = std::chrono::steady_clock::now() + patience;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
  for (;;) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return std::nullopt;
    // Each try uses a new socket, since one whose connect failed cannot be relied on for another.
    // The time is checked after the try, so even zero patience gets one attempt.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) return SocketClient(fd);
    ::close(fd);
    if (std::chrono::steady_clock::now() > until) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

SocketClient::~SocketClient() {
  if (fd_ >= 0) ::close(fd_);
}

bool SocketClient::send(std::string_view bytes) {
  while (!bytes.empty()) {
    // The kernel may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed peer
    // into a false result instead of a signal that ends the test program.
    ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

void SocketClient::close_sending() { ::shutdown(fd_, SHUT_WR); }

SocketClient::Received SocketClient::read_until_closed(std::chrono::milliseconds limit) { return read(limit, false); }
SocketClient::Received SocketClient::read_line(std::chrono::milliseconds limit) { return read(limit, true); }

SocketClient::Received SocketClient::read(std::chrono::milliseconds limit, bool stop_at_line_feed) {
  Received received;
  auto until = std::chrono::steady_clock::now() + limit;
  char chunk[65536];
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) return received;
    pollfd waiting{fd_, POLLIN, 0};
    // A timeout or an interrupted wait goes back to the deadline check, which ends the read with
    // what has arrived.
    if (::poll(&waiting, 1, static_cast<int>(left.count())) <= 0) continue;
    ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
    if (n <= 0) {
      received.closed = true;
      return received;
    }
    received.bytes.append(chunk, static_cast<size_t>(n));
    // Bytes that came in the same chunk after the line feed are kept in the result.
    if (stop_at_line_feed && received.bytes.find('\n') != std::string::npos) return received;
  }
}

}  // namespace mor::app::testing
