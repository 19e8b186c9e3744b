// A registered AI application (an MCP client) as the pages see it: the row,
// and for a live client every context it could be let read, with the
// context's AI switch and this client's exclusion of it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/sql/connection.h"
#include "core/vault/vault.h"

namespace mor {

struct ClientContext {
  std::string context_id;
  std::string context_title;
  bool ai_enabled = false;
  bool excluded = false;
};

struct AiClient {
  std::string id;
  std::string name;
  int64_t created_at = 0;
  std::optional<int64_t> revoked_at;
  bool may_propose = false;             // always false once removed
  std::vector<ClientContext> contexts;  // neither deleted nor archived; empty once removed
};

// Reads on whatever connection or write the caller holds, so a write sees
// itself. NotFound "client <id>" when there is no row.
Result<AiClient> load_ai_client(sql::Connection& conn, std::string_view id);

// Every client, on the caller's connection: live ones first, newest first,
// then by id. The contexts are read once for all of them.
Result<std::vector<AiClient>> load_ai_clients(sql::Connection& conn);

// Every client, in one read, as load_ai_clients.
Result<std::vector<AiClient>> list_ai_clients(const Vault& vault);

}  // namespace mor
