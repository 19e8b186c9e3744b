// An HTTP/1.1 server on 127.0.0.1 at a port of the system's choosing, for the
// download tests. Each connection gets one answer and is closed. A route
// answers with a status and a body, or breaks off, or never ends, or
// redirects.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace mor::testing {

struct Route {
  enum class Kind { Body, Cut, Endless, Redirect };
  Kind kind = Kind::Body;
  int status = 200;
  std::string body;      // Cut: only the first half is sent, though the length says all
  std::string location;  // Redirect
  // Runs on the server's thread once the head is sent (a test may look around mid-transfer).
  std::function<void()> on_head;
};

class LoopbackServer {
 public:
  LoopbackServer();
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  // "http://127.0.0.1:<port>"
  std::string base() const;
  void route(const std::string& path, Route route);
  // How many requests asked for the path.
  int requests(const std::string& path) const;

 private:
  void serve();
  void answer(int client);

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::map<std::string, std::shared_ptr<const Route>> routes_;  // shared: a body may be large
  std::map<std::string, int> requests_;
  std::thread thread_;
};

}  // namespace mor::testing
