// A vault with registered clients, their tokens in an in-memory key store and
// a few tools that answer plainly, and signed request lines for them: what the
// server's tests, fuzz target and benchmark start from.
#pragma once

#include <memory>
#include <string>

#include "ai/testing/memory_key_store.h"
#include "app/local_api/local_api.h"
#include "core/testing/temp_dir.h"

namespace mor::app::testing {

inline constexpr std::string_view kToken = "5f0c1e2d3b4a69788796a5b4c3d2e1f00f1e2d3c4b5a69788796a5b4c3d2e1f0";
inline constexpr std::string_view kClient = "cl-1";         // live, token stored
inline constexpr std::string_view kRemovedClient = "cl-gone";  // removed, token still stored
inline constexpr std::string_view kTokenlessClient = "cl-bare";  // live, no token stored

// Tools: "echo" answers its arguments; "refuse" fails with NotFound "no such thing";
// "throw" throws, as a handler that does not complete.
const ToolRegistry& fixture_tools();

struct PipeFixture {
  explicit PipeFixture(const std::filesystem::path& folder);
  std::shared_ptr<LocalApi> fresh_api() const;  // a new replay cache over the same vault and store

  Vault vault;
  std::shared_ptr<ai::testing::MemoryKeyStore> keys;
  std::shared_ptr<LocalApi> api;
};

// The request line (no line feed) with its members written as the relay writes them.
std::string signed_line(std::string_view nonce, std::string_view tool = "echo", std::string_view args = "{}",
                        std::string_view client = kClient, std::string_view token = kToken);
// A nonce made of a counter, 32 lower-case hex digits.
std::string counter_nonce(uint64_t n);

}  // namespace mor::app::testing
