/*
 * Runs one tool call for a client inside a write transaction supplied by the caller. Dispatch goes
 * in a fixed order: it looks up the client, gathers the contexts shared with it, finds the tool,
 * runs it and logs the success, and a failure at one step ends the call there. Tools receive the
 * client and its contexts in a ToolCaller, so they do not work out access for themselves. The
 * table of tools is separate from dispatch, which takes a registry as an argument and can
 * therefore run with another set.
 */
#include "core/services/mcp/tool_service.h"

#include "core/base/ids.h"
#include "core/base/text.h"
#include "core/services/mcp/list_contexts.h"
#include "core/services/mcp/notebook_tools.h"
#include "core/services/mcp/propose_notes.h"
#include "core/services/mcp/proposal_status.h"
#include "core/services/mcp/read_context.h"
#include "core/services/mcp/search_knowledge_tool.h"
#include "core/services/mcp/search_tool.h"

namespace mor {

namespace {

struct ClientRow {
  std::string name;
  bool may_propose = false;
};

// A client that was never registered and one that was revoked both come back as none, so the
// caller refuses them alike. A database failure stays an error and is not mistaken for a missing
// client.
Result<std::optional<ClientRow>> live_client(sql::Connection& conn, std::string_view id) {
  MOR_ASSIGN(auto stmt, conn.cached("SELECT name, may_propose, revoked_at FROM ai_clients WHERE id = ?1"));
  stmt.bind(1, id);
  MOR_ASSIGN(bool row, stmt.step());
  if (!row || !stmt.is_null(2)) return std::optional<ClientRow>{};
  ClientRow client;
  MOR_ASSIGN(client.name, stmt.text(0));
  MOR_ASSIGN(client.may_propose, stmt.flag(1));
  return std::optional<ClientRow>(std::move(client));
}

// Sharing is read afresh for the call, so a switched-off policy or a new exclusion counts from the
// next one. The inner join leaves out a context without a policy row: no policy means not shared.
// An exclusion hides a context only while its revoked_at is null; once revoked, it no longer
// matches and the context returns.
Result<SharedContexts> shared_contexts(sql::Connection& conn, std::string_view client_id) {
  MOR_ASSIGN(auto stmt, conn.cached(
                            "SELECT c.id FROM contexts c JOIN context_ai_policy p ON p.context_id = c.id "
                            "WHERE p.enabled = 1 AND c.deleted_at IS NULL AND c.archived_at IS NULL "
                            "AND NOT EXISTS (SELECT 1 FROM ai_client_context_exclusions x WHERE x.client_id = ?1 "
                            "AND x.context_id = c.id AND x.revoked_at IS NULL)"));
  stmt.bind(1, client_id);
  SharedContexts shared;
  for (;;) {
    MOR_ASSIGN(bool row, stmt.step());
    if (!row) break;
    MOR_ASSIGN(std::string id, stmt.text(0));
    shared.ids.insert(std::move(id));
  }
  return shared;
}

}  // namespace

// The registry is built on the first call and kept until the program ends, so pointers from find()
// stay good. C++ makes this first build happen once even when several threads arrive together.
const ToolRegistry& mcp_tools() {
  static const ToolRegistry tools = [] {
    ToolRegistry registry;
    registry.add("list_contexts", [](WriteTx& tx, const ToolCaller& caller, const Json&,
                                     const std::optional<QueryVector>&) {
      return tool_list_contexts(tx, caller.shared);
    });
    registry.add("read_context", [](WriteTx& tx, const ToolCaller& caller, const Json& args,
                                    const std::optional<QueryVector>&) {
      return tool_read_context(tx, caller.shared, args);
    });
    registry.add("search", [](WriteTx& tx, const ToolCaller& caller, const Json& args,
                              const std::optional<QueryVector>&) { return tool_search(tx, caller, args); });
    // Of the tools added here, this is the one that is handed the query vector; the other adapters
    // leave that parameter unnamed and drop it.
    registry.add("search_knowledge", [](WriteTx& tx, const ToolCaller& caller, const Json& args,
                                        const std::optional<QueryVector>& query) {
      return tool_search_knowledge(tx, caller, args, query);
    });
    registry.add("list_notebooks", [](WriteTx& tx, const ToolCaller& caller, const Json&,
                                      const std::optional<QueryVector>&) { return tool_list_notebooks(tx, caller); });
    registry.add("read_notebook", [](WriteTx& tx, const ToolCaller& caller, const Json& args,
                                     const std::optional<QueryVector>&) { return tool_read_notebook(tx, caller, args); });
    registry.add("propose_notes", [](WriteTx& tx, const ToolCaller& caller, const Json& args,
                                     const std::optional<QueryVector>&) { return propose_notes(tx, caller, args); });
    // The tool gets just the client's id, not the shared contexts or the may_propose flag, so
    // neither can influence its answer.
    registry.add("proposal_status", [](WriteTx& tx, const ToolCaller& caller, const Json& args,
                                       const std::optional<QueryVector>&) {
      return proposal_status(tx, caller.client_id, args);
    });
    return registry;
  }();
  return tools;
}

// The row is written through the caller's transaction and so shares its fate: it stays if that
// commits and goes if it rolls back.
Status log_tool_access(WriteTx& tx, std::string_view client_id, std::string_view tool_name,
                       const std::vector<std::string>& subjects, std::string_view outcome) {
  std::string subjects_json = dump_compact(Json(subjects));
  MOR_ASSIGN(auto stmt, tx.conn.cached("INSERT INTO ai_client_access_log(id, client_id, tool, subjects, outcome, at) "
                                       "VALUES (?1, ?2, ?3, ?4, ?5, ?6)"));
  // A name of 200 letters is stored as its first 60 and an ellipsis. The full name, not this
  // shortened one, is what the registry is searched for.
  stmt.bind(1, new_uuid_v7()).bind(2, client_id).bind(3, preview_line(tool_name, 60)).bind(4, subjects_json);
  stmt.bind(5, outcome).bind(6, tx.now);
  return stmt.run();
}

// The client is checked before the tool name, so an unregistered client gets the same refusal
// whether or not the tool exists.
Result<Json> dispatch_tool_call(WriteTx& tx, const ToolRegistry& tools, std::string_view client_id,
                                std::string_view tool_name, const Json& args, const std::optional<QueryVector>& query) {
  MOR_ASSIGN(auto client, live_client(tx.conn, client_id));
  if (!client) return fail(CoreError::ai_not_allowed(std::string(kClientNotRegistered)));
  ToolCaller caller{std::string(client_id), client->name, client->may_propose, {}};
  // This must come before the tool runs: the caller is built with an empty set, under which no
  // context would count as shared.
  MOR_ASSIGN(caller.shared, shared_contexts(tx.conn, client_id));
  const Tool* tool = tools.find(std::string(tool_name));
  if (!tool) return fail(CoreError::invalid("unknown tool: " + preview_line(tool_name, 60)));
  // A tool that fails returns from here, so no ok row is written for it.
  MOR_ASSIGN(ToolOutcome outcome, (*tool)(tx, caller, args, query));
  // The answer is handed out only after its row is in the log; if logging fails, the caller gets
  // that error instead of the tool's value.
  MOR_TRY(log_tool_access(tx, client_id, tool_name, outcome.subjects, "ok"));
  return std::move(outcome.value);
}

}  // namespace mor
