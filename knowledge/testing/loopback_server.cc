/*
 * One background thread takes connections in turn and answers each from a table of routes that the
 * test's thread fills. The constructor binds, learns the port and starts that thread; the
 * destructor raises the stop flag, shuts the listener down and joins. Routes and request counts
 * are shared under one mutex, but answers are sent outside it, so a test can add routes or read
 * counts mid-transfer. A long answer holds up the next client.
 */
#include "knowledge/testing/loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace mor::testing {

namespace {

// A send may take only part of the data, so the rest is offered again. MSG_NOSIGNAL turns a client
// that hung up into a false return instead of a SIGPIPE, which would end the process by default.
bool send_all(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// `extra` holds whole header lines, each with its own CRLF; the last CRLF here is the blank line
// that ends the head.
std::string head(int status, const std::string& extra) {
  return "HTTP/1.1 " + std::to_string(status) + " Whatever\r\nConnection: close\r\n" + extra + "\r\n";
}

}  // namespace

LoopbackServer::LoopbackServer() {
  listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listener_, 16) != 0) {
    throw std::runtime_error("the loopback server cannot listen");
  }
  // The port is settled by the bind, so it is read back before the thread starts and before base()
  // can be called.
  socklen_t len = sizeof addr;
  ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  thread_ = std::thread([this] { serve(); });
}

LoopbackServer::~LoopbackServer() {
  stopping_ = true;
  ::shutdown(listener_, SHUT_RDWR);
  // Joined before the close, so that serve() never polls a descriptor number that has been closed
  // or reused.
  thread_.join();
  ::close(listener_);
}

std::string LoopbackServer::base() const { return "http://127.0.0.1:" + std::to_string(port_); }

void LoopbackServer::route(const std::string& path, Route route) {
  std::lock_guard lock(mutex_);
  // An answer under way holds its own pointer, so replacing a route does not free the body being
  // sent.
  routes_[path] = std::make_shared<const Route>(std::move(route));
}

int LoopbackServer::requests(const std::string& path) const {
  std::lock_guard lock(mutex_);
  auto it = requests_.find(path);
  return it == requests_.end() ? 0 : it->second;
}

void LoopbackServer::serve() {
  while (!stopping_) {
    pollfd p{listener_, POLLIN, 0};
    // The 100 ms limit brings the loop back to `stopping_` when no client comes.
    if (::poll(&p, 1, 100) <= 0) continue;
    int client = ::accept(listener_, nullptr, nullptr);
    if (client < 0) continue;
    answer(client);
    ::close(client);
  }
}

void LoopbackServer::answer(int client) {
  std::string request;
  char buffer[4096];
  while (request.find("\r\n\r\n") == std::string::npos) {
    ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
    if (n <= 0) return;
    request.append(buffer, static_cast<size_t>(n));
  }
  size_t start = request.find(' ') + 1;
  std::string path = request.substr(start, request.find(' ', start) - start);
  std::shared_ptr<const Route> found;
  {
    std::lock_guard lock(mutex_);
    // Counted before any answer goes out, and for paths without a route too.
    ++requests_[path];
    auto it = routes_.find(path);
    if (it != routes_.end()) found = it->second;
  }
  if (!found) found = std::make_shared<const Route>(Route{Route::Kind::Body, 404, "no such file", "", nullptr});
  const Route& route = *found;
  switch (route.kind) {
    case Route::Kind::Body:
      if (!send_all(client, head(route.status, "Content-Length: " + std::to_string(route.body.size()) + "\r\n"))) return;
      if (route.on_head) route.on_head();
      send_all(client, route.body);
      break;
    case Route::Kind::Cut:
      if (!send_all(client, head(200, "Content-Length: " + std::to_string(route.body.size()) + "\r\n"))) return;
      if (route.on_head) route.on_head();
      // A body of 10 bytes is announced as 10 and sends 5.
      send_all(client, std::string_view(route.body).substr(0, route.body.size() / 2));
      break;
    case Route::Kind::Endless: {
      if (!send_all(client, head(200, ""))) return;
      if (route.on_head) route.on_head();
      std::string piece(64 * 1024, 'e');
      while (!stopping_ && send_all(client, piece)) {
      }
      break;
    }
    case Route::Kind::Redirect:
      send_all(client, head(route.status, "Location: " + route.location + "\r\nContent-Length: 0\r\n"));
      break;
  }
  ::shutdown(client, SHUT_WR);
}

}  // namespace mor::testing
