#include "core/services/mcp/answer_tool_call.h"

#include "core/base/text.h"

namespace mor {

namespace {

// Both bounds keep what a client sends from filling the identity or the never-pruned log.
constexpr size_t kIdentityClientChars = 120;
constexpr size_t kRefusedSubjectChars = 80;

std::optional<QueryVector> query_vector_for(const Vault& vault, std::string_view tool_name, const Json& args) {
  if (tool_name != "search_knowledge" || !args.is_object()) return std::nullopt;
  auto it = args.find("query");
  if (it == args.end() || !it->is_string()) return std::nullopt;
  const std::string& text = it->get_ref<const std::string&>();
  if (trim_white_space(text).empty() || !vault.embedder_slot) return std::nullopt;
  return embed_query(*vault.embedder_slot, text);
}

// The refusal is logged only for a client the vault knows (a removed one too); errors here are dropped.
void log_refusal(const Vault& vault, const Actor& actor, std::string_view client_id, std::string_view tool_name,
                 const Json& args) {
  std::vector<std::string> subjects;
  if (args.is_object())
    if (auto id = args.find("id"); id != args.end() && id->is_string())
      subjects.push_back(preview_line(id->get_ref<const std::string&>(), kRefusedSubjectChars));
  (void)write_tx(vault, actor, [&](WriteTx& tx) -> Status {
    MOR_ASSIGN(auto known, tx.conn.cached("SELECT EXISTS (SELECT 1 FROM ai_clients WHERE id = ?1)"));
    known.bind(1, client_id);
    MOR_ASSIGN(bool row, known.step());
    MOR_ASSIGN(bool exists, row ? known.flag(0) : Result<bool>(false));
    if (!exists) return {};
    return log_tool_access(tx, client_id, tool_name, subjects, "refused");
  });
}

}  // namespace

Result<Json> answer_tool_call(const Vault& vault, std::string_view client_id, std::string_view tool_name,
                              const Json& args, const ToolRegistry& tools) {
  MOR_ASSIGN(Actor actor, make_actor(ActorKind::Integration, "mcp:" + preview_line(client_id, kIdentityClientChars)));
  // Embedding runs before the writer is taken, so the model never holds up other writes.
  std::optional<QueryVector> query = query_vector_for(vault, tool_name, args);
  auto answer = write_tx(vault, actor, [&](WriteTx& tx) {
    return dispatch_tool_call(tx, tools, client_id, tool_name, args, query);
  });
  if (!answer) log_refusal(vault, actor, client_id, tool_name, args);
  return answer;
}

}  // namespace mor
