// What the socket server's tasks share, one per process: the vault, the key
// store holding the client tokens, and the replay cache.
#pragma once

#include <memory>

#include "ai/keys/key_store.h"
#include "app/local_api/nonce_cache.h"
#include "core/services/mcp/tool_service.h"
#include "core/vault/vault.h"

namespace mor::app {

struct LocalApi {
  LocalApi(Vault vault_handle, std::shared_ptr<ai::KeyStore> key_store, const ToolRegistry& tool_set = mcp_tools())
      : vault(std::move(vault_handle)), keys(std::move(key_store)), tools(&tool_set) {}

  Vault vault;
  std::shared_ptr<ai::KeyStore> keys;
  const ToolRegistry* tools;
  NonceCache nonces;
};

}  // namespace mor::app
