/*
 * Closes the gateway: sets the closing flag, tells each registered run to quit, and waits up to
 * kCloseWait for the registry to empty, with a line on stderr if runs remain.
 */
#include <cstdio>

#include "ai/gateway/gateway_runs.h"

namespace mor::ai {

void close_gateway(Gateway& gateway) {
  bool runs_left = false;
  {
    std::unique_lock lock(gateway.registry_mutex);
    gateway.closing = true;
    for (auto& [generation_id, entry] : gateway.runs) entry.sender->send("quit");
    const auto deadline = std::chrono::steady_clock::now() + kCloseWait;
    // Waiting lets go of the mutex, which RunRegistration::release needs to erase an entry.
    gateway.run_left.wait_until(lock, deadline, [&] { return gateway.runs.empty(); });
    runs_left = !gateway.runs.empty();
  }
  if (runs_left) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(kRunsLeftLine.size()), kRunsLeftLine.data());
    std::fflush(stderr);
  }
}

}  // namespace mor::ai
