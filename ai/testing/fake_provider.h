// The scriptable stand-in provider (fake_provider.py) as a test sees it: a
// child process on 127.0.0.1 that answers each POST with the reply scripted
// for its path and records what it was sent. Ended with the object.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "core/base/json.h"

namespace mor::ai::testing {

struct FakeOptions {
  std::vector<std::string> binds;  // addresses on one port; 127.0.0.1 when none
  std::optional<std::pair<std::string, std::string>> tls;  // certificate and key files
  bool proxy = false;
};

class FakeProvider {
 public:
  explicit FakeProvider(const FakeOptions& options = {});
  ~FakeProvider();
  FakeProvider(const FakeProvider&) = delete;
  FakeProvider& operator=(const FakeProvider&) = delete;

  int port() const { return port_; }
  // "http://127.0.0.1:<port>"
  std::string base() const;
  // Queues replies (fake_provider.py's REPLY objects) for a path.
  void script(const std::string& path, const Json& replies);
  Json requests();
  // When the client closed request `index`'s connection (the system's
  // monotonic clock, seconds), waiting at most `timeout` seconds.
  std::optional<double> closed_at(size_t index, double timeout = 5);

 private:
  Json call(const Json& command);

  pid_t pid_ = -1;
  int to_fake_ = -1;
  int from_fake_ = -1;
  std::string pending_;
  int port_ = 0;
};

// The monotonic clock the fake's times are on, in seconds.
double monotonic_seconds();

// Writes the fake's test certificates into `folder` (see fake_provider.py make-certs).
void make_test_certificates(const std::string& folder);

// A port on 127.0.0.1 that nothing listens on.
int closed_port();

}  // namespace mor::ai::testing
