// The AI-client commands: register an AI app and show its configuration,
// list, remove, allow proposals, choose its contexts, and read what it asked
// for. Main window only. None records a change: each answers the new state.
#include <algorithm>

#include "app/commands/ai_client_json.h"
#include "app/commands/client_config.h"
#include "app/commands/command_table.h"
#include "app/commands/mcp_guard.h"
#include "core/services/ai/access_log.h"
#include "core/services/vault_operations.h"

namespace mor::app {

namespace {

// Used only when the caller gives no limit at all.
constexpr int64_t kDefaultLogLimit = 200;
// Caps what a caller may ask for, so one answer cannot carry an unbounded log.
constexpr int64_t kLongestLog = 1000;

OrderedJson clients_json(const std::vector<AiClient>& clients) {
  OrderedJson out = OrderedJson::array();
  for (const auto& c : clients) out.push_back(ai_client_json(c));
  return out;
}

OrderedJson log_json(const std::vector<AccessLogEntry>& entries) {
  OrderedJson out = OrderedJson::array();
  for (const auto& e : entries) out.push_back(access_log_entry_json(e));
  return out;
}

// The client is registered before its token is stored because the store's account name is built
// from the new client's id. A refused name therefore ends here, with no token made.
Outcome add_client(const McpStates& s, const std::string& name) {
  auto client = register_ai_client(s.app->vault, name);
  if (!client) return reject(core_error_to_command_error(client.error()));
  auto token = new_client_token();
  // Holds the outcome of both steps, making the token and storing it, so that a failure of either
  // takes the same way out below.
  std::expected<void, std::string> kept;
  if (token)
    kept = s.local_api->key_store->set_credential(client_token_account(client->id), *token);
  else
    kept = std::unexpected(token.error());
  if (!kept) {
    // Without its token the client could never be used: it stays, removed.
    (void)remove_ai_client(s.app->vault, client->id);
    // The answer carries the token's own failure; the result of the removal above is dropped and
    // cannot replace it.
    return reject({"key_store", "the token could not be kept: " + kept.error()});
  }
  // The token has been stored by now, so it can be moved into the reply.
  return client_config_reply(client_config_json(*s.local_api, std::move(*client), std::move(*token)));
}

// The client is looked up before the key store is asked, so an unknown or removed id is answered
// "no such client" even while the store is failing.
Outcome show_config(const McpStates& s, const std::string& id) {
  auto clients = list_ai_clients(s.app->vault);
  if (!clients) return reject(core_error_to_command_error(clients.error()));
  // The list includes removed clients, so revoked_at has to be tested here; matching the id alone
  // would show a removed client's configuration.
  auto live = std::ranges::find_if(*clients, [&](const AiClient& c) { return c.id == id && !c.revoked_at; });
  if (live == clients->end()) return reject({"not_found", "no such client"});
  auto stored = s.local_api->key_store->get_credential(client_token_account(id));
  // The result has two layers: the outer one fails when the store cannot answer, the inner one is
  // empty when it answered but holds no entry. The page gets a different code for each.
  if (!stored) return reject({"key_store", stored.error()});
  if (!*stored) return reject({"not_found", "this client's token is not on this computer"});
  // The text read from the store is zeroed as it goes.
  ai::SecretText token(std::move(**stored));
  // `live` points into the local `clients` list, which is not read again, so its element can be
  // moved out.
  return client_config_reply(client_config_json(*s.local_api, std::move(*live), std::move(token)));
}

// With no limit the answer is 200. A given one is pulled into 1 to 1000: -5 and 0 become 1, 5
// stays 5, and 5000 becomes 1000.
int64_t bounded_log_limit(std::optional<int64_t> limit) {
  if (!limit) return kDefaultLogLimit;
  return std::clamp<int64_t>(*limit, 1, kLongestLog);
}

}  // namespace

void register_mcp_commands(CommandTable& t) {
  t.add("mcp_clients", [](const CommandContext& c) -> Outcome {
    // As in each command below, the window and the states are checked before any argument is read,
    // so a call from another window learns nothing about its arguments.
    MOR_ASSIGN(auto s, require_main_window_for_mcp(c));
    return answer(list_ai_clients(s.app->vault), clients_json);
  });
  t.add("mcp_client_add", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto s, require_main_window_for_mcp(c));
    MOR_ASSIGN(auto name, c.required<std::string>("name"));
    return add_client(s, name);
  });
  t.add("mcp_client_config", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto s, require_main_window_for_mcp(c));
    MOR_ASSIGN(auto id, c.required<std::string>("id"));
    return show_config(s, id);
  });
  t.add("mcp_client_remove", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto s, require_main_window_for_mcp(c));
    MOR_ASSIGN(auto id, c.required<std::string>("id"));
    // The vault goes first: an unknown id fails here and the key store is left alone.
    auto removed = remove_ai_client(s.app->vault, id);
    // Also after an earlier removal; whether there was an entry, or its deletion failed, changes nothing.
    if (removed) (void)s.local_api->key_store->delete_credential(client_token_account(id));
    // `removed` is moved only now, after the test above has read it.
    return answer(std::move(removed), ai_client_json);
  });
  t.add("mcp_client_allow_proposals", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto s, require_main_window_for_mcp(c));
    MOR_ASSIGN(auto id, c.required<std::string>("id"));
    MOR_ASSIGN(bool allowed, c.required<bool>("allowed"));
    return answer(set_client_may_propose(s.app->vault, id, allowed), ai_client_json);
  });
  t.add("mcp_context_include", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto s, require_main_window_for_mcp(c));
    MOR_ASSIGN(auto client_id, c.required<std::string>("client_id"));
    MOR_ASSIGN(auto context_id, c.required<std::string>("context_id"));
    return answer(include_client_context(s.app->vault, client_id, context_id), ai_client_json);
  });
  t.add("mcp_context_exclude", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto s, require_main_window_for_mcp(c));
    MOR_ASSIGN(auto client_id, c.required<std::string>("client_id"));
    MOR_ASSIGN(auto context_id, c.required<std::string>("context_id"));
    return answer(exclude_client_context(s.app->vault, client_id, context_id), ai_client_json);
  });
  t.add("mcp_access_log", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto s, require_main_window_for_mcp(c));
    MOR_ASSIGN(auto client_id, c.optional<std::string>("client_id"));
    MOR_ASSIGN(auto limit, c.optional<int64_t>("limit"));
    // Without a client_id the log is not narrowed to one client.
    return answer(read_access_log(s.app->vault, client_id, bounded_log_limit(limit)), log_json);
  });
}

}  // namespace mor::app
