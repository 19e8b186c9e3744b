// What start-up makes for the local MCP socket and the AI-client commands:
// where the socket lies, where the relay program is looked for, and the key
// store that holds the client tokens. Registered once, as a managed state, by
// `moraine` and the command host; it never changes afterwards.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "ai/keys/key_store.h"

namespace mor::app {

struct LocalApiSetup {
  // <runtime folder>/mcp-<FNV-1a hex of the data folder>.sock: the tutorial's
  // folder has a socket of its own.
  std::filesystem::path socket_path;
  // `mor-mcp` beside the running program, whether it is there or not; empty
  // when the program's own path is unknown.
  std::filesystem::path relay_path;
  // The store of the client tokens, entries "mcp-client:<client id>".
  std::shared_ptr<ai::KeyStore> key_store;
};

// The key store's entry of a client's token.
inline std::string client_token_account(std::string_view client_id) { return "mcp-client:" + std::string(client_id); }

}  // namespace mor::app
