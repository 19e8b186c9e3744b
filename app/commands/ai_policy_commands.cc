// A context's AI switch and the destinations its material may go to. Each
// command passes the AI guard first; allowing resolves the connection from
// this computer's settings before the vault is touched.
#include "app/commands/ai_command_guard.h"
#include "app/commands/command_table.h"
#include "core/services/ai/ai_destinations.h"
#include "core/services/ai/ai_policy_json.h"
#include "core/services/vault_operations.h"

namespace mor::app {

namespace {

// The braces fill GrantTarget by position, so the order here must match its members. It takes
// endpoint_reach as the destination holds it, and beside it the reach that destination_reach works
// out from the destination as a whole.
GrantTarget grant_target(const ai::Destination& d) {
  return {d.connection_id, d.provider, d.endpoint, d.endpoint_reach, ai::destination_reach(d)};
}

}  // namespace

void register_ai_policy_commands(CommandTable& t) {
  t.add("ai_setting", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto s, require_main_window_for_ai(c));
    MOR_ASSIGN(auto context_id, c.required<std::string>("context_id"));
    // The context is checked on the same connection before its policy is read, so a failed check
    // becomes the command's answer and load_ai_policy is not reached.
    auto setting = with_reader(*s.state->vault.shared, [&](sql::Connection& conn) -> Result<AiSetting> {
      MOR_TRY(require_context(conn, context_id));
      return load_ai_policy(conn, context_id);
    });
    return answer(std::move(setting), ai_setting_json);
  });
  t.add("ai_set_enabled", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto s, require_main_window_for_ai(c));
    MOR_ASSIGN(auto context_id, c.required<std::string>("context_id"));
    MOR_ASSIGN(auto enabled, c.required<bool>("enabled"));
    return answer(set_context_ai_enabled(s.state->vault, context_id, enabled), ai_setting_json);
  });
  t.add("ai_destination_allow", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto s, require_main_window_for_ai(c));
    MOR_ASSIGN(auto context_id, c.required<std::string>("context_id"));
    MOR_ASSIGN(auto connection_id, c.required<std::string>("connection_id"));
    // Required rather than defaulted, so a page that leaves it out is refused instead of being
    // read as not confirming.
    MOR_ASSIGN(auto confirm, c.required<bool>("confirm_local_network"));
    // The page sends only a connection id. Provider and endpoint come from the guarded settings
    // and the gateway's address override, so a caller cannot name a destination of its own.
    auto destination =
        ai::find_connection_destination(guarded_ai_settings(*s.state), s.gateway->address_override, connection_id);
    if (!destination) return reject(destination.error());
    return answer(allow_destination(s.state->vault, context_id, grant_target(*destination), confirm), ai_grant_json);
  });
  t.add("ai_destination_revoke", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto s, require_main_window_for_ai(c));
    MOR_ASSIGN(auto grant_id, c.required<std::string>("grant_id"));
    // Takes the grant's id and looks up no connection, so the settings need not still hold the one
    // it was given for.
    return answer_null(withdraw_destination(s.state->vault, grant_id));
  });
}

}  // namespace mor::app
