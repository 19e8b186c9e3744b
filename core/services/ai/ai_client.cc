#include "core/services/ai/ai_client.h"

#include <string_view>
#include <unordered_map>

#include "core/base/outside_text.h"

namespace mor {

namespace {

// Every context a live client could be let read, with its AI switch: neither
// deleted nor archived. lower() folds ASCII letters only; that is the order
// the settings page shows. Read once however many clients are listed.
Result<std::vector<ClientContext>> listable_contexts(sql::Connection& conn) {
  MOR_ASSIGN(auto stmt, conn.cached("SELECT c.id, c.title, COALESCE(p.enabled, 0) FROM contexts c LEFT JOIN "
                                    "context_ai_policy p ON p.context_id = c.id WHERE c.deleted_at IS NULL AND "
                                    "c.archived_at IS NULL ORDER BY lower(c.title), c.id"));
  std::vector<ClientContext> out;
  while (true) {
    MOR_ASSIGN(bool row, stmt.step());
    if (!row) break;
    ClientContext c;
    MOR_ASSIGN(c.context_id, stmt.text(0));
    MOR_ASSIGN(c.context_title, stmt.text(1));
    MOR_ASSIGN(c.ai_enabled, stmt.flag(2));
    out.push_back(std::move(c));
  }
  return out;
}

// The contexts that live exclusions leave out, by client, from a statement of
// (client id, context id) rows.
Result<std::unordered_map<std::string, std::vector<std::string>>> exclusions_from(sql::Statement& stmt) {
  std::unordered_map<std::string, std::vector<std::string>> out;
  while (true) {
    MOR_ASSIGN(bool row, stmt.step());
    if (!row) break;
    MOR_ASSIGN(std::string client_id, stmt.text(0));
    MOR_ASSIGN(std::string context_id, stmt.text(1));
    out[std::move(client_id)].push_back(std::move(context_id));
  }
  return out;
}

// The row's name, created_at, revoked_at and may_propose from column `first` on.
Status read_client_row(const sql::Statement& stmt, int first, AiClient& client) {
  MOR_ASSIGN(client.name, stmt.text(first));
  MOR_ASSIGN(client.created_at, stmt.integer(first + 1));
  MOR_ASSIGN(client.revoked_at, stmt.optional_integer(first + 2));
  MOR_ASSIGN(client.may_propose, stmt.flag(first + 3));
  // A removed client is shown without proposals or contexts whatever its row holds.
  if (client.revoked_at) client.may_propose = false;
  return {};
}

// The listable contexts with, for each client, the ones it leaves out marked:
// a copy of the list each, and a look-up for each exclusion only.
class ContextsForClients {
 public:
  ContextsForClients(std::vector<ClientContext> contexts,
                     std::unordered_map<std::string, std::vector<std::string>> exclusions)
      : contexts_(std::move(contexts)), exclusions_(std::move(exclusions)) {
    positions_.reserve(contexts_.size());
    for (size_t i = 0; i < contexts_.size(); ++i) positions_.emplace(contexts_[i].context_id, i);
  }

  void give(AiClient& client) const {
    if (client.revoked_at) return;
    client.contexts = contexts_;
    auto excluded = exclusions_.find(client.id);
    if (excluded == exclusions_.end()) return;
    // An excluded context that is archived or deleted is not listed.
    for (const std::string& context_id : excluded->second)
      if (auto at = positions_.find(context_id); at != positions_.end()) client.contexts[at->second].excluded = true;
  }

 private:
  std::vector<ClientContext> contexts_;
  std::unordered_map<std::string, std::vector<std::string>> exclusions_;
  std::unordered_map<std::string_view, size_t> positions_;  // views into contexts_
};

}  // namespace

Result<AiClient> load_ai_client(sql::Connection& conn, std::string_view id) {
  AiClient client{std::string(id)};
  {
    MOR_ASSIGN(auto stmt, conn.cached("SELECT name, created_at, revoked_at, may_propose FROM ai_clients WHERE id = ?1"));
    stmt.bind(1, id);
    MOR_ASSIGN(bool row, stmt.step());
    if (!row) return fail(not_found_named("client", id));
    MOR_TRY(read_client_row(stmt, 0, client));
  }
  if (client.revoked_at) return client;
  MOR_ASSIGN(auto contexts, listable_contexts(conn));
  MOR_ASSIGN(auto stmt, conn.cached("SELECT client_id, context_id FROM ai_client_context_exclusions WHERE client_id = "
                                    "?1 AND revoked_at IS NULL"));
  stmt.bind(1, id);
  MOR_ASSIGN(auto exclusions, exclusions_from(stmt));
  ContextsForClients(std::move(contexts), std::move(exclusions)).give(client);
  return client;
}

Result<std::vector<AiClient>> load_ai_clients(sql::Connection& conn) {
  std::vector<AiClient> clients;
  bool any_live = false;
  {
    MOR_ASSIGN(auto stmt, conn.cached("SELECT id, name, created_at, revoked_at, may_propose FROM ai_clients ORDER BY "
                                      "revoked_at IS NOT NULL, created_at DESC, id"));
    while (true) {
      MOR_ASSIGN(bool row, stmt.step());
      if (!row) break;
      AiClient client;
      MOR_ASSIGN(client.id, stmt.text(0));
      MOR_TRY(read_client_row(stmt, 1, client));
      any_live = any_live || !client.revoked_at;
      clients.push_back(std::move(client));
    }
  }
  if (!any_live) return clients;
  MOR_ASSIGN(auto contexts, listable_contexts(conn));
  MOR_ASSIGN(auto stmt,
             conn.cached("SELECT client_id, context_id FROM ai_client_context_exclusions WHERE revoked_at IS NULL"));
  MOR_ASSIGN(auto exclusions, exclusions_from(stmt));
  const ContextsForClients contexts_for(std::move(contexts), std::move(exclusions));
  for (AiClient& client : clients) contexts_for.give(client);
  return clients;
}

}  // namespace mor
