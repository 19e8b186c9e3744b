// The transport seam of the test binaries that reach a TLS fake: trust the
// test authority and send the test host names to 127.0.0.1. Compiled into
// those binaries only (as an object of their own, so that it always wins
// over the program's empty definition).
#pragma once

#include <string>
#include <vector>

namespace mor::ai::testing {

struct TestTransport {
  std::string ca_file;               // empty: the system's authorities
  std::vector<std::string> resolve;  // "host:port:address" entries
};

// Applies to every client made afterwards.
void set_test_transport(TestTransport transport);

}  // namespace mor::ai::testing
